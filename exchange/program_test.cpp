// tc-exp as a program: start-up from the hand-over, its menu, the way to each function, the
// error trap and the return to TC-MAIN, driven by scripted keys.
#include "common/dospath.h"
#include "common/header.h"
#include "common/journal.h"
#include "exchange/exp_test.h"
#include "tests/fakes/companion_trap.h"
#include "tests/fakes/test_records.h"
#include "ui/allsubs.h"
#include "ui/key-roles.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {
namespace {

class ExpProgramTest : public ExpTest {};

TEST_F(ExpProgramTest, WithoutStartmarkEndsAtOnceWithoutTouchingAFile) {
  // Without the start mark, nothing is drawn and the file log stays empty, so the program ends
  // before opening anything.
  ho.STARTMARK = false;
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(ended->status, 0);
  EXPECT_EQ(con.presents, 0);
  EXPECT_TRUE(fs.log.empty());
}

TEST_F(ExpProgramTest, MenuOffersTheUndoOnlyWhileAFinishedImportCanBeUndone) {
  // With no scripted keys, the run stops at the menu waiting for a selection.
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(shows(7, 25, "1 - Import records"));
  EXPECT_TRUE(shows(9, 25, "2 - Export records"));
  EXPECT_TRUE(shows(11, 25, "3 - Clone this database"));
  EXPECT_FALSE(on_row(13, "Undo"));
  EXPECT_TRUE(on_row(23, "<Esc> to Main Menu"));

  finished_import();
  // The handles are dropped so the next run opens the files again at start-up and counts the
  // imported records.
  st.dta.reset();
  st.idx.reset();
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(13, 25, "4 - Undo the last import"));
  EXPECT_EQ(ho.RECCOUNT, 3);  // counted again at start-up
}

TEST_F(ExpProgramTest, MenuKeysChooseTheirFunctions) {
  struct Case {
    std::string keys;
    bool undoable;
    std::optional<ExpChoice> chosen;  // nullopt: refused with a beep
  };
  // "\r2" shows that Enter is passed over without a beep. "8", the main menu's row, is no key
  // here.
  const Case cases[] = {
      {"1", false, ExpChoice::Import},   {"i", false, ExpChoice::Import},
      {"2", false, ExpChoice::Export},   {"E", false, ExpChoice::Export},
      {"3", false, ExpChoice::Clone},    {"c", false, ExpChoice::Clone},
      {"\r2", false, ExpChoice::Export}, {"4", true, ExpChoice::Undo},
      {"u", true, ExpChoice::Undo},      {"4", false, std::nullopt},
      {"u", false, std::nullopt},        {"x", false, std::nullopt},
      {"8", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + (c.undoable ? " with a finished import" : ""));
    make_db();
    // Each case starts with no undo file unless finished_import makes one.
    if (mem.exists("/data/PEOPLE.UND")) mem.remove("/data/PEOPLE.UND");
    if (c.undoable) finished_import();
    con.type(c.keys);
    const int before = beeps();
    std::optional<ExpChoice> got;
    // A refused key leaves the menu waiting, so the script runs out and got stays empty.
    try {
      got = exchange_menu(ui, st);
    } catch (const ScriptExhausted&) {
    }
    EXPECT_EQ(got, c.chosen);
    // A refused key gives exactly one beep, and a choice gives none.
    EXPECT_EQ(beeps() - before, c.chosen ? 0 : 1);
  }
}

// Started for one function from the main menu, tc-exp runs it and goes back there.
TEST_F(ExpProgramTest, EachCodeGoesStraightToItsFunctionAndBackToMain) {
  // These are the test hand-over's codes for import, export and clone.
  const std::pair<int16_t, const char*> cases[] = {{1, "Import"}, {2, "Export"}, {3, "Clone"}};
  for (const auto& [code, name] : cases) {
    SCOPED_TRACE(name);
    ho.SUBFUNC = code;
    con.press(key::ESC);  // leaves the function at its first screen
    // The import needs one more key to dismiss its "nothing imported" message.
    if (code == 1) con.type(" ");  // the import says nothing was imported
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_EQ(started, "tc-main");
    EXPECT_TRUE(transfer_shown());
    // SUBFUNC 0 and no REPEATCHOICE make TC-MAIN show its menu instead of starting a function
    // again.
    EXPECT_EQ(handed.SUBFUNC, 0);
    EXPECT_FALSE(handed.REPEATCHOICE);
    // The screen is cleared so the next case's checks don't see this case's text.
    CLEARSCREEN(ui);
  }
}

TEST_F(ExpProgramTest, EscReturnsToMainWithTheLock) {
  SessionLock main;  // TC-MAIN, which started this program
  // TC-MAIN holds the lock and passes it on; tc-exp must pass it back when it leaves.
  ASSERT_EQ(main.take(fs, "/data/PEOPLE.HDR"), Access::Owner);
  main.pass_on(true);
  ho.CHOICEKEY = "8";
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-main");
  EXPECT_TRUE(transfer_shown());
  // Row 8 again at once would start tc-exp for ever.
  EXPECT_FALSE(handed.REPEATCHOICE);
  // The lock is passed back and the data file is closed before the transfer.
  EXPECT_TRUE(mem.lock_passed_on("/data/PEOPLE.LCK"));
  EXPECT_FALSE(st.dta->is_open());
}

TEST_F(ExpProgramTest, MissingMainAtEscKeepsTheMenuWithTheFilesOpenAgain) {
  // TC-MAIN is missing, so back_to_main returns after the second Esc and the menu comes back with
  // both files open again.
  programs_present = false;
  con.press(key::ESC);
  con.press(key::ESC);  // gives up at the insert-disk message
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(st.dta->is_open() && st.idx->is_open());
}

TEST_F(ExpProgramTest, MissingDatabaseFileIsReportedAndHandsBackToMain) {
  // For each missing file, the space dismisses the report and the program hands back; the missing
  // file is not created again.
  for (const std::string ext : {"DTA", "IDX"}) {
    SCOPED_TRACE(ext);
    make_db();
    mem.remove("/data/PEOPLE." + ext);
    st.dta.reset();
    st.idx.reset();
    con.type(" ");
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_EQ(started, "tc-main");
    EXPECT_FALSE(mem.exists("/data/PEOPLE." + ext));
  }
  // The index is still missing from the last loop pass and the data file is removed too. With no
  // key to dismiss it, the data file's report stays on row 25.
  mem.remove("/data/PEOPLE.DTA");
  st.dta.reset();
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "File not found: C:PEOPLE.DTA")) << row(25);
}

// A crash in the middle of an import: the next start puts the files back before reading them.
TEST_F(ExpProgramTest, AnInterruptedImportIsPutBackOnStart) {
  const std::string dta = mem.get("/data/PEOPLE.DTA"), idx = mem.get("/data/PEOPLE.IDX");
  // The journal records two records before the import, while the data file holds a third and
  // RECCOUNT says 3, as if a crash came in the middle.
  write_import_journal(fs, paths(), 2, ho.FT.RECLEN, ho.FT.IDXENTRYLEN);
  mem.put("/data/PEOPLE.DTA", recs[0] + recs[1] + recs[0] + end_marker(ho.FT));
  ho.RECCOUNT = 3;
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "An interrupted import was undone")) << row(25);
  EXPECT_EQ(mem.get("/data/PEOPLE.DTA"), dta);
  EXPECT_EQ(mem.get("/data/PEOPLE.IDX"), idx);
  // The space dismisses the notice; the count is back to 2 and no Undo row is offered.
  con.type(" ");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(ho.RECCOUNT, 2);
  EXPECT_FALSE(on_row(13, "Undo"));
}

TEST_F(ExpProgramTest, UndoPutsTheFilesBackAndCountsAgain) {
  const std::string dta = mem.get("/data/PEOPLE.DTA"), idx = mem.get("/data/PEOPLE.IDX");
  finished_import();
  // The first answer declines; "4y " then undoes the import and dismisses the notice.
  con.type("4n");  // declined: nothing changes
  con.type("4y ");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(mem.get("/data/PEOPLE.DTA"), dta);
  EXPECT_EQ(mem.get("/data/PEOPLE.IDX"), idx);
  EXPECT_EQ(ho.RECCOUNT, 2);
  EXPECT_TRUE(menu_shown());
  EXPECT_FALSE(on_row(13, "Undo"));
  EXPECT_TRUE(st.dta->is_open() && st.idx->is_open());
}

TEST_F(ExpProgramTest, TrapMessagesEndAtTheMenu) {
  // The generic trap message must end at the menu for every operation from Open to Undo.
  expect_trap_messages_end_at_menu<BackToExpMenu>(con, ui, st, exp_guard, ExpOp::Open, ExpOp::Undo,
                                                  "Program error has occurred. Error 58 at line 4");
}

TEST_F(ExpProgramTest, ADiskNotReadyIsRetriedUntilEsc) {
  // A disk that is not ready is offered again until Esc throws BackToExpMenu.
  expect_not_ready_retried_until_esc<BackToExpMenu>(con, ui, st, exp_guard);
}

}  // namespace
}  // namespace tc
