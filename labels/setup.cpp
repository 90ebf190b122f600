// The print set-up screens: Record Selection, the paging options, Output Options.
#include "labels/lbl.h"

namespace tc {

LblScreen record_selection(Ui&, LblState&) { return LblScreen::Menu; }
LblScreen paging_options(Ui&, LblState&) { return LblScreen::SaveQuestion; }
LblScreen output_options(Ui&, LblState&) { return LblScreen::PrintRun; }

}  // namespace tc
