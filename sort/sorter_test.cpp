// TC-SORT's screens driven headless: the field list, the questions, failures and the way back.
#include "sort/sorter.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/convert.h"
#include "sort/sort_test_db.h"
#include "tests/fakes/headless_console.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {
namespace {

using sorttest::demo_file;

struct Started {
  std::string exe;
  HANDOVER h;
  std::string transfer_row;  // row 11 at the moment of the start: the transfer box's text
};

// How a run ended: keys ran out mid-dialogue, a return program started, or EndSorter was thrown.
enum class Ending { ScriptRanOut, Started, GaveUp };

class SorterTest : public ::testing::Test {
 protected:
  // The demo database goes into mem, and faulty wraps mem for fault injection. ui reads keys from
  // con and files through faulty. mem must be declared before h, since h's initializer uses it.
  SorterTest() : h(sorttest::demo_in(mem)), faulty(mem), ui(h, con, faulty) {
    // Distinct colours let attr() tell which role painted a cell.
    h.LABELCOLOR = 0x17;
    h.VALUECOLOR = 0x1E;
    h.MENUCOLOR = 0x1F;
    h.FRAMECOLOR = 0x1B;
    h.SHADOWCOLOR = 0x10;
    h.PROMPTCOLOR = 0x30;
    h.BOXCOLOR = 0x3F;
    h.NOTICECOLOR = 0x4F;
    h.ANSWERCOLOR = 0x70;
    // REINDEX starts true so the tests can see whether a sort cleared it.
    h.REINDEX = true;
    h.FILLCHAR = ' ';
    // The first present_after existence checks fail; after that the program is found.
    st.program_exists = [this](const std::string&) { return present_after-- <= 0; };
    st.start_program = [this](const HANDOVER& ho, const std::string& exe) {
      // Row 11 is captured now, while the transfer box is still on screen.
      started = Started{exe, ho, con.row(11)};
    };
    con.idle_limit = 5;  // half a second of idle polling ends a run
  }

  // Each call runs the whole program again over the same st and screen, so a test can continue
  // with more keys. started holds only if start_program was called.
  Ending run() {
    try {
      run_sorter(ui, st);
    } catch (const ScriptExhausted&) {
      return Ending::ScriptRanOut;
    } catch (const EndSorter&) {
      return Ending::GaveUp;
    }
    return started ? Ending::Started : Ending::ScriptRanOut;
  }

  std::string trimmed_row(int r) {
    std::string t = con.row(r);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  uint8_t attr(int r, int c) { return con.screen().at({r, c}).attr; }
  void expect_files_unchanged() {
    EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), demo_file(".IDX"));
    EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), demo_file(".SRT"));
  }

  MemFileSystem mem;
  HANDOVER h;
  FaultyFiles faulty;
  HeadlessConsole con;
  Ui ui;
  SorterState st;
  int present_after = 0;  // how many existence checks fail first
  std::optional<Started> started;
};

TEST_F(SorterTest, ShowsTheFieldListInPages) {
  // With no keys, the run stops at the field question with the first page drawn.
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(trimmed_row(1), std::string(33, ' ') + "Sort the Index");
  EXPECT_EQ(trimmed_row(3), std::string(34, ' ') + "C:ADDRESS.DTA");
  EXPECT_EQ(con.text(5, 7, 22), "# field name  type len");
  EXPECT_EQ(con.text(7, 5, 24), "  1 NAME          C   20");
  EXPECT_EQ(con.text(13, 5, 24), "  7 BIRTHDAY      D    8");
  EXPECT_EQ(con.text(16, 5, 24), " 10 INTEREST      F    8");
  EXPECT_EQ(con.text(17, 9, 15), " PgUp and PgDn ");
  EXPECT_EQ(con.text(10, 34, 35), "Sort on which field number (1-11)? ");
  EXPECT_EQ(con.text(5, 34, 18), "Database : ADDRESS");
  EXPECT_EQ(con.text(7, 34, 18), "Last Sort: NAME /A");
  EXPECT_EQ(attr(7, 9), h.MENUCOLOR);
  EXPECT_EQ(attr(4, 3), h.FRAMECOLOR);

  // st.page stays 2 after this run, so the next run starts on page 2.
  con.press(key::PGDN);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(con.text(7, 5, 24), " 11 TOWN          T   15");
  EXPECT_EQ(con.text(8, 4, 26), std::string(26, ' '));
  EXPECT_EQ(con.bells, 0);

  // On the last page PgDn beeps (the one bell), then PgUp goes back to page 1.
  con.press(key::PGDN);  // no page after the last
  con.press(key::PGUP);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(con.text(7, 5, 24), "  1 NAME          C   20");
  EXPECT_EQ(con.bells, 1);
}

TEST_F(SorterTest, InvalidNumbersBeepThenTheSortHandsOver) {
  // "0", "12" (past 11 fields) and an empty entry each beep. 9 is accepted, and lower-case d
  // chooses descending.
  con.type("0\r12\r\r9\rd");
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_EQ(con.bells, 3);
  EXPECT_EQ(started->exe, "tc-main");
  EXPECT_FALSE(started->h.REINDEX);
  EXPECT_EQ(started->h.RECCOUNT, 40);
  EXPECT_EQ(started->h.LASTSORTFIELD, 9);
  EXPECT_EQ(started->h.LASTSORTDIR, 0);
  // The sort writes the field and direction, 9 and 0, to the SRT file.
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "9,0\r\n");
  EXPECT_NE(mem.get("/data/ADDRESS.IDX"), demo_file(".IDX"));
  EXPECT_NE(started->transfer_row.find("Transferring to Main Menu"), std::string::npos);
}

TEST_F(SorterTest, EnterAtTheDirectionMeansAscendingAndOtherKeysBeep) {
  // x beeps, then Enter accepts the default ascending. Sorting on field 1 ascending reproduces the
  // demo index, whose last sort was NAME /A.
  con.type("1\rx\r");
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_EQ(con.bells, 1);
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "1,1\r\n");
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), demo_file(".IDX"));
}

TEST_F(SorterTest, EscAtEitherQuestionReturnsWithNothingChanged) {
  // The two scripts are Esc at the field question, and field 3 followed by Esc at the direction
  // question.
  for (const char* keys : {"\x1b", "3\r\x1b"}) {
    started.reset();
    con.type(keys);
    ASSERT_EQ(run(), Ending::Started) << keys;
    EXPECT_EQ(started->exe, "tc-main");
    // Nothing was sorted: REINDEX and LASTSORTFIELD come back as received.
    EXPECT_TRUE(started->h.REINDEX);
    EXPECT_EQ(started->h.LASTSORTFIELD, 1);
    expect_files_unchanged();
  }
}

// The sort rewrites the index: not while another session has the database open.
TEST_F(SorterTest, AnotherSessionsDatabaseIsNotSorted) {
  // Another session holds the lock file, so may_change fails.
  mem.hold_elsewhere("/data/ADDRESS.LCK");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_NE(con.row(25).find("ADDRESS is open in another session: it cannot be changed"),
            std::string::npos)
      << con.row(25);
  // Any key, and back without a question asked.
  con.type(" ");
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_EQ(started->exe, "tc-main");
  EXPECT_TRUE(started->h.REINDEX);
  expect_files_unchanged();
}

// The field table received may not describe the data half way through a definition change: the
// files stay as they are for TC-MAIN to settle.
TEST_F(SorterTest, AnUnfinishedDefinitionChangeIsNotSorted) {
  // A converted header beside the original marks a definition change left half done.
  mem.put(converted_header_path("/data/ADDRESS.HDR"), "new header");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_NE(con.row(25).find("ADDRESS has an unfinished definition change: not sorted"),
            std::string::npos)
      << con.row(25);
  con.type(" ");
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_EQ(started->exe, "tc-main");
  expect_files_unchanged();
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), demo_file(".DTA"));
  EXPECT_EQ(mem.get(converted_header_path("/data/ADDRESS.HDR")), "new header");
}

TEST_F(SorterTest, TheLockOfTheProgramThatStartedItIsTakenOver) {
  SessionLock main;  // the program that started this one
  // The starting program owns the lock and passes it on; the sorter's take then yields Owner too.
  ASSERT_EQ(main.take(faulty, "/data/ADDRESS.HDR"), Access::Owner);
  main.pass_on(true);
  con.type("3\rA");
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_EQ(st.lock.access(), Access::Owner);
  EXPECT_FALSE(started->h.REINDEX);
}

TEST_F(SorterTest, GoesBackToTheLabelProgram) {
  h.RETURNPROG = "TC-LBL.EXE";
  con.type("\x1b");
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_EQ(started->exe, "tc-lbl");
  EXPECT_NE(started->transfer_row.find("Transferring to Mailing Labels section"),
            std::string::npos);
}

TEST(ReturnProgram, OnlyTheTwoCallersAreStarted) {
  EXPECT_EQ(return_program("TC-MAIN.EXE"), "tc-main");
  EXPECT_EQ(return_program("TC-LBL.EXE"), "tc-lbl");
  EXPECT_EQ(return_program("tc-lbl.exe"), "tc-lbl");
  EXPECT_EQ(return_program(""), "tc-main");
  // A path in RETURNPROG never reaches start_program.
  EXPECT_EQ(return_program("../../bin/sh"), "tc-main");
}

TEST_F(SorterTest, AFullDiskShowsItsMessageAndReturnsWithNothingChanged) {
  // Ten free bytes make the sort fail with the disk-full error.
  mem.set_free_bytes(10);
  con.type("1\rD");
  ASSERT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(trimmed_row(12),
            std::string(13, ' ') + " Sorry, the disk is full. Can't save  Press any key");
  EXPECT_EQ(attr(12, 14), h.NOTICECOLOR);
  EXPECT_EQ(con.bells, 1);
  expect_files_unchanged();

  // The same answers are given again, then x dismisses the disk-full screen and the program
  // returns.
  con.type("1\rDx");
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_TRUE(started->h.REINDEX);
  EXPECT_EQ(started->h.LASTSORTFIELD, 1);
  expect_files_unchanged();
}

TEST_F(SorterTest, OtherFailuresNameTheirNumber) {
  // Reads of the data file fail with a device error, which the message shows by its number.
  faulty.fail_matching(OP_READ, "ADDRESS.DTA", ERR_DEVICE_IO);
  con.type("1\rA");
  ASSERT_EQ(run(), Ending::ScriptRanOut);
  const std::string text = " Error 57 has occurred while sorting  Press any key";
  EXPECT_EQ(con.text(25, centre_col(static_cast<int>(text.size())), static_cast<int>(text.size())),
            text);
  con.type("1\rAx");
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_TRUE(started->h.REINDEX);
  expect_files_unchanged();
}

TEST_F(SorterTest, TooManyRecordsForTheIndexSize) {
  struct Row {
    int16_t ptrsize;
    const char* text;
  };
  for (const Row& r : {Row{SMALLPTRSIZE, " Over 32767 records: change index size to Large"},
                       Row{LARGEPTRSIZE, " Too many records to index"}}) {
    h.FT.IDXPTRSIZE = r.ptrsize;
    // No key: the message stays on the screen while it waits.
    EXPECT_THROW(show_sort_failure(ui, TcError(ERR_OVERFLOW, OP_INDEX_POINTER)), ScriptExhausted);
    const std::string full = r.text + h.MSGSUFFIX;
    EXPECT_EQ(
        con.text(25, centre_col(static_cast<int>(full.size())), static_cast<int>(full.size())),
        full);
  }
}

TEST_F(SorterTest, ShowsProgressWhileSorting) {
  draw_sort_screen(ui, st);
  ASSERT_TRUE(sort_database(ui, {3, true}));
  // The last progress update reads 40 of 40 for the demo's 40 records, followed by blanks.
  EXPECT_EQ(con.text(15, 34, 29), "Sorting record 40 of 40      ");
  EXPECT_GT(con.presents, 0);
}

TEST_F(SorterTest, AMissingReturnProgramAsksForItsDisk) {
  // The first existence check fails: Esc skips the questions, and the return finds no program,
  // beeps and asks for the disk.
  present_after = 1;
  con.type("\x1b");
  ASSERT_EQ(run(), Ending::ScriptRanOut);
  const std::string text = "Please insert the disk with TC-MAIN program  Press any key";
  EXPECT_EQ(
      trimmed_row(25),
      std::string(static_cast<size_t>(centre_col(static_cast<int>(text.size())) - 1), ' ') + text);
  EXPECT_EQ(con.bells, 1);

  present_after = 1;
  // Esc again skips the questions; x at the disk prompt retries, and the second check succeeds.
  con.type(
      "\x1b"
      "x");  // any key tries again
  ASSERT_EQ(run(), Ending::Started);
  EXPECT_EQ(started->exe, "tc-main");

  started.reset();
  present_after = 1;
  // The second Esc answers the disk prompt, so the program gives up with EndSorter and nothing is
  // started.
  con.type("\x1b\x1b");
  EXPECT_EQ(run(), Ending::GaveUp);
  EXPECT_FALSE(started);
}

TEST_F(SorterTest, WithoutAnOpenDatabaseGoesStraightBack) {
  h.DBOPEN = false;
  ASSERT_EQ(run(), Ending::Started);
  // A single present means no sort screen is drawn before the return.
  EXPECT_EQ(con.presents, 1);
  expect_files_unchanged();
}

}  // namespace
}  // namespace tc
