// The comparison scripts' driver for runs that have no command line of their own:
//   tc_bench_run shop DIR RECORDS [--sorted] [--names K]
//                                              writes the SHOP database (bench/shop_data.h),
//                                              with K different names when given
//   tc_bench_run recalc DIR                    Recalculate entire database on DIR's SHOP
//   tc_bench_run labels DIR                    the label run on DIR's SEARCH to DIR/LABELS.TXT
//   tc_bench_run replace DIR                   every record of DIR's SHOP: PRICE becomes
//                                              PRICE TIMES 1.05, TOTAL computed again
//   tc_bench_run undo DIR                      the undo of that replace
//   tc_bench_run report DIR                    writes DIR/BYSTATE.RPT, the report benchmark's
//                                              format on SEARCH (bench/search_data.h)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "bench/labels_on_search.h"
#include "bench/shop_data.h"
#include "bulk/changes.h"
#include "bulk/replace.h"
#include "common/datafile.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "main/ctc.h"
#include "main/recalc.h"
#include "report/format_file.h"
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

ImportPaths shop_paths(const std::string& dir) {
  return {dir + "/SHOP.UND", dir + "/SHOP.DTA", dir + "/SHOP.IDX"};
}

void replace(const std::string& dir) {
  HANDOVER h;
  open_shop(h, dir, 0);
  const ImportPaths paths = shop_paths(dir);
  DataFile dta(host_files(), h.FT, paths.data);
  IndexFile idx(host_files(), h.FT, paths.index);
  dta.open_data_file();
  idx.open_index_file();
  ReplaceRequest r{"ALL", "PRICE", ReplaceHow::Formula, "PRICE TIMES 1.05", "", {}};
  r.options.delmark = h.DELMARK;
  Replacement change(h, r, {});
  ChangeRun run(host_files(), h, dta, idx, paths, r.criteria, {}, change);
  const ChangeCounts c = run.run_all();
  std::printf("%lld changed, %lld unchanged, %lld refused\n", static_cast<long long>(c.changed),
              static_cast<long long>(c.unchanged), static_cast<long long>(c.refused));
}

bool undo(const std::string& dir) {
  std::string why;
  if (undo_change(host_files(), shop_paths(dir), &why) == UndoResult::undone) return true;
  std::fprintf(stderr, "tc_bench_run: not undone: %s\n", why.c_str());
  return false;
}

// Grouped by STATE (sorted by it): NAME, PRICE with its sum and its average, PRICE TIMES QTY
// with its sum; no paging, no date, no title, no chart.
void report_format(const std::string& dir) {
  ReportFormat f;
  f.columns = {{"NAME", {}, 0, TotalKind::None},
               {"PRICE", {}, 0, TotalKind::Sum},
               {"PRICE", {"AVERAGE", ""}, 0, TotalKind::Average},
               {"PRICE TIMES QTY 2 DECIMAL PLACES", {"VALUE", ""}, 0, TotalKind::Sum}};
  f.breaks = {{"STATE", false}};
  f.order = ReportOrder::Breaks;
  f.page.lines = 0;
  f.page.width = REPORT_MAX_WIDTH;
  f.page.date = false;
  f.page.page_number = false;
  save_report_format(host_files(), dir + "/BYSTATE.RPT", f);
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
    if (cmd == "replace" && argc == 3) {
      tc::replace(argv[2]);
      return 0;
    }
    if (cmd == "undo" && argc == 3) return tc::undo(argv[2]) ? 0 : 1;
    if (cmd == "report" && argc == 3) {
      tc::report_format(argv[2]);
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
      "usage: tc_bench_run shop DIR RECORDS [--sorted] [--names K] | recalc DIR | labels DIR |\n"
      "       replace DIR | undo DIR | report DIR\n",
      stderr);
  return 2;
}
