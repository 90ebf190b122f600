// tc-lbl: the mailing-label program, started by tc-main (and by tc-sort on its way back).
#include <cstdio>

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
  bool farewell = false;
  try {
    run_label_program(ui, st);
  } catch (const EndLabels& end) {
    status = end.status;
    farewell = end.normal_termination;
  }
  con->restore();
  // The full-screen farewell vanishes with the terminal's alternate screen; repeat it as a line.
  if (farewell) std::printf("Tallycrafter normal termination.  (Remember to make backups)\n");
  return status;
}
