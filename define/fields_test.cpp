// The field list, field entry, the field loop and the definition menu, one scripted run per test.
#include <utility>
#include <vector>

#include "define/test_harness.h"

namespace tc {
namespace {

constexpr char kEraseToEnd[] = "\x0b";  // Ctrl-K, the definition editor's second erase key

// An 80-column row with texts placed at their columns.
std::string line(std::initializer_list<std::pair<int, std::string>> parts) {
  // Starts from 80 spaces so that every column no part covers compares equal to a blank screen
  // cell. Columns are 1-based, so column 33 writes from index 32. Parts should end by column 80,
  // or the row grows past 80 and no longer matches; a later part overwrites an earlier one where
  // they overlap.
  std::string s(80, ' ');
  for (const auto& [col, text] : parts) s.replace(static_cast<size_t>(col - 1), text.size(), text);
  return s;
}

// The expected content of every row the screen has cleared or never written.
const std::string kBlankRow(80, ' ');

// Each test starts by defining a new database, MYDB, from an empty field list. Keys queued on con
// take effect only when run() is called, so all typing and pressing comes before run().
class DefiningTest : public DefTest {
 protected:
  // define_new runs before each test body, so the body's script begins at the first field's name
  // prompt.
  DefiningTest() { define_new("MYDB"); }

  // Fields F1, F2 ... of type C with these lengths, each taking the offered index length.
  void character_fields(const std::vector<int>& lengths) {
    // Pre-incremented, so the first name is F1. For lengths {5, 7} this types "F1\rC5\r\r" and
    // then "F2\rC7\r\r": the name, type C, the length, and a final Enter that takes the offered
    // index length.
    int n = 0;
    for (int len : lengths)
      con.type("F" + std::to_string(++n) + "\rC" + std::to_string(len) + "\r\r");
  }
  // Eleven fields of 250 and one of `last`: a record of 2750 + last characters.
  void twelve_fields(int last) {
    // 11 x 250 = 2750. A last field of 240 gives 2990, leaving 10 below the 3000 limit; 250 fills
    // the record exactly.
    std::vector<int> lengths(11, 250);
    lengths.push_back(last);
    character_fields(lengths);
  }
  // Sends codes one at a time, for keys such as PGUP that a typed string cannot carry.
  void keys(const std::vector<int>& codes) {
    for (int k : codes) con.press(k);
  }
  // Field slots are numbered from 1. Names come back padded to 12 characters, as the comparisons
  // below show.
  std::string name_at(int f) { return ho.FT.FNAME[f]; }
};

// After one field, row 4 holds field 1 and row 5 numbers the next slot with a 12-dot name entry.
// Row 6 asks for that name, and nothing is drawn below it.
TEST_F(DefiningTest, FieldListAfterTheFirstFieldCellForCell) {
  con.type("NAME\rC20\r\r");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(row(1), line({{33, "Defining Fields"}}));
  EXPECT_EQ(
      row(2),
      line({{1, "File: MYDB"}, {25, "Record Length: 20"}, {48, "Records per 360K disk: 14400"}}));
  EXPECT_EQ(row(3),
            "    -field name-      -type-      -length-      -format-      -index length-    ");
  EXPECT_EQ(row(4),
            line({{3, "1"}, {5, "NAME"}, {25, "C"}, {38, " 20"}, {49, "Character"}, {69, " 2"}}));
  EXPECT_EQ(row(5), line({{3, "2"}, {5, "............"}}));
  EXPECT_EQ(row(6), line({{5, "Enter NAME for Field"}}));
  for (int r = 7; r <= 25; ++r) EXPECT_EQ(row(r), kBlankRow) << "row " << r;

  // Each case pairs one cell with the attribute byte expected there. The checked cells are the
  // first of a label or a value; 5,5 is the open name entry.
  struct Case {
    int row, col, attr;
  } cases[] = {{1, 33, 0x1E}, {2, 1, 0x17},  {2, 7, 0x1E}, {2, 25, 0x17}, {2, 39, 0x1E},
               {2, 48, 0x17}, {2, 71, 0x1E}, {3, 5, 0x1E}, {4, 3, 0x17},  {4, 5, 0x1E},
               {4, 25, 0x1E}, {4, 69, 0x1E}, {5, 5, 0x70}, {6, 5, 0x17}};
  for (const auto& c : cases) EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

// The fourth Enter, on an empty name, ends the list. The menu then shows on row 25 and the entry
// row is cleared. RECLEN is one more than the 20 shown on screen; the change test below shows the
// same gap, 11 against 12.
TEST_F(DefiningTest, MenuOffersEveryCommandWhileDefining) {
  con.type("NAME\rC20\r\r\r");
  run();
  EXPECT_EQ(row(25), line({{2,
                            "<S>ave  <C>hange  <I>insert  <D>elete  <R>esume  <P>aint  "
                            "<L>ength-index"},
                           {75, "<Esc>"}}));
  EXPECT_EQ(attr(25, 2), 0x1E);
  EXPECT_EQ(attr(25, 5), 0x17);
  EXPECT_EQ(attr(25, 79), 0x1E);
  EXPECT_EQ(row(5), kBlankRow);  // the empty field's row
  EXPECT_EQ(ho.FT.NFIELDS, 1);
  EXPECT_EQ(name_at(1), "NAME        ");
  EXPECT_EQ(ho.FT.PAGEFIELDS[1], 1);
  EXPECT_EQ(ho.FT.RECLEN, 21);
  EXPECT_EQ(ho.FT.IDXENTRYLEN, 4);
}

TEST_F(DefiningTest, FieldNamesTakeNoAccentedLetters) {
  // The refused byte beeps once. The letters around it are still taken, so the name is stored as
  // if it had not been typed.
  con.type("NA\x8EME\rC20\r\r\r");  // Ä, refused: field names stay ASCII
  run();
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(name_at(1), "NAME        ");
}

// Field 13's row is 16 because field 1 sits on row 4. The script stops at the length prompt, whose
// maximum is 3000 - 2990 = 10.
TEST_F(DefiningTest, A2990CharacterRecordLeavesTenForANewField) {
  twelve_fields(240);
  con.type("X\rC");
  run();
  EXPECT_TRUE(shows(16, 2, "13"));
  EXPECT_EQ(row(17), line({{26, "Length of Field  (max. 10)"}}));
  EXPECT_TRUE(shows(2, 25, "Record Length: 2990    "));
}

// After 11 beeps, an empty length would take the C default of 30, which is also over 10 and beeps.
// 10 is then accepted, the index length is taken, and 2990 + 10 = 3000 raises the full-record
// message.
TEST_F(DefiningTest, TheLengthLimitRefusesMoreAndADefaultThatDoesNotFit) {
  twelve_fields(240);
  con.type("X\rC11\r\r10\r\r");
  run();
  EXPECT_EQ(beeps(), 3);  // 11, the default 30, and the full record
  EXPECT_EQ(ho.FT.FLEN[13], 10);
  EXPECT_EQ(row(24), line({{11, "Reached maximum record size of 3000 characters  Press any key"}}));
  EXPECT_EQ(attr(24, 11), 0x1E);
}

// The twelfth field brings the record to exactly 3000, so no thirteenth name is asked. The one key
// dismisses the message and the menu follows with rows 16 and 24 clear.
TEST_F(DefiningTest, TheFullRecordEndsTheFieldList) {
  twelve_fields(250);
  con.type("x");  // dismisses the message
  run();
  EXPECT_EQ(ho.FT.NFIELDS, 12);
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
  EXPECT_EQ(row(16), kBlankRow);
  EXPECT_EQ(row(24), kBlankRow);
}

// 2750 + 245 = 2995 leaves 5. D beeps because a date takes 8; C is then accepted, and its length
// prompt caps at 5.
TEST_F(DefiningTest, ADateIsRefusedWhenFewerThanEightAreLeft) {
  twelve_fields(245);
  con.type("X\rDC");
  run();
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(row(17), line({{26, "Length of Field  (max. 5)"}}));
}

struct EmptyLengthCase {
  std::string type;
  std::string length;       // shown at column 38 after Enter on an empty length
  std::string next_prompt;  // and the prompt that follows
  int prompt_col;
};

class EmptyLengthTest : public DefiningTest,
                        public ::testing::WithParamInterface<EmptyLengthCase> {};

TEST_P(EmptyLengthTest, EmptyLengthTakesTheTypesDefault) {
  const EmptyLengthCase& c = GetParam();
  con.type("A\r" + c.type + "\r");
  run();
  EXPECT_TRUE(shows(4, 38, c.length));
  EXPECT_EQ(row(5), line({{c.prompt_col, c.next_prompt}}));
  EXPECT_EQ(beeps(), 0);
}

// N and f both default to 10 and go on to decimals, so the type key is taken in either case. C and
// T default to 30 and go to the index length, whose range follows that 30. U goes to its mask
// instead.
INSTANTIATE_TEST_SUITE_P(
    Types, EmptyLengthTest,
    ::testing::Values(EmptyLengthCase{"N", " 10 ", "How many decimal places? (0 - 9)", 34},
                      EmptyLengthCase{"f", " 10 ", "How many decimal places? (0 - 9)", 34},
                      EmptyLengthCase{"C", " 30 ", "How long for index entry? (0 - 30)", 45},
                      EmptyLengthCase{"T", " 30 ", "How long for index entry? (0 - 30)", 45},
                      EmptyLengthCase{"U", " 30 ", "Enter mask for field", 45}));

TEST_F(DefiningTest, LengthOutsideTheTypesRangeIsRefused) {
  // Only the 15 beeps; the 0 is accepted and shown as 10.
  con.type("A\rN15\r0\r");  // 15 is over 14; 0 means the default 10
  run();
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(shows(4, 38, " 10"));
}

// One new field typed in full (then an empty name ends the list) and what the table holds.
struct StoredCase {
  std::string keys;
  int16_t type, len, dec, idx;
  std::string mask, format;
  int beeps;
};

class StoredFieldTest : public DefiningTest, public ::testing::WithParamInterface<StoredCase> {};

// The extra Enter is an empty name that closes the list, so each case must end at the menu with
// exactly one field stored.
TEST_P(StoredFieldTest, EnteredFieldIsStored) {
  const StoredCase& c = GetParam();
  con.type(c.keys + "\r");
  run();
  const FIELDTABLE& ft = ho.FT;
  ASSERT_EQ(ft.NFIELDS, 1);
  EXPECT_EQ(ft.FTYPE[1], c.type);
  EXPECT_EQ(ft.FLEN[1], c.len);
  EXPECT_EQ(ft.FDEC[1], c.dec);
  EXPECT_EQ(ft.FIDXLEN[1], c.idx);
  EXPECT_EQ(ft.FMASK[1], c.mask);
  EXPECT_EQ(st.FORMATTEXT[1], c.format);
  EXPECT_EQ(beeps(), c.beeps);
  EXPECT_TRUE(shows(4, 49, c.format));
  EXPECT_TRUE(shows(4, 69, " " + std::to_string(c.idx) + " "));
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
}

// Decimals for N8 range 0 to 7, so 8 beeps and 3 gives "####.###", eight characters in all. The
// default of 2 gives "#####.##". A formula takes length 10 and 2 decimals, giving "#######.##". A
// date stores its "  -  -  " mask and a fixed length of 8. The U format is the mask cut to 15
// characters. A formula or text formula is kept in FMASK.
INSTANTIATE_TEST_SUITE_P(
    Fields, StoredFieldTest,
    ::testing::Values(
        StoredCase{"Q\rN1\r\r", TYPE_N, 1, 0, 1, "", "#", 0},           // no decimals asked
        StoredCase{"A\rC3\r5\r", TYPE_C, 3, 0, 0, "", "Character", 0},  // index 5 of 3 is 0
        StoredCase{"A\rC3\r" + std::string(kEraseToEnd) + "\r", TYPE_C, 3, 0, 1, "", "Character",
                   0},                                                      // empty index is 1
        StoredCase{"P\rN8\r8\r3\r\r", TYPE_N, 8, 3, 2, "", "####.###", 1},  // 8 decimals refused
        StoredCase{"P\rN8\r\r\r", TYPE_N, 8, 2, 2, "", "#####.##", 0},
        StoredCase{"BORN\rD\r", TYPE_D, 8, 0, 2, "  -  -  ", "mm-dd-yy", 0},
        StoredCase{"CODE\rU20\r(###) ###-####XY\r\r", TYPE_U, 20, 0, 2, "(###) ###-####XY",
                   "(###) ###-####X", 0},
        StoredCase{"S\rT12\r\r\"AB\"\r", TYPE_T, 12, 0, 2, "\"AB\"", "Character", 0},
        StoredCase{"TOTAL\rF\r\r\r2 TIMES 3\r", TYPE_F, 10, 2, 2, "2 TIMES 3", "#######.##", 0}));

// A length of 1 leaves no room for decimals, so that step is skipped. The index range ends at the
// field's length.
TEST_F(DefiningTest, ANumberOfLengthOneGoesStraightToTheIndexLength) {
  con.type("Q\rN1\r");
  run();
  EXPECT_EQ(row(5), line({{45, "How long for index entry? (0 - 1)"}}));
  EXPECT_TRUE(shows(4, 49, "#"));
  EXPECT_TRUE(shows(4, 70, "1."));  // one character offers an index length of 1
}

// The decimals range stops one below the length of 8. The offered 2 appears in the format column.
TEST_F(DefiningTest, DecimalsAreOfferedAsTwo) {
  con.type("P\rN8\r");
  run();
  EXPECT_EQ(row(5), line({{34, "How many decimal places? (0 - 7)"}}));
  EXPECT_TRUE(shows(4, 49, "2."));
}

// D is taken without Enter and the length of 8 is filled in, so the next prompt is already the
// index length.
TEST_F(DefiningTest, ADateAsksNoLength) {
  con.type("BORN\rD");
  run();
  EXPECT_EQ(row(5), line({{45, "How long for index entry? (0 - 8)"}}));
  EXPECT_TRUE(shows(4, 38, " 8 "));
}

// The dotted entry is as wide as the field length of 5.
TEST_F(DefiningTest, MaskIsEditedBelowThePromptCentredOnItsLength) {
  con.type("CODE\rU5\r");
  run();
  EXPECT_EQ(row(5), line({{45, "Enter mask for field"}}));
  EXPECT_EQ(row(6), line({{52, "....."}}));  // INT(55 - 5 / 2)
}

// The cursor stays on the type cell, which still shows the offered C highlighted. The six type
// keys are listed on row 25.
TEST_F(DefiningTest, TypeKeyOutsideTheSixBeepsAndAsksAgain) {
  con.type("A\rX");
  run();
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(row(5), line({{16, "Enter TYPE of field"}}));
  EXPECT_EQ(row(25), line({{2,
                            "<C>haracter <N>umeric <F>ormula <D>ate <U>ser-defined mask "
                            "<T>ext formula"}}));
  EXPECT_EQ(attr(25, 2), 0x1E);
  EXPECT_EQ(attr(25, 5), 0x17);
  EXPECT_TRUE(shows(4, 25, "C"));
  EXPECT_EQ(attr(4, 25), 0x70);
}

// Keys that bring a new field "A" to a step, then Esc there.
class EscapeTest : public DefiningTest, public ::testing::WithParamInterface<std::string> {};

// After Esc, the typed name A is offered again in its entry, and rows 6 and 25 are cleared.
TEST_P(EscapeTest, EscStartsTheFieldAgainAtItsName) {
  con.type("A\r" + GetParam());
  con.press(key::ESC);
  run();
  EXPECT_EQ(row(5), line({{5, "Enter NAME for Field"}}));
  EXPECT_TRUE(shows(4, 5, "A..........."));
  EXPECT_EQ(row(6), kBlankRow);
  EXPECT_EQ(row(25), kBlankRow);
}

// The steps, in order: at the type, at the length, at the decimals, at the index length, at a
// mask, and at a formula, reached after taking the formula's length, decimals and index defaults.
INSTANTIATE_TEST_SUITE_P(Steps, EscapeTest,
                         ::testing::Values("", "N", "N8\r", "N8\r\r", "U5\r", "F\r\r\r"));

// With no field yet, Esc leaves the list and shows the way back to the main menu.
TEST_F(DefiningTest, EscAtTheFirstNameGivesTheLeaveMenu) {
  con.press(key::ESC);
  run();
  EXPECT_TRUE(shows(12, 5, "Press <Esc> to MAIN MENU"));
}

// Three Enters take the formula's offered length, decimals and index length. The formula entry is
// 75 dots followed by a "+" at column 78.
TEST_F(DefiningTest, FormulaIsEditedOnTheRowBelowThePrompt) {
  con.type("TOTAL\rF\r\r\r");
  run();
  EXPECT_EQ(row(5), line({{27, "Enter formula for this field"}}));
  EXPECT_EQ(attr(5, 27), 0x1E);
  EXPECT_EQ(row(6), line({{3, std::string(75, '.') + "+"}}));
}

// The fifth Enter submits an empty formula. The field is abandoned and its name kept in the entry.
TEST_F(DefiningTest, AnEmptyFormulaStartsTheFieldAgainAtItsName) {
  con.type("TOTAL\rF\r\r\r\r");
  run();
  EXPECT_EQ(row(5), line({{5, "Enter NAME for Field"}}));
  EXPECT_EQ(row(6), kBlankRow);
  EXPECT_TRUE(shows(4, 5, "TOTAL......."));
}

struct FormulaErrorCase {
  std::string suffix;
  std::string shown;  // the message as the prompt row shows it
  int col;
};

class FormulaErrorTest : public DefiningTest,
                         public ::testing::WithParamInterface<FormulaErrorCase> {};

// MSGSUFFIX is appended to the message before it is placed. The 40-character message starts at
// column 21, 20 blanks in from each edge. The 85-character one is cut to 79 and starts at column
// 2.
TEST_P(FormulaErrorTest, CompilerMessageIsCentredOnThePromptRow) {
  ho.MSGSUFFIX = GetParam().suffix;
  // PRICE takes N8 with its defaults. TOTAL is field 2 on row 5, so its formula prompt and message
  // row is 6.
  con.type("PRICE\rN8\r\r\rTOTAL\rF\r\r\rPRICE TIMES\r");
  run();
  EXPECT_EQ(row(6), line({{GetParam().col, GetParam().shown}}));
  EXPECT_EQ(attr(6, GetParam().col), 0x4E);
}

INSTANTIATE_TEST_SUITE_P(
    Suffixes, FormulaErrorTest,
    ::testing::Values(FormulaErrorCase{"  Press any key",
                                       "The formula is not valid.  Press any key", 21},
                      FormulaErrorCase{std::string(60, '-'),
                                       "The formula is not valid." + std::string(54, '-'), 2}));

// The key after the error dismisses it. The rejected text stays in the formula entry, now on row
// 7, and field 2 is not yet stored.
TEST_F(DefiningTest, AfterAFormulaErrorTheFormulaIsEditedAgain) {
  con.type("PRICE\rN8\r\r\rTOTAL\rF\r\r\rPRICE TIMES\rx");
  run();
  EXPECT_EQ(row(6), line({{27, "Enter formula for this field"}}));
  EXPECT_TRUE(shows(7, 3, "PRICE TIMES...."));
  EXPECT_EQ(ho.FT.NFIELDS, 1);
}

// The stored mask shows the retyped text replaced the old one. The last Enter is the empty name
// that ends the list, and HASMASKS is set once a formula is stored.
TEST_F(DefiningTest, ACorrectedFormulaIsStored) {
  con.type("PRICE\rN8\r\r\rTOTAL\rF\r\r\rPRICE TIMES\rx");
  con.press(key::CTRL_HOME);
  con.type("PRICE TIMES 2\r\r");
  run();
  EXPECT_EQ(ho.FT.NFIELDS, 2);
  EXPECT_EQ(ho.FT.FMASK[2], "PRICE TIMES 2");
  EXPECT_TRUE(ho.FT.HASMASKS);
}

TEST_F(DefiningTest, ChangeAsksForANumberOnRow25) {
  con.type("A\rC5\r\r\rC");
  run();
  EXPECT_EQ(row(25), line({{25, "Enter Field Number to Change"}, {62, "..."}}));
}

// With one field, only 1 and the next slot, 2, are valid numbers. 3 re-asks and leaves field 1 as
// drawn.
TEST_F(DefiningTest, FieldNumbersBeyondTheNextAreAskedAgain) {
  con.type("A\rC5\r\r\rC3\r");
  run();
  EXPECT_EQ(row(25), line({{25, "Enter Field Number to Change"}, {62, "..."}}));
  EXPECT_TRUE(shows(4, 5, "A "));
}

// Choosing the next slot is the same as adding. Its number is drawn without the blinking bit that
// a real change gets.
TEST_F(DefiningTest, ChangingTheNextNumberGoesOnAddingFields) {
  con.type("A\rC5\r\r\rC2\r");
  run();
  EXPECT_EQ(row(6), line({{5, "Enter NAME for Field"}}));
  EXPECT_TRUE(shows(5, 3, "2"));
  EXPECT_EQ(attr(5, 3), 0x17);
}

TEST_F(DefiningTest, ChangeShowsTheFieldsNumberBlinking) {
  // The number is given on the menu as "C1\r". The first field's values are then offered again,
  // starting from its name.
  con.type("A\rC5\r\rB\rC5\r\r\rC1\r");
  run();
  EXPECT_EQ(attr(4, 3), 0x17 | 0x80);
  EXPECT_EQ(row(6), line({{5, "Enter NAME for Field"}}));
  EXPECT_TRUE(shows(4, 5, "A..........."));
}

TEST_F(DefiningTest, AChangedFieldIsStoredAndTheRecordLengthRecomputed) {
  // The record is now N6 + C5 = 11 shown, with RECLEN one more at 12. Decimals are not offered as
  // 2 here as they are for a new field.
  con.type("A\rC5\r\rB\rC5\r\r\rC1\rAA\rN6\r\r\r");
  run();
  EXPECT_EQ(name_at(1), "AA          ");
  EXPECT_EQ(ho.FT.FTYPE[1], TYPE_N);
  EXPECT_EQ(ho.FT.FDEC[1], 0);  // an existing field keeps its decimals
  EXPECT_EQ(st.FORMATTEXT[1], "######");
  EXPECT_EQ(attr(4, 3), 0x17);
  EXPECT_TRUE(shows(2, 25, "Record Length: 11    "));
  EXPECT_EQ(ho.FT.RECLEN, 12);
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
}

TEST_F(DefiningTest, DeletingField2Of3MovesField3WithItsFormula) {
  // The fields are A C5, B C6 and T, a formula with length 10, 2 decimals and index 2. "D2"
  // removes B. The vacated slot 3 is cleared to empty values, and RECLEN 16 is 5 + 10 plus one.
  con.type("A\rC5\r\rB\rC6\r\rT\rF\r\r\r2 TIMES 3\r\rD2\r");
  run();
  const FIELDTABLE& ft = ho.FT;
  EXPECT_EQ(ft.NFIELDS, 2);
  EXPECT_EQ(name_at(2), "T           ");
  EXPECT_EQ(ft.FTYPE[2], TYPE_F);
  EXPECT_EQ(ft.FMASK[2], "2 TIMES 3");
  EXPECT_EQ(ft.FLEN[2], 10);
  EXPECT_EQ(ft.FDEC[2], 2);
  EXPECT_EQ(st.FORMATTEXT[2], "#######.##");
  EXPECT_EQ(ft.FROW[2], 4);
  EXPECT_EQ(ft.FNAME[3], "");
  EXPECT_EQ(ft.FTYPE[3], TYPE_C);
  EXPECT_EQ(ft.FLEN[3], 0);
  EXPECT_EQ(ft.FIDXLEN[3], 0);
  EXPECT_EQ(ft.FMASK[3], "");
  EXPECT_EQ(ft.PAGEFIELDS[1], 2);
  EXPECT_EQ(ft.RECLEN, 16);
  EXPECT_EQ(row(5),
            line({{3, "2"}, {5, "T"}, {25, "F"}, {38, " 10"}, {49, "#######.##"}, {69, " 2"}}));
  EXPECT_EQ(row(6), kBlankRow);
}

TEST_F(DefiningTest, DeleteAsksAgainOutsideTheFields) {
  // Both 3, past the single field, and 0 are refused, and the question stays on row 25.
  con.type("A\rC5\r\r\rD3\r0\r");
  run();
  EXPECT_EQ(row(25), line({{24, "Delete which field number?"}, {52, "..."}}));
  EXPECT_EQ(ho.FT.NFIELDS, 1);
}

TEST_F(DefiningTest, InsertAsksForANumberOnRow25) {
  con.type("A\rC5\r\r\rI");
  run();
  EXPECT_EQ(row(25), line({{20, "Insert field before which number?"}, {55, "..."}}));
}

TEST_F(DefiningTest, InsertBeforeField1EntersTheNewFieldThere) {
  // "I1" opens a new slot 1 with an empty name and a blinking number. A and B are redrawn one row
  // lower, so the name prompt moves to row 7.
  con.type("A\rC5\r\rB\rN4\r\r\r\rI1\r");
  run();
  EXPECT_EQ(attr(4, 3), 0x17 | 0x80);
  EXPECT_TRUE(shows(4, 5, "............"));  // a new field: nothing offered
  EXPECT_TRUE(shows(5, 3, "2 A "));
  EXPECT_TRUE(shows(6, 3, "3 B "));
  EXPECT_EQ(row(7), line({{5, "Enter NAME for Field"}}));
}

TEST_F(DefiningTest, InsertedFieldTakesItsPlaceAndTheOthersMoveUp) {
  // The inserted field gets the new-field offers, so its decimals are 2. Each FROW is renumbered
  // as f + 2, and RECLEN 16 is 6 + 5 + 4 plus one.
  con.type("A\rC5\r\rB\rN4\r\r\r\rI1\rNEW\rN6\r\r\r");
  run();
  const FIELDTABLE& ft = ho.FT;
  ASSERT_EQ(ft.NFIELDS, 3);
  EXPECT_EQ(name_at(1), "NEW         ");
  EXPECT_EQ(ft.FDEC[1], 2);  // offered as for a new field
  EXPECT_EQ(name_at(2), "A           ");
  EXPECT_EQ(name_at(3), "B           ");
  EXPECT_EQ(ft.FTYPE[3], TYPE_N);
  EXPECT_EQ(ft.FLEN[3], 4);
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(ft.FROW[f], f + 2) << f;
  EXPECT_EQ(ft.PAGEFIELDS[1], 3);
  EXPECT_EQ(ft.RECLEN, 16);
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
}

TEST_F(DefiningTest, InsertGivenUpLeavesTheFieldsAsTheyWere) {
  con.type("A\rC5\r\rB\rC6\r\r\rI2\r");
  // Esc at the inserted field's name drops the slot and restores the list as it was.
  con.press(key::ESC);
  run();
  const FIELDTABLE& ft = ho.FT;
  ASSERT_EQ(ft.NFIELDS, 2);
  EXPECT_EQ(name_at(1), "A           ");
  EXPECT_EQ(name_at(2), "B           ");
  EXPECT_EQ(ft.FLEN[2], 6);
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
  EXPECT_TRUE(shows(5, 3, "2 B "));
  EXPECT_EQ(row(6), kBlankRow);
}

TEST_F(DefiningTest, ResumeAddsFieldsAtTheEnd) {
  // R at the menu reopens entry after the last field. The closing Enter returns to the menu with
  // two fields.
  con.type("A\rC5\r\r\rRB\rC5\r\r\r");
  run();
  EXPECT_EQ(ho.FT.NFIELDS, 2);
  EXPECT_EQ(ho.FT.PAGEFIELDS[1], 2);
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
}

TEST_F(DefiningTest, OneHundredTwentyFieldsEndTheListByThemselves) {
  for (int f = 1; f <= 120; ++f) con.type("F" + std::to_string(f) + "\rC1\r\r");
  con.type("RIC121\r");  // no Resume or Insert; 121 returns to the menu
  run();
  const FIELDTABLE& ft = ho.FT;
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(ft.NFIELDS, 120);
  EXPECT_EQ(ft.NLISTPAGES, 6);
  // 120 fields at 20 per page make 6 full pages. The list is left on page 6, with field 120 on row
  // 23; RECLEN is 120 plus one.
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(ft.PAGEFIELDS[p], 20) << p;
  EXPECT_EQ(ft.RECLEN, 121);
  EXPECT_EQ(st.LISTPAGE, 6);
  EXPECT_TRUE(shows(23, 1, "120 F120"));
  EXPECT_EQ(row(25), line({{2, "<S>ave  <C>hange  <D>elete  <R>esume  <P>aint  <L>ength-index"},
                           {75, "<Esc>"}}));
}

TEST_F(DefiningTest, SaveWithoutAFieldIsRefused) {
  // D1 removes the only field, so S has nothing to save and beeps.
  con.type("A\rC5\r\r\rD1\rS");
  run();
  EXPECT_EQ(ho.FT.NFIELDS, 0);
  EXPECT_EQ(beeps(), 1);
}

// 21 fields, the list left on page 2; then these keys.
struct PagingCase {
  std::vector<int> keys;
  int page;
  int nfields;
};

class PagingTest : public DefiningTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, TheListPageFollowsTheMenu) {
  for (int f = 1; f <= 21; ++f) con.type("F" + std::to_string(f) + "\rC1\r\r");
  con.type("\r");
  keys(GetParam().keys);
  run();
  EXPECT_EQ(st.LISTPAGE, GetParam().page);
  EXPECT_EQ(ho.FT.NFIELDS, GetParam().nfields);
  // Page 1 ends with field 20 on row 23. Page 2 starts with field 21 on row 4.
  EXPECT_TRUE(shows(GetParam().page == 1 ? 23 : 4, 2, GetParam().page == 1 ? "20 F20" : "21 F21"));
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
}

// PGDN on the last page stays there. A second PGUP stays on page 1. Deleting field 21 empties page
// 2, so the list falls back to page 1, and R then only returns to the menu. After P and Esc, and
// after l and n, page 1 is shown. C, PGDN and Esc end on page 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, PagingTest,
    ::testing::Values(PagingCase{{}, 2, 21}, PagingCase{{key::PGDN}, 2, 21},
                      PagingCase{{key::PGUP, key::PGUP}, 1, 21},
                      PagingCase{{key::PGUP, key::PGDN}, 2, 21},
                      PagingCase{{'D', '2', '1', key::ENTER}, 1, 20},  // page 2 is gone
                      PagingCase{{'D', '2', '1', key::ENTER, 'R', key::ENTER}, 1, 20},
                      PagingCase{{'P', key::ESC}, 1, 21}, PagingCase{{key::PGUP, 'l', 'n'}, 1, 21},
                      PagingCase{{key::PGUP, 'C', key::PGDN, key::ESC}, 2, 21}));

// ADDRESS as TC-MAIN hands it over to change.
class ChangingTest : public DefTest {
 protected:
  // Each entry gives name, type, length, index length, decimals and mask, in that order, as the
  // drawn list below confirms. The record count passed to change_existing decides the reindex and
  // index-size cases.
  void open(float records) {
    make_db("ADDRESS",
            {{"NAME", TYPE_C, 20, 4},
             {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
             {"CODE", TYPE_U, 20, 0, 0, "(###) ###-####XXXXXX"},
             {"TOTAL", TYPE_F, 10, 0, 2, "PRICE TIMES 2"},
             {"PRICE", TYPE_N, 8, 3, 2}},
            {});
    change_existing("ADDRESS", records);
  }
};

TEST_F(ChangingTest, FieldListAndMenuCellForCell) {
  open(3);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  // When changing, row 2 shows only the file name. The menu drops Insert, Delete and Resume.
  EXPECT_EQ(row(1), line({{33, "Changing Fields"}}));
  EXPECT_EQ(row(2), line({{1, "File: ADDRESS"}}));
  EXPECT_EQ(row(3),
            "    -field name-      -type-      -length-      -format-      -index length-    ");
  EXPECT_EQ(row(4),
            line({{3, "1"}, {5, "NAME"}, {25, "C"}, {38, " 20"}, {49, "Character"}, {69, " 4"}}));
  EXPECT_EQ(row(5),
            line({{3, "2"}, {5, "BORN"}, {25, "D"}, {38, " 8"}, {49, "mm-dd-yy"}, {69, " 0"}}));
  EXPECT_EQ(
      row(6),
      line({{3, "3"}, {5, "CODE"}, {25, "U"}, {38, " 20"}, {49, "(###) ###-####X"}, {69, " 0"}}));
  EXPECT_EQ(row(7),
            line({{3, "4"}, {5, "TOTAL"}, {25, "F"}, {38, " 10"}, {49, "#######.##"}, {69, " 0"}}));
  EXPECT_EQ(row(8),
            line({{3, "5"}, {5, "PRICE"}, {25, "N"}, {38, " 8"}, {49, "#####.##"}, {69, " 3"}}));
  for (int r = 9; r <= 24; ++r) EXPECT_EQ(row(r), kBlankRow) << "row " << r;
  EXPECT_EQ(row(25), line({{2, "<S>ave  <C>hange  <P>aint  <L>ength-index"}, {75, "<Esc>"}}));
}

TEST_F(ChangingTest, InsertDeleteResumeAndNewFieldsAreRefused) {
  open(3);
  // I, D and R each beep. C is accepted, but 6 is past the five fields, so the number is asked
  // again.
  con.type("IDRC6\r");
  run();
  EXPECT_EQ(beeps(), 3);
  EXPECT_EQ(row(25), line({{25, "Enter Field Number to Change"}, {62, "..."}}));
  EXPECT_EQ(ho.FT.NFIELDS, 5);
}

TEST_F(ChangingTest, EveryMenuKeyClicks) {
  open(3);
  con.type("x");
  run();
  // A key that is not on the menu still sounds three tones, in this order.
  ASSERT_EQ(con.tones.size(), 3u);
  EXPECT_EQ(con.tones[0].hz, 500);
  EXPECT_EQ(con.tones[1].hz, 700);
  EXPECT_EQ(con.tones[2].hz, 400);
}

TEST_F(ChangingTest, NoIndexSizeChoiceOnALargeIndexWithManyRecords) {
  open(40000);
  // With 40000 records and a 4-byte index pointer, Length-index leaves the menu and L beeps.
  ho.FT.IDXPTRSIZE = 4;
  con.type("L");
  run();
  EXPECT_EQ(row(25), line({{2, "<S>ave  <C>hange  <P>aint"}, {75, "<Esc>"}}));
  EXPECT_EQ(beeps(), 1);
}

struct OfferCase {
  std::string keys;
  int row, col;
  std::string shown;
};

class ChangeOfferTest : public ChangingTest, public ::testing::WithParamInterface<OfferCase> {};

// Field 5, PRICE, is changed. Each step offers its stored value: the name, type N, length 8,
// decimals 2, and index length 3. The decimals prompt sits on row 9, below the last field.
TEST_P(ChangeOfferTest, ChangingTheLastFieldOffersItsOwnValues) {
  open(3);
  con.type("C5\r" + GetParam().keys);
  run();
  EXPECT_EQ(attr(8, 3), 0x17 | 0x80);
  EXPECT_TRUE(shows(GetParam().row, GetParam().col, GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ChangeOfferTest,
    ::testing::Values(OfferCase{"", 8, 5, "PRICE......."}, OfferCase{"\r", 8, 25, "N"},
                      OfferCase{"\rN", 8, 38, "8.."}, OfferCase{"\rN\r", 8, 49, "2."},
                      OfferCase{"\rN\r\r", 8, 70, "3."},
                      OfferCase{"\rN\r", 9, 1, line({{34, "How many decimal places? (0 - 7)"}})}));

TEST_F(ChangingTest, AFullPageHasItsPromptOnRow24) {
  std::vector<std::string> names;
  for (int f = 1; f <= 21; ++f) names.push_back("F" + std::to_string(f));
  FIELDTABLE ft;
  for (int f = 1; f <= 21; ++f) {
    ft.FNAME[f] = names[static_cast<size_t>(f - 1)];
    ft.FTYPE[f] = TYPE_C;
    ft.FLEN[f] = 1;
    // Rows run 3 to 22 for fields 1 to 20, and field 21 wraps back to row 3. PAGEFIELDS records 20
    // fields on page 1 and 1 on page 2; its slot 0 is unused.
    ft.FROW[f] = static_cast<int16_t>((f - 1) % 20 + 3);
    ft.FCOL[f] = 1;
  }
  ft.NFIELDS = 21;
  ft.PAGEFIELDS = {0, 20, 1, 0, 0, 0, 0};
  derive_field_values(ft);
  ho.FT = ft;
  ho.DBNAME = "WIDE";
  ho.SUBFUNC = ho.SUBF_CHANGE;
  // Field 3 is made a T field by taking its name, typing T, and accepting the length and the index
  // length. The page is full, so the formula prompt falls on row 24 and its entry on row 25.
  con.type("C3\r\rT\r\r");
  run();
  EXPECT_EQ(row(24), line({{27, "Enter formula for this field"}}));
  EXPECT_EQ(row(25), line({{3, std::string(75, '.') + "+"}}));
}

TEST_F(ChangingTest, GivingUpAfterABadFormulaKeepsTheOldOne) {
  open(3);
  // The Enter after "C4", then the name, type, length, decimals and index length, reach TOTAL's
  // offered formula.
  con.type("C4\r\r\r\r\r\r");
  con.press(key::CTRL_HOME);
  con.type("PRICE PLUS PLUS\rx");
  // The first Esc leaves the rejected formula and the second leaves the change. The stored formula
  // is kept, and field 4's number stops blinking.
  con.press(key::ESC);
  con.press(key::ESC);
  run();
  EXPECT_EQ(ho.FT.FMASK[4], "PRICE TIMES 2");
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
  EXPECT_EQ(attr(7, 3), 0x17);
}

TEST_F(ChangingTest, TheFormulaOfAFieldIsOfferedWhenItIsChanged) {
  open(3);
  con.type("C4\r\r\r\r\r\r");
  run();
  EXPECT_EQ(row(9), line({{27, "Enter formula for this field"}}));
  EXPECT_TRUE(shows(10, 3, "PRICE TIMES 2."));
}

struct ReindexCase {
  float records;
  std::string index;  // typed over the offered 4
  bool reindex;
};

class ReindexTest : public ChangingTest, public ::testing::WithParamInterface<ReindexCase> {};

TEST_P(ReindexTest, AnIndexLengthChangeOnRecordsAsksForReindexing) {
  open(GetParam().records);
  // NAME is type C, so after the name, type and length comes the index length, typed over the
  // offered 4. Only a different value with records present sets REINDEX.
  con.type("C1\r\r\r\r" + GetParam().index + "\r");
  run();
  EXPECT_TRUE(shows(25, 2, "<S>ave"));
  EXPECT_EQ(ho.FT.FIDXLEN[1], std::stoi(GetParam().index));
  EXPECT_EQ(ho.REINDEX, GetParam().reindex);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReindexTest,
                         ::testing::Values(ReindexCase{3, "6", true}, ReindexCase{0, "6", false},
                                           ReindexCase{3, "4", false}));

// The 12 fields fill all 3000 characters. Changing field 12 still allows 250, because its own
// length counts as free.
TEST_F(ChangingTest, AFieldsOwnLengthIsFreeForItsNewLength) {
  make_db("BIG",
          {{"A", TYPE_C, 250},
           {"B", TYPE_C, 250},
           {"C", TYPE_C, 250},
           {"D", TYPE_C, 250},
           {"E", TYPE_C, 250},
           {"F", TYPE_C, 250},
           {"G", TYPE_C, 250},
           {"H", TYPE_C, 250},
           {"I", TYPE_C, 250},
           {"J", TYPE_C, 250},
           {"K", TYPE_C, 250},
           {"L", TYPE_C, 250}},
          {});
  change_existing("BIG", 0);
  con.type("C12\r\r\r");
  run();
  EXPECT_EQ(row(16), line({{26, "Length of Field  (max. 250)"}}));
}

}  // namespace
}  // namespace tc
