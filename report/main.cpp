// tc-rpt: the report writer, started by tc-main's row 5.
#include "report/program.h"
#include "ui/program-start.h"

int main() {
  return tc::run_program<tc::RptState, tc::EndReport>("tc-rpt", tc::run_report_program);
}
