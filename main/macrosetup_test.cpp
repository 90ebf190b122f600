// The Macro Key Setup screen driven headless: the list, choosing and editing a slot, the macro
// file it saves, recordings, and the ways in from the Maintenance menu and the record screen.
#include "main/macrosetup.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "main/errtrap.h"
#include "main/macrofile.h"
#include "main/test_harness.h"
#include "ui/key-roles.h"

namespace tc {
namespace {

// The macro file of the ADDRESS database opened at start; tests read and write it through mem.
constexpr const char* kKeyFile = "/data/ADDRESS.KEY";

class MacroSetupTest : public TcMainTest {
 protected:
  // The long PUNCTUATION set lets the editor accept the characters that macro texts use, such as <
  // > { } and quotes.
  MacroSetupTest() {
    set_default_key_roles(ho);
    ho.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";
    make_db("ADDRESS", 3);
    open_on_start("ADDRESS");
  }

  // Sets a slot as a loaded file would: the text plus key code 314 + n, which marks it assigned.
  void assign(int n, const std::string& text) {
    ho.MACROTEXT[n] = text;
    ho.MACROKEY[n] = static_cast<int16_t>(314 + n);
  }

  // Runs the screen on the keys queued so far; true when it returned, false when it was still
  // waiting once they ran out.
  bool setup() {
    // The screen as drawn so far stays on the console after ScriptExhausted unwinds, so tests can
    // check it after a false return.
    try {
      macro_key_setup(ui, st);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  std::string key_file() { return mem.get(kKeyFile); }
  // Row 18, column 13 is where the screen's PRINTKEYS call puts the prompt.
  bool prompt_shown() {
    return shows(18, 13, "Press Function Key 1-9 to edit    or <F10> to exit");
  }
};

// Builds a whole macro file: the given texts first, then empty CR LF lines up to nine, just as
// format_macro_keys writes it when only the leading slots hold text.
std::string nine_lines(std::initializer_list<std::string> first) {
  std::string s;
  int n = 0;
  for (const auto& t : first) {
    s += t + "\r\n";
    ++n;
  }
  for (; n < MACROSLOTS; ++n) s += "\r\n";
  return s;
}

// The full 80 by 25 screen with slots 1 to 3 assigned: title, the framed list with its shadow, F3
// cut to 68 characters, and the prompt.
const char* const kListScreen[25] = {
    "                                                                                ",
    "                                Macro Key Setup                                 ",
    "                                                                                ",
    "  ╔══════════════════════════════════════════════════════════════════════════╗▄ ",
    "  ║                                                                          ║█ ",
    "  ║ F1 DONE<ENTER>                                                           ║█ ",
    "  ║ F2 say \"hi\", then<TAB>                                                   ║█ ",
    "  ║ F3 ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGH  ║█ ",
    "  ║ F4                                                                       ║█ ",
    "  ║ F5                                                                       ║█ ",
    "  ║ F6                                                                       ║█ ",
    "  ║ F7                                                                       ║█ ",
    "  ║ F8                                                                       ║█ ",
    "  ║ F9                                                                       ║█ ",
    "  ║                                                                          ║█ ",
    "  ╚══════════════════════════════════════════════════════════════════════════╝█ ",
    "   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ",
    "            Press Function Key 1-9 to edit    or <F10> to exit                  ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
    "                                                                                ",
};

// Seventy characters, two more than the 68 the list shows, so the cut and the editor's overflow
// mark can both be checked.
const std::string kSeventy =
    "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ";

// No keys are queued, so the screen draws and runs out while waiting at the prompt, with the
// cursor hidden.
TEST_F(MacroSetupTest, ListScreenCellForCell) {
  assign(1, "DONE<ENTER>");
  assign(2, "say \"hi\", then<TAB>");
  assign(3, kSeventy);  // only its first 68 characters show
  EXPECT_FALSE(setup());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kListScreen[r - 1]) << "row " << r;
  EXPECT_FALSE(con.screen().cursor_visible);
  // The prompt checks show "<F10>", at columns 50 to 54 (offset 37 from column 13), in 0x1E, while
  // the words around it are 0x17.
  struct Case {
    int row, col, attr;
  } cases[] = {
      {2, 33, 0x1E},  {2, 47, 0x1E},                   // title
      {4, 3, 0x1B},   {10, 78, 0x1B}, {16, 40, 0x1B},  // frame
      {4, 79, 0x08},  {17, 79, 0x08},                  // shadow
      {6, 5, 0x1F},   {6, 18, 0x1F},  {8, 75, 0x1F},   // list lines
      {18, 13, 0x17}, {18, 49, 0x17}, {18, 50, 0x1E},  // prompt
      {18, 54, 0x1E}, {18, 55, 0x17},
  };
  for (const auto& c : cases) EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

// The digit 3 opens the editor on slot 3's list line: the title on row 18, the legend on rows 20
// to 23, and a visible cursor at the start of the text.
TEST_F(MacroSetupTest, EditorScreenOverTheList) {
  assign(3, kSeventy);
  con.type("3");
  EXPECT_FALSE(setup());
  EXPECT_EQ(row(18), std::string(11, ' ') +
                         "Enter the string of keystrokes to be assigned to this key" +
                         std::string(12, ' '));
  EXPECT_TRUE(shows(20, 1, "Control keys available:"));
  EXPECT_TRUE(shows(21, 7, "<ENTER>    <ESC>         <PGUP>   <PGDN>           <TAB>     <BTAB>"));
  EXPECT_TRUE(shows(22, 7, "<HOME>     <END>         <UP>     <DOWN>           <RIGHT>   <LEFT>"));
  EXPECT_TRUE(shows(23, 7, "<ALT-A> thru <ALT-Z>     <CTRL-A> thru <CTRL-Z>    <F1> thru <F10>"));
  // The text shows 68 characters and then a "+", which marks text beyond the 68-wide window.
  EXPECT_EQ(row(8), "  ║ F3 " + kSeventy.substr(0, 68) + "+ ║█ ");
  EXPECT_EQ(attr(18, 12), 0x1E);
  EXPECT_EQ(attr(21, 7), 0x17);
  // 0x70 is the editor's text colour, which sets it apart from the list's 0x1F.
  EXPECT_EQ(attr(8, 8), 0x70);   // the text in the editor's colour
  EXPECT_EQ(attr(8, 76), 0x1F);  // the "+" of the narrow window
  EXPECT_EQ(con.screen().cursor, (Pos{8, 8}));
  EXPECT_TRUE(con.screen().cursor_visible);
}

// F5 holds a macro that would choose slot 9 if it played: the prompt takes the key itself.
class SelectSlotTest : public MacroSetupTest, public ::testing::WithParamInterface<int> {};

// F5 and '5' both choose slot 5. Ctrl-End from the start of the text empties it, the first Enter
// ends the edit, and the second Enter saves and leaves.
TEST_P(SelectSlotTest, EditsSlotFive) {
  assign(5, "<F9>");
  con.press(GetParam());
  con.press(key::CTRL_END);
  con.type("HI");
  con.press(key::ENTER);
  con.press(key::ENTER);
  EXPECT_TRUE(setup());
  EXPECT_EQ(ho.MACROTEXT[5], "HI");
  // Slot 9 is still empty, so F5's "<F9>" macro did not play at the prompt.
  EXPECT_EQ(ho.MACROTEXT[9], "");
  EXPECT_EQ(key_file(), nine_lines({"", "", "", "", "HI"}));
  EXPECT_EQ(beeps(), 0);
}

// F1 + 4 is F5, since slot_for maps F1 to slot 1.
INSTANTIATE_TEST_SUITE_P(Keys, SelectSlotTest, ::testing::Values(key::F1 + 4, '5'));

class PromptBeepTest : public MacroSetupTest, public ::testing::WithParamInterface<int> {};

// Any key other than F1 to F9 and '1' to '9' beeps once, leaves the screen exactly as drawn, and
// writes no file.
TEST_P(PromptBeepTest, BeepsAndKeepsThePrompt) {
  assign(1, "DONE<ENTER>");
  assign(2, "say \"hi\", then<TAB>");
  assign(3, kSeventy);
  con.press(GetParam());
  EXPECT_FALSE(setup());
  EXPECT_EQ(beeps(), 1);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), kListScreen[r - 1]) << "row " << r;
  EXPECT_FALSE(has_file(kKeyFile));
}

// Covers '0', letters, a space, F11, shifted and Alt function keys, an arrow and an Alt letter.
INSTANTIATE_TEST_SUITE_P(Keys, PromptBeepTest,
                         ::testing::Values('0', 'a', 'F', ' ', key::F11, key::SHIFT_F1 + 4,
                                           key::ALT_F1, key::UP, key::alt('K')));

// Esc at the prompt returns without saving: the file keeps "OLD" and no write of the .KEY.tc-new
// file is logged. The edit to slot 3 still stays in HANDOVER, with key 317.
TEST_F(MacroSetupTest, EscOnThePromptWritesNothingAndKeepsTheChangesInMemory) {
  mem.put(kKeyFile, nine_lines({"OLD"}));
  con.type("3ZZ");
  con.press(key::ENTER);
  con.press(key::ESC);
  EXPECT_TRUE(setup());
  EXPECT_EQ(key_file(), nine_lines({"OLD"}));
  EXPECT_FALSE(logged(".KEY.tc-new"));
  EXPECT_EQ(ho.MACROTEXT[3], "ZZ");
  EXPECT_EQ(ho.MACROKEY[3], 317);
}

// Slot 1 is edited and kept with Enter. Esc inside slot 2's editor drops "XXX", then saves and
// leaves, so the file holds the new slot 1 and the old slot 2.
TEST_F(MacroSetupTest, EscInTheEditorSavesWithThatSlotUnchangedAndLeaves) {
  assign(2, "two");
  con.type("1one");
  con.press(key::ENTER);
  con.type("2XXX");
  con.press(key::ESC);
  EXPECT_TRUE(setup());
  EXPECT_EQ(ho.MACROTEXT[2], "two");
  EXPECT_EQ(key_file(), nine_lines({"one", "two"}));
}

TEST_F(MacroSetupTest, EnterAndF10OnThePromptSave) {
  for (int k : {key::ENTER, key::F10}) {
    // The file is removed before each pass so that each key must write it afresh.
    if (has_file(kKeyFile)) mem.remove(kKeyFile);
    assign(7, "seven");
    con.press(k);
    EXPECT_TRUE(setup());
    EXPECT_EQ(key_file(), nine_lines({"", "", "", "", "", "", "seven"})) << k;
  }
}

// Emptying a slot keeps it assigned (318, F4) and blanks its list line. The prompt returns on row
// 18 while the legend rows stay drawn.
TEST_F(MacroSetupTest, AClearedSlotStaysAssignedWithAnEmptyLine) {
  assign(4, "abc");
  con.type("4");
  con.press(key::CTRL_END);
  con.press(key::ENTER);
  EXPECT_FALSE(setup());
  EXPECT_EQ(ho.MACROKEY[4], 318);
  EXPECT_EQ(ho.MACROTEXT[4], "");
  EXPECT_EQ(row(9), kListScreen[8]);  // the list line blanked
  EXPECT_TRUE(prompt_shown());
  EXPECT_TRUE(shows(18, 1, std::string(12, ' ')));
  EXPECT_TRUE(shows(20, 1, "Control keys available:"));  // the legend stays
  con.press(key::F10);
  EXPECT_TRUE(setup());
  // Reading the saved file back gives slot 4 assigned with empty text, because an empty line still
  // counts as assigned.
  const MacroKeys back = parse_macro_keys(key_file());
  EXPECT_EQ(back.MACROKEY[4], 318);
  EXPECT_EQ(back.MACROTEXT[4], "");
}

// rewrite_line pads to 69 cells from column 8, through column 76. That covers both the old
// characters and the "+" mark, in the list colour.
TEST_F(MacroSetupTest, AnEditedLineCoversTheOldTextAndTheMark) {
  assign(3, kSeventy);
  con.type("3");
  con.press(key::CTRL_END);
  con.type("short");
  con.press(key::F10);  // ends the edit like Enter
  EXPECT_FALSE(setup());
  EXPECT_EQ(row(8), "  ║ F3 short" + std::string(65, ' ') + "║█ ");
  EXPECT_EQ(attr(8, 76), 0x1F);
  EXPECT_EQ(ho.MACROTEXT[3], "short");
}

// The file has one CR LF line per slot, in slot order. Slot 5's key of 0 changes nothing, since
// format_macro_keys writes only the texts, and the 250-character text is saved whole.
TEST_F(MacroSetupTest, SavedFileBytes) {
  assign(1, "DONE}");
  assign(2, "say \"hi\", then<TAB>");
  assign(9, std::string(250, 'z'));
  ho.MACROKEY[5] = 0;  // unassigned slots are empty lines too
  con.press(key::ENTER);
  EXPECT_TRUE(setup());
  EXPECT_EQ(key_file(), "DONE}\r\nsay \"hi\", then<TAB>\r\n\r\n\r\n\r\n\r\n\r\n\r\n" +
                            std::string(250, 'z') + "\r\n");
}

// Bytes with empty lines, quotes, braces, a 250-character line and key names load and save
// unchanged, so parsing and then formatting such a file returns the same bytes.
TEST_F(MacroSetupTest, AFileLoadedAndSavedAgainIsTheSameByteForByte) {
  const std::string bytes = "DONE<ENTER>\r\n\r\n<ALT-X>a, b \"c\"}\r\n" + std::string(250, '<') +
                            "\r\n\r\nx<}>y\r\n" + "\r\n\r\n<F1><F2>\r\n";
  mem.put(kKeyFile, bytes);
  load_macro_keys(ui, st);
  con.press(key::F10);
  EXPECT_TRUE(setup());
  EXPECT_EQ(key_file(), bytes);
}

// In the editor the macro keys stay live: F1 types "abc" into slot 2 ahead of "ok". MACROSOFF is
// back to false after the screen returns.
TEST_F(MacroSetupTest, MacrosPlayIntoTheEditedText) {
  assign(1, "abc");
  con.type("2");
  con.press(key::F1);
  con.type("ok");
  con.press(key::ENTER);
  con.press(key::ENTER);
  EXPECT_TRUE(setup());
  EXPECT_EQ(ho.MACROTEXT[2], "abcok");
  EXPECT_EQ(beeps(), 0);
  EXPECT_FALSE(ui.kb.MACROSOFF);
}

// RECSLOT 6 is a recording in progress. Setup clears it, and slot 6 keeps its text but stays
// unassigned, with key 0.
TEST_F(MacroSetupTest, ARunningRecordingIsDroppedWithoutAssigningItsKey) {
  ho.MACROTEXT[6] = "par";
  ui.kb.RECSLOT = 6;
  con.press(key::ENTER);
  EXPECT_TRUE(setup());
  EXPECT_EQ(ui.kb.RECSLOT, 0);
  EXPECT_EQ(ho.MACROKEY[6], 0);
  EXPECT_EQ(ho.MACROTEXT[6], "par");
}

// Alt-M, F2, "h", Alt-M records "h" into slot 2 while the prompt waits. The prompt itself refuses
// the "h", and the F2 list line is rewritten to show the new text.
TEST_F(MacroSetupTest, ARecordingMadeOnTheScreenShowsInTheListAndIsSaved) {
  con.idle_limit = 40;  // "Recording ended" stands for a second of idle polling
  con.press(key::alt('M'));
  con.press(key::F1 + 1);
  con.type("h");  // recorded, then refused by the prompt
  con.press(key::alt('M'));
  EXPECT_FALSE(setup());
  EXPECT_TRUE(shows(7, 5, "F2 h "));
  con.press(key::ENTER);
  EXPECT_TRUE(setup());
  EXPECT_EQ(ho.MACROKEY[2], 316);
  EXPECT_EQ(key_file(), nine_lines({"", "h"}));
}

// Every write matching ".KEY" fails with disk full. The trap shows its message, takes the queued
// space, and unwinds with ResumeAt to the main menu, closing the database and leaving the old file
// intact.
TEST_F(MacroSetupTest, AFullDiskWhileSavingGoesToTheErrorTrap) {
  mem.put(kKeyFile, nine_lines({"OLD"}));
  assign(1, "NEW");
  fs.fail_matching("", ".KEY", ERR_DISK_FULL);
  con.press(key::ENTER);
  con.press(' ');  // at the disk-full message
  try {
    macro_key_setup(ui, st);
    FAIL() << "the trap did not leave the screen";
  } catch (const ResumeAt& r) {
    EXPECT_EQ(r.where, Resume::MainMenu);
  }
  EXPECT_TRUE(shows(12, 14, " Sorry, the disk is full. Can't save"));
  fs.clear();
  EXPECT_EQ(key_file(), nine_lines({"OLD"}));
  EXPECT_FALSE(ho.DBOPEN);
}

// Through the main menu: "7" for Maintenance, then the row's keys.
class FromMaintenanceTest : public MacroSetupTest, public ::testing::WithParamInterface<char> {};

// From the main menu, "7" and then the row key open the screen; Esc there comes back to a redrawn
// Maintenance menu showing row 3.
TEST_P(FromMaintenanceTest, OpensTheScreenAndEscRedrawsTheMenu) {
  con.type(std::string("7") + GetParam());
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(2, 33, "Macro Key Setup"));
  EXPECT_TRUE(prompt_shown());
  con.type(std::string("7") + GetParam());
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(3, 32, "Maintenance Menu"));
  EXPECT_TRUE(shows(15, 23, "3 - Macro key setup"));
}

// The row opens with '3' or with 'm' in either case.
INSTANTIATE_TEST_SUITE_P(Keys, FromMaintenanceTest, ::testing::Values('3', 'm', 'M'));

// While adding a record, F2 records "ab". The macro set-up key and then F10 save it to slot 2 and
// return to the Adding page.
TEST_F(MacroSetupTest, FromTheRecordScreenARecordingIsSavedAndThePageComesBack) {
  con.idle_limit = 40;  // "Recording ended" stands for a second of idle polling
  con.type("2");        // Add New Records
  con.press(key::alt('M'));
  con.press(key::F1 + 1);
  con.type("ab");
  con.press(key::alt('M'));
  con.press(ho.KEY_MACROSETUP);
  con.press(key::F10);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(key_file(), nine_lines({"", "ab"}));
  EXPECT_FALSE(on_row(2, "Macro Key Setup"));
  EXPECT_TRUE(on_row(1, "Adding"));
  // The record goes on where it was and saves.
  con.keys.clear();
  // With slot 2 cleared, Esc leaves the screen unsaved. The typed "abcd" then goes into the
  // record, padded to its 10-character field and ended by CR, and Esc goes back to the menu.
  con.idle_limit = 5;
  ho.MACROTEXT[2].clear();
  con.type("2");
  con.press(ho.KEY_MACROSETUP);
  con.press(key::ESC);
  con.type("abcd");
  con.press(key::F10);
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(mem.get("/data/ADDRESS.DTA").find("abcd      \r") != std::string::npos);
  EXPECT_TRUE(shows(25, 5, "Please make Selection"));
}

}  // namespace
}  // namespace tc
