// The Find Records menu and Find a Record, driven headless; the search and the browse are
// replaced by recorders that keep the state each was started with.
#include "main/find.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/open.h"
#include "main/test_harness.h"

namespace tc {
namespace {

// What a search or browse was started with.
struct Started {
  // The defaults remain only where snapshot skips a field: field1 stays empty when no data file is
  // open, and every other member is overwritten on each call.
  BrowseMode mode = BrowseMode::Criteria;
  std::string criteria;
  bool FIRSTSEARCH = false;
  int64_t STARTENTRY = 0;
  RecordCursor cursor;
  bool FOUNDANY = false;
  int64_t LASTMATCH = 0;
  std::string title;
  std::string field1;  // the record in the buffer
};

// Find Records of database ADDRESS (42 records), reached through main menu row 3.
class FindTest : public TcMainTest {
 protected:
  // The handover fields are set before the database is made and opened. The four recorders are
  // then installed, and each one records a snapshot and returns whatever its on_ hook gives. With
  // no hook set, each browse ends at FindScreen, so by default control always comes back to the
  // find screen and then to the menu.
  FindTest() {
    // These are the values that SearchTransferTest expects to find in SUBFUNC for the menu choices
    // 3, 4, 5 and 6.
    ho.SUBF_SEARCH = {11, 12, 13, 14};
    // ANSWERCOLOR's value comes back as the attribute of the criteria text at row 24, which the
    // criteria-screen test checks.
    ho.STATUSCOLOR = 0x70;
    ho.ANSWERCOLOR = 0x2F;
    // Without ':' and '?': the find screen admits them itself.
    ho.PUNCTUATION = ".-'&/()#@!;$%*+=<>_^[]{}|`";
    // The FindRequest tests rely on this count of 42 records as the last index entry.
    // RecordRequestTest and RefusedRequestTest make the database again with their own counts.
    make_db("ADDRESS", 42);
    open_on_start("ADDRESS");
    st.find.run_search = [this](Ui&, MainState& s) {
      searches.push_back(snapshot(s));
      return on_search ? on_search(s) : BrowseEnd::FindScreen;
    };
    st.find.run_browse = [this](Ui&, MainState& s) {
      browses.push_back(snapshot(s));
      return on_browse ? on_browse(s) : BrowseEnd::FindScreen;
    };
    st.find.run_walk = [this](Ui&, MainState& s) {
      walks.push_back(snapshot(s));
      return on_walk ? on_walk(s) : BrowseEnd::FindScreen;
    };
    // The quick-scan recorder counts its calls and always returns Place::MainMenu. The two
    // QuickScan tests show that this return value alone does not leave the menu: only
    // leave_to_main_menu set by the scan does.
    st.find.run_quick_scan = [this](Ui&, MainState&) {
      ++quick_scans;
      return Place::MainMenu;
    };
  }

  // Takes the search state, the cursor, the screen title and field 1 of the buffered record at the
  // moment a recorder is called, so later changes by the code under test don't alter what was
  // recorded.
  static Started snapshot(MainState& s) {
    Started r;
    r.mode = s.search.mode;
    r.criteria = s.search.criteria;
    r.FIRSTSEARCH = s.search.FIRSTSEARCH;
    r.STARTENTRY = s.search.STARTENTRY;
    r.cursor = s.cursor;
    r.FOUNDANY = s.search.FOUNDANY;
    r.LASTMATCH = s.search.LASTMATCH;
    r.title = s.entry.SCREENTITLE;
    // The data file may be absent or closed when a recorder runs, so field 1 is read only if it is
    // open.
    if (s.dta && s.dta->is_open()) r.field1 = s.dta->field(1);
    return r;
  }

  // Find Records, Find a Record, the offered text cleared, then text and Enter.
  void find(const std::string& text) {
    // '3' picks Find Records on the main menu and '1' picks Find a Record. Ctrl-End matters most
    // for an empty text: without it, Enter alone would accept the offered text unchanged, as the
    // Research tests rely on.
    con.type("31");
    con.press(key::CTRL_END);
    con.type(text);
    con.press(key::ENTER);
  }

  // Each helper checks one fixed piece of text at its screen position. A screen counts as shown
  // only while that text is still there, so a screen drawn later over it must have replaced those
  // cells.
  bool find_menu_shown() { return shows(3, 35, "Find Records"); }
  bool criteria_screen_shown() { return shows(24, 2, "Find all the records where:"); }
  bool main_menu_shown() { return shows(25, 5, "Please make Selection"); }

  // One snapshot per call, in call order. A second entry in searches means the find screen ran the
  // search again after a Research ending.
  std::vector<Started> searches, browses, walks;
  // Optional per-test behaviour for the recorders. Each hook may change the state it is handed,
  // and it chooses how the search, browse or walk ended.
  std::function<BrowseEnd(MainState&)> on_search, on_browse, on_walk;
  int quick_scans = 0;
};

// Rows 1 to 25 of the expected screen, with row r held at index r - 1. On row 22 the exit box
// overlaps the bottom edge of the menu box.
const char* const kFindMenuScreen[25] = {
    "                                                                                ",
    "                             ╔════════════════════╗▄                            ",
    "                             ║    Find Records    ║█                            ",
    "                             ╚════════════════════╝█                            ",
    "                              ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                            ",
    "                   ╔════════════════════════════════════════╗▄                  ",
    "                   ║                                        ║█                  ",
    "                   ║    1 - Find a Record                   ║█                  ",
    "                   ║                                        ║█                  ",
    "                   ║    2 - Quick Scan Mode                 ║█                  ",
    "                   ║                                        ║█                  ",
    "                   ║                                        ║█                  ",
    "                   ║                                        ║█                  ",
    "                   ║    3 - Search and Replace              ║█                  ",
    "                   ║                                        ║█                  ",
    "                   ║    4 - Search and Delete               ║█                  ",
    "                   ║                                        ║█                  ",
    "                   ║    5 - Find duplicates in 1 database   ║█                  ",
    "                   ║                                        ║█                  ",
    "                   ║    6 - Find duplicates in 2 databases  ║█                  ",
    "                   ║                                        ║█                  ",
    "                   ╚══════════════════════════════════╔════════════════════╗▄   ",
    "                    ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ <Esc> to Main Menu ║█   ",
    "                                  Selection           ╚════════════════════╝█   ",
    "                                                       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ",
};

// Typing '3' alone leaves the menu waiting for a key, so the script runs out and the screen is
// compared while the menu is still up. The cursor waits one cell after "Selection", which takes
// columns 35 to 43.
TEST_F(FindTest, MenuScreenMatchesTheDrawingCellForCell) {
  con.type("3");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kFindMenuScreen[r - 1]) << "row " << r;
  EXPECT_EQ(con.screen().cursor, (Pos{24, 45}));
  EXPECT_TRUE(con.screen().cursor_visible);
}

// One or two cells are sampled for each screen element. Rows and columns are 1-based, as the
// shadow cell at (2,52), just right of the title box's corner at column 51, shows.
TEST_F(FindTest, MenuScreenColourRoles) {
  con.type("3");
  run();
  struct Case {
    int row, col, attr;
  } cases[] = {
      {6, 20, 0x4E},  {14, 61, 0x4E}, {22, 20, 0x4E},  // framed box
      {2, 30, 0x30},  {3, 35, 0x30},  {4, 51, 0x30},   // title box and title
      {8, 25, 0x4F},  {20, 58, 0x4F},                  // the lines
      {22, 55, 0x1B}, {23, 57, 0x1B}, {24, 76, 0x1B},  // exit box
      {24, 35, 0x1E}, {2, 52, 0x08},  {23, 21, 0x08},  // Selection, shadows
  };
  for (const auto& c : cases) EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

// A STARTENTRY and ADDMODE left from earlier work are set first, so the test shows that entering
// the menu resets both.
TEST_F(FindTest, MenuStartsAfreshOutOfAddingMode) {
  st.search.STARTENTRY = 9;
  st.entry.ADDMODE = true;
  con.type("3");
  run();
  EXPECT_TRUE(find_menu_shown());
  EXPECT_EQ(st.search.STARTENTRY, 1);
  EXPECT_FALSE(st.entry.ADDMODE);
  // Every screen that follows reads the files opened here.
  EXPECT_TRUE(st.dta && st.dta->is_open());
  EXPECT_TRUE(st.idx && st.idx->is_open());
}

class FindARecordKeyTest : public FindTest, public ::testing::WithParamInterface<const char*> {};

// Each key is typed after '3'. Counting 500 Hz tones finds exactly two, one for each menu choice,
// with no beep between them.
TEST_P(FindARecordKeyTest, OpensTheCriteriaScreen) {
  con.type(std::string("3") + GetParam());
  run();
  EXPECT_TRUE(criteria_screen_shown());
  EXPECT_EQ(beeps(), 0);
  int clicks = 0;
  for (const auto& t : con.tones) clicks += t.hz == 500;
  EXPECT_EQ(clicks, 2);  // the main menu's choice and this one
}

INSTANTIATE_TEST_SUITE_P(Keys, FindARecordKeyTest, ::testing::Values("1", "F", "f"));

class QuickScanKeyTest : public FindTest, public ::testing::WithParamInterface<const char*> {};

// The recorder returns MainMenu but leaves leave_to_main_menu unset, so the find menu is drawn
// again and the count shows that the scan ran once.
TEST_P(QuickScanKeyTest, RunsTheQuickScanAndDrawsTheMenuAgain) {
  con.type(std::string("3") + GetParam());
  run();
  EXPECT_EQ(quick_scans, 1);
  EXPECT_TRUE(find_menu_shown());
}

INSTANTIATE_TEST_SUITE_P(Keys, QuickScanKeyTest, ::testing::Values("2", "Q", "q"));

// The ADDREQ set by the scan is taken up by the main menu, so neither the request nor the find
// menu is left afterwards.
TEST_F(FindTest, QuickScanEndedByAltALeadsToAddNewRecords) {
  st.find.run_quick_scan = [](Ui&, MainState& s) {
    s.ADDREQ = true;
    s.scan.leave_to_main_menu = true;
    return Place::MainMenu;
  };
  con.type("32");
  run();
  EXPECT_FALSE(st.ADDREQ);  // taken up by the main menu
  EXPECT_FALSE(find_menu_shown());
}

TEST_F(FindTest, QuickScanAskingForTheMainMenuGetsIt) {
  st.find.run_quick_scan = [](Ui&, MainState& s) {
    s.scan.leave_to_main_menu = true;
    return Place::MainMenu;
  };
  con.type("32");
  run();
  EXPECT_TRUE(main_menu_shown());
}

// One menu key, the SUBFUNC value expected after the handover, and the message shown while
// transferring.
struct TransferCase {
  const char* key;
  int subfunc;
  const char* message;
};

class SearchTransferTest : public FindTest, public ::testing::WithParamInterface<TransferCase> {};

// SUBFUNC starts at 99, so the check proves the handover wrote it. The run ends with Transferred,
// and tc-srch is the program started.
TEST_P(SearchTransferTest, HandsOverToTheSearchProgramWithItsCode) {
  const TransferCase& c = GetParam();
  ho.SUBFUNC = 99;
  con.type(std::string("3") + c.key);
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-srch");
  EXPECT_EQ(ho.SUBFUNC, c.subfunc);
  const std::string msg = c.message;
  // The message is centred on row 11 at 38 - size / 2 + 2. For the 30-character "Transferring to
  // Search section" this gives 38 - 15 + 2 = column 25.
  EXPECT_TRUE(shows(11, 38 - static_cast<int>(msg.size()) / 2 + 2, msg));
  EXPECT_EQ(beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SearchTransferTest,
    ::testing::Values(TransferCase{"3", 11, "Transferring to Search section"},
                      TransferCase{"R", 11, "Transferring to Search section"},
                      TransferCase{"r", 11, "Transferring to Search section"},
                      TransferCase{"4", 12, "Transferring to Search section"},
                      TransferCase{"D", 12, "Transferring to Search section"},
                      TransferCase{"d", 12, "Transferring to Search section"},
                      TransferCase{"5", 13, "Transferring to Find duplicates section"},
                      TransferCase{"6", 14, "Transferring to Find duplicates section"}));

// With programs_present false, the check for tc-srch fails and an insert-disk message appears. Esc
// there gives up, and the program is looked for exactly once before the main menu returns.
TEST_F(FindTest, MissingSearchProgramGivenUpLeadsToTheMainMenu) {
  programs_present = false;
  con.type("35");
  con.press(key::ESC);  // at the insert-disk message
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(exists_checks, std::vector<std::string>{"tc-srch"});
  EXPECT_TRUE(main_menu_shown());
}

class FindMenuBeepTest : public FindTest, public ::testing::WithParamInterface<int> {};

// Keys outside the menu beep and redraw nothing.
TEST_P(FindMenuBeepTest, BeepsAndLeavesTheScreenAlone) {
  // The menu is followed by one stray key. The screen must still match the drawing cell for cell,
  // and no program check or quick scan may have taken place.
  con.type("3");
  con.press(GetParam());
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(exists_checks.empty());
  EXPECT_EQ(quick_scans, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kFindMenuScreen[r - 1]) << "row " << r;
}

// 'S' and 's' beep, although F, Q, R and D in either case pick choices in the key tests above.
// Enter, F1, Down and Alt-F are refused as well.
INSTANTIATE_TEST_SUITE_P(Keys, FindMenuBeepTest,
                         ::testing::Values('S', 's', '0', '7', 'x', ' ', key::ENTER, key::F1,
                                           key::DOWN, key::ALT_F));

TEST_F(FindTest, EscReturnsToTheMainMenu) {
  con.type("3");
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(main_menu_shown());
  EXPECT_EQ(beeps(), 0);
}

// With REINDEX set, the menu returns before drawing anything, drops FINDREQ and starts no walk.
// The main menu's Sort Index row at row 4, column 22, shows it came back.
TEST_F(FindTest, IndexToBeSortedReturnsAtOnceAndDropsAFindRequest) {
  ho.REINDEX = true;
  ho.FINDREQ = true;
  con.type("3");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_FALSE(ho.FINDREQ);
  EXPECT_TRUE(walks.empty());
  EXPECT_TRUE(main_menu_shown());
  EXPECT_EQ(con.text(4, 22, 13), "4) Sort Index");
}

// A record to add wins over a find request, which must not bring the menu back forever.
TEST_F(FindTest, AddRequestGoesOnToAddingAndDropsAFindRequest) {
  // No keys are typed, so only the two requests drive what the main menu does. FINDREQ must be
  // cleared here, or the find menu would be entered again on every return.
  ho.FINDREQ = true;
  st.ADDREQ = true;
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_FALSE(ho.FINDREQ);
  EXPECT_FALSE(st.ADDREQ);
  EXPECT_TRUE(walks.empty());
}

// The find key pressed while adding: the main menu goes straight to a walk through all records.
TEST_F(FindTest, FindRequestWalksAllRecordsFromTheLastEntry) {
  // The test starts in RecordNumber mode with STARTENTRY 9, which shows the walk resets both: the
  // mode becomes AllRecords, the cursor starts at the last entry (42), and STARTENTRY becomes 1.
  ho.FINDREQ = true;
  st.search.mode = BrowseMode::RecordNumber;
  st.search.STARTENTRY = 9;
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  ASSERT_EQ(walks.size(), 1u);
  EXPECT_TRUE(searches.empty());
  EXPECT_TRUE(browses.empty());
  EXPECT_EQ(walks[0].mode, BrowseMode::AllRecords);
  EXPECT_EQ(walks[0].cursor.entry, 42);
  EXPECT_EQ(walks[0].STARTENTRY, 1);  // so B stops short of entry 1
  EXPECT_FALSE(ho.FINDREQ);
  // The browse went back to the find screen: the menu starts again.
  EXPECT_TRUE(find_menu_shown());
  // The menu sets STARTENTRY back to 1 on entry, so it holds 1 again after the walk has come back.
  EXPECT_EQ(st.search.STARTENTRY, 1);
}

// The index is built as 42 entries, each the key PERS followed by an encoded pointer. Entries 41
// and 42 get negative pointers, and the walk begins at entry 40, the last one whose pointer is
// positive.
TEST_F(FindTest, FindRequestOverDeletedLastEntriesWalksFromTheLastLiveOne) {
  std::string idx;
  for (int n = 1; n <= 42; ++n)
    idx += "PERS" + encode_pointer(static_cast<float>(n >= 41 ? -n : n), SMALLPTRSIZE);
  mem.put("/data/ADDRESS.IDX", idx);
  ho.FINDREQ = true;
  run();
  ASSERT_EQ(walks.size(), 1u);
  EXPECT_EQ(walks[0].cursor.entry, 40);
  EXPECT_EQ(walks[0].STARTENTRY, 1);
}

// With an empty database there is nothing to walk: the request is dropped and no recorder is
// called.
TEST_F(FindTest, FindRequestWithoutRecordsWalksNothing) {
  make_db("ADDRESS", 0);
  ho.FINDREQ = true;
  run();
  EXPECT_TRUE(walks.empty());
  EXPECT_FALSE(ho.FINDREQ);
}

// A walk that ends with ADDREQ and MainMenu goes on to adding, just as the record-number view
// does.
TEST_F(FindTest, FindRequestBrowseEndedByAltAGoesOnToAdding) {
  ho.FINDREQ = true;
  on_walk = [](MainState& s) {
    s.ADDREQ = true;
    return BrowseEnd::MainMenu;
  };
  run();
  EXPECT_EQ(walks.size(), 1u);
  EXPECT_FALSE(st.ADDREQ);  // taken up by the main menu
  EXPECT_FALSE(find_menu_shown());
}

// Row 3 holds the data file name, and row 7 is the only field of the test table. The criteria
// window starts after the prompt, at column 30.
const char* const kCriteriaScreen[25] = {
    "                                  Find a Record                                 ",
    "                                                                                ",
    "                                  C:ADDRESS.DTA                                 ",
    "  ╔═══════════════════════╗▄                                                    ",
    "  ║  #  field name  len   ║█                                                    ",
    "  ╟───────────────────────╢█                                                    ",
    "  ║  1  NAME         10   ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ║                       ║█                                                    ",
    "  ╚════ PgUp and PgDn ════╝█                                                    ",
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                                                    ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    " Find all the records where: ALL............................................+   ",
    "                                                                                ",
};

// The criteria window runs from column 30 to column 76, which is 47 cells. Column 77 carries the
// '+' in its own attribute.
TEST_F(FindTest, CriteriaScreenMatchesTheDrawingCellForCell) {
  con.type("31");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kCriteriaScreen[r - 1]) << "row " << r;
  EXPECT_EQ(con.screen().cursor, (Pos{24, 30}));
  struct Case {
    int row, col, attr;
  } cases[] = {
      {1, 35, 0x1E},  {3, 35, 0x1E},                   // title, data file
      {4, 3, 0x1B},   {6, 15, 0x1B},  {17, 9, 0x1B},   // panel frame, separator, paging hint
      {5, 6, 0x1B},   {7, 6, 0x1F},   {7, 9, 0x1F},    // heading, a field
      {24, 2, 0x17},  {24, 30, 0x2F}, {24, 76, 0x2F},  // prompt, the text
      {24, 77, 0x1E},                                  // more text beyond the window
  };
  for (const auto& c : cases) EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

// Esc leaves LASTCRITERIA empty and starts neither a search nor a browse.
TEST_F(FindTest, EscAtTheCriteriaGoesBackToTheMenu) {
  con.type("31");
  con.press(key::ESC);
  run();
  EXPECT_TRUE(find_menu_shown());
  EXPECT_TRUE(searches.empty());
  EXPECT_TRUE(browses.empty());
  EXPECT_EQ(st.find.LASTCRITERIA, "");
}

// 260 characters are typed but only 250 are kept, and the keys beyond that are dropped. The 'x'
// dismisses the error about the criteria, so the screen comes back offering the kept text.
TEST_F(FindTest, CriteriaHoldUpTo250Characters) {
  find(std::string(260, 'A'));
  con.type("x");  // the message about the criteria
  run();
  EXPECT_EQ(st.find.LASTCRITERIA, std::string(250, 'A'));
  // Offered again, the first 47 in the window.
  EXPECT_TRUE(shows(24, 30, std::string(47, 'A')));
}

// The refused character beeps once and is left out, so the search gets the rest of the line as
// typed.
TEST_F(FindTest, CharactersOutsideTheCriteriaSetAreRefused) {
  find("NAME = \xB0X");  // a shade block
  run();
  EXPECT_EQ(beeps(), 1);
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].criteria, "NAME = X");
}

TEST_F(FindTest, AccentedLettersAreTyped) {
  find("NAME = Zo\x89 \x8F");  // Zoë Å
  run();
  EXPECT_EQ(beeps(), 0);
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].criteria, "NAME = Zo\x89 \x8F");
}

// Typing replaces the offered text from its first character.
TEST_F(FindTest, TypingOverTheOfferedText) {
  // The lowercase "all" over the offered "ALL" still counts as the all-records request, and it is
  // stored as typed.
  con.type("31all");
  con.press(key::ENTER);
  run();
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].mode, BrowseMode::AllRecords);
  EXPECT_EQ(st.find.LASTCRITERIA, "all");
}

// The typed request, the number of records in the database, and the record expected in the browse.
struct RecordCase {
  const char* typed;
  int records;
  int record;  // shown by its number
};

class RecordRequestTest : public FindTest, public ::testing::WithParamInterface<RecordCase> {};

// A request by number opens the browse in RecordNumber mode rather than starting a search. The
// cursor's entry is not known, since the record was reached by its number and not through the
// index.
TEST_P(RecordRequestTest, ShowsTheRecordInRecordNumberView) {
  const RecordCase& c = GetParam();
  make_db("ADDRESS", c.records);
  find(c.typed);
  run();
  ASSERT_EQ(browses.size(), 1u);
  EXPECT_TRUE(searches.empty());
  const Started& b = browses[0];
  EXPECT_EQ(b.mode, BrowseMode::RecordNumber);
  EXPECT_EQ(b.cursor.record, c.record);
  char person[16];
  // The expected field 1 is "PERSON", the record number modulo 100 in two digits, and two spaces:
  // 10 characters in all, so record 100 gives "PERSON00  ".
  std::snprintf(person, sizeof person, "PERSON%02d  ", c.record % 100);
  EXPECT_EQ(b.field1, person);
  EXPECT_FALSE(b.cursor.entry_known);
  EXPECT_FALSE(b.cursor.deleted);
  EXPECT_EQ(b.title, "Search by Record Number");
  EXPECT_EQ(st.find.LASTCRITERIA, c.typed);
  EXPECT_FALSE(st.find.FINDALL);
  // The browse went back to the find screen, which goes back to the menu.
  EXPECT_TRUE(find_menu_shown());
}

// LAST in either case means the last record, 42 of 42. '#' followed by a number, with or without a
// space between them, also asks for a record.
INSTANTIATE_TEST_SUITE_P(Requests, RecordRequestTest,
                         ::testing::Values(RecordCase{"25", 100, 25}, RecordCase{"100", 100, 100},
                                           RecordCase{"1", 100, 1}, RecordCase{"#7", 42, 7},
                                           RecordCase{"# 42", 42, 42}, RecordCase{"LAST", 42, 42},
                                           RecordCase{"last", 42, 42}));

// '~' is written over the first byte of record 7, at offset 11 * 6, with each record taken as 11
// bytes from the start of the file.
TEST_F(FindTest, DeletedRecordShownByItsNumberIsMarkedDeleted) {
  std::string dta = mem.get("/data/ADDRESS.DTA");
  dta[11 * 6] = '~';  // record 7
  mem.put("/data/ADDRESS.DTA", dta);
  find("7");
  run();
  ASSERT_EQ(browses.size(), 1u);
  EXPECT_TRUE(browses[0].cursor.deleted);
}

// The typed request, the number of records, and the message expected for it.
struct RefusedCase {
  const char* typed;
  int records;
  const char* message;
};

constexpr const char* kUnclear = "Search criteria are unclear. Must be a comparison or number.";
constexpr const char* kTwoFields = "Two fields with no operator between.";

class RefusedRequestTest : public FindTest, public ::testing::WithParamInterface<RefusedCase> {};

// A record number out of range is criteria: a bare number is no comparison, and "#" and a number
// are two operands.
TEST_P(RefusedRequestTest, IsCompiledAsCriteriaAndRefused) {
  const RefusedCase& c = GetParam();
  make_db("ADDRESS", c.records);
  find(c.typed);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  const std::string msg = std::string(" ") + c.message + "  Press any key";
  const int col = centre_col(static_cast<int>(msg.size()));
  EXPECT_TRUE(shows(25, col, msg));
  EXPECT_EQ(attr(25, col), 0x4E);
  EXPECT_TRUE(searches.empty());
  EXPECT_TRUE(browses.empty());
}

// 250 and 0 are outside 100 records, and "025" is refused even though record 25 exists. "NAME" is
// a field alone, LAST has no records, #101 and #0 are out of range, and the last case joins a '#'
// request to criteria.
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedRequestTest,
    ::testing::Values(RefusedCase{"250", 100, kUnclear}, RefusedCase{"0", 100, kUnclear},
                      RefusedCase{"025", 100, kUnclear}, RefusedCase{"NAME", 42, kUnclear},
                      RefusedCase{"LAST", 0, kTwoFields}, RefusedCase{"#101", 100, kTwoFields},
                      RefusedCase{"#0", 100, kTwoFields},
                      RefusedCase{"#7 AND NAME = X", 42, kTwoFields}));

// After the message is read, the criteria screen returns still offering NAME, and row 25 is blank
// again.
TEST_F(FindTest, CriteriaErrorKeepsTheTextForTheNextTry) {
  find("NAME");
  con.type("x");  // the message is read
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(criteria_screen_shown());
  EXPECT_TRUE(shows(24, 30, "NAME."));
  EXPECT_EQ(st.find.LASTCRITERIA, "NAME");
  EXPECT_EQ(row(25), std::string(80, ' '));
}

// An empty line starts nothing and stores an empty LASTCRITERIA, yet the next offer shows ALL.
TEST_F(FindTest, EmptyLineIsOfferedAsAllNextTime) {
  find("");
  con.type("x");
  run();
  EXPECT_TRUE(searches.empty());
  EXPECT_EQ(st.find.LASTCRITERIA, "");
  EXPECT_TRUE(shows(24, 30, "ALL."));
}

struct SearchCase {
  const char* typed;
  BrowseMode mode;
  const char* criteria;
};

class SearchRequestTest : public FindTest, public ::testing::WithParamInterface<SearchCase> {};

// Each search starts at entry 1 with FIRSTSEARCH set. LASTCRITERIA keeps the text with its outer
// spaces trimmed, and FINDALL is true only for ALL in any case.
TEST_P(SearchRequestTest, StartsTheSearchFromTheFirstEntry) {
  const SearchCase& c = GetParam();
  find(c.typed);
  run();
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_TRUE(browses.empty());
  const Started& s = searches[0];
  EXPECT_EQ(s.mode, c.mode);
  EXPECT_EQ(s.criteria, c.criteria);
  EXPECT_TRUE(s.FIRSTSEARCH);
  EXPECT_EQ(s.STARTENTRY, 1);
  EXPECT_EQ(s.title, "Search by Field Contents");
  EXPECT_EQ(st.find.LASTCRITERIA, c.criteria);
  EXPECT_EQ(st.find.FINDALL, c.mode == BrowseMode::AllRecords);
  EXPECT_EQ(beeps(), 0);
  EXPECT_TRUE(find_menu_shown());
}

// These cases cover quotes, a comma, a backslash, and the '?' and ':' that the screen admits
// although PUNCTUATION lacks them. "# > 40" is a comparison, so it runs as a search rather than a
// record request.
INSTANTIATE_TEST_SUITE_P(
    Requests, SearchRequestTest,
    ::testing::Values(
        SearchCase{"ALL", BrowseMode::AllRecords, "ALL"},
        SearchCase{"all", BrowseMode::AllRecords, "all"},
        SearchCase{"  aLl ", BrowseMode::AllRecords, "aLl"},
        SearchCase{"NAME = PERSON07", BrowseMode::Criteria, "NAME = PERSON07"},
        SearchCase{"  name is person07  ", BrowseMode::Criteria, "name is person07"},
        SearchCase{"NAME = \"PER,SON\\\"", BrowseMode::Criteria, "NAME = \"PER,SON\\\""},
        SearchCase{"NAME IS PERSON07?", BrowseMode::Criteria, "NAME IS PERSON07?"},
        SearchCase{"NAME:NAME CONTAINS SON", BrowseMode::Criteria, "NAME:NAME CONTAINS SON"},
        SearchCase{"# > 40", BrowseMode::Criteria, "# > 40"}));

// The recorder reads row 2 while the search runs. The 24-character title with 28 spaces on each
// side fills exactly 80 columns, which proves the screen was cleared and the title centred.
TEST_F(FindTest, SearchTitleIsOnTheClearedScreen) {
  std::string second_row;
  on_search = [&](MainState&) {
    second_row = row(2);
    return BrowseEnd::FindScreen;
  };
  find("ALL");
  run();
  const std::string title = "Search by Field Contents";
  EXPECT_EQ(second_row, std::string(28, ' ') + title + std::string(28, ' '));
  EXPECT_EQ(st.entry.SCREENTITLE, title);
}

// The first call sets STARTENTRY to 17 and returns Research. The find screen offers the same text,
// the extra Enter accepts it, and the second search starts at entry 17 with FIRSTSEARCH set again.
TEST_F(FindTest, ResearchStartsAgainWithTheSameTextFromWhereItStopped) {
  int calls = 0;
  on_search = [&](MainState& s) {
    s.search.STARTENTRY = 17;  // R pressed on entry 17
    return ++calls == 1 ? BrowseEnd::Research : BrowseEnd::FindScreen;
  };
  find("NAME = PERSON");
  con.press(key::ENTER);  // the same text, offered again
  run();
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[1].criteria, "NAME = PERSON");
  EXPECT_EQ(searches[1].STARTENTRY, 17);
  EXPECT_TRUE(searches[1].FIRSTSEARCH);
  EXPECT_TRUE(find_menu_shown());
}

// For ALL, the restart ignores the stored 17 and begins again at entry 1.
TEST_F(FindTest, ResearchForAllStartsAtTheFirstEntry) {
  on_search = [&](MainState& s) {
    s.search.STARTENTRY = 17;
    return searches.size() == 1 ? BrowseEnd::Research : BrowseEnd::FindScreen;
  };
  find("ALL");
  con.press(key::ENTER);
  run();
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[1].STARTENTRY, 1);
}

// In the record-number view, ADDREQ with a MainMenu ending leads on to adding, and the main menu
// clears the request.
TEST_F(FindTest, RecordNumberViewEndedByAltAGoesOnToAdding) {
  on_browse = [](MainState& s) {
    s.ADDREQ = true;
    return BrowseEnd::MainMenu;
  };
  find("5");
  run();
  EXPECT_EQ(browses.size(), 1u);
  EXPECT_FALSE(st.ADDREQ);  // taken up by the main menu
  EXPECT_FALSE(find_menu_shown());
}

// A search ending in the same way comes back to the find menu instead, and ADDREQ is cleared
// without adding.
TEST_F(FindTest, SearchEndedByAltAGoesBackToTheMenuWithoutAdding) {
  on_search = [](MainState& s) {
    s.ADDREQ = true;
    return BrowseEnd::MainMenu;
  };
  find("ALL");
  run();
  EXPECT_FALSE(st.ADDREQ);
  EXPECT_TRUE(find_menu_shown());
}

// REINDEX set during a search overrides the return to the find menu, and the main menu shows its
// Sort Index row.
TEST_F(FindTest, SearchEndedForARebuildGoesToTheMainMenu) {
  on_search = [this](MainState&) {
    ho.REINDEX = true;
    return BrowseEnd::MainMenu;
  };
  find("NAME = PERSON01");
  run();
  EXPECT_TRUE(main_menu_shown());
  EXPECT_EQ(con.text(4, 22, 13), "4) Sort Index");
}

// A field table of n character fields FIELD01..., field f of length f.
FIELDTABLE numbered_fields(int n) {
  // Starts from a one-field table, then overwrites NFIELDS and entries 1 to n. With n = 0, only
  // NFIELDS changes, and entry 1 stays in the table.
  FIELDTABLE ft = make_field_table({{"FIELD01", TYPE_C, 1}});
  ft.NFIELDS = static_cast<int16_t>(n);
  for (int f = 1; f <= n; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "FIELD%02d", f);
    ft.FNAME[f] = name;
    ft.FTYPE[f] = TYPE_C;
    ft.FLEN[f] = static_cast<int16_t>(f);
  }
  return ft;
}

class PanelTest : public FindTest {
 protected:
  // 23 fields make three pages of ten. Field 22's name is longer than the name column, and field
  // 23 has a four-digit length.
  PanelTest() {
    ho.FT = numbered_fields(23);
    ho.FT.FNAME[22] = "A LONGER NAME OF THE FIELD";
    ho.FT.FLEN[23] = 2999;
  }
};

TEST_F(PanelTest, PageOfFieldsCellForCell) {
  const std::string dta = "C:\\ACCOUNTS\\CUSTOMERS\\ARCHIVE\\1990\\ADDRESS.DTA";
  ho.DTAFILE = dta;
  CLEARSCREEN(ui);
  // The panel is drawn straight from offset 20, which shows fields 21 to 23. The long name is cut
  // to 12 characters, and the path of more than 30 characters is shown by its last 30.
  draw_field_list_panel(ui, ho.FT, ho.DTAFILE, 20);
  const std::vector<std::string> expected = {
      "  ╔═══════════════════════╗▄  ", "  ║  #  field name  len   ║█  ",
      "  ╟───────────────────────╢█  ", "  ║  21 FIELD21      21   ║█  ",
      "  ║  22 A LONGER NAM 22   ║█  ", "  ║  23 FIELD23      2999 ║█  ",
      "  ║                       ║█  ", "  ║                       ║█  ",
      "  ║                       ║█  ", "  ║                       ║█  ",
      "  ║                       ║█  ", "  ║                       ║█  ",
      "  ║                       ║█  ", "  ╚════ PgUp and PgDn ════╝█  ",
      "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ",
  };
  std::vector<std::string> rows;
  // The panel is read from rows 4 to 18, columns 1 to 30.
  for (int r = 4; r <= 18; ++r) rows.push_back(con.text(r, 1, 30));
  EXPECT_EQ(rows, expected);
  // The last 30 characters of the name, centred on row 3.
  EXPECT_EQ(row(3), std::string(25, ' ') + dta.substr(dta.size() - 30) + std::string(25, ' '));
}

// Typing "NAME" over the offered ALL, then paging.
TEST_F(PanelTest, PgDnPagesTheListWhileTyping) {
  // The keys are queued and find_a_record is called directly. It throws ScriptExhausted when they
  // run out, which leaves the screen to inspect. Two PgDn reach page 3, fields 21 to 23, with
  // blank rows below.
  con.type("NAME");
  con.press(key::PGDN);
  con.press(key::PGDN);
  EXPECT_THROW(find_a_record(ui, st), ScriptExhausted);
  EXPECT_TRUE(shows(7, 4, "  21 FIELD21      21"));
  EXPECT_TRUE(shows(10, 4, std::string(23, ' ')));
  EXPECT_TRUE(shows(16, 4, std::string(23, ' ')));
  EXPECT_EQ(beeps(), 0);
  // The editor goes on with the typed text, the cursor after it.
  EXPECT_TRUE(shows(24, 30, "NAME."));
  EXPECT_EQ(con.screen().cursor, (Pos{24, 34}));
}

TEST_F(PanelTest, PgDnOnTheLastPageBeepsAndPgUpGoesBack) {
  // Two PgDn reach page 3, the third PgDn beeps there, and PgUp returns to page 2, fields 11 to
  // 20.
  for (int k : {key::PGDN, key::PGDN, key::PGDN, key::PGUP}) con.press(k);
  EXPECT_THROW(find_a_record(ui, st), ScriptExhausted);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(shows(7, 4, "  11 FIELD11      11"));
  EXPECT_TRUE(shows(16, 4, "  20 FIELD20      20"));
}

TEST_F(PanelTest, PgUpOnTheFirstPageBeeps) {
  // On page 1, PgUp beeps and fields 1 to 10 stay shown.
  con.press(key::PGUP);
  EXPECT_THROW(find_a_record(ui, st), ScriptExhausted);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(shows(7, 4, "  1  FIELD01      1 "));
  EXPECT_TRUE(shows(16, 4, "  10 FIELD10      10"));
}

TEST(FieldPanelPages, TenFieldsAPage) {
  struct Case {
    int fields, pages;
  } cases[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}, {120, 12}};
  for (const auto& c : cases)
    EXPECT_EQ(field_panel_pages(numbered_fields(c.fields)), c.pages) << c.fields;
}

}  // namespace
}  // namespace tc
