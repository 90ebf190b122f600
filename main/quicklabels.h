// Quick labels: the one-line label formats of a database (its .QLB file), printing one for the
// record on the screen, and the Quick Label Setup screen.
#pragma once

#include "ui/ui.h"

namespace tc {

struct MainState;

// Prints a quick label for the record in the data file's buffer (choosing the format when there
// are several), from the record screen and the browse.
void print_quick_label(Ui& ui, MainState& st);

// The Quick Label Setup screen (Maintenance row 2).
void quick_label_setup(Ui& ui, MainState& st);

}  // namespace tc
