// For TC-LBL's headless tests: scripted keys, an in-memory C: drive and databases on it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/fieldtable.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "labels/lbl.h"
#include "tests/fakes/program_test.h"
#include "tests/fakes/test_records.h"
#include "ui/allsubs.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {

class LblTest : public ProgramFixture<LblState, EndLabels> {
 protected:
  LblTest() {
    set_default_key_roles(ho);
    ho.REMINDERCOLOR = 0x0E;
    ho.DELMARK = '~';
    ho.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";
    ho.DATAPATH = "C:";
    // Printer strings in their configured (key-name) form; LPT1 goes to /data/LPT1.PRN.
    ho.REGULARCODE = "<ESC>P";
    ho.TWELVECODE = "<ESC>M";
    ho.COMPRESSEDCODE = "<ESC>C";
    ho.LPI6CODE = "<ESC>2";
    ho.LPI8CODE = "<ESC>0";
    ho.PRNWIDTH = 80;
    ho.CANCELKEY = "C";
    ho.CRITERIAHELP.assign(18, "help line");
    // A colour no screen may draw with: boxes get theirs from the call, never from the record.
    ho.BOXDRAWCOLOR = 0x5A;
  }

  // Database `name` on C: (/data) made current: its header, the records (fields in order, each
  // padded or cut to its length; a record given as {"~..."} is a deleted one), the end marker, an
  // index in record order (or in `order`, 1-based record numbers; a negative number is a deleted
  // entry), HANDOVER's field table, file names and RECCOUNT.
  void make_db(const std::string& name, std::initializer_list<FieldDef> fields,
               const std::vector<std::vector<std::string>>& records, std::vector<int> order = {},
               int16_t ptrsize = SMALLPTRSIZE) {
    ho.FT = make_field_table(fields, ptrsize);
    const FIELDTABLE& ft = ho.FT;
    std::string dta;
    std::vector<std::string> recs;
    for (const auto& rec : records) recs.push_back(record_bytes(ft, rec));
    for (const auto& r : recs) dta += r;
    dta += end_marker(ft);
    if (order.empty())
      for (int n = 1; n <= static_cast<int>(recs.size()); ++n) order.push_back(n);
    std::string idx;
    for (int n : order) {
      const std::string& r = recs[static_cast<size_t>(std::abs(n) - 1)];
      idx += build_key(ft, r) + encode_pointer(static_cast<float>(n), ptrsize);
    }
    mem.put("/data/" + name + ".HDR", format_header(ft));
    mem.put("/data/" + name + ".DTA", dta);
    mem.put("/data/" + name + ".IDX", idx);
    ho.DBNAME = name;
    ho.DBOPEN = true;
    rebuild_file_names(ho);
    ho.RECCOUNT = static_cast<float>(order.size());
  }

  // Opens the data and index files as the start-up does, for tests that start on a later screen.
  void open_files() {
    st.dta = std::make_unique<DataFile>(fs, ho.FT, host_path(ui, ho.DTAFILE));
    st.dta->open_data_file();
    st.idx = std::make_unique<IndexFile>(fs, ho.FT, host_path(ui, ho.IDXFILE));
    st.idx->open_index_file();
    st.RECNOLEN = ho.FT.IDXPTRSIZE == 2 ? 5 : 8;
    st.LINEEND = ho.PRNAUTOLF ? "\r" : "\r\n";
    compute_derived_sizes(ui, st);
  }

  // Runs TC-LBL from its start until it ends, transfers or waits with the script used up.
  Ending run() { return run_from(run_label_program); }

  // Runs one screen function; nullopt when the script ran out (or the screen left for the menu
  // by BackToMenu, reported as LblScreen::Menu).
  template <typename F>
  std::optional<LblScreen> screen(F&& f) {
    try {
      return f(ui, st);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    } catch (const BackToMenu&) {
      return LblScreen::Menu;
    }
  }

  std::string file(const std::string& path) {
    return mem.exists(path) ? mem.get(path) : std::string{};
  }
};

}  // namespace tc
