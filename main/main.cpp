// tc-main: the hub of the suite, started by the start-up program or by another program of the
// suite.
#include <cstdio>
#include <string>

#include "common/handover_io.h"
#include "main/ctc.h"
#include "ui/program-start.h"

int main() {
  using namespace tc;
  HANDOVER ho;
  std::unique_ptr<Console> con;
  if (auto status = begin_program("tc-main", ho, con)) return *status;
  Ui ui(ho, *con, host_files());
  MainState st;
  st.program_exists = program_exists;
  st.start_program = [](const HANDOVER& h, const std::string& exe) { exec_program(h, exe); };
  int status = 0;
  bool farewell = false;
  try {
    start(ui, st);
  } catch (const EndProgram& end) {
    status = end.status;
    farewell = end.normal_termination;
  }
  con->restore();
  // The full-screen farewell vanishes with the terminal's alternate screen; repeat it as a line.
  if (farewell) std::printf("%s%s\n", kTerminationText, kReminderText);
  return status;
}
