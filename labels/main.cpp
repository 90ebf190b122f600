// tc-lbl: the mailing-label program, started by tc-main (and by tc-sort on its way back).
#include "common/handover_io.h"
#include "labels/lbl.h"
#include "ui/program-start.h"

int main() {
  using namespace tc;
  HANDOVER ho;
  std::unique_ptr<Console> con;
  if (auto status = begin_program("tc-lbl", ho, con)) return *status;
  Ui ui(ho, *con, host_files());
  LblState st;
  st.program_exists = program_exists;
  st.start_program = [](const HANDOVER& h, const std::string& exe) { exec_program(h, exe); };
  int status = 0;
  try {
    run_label_program(ui, st);
  } catch (const EndLabels& end) {
    status = end.status;
  }
  con->restore();
  return status;
}
