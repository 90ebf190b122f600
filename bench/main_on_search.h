// TC-MAIN's state on the SEARCH database (bench/search_data.h) with a million records and a LARGE
// index in record order or sorted on NAME, in a temporary directory mapped as drive C:, drawing on
// a headless screen.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/search_data.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "main/ctc.h"
#include "main/open.h"
#include "tests/fakes/headless_console.h"
#include "ui/ui.h"

namespace tc {

struct MainOnSearch {
  static constexpr int64_t RECORDS = 1000000;

  MainOnSearch(const std::string& tag, IndexOrder order) : ui(h, con, host_files()) {
    dir = std::filesystem::temp_directory_path() /
          ("tc-bench-" + tag + "-" + std::to_string(getpid()) + "-" +
           std::to_string(static_cast<int>(order)));
    std::filesystem::create_directories(dir);
    write_search_data(dir.string(), RECORDS, false, order);
    h.DRIVES = {"C=" + dir.string()};
    h.CURDRIVE = "C";
    h.DATAPATH = "C:";
    h.DBNAME = SEARCH_DB;
    h.DELMARK = '~';
    rebuild_file_names(h);
    read_header(host_files(), (dir / "SEARCH.HDR").string(), h.FT);
    open();
  }
  ~MainOnSearch() {
    close_database_files(st);
    std::filesystem::remove_all(dir);
  }
  MainOnSearch(const MainOnSearch&) = delete;
  MainOnSearch& operator=(const MainOnSearch&) = delete;

  // The record count and the index checks, as opening the database does them.
  void open() {
    close_database_files(st);
    open_data(ui, st);
    open_index(ui, st);
    check_index_on_open(*st.dta, *st.idx, host_files(), (dir / "SEARCH.SRT").string(), h);
  }

  std::filesystem::path dir;
  HANDOVER h;
  HeadlessConsole con;
  Ui ui;
  MainState st;
};

}  // namespace tc
