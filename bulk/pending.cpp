// The functions whose runs are still being written: each says so and goes back.
#include "bulk/program.h"
#include "ui/allsubs.h"

namespace tc {

namespace {

void not_ready(Ui& ui, const std::string& name) {
  const HANDOVER& h = ui.ho;
  const std::string text = name + " is not ready yet";
  const int len = static_cast<int>(text.size());
  BOX(ui, 10, 37 - len / 2, len + 6, 3, h.BOXCOLOR, h.BOXFRAME);
  print_at(ui, 11, 40 - len / 2, text, h.PROMPTCOLOR);
  cursor_show(ui, false);
  message_line(ui, LTRIM(h.MSGSUFFIX), 25, h.NOTICECOLOR);
}

}  // namespace

void dups_screen(Ui& ui, SrchState&) { not_ready(ui, "Duplicates in this database"); }
void dups_two_screen(Ui& ui, SrchState&) { not_ready(ui, "Duplicates in two databases"); }

}  // namespace tc
