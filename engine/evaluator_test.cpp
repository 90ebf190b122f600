// Tests of the formula evaluator: operators, text matching, IF, functions and dates.
#include "engine/evaluator.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

namespace tc {
namespace {

// Fields: 1 NAME, 2 AMOUNT, 3 PRICE, 4 QTY, 5 CITY, 6 BORN, 7 FIRST, 8 LAST, 9 NOTE.
FIELDTABLE table() {
  // Field numbers run from 1, as FLEN[f] and FTYPE[f] are read in record(); the fourth value is
  // the field's share of the index key, which the prescreen test's own comment spells out for its
  // table.
  return make_field_table({{"NAME", TYPE_C, 20},
                           {"AMOUNT", TYPE_N, 8, 0, 2},
                           {"PRICE", TYPE_N, 8, 0, 2},
                           {"QTY", TYPE_N, 4},
                           {"CITY", TYPE_C, 15},
                           {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
                           {"FIRST", TYPE_C, 10},
                           {"LAST", TYPE_C, 12},
                           {"NOTE", TYPE_T, 30, 0, 0, "FIRST AND LAST"}});
}

// A record buffer of these field values, laid out as the data file holds them.
std::string record(const FIELDTABLE& ft, const std::vector<std::string>& values) {
  // Builds the buffer field by field in field-number order, so each field starts where the lengths
  // of the fields before it add up.
  std::string r;
  for (int f = 1; f <= ft.NFIELDS; ++f) {
    // Fields past the end of values come out blank, so a short list such as the four values of the
    // cache test fills only the first fields.
    std::string v = f <= static_cast<int>(values.size()) ? values[f - 1] : "";
    const size_t len = static_cast<size_t>(ft.FLEN[f]);
    // A value longer than its field is cut to the field length rather than spilling into the next
    // field.
    v.resize(std::min(v.size(), len));
    const std::string pad(len - v.size(), ' ');
    // Types at or after TYPE_N are padded on the left and others on the right, e.g. QTY "3" in a
    // field of 4 becomes "   3" and NAME "SMITH" becomes SMITH followed by 15 blanks.
    r += ft.FTYPE[f] >= TYPE_N ? pad + v : v + pad;
  }
  // The '\r' ends the record after the last field, outside every field's offset and length.
  return r + '\r';
}

// Eight values for nine fields: NOTE stays blank; index 5 is BORN, which the blank-date test
// empties.
const std::vector<std::string> SMITH = {"SMITH",  "12.50",    "4.00", "3",
                                        "Boston", "09-15-88", "John", "Smith"};

// The outcome as one text: the result text, "ERROR" or the message.
std::string run(const std::string& text, int ctx, const std::vector<std::string>& values = SMITH,
                DateTime now = {2026, 3, 7, 13, 0, 0}, double recno = 5) {
  // Every call builds a new table, program, record and Evaluator, so no state carries from one
  // case to the next.
  const FIELDTABLE ft = table();
  CompileDefaults d;
  // The default width of 10 is why LJUST(NAME) gives "SMITH" padded to 10 and why LJUST(NAME, 40)
  // is also held to 10.
  d.width = 10;
  const Compiled c = compile_formula(text, ctx, ft, d);
  // The record is built locally and outlives evaluate, which the borrowed text of Value relies on.
  const std::string rec = record(ft, values);
  EvalInput in;
  in.record = rec;
  // recno defaults to 5, so "# = 5" is True and "RECORD NUMBER > 5" is False in the criteria
  // cases.
  in.record_number = recno;
  // now defaults to 13:00 on 2026-03-07, which fixes TODAY as "03-07-26" and TIME as "1:00 PM" in
  // the date cases.
  in.now = now;
  Evaluator ev;
  EvalResult out;
  evaluate(ev, c, in, out);
  // Error 1 gives its message; any other outcome gives the text, which for error 2 is "ERROR", so
  // each case compares one string.
  if (out.error == 1) return out.message;
  return out.text;
}

// One formula and the single string run() is expected to return for it.
struct Case {
  const char* text;
  const char* expected;
};

// Criteria text compares without case and by prefix ("NAME = SM" is True, "NAME = SMITHSON"
// False), ".." stands for any run of characters, and EXACTLY restores case but still takes a
// prefix ("SM").
TEST(Evaluator, Criteria) {
  // The last two cases show that a bare field or an arithmetic value is refused as a search
  // criterion with its own message.
  const Case cases[] = {
      {"NAME = SM", "True"},
      {"NAME = SMITHSON", "False"},
      {"NAME = smith", "True"},
      {"NAME IS NOT SMITH", "False"},
      {"NAME = \"..ITH\"", "True"},
      {"NAME = \"..SON\"", "False"},
      {"NAME = \"..MI..\"", "True"},
      {"NAME = \"SMI..\"", "True"},
      {"NAME = EXACTLY \"smith\"", "False"},
      {"NAME = EXACTLY \"SMITH\"", "True"},
      {"NAME = EXACTLY \"SM\"", "True"},
      {"NAME > SMA", "True"},
      {"NAME < SMA", "False"},
      {"CITY = BOSTON OR CHICAGO", "True"},
      {"CITY = CHICAGO OR BOSTON", "True"},
      {"CITY = CHICAGO OR DENVER", "False"},
      {"CITY = CHICAGO OR DENVER OR BOSTON", "True"},
      {"CITY IS NOT CHICAGO OR DENVER", "True"},
      {"CITY IS NOT CHICAGO AND NAME = SMITH", "True"},
      {"NOT NAME = SMITH", "False"},
      {"NAME CONTAINS MIT", "True"},
      {"NAME DOES NOT CONTAIN MIT", "False"},
      {"NAME SOUNDS LIKE SMYTHE", "True"},
      {"NAME SOUNDS LIKE JONES", "False"},
      {"BORN BEFORE 12/25/88", "True"},
      {"BORN AFTER \"01-01-89\"", "False"},
      {"BORN BEFORE 12/25", "The formula is not valid."},
      {"AMOUNT > 12", "True"},
      {"AMOUNT >= 12.5", "True"},
      {"AMOUNT = 12.5", "True"},
      {"AMOUNT IS GREATER THAN 12.5", "True"},
      {"AMOUNT > 100 OR QTY = 3", "True"},
      {"# = 5", "True"},
      {"RECORD NUMBER > 5", "False"},
      {"F1 THROUGH F5 CONTAINS BOSTON", "True"},
      {"F7 : F8 CONTAINS JONES", "False"},
      {"NAME", "Search criteria are unclear. Must be a comparison or number."},
      {"AMOUNT * 2", "Search criteria are unclear. Must be a comparison or number."},
  };
  // The formula text is streamed into each failure, so a failing row names itself.
  for (const Case& k : cases) EXPECT_EQ(run(k.text, CTX_FIND_RECORD), k.expected) << k.text;
}

// A record without a date is before and after nothing in a search; elsewhere, and for a constant
// that is no date, the step stays invalid.
TEST(Evaluator, DateComparisonsOnABlankDate) {
  // A copy of SMITH with BORN (index 5) blank, the other fields unchanged.
  std::vector<std::string> undated = SMITH;
  undated[5] = "";
  // Each case carries its own context, because the same date step is false in a search and invalid
  // in a formula field.
  const struct {
    const char* text;
    int ctx;
    const char* expected;
  } cases[] = {
      {"BORN BEFORE 12/25/88", CTX_FIND_RECORD, "False"},
      {"BORN AFTER 12/25/88", CTX_FIND, "False"},
      {"NAME = SMITH OR BORN BEFORE 12/25/88", CTX_FIND_RECORD, "True"},
      {"BORN BEFORE 12/25", CTX_FIND_RECORD, "The formula is not valid."},
      {"\"12/25\" AFTER BORN", CTX_FIND, "The formula is not valid."},
      {"BORN BEFORE CITY", CTX_FIND_RECORD, "False"},
      {"IF BORN BEFORE 12/25/88 THEN 1 ELSE 2", CTX_FORMULA_FIELD, "The formula is not valid."},
  };
  // All cases read the same undated record.
  for (const auto& k : cases) EXPECT_EQ(run(k.text, k.ctx, undated), k.expected) << k.text;
}

// Letters outside plain ASCII in the record and in a constant compare as their plain capitals,
// while EXACTLY compares the bytes as written.
TEST(Evaluator, AccentedLettersCompareAsTheirPlainCapital) {
  // Zoë Ångström, in code page 437.
  const std::vector<std::string> zoe = {"Zo\x89 \x8Fngstr\x94m"};
  // Only NAME is given; the other fields are blank.
  const Case cases[] = {
      {"NAME = ZOE", "True"},
      {"NAME = zo\x89", "True"},
      {"NAME = \"ZO\x89 \x86NG\"", "True"},  // ë and å typed in a constant
      {"NAME = ZOE ANGSTROM", "True"},
      {"NAME = ZOA", "False"},
      {"NAME CONTAINS ANGSTR", "True"},
      {"NAME > ZOD", "True"},
      {"NAME < ZOF", "True"},
      {"NAME SOUNDS LIKE ZOE", "True"},
      {"NAME = EXACTLY \"Zoe\"", "False"},
      {"NAME = EXACTLY \"Zo\x89\"", "True"},
  };
  // Run in CTX_FIND_RECORD, so results are "True" or "False".
  for (const Case& k : cases) EXPECT_EQ(run(k.text, CTX_FIND_RECORD, zoe), k.expected) << k.text;
}

// Text order: bytes upper-cased and unsigned, then the shorter first; a text read as a number
// wherever a number is asked of it.
TEST(Evaluator, TextOrderAndTextsReadAsNumbers) {
  // Each row sets only NAME and keeps the rest of SMITH, so QTY stays 3 and AMOUNT 12.50.
  struct Row {
    const char* name;
    const char* text;
    int ctx;
    const char* expected;
  };
  // The last four rows show a text read as a number on demand: NAME "12.5" times 2 is 25 and
  // rounds to 13 at 0 places.
  const Row rows[] = {
      {"SMITH", "NAME > SMIT", CTX_FIND_RECORD, "True"},
      {"SMITH", "NAME < smithson", CTX_FIND_RECORD, "True"},
      {"smith", "NAME >= SMITH", CTX_FIND_RECORD, "True"},
      {"smith", "NAME <= SMITH", CTX_FIND_RECORD, "True"},
      {"SMITH", "NAME < EXACTLY \"a\"", CTX_FIND_RECORD, "True"},
      {"\xE1x", "NAME > Z", CTX_FIND_RECORD, "True"},  // ß sorts after the letters
      {"Smith", "NAME CONTAINS SMITHSONIAN", CTX_FIND_RECORD, "False"},
      {"Smith", "NAME = ..ith", CTX_FIND_RECORD, "True"},
      {"12.5", "NAME * 2", CTX_FORMULA_FIELD, "25"},
      {"12.5", "AMOUNT = NAME", CTX_FIND_RECORD, "True"},
      {"12.5", "QTY = \"3\"", CTX_FIND_RECORD, "True"},
      {"12.5", "ROUND(NAME, 0)", CTX_FORMULA_FIELD, "13"},
  };
  // A new copy of SMITH per row, so a change to NAME does not leak into later rows.
  for (const Row& k : rows) {
    std::vector<std::string> values = SMITH;
    values[0] = k.name;
    EXPECT_EQ(run(k.text, k.ctx, values), k.expected) << k.text;
  }
}

// Formula-field values: ^ groups from the left, so "2 ^ 3 ^ 2" is (2^3)^2 = 64, MOD takes the sign
// of its left operand (-7 MOD 3 is -1), and IF evaluates only the branch taken, so "IF 1 > 2 THEN
// 10 / 0 ELSE 5" gives 5 and not ERROR.
TEST(Evaluator, Values) {
  // A failed computation such as "10 / 0", "SQR(-1)" or "CHR(0)" gives the text "ERROR", not a
  // message.
  const Case cases[] = {
      {"PRICE TIMES QTY", "12"},
      {"AMOUNT AS A PERCENT OF 50", "25"},
      {"AMOUNT / 4", "3.125"},
      {"2 ^ 3 ^ 2", "64"},
      {"1 + 2 * 3", "7"},
      {"-QTY + 1", "-2"},
      {"7 MOD 3", "1"},
      {"-7 MOD 3", "-1"},
      {"70000 MOD 3", "1"},
      {"(0 - 7) MOD 3", "-1"},
      {"(0 - 70000) MOD 3", "-1"},
      {"70000 MOD (0 - 3)", "1"},
      {"(0 - 70000) MOD 70000", "0"},
      {"10 / 0", "ERROR"},
      {"7 MOD 0", "ERROR"},
      {"IF 1 > 2 THEN 10 / 0 ELSE 5", "5"},
      {"IF 1 < 2 THEN 6 ELSE 10 / 0", "6"},
      {"IF QTY THEN \"yes\" ELSE \"no\"", "yes"},
      {"IF QTY > 5 THEN \"big\"", ""},
      {"IF QTY > 5 THEN \"big\" ELSE", ""},
      {"IF QTY > 1 THEN IF QTY > 2 THEN 3 ELSE 2 ELSE 1", "3"},
      {"IF QTY > 1 THEN IF QTY > 5 THEN 3 ELSE 2 ELSE 1", "2"},
      {"IF(NAME = SMITH, \"S\", \"X\") + \"!\"", "S!"},
      {"IF(QTY > 1, IF(QTY > 5, \"big\", \"mid\"), \"small\")", "mid"},
      {"FIRST AND LAST", "John Smith"},
      {"FIRST + LAST", "JohnSmith"},
      {"\"abc\" + 1", "abc1"},
      {"QTY + \"2\"", "5"},
      {"LEFT(NAME, 3)", "SMI"},
      {"LEFT$(NAME, 30)", "SMITH"},
      {"RIGHT(NAME, 2)", "TH"},
      {"MID(NAME, 2, 3)", "MIT"},
      {"MID(NAME, 2)", ""},
      {"MID(NAME, 0, 2)", "SM"},
      {"MID(NAME, 9, 2)", ""},
      {"INSTR(NAME, \"IT\")", "3"},
      {"LEN(NAME)", "5"},
      {"LOWER(NAME)", "smith"},
      {"UCASE(FIRST)", "JOHN"},
      {"PROPER(\"jOHN smith\")", "John Smith"},
      {"TRIM(\"  a b  \")", "a b"},
      {"LTRIM(\"  a \")", "a "},
      {"RTRIM(\"  a \")", "  a"},
      {"LJUST(NAME, 8)", "SMITH   "},
      {"RJUST(NAME, 8)", "   SMITH"},
      {"LJUST(NAME)", "SMITH     "},
      {"LJUST(NAME, 40)", "SMITH     "},
      {"CENTER(\"AB\", 6)", "  AB  "},
      {"CENTER(\"ABCDEFGHIJKL\", 6)", "ABCDEFGHIJKL"},
      {"REPEAT(3, \"*\")", "***"},
      {"REPEAT(2, \"\")", "22"},
      {"SPACE(3) + \"x\"", "   x"},
      {"SPACE(1000)", "ERROR"},
      {"CHR(65)", "A"},
      {"CHR(0)", "ERROR"},
      {"CHR(255)", "\xff"},
      {"CHR(255.5)", "ERROR"},
      {"ASC(NAME)", "83"},
      {"VAL(\"12.5kg\") * 2", "25"},
      {"ROUND(2.345, 2)", "2.35"},
      {"ROUND(-2.345, 2)", "-2.35"},
      {"ROUND(2, 15)", "ERROR"},
      {"INT(-2.5)", "-3"},
      {"FIX(-2.5)", "-2"},
      {"SGN(-3)", "-1"},
      {"ABS(-3)", "3"},
      {"SQR(16)", "4"},
      {"SQR(-1)", "ERROR"},
      {"LOG(0)", "ERROR"},
      {"EXP(141)", "ERROR"},
      {"EXP(0)", "1"},
      {"SUM(F2, F4)", "19.5"},
      {"SUM(F4, F2)", "19.5"},
      {"SUM(1, 2)", ""},
      {"GRAPH(3, 1, 2)", "\xdb\xdb\xdb\xdb\xdb\xdb"},
      {"GRAPH(3, 4)", ""},
      {"GRAPH(2, \"1D999\", 1)", "\xdb\xdb"},
      {"LEFT(NAME, \"1E999\")", "SMITH"},
      {"VAL(\"1E999\")", "ERROR"},
      {"F7 THROUGH F8", "John       Smith        "},
      {"F7 : F4", "    3Boston           09-15-88John       "},
  };
  // Every case runs in CTX_FORMULA_FIELD against SMITH with record number 5.
  for (const Case& k : cases) EXPECT_EQ(run(k.text, CTX_FORMULA_FIELD), k.expected) << k.text;
}

// Two-digit years read as 19xx ("12/25/88" gives 25DEC1988), one-digit months and days are
// refused, and AGE with one date counts days up to the run's default now.
TEST(Evaluator, Dates) {
  // AGE counts days between its two dates, e.g. Feb 1 to Mar 1 1988 is 29, as 1988 is a leap year.
  const Case cases[] = {
      {"DAYNAME(\"01/01/88\")", "Friday"},
      {"DAYNAME(\"12/25/87\")", "Friday"},
      {"DAYABBV(\"07/04/87\")", "Sat."},
      {"DAYNAME(BORN)", "Thursday"},
      {"MONTHNAME(BORN)", "September"},
      {"MONTHABBV(\"12-25-88\")", "Dec."},
      {"GENDATE(\"12/25/88\")", "25DEC1988"},
      {"AGE(\"01/01/87\", \"01/01/88\")", "365"},
      {"AGE(\"03/01/88\", \"03/01/89\")", "365"},
      {"AGE(\"02/01/88\", \"03/01/88\")", "29"},
      {"DAYNAME(\"13/01/88\")", "ERROR"},
      {"DAYNAME(\"01/32/88\")", "ERROR"},
      {"DAYNAME(\"1/1/88\")", "ERROR"},
      {"TODAY", "03-07-26"},
      {"DAY", "07"},
      {"MONTH", "03"},
      {"YEAR", "2026"},
      {"YYMMDD", "26-03-07"},
      {"MILTIME", "13:00"},
      {"TIME", "1:00 PM"},
      {"DAYNAME", "Saturday"},
      {"MONTHNAME", "March"},
      {"GENDATE", "07MAR2026"},
      {"AGE(\"03/01/87\")", "14251"},
  };
  // The date cases use run()'s default now.
  for (const Case& k : cases) EXPECT_EQ(run(k.text, CTX_FORMULA_FIELD), k.expected) << k.text;

  // Each row sets its own now to check the 12-hour clock at its edges.
  const struct {
    DateTime now;
    // Hour 0 shows as 12 AM and hour 12 as 12 PM, with minutes always two digits.
    const char* expected;
  } times[] = {{{2026, 1, 1, 0, 5, 0}, "12:05 AM"},
               {{2026, 1, 1, 13, 0, 0}, "1:00 PM"},
               {{2026, 1, 1, 12, 30, 0}, "12:30 PM"},
               {{2026, 1, 1, 9, 7, 0}, "9:07 AM"}};
  // Only now changes; the record stays SMITH.
  for (const auto& t : times) EXPECT_EQ(run("TIME", CTX_FORMULA_FIELD, SMITH, t.now), t.expected);
}

// The pre-screen judges a single comparison on the index copy alone and reports whether the record
// must still decide (SCREENSKIPPED) and what key or equal-field hint it found.
TEST(Evaluator, PrescreenOnTheIndexCopy) {
  // NAME opens the key with 3 characters, CITY follows with 2, QTY with 2; AMOUNT is not in the
  // key.
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 20, 3},
                                          {"AMOUNT", TYPE_N, 8, 0, 2},
                                          {"CITY", TYPE_C, 15, 2},
                                          {"QTY", TYPE_N, 4, 2}});
  // Indexed by field number with entry 0 unused; AMOUNT (field 2) is not in the key and so is
  // empty, while NAME, CITY and QTY hold only their key-length beginnings.
  const std::vector<std::string> index = {"", "SMI", "", "BO", "12"};
  // Each row gives the criterion, the first_of_search flag and every Prescreen field the
  // evaluation must leave.
  const struct {
    const char* text;
    bool first;
    bool result, skipped;
    const char* seekkey;
    int seekfield, eqfield;
    // With first set, "NAME = smith" yields SEEKKEY "SMITH" and False; without it the constant is
    // cut to the three key characters "SMI".
    const char* eqtext;
  } cases[] = {
      {"NAME = SMITH", false, true, false, "SMI", 1, 1, "SMI"},
      {"NAME = smith", true, false, false, "SMITH", 1, 1, "SMITH"},
      {"NAME = JONES", false, false, false, "JON", 1, 1, "JON"},
      {"CITY = BOSTON", false, true, false, "", 0, 3, "BO"},
      {"NAME > M", false, true, false, "", 0, 0, ""},
      {"NAME <= M", false, false, false, "", 0, 0, ""},
      {"AMOUNT > 100", false, true, true, "", 0, 0, ""},
      {"AMOUNT = 100", false, true, true, "", 0, 0, ""},
      {"NAME CONTAINS SMI", false, true, true, "", 0, 0, ""},
      {"NAME <> SMITH", false, true, true, "", 0, 0, ""},
      {"NAME = \"..SON\"", false, true, true, "", 0, 0, ""},
      {"NAME = CITY", false, true, true, "", 0, 0, ""},
      {"NAME = SMITH AND CITY = BO", false, true, true, "", 0, 0, ""},
      // The index shows only the beginning of a field: equal beginnings must reach the record.
      {"NAME > SMITH", false, true, false, "", 0, 0, ""},
      {"NAME < SMIA", false, true, false, "", 0, 0, ""},
      {"NAME > S", false, true, false, "", 0, 0, ""},
      {"NAME >= SMITH", false, true, false, "", 0, 0, ""},
      {"NAME < SMI", false, true, false, "", 0, 0, ""},
      {"NAME > T", false, false, false, "", 0, 0, ""},
      // Begins-with, case and numbers on the left are for the record check to judge.
      {"NAME = \"SM..\"", false, true, true, "", 0, 0, ""},
      {"NAME < EXACTLY \"a\"", false, true, true, "", 0, 0, ""},
      {"NAME = EXACTLY \"smi\"", false, true, true, "", 0, 0, ""},
      {"QTY > \"5\"", false, true, true, "", 0, 0, ""},
      {"QTY = 12", false, true, false, "", 0, 4, "12"},
      {"\"smith\" = NAME", false, true, false, "", 0, 0, ""},
      // The entry's record number (7 here) is judged like a field of the key.
      {"# = 7", false, true, false, "", 0, 0, ""},
      {"RECORD NUMBER = 2", false, false, false, "", 0, 0, ""},
      {"2 = #", false, false, false, "", 0, 0, ""},
      {"F0 = 7", false, true, false, "", 0, 0, ""},
      {"# = 7", true, true, false, "", 0, 0, ""},
  };
  // Zoë's key as older index files hold it: the criteria find her by ZOE or zoë all the same.
  const std::vector<std::string> old_index = {"", "ZO\x89", "", "BO", "12"};
  // The entry's key holds the accented form, yet both plain and accented criteria, and a longer
  // constant such as ZOEY, pass without skipping.
  for (const char* text : {"NAME = ZOE", "NAME = zo\x89", "NAME = ZOEY", "NAME < ZOF"}) {
    // Compiled with default CompileDefaults, as the pre-screen ignores output width.
    const Compiled c = compile_formula(text, CTX_FIND, ft, {});
    EvalInput in;
    // No record_number is set, so it stays 0, which the header gives as the entry's number being
    // unknown.
    in.index_copy = &old_index;
    Evaluator ev;
    EvalResult out;
    evaluate(ev, c, in, out);
    EXPECT_EQ(out.text, "True") << text;
    EXPECT_FALSE(out.screen.SCREENSKIPPED) << text;
  }
  // Each case gets a fresh Evaluator and EvalResult, so Prescreen fields cannot carry over from a
  // previous case.
  for (const auto& k : cases) {
    const Compiled c = compile_formula(k.text, CTX_FIND, ft, {});
    // An ASSERT, because a case that fails to compile cannot say anything about the pre-screen.
    ASSERT_EQ(c.error, 0) << k.text;
    EvalInput in;
    in.index_copy = &index;
    // With 7 set, criteria on # or F0 are decided on the entry: "# = 7" True, "RECORD NUMBER = 2"
    // False.
    in.record_number = 7;
    in.first_of_search = k.first;
    Evaluator ev;
    EvalResult out;
    evaluate(ev, c, in, out);
    EXPECT_EQ(out.error, 0) << k.text;
    EXPECT_EQ(out.text, k.result ? "True" : "False") << k.text;
    EXPECT_EQ(out.screen.SCREENSKIPPED, k.skipped) << k.text;
    EXPECT_EQ(out.screen.SEEKKEY, k.seekkey) << k.text;
    EXPECT_EQ(out.screen.SEEKFIELD, k.seekfield) << k.text;
    EXPECT_EQ(out.screen.EQFIELD, k.eqfield) << k.text;
    EXPECT_EQ(out.screen.EQTEXT, k.eqtext) << k.text;
  }
}

// Without the entry's record number the index cannot rule a record out.
TEST(Evaluator, PrescreenWithoutTheRecordNumberLeavesItToTheRecord) {
  // A key of one field is enough, as the criterion reads only the record number.
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 20, 3}});
  const std::vector<std::string> index = {"", "SMI"};
  // Both values of first_of_search, since the header gives that flag its own handling of empty
  // operands.
  for (const bool first : {false, true}) {
    const Compiled c = compile_formula("# = 2", CTX_FIND, ft, {});
    // record_number is left at 0, the header's value for an unknown entry number, so "# = 2"
    // cannot be ruled out and must come back True.
    EvalInput in;
    in.index_copy = &index;
    in.first_of_search = first;
    Evaluator ev;
    EvalResult out;
    evaluate(ev, c, in, out);
    EXPECT_EQ(out.text, "True") << first;
  }
}

// One Evaluator and one EvalResult serve all steps, as a search loop reuses them; each evaluate
// must rewrite kind, number and text.
TEST(Evaluator, ResultsCarryTheirKind) {
  const FIELDTABLE ft = table();
  const std::string rec = record(ft, SMITH);
  EvalInput in;
  in.record = rec;
  Evaluator ev;
  EvalResult out;
  // A comparison's result is a TRUTH whose number is 1 when it holds.
  evaluate(ev, compile_formula("QTY = 3", CTX_FIND, ft, {}), in, out);
  EXPECT_EQ(out.kind, ResultKind::TRUTH);
  EXPECT_EQ(out.number, 1);
  evaluate(ev, compile_formula("QTY * 2", CTX_FORMULA_FIELD, ft, {}), in, out);
  EXPECT_EQ(out.kind, ResultKind::NUMBER);
  EXPECT_EQ(out.number, 6);
  evaluate(ev, compile_formula("NAME", CTX_FORMULA_FIELD, ft, {}), in, out);
  EXPECT_EQ(out.kind, ResultKind::TEXT);
  // A bare text field's width is its field length, 20 for NAME.
  EXPECT_EQ(out.width, 20);
  // A text result's number is what its text reads as.
  evaluate(ev, compile_formula("\"7kg\"", CTX_FORMULA_FIELD, ft, {}), in, out);
  EXPECT_EQ(out.kind, ResultKind::TEXT);
  EXPECT_EQ(out.number, 7);
  evaluate(ev, compile_formula("LEFT(\"12.5x\", 4)", CTX_FORMULA_FIELD, ft, {}), in, out);
  EXPECT_EQ(out.text, "12.5");
  EXPECT_EQ(out.number, 12.5);
  // Error 2 sets number to 0 as well as the text "ERROR".
  evaluate(ev, compile_formula("1 / 0", CTX_FORMULA_FIELD, ft, {}), in, out);
  EXPECT_EQ(out.error, 2);
  EXPECT_EQ(out.number, 0);
}

// The failure must come from evaluation, not compilation, for the cache rule to be exercised.
TEST(Evaluator, AnErrorMakesTheCacheCompileAfresh) {
  const FIELDTABLE ft = table();
  // QTY is the fourth value "0", so 1 / QTY only fails when the record is read.
  const std::string rec = record(ft, {"", "", "", "0"});
  EvalInput in;
  in.record = rec;
  FormulaCache cache;
  Evaluator ev;
  EvalResult out;
  // Passing the cache lets evaluate clear cache.valid after error 2.
  evaluate(ev, compile(cache, "1 / QTY", CTX_FORMULA_FIELD, ft, {}), in, out, &cache);
  EXPECT_EQ(out.text, "ERROR");
  EXPECT_FALSE(cache.valid);
}

// Formulas past a fixed limit of steps fail with "Formula is too complex." instead of a value.
TEST(Evaluator, TooManyStepsForTheSlots) {
  std::string text = "1";
  // 34 constants joined by 33 additions already exceed the limit.
  for (int i = 0; i < 33; ++i) text += " + 1";
  EXPECT_EQ(run(text, CTX_FORMULA_FIELD), "Formula is too complex.");
  std::string fields = "QTY";
  // 37 field reads joined by 36 additions also exceed it.
  for (int i = 0; i < 36; ++i) fields += " + QTY";
  EXPECT_EQ(run(fields, CTX_FORMULA_FIELD), "Formula is too complex.");
  std::string fit = "QTY";
  // 34 reads of QTY fit, giving 34 * 3 = 102, while the same count of constant 1 above does not.
  for (int i = 0; i < 33; ++i) fit += " + QTY";
  EXPECT_EQ(run(fit, CTX_FORMULA_FIELD), "102");
}

// Any text of up to 250 characters ends in a result or a message.
TEST(Evaluator, RandomTextsEndInAResultOrAMessage) {
  // The property checked: compilation and evaluation either succeed or report error 1 with a
  // non-empty message; crashes are what the loop would expose.
  const FIELDTABLE ft = table();
  const std::string rec = record(ft, SMITH);
  // Letters, digits and the punctuation the formula language uses, with a blank doubled to make
  // separations likelier.
  const std::string alphabet = "  ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,()\"+-*/^=<>&%\\~:?#$'";
  // Whole keywords and fragments mixed in so that random texts reach deeper into the grammar than
  // characters alone would.
  const char* words[] = {"IF ",
                         "THEN ",
                         "ELSE ",
                         "NAME ",
                         "QTY ",
                         "AND ",
                         "OR ",
                         "NOT ",
                         "LEFT(",
                         "MID(",
                         "IS ",
                         "GREATER THAN ",
                         "EXACTLY ",
                         "F1 ",
                         "12/25/88 ",
                         "TODAY ",
                         "DECIMAL PLACES ",
                         "THROUGH ",
                         ", ",
                         ") ",
                         "(",
                         "\"X\" "};
  // A fixed seed makes any failure repeat on the next run.
  std::mt19937 rng(12345);
  Evaluator ev;
  EvalResult out;
  EvalInput in;
  in.record = rec;
  // A single Evaluator and EvalResult are kept across all 20000 texts, so state left by one
  // formula meets the next.
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // Below 80 characters before the last word, so most texts stay short.
    const size_t len = rng() % 80;
    while (text.size() < len) {
      if (rng() % 3 == 0)
        text += words[rng() % std::size(words)];
      else
        text += alphabet[rng() % alphabet.size()];
    }
    // About one text in 50 ends in an arbitrary byte, including values outside the alphabet.
    if (rng() % 50 == 0) text += static_cast<char>(rng() % 256);
    // The text is held to 250 characters.
    text.resize(std::min<size_t>(text.size(), 250));
    // The same text is tried in a search and in a report context, which compile differently.
    for (int ctx : {CTX_FIND, CTX_REPORT}) {
      const Compiled c = compile_formula(text, ctx, ft, {});
      // A compile error must carry a message; such texts are not evaluated.
      if (c.error == 1) {
        EXPECT_FALSE(c.message.empty()) << text;
        continue;
      }
      evaluate(ev, c, in, out);
      // Errors 0 and 2 both give a result and need no message.
      if (out.error == 1) {
        EXPECT_FALSE(out.message.empty()) << text;
      }
    }
  }
}

// With number_text false the caller formats a number itself, so only the text of a NUMBER result
// may change.
TEST(Evaluator, ANumberWithoutItsTextKeepsItsValue) {
  const FIELDTABLE ft = table();
  const std::string rec = record(ft, SMITH);
  // A computed product, a field, a text constant and a comparison: one of each result kind.
  for (const char* text : {"PRICE TIMES QTY", "AMOUNT", "\"12\"", "PRICE > 3"}) {
    SCOPED_TRACE(text);
    const Compiled c = compile_formula(text, CTX_FORMULA_FIELD, ft, {});
    // The same Evaluator for both runs, so the second one also checks that reused state does not
    // change the number.
    Evaluator ev;
    EvalInput in;
    in.record = rec;
    EvalResult with, without;
    evaluate(ev, c, in, with);
    // Only this flag differs between the two evaluations.
    in.number_text = false;
    evaluate(ev, c, in, without);
    EXPECT_EQ(without.number, with.number);
    EXPECT_EQ(without.kind, with.kind);
    // Only a number's text is left out; a text or truth value keeps it.
    EXPECT_EQ(without.text, with.kind == ResultKind::NUMBER ? "" : with.text);
  }
}

// One arithmetic step on two numbers whose text the caller leaves out takes a shortcut; with the
// text asked for the general loop runs. Both give the same number, kind and failure.
TEST(Evaluator, OneArithmeticStepWithoutItsTextAsTheGeneralLoop) {
  // Random two-operand formulas must give bit-identical numbers, the same kind and the same error
  // whether evaluate takes its number-only shortcut or the general loop.
  const FIELDTABLE ft = table();
  // Operands cover fields, the record number, plain constants, zero and a text constant "..5" that
  // must be read as a number.
  const char* operands[] = {"AMOUNT", "PRICE", "QTY", "#", "1.05", "0", "2.5", "\"..5\""};
  const char* ops[] = {" PLUS ", " MINUS ", " TIMES ", " / ", " MOD ", " ^ ", " + "};
  // Values for AMOUNT, PRICE and QTY include signs, exponents, malformed numbers, overflow-sized
  // and tiny numbers, and texts that read as nothing.
  const char* values[] = {"",      "0",      "-0",   "12.50", "-4.2",  "3",     "1e300", "..7",
                          "7..",   "abc",    "1.5e", " 2 ",   "99999", "0.005", "-.5",   "1.2.3",
                          "32768", "-40000", "8.5",  "1e-9",  "+6",    "2.50",  ".",     "-"};
  // A fixed seed so that each trace can be repeated.
  std::mt19937 rng(11);
  // A uniform pick from any list, by its own size.
  auto pick = [&rng](const auto& list) {
    return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)];
  };
  for (int i = 0; i < 4000; ++i) {
    const std::string text = std::string(pick(operands)) + pick(ops) + pick(operands);
    // v[0] fills NAME, and the three picks fill AMOUNT, PRICE and QTY in that order.
    const std::vector<std::string> v = {"SMITH", pick(values), pick(values), pick(values)};
    SCOPED_TRACE(text + " on " + v[1] + "|" + v[2] + "|" + v[3]);
    // A formula field may not read the record number; a report column may.
    const int ctx = text.find('#') == std::string::npos ? CTX_FORMULA_FIELD : CTX_REPORT;
    const Compiled c = compile_formula(text, ctx, ft, {});
    // Every combination must compile; only evaluation is under test.
    ASSERT_EQ(c.error, 0) << c.message;
    const std::string rec = record(ft, v);
    Evaluator ev;
    EvalInput in;
    in.record = rec;
    // Cycles 0 to 6, so a record number of 0 is included.
    in.record_number = static_cast<double>(i % 7);
    EvalResult general, quick;
    // General first with number_text true, then the same program with it false.
    evaluate(ev, c, in, general);
    in.number_text = false;
    evaluate(ev, c, in, quick);
    EXPECT_EQ(quick.error, general.error);
    EXPECT_EQ(quick.kind, general.kind);
    // Compared as bits, so -0 against 0, or a different NaN, counts as a mismatch where == would
    // not.
    EXPECT_EQ(std::bit_cast<uint64_t>(quick.number), std::bit_cast<uint64_t>(general.number));
    EXPECT_EQ(quick.text,
              general.kind == ResultKind::NUMBER && general.error == 0 ? "" : general.text);
  }
}

}  // namespace
}  // namespace tc
