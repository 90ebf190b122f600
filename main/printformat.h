// Print database format: the field list of the database printed on LPT1.
#pragma once

#include "ui/ui.h"

namespace tc {

struct MainState;

// Maintenance row 5.
void print_database_format(Ui& ui, MainState& st);

}  // namespace tc
