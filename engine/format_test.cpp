// Tests of FORMAT: tables of values and options against the exact text and the options left.
#include "engine/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tc {
namespace {

// One table row: a label shown when the row fails, the input state, and the exact text FORMAT must
// leave in s.text; the options FORMAT leaves behind are not checked by rows like this.
struct Case {
  const char* what;
  FormatState in;
  const char* out;
};

// Works on a copy, so the table row itself is never changed, and compares only the text;
// SCOPED_TRACE attaches the row's label to any failure, so one bad row can be found among many.
void check(const Case& c) {
  SCOPED_TRACE(c.what);
  FormatState s = c.in;
  FORMAT(s);
  EXPECT_EQ(s.text, c.out);
}

// In the "floating" row, 12.3456 in width 6 keeps three decimals, "12.346": the two whole digits
// and the point leave three columns.
TEST(Format, EdgeCases) {
  const Case cases[] = {
      {"dollar and commas",
       {.number = 1234.5, .WIDTH = 12, .DECIMALS = 2, .DOLLAR = true, .COMMAS = true},
       "   $1,234.50"},
      {"parentheses",
       {.number = -1234.5, .WIDTH = 12, .DECIMALS = 2, .PARENS = true},
       "   (1234.50)"},
      {"half", {.number = 0.5, .WIDTH = 6, .DECIMALS = 2}, "   .50"},
      {"negative fraction", {.number = -0.25, .WIDTH = 6, .DECIMALS = 2}, "  -.25"},
      {"zero with NOZEROS", {.number = 0, .WIDTH = 6, .DECIMALS = 2, .NOZEROS = true}, "      "},
      {"too wide", {.number = 123456, .WIDTH = 4, .DECIMALS = 0}, "****"},
      {"floating", {.number = 12.3456, .WIDTH = 6, .DECIMALS = DECIMALS_FLOATING}, "12.346"},
  };
  for (const auto& c : cases) check(c);
}

// With JUSTIFY 0, text and truth results come back exactly as given, keeping their own blanks and
// staying shorter than WIDTH.
TEST(Format, TextWithDefaultJustificationIsUntouched) {
  FormatState s{.text = "  abc ", .kind = ResultKind::TEXT, .WIDTH = 10};
  FORMAT(s);
  EXPECT_EQ(s.text, "  abc ");
  FormatState t{.text = "True", .kind = ResultKind::TRUTH, .WIDTH = 10};
  FORMAT(t);
  EXPECT_EQ(t.text, "True");
}

// In these rows 0.1 + 0.2 is stored a little above 0.3 and still shows ".30". At 13 decimals,
// width 14 holds the point and thirteen digits because no zero is written before the point.
TEST(Format, PlainNumbers) {
  const Case cases[] = {
      {"zero shows its decimals", {.number = 0, .WIDTH = 6, .DECIMALS = 2}, "   .00"},
      {"zero without decimals", {.number = 0, .WIDTH = 4}, "   0"},
      {"whole number padded", {.number = 42, .WIDTH = 8, .DECIMALS = 2}, "   42.00"},
      {"negative whole", {.number = -7, .WIDTH = 5}, "   -7"},
      {"decimals cut after rounding", {.number = 3.14159, .WIDTH = 8, .DECIMALS = 3}, "   3.142"},
      {"fills the width", {.number = 12345.678, .WIDTH = 8, .DECIMALS = 2}, "12345.68"},
      {"thirteen decimals", {.number = 0.5, .WIDTH = 14, .DECIMALS = 13}, ".5000000000000"},
      {"binary noise hidden", {.number = 0.1 + 0.2, .WIDTH = 6, .DECIMALS = 2}, "   .30"},
      {"fourteen digits fit", {.number = 99999999999999.0, .WIDTH = 14}, "99999999999999"},
  };
  for (const auto& c : cases) check(c);
}

// Zero is judged after rounding to DECIMALS. 0.004 at two places rounds to zero and is blanked,
// while -0.005 rounds away from zero to -.01 and is shown. A blanked zero also loses its dollar
// sign and parenthesis, so the whole width is blank.
TEST(Format, ZeroSuppression) {
  const Case cases[] = {
      {"rounds to zero", {.number = 0.004, .WIDTH = 6, .DECIMALS = 2, .NOZEROS = true}, "      "},
      {"negative rounds to zero",
       {.number = -0.004, .WIDTH = 6, .DECIMALS = 2, .NOZEROS = true},
       "      "},
      {"negative half is not zero",
       {.number = -0.005, .WIDTH = 6, .DECIMALS = 2, .NOZEROS = true},
       "  -.01"},
      {"small but shown", {.number = 0.01, .WIDTH = 6, .DECIMALS = 2, .NOZEROS = true}, "   .01"},
      {"no lone dollar sign",
       {.number = 0, .WIDTH = 6, .DECIMALS = 2, .DOLLAR = true, .NOZEROS = true},
       "      "},
      {"no lone parenthesis",
       {.number = 0, .WIDTH = 6, .DECIMALS = 2, .PARENS = true, .NOZEROS = true},
       "      "},
      {"tiny value", {.number = 1e-20, .WIDTH = 6, .DECIMALS = 2, .NOZEROS = true}, "      "},
  };
  for (const auto& c : cases) check(c);
}

// Commas go between every three digits before the point, also for thirteen-digit whole parts, and
// a minus sign sits before the first group.
TEST(Format, Commas) {
  const Case cases[] = {
      {"p 5 none", {.number = 999, .WIDTH = 8, .COMMAS = true}, "     999"},
      {"p 6", {.number = 1234, .WIDTH = 8, .COMMAS = true}, "   1,234"},
      {"p 7", {.number = 12345, .WIDTH = 8, .COMMAS = true}, "  12,345"},
      {"p 8", {.number = 123456, .WIDTH = 8, .COMMAS = true}, " 123,456"},
      {"p 9", {.number = 1234567, .WIDTH = 12, .COMMAS = true}, "   1,234,567"},
      {"p 11", {.number = 123456789, .WIDTH = 12, .COMMAS = true}, " 123,456,789"},
      {"p 12", {.number = 1234567890, .WIDTH = 14, .COMMAS = true}, " 1,234,567,890"},
      {"p 14", {.number = 123456789012.0, .WIDTH = 16, .COMMAS = true}, " 123,456,789,012"},
      {"p 15 groups on",
       {.number = 1234567890123.0, .WIDTH = 18, .COMMAS = true},
       " 1,234,567,890,123"},
      {"negative", {.number = -1234567, .WIDTH = 12, .COMMAS = true}, "  -1,234,567"},
      {"with decimals",
       {.number = 1234567.891, .WIDTH = 14, .DECIMALS = 2, .COMMAS = true},
       "  1,234,567.89"},
  };
  for (const auto& c : cases) check(c);
}

// With PARENS, a positive number keeps a blank where the closing character would go. The dollar
// sign comes after a minus sign and inside the parentheses. PARENOPEN and PARENCLOSE replace the
// default characters.
TEST(Format, DollarAndParentheses) {
  const Case cases[] = {
      {"dollar", {.number = 5.5, .WIDTH = 8, .DECIMALS = 2, .DOLLAR = true}, "   $5.50"},
      {"dollar negative", {.number = -5.5, .WIDTH = 8, .DECIMALS = 2, .DOLLAR = true}, "  -$5.50"},
      {"dollar fraction", {.number = 0.5, .WIDTH = 8, .DECIMALS = 2, .DOLLAR = true}, "    $.50"},
      {"dollar inside parentheses",
       {.number = -5.5, .WIDTH = 8, .DECIMALS = 2, .DOLLAR = true, .PARENS = true},
       " ($5.50)"},
      {"positive keeps a trailing blank",
       {.number = 5.5, .WIDTH = 8, .DECIMALS = 2, .PARENS = true},
       "   5.50 "},
      {"trailing blank left-justified",
       {.number = 5.5, .WIDTH = 8, .DECIMALS = 2, .PARENS = true, .JUSTIFY = 1},
       "5.50    "},
      {"negative fraction",
       {.number = -0.25, .WIDTH = 8, .DECIMALS = 2, .PARENS = true},
       "   (.25)"},
      {"own characters",
       {.number = -5.5,
        .WIDTH = 8,
        .DECIMALS = 2,
        .PARENS = true,
        .PARENOPEN = '<',
        .PARENCLOSE = '>'},
       "  <5.50>"},
      {"all three",
       {.number = -1234.5,
        .WIDTH = 12,
        .DECIMALS = 2,
        .DOLLAR = true,
        .COMMAS = true,
        .PARENS = true},
       " ($1,234.50)"},
  };
  for (const auto& c : cases) check(c);
}

// DECIMALS 14 uses the columns left after the whole part, sign and point: 2/3 gets seven places in
// width 8 and six when negative. Trailing zeros are not added, so 0.3 stays ".3". A value that
// rounds up to an extra whole digit, such as 9.99 in width 3, ends as "10" rather than asterisks.
TEST(Format, FloatingDecimals) {
  const Case cases[] = {
      {"two thirds", {.number = 2.0 / 3, .WIDTH = 8, .DECIMALS = 14}, ".6666667"},
      {"negative two thirds", {.number = -2.0 / 3, .WIDTH = 8, .DECIMALS = 14}, "-.666667"},
      {"room for commas kept", {.number = 1234.5, .WIDTH = 8, .DECIMALS = 14}, "  1234.5"},
      {"whole number", {.number = 42, .WIDTH = 6, .DECIMALS = 14}, "    42"},
      {"dollar takes room",
       {.number = 12.3456, .WIDTH = 6, .DECIMALS = 14, .DOLLAR = true},
       "$12.35"},
      {"short value keeps its decimals",
       {.number = 0.3, .WIDTH = 10, .DECIMALS = 14},
       "        .3"},
      {"rounding adds a digit", {.number = 9.99, .WIDTH = 3, .DECIMALS = 14}, " 10"},
      {"rounding adds a digit before the commas",
       {.number = 999.96, .WIDTH = 5, .DECIMALS = 14, .COMMAS = true},
       " 1000"},
  };
  for (const auto& c : cases) check(c);
}

// After floating decimals, DECIMALS holds the count actually used: "12." in width 6 leaves three
// places, so DECIMALS becomes 3.
TEST(Format, FloatingDecimalsSettleOnACount) {
  FormatState s{.number = 12.3456, .WIDTH = 6, .DECIMALS = DECIMALS_FLOATING};
  FORMAT(s);
  EXPECT_EQ(s.DECIMALS, 3);
}

// The width to try, the text expected, and the DOLLAR, COMMAS, PARENS and DECIMALS values FORMAT
// must leave in the state.
struct FitCase {
  int width;
  const char* out;
  bool dollar, commas, parens;
  int decimals;
};

// The rows give the order in which fitting gives things up as the width shrinks. The dollar sign
// goes at 9, commas at 8 and the parenthesis blank at 7. Then decimals go one place at a time, and
// at width 3 even "1235" does not fit, so asterisks fill it. Options switched off stay off in the
// state.
TEST(Format, FittingDropsDecorationsInOrder) {
  const FitCase cases[] = {
      {10, "$1,234.50 ", true, true, true, 2}, {9, "1,234.50 ", false, true, true, 2},
      {8, "1234.50 ", false, false, true, 2},  {7, "1234.50", false, false, false, 2},
      {6, "1234.5", false, false, false, 1},   {4, "1235", false, false, false, 0},
      {3, "***", false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    FormatState s{.number = 1234.5,
                  .WIDTH = c.width,
                  .DECIMALS = 2,
                  .DOLLAR = true,
                  .COMMAS = true,
                  .PARENS = true};
    FORMAT(s);
    EXPECT_EQ(s.text, c.out);
    EXPECT_EQ(s.DOLLAR, c.dollar);
    EXPECT_EQ(s.COMMAS, c.commas);
    EXPECT_EQ(s.PARENS, c.parens);
    EXPECT_EQ(s.DECIMALS, c.decimals);
  }
}

// The expected "1.4" holds only if each fitting step rounds the original number again, not the
// text of the step before.
TEST(Format, FittingRoundsFromTheOriginalValue) {
  // Rounding 1.449 to 1.45 and then to one place would give 1.5.
  check({"no double rounding", {.number = 1.449, .WIDTH = 3, .DECIMALS = 2}, "1.4"});
}

// FIRSTTEXT keeps the text made with every option still on, "$1,234.50", even though fitting into
// width 4 then produced "1235".
TEST(Format, FirstTextIsTheTextBeforeFitting) {
  FormatState s{.number = 1234.5, .WIDTH = 4, .DECIMALS = 2, .DOLLAR = true, .COMMAS = true};
  FORMAT(s);
  EXPECT_EQ(s.text, "1235");
  EXPECT_EQ(s.FIRSTTEXT, "$1,234.50");

  // A FIRSTTEXT that already holds text is not overwritten.
  FormatState kept{.number = 5, .WIDTH = 4, .FIRSTTEXT = "old"};
  FORMAT(kept);
  EXPECT_EQ(kept.FIRSTTEXT, "old");
}

// When centring leaves odd room, the extra blank goes on the right: 12.5 in width 7 has three
// spare columns, one left and two right. Left justification first trims the text's own blanks.
// Text longer than WIDTH is cut to its first WIDTH characters under any justification, but a truth
// value that is too long becomes asterisks.
TEST(Format, Justification) {
  const Case cases[] = {
      {"number left", {.number = 12.5, .WIDTH = 8, .DECIMALS = 1, .JUSTIFY = 1}, "12.5    "},
      {"number right", {.number = 12.5, .WIDTH = 8, .DECIMALS = 1, .JUSTIFY = 2}, "    12.5"},
      {"number centred", {.number = 12.5, .WIDTH = 8, .DECIMALS = 1, .JUSTIFY = 3}, "  12.5  "},
      {"centred, odd room", {.number = 12.5, .WIDTH = 7, .DECIMALS = 1, .JUSTIFY = 3}, " 12.5  "},
      {"text left trimmed",
       {.text = "  abc  ", .kind = ResultKind::TEXT, .WIDTH = 6, .JUSTIFY = 1},
       "abc   "},
      {"text right",
       {.text = " abc", .kind = ResultKind::TEXT, .WIDTH = 6, .JUSTIFY = 2},
       "   abc"},
      {"text centred",
       {.text = "abc", .kind = ResultKind::TEXT, .WIDTH = 6, .JUSTIFY = 3},
       " abc  "},
      {"long text cut",
       {.text = "abcdefgh", .kind = ResultKind::TEXT, .WIDTH = 4, .JUSTIFY = 2},
       "abcd"},
      {"long text centred cut",
       {.text = "abcdefgh", .kind = ResultKind::TEXT, .WIDTH = 4, .JUSTIFY = 3},
       "abcd"},
      {"truth right",
       {.text = "True", .kind = ResultKind::TRUTH, .WIDTH = 6, .JUSTIFY = 2},
       "  True"},
      {"truth too wide",
       {.text = "False", .kind = ResultKind::TRUTH, .WIDTH = 3, .JUSTIFY = 1},
       "***"},
  };
  for (const auto& c : cases) check(c);
}

// Halves are judged on 15 significant digits, so 2.675 and 1.005, which the double stores slightly
// below those decimals, still round up. Negatives mirror positives, and -0.4 rounds to a plain "0"
// with no minus sign.
TEST(Format, RoundingHalvesAwayFromZero) {
  const Case cases[] = {
      {"2.675", {.number = 2.675, .WIDTH = 6, .DECIMALS = 2}, "  2.68"},
      {"1.005", {.number = 1.005, .WIDTH = 6, .DECIMALS = 2}, "  1.01"},
      {"-2.675", {.number = -2.675, .WIDTH = 6, .DECIMALS = 2}, " -2.68"},
      {"2.5", {.number = 2.5, .WIDTH = 3}, "  3"},
      {"-2.5", {.number = -2.5, .WIDTH = 3}, " -3"},
      {"-0.5", {.number = -0.5, .WIDTH = 3}, " -1"},
      {"0.125", {.number = 0.125, .WIDTH = 4, .DECIMALS = 2}, " .13"},
      {"-1.45", {.number = -1.45, .WIDTH = 5, .DECIMALS = 1}, " -1.5"},
      {"-0.4 to zero", {.number = -0.4, .WIDTH = 3}, "  0"},
      {"below a half", {.number = 2.4999, .WIDTH = 3}, "  2"},
  };
  for (const auto& c : cases) check(c);
}

// 1e15 needs sixteen digits and misses width 14, and the largest double misses any of these
// widths. Infinity and NaN become asterisks whatever the options. A width of 0 or below gives
// empty text. Negative DECIMALS acts as 0, so 5.5 rounds to 6.
TEST(Format, HugeAndBrokenValuesEndInAsterisks) {
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"1e15", {.number = 1e15, .WIDTH = 14}, "**************"},
      {"-1e300", {.number = -1e300, .WIDTH = 14, .DECIMALS = 2}, "**************"},
      {"largest double",
       {.number = std::numeric_limits<double>::max(), .WIDTH = 14, .DECIMALS = 2},
       "**************"},
      {"largest double floating",
       {.number = std::numeric_limits<double>::max(), .WIDTH = 14, .DECIMALS = 14},
       "**************"},
      {"infinity", {.number = inf, .WIDTH = 5, .DECIMALS = 2}, "*****"},
      {"minus infinity", {.number = -inf, .WIDTH = 5, .COMMAS = true}, "*****"},
      {"NaN", {.number = std::nan(""), .WIDTH = 5, .DECIMALS = 14, .NOZEROS = true}, "*****"},
      {"wide field shows all digits", {.number = 1e20, .WIDTH = 22}, " 100000000000000000000"},
      {"no width", {.number = 5, .WIDTH = 0}, ""},
      {"negative width", {.number = 5, .WIDTH = -3}, ""},
      {"negative decimals", {.number = 5.5, .WIDTH = 3, .DECIMALS = -2}, "  6"},
  };
  for (const auto& c : cases) check(c);
}

// With DECIMALS above 14 the value is not rounded, and at most fourteen decimal digits are
// written: ".5" plus thirteen zeros. Even DECIMALS 1000 ends within the width, because fitting
// lowers it until " .5" fits in 3.
TEST(Format, DecimalsAboveFourteenDoNotRound) {
  check({"padded by 13 zeros at most",
         {.number = 0.5, .WIDTH = 20, .DECIMALS = 16},
         "     .50000000000000"});
  FormatState s{.number = 0.5, .WIDTH = 3, .DECIMALS = 1000};
  FORMAT(s);
  EXPECT_EQ(s.text, " .5");
}

// number_text puts a blank before zero, -0.0 and positives, and writes no zero before the point.
// It keeps at most 15 significant digits: 123456789012345678 keeps fifteen and pads the rest with
// zeros, and 1/3 stops after fifteen threes.
TEST(Format, NumberText) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0, " 0"},
      {-0.0, " 0"},
      {1, " 1"},
      {-1, "-1"},
      {0.5, " .5"},
      {-0.25, "-.25"},
      {1234.5, " 1234.5"},
      {0.001, " .001"},
      {1e15, " 1000000000000000"},
      {123456789012345678.0, " 123456789012346000"},
      {1.0 / 3, " .333333333333333"},
      {0.1 + 0.2, " .3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(number_text(c.x), c.text);
  }
}

// format_only switches COMMAS and PARENS off in s itself, so -1234.5 shows a minus sign and no
// commas while DOLLAR stays on. Passing true for def_nozeros blanks a zero across all twelve
// columns.
TEST(Format, FormatOnlySwitchesCommasAndParensOff) {
  FormatState s{.WIDTH = 12, .DECIMALS = 2, .DOLLAR = true, .COMMAS = true, .PARENS = true};
  EXPECT_EQ(format_only(s, -1234.5, false), "   -$1234.50");
  EXPECT_FALSE(s.COMMAS);
  EXPECT_FALSE(s.PARENS);
  EXPECT_EQ(format_only(s, 0, true), "            ");
}

// A field number fits like any result: 12345.678 in length 6 loses its decimals to make " 12346".
// A length of 1 holds 7 but not the minus sign of -7, so that case gives an asterisk.
TEST(Format, FieldNumbers) {
  const struct {
    double value;
    int flen, fdec;
    bool nozeros;
    const char* text;
  } cases[] = {
      {1234.5, 8, 2, false, " 1234.50"},
      {-1234.5, 10, 2, false, "  -1234.50"},
      {0, 8, 2, true, "        "},
      {0, 8, 2, false, "     .00"},
      {1234567, 6, 0, false, "******"},
      {12345.678, 6, 2, false, " 12346"},
      {7, 1, 0, false, "7"},
      {-7, 1, 0, false, "*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_field_number(c.value, c.flen, c.fdec, c.nozeros), c.text);
  }
}

// Values where a shortcut could go wrong: halves and near-halves at every decimal place, binary
// neighbours of decimal values, rounding that adds a digit, the edges of the shortcut's range and
// of the width, zeros of both signs, the non-finite values, and a spread of ordinary numbers.
std::vector<double> awkward_values() {
  // Fixed values: two-place halves whose binary form lies just below or above the half, sums with
  // binary noise, rounding that carries into a new digit, powers of ten near the fourteen-digit
  // edge, the smallest subnormal, the largest double, infinity and NaN.
  std::vector<double> v = {0.0,
                           -0.0,
                           0.005,
                           2.675,
                           1.005,
                           0.125,
                           1.45,
                           2.5,
                           0.015,
                           1.0,
                           10.0,
                           1e-7,
                           1e-8,
                           0.1,
                           0.3,
                           0.1 + 0.2,
                           1.0 / 3,
                           2.0 / 3,
                           9.995,
                           99.995,
                           999.5,
                           1e13,
                           1e14,
                           1e15,
                           1e16,
                           1e20,
                           1e300,
                           5e-324,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  // For each place count d from 0 to 15: exact halves, values a hair under and over the half, and
  // whole steps of the d-th place, added to whole parts of several sizes.
  for (int d = 0; d <= 15; ++d) {
    const double unit = std::pow(10.0, -d);
    for (double whole : {0.0, 1.0, 7.0, 99.0, 12345.0, 99999999.0, 1e11}) {
      for (double k : {0.5, 1.5, 4.5, 5.0, 9.5, 0.49999, 0.50001}) v.push_back(whole + k * unit);
    }
    // The largest value below 10^13, 10^14 and 10^15 by half a unit of the d-th place, and the
    // power itself, each scaled by that unit.
    for (double top : {1e13, 1e14, 1e15}) {
      v.push_back(top * unit - 0.5 * unit);
      v.push_back(top * unit);
    }
  }
  // The widths the fitting tries: 10^k and just below it, at a few decimals.
  for (int k = 0; k <= 16; ++k) {
    // Values at each power of ten from 1 to 10^16, and just below or above it by a whole, a half,
    // or about half a cent.
    const double p = std::pow(10.0, k);
    for (double x : {p, p - 1, p - 0.5, p - 0.005, p - 0.0049, p + 0.5}) v.push_back(x);
  }
  // A fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 gen(20261212);
  // Up to twelve digits, divided by 10^0 to 10^15 in the loop below.
  std::uniform_int_distribution<int64_t> digits(0, 999999999999);
  std::uniform_int_distribution<int> places(0, 15);
  for (int i = 0; i < 500; ++i)
    v.push_back(static_cast<double>(digits(gen)) / std::pow(10.0, places(gen)));
  // Sixteen significant digits ending in 5: the 15-digit rendering meets an exact or nearly
  // exact half.
  for (int i = 0; i < 500; ++i) {
    // The number added to 1000000000 is below 1000000000, so d always has ten digits. Adding
    // "54321" and "5" gives sixteen significant digits ending in 5. The exponent runs from -20 to
    // 10 in steps of two.
    const std::string d = std::to_string(digits(gen) % 1000000000 + 1000000000);
    const std::string text = d + "54321" + "5e" + std::to_string(places(gen) * 2 - 20);
    v.push_back(std::strtod(text.c_str(), nullptr));
  }
  // Prices times quantities, as a formula field computes them.
  for (int64_t r = 1; r <= 500; ++r)
    v.push_back(static_cast<double>(r * 37 % 100000) / 100 * (r % 50 + 1));
  // Any bit pattern: any exponent, binary noise in every digit.
  for (int i = 0; i < 500; ++i) {
    // Any 64 bits copied into a double, so NaNs, infinities, subnormals and every exponent all
    // occur.
    uint64_t bits = gen();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    v.push_back(x);
    // gen() >> 11 keeps 53 bits, which a double holds exactly. ldexp scales them by 2^-53 up to
    // 2^-8, giving values below 2^45 with binary fractions.
    v.push_back(std::ldexp(static_cast<double>(gen() >> 11), places(gen) * 3 - 53));
  }
  // n is read before either loop, so the negated copies and the nudged copies are both made from
  // the original values only.
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  // nextafter toward zero gives the neighbouring double one step closer to zero. It leaves 0 and
  // NaN as they are and turns infinity into the largest double.
  for (size_t i = 0; i < n; ++i) v.push_back(std::nextafter(v[i], 0.0));
  return v;
}

// Precision 17 prints the number exactly enough to read back as the same double. The bool options
// print as 0 or 1.
std::string describe(const FormatState& s) {
  std::ostringstream o;
  o.precision(17);
  o << s.number << " width " << s.WIDTH << " decimals " << s.DECIMALS << " dollar " << s.DOLLAR
    << " commas " << s.COMMAS << " parens " << s.PARENS << " nozeros " << s.NOZEROS << " justify "
    << s.JUSTIFY;
  return o.str();
}

// FORMAT, which can take its shortcut, is run against format_general for every awkward value at
// each DECIMALS from -1 to 16. The test compares the text, FIRSTTEXT and every option fitting may
// change, and stops after twenty reported differences.
TEST(Format, ShortcutMatchesTheGeneralPath) {
  const std::vector<double> values = awkward_values();
  // Widths cycle with sw % 7 and the switches with the low bits of sw. Because 7 and 16 share no
  // factor, every width meets every switch pattern within any 112 turns in a row.
  const int widths[] = {0, 3, 8, 10, 14, 22, 5};
  int failures = 0;
  unsigned turn = 0;
  for (double x : values) {
    for (int decimals = -1; decimals <= 16; ++decimals) {
      // Widths and switches turn over from one case to the next, so every decimals count and
      // every kind of value meets them all.
      const unsigned sw = turn++;
      // The option bits come from sw: 1 sets DOLLAR, 2 COMMAS, 4 PARENS and 8 NOZEROS, and the
      // next two bits choose JUSTIFY. PARENOPEN rotates through '<', a blank and 0, the default.
      FormatState in{.number = x,
                     .WIDTH = widths[sw % 7],
                     .DECIMALS = decimals,
                     .DOLLAR = (sw & 1) != 0,
                     .COMMAS = (sw & 2) != 0,
                     .PARENS = (sw & 4) != 0,
                     .NOZEROS = (sw & 8) != 0,
                     .JUSTIFY = static_cast<int>(sw / 16 % 4),
                     .PARENOPEN = sw % 3 == 0   ? '<'
                                  : sw % 3 == 1 ? ' '
                                                : 0};
      FormatState quick = in, general = in;
      FORMAT(quick);
      format_general(general);
      if (quick.text != general.text || quick.FIRSTTEXT != general.FIRSTTEXT ||
          quick.DECIMALS != general.DECIMALS || quick.DOLLAR != general.DOLLAR ||
          quick.COMMAS != general.COMMAS || quick.PARENS != general.PARENS) {
        ADD_FAILURE() << describe(in) << ": \"" << quick.text << "\" (first \"" << quick.FIRSTTEXT
                      << "\") against \"" << general.text << "\" (first \"" << general.FIRSTTEXT
                      << "\")";
        // Returning ends the whole test, not just this value, once twenty failures are reported.
        if (++failures == 20) return;
      }
    }
  }
}

// Only finite values are compared, since number_text requires a finite x. hexfloat prints the
// failing value's exact bits.
TEST(Format, NumberTextShortcutMatchesTheGeneralPath) {
  int failures = 0;
  for (double x : awkward_values()) {
    if (!std::isfinite(x)) continue;
    const std::string quick = number_text(x), general = number_text_general(x);
    if (quick != general) {
      ADD_FAILURE() << std::hexfloat << x << ": \"" << quick << "\" against \"" << general << "\"";
      if (++failures == 20) return;
    }
  }
}

}  // namespace
}  // namespace tc
