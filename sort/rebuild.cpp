// Reads the records in blocks, keeps one compact sort item per live record, sorts and writes once.
#include "sort/rebuild.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/indexfile.h"
#include "common/mbf.h"
#include "sort/sort_order.h"

namespace tc {

namespace {

constexpr size_t BLOCKBYTES = size_t{1} << 20;

// Up to three 8-byte words of each key travel with its record number, so most comparisons never
// touch the key array, whose random reads would cost a cache miss each.
constexpr size_t MAXWORDS = 3;
template <size_t N>
struct Item {
  std::array<uint64_t, N> w;
  uint32_t rec;  // 0-based record index
};

// Key bytes from..from+7 as a big-endian number, zeros past the key's end.
uint64_t word_of(const char* key, size_t width, size_t from) {
  uint64_t p = 0;
  for (size_t i = from; i < from + 8; ++i)
    p = (p << 8) | (i < width ? static_cast<uint8_t>(key[i]) : 0u);
  return p;
}

void write_pointer(char* out, int64_t n, bool large) {
  if (large) {
    // Every record number up to RECORDNUMBERMAX is an exact float with an MBF form.
    const MbfSingle m = *float_to_mbf(static_cast<float>(n));
    std::memcpy(out, m.data(), m.size());
  } else {
    const auto bits = static_cast<uint16_t>(static_cast<int16_t>(n));
    out[0] = static_cast<char>(bits & 0xff);
    out[1] = static_cast<char>(bits >> 8);
  }
}

// What one sort needs to know of the records.
struct Layout {
  size_t reclen, foff, flen, width, keylen;
  int16_t ftype;
};

// The records read once, block by block: every entry's key parts into entries, deleted records
// into deleted, and each live record's sort key handed to on_live(r, key), whose buffer key_at(r)
// chose (r 0-based).
template <class KeyAt, class OnLive>
void read_records(File& data, const FIELDTABLE& ft, const Layout& lay, size_t count,
                  int16_t DELMARK, std::vector<char>& entries, std::vector<uint32_t>& deleted,
                  const Progress& progress, KeyAt key_at, OnLive on_live) {
  const KeyBuilder kb(ft);
  std::vector<char> block;
  const size_t per_block = std::max<size_t>(1, BLOCKBYTES / lay.reclen);
  for (size_t first = 0; first < count; first += per_block) {
    const size_t recs = std::min(per_block, count - first);
    block.resize(recs * lay.reclen);
    size_t got = 0;
    try {
      got = data.read_at(first * lay.reclen, block.data(), block.size());
    } catch (const TcError& e) {
      throw TcError(e.number(), OP_RECORD_READ, e.what());
    }
    std::fill(block.begin() + static_cast<ptrdiff_t>(got), block.end(), ' ');
    for (size_t i = 0; i < recs; ++i) {
      const char* rec = block.data() + i * lay.reclen;
      const size_t r = first + i;
      kb.build(rec, entries.data() + r * lay.keylen);
      if (record_deleted(ft, std::string_view(rec, lay.reclen), DELMARK)) {
        deleted.push_back(static_cast<uint32_t>(r));
        continue;
      }
      char* k = key_at(r);
      write_sort_key(lay.ftype, std::string_view(rec + lay.foff, lay.flen), k);
      on_live(r, k);
    }
    if (progress) progress(static_cast<int64_t>(first + recs), static_cast<int64_t>(count));
  }
}

// The live records in sort order, keys of N words kept with them.
template <size_t N>
std::vector<uint32_t> live_in_order(File& data, const FIELDTABLE& ft, const Layout& lay,
                                    size_t count, int16_t DELMARK, bool ascending,
                                    std::vector<char>& entries, std::vector<uint32_t>& deleted,
                                    const Progress& progress) {
  const size_t inline_bytes = 8 * N;
  const size_t width = lay.width;
  // Keys longer than the words are kept whole for the comparisons the words cannot settle.
  std::vector<char> keys(width > inline_bytes ? count * width : 0);
  std::vector<char> scratch(std::max<size_t>(width, 1));
  std::vector<Item<N>> items;
  items.reserve(count);
  read_records(
      data, ft, lay, count, DELMARK, entries, deleted, progress,
      [&](size_t r) { return width > inline_bytes ? keys.data() + r * width : scratch.data(); },
      [&](size_t r, const char* k) {
        Item<N> it{};
        for (size_t i = 0; i < N; ++i) it.w[i] = word_of(k, width, 8 * i);
        it.rec = static_cast<uint32_t>(r);
        items.push_back(it);
      });

  const char* base = keys.data();
  const size_t rest = width > inline_bytes ? width - inline_bytes : 0;
  // Record numbers are unique, so ties broken by them give the order a stable sort would.
  const auto less = [&](const Item<N>& a, const Item<N>& b) {
    for (size_t i = 0; i < N; ++i)
      if (a.w[i] != b.w[i]) return ascending ? a.w[i] < b.w[i] : a.w[i] > b.w[i];
    if (rest > 0) {
      const int c = std::memcmp(base + size_t{a.rec} * width + inline_bytes,
                                base + size_t{b.rec} * width + inline_bytes, rest);
      if (c != 0) return ascending ? c < 0 : c > 0;
    }
    return a.rec < b.rec;
  };
  std::sort(items.begin(), items.end(), less);

  std::vector<uint32_t> order(items.size());
  for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].rec;
  return order;
}

}  // namespace

std::string sorted_index(File& data, const FIELDTABLE& ft, int64_t reccount, int16_t DELMARK,
                         const SortChoice& choice, const Progress& progress) {
  if (choice.field < 1 || choice.field > std::min<int>(ft.NFIELDS, FIELDMAX))
    throw std::invalid_argument("no field " + std::to_string(choice.field));
  const bool large = ft.IDXPTRSIZE == LARGEPTRSIZE;
  const int64_t n = std::max<int64_t>(reccount, 0);
  if (n > (large ? RECORDNUMBERMAX : SMALLRECORDMAX))
    throw TcError(ERR_OVERFLOW, OP_INDEX_POINTER,
                  std::to_string(n) + " records are more than the index pointers hold");

  Layout lay{};
  lay.reclen = static_cast<size_t>(record_length(ft));
  lay.ftype = ft.FTYPE[choice.field];
  lay.flen = static_cast<size_t>(std::max<int>(ft.FLEN[choice.field], 0));
  lay.foff = static_cast<size_t>(field_offset(ft, choice.field));
  lay.width = static_cast<size_t>(sort_key_width(lay.ftype, static_cast<int>(lay.flen)));
  lay.keylen = static_cast<size_t>(KeyBuilder(ft).length());
  const size_t keylen = lay.keylen;
  const size_t entrylen = keylen + (large ? LARGEPTRSIZE : SMALLPTRSIZE);
  const auto count = static_cast<size_t>(n);

  std::vector<char> entries(count * keylen);
  std::vector<uint32_t> deleted;
  const auto live = [&] {
    const auto run = [&]<size_t N>() {
      return live_in_order<N>(data, ft, lay, count, DELMARK, choice.ascending, entries, deleted,
                              progress);
    };
    // The fewest words that hold the whole key, up to MAXWORDS.
    if (lay.width <= 8) return run.template operator()<1>();
    if (lay.width <= 16) return run.template operator()<2>();
    return run.template operator()<MAXWORDS>();
  }();

  std::string out(count * entrylen, '\0');
  char* o = out.data();
  const auto put = [&](uint32_t r, bool gone) {
    if (keylen > 0) std::memcpy(o, entries.data() + size_t{r} * keylen, keylen);
    const int64_t number = int64_t{r} + 1;
    write_pointer(o + keylen, gone ? -number : number, large);
    o += entrylen;
  };
  // The entries are read in sort order, all over memory: ask for them a few entries ahead.
  constexpr size_t AHEAD = 16;
  for (size_t i = 0; i < live.size(); ++i) {
    if (i + AHEAD < live.size())
      __builtin_prefetch(entries.data() + size_t{live[i + AHEAD]} * keylen);
    put(live[i], false);
  }
  for (uint32_t r : deleted) put(r, true);
  return out;
}

}  // namespace tc
