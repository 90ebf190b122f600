// Placeholder until the macro key setup lands.
#include "main/macrosetup.h"

#include "ui/allsubs.h"

namespace tc {

void macro_key_setup(Ui& ui, MainState&) { error_beep(ui); }

}  // namespace tc
