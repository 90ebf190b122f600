// tc-sort: the index sorter, started by tc-main or tc-lbl; goes back to the program in RETURNPROG.
#include <cstdio>
#include <string>

#include "common/handover_io.h"
#include "sort/sorter.h"
#include "ui/program-start.h"

int main() {
  using namespace tc;
  HANDOVER ho;
  std::unique_ptr<Console> con;
  if (auto status = begin_program("tc-sort", ho, con)) return *status;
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
