// The Maintenance menu: its screen, its keys and the hand-over to TC-DEF, driven headless.
#include "main/maintenance.h"

#include <gtest/gtest.h>

#include "main/test_harness.h"

namespace tc {
namespace {

// The Maintenance menu of database ADDRESS, reached through main menu row 7.
class MaintenanceTest : public TcMainTest {
 protected:
  // SUBF_CHANGE gets a value the transfer test can recognise. ADDRESS with 42 records starts open,
  // so typing 7 goes from the main menu straight to this menu.
  MaintenanceTest() {
    ho.SUBF_CHANGE = 7;
    make_db("ADDRESS", 42);
    open_on_start("ADDRESS");
  }
  // Row 3, column 32 is where draw_maintenance_menu prints the title.
  bool menu_shown() { return shows(3, 32, "Maintenance Menu"); }
};

// The expected text of all 25 rows, 80 columns each, where entry r-1 is screen row r. Each box has
// its shadow to the right and below, and the exit box overlaps the bottom right of the framed box.
const char* const kMaintenanceScreen[25] = {
    "                                                                                ",
    "                          ╔════════════════════════╗▄                           ",
    "                          ║    Maintenance Menu    ║█                           ",
    "                          ╚════════════════════════╝█                           ",
    "                           ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                           ",
    "                   ╔══════════════════════════════════════╗▄                    ",
    "                   ║                                      ║█                    ",
    "                   ║  1 - Change database specs           ║█                    ",
    "                   ║        (Name, type, length,          ║█                    ",
    "                   ║         formulas, decimals,          ║█                    ",
    "                   ║         or paint screen)             ║█                    ",
    "                   ║                                      ║█                    ",
    "                   ║  2 - Quick label setup               ║█                    ",
    "                   ║                                      ║█                    ",
    "                   ║  3 - Macro key setup                 ║█                    ",
    "                   ║                                      ║█                    ",
    "                   ║  4 - Recalculate entire database     ║█                    ",
    "                   ║                                      ║█                    ",
    "                   ║  5 - Print database format           ║█                    ",
    "                   ║                                      ║█                    ",
    "                   ║                                      ║█                    ",
    "                   ╚══════════════════════════════════╔════════════════════╗▄   ",
    "                    ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀║ <Esc> to Main Menu ║█   ",
    "                                  Selection           ╚════════════════════╝█   ",
    "                                                       ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀   ",
};

// The script runs out while the menu waits for a key, so the screen is compared as it stands. The
// cursor sits at column 45, which is column 35 plus the ten characters of "Selection ".
TEST_F(MaintenanceTest, ScreenMatchesTheDrawingCellForCell) {
  con.type("7");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kMaintenanceScreen[r - 1]) << "row " << r;
  EXPECT_EQ(con.screen().cursor, (Pos{24, 45}));
  EXPECT_TRUE(con.screen().cursor_visible);
}

// Three cells for each colour the menu draws with (title box, framed box, menu lines, exit box),
// then the Selection prompt and two shadow cells, right of the title box and below the exit box.
TEST_F(MaintenanceTest, ScreenColourRoles) {
  con.type("7");
  run();
  struct Case {
    int row, col, attr;
  } cases[] = {
      {2, 27, 0x30},  {4, 52, 0x30},  {3, 32, 0x30},   // title box and title
      {6, 20, 0x4E},  {22, 20, 0x4E}, {14, 59, 0x4E},  // framed box
      {8, 23, 0x4F},  {11, 29, 0x4F}, {19, 47, 0x4F},  // the lines
      {22, 55, 0x1B}, {23, 57, 0x1B}, {24, 76, 0x1B},  // exit box
      {24, 35, 0x1E}, {2, 53, 0x08},  {25, 56, 0x08},  // Selection, shadows
  };
  for (const auto& c : cases) EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

// The main menu reaches row seven by its digit or by either case of the letter.
TEST_F(MaintenanceTest, MainMenuRowSevenByDigitOrLetter) {
  for (const char* k : {"7", "M", "m"}) {
    con.type(k);
    run();
    EXPECT_TRUE(menu_shown()) << k;
  }
}

// Runs the transfer test once for each key of row 1: its digit and both cases of its letter.
class ChangeDefinitionKeyTest : public MaintenanceTest,
                                public ::testing::WithParamInterface<char> {};

TEST_P(ChangeDefinitionKeyTest, TransfersToTheDefinitionProgramWithTheChangeCode) {
  // Preset to a value no code uses, so finding 7 afterwards shows change_definition copied
  // SUBF_CHANGE.
  ho.SUBFUNC = 99;
  con.type(std::string("7") + GetParam());
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-def");
  EXPECT_EQ(ho.SUBFUNC, 7);
  EXPECT_TRUE(ho.DBOPEN);  // TC-DEF changes the open database and comes back to it
  // The transfer message names the section passed to transfer, "Change Specs ".
  EXPECT_TRUE(shows(11, 22, "Transferring to Change Specs section"));
  // Nothing of the database stays open across the exec.
  EXPECT_FALSE(st.dta && st.dta->is_open());
  EXPECT_FALSE(st.idx && st.idx->is_open());
}

INSTANTIATE_TEST_SUITE_P(Keys, ChangeDefinitionKeyTest, ::testing::Values('1', 'C', 'c'));

// Keys that match no row: '7' is the main menu's key for this menu, '6' lies past the last entry,
// and the rest are letters, a space and special keys.
class MaintenanceBeepTest : public MaintenanceTest, public ::testing::WithParamInterface<int> {};

// Keys outside the table beep and redraw nothing.
TEST_P(MaintenanceBeepTest, BeepsAndLeavesTheScreenAlone) {
  con.type("7");
  con.press(GetParam());
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(beeps(), 1);
  // No program lookup happened, so no action ran.
  EXPECT_TRUE(exists_checks.empty());
  // The screen still matches the drawing because the inner loop continues without redrawing after
  // a beep.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kMaintenanceScreen[r - 1]) << "row " << r;
  EXPECT_EQ(con.screen().cursor, (Pos{24, 45}));
}

INSTANTIATE_TEST_SUITE_P(Keys, MaintenanceBeepTest,
                         ::testing::Values('7', '0', '6', 'x', 'S', ' ', key::ENTER, key::F1,
                                           key::ALT_C));

// Esc from the menu goes back to the main menu with no beep.
TEST_F(MaintenanceTest, EscReturnsToTheMainMenu) {
  con.type("7");
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(25, 5, "Please make Selection"));
  EXPECT_TRUE(shows(19, 4, "Database : ADDRESS"));
  EXPECT_EQ(beeps(), 0);
  // The menu is there again after a beep.
  con.type("7x");
  con.press(key::ESC);
  run();
  EXPECT_TRUE(shows(25, 5, "Please make Selection"));
}

// With programs_present false the lookup of tc-def fails and the insert-disk message waits. Esc
// there makes transfer return, and change_definition's MainMenu result ends this menu after a
// single lookup.
TEST_F(MaintenanceTest, MissingDefinitionProgramGivenUpLeadsToTheMainMenu) {
  programs_present = false;
  con.type("7c");
  con.press(key::ESC);  // at the insert-disk message
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(exists_checks, std::vector<std::string>{"tc-def"});
  EXPECT_FALSE(ho.DBOPEN);
  EXPECT_TRUE(shows(25, 5, "Please make Selection"));
}

// A space at the message retries the lookup, so a second check is recorded. Once the program is
// present, the same keys end in the transfer.
TEST_F(MaintenanceTest, MissingDefinitionProgramRetriedOnAnyOtherKey) {
  programs_present = false;
  con.type("7c ");
  run();
  EXPECT_EQ(exists_checks, (std::vector<std::string>{"tc-def", "tc-def"}));
  programs_present = true;
  con.type("7c ");
  EXPECT_EQ(run(), Ending::Transferred);
}

}  // namespace
}  // namespace tc
