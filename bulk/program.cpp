// tc-srch's start-up, its menu, the error trap and the transfer back to Find Records.
#include "bulk/program.h"

#include <optional>

#include "common/dospath.h"
#include "common/journal.h"
#include "screens/error_trap.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

constexpr CompanionShell<SrchOp, BackToSrchMenu, EndSearch> kShell{CompanionReturn::FindRecords};

struct MenuLine {
  int row;
  const char* text;
};
constexpr MenuLine kMenuLines[] = {
    {7, "1 - Search and replace"},
    {9, "2 - Search and delete"},
    {11, "3 - Duplicates in this database"},
    {13, "4 - Duplicates in two databases"},
};
constexpr MenuLine kUndoLine = {15, "5 - Undo the last change"};
constexpr int kMenuCol = 23;

void draw_menu(Ui& ui, bool undo) {
  const HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 1, 22, 35, 3, h.FRAMECOLOR, h.BOXFRAME);
  print_at(ui, 2, 26, "Search / Replace / Duplicates", h.MENUCOLOR);
  BOX(ui, 5, 18, 43, 14, h.BOXCOLOR, h.BOXFRAME);
  for (const MenuLine& l : kMenuLines) print_at(ui, l.row, kMenuCol, l.text, h.PROMPTCOLOR);
  if (undo) print_at(ui, kUndoLine.row, kMenuCol, kUndoLine.text, h.PROMPTCOLOR);
  BOX(ui, 22, 52, 23, 3, h.FRAMECOLOR, h.BOXFRAME);
  PRINTKEYS(ui, "<Esc> to Find Records", 23, 54, h.LABELCOLOR, h.VALUECOLOR);
  print_at(ui, 24, 34, "Selection  ", h.VALUECOLOR);
  cursor_show(ui, true);
}

// The digits, and the letters Find Records uses for the same functions.
constexpr MenuKey<SrchChoice> kMenuKeys[] = {{'1', 'R', SrchChoice::Replace},
                                             {'2', 'D', SrchChoice::Delete},
                                             {'3', 0, SrchChoice::Dups},
                                             {'4', 0, SrchChoice::DupsTwo},
                                             {'5', 'U', SrchChoice::Undo}};

void run_choice(Ui& ui, SrchState& st, SrchChoice c) {
  switch (c) {
    case SrchChoice::Replace:
      replace_screen(ui, st);
      break;
    case SrchChoice::Delete:
      delete_screen(ui, st);
      break;
    case SrchChoice::Dups:
      dups_screen(ui, st);
      break;
    case SrchChoice::DupsTwo:
      dups_two_screen(ui, st);
      break;
    case SrchChoice::Undo:
      undo_last_change(ui, st);
      break;
  }
}

// The function a SUBFUNC code names, if any: 0 (and any unknown code) is the menu.
std::optional<SrchChoice> asked_function(const HANDOVER& h) {
  if (h.SUBFUNC == 0) return std::nullopt;
  constexpr SrchChoice kRows[] = {SrchChoice::Replace, SrchChoice::Delete, SrchChoice::Dups,
                                  SrchChoice::DupsTwo};
  for (size_t n = 0; n < h.SUBF_SEARCH.size(); ++n)
    if (h.SUBFUNC == h.SUBF_SEARCH[n]) return kRows[n];
  return std::nullopt;
}

}  // namespace

void srch_guard(Ui& ui, SrchState&, SrchOp op, const std::function<void()>& fn) {
  kShell.guard(ui, op, fn);
}

SrchChoice search_menu(Ui& ui, SrchState& st) {
  return kShell.menu_with_undo(ui, st, JournalKind::change, draw_menu, kMenuKeys);
}

void run_search_program(Ui& ui, SrchState& st) {
  kShell.start(ui, st);
  std::optional<SrchChoice> direct = asked_function(ui.ho);
  for (;;) {
    kShell.step(ui, st, [&] {
      if (!direct) {
        run_choice(ui, st, search_menu(ui, st));
        st.changed = false;
        return;
      }
      const SrchChoice c = *direct;
      direct.reset();
      run_choice(ui, st, c);
      // Started for one function from Find Records, the user goes back there, unless the run
      // changed records: the menu then offers its undo first.
      const bool offer_undo = st.changed && run_undoable(ui, JournalKind::change);
      st.changed = false;
      if (!offer_undo) kShell.hand_back(ui, st);
    });
  }
}

}  // namespace tc
