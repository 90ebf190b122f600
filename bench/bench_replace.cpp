// Search and replace over a million records on the host file system: every record's price
// given by a formula (its formula field computed again, its entry rebuilt) under the change
// journal, and the undo of that run; and the change of one record alone, in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bulk/changes.h"
#include "bulk/replace.h"
#include "common/datafile.h"
#include "common/handover.h"
#include "common/indexfile.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// TC_REPLACE_RECORDS overrides the count.
int64_t record_count() {
  // Unset, the count is a million; a value atoll cannot read gives 0 records.
  const char* e = std::getenv("TC_REPLACE_RECORDS");
  return e != nullptr ? std::atoll(e) : 1000000;
}

struct Shop {
  Shop() {
    dir = fs::temp_directory_path() / ("tc-bench-replace-" + std::to_string(getpid()));
    fs::create_directories(dir);
    h.FT = make_field_table({{"NAME", TYPE_C, 20, 8},
                             {"CITY", TYPE_C, 15},
                             {"QTY", TYPE_N, 6, 0, 0},
                             {"PRICE", TYPE_N, 9, 0, 2},
                             {"WHEN", TYPE_D, 8},
                             {"TOTAL", TYPE_F, 11, 0, 2, "PRICE * QTY"}},
                            LARGEPTRSIZE);
    // The same mark is passed to the replace request's options below.
    h.DELMARK = '~';
    // The .UND file is the journal that put_back removes and undo_change reads.
    paths = {(dir / "SHOP.UND").string(), (dir / "SHOP.DTA").string(), (dir / "SHOP.IDX").string()};
    std::string data, idx;
    // With no path, this DataFile serves only to lay out each record's fields in memory.
    DataFile buf(host_files(), h.FT, {});
    for (int64_t i = 0; i < record_count(); ++i) {
      buf.clear_fields();
      buf.set_field(1, "Customer " + std::to_string(i));
      buf.set_field(2, "Springfield");
      buf.set_field(3, std::to_string(i % 97));
      buf.set_field(4, std::to_string(i % 1000) + ".50");
      buf.set_field(5, "01-02-90");
      // Each record gets STATUS_CR before being copied out.
      buf.set_status(STATUS_CR);
      data += buf.record();
      idx +=
          build_key(h.FT, buf.record()) + encode_pointer(static_cast<float>(i + 1), LARGEPTRSIZE);
    }
    buf.clear_fields();
    // The end marker: a record whose first field is a backslash.
    buf.set_field(1, "\\");
    data += buf.record();
    // The pristine files are written once; put_back copies them over the live ones before each
    // run.
    std::ofstream(dir / "SHOP.DTA.orig", std::ios::binary) << data;
    std::ofstream(dir / "SHOP.IDX.orig", std::ios::binary) << idx;
  }
  ~Shop() { fs::remove_all(dir); }
  void put_back() {
    fs::copy_file(dir / "SHOP.DTA.orig", paths.data, fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "SHOP.IDX.orig", paths.index, fs::copy_options::overwrite_existing);
    // Removing the journal makes each run start as if no change had been made before it.
    fs::remove(paths.journal);
  }
  ChangeCounts replace() {
    DataFile dta(host_files(), h.FT, paths.data);
    IndexFile idx(host_files(), h.FT, paths.index);
    dta.open_data_file();
    idx.open_index_file();
    // Every record (criteria ALL) gets PRICE set by the formula PRICE TIMES 1.05.
    ReplaceRequest r{"ALL", "PRICE", ReplaceHow::Formula, "PRICE TIMES 1.05", "", {}};
    r.options.delmark = h.DELMARK;
    Replacement change(h, r, {});
    // The run is given the paths so it writes the change journal beside the data and index.
    ChangeRun run(host_files(), h, dta, idx, paths, r.criteria, {}, change);
    return run.run_all();
  }
  fs::path dir;
  HANDOVER h;
  ImportPaths paths;
};

// The change of one record alone, in memory: the new price by its formula, checked for its
// field, and TOTAL computed again; what the run does per record besides files and journal.
void BM_ReplacementMake(benchmark::State& state) {
  HANDOVER h;
  h.FT = make_field_table({{"NAME", TYPE_C, 20, 8},
                           {"PRICE", TYPE_N, 8, 0, 2},
                           {"QTY", TYPE_N, 5},
                           {"TOTAL", TYPE_F, 10, 0, 2, "PRICE TIMES QTY"}},
                          LARGEPTRSIZE);
  h.DELMARK = '~';
  constexpr int64_t kRecords = 100000;
  std::string data;
  DataFile buf(host_files(), h.FT, {});
  for (int64_t r = 1; r <= kRecords; ++r) {
    buf.clear_fields();
    // 7919 times r modulo 10000019 scatters the names, so they do not follow record order.
    buf.set_field(1, "ITEM" + std::to_string(r * 7919 % 10000019));
    const int64_t c = r * 37 % 100000 + 1;
    buf.set_field(
        2, std::to_string(c / 100) + "." + std::to_string(c % 100 / 10) + std::to_string(c % 10));
    // QTY runs from 1 to 50.
    buf.set_field(3, std::to_string(r % 50 + 1));
    buf.set_status(STATUS_CR);
    data += buf.record();
  }
  // The record length slices the joined data back into single records.
  const auto len = static_cast<size_t>(buf.reclen());
  ReplaceRequest req{"ALL", "PRICE", ReplaceHow::Formula, "PRICE TIMES 1.05", "", {}};
  req.options.delmark = h.DELMARK;
  Replacement change(h, req, {});
  std::string out, why;
  for (auto _ : state) {
    for (int64_t r = 0; r < kRecords; ++r)
      if (!change.make(r + 1, std::string_view(data).substr(static_cast<size_t>(r) * len, len), out,
                       why))
        state.SkipWithError("a record refused");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReplacementMake)->Unit(benchmark::kMillisecond);

void BM_ReplaceEveryRecord(benchmark::State& state) {
  Shop shop;
  for (auto _ : state) {
    state.PauseTiming();
    shop.put_back();
    state.ResumeTiming();
    const ChangeCounts c = shop.replace();
    // Every record is meant to change, so a lower count marks the run as an error.
    if (c.changed != record_count()) state.SkipWithError("not every record changed");
  }
  state.SetItemsProcessed(state.iterations() * record_count());
}
BENCHMARK(BM_ReplaceEveryRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoReplace(benchmark::State& state) {
  Shop shop;
  for (auto _ : state) {
    state.PauseTiming();
    shop.put_back();
    // The replace runs untimed so that a journal exists; only undo_change is measured.
    shop.replace();
    state.ResumeTiming();
    if (undo_change(host_files(), shop.paths) != UndoResult::undone)
      state.SkipWithError("not undone");
  }
  state.SetItemsProcessed(state.iterations() * record_count());
}
BENCHMARK(BM_UndoReplace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tc
