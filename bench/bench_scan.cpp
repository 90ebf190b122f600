// Quick scan on a large database: each redraw reads only the twenty entries and records it shows,
// the index in record order or sorted on NAME.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/main_on_search.h"
#include "common/datafile.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "main/ctc.h"
#include "main/open.h"
#include "main/quickscan.h"
#include "tests/fakes/headless_console.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

constexpr int64_t RECORDS = MainOnSearch::RECORDS;

// The quick scan's table on the SEARCH database.
struct Scanner : MainOnSearch {
  explicit Scanner(IndexOrder order) : MainOnSearch("scan", order) {
    h.LABELCOLOR = 0x17;
    h.VALUECOLOR = 0x1E;
    h.STATUSCOLOR = 0x30;
    st.scan.SCANFIELDS = {1, 2, 3, 4};
  }
};

// The scanner of the benchmark's index order (argument 0: record order, 1: sorted on NAME).
Scanner& scanner(benchmark::State& state) {
  const auto order = static_cast<IndexOrder>(state.range(0));
  state.SetLabel(index_order_name(order));
  if (order == IndexOrder::Records) {
    static Scanner s(IndexOrder::Records);
    return s;
  }
  static Scanner sorted(IndexOrder::SortedOnName);
  return sorted;
}

// PgDn and the redraw that follows, through the whole database; Home at the end starts again.
void BM_ScanPgDn(benchmark::State& state) {
  Scanner& s = scanner(state);
  if (whole_count(s.h.RECCOUNT) != RECORDS) state.SkipWithError("wrong record count");
  s.st.scan.SCANTOP = 0;
  s.st.scan.SCANSHOWDEL = false;
  for (auto _ : state) {
    const int top = s.st.scan.SCANTOP;
    scan_key(s.ui, s.st, key::PGDN);
    if (s.st.scan.SCANTOP == top) scan_key(s.ui, s.st, key::HOME);
    draw_scan_table(s.ui, s.st);
  }
  state.counters["records"] = s.h.RECCOUNT;
  state.counters["redraws/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanPgDn)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The thousand-record key forward through the database: each screen lies far from the last.
void BM_ScanThousandForward(benchmark::State& state) {
  Scanner& s = scanner(state);
  s.st.scan.SCANTOP = 0;
  s.st.scan.SCANSHOWDEL = false;
  for (auto _ : state) {
    const int top = s.st.scan.SCANTOP;
    scan_key(s.ui, s.st, 'T');
    if (s.st.scan.SCANTOP == top) scan_key(s.ui, s.st, key::HOME);
    draw_scan_table(s.ui, s.st);
  }
}
BENCHMARK(BM_ScanThousandForward)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tc
