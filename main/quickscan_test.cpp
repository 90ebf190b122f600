// Quick scan driven headless: choosing the columns, the table cell for cell, its keys, Enter.
#include "main/quickscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "main/open.h"
#include "main/test_harness.h"

namespace tc {
namespace {

// The attribute given to STATUSCOLOR; the tests find the top bar and the highlighted row by it,
// since both are drawn in that colour.
constexpr int kStatus = 0x30;

// Seven character fields of 8, FIELD1 to FIELD7, the first indexed on 4 characters.
FIELDTABLE seven_fields(int16_t ptrsize = SMALLPTRSIZE) {
  // Field 1 is indexed on its first 4 characters, so each index entry is 4 key bytes followed by a
  // pointer of ptrsize bytes.
  return make_field_table({{"FIELD1", TYPE_C, 8, 4},
                           {"FIELD2", TYPE_C, 8},
                           {"FIELD3", TYPE_C, 8},
                           {"FIELD4", TYPE_C, 8},
                           {"FIELD5", TYPE_C, 8},
                           {"FIELD6", TYPE_C, 8},
                           {"FIELD7", TYPE_C, 8}},
                          ptrsize);
}

class QuickScanTest : public TcMainTest {
 protected:
  // The handover is set up before any scan runs, so every test starts from the same colours,
  // delete mark, keys and file names.
  QuickScanTest() {
    ho.STATUSCOLOR = kStatus;
    ho.DELMARK = '*';
    // The move-100 keys come from the handover; HundredRecordKeys presses Ctrl-PgDn and Ctrl-PgUp
    // because they are bound here.
    ho.KEY_MOVE100FWD = static_cast<int16_t>(key::CTRL_PGDN);
    ho.KEY_MOVE100BACK = static_cast<int16_t>(key::CTRL_PGUP);
    ho.DATAPATH = "C:";
    ho.DBNAME = "SCAN";
    // The file names are derived from DATAPATH and DBNAME, so this call must come after both are
    // set.
    rebuild_file_names(ho);
    ho.DBOPEN = true;
  }

  // Database SCAN: record n holds "n.f" in field f. Entry e stands for record e, or for record
  // records + 1 - e when reversed. Records in `deleted` carry DELMARK and a negative pointer;
  // those in `tilde` start with "~" and keep their pointer.
  void make_scan_db(const FIELDTABLE& ft, int records, const std::set<int>& deleted = {},
                    const std::set<int>& tilde = {}, bool reversed = false) {
    // The field table goes into the handover first because FLEN, NFIELDS and RECLEN are read from
    // it below.
    ho.FT = ft;
    ho.RECCOUNT = static_cast<float>(records);
    std::string dta, idx;
    std::vector<std::string> recs(static_cast<size_t>(records) + 1);
    for (int n = 1; n <= records; ++n) {
      std::string rec;
      for (int f = 1; f <= ft.NFIELDS; ++f) {
        std::string text = std::to_string(n) + "." + std::to_string(f);
        // Each text is padded or cut to the field length: "1.1" in a field of 8 becomes "1.1" and
        // five blanks, and in a field of 2 it becomes "1.".
        text.resize(static_cast<size_t>(ft.FLEN[f]), ' ');
        rec += text;
      }
      // The mark replaces the first character of field 1, so "3.1" becomes "*.1", which is what
      // Alt-D later shows. A tilde set on the next line replaces the mark.
      if (deleted.count(n)) rec[0] = static_cast<char>(ho.DELMARK);
      if (tilde.count(n)) rec[0] = '~';
      // Each record ends with a carriage return, so a record is one byte longer than its fields
      // added together.
      rec += '\r';
      recs[static_cast<size_t>(n)] = rec;
      dta += rec;
    }
    // The data file ends with one more block the length of a record, starting with a backslash; no
    // index entry points to it.
    dta += "\\" + std::string(static_cast<size_t>(ft.RECLEN - 1), ' ');
    // Entry e is built from record n's own bytes. With reversed and 30 records, entry 23 holds
    // record 30 + 1 - 23 = 8.
    for (int e = 1; e <= records; ++e) {
      const int n = reversed ? records + 1 - e : e;
      // A deleted record gets the negative of its number as its pointer; every other record gets
      // its own number.
      const float ptr = static_cast<float>(deleted.count(n) ? -n : n);
      idx += build_key(ft, recs[static_cast<size_t>(n)]) + encode_pointer(ptr, ft.IDXPTRSIZE);
    }
    mem.put("/data/SCAN.DTA", dta);
    mem.put("/data/SCAN.IDX", idx);
  }

  // Runs the quick scan; true when it returned, false when it waited with the script used up.
  bool scan() {
    // quick_scan keeps reading keys until the scripted console has none left, and then
    // ScriptExhausted is thrown. So false means the scan was still waiting for a key.
    try {
      quick_scan(ui, st);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // Straight to the table with the default columns, then the keys.
  void table_with_keys(std::initializer_list<int> keys) {
    // An empty first entry ends the choosing, so the table shows the default columns.
    con.type("\r");
    for (int k : keys) con.press(k);
  }

  // shows() for texts with box characters: as many cells as the UTF-8 text has characters.
  ::testing::AssertionResult shows(int r, int c, const std::string& text) {
    // Every byte that is not a UTF-8 continuation byte starts a character. "│" is three bytes but
    // takes one cell.
    const auto n = std::count_if(text.begin(), text.end(), [](char b) {
      return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
    });
    const std::string there = con.text(r, c, static_cast<int>(n));
    if (there == text) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << r << " col " << c << " shows \"" << there
                                         << "\"; whole row: \"" << con.row(r) << "\"";
  }

  // The record numbers in the table, top to bottom.
  std::vector<int> shown_records() {
    std::vector<int> out;
    // The table fills screen rows 4 to 23. The record number is the text before the first bar
    // among the first 9 cells, which also covers the wider number column. The loop stops at the
    // first row without a bar, such as the blank rows after a short last screen.
    for (int r = 4; r <= 23; ++r) {
      const std::string s = con.text(r, 1, 9);
      const size_t bar = s.find("│");
      if (bar == std::string::npos) break;
      out.push_back(std::stoi(s.substr(0, bar)));
    }
    return out;
  }
  // The highlighted table row (1..20), 0 when none.
  int highlighted() {
    // The highlighted row is found by its colour in column 1; screen row r is table row r - 3.
    for (int r = 4; r <= 23; ++r)
      if (attr(r, 1) == kStatus) return r - 3;
    return 0;
  }
  static std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int n = from; n <= to; ++n) v.push_back(n);
    return v;
  }
};

// --- choosing the columns ---------------------------------------------------------------------

TEST_F(QuickScanTest, ChoosingScreenAndTheListOfChosenFields) {
  // Each number is ended by Enter. The scan is still asking for the next number, so scan() returns
  // false.
  make_scan_db(seven_fields(), 3);
  con.type("3\r1\r7\r");
  EXPECT_FALSE(scan());
  EXPECT_TRUE(shows(1, 33, "Quick Scan Mode"));
  EXPECT_EQ(attr(1, 33), ho.VALUECOLOR);
  EXPECT_TRUE(shows(21, 25, "Enter up to 8 fields to display"));
  EXPECT_TRUE(shows(20, 38, "/3/1/7/"));  // centred: 41 - 7 / 2
  EXPECT_TRUE(shows(21, 70, "..."));      // the next number asked at column 70
  EXPECT_EQ(st.scan.SCANFIELDS, (std::vector<int>{3, 1, 7}));
}

TEST_F(QuickScanTest, ChosenColumnsInTheirOrderAfterAnEmptyEntry) {
  make_scan_db(seven_fields(), 3);
  // The last Enter is empty and ends the choosing. The columns keep the order they were typed in,
  // not field order.
  con.type("3\r1\r7\r\r");
  EXPECT_FALSE(scan());
  EXPECT_TRUE(shows(2, 1, "Rec # │FIELD3  │FIELD1  │FIELD7  │ "));
  EXPECT_TRUE(shows(4, 1, "     1│1.3     │1.1     │1.7     │ "));
}

TEST_F(QuickScanTest, NumbersOutsideTheFieldsBeepAndAreAskedAgain) {
  make_scan_db(seven_fields(), 3);
  // With seven fields, 0, 8 and 999 are refused, one beep each; only 2 is kept.
  con.type("0\r8\r999\r2\r\r");
  EXPECT_FALSE(scan());
  EXPECT_EQ(beeps(), 3);
  EXPECT_EQ(st.scan.SCANFIELDS, std::vector<int>{2});
  EXPECT_TRUE(shows(2, 1, "Rec # │FIELD2  │ "));
}

TEST_F(QuickScanTest, TheEighthFieldEndsTheChoosing) {
  make_scan_db(make_field_table({{"A", TYPE_C, 2}, {"B", TYPE_C, 2}}), 3);
  // The eighth number starts the table at once, with no empty entry needed. The same field may be
  // chosen more than once.
  con.type("1\r2\r1\r2\r1\r2\r1\r2\r");
  EXPECT_FALSE(scan());
  EXPECT_EQ(st.scan.SCANFIELDS, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2}));
  EXPECT_TRUE(shows(2, 1, "Rec # │A │B │A │B │A │B │A │B │ "));
}

TEST_F(QuickScanTest, PgDnAndPgUpPageTheFieldListWhileChoosing) {
  make_scan_db(make_field_table({{"ALPHA", TYPE_C, 2},
                                 {"B", TYPE_C, 2},
                                 {"C", TYPE_C, 2},
                                 {"D", TYPE_C, 2},
                                 {"E", TYPE_C, 2},
                                 {"F", TYPE_C, 2},
                                 {"G", TYPE_C, 2},
                                 {"H", TYPE_C, 2},
                                 {"I", TYPE_C, 2},
                                 {"J", TYPE_C, 2},
                                 {"KAPPA", TYPE_C, 2}}),
               3);
  // With eleven fields, PgDn shows the next page of the list with KAPPA on row 7, and PgUp goes
  // back to ALPHA. The number 11 is accepted from either page, and "/11/" is centred at 41 - 4 / 2
  // = 39.
  con.press(key::PGDN);
  EXPECT_FALSE(scan());
  EXPECT_TRUE(on_row(7, "KAPPA"));
  con.press(key::PGUP);
  con.type("11\r");
  EXPECT_FALSE(scan());
  EXPECT_TRUE(on_row(7, "ALPHA"));
  EXPECT_TRUE(shows(20, 39, "/11/"));
}

TEST_F(QuickScanTest, EscWhileChoosingLeavesWithoutATable) {
  make_scan_db(seven_fields(), 3);
  // Esc drops the number already chosen. The scan returns without drawing a table and without
  // asking for the main menu.
  con.type("3\r");
  con.press(key::ESC);
  EXPECT_TRUE(scan());
  EXPECT_FALSE(on_row(2, "Rec #"));
  EXPECT_FALSE(st.scan.leave_to_main_menu);
}

TEST_F(QuickScanTest, NoChoiceShowsEveryFieldUpToEight) {
  // With no choice, the columns are fields 1 to 7 for seven fields, and only fields 1 to 8 for
  // nine.
  make_scan_db(seven_fields(), 3);
  table_with_keys({});
  EXPECT_FALSE(scan());
  EXPECT_EQ(st.scan.SCANFIELDS, range(1, 7));

  FIELDTABLE nine = make_field_table({{"A", TYPE_C, 2},
                                      {"B", TYPE_C, 2},
                                      {"C", TYPE_C, 2},
                                      {"D", TYPE_C, 2},
                                      {"E", TYPE_C, 2},
                                      {"F", TYPE_C, 2},
                                      {"G", TYPE_C, 2},
                                      {"H", TYPE_C, 2},
                                      {"I", TYPE_C, 2}});
  // The files are closed before being replaced, so the next scan uses the nine-field database.
  st.close_files();
  make_scan_db(nine, 3);
  table_with_keys({});
  EXPECT_FALSE(scan());
  EXPECT_EQ(st.scan.SCANFIELDS, range(1, 8));
  EXPECT_TRUE(shows(2, 1, "Rec # │A │B │C │D │E │F │G │H │ "));
}

// --- the table ----------------------------------------------------------------------------------

TEST_F(QuickScanTest, SevenFieldsLaidOutCellForCell) {
  // The number at the left of the top bar is the last record shown: 20 for the first screen of 45
  // records.
  make_scan_db(seven_fields(), 45);
  table_with_keys({});
  EXPECT_FALSE(scan());
  std::string bar(80, ' ');
  bar.replace(0, 11, " 20        ");
  bar.replace(33, 15, "Quick Scan Mode");
  EXPECT_EQ(row(1), bar);
  EXPECT_EQ(row(2),
            "Rec # │FIELD1  │FIELD2  │FIELD3  │FIELD4  │FIELD5  │FIELD6  │FIELD7  │"
            "          ");
  EXPECT_EQ(row(3),
            "──────┼────────┼────────┼────────┼────────┼────────┼────────┼────────┼"
            "          ");
  EXPECT_EQ(row(4),
            "     1│1.1     │1.2     │1.3     │1.4     │1.5     │1.6     │1.7     │"
            "          ");
  EXPECT_EQ(row(23),
            "    20│20.1    │20.2    │20.3    │20.4    │20.5    │20.6    │20.7    │"
            "          ");
  EXPECT_EQ(row(24), std::string(9, ' ') +
                         "To view record, move cursor to desired line and press <Enter>" +
                         std::string(10, ' '));
  EXPECT_EQ(row(25),
            "  <Alt-D>-show Deletes <PgDn>-next <PgUp>-prev <Home>-top <End>-bot "
            "<Esc>-exit  ");
  EXPECT_FALSE(con.screen().cursor_visible);
}

// The key names in the two bottom rows use the heading's attribute, and the words after them use
// the plain rows' attribute; the cases check the edges of several of them.
TEST_F(QuickScanTest, ColoursOfTheTable) {
  make_scan_db(seven_fields(), 45);
  table_with_keys({});
  scan();
  struct Case {
    int row, col, attr;
  } cases[] = {
      {1, 1, kStatus}, {1, 34, kStatus}, {1, 80, kStatus},  // the bar
      {2, 1, 0x1E},    {3, 70, 0x1E},                       // heading and rule
      {4, 1, kStatus}, {4, 70, kStatus},                    // the highlighted row
      {5, 1, 0x17},    {23, 70, 0x17},                      // the others
      {24, 10, 0x17},  {24, 64, 0x1E},   {24, 70, 0x1E},    // <Enter>
      {25, 3, 0x1E},   {25, 9, 0x1E},    {25, 10, 0x17},    // <Alt-D>-show
      {25, 24, 0x1E},  {25, 29, 0x1E},   {25, 30, 0x17},    // <PgDn>-next
      {25, 71, 0x1E},  {25, 76, 0x17},                      // <Esc>-exit
  };
  for (const auto& c : cases) EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

// One pointer size with the expected heading, rule and first row, each ending with the cell after
// the last column.
struct HeadingCase {
  int16_t ptrsize;
  const char* heading;
  const char* rule;
  const char* first_row;
};

class ScanHeadingTest : public QuickScanTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(ScanHeadingTest, HeadingRuleAndRowsByPointerSize) {
  const HeadingCase& c = GetParam();
  // AMOUNTDUE is cut to its width of 3 in the heading. The record-number column is 6 wide with
  // small pointers and 9 wide with large ones.
  make_scan_db(make_field_table({{"NAME", TYPE_C, 6, 3}, {"AMOUNTDUE", TYPE_N, 3}}, c.ptrsize), 2);
  table_with_keys({});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(shows(2, 1, c.heading));
  EXPECT_TRUE(shows(3, 1, c.rule));
  EXPECT_TRUE(shows(4, 1, c.first_row));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScanHeadingTest,
    ::testing::Values(HeadingCase{SMALLPTRSIZE, "Rec # │NAME  │AMO│ ", "──────┼──────┼───┼ ",
                                  "     1│1.1   │1.2│ "},
                      HeadingCase{LARGEPTRSIZE, "Rec #    │NAME  │AMO│ ", "─────────┼──────┼───┼ ",
                                  "        1│1.1   │1.2│ "}));

// The layout is a 6-wide number column, then bar, 30, bar, 30, bar, which puts the third bar at
// column 69. That leaves THIRD only columns 70 to 79, and column 80 stays blank.
TEST_F(QuickScanTest, ThreeFieldsOfThirtyAreCutAtColumn79) {
  make_scan_db(
      make_field_table({{"FIRST", TYPE_C, 30}, {"SECOND", TYPE_C, 30}, {"THIRD", TYPE_C, 30}}), 2);
  table_with_keys({});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(shows(2, 69, "│THIRD     "));
  EXPECT_TRUE(shows(3, 69, "┼──────────"));
  EXPECT_TRUE(shows(4, 69, "│1.3       "));
  for (int r = 2; r <= 5; ++r) EXPECT_TRUE(shows(r, 80, " ")) << r;
  EXPECT_NE(attr(4, 79), attr(4, 80));  // the highlight stops with the row
}

// Two PgDn give top 40, so the last screen holds records 41 to 45; table row 6, screen row 9, is
// blank.
TEST_F(QuickScanTest, AShortLastScreenShowsOnlyItsRows) {
  make_scan_db(seven_fields(), 45);
  table_with_keys({key::PGDN, key::PGDN});
  EXPECT_FALSE(scan());
  EXPECT_EQ(shown_records(), range(41, 45));
  EXPECT_TRUE(shows(1, 1, " 45        "));
  EXPECT_TRUE(shows(9, 1, std::string(20, ' ')));
}

// --- keys ---------------------------------------------------------------------------------------

struct EndCase {
  int records;
  int first, last;
};

class ScanEndTest : public QuickScanTest, public ::testing::WithParamInterface<EndCase> {};

// End shows the last screen whose top is a multiple of 20. With 40 records that screen is 21 to
// 40, not an empty screen starting at 41.
TEST_P(ScanEndTest, EndShowsTheLastScreenWithTheLastRowHighlighted) {
  const EndCase& c = GetParam();
  make_scan_db(seven_fields(), c.records);
  table_with_keys({key::END});
  EXPECT_FALSE(scan());
  EXPECT_EQ(shown_records(), range(c.first, c.last));
  EXPECT_EQ(highlighted(), c.last - c.first + 1);
  EXPECT_TRUE(shows(1, 1, " " + std::to_string(c.last) + " "));
}

INSTANTIATE_TEST_SUITE_P(Counts, ScanEndTest,
                         ::testing::Values(EndCase{45, 41, 45}, EndCase{40, 21, 40},
                                           EndCase{7, 1, 7}, EndCase{20, 1, 20}));

// With no records, the moves have nowhere to go, and only Enter is refused with a beep.
TEST_F(QuickScanTest, EndOnAnEmptyDatabaseStaysAtTheStart) {
  make_scan_db(seven_fields(), 0);
  table_with_keys({key::END, key::DOWN, key::UP, key::ENTER});
  EXPECT_FALSE(scan());
  EXPECT_EQ(st.scan.SCANTOP, 0);
  EXPECT_EQ(st.scan.SCANROW, 1);
  EXPECT_TRUE(shown_records().empty());
  EXPECT_TRUE(shows(1, 1, " 0 "));
  EXPECT_EQ(beeps(), 1);  // Enter with no row to show
}

// The third PgDn would start past record 45, so it is refused. Refusing it also empties the keys
// typed ahead.
TEST_F(QuickScanTest, PgDnAtTheEndMovesNothingAndDropsTheKeysTypedAhead) {
  make_scan_db(seven_fields(), 45);
  table_with_keys({key::PGDN, key::PGDN, key::PGDN, key::HOME});
  EXPECT_FALSE(scan());
  EXPECT_EQ(shown_records(), range(41, 45));  // Home, typed after the refused PgDn, is gone
  EXPECT_TRUE(con.keys.empty());
}

// PgUp at top 0 is refused, so the last PgDn brings back records 1 to 20.
TEST_F(QuickScanTest, PgUpAtTheStartMovesNothing) {
  make_scan_db(seven_fields(), 45);
  table_with_keys({key::PGDN, key::PGUP, key::PGUP, key::PGDN});
  EXPECT_FALSE(scan());
  EXPECT_EQ(shown_records(), range(1, 20));
}

// The second PgDn reaches a screen of only five records, so highlighted row 20 is brought down to
// row 5.
TEST_F(QuickScanTest, PgDnKeepsTheHighlightInsideAShortScreen) {
  make_scan_db(seven_fields(), 45);
  table_with_keys({key::UP, key::PGDN, key::PGDN});  // Up from row 1 goes to row 20
  EXPECT_FALSE(scan());
  EXPECT_EQ(highlighted(), 5);
}

// scan_key is called directly, so each step is checked against SCANTOP without drawing a whole
// scan. Each key moves the top by 100.
TEST_F(QuickScanTest, HundredRecordKeys) {
  make_scan_db(seven_fields(), 250);
  struct Step {
    int key, top;
  } steps[] = {
      {key::CTRL_PGDN, 100}, {key::CTRL_PGDN, 200}, {key::CTRL_PGUP, 100}, {key::CTRL_PGUP, 0}};
  for (const Step& s : steps) {
    ASSERT_TRUE(scan_key(ui, st, s.key));
    EXPECT_EQ(st.scan.SCANTOP, s.top) << s.key;
  }
  // Refused at both ends: 300 is past the last record, -100 before the first.
  st.scan.SCANTOP = 200;
  // The key typed ahead shows that a refused move-100 also drops pending keys, as a refused PgDn
  // does.
  con.type("x");
  EXPECT_TRUE(scan_key(ui, st, key::CTRL_PGDN));
  EXPECT_EQ(st.scan.SCANTOP, 200);
  EXPECT_TRUE(con.keys.empty());
  st.scan.SCANTOP = 60;
  EXPECT_TRUE(scan_key(ui, st, key::CTRL_PGUP));
  EXPECT_EQ(st.scan.SCANTOP, 60);
}

// T moves the top forward 1000 and t moves it back 1000. From 2000, T would pass 2510, so it acts
// as End: top 2500, with records 2501 to 2510 and the last one, row 10, highlighted. From 500, t
// would go below 0, so it acts as Home: top 0, row 1.
TEST_F(QuickScanTest, ThousandRecordKeysFallBackToEndAndHome) {
  make_scan_db(seven_fields(), 2510);
  struct Step {
    int key, top, row;
  } steps[] = {{'T', 1000, 1}, {'T', 2000, 1}, {'T', 2500, 10}, {'t', 1500, 10},
               {'t', 500, 10}, {'t', 0, 1},    {'t', 0, 1}};
  for (const Step& s : steps) {
    ASSERT_TRUE(scan_key(ui, st, s.key));
    EXPECT_EQ(st.scan.SCANTOP, s.top) << static_cast<char>(s.key);
    EXPECT_EQ(st.scan.SCANROW, s.row) << static_cast<char>(s.key);
  }
}

// End on 45 records gives top 40 with five rows, so the highlight goes to row 5. Keys that do not
// move the table, such as 'x', make scan_key return false.
TEST_F(QuickScanTest, DownAndUpAcrossScreens) {
  make_scan_db(seven_fields(), 45);
  struct Step {
    int key, top, row;
  } steps[] = {
      {key::UP, 0, 20},    // before row 1 on the first screen: the last row
      {key::DOWN, 20, 1},  // past the last row: the next screen
      {key::UP, 0, 20},    // before row 1: the previous screen at row 20
      {key::END, 40, 5},   //
      {key::DOWN, 40, 1},  // past the last row with no more records: back to row 1
      {key::UP, 20, 20},   //
      {key::HOME, 0, 1},   //
      {key::DOWN, 0, 2},   //
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(scan_key(ui, st, s.key));
    EXPECT_EQ(st.scan.SCANTOP, s.top) << s.key;
    EXPECT_EQ(st.scan.SCANROW, s.row) << s.key;
  }
  EXPECT_FALSE(scan_key(ui, st, 'x'));
}

// Only one row carries the highlight: table row 1 goes back to the plain attribute when it moves
// on.
TEST_F(QuickScanTest, DownMovesTheHighlightOnTheScreen) {
  make_scan_db(seven_fields(), 45);
  table_with_keys({key::DOWN, key::DOWN});
  EXPECT_FALSE(scan());
  EXPECT_EQ(highlighted(), 3);
  EXPECT_EQ(attr(4, 1), 0x17);
}

class ScanDeletedTest : public QuickScanTest, public ::testing::WithParamInterface<bool> {};

// Record 3 deleted, by its index mark and DELMARK or by a "~" before its first field.
TEST_P(ScanDeletedTest, DashesUntilAltD) {
  const bool by_tilde = GetParam();
  make_scan_db(seven_fields(), 5, by_tilde ? std::set<int>{} : std::set<int>{3},
               by_tilde ? std::set<int>{3} : std::set<int>{});
  table_with_keys({});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(
      shows(6, 1, "     3│--------│--------│--------│--------│--------│--------│--------│"));
  EXPECT_TRUE(shows(7, 1, "     4│4.1     │"));
  EXPECT_TRUE(shows(25, 3, "<Alt-D>-show Deletes "));

  // A new scan starts with deletes hidden, so this single Alt-D shows them.
  table_with_keys({key::ALT_D});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(shows(6, 1, std::string("     3│") + (by_tilde ? "~" : "*") + ".1     │3.2     │"));
  EXPECT_TRUE(shows(25, 3, "<Alt-D>-skip Deletes "));
}

INSTANTIATE_TEST_SUITE_P(Marks, ScanDeletedTest, ::testing::Bool());

// Alt-D toggles, so pressing it twice brings back the dashes and the show label.
TEST_F(QuickScanTest, AltDTwiceHidesDeletedRecordsAgain) {
  make_scan_db(seven_fields(), 5, {2});
  table_with_keys({key::ALT_D, key::ALT_D});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(shows(5, 1, "     2│--------│"));
  EXPECT_TRUE(shows(25, 3, "<Alt-D>-show Deletes "));
}

// The top is set directly to 500, and the read log is cleared just before the draw, so only that
// draw's reads are counted.
TEST_F(QuickScanTest, ARedrawReadsOnlyTheEntriesAndRecordsShown) {
  make_scan_db(seven_fields(), 1000);
  open_data(ui, st);
  open_index(ui, st);
  st.scan.SCANFIELDS = {1, 2};
  st.scan.SCANTOP = 500;
  fs.log.clear();
  draw_scan_table(ui, st);
  const auto reads = [&](const std::string& file) {
    return std::count(fs.log.begin(), fs.log.end(), "read /data/" + file);
  };
  // The twenty entries in one read, and their records, which lie together, in another.
  EXPECT_EQ(reads("SCAN.IDX"), 1);
  EXPECT_EQ(reads("SCAN.DTA"), 1);
  EXPECT_EQ(shown_records(), range(501, 520));
}

TEST_F(QuickScanTest, DeletedEntriesAreNotReadWhileTheirDashesShow) {
  // All twenty records are deleted. With deletes hidden, only the index is read and no data is
  // read at all.
  make_scan_db(seven_fields(), 20,
               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  open_data(ui, st);
  open_index(ui, st);
  st.scan.SCANFIELDS = {1};
  fs.log.clear();
  draw_scan_table(ui, st);
  EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "read /data/SCAN.DTA"), 0);
  EXPECT_TRUE(shows(4, 1, "     1│--------│"));

  // The log is not cleared, so a total of 1 means this draw read the data file once.
  st.scan.SCANSHOWDEL = true;
  draw_scan_table(ui, st);
  EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "read /data/SCAN.DTA"), 1);
  EXPECT_TRUE(shows(4, 1, "     1│*.1     │"));
}

// Entries far from record order, deleted ones among them: each row shows what reading its entry
// and record alone shows, screen after screen.
TEST_F(QuickScanTest, AShuffledIndexShowsEachEntrysOwnRecord) {
  // Every seventh record from 4 on (4, 11, 18 and so on) is deleted. The fixed seed makes the
  // shuffle the same on every run.
  const int records = 95;
  std::set<int> deleted;
  for (int n = 4; n <= records; n += 7) deleted.insert(n);
  make_scan_db(seven_fields(), records, deleted);
  std::vector<int> order = range(1, records);
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  std::string idx, dta = mem.get("/data/SCAN.DTA");
  const FIELDTABLE& ft = ho.FT;
  const auto reclen = static_cast<size_t>(ft.RECLEN);
  // Record n's bytes start at (n - 1) * RECLEN in the data file, so each shuffled entry gets its
  // key from its own record.
  for (int n : order)
    idx += build_key(ft, dta.substr(static_cast<size_t>(n - 1) * reclen, reclen)) +
           encode_pointer(static_cast<float>(deleted.count(n) ? -n : n), SMALLPTRSIZE);
  mem.put("/data/SCAN.IDX", idx);
  open_data(ui, st);
  open_index(ui, st);
  st.scan.SCANFIELDS = {1, 3};
  // 95 records give five screens for each setting; the last screen, top 80, has 15 rows.
  for (const bool show_deleted : {false, true}) {
    st.scan.SCANSHOWDEL = show_deleted;
    for (int top = 0; top < records; top += 20) {
      st.scan.SCANTOP = top;
      draw_scan_table(ui, st);
      for (int r = 1; r <= std::min(20, records - top); ++r) {
        const int n = order[static_cast<size_t>(top + r - 1)];
        const bool dashes = deleted.count(n) && !show_deleted;
        const auto cell = [&](int f) {
          std::string c = std::to_string(n) + "." + std::to_string(f);
          // A shown deleted record has the delete mark in place of the first character of field 1
          // only.
          if (deleted.count(n) && f == 1) c[0] = '*';
          c.resize(8, ' ');
          return dashes ? std::string("--------") : c;
        };
        std::string number = std::to_string(n);
        // The record number is right-aligned in the 6-wide column.
        number.insert(0, 6 - number.size(), ' ');
        EXPECT_TRUE(shows(3 + r, 1, number + "│" + cell(1) + "│" + cell(3) + "│"))
            << "top " << top << " row " << r;
      }
    }
  }
}

// A failed read of a screen goes through the trap: the records' asks for the disk and reads again
// to the same screen; the entries' is a disk error, which leaves for the main menu.
TEST_F(QuickScanTest, AFailedReadOfAScreenGoesThroughTheTrap) {
  // A reversed index makes the 20 entries of the screen point to records in the opposite order.
  make_scan_db(seven_fields(), 40, {}, {}, /*reversed=*/true);
  open_data(ui, st);
  open_index(ui, st);
  st.scan.SCANFIELDS = {1, 2};
  st.scan.SCANTOP = 20;
  draw_scan_table(ui, st);
  // The rows of a good draw are kept so that the redraw after a retry can be compared with them
  // cell for cell.
  std::vector<std::string> clean;
  for (int r = 1; r <= 25; ++r) clean.push_back(con.row(r));

  // The entries are the first read of a redraw, the records the second.
  fs.fail_nth(2, ERR_DISK_NOT_READY);
  EXPECT_THROW(draw_scan_table(ui, st), ScriptExhausted);
  EXPECT_TRUE(on_row(25, "Disk not ready or write protected"));
  // The failure is armed again for this new draw. The typed key answers the trap, the read is
  // tried again and succeeds, and the key is used up.
  fs.fail_nth(2, ERR_DISK_NOT_READY);
  con.type("x");
  draw_scan_table(ui, st);
  EXPECT_TRUE(con.keys.empty());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(con.row(r), clean[static_cast<size_t>(r - 1)]) << r;

  fs.fail_nth(1, ERR_DISK_NOT_READY);
  EXPECT_THROW(draw_scan_table(ui, st), ScriptExhausted);
  EXPECT_TRUE(on_row(25, "Disk error has occurred"));
  fs.fail_nth(1, ERR_DISK_NOT_READY);
  con.type("x");
  // Once the key is given for the index failure, the draw leaves with ResumeAt instead of drawing
  // the screen again.
  EXPECT_THROW(draw_scan_table(ui, st), ResumeAt);
}

TEST_F(QuickScanTest, EntryWithoutARecordShowsDashesAndEnterBeeps) {
  make_scan_db(seven_fields(), 3);
  std::string idx = mem.get("/data/SCAN.IDX");
  // All three entries are the same length, so a third of the file is one entry. The last two bytes
  // of entry 2 are its pointer.
  const size_t len = idx.size() / 3;
  idx.replace(len + len - 2, 2, encode_pointer(0, SMALLPTRSIZE));  // entry 2 points nowhere
  mem.put("/data/SCAN.IDX", idx);
  int browsed = 0;
  // The browse is replaced by a counter, so the test can show that Enter never starts it on this
  // row.
  st.scan.browse = [&](Ui&, MainState&) {
    ++browsed;
    return BrowseEnd::FindScreen;
  };
  // Alt-D shows deletes, yet the entry with pointer 0 still shows number 0 and dashes.
  table_with_keys({key::ALT_D, key::DOWN, key::ENTER});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(shows(5, 1, "     0│--------│"));
  EXPECT_EQ(browsed, 0);
  EXPECT_EQ(beeps(), 1);
}

// --- Enter and Esc ------------------------------------------------------------------------------

TEST_F(QuickScanTest, EnterBrowsesTheHighlightedRecordByNumberAndComesBack) {
  make_scan_db(seven_fields(), 30, {}, {}, /*reversed=*/true);
  struct Seen {
    int64_t currec;
    int64_t curentry;
    BrowseMode mode;
    bool entryknown, deleted;
    std::string field1;
  };
  std::vector<Seen> seen;
  // The stub records the cursor and the search mode as the browse finds them, and field 1 of the
  // record then loaded from the data file.
  st.scan.browse = [&](Ui&, MainState& s) {
    seen.push_back({s.cursor.record, s.cursor.entry, s.search.mode, s.cursor.entry_known,
                    s.cursor.deleted, s.dta->field(1)});
    return BrowseEnd::FindScreen;
  };
  // PgDn gives top 20, and two Downs highlight row 3, which is entry 23.
  table_with_keys({key::PGDN, key::DOWN, key::DOWN, key::ENTER});
  EXPECT_FALSE(scan());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].curentry, 23);
  EXPECT_EQ(seen[0].currec, 8);  // entry 23 of a reversed index of 30
  EXPECT_EQ(seen[0].mode, BrowseMode::RecordNumber);
  EXPECT_TRUE(seen[0].entryknown);
  EXPECT_FALSE(seen[0].deleted);
  EXPECT_EQ(seen[0].field1, "8.1     ");
  // Back in the table where it was.
  EXPECT_EQ(shown_records(), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(highlighted(), 3);
}

TEST_F(QuickScanTest, EnterShowsTheRecordAndEscComesBackToTheTable) {
  // No stub is set, so the real browse draws the record screen; row 2 is entry 2, which is record
  // 29.
  make_scan_db(seven_fields(), 30, {}, {}, /*reversed=*/true);
  table_with_keys({key::DOWN, key::ENTER});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(on_row(2, "Search by Record Number"));
  EXPECT_TRUE(on_row(3, "29.1"));  // the record of entry 2 of a reversed index of 30
  EXPECT_FALSE(on_row(25, "<F>wrd"));

  // A second scan: Esc in the record screen goes back to the table, and the same row is still
  // highlighted.
  table_with_keys({key::DOWN, key::ENTER, key::ESC});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(shows(2, 1, "Rec # "));
  EXPECT_EQ(highlighted(), 2);
}

TEST_F(QuickScanTest, EnterOnADeletedRecordSaysSo) {
  // Record 2 is deleted, and the cursor passed to the browse marks it so.
  make_scan_db(seven_fields(), 5, {2});
  bool deleted = false;
  st.scan.browse = [&](Ui&, MainState& s) {
    deleted = s.cursor.deleted;
    return BrowseEnd::FindScreen;
  };
  table_with_keys({key::DOWN, key::ENTER});
  EXPECT_FALSE(scan());
  EXPECT_TRUE(deleted);
}

TEST_F(QuickScanTest, ABrowseThatAsksForTheMainMenuEndsTheScan) {
  make_scan_db(seven_fields(), 5);
  // A browse that ends with MainMenu ends the scan and sets the flag for the caller.
  st.scan.browse = [&](Ui&, MainState&) { return BrowseEnd::MainMenu; };
  table_with_keys({key::ENTER});
  EXPECT_TRUE(scan());
  EXPECT_TRUE(st.scan.leave_to_main_menu);
}

TEST_F(QuickScanTest, EscLeavesTheTable) {
  make_scan_db(seven_fields(), 45);
  // Esc leaves the table from any screen, and the flag stays clear.
  table_with_keys({key::PGDN, key::ESC});
  EXPECT_TRUE(scan());
  EXPECT_FALSE(st.scan.leave_to_main_menu);
}

TEST_F(QuickScanTest, EveryScanStartsAtTheTopWithDeletesHidden) {
  make_scan_db(seven_fields(), 45);
  // The scan is left on the last screen with deletes shown. The next scan still begins at top 0,
  // row 1, with deletes hidden.
  table_with_keys({key::END, key::ALT_D, key::ESC});
  EXPECT_TRUE(scan());
  table_with_keys({});
  EXPECT_FALSE(scan());
  EXPECT_EQ(st.scan.SCANTOP, 0);
  EXPECT_EQ(st.scan.SCANROW, 1);
  EXPECT_FALSE(st.scan.SCANSHOWDEL);
}

}  // namespace
}  // namespace tc
