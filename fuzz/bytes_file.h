// A read-only File over bytes in memory, for the checks the fuzz targets and their corpus
// replays share.
#pragma once

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "common/files.h"

namespace tc {

class BytesFile : public File {
 public:
  explicit BytesFile(std::string_view bytes) : bytes_(bytes) {}
  size_t read_at(uint64_t off, void* buf, size_t n) override {
    if (off >= bytes_.size()) return 0;
    n = std::min<size_t>(n, bytes_.size() - off);
    std::memcpy(buf, bytes_.data() + off, n);
    return n;
  }
  void write_at(uint64_t, const void*, size_t) override { throw std::logic_error("read only"); }
  void append(const void*, size_t) override { throw std::logic_error("read only"); }
  uint64_t size() override { return bytes_.size(); }
  void truncate(uint64_t) override { throw std::logic_error("read only"); }
  void sync() override {}

 private:
  std::string_view bytes_;
};

}  // namespace tc
