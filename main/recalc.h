// Recalculate entire database: every formula field of every record computed again.
#pragma once

#include "ui/ui.h"

namespace tc {

struct MainState;

// Maintenance row 4.
void recalculate_database(Ui& ui, MainState& st);

}  // namespace tc
