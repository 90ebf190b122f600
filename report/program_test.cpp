// tc-rpt as a program: start-up from the hand-over, its menu, the format list, Output Options,
// the outputs, the viewer, the error trap and the return to TC-MAIN, driven by scripted keys.
#include <optional>

#include "common/session_lock.h"
#include "report/output.h"
#include "report/rpt_test.h"
#include "tests/fakes/companion_trap.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {
namespace {

// run() drives tc-rpt with the scripted keys. Its Ending says whether the program ended,
// transferred, or waited for a key after the script ran out.
class RptProgramTest : public RptTest {};

TEST_F(RptProgramTest, WithoutStartmarkEndsAtOnceWithoutTouchingAFile) {
  // Without STARTMARK, tc-rpt ends with status 0, and the empty file log shows no file was opened.
  ho.STARTMARK = false;
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(ended->status, 0);
  EXPECT_TRUE(fs.log.empty());
}

TEST_F(RptProgramTest, MenuOffersChangeAndPrintOnlyWithAReportInMemory) {
  // RECCOUNT is cleared so that the 2 checked below shows it was counted again at start-up.
  ho.RECCOUNT = 0;
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(shows(7, 25, "1 - Design a new report"));
  EXPECT_TRUE(shows(9, 25, "2 - Load a report format"));
  EXPECT_FALSE(on_row(11, "3 -"));
  EXPECT_FALSE(on_row(13, "4 -"));
  EXPECT_TRUE(on_row(23, "<Esc> to Main Menu"));
  EXPECT_EQ(ho.RECCOUNT, 2);  // counted again at start-up

  // The same start-up with a report in memory adds items 3 and 4 and the report's name.
  report_in_memory("SALES");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(11, 25, "3 - Change this report"));
  EXPECT_TRUE(shows(13, 25, "4 - Print this report"));
  EXPECT_TRUE(on_row(20, "SALES"));
}

TEST_F(RptProgramTest, MenuKeysChooseTheirFunctions) {
  struct Case {
    std::string keys;
    bool report;
    std::optional<RptChoice> chosen;  // nullopt: refused
    // The message is checked apart from the beep because both kinds of refusal beep exactly once.
    bool told;                        // refused with a message rather than a beep alone
  };
  // "\r2" shows that Enter before a choice is passed over without a beep. "x" and "5" are keys
  // outside the table, and 3 and 4 without a report are refused with a message.
  const Case cases[] = {
      {"1", false, RptChoice::Design, false}, {"d", false, RptChoice::Design, false},
      {"2", false, RptChoice::Load, false},   {"L", false, RptChoice::Load, false},
      {"\r2", false, RptChoice::Load, false}, {"3", true, RptChoice::Change, false},
      {"c", true, RptChoice::Change, false},  {"4", true, RptChoice::Print, false},
      {"p", true, RptChoice::Print, false},   {"3", false, std::nullopt, true},
      {"4", false, std::nullopt, true},       {"x", false, std::nullopt, false},
      {"5", true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + (c.report ? " with a report" : ""));
    st.has_report = c.report;
    // The screen is cleared for each case, so row 25 shows only this case's message.
    CLEARSCREEN(ui);
    con.type(c.keys);
    const int before = beeps();
    std::optional<RptChoice> got;
    // A refused key leaves the menu waiting for more keys, so the script runs out and got stays
    // empty.
    try {
      got = report_menu(ui, st);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(got, c.chosen);
    EXPECT_EQ(beeps() - before, c.chosen ? 0 : 1);
    EXPECT_EQ(on_row(25, "Design or load a report first"), c.told) << row(25);
  }
}

TEST_F(RptProgramTest, EscReturnsToMainWithTheLock) {
  // TC-MAIN's lock is taken as owner and passed on, as TC-MAIN does before starting tc-rpt. After
  // Esc, the lock must be passed on again and the data file closed before the transfer.
  SessionLock main;  // TC-MAIN, which started this program
  ASSERT_EQ(main.take(fs, "/data/PEOPLE.HDR"), Access::Owner);
  main.pass_on(true);
  ho.CHOICEKEY = "5";
  // CHOICEKEY and SUBFUNC are set so the test can see the transfer clear REPEATCHOICE and reset
  // SUBFUNC to 0.
  ho.SUBFUNC = 3;
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-main");
  EXPECT_TRUE(transfer_shown());
  // Row 5 again at once would start tc-rpt for ever.
  EXPECT_FALSE(handed.REPEATCHOICE);
  EXPECT_EQ(handed.SUBFUNC, 0);
  EXPECT_TRUE(mem.lock_passed_on("/data/PEOPLE.LCK"));
  EXPECT_FALSE(st.dta->is_open());
}

TEST_F(RptProgramTest, MissingMainAtEscKeepsTheMenuWithTheFilesOpenAgain) {
  // With TC-MAIN absent, the first Esc tries the transfer and the second gives up at the
  // insert-disk message. The menu then comes back with both files open.
  programs_present = false;
  con.press(key::ESC);
  con.press(key::ESC);  // gives up at the insert-disk message
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(st.dta->is_open() && st.idx->is_open());
}

TEST_F(RptProgramTest, AnIndexToBeSortedIsSaidAndHandsBackToMain) {
  // The first run stops at the message and waits for a key. After a space, the next run transfers
  // to TC-MAIN.
  ho.REINDEX = true;
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "The database must be sorted before a report is printed")) << row(25);
  con.type(" ");
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-main");
}

TEST_F(RptProgramTest, MissingDatabaseFileIsReportedAndHandsBackToMain) {
  // The message names the missing file in its DOS form, and after a key tc-rpt goes back to
  // TC-MAIN.
  mem.remove("/data/PEOPLE.DTA");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "File not found: C:PEOPLE.DTA")) << row(25);
  con.type(" ");
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-main");
}

// ---- The format list.

TEST_F(RptProgramTest, NoReportFormatsIsSaid) {
  // A file of another extension does not count, so the list is empty and says so.
  mem.put("/data/MAIL.LBL", "not a report");
  con.type("2");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(12, 13, "There are no report formats on this disk  Press any key"));
}

TEST_F(RptProgramTest, TheListShowsOnlyReportFormatsSorted) {
  // The list is sorted even though the files are put in another order, and the label file never
  // shows.
  for (const char* n : {"SALES", "AGES", "ZIP"}) mem.put(std::string("/data/") + n + ".RPT", "x");
  mem.put("/data/MAIL.LBL", "x");
  con.type("2");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(st.formats, (std::vector<std::string>{"AGES", "SALES", "ZIP"}));
  EXPECT_TRUE(on_row(2, "Select a Report"));
  EXPECT_TRUE(on_row(23, "Enter Number of Report to load or press <Enter> to define new Report"));
  EXPECT_FALSE(on_row(3, "MAIL") || on_row(4, "MAIL"));
}

TEST_F(RptProgramTest, EraseAndRenameActOnReportFiles) {
  mem.put("/data/AGES.RPT", "a");
  mem.put("/data/SALES.RPT", "s");
  con.type("2");
  // Alt-E with entry 1 and Y erases AGES. Entry 1 is then SALES, which Alt-R renames to TOTALS
  // with its contents kept.
  con.press(key::ALT_E);
  con.type("1\rY");
  con.press(key::ALT_R);
  con.type("1\rTOTALS\r");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_FALSE(mem.exists("/data/AGES.RPT"));
  EXPECT_FALSE(mem.exists("/data/SALES.RPT"));
  EXPECT_EQ(mem.get("/data/TOTALS.RPT"), "s");
  EXPECT_EQ(st.formats, (std::vector<std::string>{"TOTALS"}));
}

TEST_F(RptProgramTest, RenameOntoATakenNameNamesTheReportFile) {
  mem.put("/data/AGES.RPT", "a");
  mem.put("/data/SALES.RPT", "s");
  con.type("2");
  con.press(key::ALT_R);
  // The new name is typed in lower case and still collides with SALES.RPT, so AGES.RPT keeps its
  // name and contents.
  con.type("1\rsales\r");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(24, "SALES.RPT already exists: the format was not renamed")) << row(24);
  EXPECT_EQ(mem.get("/data/AGES.RPT"), "a");
}

// Whatever the reader finds wrong, the report in memory stays and the problem is on row 25.
TEST_F(RptProgramTest, ARefusedFileKeepsTheReportInMemory) {
  // This file is refused by the report reader. "21" and Enter choose menu item 2, then entry 1.
  mem.put("/data/BAD.RPT", std::string("\"NOT A REPORT\"\r\n\x01\x02", 18));
  report_in_memory("KEPT");
  con.type("21");
  con.press(key::ENTER);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "BAD.RPT: ")) << row(25);
  EXPECT_TRUE(st.has_report);
  EXPECT_EQ(st.report.name, "KEPT");
  ASSERT_EQ(st.report.columns.size(), 2u);
  EXPECT_EQ(st.report.columns[0].formula, "FIRST");
}

// ---- Output Options.

TEST_F(RptProgramTest, OutputOptionsChooseTheDestination) {
  struct Case {
    std::string keys;
    bool started;
    RptDest dest;
    const char* file;
    const char* csv;
    int port;
  };
  // P3 picks printer 3, which is stored as PRNPORT 2. File names are upper-cased and given the
  // drive. The Esc case still expects Screen as the destination but no run.
  const Case cases[] = {
      {"S\x1b", false, RptDest::Screen, "", "", 0},
      {"S", true, RptDest::Screen, "", "", 0},
      {"P3", true, RptDest::Printer, "", "", 2},
      {"Dout.txt\r", true, RptDest::Disk, "C:OUT.TXT", "", 0},
      {"Cdetail.csv\r", true, RptDest::Csv, "", "C:DETAIL.CSV", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Output and port are reset so that no case inherits the one before.
    st.output = RptOutput{};
    ho.PRNPORT = 0;
    con.type(c.keys);
    if (c.started) con.press(key::F10);
    EXPECT_EQ(output_options(ui, st), c.started);
    EXPECT_EQ(st.output.dest, c.dest);
    EXPECT_EQ(st.output.file, c.file);
    EXPECT_EQ(st.output.csv_file, c.csv);
    EXPECT_EQ(ho.PRNPORT, c.port);
  }
  EXPECT_TRUE(on_row(2, "Output Options"));
  EXPECT_TRUE(on_row(6, "Write to"));
  EXPECT_TRUE(shows(8, 19, "Name for CSV FILE:"));
}

TEST_F(RptProgramTest, AnOutputFileThereIsOverwrittenOnlyAfterYes) {
  mem.put("/data/OUT.TXT", "earlier");
  // N to overwrite asks for the name again. Esc there and Esc at Options give up with no file
  // chosen. After Y, the earlier file is still untouched, because the output replaces it only at
  // close.
  con.type("Dout.txt\rN");
  con.press(key::ESC);  // the name question again: given up
  con.press(key::ESC);
  EXPECT_FALSE(output_options(ui, st));
  EXPECT_EQ(st.output.file, "");
  con.type("Dout.txt\rY");
  con.press(key::F10);
  EXPECT_TRUE(output_options(ui, st));
  EXPECT_EQ(st.output.file, "C:OUT.TXT");
  EXPECT_EQ(mem.get("/data/OUT.TXT"), "earlier");
}

TEST_F(RptProgramTest, PrintingToTheScreenKeepsTheReportInMemory) {
  report_in_memory();
  con.type("4S");
  con.press(key::F10);
  // This Esc leaves the viewer, and the report must still be in memory afterwards.
  con.press(key::ESC);  // the viewer, when the run is there
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(st.has_report);
}

// The report to a disk file and its detail lines to a CSV file, from the menu; a selection of
// no record writes neither.
TEST_F(RptProgramTest, DiskAndCsvFilesAreWrittenFromTheMenu) {
  // The disk file holds the report with CRLF line ends. The CSV starts with the column names as
  // its header row. Then criteria that match no record must leave the earlier OUT.TXT as it was.
  report_in_memory();
  con.type("4Dout.txt\r");
  con.press(key::F10);
  con.type(" ");  // the summary
  con.type("4Cout.csv\r");
  con.press(key::F10);
  con.type(" ");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  const std::string report = mem.get("/data/OUT.TXT");
  EXPECT_NE(report.find("FIRST"), std::string::npos) << report;
  EXPECT_NE(report.find("\r\n"), std::string::npos);
  EXPECT_EQ(mem.get("/data/OUT.CSV").substr(0, 12), "FIRST,LAST\r\n");

  mem.put("/data/OUT.TXT", "earlier");
  st.report.criteria = "LAST = \"NOBODY\"";
  con.type("4Dout.txt\rY");
  con.press(key::F10);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(mem.get("/data/OUT.TXT"), "earlier");
  // The abandon message waits for a key, and the script ends there, so either message may be on
  // row 25.
  EXPECT_TRUE(on_row(25, "left as it was") || on_row(25, "No record was selected")) << row(25);
}

TEST_F(RptProgramTest, TheWidthWarningNamesBothWidthsAndTakesOnlyYes) {
  const std::pair<std::string, bool> cases[] = {
      {"Y", true}, {"n", false}, {"\x1b", false}, {"xY", true}};
  for (const auto& [keys, yes] : cases) {
    SCOPED_TRACE(keys);
    con.type(keys);
    const int before = beeps();
    EXPECT_EQ(wide_report_confirmed(ui, 132, 80), yes);
    EXPECT_EQ(beeps() - before, keys.size() == 2 ? 2 : 1);
  }
}

TEST_F(RptProgramTest, TheWidthWarningIsOnRow25) {
  // With no key typed, the question waits, which ends the script while row 25 shows it.
  EXPECT_THROW(wide_report_confirmed(ui, 96, 80), ScriptExhausted);
  EXPECT_TRUE(
      on_row(25, "This report is 96 characters wide; the page holds 80. Print it anyway (Y/N)?"))
      << row(25);
}

TEST_F(RptProgramTest, TheFormatsSelectionBecomesTheRunsChoice) {
  const struct {
    const char* text;
    SelMode mode;
    int64_t record;
  } cases[] = {{"ALL", SelMode::All, 0},
               {" all ", SelMode::All, 0},
               {"", SelMode::All, 0},
               {"12", SelMode::One, 12},
               {"#7", SelMode::One, 7},
               {"LAST = \"SMITH\"", SelMode::Criteria, 0},
               {"12 OR 13", SelMode::Criteria, 0}};
  for (const auto& c : cases) {
    const RecordChoice r = report_choice(c.text);
    EXPECT_EQ(r.mode, c.mode) << c.text;
    EXPECT_EQ(r.record, c.record) << c.text;
  }
}

// ---- The outputs.

TEST_F(RptProgramTest, PrinterJobEndsLinesAndPagesAndCarriesTheSetUp) {
  // With the printer's own line feed, a line ends in CR alone, otherwise CR LF. A page end becomes
  // a form feed, and trailing spaces are dropped. The init string comes first, and the compressed
  // string must stand between it and the first line, since the page is compressed. The high byte
  // comes out as the three bytes expected.
  for (const bool autolf : {false, true}) {
    SCOPED_TRACE(autolf);
    mem.put("/data/LPT1.PRN", "");
    ho.PRNAUTOLF = autolf;
    ho.PRNINIT = "\x1b@";
    ho.COMPRESSEDCODE = "<ESC>C";
    ho.CTRLPREFIX = "^";
    ReportFormat f;
    f.page.width = REPORT_COMPRESSED_WIDTH;
    PrinterOutput out(ui, st);
    send_report_setup(ui, f, out);
    out.line("ONE   ");
    out.page_end();
    out.line("TWO \xDB");
    out.close();
    const std::string end = autolf ? "\r" : "\r\n";
    const std::string got = mem.get("/data/LPT1.PRN");
    EXPECT_EQ(got.substr(0, 2), "\x1b@");
    EXPECT_NE(got.find("ONE" + end + "\fTWO \xE2\x96\x88" + end), std::string::npos) << got;
    EXPECT_GT(got.find("ONE"), 2u);  // the compressed string between
  }
}

TEST_F(RptProgramTest, AnEightyColumnPageGetsNoCompressedString) {
  // At the default page width, no compressed string is sent, and with an empty init string the job
  // is the line alone.
  mem.put("/data/LPT1.PRN", "");
  ho.PRNINIT = "";
  ho.COMPRESSEDCODE = "<ESC>C";
  ReportFormat f;
  PrinterOutput out(ui, st);
  send_report_setup(ui, f, out);
  out.line("A");
  out.close();
  EXPECT_EQ(mem.get("/data/LPT1.PRN"), "A\r\n");
}

TEST_F(RptProgramTest, AFailingPrinterAsksForACorrection) {
  // A printer file in a missing directory makes close fail, asking for a correction with one beep.
  // Esc at that question throws BackToRptMenu.
  ho.PRINTERS[0].file = "/nowhere/LPT1.PRN";
  PrinterOutput out(ui, st);
  out.line("A");
  EXPECT_THROW(out.close(), ScriptExhausted);
  EXPECT_TRUE(on_row(25, "Printer not ready, correct  Press any key")) << row(25);
  EXPECT_EQ(beeps(), 1);
  PrinterOutput given_up(ui, st);
  given_up.line("A");
  con.press(key::ESC);
  EXPECT_THROW(given_up.close(), BackToRptMenu);
}

TEST_F(RptProgramTest, AfterACorrectionTheWholeJobIsSent) {
  mem.put("/data/LPT1.PRN", "");
  PrinterOutput out(ui, st);
  out.line("A");
  out.line("B");
  // Only the first write fails. After the correction, the job is sent from its start, so the file
  // holds both lines once.
  fs.fail_nth(1, ERR_DEVICE_FAULT);
  con.type(" ");
  out.close();
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(mem.get("/data/LPT1.PRN"), "A\r\nB\r\n");
}

// The run ends its last page too: the viewer must not count a page after it.
TEST_F(RptProgramTest, ScreenPagesStartAtTheirFirstLine) {
  ScreenOutput out;
  out.line("ONE");
  out.page_end();
  out.page_end();
  out.line("TWO");
  out.page_end();
  EXPECT_EQ(out.page_starts, (std::vector<size_t>{0, 1}));
}

TEST_F(RptProgramTest, DiskFileHasFormFeedsBetweenPagesAndTakesItsPlaceAtClose) {
  // The form feed stands between pages, not after the last. The earlier file stays until close,
  // and no temporary "tc-new" file is left in the directory.
  mem.put("/data/OUT.TXT", "earlier");
  {
    DiskOutput out(ui, st, "C:OUT.TXT");
    out.line("ONE");
    out.page_end();
    out.line("TWO \xDB");
    out.page_end();
    EXPECT_EQ(mem.get("/data/OUT.TXT"), "earlier");
    out.close();
  }
  EXPECT_EQ(mem.get("/data/OUT.TXT"), "ONE\r\n\fTWO \xE2\x96\x88\r\n");
  for (const DirEntry& e : mem.list("/data"))
    EXPECT_EQ(e.name.find("tc-new"), std::string::npos) << e.name;
}

TEST_F(RptProgramTest, AnAbandonedDiskFileLeavesTheEarlierOneWhole) {
  mem.put("/data/OUT.TXT", "earlier");
  {
    // abandon shows its message and waits for a key, which ends the script. The earlier file must
    // be whole afterwards.
    DiskOutput out(ui, st, "C:OUT.TXT");
    out.line("ONE");
    EXPECT_THROW(out.abandon(), ScriptExhausted);  // the message waits for a key
  }
  EXPECT_EQ(mem.get("/data/OUT.TXT"), "earlier");
  EXPECT_TRUE(on_row(25, "C:OUT.TXT is left as it was")) << row(25);
}

TEST_F(RptProgramTest, ADiskNotReadyIsRetriedUntilTheFileIsWhole) {
  DiskOutput out(ui, st, "C:OUT.TXT");
  out.line("ONE");
  // The first write finds the disk not ready. After a key, it is retried until the file holds the
  // whole line.
  fs.fail_nth(1, ERR_DISK_NOT_READY);
  con.type(" ");  // corrected
  out.close();
  EXPECT_EQ(mem.get("/data/OUT.TXT"), "ONE\r\n");
}

// ---- The viewer.

class ViewerTest : public RptTest {
 protected:
  ViewerTest() {
    for (int i = 1; i <= 60; ++i) {
      std::string l = "LINE " + std::to_string(i);
      if (i == 2) l = std::string(95, '-') + "END";  // a wide line
      lines.push_back(l);
    }
  }
  // Esc is always pressed last, so the viewer returns after the keys under test.
  void view(const std::string& keys, std::initializer_list<int> extended = {}) {
    con.type(keys);
    for (int k : extended) con.press(k);
    con.press(key::ESC);
    view_report(ui, "SALES", lines, pages);
  }
  std::vector<std::string> lines;
  std::vector<size_t> pages{0, 30};
};

TEST_F(ViewerTest, ShowsTheLinesUnderTheNameAndPage) {
  view("");
  EXPECT_TRUE(shows(1, 2, "SALES"));
  EXPECT_TRUE(on_row(1, "Page 1 of 2"));
  EXPECT_TRUE(shows(2, 1, "LINE 1 "));
  EXPECT_TRUE(shows(24, 1, "LINE 23 "));
  EXPECT_TRUE(on_row(25, "<Esc>"));
}

TEST_F(ViewerTest, KeysMoveByScreenLineAndEnd) {
  struct Case {
    std::initializer_list<int> keys;
    const char* top;  // what row 2 shows
    const char* page;
  };
  const Case cases[] = {
      {{key::PGDN}, "LINE 24 ", "Page 1 of 2"},
      {{key::PGDN, key::PGDN}, "LINE 38 ", "Page 2 of 2"},  // the end: the last screenful
      {{key::PGDN, key::PGUP}, "LINE 1 ", "Page 1 of 2"},
      {{key::DOWN, key::DOWN}, "LINE 3 ", "Page 1 of 2"},
      {{key::UP}, "LINE 1 ", "Page 1 of 2"},
      {{key::END}, "LINE 38 ", "Page 2 of 2"},
      {{key::END, key::HOME}, "LINE 1 ", "Page 1 of 2"},
  };
  for (const Case& c : cases) {
    view("", c.keys);
    EXPECT_TRUE(shows(2, 1, c.top)) << row(2);
    EXPECT_TRUE(on_row(1, c.page)) << row(1);
  }
}

TEST_F(ViewerTest, LeftAndRightScrollAWideReportByTenColumns) {
  // Each Right moves 10 columns. At offset 20, the wide line's END, in columns 96 to 98, shows at
  // screen columns 76 to 78. A third Right stays at column 21, because that view already reaches
  // column 98.
  view("", {key::RIGHT});
  EXPECT_TRUE(on_row(1, "Column 11"));
  EXPECT_TRUE(shows(2, 1, "                    "));  // "LINE 1" is left of the view
  EXPECT_EQ(row(3).find("END"), std::string::npos);
  view("", {key::RIGHT, key::RIGHT});
  EXPECT_TRUE(shows(3, 76, "END"));
  view("", {key::RIGHT, key::RIGHT, key::RIGHT});  // no further than the widest line needs
  EXPECT_TRUE(on_row(1, "Column 21"));
  view("", {key::RIGHT, key::LEFT});
  EXPECT_FALSE(on_row(1, "Column"));
  EXPECT_TRUE(shows(2, 1, "LINE 1 "));
}

TEST_F(ViewerTest, OtherKeysBeep) {
  // Any key the viewer does not use beeps once and is otherwise passed over.
  view("x");
  EXPECT_EQ(beeps(), 1);
}

// ---- The trap.

TEST_F(RptProgramTest, TrapMessagesEndAtTheMenu) {
  // The shared check runs operations from FormatRead to Rename through rpt_guard. It expects their
  // messages to end with BackToRptMenu, using the generic wording given here.
  expect_trap_messages_end_at_menu<BackToRptMenu>(con, ui, st, rpt_guard, RptOp::FormatRead,
                                                  RptOp::Rename,
                                                  "Program error has occurred. Error 58 at line 6");
}

TEST_F(RptProgramTest, ADiskNotReadyIsRetriedUntilEsc) {
  // A disk that is not ready is offered for correction again and again, until Esc throws
  // BackToRptMenu.
  expect_not_ready_retried_until_esc<BackToRptMenu>(con, ui, st, rpt_guard);
}

}  // namespace
}  // namespace tc
