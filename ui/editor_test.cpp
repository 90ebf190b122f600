// The line editor driven by scripted keys: text, screen cells, cursor and the ending key.
#include "ui/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/handover.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "ui/allsubs.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {
namespace {

// Each colour setting gets its own attribute value, so a check can tell which setting drew a cell.
constexpr int kAnswer = 0x1F, kLabel = 0x17, kMark = 0x1E, kStatus = 0x30;

// Keeps a copy of the screen as it stood when each key was read.
class SpyConsole : public HeadlessConsole {
 public:
  // A snapshot is taken only while keys remains non-empty, so seen[i] is the screen as it stood
  // when the i-th scripted key was read.
  bool read_key(RawKey& key) override {
    if (!keys.empty()) seen.push_back(screen_);
    return HeadlessConsole::read_key(key);
  }
  std::vector<Screen> seen;
};

class EditorTest : public ::testing::Test {
 protected:
  // FILLCHAR '_' makes unused cells visible in text_at; LINECHAR 196 is the character the numeric
  // erase test presses.
  EditorTest() : ui(ho, con, fs) {
    set_default_key_roles(ho);
    ho.LABELCOLOR = kLabel;
    ho.ANSWERCOLOR = kAnswer;
    ho.STATUSCOLOR = kStatus;
    ho.FILLCHAR = '_';
    ho.LINECHAR = 196;
    ho.SOUNDON = true;
    // Hooks are attached but have no functions, so replicate and copy-record fall through unless a
    // test sets them.
    f.hooks = &hooks;
    f.row = 5;
    f.col = 10;
    f.max = 10;
    f.allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .-";
    f.mark_color = kMark;
    CLEARSCREEN(ui);
  }

  // Each code is queued on the console in the order given, after any text already queued with
  // type().
  void keys(std::initializer_list<int> codes) {
    for (int k : codes) con.press(k);
  }
  void edit() { r = edit_line(ui, f); }
  void edit_def() {
    f.mode = LineMode::Definition;
    edit();
  }
  // The n characters of row r from column c, as code page 437 bytes.
  std::string text_at(int r, int c, int n, const Screen& s) const {
    // Columns are 1-based, so column c is index c - 1 of the row text.
    return s.row_text(r).substr(static_cast<size_t>(c - 1), static_cast<size_t>(n));
  }
  std::string text_at(int r, int c, int n) { return text_at(r, c, n, con.screen()); }
  int error_sounds() const {
    int n = 0;
    // Counts every tone of 700 Hz.
    for (const auto& t : con.tones) n += t.hz == 700;
    return n;
  }
  int clicks() const {
    int n = 0;
    // Counts tones of 500 Hz lasting 0.25 ticks; main-mode edits give one per edit and definition
    // edits two.
    for (const auto& t : con.tones) n += (t.hz == 500 && t.ticks == 0.25);
    return n;
  }

  HANDOVER ho;
  SpyConsole con;
  MemFileSystem fs;
  Ui ui;
  EditorHooks hooks;
  LineField f;
  EditResult r;
};

TEST_F(EditorTest, TypesTextAndEndsOnEnter) {
  con.type("Abc");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(r.text, "Abc");
  EXPECT_EQ(r.key, key::ENTER);
  EXPECT_EQ(text_at(5, 10, 10), "Abc_______");
  EXPECT_EQ(con.screen().at({5, 10}).attr, kAnswer);
  // After finish() the cursor top is back at kOverwriteTop.
  EXPECT_EQ(con.screen().cursor_top, 6);  // the overwrite cursor again
  EXPECT_EQ(clicks(), 1);
  EXPECT_EQ(error_sounds(), 0);
}

TEST_F(EditorTest, OfferedTextIsCutShownAndEditedFromThePosition) {
  struct Case {
    const char* text;
    int pos;
    const char* shown;
    const char* result;
    int cursor_col;
  } cases[] = {{"Smith", 2, "Smith_____", "Smith", 12},
               {"ABCDEFGHIJKL", 99, "ABCDEFGHIJ", "ABCDEFGHIJ", 20},
               {"", -3, "__________", "", 10}};
  for (const Case& c : cases) {
    f.text = c.text;
    f.pos = c.pos;
    con.seen.clear();
    keys({key::ENTER});
    edit();
    ASSERT_GE(con.seen.size(), 1u);
    EXPECT_EQ(text_at(5, 10, 10, con.seen[0]), c.shown) << c.text;
    EXPECT_EQ(con.seen[0].cursor, (Pos{5, c.cursor_col})) << c.text;
    EXPECT_EQ(r.text, c.result) << c.text;
  }
  f.text = "Smith";
  f.pos = 1;
  con.type("c");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(r.text, "Scith");  // typing replaces the character under the cursor
}

TEST_F(EditorTest, CursorShapesAndPlace) {
  con.type("A");
  keys({key::INS, 'B', key::INS, key::ENTER});
  edit();
  // One snapshot per key: A, Ins, B, Ins, Enter; seen[2] is taken after the first Ins, showing the
  // insert cursor.
  ASSERT_EQ(con.seen.size(), 5u);
  EXPECT_EQ(con.seen[0].cursor, (Pos{5, 10}));
  EXPECT_EQ(con.seen[0].cursor_top, 6);
  EXPECT_EQ(con.seen[0].cursor_bottom, 7);
  EXPECT_EQ(con.seen[2].cursor, (Pos{5, 11}));
  EXPECT_EQ(con.seen[2].cursor_top, 4);
  EXPECT_EQ(con.seen[2].cursor_bottom, 9);
  EXPECT_EQ(con.seen[4].cursor_top, 6);
  EXPECT_TRUE(con.seen[0].cursor_visible);
}

TEST_F(EditorTest, KeysOutsideTheAllowedSetAreRefused) {
  con.type("a!b");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(r.text, "ab");
  // '!' is neither allowed nor a context key, so it beeps and is dropped.
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, NarrowWindowScrollsAndKeepsThePlusMark) {
  f.max = 30;
  f.width = 10;
  con.type("ABCDEFGHIJ");
  con.type("K");
  keys({key::ENTER});
  edit();
  // Eleven characters and Enter give twelve snapshots; seen[10] is taken before K is read.
  ASSERT_EQ(con.seen.size(), 12u);
  EXPECT_EQ(text_at(5, 10, 11, con.seen[0]), "__________+");
  EXPECT_EQ(con.seen[0].at({5, 20}).attr, kMark);
  // After ten characters the window has moved one place, waiting for the eleventh.
  EXPECT_EQ(text_at(5, 10, 11, con.seen[10]), "BCDEFGHIJ_+");
  EXPECT_EQ(con.seen[10].cursor, (Pos{5, 19}));
  EXPECT_EQ(text_at(5, 10, 11, con.seen[11]), "CDEFGHIJK_+");
  EXPECT_EQ(r.text, "ABCDEFGHIJK");
}

TEST_F(EditorTest, FullFieldWaitsRightOfTheWindowWhereCharactersAreNotTyped) {
  f.max = 5;
  con.type("ABCDE");
  con.type("F");
  keys({key::LEFT, 'X', key::ENTER});
  edit();
  // With max 5, F comes while the cursor waits right of the window at column 15 with the short
  // cursor; it beeps, and Left brings the cursor back over E for X.
  ASSERT_EQ(con.seen.size(), 9u);
  EXPECT_EQ(con.seen[5].cursor, (Pos{5, 15}));
  EXPECT_EQ(con.seen[5].cursor_top, 7);
  EXPECT_EQ(r.text, "ABCDX");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, PlusMarkIsBlankedWhileWaitingAndComesBackInLabelColour) {
  f.max = 12;
  f.width = 5;
  con.type("ABCDEFGHIJKL");
  keys({key::ENTER});
  edit();
  // seen[12] is taken during the full-field wait, while the mark is blanked; afterwards it is
  // redrawn in the label colour, not the mark colour.
  EXPECT_EQ(con.seen[12].at({5, 15}).ch, ' ');
  EXPECT_EQ(con.screen().at({5, 15}).ch, '+');
  EXPECT_EQ(con.screen().at({5, 15}).attr, kLabel);
  EXPECT_EQ(r.text, "ABCDEFGHIJKL");
}

TEST_F(EditorTest, AutoAdvanceEndsAsEnterWhenTheFieldIsFull) {
  f.max = 3;
  f.auto_advance = true;
  con.type("XYZ");
  // No Enter is queued; the third character fills the field and the edit ends as Enter.
  edit();
  EXPECT_EQ(r.key, key::ENTER);
  EXPECT_EQ(r.text, "XYZ");
}

TEST_F(EditorTest, BackspaceAtTheLeftEdgeOfAScrolledWindowIsRefusedLeftScrolls) {
  f.max = 20;
  f.width = 5;
  con.type("ABCDEFG");
  keys({key::LEFT, key::LEFT, key::LEFT, key::LEFT, key::LEFT, key::BACKSPACE});
  keys({key::LEFT, key::ENTER});
  edit();
  // Seven typed: the window starts at "D". Four Lefts reach its left edge, the fifth scrolls.
  EXPECT_EQ(error_sounds(), 1);
  // seen[12] is taken before Backspace: the fifth Left scrolled to "CDEFG" and the cursor is at
  // the window's left edge, so Backspace beeps; the final Left scrolls to "BCDEF".
  EXPECT_EQ(text_at(5, 10, 5, con.seen[12]), "CDEFG");
  EXPECT_EQ(con.seen[12].cursor, (Pos{5, 10}));
  EXPECT_EQ(text_at(5, 10, 5, con.seen[14]), "BCDEF");
  EXPECT_EQ(r.text, "ABCDEFG");
}

TEST_F(EditorTest, BackspaceRemovesTheCharacterLeftOfTheCursor) {
  con.type("ABCD");
  keys({key::LEFT, key::BACKSPACE, key::ENTER});
  edit();
  // Left puts the cursor on D, and Backspace removes C, the character left of it.
  EXPECT_EQ(r.text, "ABD");
  EXPECT_EQ(text_at(5, 10, 10), "ABD_______");
}

TEST_F(EditorTest, BackspaceAtTheStartIsRefused) {
  keys({key::BACKSPACE, key::ENTER});
  edit();
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, DelRemovesTheCharacterUnderTheCursor) {
  con.type("ABCD");
  keys({key::HOME, key::DEL, key::END, key::ENTER});
  edit();
  // Home moves to 0 because the cursor was not there yet; End moves back because the cursor was
  // not at the text end, so neither ends the edit.
  EXPECT_EQ(r.text, "BCD");
  EXPECT_EQ(r.key, key::ENTER);
}

TEST_F(EditorTest, DelAtTheEndOfAFullFieldIsRefused) {
  f.max = 2;
  con.type("AB");
  keys({key::DEL, key::ENTER});
  edit();
  // Two characters fill a field of 2, so Del at the full-field wait has nothing under the cursor.
  EXPECT_EQ(r.text, "AB");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, RightStopsAtTheEndOfTheText) {
  con.type("AB");
  keys({key::HOME, key::RIGHT, key::RIGHT, key::RIGHT, 'C', key::ENTER});
  edit();
  // Two Rights reach the text end at 2; the third beeps, and C is added at the end.
  EXPECT_EQ(r.text, "ABC");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, LeftAtTheStartIsRefused) {
  con.type("A");
  keys({key::LEFT, key::LEFT, key::ENTER});
  edit();
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, InsertModeShiftsTheRestAndPushesTheLastCharacterOut) {
  f.max = 3;
  f.text = "ABC";
  keys({key::INS, 'X', key::ENTER});
  edit();
  EXPECT_EQ(r.text, "XAB");
  EXPECT_EQ(text_at(5, 10, 3), "XAB");
}

TEST_F(EditorTest, InsertGrowsTheText) {
  con.type("AC");
  keys({key::LEFT, key::INS, 'B', key::ENTER});
  edit();
  EXPECT_EQ(r.text, "ABC");
}

TEST_F(EditorTest, NumericFieldTakesOnePoint) {
  f.numeric = true;
  con.type("12.5.");
  keys({key::LEFT, key::LEFT, '.', key::ENTER});
  edit();
  // The second point typed after "12.5" is refused; overtyping the existing point with '.' after
  // two Lefts is not a second point.
  EXPECT_EQ(r.text, "12.5");
  EXPECT_DOUBLE_EQ(r.value, 12.5);
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, InsertingAPointBesideTheOneThereIsRefused) {
  f.numeric = true;
  con.type("1.5");
  keys({key::LEFT, key::LEFT, key::INS, '.', key::ENTER});
  edit();
  // In insert mode any point is refused while the text already has one.
  EXPECT_EQ(r.text, "1.5");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, EmptyNumericFieldIsZero) {
  f.numeric = true;
  keys({key::ENTER});
  edit();
  EXPECT_EQ(r.value, 0);
}

TEST_F(EditorTest, LineCharacterInANumericFieldErasesToTheEnd) {
  f.numeric = true;
  con.type("123");
  keys({key::LEFT, key::LEFT, 196, key::ENTER});
  edit();
  // 196 equals LINECHAR, so with the cursor on "2" it erases "23".
  EXPECT_EQ(r.text, "1");
  EXPECT_EQ(text_at(5, 10, 4), "1___");
}

TEST(EditValue, ReadsLikeANumberPrefix) {
  const std::pair<const char*, double> cases[] = {
      {"12.5", 12.5}, {"", 0},  {"-3", -3},     {" 7", 7},    {".5", 0.5}, {"5.", 5},
      {"-", 0},       {".", 0}, {"1.2.3", 1.2}, {"12-3", 12}, {"abc", 0},
  };
  for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(edit_value(text), value) << text;
}

TEST_F(EditorTest, EndingKeys) {
  const std::pair<int, int> cases[] = {
      {key::ESC, key::ESC},
      {key::F10, key::F10},
      {key::UP, key::UP},
      {key::DOWN, key::DOWN},
      {key::SHIFT_TAB, key::SHIFT_TAB},
      {key::TAB, key::DOWN},
      {key::ALT_C, key::ALT_C},
      {key::ALT_D, key::ALT_D},
      {key::ALT_E, key::ALT_E},
      {key::ALT_R, key::ALT_R},
  };
  for (auto [pressed, result] : cases) {
    con.type("A");
    keys({pressed});
    edit();
    EXPECT_EQ(r.key, result) << pressed;
    // Extended codes are those above 254 here, and the result must agree with key::extended.
    EXPECT_EQ(key::extended(r.key), result > 254) << pressed;
  }
  EXPECT_EQ(error_sounds(), 0);
}

TEST_F(EditorTest, OtherKeysGiveTheErrorSound) {
  // Each of the five keys beeps: 12 and 15 end an edit only with label_key and field_key set.
  keys({key::F1, key::ALT_F, 12, 15, 2, key::ENTER});
  edit();
  EXPECT_EQ(error_sounds(), 5);
  EXPECT_EQ(r.key, key::ENTER);
}

TEST_F(EditorTest, EndAtTheEndOfTheTextEnds) {
  con.type("AB");
  keys({key::END});
  edit();
  // End with the cursor already at the text end ends the edit in main mode.
  EXPECT_EQ(r.key, key::END);
}

TEST_F(EditorTest, HomeAtTheStartEnds) {
  con.type("AB");
  keys({key::LEFT, key::LEFT, key::HOME});
  edit();
  EXPECT_EQ(r.key, key::HOME);
  EXPECT_EQ(r.text, "AB");
}

TEST_F(EditorTest, EndPlacesTheWindow) {
  struct Case {
    int len;
    int cursor_col, scroll;
  };
  // Field of 12 in a window of 5 at column 10.
  const Case cases[] = {{3, 13, 1}, {12, 15, 8}, {8, 14, 5}, {5, 14, 2}};
  for (const Case& c : cases) {
    f.max = 12;
    f.width = 5;
    f.text.clear();
    for (int i = 1; i <= c.len; ++i) f.text += static_cast<char>('a' + i - 1);
    con.seen.clear();
    keys({key::END, key::ENTER});
    edit();
    // Two snapshots: before End, and before Enter, after End has placed the window.
    ASSERT_EQ(con.seen.size(), 2u);
    EXPECT_EQ(con.seen[1].cursor, (Pos{5, c.cursor_col})) << c.len;
    std::string window = f.text.substr(static_cast<size_t>(c.scroll - 1), 5);
    window.resize(5, '_');
    EXPECT_EQ(text_at(5, 10, 5, con.seen[1]), window) << c.len;
  }
}

TEST_F(EditorTest, CtrlHomeClearsAndCtrlEndErasesToTheEnd) {
  f.max = 20;
  f.width = 5;
  con.type("ABCDEFGH");
  keys({key::CTRL_HOME, 'X', 'Y', 'Z', key::LEFT, key::CTRL_END, key::ENTER});
  edit();
  // The cleared field shows from its start again, so the new text is where it is typed.
  EXPECT_EQ(r.text, "XY");
  // Left puts the cursor on Z, and Ctrl+End erases from there, so "XY" is left, shown from the
  // window's start.
  EXPECT_EQ(text_at(5, 10, 6), "XY___+");
}

TEST_F(EditorTest, TildeIsTypedInsideATextField) {
  con.type("~A~");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(r.text, "A~");
  // The first '~' at position 0 beeps; the second, after "A", is typed.
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, TildeIsRefusedInANumericField) {
  f.numeric = true;
  con.type("1~");
  keys({key::ENTER});
  edit();
  // In a numeric field '~' is never typed, so it beeps.
  EXPECT_EQ(r.text, "1");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, ContextKeysEndOnlyWhenSwitchedOn) {
  f.label_key = true;
  con.type("A");
  // 12 ends the edit because label_key is set; 15 ends the second one once field_key is set too.
  keys({12});
  edit();
  EXPECT_EQ(r.key, 12);
  f.field_key = true;
  keys({15});
  edit();
  EXPECT_EQ(r.key, 15);
  EXPECT_EQ(error_sounds(), 0);
}

TEST_F(EditorTest, MacroSetupKeyEndsTheRecordScreensEdit) {
  ho.KEY_MACROSETUP = key::alt('K');
  keys({key::alt('K'), key::ENTER});
  edit();
  // Without label_key the macro set-up key beeps and the edit ends only at Enter.
  EXPECT_EQ(error_sounds(), 1) << "elsewhere the key means nothing";
  f.label_key = true;
  keys({key::alt('K')});
  edit();
  EXPECT_EQ(r.key, key::alt('K'));
  EXPECT_TRUE(key::extended(r.key));
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, FindKeysEndAsEscAndAskForFindRecords) {
  f.find_key = true;
  keys({key::ALT_F});
  edit();
  EXPECT_EQ(r.key, key::ESC);
  EXPECT_TRUE(r.find);
  // A new edit starts with find_ false, so each edit's flag reflects only its own keys.
  keys({key::alt('S')});
  edit();
  EXPECT_EQ(r.key, key::ESC);
  EXPECT_TRUE(r.find);
  // Esc itself, or a field cleared and left, asks for nothing.
  keys({key::ESC});
  edit();
  EXPECT_EQ(r.key, key::ESC);
  EXPECT_FALSE(r.find);
  keys({key::CTRL_HOME, key::ENTER});
  edit();
  EXPECT_FALSE(r.find);
  f.find_key = false;
  // With find_key off, ALT_F beeps and Enter ends the edit without a find request.
  keys({key::ALT_F, key::ENTER});
  edit();
  EXPECT_EQ(r.key, key::ENTER);
  EXPECT_FALSE(r.find);
}

TEST_F(EditorTest, ReplicateTakesTheLastValueOfTheField) {
  f.max = 4;
  f.field_no = 7;
  int asked = 0;
  hooks.last_value = [&](int field) {
    asked = field;
    return std::string("Smithers");
  };
  con.type("AB");
  // 18 reaches replicate(), which takes "Smithers" for field 7, cuts it to max 4 and ends the edit
  // with key 18.
  keys({18});
  edit();
  EXPECT_EQ(asked, 7);
  EXPECT_EQ(r.text, "Smit");
  EXPECT_EQ(r.key, 18);
}

TEST_F(EditorTest, ReplicateWithoutARecordScreenIsRefused) {
  con.type("AB");
  // Hooks exist but last_value is empty, so 18 is not handled and beeps.
  keys({18, key::ENTER});
  edit();
  EXPECT_EQ(r.text, "AB");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, CopyKeysFillThePasteBuffersAndPasteTypesThem) {
  hooks.record_number_text = [] { return std::string(" 42"); };
  f.allowed += " ";
  con.type("Joe");
  // 278 and 280 fill the two paste buffers without ending the edit; Enter ends it.
  keys({278, 280, key::ENTER});
  edit();
  EXPECT_EQ(ui.kb.RECNOCLIP, " 42");
  EXPECT_EQ(ui.kb.FIELDCLIP, "Joe");
  keys({303, 277, key::ENTER});
  edit();
  // The second edit's keys give the field buffer "Joe" followed by the record buffer " 42".
  EXPECT_EQ(r.text, "Joe 42");
}

TEST_F(EditorTest, PagingShowsPagesAndGoesOnEditing) {
  std::vector<int> shown;
  hooks.show_page = [&](int p) { shown.push_back(p); };
  hooks.page_count = 2;
  f.paging = true;
  con.type("A");
  // From page 1 of 2: PgDn shows 2, a second PgDn beeps, PgUp shows 1, and a second PgUp beeps,
  // giving two error sounds.
  keys({key::PGDN, key::PGDN, key::PGUP, key::PGUP, 'B', key::ENTER});
  edit();
  EXPECT_EQ(shown, (std::vector<int>{2, 1}));
  EXPECT_EQ(hooks.current_page, 1);
  EXPECT_EQ(error_sounds(), 2);
  EXPECT_EQ(r.text, "AB");
}

TEST_F(EditorTest, ArrowPagingTurnsUpAndDownIntoPageKeys) {
  std::vector<int> shown;
  hooks.show_page = [&](int p) { shown.push_back(p); };
  hooks.page_count = 2;
  f.paging = true;
  f.arrow_paging = true;
  con.type("A");
  keys({key::DOWN, key::DOWN, key::UP, key::UP, 'B', key::ENTER});
  edit();
  EXPECT_EQ(shown, (std::vector<int>{2, 1}));
  EXPECT_EQ(error_sounds(), 2);
  EXPECT_EQ(r.text, "AB");
  EXPECT_EQ(r.key, key::ENTER);
  // Without paging the arrows end the edit as always.
  f.paging = false;
  keys({key::DOWN});
  edit();
  EXPECT_EQ(r.key, key::DOWN);
}

TEST_F(EditorTest, WithoutPagingPageKeysEndWhenThePageExists) {
  ho.FT.NPAGES = 2;
  // Page 1 of 2 without paging: PgUp beeps and PgDn ends; from page 2, PgDn beeps and PgUp ends,
  // bringing the sound count to 2.
  keys({key::PGUP, key::PGDN});
  edit();
  EXPECT_EQ(r.key, key::PGDN);
  EXPECT_EQ(error_sounds(), 1);
  hooks.current_page = 2;
  keys({key::PGDN, key::PGUP});
  edit();
  EXPECT_EQ(r.key, key::PGUP);
  EXPECT_EQ(error_sounds(), 2);
}

TEST_F(EditorTest, ColumnIndicatorBeforeEveryKey) {
  f.show_column = true;
  con.type("AB");
  keys({key::ENTER});
  edit();
  // The column is EDPOS + 1: seen[2] is taken after two characters, so it shows 3.
  EXPECT_EQ(text_at(2, 75, 4, con.seen[0]), " 1  ");
  EXPECT_EQ(text_at(2, 75, 4, con.seen[2]), " 3  ");
  EXPECT_EQ(con.seen[0].at({2, 76}).attr, kStatus);
}

TEST_F(EditorTest, KeptTextStartsWhereTheCallerLeftIt) {
  f.max = 8;
  f.text = "Hello";
  // Keys are queued before allowed gains '!', but both are set before the edit runs; J overtypes
  // H, and End moves to position 5, past "Jello".
  keys({'J', key::END, '!', key::ENTER});
  f.allowed += "!";
  edit();
  EXPECT_EQ(r.text, "Jello!");
  f.text.clear();
  keys({key::ENTER});
  edit();
  EXPECT_EQ(r.text, "");  // nothing is left over from the edit before
}

TEST_F(EditorTest, AnOfferedPositionPastTheWindowScrollsItIntoView) {
  f.max = 20;
  f.width = 5;
  f.text = "ABCDEFGHIJ";
  f.pos = 6;
  keys({'x', key::ENTER});
  edit();
  // Traced in adopt_kept_text: EDSCROLL ends at 3 and EDCURSOR at 4, so the window shows "CDEFG"
  // with the cursor at column 14 over G, where x is typed.
  EXPECT_EQ(con.seen[0].cursor, (Pos{5, 14}));
  EXPECT_EQ(text_at(5, 10, 6, con.seen[0]), "CDEFG+");
  EXPECT_EQ(r.text, "ABCDEFxHIJ");
}

TEST_F(EditorTest, OfferedTextShowsInTheWindowInAnswerColour) {
  f.max = 10;
  f.width = 4;
  f.text = "ABCDEF";
  keys({key::ENTER});
  edit();
  EXPECT_EQ(text_at(5, 10, 5, con.seen[0]), "ABCD+");
  EXPECT_EQ(con.seen[0].at({5, 12}).attr, kAnswer);
  EXPECT_EQ(con.seen[0].at({5, 14}).attr, kMark);
}

TEST_F(EditorTest, AnUnofferedFieldStartsEmpty) {
  f.text = "Old";
  keys({key::ENTER});
  edit();
  // An offered field with no key but Enter gives its offered text back.
  EXPECT_EQ(r.text, "Old");
  f.offered = false;
  keys({key::ENTER});
  edit();
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(text_at(5, 10, 10), "__________");
}

TEST_F(EditorTest, MacroKeysTypeIntoTheField) {
  ho.MACROTEXT[1] = "hi}";
  ho.MACROKEY[1] = 315;
  keys({key::F1});
  edit();
  // No Enter is queued, yet the edit ends with Enter and the text holds only "hi".
  EXPECT_EQ(r.text, "hi");
  EXPECT_EQ(r.key, key::ENTER);
}

TEST_F(EditorTest, SoundsOffMeansSilence) {
  ho.SOUNDON = false;
  keys({key::F1, key::ENTER});
  edit();
  EXPECT_TRUE(con.tones.empty());
}

// The definition program's variant.

TEST_F(EditorTest, DefVariantCursorMarkAndTwoClicks) {
  f.max = 12;
  f.width = 5;
  keys({key::ENTER});
  edit_def();
  // The definition variant's overwrite cursor top is kOverwriteTopDef, both during the edit and
  // after it.
  EXPECT_EQ(con.seen[0].cursor_top, 5);
  EXPECT_EQ(con.seen[0].at({5, 15}).attr, kLabel);
  EXPECT_EQ(clicks(), 2);
  EXPECT_EQ(con.screen().cursor_top, 5);
}

TEST_F(EditorTest, DefVariantEndAndHomeOnlyMove) {
  con.type("AB");
  // End moves to 2, Home to 0, and Home at 0 moves again without ending; X then overtypes A.
  keys({key::END, key::HOME, key::HOME, 'X', key::ENTER});
  edit_def();
  EXPECT_EQ(r.key, key::ENTER);
  EXPECT_EQ(r.text, "XB");
}

TEST_F(EditorTest, DefVariantPageKeysAlwaysEnd) {
  keys({key::PGUP});
  edit_def();
  EXPECT_EQ(r.key, key::PGUP);
  keys({key::PGDN});
  edit_def();
  EXPECT_EQ(r.key, key::PGDN);
}

TEST_F(EditorTest, DefVariantRefusesTheMainProgramsKeys) {
  hooks.last_value = [](int) { return std::string("x"); };
  hooks.record_number_text = [] { return std::string("1"); };
  f.label_key = true;
  f.find_key = true;
  f.field_key = true;
  con.type("A~");
  // Nine beeps: '~' and each of the eight keys, since the definition variant skips every context
  // key.
  keys({12, 18, 278, 280, key::ALT_C, key::ALT_F, 15, key::TAB, key::ENTER});
  edit_def();
  EXPECT_EQ(r.key, key::ENTER);
  EXPECT_EQ(r.text, "A");
  EXPECT_EQ(error_sounds(), 9);
  EXPECT_TRUE(ui.kb.RECNOCLIP.empty());
  EXPECT_TRUE(ui.kb.FIELDCLIP.empty());
  EXPECT_FALSE(r.find);
}

TEST_F(EditorTest, DefVariantSecondEraseKey) {
  con.type("ABCD");
  // 11 is KEY_ERASE2 in the definition variant; with the cursor on C it erases "CD".
  keys({key::LEFT, key::LEFT, 11, key::ENTER});
  edit_def();
  EXPECT_EQ(r.text, "AB");
}

TEST_F(EditorTest, DefVariantHasNoColumnIndicatorNorAutomaticEnter) {
  f.max = 2;
  f.show_column = true;
  f.auto_advance = true;
  con.type("AB");
  keys({key::ENTER});
  edit_def();
  // Three snapshots (A, B, Enter): the full field waited for Enter without auto advance, and row 2
  // was never written.
  EXPECT_EQ(con.seen.size(), 3u);
  EXPECT_EQ(text_at(2, 75, 4), "    ");
}

// The caller's extra ending keys and leading characters, used by the label designer's prompt.

TEST_F(EditorTest, LeadingCharacterEndsOnlyAnEmptyField) {
  f.lead_keys = " .,-";
  keys({','});
  edit();
  // ',' is a lead key and the field is empty, so it ends the edit as the key.
  EXPECT_EQ(r.key, ',');
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(error_sounds(), 0);

  // '-' comes after "1", so the field is not empty; '-' is allowed and typed.
  con.type("1-");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(r.key, key::ENTER);
  EXPECT_EQ(r.text, "1-");
}

TEST_F(EditorTest, ExtraEndingKeysEndOnlyTheEditThatNamesThem) {
  f.end_keys = {key::ALT_T, key::PGDN};
  con.type("12");
  keys({key::ALT_T});
  edit();
  EXPECT_EQ(r.key, key::ALT_T);
  EXPECT_EQ(r.text, "12");
  f.end_keys.clear();
  keys({key::ALT_T, key::ENTER});
  edit();
  EXPECT_EQ(r.key, key::ENTER);
  // With end_keys cleared, ALT_T is no ending key and beeps.
  EXPECT_EQ(error_sounds(), 1);
}

}  // namespace
}  // namespace tc
