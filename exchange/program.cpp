// tc-exp's start-up, its menu, the error trap and the transfer back to TC-MAIN.
#include "exchange/program.h"

#include <optional>

#include "common/dospath.h"
#include "common/journal.h"
#include "screens/error_trap.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// One shell serves the menu, the error trap, the start-up and the hand-back; its to is the place
// back_to_main leaves for, TC-MAIN's menu.
constexpr CompanionShell<ExpOp, BackToExpMenu, EndExchange> kShell{CompanionReturn::MainMenu};

void draw_menu(Ui& ui, bool undo) {
  const HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 1, 23, 31, 3, h.FRAMECOLOR, h.BOXFRAME);
  print_at(ui, 2, 27, "Import / Export / Clone", h.MENUCOLOR);
  BOX(ui, 5, 19, 39, 14, h.BOXCOLOR, h.BOXFRAME);
  print_at(ui, 7, 25, "1 - Import records", h.PROMPTCOLOR);
  print_at(ui, 9, 25, "2 - Export records", h.PROMPTCOLOR);
  print_at(ui, 11, 25, "3 - Clone this database", h.PROMPTCOLOR);
  if (undo) print_at(ui, 13, 25, "4 - Undo the last import", h.PROMPTCOLOR);
  BOX(ui, 22, 55, 20, 3, h.FRAMECOLOR, h.BOXFRAME);
  PRINTKEYS(ui, "<Esc> to Main Menu", 23, 57, h.LABELCOLOR, h.VALUECOLOR);
  print_at(ui, 24, 34, "Selection  ", h.VALUECOLOR);
  cursor_show(ui, true);
}

// Lower case letters choose too, and 4 or U is refused with a beep while there is no import to
// undo, as the menu tests show.
constexpr MenuKey<ExpChoice> kMenuKeys[] = {{'1', 'I', ExpChoice::Import},
                                            {'2', 'E', ExpChoice::Export},
                                            {'3', 'C', ExpChoice::Clone},
                                            {'4', 'U', ExpChoice::Undo}};

// Each screen returns when it is done or given up, so control goes back to the caller's step.
void run_choice(Ui& ui, ExpState& st, ExpChoice c) {
  switch (c) {
    case ExpChoice::Import:
      import_screen(ui, st);
      break;
    case ExpChoice::Export:
      export_screen(ui, st);
      break;
    case ExpChoice::Clone:
      clone_screen(ui, st);
      break;
    case ExpChoice::Undo:
      undo_screen(ui, st);
      break;
  }
}

// The function a SUBFUNC code names, if any: 0 (and any unknown code) is the menu.
std::optional<ExpChoice> asked_function(const HANDOVER& h) {
  if (h.SUBFUNC == 0) return std::nullopt;
  // Undo has no SUBFUNC code, so it can only be reached through the menu.
  if (h.SUBFUNC == h.SUBF_IMPORT) return ExpChoice::Import;
  if (h.SUBFUNC == h.SUBF_EXPORT) return ExpChoice::Export;
  if (h.SUBFUNC == h.SUBF_CLONE) return ExpChoice::Clone;
  return std::nullopt;
}

}  // namespace

void back_to_main(Ui& ui, ExpState& st) { companion_back(ui, st, kShell.to); }

// The state is not used here; the signature is the one the shared trap tests call.
void exp_guard(Ui& ui, ExpState&, ExpOp op, const std::function<void()>& fn) {
  kShell.guard(ui, op, fn);
}

ExpChoice exchange_menu(Ui& ui, ExpState& st) {
  // JournalKind::import ties the Undo row and its keys to the import journal.
  return kShell.menu_with_undo(ui, st, JournalKind::import, draw_menu, kMenuKeys);
}

void undo_screen(Ui& ui, ExpState& st) {
  HANDOVER& h = ui.ho;
  // The lock says another session has the database open, so the files are left alone and only a
  // notice is shown.
  if (!st.lock.may_change()) {
    error_beep(ui);
    message_line(ui, open_elsewhere(h.DBNAME) + h.MSGSUFFIX, 25, h.NOTICECOLOR);
    return;
  }
  const std::string question = "Undo the last import (Y/N)? ";
  // The question is 28 characters long, so col is 40 - 14 = 26, and the default "N" and the cursor
  // sit at column 54.
  const int col = 40 - static_cast<int>(question.size()) / 2;
  print_at(ui, 20, 1, std::string(79, ' '), h.LABELCOLOR);
  print_at(ui, 20, col, question, h.PROMPTCOLOR);
  print_at(ui, 20, col + static_cast<int>(question.size()), "N", h.ANSWERCOLOR);
  SETCURSOR(ui, 20, col + static_cast<int>(question.size()));
  // Only Y goes on; the tests answer with "y", and any other key leaves the files as they were.
  if (WAITKEYUP(ui) != 'Y') return;
  UndoResult r = UndoResult::nothing;
  std::string why;
  // The files are cut back under the open handles' feet otherwise.
  st.close_files();
  // A TcError inside goes to the trap, which throws BackToExpMenu, so neither r nor the message
  // below is reached. Reopening inside the guard lets a failure there be trapped too.
  exp_guard(ui, st, ExpOp::Undo, [&] {
    r = undo_import(ui.fs, run_journal_files(ui), &why);
    st.dta->open_data_file(OpenMode::Read);
    st.idx->open_index_file(OpenMode::Read);
    // Counting again sets RECCOUNT, which the "undone" message shows.
    st.dta->count_records(h);
  });
  std::string text;
  switch (r) {
    case UndoResult::undone:
      text = "The last import was undone: " + count_text(h.RECCOUNT) + " records";
      break;
    case UndoResult::nothing:
      text = "There is no import to undo";
      break;
    case UndoResult::refused:
      // why is filled by undo_import when it declines the journal.
      text = why + ": it was not used";
      break;
    case UndoResult::changed_since:
      text = "Records were added since the import: it was not undone";
      break;
  }
  message_line(ui, text + h.MSGSUFFIX, 25, h.NOTICECOLOR);
}

void run_exchange_program(Ui& ui, ExpState& st) {
  kShell.start(ui, st);
  std::optional<ExpChoice> direct = asked_function(ui.ho);
  for (;;) {
    kShell.step(ui, st, [&] {
      // With no direct function, each step is one menu choice; leaving the loop takes a thrown
      // EndExchange or a transfer.
      if (!direct) return run_choice(ui, st, exchange_menu(ui, st));
      const ExpChoice c = *direct;
      // It is cleared before the run, so if hand_back returns (TC-MAIN missing and the user gave
      // up), the next step shows the menu instead of running the function again.
      direct.reset();
      run_choice(ui, st, c);
      // Started for one function from the main menu, the user goes back there.
      kShell.hand_back(ui, st);
    });
  }
}

}  // namespace tc
