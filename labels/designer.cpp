// The layout designer, the save question, loading a format and its preview.
#include "labels/lbl.h"

namespace tc {

LblScreen design_layout(Ui&, LblState&) { return LblScreen::Menu; }
LblScreen save_question(Ui&, LblState&) { return LblScreen::OutputOptions; }
LblScreen load_label_format(Ui&, LblState&, const std::string&) { return LblScreen::FormatList; }

}  // namespace tc
