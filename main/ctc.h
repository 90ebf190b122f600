// TC-MAIN: start-up with its resume rules, the main menu, program transfer and the quit dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/datafile.h"
#include "common/indexfile.h"
#include "common/session_lock.h"
#include "main/cursor.h"
#include "main/entry.h"
#include "main/find.h"
#include "main/quickscan.h"
#include "main/search.h"
#include "ui/program-flow.h"
#include "ui/ui.h"

namespace tc {

// The few program-wide variables of TC-MAIN that do not travel in HANDOVER; its close_files
// closes whatever data and index files are open and marks them closed.
struct MainState : ProgramSeams {
  // close_files closes this state's own data and index files, so the state stays where it is.
  MainState();
  MainState(const MainState&) = delete;
  MainState& operator=(const MainState&) = delete;

  bool ADDREQ = false;
  bool FROMLIST = false;  // Esc in the data drive dialog leads back to the database list
  bool header_rejected = false;
  std::string shown_time;  // HH:MM last drawn by show_clock
  int FOP = 1;
  bool data_open = false;
  bool index_open = false;

  // The open database's files, bound to HANDOVER.FT; null until a screen first opens them.
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;

  // The open database's session lock: whether this session may change it.
  SessionLock lock;

  // The record the record screens are on.
  RecordCursor cursor;
  // The record screens' state.
  EntryState entry;
  SearchState search;
  FindState find;
  ScanState scan;
};

// Thrown to end TC-MAIN with an exit status once the screen has said goodbye.
struct EndProgram {
  int status = 0;
  bool normal_termination = false;  // the quit dialog's farewell line should be repeated
};

// The places TC-MAIN runs. Each screen returns the place to go to next and start() runs them in
// turn, so moving between screens never deepens the stack.
enum class Place {
  MainMenu,
  DatabaseList,
  DataDriveDialog,  // FROMLIST says where its Esc leads
  OpenDatabase,     // open_database for DBNAME
  ResumeDatabase,   // the database open when another program started this one
  CreateRequested,  // CREATENAME, just defined by TC-DEF
};

// The whole program after the hand-over was received; ends by throwing EndProgram or by exec().
void start(Ui& ui, MainState& st);
// Runs the places from `first` on, with the error trap's resume places; never returns.
void run_places(Ui& ui, MainState& st, Place first);

// The menu loop; returns only to leave for the database list (row 1) or, after an action ended
// by Alt-C, for the data drive dialog.
Place main_menu(Ui& ui, MainState& st);
void draw_menu_screen(Ui& ui);
void show_clock(Ui& ui, MainState& st);
// How long the idle menu may sleep before the clock box must change.
int ms_to_next_minute(const DateTime& t);
// Shows the transfer box and starts the program ("TC-RPT"); returns only after the user gave up.
void transfer(Ui& ui, MainState& st, const std::string& title, const std::string& program);
// Returns when the user declines; throws EndProgram when the user confirms.
void quit_dialog(Ui& ui, MainState& st);

// The 12-hour time the clock box shows for HH:MM (e.g. "1:45 PM ").
std::string clock_text(int hour, int minute);

// The farewell line the quit dialog leaves on the screen.

}  // namespace tc
