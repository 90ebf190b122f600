// The label run on a large database: 100,000 labels three across to a disk file, against reading
// the same records and index entries alone; the index in record order and sorted on NAME.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/labels_on_search.h"
#include "bench/search_data.h"
#include "common/datafile.h"
#include "common/indexfile.h"

namespace tc {
namespace {

constexpr int64_t RECORDS = 100000;

// The database of one index order in a temporary directory, with the label run's state on it.
struct LabelsBench {
  explicit LabelsBench(IndexOrder order) : dir(make_dir(order)), labels(dir) {}
  ~LabelsBench() {
    labels.st.dta.reset();
    labels.st.idx.reset();
    std::filesystem::remove_all(dir);
  }
  LabelsBench(const LabelsBench&) = delete;
  LabelsBench& operator=(const LabelsBench&) = delete;

  static std::filesystem::path make_dir(IndexOrder order) {
    auto d =
        std::filesystem::temp_directory_path() / ("tc-bench-labels-" + std::to_string(getpid()) +
                                                  "-" + std::to_string(static_cast<int>(order)));
    std::filesystem::create_directories(d);
    write_search_data(d.string(), RECORDS, false, order);
    return d;
  }

  std::filesystem::path dir;
  LabelsOnSearch labels;
};

// The state of the benchmark's index order (argument 0: record order, 1: sorted on NAME).
LabelsOnSearch& labels(benchmark::State& state) {
  const auto order = static_cast<IndexOrder>(state.range(0));
  state.SetLabel(index_order_name(order));
  if (order == IndexOrder::Records) {
    static LabelsBench b(IndexOrder::Records);
    return b.labels;
  }
  static LabelsBench sorted(IndexOrder::SortedOnName);
  return sorted.labels;
}

void BM_PrintLabelsToDisk(benchmark::State& state) {
  LabelsOnSearch& s = labels(state);
  uint64_t bytes = 0;
  for (auto _ : state) {
    s.print();
    bytes = std::filesystem::file_size(s.labels_file());
  }
  state.counters["labels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * RECORDS,
                                                  benchmark::Counter::kIsRate);
  state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PrintLabelsToDisk)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same index entries and records read in the same order, nothing else.
void BM_ReadRecordsAlone(benchmark::State& state) {
  LabelsOnSearch& s = labels(state);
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
BENCHMARK(BM_ReadRecordsAlone)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tc
