// Placeholder until recalculation lands.
#include "main/recalc.h"

#include "ui/allsubs.h"

namespace tc {

void recalculate_database(Ui& ui, MainState&) { error_beep(ui); }

}  // namespace tc
