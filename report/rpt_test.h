// What the headless tests of tc-rpt share: a small database on C: (PEOPLE), the program run from
// its hand-over, and a report built in the test.
#pragma once

#include <string>
#include <vector>

#include "report/program.h"
#include "tests/fakes/program_test.h"
#include "tests/fakes/test_database.h"
#include "tests/fakes/test_records.h"
#include "ui/key-roles.h"

namespace tc {

class RptTest : public ProgramFixture<RptState, EndReport> {
 protected:
  RptTest() {
    set_default_key_roles(ho);
    ho.DATAPATH = "C:";
    ho.DELMARK = '~';
    recs = put_test_database(mem, ho, people_fields(), people_rows(), "PEOPLE");
  }

  Ending run() { return run_from(run_report_program); }
  bool menu_shown() { return on_row(2, "Report Writer") && on_row(24, "Selection"); }
  bool transfer_shown() { return on_row(11, "Transferring to Main Menu"); }

  // A report of both fields, held in memory as a loaded one would be.
  void report_in_memory(const std::string& name = "KEPT") {
    st.report = ReportFormat{};
    st.report.name = name;
    st.report.columns = {{"FIRST", {}, 0, TotalKind::None}, {"LAST", {}, 0, TotalKind::Count}};
    st.has_report = true;
  }

  std::vector<std::string> recs;
};

}  // namespace tc
