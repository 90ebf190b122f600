// The print set-up screens before the save question: Record Selection and the paging options.
#include "labels/lbl.h"

namespace tc {

LblScreen record_selection(Ui&, LblState&) { return LblScreen::Menu; }
LblScreen paging_options(Ui&, LblState&) { return LblScreen::SaveQuestion; }

}  // namespace tc
