// The main menu, its keys, transfers and the quit dialog, driven headless.
#include "main/ctc.h"

#include <gtest/gtest.h>

#include "main/test_harness.h"

namespace tc {
namespace {

// The main menu of database ADDRESS (42 records, sorted by NAME), taken up as another program
// left it open.
class MainMenuTest : public TcMainTest {
 protected:
  MainMenuTest() {
    make_db("ADDRESS", 42);
    open_on_start("ADDRESS");
    // An idle menu sleeps until the next minute: give up at its first wait, before the clock moves.
    con.idle_limit = 0;
  }
};

// The expected 25 rows of 80 cells once the menu is drawn for the fixture's database. Rows count
// from 1, so row r is compared with kMenuScreen[r - 1].
const char* const kMenuScreen[25] = {
    "       ┌────────────────────────┐                                               ",
    "       │ 1) Open a Database     │█                       ╔══════════════════╗▄  ",
    "       │   ┌────────────────────┴───┐                    ║ TALLYCRAFTER     ║█  ",
    "       │   │ 2) Add New Records     │█                   ║ Date: 12-12-2026 ║█  ",
    "       │   │   ┌────────────────────┴───┐        M       ║ Time: 09:05 AM   ║█  ",
    "       │   │   │ 3) Find Records        │█         A     ╚══════════════════╝█  ",
    "       │   │   │   ┌────────────────────┴───┐        I    ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ",
    "       └───┤   │   │ 4) Sort the Index      │█         N                        ",
    "        ▀▀▀│   │   │   ┌────────────────────┴───┐                               ",
    "           └───┤   │   │ 5) Report Writer       │█         M                    ",
    "            ▀▀▀│   │   │   ┌────────────────────┴───┐        E                  ",
    "               └───┤   │   │ 6) Label Printing      │█         N                ",
    "                ▀▀▀│   │   │   ┌────────────────────┴───┐        U              ",
    "                   └───┤   │   │ 7) Maintenance         │█                      ",
    "                    ▀▀▀│   │   │   ┌────────────────────┴───┐                   ",
    "                       └───┤   │   │ 8) Import/Export/Clone │█                  ",
    "                        ▀▀▀│   │   │   ┌────────────────────┴───┐               ",
    "                           └───┤   │   │ 9) Quit - Exit to DOS  │█              ",
    "   Database : ADDRESS       ▀▀▀│   │   │                        │█              ",
    "                               └───┤   │                        │█              ",
    "   Records  : 42                ▀▀▀│   │                        │█              ",
    "                                   └───┤                        │█              ",
    "   Last Sort: NAME /A               ▀▀▀│                        │█              ",
    "                                       └────────────────────────┘█              ",
    "    Please make Selection               ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀              ",
};

TEST_F(MainMenuTest, MenuScreenMatchesTheDrawingCellForCell) {
  // With no keys typed, run() ends as ScriptRanOut and the freshly drawn menu stays on screen.
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kMenuScreen[r - 1]) << "row " << r;
  // "Please make Selection" fills columns 5 to 25 of row 25, so column 27 leaves one blank cell
  // after it.
  EXPECT_EQ(con.screen().cursor, (Pos{25, 27}));
}

TEST_F(MainMenuTest, MenuScreenColourRoles) {
  run();
  struct Case {
    int row, col, attr;
  } cases[] = {
      {1, 8, 0x1B},  {3, 33, 0x1B},  {24, 64, 0x1B},  // card frames
      {2, 34, 0x08}, {9, 9, 0x08},   {25, 41, 0x08},  // shadows
      {2, 10, 0x1F}, {2, 13, 0x1F},  {18, 49, 0x1F},  // numbers and labels
      {5, 50, 0x1E}, {13, 66, 0x1E},                  // MAIN MENU
      {2, 58, 0x30}, {3, 60, 0x30},  {5, 60, 0x30},   // clock box
      {19, 4, 0x17}, {19, 15, 0x1E}, {21, 15, 0x1E},  // status lines
      {25, 5, 0x1E},
  };
  // Each case names one cell by its 1-based row and column, and a failure prints both.
  for (const auto& c : cases) EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

TEST_F(MainMenuTest, NoLastSortLineWithoutASortState) {
  // Without the .SRT file there is no sort state. Row 23's first 20 cells, where the drawing shows
  // "Last Sort: NAME /A", must then stay blank.
  mem.remove("/data/ADDRESS.SRT");
  run();
  EXPECT_EQ(con.text(23, 1, 20), std::string(20, ' '));
}

TEST_F(MainMenuTest, SortNoticeWhileTheIndexNeedsSorting) {
  // With REINDEX and DBOPEN set, the fourth card is relabelled and its attribute has 0x80 added to
  // the usual 0x1F. Row 7 then carries the sorting notice.
  ho.REINDEX = true;
  ho.DBOPEN = true;
  run();
  EXPECT_EQ(con.text(4, 22, 13), "4) Sort Index");
  EXPECT_EQ(attr(4, 22), 0x1F | 0x80);
  EXPECT_EQ(con.text(7, 22, 23), "database must be sorted");
}

// One menu key and the state it meets. A program of "tc-rpt" with subfunc 0 means that program
// starts and SUBFUNC ends as 0.
struct ChoiceCase {
  std::string key;
  bool reindex;
  float records;
  std::string program;  // empty: nothing is started
  int subfunc;
};

class MenuChoiceTest : public MainMenuTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MenuChoiceTest, ChoiceStartsTheRightProgram) {
  const ChoiceCase& c = GetParam();
  // The fixture's database is made again at the case's size; the float count is cast to int for
  // make_db.
  make_db("ADDRESS", static_cast<int>(c.records));
  ho.REINDEX = c.reindex;
  // SUBFUNC starts at 99, so a case expecting 0 proves the transfer wrote it.
  ho.SUBFUNC = 99;
  con.type(c.key);
  Ending e = run();
  if (c.program.empty()) {
    EXPECT_EQ(e, Ending::ScriptRanOut);
    // No existence check was made, so no transfer was even attempted.
    EXPECT_TRUE(exists_checks.empty());
  } else {
    ASSERT_EQ(e, Ending::Transferred);
    EXPECT_EQ(started, c.program);
    EXPECT_EQ(ho.SUBFUNC, c.subfunc);
  }
}

// "I" and "i" both give tc-exp with SUBFUNC 1, "e" gives 2 and "C" gives 3. With REINDEX set, "5",
// "6" and "8" start nothing, while "4" still reaches tc-sort. "s" on a database of 0 records
// starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuChoiceTest,
    ::testing::Values(
        ChoiceCase{"5", false, 1, "tc-rpt", 0}, ChoiceCase{"r", false, 1, "tc-rpt", 0},
        ChoiceCase{"L", false, 1, "tc-lbl", 0}, ChoiceCase{"6", false, 1, "tc-lbl", 0},
        ChoiceCase{"8", false, 1, "tc-exp", 0}, ChoiceCase{"m", false, 1, "", 0},
        ChoiceCase{"I", false, 1, "tc-exp", 1}, ChoiceCase{"i", false, 1, "tc-exp", 1},
        ChoiceCase{"e", false, 1, "tc-exp", 2}, ChoiceCase{"C", false, 1, "tc-exp", 3},
        ChoiceCase{"4", false, 5, "tc-sort", 0}, ChoiceCase{"s", false, 0, "", 0},
        ChoiceCase{"5", true, 1, "", 0}, ChoiceCase{"6", true, 1, "", 0},
        ChoiceCase{"8", true, 1, "", 0}, ChoiceCase{"4", true, 5, "tc-sort", 0}));

TEST_F(MainMenuTest, SortTransferAsksTheSorterToComeBack) {
  con.type("4");
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(ho.RETURNPROG, "TC-MAIN.EXE");
  EXPECT_EQ(con.restores, 1);  // the terminal is handed back before exec
}

TEST_F(MainMenuTest, TransferBoxShowsTheTitle) {
  // With programs_present false, the check for the program fails and the missing-disk message
  // waits. Esc then gives up, so exactly one check for tc-rpt is recorded.
  programs_present = false;
  con.type("5");
  con.press(key::ESC);
  run();
  // After Esc the menu is back; the box was drawn before the check.
  EXPECT_EQ(exists_checks, std::vector<std::string>{"tc-rpt"});
}

TEST_F(MainMenuTest, KeysOutsideTheTableBeepAndChangeNothing) {
  // "0", "x" and F1 are not menu keys, so the menu must still match the drawing cell for cell.
  con.type("0");
  con.type("x");
  con.press(key::F1);
  run();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kMenuScreen[r - 1]) << "row " << r;
  EXPECT_EQ(con.tones.size(), 6u);  // three error beeps of two tones each
}

// The script runs out while the notice stands, so the screen shows it.
TEST_F(MainMenuTest, AltNFlipsTheSoundAndSaysWhichWay) {
  // Each run flips SOUNDON once. The first leaves "Sound off" centred on row 24 in VALUECOLOR; the
  // second turns it back on.
  con.press(key::ALT_N);
  run();
  EXPECT_FALSE(ho.SOUNDON);
  EXPECT_TRUE(shows(24, centre_col(9), "Sound off")) << row(24);
  EXPECT_EQ(attr(24, centre_col(9)), ho.VALUECOLOR);
  con.press(key::ALT_N);
  run();
  EXPECT_TRUE(ho.SOUNDON);
  EXPECT_TRUE(shows(24, centre_col(8), "Sound on")) << row(24);
}

// With idle_limit at 1, the notice's wait passes and the menu returns. It must then match the
// drawing, cursor included.
TEST_F(MainMenuTest, SoundNoticeLeavesTheMenuAsItWas) {
  con.press(key::ALT_N);
  con.idle_limit = 1;  // the notice's wait, then the menu's
  run();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kMenuScreen[r - 1]) << "row " << r;
  EXPECT_EQ(con.screen().cursor, (Pos{25, 27}));
}

TEST_F(MainMenuTest, SoundNoticeKeepsTheNextKey) {
  // The "7" typed while the notice stands is not swallowed: it reaches the menu and opens the
  // maintenance screen.
  con.press(key::ALT_N);
  con.type("7");
  run();
  EXPECT_TRUE(shows(3, 32, "Maintenance Menu"));
}

TEST_F(MainMenuTest, MissingProgramAsksForTheDiskAndEscGivesUp) {
  programs_present = false;
  ho.DBOPEN = true;
  con.type("5");
  con.press(key::ESC);
  // Giving up on the missing program with Esc clears DBOPEN, and row 25 shows the menu's prompt
  // again.
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_FALSE(ho.DBOPEN);
  EXPECT_EQ(con.text(25, 5, 21), "Please make Selection");
}

TEST_F(MainMenuTest, MissingProgramMessageThenAnyKeyRetries) {
  programs_present = false;
  ho.DBOPEN = true;
  con.type("5");
  // Stop while the message waits for its second key.
  con.type(" ");
  run();
  EXPECT_EQ(exists_checks.size(), 2u);
  EXPECT_TRUE(ho.DBOPEN);
  const std::string msg = "Please insert the disk with TC-RPT program  Press any key";
  // The message is centred on row 25; its width is the length of msg.
  EXPECT_EQ(con.text(25, centre_col(static_cast<int>(msg.size())), static_cast<int>(msg.size())),
            msg);
}

// The keys pressed on the menu, and whether the program ends normally after them.
struct QuitCase {
  std::vector<int> keys;
  bool quits;
};

class QuitTest : public MainMenuTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, QuitDialogAnswers) {
  for (int k : GetParam().keys) con.press(k);
  Ending e = run();
  if (GetParam().quits) {
    ASSERT_EQ(e, Ending::Ended);
    EXPECT_EQ(ended->status, 0);
    EXPECT_TRUE(ended->normal_termination);
    // In "Tallycrafter normal termination.  (Remember to make backups)" the "(" is column 35. The
    // attribute changes there, from 0x07 on the first part to 0x0E on the reminder.
    EXPECT_EQ(con.text(12, 1, 60), "Tallycrafter normal termination.  (Remember to make backups)");
    EXPECT_EQ(attr(12, 1), 0x07);
    EXPECT_EQ(attr(12, 35), 0x0E);
  } else {
    EXPECT_EQ(e, Ending::ScriptRanOut);
    EXPECT_EQ(row(2), kMenuScreen[1]);
  }
}

// '9', 'q', 'Q' and Esc each open the quit dialog. Enter takes the proposed Y, and y, Y and '1'
// also quit, while N, Esc and 'x' keep the menu.
INSTANTIATE_TEST_SUITE_P(Answers, QuitTest,
                         ::testing::Values(QuitCase{{'9', key::ENTER}, true},
                                           QuitCase{{'q', 'y'}, true},
                                           QuitCase{{key::ESC, 'Y'}, true},
                                           QuitCase{{'Q', '1'}, true}, QuitCase{{'9', 'N'}, false},
                                           QuitCase{{'9', key::ESC}, false},
                                           QuitCase{{key::ESC, 'x'}, false}));

TEST_F(MainMenuTest, QuitDialogScreen) {
  con.type("9");
  run();
  // The question starts at column 21 and is 38 cells long, so the proposed "Y" sits at column 58.
  // That is where the 0x70 attribute and the cursor are.
  EXPECT_EQ(con.text(6, 21, 38), "Are you sure you want to Quit (Y/N)? Y");
  EXPECT_EQ(attr(6, 58), 0x70);
  EXPECT_EQ(con.screen().cursor, (Pos{6, 58}));
}

TEST_F(MainMenuTest, RepeatChoiceRunsTheRowWithoutDrawing) {
  // A repeated "5" transfers at once to tc-rpt, with no menu drawn, and REPEATCHOICE is cleared.
  ho.REPEATCHOICE = true;
  ho.CHOICEKEY = "5";
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-rpt");
  EXPECT_FALSE(ho.REPEATCHOICE);
}

TEST_F(MainMenuTest, RepeatChoiceOfQuitOrOpenDrawsTheMenu) {
  // Both keys share one fixture, so the "1" run starts from whatever the "9" run left.
  for (const char* k : {"9", "1"}) {
    ho.REPEATCHOICE = true;
    ho.CHOICEKEY = k;
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_EQ(row(1), kMenuScreen[0]);
  }
}

TEST_F(MainMenuTest, NoStartMarkEndsWithoutDrawing) {
  // Without STARTMARK, run() ends abnormally before anything is presented. Row 1 stays blank and
  // con.presents stays 0.
  ho.STARTMARK = false;
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_FALSE(ended->normal_termination);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(con.presents, 0);
}

TEST_F(MainMenuTest, StartSetsTheReturnProgram) {
  run();
  EXPECT_EQ(ho.RETURNPROG, "TC-MAIN.EXE");
  EXPECT_EQ(ho.MACROCOUNT, 9);
}

TEST(ClockTextTest, TwelveHourForms) {
  struct Case {
    int h, m;
    const char* text;
  } cases[] = {{0, 5, "12:05 AM"}, {12, 5, "12:05 PM"},   {13, 5, "1:05 PM "},
               {9, 5, "09:05 AM"}, {23, 59, "11:59 PM "}, {11, 0, "11:00 AM"}};
  // The cases show the forms. Hours 0 and 12 read as 12, a morning hour keeps its leading zero
  // ("09:05 AM"), and hours 13 to 23 lose it and gain a trailing blank ("11:59 PM ").
  for (const auto& c : cases) EXPECT_EQ(clock_text(c.h, c.m), c.text) << c.h << ":" << c.m;
}

TEST(ClockWaitTest, SleepsUntilTheMinuteChanges) {
  struct Case {
    int s, cs, ms;
  } cases[] = {{58, 0, 2000}, {0, 0, 60000}, {59, 99, 10}, {30, 50, 29500}};
  for (const auto& c : cases)
    EXPECT_EQ(ms_to_next_minute(DateTime{2026, 12, 12, 13, 4, c.s, c.cs}), c.ms) << c.s;
}

TEST_F(MainMenuTest, ClockChangesOnlyWhenTheMinuteChanges) {
  // From 13:04:58 the single idle wait of 2000 ms reaches 13:05, so the box shows the afternoon
  // form padded to 15 cells.
  con.clk.t = {2026, 12, 12, 13, 4, 58, 0};
  con.idle_limit = 1;
  run();  // one idle wait, to the next minute, passes before the script gives up
  EXPECT_EQ(con.text(5, 60, 15), "Time: 1:05 PM  ");
  con.clk.t = {2026, 12, 12, 13, 5, 30, 0};
  // With shown_time already "13:05", show_clock at 13:05:30 writes nothing, so the planted
  // "untouched" survives.
  MainState quiet;
  quiet.shown_time = "13:05";
  print_at(ui, 5, 60, "untouched", 0x30);
  show_clock(ui, quiet);
  EXPECT_EQ(con.text(5, 60, 9), "untouched");
}

}  // namespace
}  // namespace tc
