// TC-MAIN's error trap: turns a failed file, disk or device operation into its message and the
// place to resume.
#pragma once

#include <string>

#include "common/errors.h"
#include "main/ctc.h"
#include "ui/ui.h"

namespace tc {

// The operations the trap tells apart. The number is also the place shown by the generic message,
// so a user's report names what failed.
enum class Op : int {
  Other = 1,
  RecordWrite = 2,
  RecordRead = 3,
  ProgramCheck = 4,
  SerialOpen = 5,
  PathProbe = 6,
  Sound = 7,
  Rename = 8,
  QuickLabelRead = 9,
  Delete = 10,
  BeforeDelete = 11,
  SortStateRead = 12,
  IndexPointer = 13,
  MacroFileRead = 14,
  IndexWrite = 15,
  IndexRead = 16,
  HeaderRead = 17,
  DirectoryList = 18,
  PrinterOutput = 19,
  DriveCheck = 20,
};

enum class Resume {
  MainMenu,         // a new pass of the main menu, screen drawn again
  DatabaseList,     // back to the database list
  DataDriveDialog,  // the data drive dialog again
  Retry,            // repeat the failed step
  Continue,         // carry on after the failed step
  EndProgram,       // the user chose to leave
};

// Thrown by a screen to leave for one of the resume places; caught where that place runs.
struct ResumeAt {
  Resume where;
};

// Picks the case by error number and operation, shows its message and says where to resume.
// Side effects of the cases (REINDEX, DBOPEN, the macro keys, the sort state) are applied here.
Resume error_trap(Ui& ui, MainState& st, const TcError& e, Op op);

}  // namespace tc
