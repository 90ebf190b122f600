// tc-exp: import, export and clone, started from the main menu's row 8. Its menu, the start-up
// from the hand-over, the error trap and the way back to TC-MAIN.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "common/session_lock.h"
#include "exchange/export_screen.h"
#include "screens/companion.h"
#include "ui/program-flow.h"
#include "ui/ui.h"

namespace tc {

// The operations the error trap tells apart; the number is shown by the generic message.
enum class ExpOp : int {
  Other = 1,
  Open = 2,     // the data and index files at start-up
  Journal = 3,  // reading the import journal, or putting an interrupted import back
  Undo = 4,     // "Undo the last import"
  Read = 5,     // a record or an input file during a run
  Write = 6,    // an output file during a run: the disk may be corrected and the step retried
  WriteCheck = 7,
};

// Thrown to leave whatever runs for tc-exp's menu.
struct BackToExpMenu {};

// Thrown to end tc-exp with an exit status.
struct EndExchange {
  int status = 0;
};

// The database's files and lock are the companion programs' shared part.
struct ExpState : CompanionState {
  // The export's choices, offered again by the next export of the session.
  ExportChoices export_choices;

  // The last criteria typed in Record Selection, offered again on the next visit.
  std::string criteria;
};

// Start-up and the program's loop: the menu when SUBFUNC is 0, else straight to the function
// SUBFUNC names and back to TC-MAIN after it. Ends by throwing EndExchange (a transfer ends by
// the start_program seam, which does not return in the real program).
[[noreturn]] void run_exchange_program(Ui& ui, ExpState& st);

// What the menu chose.
enum class ExpChoice { Import, Export, Clone, Undo };
// The menu until a choice is made; Esc transfers to TC-MAIN from here.
ExpChoice exchange_menu(Ui& ui, ExpState& st);

// The three functions; each returns when it is done or given up.
void import_screen(Ui& ui, ExpState& st);
void export_screen(Ui& ui, ExpState& st);
void clone_screen(Ui& ui, ExpState& st);
// "Undo the last import (Y/N)?" and the undo, the records counted again.
void undo_screen(Ui& ui, ExpState& st);

// Leaves for TC-MAIN's menu with the database the hand-over names; returns, with the files
// closed, when TC-MAIN is missing and the user gave up.
void back_to_main(Ui& ui, ExpState& st);

// Runs fn; a TcError goes to the trap for op: a disk that is not ready (the Write steps) asks to
// correct it and retries (Esc throws BackToExpMenu), the rest show their message and throw
// BackToExpMenu.
void exp_guard(Ui& ui, ExpState& st, ExpOp op, const std::function<void()>& fn);

}  // namespace tc
