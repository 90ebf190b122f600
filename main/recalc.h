// Recalculate entire database: every formula field of every record computed again.
#pragma once

#include "common/fieldtable.h"
#include "ui/ui.h"

namespace tc {

struct MainState;

// Maintenance row 4: nothing without masks or formulas; otherwise every live record an index
// entry names gets, in record order, its formula fields computed (ADD ONLY ones only while
// adding) and its zero numbers written out when zeros are shown; then every entry whose record
// was computed gets its key rebuilt in place. Progress counts the records passed. Esc stops after
// the record in hand, and the keys of the records done are still rebuilt.
void recalculate_database(Ui& ui, MainState& st);

// Sets HASMASKS: whether some field has a mask or formula.
bool has_masks(FIELDTABLE& ft);

}  // namespace tc
