// The label run on a large database: 100,000 labels three across to a disk file, against reading
// the same records and index entries alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/search_data.h"
#include "common/datafile.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "labels/lbl.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/test_handover.h"
#include "ui/ui.h"

namespace tc {
namespace {

constexpr int64_t RECORDS = 100000;

// TC-LBL's state on the SEARCH database in a temporary directory mapped as drive C:.
struct LabelsOnSearch {
  LabelsOnSearch() : ui(h, con, host_files()) {
    dir = std::filesystem::temp_directory_path() / ("tc-bench-labels-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    write_search_data(dir.string(), RECORDS, false);
    set_test_constants(h);
    h.DRIVES = {"C=" + dir.string()};
    h.CURDRIVE = "C";
    h.DATAPATH = "C:";
    h.DBNAME = SEARCH_DB;
    h.DELMARK = '~';
    h.FT = search_table();
    h.RECCOUNT = static_cast<float>(RECORDS);
    h.ACROSS = 3;
    h.LABELWIDTH = 30;
    h.LINESDOWN = 6;
    h.TABPOS = 1;
    h.REGULARCODE = "<ESC>P";
    h.LPI6CODE = "<ESC>2";
    rebuild_file_names(h);
    st.dta = std::make_unique<DataFile>(host_files(), h.FT, host_path(ui, h.DTAFILE));
    st.dta->open_data_file();
    st.idx = std::make_unique<IndexFile>(host_files(), h.FT, host_path(ui, h.IDXFILE));
    st.idx->open_index_file();
    compute_derived_sizes(ui, st);
    // NAME / STATE / PRICE QTY on three lines.
    st.fmt.LAYOUT = {1, ENDLINE, 2, ENDLINE, 3, 4, ENDLAYOUT};
    st.fmt.FIXEDCOL.assign(st.fmt.LAYOUT.size(), 0);
    st.run.OUTDEST = OutDest::Disk;
    st.run.OUTFILE = "C:LABELS.TXT";
    // The finish line's key never comes: the run ends there.
    con.idle_limit = 0;
  }
  ~LabelsOnSearch() {
    st.dta.reset();
    st.idx.reset();
    std::filesystem::remove_all(dir);
  }
  LabelsOnSearch(const LabelsOnSearch&) = delete;
  LabelsOnSearch& operator=(const LabelsOnSearch&) = delete;

  std::filesystem::path dir;
  HANDOVER h;
  HeadlessConsole con;
  Ui ui;
  LblState st;
};

LabelsOnSearch& labels() {
  static LabelsOnSearch s;
  return s;
}

void BM_PrintLabelsToDisk(benchmark::State& state) {
  LabelsOnSearch& s = labels();
  uint64_t bytes = 0;
  for (auto _ : state) {
    s.con.type(" ");
    try {
      print_run(s.ui, s.st);
    } catch (const ScriptExhausted&) {
    }
    bytes = std::filesystem::file_size(s.dir / "LABELS.TXT");
  }
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * RECORDS,
                                                  benchmark::Counter::kIsRate);
  state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PrintLabelsToDisk)->Unit(benchmark::kMillisecond);

// The same index entries and records read in the same order, nothing else.
void BM_ReadRecordsAlone(benchmark::State& state) {
  LabelsOnSearch& s = labels();
  for (auto _ : state) {
    int64_t live = 0;
    for (int64_t e = 1; e <= RECORDS; ++e) {
      const IndexEntry entry = s.st.idx->read_entry(e);
      s.st.dta->read_record(entry.record());
      live += s.st.dta->record()[0] != '~';
    }
    benchmark::DoNotOptimize(live);
  }
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * RECORDS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadRecordsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tc
