// tc-sort: the index sorter, started by tc-main or tc-lbl; goes back to the program in RETURNPROG.
#include <cstdio>
#include <string>

#include "common/handover_io.h"
#include "sort/sorter.h"
#include "ui/term-curses.h"

int main() {
  using namespace tc;
  HANDOVER ho;
  std::string why;
  switch (receive_handover(ho, &why)) {
    case Received::None:
      return 0;
    case Received::Malformed:
      std::fprintf(stderr, "tc-sort: hand-over refused: %s\n", why.c_str());
      return 0;
    case Received::Ok:
      break;
  }
  if (!ho.STARTMARK) return 0;
  if (std::string reason = terminal_unusable_reason(); !reason.empty()) {
    std::fprintf(stderr, "tc-sort: %s\n", reason.c_str());
    return 2;
  }
  auto con = open_terminal_console(ho.MONOCHROME);
  Ui ui(ho, *con, host_files());
  SorterState st;
  st.program_exists = program_exists;
  st.start_program = [](const HANDOVER& h, const std::string& exe) { exec_program(h, exe); };
  int status = 0;
  try {
    run_sorter(ui, st);
  } catch (const EndSorter& end) {
    status = end.status;
  }
  con->restore();
  if (status != 0)
    std::fprintf(stderr, "tc-sort: %s not found\n", return_program(ho.RETURNPROG).c_str());
  return status;
}
