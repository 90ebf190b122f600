// Test helpers: small databases in memory and the committed demo ADDRESS copied into one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/fieldtable.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "tests/fakes/mem_files.h"

namespace tc::sorttest {

inline FIELDTABLE table(std::initializer_list<FieldDef> fields, int16_t ptrsize = SMALLPTRSIZE) {
  return make_field_table(fields, ptrsize);
}

// One record: the field texts padded (or cut) to their lengths, then the status byte CR.
inline std::string record(const FIELDTABLE& ft, const std::vector<std::string>& texts) {
  std::string r;
  for (int f = 1; f <= ft.NFIELDS; ++f) {
    std::string t = f <= static_cast<int>(texts.size()) ? texts[f - 1] : std::string{};
    t.resize(static_cast<size_t>(ft.FLEN[f]), ' ');
    r += t;
  }
  return r + '\r';
}

// The signed pointers of an index's entries, in file order.
inline std::vector<int> pointers(const std::string& index, const FIELDTABLE& ft) {
  const size_t len = static_cast<size_t>(ft.IDXENTRYLEN);
  const size_t keylen = len - static_cast<size_t>(ft.IDXPTRSIZE);
  std::vector<int> out;
  for (size_t off = 0; off + len <= index.size(); off += len)
    out.push_back(static_cast<int>(
        decode_pointer(std::string_view(index).substr(off + keylen, ft.IDXPTRSIZE))));
  return out;
}

inline const std::string& demo_dir() {
  static const std::string dir = TC_DEMO_DIR;
  return dir;
}

// The committed demo file with this extension.
inline std::string demo_file(const std::string& ext) {
  return read_whole_file(host_files(), demo_dir() + "/ADDRESS" + ext, "read demo");
}

// A hand-over for the demo database in /data of fs (drive C:), copied from the committed files;
// REINDEX set as TC-MAIN would after a definition change.
inline HANDOVER demo_in(MemFileSystem& fs) {
  for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT"})
    fs.put(std::string("/data/ADDRESS") + ext, demo_file(ext));
  HANDOVER h;
  h.STARTMARK = true;
  h.DRIVES = {"C=/data"};
  h.CURDRIVE = "C";
  h.DATAPATH = "C:";
  h.DBNAME = "ADDRESS";
  h.DBOPEN = true;
  h.DELMARK = '~';
  h.MSGSUFFIX = "  Press any key";
  h.RETURNPROG = "TC-MAIN.EXE";
  h.RECCOUNT = 40;
  h.LASTSORTFIELD = 1;
  h.LASTSORTDIR = 1;
  rebuild_file_names(h);
  if (!parse_header(demo_file(".HDR"), h.FT)) throw std::runtime_error("demo header refused");
  return h;
}

}  // namespace tc::sorttest
