// The shared transfer and quit dialog: what closes when, retries, and which keys confirm.
#include "ui/program-flow.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/errors.h"
#include "common/handover_io.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/screen_checks.h"
#include "tests/fakes/test_handover.h"
#include "ui/keys.h"

namespace tc {
namespace {

class ProgramFlowTest : public ::testing::Test {
 protected:
  ProgramFlowTest() : ui(ho, con, fs) {
    set_test_constants(ho);
    con.idle_limit = 5;
    // Records each look. It fails while present_after is positive and counts it down, so a value
    // of 2 gives two failures and then a find.
    seams.program_exists = [this](const std::string& exe) {
      checked.push_back(exe);
      return present_after-- <= 0;
    };
    seams.start_program = [this](const HANDOVER&, const std::string& exe) {
      started.push_back(exe);
      // Captures the box text and the cursor at the moment of starting, which is after the box is
      // drawn. 28 is the length of the test's text.
      box_text = con.text(screen.row + 1, screen.text_col, 28);
      cursor = con.screen().cursor;
    };
    seams.close_files = [this] { ++closes; };
    screen.text = "Transferring to Sort section";
    screen.row = 11;
    screen.col = 20;
    screen.width = 40;
    screen.text_col = 25;
    screen.box_colour = ho.FRAMECOLOR;
    screen.text_colour = ho.MENUCOLOR;
  }

  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem fs;
  Ui ui;
  ProgramSeams seams;
  TransferScreen screen;
  int present_after = 0;  // program_exists fails this many times first
  int closes = 0;
  std::vector<std::string> checked, started;
  std::string box_text;  // the box text at the start
  Pos cursor{};
};

TEST_F(ProgramFlowTest, StartsTheProgramFileWithTheFilesClosedAndTheBoxShown) {
  screen.park_cursor = false;
  EXPECT_TRUE(start_next_program(ui, seams, screen, "TC-SORT.EXE"));
  EXPECT_EQ(started, std::vector<std::string>{"tc-sort"});
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(box_text, "Transferring to Sort section");
  // Row 11 + 1 = 12 and column 25 + 28 = 53: the print leaves the cursor right after the text when
  // it is not parked.
  EXPECT_EQ(cursor, (Pos{12, 53}));  // left after the text
}

TEST_F(ProgramFlowTest, AParkedCursorWaitsAtTheTopLeft) {
  EXPECT_TRUE(start_next_program(ui, seams, screen, "TC-SORT"));
  EXPECT_EQ(cursor, (Pos{1, 1}));
}

TEST_F(ProgramFlowTest, AMissingProgramAsksForItsDiskOnTheMessageRowAndKeepsTheFilesOpen) {
  // The first look fails, and no key is scripted, so the fake console throws while the disk
  // message waits for one. That proves the message was shown and the files were never closed.
  present_after = 1;
  screen.message_row = 24;
  EXPECT_THROW(start_next_program(ui, seams, screen, "TC-SORT.EXE"), ScriptExhausted);
  EXPECT_TRUE(con.row(24).find("Please insert the disk with TC-SORT.EXE program  Press any key") !=
              std::string::npos)
      << con.row(24);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(error_beeps(con), 1);
}

TEST_F(ProgramFlowTest, EscGivesUpAndAnotherKeyTriesAgainAfterBeforeRetry) {
  // 'x' runs before_retry and brings a second failed look. Esc then gives up. present_after has
  // reached 0 by then, so the next call finds the program at once.
  present_after = 2;
  int retries = 0;
  con.press('x');
  con.press(key::ESC);
  EXPECT_FALSE(start_next_program(ui, seams, screen, "TC-MAIN", [&] { ++retries; }));
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(checked.size(), 2u);
  EXPECT_TRUE(started.empty());

  // The third look finds it.
  EXPECT_TRUE(start_next_program(ui, seams, screen, "TC-MAIN", [&] { ++retries; }));
  // Found at the first look, so before_retry is not called again.
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(started, std::vector<std::string>{"tc-main"});
}

TEST_F(ProgramFlowTest, AProgramThatWillNotStartCountsAsMissing) {
  // A start that throws is handled like a missing program: one beep, the disk message, and Esc
  // gives up.
  seams.start_program = [](const HANDOVER&, const std::string& exe) {
    throw TcError(ERR_PATH_ACCESS, OP_START_PROGRAM, exe);
  };
  con.press(key::ESC);
  EXPECT_FALSE(start_next_program(ui, seams, screen, "TC-MAIN"));
  EXPECT_EQ(error_beeps(con), 1);
}

TEST(ProgramFile, DropsTheExtensionAndLowerCases) {
  EXPECT_EQ(program_file("TC-SORT.EXE"), "tc-sort");
  EXPECT_EQ(program_file("TC-RPT"), "tc-rpt");
  EXPECT_EQ(program_file("tc-main"), "tc-main");
}

struct QuitCase {
  int key;
  bool one_is_yes;
  bool quits;
};

class QuitDialogTest : public ProgramFlowTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitDialogTest, ConfirmingClosesTheFilesAndSaysFarewell) {
  // Each case scripts one key. A confirmed quit must close the files exactly once and leave the
  // farewell on row 12; a declined one leaves the dialog as drawn, with Y shown.
  const QuitCase c = GetParam();
  con.press(c.key);
  EXPECT_EQ(quit_confirmed(ui, seams, c.one_is_yes), c.quits);
  EXPECT_EQ(closes, c.quits ? 1 : 0);
  if (c.quits)
    EXPECT_TRUE(screen_shows(con, 12, 1, "Tallycrafter normal termination."));
  else
    EXPECT_TRUE(screen_shows(con, 6, 21, "Are you sure you want to Quit (Y/N)? Y"));
}

// '1' confirms only with one_is_yes. N and Esc decline even when one_is_yes is set.
INSTANTIATE_TEST_SUITE_P(Keys, QuitDialogTest,
                         ::testing::Values(QuitCase{'Y', false, true}, QuitCase{'y', false, true},
                                           QuitCase{key::ENTER, false, true},
                                           QuitCase{'1', true, true}, QuitCase{'1', false, false},
                                           QuitCase{'N', true, false},
                                           QuitCase{key::ESC, true, false}));

}  // namespace
}  // namespace tc
