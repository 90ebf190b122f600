// Opening and resuming a database in TC-MAIN, and running file steps under the error trap.
#pragma once

#include <functional>
#include <string>

#include "common/errors.h"
#include "main/ctc.h"
#include "main/errtrap.h"
#include "ui/readdir.h"
#include "ui/ui.h"

namespace tc {

// The trap's operation for a failure: the database files name their own step (record read,
// index read, sort state...); any other failure is the caller's op.
Op op_for(const TcError& e, Op op);

// Runs step; a file failure goes to the error trap (operation op_for(e, op)). Retry runs the step
// again; Continue returns false; the resume places leave through ResumeAt, the end through
// EndProgram. True when the step completed.
bool guarded(Ui& ui, MainState& st, Op op, const std::function<void()>& step);

// Opens the current database's data file (DTAFILE) and index file (IDXFILE), creating missing
// ones; each does nothing when already open. TcError from the file layer.
void open_data(Ui& ui, MainState& st);
void open_index(Ui& ui, MainState& st);
// Closes both files and marks them closed; what MainState::close_files does.
void close_database_files(MainState& st);

// Fills QUICKLABELS from the .QLB file of the current database. The reader arrives with quick
// labels; until then a database starts without any, never with another database's.
void load_quick_labels(Ui& ui, MainState& st);

// Loads DBNAME: the OPENING box, a definition change left half done finished or undone
// (recover_definition_change), the header (a rejected one shows its message box and leads to the
// database list; HDRCHANGED is cleared once it is read), an import left unfinished put back
// (recover_on_open, with a message when it was), data and index files with the record
// count and the index checks, the macro keys, the quick labels and the sort state; then DBOPEN.
// Returns the next place.
Place open_database(Ui& ui, MainState& st);

// Takes up the database that was open when another program started this one: a definition change
// left half done finished or undone first; the header again when HDRCHANGED or REINDEX asks for
// it or such a change was found (HDRCHANGED cleared), otherwise the field table received; an
// import left unfinished put back; then the record count, the index checks and the sort state. Returns the next place.
Place resume_database(Ui& ui, MainState& st);

}  // namespace tc
