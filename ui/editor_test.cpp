// The line editor driven by scripted keys: text, screen cells, cursor and the ending key.
#include "ui/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "ui/allsubs.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {
namespace {

constexpr int kAnswer = 0x1F, kLabel = 0x17, kMark = 0x1E, kStatus = 0x30;

// Keeps a copy of the screen as it stood when each key was read.
class SpyConsole : public HeadlessConsole {
 public:
  bool read_key(RawKey& key) override {
    if (!keys.empty()) seen.push_back(screen_);
    return HeadlessConsole::read_key(key);
  }
  std::vector<Screen> seen;
};

class EditorTest : public ::testing::Test {
 protected:
  EditorTest() : ui(ho, con, fs) {
    set_default_key_roles(ho);
    ho.LABELCOLOR = kLabel;
    ho.ANSWERCOLOR = kAnswer;
    ho.STATUSCOLOR = kStatus;
    ho.FILLCHAR = '_';
    ho.LINECHAR = 196;
    ho.SOUNDON = true;
    ed.EDROW = 5;
    ed.EDCOL = 10;
    ed.EDMAX = 10;
    ed.EDALLOWED = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .-";
    ed.EDMARKCOLOR = kMark;
    CLEARSCREEN(ui);
  }

  void keys(std::initializer_list<int> codes) {
    for (int k : codes) con.press(k);
  }
  void edit() { GETCHAR1(ui); }
  void edit_def() { GETCHAR1_DEF(ui); }
  // The n characters of row r from column c, as code page 437 bytes.
  std::string text_at(int r, int c, int n, const Screen& s) const {
    return s.row_text(r).substr(static_cast<size_t>(c - 1), static_cast<size_t>(n));
  }
  std::string text_at(int r, int c, int n) { return text_at(r, c, n, con.screen()); }
  int error_sounds() const {
    int n = 0;
    for (const auto& t : con.tones) n += t.hz == 700;
    return n;
  }
  int clicks() const {
    int n = 0;
    for (const auto& t : con.tones) n += (t.hz == 500 && t.ticks == 0.25);
    return n;
  }

  HANDOVER ho;
  SpyConsole con;
  MemFileSystem fs;
  Ui ui;
  EditRequest& ed = ui.ed;
};

TEST_F(EditorTest, TypesTextAndEndsOnEnterWithTheResets) {
  con.type("Abc");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "Abc");
  EXPECT_EQ(ed.EDLEN, 3);
  EXPECT_EQ(ui.K, key::ENTER);
  EXPECT_EQ(text_at(5, 10, 10), "Abc_______");
  EXPECT_EQ(con.screen().at({5, 10}).attr, kAnswer);
  EXPECT_EQ(ed.EDPOS, 0);
  EXPECT_EQ(ed.EDWIDTH, 0);
  EXPECT_EQ(ed.EDCURSOR, 0);
  EXPECT_FALSE(ed.EDKEEP);
  EXPECT_EQ(clicks(), 1);
  EXPECT_EQ(error_sounds(), 0);
}

TEST_F(EditorTest, OfferedTextIsCutShownAndEditedFromThePosition) {
  struct Case {
    const char* text;
    int pos;
    const char* shown;
    int len, at;
  } cases[] = {{"Smith", 2, "Smith_____", 5, 2},
               {"ABCDEFGHIJKL", 99, "ABCDEFGHIJ", 10, 10},
               {"", -3, "__________", 0, 0}};
  for (const Case& c : cases) {
    offer_text(ui, c.text, c.pos);
    EXPECT_EQ(text_at(5, 10, 10), c.shown) << c.text;
    EXPECT_EQ(ed.EDLEN, c.len) << c.text;
    EXPECT_EQ(ed.EDPOS, c.at) << c.text;
    EXPECT_TRUE(ed.EDKEEP);
  }
  offer_text(ui, "Smith", 1);
  con.type("c");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "Scith");  // typing replaces the character under the cursor
}

TEST_F(EditorTest, CursorShapesAndPlace) {
  con.type("A");
  keys({key::INS, 'B', key::INS, key::ENTER});
  edit();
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
  EXPECT_EQ(ed.EDTEXT, "ab");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, NarrowWindowScrollsAndKeepsThePlusMark) {
  ed.EDMAX = 30;
  ed.EDWIDTH = 10;
  con.type("ABCDEFGHIJ");
  con.type("K");
  keys({key::ENTER});
  edit();
  ASSERT_EQ(con.seen.size(), 12u);
  EXPECT_EQ(text_at(5, 10, 11, con.seen[0]), "__________+");
  EXPECT_EQ(con.seen[0].at({5, 20}).attr, kMark);
  // After ten characters the window has moved one place, waiting for the eleventh.
  EXPECT_EQ(text_at(5, 10, 11, con.seen[10]), "BCDEFGHIJ_+");
  EXPECT_EQ(con.seen[10].cursor, (Pos{5, 19}));
  EXPECT_EQ(text_at(5, 10, 11, con.seen[11]), "CDEFGHIJK_+");
  EXPECT_EQ(ed.EDTEXT, "ABCDEFGHIJK");
}

TEST_F(EditorTest, FullFieldWaitsRightOfTheWindowWhereCharactersAreNotTyped) {
  ed.EDMAX = 5;
  con.type("ABCDE");
  con.type("F");
  keys({key::LEFT, 'X', key::ENTER});
  edit();
  ASSERT_EQ(con.seen.size(), 9u);
  EXPECT_EQ(con.seen[5].cursor, (Pos{5, 15}));
  EXPECT_EQ(con.seen[5].cursor_top, 7);
  EXPECT_EQ(ed.EDTEXT, "ABCDX");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, PlusMarkIsBlankedWhileWaitingAndComesBackInLabelColour) {
  ed.EDMAX = 12;
  ed.EDWIDTH = 5;
  con.type("ABCDEFGHIJKL");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(con.seen[12].at({5, 15}).ch, ' ');
  EXPECT_EQ(con.screen().at({5, 15}).ch, '+');
  EXPECT_EQ(con.screen().at({5, 15}).attr, kLabel);
  EXPECT_EQ(ed.EDTEXT, "ABCDEFGHIJKL");
}

TEST_F(EditorTest, AutoAdvanceEndsAsEnterWhenTheFieldIsFull) {
  ed.EDMAX = 3;
  ed.AUTOADVANCE = true;
  con.type("XYZ");
  edit();
  EXPECT_EQ(ui.K, key::ENTER);
  EXPECT_EQ(ed.EDTEXT, "XYZ");
}

TEST_F(EditorTest, BackspaceAtTheLeftEdgeOfAScrolledWindowIsRefusedLeftScrolls) {
  ed.EDMAX = 20;
  ed.EDWIDTH = 5;
  con.type("ABCDEFG");
  keys({key::LEFT, key::LEFT, key::LEFT, key::LEFT, key::LEFT, key::BACKSPACE});
  keys({key::LEFT, key::ENTER});
  edit();
  // Seven typed: the window starts at "D". Four Lefts reach its left edge, the fifth scrolls.
  EXPECT_EQ(error_sounds(), 1);
  EXPECT_EQ(text_at(5, 10, 5, con.seen[12]), "CDEFG");
  EXPECT_EQ(con.seen[12].cursor, (Pos{5, 10}));
  EXPECT_EQ(text_at(5, 10, 5, con.seen[14]), "BCDEF");
  EXPECT_EQ(ed.EDTEXT, "ABCDEFG");
}

TEST_F(EditorTest, BackspaceRemovesTheCharacterLeftOfTheCursor) {
  con.type("ABCD");
  keys({key::LEFT, key::BACKSPACE, key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "ABD");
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
  EXPECT_EQ(ed.EDTEXT, "BCD");
  EXPECT_EQ(ui.K, key::ENTER);
}

TEST_F(EditorTest, DelAtTheEndOfAFullFieldIsRefused) {
  ed.EDMAX = 2;
  con.type("AB");
  keys({key::DEL, key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "AB");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, RightStopsAtTheEndOfTheText) {
  con.type("AB");
  keys({key::HOME, key::RIGHT, key::RIGHT, key::RIGHT, 'C', key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "ABC");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, LeftAtTheStartIsRefused) {
  con.type("A");
  keys({key::LEFT, key::LEFT, key::ENTER});
  edit();
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, InsertModeShiftsTheRestAndPushesTheLastCharacterOut) {
  ed.EDMAX = 3;
  ed.EDTEXT = "ABC";
  ed.EDLEN = 3;
  ed.EDKEEP = true;
  keys({key::INS, 'X', key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "XAB");
  EXPECT_EQ(text_at(5, 10, 3), "XAB");
}

TEST_F(EditorTest, InsertGrowsTheText) {
  con.type("AC");
  keys({key::LEFT, key::INS, 'B', key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "ABC");
}

TEST_F(EditorTest, NumericFieldTakesOnePoint) {
  ed.EDNUMERIC = true;
  con.type("12.5.");
  keys({key::LEFT, key::LEFT, '.', key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "12.5");
  EXPECT_DOUBLE_EQ(ed.EDVALUE, 12.5);
  EXPECT_FALSE(ed.EDNUMERIC);
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, InsertingAPointBesideTheOneThereIsRefused) {
  ed.EDNUMERIC = true;
  con.type("1.5");
  keys({key::LEFT, key::LEFT, key::INS, '.', key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "1.5");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, EmptyNumericFieldIsZero) {
  ed.EDNUMERIC = true;
  ed.EDVALUE = 7;
  keys({key::ENTER});
  edit();
  EXPECT_EQ(ed.EDVALUE, 0);
}

TEST_F(EditorTest, LineCharacterInANumericFieldErasesToTheEnd) {
  ed.EDNUMERIC = true;
  con.type("123");
  keys({key::LEFT, key::LEFT, 196, key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "1");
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
    EXPECT_EQ(ui.K, result) << pressed;
    EXPECT_EQ(ui.EXTENDED, result > 254) << pressed;
  }
  EXPECT_EQ(error_sounds(), 0);
}

TEST_F(EditorTest, OtherKeysGiveTheErrorSound) {
  keys({key::F1, key::ALT_F, 12, 15, 2, key::ENTER});
  edit();
  EXPECT_EQ(error_sounds(), 5);
  EXPECT_EQ(ui.K, key::ENTER);
}

TEST_F(EditorTest, EndAtTheEndOfTheTextEnds) {
  con.type("AB");
  keys({key::END});
  edit();
  EXPECT_EQ(ui.K, key::END);
}

TEST_F(EditorTest, HomeAtTheStartEnds) {
  con.type("AB");
  keys({key::LEFT, key::LEFT, key::HOME});
  edit();
  EXPECT_EQ(ui.K, key::HOME);
  EXPECT_EQ(ed.EDTEXT, "AB");
}

TEST_F(EditorTest, EndPlacesTheWindow) {
  struct Case {
    int len;
    int cursor_col, scroll;
  };
  // Field of 12 in a window of 5 at column 10.
  const Case cases[] = {{3, 13, 1}, {12, 15, 8}, {8, 14, 5}, {5, 14, 2}};
  for (const Case& c : cases) {
    ed.EDMAX = 12;
    ed.EDWIDTH = 5;
    ed.EDTEXT = std::string(static_cast<size_t>(c.len), 'x') + std::string(12 - c.len, '_');
    ed.EDLEN = c.len;
    ed.EDKEEP = true;
    con.seen.clear();
    keys({key::END, key::ENTER});
    edit();
    ASSERT_EQ(con.seen.size(), 2u);
    EXPECT_EQ(con.seen[1].cursor, (Pos{5, c.cursor_col})) << c.len;
    EXPECT_EQ(ed.EDSCROLL, c.scroll) << c.len;
  }
}

TEST_F(EditorTest, CtrlHomeClearsAndCtrlEndErasesToTheEnd) {
  ed.EDMAX = 20;
  ed.EDWIDTH = 5;
  con.type("ABCDEFGH");
  keys({key::CTRL_HOME, 'X', 'Y', 'Z', key::LEFT, key::CTRL_END, key::ENTER});
  edit();
  // The cleared field shows from its start again, so the new text is where it is typed.
  EXPECT_EQ(ed.EDTEXT, "XY");
  EXPECT_EQ(text_at(5, 10, 6), "XY___+");
}

TEST_F(EditorTest, TildeIsTypedInsideATextField) {
  con.type("~A~");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "A~");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, TildeIsRefusedInANumericField) {
  ed.EDNUMERIC = true;
  con.type("1~");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "1");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, ContextKeysEndOnlyWhenSwitchedOn) {
  ed.EDLABELKEY = true;
  con.type("A");
  keys({12});
  edit();
  EXPECT_EQ(ui.K, 12);
  ed.EDFIELDKEY = 1;
  keys({15});
  edit();
  EXPECT_EQ(ui.K, 15);
  EXPECT_EQ(error_sounds(), 0);
}

TEST_F(EditorTest, MacroSetupKeyEndsTheRecordScreensEdit) {
  ho.KEY_MACROSETUP = key::alt('K');
  keys({key::alt('K'), key::ENTER});
  edit();
  EXPECT_EQ(error_sounds(), 1) << "elsewhere the key means nothing";
  ed.EDLABELKEY = true;
  keys({key::alt('K')});
  edit();
  EXPECT_EQ(ui.K, key::alt('K'));
  EXPECT_TRUE(ui.EXTENDED);
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, FindKeysEndAsEscAndAskForFindRecords) {
  ed.EDFINDKEY = true;
  keys({key::ALT_F});
  edit();
  EXPECT_EQ(ui.K, key::ESC);
  EXPECT_TRUE(ho.FINDREQ);
  ho.FINDREQ = false;
  ed.EDFINDKEY = true;
  keys({key::alt('S')});
  edit();
  EXPECT_EQ(ui.K, key::ESC);
  EXPECT_TRUE(ho.FINDREQ);
}

TEST_F(EditorTest, ReplicateTakesTheLastValueOfTheField) {
  ed.EDMAX = 4;
  ed.EDFIELDNO = 7;
  int asked = 0;
  ui.hooks.last_value = [&](int field) {
    asked = field;
    return std::string("Smithers");
  };
  con.type("AB");
  keys({18});
  edit();
  EXPECT_EQ(asked, 7);
  EXPECT_EQ(ed.EDTEXT, "Smit");
  EXPECT_EQ(ed.EDLEN, 4);
  EXPECT_EQ(ui.K, 18);
}

TEST_F(EditorTest, ReplicateWithoutARecordScreenIsRefused) {
  con.type("AB");
  keys({18, key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "AB");
  EXPECT_EQ(error_sounds(), 1);
}

TEST_F(EditorTest, CopyKeysFillThePasteBuffersAndPasteTypesThem) {
  ui.hooks.record_number_text = [] { return std::string(" 42"); };
  ed.EDALLOWED += " ";
  con.type("Joe");
  keys({278, 280, key::ENTER});
  edit();
  EXPECT_EQ(ui.kb.RECNOCLIP, " 42");
  EXPECT_EQ(ui.kb.FIELDCLIP, "Joe");
  keys({303, 277, key::ENTER});
  edit();
  EXPECT_EQ(ed.EDTEXT, "Joe 42");
}

TEST_F(EditorTest, PagingShowsPagesAndGoesOnEditing) {
  std::vector<int> shown;
  ui.hooks.show_page = [&](int p) { shown.push_back(p); };
  ui.hooks.page_count = 2;
  ed.EDPAGING = true;
  con.type("A");
  keys({key::PGDN, key::PGDN, key::PGUP, key::PGUP, 'B', key::ENTER});
  edit();
  EXPECT_EQ(shown, (std::vector<int>{2, 1}));
  EXPECT_EQ(ui.hooks.current_page, 1);
  EXPECT_EQ(error_sounds(), 2);
  EXPECT_EQ(ed.EDTEXT, "AB");
}

TEST_F(EditorTest, ArrowPagingTurnsUpAndDownIntoPageKeys) {
  std::vector<int> shown;
  ui.hooks.show_page = [&](int p) { shown.push_back(p); };
  ui.hooks.page_count = 2;
  ed.EDPAGING = true;
  ed.EDARROWPAGING = true;
  con.type("A");
  keys({key::DOWN, key::DOWN, key::UP, key::UP, 'B', key::ENTER});
  edit();
  EXPECT_EQ(shown, (std::vector<int>{2, 1}));
  EXPECT_EQ(error_sounds(), 2);
  EXPECT_EQ(ed.EDTEXT, "AB");
  EXPECT_EQ(ui.K, key::ENTER);
  // Without paging the arrows end the edit as always.
  ed.EDPAGING = false;
  keys({key::DOWN});
  edit();
  EXPECT_EQ(ui.K, key::DOWN);
}

TEST_F(EditorTest, WithoutPagingPageKeysEndWhenThePageExists) {
  ho.FT.NPAGES = 2;
  keys({key::PGUP, key::PGDN});
  edit();
  EXPECT_EQ(ui.K, key::PGDN);
  EXPECT_EQ(error_sounds(), 1);
  ui.hooks.current_page = 2;
  keys({key::PGDN, key::PGUP});
  edit();
  EXPECT_EQ(ui.K, key::PGUP);
  EXPECT_EQ(error_sounds(), 2);
}

TEST_F(EditorTest, ColumnIndicatorBeforeEveryKey) {
  ed.EDSHOWCOL = true;
  con.type("AB");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(text_at(2, 75, 4, con.seen[0]), " 1  ");
  EXPECT_EQ(text_at(2, 75, 4, con.seen[2]), " 3  ");
  EXPECT_EQ(con.seen[0].at({2, 76}).attr, kStatus);
}

TEST_F(EditorTest, KeptTextStartsWhereTheCallerLeftIt) {
  ed.EDMAX = 8;
  ed.EDTEXT = "Hello___";
  ed.EDLEN = 5;
  ed.EDPOS = 0;
  ed.EDKEEP = true;
  edit_redraw(ui);
  keys({'J', key::END, '!', key::ENTER});
  ed.EDALLOWED += "!";
  edit();
  EXPECT_EQ(ed.EDTEXT, "Jello!");
  EXPECT_FALSE(ed.EDKEEP);
}

TEST_F(EditorTest, KeptScrollIsHonoured) {
  ed.EDMAX = 20;
  ed.EDWIDTH = 5;
  ed.EDTEXT = "ABCDEFGHIJ" + std::string(10, '_');
  ed.EDLEN = 10;
  ed.EDPOS = 6;
  ed.EDSCROLL = 4;
  ed.EDKEEP = true;
  ed.EDKEEPSCROLL = true;
  edit_redraw(ui);
  keys({'x', key::ENTER});
  edit();
  EXPECT_EQ(con.seen[0].cursor, (Pos{5, 13}));
  EXPECT_EQ(ed.EDTEXT, "ABCDEFxHIJ");
}

TEST_F(EditorTest, RedrawShowsTheWindowOfTheText) {
  ed.EDMAX = 10;
  ed.EDWIDTH = 4;
  ed.EDTEXT = "ABCDEF";
  ed.EDSCROLL = 0;
  edit_redraw(ui);
  EXPECT_EQ(text_at(5, 10, 5), "ABCD ");
  ed.EDSCROLL = 4;
  edit_redraw(ui);
  EXPECT_EQ(text_at(5, 10, 4), "DEF_");
  EXPECT_EQ(con.screen().at({5, 12}).attr, kAnswer);
}

TEST_F(EditorTest, MacroKeysTypeIntoTheField) {
  ho.MACROTEXT[1] = "hi}";
  ho.MACROKEY[1] = 315;
  keys({key::F1});
  edit();
  EXPECT_EQ(ed.EDTEXT, "hi");
  EXPECT_EQ(ui.K, key::ENTER);
}

TEST_F(EditorTest, SoundsOffMeansSilence) {
  ho.SOUNDON = false;
  keys({key::F1, key::ENTER});
  edit();
  EXPECT_TRUE(con.tones.empty());
}

// The definition program's variant.

TEST_F(EditorTest, DefVariantCursorMarkAndTwoClicks) {
  ed.EDMAX = 12;
  ed.EDWIDTH = 5;
  keys({key::ENTER});
  edit_def();
  EXPECT_EQ(con.seen[0].cursor_top, 5);
  EXPECT_EQ(con.seen[0].at({5, 15}).attr, kLabel);
  EXPECT_EQ(clicks(), 2);
  EXPECT_EQ(con.screen().cursor_top, 5);
}

TEST_F(EditorTest, DefVariantEndAndHomeOnlyMove) {
  con.type("AB");
  keys({key::END, key::HOME, key::HOME, 'X', key::ENTER});
  edit_def();
  EXPECT_EQ(ui.K, key::ENTER);
  EXPECT_EQ(ed.EDTEXT, "XB");
}

TEST_F(EditorTest, DefVariantPageKeysAlwaysEnd) {
  keys({key::PGUP});
  edit_def();
  EXPECT_EQ(ui.K, key::PGUP);
  keys({key::PGDN});
  edit_def();
  EXPECT_EQ(ui.K, key::PGDN);
}

TEST_F(EditorTest, DefVariantRefusesTheMainProgramsKeys) {
  ui.hooks.last_value = [](int) { return std::string("x"); };
  ui.hooks.record_number_text = [] { return std::string("1"); };
  ed.EDLABELKEY = true;
  ed.EDFINDKEY = true;
  ed.EDFIELDKEY = 1;
  con.type("A~");
  keys({12, 18, 278, 280, key::ALT_C, key::ALT_F, 15, key::TAB, key::ENTER});
  edit_def();
  EXPECT_EQ(ui.K, key::ENTER);
  EXPECT_EQ(ed.EDTEXT, "A");
  EXPECT_EQ(error_sounds(), 9);
  EXPECT_TRUE(ui.kb.RECNOCLIP.empty());
  EXPECT_TRUE(ui.kb.FIELDCLIP.empty());
  EXPECT_FALSE(ho.FINDREQ);
}

TEST_F(EditorTest, DefVariantSecondEraseKey) {
  con.type("ABCD");
  keys({key::LEFT, key::LEFT, 11, key::ENTER});
  edit_def();
  EXPECT_EQ(ed.EDTEXT, "AB");
}

TEST_F(EditorTest, DefVariantHasNoColumnIndicatorNorAutomaticEnter) {
  ed.EDMAX = 2;
  ed.EDSHOWCOL = true;
  ed.AUTOADVANCE = true;
  con.type("AB");
  keys({key::ENTER});
  edit_def();
  EXPECT_EQ(con.seen.size(), 3u);
  EXPECT_EQ(text_at(2, 75, 4), "    ");
}

// The caller's extra ending keys and leading characters, used by the label designer's prompt.

TEST_F(EditorTest, LeadingCharacterEndsOnlyAnEmptyField) {
  ed.EDLEADKEYS = " .,-";
  keys({','});
  edit();
  EXPECT_EQ(ui.K, ',');
  EXPECT_EQ(ed.EDTEXT, "");
  EXPECT_EQ(error_sounds(), 0);
  EXPECT_TRUE(ed.EDLEADKEYS.empty());

  ed.EDLEADKEYS = " .,-";
  con.type("1-");
  keys({key::ENTER});
  edit();
  EXPECT_EQ(ui.K, key::ENTER);
  EXPECT_EQ(ed.EDTEXT, "1-");
}

TEST_F(EditorTest, ExtraEndingKeysEndAndAreReset) {
  ed.EDENDKEYS = {key::ALT_T, key::PGDN};
  con.type("12");
  keys({key::ALT_T});
  edit();
  EXPECT_EQ(ui.K, key::ALT_T);
  EXPECT_EQ(ed.EDTEXT, "12");
  EXPECT_TRUE(ed.EDENDKEYS.empty());
  keys({key::ALT_T, key::ENTER});
  edit();
  EXPECT_EQ(ui.K, key::ENTER);
  EXPECT_EQ(error_sounds(), 1);
}

}  // namespace
}  // namespace tc
