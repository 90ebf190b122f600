// Recalculate entire database: every formula field of every record computed again.
#pragma once

#include "common/fieldtable.h"
#include "ui/ui.h"

namespace tc {

struct MainState;

// Maintenance row 4: nothing without masks or formulas; otherwise every live record in index
// order gets its formula fields computed (ADD ONLY ones only while adding), its zero numbers
// written out when zeros are shown, and its index key rebuilt in place. Esc stops after the
// record in hand.
void recalculate_database(Ui& ui, MainState& st);

// Sets HASMASKS: whether some field has a mask or formula.
bool has_masks(FIELDTABLE& ft);

}  // namespace tc
