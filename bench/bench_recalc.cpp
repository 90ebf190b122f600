// Recalculate entire database over a million records on the host file system: one formula field
// (PRICE TIMES QTY) computed, formatted and written back with every index entry, the index in
// record order or sorted on NAME.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/shop_data.h"
#include "common/handover.h"
#include "common/header.h"
#include "main/ctc.h"
#include "main/recalc.h"
#include "tests/fakes/headless_console.h"
#include "ui/ui.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// TC_RECALC_RECORDS overrides the count.
int64_t record_count() {
  const char* e = std::getenv("TC_RECALC_RECORDS");
  return e != nullptr ? std::atoll(e) : 1000000;
}

struct Shop {
  explicit Shop(IndexOrder order) : ui(h, con, host_files()) {
    dir = fs::temp_directory_path() / ("tc-bench-recalc-" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_shop_data(dir.string(), record_count(), order);
    open_shop(h, dir.string(), record_count());
  }
  ~Shop() { fs::remove_all(dir); }
  Shop(const Shop&) = delete;
  Shop& operator=(const Shop&) = delete;

  fs::path dir;
  HANDOVER h;
  HeadlessConsole con;
  Ui ui;
  MainState st;
};

// order 0: the index in record order; 1: sorted on NAME.
void BM_RecalculateDatabase(benchmark::State& state) {
  const auto order = static_cast<IndexOrder>(state.range(0));
  Shop shop(order);
  state.SetLabel(index_order_name(order));
  // The run ends on its closing message; with no key to answer it the script is used up there.
  shop.con.idle_limit = 0;
  for (auto _ : state) {
    try {
      recalculate_database(shop.ui, shop.st);
    } catch (const ScriptExhausted&) {
    }
  }
  state.SetItemsProcessed(state.iterations() * record_count());
}
BENCHMARK(BM_RecalculateDatabase)
    ->ArgName("order")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tc
