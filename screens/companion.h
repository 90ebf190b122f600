// What tc-exp and tc-srch share of the database TC-MAIN hands them: the two files opened for
// reading, the session lock, and the journal of the last run that changed the database.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "common/session_lock.h"
#include "ui/program-flow.h"
#include "ui/ui.h"

namespace tc {

// The part of a companion program's state that holds the database; close_files closes the two
// files (they stay ready to be opened again).
struct CompanionState : ProgramSeams {
  CompanionState();
  CompanionState(const CompanionState&) = delete;
  CompanionState& operator=(const CompanionState&) = delete;

  // Opened at start for reading; a run that changes records opens them for writing itself.
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;
  // Held on from TC-MAIN and handed back with the database.
  SessionLock lock;
};

// DATAPATH + BASENAME + ".UND" as a host path: the journal of the last run that changed the
// database (an import, a replace, a deletion).
std::string run_journal_path(Ui& ui);
// That journal with the data and index files it puts back.
ImportPaths run_journal_files(Ui& ui);
// Whether the last run was of this kind and finished, so that it can be undone.
bool run_undoable(Ui& ui, JournalKind kind);

// Takes up the database at start: refused while a definition change is unfinished (TC-MAIN
// settles it), a run a crash left unfinished put back first (only where this session may
// change the database: in another it may still be going), then both files opened for reading
// and the records counted again. nullopt when the database is ready; else the message to show
// before handing back to TC-MAIN (empty when the program's trap has shown the failure).
// journal_guard runs the put-back under the program's guard and says false when the user gave
// up; open_trap shows an opening failure other than a missing file.
std::optional<std::string> open_companion_database(
    Ui& ui, CompanionState& st,
    const std::function<bool(const std::function<void()>&)>& journal_guard,
    const std::function<void(const TcError&)>& open_trap);

}  // namespace tc
