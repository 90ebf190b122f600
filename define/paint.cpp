// Placeholder: the screen painter.
#include "define/def.h"

namespace tc {

void paint_screen(Ui&, DefState&) {}

}  // namespace tc
