// Browsing a large database in TC-MAIN: opening it, showing a record by number, and finds whose
// criteria the index decides, to the first match and through every entry; the finds on the index
// in record order and sorted on NAME.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "bench/main_on_search.h"
#include "common/datafile.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "main/ctc.h"
#include "main/open.h"
#include "main/search.h"
#include "tests/fakes/headless_console.h"
#include "ui/keys.h"
#include "ui/ui.h"

// Every allocation of the process is counted, so a walk can show that it allocates nothing per
// entry.
namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

// Kept out of line, as are the deletes: inlined, GCC pairs malloc and free with the standard
// operators and reports a mismatch.
[[gnu::noinline]] void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tc {
namespace {

namespace fs = std::filesystem;

constexpr int64_t RECORDS = MainOnSearch::RECORDS;

// TC-MAIN's search and browse on the SEARCH database.
struct Browser : MainOnSearch {
  explicit Browser(IndexOrder order) : MainOnSearch("browse", order) {
    h.MSGSUFFIX = "  Press any key";
    h.SOUNDON = false;
    con.idle_limit = 5;
  }

  // A search for criteria from the first entry; keys answer what it asks.
  BrowseEnd find(const std::string& criteria, const std::string& keys) {
    con.type(keys);
    st.search.mode = BrowseMode::Criteria;
    st.search.criteria = criteria;
    st.search.FIRSTSEARCH = true;
    st.search.STARTENTRY = 1;
    return start_search(ui, st);
  }
};

Browser& browser(IndexOrder order = IndexOrder::Records) {
  if (order == IndexOrder::Records) {
    static Browser b(IndexOrder::Records);
    return b;
  }
  static Browser sorted(IndexOrder::SortedOnName);
  return sorted;
}

// The browser of the benchmark's index order (argument 0: record order, 1: sorted on NAME).
Browser& browser(benchmark::State& state) {
  const auto order = static_cast<IndexOrder>(state.range(0));
  state.SetLabel(index_order_name(order));
  return browser(order);
}

void BM_OpenDatabase(benchmark::State& state) {
  Browser& b = browser();
  for (auto _ : state) b.open();
  if (whole_count(b.h.RECCOUNT) != RECORDS) state.SkipWithError("wrong record count");
  state.counters["records"] = b.h.RECCOUNT;
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMicrosecond);

void BM_ShowRecordByNumber(benchmark::State& state) {
  Browser& b = browser();
  int64_t n = 1;
  for (auto _ : state) {
    n = n * 7919 % RECORDS + 1;
    b.con.press(key::ESC);
    b.st.search.mode = BrowseMode::RecordNumber;
    b.st.cursor.entry_known = false;
    b.st.cursor.record = n;
    b.st.dta->read_record(n);
    benchmark::DoNotOptimize(browse(b.ui, b.st));
  }
}
BENCHMARK(BM_ShowRecordByNumber)->Unit(benchmark::kMicrosecond);

// The first SMITH ROBERT in index order: the index passes only names that begin SMITH RO.
void BM_FindFirstMatch(benchmark::State& state) {
  Browser& b = browser(state);
  for (auto _ : state)
    if (b.find("NAME = \"SMITH ROBERT\"", "R") != BrowseEnd::Research)
      state.SkipWithError("no match");
  state.counters["entry"] = b.st.cursor.entry;
}
BENCHMARK(BM_FindFirstMatch)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Criteria that match nothing, decided on the index: every entry of the million is looked at.
void BM_FindToTheEndOnTheIndex(benchmark::State& state) {
  Browser& b = browser(state);
  b.find("NAME = ZZZ", "x");  // warms the walk's scratch
  const uint64_t before = g_allocations.load();
  for (auto _ : state)
    if (b.find("NAME = ZZZ", "x") != BrowseEnd::FindScreen) state.SkipWithError("a match");
  const auto runs = static_cast<double>(state.iterations());
  state.counters["entries"] = static_cast<double>(RECORDS);
  state.counters["allocs_per_run"] = static_cast<double>(g_allocations.load() - before) / runs;
  state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_FindToTheEndOnTheIndex)
    ->ArgName("order")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The same walk over the pre-screen (STATE > "WY" decides on the index without a direct
// comparison).
void BM_FindToTheEndOnThePrescreen(benchmark::State& state) {
  Browser& b = browser(state);
  b.find("STATE > WY", "x");
  const uint64_t before = g_allocations.load();
  for (auto _ : state)
    if (b.find("STATE > WY", "x") != BrowseEnd::FindScreen) state.SkipWithError("a match");
  const auto runs = static_cast<double>(state.iterations());
  state.counters["allocs_per_run"] = static_cast<double>(g_allocations.load() - before) / runs;
  state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_FindToTheEndOnThePrescreen)
    ->ArgName("order")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// For comparison: criteria the index cannot decide, so every record is read and judged.
void BM_FindToTheEndReadingRecords(benchmark::State& state) {
  Browser& b = browser(state);
  for (auto _ : state)
    if (b.find("NAME CONTAINS ZZZ", "x") != BrowseEnd::FindScreen) state.SkipWithError("a match");
  state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_FindToTheEndReadingRecords)
    ->ArgName("order")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tc
