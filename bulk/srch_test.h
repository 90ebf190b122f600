// What the headless tests of tc-srch share: a small database on C: (PEOPLE unless a test names
// another), and the program run from its hand-over with Find Records' codes.
#pragma once

#include <string>
#include <vector>

#include "bulk/changes.h"
#include "bulk/program.h"
#include "bulk/replace.h"
#include "common/datafile.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "tests/fakes/program_test.h"
#include "tests/fakes/test_database.h"
#include "ui/key-roles.h"

namespace tc {

class SrchTest : public ProgramFixture<SrchState, EndSearch> {
 protected:
  SrchTest() : SrchTest(people_fields(), people_rows()) {}
  SrchTest(const FIELDTABLE& ft, const TestRows& rows, const std::string& name = "PEOPLE") {
    set_default_key_roles(ho);
    ho.DATAPATH = "C:";
    ho.DELMARK = '~';
    // Not the rows' positions, so that a code is never confused with one.
    ho.SUBF_SEARCH = {11, 12, 13, 14};
    make_db(ft, rows, name);
  }

  void make_db(const FIELDTABLE& ft = people_fields(), const TestRows& rows = people_rows(),
               const std::string& name = "PEOPLE") {
    recs = put_test_database(mem, ho, ft, rows, name);
  }

  Ending run() { return run_from(run_search_program); }
  bool menu_shown() {
    return on_row(2, "Search / Replace / Duplicates") && on_row(24, "Selection");
  }
  bool transfer_shown() { return on_row(11, "Transferring to Main Menu"); }
  // Handed on so that TC-MAIN shows Find Records again.
  bool back_at_find_records() {
    return started == "tc-main" && handed.REPEATCHOICE && handed.CHOICEKEY == "3" &&
           handed.SUBFUNC == 0;
  }
  ImportPaths paths() { return {"/data/PEOPLE.UND", "/data/PEOPLE.DTA", "/data/PEOPLE.IDX"}; }

  // A replace run finished, its journal kept for the undo.
  void finished_run() {
    DataFile dta(fs, ho.FT, "/data/PEOPLE.DTA");
    IndexFile idx(fs, ho.FT, "/data/PEOPLE.IDX");
    dta.open_data_file();
    idx.open_index_file();
    ReplaceRequest r;
    r.field = "LAST";
    r.value = "LEE";
    Replacement change(ho, r, {});
    ChangeRun(fs, ho, dta, idx, paths(), "ALL", {}, change).run_all();
    dta.close_data_file();
    idx.close_index_file();
  }
  // An import finished: its journal is not one tc-srch undoes.
  void finished_import() {
    DataFile dta(fs, ho.FT, "/data/PEOPLE.DTA");
    IndexFile idx(fs, ho.FT, "/data/PEOPLE.IDX");
    dta.open_data_file();
    idx.open_index_file();
    append_records(fs, paths(), dta, idx, ho, {record_bytes(ho.FT, {"ANN", "LEE"})});
    dta.close_data_file();
    idx.close_index_file();
  }

  std::vector<std::string> recs;
};

}  // namespace tc
