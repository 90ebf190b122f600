// The mail-merge file: items separated by commas or line ends, a record being a fixed number of
// consecutive items. The label program prints from it and the importer reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

// Reads merge items: a record is nfields consecutive items. Never throws for any bytes.
class MergeReader {
 public:
  explicit MergeReader(std::string_view bytes) : bytes_(bytes) {}
  // The next record's nfields items; false at the end of the file (a partial record is dropped).
  bool next_record(int nfields, std::vector<std::string>& items);
  // The offset of the next byte to read.
  size_t position() const { return pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace tc
