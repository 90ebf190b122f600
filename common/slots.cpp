// Slots: gathered records or entries read and written in the file's order.
#include "common/slots.h"

#include <algorithm>

namespace tc {

template <class On>
void Slots::each_span(On on) {
  order_.resize(numbers_.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  const bool sorted = std::is_sorted(numbers_.begin(), numbers_.end());
  if (!sorted)
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return numbers_[a] < numbers_[b]; });
  for (size_t i = 0; i < order_.size();) {
    const int64_t first = numbers_[order_[i]];
    size_t j = i + 1;
    bool follows = sorted;
    for (; j < order_.size(); ++j) {
      const int64_t n = numbers_[order_[j]], gap = n - numbers_[order_[j - 1]] - 1;
      if (static_cast<uint64_t>(std::max<int64_t>(gap, 0)) * len_ > kBridgeBytes ||
          static_cast<uint64_t>(n - first + 1) * len_ > kSpanBytes)
        break;
      follows = follows && gap == 0;
    }
    on(first, static_cast<size_t>(numbers_[order_[j - 1]] - first + 1), i, j, follows);
    i = j;
  }
}

void Slots::read(File& f) {
  bytes_.assign(numbers_.size() * len_, ' ');
  each_span([&](int64_t first, size_t count, size_t i, size_t j, bool follows) {
    const uint64_t at = static_cast<uint64_t>(first - 1) * len_;
    if (follows) {
      // Slots i..j-1 follow one another here as in the file.
      f.read_at(at, bytes_.data() + i * len_, count * len_);
      return;
    }
    span_.assign(count * len_, ' ');
    f.read_at(at, span_.data(), span_.size());
    for (size_t k = i; k < j; ++k)
      std::copy_n(span_.data() + static_cast<size_t>(numbers_[order_[k]] - first) * len_, len_,
                  bytes_.data() + order_[k] * len_);
  });
}

void Slots::write(File& f) {
  uint64_t low = UINT64_MAX, high = 0;
  bool in_order = true;
  each_span([&](int64_t first, size_t count, size_t i, size_t j, bool follows) {
    const uint64_t at = static_cast<uint64_t>(first - 1) * len_;
    low = std::min(low, at);
    high = std::max(high, at + count * len_);
    in_order = in_order && follows;
    if (follows) {
      f.write_at(at, bytes_.data() + i * len_, count * len_);
      return;
    }
    span_.resize(count * len_);
    if (count != j - i && f.read_at(at, span_.data(), span_.size()) != span_.size()) {
      // The slots between are not all there to be written back: each slot on its own.
      for (size_t k = i; k < j; ++k)
        f.write_at(static_cast<uint64_t>(numbers_[order_[k]] - 1) * len_,
                   bytes_.data() + order_[k] * len_, len_);
      return;
    }
    for (size_t k = i; k < j; ++k)
      std::copy_n(bytes_.data() + order_[k] * len_, len_,
                  span_.data() + static_cast<size_t>(numbers_[order_[k]] - first) * len_);
    f.write_at(at, span_.data(), span_.size());
  });
  // On their way to the disk while the run goes on, so that the final sync waits less. A page
  // under way holds up a write to it until it is out: only slots gathered one after another,
  // past those sent before, whose pages a later gathering in the same order will not touch.
  high -= high % kPageBytes;
  if (in_order && low >= sent_ && low < high) {
    f.start_writeback(low, high - low);
    sent_ = high;
  }
}

}  // namespace tc
