// Tests of the formula compiler: postfix forms and messages.
#include "engine/compiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace tc {
namespace {

// Fields: 1 NAME, 2 AMOUNT, 3 ADDRESS, 4 ADDRESS2, 5 PRICE, 6 QTY, 7 CITY, 8 BORN, 9 FIRST, 10
// LAST.
FIELDTABLE table() {
  // NAME..LAST take field numbers 1..10 in this order, which the expected [Fn] operands below rely
  // on. The lower-case "first" entry lets the cases check that field names match regardless of
  // case.
  return make_field_table({{"NAME", TYPE_C, 20},
                           {"AMOUNT", TYPE_N, 8, 0, 2},
                           {"ADDRESS", TYPE_C, 20},
                           {"ADDRESS2", TYPE_C, 20},
                           {"PRICE", TYPE_N, 8, 0, 2},
                           {"QTY", TYPE_N, 4},
                           {"CITY", TYPE_C, 15},
                           {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
                           {"first", TYPE_C, 10},
                           {"LAST", TYPE_C, 12}});
}

// One compilation and what it must give: text compiled in context ctx with empty defaults,
// compared through outcome.
struct Case {
  const char* text;
  int ctx;
  const char* expected;  // the postfix form, or the message
};

// Folds a Compiled into one string so that a single table can hold successes and failures alike.
// Error 2 carries an empty message (see AnOverflowingLiteralIsAComputationFailure), so it gets a
// fixed marker of its own.
std::string outcome(const Compiled& c) {
  if (c.error == 1) return c.message;
  if (c.error == 2) return "<error 2>";
  return describe(c);
}

TEST(Compiler, PostfixAndMessages) {
  const FIELDTABLE ft = table();
  // Short aliases keep each case row on one line.
  const int F = CTX_FIND, FF = CTX_FORMULA_FIELD, R = CTX_REPORT;
  // Constants take slots from 4 up because 1..3 are reserved, so "1 + 2 * 3" gives C4, C5, C6,
  // with TIMES emitted before PLUS. Unquoted words become text slots +200 (BOSTON as T204); quoted
  // texts and dates become +100 (T104). A missing ELSE shows as C1 and a missing THEN as C3, the
  // two reserved slots. IS before GREATER THAN merges as "= >", so it gives GE while plain GREATER
  // THAN gives GT.
  const Case cases[] = {
      {"PRICE TIMES QTY", FF, "[F5] [F6] TIMES"},
      {"price * qty", FF, "[F5] [F6] TIMES"},
      {"AMOUNTS", FF, "[F2]"},
      {"ADDRESS2", FF, "[F4]"},
      {"First + Last", FF, "[F9] [F10] PLUS"},
      {"F2 + F0", R, "[F2] [F0] PLUS"},
      {"F11", FF, "F11 is not a valid field name."},
      {"RECORD NUMBER * 2", FF, "RECORD NUMBER is not permitted here."},
      {"# * 2", FF, "# is not permitted here."},
      {"RECORD NUMBER > 2", F, "[F0] [C4] GT"},
      {"1 + 2 * 3", FF, "[C4] [C5] [C6] TIMES PLUS"},
      {"1 * 2 + 3", FF, "[C4] [C5] TIMES [C6] PLUS"},
      {"(1 + 2) * 3", FF, "[C4] [C5] PLUS [C6] TIMES"},
      {"2 ^ 3 ^ 2", FF, "[C4] [C5] POWER [C6] POWER"},
      {"1 - 2 - 3", FF, "[C4] [C5] MINUS [C6] MINUS"},
      {"-QTY", FF, "[C4] [F6] MINUS"},
      {"NOT NAME = 1", F, "[C5] [F1] [C4] EQ NOT"},
      {"AMOUNT MOD 3 + 1", FF, "[F2] [C4] MOD [C5] PLUS"},
      {"AMOUNT AS A PERCENT OF PRICE", FF, "[F2] [C4] TIMES [F5] DIVIDE"},
      {"AMOUNT % PRICE", FF, "[F2] [C4] TIMES [F5] DIVIDE"},
      {"CITY IS BOSTON OR CHICAGO", F, "[F7] [T204] EQ [T205] OR"},
      {"CITY = NEW YORK", F, "[F7] [T204] EQ"},
      {"NAME IS NOT SMITH", F, "[F1] [T204] NE"},
      {"AMOUNT IS GREATER THAN 100", F, "[F2] [C4] GE"},
      {"AMOUNT IS LESS THAN 100", F, "[F2] [C4] LE"},
      {"AMOUNT > = 100", F, "[F2] [C4] GE"},
      {"AMOUNT <> 100", F, "[F2] [C4] NE"},
      {"AMOUNT GREATER THAN 100", F, "[F2] [C4] GT"},
      {"NAME DOES NOT CONTAIN SMI", F, "[F1] [T204] NOTCONTAINS"},
      {"NAME DOESN'T CONTAIN SMI", F, "[F1] [T204] NOTCONTAINS"},
      {"NAME SOUNDS LIKE SMITH AND CITY IS NOT NY", F, "[F1] [T204] SOUNDSLIKE [F7] [T205] NE AND"},
      {"NAME SL SMITH", F, "[F1] [T204] SOUNDSLIKE"},
      {"BORN BEFORE 12/25/88", F, "[F8] [T104] BEFORE"},
      {"BORN IS NOT AFTER 12-25", F, "[F8] [T104] BEFORE"},
      {"1/5/88", FF, "[C4] [C5] DIVIDE [C6] DIVIDE"},
      {"12/25/88", FF, "[T104]"},
      {"NAME = \"Smith\"", F, "[F1] [T104] EQ"},
      {"NAME = EXACTLY \"smith\"", F, "[F1] [-T104] EQ"},
      {"NAME = \"..son", F, "[F1] [T104] EQ"},
      {"\"a\" + \"b", FF, "[T104] [T105] PLUS"},
      {"F1 : F4 CONTAINS SMITH", F, "[F1] [F4] THROUGH [T204] CONTAINS"},
      {"F1 THROUGH F4 CONTAINS SMITH", F, "[F1] [F4] THROUGH [T204] CONTAINS"},
      {"IS THE NAME SMITH?", F, "SMITH is not a valid field name or keyword."},
      {"THE NAME IS SMITH?", F, "[F1] [T204] EQ"},
      {"IF AMOUNT > 20 THEN 1 ELSE 0", FF, "[F2] [C4] GT IF_COND [C5] IF_THEN [C6] IF_ELSE"},
      {"IF AMOUNT > 20 THEN 1", FF, "[F2] [C4] GT IF_COND [C5] IF_THEN [C1] IF_ELSE"},
      {"IF AMOUNT > 20 ELSE 1", FF, "[F2] [C4] GT IF_COND [C3] IF_THEN [C5] IF_ELSE"},
      {"IF(AMOUNT > 20, 1, 0) + 2", FF, "[F2] [C4] GT IF_COND [C5] IF_THEN [C6] IF_ELSE [C7] PLUS"},
      {"IF AMOUNT > 20 THEN 1 OTHERWISE 0", FF, "[F2] [C4] GT IF_COND [C5] IF_THEN [C6] IF_ELSE"},
      {"IF QTY THEN IF PRICE THEN 1 ELSE 2 ELSE 3", FF,
       "[F6] IF_COND [F5] IF_COND [C4] IF_THEN [C5] IF_ELSE IF_THEN [C6] IF_ELSE"},
      {"IF(QTY, IF(PRICE, 1, 2), 3)", FF,
       "[F6] IF_COND [F5] IF_COND [C4] IF_THEN [C5] IF_ELSE IF_THEN [C6] IF_ELSE"},
      {"IF QTY THEN IF(PRICE, 1, 2) ELSE 3", FF,
       "[F6] IF_COND [F5] IF_COND [C4] IF_THEN [C5] IF_ELSE IF_THEN [C6] IF_ELSE"},
      {"IF QTY THEN 1 THEN 2", FF, "IF has too many THENs or ELSEs."},
      {"IF QTY ELSE 1 ELSE 2", FF, "IF has too many THENs or ELSEs."},
      {"NAME THEN 1", FF, "THEN without an IF."},
      {"NAME SMITH", FF, "SMITH is not a valid field name or keyword."},
      {"LEFT(NAME, 2)", FF, "[F1] [C4] LEFT"},
      {"LEFT$(NAME, 2)", FF, "[F1] [C4] LEFT"},
      {"left(name, 1 + 1)", FF, "[F1] [C4] [C5] PLUS LEFT"},
      {"LEFT(NAME)", FF, "LEFT is missing one or more operands."},
      {"LEFT(NAME, )", FF, "LEFT is missing one or more operands."},
      {"LEFT(NAME", FF, "LEFT function does not have enough operands."},
      {"LEFT(NAME, 2", FF, "[F1] [C4] LEFT"},
      {"CENTER(NAME)", FF, "[F1] [C1] CENTER"},
      {"MID(NAME, 2)", FF, "[F1] [C4] [C1] MID"},
      {"UPPER(TRIM(NAME))", FF, "[F1] TRIM UCASE"},
      {"FOO(NAME)", FF, "FOO is not a valid function."},
      {"FOO$(NAME)", FF, "FOO$ is not a valid function."},
      {"SUM(F2, F5)", FF, "[F2] [F5] SUM"},
      {"TODAY", FF, "[C1] TODAY"},
      {"DAYNAME", FF, "[C1] DAYNAME"},
      {"DAYNAME(BORN)", FF, "[F8] DAYNAME"},
      {"AGE(BORN)", FF, "[F8] [C1] AGE"},
      {"(1 + 2", FF, "[C4] [C5] PLUS"},
      {"1 + 2)", FF, ") with no prior (."},
      {"AMOUNT + * 2", FF, "Two operators without an operand between."},
      {"AMOUNT PRICE", FF, "Two fields with no operator between."},
      {"AMOUNT +", FF, "The formula is not valid."},
      {"* AMOUNT", FF, "The formula is not valid."},
      {"AMOUNT DOLLAR SIGN", F, "DOLLAR SIGN is not permitted here."},
      {"AMOUNT DOLLAR SIGN", FF, "DOLLAR SIGN is not permitted here."},
      {"AMOUNT DOLLAR SIGN COMMAS", R, "[F2]"},
      {"AMOUNT 2 DECIMAL PLACES", FF, "DECIMAL is not permitted here."},
      {"AMOUNT 2 DECIMAL PLACES", R, "[F2]"},
      {"AMOUNT 14 DECIMAL PLACES", R, "DECIMAL is not a valid field name or keyword."},
      {"AMOUNT ADD ONLY", FF, "[F2]"},
      {"AMOUNT AFTERNOON", FF, "AFTERNOON is not a valid field name or keyword."},
      {"PRINT THE AMOUNT", FF, "[F2]"},
      {"AMOUNT DIVIDED BY QTY", FF, "[F2] [F6] DIVIDE"},
      {"AMOUNT TO THE POWER OF 2", FF, "[F2] [C4] POWER"},
      {"AMOUNT REMAINDER 2", FF, "[F2] [C4] MOD"},
      {"FIRST AND LAST", FF, "[F9] [F10] AND"},
      {"", FF, ""},
  };
  // The formula text is streamed with each failure so that the failing row can be found.
  for (const Case& k : cases) {
    const Compiled c = compile_formula(k.text, k.ctx, ft, {});
    EXPECT_EQ(outcome(c), k.expected) << k.text;
  }
}

// Two comparison words in a row fold into one code; for example "> NE" (not greater) becomes LE,
// and "NE NE" cancels to EQ.
TEST(Compiler, OperatorPairsMerge) {
  const FIELDTABLE ft = table();
  const struct {
    const char* ops;
    // merged is the code's name as describe prints it.
    const char* merged;
  } cases[] = {
      {"= =", "EQ"},          {"= NE", "NE"},
      {"= GE", "GE"},         {"= LE", "LE"},
      {"= BEFORE", "BEFORE"}, {"= AFTER", "AFTER"},
      {"= >", "GE"},          {"= <", "LE"},
      {"= ~", "NE"},          {"> =", "GE"},
      {"> NE", "LE"},         {"> ~", "LE"},
      {"> <", "NE"},          {"< =", "LE"},
      {"< NE", "GE"},         {"< ~", "GE"},
      {"< >", "NE"},          {"~ =", "NE"},
      {"NE =", "NE"},         {"NE NE", "EQ"},
      {"~ ~", "EQ"},          {"~ >", "LE"},
      {"~ <", "GE"},          {"~ GE", "LT"},
      {"NE LE", "GT"},        {"~ CONTAINS", "NOTCONTAINS"},
      {"~ AFTER", "BEFORE"},  {"NE BEFORE", "AFTER"},
      {"IS NOT", "NE"},       {"ARE NOT", "NE"},
  };
  for (const auto& k : cases) {
    // Each pair sits between NAME and CITY, so the expected postfix is always [F1] [F7] followed
    // by the single merged code.
    const std::string text = std::string("NAME ") + k.ops + " CITY";
    EXPECT_EQ(outcome(compile_formula(text, CTX_FIND, ft, {})),
              std::string("[F1] [F7] ") + k.merged)
        << text;
  }
  // Pairs that involve arithmetic, a logical word, a repeated ">" or "< CONTAINS" do not fold and
  // are refused as two operators.
  for (const char* ops : {"+ -", "= +", "> >", "AND NOT", "< CONTAINS"}) {
    const std::string text = std::string("NAME ") + ops + " CITY";
    EXPECT_EQ(outcome(compile_formula(text, CTX_FIND, ft, {})),
              "Two operators without an operand between.")
        << text;
  }
}

// CONSTSLOTS is 37 and slots 1..3 are reserved, so 34 slots (4..37) remain: "1 + ... + 34" fills
// them exactly and " + 35" needs a 35th.
TEST(Compiler, ThirtyFourConstantsFitAndTheThirtyFifthDoesNot) {
  const FIELDTABLE ft = table();
  std::string text = "1";
  for (int i = 2; i <= 34; ++i) text += " + " + std::to_string(i);
  EXPECT_EQ(compile_formula(text, CTX_FORMULA_FIELD, ft, {}).error, 0);
  EXPECT_EQ(compile_formula(text + " + 35", CTX_FORMULA_FIELD, ft, {}).message,
            "Formula is too complex.");
  // Text constants draw on the same slots: 35 quoted texts alone already exceed the 34 free slots.
  std::string quoted;
  for (int i = 0; i < 35; ++i) quoted += "\"x\" + ";
  EXPECT_EQ(compile_formula(quoted + "1", CTX_FORMULA_FIELD, ft, {}).message,
            "Formula is too complex.");
}

// A quoted text keeps its case and its blank, unquoted words are kept upper-cased, and a number
// keeps its text as written ("1.50") beside its value 1.5. Slots do not follow text order here:
// the trailing 1.50 takes slot 5, ahead of NEW YORK in slot 6.
TEST(Compiler, ConstantsKeepTheirTexts) {
  const FIELDTABLE ft = table();
  const Compiled c = compile_formula("NAME = \"Smith Jr\" OR new york OR 1.50", CTX_FIND, ft, {});
  ASSERT_EQ(c.error, 0) << c.message;
  EXPECT_EQ(c.consts[4].text, "Smith Jr");
  EXPECT_EQ(c.consts[4].number, 8);
  EXPECT_EQ(c.consts[5].text, "1.50");
  EXPECT_EQ(c.consts[5].number, 1.5);
  EXPECT_EQ(c.consts[6].text, "NEW YORK");
  EXPECT_EQ(c.consts[6].number, 8);
}

// The defaults of 2 decimals and commas hold until a format word overrides them. Expected values
// follow the field order of FormulaFormat: DECIMALS, DOLLAR, COMMAS, PARENS, NOZEROS, JUSTIFY,
// ADDONLY. FLOATING is expected to give 14, and NO COMMAS clears the default comma flag. Format
// words leave no trace in the program, which is [F2] in every row.
TEST(Compiler, FormatWordsSetOptionsInReports) {
  const FIELDTABLE ft = table();
  CompileDefaults d;
  d.format.DECIMALS = 2;
  d.format.COMMAS = true;
  const struct {
    const char* text;
    FormulaFormat expected;
  } cases[] = {
      {"AMOUNT", {2, false, true, false, false, 0, false}},
      {"AMOUNT DOLLAR SIGN NO COMMAS PARENS", {2, true, false, true, false, 0, false}},
      {"AMOUNT FLOATING DECIMALS NO ZEROS CENTERED", {14, false, true, false, true, 3, false}},
      {"AMOUNT 3 DECIMAL PLACES RJ", {3, false, true, false, false, 2, false}},
      {"AMOUNT 0 DEC LEFT JUSTIFIED ADD ONLY", {0, false, true, false, false, 1, true}},
  };
  for (const auto& k : cases) {
    const Compiled c = compile_formula(k.text, CTX_REPORT, ft, d);
    EXPECT_EQ(c.error, 0) << k.text << ": " << c.message;
    EXPECT_EQ(c.format, k.expected) << k.text;
    EXPECT_EQ(describe(c), "[F2]") << k.text;
  }
}

// Checks the cache through object identity: a repeated text, context and defaults must return the
// very same Compiled.
TEST(Compiler, CacheKeepsTheLastSuccessAndForgetsAfterAnError) {
  const FIELDTABLE ft = table();
  FormulaCache cache;
  const Compiled* first = &compile(cache, "PRICE * QTY", CTX_FORMULA_FIELD, ft, {});
  EXPECT_TRUE(cache.valid);
  EXPECT_EQ(first, &compile(cache, "PRICE * QTY", CTX_FORMULA_FIELD, ft, {}));
  // Another context is another compilation: what a report allows a find refuses.
  EXPECT_EQ(compile(cache, "AMOUNT COMMAS", CTX_REPORT, ft, {}).error, 0);
  // The refused compile must clear valid, so that the next call compiles afresh instead of
  // returning the report result.
  EXPECT_EQ(compile(cache, "AMOUNT COMMAS", CTX_FIND, ft, {}).message,
            "COMMAS is not permitted here.");
  EXPECT_FALSE(cache.valid);
}

// 400 nines overflow a double to infinity. That is reported as error 2 with an empty message, not
// as an invalid formula.
TEST(Compiler, AnOverflowingLiteralIsAComputationFailure) {
  const Compiled c =
      compile_formula(std::string(400, '9') + " + 1", CTX_FORMULA_FIELD, table(), {});
  EXPECT_EQ(c.error, 2);
  EXPECT_EQ(c.message, "");
}

// Only the leading numeric part is read: trailing text is dropped ("12abc" gives 12, "1.2.3" gives
// 1.2), a bare exponent letter adds nothing ("1e" gives 1), D also serves as the exponent letter
// ("1D2" gives 100), and text with no number gives 0.
TEST(Compiler, NumberTextsReadAsBasicDoes) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"", 0},       {"  12.5", 12.5}, {"-3", -3},  {"1.5E3", 1500},
               {"12abc", 12}, {"abc", 0},       {".5", 0.5}, {"1.2.3", 1.2},
               {"+7", 7},     {"1e", 1},        {"1D2", 100}};
  for (const auto& k : cases) EXPECT_EQ(text_value(k.text), k.value) << k.text;
}

// Results must equal strtod bit for bit, including values longer than 15 digits, ties such as
// "2.675", and a negative zero.
TEST(Compiler, PlainDecimalsReadAsTheFullConversionReads) {
  const char* const texts[] = {"864.15",
                               "0.1",
                               "2.675",
                               "123456789012345",
                               "1234567890123456",
                               ".000000000000001",
                               "9007199254740993",
                               "99999999.99",
                               "-0",
                               "-.5",
                               "0.30000000000000004"};
  for (const char* t : texts) EXPECT_EQ(text_value(t), std::strtod(t, nullptr)) << t;
  // The sign of zero must survive: "-0.00" reads as negative zero, not as plain 0.
  EXPECT_TRUE(std::signbit(text_value("-0.00")));
  // The fixed seed makes every run draw the same 2000 texts.
  std::mt19937_64 gen(42);
  for (int k = 0; k < 2000; ++k) {
    std::string t = std::to_string(gen() % 1000000000000000ull);
    // There are size() + 1 insertion points, so a point can also land first (".123") or last
    // ("123.").
    t.insert(gen() % (t.size() + 1), ".");
    EXPECT_EQ(text_value(t), std::strtod(t.c_str(), nullptr)) << t;
  }
}

}  // namespace
}  // namespace tc
