// Import of a million CSV rows on the host file system: the dry run, and the run that appends
// the records with their index entries under the journal (a formula field computed per record).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/datafile.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "exchange/import.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// TC_IMPORT_ROWS overrides the count.
int64_t row_count() {
  // Unset, the count is a million; a value atoll cannot read gives 0 rows.
  const char* e = std::getenv("TC_IMPORT_ROWS");
  return e != nullptr ? std::atoll(e) : 1000000;
}

struct Source {
  Source() {
    dir = fs::temp_directory_path() / ("tc-bench-import-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Six fields, but the CSV carries only five; TOTAL is a formula field computed from PRICE and
    // QTY for each record.
    h.FT = make_field_table({{"NAME", TYPE_C, 20, 8},
                             {"CITY", TYPE_C, 15},
                             {"QTY", TYPE_N, 6, 0, 0},
                             {"PRICE", TYPE_N, 9, 0, 2},
                             {"WHEN", TYPE_D, 8},
                             {"TOTAL", TYPE_F, 11, 0, 2, "PRICE * QTY"}},
                            LARGEPTRSIZE);
    csv = (dir / "rows.csv").string();
    std::ofstream out(csv, std::ios::binary);
    // Rows end in CRLF, and CITY is quoted because it holds a comma; for i = 5 the row is Customer
    // 5,"Springfield, 5",5,5.5,6/6/1955, years running 1950 to 1999.
    out << "NAME,CITY,QTY,PRICE,WHEN\r\n";
    for (int64_t i = 0; i < row_count(); ++i)
      out << "Customer " << i << ",\"Springfield, " << i % 50 << "\"," << i % 97 << "," << i % 1000
          << "." << i % 100 << "," << 1 + i % 12 << "/" << 1 + i % 28 << "/19" << 50 + i % 50
          << "\r\n";
  }
  ~Source() { fs::remove_all(dir); }
  ImportSource source() const {
    ImportSource s;
    s.path = csv;
    return s;
  }
  // One entry per field: CSV columns 0 to 4 feed the first five fields, and TOTAL gets −1, no
  // column.
  std::vector<int> mapping() { return {0, 1, 2, 3, 4, -1}; }
  fs::path dir;
  std::string csv;
  HANDOVER h;
};

void BM_ImportDryRun(benchmark::State& state) {
  Source src;
  for (auto _ : state) {
    const DryRun d = dry_run(host_files(), src.h, src.source(), src.mapping(), {}, {});
    benchmark::DoNotOptimize(d.counts.added);
  }
  state.SetItemsProcessed(state.iterations() * row_count());
}
// One iteration, since each pass already covers every row.
BENCHMARK(BM_ImportDryRun)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportRun(benchmark::State& state) {
  Source src;
  const std::string base = (src.dir / "SHOP").string();
  const ImportTarget target{{base + ".UND", base + ".DTA", base + ".IDX"}, base + ".REJ"};
  for (auto _ : state) {
    state.PauseTiming();
    // Each run starts with no data, index, journal or reject file, so the run appends to empty
    // files; the removal is not timed.
    for (const char* ext : {".DTA", ".IDX", ".UND", ".REJ"}) fs::remove(base + ext);
    DataFile dta(host_files(), src.h.FT, target.paths.data);
    IndexFile idx(host_files(), src.h.FT, target.paths.index);
    dta.open_data_file();
    idx.open_index_file();
    state.ResumeTiming();
    const ImportResult r =
        run_import(host_files(), src.h, dta, idx, target, src.source(), src.mapping(), {}, {});
    benchmark::DoNotOptimize(r.counts.added);
    // Any refused row would make the timing cover less work, so it marks the run as an error.
    if (r.counts.added != row_count()) state.SkipWithError("rows were refused");
  }
  state.SetItemsProcessed(state.iterations() * row_count());
}
BENCHMARK(BM_ImportRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tc
