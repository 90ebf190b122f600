// TC-LBL's start-up, the Mailing Label Menu, the format list, transfers and the quit dialog.
#include "labels/lbl.h"

namespace tc {

void run_label_program(Ui&, LblState&) { throw EndLabels{0}; }
LblScreen label_menu(Ui&, LblState&) { return LblScreen::Menu; }
LblScreen format_list(Ui&, LblState&) { return LblScreen::Menu; }

}  // namespace tc
