// Record Selection and the paging options, driven by scripted keys.
#include <cstdio>

#include "labels/test_harness.h"

namespace tc {
namespace {

// A three-field PEOPLE database with 30 records. The offered criteria are "LAST = JONES" in
// criteria mode.
class SelectionTest : public LblTest {
 protected:
  SelectionTest() {
    make_db("PEOPLE", {{"FIRST", TYPE_C, 10, 4}, {"LAST", TYPE_C, 12, 4}, {"AGE", TYPE_N, 3, 3}},
            {});
    // RECCOUNT bounds the record numbers that can be selected: "#30" is accepted and "31" is not.
    ho.RECCOUNT = 30;
    st.fmt.CRITERIA = "LAST = JONES";
    st.run.SELMODE = SelMode::Criteria;
  }

  // Clears the offered criteria, types text and ends with Enter.
  void enter(const std::string& text) {
    con.press(key::CTRL_END);
    con.type(text);
    con.press(key::ENTER);
  }

  // The tests expect std::nullopt where the scripted keys end before the screen has returned.
  std::optional<LblScreen> run_selection() { return screen(record_selection); }
};

// Whether row r shows text (UTF-8, one code point a cell) from column c on.
::testing::AssertionResult shows_cells(const HeadlessConsole& con, int r, int c,
                                       const std::string& text) {
  int cells = 0;
  // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx). "╔" is three bytes but
  // only one cell.
  for (unsigned char ch : text) cells += (ch & 0xC0) != 0x80;
  const std::string there = con.text(r, c, cells);
  if (there == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << r << " col " << c << " shows \"" << there << "\"";
}

// No keys are queued, so the screen is inspected while it still waits for input.
TEST_F(SelectionTest, ScreenLayout) {
  ho.CRITERIAHELP = {"first help line", "second help line"};
  EXPECT_EQ(run_selection(), std::nullopt);
  EXPECT_TRUE(shows(1, 33, "Record Selection"));
  // "C:PEOPLE.DTA" centred over the box.
  EXPECT_TRUE(shows(3, 1, std::string(9, ' ') + "C:PEOPLE.DTA "));
  EXPECT_TRUE(shows_cells(con, 4, 3, "╔═══════════════════════╗"));
  EXPECT_TRUE(shows(5, 6, "#  field name  len"));
  EXPECT_TRUE(shows_cells(con, 6, 3, "╟───────────────────────╢"));
  EXPECT_TRUE(shows(7, 4, "  1  FIRST        10  "));
  EXPECT_TRUE(shows(9, 4, "  3  AGE          3   "));
  EXPECT_TRUE(shows(10, 4, std::string(23, ' ')));
  EXPECT_TRUE(shows_cells(con, 17, 3, "╚════ PgUp and PgDn ════╝"));
  EXPECT_TRUE(shows(4, 31, "first help line"));
  EXPECT_TRUE(shows(5, 31, "second help line"));
  // Only two help lines were given, so the help rows after them stay blank.
  EXPECT_EQ(con.text(6, 31, 50), std::string(50, ' '));
  EXPECT_TRUE(shows(24, 2, "Print all records where:"));
  // The criteria offered in a 51-column window, the "+" beyond it.
  EXPECT_TRUE(shows(24, 27, "LAST = JONES" + std::string(39, '.') + "+"));
}

TEST_F(SelectionTest, ARecordNumberSelectsThatRecordAlone) {
  // Accepts a record number with or without "#" and with surrounding spaces, up to the last
  // record, 30. The criteria text is left as it was.
  for (const char* typed : {"#12", "12", "  12  ", "#30"}) {
    // Resets the run options each time, so no record number carries over from the previous case.
    st.run = RunOptions{};
    enter(typed);
    EXPECT_EQ(run_selection(), LblScreen::Paging) << typed;
    EXPECT_EQ(st.run.SELMODE, SelMode::One) << typed;
    EXPECT_EQ(st.run.SELRECNO, std::string(typed) == "#30" ? 30 : 12) << typed;
    EXPECT_EQ(st.fmt.CRITERIA, "LAST = JONES");
  }
}

TEST_F(SelectionTest, NumbersOutsideTheDatabaseAreEditedAgainSilently) {
  // Covers zero, one past RECCOUNT, a negative number and a fraction. None of them selects a
  // record, beeps or prints a message. Esc then leaves with the mode and criteria unchanged.
  for (const char* typed : {"0", "31", "#0", "-3", "12.5"}) {
    enter(typed);
    con.press(key::ESC);
    EXPECT_EQ(run_selection(), LblScreen::Menu) << typed;
    EXPECT_EQ(st.run.SELMODE, SelMode::Criteria) << typed;
    EXPECT_EQ(st.fmt.CRITERIA, "LAST = JONES");
    EXPECT_EQ(beeps(), 0);
    EXPECT_EQ(row(25), std::string(80, ' '));
    // The number stays in the editor to be corrected.
    EXPECT_TRUE(shows(24, 27, std::string(typed) + ".")) << typed;
  }
}

TEST_F(SelectionTest, AllInAnyCaseSelectsEveryRecordAndKeepsTheTextAsTyped) {
  // The leading and trailing spaces and the mixed case still select All. The text is stored
  // exactly as typed.
  enter("  aLl ");
  EXPECT_EQ(run_selection(), LblScreen::Paging);
  EXPECT_EQ(st.run.SELMODE, SelMode::All);
  EXPECT_EQ(st.fmt.CRITERIA, "  aLl ");
}

TEST_F(SelectionTest, ValidCriteriaLeadToThePagingOptions) {
  enter("age > 30 and last = smith");
  EXPECT_EQ(run_selection(), LblScreen::Paging);
  EXPECT_EQ(st.run.SELMODE, SelMode::Criteria);
  EXPECT_EQ(st.fmt.CRITERIA, "age > 30 and last = smith");
}

TEST_F(SelectionTest, TheCharactersOfTheFindScreenCanBeTyped) {
  // Quotes, apostrophe, comma, tilde, backslash, question mark and colon must all be accepted
  // without a beep.
  const std::string typed = "LAST = \"O'NEIL, A~\\B?\" OR AGE = 1:5";
  con.press(key::CTRL_END);
  con.type(typed);
  con.press(key::ESC);
  EXPECT_EQ(run_selection(), LblScreen::Menu);
  EXPECT_TRUE(shows(24, 27, typed + "."));
  EXPECT_EQ(beeps(), 0);
}

TEST_F(SelectionTest, RefusedCriteriaShowTheEnginesMessageAndAreEditedAgain) {
  struct Case {
    const char* typed;
    std::string message;
  } cases[] = {
      {"LAST IS", "The formula is not valid."},  // refused by the compiler
      {"#", "Search criteria are unclear. Must be a comparison or number."},  // on evaluation
      {"", "The formula is not valid."},
  };
  for (const Case& c : cases) {
    const std::string text = c.message + "  Press any key";
    // Worked value: "The formula is not valid.  Press any key" is 40 characters, so it starts at
    // column 40 - 20 = 20.
    const int col = 40 - static_cast<int>(text.size()) / 2;
    // The message while its key is awaited.
    enter(c.typed);
    EXPECT_EQ(run_selection(), std::nullopt);
    EXPECT_TRUE(shows(25, col, text)) << c.typed;
    EXPECT_EQ(con.text(25, 1, col - 1), std::string(static_cast<size_t>(col - 1), ' '));
    EXPECT_EQ(attr(25, col), ho.NOTICECOLOR);
    // After the key: the editor again, with the criteria as typed.
    enter(c.typed);
    // The space dismisses the message, and Esc then leaves the editor that reopened with the text.
    con.press(' ');
    con.press(key::ESC);
    EXPECT_EQ(run_selection(), LblScreen::Menu) << c.typed;
    EXPECT_FALSE(on_row(25, "Press any key"));
    // The refused text is stored as typed even though Esc ended the screen.
    EXPECT_EQ(st.fmt.CRITERIA, c.typed);
    EXPECT_EQ(st.run.SELMODE, SelMode::Criteria);
    EXPECT_TRUE(shows(24, 27, std::string(c.typed) + ".")) << c.typed;
  }
}

TEST_F(SelectionTest, EscReturnsToTheMenu) {
  con.type("12");
  con.press(key::ESC);
  EXPECT_EQ(run_selection(), LblScreen::Menu);
  EXPECT_EQ(st.run.SELMODE, SelMode::Criteria);
}

// Replaces the one-field table with 25 fields, FIELD01 to FIELD25, of lengths 1 to 25. The field
// list then spans three pages of ten.
class SelectionPagesTest : public LblTest {
 protected:
  SelectionPagesTest() {
    make_db("MANY", {{"F", TYPE_C, 1, 1}}, {});
    ho.FT.NFIELDS = 25;
    for (int f = 1; f <= 25; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "FIELD%02d", f);
      ho.FT.FNAME[f] = name;
      ho.FT.FLEN[f] = static_cast<int16_t>(f);
    }
  }
};

// PgDn and Down each turn a page while typing continues. "NA" and "ME" join to "NAME" on page
// three, which shows fields 21 to 25 and a blank row after them.
TEST_F(SelectionPagesTest, ThreePagesByPgDnAndTheArrowsWhileTyping) {
  con.press(key::CTRL_END);
  con.type("NA");
  for (int k : {key::PGDN, key::DOWN}) con.press(k);
  con.type("ME");
  EXPECT_EQ(screen(record_selection), std::nullopt);
  EXPECT_TRUE(shows(7, 4, "  21 FIELD21      21"));
  EXPECT_TRUE(shows(11, 4, "  25 FIELD25      25"));
  EXPECT_TRUE(shows(12, 4, std::string(23, ' ')));
  EXPECT_TRUE(shows(24, 27, "NAME."));
  EXPECT_EQ(beeps(), 0);
}

// Trace: PgDn twice reaches page three. The third PgDn and the Down beep, and Up returns to page
// two, which starts at FIELD11.
TEST_F(SelectionPagesTest, PgDnOnTheLastPageOnlyBeeps) {
  for (int k : {key::PGDN, key::PGDN, key::PGDN, key::DOWN, key::UP}) con.press(k);
  EXPECT_EQ(screen(record_selection), std::nullopt);
  EXPECT_EQ(beeps(), 2);
  EXPECT_TRUE(shows(7, 4, "  11 FIELD11      11"));
  // Still the offered criteria in the editor.
  EXPECT_TRUE(shows(24, 27, "ALL."));
}

// On the first page both Up and PgUp beep, and the list stays at FIELD01.
TEST_F(SelectionPagesTest, UpOnTheFirstPageBeeps) {
  for (int k : {key::UP, key::PGUP}) con.press(k);
  EXPECT_EQ(screen(record_selection), std::nullopt);
  EXPECT_EQ(beeps(), 2);
  EXPECT_TRUE(shows(7, 4, "  1  FIELD01      1 "));
}

// One label across, 75 wide and 6 lines down, with a top margin of 2. Every paging flag is off and
// ROWSPERPAGE is 0, so the screen derives 50 / 6 = 8 rows.
class PagingTest : public LblTest {
 protected:
  PagingTest() {
    ho.ACROSS = 1;
    ho.LABELWIDTH = 75;
    ho.LINESDOWN = 6;
    ho.TOPMARGIN = 2;
    st.fmt.PAGING = 0;
    st.fmt.TITLEON = 0;
    st.fmt.DATEON = 0;
    st.fmt.PAGENUMON = 0;
    st.fmt.ROWSPERPAGE = 0;
  }
  std::optional<LblScreen> run_paging() { return screen(paging_options); }
  // Yes to paging and to a title, then the title typed over an empty field.
  void title(const std::string& text) {
    // The capital answers paging and the small "y" answers the title question.
    con.type("Yy");
    con.press(key::CTRL_END);
    con.type(text);
  }
};

// First run: no keys, so only the small box is drawn and the cursor waits on the answer at (6,
// 53). Then 'n' stores 0, and Esc afterwards shows the new default "N".
TEST_F(PagingTest, QuestionWithTheCurrentSettingAsDefault) {
  st.fmt.PAGING = 1;
  EXPECT_EQ(run_paging(), std::nullopt);
  EXPECT_TRUE(shows(6, 28, "Set paging option (Y/N)? Y"));
  EXPECT_EQ(con.screen().cursor, (Pos{6, 53}));
  EXPECT_FALSE(on_row(8, "title"));

  con.press('n');
  EXPECT_EQ(run_paging(), LblScreen::SaveQuestion);
  EXPECT_EQ(st.fmt.PAGING, 0);
  con.press(key::ESC);
  EXPECT_EQ(run_paging(), LblScreen::RecordSelection);
  EXPECT_TRUE(shows(6, 53, "N"));
}

// Enter at the default No leaves at once. With paging on, Enter accepts Yes and the full screen is
// drawn. The 20 stored blanks are trimmed, so "MEMBERS" is centred at column 37.
TEST_F(PagingTest, TheFullScreen) {
  st.fmt.TITLEON = 1;
  st.fmt.TITLE = std::string(20, ' ') + "MEMBERS";
  st.fmt.PAGENUMON = 1;
  con.press(key::ENTER);
  EXPECT_EQ(run_paging(), LblScreen::SaveQuestion);  // Enter at the default No
  EXPECT_EQ(st.fmt.PAGING, 0);

  st.fmt.PAGING = 1;
  con.press(key::ENTER);
  EXPECT_EQ(run_paging(), std::nullopt);
  EXPECT_EQ(st.fmt.PAGING, 1);
  EXPECT_TRUE(shows(6, 28, "Set paging option (Y/N)? Y"));
  EXPECT_TRUE(shows(8, 7, "Would you like to print a title (Y/N)? "));
  EXPECT_TRUE(shows(8, 64, "Y"));
  EXPECT_TRUE(shows(11, 37, "MEMBERS"));
  EXPECT_TRUE(shows(13, 7, "<D>ate, <P>age numbering, <B>oth, or <N>one ? "));
  EXPECT_TRUE(shows(13, 64, "P"));
  EXPECT_TRUE(shows(15, 7, "Top margin before printing on each page"));
  EXPECT_TRUE(shows(15, 64, "2."));
  EXPECT_TRUE(shows(17, 7, "Print how many label rows before new page?"));
  EXPECT_TRUE(shows_cells(con, 19, 31, "► <F10> when finished ◄"));
  EXPECT_EQ(con.screen().cursor, (Pos{8, 64}));
}

TEST_F(PagingTest, RowsPerPageStartFromTheLabelHeight) {
  con.press('Y');
  EXPECT_EQ(run_paging(), std::nullopt);
  EXPECT_TRUE(shows(17, 64, "8."));
  EXPECT_EQ(st.fmt.ROWSPERPAGE, 8);
}

// The field is 60 wide from column 10. The five characters beyond it each beep, and column 70
// stays blank.
TEST_F(PagingTest, HeaderWidthOf75LimitsTheTitleTo60) {
  title(std::string(65, 'A'));
  EXPECT_EQ(run_paging(), std::nullopt);
  EXPECT_TRUE(shows(10, 35, "Enter Title:"));
  EXPECT_TRUE(shows(11, 10, std::string(60, 'A')));
  EXPECT_TRUE(shows(11, 70, " "));
  EXPECT_EQ(beeps(), 5);
}

// Blanks come from half_to_even(header width - length): 75 - 20 = 55 gives 28, 74 - 21 = 53 gives
// 26, and 75 - 21 = 54 gives 27.
TEST_F(PagingTest, TitleStoredBehindTheBlanksThatCentreIt) {
  struct Case {
    int16_t across, width;
    int length, blanks;
  } cases[] = {
      {1, 75, 20, 28},  // 27.5 rounds up to the even 28
      {1, 74, 21, 26},  // 26.5 rounds down to the even 26
      {1, 75, 21, 27},
      {2, 30, 20, 18},  // header 30 + 27 = 57: 18.5 to 18
  };
  for (const Case& c : cases) {
    ho.ACROSS = c.across;
    ho.LABELWIDTH = c.width;
    st.fmt.TITLE.clear();
    const std::string typed(static_cast<size_t>(c.length), 'T');
    title(typed);
    con.press(key::ENTER);
    EXPECT_EQ(run_paging(), std::nullopt);
    EXPECT_EQ(st.fmt.TITLE, std::string(static_cast<size_t>(c.blanks), ' ') + typed) << c.width;
    EXPECT_EQ(st.fmt.TITLEON, 1);
    EXPECT_TRUE(shows(11, 40 - c.length / 2, typed + " "));
    EXPECT_TRUE(shows(11, 6, std::string(static_cast<size_t>(34 - c.length / 2), ' ')));
  }
}

// Trace: Y to paging and N to the title, which keeps "OLD". Then 'x' beeps and 'b' sets both
// flags, and the margin becomes 5. The rows value 0 beeps and is asked again, and 12 is stored.
// That makes two beeps in all.
TEST_F(PagingTest, TheQuestionsInTurnToTheSaveQuestion) {
  st.fmt.TITLEON = 1;
  st.fmt.TITLE = "OLD";
  st.fmt.DATEON = 1;
  con.type("YN");
  con.press('x');  // not a letter of the question
  con.press('b');
  con.press(key::CTRL_END);
  con.type("5");
  con.press(key::ENTER);
  con.press(key::CTRL_END);
  con.type("0");
  con.press(key::ENTER);  // below 1: asked again
  con.press(key::CTRL_END);
  con.type("12");
  con.press(key::ENTER);
  EXPECT_EQ(run_paging(), LblScreen::SaveQuestion);
  EXPECT_EQ(st.fmt.PAGING, 1);
  EXPECT_EQ(st.fmt.TITLEON, 0);
  EXPECT_EQ(st.fmt.TITLE, "OLD");
  EXPECT_TRUE(shows(8, 64, "N"));
  EXPECT_NE(st.fmt.DATEON, 0);
  EXPECT_NE(st.fmt.PAGENUMON, 0);
  EXPECT_TRUE(shows(13, 64, "B"));
  EXPECT_EQ(ho.TOPMARGIN, 5);
  EXPECT_EQ(st.fmt.ROWSPERPAGE, 12);
  EXPECT_EQ(beeps(), 2);
}

// Enter at the letter, margin and rows keeps the date-only flags, the margin of 2 and the derived
// 8 rows.
TEST_F(PagingTest, EnterKeepsTheDateAndPageLetter) {
  st.fmt.DATEON = 1;
  for (int k : {int{'Y'}, int{'N'}, key::ENTER, key::ENTER, key::ENTER}) con.press(k);
  EXPECT_EQ(run_paging(), LblScreen::SaveQuestion);
  EXPECT_NE(st.fmt.DATEON, 0);
  EXPECT_EQ(st.fmt.PAGENUMON, 0);
  EXPECT_EQ(ho.TOPMARGIN, 2);
  EXPECT_EQ(st.fmt.ROWSPERPAGE, 8);
}

TEST_F(PagingTest, EscAndF10AtEachLaterQuestion) {
  struct Case {
    const char* name;
    std::vector<int> keys;  // after Yes to paging
    LblScreen to;
  } cases[] = {
      {"title question Esc", {key::ESC}, LblScreen::RecordSelection},
      {"title question F10", {key::F10}, LblScreen::SaveQuestion},
      {"title Esc", {'Y', 'Q', key::ESC}, LblScreen::RecordSelection},
      {"letter Esc", {'N', key::ESC}, LblScreen::RecordSelection},
      {"letter F10", {'N', key::F10}, LblScreen::SaveQuestion},
      {"margin Esc", {'N', 'D', '9', key::ESC}, LblScreen::RecordSelection},
      {"margin F10", {'N', 'D', key::CTRL_END, '7', key::F10}, LblScreen::SaveQuestion},
      {"rows Esc", {'N', 'D', key::ENTER, key::ESC}, LblScreen::RecordSelection},
      {"rows F10", {'N', 'D', key::ENTER, key::CTRL_END, '9', key::F10}, LblScreen::SaveQuestion},
  };
  for (const Case& c : cases) {
    ho.TOPMARGIN = 2;
    st.fmt.ROWSPERPAGE = 0;
    con.press('Y');
    for (int k : c.keys) con.press(k);
    EXPECT_EQ(run_paging(), c.to) << c.name;
    EXPECT_TRUE(con.keys.empty()) << c.name;
    // Only F10 after a typed value stores it. Esc discards the value being edited. The derived 8
    // rows are stored before any question, so they remain even after Esc.
    EXPECT_EQ(ho.TOPMARGIN, std::string(c.name) == "margin F10" ? 7 : 2) << c.name;
    EXPECT_EQ(st.fmt.ROWSPERPAGE, std::string(c.name) == "rows F10" ? 9 : 8) << c.name;
  }
}

TEST_F(PagingTest, F10InTheTitleKeepsTheTypedTitle) {
  title("CLUB");
  con.press(key::F10);
  EXPECT_EQ(run_paging(), LblScreen::SaveQuestion);
  // 75 - 4 = 71, and half_to_even(71) gives 36: 35 is odd with a remainder, so it rounds up.
  EXPECT_EQ(st.fmt.TITLE, std::string(36, ' ') + "CLUB");  // (75 - 4) / 2 = 35.5
  EXPECT_EQ(st.fmt.TITLEON, 1);
}

}  // namespace
}  // namespace tc
