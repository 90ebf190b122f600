// Data file bytes for test databases.
#pragma once

#include <string>
#include <vector>

#include "common/fieldtable.h"

namespace tc {

// One record of ft: fields padded or cut to their lengths, then CR.
inline std::string record_bytes(const FIELDTABLE& ft, const std::vector<std::string>& fields) {
  std::string r;
  for (int f = 1; f <= ft.NFIELDS; ++f) {
    std::string v = static_cast<size_t>(f - 1) < fields.size() ? fields[f - 1] : "";
    v.resize(static_cast<size_t>(ft.FLEN[f]), ' ');
    r += v;
  }
  return r + "\r";
}

// The end marker that follows the last record.
inline std::string end_marker(const FIELDTABLE& ft) {
  std::string mark(static_cast<size_t>(ft.RECLEN - 1), ' ');
  mark[0] = '\\';
  return mark + "\r";
}

}  // namespace tc
