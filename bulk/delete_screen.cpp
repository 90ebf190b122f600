// Search and delete: the criteria, the count, then every match deleted at once or one by one on
// the record screen, as the browse deletes a record.
#include <optional>

#include "bulk/change_screen.h"
#include "bulk/program.h"
#include "bulk/remove.h"
#include "common/handover.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

namespace {

// A: all at once, O: one by one, 0: Esc.
int ask_how(Ui& ui, int64_t n) {
  const HANDOVER& h = ui.ho;
  const std::string q = std::to_string(n) + " records match: delete <A>ll or <O>ne by one? ";
  for (;;) {
    print_at(ui, 25, 1, std::string(79, ' '), h.LABELCOLOR);
    const int col = 40 - static_cast<int>(q.size()) / 2;
    PRINTKEYS(ui, q, 25, col, h.PROMPTCOLOR, h.ANSWERCOLOR);
    cursor_show(ui, true);
    SETCURSOR(ui, 25, col + static_cast<int>(q.size()));
    const int k = WAITKEYUP(ui);
    if (k == key::ESC) return 0;
    if (k == 'A' || k == 'O') return k;
    error_beep(ui);
  }
}

}  // namespace

void delete_screen(Ui& ui, SrchState& st) {
  HANDOVER& h = ui.ho;
  if (!may_change(ui, st)) return;
  const std::optional<std::string> criteria = ask_criteria(ui, st, "Delete all records where:");
  if (!criteria) return;
  Deletion change(h.DELMARK, h.FT.NFIELDS >= 1);
  const std::optional<ChangeCounts> c = count_changes(ui, st, *criteria, change);
  if (!c) return;
  if (c->changed == 0) {
    message_line(ui, "No record matches" + h.MSGSUFFIX, 25, h.NOTICECOLOR);
    return;
  }
  const int how = ask_how(ui, c->changed);
  if (how == 0) return;
  if (how == 'A' && !ask_yes(ui, "Delete " + std::to_string(c->changed) + " records (Y/N)? "))
    return;
  const ChangeWords words{"Search and Delete", "Delete this record (Y/N/A/Esc)? ", "deleted", 0};
  run_change_screen(ui, st, *criteria, change, how == 'O', words);
}

}  // namespace tc
