// The comparison scripts' driver for runs that have no command line of their own:
//   tc_bench_run shop DIR RECORDS [--sorted] [--names K]
//                                              writes the SHOP database (bench/shop_data.h),
//                                              with K different names when given
//   tc_bench_run recalc DIR                    Recalculate entire database on DIR's SHOP
//   tc_bench_run labels DIR                    the label run on DIR's SEARCH to DIR/LABELS.TXT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench/labels_on_search.h"
#include "bench/shop_data.h"
#include "common/datafile.h"
#include "common/handover.h"
#include "main/ctc.h"
#include "main/recalc.h"
#include "tests/fakes/headless_console.h"
#include "ui/ui.h"

namespace tc {
namespace {

void recalc(const std::string& dir) {
  HANDOVER h;
  HeadlessConsole con;
  Ui ui(h, con, host_files());
  MainState st;
  int64_t count = 0;
  {
    const FIELDTABLE ft = shop_table();
    DataFile dta(host_files(), ft, dir + "/SHOP.DTA");
    dta.open_data_file();
    dta.count_records(h);
    count = whole_count(h.RECCOUNT);
  }
  open_shop(h, dir, count);
  // The run ends on its closing message; with no key to answer it the script is used up there.
  con.idle_limit = 0;
  try {
    recalculate_database(ui, st);
  } catch (const ScriptExhausted&) {
  }
}

}  // namespace
}  // namespace tc

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  try {
    if (cmd == "shop" && argc >= 4) {
      bool sorted = false, ok = true;
      long long names = 0;
      for (int i = 4; i < argc && ok; ++i) {
        if (std::strcmp(argv[i], "--sorted") == 0)
          sorted = true;
        else if (std::strcmp(argv[i], "--names") == 0 && i + 1 < argc &&
                 std::atoll(argv[i + 1]) > 0)
          names = std::atoll(argv[++i]);
        else
          ok = false;
      }
      if (ok) {
        tc::write_shop_data(argv[2], std::atoll(argv[3]),
                            sorted ? tc::IndexOrder::SortedOnName : tc::IndexOrder::Records, names);
        return 0;
      }
    }
    if (cmd == "recalc" && argc == 3) {
      tc::recalc(argv[2]);
      return 0;
    }
    if (cmd == "labels" && argc == 3) {
      tc::LabelsOnSearch run(argv[2]);
      run.print();
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tc_bench_run: %s\n", e.what());
    return 1;
  }
  std::fputs(
      "usage: tc_bench_run shop DIR RECORDS [--sorted] [--names K] | recalc DIR | labels DIR\n",
      stderr);
  return 2;
}
