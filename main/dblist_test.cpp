// The data drive dialog, the database list, creating, destroying and renaming, driven headless.
#include "main/dblist.h"

#include <gtest/gtest.h>

#include "common/dospath.h"
#include "common/errors.h"
#include "common/letters.h"
#include "main/test_harness.h"

namespace tc {
namespace {

// The list of the databases on C:, as another program asks for it.
class ListTest : public TcMainTest {
 protected:
  // Setting DATAPATH to the bare drive with LISTREQ on makes each run() open at the database list
  // of C:, where a plain TcMainTest run opens at the data drive dialog.
  ListTest() {
    ho.DATAPATH = "C:";
    ho.LISTREQ = true;
  }
};

// Drives are numbered from 1 for A. A and B propose each other, 3 to 26 propose their own letter,
// and anything outside 1..26 gives '?'.
TEST(ProposedDrive, AGivesBBGivesAOthersThemselves) {
  EXPECT_EQ(proposed_drive(1), 'B');
  EXPECT_EQ(proposed_drive(2), 'A');
  EXPECT_EQ(proposed_drive(3), 'C');
  EXPECT_EQ(proposed_drive(26), 'Z');
  EXPECT_EQ(proposed_drive(0), '?');
  EXPECT_EQ(proposed_drive(27), '?');
}

// Names are ordered by plain character code, so "10" precedes "9LIVES" ('1' < '9'), and "A"
// precedes the longer names that start with it.
TEST(SortNames, ByCharacterCodeDigitsBeforeLetters) {
  std::vector<std::string> names = {"Z1", "ADDRESS", "ACCOUNTS", "9LIVES", "A", "10"};
  sort_names(names);
  EXPECT_EQ(names, (std::vector<std::string>{"10", "9LIVES", "A", "ACCOUNTS", "ADDRESS", "Z1"}));
}

TEST_F(TcMainTest, FirstStartProposesTheDataDrive) {
  // Each pair is the current drive and the letter the dialog offers, following proposed_drive: A
  // gives B, B gives A, C gives itself.
  for (auto [current, proposal] : {std::pair{"A", "B"}, {"B", "A"}, {"C", "C"}}) {
    ho.CURDRIVE = current;
    run();
    EXPECT_TRUE(shows(11, 20, std::string("Indicate the drive to be used for Data   ") + proposal))
        << current;
    // The offered letter sits just after the prompt: column 20 plus the prompt's 41 characters
    // gives 61.
    EXPECT_EQ(attr(11, 61), 0x70);
    EXPECT_EQ(con.screen().cursor, (Pos{11, 61}));
  }
}

// Whether typed with or without a trailing backslash, and in either case, each path ends up with
// exactly one trailing backslash.
TEST_F(TcMainTest, TypedPathGetsOneTrailingBackslashAndIsProbed) {
  mem.mkdirs("/data/DATA");
  for (const char* typed : {"\\DATA", "\\DATA\\", "\\data"}) {
    // Enter takes the offered drive C, so only the path is typed.
    con.press(key::ENTER);
    con.type(std::string(typed) + "\r");
    run();
    // ascii_upper is applied because "\data" may be kept as typed; only the letters' case is left
    // open.
    EXPECT_EQ(ascii_upper(ho.DATAPATH), "C:\\DATA\\") << typed;
    EXPECT_EQ(ho.DATAPATH.back(), '\\');
    // The directory is probed through a pathtest file there, which holds nothing afterwards.
    EXPECT_EQ(mem.get("/data/DATA/pathtest"), "");
  }
  // The empty directory leads straight to the new-name prompt.
  EXPECT_TRUE(shows(12, 8, "There are no Database files on this disk...Please start a new one"));
}

// D is mapped to /d, so typing d chooses it and the path box opens. The script runs out inside
// that box, leaving DATAPATH as the bare "D:".
TEST_F(TcMainTest, PathDialogScreen) {
  ho.DRIVES = {"C=/data", "D=/d"};
  mem.mkdirs("/d");
  con.type("d");
  run();
  EXPECT_TRUE(shows(11, 61, "D:"));
  EXPECT_TRUE(shows(17, 14, "Indicate path to data (optional)   Example: \\TC\\DATA"));
  EXPECT_TRUE(shows(21, 14, "Press <Enter> to keep data in the current directory"));
  EXPECT_EQ(con.screen().cursor, (Pos{19, 26}));
  EXPECT_EQ(ho.DATAPATH, "D:");
}

// The first Enter takes drive C and the second gives an empty path. The list then opens at once,
// and no pathtest file is written in /data.
TEST_F(TcMainTest, EmptyPathKeepsTheDriveAndProbesNothing) {
  make_db("ADDRESS", 2);
  con.type("\r\r");
  run();
  EXPECT_EQ(ho.DATAPATH, "C:");
  EXPECT_FALSE(has_file("/data/pathtest"));
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
}

// This first run ends inside the message, still waiting for a key.
TEST_F(TcMainTest, InvalidPathShowsItsMessageThenTheDialogAgain) {
  con.type("\r\\NOPE\r");
  run();
  EXPECT_TRUE(on_row(24, "Invalid path name  Press any key")) << row(24);
  // Every run starts TC-MAIN afresh: the whole script again, with the key for the message.
  con.type("\r\\NOPE\r ");
  run();
  // A fresh start of the dialog: the path box is gone and the drive is asked again.
  EXPECT_TRUE(shows(11, 20, "Indicate the drive to be used for Data   C"));
  // Row 17 is where the path prompt stands, so an all-blank row shows the path box has been
  // cleared.
  EXPECT_EQ(row(17), std::string(80, ' '));
}

// A drive without a directory behind it is not ready, said as soon as it is chosen: not later
// as an empty list that invites defining a database there.
TEST_F(TcMainTest, ADriveThatIsNotThereIsNotReadyAsSoonAsItIsChosen) {
  ho.DRIVES = {"C=/data", "D=/gone"};  // a directory that is not there
  // "q" names a drive missing from DRIVES, and "d" a drive whose directory does not exist. Both
  // get the same message.
  for (const char* letter : {"q", "d"}) {
    SCOPED_TRACE(letter);
    con.type(letter);
    run();
    // Subtracting 32 upper-cases an ASCII letter, e.g. 'q' (113) becomes 'Q' (81), giving "Q:".
    const std::string drive = std::string(1, static_cast<char>(letter[0] - 32)) + ":";
    EXPECT_TRUE(on_row(24, "Drive " + drive + " is not ready  Press any key")) << row(24);
    EXPECT_EQ(row(17), std::string(80, ' '));  // no path asked
    // The same letter again reaches the message, and the space dismisses it.
    con.type(std::string(letter) + " ");
    run();
    EXPECT_TRUE(shows(11, 20, "Indicate the drive to be used for Data   C"));
  }
}

// The quit question offers Y. Esc then n returns to the drive dialog, and Esc then y ends the
// program.
TEST_F(TcMainTest, EscInTheFirstDialogAsksToQuit) {
  con.press(key::ESC);
  run();
  EXPECT_TRUE(shows(6, 21, "Are you sure you want to Quit (Y/N)? Y"));
  con.press(key::ESC);
  con.type("n");
  run();
  EXPECT_TRUE(shows(11, 20, "Indicate the drive to be used for Data   C"));
  con.press(key::ESC);
  con.type("y");
  EXPECT_EQ(run(), Ending::Ended);
}

// Keys that are neither a letter nor Enter or Esc each beep (two here) and leave the offered C in
// place.
TEST_F(TcMainTest, OtherKeysInTheDriveQuestionOnlyBeep) {
  con.type("5");
  con.press(key::F1);
  run();
  EXPECT_EQ(beeps(), 2);
  EXPECT_TRUE(shows(11, 61, "C"));
}

// The names appear in sort_names order rather than creation order, each numbered from 1 at column
// 4.
TEST_F(ListTest, NamesInColumnsOfFifteenWithInverseNumbers) {
  for (const char* n : {"Z1", "ADDRESS", "ACCOUNTS", "9LIVES"}) make_db(n, 1);
  run();
  EXPECT_TRUE(shows(2, 36, "Drive: C:"));
  EXPECT_TRUE(shows(4, 4, " 1 9LIVES"));
  EXPECT_TRUE(shows(5, 4, " 2 ACCOUNTS"));
  EXPECT_TRUE(shows(6, 4, " 3 ADDRESS"));
  EXPECT_TRUE(shows(7, 4, " 4 Z1"));
  // The number cell has the colours swapped (0x07 shifted into the background), while the name
  // itself is drawn in 0x1E.
  EXPECT_EQ(attr(4, 5), 0x07 << 4);
  EXPECT_EQ(attr(4, 8), 0x1E);
  // The top frame is a corner, 77 horizontal lines and a corner, with column 80 left blank. Row 12
  // shows that the right side stands in column 79.
  EXPECT_EQ(
      row(1), "┌" + [] {
        std::string s;
        for (int i = 0; i < 77; ++i) s += "─";
        return s;
      }() + "┐ ");
  EXPECT_EQ(con.text(12, 79, 1), "│");
  EXPECT_TRUE(shows(23, 5, "Enter number of database or press <Enter> to create a new database"));
  EXPECT_EQ(attr(23, 5), 0x17);
  EXPECT_EQ(attr(23, 39), 0x1E);  // <Enter>
  EXPECT_TRUE(
      shows(25, 2, "<Alt-E>rase database  <Alt-R>ename database  <Alt-C>hange Data Drive  <Esc>"));
  EXPECT_EQ(con.screen().cursor, (Pos{23, 74}));
  EXPECT_FALSE(ho.DBOPEN);
}

// Rows 4 to 18 hold fifteen names per column, and six columns give 90. Number 76 therefore heads
// the sixth column at column 69 and number 90 ends it on row 18.
TEST_F(ListTest, ShowsNinetyNamesWhenThereAreMore) {
  for (int i = 1; i <= 95; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "DB%03d", i);
    // Only a .HDR file is written for each name, and that alone is enough for the name to be
    // listed.
    mem.put(std::string("/data/") + name + ".HDR", kTestHeader);
  }
  run();
  // DB091 to DB095 appear on no row.
  EXPECT_TRUE(shows(18, 69, "90 DB090"));
  EXPECT_TRUE(shows(4, 69, "76 DB076"));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r).find("DB091"), std::string::npos);
}

// With two databases, 0 and 3 are outside the list and Down is no choice. That makes three beeps,
// and nothing is opened.
TEST_F(ListTest, NumbersOutsideTheListOnlyBeep) {
  make_db("ADDRESS", 1);
  make_db("ZIP", 1);
  con.type("0\r3\r");
  con.press(key::DOWN);
  run();
  EXPECT_EQ(beeps(), 3);
  EXPECT_FALSE(ho.DBOPEN);
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
}

// With no databases the list goes straight to the name prompt, and Esc there goes to the drive
// dialog, not to a quit question.
TEST_F(ListTest, EmptyDirectoryGoesToTheNewNamePromptAndEscToTheDialog) {
  run();
  EXPECT_TRUE(shows(12, 8, "There are no Database files on this disk...Please start a new one"));
  EXPECT_TRUE(shows(21, 24, "Enter name of new database"));
  EXPECT_EQ(con.screen().cursor, (Pos{21, 51}));
  con.press(key::ESC);
  run();
  EXPECT_TRUE(shows(11, 20, "Indicate the drive to be used for Data   C"));
  // A fresh run gives Enter to the empty name prompt, which also returns to the drive dialog.
  con.press(key::ENTER);
  run();
  EXPECT_TRUE(shows(11, 20, "Indicate the drive to be used for Data   C"));
}

// The typed name is upper-cased, SUBFUNC is cleared from 7 to 0, and control passes to tc-def.
// HDRFILE is DATAPATH plus name plus ".HDR", so "C:" + "MYDATA" + ".HDR".
TEST_F(ListTest, NewNameIsUpperCasedAndHandedToTheDefinitionProgram) {
  ho.SUBFUNC = 7;
  con.type("mydata\r");
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-def");
  EXPECT_EQ(ho.DBNAME, "MYDATA");
  EXPECT_EQ(ho.CREATENAME, "MYDATA");
  EXPECT_EQ(ho.SUBFUNC, 0);
  EXPECT_EQ(ho.HDRFILE, "C:MYDATA.HDR");
}

// The refused character costs one beep and is dropped, so the rest still makes MYDATA.
TEST_F(ListTest, DatabaseNamesTakeNoAccentedLetters) {
  ho.SUBFUNC = 7;
  con.type("my\202data\r");  // é, refused: a database name is a DOS file name
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(ho.CREATENAME, "MYDATA");
}

// With programs_present false, tc-def is checked once and not started, and the run ends back at
// the list.
TEST_F(ListTest, MissingDefinitionProgramGivesUpBackToTheList) {
  make_db("ADDRESS", 1);
  programs_present = false;
  con.type("\rnewdb\r");
  con.press(key::ESC);
  run();
  EXPECT_EQ(exists_checks, std::vector<std::string>{"tc-def"});
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
}

// A name that already exists, typed in any case, opens that database without asking for tc-def.
// The status shows its 3 records.
TEST_F(ListTest, ExistingNameInAnyCaseOpensIt) {
  make_db("ADDRESS", 3);
  con.type("\raddress\r");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(exists_checks.empty());
  EXPECT_TRUE(ho.DBOPEN);
  EXPECT_TRUE(shows(19, 4, "Database : ADDRESS"));
  EXPECT_TRUE(shows(21, 4, "Records  : 3"));
}

// Reached with Alt-C from the list, Esc in the drive dialog returns to the list with FROMLIST set,
// instead of asking to quit.
TEST_F(ListTest, AltCChangesTheDriveAndEscThereComesBack) {
  make_db("ADDRESS", 1);
  con.press(key::ALT_C);
  run();
  EXPECT_TRUE(shows(11, 20, "Indicate the drive to be used for Data   C"));
  con.press(key::ALT_C);
  con.press(key::ESC);
  run();
  EXPECT_TRUE(st.FROMLIST);
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
}

// Esc then n redraws the list. Esc then Enter accepts the offered Y and ends the program.
TEST_F(ListTest, EscAsksToQuitAndNoShowsTheListAgain) {
  make_db("ADDRESS", 1);
  con.press(key::ESC);
  con.type("n");
  run();
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
  con.press(key::ESC);
  con.press(key::ENTER);
  EXPECT_EQ(run(), Ending::Ended);
}

// The macro and quick label files beside a database.
void add_companions(MemFileSystem& mem, const std::string& name) {
  // Both files are written beside the database's other files in /data, under the same name.
  mem.put("/data/" + name + ".KEY", "DONE}\r\n");
  mem.put("/data/" + name + ".QLB", "labels\r\n");
}

// The first run stops at the Y/N question with name 1 in the warning colour. The second run
// answers y.
TEST_F(ListTest, DestroyDeletesAllButTheQuickLabels) {
  make_db("ADDRESS", 2);
  add_companions(mem, "ADDRESS");
  make_db("ZIP", 1);
  con.press(key::ALT_E);
  con.type("1\r");
  run();
  EXPECT_TRUE(shows(21, 22, "Enter number of database to DESTROY"));
  EXPECT_TRUE(shows(23, 28, "Delete this database (Y/N)?"));
  EXPECT_EQ(attr(4, 7), 0x1C);  // the chosen name in the warning colour
  con.press(key::ALT_E);
  con.type("1\ry");
  run();
  // Every file named after the database goes except the .QLB. ZIP is untouched and becomes number
  // 1.
  for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT", ".KEY"})
    EXPECT_FALSE(has_file(std::string("/data/ADDRESS") + ext)) << ext;
  EXPECT_TRUE(has_file("/data/ADDRESS.QLB"));
  EXPECT_TRUE(has_file("/data/ZIP.HDR"));
  EXPECT_TRUE(shows(4, 4, " 1 ZIP"));
  EXPECT_EQ(beeps(), 0);
}

TEST_F(ListTest, DestroyAnsweredNoKeepsEverything) {
  make_db("ADDRESS", 2);
  con.press(key::ALT_E);
  con.type("1\rn");
  run();
  EXPECT_TRUE(has_file("/data/ADDRESS.HDR"));
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
}

// rebuild_file_names must run after DBNAME is set, so that the destroy works on ADDRESS's file
// names.
TEST_F(ListTest, DestroyTwiceInARowShowsNothing) {
  make_db("ADDRESS", 2);
  ho.DBNAME = "ADDRESS";
  rebuild_file_names(ho);
  destroy_database_files(ui, st);
  // Nothing left to delete: no message waits for a key (the script is empty) and nothing sounds.
  destroy_database_files(ui, st);
  EXPECT_TRUE(con.tones.empty());
  EXPECT_FALSE(has_file("/data/ADDRESS.HDR"));
}

// With IDXPATH on D: (mapped to /idx), the index is removed from /idx. A same-named file left in
// /data is not touched.
TEST_F(ListTest, DestroyDeletesTheIndexWhereItIsKept) {
  mem.mkdirs("/idx");
  ho.DRIVES = {"C=/data", "D=/idx"};
  ho.IDXPATH = "D:";
  make_db("ADDRESS", 2);
  mem.put("/idx/ADDRESS.IDX", "index");
  ho.DBNAME = "ADDRESS";
  rebuild_file_names(ho);
  destroy_database_files(ui, st);
  EXPECT_FALSE(has_file("/idx/ADDRESS.IDX"));
  EXPECT_TRUE(has_file("/data/ADDRESS.IDX"));
  EXPECT_FALSE(has_file("/data/ADDRESS.DTA"));
}

// A failed removal of the .DTA does not stop the rest: the .IDX and .SRT are still deleted.
TEST_F(ListTest, DeleteFailuresAreSkipped) {
  make_db("ADDRESS", 2);
  fs.fail_matching(OP_REMOVE, "ADDRESS.DTA", ERR_PERMISSION);
  ho.DBNAME = "ADDRESS";
  rebuild_file_names(ho);
  destroy_database_files(ui, st);
  EXPECT_TRUE(has_file("/data/ADDRESS.DTA"));
  EXPECT_FALSE(has_file("/data/ADDRESS.IDX"));
  EXPECT_FALSE(has_file("/data/ADDRESS.SRT"));
}

// The first run only reaches the name prompt. The second types the new name, which is upper-cased.
// The missing .KEY and .QLB are passed over without a beep.
TEST_F(ListTest, RenameMovesTheFilesItFindsSilently) {
  make_db("ADDRESS", 2);  // no .KEY, no .QLB
  con.press(key::ALT_R);
  con.type("1\r");
  run();
  EXPECT_TRUE(shows(21, 18, "Enter the NEW NAME for this database  ........"));
  con.press(key::ALT_R);
  con.type("1\rcontacts\r");
  run();
  for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT"}) {
    EXPECT_TRUE(has_file(std::string("/data/CONTACTS") + ext)) << ext;
    EXPECT_FALSE(has_file(std::string("/data/ADDRESS") + ext)) << ext;
  }
  EXPECT_EQ(beeps(), 0);
  EXPECT_TRUE(shows(4, 4, " 1 CONTACTS"));
}

// A database half under another's name would mix the two: every file of the new name is checked
// before anything moves.
TEST_F(ListTest, RenameOntoATakenNameMovesNothingAndSaysWhy) {
  make_db("ADDRESS", 2);  // no .KEY, no .QLB
  make_db("CONTACTS", 1);
  add_companions(mem, "CONTACTS");
  const std::string key = mem.get("/data/CONTACTS.KEY");
  // CONTACTS is number 2; ADDRESS lacks the files CONTACTS would bring along.
  con.press(key::ALT_R);
  // This renames database 2, CONTACTS, to "address". The first clash named is ADDRESS.DTA.
  con.type("2\raddress\r");
  run();
  EXPECT_TRUE(on_row(24, "ADDRESS.DTA already exists: nothing was renamed  Press any key"))
      << row(24);
  EXPECT_EQ(beeps(), 1);
  for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT", ".KEY", ".QLB"})
    EXPECT_TRUE(has_file(std::string("/data/CONTACTS") + ext)) << ext;
  EXPECT_FALSE(has_file("/data/ADDRESS.KEY"));
  EXPECT_FALSE(has_file("/data/ADDRESS.QLB"));
  EXPECT_EQ(mem.get("/data/CONTACTS.KEY"), key);
}

// Only a stray file of the new name is there: still nothing moves.
TEST_F(ListTest, RenameNeverReplacesAStrayFileOfTheNewName) {
  // The stray file is in lower case and still counts as taken. The message waits for a key, and
  // with an empty script that wait throws ScriptExhausted.
  make_db("ADDRESS", 2);
  add_companions(mem, "ADDRESS");
  mem.put("/data/contacts.qlb", "theirs\r\n");
  EXPECT_THROW(rename_database_files(ui, st, "ADDRESS", "CONTACTS"), ScriptExhausted);
  EXPECT_TRUE(on_row(24, "CONTACTS.QLB already exists: nothing was renamed")) << row(24);
  EXPECT_EQ(mem.get("/data/contacts.qlb"), "theirs\r\n");
  for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT", ".KEY", ".QLB"}) {
    EXPECT_TRUE(has_file(std::string("/data/ADDRESS") + ext)) << ext;
    EXPECT_FALSE(has_file(std::string("/data/CONTACTS") + ext)) << ext;
  }
}

// Only the /idx copy of the index remains after the removal. It is renamed in /idx while the data
// files are renamed in /data.
TEST_F(ListTest, RenameTakesTheIndexKeptApartAlong) {
  mem.mkdirs("/idx");
  ho.DRIVES = {"C=/data", "D=/idx"};
  ho.IDXPATH = "D:";
  make_db("ADDRESS", 2);
  mem.remove("/data/ADDRESS.IDX");
  mem.put("/idx/ADDRESS.IDX", "index");
  rename_database_files(ui, st, "ADDRESS", "CONTACTS");
  EXPECT_EQ(mem.get("/idx/CONTACTS.IDX"), "index");
  EXPECT_TRUE(has_file("/data/CONTACTS.DTA"));
}

// An empty new name, and Esc at the number prompt, each keep the files under their old names.
TEST_F(ListTest, RenameEscOrNoNameKeepsTheNames) {
  make_db("ADDRESS", 2);
  con.press(key::ALT_R);
  con.type("1\r\r");
  con.press(key::ALT_R);
  con.press(key::ESC);
  run();
  EXPECT_TRUE(has_file("/data/ADDRESS.HDR"));
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
}

// A rename that fails half-way puts back the files it had moved.
TEST_F(ListTest, AFailedRenameUndoesTheRenamesDone) {
  make_db("ADDRESS", 2);
  add_companions(mem, "ADDRESS");
  // Only renames of ADDRESS.SRT fail. Whatever was renamed before that failure must be put back.
  fs.fail_matching(OP_RENAME, "ADDRESS.SRT ->", ERR_DEVICE_IO);
  con.press(key::ALT_R);
  con.type("1\rnew\r");
  run();
  EXPECT_TRUE(on_row(24, "Error 57 while renaming: nothing was renamed")) << row(24);
  for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT", ".KEY", ".QLB"}) {
    EXPECT_TRUE(has_file(std::string("/data/ADDRESS") + ext)) << ext;
    EXPECT_FALSE(has_file(std::string("/data/NEW") + ext)) << ext;
  }
  // The script is replayed with a trailing space that dismisses the message, after which the list
  // still shows ADDRESS.
  con.press(key::ALT_R);
  con.type("1\rnew\r ");
  run();
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
}

}  // namespace
}  // namespace tc
