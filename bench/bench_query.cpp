// tc-query's search loop on a million records: an index-decided search and two that read records,
// the index in record order or sorted on NAME.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/search_data.h"
#include "query/query.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

constexpr int64_t RECORDS = 1000000;

// A generated database in a directory of its own, made once for every benchmark of the run.
struct SearchDatabase {
  explicit SearchDatabase(IndexOrder order) {
    dir = fs::temp_directory_path() / ("tc-bench-query-" + std::to_string(getpid()) + "-" +
                                       std::to_string(static_cast<int>(order)));
    fs::create_directories(dir);
    write_search_data(dir.string(), RECORDS, false, order);
  }
  ~SearchDatabase() { fs::remove_all(dir); }
  fs::path dir;
};

SearchDatabase& database(IndexOrder order) {
  if (order == IndexOrder::Records) {
    static SearchDatabase db(IndexOrder::Records);
    return db;
  }
  static SearchDatabase sorted(IndexOrder::SortedOnName);
  return sorted;
}

const char* const CRITERIA[] = {"NAME = SMITH", "NAME SOUNDS LIKE SMITH AND STATE IS NOT NY",
                                "PRICE TIMES QTY > 100"};

void BM_Find(benchmark::State& state) {
  const auto order = static_cast<IndexOrder>(state.range(2));
  SearchDatabase& db = database(order);
  const char* criteria = CRITERIA[state.range(0)];
  FindOptions options;
  options.threads = static_cast<int>(state.range(1));
  state.SetLabel(std::string(criteria) + ", " + index_order_name(order));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    const QueryOutcome r = query_find(
        host_files(), db.dir.string(), SEARCH_DB, criteria, DateTime{},
        [&](std::string_view s) { bytes += s.size(); }, options);
    if (r.status != QUERY_OK) state.SkipWithError(r.message.c_str());
  }
  state.counters["records"] = static_cast<double>(RECORDS);
  state.counters["output_bytes"] = static_cast<double>(bytes);
}
// threads 1: one walker; 0: one per processor. order 0: the index in record order; 1: sorted on
// NAME.
BENCHMARK(BM_Find)
    ->ArgNames({"search", "threads", "order"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tc
