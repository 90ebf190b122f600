// Placeholder: the program's start, error handler and hand-over.
#include "define/def.h"

namespace tc {

void run_definition(Ui&, DefState&) { throw EndDefinition{0}; }
void definition_error(Ui&, DefState&, int, const std::string&) {}
void hand_over_to_main(Ui& ui, DefState& ds) {
  ds.start_program(ui.ho, "tc-main");
  throw EndDefinition{1};
}

}  // namespace tc
