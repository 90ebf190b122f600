// The sort order by field type, the number reader, the deleted test and the entry key builder.
#include "sort/sort_order.h"

#include <gtest/gtest.h>

#include <random>

#include "sort/rebuild.h"
#include "sort/sort_test_db.h"

namespace tc {
namespace {

using sorttest::pointers;
using sorttest::record;
using sorttest::table;

// Records of a table with a tag field (deleted by "~") and the field sorted, index length 2, so
// the key parts alone could not tell most of them apart.
struct OrderCase {
  const char* what;
  int16_t type;
  int16_t len;
  bool ascending;
  std::vector<std::string> values;  // "~" in front: the record is deleted
  std::vector<int> expected;        // signed pointers in index order
};

// gtest prints a failing parameter by its description instead of its bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class SortOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SortOrderTest, OrdersEntries) {
  const OrderCase& c = GetParam();
  const FIELDTABLE ft = table({{"TAG", TYPE_C, 1, 1}, {"VALUE", c.type, c.len, 2}});
  MemFileSystem fs;
  std::string data;
  for (const std::string& v : c.values) {
    // The "~" goes into field 1, the only place record_deleted looks; the value keeps the
    // remaining text.
    const bool gone = v.starts_with('~');
    data += record(ft, {gone ? "~" : "x", gone ? v.substr(1) : v});
  }
  fs.put("/d.DTA", data);
  auto f = fs.open("/d.DTA", OpenMode::Read);
  // The record count is passed explicitly, '~' is DELMARK, and field 2 is sorted in the case's
  // direction.
  const std::string index =
      sorted_index(*f, ft, static_cast<int64_t>(c.values.size()), '~', SortChoice{2, c.ascending});
  // Deleted records come back as negative pointers, as in the expected lists.
  EXPECT_EQ(pointers(index, ft), c.expected) << c.what;
}

// clang-format off
const OrderCase kOrderCases[] = {
    {"numbers by value, blanks first", TYPE_N, 5, true,
     {"   10", "    9", "   -5", "     ", "  100", "  -20"}, {4, 6, 3, 2, 1, 5}},
    {"formatted numbers, then texts that are none", TYPE_F, 10, true,
     {" $1,234.50", "   (12.00)", "       .50", "     ERROR", "      ****", "   -$3.00"},
     {2, 6, 3, 1, 5, 4}},
    {"equal values keep record order", TYPE_N, 4, true,
     {" 1.0", "   1", " 0.5", "1.00"}, {3, 1, 2, 4}},
    {"dates by year, month and day", TYPE_D, 8, true,
     {"12-31-88", "01-01-89", "06-15-88", "  -  -  ", "06-14-88", "01-01-89"}, {4, 5, 3, 1, 2, 6}},
    {"text upper-cased without leading blanks, stable", TYPE_C, 8, true,
     {"smith", "  Adams", "SMITH", "baker", "Smith", " ab"}, {6, 2, 4, 1, 3, 5}},
    {"accented letters with their plain capital: Zoë, Zoe, Åsa, Adams, Zorn, ärger, Baker",
     TYPE_C, 8, true,
     {"Zo\x89", "Zoe", "\x8Fsa", "Adams", "Zorn", "\x84rger", "Baker"}, {4, 6, 3, 7, 1, 2, 5}},
    {"the whole field beyond the key part", TYPE_C, 6, true,
     {"ABZ", "ABC", "ABM", "AB"}, {4, 2, 3, 1}},
    {"masked and text formula fields as text", TYPE_U, 5, true,
     {"b-2", "A-9", "a-1"}, {3, 2, 1}},
    {"deleted entries last in record order", TYPE_C, 4, true,
     {"DDD", "~AAA", "BBB", "~CCC", "AAA"}, {5, 3, 1, -2, -4}},
    {"descending: falling values, ties in record order, deleted last", TYPE_N, 3, false,
     {"  5", "  7", "  5", "~  9", "  1", "   "}, {2, 1, 3, 5, 6, -4}},
    {"descending text", TYPE_C, 5, false,
     {"apple", "Cherry", "~zebra", "banana"}, {2, 4, 1, -3}},
    {"descending dates across years", TYPE_D, 8, false,
     {"12-31-88", "01-01-89", "02-01-88"}, {2, 1, 3}},
    {"long texts that differ after 25 characters, descending", TYPE_C, 30, false,
     {"abcdefghijklmnopqrstuvwxyA", "abcdefghijklmnopqrstuvwxyC", "abcdefghijklmnopqrstuvwxyB",
      "abcdefghijklmnopqrstuvwxyC"}, {2, 4, 3, 1}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rules, SortOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FieldNumber, ReadsWhatNumericFieldsHold) {
  struct Row {
    const char* text;
    bool number;
    double value;
  };
  // The rows cover each accepted form: blanks around the number, parentheses, "$" after a sign,
  // commas and a D exponent. They also cover refusals: an inner sign or blank, a lone "$" or "()",
  // and values beyond double range.
  const Row rows[] = {
      {"   42", true, 42},       {"-3.5", true, -3.5},
      {"(12.00) ", true, -12},   {"$1,234.50", true, 1234.5},
      {"-$5.00", true, -5},      {"  .50", true, 0.5},
      {"1.5E+20", true, 1.5e20}, {"2D3", true, 2000},
      {"+7", true, 7},           {"", false, 0},
      {"     ", false, 0},       {"****", false, 0},
      {"ERROR", false, 0},       {"1-2", false, 0},
      {"12 34", false, 0},       {"$", false, 0},
      {"()", false, 0},          {"E5", false, 0},
      {"1E999", false, 0},       {"inf", false, 0},
  };
  for (const Row& r : rows) {
    double v = 0;
    EXPECT_EQ(field_number(r.text, v), r.number) << r.text;
    if (r.number) {
      // The value is checked only for numbers, since field_number leaves v untouched on refusal.
      EXPECT_DOUBLE_EQ(v, r.value) << r.text;
    }
  }
}

TEST(SortKey, NegativeZeroIsZeroAndKeysHaveTheirWidth) {
  EXPECT_EQ(sort_key(TYPE_N, "  -0"), sort_key(TYPE_N, "   0"));
  // "  12" is 4 characters; adding the 9-byte numeric header gives 13.
  EXPECT_EQ(sort_key(TYPE_N, "  12").size(), 13u);
  EXPECT_EQ(sort_key_width(TYPE_F, 14), 23);
  // kOrder takes characters 6-7, 0-1 and 3-4, then 2 and 5: year, month, day and the two dashes.
  EXPECT_EQ(sort_key(TYPE_D, "06-15-88"), "880615--");
  EXPECT_EQ(sort_key(TYPE_C, "  ab c"), "AB C  ");
}

TEST(RecordDeleted, ByDelmarkOrTildeInFieldOne) {
  // The table has one 3-character field, so record_deleted's field checks pass and only byte 0
  // decides.
  const FIELDTABLE ft = table({{"A", TYPE_C, 3, 0}});
  // The literal is split so "BC" is not read as more hex digits of the \xfe escape.
  EXPECT_TRUE(record_deleted(ft,
                             "\xfe"
                             "BC\r",
                             static_cast<int16_t>(0xfe)));
  EXPECT_TRUE(record_deleted(ft, "~BC\r", static_cast<int16_t>(0xfe)));
  EXPECT_FALSE(record_deleted(ft, "ABC\r", static_cast<int16_t>(0xfe)));
  // With no fields at all, the result is false before any byte is looked at.
  EXPECT_FALSE(record_deleted(table({}), "\r", '~'));
}

TEST(KeyBuilder, GivesTheBytesOfBuildKey) {
  // SKIP has index length 0 and stays out of the key. T's index length 5 exceeds its length 3,
  // which tests the blank padding.
  const FIELDTABLE ft = table({{"C", TYPE_C, 8, 3},
                               {"N", TYPE_N, 5, 3},
                               {"SKIP", TYPE_C, 4, 0},
                               {"F", TYPE_F, 6, 6},
                               {"D", TYPE_D, 8, 8},
                               {"U", TYPE_U, 4, 2},
                               {"T", TYPE_T, 3, 5},  // an index length beyond the field
                               {"N2", TYPE_N, 4, 6}});
  const KeyBuilder kb(ft);
  // The builder's key bytes must fill an index entry up to its pointer.
  ASSERT_EQ(kb.length(), ft.IDXENTRYLEN - ft.IDXPTRSIZE);
  // A fixed seed keeps the 500 records the same on every run.
  std::mt19937 rng(7);
  // Blank is listed twice so it comes up more often, giving numeric fields leading blanks to move.
  const std::string alphabet = "  aZz09-.~\xe9\x89\x8F";
  for (int i = 0; i < 500; ++i) {
    // RECLEN counts the status byte, so RECLEN - 1 random characters are followed by CR.
    std::string rec(static_cast<size_t>(ft.RECLEN - 1), ' ');
    for (char& c : rec) c = alphabet[rng() % alphabet.size()];
    rec += '\r';
    std::string out(static_cast<size_t>(kb.length()), '\0');
    kb.build(rec.data(), out.data());
    // build must match build_key byte for byte for every random record.
    ASSERT_EQ(out, build_key(ft, rec)) << rec;
  }
}

}  // namespace
}  // namespace tc
