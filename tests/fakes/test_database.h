// A small database on the in-memory C: drive for the companion programs' headless tests.
#pragma once

#include <string>
#include <vector>

#include "common/fieldtable.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_records.h"

namespace tc {

using TestRows = std::vector<std::vector<std::string>>;

// PEOPLE's fields and records.
inline FIELDTABLE people_fields() {
  return make_field_table({{"FIRST", TYPE_C, 10, 4}, {"LAST", TYPE_C, 12, 4}});
}
inline TestRows people_rows() { return {{"JOHN", "SMITH"}, {"MARY", "JONES"}}; }

// The database on C: (/data) with these fields and records, an index in record order, made
// current in ho; returns the records' bytes.
inline std::vector<std::string> put_test_database(MemFileSystem& mem, HANDOVER& ho,
                                                  const FIELDTABLE& ft, const TestRows& rows,
                                                  const std::string& name) {
  ho.FT = ft;
  std::vector<std::string> recs;
  for (const auto& row : rows) recs.push_back(record_bytes(ho.FT, row));
  std::string data, idx;
  for (size_t n = 0; n < recs.size(); ++n) {
    data += recs[n];
    idx += build_key(ho.FT, recs[n]) + encode_pointer(static_cast<float>(n + 1), 2);
  }
  mem.put("/data/" + name + ".HDR", format_header(ho.FT));
  mem.put("/data/" + name + ".DTA", data + end_marker(ho.FT));
  mem.put("/data/" + name + ".IDX", idx);
  ho.DBNAME = name;
  ho.DBOPEN = true;
  rebuild_file_names(ho);
  ho.RECCOUNT = static_cast<float>(recs.size());
  return recs;
}

}  // namespace tc
