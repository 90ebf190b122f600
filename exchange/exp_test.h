// What the headless tests of tc-exp share: a small database on C: (PEOPLE unless a test names
// another), and the program run from its hand-over.
#pragma once

#include <string>
#include <vector>

#include "common/datafile.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "exchange/program.h"
#include "tests/fakes/program_test.h"
#include "tests/fakes/test_database.h"
#include "tests/fakes/test_records.h"
#include "ui/key-roles.h"

namespace tc {

class ExpTest : public ProgramFixture<ExpState, EndExchange> {
 protected:
  ExpTest() : ExpTest(people_fields(), people_rows()) {}
  ExpTest(const FIELDTABLE& ft, const TestRows& rows, const std::string& name = "PEOPLE") {
    set_default_key_roles(ho);
    ho.DATAPATH = "C:";
    ho.DELMARK = '~';
    ho.SUBF_IMPORT = 1;
    ho.SUBF_EXPORT = 2;
    ho.SUBF_CLONE = 3;
    make_db(ft, rows, name);
  }

  // The database on C: (/data) with these fields and records, an index in record order, made
  // current.
  void make_db(const FIELDTABLE& ft = people_fields(), const TestRows& rows = people_rows(),
               const std::string& name = "PEOPLE") {
    recs = put_test_database(mem, ho, ft, rows, name);
  }

  Ending run() { return run_from(run_exchange_program); }
  bool menu_shown() { return on_row(2, "Import / Export / Clone") && on_row(24, "Selection"); }
  bool transfer_shown() { return on_row(11, "Transferring to Main Menu"); }
  ImportPaths paths() { return {"/data/PEOPLE.UND", "/data/PEOPLE.DTA", "/data/PEOPLE.IDX"}; }

  // An import of one record run to its end, as the import function leaves the files.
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
