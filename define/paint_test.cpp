// The screen painter driven headless: field mode moves and page changes, text mode typing and
// the text read back into SCREENTEXT.
#include <gtest/gtest.h>

#include "define/test_harness.h"

namespace tc {
namespace {

// n placeholder cells (code page 437).
std::string boxes(int n) { return std::string(static_cast<size_t>(n), '\xFE'); }

// Pads with blanks, or cuts, to n characters; screen rows come back with all 80 columns, so
// expected rows are built with pad(..., 80).
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Each test fills ho.FT, queues keys on con and calls paint(). A test may call it again with more
// keys: the field table keeps what the earlier run changed, while the painter starts again on page
// 1 with that page's first field current.
class PaintTest : public DefTest {
 protected:
  // Runs the painter; false when it still waited for a key after the script.
  bool paint() {
    // When the painter asks for a key beyond the queued ones, the scripted console throws
    // ScriptExhausted. The run stops where it waited, so the screen stays as it was, with the
    // current field still in ANSWERCOLOR and the cursor not given back.
    try {
      paint_screen(ui, st);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  // Keys are queued in the order given.
  void keys(std::initializer_list<int> codes) {
    for (int k : codes) con.press(k);
  }
  // PAGEFIELDS[0] is unused. Clearing the array first leaves unlisted pages at zero, and NPAGES is
  // recomputed so that the table agrees with the new counts before the painter's own fit_layout
  // runs.
  void counts(std::initializer_list<int16_t> c) {
    ho.FT.PAGEFIELDS = {};
    int p = 1;
    for (int16_t n : c) ho.FT.PAGEFIELDS[p++] = n;
    ho.FT.NPAGES = compute_npages(ho.FT);
  }
  // Drops index 0, so the vector lists the counts of pages 1 to 6 in order.
  std::vector<int16_t> pagefields() const {
    return {ho.FT.PAGEFIELDS.begin() + 1, ho.FT.PAGEFIELDS.end()};
  }
  // Sets the position without any check; paint_screen clamps rows to 3-22 and columns to the
  // field's last_fcol before it draws.
  void place(int f, int row, int col) {
    ho.FT.FROW[f] = static_cast<int16_t>(row);
    ho.FT.FCOL[f] = static_cast<int16_t>(col);
  }
  // Screen rows compared as code page 437 bytes.
  std::string cells(int r) { return con.screen().row_text(r); }
  ::testing::AssertionResult cells_at(int r, int c, const std::string& text) {
    // c is a 1-based column, hence c - 1; on a mismatch the whole row is printed.
    const std::string there = cells(r).substr(static_cast<size_t>(c - 1), text.size());
    if (there == text) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << r << ": \"" << cells(r) << "\"";
  }
  // The field drawn highlighted, as the painter leaves it while waiting for a key.
  bool current_at(int row, int col) { return attr(row, col) == ho.ANSWERCOLOR; }
};

// NAME with length 5 is 12 name characters, a blank and 5 placeholders, so it covers columns 1-18
// and column 18 is its last placeholder. CITY at column 20 with length 3 covers columns 20-35.
// SCREENTEXT[i] is drawn on row 3 + i, so "Notes" lands on row 5 at column 41.
TEST_F(PaintTest, FieldModeScreen) {
  ho.FT = make_field_table({{"NAME", TYPE_C, 5}, {"CITY", TYPE_C, 3}});
  ho.FT.SCREENTEXT[0] = "Customer card";
  ho.FT.SCREENTEXT[2] = std::string(40, ' ') + "Notes";
  place(1, 4, 1);
  place(2, 5, 20);
  // With no keys queued, the painter is caught waiting for the first one.
  EXPECT_FALSE(paint());

  EXPECT_EQ(cells(2), std::string(25, ' ') + "Move fields around the screen" +
                          std::string(15, ' ') + "Page: 1    ");
  EXPECT_EQ(cells(23),
            "                 <Tab> to desired field and move with cursor keys               ");
  EXPECT_EQ(cells(25),
            " <Alt-P> field from prev.  <Alt-N> field from next  <Alt-T>ext mode  "
            "<F10> done ");
  // Both status lines span the full width, padding included.
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(attr(2, c), ho.STATUSCOLOR) << c;
    EXPECT_EQ(attr(23, c), ho.STATUSCOLOR) << c;
  }
  EXPECT_EQ(attr(25, 2), ho.VALUECOLOR);   // "<Alt-P>"
  EXPECT_EQ(attr(25, 9), ho.LABELCOLOR);   // the blank after it
  EXPECT_EQ(attr(25, 70), ho.VALUECOLOR);  // "<F10>"

  EXPECT_EQ(cells(3), pad("Customer card", 80));
  EXPECT_EQ(attr(3, 1), ho.LABELCOLOR);
  EXPECT_TRUE(cells_at(5, 41, "Notes"));
  EXPECT_EQ(cells(4), pad("NAME         " + boxes(5), 80));
  EXPECT_TRUE(cells_at(5, 20, "CITY         " + boxes(3)));
  EXPECT_EQ(attr(4, 1), ho.ANSWERCOLOR);  // the page's first field is current
  EXPECT_EQ(attr(4, 18), ho.ANSWERCOLOR);
  EXPECT_EQ(attr(5, 20), ho.VALUECOLOR);
  EXPECT_EQ(attr(5, 35), ho.VALUECOLOR);
  EXPECT_EQ(beeps(), 0);
}

// Page 1 would show "Title" at column 31 of row 3; on page 2, row 3 holds only field B.
TEST_F(PaintTest, OtherPagesShowNoConstantText) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}});
  counts({1, 1});
  place(2, 3, 1);
  ho.FT.SCREENTEXT[0] = std::string(30, ' ') + "Title";
  keys({key::PGDN});
  EXPECT_FALSE(paint());
  EXPECT_TRUE(cells_at(2, 70, "Page: 2    "));
  EXPECT_EQ(cells(3), pad("B            " + boxes(2), 80));
  EXPECT_TRUE(current_at(3, 1));
}

// The saved cursor visibility and top line come back whichever key ends the painter. The table is
// rebuilt on each pass, so the Right move always starts at column 1.
TEST_F(PaintTest, F10AndEscEndAndGiveTheCursorBack) {
  for (int end : {key::F10, key::ESC}) {
    ho.FT = make_field_table({{"A", TYPE_C, 2}});
    con.screen().cursor_visible = true;
    con.screen().cursor_top = 6;
    keys({key::RIGHT, end});
    EXPECT_TRUE(paint()) << end;
    EXPECT_EQ(ho.FT.FCOL[1], 2);
    EXPECT_TRUE(con.screen().cursor_visible);
    EXPECT_EQ(con.screen().cursor_top, 6);
  }
}

// 13 + 70 = 83 cells is cut to 73, leaving 60 placeholders; last_fcol is max(1, 80 - 83) = 1, so
// Right beeps.
TEST_F(PaintTest, LongFieldIsCutTo73AndCannotMoveRight) {
  ho.FT = make_field_table({{"REMARKS", TYPE_C, 70}});
  keys({key::RIGHT});
  EXPECT_FALSE(paint());
  EXPECT_EQ(cells(3), pad("REMARKS      " + boxes(60), 80));
  EXPECT_EQ(ho.FT.FCOL[1], 1);
  EXPECT_EQ(beeps(), 1);
}

// last_fcol is 80 minus the uncut width. Length 60 gives 7, so from column 5 two moves succeed and
// the third beeps; length 66 gives 1; length 1 (14 wide) gives 66, reached in six moves from 60.
TEST_F(PaintTest, RightStopsWhereTheFieldWouldPassColumn79) {
  struct Case {
    int len, col, rights, end_col, beeps;
  };
  for (Case c : {Case{60, 5, 3, 7, 1},  // 73 wide: its right end may reach column 79
                 Case{66, 1, 1, 1, 1},  // 79 wide uncut: stays at column 1
                 Case{1, 60, 6, 66, 0}, Case{1, 66, 1, 66, 1}}) {
    ho.FT = make_field_table({{"F", TYPE_C, static_cast<int16_t>(c.len)}});
    place(1, 3, c.col);
    con.tones.clear();
    for (int i = 0; i < c.rights; ++i) con.press(key::RIGHT);
    con.press(key::F10);
    EXPECT_TRUE(paint());
    EXPECT_EQ(ho.FT.FCOL[1], c.end_col) << c.len << " " << c.col;
    EXPECT_EQ(beeps(), c.beeps) << c.len << " " << c.col;
  }
}

// The first Right tests column 16 and moves A to columns 2-16. The second tests column 17, B's
// first cell, and beeps. Left on B tests column 16, now A's last cell, and beeps.
TEST_F(PaintTest, SideMovesTestTheCellNextToTheField) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}});
  place(1, 3, 1);
  place(2, 3, 17);  // A covers columns 1-15, column 16 is free
  keys({key::RIGHT, key::RIGHT, key::TAB, key::LEFT});
  EXPECT_FALSE(paint());
  EXPECT_EQ(ho.FT.FCOL[1], 2);
  EXPECT_EQ(ho.FT.FCOL[2], 17);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(cells(3), pad(" A            " + boxes(2) + "B            " + boxes(2), 80));
}

// The field goes 3 -> 2 -> 1, then the third Left beeps at column 1.
TEST_F(PaintTest, LeftAtColumnOneBeeps) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}});
  place(1, 4, 3);
  keys({key::LEFT, key::LEFT, key::LEFT});
  EXPECT_FALSE(paint());
  EXPECT_EQ(ho.FT.FCOL[1], 1);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(cells(4), pad("A            " + boxes(2), 80));
}

// C spans columns 11-33. Row 4 holds B inside that span, row 3 holds A, and row 2 is above the
// painting area, so the search ends with a beep.
TEST_F(PaintTest, UpWithNoFreeRowAboveBeepsAndStays) {
  ho.FT = make_field_table({{"A", TYPE_C, 20}, {"B", TYPE_C, 1}, {"C", TYPE_C, 10}});
  place(1, 3, 1);
  place(2, 4, 20);  // covers columns 20-33 only, inside C's width of 23
  place(3, 5, 11);
  keys({key::TAB, key::TAB, key::UP});
  EXPECT_FALSE(paint());
  EXPECT_EQ(ho.FT.FROW[3], 5);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(cells_at(5, 11, "C            " + boxes(10)));
}

// Up from C tries row 5 first, where B covers 10-27 and overlaps C's 1-18, then row 4, which is
// free. In the second run the current field starts back at A, so one Tab reaches B, and row 6 is
// free once C has left it.
TEST_F(PaintTest, UpAndDownGoToTheNearestRowWhereTheFieldFits) {
  ho.FT = make_field_table({{"A", TYPE_C, 5}, {"B", TYPE_C, 5}, {"C", TYPE_C, 5}});
  place(1, 3, 1);
  place(2, 5, 10);
  place(3, 6, 1);  // row 4 is free; row 5 is taken over C's width by B
  keys({key::TAB, key::TAB, key::UP});
  EXPECT_FALSE(paint());
  EXPECT_EQ(ho.FT.FROW[3], 4);
  EXPECT_EQ(cells(6), std::string(80, ' '));
  EXPECT_TRUE(current_at(4, 1));

  keys({key::TAB, key::DOWN, key::DOWN});  // B: 5 -> 6 -> 7
  EXPECT_FALSE(paint());
  EXPECT_EQ(ho.FT.FROW[2], 7);
  EXPECT_EQ(beeps(), 0);
}

// Rows 2 and 23 are outside rows 3-22, so each move beeps at once.
TEST_F(PaintTest, UpOnRow3AndDownOnRow22Beep) {
  ho.FT = make_field_table({{"A", TYPE_C, 5}, {"B", TYPE_C, 5}});
  place(2, 22, 1);
  keys({key::UP, key::TAB, key::DOWN});
  EXPECT_FALSE(paint());
  EXPECT_EQ(ho.FT.FROW[1], 3);
  EXPECT_EQ(ho.FT.FROW[2], 22);
  EXPECT_EQ(beeps(), 2);
}

// Each case is a fresh run starting on the first field: one Tab reaches the second, three wrap
// back to the first, and Shift-Tab from the first wraps to the last.
TEST_F(PaintTest, TabAndShiftTabWrapAroundThePage) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}, {"C", TYPE_C, 2}});
  struct Case {
    std::initializer_list<int> keys;
    int row;
  };
  for (const Case& c : {Case{{key::TAB}, 4}, Case{{key::TAB, key::TAB, key::TAB}, 3},
                        Case{{key::SHIFT_TAB}, 5}, Case{{key::TAB, key::SHIFT_TAB}, 3}}) {
    keys(c.keys);
    EXPECT_FALSE(paint());
    for (int r = 3; r <= 5; ++r) EXPECT_EQ(current_at(r, 1), r == c.row) << r;
  }
}

// With one page in use, PgDn may go to page 2 (below min(NPAGES + 1, 6) = 2), which holds no
// field. Tab, Right and Up beep there, and a second PgDn beeps because page 2 is not below 2.
TEST_F(PaintTest, KeysNeedingAFieldBeepOnAnEmptyPage) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}});
  keys({key::PGDN, key::TAB, key::RIGHT, key::UP, key::PGDN});
  EXPECT_FALSE(paint());
  EXPECT_TRUE(cells_at(2, 70, "Page: 2"));
  EXPECT_EQ(beeps(), 4);  // PgDn goes only one page beyond the last in use
}

// PgUp on page 1 beeps. Five PgDn presses reach page 6, and the sixth beeps because 6 is the last
// page. Page 6 begins with field 5 * 20 + 1 = 101.
TEST_F(PaintTest, PgUpAndPgDnStayWithinTheirPages) {
  FIELDTABLE big;
  for (int f = 1; f <= 120; ++f) {
    big.FNAME[f] = pad("F" + std::to_string(f), 12);
    big.FTYPE[f] = TYPE_C;
    big.FLEN[f] = 1;
    big.FROW[f] = static_cast<int16_t>((f - 1) % 20 + 3);
    big.FCOL[f] = 1;
  }
  big.NFIELDS = 120;
  big.PAGEFIELDS = {0, 20, 20, 20, 20, 20, 20};
  ho.FT = big;
  keys({key::PGUP});
  for (int i = 0; i < 6; ++i) con.press(key::PGDN);
  EXPECT_FALSE(paint());
  EXPECT_TRUE(cells_at(2, 70, "Page: 6"));
  EXPECT_TRUE(cells_at(3, 1, "F101 "));
  EXPECT_TRUE(current_at(3, 1));
  EXPECT_EQ(beeps(), 2);
}

// Page 2 holds B and C, so it may give one away; B becomes page 1's last field and lands on row
// 22, column 1.
TEST_F(PaintTest, AltNTakesTheFirstFieldOfTheNextPage) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}, {"C", TYPE_C, 2}});
  counts({1, 2});
  place(2, 3, 1);
  place(3, 4, 1);
  keys({key::ALT_N});
  EXPECT_FALSE(paint());
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(ho.FT.FROW[2], 22);
  EXPECT_EQ(ho.FT.FCOL[2], 1);
  EXPECT_EQ(ho.FT.NPAGES, 2);
  EXPECT_TRUE(current_at(22, 1));
  EXPECT_TRUE(cells_at(22, 1, "B            " + boxes(2)));

  // The last page in use may give its only field away; the page count drops with it.
  keys({key::TAB, key::UP, key::ALT_N});
  // Tab reaches B and Up frees row 22. Alt-N is then allowed though page 2 has one field, because
  // page 2 is NPAGES; afterwards only page 1 is in use.
  EXPECT_FALSE(paint());
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ho.FT.NPAGES, 1);
  EXPECT_EQ(ho.FT.FROW[3], 22);
  EXPECT_EQ(beeps(), 0);
}

// Alt-N from page 1 beeps because page 2 has one field and is not the last in use. From page 3 it
// beeps because page 4 is empty and is not NPAGES (3).
TEST_F(PaintTest, AltNRefusedWhenTheNextPageWouldBeEmptiedOrThereIsNone) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}, {"C", TYPE_C, 2}});
  counts({1, 1, 1});
  place(2, 3, 1);
  place(3, 3, 1);
  keys({key::ALT_N, key::PGDN, key::PGDN, key::ALT_N});  // page 3 is the last in use
  EXPECT_FALSE(paint());
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(beeps(), 2);
}

// SCREENTEXT[19] is row 22, the bottom line, so Alt-N beeps and leaves the counts and B's row as
// they were.
TEST_F(PaintTest, AltNWithTextOnTheBottomLineShowsTheMessage) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}, {"C", TYPE_C, 2}});
  counts({1, 2});
  place(2, 3, 1);
  place(3, 4, 1);
  ho.FT.SCREENTEXT[19] = std::string(70, ' ') + "end";
  keys({key::ALT_N});
  EXPECT_FALSE(paint());  // waits on the message
  const std::string msg = "Bottom line must be blank  Press any key";
  EXPECT_TRUE(cells_at(24, centre_col(static_cast<int>(msg.size())), msg));
  EXPECT_EQ(attr(24, centre_col(static_cast<int>(msg.size()))), ho.VALUECOLOR);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(ho.FT.FROW[2], 3);

  keys({key::ALT_N, key::ENTER});  // the key after the message is the message's own
  EXPECT_FALSE(paint());
  // The key read by the message clears row 24 and the painter waits again; the beep count includes
  // the first run's beep.
  EXPECT_EQ(cells(24), std::string(80, ' '));
  EXPECT_EQ(beeps(), 2);
}

// Page 1 has no previous page.
TEST_F(PaintTest, AltPRefusedOnPageOne) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}});
  keys({key::ALT_P});
  EXPECT_FALSE(paint());
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{2, 0, 0, 0, 0, 0}));
}

// Taking its field would leave page 1 empty, so Alt-P beeps and the counts stay.
TEST_F(PaintTest, AltPRefusedWhenThePreviousPageHasOneField) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}});
  counts({1, 1});
  place(2, 5, 1);
  keys({key::PGDN, key::ALT_P});
  EXPECT_FALSE(paint());
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{1, 1, 0, 0, 0, 0}));
}

// C at row 3, column 40 keeps page 2's top line from being blank.
TEST_F(PaintTest, AltPNeedsABlankTopLine) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}, {"C", TYPE_C, 2}});
  counts({2, 1});
  place(3, 3, 40);
  keys({key::PGDN, key::ALT_P});
  EXPECT_FALSE(paint());
  const std::string msg = "Top line must be blank  Press any key";
  EXPECT_TRUE(cells_at(24, centre_col(static_cast<int>(msg.size())), msg));
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{2, 1, 0, 0, 0, 0}));
}

// NPAGES is 2, so PgDn may reach page 3, drawn empty. In the second run page 2 has two fields, so
// Alt-P moves C, its last, to row 3 of page 3 and NPAGES becomes 3.
TEST_F(PaintTest, AnEmptyPageBeyondTheLastTakesTheLastFieldOfPage2) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}, {"C", TYPE_C, 2}});
  counts({1, 2});
  place(2, 3, 1);
  place(3, 10, 30);
  keys({key::PGDN, key::PGDN});
  EXPECT_FALSE(paint());
  EXPECT_TRUE(cells_at(2, 70, "Page: 3    "));
  for (int r = 3; r <= 22; ++r) EXPECT_EQ(cells(r), std::string(80, ' ')) << r;

  keys({key::PGDN, key::PGDN, key::ALT_P});
  EXPECT_FALSE(paint());
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(ho.FT.NPAGES, 3);
  EXPECT_EQ(ho.FT.FROW[3], 3);
  EXPECT_EQ(ho.FT.FCOL[3], 1);
  EXPECT_TRUE(current_at(3, 1));
  EXPECT_TRUE(cells_at(3, 1, "C            " + boxes(2)));
}

// Alt-T beeps off page 1, and the field mode heading stays.
TEST_F(PaintTest, AltTRefusedOffPageOne) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}});
  counts({1, 1});
  keys({key::PGDN, key::ALT_T});
  EXPECT_FALSE(paint());
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(cells_at(2, 26, "Move fields around the screen"));
}

// Every key the switch does not handle beeps, Enter included.
TEST_F(PaintTest, UnknownKeysBeep) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}});
  keys({'x', key::HOME, key::ENTER});
  EXPECT_FALSE(paint());
  EXPECT_EQ(beeps(), 3);
}

TEST_F(PaintTest, TextModeScreen) {
  ho.FT = make_field_table({{"A", TYPE_C, 2}});
  keys({key::ALT_T});
  EXPECT_FALSE(paint());
  EXPECT_EQ(cells(2), std::string(36, ' ') + "Text Mode" + std::string(35, ' '));
  EXPECT_EQ(cells(23),
            "                   Move around screen and type in constant text                 ");
  EXPECT_EQ(
      cells(25),
      pad(std::string(11, ' ') + "<Alt-E> erase all text    <Alt-F> to return to field mode", 80));
  EXPECT_EQ(attr(2, 1), ho.STATUSCOLOR);
  EXPECT_EQ(attr(23, 80), ho.STATUSCOLOR);
  EXPECT_EQ(attr(25, 12), ho.VALUECOLOR);
  EXPECT_EQ(attr(25, 19), ho.LABELCOLOR);
  EXPECT_EQ(con.screen().cursor, (Pos{3, 1}));
  EXPECT_TRUE(con.screen().cursor_visible);
  EXPECT_EQ(con.screen().cursor_top, 5);
  EXPECT_EQ(con.screen().cursor_bottom, 7);
  EXPECT_EQ(attr(3, 1), ho.VALUECOLOR);  // the fields stay, none highlighted
}

// Each case starts text mode afresh at (3, 1). Left wraps from column 1 to column 79 of the row
// above, and from row 3 to row 22. End is not a text mode key and only beeps.
TEST_F(PaintTest, TextModeCursorMoves) {
  ho.FT = make_field_table({});
  struct Case {
    std::initializer_list<int> keys;
    Pos at;
  };
  for (const Case& c : {
           Case{{key::RIGHT}, {3, 2}},
           Case{{key::LEFT}, {22, 79}},
           Case{{key::DOWN, key::LEFT}, {3, 79}},
           Case{{key::DOWN, key::END, key::LEFT, key::RIGHT}, {4, 1}},
           Case{{key::UP}, {3, 1}},
           Case{{key::DOWN, key::DOWN, key::UP}, {4, 1}},
           Case{{key::UP, key::DOWN}, {4, 1}},  // Up from row 3 stays
           Case{{key::RIGHT, key::RIGHT, key::ENTER}, {4, 1}},
           Case{{key::LEFT, key::RIGHT}, {3, 1}},  // past row 22, column 79
           Case{{key::LEFT, key::DOWN}, {3, 79}},
           Case{{key::LEFT, key::ENTER}, {3, 1}},
       }) {
    keys({key::ALT_T});
    keys(c.keys);
    EXPECT_FALSE(paint());
    EXPECT_EQ(con.screen().cursor, c.at) << c.at.row << "," << c.at.col;
  }
}

// 19 Downs take the cursor from row 3 to row 22; typing the 79th character moves it past column
// 79, wrapping to row 3.
TEST_F(PaintTest, TextModeWrapsAtColumn79AndRow22) {
  ho.FT = make_field_table({});
  keys({key::ALT_T});
  for (int i = 0; i < 19; ++i) con.press(key::DOWN);  // row 22
  con.type(std::string(79, 'x'));
  EXPECT_FALSE(paint());
  EXPECT_EQ(con.screen().cursor, (Pos{3, 1}));
  EXPECT_EQ(cells(22), std::string(79, 'x') + " ");  // column 80 is never typed on
}

// Replicate retypes the last character typed. 254 lies above the typed range 32-253, and 7 and F1
// are not text mode keys; with the first Replicate they make four beeps, and the cursor stops
// after "Abbb".
TEST_F(PaintTest, TypedTextAndTheReplicateKey) {
  ho.FT = make_field_table({});
  keys({key::ALT_T, ho.KEY_REPLICATE});  // nothing typed yet: beep
  con.type("Ab");
  keys({ho.KEY_REPLICATE, ho.KEY_REPLICATE, 254, 7, key::F1});
  EXPECT_FALSE(paint());
  EXPECT_EQ(cells(3), pad("Abbb", 80));
  EXPECT_EQ(attr(3, 1), ho.LABELCOLOR);
  EXPECT_EQ(con.screen().cursor, (Pos{3, 5}));
  EXPECT_EQ(beeps(), 4);
}

// NAME's placeholders start at column 14, reached by 13 Rights, and "ok" covers the first two. On
// reading, the remaining placeholders turn to blanks while the names stay as text; CITY on row 5
// lands in SCREENTEXT[2].
TEST_F(PaintTest, ReadingTheScreenKeepsTextOverPlaceholdersAndBlanksTheRest) {
  ho.FT = make_field_table({{"NAME", TYPE_C, 6}, {"CITY", TYPE_C, 4}});
  place(2, 5, 40);
  keys({key::ALT_T});
  for (int i = 0; i < 13; ++i) con.press(key::RIGHT);
  con.type("ok\rZz");  // "ok" over NAME's first two placeholders
  keys({key::ALT_F, key::F10});
  EXPECT_TRUE(paint());
  EXPECT_EQ(ho.FT.SCREENTEXT[0], pad("NAME         ok", 80));
  EXPECT_EQ(ho.FT.SCREENTEXT[1], pad("Zz", 80));
  EXPECT_EQ(ho.FT.SCREENTEXT[2], pad(std::string(39, ' ') + "CITY", 80));
  for (int i = 3; i < 20; ++i) EXPECT_EQ(ho.FT.SCREENTEXT[i], std::string(80, ' ')) << i;
}

// Column 80 of row 7 is drawn from SCREENTEXT[4] and read back, though the cursor never reaches
// it. Esc leaves text mode as Alt-F does.
TEST_F(PaintTest, ReadingTheScreenKeepsColumn80) {
  ho.FT = make_field_table({});
  ho.FT.SCREENTEXT[4] = std::string(79, ' ') + "|";
  keys({key::ALT_T, key::ESC, key::F10});
  EXPECT_TRUE(paint());
  EXPECT_EQ(ho.FT.SCREENTEXT[4], std::string(79, ' ') + "|");
  EXPECT_EQ(ho.FT.SCREENTEXT[0], std::string(80, ' '));
}

// After Alt-F the page is redrawn from the text just read, the first field is current again and
// the cursor is hidden.
TEST_F(PaintTest, BackInFieldModeThePageIsRedrawnWithTheText) {
  ho.FT = make_field_table({{"NAME", TYPE_C, 3}});
  keys({key::ALT_T, key::DOWN});
  con.type("Hello");
  keys({key::ALT_F});
  EXPECT_FALSE(paint());
  EXPECT_TRUE(cells_at(2, 26, "Move fields around the screen"));
  EXPECT_EQ(cells(4), pad("Hello", 80));
  EXPECT_EQ(cells(3), pad("NAME         " + boxes(3), 80));
  EXPECT_TRUE(current_at(3, 1));
  EXPECT_FALSE(con.screen().cursor_visible);
}

// Alt-F reads field NAME's name into SCREENTEXT[0]; Down then moves the field to row 4, but the
// text keeps the name on row 3.
TEST_F(PaintTest, AMovedFieldLeavesItsNameInTheTextUntilAltE) {
  ho.FT = make_field_table({{"NAME", TYPE_C, 3}});
  keys({key::ALT_T, key::ALT_F, key::DOWN, key::F10});
  EXPECT_TRUE(paint());
  EXPECT_EQ(ho.FT.FROW[1], 4);
  EXPECT_EQ(ho.FT.SCREENTEXT[0], pad("NAME", 80));

  // Drawn again, the old name stands as text above the field.
  keys({key::ALT_T});
  EXPECT_FALSE(paint());
  EXPECT_EQ(cells(3), pad("NAME", 80));
  EXPECT_EQ(attr(3, 1), ho.LABELCOLOR);

  // Alt-E clears SCREENTEXT and the screen, redraws the field and the heading, and returns the
  // cursor to (3, 1).
  keys({key::ALT_T, key::ALT_E});
  EXPECT_FALSE(paint());
  EXPECT_EQ(cells(3), std::string(80, ' '));
  EXPECT_EQ(cells(4), pad("NAME         " + boxes(3), 80));
  EXPECT_EQ(cells(2), std::string(36, ' ') + "Text Mode" + std::string(35, ' '));
  EXPECT_EQ(con.screen().cursor, (Pos{3, 1}));
  for (const std::string& line : ho.FT.SCREENTEXT) EXPECT_EQ(line, "");
}

// After Alt-E the screen holds only the field, so reading it back stores its name for row 3 and
// blanks SCREENTEXT[10].
TEST_F(PaintTest, AltEThenLeavingKeepsOnlyTheNamesOnTheScreen) {
  ho.FT = make_field_table({{"NAME", TYPE_C, 3}});
  ho.FT.SCREENTEXT[10] = "old text";
  keys({key::ALT_T, key::ALT_E, key::ALT_F, key::F10});
  EXPECT_TRUE(paint());
  EXPECT_EQ(ho.FT.SCREENTEXT[0], pad("NAME", 80));
  EXPECT_EQ(ho.FT.SCREENTEXT[10], std::string(80, ' '));
}

// fit_layout gives the two fields left off any page to page 1, the last page with fields. A is 13
// + 20 = 33 wide, so its column is cut to 80 - 33 = 47. Rows are brought into 3-22, and column 0
// becomes 1.
TEST_F(PaintTest, LayoutFromElsewhereIsBroughtInsideThePaintingArea) {
  ho.FT = make_field_table({{"A", TYPE_C, 20}, {"B", TYPE_C, 2}, {"C", TYPE_C, 2}});
  counts({1, 0});   // counts that leave fields 2 and 3 on no page
  place(1, 3, 70);  // its length grew after it was painted
  place(2, 30, 1);
  place(3, 0, 0);
  keys({key::F10});
  EXPECT_TRUE(paint());
  EXPECT_EQ(pagefields(), (std::vector<int16_t>{3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ho.FT.NPAGES, 1);
  EXPECT_EQ(ho.FT.FCOL[1], 47);  // 33 wide, ending at column 79
  EXPECT_EQ(ho.FT.FROW[2], 22);
  EXPECT_EQ(ho.FT.FROW[3], 3);
  EXPECT_EQ(ho.FT.FCOL[3], 1);
}

}  // namespace
}  // namespace tc
