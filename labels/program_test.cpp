/*
 * Tests that drive the label program with scripted keys against an in-memory file system, then
 * check screen text and colours, beeps, the file-system log, the hand-over fields and the files
 * left behind. The fixture builds a two-record PEOPLE database before each test. Each test queues
 * keys on con and then calls either run(), which reports how the program stopped, or one screen
 * function through screen(), which returns the screen that comes next. Helpers add format files,
 * look for opens in fs.log and recognise the menu.
 */
#include <algorithm>

#include "common/convert.h"
#include "common/dospath.h"
#include "common/letters.h"
#include "labels/test_harness.h"

namespace tc {
namespace {

// The default contents put_format writes when a test gives no bytes of its own.
constexpr char kFormatBytes[] = "\"TALLYCRAFTER 4.0 LABEL FORMAT\"\r\n";

class ProgramTest : public LblTest {
 protected:
  // Tests that loop over cases call SetUp again so each case starts from a freshly built PEOPLE
  // database; records are JOHN SMITH and MARY JONES, in that order.
  void SetUp() override {
    make_db("PEOPLE", {{"FIRST", TYPE_C, 10, 4}, {"LAST", TYPE_C, 12, 4}},
            {{"JOHN", "SMITH"}, {"MARY", "JONES"}});
  }
  // Names are passed in upper case, as the list shows them, and land in /data with the .LBL
  // extension.
  void put_format(const std::string& name, const std::string& bytes = kFormatBytes) {
    mem.put("/data/" + name + ".LBL", bytes);
  }
  // Matches whole log entries, so a test can tell which of several format files was actually read.
  bool opened(const std::string& path) {
    return std::any_of(fs.log.begin(), fs.log.end(),
                       [&](const std::string& op) { return op == "open " + path; });
  }
  // The title on row 2 and the Selection prompt on row 24 together mark the menu screen.
  bool menu_shown() { return shows(2, 30, "Mailing Label Menu") && shows(24, 34, "Selection"); }
  // The menu screen on the scripted keys; EndLabels is reported as Menu's absence (nullopt too).
  std::optional<LblScreen> menu() {
    // The database is opened first because the menu is called directly here, without the start-up
    // that run() performs.
    open_files();
    return screen(label_menu);
  }
};

// With STARTMARK off the program ends with status 0 before drawing anything or touching any file:
// every row is blank and the log is empty.
TEST_F(ProgramTest, WithoutStartmarkEndsAtOnceWithoutOutput) {
  ho.STARTMARK = false;
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(ended->status, 0);
  EXPECT_EQ(con.presents, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(TRIM(row(r)), "") << r;
  EXPECT_TRUE(fs.log.empty());
}

// With the default hand-over, record numbers take 5 digits and lines end in CR LF.
TEST_F(ProgramTest, StartUpOpensTheDatabaseAndShowsTheMenu) {
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  ASSERT_TRUE(st.dta && st.idx);
  EXPECT_TRUE(st.dta->is_open());
  EXPECT_TRUE(st.idx->is_open());
  EXPECT_EQ(st.RECNOLEN, 5);
  EXPECT_EQ(st.LINEEND, "\r\n");
}

// TC-LBL only reads, so a write-protected database still gives its labels.
TEST_F(ProgramTest, WriteProtectedDatabaseOpensForReading) {
  // The prefix covers every extension of PEOPLE, so both the data and the index files are
  // protected.
  fs.write_protect("/data/PEOPLE.");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown()) << row(25);
  ASSERT_TRUE(st.dta && st.idx);
  EXPECT_TRUE(st.dta->is_open() && st.idx->is_open());
}

// A database with large pointers gives 8-digit record numbers, PRNAUTOLF gives a bare CR line end,
// and with one label across a width of 90 is cut to 75, both in the hand-over and in TEXTWIDTH.
TEST_F(ProgramTest, StartUpTakesRecordNumberLengthAndLineEndFromTheHandOver) {
  make_db("BIG", {{"NAME", TYPE_C, 10, 4}}, {{"ANN"}}, {}, LARGEPTRSIZE);
  ho.PRNAUTOLF = true;
  ho.ACROSS = 1;
  ho.LABELWIDTH = 90;
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(st.RECNOLEN, 8);
  EXPECT_EQ(st.LINEEND, "\r");
  EXPECT_EQ(ho.LABELWIDTH, 75);
  EXPECT_EQ(st.TEXTWIDTH, 75);
}

// TC-LBL only reads: a missing file is reported and never created, and TC-MAIN takes over.
TEST_F(ProgramTest, MissingDatabaseFileIsReportedAndHandsBackToMain) {
  // Each extension is tested alone. Both file handles are reset so start-up opens them again; the
  // first run stops at the message, and the second run meets it again with a space queued and
  // transfers to tc-main.
  for (const std::string ext : {"DTA", "IDX"}) {
    SCOPED_TRACE(ext);
    SetUp();
    mem.remove("/data/PEOPLE." + ext);
    st.dta.reset();
    st.idx.reset();
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(25, "File not found: C:PEOPLE." + ext)) << row(25);
    con.type(" ");
    st.dta.reset();
    st.idx.reset();
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_EQ(started, "tc-main");
    EXPECT_FALSE(mem.exists("/data/PEOPLE." + ext));
  }
}

// The space answers the file-not-found message; Esc then refuses the disk request for the missing
// main program, and the program ends with status 1.
TEST_F(ProgramTest, MissingDatabaseAndMissingMainEndTheProgram) {
  mem.remove("/data/PEOPLE.DTA");
  programs_present = false;
  con.type(" ");
  con.press(key::ESC);  // the insert-disk message
  EXPECT_EQ(run(), Ending::Ended);
  EXPECT_EQ(ended->status, 1);
}

// TC-LBL only reads: a definition change left half done is reported, left as it is, and TC-MAIN
// takes over to settle it.
TEST_F(ProgramTest, AnUnfinishedDefinitionChangeHandsBackToMainUntouched) {
  // The three combinations of converted header and data files that may be waiting.
  struct Case {
    const char* what;
    bool header_waiting, data_waiting;
  };
  const Case cases[] = {{"converted data in place, new header waiting", true, false},
                        {"converted data waiting with its header", true, true},
                        {"converted data waiting", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Removes whatever conversion files make_db left behind, so each case starts with exactly its
    // own waiting files.
    for (const auto& e : mem.list("/data"))
      if (e.name.find(".tc-conv") != std::string::npos) mem.remove("/data/" + e.name);
    if (c.header_waiting) mem.put(converted_header_path("/data/PEOPLE.HDR"), "new header");
    if (c.data_waiting) mem.put(converted_data_path("/data/PEOPLE.DTA"), "new data");
    // Kept so the test can show that no file was added or removed.
    const auto listing = mem.list("/data");
    st.dta.reset();
    st.idx.reset();
    // Cleared so opened() sees only this run's opens.
    fs.log.clear();
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(25, "PEOPLE has an unfinished definition change  Press any key")) << row(25);
    con.type(" ");
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_EQ(started, "tc-main");
    EXPECT_FALSE(opened("/data/PEOPLE.DTA"));
    EXPECT_EQ(mem.list("/data").size(), listing.size());
    EXPECT_EQ(mem.exists(converted_header_path("/data/PEOPLE.HDR")), c.header_waiting);
    EXPECT_EQ(mem.exists(converted_data_path("/data/PEOPLE.DTA")), c.data_waiting);
  }
}

// F10 leaves the sizes screen, and the designer's title then shows on row 1.
TEST_F(ProgramTest, NewDesignRunsTheSizesThenTheDesigner) {
  con.type("1");
  con.press(key::F10);
  con.type("n");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(1, "Create Label Layout")) << row(1);
}

TEST_F(ProgramTest, EscOnTheSizesScreenComesBackToTheMenu) {
  con.type("1");
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
}

// Items 3 and 4 depend on FORMATUSED, which a printing run sets when it starts.
TEST_F(ProgramTest, MenuShowsItemsThreeAndFourOnlyAfterARun) {
  menu();
  EXPECT_TRUE(shows(7, 25, "1 - Design a new Label"));
  EXPECT_TRUE(shows(9, 25, "2 - Choose an existing Label"));
  EXPECT_FALSE(on_row(11, "3 - Edit Label Spacing"));
  EXPECT_FALSE(on_row(13, "4 - Print Labels again"));
  EXPECT_TRUE(shows(15, 25, "5 - Sort the Index"));
  EXPECT_TRUE(shows(17, 25, "0 - Quit all processing"));
  EXPECT_TRUE(shows(23, 57, "<Esc> to Main Menu"));
  EXPECT_EQ(attr(7, 25), ho.PROMPTCOLOR);
  EXPECT_EQ(attr(24, 34), ho.VALUECOLOR);
  st.FORMATUSED = true;
  menu();
  EXPECT_TRUE(shows(11, 25, "3 - Edit Label Spacing"));
  EXPECT_TRUE(shows(13, 25, "4 - Print Labels again"));
}

// Drawing the menu resets the format name and merge mode left over from any earlier run.
TEST_F(ProgramTest, MenuDrawingClearsTheFormatNameAndMailMerge) {
  st.fmt.FORMATNAME = "OLD";
  st.run.MERGEMODE = true;
  menu();
  EXPECT_EQ(st.fmt.FORMATNAME, "");
  EXPECT_FALSE(st.run.MERGEMODE);
}

// used sets FORMATUSED; a next of nullopt means the key was refused with one beep and the menu
// went on waiting.
TEST_F(ProgramTest, MenuKeysChooseTheirItems) {
  struct Case {
    std::string keys;
    bool used;
    std::optional<LblScreen> next;
  };
  const Case cases[] = {
      {"1", false, LblScreen::NewDesign},
      {"d", false, LblScreen::NewDesign},
      {"D", false, LblScreen::NewDesign},
      {"2", false, LblScreen::FormatList},
      {"c", false, LblScreen::FormatList},
      {"3", true, LblScreen::EditSpacing},
      {"e", true, LblScreen::EditSpacing},
      {"E", true, LblScreen::EditSpacing},
      {"4", true, LblScreen::OutputOptions},
      {"p", true, LblScreen::OutputOptions},
      {"\r1", false, LblScreen::NewDesign},
      {"3", false, std::nullopt},
      {"e", false, std::nullopt},
      {"4", false, std::nullopt},
      {"p", false, std::nullopt},
      {"x", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + (c.used ? " after a run" : ""));
    // Cleared so beeps() counts only this case.
    con.tones.clear();
    st.FORMATUSED = c.used;
    con.type(c.keys);
    EXPECT_EQ(menu(), c.next);
    EXPECT_EQ(beeps(), c.next ? 0 : 1);
  }
}

// Only tc-sort is checked for, and the hand-over it receives names this program as the way back,
// replacing TC-MAIN. Both database files are closed before the transfer.
TEST_F(ProgramTest, SortHandsOverWithTheWayBack) {
  ho.RETURNPROG = "TC-MAIN.EXE";
  con.type("s");
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-sort");
  EXPECT_EQ(exists_checks, std::vector<std::string>{"tc-sort"});
  EXPECT_EQ(handed.RETURNPROG, "TC-LBL.EXE");
  EXPECT_TRUE(shows(12, 25, "Transferring to Sort section"));
  EXPECT_EQ(attr(12, 25), ho.MENUCOLOR);
  EXPECT_FALSE(st.dta->is_open());
  EXPECT_FALSE(st.idx->is_open());
}

// Labels only read and still print; sorting the index is a change another session's database
// does not get.
TEST_F(ProgramTest, AnotherSessionsDatabasePrintsButIsNotSorted) {
  // Another session holds the lock, so sort is refused with a message and a beep. On the second
  // run the space dismisses that message and the menu follows.
  mem.hold_elsewhere("/data/PEOPLE.LCK");
  con.type("s");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "PEOPLE is open in another session: it cannot be changed")) << row(25);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(started.empty()) << started;
  con.type("s ");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
}

TEST_F(ProgramTest, TheLockGoesBackToMainWithTheDatabase) {
  // Main already owns the lock and has passed it on; leaving with Esc must return ownership to
  // main.
  SessionLock main;  // TC-MAIN, which started this program
  ASSERT_EQ(main.take(fs, "/data/PEOPLE.HDR"), Access::Owner);
  main.pass_on(true);
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(st.lock.access(), Access::Owner);
  EXPECT_TRUE(mem.lock_passed_on("/data/PEOPLE.LCK"));
}

// Every key transfers to tc-main, and the hand-over then carries no way back.
TEST_F(ProgramTest, EscAndMGoBackToMain) {
  for (const int k : {int{key::ESC}, int{'m'}, int{'M'}}) {
    SCOPED_TRACE(k);
    con.press(k);
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_EQ(started, "tc-main");
    EXPECT_TRUE(shows(12, 25, "Transferring to Main Menu section"));
  }
  EXPECT_EQ(handed.RETURNPROG, "");
}

// The program name from column 41 onward is drawn in the value colour.
TEST_F(ProgramTest, MissingProgramAsksForItsDisk) {
  programs_present = false;
  con.type("s");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(24, "Please insert the disk with TC-SORT.EXE program  Press any key"))
      << row(24);
  EXPECT_EQ(attr(24, 41), ho.VALUECOLOR);
  EXPECT_EQ(beeps(), 1);
}

// Two existence checks, one for the first try and one for the retry after the space. After giving
// up, the database stays open and readable, as record 2 shows.
TEST_F(ProgramTest, MissingProgramRetriesOnAKeyAndEscReturnsToTheMenu) {
  programs_present = false;
  con.press(key::ESC);  // to the main menu
  con.type(" ");        // try again
  con.press(key::ESC);  // give up
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(exists_checks.size(), 2u);
  EXPECT_TRUE(menu_shown());
  // The screens after the menu still read the database.
  EXPECT_TRUE(st.dta->is_open());
  EXPECT_TRUE(st.idx->is_open());
  st.dta->read_record(2);
  EXPECT_EQ(st.dta->field(1).substr(0, 4), "MARY");
}

TEST_F(ProgramTest, QuitQuestionReturnsToTheMenuUnlessYes) {
  // Only Y, y and Enter quit; every other answer returns to the menu.
  for (const int k : {int{'N'}, int{'n'}, int{key::ESC}, int{'x'}, int{key::F10}}) {
    SCOPED_TRACE(k);
    con.type("0");
    con.press(k);
    EXPECT_EQ(menu(), std::nullopt);
    EXPECT_TRUE(menu_shown());
  }
}

// The menu is called directly because a quit throws EndLabels with status 0 and the
// normal-termination flag instead of returning a screen. The database is closed before the throw.
TEST_F(ProgramTest, QuitEndsTheSuite) {
  for (const int k : {int{'Y'}, int{'y'}, int{key::ENTER}}) {
    SCOPED_TRACE(k);
    con.type("q");
    con.press(k);
    open_files();
    try {
      label_menu(ui, st);
      ADD_FAILURE() << "the menu returned";
    } catch (const EndLabels& e) {
      EXPECT_EQ(e.status, 0);
      EXPECT_TRUE(e.normal_termination);
    }
    EXPECT_TRUE(shows(12, 1, "Tallycrafter normal termination.  (Remember to make backups)"));
    EXPECT_EQ(attr(12, 35), ho.REMINDERCOLOR);
    EXPECT_FALSE(st.dta->is_open());
  }
}

TEST_F(ProgramTest, QuitQuestionOffersYes) {
  con.type("0");
  menu();
  // The answer is shown pre-filled as Y at column 58.
  EXPECT_TRUE(shows(6, 21, "Are you sure you want to Quit (Y/N)? Y"));
  EXPECT_EQ(attr(6, 58), ho.ANSWERCOLOR);
}

// With no formats the message needs only a key to return to the menu, and it does not beep.
TEST_F(ProgramTest, NoFormatsShowsTheMessageAndReturnsToTheMenu) {
  con.type("2");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(12, 13, "There are no label formats on this disk  Press any key"));
  con.type(" ");
  EXPECT_EQ(screen(format_list), LblScreen::Menu);
  EXPECT_EQ(beeps(), 0);
}

// Formats are added in descending order to show the list sorts them. Fifteen fill rows 4 to 18 of
// the first column, and the 16th starts the next column at column 17. The number's colour puts
// EXITBG's low nibble in front and EXITFG's low three bits behind: EXITBG 0x0E with EXITFG 0x01
// gives 0x1E.
TEST_F(ProgramTest, ListShowsSixColumnsOfFifteen) {
  for (int n = 17; n >= 1; --n)
    put_format("F" + std::string(n < 10 ? "0" : "") + std::to_string(n));
  EXPECT_EQ(screen(format_list), std::nullopt);
  EXPECT_TRUE(shows(4, 4, " 1 F01"));
  EXPECT_TRUE(shows(18, 4, "15 F15"));
  EXPECT_TRUE(shows(4, 17, "16"));
  EXPECT_TRUE(shows(4, 20, "F16"));
  EXPECT_TRUE(shows(5, 17, "17 F17"));
  EXPECT_EQ(attr(4, 17), (ho.EXITBG & 0x0F) | (ho.EXITFG & 0x07) << 4);
  EXPECT_EQ(attr(4, 20), ho.VALUECOLOR);
  EXPECT_TRUE(shows(2, 32, "Select a Label"));
  EXPECT_TRUE(shows(23, 5, "Enter Number of Label to load or press <Enter> to define new Label"));
  EXPECT_TRUE(shows(25, 15, "<Alt-E>rase format  <Alt-R>ename format  <Esc>"));
  EXPECT_EQ(row(1).rfind("\u250c\u2500", 0), 0u);
  EXPECT_TRUE(on_row(24, "\u2500\u2518"));
  EXPECT_EQ(st.formats.size(), 17u);
}

// With 91 files present the list keeps 90, and they are in sorted order.
TEST_F(ProgramTest, ListTakesAtMostNinetyNamesSorted) {
  for (int n = 91; n >= 1; --n) put_format("N" + std::to_string(n));
  EXPECT_EQ(screen(format_list), std::nullopt);
  ASSERT_EQ(st.formats.size(), 90u);
  EXPECT_TRUE(std::is_sorted(st.formats.begin(), st.formats.end()));
}

// Number 2 is BETA in sorted order, so only BETA.LBL is opened.
TEST_F(ProgramTest, ANumberLoadsThatFormat) {
  put_format("ALPHA");
  put_format("BETA");
  con.type("2\r");
  screen(format_list);
  EXPECT_TRUE(opened("/data/BETA.LBL"));
  EXPECT_FALSE(opened("/data/ALPHA.LBL"));
}

// 7 and 0 are off the list; each is asked again without a beep, and Esc then returns to the menu.
TEST_F(ProgramTest, OtherNumbersAreReadAgainSilently) {
  put_format("ALPHA");
  con.type("7\r0\r");
  con.press(key::ESC);
  EXPECT_EQ(screen(format_list), LblScreen::Menu);
  EXPECT_EQ(beeps(), 0);
  EXPECT_FALSE(opened("/data/ALPHA.LBL"));
}

// Enter at the number prompt asks for a name; a lower-case name matching an existing format loads
// that file.
TEST_F(ProgramTest, TypedNameOfAnExistingFormatLoadsIt) {
  put_format("ALPHA");
  put_format("BETA");
  con.type("\rbeta\r");
  screen(format_list);
  EXPECT_TRUE(opened("/data/BETA.LBL"));
}

// The typed name is stored in upper case.
TEST_F(ProgramTest, TypedNewNameStartsADesign) {
  put_format("ALPHA");
  con.type("\r");
  EXPECT_EQ(screen(format_list), std::nullopt);
  EXPECT_TRUE(shows(23, 27, "Enter name of Label design"));
  EXPECT_TRUE(shows(23, 5, "    "));
  con.type("\rmine\r");
  EXPECT_EQ(screen(format_list), LblScreen::NewDesign);
  EXPECT_EQ(st.fmt.FORMATNAME, "MINE");
}

// Only the refused character is dropped, with one beep; the rest of the name is kept.
TEST_F(ProgramTest, FormatNamesTakeNoAccentedLetters) {
  put_format("ALPHA");
  con.type("\rmi\x81ne\r");  // ü, refused: the name is a DOS file name
  EXPECT_EQ(screen(format_list), LblScreen::NewDesign);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(st.fmt.FORMATNAME, "MINE");
}

// Esc clears the typed name, both on row 22 and in the prompt, and the number prompt returns; a
// later number still loads normally.
TEST_F(ProgramTest, EscAtTheNameGoesBackToTheNumber) {
  put_format("ALPHA");
  con.type("\rab");
  con.press(key::ESC);
  EXPECT_EQ(screen(format_list), std::nullopt);
  EXPECT_TRUE(shows(22, 37, "        "));
  EXPECT_TRUE(shows(23, 5, "Enter Number of Label to load"));
  con.type("\rab");
  con.press(key::ESC);
  con.type("1\r");
  screen(format_list);
  EXPECT_TRUE(opened("/data/ALPHA.LBL"));
}

// The first pass stops at the question, with entry 2's name at row 5 column 7 in the warning
// colour. The second pass answers y and removes only BETA, from disk and from the list.
TEST_F(ProgramTest, EraseAsksAndDeletes) {
  put_format("ALPHA");
  put_format("BETA");
  con.press(key::ALT_E);
  con.type("2");
  con.press(key::ENTER);
  EXPECT_EQ(screen(format_list), std::nullopt);
  EXPECT_TRUE(shows(21, 24, "Enter number of format to ERASE"));
  EXPECT_TRUE(shows(23, 29, "Delete this format (Y/N)?"));
  EXPECT_EQ(attr(5, 7), ho.WARNCOLOR);
  EXPECT_EQ(attr(23, 48), ho.VALUECOLOR);
  con.press(key::ALT_E);
  con.type("2\ry");
  EXPECT_EQ(screen(format_list), std::nullopt);
  EXPECT_FALSE(mem.exists("/data/BETA.LBL"));
  EXPECT_TRUE(mem.exists("/data/ALPHA.LBL"));
  EXPECT_EQ(st.formats, std::vector<std::string>{"ALPHA"});
}

// 5 is refused with the test's only beep, and n keeps the format; two Escs leave the erase prompt
// and the list.
TEST_F(ProgramTest, EraseKeepsTheFormatOnOtherKeysAndRefusesOtherNumbers) {
  put_format("ALPHA");
  con.press(key::ALT_E);
  con.type("5\r");  // not on the list
  con.type("1\rn");
  con.press(key::ALT_E);
  con.press(key::ESC);
  con.press(key::ESC);
  EXPECT_EQ(screen(format_list), LblScreen::Menu);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(mem.exists("/data/ALPHA.LBL"));
}

// The renamed file keeps its bytes, and the list is sorted again under the new name.
TEST_F(ProgramTest, RenameGivesTheFileItsNewName) {
  put_format("ALPHA", "alpha bytes");
  put_format("BETA");
  con.press(key::ALT_R);
  con.type("1\r");
  EXPECT_EQ(screen(format_list), std::nullopt);
  EXPECT_TRUE(shows(21, 18, "Enter the NEW NAME for this format"));
  con.press(key::ALT_R);
  con.type("1\rgamma\r");
  EXPECT_EQ(screen(format_list), std::nullopt);
  EXPECT_FALSE(mem.exists("/data/ALPHA.LBL"));
  EXPECT_EQ(file("/data/GAMMA.LBL"), "alpha bytes");
  EXPECT_EQ(st.formats, (std::vector<std::string>{"BETA", "GAMMA"}));
}

// Renaming onto a name in use, or to no name, would lose a format or make a nameless file.
TEST_F(ProgramTest, RenameRefusesATakenOrEmptyName) {
  // Files N101 to N191 hold n1 to n91, so any overwrite would show in their contents.
  for (int n = 1; n <= 91; ++n) put_format("N" + std::to_string(100 + n), "n" + std::to_string(n));
  // N191 exists but is past the 90 the list holds.
  for (const std::string typed : {"n102", "N102", "", "n191"}) {
    SCOPED_TRACE(typed);
    con.tones.clear();
    con.press(key::ALT_R);
    con.type("1\r" + typed + "\r");
    EXPECT_EQ(screen(format_list), std::nullopt);
    EXPECT_EQ(beeps(), 1);
    // A taken name says why nothing happened; an empty one only beeps.
    EXPECT_EQ(on_row(24, ascii_upper(typed) + ".LBL already exists: the format was not renamed"),
              !typed.empty())
        << row(24);
    EXPECT_EQ(file("/data/N101.LBL"), "n1");
    EXPECT_EQ(file("/data/N102.LBL"), "n2");
    EXPECT_EQ(file("/data/N191.LBL"), "n91");
  }
}

TEST_F(ProgramTest, EscLeavesRenameUntouched) {
  put_format("ALPHA");
  con.press(key::ALT_R);
  con.press(key::ESC);
  con.press(key::ALT_R);
  con.type("1\rxyz");
  con.press(key::ESC);
  con.press(key::ESC);
  EXPECT_EQ(screen(format_list), LblScreen::Menu);
  EXPECT_TRUE(mem.exists("/data/ALPHA.LBL"));
  EXPECT_FALSE(mem.exists("/data/XYZ.LBL"));
}

// A failed removal shows the program-error message with error 70. In the second run the space
// after Y dismisses it and the menu is shown rather than the list; the format file survives.
TEST_F(ProgramTest, AFailedEraseIsReportedAndTheMenuFollows) {
  put_format("ALPHA");
  fs.fail_matching(OP_REMOVE, "ALPHA.LBL", ERR_PERMISSION);
  con.type("2");
  con.press(key::ALT_E);
  con.type("1\rY");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "Program error has occurred. Error 70 at line")) << row(25);
  con.type("2");
  con.press(key::ALT_E);
  con.type("1\rY ");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_FALSE(on_row(2, "Select a Label"));
  EXPECT_TRUE(mem.exists("/data/ALPHA.LBL"));
}

}  // namespace
}  // namespace tc
