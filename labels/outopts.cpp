// The Output Options screen: destination, port, copies, blank lines, feed, initialization string,
// database or mail-merge input.
#include "labels/lbl.h"

namespace tc {

LblScreen output_options(Ui&, LblState&) { return LblScreen::PrintRun; }

}  // namespace tc
