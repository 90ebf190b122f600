// tc-main: the hub of the suite, started by the start-up program or by another program of the suite.
#include <cstdio>
#include <string>

#include "common/handover_io.h"
#include "main/ctc.h"
#include "ui/term-curses.h"

int main() {
  using namespace tc;
  HANDOVER ho;
  std::string why;
  switch (receive_handover(ho, &why)) {
    case Received::None:
      return 0;
    case Received::Malformed:
      std::fprintf(stderr, "tc-main: hand-over refused: %s\n", why.c_str());
      return 0;
    case Received::Ok:
      break;
  }
  if (!ho.STARTMARK) return 0;
  if (std::string reason = terminal_unusable_reason(); !reason.empty()) {
    std::fprintf(stderr, "tc-main: %s\n", reason.c_str());
    return 2;
  }
  auto con = open_terminal_console(ho.MONOCHROME);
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
