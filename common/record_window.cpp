// The window of records read in index order.
#include "common/record_window.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "common/errors.h"

namespace tc {

namespace {
// The window aims at this many bytes of records, clamped to 64..16384 records: 100-byte records
// give 10485 a window, 32-byte ones 32768 clamped to 16384.
constexpr size_t kWindowBytes = 1 << 20;
constexpr size_t kWindowMin = 64, kWindowMax = 16384;
// Without a mapping: records this close together are read in one piece, gaps and all.
constexpr uint64_t kGapBytes = 32 * 1024;
// A piece read in one call spans at most this much from its first record's start to its last
// record's end, unless one record alone is longer.
constexpr uint64_t kPieceBytes = 1 << 20;
// How many records ahead the mapped copy asks for.
constexpr size_t kAhead = 48;
}  // namespace

// reclen_ is raised to at least 1 so the capacity division cannot divide by zero; capacity_ can
// use reclen_ because it is declared after it.
RecordWindow::RecordWindow(File& data, size_t reclen, const char* op)
    : file_(data),
      reclen_(std::max<size_t>(reclen, 1)),
      op_(op),
      capacity_(std::clamp(kWindowBytes / reclen_, kWindowMin, kWindowMax)) {
  wanted_.reserve(capacity_);
}

RecordWindow::~RecordWindow() = default;

void RecordWindow::fetch() {
  // buf_ only grows, so it always covers every slot added; record() returns views into it.
  if (buf_.size() < wanted_.size() * reclen_) buf_.resize(wanted_.size() * reclen_);
  // Mapping is tried once per window: a TcError from map_for_reading leaves map_ empty, and this
  // and every later fetch read the file instead.
  if (!tried_map_) {
    tried_map_ = true;
    try {
      map_ = file_.map_for_reading();
    } catch (const TcError&) {
      map_.reset();
    }
  }
  try {
    if (map_)
      fetch_mapped();
    else
      fetch_read();
  } catch (const TcError& e) {
    // Keeps the error number but names the caller's operation, so a failed read reports as e.g. a
    // record read.
    throw TcError(e.number(), op_, e.what());
  }
}

void RecordWindow::fetch_mapped() {
  const char* base = map_->data;
  const uint64_t mapped = map_->size;
  const size_t n = wanted_.size();
  // Record n starts at (n-1) x reclen, in 64 bits: record 3 of 100-byte records at 200.
  const auto offset = [&](size_t k) { return static_cast<uint64_t>(wanted_[k] - 1) * reclen_; };
  for (size_t k = 0; k < n; ++k) {
    // Asks for the record kAhead slots later, its first and last byte, only when it lies wholly
    // inside the mapping.
    if (k + kAhead < n) {
      const uint64_t a = offset(k + kAhead);
      if (a + reclen_ <= mapped) {
        __builtin_prefetch(base + a);
        __builtin_prefetch(base + a + reclen_ - 1);
      }
    }
    char* to = buf_.data() + k * reclen_;
    const uint64_t off = offset(k);
    if (off + reclen_ <= mapped) {
      std::memcpy(to, base + off, reclen_);
      continue;
    }
    // Past the mapping: a record added since it was made, or none at all.
    const size_t got = file_.read_at(off, to, reclen_);
    std::memset(to + got, ' ', reclen_ - got);
  }
}

void RecordWindow::fetch_read() {
  const size_t n = wanted_.size();
  order_.resize(n);
  // Slots sorted by record number, ties by slot, so the file is read in ascending order and
  // duplicates sit together.
  std::iota(order_.begin(), order_.end(), 0u);
  std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    return wanted_[a] < wanted_[b] || (wanted_[a] == wanted_[b] && a < b);
  });
  const auto offset = [&](size_t i) {
    return static_cast<uint64_t>(wanted_[order_[i]] - 1) * reclen_;
  };
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    // The piece grows while the next record starts within kGapBytes of the previous one's end and
    // the piece stays within kPieceBytes: 100-byte records 1 and 300 start 29900 bytes apart,
    // under 100 + 32768, so one read takes both, the gap read and discarded.
    while (j < n && offset(j) <= offset(j - 1) + reclen_ + kGapBytes &&
           offset(j) + reclen_ - offset(i) <= kPieceBytes)
      ++j;
    read_sorted(i, j);
    i = j;
  }
}

void RecordWindow::read_sorted(size_t from, size_t to) {
  const auto offset = [&](size_t i) {
    return static_cast<uint64_t>(wanted_[order_[i]] - 1) * reclen_;
  };
  const uint64_t first = offset(from);
  const size_t span = static_cast<size_t>(offset(to - 1) + reclen_ - first);
  if (piece_.size() < span) piece_.resize(span);
  const size_t got = file_.read_at(first, piece_.data(), span);
  // Bytes beyond the end of the file read as blanks.
  std::memset(piece_.data() + got, ' ', span - got);
  for (size_t i = from; i < to; ++i)
    std::memcpy(buf_.data() + order_[i] * reclen_, piece_.data() + (offset(i) - first), reclen_);
}

}  // namespace tc
