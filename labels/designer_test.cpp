// The layout designer, the save question and loading a format, driven by scripted keys.
#include <functional>

#include "labels/test_harness.h"

namespace tc {
namespace {

// Each test starts from a PEOPLE database with four character fields and one record, already
// opened. Field numbers 1 to 4 select NAME, STREET, CITY and ZIP in that order, as the outlines in
// the tests show.
class DesignerTest : public LblTest {
 protected:
  DesignerTest() {
    make_db(
        "PEOPLE",
        {{"NAME", TYPE_C, 20}, {"STREET", TYPE_C, 25}, {"CITY", TYPE_C, 15}, {"ZIP", TYPE_C, 5}},
        {{"JOHN SMITH", "1 MAIN ST", "SPRINGFIELD", "12345"}});
    open_files();
  }

  // Keys are queued before the screen runs. Each screen call then consumes them in order, so every
  // key a run needs must be pressed before design(), save() or load().
  void keys(std::initializer_list<int> codes) {
    for (const int k : codes) con.press(k);
  }
  // These helpers run one screen through the harness and return the screen it leads to. They
  // return nullopt when the queued keys end before the screen finishes.
  std::optional<LblScreen> design() { return screen(design_layout); }
  std::optional<LblScreen> save() { return screen(save_question); }
  std::optional<LblScreen> load(const std::string& name) {
    return screen([&](Ui& u, LblState& s) { return load_label_format(u, s, name); });
  }
  // Sets the label size and recomputes the derived sizes, so the outline position and the overflow
  // check follow the new width. Call it before queueing keys.
  void resize(int16_t width, int16_t lines, int16_t across = 1) {
    ho.LABELWIDTH = width;
    ho.LABELLINES = lines;
    ho.ACROSS = across;
    compute_derived_sizes(ui, st);
  }
  // The screen cell of label line j, column c in the designer's outline.
  int cell_row(int j) const { return 9 - ho.LABELLINES / 2 + j; }
  // At the default width of 35, column 1 lands on screen column 39 - 17 + 1 = 23.
  int cell_col(int c) const { return 39 - ho.LABELWIDTH / 2 + c; }
  // Returns the raw character code of a cell, for marks that can't be matched as text.
  int ch(int r, int c) { return con.screen().at({r, c}).ch; }

  static constexpr int E = key::ENTER;
};

using Layout = std::vector<int16_t>;

TEST_F(DesignerTest, PlacesFieldsLineByLine) {
  keys({E, '1', E, '4', E, E, '2', E, key::F10});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  EXPECT_EQ(st.fmt.LAYOUT, (Layout{1, 4, ENDLINE, 2, ENDLAYOUT}));
  EXPECT_EQ(st.fmt.FIXEDCOL, (Layout{0, 0, 0, 0, 0}));
  EXPECT_EQ(st.fmt.SPACING, 1);
  EXPECT_TRUE(shows(1, 30, "Create Label Layout"));
  EXPECT_TRUE(shows(cell_row(1), cell_col(1), "NAME................ ZIP.."));
  EXPECT_EQ(attr(cell_row(1), cell_col(1)), ho.MENUCOLOR);
  EXPECT_TRUE(shows(cell_row(2), cell_col(1), "STREET..."));
  EXPECT_TRUE(shows(25, 3, "<0>= REC.#  <Enter>-next line  <"));
  // The help line holds character code 24 between the angle brackets, so that cell is checked by
  // code.
  EXPECT_EQ(ch(25, 35), 24);
  EXPECT_TRUE(shows(25, 36, ">-erase line  <Alt-T>-text  <F10>-finished"));
}

// After NAME (20 long) with spacing 1, the next item goes in column 22. The designer marks that
// cell with code 26.
TEST_F(DesignerTest, PromptsNameTheLineAndMarkTheInsertionCell) {
  keys({E, '1', E});
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(shows(24, 29, "Next Field on Line 1 "));
  EXPECT_EQ(ch(cell_row(1), cell_col(22)), 26);
  keys({E});
  design();
  EXPECT_TRUE(shows(24, 24, "Field Number to Print on Line 1 "));
}

// With two label lines, an empty prompt on the last line ends the layout with ENDLAYOUT instead of
// ENDLINE. F10 stores ENDLAYOUT without an ENDLINE before it.
TEST_F(DesignerTest, EndsOnTheLastLinesEmptyPromptOrF10WithoutAnEndline) {
  struct Case {
    std::vector<int> keys;
    Layout layout;
  };
  for (const Case& c : std::vector<Case>{
           {{E, '1', E, E, '2', E, E}, {1, ENDLINE, 2, ENDLAYOUT}},
           {{E, E, E}, {ENDLINE, ENDLAYOUT}},
           {{E, '1', E, key::F10}, {1, ENDLAYOUT}},
           {{E, key::F10}, {ENDLAYOUT}},
       }) {
    resize(35, 2);
    for (const int k : c.keys) con.press(k);
    EXPECT_EQ(design(), LblScreen::RecordSelection);
    EXPECT_EQ(st.fmt.LAYOUT, c.layout);
    // Drops any unused keys so they don't leak into the next case.
    con.keys.clear();
  }
}

// After the spacing ENTER, three empty lines each store ENDLINE, and the fourth, the last line,
// ends the layout.
TEST_F(DesignerTest, FourEmptyLines) {
  resize(35, 4);
  keys({E, E, E, E, E});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  EXPECT_EQ(st.fmt.LAYOUT, (Layout{ENDLINE, ENDLINE, ENDLINE, ENDLAYOUT}));
}

// Field 9 is beyond the four fields, so it costs one beep and stores nothing. Item 0 is stored and
// drawn as REC.#.
TEST_F(DesignerTest, RecordNumberIsItemZeroAndWrongNumbersAreRefused) {
  keys({E, '9', E, '0', E, key::F10});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  EXPECT_EQ(st.fmt.LAYOUT, (Layout{0, ENDLAYOUT}));
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(shows(cell_row(1), cell_col(1), "REC.#"));
}

TEST_F(DesignerTest, OverflowWarningFromWidthPlusOne) {
  // NAME is 20 long: at column 1 it ends on the last column of a 20-wide label.
  for (const int width : {20, 21}) {
    resize(static_cast<int16_t>(width), 5);
    // Beeps accumulate over the loop, so only the difference for this width is checked.
    const int before = beeps();
    keys({E, '1', E});
    design();
    const bool warned =
        on_row(25, "WARNING, field contents may print past end of label...Go ahead (Y/N)? Y");
    EXPECT_EQ(warned, width == 20) << width;
    EXPECT_EQ(beeps() - before, width == 20 ? 1 : 0);
    con.keys.clear();
  }
}

// 'N' refuses the warned field and returns to the prompt. ESC leaves the second warning without
// storing the field. Only the 'Y' after the third try stores field 1. The field is then drawn in
// 19 cells with code 26 in column 20, the label's last column.
TEST_F(DesignerTest, OverflowFieldOnYesOnlyAndShownCutWithAnArrow) {
  resize(20, 5);
  keys({E, '1', E, 'N', '1', E, key::ESC, '1', E, 'Y', key::F10});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  EXPECT_EQ(st.fmt.LAYOUT, (Layout{1, ENDLAYOUT}));
  EXPECT_TRUE(shows(cell_row(1), cell_col(1), "NAME..............."));
  EXPECT_EQ(ch(cell_row(1), cell_col(20)), 26);
  EXPECT_TRUE(on_row(25, "<F10>-finished"));
}

// A comma at the field prompt opens the text entry with the comma already typed in.
TEST_F(DesignerTest, CommaOpensTheTextEntryWithTheCommaInPlace) {
  keys({E, ','});
  design();
  EXPECT_TRUE(shows(25, 35, "Enter text "));
  EXPECT_TRUE(shows(24, 22, ","));
  con.keys.clear();

  // The text "," advances the column by 1 + SPACING: a Tab-fixed field shows where.
  for (const int16_t spacing : {1, 0}) {
    // ENTER gives SPACING 1 and 'M' gives SPACING 0. Either way the comma is text slot 1 (code
    // 1001), and Tab fixes field 4 at its column.
    keys({spacing ? E : 'M', ',', E, '4', key::TAB, key::F10});
    EXPECT_EQ(design(), LblScreen::RecordSelection);
    EXPECT_EQ(st.fmt.LAYOUT, (Layout{1001, 4, ENDLAYOUT}));
    EXPECT_EQ(st.fmt.FIXEDCOL, (Layout{0, static_cast<int16_t>(2 + spacing), 0}));
    EXPECT_EQ(st.fmt.LABELTEXTS[1], ",");
    EXPECT_EQ(st.fmt.TEXTNEXT, 2);
  }
}

// Alt-T opens an empty text. A space, '.' or '-' open it with that character as the first one.
// Each run is a new design, so the text always lands in slot 1. Texts are drawn in FRAMECOLOR,
// while fields use MENUCOLOR.
TEST_F(DesignerTest, TextEntryByAltTOrLeadingPunctuation) {
  for (const int first : {key::ALT_T, int{' '}, int{'.'}, int{'-'}}) {
    keys({E, first, 'H', 'i', E, key::F10});
    EXPECT_EQ(design(), LblScreen::RecordSelection);
    const std::string lead = first == key::ALT_T ? "" : std::string(1, static_cast<char>(first));
    EXPECT_EQ(st.fmt.LABELTEXTS[1], lead + "Hi");
    EXPECT_EQ(st.fmt.LAYOUT, (Layout{1001, ENDLAYOUT}));
  }
  EXPECT_TRUE(shows(cell_row(1), cell_col(1), "-Hi"));
  EXPECT_EQ(attr(cell_row(1), cell_col(1)), ho.FRAMECOLOR);
}

// Text X follows NAME at column 22, and Tab fixes that column in FIXEDCOL. DOWN also closes a text
// entry and stores Y, in slot 2 with no fixed column.
TEST_F(DesignerTest, TabFixesTheColumnOfATextToo) {
  keys({E, '1', E, key::ALT_T, 'X', key::TAB, key::ALT_T, 'Y', key::DOWN, key::F10});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  EXPECT_EQ(st.fmt.LAYOUT, (Layout{1, 1001, 1002, ENDLAYOUT}));
  EXPECT_EQ(st.fmt.FIXEDCOL, (Layout{0, 22, 0, 0}));
}

// ESC, F10 and an empty ENTER each leave the text entry without storing anything, and design goes
// on afterwards. TEXTNEXT stays 1 because no slot was used.
TEST_F(DesignerTest, TextEntryStoresNothingOnEscF10OrEmpty) {
  keys({E, key::ALT_T, 'A', key::ESC, key::ALT_T, 'B', key::F10, key::ALT_T, E, '2', E, key::F10});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  EXPECT_EQ(st.fmt.LAYOUT, (Layout{2, ENDLAYOUT}));
  EXPECT_EQ(st.fmt.TEXTNEXT, 1);
}

TEST_F(DesignerTest, TextEntryCentredOnTheTextWidth) {
  struct Case {
    int16_t width, across;
    int col;
  };
  // L = 35: 17.5 rounds to 18; L = 33: 16.5 to 16; two across, L = 27: 13.5 to 14.
  for (const Case& c : {Case{35, 1, 22}, Case{33, 1, 24}, Case{30, 2, 26}}) {
    // The entry begins at column 40 minus half the text width, with halves rounded to even: 40 -
    // 18 = 22, 40 - 16 = 24 and 40 - 14 = 26.
    resize(c.width, 5, c.across);
    keys({E, '.'});
    design();
    EXPECT_TRUE(shows(24, c.col, ".")) << c.width;
    EXPECT_EQ(attr(24, c.col - 1), ho.LABELCOLOR) << c.width;
    con.keys.clear();
  }
}

TEST_F(DesignerTest, UpArrowRules) {
  const int UP = key::UP, T = key::ALT_T, F10 = key::F10;
  struct Case {
    const char* what;
    std::vector<int> keys;
    Layout layout;
    int textnext;
  };
  for (const Case& c : std::vector<Case>{
           {"line 1, column 1: nothing to erase", {E, UP, '1', E, F10}, {1, ENDLAYOUT}, 1},
           {"empty line 3 takes line 2 with it",
            {E, '1', E, E, '2', E, '3', E, E, UP, '4', E, F10},
            {1, ENDLINE, 4, ENDLAYOUT},
            1},
           {"line 2 with items keeps its ENDLINE",
            {E, '1', E, E, '2', E, UP, '3', E, F10},
            {1, ENDLINE, 3, ENDLAYOUT},
            1},
           {"removed texts give their slots back",
            {E, T, 'A', E, E, T, 'B', E, T, 'C', E, UP, T, 'D', E, F10},
            {1001, ENDLINE, 1002, ENDLAYOUT},
            3},
           {"up in the text entry runs into the line before",
            {E, '1', E, E, '2', E, T, UP, '3', E, F10},
            {3, ENDLAYOUT},
            1},
       }) {
    for (const int k : c.keys) con.press(k);
    EXPECT_EQ(design(), LblScreen::RecordSelection) << c.what;
    EXPECT_EQ(st.fmt.LAYOUT, c.layout) << c.what;
    EXPECT_EQ(st.fmt.TEXTNEXT, c.textnext) << c.what;
    con.keys.clear();
  }
  // Checked after the last case, which stored no texts: slot 2 no longer holds the text of an
  // earlier case.
  EXPECT_EQ(st.fmt.LABELTEXTS[2], "");
}

TEST_F(DesignerTest, UpArrowOnLine1OnlyBeepsAtColumn1) {
  keys({E, key::UP});
  design();
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(shows(24, 24, "Field Number to Print on Line 1 "));
}

TEST_F(DesignerTest, UpArrowResumesTheLineBeforeAndBlanksIt) {
  keys({E, '1', E, E, '2', E, E, key::UP});
  design();
  EXPECT_TRUE(shows(24, 24, "Field Number to Print on Line 2 "));
  EXPECT_TRUE(shows(cell_row(2), cell_col(2), "      "));
  EXPECT_TRUE(shows(cell_row(1), cell_col(1), "NAME"));
}

TEST_F(DesignerTest, UpArrowOnLine1WithItemsStartsOver) {
  keys({E, key::ALT_T, 'H', 'i', E, '1', E, key::UP});
  design();
  EXPECT_TRUE(shows(21, 8, "<M>anual or <A>utomatic spacing"));
  EXPECT_TRUE(shows(cell_row(1), cell_col(1), "    "));
  con.keys.clear();
  keys({E, key::ALT_T, 'H', 'i', E, '1', E, key::UP, 'M', '2', E, key::F10});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  EXPECT_EQ(st.fmt.LAYOUT, (Layout{2, ENDLAYOUT}));
  EXPECT_EQ(st.fmt.SPACING, 0);
  EXPECT_EQ(st.fmt.TEXTNEXT, 1);
}

// ESC at the spacing question, or during design, returns to the menu and leaves st.fmt exactly as
// it was.
TEST_F(DesignerTest, EscLeavesTheFormatInMemoryAsItWas) {
  st.fmt.LAYOUT = {3, ENDLAYOUT};
  st.fmt.FIXEDCOL = {0, 0};
  st.fmt.LABELTEXTS[1] = "kept";
  st.fmt.TEXTNEXT = 2;
  st.fmt.TITLE = "T";
  for (const std::vector<int>& ks :
       std::vector<std::vector<int>>{{key::ESC}, {E, '1', E, key::ALT_T, 'X', E, key::ESC}}) {
    for (const int k : ks) con.press(k);
    EXPECT_EQ(design(), LblScreen::Menu);
    EXPECT_EQ(st.fmt.LAYOUT, (Layout{3, ENDLAYOUT}));
    EXPECT_EQ(st.fmt.LABELTEXTS[1], "kept");
    EXPECT_EQ(st.fmt.TITLE, "T");
  }
}

// Finishing a design resets PAGING to 0 and TITLE to empty.
TEST_F(DesignerTest, NewDesignClearsPagingAndTitle) {
  st.fmt.PAGING = -1;
  st.fmt.TITLE = "Old";
  keys({E, key::F10});
  design();
  EXPECT_EQ(st.fmt.PAGING, 0);
  EXPECT_EQ(st.fmt.TITLE, "");
}

// 'x' is not an answer and beeps once. 'a' picks automatic spacing.
TEST_F(DesignerTest, SpacingQuestionKeys) {
  keys({'x', 'a', key::F10});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(st.fmt.SPACING, 1);
}

TEST_F(DesignerTest, LayoutNeverPassesItsEntries) {
  // Two across of 999: no overflow warnings, only the entry limit.
  resize(999, 5, 2);
  keys({'M'});
  for (int i = 0; i < LAYOUTMAX; ++i) keys({'0', E});
  // The 99th field, a text and an ENDLINE are all refused.
  keys({key::ALT_T, E, key::F10});
  EXPECT_EQ(design(), LblScreen::RecordSelection);
  // The layout is full at LAYOUTMAX entries, and its last slot still holds ENDLAYOUT.
  ASSERT_EQ(st.fmt.LAYOUT.size(), static_cast<size_t>(LAYOUTMAX));
  EXPECT_EQ(st.fmt.LAYOUT.back(), ENDLAYOUT);
  EXPECT_EQ(beeps(), 3);
}

// The database has 23 short fields, so the field list needs a second page.
class FieldListTest : public LblTest {
 protected:
  FieldListTest() {
    make_db("MANY", {{"F1", TYPE_C, 2},  {"F2", TYPE_C, 2},  {"F3", TYPE_C, 2},  {"F4", TYPE_C, 2},
                     {"F5", TYPE_C, 2},  {"F6", TYPE_C, 2},  {"F7", TYPE_C, 2},  {"F8", TYPE_C, 2},
                     {"F9", TYPE_C, 2},  {"F10", TYPE_C, 2}, {"F11", TYPE_C, 2}, {"F12", TYPE_C, 2},
                     {"F13", TYPE_C, 2}, {"F14", TYPE_C, 2}, {"F15", TYPE_C, 2}, {"F16", TYPE_C, 2},
                     {"F17", TYPE_C, 2}, {"F18", TYPE_C, 2}, {"F19", TYPE_C, 2}, {"F20", TYPE_C, 2},
                     {"F21", TYPE_C, 2}, {"F22", TYPE_C, 2}, {"LAST", TYPE_C, 2}},
            {});
    open_files();
  }
};

// The list fills four rows (20 to 23) per column, columns 16 apart, 20 fields to a page. So field
// 6 sits at row 21, column 17, and field 20 at row 23, column 65. Each screen call starts the
// designer again, hence the leading ENTER.
TEST_F(FieldListTest, PagesOfTwentyFields) {
  con.press(key::ENTER);
  screen(design_layout);
  EXPECT_TRUE(shows(20, 1, "  1F1            "));
  EXPECT_TRUE(shows(21, 17, "  6F6"));
  EXPECT_TRUE(shows(23, 65, " 20F20"));
  // The field number uses the exit colours swapped: EXITBG as foreground and EXITFG as background.
  EXPECT_EQ(attr(20, 3), (ho.EXITBG & 0x0F) | (ho.EXITFG & 0x07) << 4);
  EXPECT_EQ(attr(20, 5), ho.VALUECOLOR);
  for (const int k : {key::ENTER, key::PGDN, key::PGDN}) con.press(k);
  screen(design_layout);
  EXPECT_TRUE(shows(20, 1, " 21F21"));
  EXPECT_TRUE(shows(22, 1, " 23LAST"));
  EXPECT_TRUE(shows(23, 1, "       "));
  EXPECT_TRUE(shows(20, 17, "       "));
  // PGDN past the last page causes no beep.
  EXPECT_EQ(beeps(), 0);
  // The typed number 23 is taken even though page 1 is showing again.
  for (const int k :
       {key::ENTER, key::PGDN, key::PGUP, key::PGUP, int{'2'}, int{'3'}, key::ENTER, key::F10})
    con.press(k);
  EXPECT_EQ(screen(design_layout), LblScreen::RecordSelection);
  EXPECT_TRUE(shows(20, 1, "  1F1"));
  EXPECT_EQ(st.fmt.LAYOUT, (Layout{23, ENDLAYOUT}));
}

// ---- The save question.

LABELFORMAT saved_format() {
  // A one-line format: field 1, then text slot 1 "Hello", with TEXTNEXT 2.
  LABELFORMAT f;
  f.LAYOUT = {1, 1001, ENDLAYOUT};
  f.FIXEDCOL = {0, 0, 0};
  f.LABELTEXTS[1] = "Hello";
  f.TEXTNEXT = 2;
  return f;
}

// The typed name is stored in upper case, both in the file name and in FORMATNAME. The file's
// bytes equal format_label_file with top margin 3.
TEST_F(DesignerTest, SaveWritesTheFormatFile) {
  st.fmt = saved_format();
  ho.TOPMARGIN = 3;
  con.type("Ymylbl");
  keys({E});
  EXPECT_EQ(save(), LblScreen::OutputOptions);
  EXPECT_EQ(file("/data/MYLBL.LBL"), format_label_file(st.fmt, sizes_of(ho), 3));
  EXPECT_EQ(st.fmt.FORMATNAME, "MYLBL");
  EXPECT_TRUE(shows(11, 21, "Save this Label Layout <Y>es or <N>o? N"));
  EXPECT_TRUE(shows(13, 28, "Name for this Label Layout"));
}

TEST_F(DesignerTest, SaveAnswersThatWriteNothing) {
  struct Case {
    std::vector<int> keys;
    LblScreen next;
  };
  // Case by case: 'N' or a bare ENTER skip saving. ESC goes back to Paging. An empty name writes
  // nothing. ESC from the name returns to the question, and 'n' is taken in lower case. 'q' is not
  // an answer.
  for (const Case& c : std::vector<Case>{
           {{'N'}, LblScreen::OutputOptions},
           {{key::ENTER}, LblScreen::OutputOptions},
           {{key::ESC}, LblScreen::Paging},
           {{'Y', key::ENTER}, LblScreen::OutputOptions},  // an empty name
           {{'Y', key::UP, key::ESC, 'n'}, LblScreen::OutputOptions},
           {{'q', 'Y', key::ESC, key::ESC}, LblScreen::Paging},
       }) {
    st.fmt = saved_format();
    for (const int k : c.keys) con.press(k);
    EXPECT_EQ(save(), c.next);
    con.keys.clear();
  }
  // Only the three database files remain, so no case wrote a format.
  EXPECT_TRUE(mem.list("/data").size() == 3u) << "only the database's files";
}

TEST_F(DesignerTest, NeverOverwritesWithoutAYes) {
  mem.put("/data/OLD.LBL", "keep");
  st.fmt = saved_format();
  st.fmt.FORMATNAME = "OLD";
  keys({'Y', E});
  save();
  // The overwrite question defaults to N.
  EXPECT_TRUE(on_row(20, "C:OLD.LBL exists...Overwrite (Y/N)? N"));
  con.keys.clear();
  // No and Esc go back to the name; Esc there to the question.
  keys({'Y', E, 'N', E, key::ESC, key::ESC, 'N'});
  EXPECT_EQ(save(), LblScreen::OutputOptions);
  EXPECT_EQ(file("/data/OLD.LBL"), "keep");
  // Only 'Y' at the overwrite question replaces the file.
  keys({'Y', E, 'Y'});
  EXPECT_EQ(save(), LblScreen::OutputOptions);
  EXPECT_EQ(file("/data/OLD.LBL"), format_label_file(st.fmt, sizes_of(ho), ho.TOPMARGIN));
}

TEST_F(DesignerTest, FullDiskSavesNothingAndEndsAtTheMenu) {
  st.fmt = saved_format();
  // With 10 free bytes the format cannot be written.
  mem.set_free_bytes(10);
  con.type("YNEW");
  keys({E});
  EXPECT_EQ(save(), std::nullopt);
  EXPECT_TRUE(on_row(25, "Sorry, the Data Disk is full, can't save  Press any key"));
  con.keys.clear();
  con.type("YNEW");
  // The second ENTER answers "Press any key", after which the save ends at the menu.
  keys({E, E});
  EXPECT_EQ(save(), LblScreen::Menu);
  EXPECT_FALSE(mem.exists("/data/NEW.LBL"));
  EXPECT_EQ(mem.list("/data").size(), 3u);
}

// ---- Loading a format.

class LoadTest : public DesignerTest {
 protected:
  // Writes ADDR.LBL with sizes ACROSS 1, width 30, 6 lines down, spare 1, 3 label lines, tab 2,
  // and top margin 2.
  LoadTest() {
    f.LAYOUT = {0, 1001, ENDLINE, 1, ENDLAYOUT};
    f.FIXEDCOL = {0, 0, 0, 0, 0};
    f.LABELTEXTS[1] = "Dear";
    f.TEXTNEXT = 2;
    f.PITCH = 3;
    f.LPI = 8;
    f.CRITERIA = "CITY IS X";
    mem.put("/data/ADDR.LBL", format_label_file(f, sizes, 2));
  }
  LABELFORMAT f;
  const LabelSizes sizes{1, 30, 6, 1, 3, 2};
};

TEST_F(LoadTest, PreviewShowsTheLayoutInTheFilesSizes) {
  EXPECT_EQ(load("ADDR"), std::nullopt);
  // 30 wide, 3 lines: the outline's corner at row 8, column 24.
  EXPECT_TRUE(shows(9, 25, "REC.# Dear"));
  EXPECT_EQ(attr(9, 25), ho.MENUCOLOR);
  EXPECT_EQ(attr(9, 31), ho.FRAMECOLOR);
  EXPECT_TRUE(shows(10, 25, "NAME................"));
  EXPECT_TRUE(
      shows(23, 4, "Press <Enter> to use this layout  or  <Esc> to go back for another layout"));
  EXPECT_EQ(ho.LABELWIDTH, 35) << "the sizes wait for Enter";
}

// 'x' beeps. ENTER takes over the file's layout, pitch, LPI, criteria, name, sizes and top margin.
TEST_F(LoadTest, EnterTakesOverSizesAndPitch) {
  keys({'x', E, key::F10, 'N'});
  EXPECT_EQ(load("ADDR"), LblScreen::RecordSelection);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(st.fmt.LAYOUT, f.LAYOUT);
  EXPECT_EQ(st.fmt.PITCH, 3);
  EXPECT_EQ(st.fmt.LPI, 8);
  EXPECT_EQ(st.fmt.CRITERIA, "CITY IS X");
  EXPECT_EQ(st.fmt.FORMATNAME, "ADDR");
  EXPECT_EQ(ho.LABELWIDTH, 30);
  EXPECT_EQ(ho.LABELLINES, 3);
  EXPECT_EQ(ho.TOPMARGIN, 2);
}

// ESC keeps the default width 35 and pitch 1.
TEST_F(LoadTest, EscGoesBackToTheList) {
  keys({key::ESC});
  EXPECT_EQ(load("ADDR"), LblScreen::FormatList);
  EXPECT_EQ(ho.LABELWIDTH, 35);
  EXPECT_EQ(st.fmt.PITCH, 1);
}

TEST_F(LoadTest, BadFilesAreRefusedWithTheMessage) {
  LABELFORMAT wrong = f;
  wrong.LAYOUT = {5, ENDLAYOUT};  // the database has four fields
  wrong.FIXEDCOL = {0, 0};
  std::string truncated = format_label_file(f, sizes, 2);
  truncated.resize(truncated.size() / 2);
  // The three files fail on the signature, on field 5 of a four-field database, and on an end that
  // is cut off. In each case the message is shown and the format in memory is untouched.
  for (const std::string& bytes :
       {std::string("hello"), format_label_file(wrong, sizes, 2), truncated}) {
    mem.put("/data/BAD.LBL", bytes);
    st.fmt.LAYOUT = {2, ENDLAYOUT};
    keys({E});
    EXPECT_EQ(load("BAD"), LblScreen::FormatList);
    EXPECT_TRUE(shows(11, 10, "This is not a valid Tallycrafter Label Format  Press any key"));
    EXPECT_EQ(st.fmt.LAYOUT, (Layout{2, ENDLAYOUT}));
  }
}

}  // namespace
}  // namespace tc
