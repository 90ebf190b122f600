// TC-MAIN's Maintenance menu: changing the definition (TC-DEF) and the maintenance screens.
#pragma once

#include "main/ctc.h"
#include "ui/ui.h"

namespace tc {

// The Maintenance menu; returns to the main menu on Esc, or when a transfer to TC-DEF was given
// up at the missing-program message.
void maintenance_menu(Ui& ui, MainState& st);

// The menu screen, cursor after "Selection ".
void draw_maintenance_menu(Ui& ui);

}  // namespace tc
