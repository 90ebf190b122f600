// Placeholder until the conversion lands.
#include "common/convert.h"

#include "common/errors.h"

namespace tc {

std::string converted_data_path(const std::string& dta_path) { return dta_path + ".tc-conv"; }
std::string converted_header_path(const std::string& hdr_path) { return hdr_path + ".tc-conv"; }

uint64_t conversion_bytes(const FIELDTABLE& new_ft, int64_t reccount) {
  return static_cast<uint64_t>(new_ft.RECLEN) * static_cast<uint64_t>(reccount + 1);
}

void convert_database(FileSystem&, const std::string&, const std::string&,
                      const std::vector<int16_t>&, const FIELDTABLE&, int64_t,
                      const std::function<void(int64_t)>&) {
  throw TcError(ERR_PATH_ACCESS, OP_CONVERT, "not built yet");
}

void recover_definition_change(FileSystem&, const std::string&, const std::string&) {}

}  // namespace tc
