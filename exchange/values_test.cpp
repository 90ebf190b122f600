/*
 * Checks import_value, FieldImporter and export_value against one small table of nine fields,
 * numbered by the Field enum in table order. Most import cases go through check(), where an empty
 * expected text with a non-blank input means the value must be refused. The FieldImporter tests
 * compare a reused importer against fresh import_value calls, or against the full number reading
 * that a dollar sign forces. The export tests cover the as-stored, plain and ISO forms, and end by
 * feeding imported text straight back to export.
 */
#include "exchange/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tc {
namespace {

// The numbers follow the order of the entries in table(), starting at 1 because fields are counted
// 1..NFIELDS; BIG + 1 is therefore one past the last field.
enum Field { CODE = 1, AMOUNT, QTY, BORN, PHONE, TOTAL, NOTE, SIZE, BIG };

FIELDTABLE table() {
  // Each entry gives name, type and length; the fifth value is the decimals kept (AMOUNT's 2 gives
  // "   1234.50"); the sixth is the mask of a D or U field or the formula of an F field. NOTE and
  // SIZE have no formula, so their values are imported rather than computed.
  return make_field_table({{"CODE", TYPE_C, 6},
                           {"AMOUNT", TYPE_N, 10, 0, 2},
                           {"QTY", TYPE_N, 4},
                           {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
                           {"PHONE", TYPE_U, 12, 0, 0, "   /   -    "},
                           {"TOTAL", TYPE_F, 10, 0, 2, "AMOUNT*QTY"},
                           {"NOTE", TYPE_T, 10},
                           {"SIZE", TYPE_F, 5, 0, 1},
                           {"BIG", TYPE_N, 20}});
}

// "" in want: refused.
struct Case {
  const char* in;
  const char* want;
  // Whether the stored text is expected to be flagged as rounded.
  bool rounded = false;
};

// Each call builds a fresh table, so the cases of one call share nothing but the field and the
// options.
void check(int field, const ImportOptions& opt, std::initializer_list<Case> cases) {
  const FIELDTABLE ft = table();
  for (const Case& c : cases) {
    const ImportedValue r = import_value(ft, field, c.in, opt);
    // A blank input with an empty expected text is not a refusal: {"   ", ""} on AMOUNT must be
    // Stored with empty text, so only non-blank inputs take this branch.
    if (std::string(c.want).empty() &&
        std::string(c.in).find_first_not_of(' ') != std::string::npos) {
      EXPECT_EQ(r.outcome, ValueOutcome::Refused) << c.in << " -> " << r.text;
      EXPECT_FALSE(r.reason.empty());
      continue;
    }
    EXPECT_EQ(r.outcome, ValueOutcome::Stored) << c.in << ": " << r.reason;
    EXPECT_EQ(r.text, c.want) << c.in;
    EXPECT_EQ(r.rounded, c.rounded) << c.in;
  }
}

// AMOUNT is 10 wide with 2 decimals. "1234567.891" rounds to "1234567.89", which is exactly 10
// characters. "12345678.9" would need "12345678.90", which is 11, so it is refused rather than
// stored with fewer decimals.
TEST(ImportNumber, DecimalPointGroupsSignsAndFit) {
  check(AMOUNT, {},
        {{"1234.5", "   1234.50"},
         {" 42 ", "     42.00"},
         {"1,234,567.5", "1234567.50"},
         {"-12.5", "    -12.50"},
         {"(12.5)", "    -12.50"},
         {"$1,234.00", "   1234.00"},
         {"-$5", "     -5.00"},
         {"$-5", "     -5.00"},
         {"+7", "      7.00"},
         {".5", "       .50"},
         {"5.", "      5.00"},
         {"1234567.891", "1234567.89", true},
         {"1.50000", "      1.50"},
         {"", ""},
         {"   ", ""},
         // not numbers, or wrongly grouped
         {"1,23", ""},
         {"12,34.5", ""},
         {"1234,567", ""},
         {",123", ""},
         {"1,,234", ""},
         {"(-5)", ""},
         {"1e5", ""},
         {"12-", ""},
         {"1 234", ""},
         {".", ""},
         {"$", ""},
         {"abc", ""},
         {"1.2.3", ""},
         // fits only by dropping decimals
         {"12345678.9", ""},
         {"-1234567.5", ""}});
  // More digits than a stored number keeps: stored as record entry would, and counted.
  check(BIG, {},
        {{"123456789012345", "     123456789012345"},
         {"12345678901234567", "   12345678901234600", true}});
  // QTY is 4 wide with no decimals: "2.5" rounds to "   3" and is flagged, while "-1000" needs 5
  // characters and is refused.
  check(QTY, {},
        {{"9999", "9999"}, {"-999", "-999"}, {"2.5", "   3", true}, {"12345", ""}, {"-1000", ""}});
}

// With the decimal comma, "." becomes the grouping mark. "1.5" and "1234.5" are then wrongly
// grouped, since a group after a mark must hold three digits.
TEST(ImportNumber, DecimalCommaSwapsTheTwoMarks) {
  ImportOptions opt;
  opt.decimal_comma = true;
  check(AMOUNT, opt,
        {{"1.234.567,5", "1234567.50"},
         {"1,5", "      1.50"},
         {"-0,25", "      -.25"},
         {"1.5", ""},
         {"1,234.5", ""},
         {"1234.5", ""}});
}

TEST(ImportNumber, ZeroIsBlankWhenRecordEntryStoresItBlank) {
  ImportOptions opt;
  opt.nozeros = true;
  // Under nozeros, a zero fills the field with its full 10 blanks, unlike a blank input, which
  // stores "". Without nozeros, zero is "       .00", with no 0 before the point.
  check(AMOUNT, opt, {{"0", "          "}, {"0.00", "          "}, {"3", "      3.00"}});
  check(AMOUNT, {}, {{"0", "       .00"}});
}

// The default options read month first. "2/29/25" fails because 1925 is no leap year. "2005-01-01"
// fails because the stored two-digit year would read back as 1905.
TEST(ImportDate, OrdersIsoAndTheCenturyOfTwoDigitYears) {
  ImportOptions md;
  check(BORN, md,
        {{"3/5/26", "03-05-26"},
         {"03-05-1926", "03-05-26"},
         {"12.31.99", "12-31-99"},
         {"1926-03-05", "03-05-26"},
         {"2/29/24", "02-29-24"},
         {"1924-02-29", "02-29-24"},
         {"", ""},
         {"2/29/25", ""},
         {"4/31/87", ""},
         {"13/1/87", ""},
         {"0/1/87", ""},
         {"1/1/00", ""},  // year 00 is no date in a date field
         {"1900-01-01", ""},
         {"2005-01-01", ""},  // two digits read as 19YY cannot hold it
         {"3/5", ""},
         {"3/5/926", ""},
         {"3//26", ""},
         {"03-05-26x", ""},
         {"tomorrow", ""}});
  ImportOptions dm;
  dm.date_order = DateOrder::DayMonth;
  // With DayMonth, "13/1/87" is day 13 and month 1, still stored month first as "01-13-87";
  // "1/13/87" would need month 13.
  check(BORN, dm,
        {{"5/3/26", "03-05-26"},
         {"13/1/87", "01-13-87"},
         {"29.02.1924", "02-29-24"},
         {"1926-03-05", "03-05-26"},
         {"1/13/87", ""}});
}

// With no mask of its own, a D field still stores the MM-DD-YY form.
TEST(ImportDate, DateFieldWithoutMaskGetsTheDateMask) {
  const FIELDTABLE ft = make_field_table({{"D", TYPE_D, 8}});
  EXPECT_EQ(import_value(ft, 1, "1/2/34", {}).text, "01-02-34");
}

// PHONE's mask has 10 input positions. Bare characters fill them in order, so "555" leaves the
// rest blank and 11 digits are too many. "555-123-4567" is refused because '-' stands where the
// mask has the '/' literal.
TEST(ImportMask, WholeFormOrOnlyTheTypedCharacters) {
  ImportOptions opt;
  check(PHONE, opt,
        {{"555/123-4567", "555/123-4567"},
         {"5551234567", "555/123-4567"},
         {"555", "555/   -    "},
         {"555/", "555/   -    "},
         {"  5/  3", "  5/  3-    "},
         {"", ""},
         {"555-123-4567", ""},
         {"(555) 123-4567", ""},
         {"55512345678", ""}});
  // The literals alone are a field left untouched.
  const ImportedValue literals = import_value(table(), PHONE, "   /   -", opt);
  // A value holding only the mask's literals is stored empty, the same as a blank value.
  EXPECT_EQ(literals.outcome, ValueOutcome::Stored);
  EXPECT_EQ(literals.text, "");
  // Once mask_chars is set, only those characters may fill input positions, so an 'x' is refused
  // whether typed bare or inside the whole form.
  opt.mask_chars = "0123456789";
  check(PHONE, opt, {{"555123456x", ""}, {"555/12x-4567", ""}, {"5551234567", "555/123-4567"}});
}

// CODE is a C field 6 long: leading blanks stay, trailing blanks go, and a seventh character
// refuses the value instead of cutting it.
TEST(ImportText, KeptAsTextAndNeverCut) {
  check(CODE, {},
        {{"00123", "00123"},
         {"1e5", "1e5"},
         {"  ab", "  ab"},
         {"abcdef   ", "abcdef"},
         {"abcdefg", ""}});
  check(NOTE, {}, {{"free text", "free text"}});  // a text formula field without a formula
  // SIZE is an F field without a formula, so it is read as a number 5 wide with 1 decimal. "2,5"
  // is refused under the default decimal point.
  check(SIZE, {}, {{"2,5", ""}, {"2.5", "  2.5"}});
}

// The rule looks only at the very first character of field 1: " \abc" and "a~" are stored. Without
// a delmark, "*abc" passes, and NOTE, being field 7, may begin with "~".
TEST(ImportText, FieldOneMayNotStartWithTheEndMarkerOrADeletionMark) {
  ImportOptions opt;
  opt.delmark = '*';
  check(CODE, opt, {{"\\abc", ""}, {"~abc", ""}, {"*abc", ""}, {" \\abc", " \\abc"}, {"a~", "a~"}});
  check(CODE, {}, {{"*abc", "*abc"}});
  const FIELDTABLE ft = table();
  EXPECT_EQ(import_value(ft, NOTE, "~x", opt).outcome, ValueOutcome::Stored);
}

// TOTAL has a formula, so its source text is ignored and nothing is stored; field BIG + 1 does not
// exist and is refused.
TEST(ImportFormula, FormulaFieldsAreComputedNotImported) {
  const ImportedValue r = import_value(table(), TOTAL, "12.00", {});
  EXPECT_EQ(r.outcome, ValueOutcome::Computed);
  EXPECT_TRUE(r.text.empty());
  EXPECT_EQ(import_value(table(), BIG + 1, "x", {}).outcome, ValueOutcome::Refused);
}

// One importer a field takes row after row: nothing of one value may stay behind for the next
// (a refusal's reason, a rounding, a longer text), so each must equal import_value's own.
TEST(FieldImporter, EachValueAsImportValueGivesItWhateverCameBefore) {
  const FIELDTABLE ft = table();
  ImportOptions opt;
  opt.mask_chars = "0123456789";
  // mask_chars is set so that PHONE's "55x" is a refusal between stored values, and CODE's
  // "abcdefg" a refusal between shorter texts.
  const std::pair<Field, std::vector<const char*>> rows[] = {
      {AMOUNT, {"1.999", "abc", "7", "", "123456789", "(2.5)", "1234567.891", " "}},
      {BORN, {"3/5/26", "13/45/26", "", "1926-03-05", "3.5.2026", "02/29/24"}},
      {PHONE, {"5551234567", "555/123-4567", "55x", "", "555", "   /   -    "}},
      {CODE, {"abcdef", "abcdefg", "", "~a", "  x  "}},
      {TOTAL, {"1", "x"}},
  };
  for (const auto& [field, values] : rows) {
    FieldImporter importer(ft, field, opt);
    // One result object for all values of a field, so any stale reason, flag or text would show in
    // the comparisons.
    ImportedValue got;
    for (const char* v : values) {
      importer.import(v, got);
      const ImportedValue want = import_value(ft, field, v, opt);
      EXPECT_EQ(got.outcome, want.outcome) << field << " " << v;
      EXPECT_EQ(got.text, want.text) << field << " " << v;
      EXPECT_EQ(got.reason, want.reason) << field << " " << v;
      EXPECT_EQ(got.rounded, want.rounded) << field << " " << v;
    }
  }
}

// A number already written as the field stores it (a formula's result) is stored without being
// read back: whatever the text, the field must get what the full reading gives. A dollar sign
// sends the same number through the full reading.
TEST(FieldImporter, NumbersInTheStoredFormGiveWhatTheFullReadingGives) {
  // D13 is an F field without a formula and so is read as a number. The 14-decimal D14 gets no
  // text written at its own width; it takes the texts of the other formats.
  const FIELDTABLE ft = make_field_table({{"D0", TYPE_N, 8},
                                          {"D2", TYPE_N, 8, 0, 2},
                                          {"D5", TYPE_N, 12, 0, 5},
                                          {"W3", TYPE_N, 20, 0, 3},
                                          {"D13", TYPE_F, 18, 0, 13},
                                          {"D14", TYPE_N, 20, 0, 14}});
  // The fixed values sit on rounding halves (0.005, 2.675, 9.995), include negative zero and 0.1 +
  // 0.2, and go past 14 digits (1e14, 1e15).
  std::vector<double> values = {0, -0.0, 0.005, -0.005, 2.675, 0.5, 9.995, 99999.995, 1e13,
                                99999999999999.0, 1e14, 1e15, 1234567.891, 0.1 + 0.2};
  // A fixed seed makes every run try the same values.
  std::mt19937_64 gen(20261213);
  std::uniform_int_distribution<int64_t> digits(0, 99999999999999);
  std::uniform_int_distribution<int> places(0, 16);
  for (int i = 0; i < 3000; ++i) {
    // Up to 14 digits divided by 10 to a power from 0 to 16, so the same digits land at many
    // decimal positions.
    const double v = static_cast<double>(digits(gen)) / std::pow(10.0, places(gen));
    values.push_back(i % 2 ? -v : v);
  }
  for (int64_t r = 1; r <= 300; ++r)
    values.push_back(static_cast<double>(r * 37 % 100000 + 1) / 100 * 1.05);
  std::vector<std::string> texts = {"0.50", "-.00", "-0", "00", "1.5", "-", ".", "1.", "-.5",
                                    "123456789012345", "1.2.3", "-12345678.12"};
  for (const double v : values)
    for (const auto& [width, decimals] : {std::pair{8, 0}, {8, 2}, {12, 5}, {20, 3}, {18, 13}}) {
      // Each value is written as the formatter writes it at five width and decimal pairs, then its
      // leading blanks are cut off.
      const std::string t = format_field_number(v, width, decimals, false);
      texts.push_back(t.substr(t.find_first_not_of(' ') == std::string::npos
                                   ? t.size()
                                   : t.find_first_not_of(' ')));
    }
  for (const bool nozeros : {false, true}) {
    ImportOptions opt;
    opt.nozeros = nozeros;
    for (int field = 1; field <= 6; ++field) {
      FieldImporter importer(ft, field, opt), general(ft, field, opt);
      ImportedValue got, want;
      for (const std::string& t : texts) {
        importer.import(t, got);
        // The dollar sign goes after any minus sign, "-12.5" becoming "-$12.5", since "-$5" is an
        // accepted form.
        general.import(t[0] == '-' ? "-$" + t.substr(1) : "$" + t, want);
        // ASSERT stops at the first difference instead of reporting thousands of related failures.
        ASSERT_EQ(got.outcome, want.outcome) << field << " \"" << t << "\"";
        ASSERT_EQ(got.text, want.text) << field << " \"" << t << "\"";
        ASSERT_EQ(got.rounded, want.rounded) << field << " \"" << t << "\"";
      }
    }
  }
}

// The same stored text goes to AMOUNT with the default options and to TOTAL in the plain style.
// Plain drops "$" and ",", turns "(12.00)" into "-12.00", and writes "-.50" as "-0.50". Text that
// is not a number, blanks included, comes out empty and flagged.
TEST(Export, NumbersAsStoredOrPlainAndNonNumbersEmptiedAndCounted) {
  const FIELDTABLE ft = table();
  ExportOptions plain;
  plain.numbers = NumberStyle::Plain;
  const struct {
    const char* stored;
    const char* as_stored;
    const char* plain;
    bool emptied;
  } cases[] = {
      {"   1234.50", "1234.50", "1234.50", false},
      {" $1,234.50", "$1,234.50", "1234.50", false},
      {"   (12.00)", "(12.00)", "-12.00", false},
      {"      -.50", "-.50", "-0.50", false},
      {"       .50", ".50", "0.50", false},
      {"         7", "7", "7", false},
      {"     ERROR", "", "", true},
      {"**********", "", "", true},
      {"          ", "", "", true},
      {"   1.2.3  ", "", "", true},
  };
  for (const auto& c : cases) {
    const ExportedValue s = export_value(ft, AMOUNT, c.stored, {});
    const ExportedValue p = export_value(ft, TOTAL, c.stored, plain);
    EXPECT_EQ(s.text, c.as_stored) << c.stored;
    EXPECT_EQ(p.text, c.plain) << c.stored;
    EXPECT_EQ(s.emptied, c.emptied) << c.stored;
    EXPECT_EQ(p.emptied, c.emptied) << c.stored;
  }
  // The parentheses must be those the formatter used: with '<' and '>' set, "<5.00>" reads as
  // -5.00.
  ExportOptions angles = plain;
  angles.paren_open = '<';
  angles.paren_close = '>';
  EXPECT_EQ(export_value(ft, AMOUNT, "    <5.00>", angles).text, "-5.00");
}

TEST(Export, DatesAsStoredOrIsoAndTextWithoutPadding) {
  const FIELDTABLE ft = table();
  ExportOptions iso;
  iso.dates = DateStyle::Iso;
  EXPECT_EQ(export_value(ft, BORN, "03-05-26", iso).text, "1926-03-05");
  // Blank-padded parts such as " 3" still read as a date.
  EXPECT_EQ(export_value(ft, BORN, " 3- 5-26", iso).text, "1926-03-05");
  EXPECT_EQ(export_value(ft, BORN, "03-05-26", {}).text, "03-05-26");
  // A blank date is written empty without being flagged, whereas a blank number field is flagged.
  const ExportedValue blank = export_value(ft, BORN, "        ", iso);
  EXPECT_EQ(blank.text, "");
  EXPECT_FALSE(blank.emptied);
  for (const char* bad : {"13-05-26", "02-30-26", "03-05-00", "garbage!"}) {
    const ExportedValue r = export_value(ft, BORN, bad, iso);
    EXPECT_EQ(r.text, "") << bad;
    EXPECT_TRUE(r.emptied) << bad;
  }
  // Text loses only its trailing blanks, and a U field is written as stored even when ISO dates
  // are asked for.
  EXPECT_EQ(export_value(ft, CODE, "  ab  ", iso).text, "  ab");
  EXPECT_EQ(export_value(ft, PHONE, "555/123-4567", iso).text, "555/123-4567");
}

TEST(Export, ImportedValuesComeBackAsTheyWereWritten) {
  const FIELDTABLE ft = table();
  ImportOptions dm;
  dm.date_order = DateOrder::DayMonth;
  ExportOptions plain_iso;
  plain_iso.numbers = NumberStyle::Plain;
  plain_iso.dates = DateStyle::Iso;
  // "(1,234.5)" is stored by AMOUNT as "  -1234.50" and comes back in the plain style as
  // "-1234.50".
  EXPECT_EQ(
      export_value(ft, AMOUNT, import_value(ft, AMOUNT, "(1,234.5)", dm).text, plain_iso).text,
      "-1234.50");
  EXPECT_EQ(export_value(ft, BORN, import_value(ft, BORN, "29/02/1924", dm).text, plain_iso).text,
            "1924-02-29");
}

}  // namespace
}  // namespace tc
