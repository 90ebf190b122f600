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
#include "tests/fakes/test_records.h"
#include "ui/key-roles.h"

namespace tc {

using TestRows = std::vector<std::vector<std::string>>;

// PEOPLE's fields and records.
inline FIELDTABLE people_fields() {
  return make_field_table({{"FIRST", TYPE_C, 10, 4}, {"LAST", TYPE_C, 12, 4}});
}
inline TestRows people_rows() { return {{"JOHN", "SMITH"}, {"MARY", "JONES"}}; }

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
    ho.FT = ft;
    recs.clear();
    for (const auto& row : rows) recs.push_back(record_bytes(ho.FT, row));
    std::string data, idx;
    for (size_t n = 0; n < recs.size(); ++n) {
      data += recs[n];
      idx += build_key(ho.FT, recs[n]) + encode_pointer(static_cast<float>(n + 1), 2);
    }
    mem.put("/data/" + name + ".HDR", format_header(ho.FT));
    mem.put("/data/" + name + ".DTA", data + end_marker(ho.FT));
    mem.put("/data/" + name + ".IDX", idx);
    ho.DBNAME = name;
    ho.DBOPEN = true;
    rebuild_file_names(ho);
    ho.RECCOUNT = static_cast<float>(recs.size());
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
