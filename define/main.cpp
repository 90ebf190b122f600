// tc-def: the definition program, started by tc-main to define or change a database.
#include "common/handover_io.h"
#include "define/def.h"
#include "ui/program-start.h"

int main() {
  using namespace tc;
  HANDOVER ho;
  std::unique_ptr<Console> con;
  if (auto status = begin_program("tc-def", ho, con)) return *status;
  Ui ui(ho, *con, host_files());
  DefState ds;
  ds.program_exists = program_exists;
  ds.start_program = [](const HANDOVER& h, const std::string& exe) { exec_program(h, exe); };
  int status = 0;
  try {
    run_definition(ui, ds);
  } catch (const EndDefinition& end) {
    status = end.status;
  }
  con->restore();
  return status;
}
