// The printing run, checked on the bytes of its output file and on the screen.
#include <algorithm>
#include <random>

#include "common/record_window.h"
#include "labels/test_harness.h"

namespace tc {
namespace {

// The literal is split in two because a hex escape takes every hex digit that follows it, so
// writing the 2 straight after \x1b would make one out-of-range escape instead of two characters.
// body() expects this prefix by default: the empty PRNINIT comes out as a bare line end, with no
// pitch line while PITCH is 0.
constexpr char SETUP6[] =
    "\r\n\x1b"
    "2\r\n";  // empty PRNINIT, no pitch, 6 lines per inch

// The fixture's run: one across, 1-line labels of field 1, to C:OUT.TXT, no pitch code.
class RunTest : public LblTest {
 protected:
  // These defaults hold in every test unless the test changes them: no pitch line, no page
  // headers, and disk output to C:OUT.TXT, which the tests read back as /data/OUT.TXT.
  RunTest() {
    st.fmt.PITCH = 0;
    st.fmt.PAGING = 0;
    st.run.OUTDEST = OutDest::Disk;
    st.run.OUTFILE = "C:OUT.TXT";
    // One label across, 10 columns wide and one line down, so each record gives one 10-character
    // line followed by \r\n.
    sizes(1, 10, 1);
    layout({1});
  }

  // TABPOS is the column where the row starts. 1 leaves no indent, and 3 puts two spaces before
  // the first label (see PartlyFilledLastRowIsPrintedWithEmptySlots).
  void sizes(int across, int width, int linesdown, int tabpos = 1) {
    ho.ACROSS = static_cast<int16_t>(across);
    ho.LABELWIDTH = static_cast<int16_t>(width);
    ho.LINESDOWN = static_cast<int16_t>(linesdown);
    ho.TABPOS = static_cast<int16_t>(tabpos);
  }

  // The layout from codes (ENDLAYOUT added), with fixed columns where given.
  void layout(std::vector<int16_t> codes, std::vector<int16_t> fixed = {}) {
    // The end marker is appended here, so callers list only the codes they place.
    codes.push_back(ENDLAYOUT);
    // FIXEDCOL is padded with zeros to one entry per code, end marker included, and 0 means the
    // code has no fixed column. For example, codes {1, 2} with fixed {0, 20} become {1, 2,
    // ENDLAYOUT} and {0, 20, 0}.
    fixed.resize(codes.size(), 0);
    st.fmt.LAYOUT = codes;
    st.fmt.FIXEDCOL = fixed;
  }

  // Builds a PEOPLE database with one NAME field and one record per value, passes order through to
  // make_db as the index order, and opens the files so that a run can read them.
  void names(const std::vector<std::string>& values, std::vector<int> order = {}) {
    std::vector<std::vector<std::string>> recs;
    for (const auto& v : values) recs.push_back({v});
    make_db("PEOPLE", {{"NAME", TYPE_C, 8, 4}}, recs, order);
    open_files();
  }

  // Runs the print run with keys typed (the ready box's first). Keys waiting while records are
  // read open the pause prompt, so a run that is not cancelled ends waiting at its count line.
  std::optional<LblScreen> print(const std::string& keys = " ") {
    // The keys are queued before the run starts. screen() gives std::nullopt when the run is left
    // waiting for a key; otherwise it gives the screen it ended on, such as LblScreen::Menu.
    con.type(keys);
    return screen(print_run);
  }

  // The output file after the set-up lines.
  std::string body(const std::string& setup = SETUP6) {
    const std::string all = file("/data/OUT.TXT");
    // A file whose set-up lines differ fails here, even though the rest of it is still returned
    // for comparison.
    EXPECT_EQ(all.substr(0, setup.size()), setup);
    // std::min keeps substr from throwing when the file is shorter than the set-up, for example
    // when it is empty. In that case the body is the empty string.
    return all.substr(std::min(setup.size(), all.size()));
  }

  // resize both pads with spaces and truncates: pad("A", 10) is A followed by nine spaces, and
  // pad("DAVISON ", 7) drops the trailing space.
  static std::string pad(const std::string& s, size_t n) {
    std::string r = s;
    r.resize(n, ' ');
    return r;
  }

  // The count is of records, not labels: three records with two copies each still read "3
  // records".
  bool count_shown(int n) {
    return shows(25, 17, "Printed labels for " + std::to_string(n) + " records  Press any key");
  }
};

// Six labels, two copies of each of three records, fill two rows of three in record order. Each
// row's second line lies past the one-line layout and is written as a single space.
TEST_F(RunTest, ThreeAcrossTwoCopiesFillRowsInOrder) {
  names({"A", "B", "C"});
  sizes(3, 10, 2);
  st.run.LABELSPERREC = 2;
  print();
  EXPECT_EQ(body(), pad("A", 10) + pad("A", 10) + pad("B", 10) + "\r\n \r\n" +  //
                        pad("B", 10) + pad("C", 10) + pad("C", 10) + "\r\n \r\n");
  EXPECT_TRUE(count_shown(3));
  EXPECT_TRUE(st.FORMATUSED);
}

// TABPOS 3 indents the row by two spaces. The third slot has no record, but it is still padded to
// its 10 columns.
TEST_F(RunTest, PartlyFilledLastRowIsPrintedWithEmptySlots) {
  names({"A", "B"});
  sizes(3, 10, 1, 3);
  print();
  EXPECT_EQ(body(), "  " + pad("A", 10) + pad("B", 10) + pad("", 10) + "\r\n");
}

// Each placed value is followed by one space. An empty FIRST adds neither text nor space, so the
// line starts "SMITH " and not " SMITH ".
TEST_F(RunTest, EmptyValueAddsNoSeparator) {
  make_db("PEOPLE", {{"FIRST", TYPE_C, 10, 4}, {"LAST", TYPE_C, 12, 4}},
          {{"", "SMITH"}, {"JOHN", "SMITH"}});
  open_files();
  sizes(1, 20, 1);
  layout({1, 2});
  print();
  EXPECT_EQ(body(), pad("SMITH ", 20) + "\r\n" + pad("JOHN SMITH ", 20) + "\r\n");

  // With SPACING 0 the separators go, including the one after the last value.
  st.fmt.SPACING = 0;
  print();
  EXPECT_EQ(body(), pad("SMITH", 20) + "\r\n" + pad("JOHNSMITH", 20) + "\r\n");
}

// Field 2 has a fixed column of 20. The short first name is padded so that X starts at column 20:
// 19 + 41 = 60 columns. The 25-character name already passes column 20, so X simply follows after
// the usual space.
TEST_F(RunTest, FixedColumnPadsShortLinesOnly) {
  make_db("PEOPLE", {{"FIRST", TYPE_C, 30, 4}, {"LAST", TYPE_C, 5, 4}},
          {{"ABCDE", "X"}, {std::string(25, 'Y'), "X"}});
  open_files();
  sizes(1, 60, 1);
  layout({1, 2}, {0, 20});
  print();
  const std::string lines = body();
  EXPECT_EQ(lines, pad("ABCDE", 19) + pad("X ", 41) + "\r\n" +  //
                       pad(std::string(25, 'Y') + " X ", 60) + "\r\n");
}

// Six lines down but only five placed lines, so each case ends with the sixth line written as a
// single space.
TEST_F(RunTest, BlankLinesMoveToTheBottomOfTheLabel) {
  make_db("PEOPLE",
          {{"L1", TYPE_C, 6, 2},
           {"L2", TYPE_C, 6, 0},
           {"L3", TYPE_C, 6, 0},
           {"L4", TYPE_C, 6, 0},
           {"L5", TYPE_C, 6, 0}},
          {{"ONE", "", "", "FOUR", "FIVE"}});
  open_files();
  sizes(1, 8, 6);
  layout({1, ENDLINE, 2, ENDLINE, 3, ENDLINE, 4, ENDLINE, 5});
  struct Case {
    int16_t noblanks;
    std::vector<std::string> lines;
  };
  for (const Case& c :
       {Case{-1, {"ONE", "FOUR", "FIVE", "", ""}}, Case{0, {"ONE", "", "", "FOUR", "FIVE"}}}) {
    // NOBLANKS -1 moves the two empty lines under FIVE, and 0 leaves them where the layout puts
    // them.
    st.fmt.NOBLANKS = c.noblanks;
    print();
    std::string expected;
    // A line holding a value is the value and a space padded to 8, and an empty line is 8 spaces.
    for (const auto& l : c.lines) expected += pad(l.empty() ? "" : l + " ", 8) + "\r\n";
    EXPECT_EQ(body(), expected + " \r\n") << c.noblanks;
  }
}

// Three line ends in a row close AA's line and then leave two empty lines before BB. Four lines
// exactly fill LINESDOWN 4, so no single-space line follows.
TEST_F(RunTest, ConsecutiveLineEndsMakeEmptyLines) {
  make_db("PEOPLE", {{"A", TYPE_C, 4, 2}, {"B", TYPE_C, 4, 0}}, {{"AA", "BB"}});
  open_files();
  sizes(1, 4, 4);
  st.fmt.NOBLANKS = 0;
  layout({1, ENDLINE, ENDLINE, ENDLINE, 2});
  print();
  EXPECT_EQ(body(), "AA  \r\n    \r\n    \r\nBB  \r\n");
}

// The part after ~ is printed first, then the part before it, each trimmed of its spaces: " VAN
// DYKE ~ ANN " gives "ANN VAN DYKE ". An empty first part adds nothing, so "~JOHN" gives "JOHN ".
TEST_F(RunTest, TildeSwapsTheTwoParts) {
  make_db("PEOPLE", {{"ID", TYPE_C, 4, 2}, {"NAME", TYPE_C, 16, 4}},
          {{"1", "SMITH~JOHN"}, {"2", "~JOHN"}, {"3", " VAN DYKE ~ ANN "}});
  open_files();
  sizes(1, 16, 1);
  layout({2});
  print();
  EXPECT_EQ(body(), pad("JOHN SMITH ", 16) + "\r\n" + pad("JOHN ", 16) + "\r\n" +
                        pad("ANN VAN DYKE ", 16) + "\r\n");
}

// TEXTBASE + 1 places LABELTEXTS[1] and code 0 places the record number, each followed by a space
// like a field.
TEST_F(RunTest, RecordNumberAndTexts) {
  names({"A", "B"});
  sizes(1, 20, 1);
  st.fmt.LABELTEXTS[1] = "No.";
  layout({TEXTBASE + 1, 0, 1});
  print();
  EXPECT_EQ(body(), pad("No. 1 A ", 20) + "\r\n" + pad("No. 2 B ", 20) + "\r\n");
}

// With ROWSPERPAGE 3, seven records make pages of 3, 3 and 1. Each page starts with a header that
// holds the top-margin line, the title as stored, the date line, a blank line, a rule the width of
// the label and two more blank lines.
TEST_F(RunTest, PagingStartsEachPageWithFormFeedAndNumberedHeader) {
  names({"R1", "R2", "R3", "R4", "R5", "R6", "R7"});
  sizes(1, 40, 1);
  ho.TOPMARGIN = 1;
  st.fmt.PAGING = 1;
  st.fmt.ROWSPERPAGE = 3;
  st.fmt.TITLEON = 1;
  st.fmt.DATEON = 1;
  st.fmt.PAGENUMON = 1;
  st.fmt.TITLE = "     TITLE";
  print();
  const auto header = [&](int page) {
    // The date takes the first 29 columns and "Page n" the last 11, so that the two fill the
    // 40-column width.
    std::string date_line = pad("12-12-2026", 29) + pad("Page " + std::to_string(page), 11);
    return " \r\n     TITLE\r\n" + date_line + "\r\n \r\n" + std::string(40, '-') +
           "\r\n \r\n \r\n";
  };
  const auto row = [&](const std::string& v) { return pad(v + " ", 40) + "\r\n"; };
  // The form feed and its line end come after each full page, but not after the last one.
  EXPECT_EQ(body(), header(1) + row("R1") + row("R2") + row("R3") + "\f\r\n" + header(2) +
                        row("R4") + row("R5") + row("R6") + "\f\r\n" + header(3) + row("R7"));
}

// With the title, date and page number all off, the header shrinks to the TOPMARGIN lines: no rule
// and no blank lines.
TEST_F(RunTest, HeaderWithoutTitleDateOrPageIsTheTopMarginOnly) {
  names({"A"});
  ho.TOPMARGIN = 2;
  st.fmt.PAGING = 1;
  st.fmt.ROWSPERPAGE = 5;
  st.fmt.TITLEON = st.fmt.DATEON = st.fmt.PAGENUMON = 0;
  print();
  EXPECT_EQ(body(), " \r\n \r\n" + pad("A ", 10) + "\r\n");
}

// At width 30 the page number takes the last 11 columns, with blanks in place of a date that is
// off. At 15 and 6, the date and the page number do not fit, so the page number follows the date
// after one space, past the width. At 8 with no date, "Page 1" is padded to the width.
TEST_F(RunTest, NarrowHeaderPutsThePageNumberAfterTheDate) {
  struct Case {
    int width;
    int16_t date;
    std::string line;
  };
  const Case cases[] = {
      {30, 0, pad("", 19) + "Page 1     "}, {30, -1, pad("12-12-2026", 19) + "Page 1     "},
      {15, -1, "12-12-2026 Page 1"},        {8, 0, "Page 1  "},
      {6, -1, "12-12-2026 Page 1"},
  };
  for (const Case& c : cases) {
    // The database is rebuilt for each case, so each run starts from the same single record.
    names({"A"});
    sizes(1, c.width, 1);
    st.fmt.PAGING = 1;
    st.fmt.ROWSPERPAGE = 5;
    st.fmt.TITLEON = 0;
    st.fmt.DATEON = c.date;
    st.fmt.PAGENUMON = 1;
    print();
    const std::string b = body();
    // Only the first header line is compared, the one holding the date and page number.
    EXPECT_EQ(b.substr(0, b.find("\r\n")), c.line) << c.width;
  }
}

// In merge mode the lines of MERGE.TXT are the records, and the database's own record is not
// printed. Values split at commas unless quoted, values past the layout's fields are dropped, and
// code 0 numbers the merge lines from 1. The ~ swap and the rule that an empty value adds no
// separator hold here too.
TEST_F(RunTest, MergeFileRecordsTakeThePlaceOfTheDatabase) {
  make_db("PEOPLE", {{"A", TYPE_C, 12, 2}, {"B", TYPE_C, 4, 0}, {"C", TYPE_C, 4, 0}}, {{"DB"}});
  open_files();
  sizes(1, 30, 1);
  layout({0, 1, 2, 3});
  st.run.MERGEMODE = true;
  st.run.MERGEFILE = "C:MERGE.TXT";
  struct Case {
    std::string merge;
    std::string expected;
  };
  const Case cases[] = {
      {"a,b,c,d,e", pad("1 a b c ", 30) + "\r\n"},
      {"\"SMITH, JOHN\",b,c\r\nx,y,z\r\n",
       pad("1 SMITH, JOHN b c ", 30) + "\r\n" + pad("2 x y z ", 30) + "\r\n"},
      {"JONES~ANN,,c", pad("1 ANN JONES c ", 30) + "\r\n"},
  };
  for (const Case& c : cases) {
    mem.put("/data/MERGE.TXT", c.merge);
    print();
    EXPECT_EQ(body(), c.expected) << c.merge;
  }
}

// Both typed keys are used up, and the run goes back to the menu without creating the output file,
// leaving any other file in /data, or showing a count.
TEST_F(RunTest, MissingMergeFileEndsAtTheMenu) {
  names({"A"});
  st.run.MERGEMODE = true;
  st.run.MERGEFILE = "C:NONE.TXT";
  const size_t files_before = mem.list("/data").size();
  EXPECT_EQ(print("  "), LblScreen::Menu);
  EXPECT_TRUE(con.keys.empty());
  EXPECT_FALSE(mem.exists("/data/OUT.TXT"));  // nothing was made of it
  EXPECT_EQ(mem.list("/data").size(), files_before);
  EXPECT_FALSE(shows(25, 17, "Printed"));
}

// On screen the labels scroll up so that the last row sits above row 24. The form feed between
// pages leaves only the second page's top-margin blank line, and the PRNINIT text appears on no
// row.
TEST_F(RunTest, ScreenOutputShowsLabelsWithoutSetUpStringsOrFormFeeds) {
  names({"R1", "R2", "R3"});
  st.run.OUTDEST = OutDest::Screen;
  ho.PRNINIT = "INIT";
  st.fmt.PAGING = 1;
  st.fmt.ROWSPERPAGE = 2;
  st.fmt.TITLEON = st.fmt.DATEON = st.fmt.PAGENUMON = 0;
  ho.TOPMARGIN = 1;
  con.type(" ");
  // Stop at the finish message to look at the screen.
  EXPECT_EQ(screen(print_run), std::nullopt);
  // Top margin, R1, R2, (form feed not shown) top margin, R3, then the empty row 24.
  EXPECT_EQ(RTRIM(row(19)), "");
  // Rows 19 to 23 are, in turn, the first top margin, R1, R2, the second top margin and R3.
  EXPECT_TRUE(shows(20, 1, "R1 "));
  EXPECT_TRUE(shows(21, 1, "R2 "));
  EXPECT_EQ(RTRIM(row(22)), "");
  EXPECT_TRUE(shows(23, 1, "R3 "));
  EXPECT_TRUE(count_shown(3));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r).find("INIT"), std::string::npos) << r;
  EXPECT_FALSE(mem.exists("/data/OUT.TXT"));
  EXPECT_FALSE(mem.exists("/data/LPT1.PRN"));
}

// Each set-up string becomes a line of its own on disk: the empty PRNINIT, then the pitch code,
// then the lines-per-inch code.
TEST_F(RunTest, DiskFileStartsWithTheSetUpStringsAsLines) {
  names({"A"});
  ho.PRNINIT = "";
  st.fmt.PITCH = 2;
  st.fmt.LPI = 8;
  print();
  EXPECT_EQ(file("/data/OUT.TXT"),
            "\r\n\x1bM\r\n\x1b"
            "0\r\nA         \r\n");
}

// The printer gets the set-up strings run together with no line ends between them, and only the
// label lines end in \r\n.
TEST_F(RunTest, PrinterGetsOneJobWithSetUpStringsAndLineEnds) {
  names({"A", "B"});
  st.run.OUTDEST = OutDest::Printer;
  ho.PRNINIT = "\x1b@";
  st.fmt.PITCH = 1;
  print();
  EXPECT_EQ(file("/data/LPT1.PRN"),
            "\x1b@\x1bP\x1b"
            "2A\r\nB\r\n");
}

// The count says how many; a printer that is a file or a spooler must also be named.
TEST_F(RunTest, PrinterRunSaysWhereTheLabelsWent) {
  // PRNPORT 1 is shown as LPT2, and the printer's command is named in brackets after the port.
  names({"A", "B"});
  st.run.OUTDEST = OutDest::Printer;
  ho.PRNPORT = 1;
  ho.PRINTERS[1].argv = {"cat"};
  print();
  const std::string sent = "Printed to LPT2 (cat)";
  // The message is centred on row 24 and drawn in VALUECOLOR from its first column.
  const int col = centre_col(static_cast<int>(sent.size()));
  EXPECT_TRUE(shows(24, col, sent)) << con.row(24);
  EXPECT_EQ(con.screen().at({24, col}).attr, ho.VALUECOLOR);
  EXPECT_TRUE(count_shown(2));
}

TEST_F(RunTest, DiskRunNamesNoPrinter) {
  names({"A"});
  print();
  EXPECT_FALSE(on_row(24, "Printed to")) << con.row(24);
  EXPECT_TRUE(count_shown(1));
}

// With CONTINUOUS 0 a printer run stops after the first row at the pause prompt, and no typed key
// is left to answer it.
TEST_F(RunTest, PauseAfterEachRowWhenFeedIsNotContinuous) {
  names({"A", "B"});
  st.run.OUTDEST = OutDest::Printer;
  st.fmt.CONTINUOUS = 0;
  EXPECT_EQ(print(), std::nullopt);
  EXPECT_TRUE(shows(25, 15, "Press <Esc> to cancel or <Spacebar> to continue"));
}

// The keys are, in turn: Space at the ready box, p after A to open the pause, Space to go on, p
// after B, then Esc to cancel, and Space at the count line. A and B share a row of three that is
// never finished, so nothing reaches the file, yet both records count.
TEST_F(RunTest, CancelInTheMiddleOfARowDropsThatRow) {
  names({"A", "B", "C", "D"});
  sizes(3, 10, 1);
  // Ready; a key after A opens the pause, Space goes on; a key after B, then Esc cancels.
  print(" p p\x1b ");
  EXPECT_EQ(body(), "");
  EXPECT_TRUE(count_shown(2));
}

// Two of A's three copies fill a full row, which is written. The third copy is dropped by the
// cancel, but A is still counted.
TEST_F(RunTest, CancelAtTheEndOfARowCountsTheRecordBeingPlaced) {
  names({"A", "B"});
  sizes(2, 10, 1);
  st.run.LABELSPERREC = 3;
  ho.CANCELKEY = "C";
  print(" pC ");
  EXPECT_EQ(body(), pad("A", 10) + pad("A", 10) + "\r\n");
  EXPECT_TRUE(count_shown(1));
}

// The queue's first key answers the ready box. After the cancel the rest of the queue is gone, so
// no macro key reaches a later screen.
TEST_F(RunTest, CancelEmptiesTheMacroQueue) {
  names({"A", "B"});
  ui.kb.KEYQUEUE = "abc";  // a macro playing: its first key starts the run
  print("xp\x1b");
  EXPECT_TRUE(count_shown(1));
  EXPECT_EQ(ui.kb.KEYQUEUE, "");
}

// The earlier file is left untouched. The box text is at row 12, column 21, and its frame is at
// row 11, column 18 in BOXCOLOR.
TEST_F(RunTest, EscAtTheReadyBoxPrintsNothing) {
  names({"A"});
  mem.put("/data/OUT.TXT", "kept");
  EXPECT_EQ(print("\x1b"), LblScreen::Menu);
  EXPECT_EQ(file("/data/OUT.TXT"), "kept");
  EXPECT_TRUE(shows(12, 21, "Ready to print 1 Labels for each Record"));
  EXPECT_EQ(attr(11, 18), ho.BOXCOLOR);
}

// Before a single record is printed by number, the run waits at this box. No key is typed, so it
// stops there.
TEST_F(RunTest, OneRecordByNumberWaitsForThePrinterFirst) {
  names({"A"});
  st.run.SELMODE = SelMode::One;
  st.run.SELRECNO = 1;
  EXPECT_EQ(print(""), std::nullopt);
  EXPECT_TRUE(shows(12, 22, "When printer is ready  Press any key"));
  EXPECT_EQ(attr(11, 15), ho.BOXCOLOR);
}

// The record fills only the first of the two slots, and the second is padded blank. The whole file
// is compared, because no set-up lines come before the label in this mode.
TEST_F(RunTest, OneRecordByNumberPrintsItAloneWithoutSetUpStrings) {
  names({"~A", "B", "C"});
  sizes(2, 10, 1);
  st.run.SELMODE = SelMode::One;
  st.run.SELRECNO = 1;
  EXPECT_EQ(print("  "), LblScreen::Menu);
  EXPECT_EQ(file("/data/OUT.TXT"), pad("A ", 10) + pad("", 10) + "\r\n");
  EXPECT_TRUE(count_shown(1));
}

// BAKER's record is marked deleted with ~ and CLARK's index entry is negative, so neither is ever
// printed. "NAME = DAVIS" also takes DAVISON, because = matches a prefix, and CONTAINS finds AD
// only in ADAMS.
TEST_F(RunTest, DeletedRecordsAndCriteriaSelect) {
  make_db("PEOPLE", {{"NAME", TYPE_C, 8, 3}, {"CITY", TYPE_C, 8, 0}},
          {{"ADAMS", "BOSTON"},
           {"~BAKER", "BOSTON"},
           {"CLARK", "BOSTON"},
           {"DAVIS", "DENVER"},
           {"DAVISON", "BOSTON"}},
          {1, 2, -3, 4, 5});
  open_files();
  struct Case {
    SelMode mode;
    std::string criteria;
    std::string expected;
  };
  const Case cases[] = {
      {SelMode::All, "ALL", "ADAMS\r\nDAVIS\r\nDAVISON\r\n"},
      {SelMode::Criteria, "NAME = DAVIS", "DAVIS\r\nDAVISON\r\n"},
      {SelMode::Criteria, "NAME = DAVISON", "DAVISON\r\n"},
      {SelMode::Criteria, "CITY = BOSTON", "ADAMS\r\nDAVISON\r\n"},
      {SelMode::Criteria, "NAME CONTAINS AD", "ADAMS\r\n"},
  };
  // At width 7, DAVISON and its trailing space are cut to DAVISON.
  sizes(1, 7, 1);
  for (const Case& c : cases) {
    st.run.SELMODE = c.mode;
    st.fmt.CRITERIA = c.criteria;
    print();
    std::string expected;
    // Each expected line is split at \r\n and given its trailing space and its padding.
    for (size_t p = 0, e; (e = c.expected.find("\r\n", p)) != std::string::npos; p = e + 2)
      expected += pad(c.expected.substr(p, e - p) + " ", 7) + "\r\n";
    EXPECT_EQ(body(), expected) << c.criteria;
  }
}

// The order {3, 1, 2} makes the index list DAVIS, ADAMS and BAKER in that order, and the records
// are printed in that order.
TEST_F(RunTest, RecordsComeInIndexOrderAndThePreScreenSparesReads) {
  names({"ADAMS", "BAKER", "DAVIS"}, {3, 1, 2});
  print();
  EXPECT_EQ(body(), "DAVIS     \r\nADAMS     \r\nBAKER     \r\n");

  st.run.SELMODE = SelMode::Criteria;
  st.fmt.CRITERIA = "NAME = DAV";
  const size_t before = fs.log.size();
  print();
  EXPECT_EQ(body(), "DAVIS     \r\n");
  const auto data_reads = std::count_if(
      fs.log.begin() + static_cast<std::ptrdiff_t>(before), fs.log.end(), [](const std::string& l) {
        // rfind with position 0 tests whether the log line starts with "read ".
        return l.rfind("read ", 0) == 0 && l.find("PEOPLE.DTA") != std::string::npos;
      });
  // NAME is the indexed field, so the keys screen out ADAMS and BAKER and only DAVIS's record is
  // read.
  EXPECT_EQ(data_reads, 1);
}

TEST_F(RunTest, NoMatchShowsItsBox) {
  names({"A", "B"});
  st.run.SELMODE = SelMode::Criteria;
  st.fmt.CRITERIA = "NAME = ZZZ";
  con.type(" ");
  EXPECT_EQ(screen(print_run), std::nullopt);
  EXPECT_TRUE(shows(12, 18, "No Matching Records in this File  Press any key"));
  EXPECT_EQ(attr(11, 16), ho.BOXCOLOR);
  // The no-match box beeps once.
  EXPECT_EQ(beeps(), 1);
}

TEST_F(RunTest, CriteriaTheEngineRefusesAreShownAndNothingIsPrinted) {
  names({"A"});
  st.run.SELMODE = SelMode::Criteria;
  st.fmt.CRITERIA = "NAME";
  EXPECT_EQ(print(), std::nullopt);
  EXPECT_TRUE(on_row(25, "Search criteria are unclear"));
  con.type(" ");
  // The second run finds the output file holding only its set-up lines, so nothing was printed
  // after the refusal.
  EXPECT_EQ(print("  "), LblScreen::Menu);
  EXPECT_EQ(body(), "");
}

TEST_F(RunTest, CriteriaThatDoNotCompileEndBeforeAnythingIsCreated) {
  names({"A"});
  st.run.SELMODE = SelMode::Criteria;
  st.fmt.CRITERIA = "NOSUCHFIELD = 1 AND";
  EXPECT_EQ(screen(print_run), std::nullopt);
  // Some error text is left on row 25, and the output file was never opened.
  EXPECT_NE(RTRIM(row(25)), "");
  EXPECT_FALSE(mem.exists("/data/OUT.TXT"));
  con.type(" ");
  EXPECT_EQ(screen(print_run), LblScreen::Menu);
}

TEST_F(RunTest, EmptyDatabaseHasNoMatches) {
  names({});
  con.type(" ");
  EXPECT_EQ(screen(print_run), std::nullopt);
  EXPECT_TRUE(shows(12, 18, "No Matching Records in this File"));
}

TEST_F(RunTest, DiskNotReadyWhileReadingAsksToCorrectAndReadsAgain) {
  names({"A", "B"});
  const size_t before = fs.log.size();
  print();
  size_t first_read = 0;
  for (size_t i = before; i < fs.log.size() && first_read == 0; ++i)
    if (fs.log[i].rfind("read ", 0) == 0 && fs.log[i].find("PEOPLE.DTA") != std::string::npos)
      first_read = i - before + 1;
  ASSERT_NE(first_read, 0u);

  // fail_nth counts operations from this point, and a run with the same set-up makes the same
  // calls in the same order, so the failure lands on the first data read found above.
  fs.fail_nth(static_cast<int>(first_read), ERR_DISK_NOT_READY);
  // The x answers the retry question, and the run then reads the record again and prints both
  // labels in full.
  print(" x");  // ready, then the key of the retry question
  EXPECT_EQ(body(), pad("A ", 10) + "\r\n" + pad("B ", 10) + "\r\n");

  // With every data read failing, Esc at the retry question ends the run at the menu with all keys
  // used.
  fs.fail_matching(OP_READ, "PEOPLE.DTA", ERR_DISK_NOT_READY);
  con.type(" ");
  con.press(key::ESC);
  EXPECT_EQ(screen(print_run), LblScreen::Menu);
  EXPECT_TRUE(con.keys.empty());
}

TEST_F(RunTest, AFailedDiskRunLeavesAnEarlierFileWholeOrNoneAndSaysWhich) {
  // One record by number: no key is read while it prints, so the keys can answer the trap.
  names({"A", "B"});
  st.run.SELMODE = SelMode::One;
  st.run.SELRECNO = 2;
  struct Fault {
    // The label "B " padded to 10 plus \r\n is 12 bytes. Rooms of 0, 5 and 11 each fall short of
    // that.
    uint64_t room;   // bytes free: the output needs 12
    std::string op;  // or this step fails
    int number = ERR_DISK_FULL;
  } faults[] = {{0, ""},
                {5, ""},
                {11, ""},
                {1000, OP_SYNC},
                {1000, OP_REPLACE},
                {1000, OP_WRITE, ERR_DISK_NOT_READY}};
  for (const bool earlier : {true, false}) {
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::to_string(earlier) + " " + std::to_string(f.room) + " " + f.op);
      if (earlier)
        mem.put("/data/OUT.TXT", "earlier labels");
      else if (mem.exists("/data/OUT.TXT"))
        mem.remove("/data/OUT.TXT");
      const size_t files = mem.list("/data").size();
      // A write that runs out of room leaves its partial bytes, so a kept file must come from the
      // run not touching it.
      mem.torn_when_full = true;
      mem.set_free_bytes(f.room);
      if (!f.op.empty()) fs.fail_matching(f.op, "OUT.TXT", f.number);
      // The screen is cleared so that the row-25 check sees only this run's message.
      con.screen().fill(' ', 7);
      // "When printer is ready", the trap's message (Esc to the retry question), then ours.
      EXPECT_EQ(print(f.number == ERR_DISK_FULL ? "  " : " \x1b"), std::nullopt);
      // A disk-full fault takes one key for its message. A not-ready fault takes Esc at the retry
      // question.
      EXPECT_TRUE(on_row(25, earlier ? "C:OUT.TXT is left as it was" : "C:OUT.TXT was not written"))
          << con.row(25);
      // The injected faults are removed, so the checks and the next case work with normal file
      // operations.
      fs.clear();
      mem.set_free_bytes(1'000'000);
      // The file count before and after is equal, so no part-written file is left behind.
      EXPECT_EQ(mem.list("/data").size(), files);  // nothing begun is left behind
      if (earlier)
        EXPECT_EQ(file("/data/OUT.TXT"), "earlier labels");
      else
        EXPECT_FALSE(mem.exists("/data/OUT.TXT"));
    }
  }
  // With room the run replaces the earlier file.
  mem.put("/data/OUT.TXT", "earlier labels");
  const size_t files = mem.list("/data").size();
  EXPECT_EQ(print("  "), LblScreen::Menu);
  // With room, the earlier text is replaced whole by the single 12-byte label, and no extra file
  // appears.
  EXPECT_EQ(file("/data/OUT.TXT"), pad("B ", 10) + "\r\n");
  EXPECT_EQ(mem.list("/data").size(), files);
}

TEST_F(RunTest, FullDiskEndsAtTheMenu) {
  names({"A", "B"});
  mem.set_free_bytes(4);
  EXPECT_EQ(print(), std::nullopt);
  EXPECT_TRUE(on_row(25, "Sorry, the Data Disk is full, can't save"));
  EXPECT_EQ(beeps(), 1);
}

// A database of many windows' worth of records behind an index far from record order: record r
// holds NAME "N<r>" (indexed) and CITY, every 11th record is deleted, every 13th entry is a
// deleted one and every 97th points beyond the records. Returns the index order.
class ShuffledRunTest : public RunTest {
 protected:
  // The scratch file is opened only to learn how many records of this length fit in a
  // RecordWindow. Two windows plus 100 records make the reads cross into a third window.
  std::vector<int> shuffled_db() {
    // NOTE makes the records long, so that a window holds a few thousand of them.
    const FIELDTABLE ft = make_field_table(
        {{"NAME", TYPE_C, 8, 4}, {"CITY", TYPE_C, 8, 0}, {"NOTE", TYPE_C, 250, 0}});
    const auto scratch = mem.open("/data/PEOPLE.DTA", OpenMode::Create);
    const size_t window = RecordWindow(*scratch, static_cast<size_t>(ft.RECLEN), "").capacity();
    records_ = static_cast<int>(2 * window + 100);
    std::vector<std::vector<std::string>> recs;
    // The data file holds three records past records_, so the entries that name them point beyond
    // RECCOUNT.
    for (int r = 1; r <= records_ + 3; ++r)
      recs.push_back(
          {(r % 11 == 0 ? "~N" : "N") + std::to_string(r), r % 3 == 0 ? "BOSTON" : "DENVER", "X"});
    std::vector<int> order;
    for (int r = 1; r <= records_; ++r) order.push_back(r);
    // The fixed seed gives the same order on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (size_t e = 0; e < order.size(); ++e) {
      // Entries 5, 18, 31 and so on are made negative, which marks them as deleted. Entry 50, and
      // every 97th after it, is then overwritten with one of the three records past RECCOUNT, and
      // this overwrite wins where both rules apply.
      if (e % 13 == 5) order[e] = -order[e];
      if (e % 97 == 50) order[e] = records_ + 1 + static_cast<int>(e % 3);
    }
    make_db("PEOPLE", {{"NAME", TYPE_C, 8, 4}, {"CITY", TYPE_C, 8, 0}, {"NOTE", TYPE_C, 250, 0}},
            recs, order);
    open_files();
    ho.RECCOUNT = static_cast<float>(records_);
    sizes(1, 30, 1);
    layout({0, 1, 2});
    return order;
  }

  // What reading entry by entry prints: "<record> <name> <city>" for each entry in turn whose
  // record is live and passes keep.
  template <typename Keep>
  std::string expected(const std::vector<int>& order, Keep keep, int* count) {
    std::string out;
    *count = 0;
    for (const int n : order) {
      // Negative entries, entries past records_ and records whose number is a multiple of 11 print
      // nothing. Entry 22, for instance, is skipped.
      if (n < 1 || n > records_ || n % 11 == 0) continue;
      const std::string name = "N" + std::to_string(n), city = n % 3 == 0 ? "BOSTON" : "DENVER";
      if (!keep(name, city)) continue;
      out += pad(std::to_string(n) + " " + name + " " + city + " ", 30) + "\r\n";
      ++*count;
    }
    return out;
  }

  int records_ = 0;
};

TEST_F(ShuffledRunTest, LabelsComeInIndexOrderAcrossWindows) {
  const std::vector<int> order = shuffled_db();
  struct Case {
    std::string criteria;  // empty: every record
    bool (*keep)(const std::string& name, const std::string& city);
  };
  const Case cases[] = {
      {"", [](const std::string&, const std::string&) { return true; }},
      // Judged on the record: every live entry's record is read.
      {"CITY = BOSTON", [](const std::string&, const std::string& c) { return c == "BOSTON"; }},
      // Screened on the key first: only some records are read.
      {"NAME = N12",
       [](const std::string& n, const std::string&) { return n.rfind("N12", 0) == 0; }},
  };
  for (const Case& c : cases) {
    st.run.SELMODE = c.criteria.empty() ? SelMode::All : SelMode::Criteria;
    st.fmt.CRITERIA = c.criteria;
    // REINDEX is cleared before each run, so setting it is this run's doing.
    ho.REINDEX = false;
    int count = 0;
    const std::string want = expected(order, c.keep, &count);
    print();
    EXPECT_EQ(body(), want) << c.criteria;
    EXPECT_TRUE(count_shown(count)) << c.criteria;
    // The entries that point beyond the records were reached.
    EXPECT_TRUE(ho.REINDEX) << c.criteria;
  }
}

TEST_F(ShuffledRunTest, AFailedReadInALaterWindowIsRetriedToTheSameLabels) {
  shuffled_db();
  // Every run below replaces an earlier output file, so their operations come alike.
  print();
  // The second read of each file: the next window's entries, or its records.
  for (const std::string name : {"PEOPLE.IDX", "PEOPLE.DTA"}) {
    const size_t start = fs.log.size();
    print();
    const std::string clean = body();
    size_t nth = 0, seen = 0;
    for (size_t i = start; i < fs.log.size() && seen < 2; ++i)
      if (fs.log[i] == "read /data/" + name && ++seen == 2) nth = i - start + 1;
    ASSERT_NE(nth, 0u) << name;
    const auto reads = [&](size_t from) {
      return std::count(fs.log.begin() + static_cast<std::ptrdiff_t>(from), fs.log.end(),
                        "read /data/" + name);
    };
    const auto clean_reads = reads(start);

    const size_t failing = fs.log.size();
    fs.fail_nth(static_cast<int>(nth), ERR_DISK_NOT_READY);
    // Keys from the queue, which the polling between labels leaves alone: the ready box's, then
    // the retry question's.
    ui.kb.KEYQUEUE = "  ";
    screen(print_run);
    EXPECT_EQ(body(), clean) << name;
    // The failed read was made again (with those of its window before it).
    EXPECT_GT(reads(failing), clean_reads) << name;
    // The count line still shows the number of records in the clean output, one per \n.
    EXPECT_TRUE(count_shown(static_cast<int>(std::count(clean.begin(), clean.end(), '\n'))));
  }
}

}  // namespace
}  // namespace tc
