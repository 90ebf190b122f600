// The printing run.
#include "labels/lbl.h"

namespace tc {

int header_width(const HANDOVER& h) {
  const int l = h.ACROSS == 1 ? h.LABELWIDTH : h.LABELWIDTH - 3;
  return (h.ACROSS - 1) * h.LABELWIDTH + l;
}

LblScreen print_run(Ui&, LblState&) { return LblScreen::Menu; }

}  // namespace tc
