// TC-DEF's start, the leave menu, the hand-over to TC-MAIN and the error handler, driven headless.
#include <utility>

#include "common/errors.h"
#include "define/test_harness.h"

namespace tc {
namespace {

// An 80-column row with texts placed at their columns.
std::string line(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string s(80, ' ');
  for (const auto& [col, text] : parts) s.replace(static_cast<size_t>(col - 1), text.size(), text);
  return s;
}

// Each test builds a database or a new definition, scripts its keys on `con`, then `run()` drives
// TC-DEF until it hands over, ends, or runs out of keys; `row`, `attr` and `shows` read the screen
// it left behind.
class StartTest : public DefTest {
 protected:
  // ADDRESS with two fields and three records, handed over to change.
  void open_address() {
    make_db("ADDRESS", {{"NAME", TYPE_C, 10, 4}, {"CITY", TYPE_C, 12, 0}},
            {{"SMITH", "BOSTON"}, {"JONES", "DENVER"}, {"BROWN", "AUSTIN"}});
    change_existing("ADDRESS", 3);
  }
  // The first `n` calls of program_exists fail with error `number`; later ones find TC-MAIN.
  void fail_program_check(int n, int number) {
    // Every call is recorded in `exists_checks`; the thrown TcError reaches `run_definition`,
    // which passes its number to `definition_error`, so these tests reach the handler from inside
    // the hand-over.
    st.program_exists = [this, n, number](const std::string& exe) {
      exists_checks.push_back(exe);
      if (static_cast<int>(exists_checks.size()) <= n) throw TcError(number, "exists", exe);
      return true;
    };
  }
};

TEST_F(StartTest, WithoutStartMarkTheProgramEndsAtOnce) {
  // `run_definition` throws EndDefinition{0} before it sets SNOWCHECK or draws anything, so the
  // status is 0, the screen stays blank and SNOWCHECK keeps its 0.
  ho.STARTMARK = false;
  define_new("MYDB");
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(ended->status, 0);
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_TRUE(exists_checks.empty());
  EXPECT_EQ(ho.SNOWCHECK, 0);
}

TEST_F(StartTest, DefiningStartsEmptyWhateverTheTableHeld) {
  // The ADDRESS table is loaded first so the test shows that Defining drops it; only IDXPTRSIZE 2
  // and the slot rows are set afresh.
  open_address();
  ho.FT.SCREENTEXT[0] = "OLD TEXT";
  ho.FT.IDXPTRSIZE = 4;
  define_new("MYDB");
  run();
  EXPECT_EQ(ho.SNOWCHECK, 1);
  EXPECT_EQ(ho.FT.NFIELDS, 0);
  EXPECT_EQ(ho.FT.FNAME[1], "");
  EXPECT_EQ(ho.FT.FLEN[2], 0);
  EXPECT_EQ(ho.FT.SCREENTEXT[0], "");
  EXPECT_EQ(ho.FT.IDXPTRSIZE, 2);
  EXPECT_EQ(ho.RECCOUNT, 0);
  // Slot rows repeat every 20 fields: field 21 gets (21 - 1) % 20 + 3 = 3 and field 40 gets (40 -
  // 1) % 20 + 3 = 22.
  EXPECT_EQ(ho.FT.FROW[21], 3);
  EXPECT_EQ(ho.FT.FROW[40], 22);
  EXPECT_EQ(ho.FT.FCOL[40], 1);
  EXPECT_EQ(row(1), line({{33, "Defining Fields"}}));
  EXPECT_EQ(row(2), line({{1, "File: MYDB"}, {25, "Record Length: 0"}}));
  EXPECT_EQ(row(5), line({{5, "Enter NAME for Field"}}));
}

TEST_F(StartTest, ChangingGoesStraightToTheMenu) {
  open_address();
  run();
  EXPECT_EQ(ho.SNOWCHECK, 1);
  EXPECT_EQ(st.mode, DefMode::Changing);
  // On the first Changing start the entry lengths are copied from the table: NAME 10 and CITY 12
  // as `make_db` gave them.
  EXPECT_TRUE(st.entry_taken);
  EXPECT_EQ(st.ENTRYLEN[1], 10);
  EXPECT_EQ(st.ENTRYLEN[2], 12);
  EXPECT_EQ(st.ENTRYRECLEN, 23);
  EXPECT_EQ(row(1), line({{33, "Changing Fields"}}));
  EXPECT_TRUE(shows(25, 2, "<S>ave  <C>hange  <P>aint"));
}

TEST_F(StartTest, LeaveMenuWhileDefining) {
  define_new("MYDB");
  // Esc at field 1's name leaves `define_fields` with no field at all, which opens the leave menu.
  con.press(key::ESC);
  run();
  EXPECT_EQ(row(12), line({{5,
                            "Press <Esc> to MAIN MENU or <Enter> to resume or <Spacebar> to "
                            "start over"}}));
  EXPECT_EQ(attr(12, 5), 0x17);
  EXPECT_EQ(attr(12, 11), 0x1E);
  for (int r : {1, 4, 11, 13, 25}) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

TEST_F(StartTest, LeaveMenuWhileChangingHasNoStartingOver) {
  open_address();
  con.press(key::ESC);
  // In Changing mode the space is not a choice of the leave menu, so it only beeps; the count of 1
  // shows no other beep was made.
  con.type(" ");
  run();
  EXPECT_EQ(row(12), line({{18, "Press <Esc> to MAIN MENU or <Enter> to resume "}}));
  EXPECT_EQ(beeps(), 1);
}

TEST_F(StartTest, EscInTheLeaveMenuHandsOverWithoutSaving) {
  define_new("MYDB");
  // CREATEREQ is set beforehand so that its being false afterwards proves `leave_without_saving`
  // cleared it.
  ho.CREATEREQ = true;
  con.press(key::ESC);
  con.press(key::ESC);
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-main");
  EXPECT_EQ(exists_checks, std::vector<std::string>{"tc-main"});
  EXPECT_FALSE(handed.CREATEREQ);
  EXPECT_TRUE(handed.HDRCHANGED);
  std::string top = std::string(24, ' ') + "╔";
  for (int i = 0; i < 30; ++i) top += "═";
  EXPECT_EQ(row(11), top + "╗▄" + std::string(23, ' '));
  EXPECT_EQ(row(12),
            std::string(24, ' ') + "║  Transferring to Main Menu   ║█" + std::string(23, ' '));
  EXPECT_EQ(attr(12, 28), 0x1B);
  EXPECT_EQ(attr(11, 25), 0x1B);
  // Leaving without saving writes no header file for the new database.
  EXPECT_FALSE(mem.exists("/data/MYDB.HDR"));
}

TEST_F(StartTest, LeavingAChangedDefinitionPutsTheEntryLengthsBack) {
  open_address();
  // C, field 1, Enter; Enter keeps the name, Enter keeps type C, 15 is the new length and 9 the
  // index length; a C field asks no decimals.
  con.type("C1\r\r\r15\r9\r");  // NAME 10 -> 15, index 4 -> 9
  con.press(key::ESC);
  con.press(key::ESC);
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(handed.FT.FLEN[1], 10);
  EXPECT_EQ(handed.FT.FIDXLEN[1], 9);
  EXPECT_EQ(handed.FT.RECLEN, 23);
  // ADDRESS holds records and the index length 9 differs from the 4 it had on entry, so
  // `restore_entry_lengths` asks for a reindex.
  EXPECT_TRUE(handed.REINDEX);
  EXPECT_FALSE(handed.CREATEREQ);
  EXPECT_TRUE(handed.HDRCHANGED);
}

TEST_F(StartTest, AnIndexLongerThanTheLengthPutBackIsCutToIt) {
  open_address();
  con.type("C1\r\r\r15\r12\r");  // index 12 fits the new 15, not the old 10
  con.press(key::ESC);
  con.press(key::ESC);
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(handed.FT.FLEN[1], 10);
  // 12 was accepted against the length 15, then cut to the 10 put back, since an index part may
  // not exceed its field.
  EXPECT_EQ(handed.FT.FIDXLEN[1], 10);
  EXPECT_EQ(handed.FT.IDXENTRYLEN, 12);
  EXPECT_TRUE(handed.REINDEX);
}

TEST_F(StartTest, EnterInTheLeaveMenuReturnsToTheList) {
  define_new("MYDB");
  // Each field is named Fn, typed C with length 1, and Enter takes the offered index length; field
  // 22's empty name ends the list.
  for (int f = 1; f <= 21; ++f) con.type("F" + std::to_string(f) + "\rC1\r\r");
  con.type("\r");
  con.press(key::ESC);
  // x is not a choice and beeps; Enter resumes on the page that was showing, page 2 with field 21
  // on its first row.
  con.type("x\r");
  run();
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(st.LISTPAGE, 2);
  EXPECT_TRUE(shows(4, 2, "21 F21"));
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
  EXPECT_EQ(ho.FT.NFIELDS, 21);
}

TEST_F(StartTest, SpaceInTheLeaveMenuStartsTheDefinitionOver) {
  define_new("MYDB");
  con.type("A\rC5\r\r\r");
  con.press(key::ESC);
  // The space throws RestartDefinition, and `run_definition` starts Defining again from an empty
  // table.
  con.type(" ");
  run();
  EXPECT_EQ(ho.FT.NFIELDS, 0);
  EXPECT_EQ(ho.FT.FNAME[1], "");
  EXPECT_EQ(row(4), line({{3, "1"}, {5, "............"}}));
  EXPECT_EQ(row(5), line({{5, "Enter NAME for Field"}}));
}

TEST_F(StartTest, ResumingWithoutAFieldStartsAtTheFirstAgain) {
  define_new("MYDB");
  con.press(key::ESC);
  // Enter returns from the leave menu into `define_fields`, which, with still no field, asks for
  // field 1 again.
  con.type("\rA\rC5\r\r\r");
  run();
  EXPECT_EQ(ho.FT.NFIELDS, 1);
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
}

TEST_F(StartTest, MissingMainProgramAsksForItsDisk) {
  open_address();
  // With no main program the hand-over's prompt replaces the leave menu, so row 12 is blank.
  programs_present = false;
  con.press(key::ESC);
  con.press(key::ESC);
  run();
  EXPECT_EQ(row(25), line({{12, "Please insert the disk with TC-MAIN program  Press any key"}}));
  EXPECT_EQ(attr(25, 12), 0x1E);
  EXPECT_EQ(row(12), std::string(80, ' '));
  EXPECT_EQ(beeps(), 1);
}

TEST_F(StartTest, EscAtTheMissingMainProgramEndsTheProgram) {
  open_address();
  programs_present = false;
  for (int i = 0; i < 3; ++i) con.press(key::ESC);
  EXPECT_EQ(run(), Ending::Ended);
  // A third Esc at the disk prompt makes `start_next_program` return false, and
  // `hand_over_to_main` ends with status 1.
  EXPECT_EQ(ended->status, 1);
}

TEST_F(StartTest, AnotherKeyTriesTheMainProgramAgainAskingToOpen) {
  open_address();
  st.program_exists = [this](const std::string& exe) {
    exists_checks.push_back(exe);
    // The first check fails and the second finds TC-MAIN, so the retry's callback sets CREATEREQ
    // true although leaving had cleared it.
    return exists_checks.size() > 1;
  };
  con.press(key::ESC);
  con.press(key::ESC);
  con.type("x");
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(exists_checks.size(), 2u);
  EXPECT_TRUE(handed.CREATEREQ);
  EXPECT_TRUE(handed.HDRCHANGED);
}

TEST_F(StartTest, AMainProgramThatWillNotStartCountsAsMissing) {
  open_address();
  int starts = 0;
  st.start_program = [this, &starts](const HANDOVER& h, const std::string& exe) {
    // The first start fails with a TcError and is handled like a missing program: one beep, then x
    // tries again.
    if (++starts == 1) throw TcError(ERR_PATH_ACCESS, "exec", exe);
    handed = h;
    throw Transferred{exe};
  };
  con.press(key::ESC);
  con.press(key::ESC);
  con.type("x");
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(beeps(), 1);
}

// The error handler: a failure reaching the top of TC-DEF while it hands over after Esc, Esc.
struct ErrorCase {
  // The error thrown by the first program check.
  int number;
  // The column where the centred message starts.
  int col;
  std::string message;
};

class ErrorMessageTest : public StartTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorMessageTest, TheHandlerShowsItsMessageOnRow25) {
  open_address();
  // Only the first check fails; after the message is answered the next check finds TC-MAIN.
  fail_program_check(1, GetParam().number);
  con.press(key::ESC);
  con.press(key::ESC);
  run();
  EXPECT_EQ(row(25), line({{GetParam().col, GetParam().message}}));
  EXPECT_EQ(attr(25, GetParam().col), 0x4E);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorMessageTest,
    ::testing::Values(ErrorCase{ERR_DISK_FULL, 16,
                                "Sorry, the disk is full. Can't save  Press any key"},
                      ErrorCase{ERR_PATH_NOT_FOUND, 22, "Bad PATH name at startup  Press any key"},
                      ErrorCase{ERR_PERMISSION, 10,
                                " Program error has occurred. Error 70 at line 8  Press any key"}));

struct ErrorOutcome {
  int number;
  // The key that answers the handler's message.
  int key;
  bool createreq;
  bool listreq;
  // Disk full and program errors beep once; the PATH branch shows its message without a beep.
  int beeps;
};

class ErrorOutcomeTest : public StartTest, public ::testing::WithParamInterface<ErrorOutcome> {};

TEST_P(ErrorOutcomeTest, AfterTheMessageTheProgramHandsOver) {
  open_address();
  ho.LISTREQ = true;
  // CREATEREQ starts opposite to the expected value, so the result can only come from the handler.
  ho.CREATEREQ = !GetParam().createreq;
  fail_program_check(1, GetParam().number);
  con.press(key::ESC);
  con.press(key::ESC);
  // After a program error, Esc makes the handler hand over with CREATEREQ set; any other key
  // returns from the handler.
  con.press(GetParam().key);
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(handed.CREATEREQ, GetParam().createreq);
  EXPECT_EQ(handed.LISTREQ, GetParam().listreq);
  EXPECT_TRUE(handed.HDRCHANGED);
  EXPECT_EQ(beeps(), GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(Errors, ErrorOutcomeTest,
                         ::testing::Values(ErrorOutcome{ERR_DISK_FULL, 'x', true, true, 1},
                                           ErrorOutcome{ERR_PATH_NOT_FOUND, 'x', false, false, 0},
                                           ErrorOutcome{ERR_PERMISSION, key::ESC, true, true, 1}));

TEST_F(StartTest, AnyOtherKeyAfterAProgramErrorStartsChangingAgain) {
  open_address();
  fail_program_check(1, ERR_PERMISSION);
  con.type("C1\r\r\r15\r\r");  // NAME 10 -> 15
  con.press(key::ESC);
  con.press(key::ESC);
  con.type("x");
  run();
  // The handler returns, `work` runs `start_changing` again, and since the entry lengths were
  // already taken it puts NAME's 10 back over the 15 just entered.
  EXPECT_EQ(ho.FT.FLEN[1], 10);
  EXPECT_EQ(row(1), line({{33, "Changing Fields"}}));
  EXPECT_TRUE(shows(4, 38, " 10"));
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
}

TEST_F(StartTest, AnyOtherKeyAfterAProgramErrorStartsDefiningAfresh) {
  define_new("MYDB");
  fail_program_check(1, ERR_PERMISSION);
  con.type("A\rC5\r\r\r");
  con.press(key::ESC);
  con.press(key::ESC);
  con.type("x");
  run();
  // The restart goes through `start_defining`, which empties the table and asks for field 1.
  EXPECT_EQ(ho.FT.NFIELDS, 0);
  EXPECT_EQ(row(5), line({{5, "Enter NAME for Field"}}));
}

TEST_F(StartTest, TheLineNumberNamesTheScreenThatFailed) {
  open_address();
  st.PLACE = PLACE_SAVE;
  // No keys are scripted, so the handler's wait for a key ends the call with ScriptExhausted after
  // the message is shown.
  EXPECT_THROW(definition_error(ui, st, ERR_DEVICE_IO, "write"), ScriptExhausted);
  EXPECT_EQ(row(25),
            line({{10, " Program error has occurred. Error 57 at line 5  Press any key"}}));
  EXPECT_EQ(beeps(), 1);
}

}  // namespace
}  // namespace tc
