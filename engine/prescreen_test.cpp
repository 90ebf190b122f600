#include "engine/prescreen.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// NAME indexed on 4, CITY not indexed, ZIP on 5, QTY (a number) on 3.
FIELDTABLE table() {
  return make_field_table({{"NAME", TYPE_C, 10, 4},
                           {"CITY", TYPE_C, 8, 0},
                           {"ZIP", TYPE_C, 5, 5},
                           {"QTY", TYPE_N, 4, 3}});
}

Compiled criteria(const FIELDTABLE& ft, const char* text) {
  return compile_formula(text, CTX_FIND, ft, CompileDefaults{});
}

TEST(IndexCopyTest, FillsOnlyTheFieldsTheCriteriaRead) {
  const FIELDTABLE ft = table();
  const Compiled c = criteria(ft, "ZIP = 12345 OR QTY > 2");
  IndexCopy copy;
  copy.prepare(ft, &c);
  EXPECT_EQ(copy.pos(3), 4u);
  EXPECT_EQ(copy.len(3), 5u);
  EXPECT_EQ(copy.pos(4), 9u);
  copy.fill("SMIT12345 30");
  const std::vector<std::string>& v = *copy.values();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[1], "");  // NAME is in the key but the criteria do not read it
  EXPECT_EQ(v[3], "12345");
  EXPECT_EQ(v[4], " 30");
  copy.fill("SMIT123");  // a short key leaves later parts short or empty
  EXPECT_EQ(v[3], "123");
  EXPECT_EQ(v[4], "");
}

TEST(IndexCopyTest, WithoutCriteriaNothingIsCopied) {
  const FIELDTABLE ft = table();
  IndexCopy copy;
  copy.prepare(ft, nullptr);
  copy.fill("SMIT12345 30");
  for (const std::string& v : *copy.values()) EXPECT_EQ(v, "");
}

TEST(DirectComparisonTest, KeyAndRecordHalves) {
  const FIELDTABLE ft = table();
  IndexCopy copy;
  copy.prepare(ft, nullptr);
  struct Case {
    int field;
    const char* key;
    const char* eqtext;
    bool may_match;
  } cases[] = {
      {1, "SMIT12345 30", "SMITHERS", true},  // only the indexed four characters are compared
      {1, "SMIT12345 30", "SMYTHE", false},  {1, "SMIT12345 30", "SM", true},
      {2, "SMIT12345 30", "BOSTON", true},  // not in the key: the record decides
      {4, "SMIT12345 30", "30.0", true},    // a number's key text is not its value
      {3, "SMIT", "12345", false},          // a key too short to hold the part
      {1, "ZO\x89 12345 30", "ZOE", true},  // Zoë's key as older files hold it (a-z upper-cased)
      {1, "ZOE 12345 30", "ZOE", true},     // and as it is written now
      {1, "\x8FNGS12345 30", "ANGS", true},  {1, "ZO\x89 12345 30", "ZOA", false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(key_may_match(copy, k.key, k.field, ft.FTYPE[k.field], k.eqtext), k.may_match)
        << k.field << " " << k.eqtext;

  struct Match {
    const char* field;
    int16_t type;
    const char* eqtext;
    bool match;
  } matches[] = {
      {"Smithers  ", TYPE_C, "SMITH", true}, {"Smithers  ", TYPE_C, "SMITHERSON", false},
      {"smith", TYPE_C, "SMITH", true},      {"Sm1th", TYPE_C, "SM1TH", true},
      {"  30", TYPE_N, "30.0", true},        {"  30", TYPE_N, "3", false},
      {"     ", TYPE_C, "A", false},         {"Zo\x89 \x8Fng", TYPE_C, "ZOE ANG", true},  // Zoë Ång
      {"Zo\x89", TYPE_C, "ZO\x89", false},  // constants arrive upper-cased already
  };
  for (const Match& m : matches)
    EXPECT_EQ(direct_match(m.field, m.type, m.eqtext), m.match) << m.field << " " << m.eqtext;
}

TEST(DirectComparisonTest, FieldOnlyForPlainEquality) {
  const FIELDTABLE ft = table();
  struct Case {
    const char* text;
    int eqfield;  // the first evaluation's EQFIELD
    const char* eqtext;
    int field;
  } cases[] = {
      {"NAME = SMITH", 1, "SMITH", 1},   {"NAME = EXACTLY \"Smith\"", 1, "SMITH", 0},
      {"NAME = \"A..B\"", 1, "A..B", 0}, {"NAME = SMITH", 0, "", 0},
      {"NAME = SMITH", 9, "SMITH", 0},  // a field the table does not have
  };
  for (const Case& k : cases) {
    const Compiled c = criteria(ft, k.text);
    ASSERT_EQ(c.error, 0) << k.text;
    Prescreen first;
    first.EQFIELD = k.eqfield;
    first.EQTEXT = k.eqtext;
    EXPECT_EQ(direct_field(c, first, ft.NFIELDS), k.field) << k.text;
  }
}

}  // namespace
}  // namespace tc
