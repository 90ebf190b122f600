// Recalculate entire database over a million records on the host file system: one formula field
// (PRICE TIMES QTY) computed, formatted and written back with every index entry.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "main/ctc.h"
#include "main/recalc.h"
#include "tests/fakes/headless_console.h"
#include "ui/ui.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// TC_RECALC_RECORDS overrides the count; bench/compare-recalc.sh builds the same rows for sqlite3
// (price = (n x 37 mod 100000) / 100, qty = n mod 50 + 1).
int64_t record_count() {
  const char* e = std::getenv("TC_RECALC_RECORDS");
  return e != nullptr ? std::atoll(e) : 1000000;
}

// SHOP: NAME C 20 (key 4), PRICE N 8.2, QTY N 5, TOTAL = PRICE TIMES QTY (F 10.2), LARGE index.
struct Shop {
  Shop() : ui(h, con, host_files()) {
    dir = fs::temp_directory_path() / ("tc-bench-recalc-" + std::to_string(getpid()));
    fs::create_directories(dir);
    h.FT = make_field_table({{"NAME", TYPE_C, 20, 4},
                             {"PRICE", TYPE_N, 8, 0, 2},
                             {"QTY", TYPE_N, 5},
                             {"TOTAL", TYPE_F, 10, 0, 2, "PRICE TIMES QTY"}},
                            LARGEPTRSIZE);
    const int64_t n = record_count();
    {
      std::ofstream hdr(dir / "SHOP.HDR", std::ios::binary);
      hdr << format_header(h.FT);
      std::ofstream dta(dir / "SHOP.DTA", std::ios::binary);
      std::ofstream idx(dir / "SHOP.IDX", std::ios::binary);
      char line[64];
      for (int64_t r = 1; r <= n; ++r) {
        const int64_t cents = r * 37 % 100000;
        std::snprintf(line, sizeof line, "ITEM%07lld         %5lld.%02lld%5lld          \r",
                      static_cast<long long>(r), static_cast<long long>(cents / 100),
                      static_cast<long long>(cents % 100), static_cast<long long>(r % 50 + 1));
        dta << line;
        idx << "ITEM" << encode_pointer(static_cast<float>(r), LARGEPTRSIZE);
      }
      dta << "\\" << std::string(h.FT.RECLEN - 2, ' ') << "\r";
    }
    h.DRIVES = {"C=" + dir.string()};
    h.CURDRIVE = "C";
    h.DATAPATH = "C:";
    h.DBNAME = "SHOP";
    h.DELMARK = '~';
    h.MENUCOLOR = 0x1F;
    h.FRAMECOLOR = 0x1B;
    rebuild_file_names(h);
    h.RECCOUNT = static_cast<float>(n);
    h.DBOPEN = true;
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

void BM_RecalculateDatabase(benchmark::State& state) {
  Shop shop;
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
BENCHMARK(BM_RecalculateDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tc
