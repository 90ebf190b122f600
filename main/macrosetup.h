// Macro key setup: the screen that shows, edits, records and saves the macro keys (.KEY file).
#pragma once

#include "ui/ui.h"

namespace tc {

struct MainState;

// The Macro Key Setup screen (Maintenance row 3, and the record screen's macro set-up key).
void macro_key_setup(Ui& ui, MainState& st);

}  // namespace tc
