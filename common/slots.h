// Records (or index entries) of one file gathered in any order, then read or written in the
// file's order: neighbours, and slots a few apart, in one call. Slots met in index order on a
// sorted index so cost a few hundred calls, not one a slot. The change run and its undo share it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

namespace tc {

class Slots {
 public:
  // len: the bytes of one slot; slot n (from 1) starts at (n - 1) * len.
  explicit Slots(uint64_t len) : len_(len) {}
  void add(int64_t number) { numbers_.push_back(number); }
  void add(int64_t number, std::string_view bytes) {
    numbers_.push_back(number);
    bytes_ += bytes;
  }
  size_t size() const { return numbers_.size(); }
  bool full() const { return numbers_.size() * len_ >= kGatherBytes; }
  void clear() {
    numbers_.clear();
    bytes_.clear();
  }
  // Slot i as the file holds it, after read.
  std::string_view bytes(size_t i) const { return std::string_view(bytes_).substr(i * len_, len_); }

  // Every slot read from f; bytes past its end read as blanks.
  void read(File& f);
  // Every slot written to f; of slots given twice the last. The slots between two written in one
  // call are read first and written back as they were.
  void write(File& f);

 private:
  static constexpr uint64_t kGatherBytes = 8 << 20;
  static constexpr uint64_t kSpanBytes = 1 << 20;
  static constexpr uint64_t kBridgeBytes = 4096;  // less than a call costs
  static constexpr uint64_t kPageBytes = 4096;

  // Calls on(first, count, i, j, follows) for each span of slots first..first+count-1, which
  // holds the slots order_[i..j); follows when those are slots i..j-1, one after another.
  template <class On>
  void each_span(On on);

  uint64_t len_;
  std::vector<int64_t> numbers_;
  std::string bytes_, span_;
  std::vector<size_t> order_;
  uint64_t sent_ = 0;  // the bytes before this were sent to the disk by write
};

}  // namespace tc
