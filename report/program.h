// tc-rpt: the report writer, started from the main menu's row 5. Its menu, the start-up from the
// hand-over, the format list, the error trap and the way back to TC-MAIN.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "report/report.h"
#include "screens/companion.h"
#include "screens/record_selection.h"
#include "ui/ui.h"

namespace tc {

// The operations the error trap tells apart; the number is shown by the generic message.
enum class RptOp : int {
  Other = 1,
  Open = 2,     // the data and index files at start-up
  Journal = 3,  // putting back a run a crash left unfinished
  Directory = 4,
  Erase = 5,
  Rename = 6,
  FormatRead = 7,
  Read = 8,      // a record during a run: the disk may be corrected and the step retried
  Write = 9,     // the disk output file: likewise
  Printer = 10,  // sending the printer job: a printer not ready may be corrected, the job resent
  WriteCheck = 11,
};

// Thrown to leave whatever runs for tc-rpt's menu.
struct BackToRptMenu {};

// Thrown to end tc-rpt with an exit status.
struct EndReport {
  int status = 0;
};

enum class RptDest { Screen, Printer, Disk, Csv };

// What Output Options chose; kept for the next print of the session.
struct RptOutput {
  RptDest dest = RptDest::Printer;
  std::string file;      // DOS path of the disk file
  std::string csv_file;  // DOS path of the CSV file of the detail lines
};

struct RptState : CompanionState {
  // The report in memory, designed or loaded; menu items 3 and 4 need one.
  bool has_report = false;
  ReportFormat report;
  // The format list as last read.
  std::vector<std::string> formats;
  RptOutput output;
};

// Start-up and the program's loop. Ends by throwing EndReport (a transfer ends by the
// start_program seam, which does not return in the real program).
[[noreturn]] void run_report_program(Ui& ui, RptState& st);

enum class RptChoice { Design, Load, Change, Print };
// The menu until a choice is made; Esc transfers to TC-MAIN from here. Change and Print are
// refused with a message while no report is in memory.
RptChoice report_menu(Ui& ui, RptState& st);

// "Load a report format": the list; a chosen format replaces the report in memory only when
// its file is sound; a new name goes on to the design.
void load_screen(Ui& ui, RptState& st);
// The design screens for a new report (named `name`) or for the one in memory.
void design_screen(Ui& ui, RptState& st, bool fresh, const std::string& name = {});
// Output Options, then the run to the destination chosen. Returns at the menu's call.
void print_screen(Ui& ui, RptState& st);

// The Output Options screen; true on F10 (the output chosen is in st.output), false on Esc.
bool output_options(Ui& ui, RptState& st);
// "This report is N characters wide; the page holds M. Print it anyway (Y/N)?" on row 25; true
// only for Y.
bool wide_report_confirmed(Ui& ui, int line_width, int page_width);

// Leaves for TC-MAIN's menu; returns, with the files closed, when TC-MAIN is missing and the user
// gave up.
void back_to_main(Ui& ui, RptState& st);

void report_error_trap(Ui& ui, RptState& st, const TcError& e, RptOp op);
// Runs fn; a TcError goes to the trap for op: a disk that is not ready (Read, Write)
// asks to correct it and retries (Esc throws BackToRptMenu), the rest show their message and
// throw BackToRptMenu.
void rpt_guard(Ui& ui, RptState& st, RptOp op, const std::function<void()>& fn);

}  // namespace tc
