// tc-rpt's start-up, its menu, the format list, the print run and the transfer back to TC-MAIN.
#include "report/program.h"

#include <cctype>
#include <memory>
#include <optional>

#include "common/dospath.h"
#include "common/handover.h"
#include "common/letters.h"
#include "report/design.h"
#include "report/format_file.h"
#include "report/output.h"
#include "report/run.h"
#include "screens/error_trap.h"
#include "screens/format_list.h"
#include "screens/progress.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// These are the texts the shared format list shows for reports: the extension it lists, its title,
// its prompt, the message for an empty disk and the prompt for a new name. load_screen passes them
// to choose_format.
const FormatListTexts kReportFormats{
    ".RPT", "Select a Report",
    "Enter Number of Report to load or press <Enter> to define new Report",
    "There are no report formats on this disk", "Enter name of Report format"};

// Every refusal in this file goes through here, so each one gives exactly one beep before its
// message. The menu test counts that beep. The hand-over's MSGSUFFIX is appended to the text.
void notice(Ui& ui, const std::string& text) {
  error_beep(ui);
  companion_message(ui, text + ui.ho.MSGSUFFIX);
}

// An empty string means tc-rpt may start. When REINDEX is set, the tests expect this message on
// row 25, and after a key, a transfer back to TC-MAIN.
std::string refusal(const HANDOVER& h) {
  // A report runs in index order: an index that must be sorted first would print wrong.
  return h.REINDEX ? "The database must be sorted before a report is printed" : std::string();
}

// The menu loop, the start-up, the error trap, the guard and the way back to the main menu all go
// through this one shell. BackToRptMenu and EndReport are the exceptions it works with.
constexpr CompanionShell<RptOp, BackToRptMenu, EndReport> kShell{CompanionReturn::MainMenu,
                                                                 refusal};

// Each choice answers to its digit or its letter. The tests pass lower-case letters too, and a key
// outside this table is refused with a beep but no message.
constexpr MenuKey<RptChoice> kMenuKeys[] = {{'1', 'D', RptChoice::Design},
                                            {'2', 'L', RptChoice::Load},
                                            {'3', 'C', RptChoice::Change},
                                            {'4', 'P', RptChoice::Print}};

// Items 3 and 4 and the report's name on row 20 are drawn only while a report is in memory. A
// report never given a name shows "(not saved)". The cursor is left visible for the selection on
// row 24.
void draw_menu(Ui& ui, const RptState& st) {
  const HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 1, 23, 31, 3, h.FRAMECOLOR, h.BOXFRAME);
  print_at(ui, 2, 32, "Report Writer", h.MENUCOLOR);
  BOX(ui, 5, 19, 39, 14, h.BOXCOLOR, h.BOXFRAME);
  print_at(ui, 7, 25, "1 - Design a new report", h.PROMPTCOLOR);
  print_at(ui, 9, 25, "2 - Load a report format", h.PROMPTCOLOR);
  if (st.has_report) {
    print_at(ui, 11, 25, "3 - Change this report", h.PROMPTCOLOR);
    print_at(ui, 13, 25, "4 - Print this report", h.PROMPTCOLOR);
    const std::string name = st.report.name.empty() ? "(not saved)" : st.report.name;
    print_at(ui, 20, 19, "Report: " + name, h.LABELCOLOR);
  }
  BOX(ui, 22, 55, 20, 3, h.FRAMECOLOR, h.BOXFRAME);
  PRINTKEYS(ui, "<Esc> to Main Menu", 23, 57, h.LABELCOLOR, h.VALUECOLOR);
  print_at(ui, 24, 34, "Selection  ", h.VALUECOLOR);
  cursor_show(ui, true);
}

// Design and Change share design_screen. true starts from an empty format, and false edits a copy
// of the report in memory.
void run_choice(Ui& ui, RptState& st, RptChoice c) {
  switch (c) {
    case RptChoice::Design:
      design_screen(ui, st, true);
      break;
    case RptChoice::Load:
      load_screen(ui, st);
      break;
    case RptChoice::Change:
      design_screen(ui, st, false);
      break;
    case RptChoice::Print:
      print_screen(ui, st);
      break;
  }
}

std::string count_of(int64_t n) { return std::to_string(n); }

}  // namespace

// Returns to TC-MAIN's main menu through the shell's target.
void back_to_main(Ui& ui, RptState& st) { companion_back(ui, st, kShell.to); }

void report_error_trap(Ui& ui, RptState&, const TcError& e, RptOp op) { kShell.trap(ui, e, op); }

// RptState is not used here. The shell alone decides between retrying and throwing BackToRptMenu.
void rpt_guard(Ui& ui, RptState&, RptOp op, const std::function<void()>& fn) {
  kShell.guard(ui, op, fn);
}

// The shell draws the menu with draw_menu and calls the key handler until it returns a choice. An
// empty optional keeps the menu waiting.
RptChoice report_menu(Ui& ui, RptState& st) {
  return kShell.menu<RptChoice>(
      ui, st, [&] { draw_menu(ui, st); },
      [&](int k, bool& redraw) -> std::optional<RptChoice> {
        // c is empty for a key outside kMenuKeys. It is returned as it is, so the menu stays.
        const auto c = menu_key_choice(k, kMenuKeys);
        // Change and Print need a report in memory. Setting redraw has the menu drawn again after
        // the notice.
        if ((c == RptChoice::Change || c == RptChoice::Print) && !st.has_report) {
          notice(ui, "Design or load a report first");
          redraw = true;
          return std::nullopt;
        }
        return c;
      });
}

// Design works on a copy, f. The report in memory is replaced only when the design comes back with
// at least one column.
void design_screen(Ui& ui, RptState& st, bool fresh, const std::string& name) {
  ReportFormat f;
  if (fresh)
    f.name = name;
  else
    f = st.report;
  // DesignEnd::Print goes straight on to Output Options and the run, using the report just stored.
  const DesignEnd end = design_report(ui, f);
  // A report without a column has nothing to print: the one in memory stays.
  if (f.columns.empty()) return;
  st.report = std::move(f);
  st.has_report = true;
  if (end == DesignEnd::Print) print_screen(ui, st);
}

void load_screen(Ui& ui, RptState& st) {
  const HANDOVER& h = ui.ho;
  const FormatPick pick = choose_format(ui, kReportFormats, st.formats,
                                        [&](FormatListOp op, const std::function<void()>& fn) {
                                          rpt_guard(ui, st,
                                                    op == FormatListOp::Directory ? RptOp::Directory
                                                    : op == FormatListOp::Erase   ? RptOp::Erase
                                                                                  : RptOp::Rename,
                                                    fn);
                                        });
  // Back leaves everything as it was. A name typed for a new format goes on to the design with
  // that name.
  if (pick.kind == FormatPick::Kind::Back) return;
  if (pick.kind == FormatPick::Kind::New) {
    design_screen(ui, st, true, pick.name);
    return;
  }
  const std::string file = pick.name + ".RPT";
  LoadedReport loaded;
  // A TcError while reading goes to the trap under FormatRead. A file that reads but does not
  // parse comes back with ok false instead.
  rpt_guard(ui, st, RptOp::FormatRead,
            [&] { loaded = load_report_format(ui.fs, host_path(ui, h.DATAPATH + file)); });
  if (!loaded.ok) {
    // The report in memory is kept.
    notice(ui, file + ": " + loaded.problem);
    return;
  }
  // The name comes from the list entry, not from the file's contents.
  st.report = std::move(loaded.format);
  st.report.name = pick.name;
  st.has_report = true;
}

// The question is centred on 80 columns: col = max(1, 40 - length / 2). For 96 and 80 the question
// is 77 characters long, so col = 40 - 38 = 2, and the cursor goes to column 79. Y, N, Esc and
// Enter end the question, and only Y returns true. Any other key beeps and waits again. The tests
// expect a lower-case n to end it too.
bool wide_report_confirmed(Ui& ui, int line_width, int page_width) {
  const HANDOVER& h = ui.ho;
  const std::string q = "This report is " + std::to_string(line_width) +
                        " characters wide; the page holds " + std::to_string(page_width) +
                        ". Print it anyway (Y/N)? ";
  const int col = std::max(1, 40 - static_cast<int>(q.size()) / 2);
  print_at(ui, 25, 1, std::string(80, ' '), h.LABELCOLOR);
  error_beep(ui);
  print_at(ui, 25, col, q, h.NOTICECOLOR);
  SETCURSOR(ui, 25, std::min(80, col + static_cast<int>(q.size())));
  cursor_show(ui, true);
  for (;;) {
    const int k = WAITKEYUP(ui);
    if (k == 'Y' || k == 'N' || k == key::ESC || k == key::ENTER) {
      print_at(ui, 25, 1, std::string(80, ' '), h.LABELCOLOR);
      return k == 'Y';
    }
    error_beep(ui);
  }
}

void print_screen(Ui& ui, RptState& st) {
  HANDOVER& h = ui.ho;
  // Esc at Output Options returns with nothing run and nothing written.
  if (!output_options(ui, st)) return;
  const ReportFormat& f = st.report;
  // A format that does not fit the field table is refused before any output is opened.
  const PreparedReport prepared = prepare_report(f, h.FT);
  if (!prepared.problem.empty()) {
    notice(ui, prepared.problem);
    return;
  }
  // The width is checked only for the printer. Screen, disk and CSV outputs take lines of any
  // width.
  const RptDest dest = st.output.dest;
  // Never cut silently: a line wider than the paper is the user's call.
  if (dest == RptDest::Printer && prepared.line_width > f.page.width &&
      !wide_report_confirmed(ui, prepared.line_width, f.page.width))
    return;

  // The run reads through pointers to the hand-over's field table and to the open data and index
  // files, and st keeps owning them. The selection comes from the format's criteria: the tests
  // show "ALL" or blank selecting all, "12" or "#7" one record, and anything else criteria. The
  // clock is read once, before the run.
  ReportRunInput in;
  in.ft = &h.FT;
  in.dta = st.dta.get();
  in.idx = st.idx.get();
  in.record_count = whole_count(h.RECCOUNT);
  in.delmark = h.DELMARK;
  in.choice = report_choice(f.criteria);
  in.now = ui.con.clock().now();

  // The screen sink collects lines and page starts for the viewer. The printer gets the set-up
  // string before any line. The disk and CSV outputs hold their text until close or abandon.
  ScreenOutput screen;
  std::unique_ptr<PrinterOutput> printer;
  std::unique_ptr<DiskOutput> disk;
  ReportSink* sink = &screen;
  if (dest == RptDest::Printer) {
    printer = std::make_unique<PrinterOutput>(ui, st);
    send_report_setup(ui, f, *printer);
    sink = printer.get();
  } else if (dest == RptDest::Disk || dest == RptDest::Csv) {
    disk = std::make_unique<DiskOutput>(ui, st,
                                        dest == RptDest::Csv ? st.output.csv_file : st.output.file);
    sink = disk.get();
  }

  CLEARSCREEN(ui);
  // The box's total is the record count from the hand-over. tick passes the box's answer back to
  // the run, and out.stopped reports a stop by Esc.
  ProgressBox box(ui, "Printing " + (f.name.empty() ? std::string("the report") : f.name),
                  in.record_count);
  ReportOutcome out;
  try {
    const ReportProgressFn tick = [&](const ReportProgress& p) { return box.tick(p.done); };
    // CSV writes the detail lines as raw bytes straight into the disk output instead of through
    // sink. disk is set here because dest is Csv.
    out = dest == RptDest::Csv
              ? write_detail_csv(
                    f, in, [&](std::string_view piece) { disk->bytes(piece); }, tick)
              : run_report(f, in, *sink, tick);
  } catch (const BackToRptMenu&) {
    // The earlier file of the name is kept before the way back to the menu goes on up.
    if (disk) disk->abandon();
    throw;
  } catch (const TcError& e) {
    // Any other error during the run is handled by the trap as a record read, then the print ends
    // here.
    if (disk) disk->abandon();
    report_error_trap(ui, st, e, RptOp::Read);
    return;
  }
  // A refusal from the run writes nothing, so the disk output is dropped.
  if (!out.refusal.empty()) {
    if (disk) disk->abandon();
    notice(ui, out.refusal);
    return;
  }
  box.update(out.records);
  // Nothing selected writes nothing: an earlier file of the name stays as it was.
  if (out.records == 0 && !out.stopped) {
    if (disk) disk->abandon();
    notice(ui, "No record was selected");
    return;
  }
  // close is what sends the printer job and puts the disk file in place of any earlier one.
  if (printer) printer->close();
  if (disk) disk->close();
  if (dest == RptDest::Screen) {
    // Screen output is shown in the viewer after the whole run, from the lines and page starts it
    // gathered.
    view_report(ui, f.name, screen.lines, screen.page_starts);
    // The summary stands on a clear screen, not over the report's last lines.
    CLEARSCREEN(ui);
  }

  // A CSV file has no pages, so that line is left out. The printer line numbers the port from 1,
  // so PRNPORT 0 shows as LPT1.
  std::vector<std::string> lines = {"Records: " + count_of(out.records)};
  if (dest != RptDest::Csv) lines.push_back("Pages: " + std::to_string(out.pages));
  lines.push_back("Cells in ERROR: " + count_of(out.errors));
  if (out.stopped) lines.push_back("Stopped by Esc after " + count_of(out.records) + " records");
  if (dest == RptDest::Printer)
    lines.push_back(
        printed_message("LPT" + std::to_string(h.PRNPORT + 1), sink_name(h, h.PRNPORT), 58));
  else if (dest == RptDest::Disk)
    lines.push_back("Written to " + st.output.file);
  else if (dest == RptDest::Csv)
    lines.push_back("Written to " + st.output.csv_file);
  show_summary(ui, f.name.empty() ? std::string("Report") : "Report " + f.name, lines);
}

// The loop never ends by returning. EndReport, a transfer or the shell's step ends it.
void run_report_program(Ui& ui, RptState& st) {
  kShell.start(ui, st);
  for (;;) kShell.step(ui, st, [&] { run_choice(ui, st, report_menu(ui, st)); });
}

}  // namespace tc
