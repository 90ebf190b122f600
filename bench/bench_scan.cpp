// Quick scan on a large database: each redraw reads only the twenty entries and records it shows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/search_data.h"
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

constexpr int64_t RECORDS = 1000000;

// SEARCH (bench/search_data.h) with a million records and a LARGE index, in a temporary
// directory mapped as drive C:, with the quick scan's table on a headless screen.
struct Scanner {
  Scanner() : ui(h, con, host_files()) {
    dir = fs::temp_directory_path() / ("tc-bench-scan-" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_search_data(dir.string(), RECORDS, false);
    h.DRIVES = {"C=" + dir.string()};
    h.CURDRIVE = "C";
    h.DATAPATH = "C:";
    h.DBNAME = SEARCH_DB;
    h.DELMARK = '~';
    h.LABELCOLOR = 0x17;
    h.VALUECOLOR = 0x1E;
    h.STATUSCOLOR = 0x30;
    rebuild_file_names(h);
    read_header(host_files(), (dir / "SEARCH.HDR").string(), h.FT);
    open_data(ui, st);
    open_index(ui, st);
    check_index_on_open(*st.dta, *st.idx, host_files(), (dir / "SEARCH.SRT").string(), h);
    st.scan.SCANFIELDS = {1, 2, 3, 4};
  }
  ~Scanner() {
    close_database_files(st);
    fs::remove_all(dir);
  }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  fs::path dir;
  HANDOVER h;
  HeadlessConsole con;
  Ui ui;
  MainState st;
};

Scanner& scanner() {
  static Scanner s;
  return s;
}

// PgDn and the redraw that follows, through the whole database; Home at the end starts again.
void BM_ScanPgDn(benchmark::State& state) {
  Scanner& s = scanner();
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
BENCHMARK(BM_ScanPgDn)->Unit(benchmark::kMicrosecond);

// The thousand-record key forward through the database: each screen lies far from the last.
void BM_ScanThousandForward(benchmark::State& state) {
  Scanner& s = scanner();
  s.st.scan.SCANTOP = 0;
  s.st.scan.SCANSHOWDEL = false;
  for (auto _ : state) {
    const int top = s.st.scan.SCANTOP;
    scan_key(s.ui, s.st, 'T');
    if (s.st.scan.SCANTOP == top) scan_key(s.ui, s.st, key::HOME);
    draw_scan_table(s.ui, s.st);
  }
}
BENCHMARK(BM_ScanThousandForward)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tc
