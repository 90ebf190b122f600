// tc-srch: search and replace, search and delete, duplicates, started from Find Records' rows 3
// to 6. Its menu, the start-up from the hand-over, the error trap and the way back to Find
// Records.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "common/session_lock.h"
#include "screens/companion.h"
#include "ui/program-flow.h"
#include "ui/ui.h"

namespace tc {

// The operations the error trap tells apart; the number is shown by the generic message.
enum class SrchOp : int {
  Other = 1,
  Open = 2,     // the data and index files at start-up
  Journal = 3,  // reading the journal, or putting an interrupted run back
  Undo = 4,     // "Undo the last change"
  Read = 5,     // a record during a run
  Write = 6,    // a record or an output file during a run: the disk may be corrected and retried
};

// Thrown to leave whatever runs for tc-srch's menu.
struct BackToSrchMenu {};

// Thrown to end tc-srch with an exit status.
struct EndSearch {
  int status = 0;
};

// The database's files and lock are the companion programs' shared part.
struct SrchState : CompanionState {
  // The last criteria typed, offered again by the next function of the session.
  std::string criteria;

  // Set by a function whose run changed records: started for that function alone, tc-srch then
  // shows its menu, where the change can be undone, before going back to Find Records.
  bool changed = false;
};

// Start-up and the program's loop: the menu when SUBFUNC is 0, else straight to the function
// SUBFUNC names and back to Find Records after it. Ends by throwing EndSearch (a transfer ends
// by the start_program seam, which does not return in the real program).
[[noreturn]] void run_search_program(Ui& ui, SrchState& st);

// What the menu chose.
enum class SrchChoice { Replace, Delete, Dups, DupsTwo, Undo };
// The menu until a choice is made; Esc transfers to Find Records from here.
SrchChoice search_menu(Ui& ui, SrchState& st);

// The four functions; each returns when it is done or given up.
void replace_screen(Ui& ui, SrchState& st);
void delete_screen(Ui& ui, SrchState& st);
void dups_screen(Ui& ui, SrchState& st);
void dups_two_screen(Ui& ui, SrchState& st);
// "Undo the last change": every byte the last run changed put back, the records counted again.
void undo_last_change(Ui& ui, SrchState& st);

// Runs fn; a TcError goes to the trap for op: a disk that is not ready (the Read and Write
// steps) asks to correct it and retries (Esc throws BackToSrchMenu), the rest show their message
// and throw BackToSrchMenu.
void srch_guard(Ui& ui, SrchState& st, SrchOp op, const std::function<void()>& fn);

}  // namespace tc
