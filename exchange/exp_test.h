// What the headless tests of tc-exp share: PEOPLE, a small database on C:, and the program run
// from its hand-over.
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

class ExpTest : public ProgramFixture<ExpState, EndExchange> {
 protected:
  ExpTest() {
    set_default_key_roles(ho);
    ho.DATAPATH = "C:";
    ho.DELMARK = '~';
    ho.SUBF_IMPORT = 1;
    ho.SUBF_EXPORT = 2;
    ho.SUBF_CLONE = 3;
    make_db();
  }

  // PEOPLE on C: (/data), two records in an index in record order, made current.
  void make_db() {
    recs.clear();
    ho.FT = make_field_table({{"FIRST", TYPE_C, 10, 4}, {"LAST", TYPE_C, 12, 4}});
    for (const auto& rec :
         std::vector<std::vector<std::string>>{{"JOHN", "SMITH"}, {"MARY", "JONES"}})
      recs.push_back(record_bytes(ho.FT, rec));
    std::string idx;
    for (size_t n = 0; n < recs.size(); ++n)
      idx += build_key(ho.FT, recs[n]) + encode_pointer(static_cast<float>(n + 1), 2);
    mem.put("/data/PEOPLE.HDR", format_header(ho.FT));
    mem.put("/data/PEOPLE.DTA", recs[0] + recs[1] + end_marker(ho.FT));
    mem.put("/data/PEOPLE.IDX", idx);
    ho.DBNAME = "PEOPLE";
    ho.DBOPEN = true;
    rebuild_file_names(ho);
    ho.RECCOUNT = 2;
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
