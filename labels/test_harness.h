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
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/screen_checks.h"
#include "tests/fakes/test_handover.h"
#include "tests/fakes/test_records.h"
#include "ui/allsubs.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {

// Thrown by the test's start_program so that a transfer ends the run.
struct LblTransferred {
  std::string exe;
};

enum class LblEnding { ScriptRanOut, Ended, Transferred };

class LblTest : public ::testing::Test {
 protected:
  LblTest() : ui(ho, con, fs) {
    set_test_constants(ho);
    set_default_key_roles(ho);
    ho.REMINDERCOLOR = 0x0E;
    ho.DELMARK = '~';
    ho.NAMECHARS = "_-$";
    ho.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";
    ho.DRIVES = {"C=/data"};
    ho.CURDRIVE = "C";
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
    mem.mkdirs("/data");
    st.program_exists = [this](const std::string& exe) {
      exists_checks.push_back(exe);
      return programs_present;
    };
    st.start_program = [this](const HANDOVER& h, const std::string& exe) {
      handed = h;
      throw LblTransferred{exe};
    };
    con.idle_limit = 5;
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
  LblEnding run() {
    try {
      run_label_program(ui, st);
    } catch (const ScriptExhausted&) {
      return LblEnding::ScriptRanOut;
    } catch (const EndLabels& e) {
      ended = e.status;
      return LblEnding::Ended;
    } catch (const LblTransferred& t) {
      started = t.exe;
      return LblEnding::Transferred;
    }
    return LblEnding::ScriptRanOut;
  }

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

  ::testing::AssertionResult shows(int r, int c, const std::string& text) {
    return screen_shows(con, r, c, text);
  }
  bool on_row(int r, const std::string& text) { return con.row(r).find(text) != std::string::npos; }
  std::string row(int r) { return con.row(r); }
  uint8_t attr(int r, int c) { return con.screen().at({r, c}).attr; }
  int beeps() const { return error_beeps(con); }
  std::string file(const std::string& path) { return mem.exists(path) ? mem.get(path) : std::string{}; }

  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem mem;
  FaultyFiles fs{mem};
  Ui ui;
  LblState st;
  bool programs_present = true;
  std::vector<std::string> exists_checks;
  std::optional<int> ended;
  std::string started;
  HANDOVER handed;  // HANDOVER as it was handed on
};

}  // namespace tc
