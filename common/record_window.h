// Many records of a data file read in index order: the way every pass over a database in index
// order reads its records, so that a sorted index costs about what one in record order does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

namespace tc {

// A window of records named one by one (in index order) and then fetched together: copied from
// a read-only mapping of the file, the next ones in memory asked for ahead of time; or, where the
// file cannot be mapped, read in ascending order in large pieces. Memory: the window's records
// and a few bytes for each, whatever the size of the file.
class RecordWindow {
 public:
  // reclen: the record length; failures of reading are rethrown as TcError with operation op.
  RecordWindow(File& data, size_t reclen, const char* op);
  ~RecordWindow();
  RecordWindow(const RecordWindow&) = delete;
  RecordWindow& operator=(const RecordWindow&) = delete;

  // Records a window holds at most: about a megabyte of them, at least 64.
  size_t capacity() const { return capacity_; }
  // Starts a new window.
  void clear() { wanted_.clear(); }
  size_t size() const { return wanted_.size(); }
  bool full() const { return wanted_.size() >= capacity_; }
  // Record n (1 or more) as the window's next slot; returns the slot.
  size_t add(int64_t n) {
    wanted_.push_back(n);
    return wanted_.size() - 1;
  }
  // The record of a slot (after fetch).
  int64_t number(size_t slot) const { return wanted_[slot]; }
  // Reads every record added since clear; bytes beyond the end of the file read as blanks.
  void fetch();
  // Slot k's record as stored, until the next clear or fetch.
  std::string_view record(size_t slot) const {
    return std::string_view(buf_.data() + slot * reclen_, reclen_);
  }

 private:
  void fetch_mapped();
  void fetch_read();
  // Slots [from, to) of order_ (ascending records) read with as few reads as gaps allow.
  void read_sorted(size_t from, size_t to);

  File& file_;
  size_t reclen_;
  const char* op_;
  size_t capacity_;
  std::vector<int64_t> wanted_;
  std::vector<char> buf_;
  std::unique_ptr<FileMapping> map_;
  bool tried_map_ = false;
  // Reading without a mapping: slots in ascending record order, and the piece read.
  std::vector<uint32_t> order_;
  std::vector<char> piece_;
};

}  // namespace tc
