// Placeholder until quick labels land.
#include "main/quicklabels.h"

#include "ui/allsubs.h"

namespace tc {

void print_quick_label(Ui&, MainState&) {}
void quick_label_setup(Ui& ui, MainState&) { error_beep(ui); }

}  // namespace tc
