// tc-srch as a program: start-up from the hand-over, its menu, the way to each function, the
// error trap and the return to Find Records, driven by scripted keys.
#include <optional>
#include <tuple>

#include "bulk/srch_test.h"
#include "tests/fakes/companion_trap.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {
namespace {

// Adds nothing to SrchTest: each test queues keys on con, calls run() and checks which Ending it
// reached, what the screen shows and what mem holds.
class SrchProgramTest : public SrchTest {};

// With STARTMARK false the program ends with status 0 before presenting any screen or touching any
// file, which the empty fs.log shows.
TEST_F(SrchProgramTest, WithoutStartmarkEndsAtOnceWithoutTouchingAFile) {
  ho.STARTMARK = false;
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(ended->status, 0);
  EXPECT_EQ(con.presents, 0);
  EXPECT_TRUE(fs.log.empty());
}

// Started from Find Records for one function, tc-srch runs it and goes back there.
TEST_F(SrchProgramTest, EachCodeGoesStraightToItsFunctionAndBackToFindRecords) {
  // SUBFUNC 11 to 14 name the four functions; each case gives the row and text of that function's
  // first screen, so replace and delete both open on Record Selection.
  struct Case {
    int16_t code;
    int row;
    const char* shown;
  };
  const Case cases[] = {{11, 1, "Record Selection"},
                        {12, 1, "Record Selection"},
                        {13, 2, "Duplicates in this database"},
                        {14, 23, "Number of the other database"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ho.SUBFUNC = c.code;
    // The first run stops inside the function when the keys run out; Esc then gives it up and,
    // started alone with nothing changed, it hands straight back to Find Records.
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(c.row, c.shown)) << row(c.row);
    con.press(key::ESC);
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_TRUE(back_at_find_records());
    EXPECT_TRUE(transfer_shown());
    // Cleared so that the next case's row checks cannot match what this case left on the screen.
    CLEARSCREEN(ui);
  }
}

// The menu after a function started alone only when that run left a change to undo.
TEST_F(SrchProgramTest, AFunctionThatChangedRecordsLeavesTheMenuWithItsUndo) {
  struct Case {
    bool changed, journal, menu;
  };
  // The menu comes up only when the run both set st.changed and left a journal of its own; any
  // other mix transfers at once, and st.changed ends cleared either way.
  const Case cases[] = {
      {true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "changed " << c.changed << ", journal " << c.journal);
    make_db();
    // Rebuilt without PEOPLE.UND so that only finished_run decides whether a journal exists, and
    // the open files dropped so that start-up opens the new ones.
    if (mem.exists("/data/PEOPLE.UND")) mem.remove("/data/PEOPLE.UND");
    if (c.journal) finished_run();
    st.dta.reset();
    st.idx.reset();
    st.changed = c.changed;
    ho.SUBFUNC = 12;
    con.press(key::ESC);
    EXPECT_EQ(run(), c.menu ? Ending::ScriptRanOut : Ending::Transferred);
    EXPECT_EQ(menu_shown(), c.menu);
    if (c.menu) {
      EXPECT_TRUE(shows(15, 23, "5 - Undo the last change"));
      con.press(key::ESC);
      EXPECT_EQ(run(), Ending::Transferred);
    }
    EXPECT_TRUE(back_at_find_records());
    EXPECT_FALSE(st.changed);
  }
}

TEST_F(SrchProgramTest, MenuOffersTheUndoOnlyWhileAFinishedRunCanBeUndone) {
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(shows(7, 23, "1 - Search and replace"));
  EXPECT_TRUE(shows(9, 23, "2 - Search and delete"));
  EXPECT_TRUE(shows(11, 23, "3 - Duplicates in this database"));
  EXPECT_TRUE(shows(13, 23, "4 - Duplicates in two databases"));
  EXPECT_FALSE(on_row(15, "Undo"));
  EXPECT_TRUE(on_row(23, "<Esc> to Find Records"));

  // An import's journal is tc-exp's to undo.
  finished_import();
  st.dta.reset();
  st.idx.reset();
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_FALSE(on_row(15, "Undo"));
  EXPECT_EQ(ho.RECCOUNT, 3);  // counted again at start-up

  // A journal from a finished run of tc-srch is what makes row 15 offer the undo.
  make_db();
  finished_run();
  st.dta.reset();
  st.idx.reset();
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(15, 23, "5 - Undo the last change"));
}

TEST_F(SrchProgramTest, MenuKeysChooseTheirFunctions) {
  struct Case {
    std::string keys;
    bool undoable;
    std::optional<SrchChoice> chosen;  // nullopt: refused with a beep
  };
  // A digit or the function's first letter chooses, in either case; Enter alone neither chooses
  // nor beeps, as "\r3" shows; 5 and U are refused unless a finished run can be undone.
  const Case cases[] = {
      {"1", false, SrchChoice::Replace}, {"r", false, SrchChoice::Replace},
      {"2", false, SrchChoice::Delete},  {"D", false, SrchChoice::Delete},
      {"3", false, SrchChoice::Dups},    {"4", false, SrchChoice::DupsTwo},
      {"\r3", false, SrchChoice::Dups},  {"5", true, SrchChoice::Undo},
      {"u", true, SrchChoice::Undo},     {"5", false, std::nullopt},
      {"u", false, std::nullopt},        {"x", false, std::nullopt},
      {"6", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + (c.undoable ? " with a finished run" : ""));
    make_db();
    if (mem.exists("/data/PEOPLE.UND")) mem.remove("/data/PEOPLE.UND");
    if (c.undoable) finished_run();
    con.type(c.keys);
    const int before = beeps();
    std::optional<SrchChoice> got;
    // A refused key beeps and the menu waits for another, so the script running out ends the call
    // with got still empty.
    try {
      got = search_menu(ui, st);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(got, c.chosen);
    EXPECT_EQ(beeps() - before, c.chosen ? 0 : 1);
  }
}

// From the menu a function comes back to the menu.
TEST_F(SrchProgramTest, MenuFunctionsComeBackToTheMenu) {
  finished_run();
  // Each key is typed at the menu and leads into its function's first screen; 5 needs the journal
  // that finished_run left.
  const std::tuple<const char*, int, const char*> cases[] = {
      {"1", 1, "Record Selection"},
      {"3", 2, "Duplicates in this database"},
      {"5", 25, "Undo the last change (Y/N)?"}};
  for (const auto& [keys, r, shown] : cases) {
    SCOPED_TRACE(keys);
    con.type(keys);
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(r, shown)) << row(r);
    // Each run starts at the menu again.
    con.type(keys);
    con.press(key::ESC);
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_TRUE(menu_shown());
  }
}

// The starting program's lock is taken as owner and passed on; Esc from the menu must pass it back
// on the lock file and close the data file before transferring.
TEST_F(SrchProgramTest, EscReturnsToFindRecordsWithTheLock) {
  SessionLock main;  // TC-MAIN, which started this program
  ASSERT_EQ(main.take(fs, "/data/PEOPLE.HDR"), Access::Owner);
  main.pass_on(true);
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_TRUE(back_at_find_records());
  EXPECT_TRUE(transfer_shown());
  EXPECT_TRUE(mem.lock_passed_on("/data/PEOPLE.LCK"));
  EXPECT_FALSE(st.dta->is_open());
}

TEST_F(SrchProgramTest, MissingMainAtEscKeepsTheMenuWithTheFilesOpenAgain) {
  // With the other programs absent the transfer cannot start: the second Esc gives up at the
  // insert-disk message, and the menu returns with both files open again and REPEATCHOICE left
  // false.
  programs_present = false;
  con.press(key::ESC);
  con.press(key::ESC);  // gives up at the insert-disk message
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(st.dta->is_open() && st.idx->is_open());
  EXPECT_FALSE(ho.REPEATCHOICE);
}

TEST_F(SrchProgramTest, MissingDatabaseFileIsReportedAndHandsBackToFindRecords) {
  // Either missing file is reported by its name on row 25; after a key the program goes back to
  // Find Records without creating the file.
  for (const std::string ext : {"DTA", "IDX"}) {
    SCOPED_TRACE(ext);
    make_db();
    mem.remove("/data/PEOPLE." + ext);
    st.dta.reset();
    st.idx.reset();
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(25, "File not found: C:PEOPLE." + ext)) << row(25);
    con.type(" ");
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_TRUE(back_at_find_records());
    EXPECT_FALSE(mem.exists("/data/PEOPLE." + ext));
  }
}

// A crash in the middle of a run: the next start puts the files back before reading them.
TEST_F(SrchProgramTest, AnInterruptedRunIsPutBackOnStart) {
  const std::string dta = mem.get("/data/PEOPLE.DTA"), idx = mem.get("/data/PEOPLE.IDX");
  // A journal of the two-record database followed by a third record and RECCOUNT 3 leave the files
  // as a run stopped midway would; start-up must restore both files' bytes and count two records.
  write_import_journal(fs, paths(), 2, ho.FT.RECLEN, ho.FT.IDXENTRYLEN);
  mem.put("/data/PEOPLE.DTA", recs[0] + recs[1] + recs[0] + end_marker(ho.FT));
  ho.RECCOUNT = 3;
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "An interrupted import was undone")) << row(25);
  EXPECT_EQ(mem.get("/data/PEOPLE.DTA"), dta);
  EXPECT_EQ(mem.get("/data/PEOPLE.IDX"), idx);
  con.type(" ");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(ho.RECCOUNT, 2);
  EXPECT_FALSE(on_row(15, "Undo"));
}

// In another session the run may still be going: its files are left as they are.
TEST_F(SrchProgramTest, AnotherSessionsRunIsLeftAlone) {
  // The same half-written files, but with the lock held by another session: start-up must neither
  // restore them nor change the journal's running state.
  write_import_journal(fs, paths(), 2, ho.FT.RECLEN, ho.FT.IDXENTRYLEN);
  const std::string during = recs[0] + recs[1] + recs[0] + end_marker(ho.FT);
  mem.put("/data/PEOPLE.DTA", during);
  mem.hold_elsewhere("/data/PEOPLE.LCK");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_EQ(mem.get("/data/PEOPLE.DTA"), during);
  EXPECT_EQ(read_journal(mem, paths().journal).journal.state, JournalState::running);
}

TEST_F(SrchProgramTest, TrapMessagesEndAtTheMenu) {
  // Shared trap check: each operation from Open through Undo shows its message and throws
  // BackToSrchMenu; the text given is what the generic message must show.
  expect_trap_messages_end_at_menu<BackToSrchMenu>(
      con, ui, st, srch_guard, SrchOp::Open, SrchOp::Undo,
      "Program error has occurred. Error 58 at line 4");
}

TEST_F(SrchProgramTest, ADiskNotReadyIsRetriedUntilEsc) {
  // Shared check that a disk that is not ready is asked about and retried until Esc throws
  // BackToSrchMenu.
  expect_not_ready_retried_until_esc<BackToSrchMenu>(con, ui, st, srch_guard);
}

}  // namespace
}  // namespace tc
