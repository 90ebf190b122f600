// TC-LBL's label run on the SEARCH database (bench/search_data.h) in a directory mapped as drive
// C:, driven headless: NAME / STATE / PRICE QTY, three across, to the disk file LABELS.TXT.
#pragma once

#include <filesystem>
#include <memory>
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

struct LabelsOnSearch {
  explicit LabelsOnSearch(const std::filesystem::path& where)
      : dir(where), ui(h, con, host_files()) {
    set_test_constants(h);
    h.DRIVES = {"C=" + dir.string()};
    h.CURDRIVE = "C";
    h.DATAPATH = "C:";
    h.DBNAME = SEARCH_DB;
    h.DELMARK = '~';
    h.FT = search_table();
    h.ACROSS = 3;
    h.LABELWIDTH = 30;
    h.LINESDOWN = 6;
    h.TABPOS = 1;
    h.REGULARCODE = "<ESC>P";
    h.LPI6CODE = "<ESC>2";
    rebuild_file_names(h);
    st.dta = std::make_unique<DataFile>(host_files(), h.FT, host_path(ui, h.DTAFILE));
    st.dta->open_data_file();
    st.dta->count_records(h);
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
  }
  LabelsOnSearch(const LabelsOnSearch&) = delete;
  LabelsOnSearch& operator=(const LabelsOnSearch&) = delete;

  // One whole run, the key that starts it typed ahead.
  void print() {
    con.type(" ");
    try {
      print_run(ui, st);
    } catch (const ScriptExhausted&) {
    }
  }

  std::filesystem::path labels_file() const { return dir / "LABELS.TXT"; }

  std::filesystem::path dir;
  HANDOVER h;
  HeadlessConsole con;
  Ui ui;
  LblState st;
};

}  // namespace tc
