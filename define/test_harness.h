// For TC-DEF's headless tests: scripted keys, an in-memory C: drive, and databases on it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "common/fieldtable.h"
#include "common/handover.h"
#include "common/header.h"
#include "define/def.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/screen_checks.h"
#include "tests/fakes/test_handover.h"
#include "tests/fakes/test_records.h"
#include "ui/allsubs.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {

// Thrown by the test's start_program so that the hand-over ends the run.
struct DefTransferred {
  std::string exe;
};

enum class DefEnding { ScriptRanOut, Ended, Transferred };

class DefTest : public ::testing::Test {
 protected:
  DefTest() : ui(ho, con, fs) {
    set_test_constants(ho);
    set_default_key_roles(ho);
    ho.STATUSCOLOR = 0x30;
    ho.DELMARK = '~';
    ho.SUBF_CHANGE = 9;
    ho.NAMECHARS = "_-$";
    ho.PUNCTUATION = "!#$%&'()*+,-./:;<=>?@[]^_`{|}~";
    ho.DRIVES = {"C=/data"};
    ho.CURDRIVE = "C";
    ho.DATAPATH = "C:";
    mem.mkdirs("/data");
    ds.program_exists = [this](const std::string& exe) {
      exists_checks.push_back(exe);
      return programs_present;
    };
    ds.start_program = [this](const HANDOVER& h, const std::string& exe) {
      handed = h;
      throw DefTransferred{exe};
    };
    con.idle_limit = 5;
  }

  // HANDOVER as TC-MAIN leaves it to define the new database `name`.
  void define_new(const std::string& name) {
    ho.DBNAME = ho.CREATENAME = name;
    ho.SUBFUNC = 0;
    ho.DBOPEN = false;
    rebuild_file_names(ho);
  }

  // HANDOVER as TC-MAIN leaves it to change database `name` (already on /data with its header):
  // its field table read, RECCOUNT counted.
  void change_existing(const std::string& name, float reccount) {
    ho.DBNAME = name;
    ho.SUBFUNC = ho.SUBF_CHANGE;
    ho.DBOPEN = true;
    rebuild_file_names(ho);
    ASSERT_TRUE(parse_header(mem.get("/data/" + name + ".HDR"), ho.FT));
    ho.RECCOUNT = reccount;
  }

  // Database `name` on /data: the header of `fields`, and records whose fields are given in
  // order (each padded or cut to its field's length), status CR, then the end marker.
  void make_db(const std::string& name, std::initializer_list<FieldDef> fields,
               const std::vector<std::vector<std::string>>& records) {
    const FIELDTABLE ft = make_field_table(fields);
    std::string dta;
    for (const auto& rec : records) dta += record_bytes(ft, rec);
    dta += end_marker(ft);
    mem.put("/data/" + name + ".HDR", format_header(ft));
    mem.put("/data/" + name + ".DTA", dta);
  }

  // Runs TC-DEF from its start until it ends, hands over or waits with the script used up.
  DefEnding run() {
    try {
      run_definition(ui, ds);
    } catch (const ScriptExhausted&) {
      return DefEnding::ScriptRanOut;
    } catch (const EndDefinition& e) {
      ended = e.status;
      return DefEnding::Ended;
    } catch (const DefTransferred& t) {
      started = t.exe;
      return DefEnding::Transferred;
    }
    return DefEnding::ScriptRanOut;
  }

  ::testing::AssertionResult shows(int r, int c, const std::string& text) {
    return screen_shows(con, r, c, text);
  }
  bool on_row(int r, const std::string& text) { return con.row(r).find(text) != std::string::npos; }
  std::string row(int r) { return con.row(r); }
  uint8_t attr(int r, int c) { return con.screen().at({r, c}).attr; }
  int beeps() const { return error_beeps(con); }

  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem mem;
  FaultyFiles fs{mem};
  Ui ui;
  DefState ds;
  bool programs_present = true;
  std::vector<std::string> exists_checks;
  std::optional<int> ended;
  std::string started;
  HANDOVER handed;  // HANDOVER as it was handed to TC-MAIN
};

}  // namespace tc
