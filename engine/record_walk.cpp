/*
 * Walks the first count index entries in batches the size of the record window. For each batch it
 * reads the entries, screens each one on its key through the filter, fetches the records that pass
 * all at once, and then judges them in index order, handing each match to take. The filter's first
 * evaluation is made once, on entry 1, before any screening. go_on is asked after every entry,
 * whether or not it was selected.
 */
#include "engine/record_walk.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tc {

WalkEnd walk_selected(IndexFile& idx, RecordWindow& window, RecordFilter& filter, bool all,
                      int64_t count, int64_t one,
                      const std::function<void(std::string_view, int64_t)>& take,
                      const std::function<bool()>& go_on) {
  const auto judged = [&](std::string_view rec, int64_t recno) {
    const Verdict v = filter.record(rec, static_cast<double>(recno));
    if (v == Verdict::Invalid) return false;
    if (v == Verdict::Yes) take(rec, recno);
    return true;
  };
  if (one > 0) {
    if (one <= count) {
      window.clear();
      window.add(one);
      window.fetch();
      if (!judged(window.record(0), one)) return WalkEnd::Refused;
    }
    return go_on() ? WalkEnd::Done : WalkEnd::Stopped;
  }
  const auto len = static_cast<size_t>(idx.entry_length());
  const auto keylen = static_cast<size_t>(idx.key_length());
  const std::string blank_key(keylen, ' ');
  std::string entries;
  std::vector<int64_t> slot;
  const auto batch = static_cast<int64_t>(window.capacity());
  for (int64_t first = 1; first <= count; first += batch) {
    const int64_t n = std::min(batch, count - first + 1);
    const int64_t whole = idx.read_entries(first, n, entries);
    window.clear();
    // slot[i] holds entry i's place in the window, or -1 when it was screened out, so the second
    // pass keeps index order.
    slot.assign(static_cast<size_t>(n), -1);
    for (int64_t i = 0; i < n; ++i) {
      IndexEntry e;
      // Entries past whole, which the index lacks, keep this blank key.
      std::string_view key = blank_key;
      if (i < whole) {
        key = std::string_view(entries).substr(static_cast<size_t>(i) * len, keylen);
        e.pointer = decode_pointer(
            std::string_view(entries).substr(static_cast<size_t>(i) * len + keylen, len - keylen));
      }
      // A pointer past count, such as 30 when count is 20, becomes 0, so filter.entry answers No.
      if (e.record() > count) e.pointer = 0.0f;
      if (first == 1 && i == 0 && !all) filter.first_evaluation(key, e.pointer);
      if (filter.entry(key, e.pointer) == Verdict::No) continue;
      slot[static_cast<size_t>(i)] = static_cast<int64_t>(window.add(e.record()));
    }
    if (window.size() > 0) window.fetch();
    for (int64_t i = 0; i < n; ++i) {
      const int64_t k = slot[static_cast<size_t>(i)];
      // Invalid ends the walk at once; take has already seen the earlier records.
      if (k >= 0 &&
          !judged(window.record(static_cast<size_t>(k)), window.number(static_cast<size_t>(k))))
        return WalkEnd::Refused;
      if (!go_on()) return WalkEnd::Stopped;
    }
  }
  return WalkEnd::Done;
}

}  // namespace tc
