// TC-MAIN's side of the session lock: taken with the database, let go with it, and the refusal
// every change makes while another session has the database open.
#pragma once

#include <string>

#include "common/session_lock.h"
#include "main/ctc.h"
#include "ui/ui.h"

namespace tc {

// Takes the lock of DBNAME; with tell, says so when another session has the database open.
void take_session_lock(Ui& ui, MainState& st, bool tell);
// Lets the lock go with the database (the list, a change of database).
void release_session_lock(MainState& st);

// True when the open database may be changed here; otherwise says why and gives false.
bool may_change(Ui& ui, MainState& st);
// The main menu rows that change the open database: Add (2) and Sort (4).
bool row_changes_database(int row);

// For erasing or renaming database `name` of DATAPATH from the list: takes its lock into `lock`;
// false, after saying why, when another session has it open.
bool lock_for_list_change(Ui& ui, SessionLock& lock, const std::string& name);

}  // namespace tc
