// Tests of RecordFilter: entries and records judged, the deleted mark, the first evaluation.
#include "engine/record_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace tc {
namespace {

// NAME indexed on 4, CITY not indexed, QTY (a number) on 3: keys are 7 characters.
FIELDTABLE table() {
  return make_field_table(
      {{"NAME", TYPE_C, 10, 4}, {"CITY", TYPE_C, 8, 0}, {"QTY", TYPE_N, 4, 3}});
}

std::string padded(std::string_view s, size_t n) {
  std::string t(s.substr(0, n));
  t.resize(n, ' ');
  return t;
}

// A record as the data file holds it.
std::string rec(std::string_view name, std::string_view city = "", std::string_view qty = "") {
  return padded(name, 10) + padded(city, 8) + padded(qty, 4) + "\r";
}

}  // namespace

// Verdicts by name in failure messages.
void PrintTo(Verdict v, std::ostream* os) {
  switch (v) {
    case Verdict::No:
      *os << "No";
      return;
    case Verdict::Yes:
      *os << "Yes";
      return;
    case Verdict::ReadRecord:
      *os << "ReadRecord";
      return;
    case Verdict::Invalid:
      *os << "Invalid";
      return;
  }
}

namespace {

// One entry and its record through a filter: the entry's verdict, then (when it asks for the
// record) the record's.
struct Case {
  const char* criteria;
  bool first;  // the first evaluation of a search was made on this entry
  const char* key;
  double pointer;
  std::string record;
  Verdict on_entry;
  Verdict on_record;  // No when the entry alone decided
};

TEST(RecordFilterTest, EntryThenRecord) {
  const FIELDTABLE ft = table();
  const std::string smith = rec("Smithers", "Boston", "30");
  const Case cases[] = {
      // Decided by the index.
      {"NAME = SMITH", false, "JONE 30", 3, smith, Verdict::No, Verdict::No},
      {"NAME = SMITH", true, "JONE 30", 3, smith, Verdict::No, Verdict::No},
      {"NAME < JONES", false, "SMIT 30", 3, smith, Verdict::No, Verdict::No},
      // The index holds only the beginning: the record decides.
      {"NAME = SMITH", false, "SMIT 30", 3, smith, Verdict::ReadRecord, Verdict::Yes},
      {"NAME = SMITH", true, "SMIT 30", 3, smith, Verdict::ReadRecord, Verdict::Yes},
      {"NAME = SMITH", false, "SMIT 30", 3, rec("Smythe"), Verdict::ReadRecord, Verdict::No},
      {"NAME = SMITH", true, "SMIT 30", 3, rec("Smit"), Verdict::ReadRecord, Verdict::No},
      // The direct comparison after a first evaluation reads the field as stored; the full
      // evaluation ignores the blanks around it.
      {"NAME = SMITH", true, "SMIT 30", 3, rec(" Smith"), Verdict::ReadRecord, Verdict::No},
      {"NAME = SMITH", false, "SMIT 30", 3, rec(" Smith"), Verdict::ReadRecord, Verdict::Yes},
      // Nothing the index holds: every record is read.
      {"CITY = BOSTON", false, "SMIT 30", 3, smith, Verdict::ReadRecord, Verdict::Yes},
      {"CITY = BOSTON", true, "SMIT 30", 3, rec("Smith", "Paris"), Verdict::ReadRecord,
       Verdict::No},
      {"QTY > 20", true, "SMIT 30", 3, smith, Verdict::ReadRecord, Verdict::Yes},
      {"NAME = EXACTLY \"Smith\"", false, "SMIT 30", 3, rec("SMITH"), Verdict::ReadRecord,
       Verdict::No},
      // The record number: the entry's pointer screens on its beginning, the record decides.
      {"# = 3", false, "JONE 30", 3, smith, Verdict::ReadRecord, Verdict::Yes},
      {"# = 3", false, "JONE 30", 4, smith, Verdict::No, Verdict::No},
      {"# = 3", false, "JONE 30", 30, smith, Verdict::ReadRecord, Verdict::No},
      {"# > 2 AND CITY = BOSTON", true, "SMIT 30", 4, smith, Verdict::ReadRecord, Verdict::Yes},
      // Deleted: a pointer below 1 (the record is not read), or the mark in field 1.
      {"CITY = BOSTON", false, "SMIT 30", -3, smith, Verdict::No, Verdict::No},
      {"CITY = BOSTON", false, "SMIT 30", 0, smith, Verdict::No, Verdict::No},
      {"NAME = SMITH", true, "SMIT 30", 3, rec("~mithers", "Boston"), Verdict::ReadRecord,
       Verdict::No},
      {"CITY = BOSTON", false, "SMIT 30", 3, rec("~mithers", "Boston"), Verdict::ReadRecord,
       Verdict::No},
      // A computation that fails judges the record false; what is no condition ends the walk.
      {"100 / QTY > 2", false, "SMIT  0", 3, rec("Smith", "", "0"), Verdict::ReadRecord,
       Verdict::No},
      {"100 / QTY > 2", false, "SMIT 10", 3, rec("Smith", "", "10"), Verdict::ReadRecord,
       Verdict::Yes},
      {"IF NAME = X THEN 1 ELSE CITY = BOSTON", false, "XAVI  1", 3, rec("Xavier"),
       Verdict::ReadRecord, Verdict::Invalid},
      {"IF NAME = X THEN 1 ELSE CITY = BOSTON", false, "SMIT  1", 3, smith, Verdict::ReadRecord,
       Verdict::Yes},
  };
  for (const Case& k : cases) {
    RecordFilter f;
    ASSERT_TRUE(f.select(k.criteria, ft, DateTime{})) << k.criteria << ": " << f.message();
    ASSERT_TRUE(f.blank_accepted()) << k.criteria << ": " << f.message();
    if (k.first) f.first_evaluation(k.key, k.pointer);
    const std::string where = std::string(k.criteria) + (k.first ? " (first) " : " ") + k.key +
                              " " + std::to_string(k.pointer) + " [" + k.record + "]";
    const Verdict e = f.entry(k.key, k.pointer);
    EXPECT_EQ(e, k.on_entry) << where;
    if (e != Verdict::ReadRecord) continue;
    EXPECT_EQ(f.record(k.record, k.pointer), k.on_record) << where;
    if (k.on_record == Verdict::Invalid) {
      EXPECT_EQ(f.message(), "Search criteria are unclear. Must be a comparison or number.");
    }
  }
}

TEST(RecordFilterTest, AllRecordsAndTheDeletedMark) {
  const FIELDTABLE ft = table();
  RecordFilter f;
  f.select_all(ft);
  EXPECT_EQ(f.entry("JONE 30", 1), Verdict::ReadRecord);
  EXPECT_EQ(f.entry("JONE 30", -1), Verdict::No);
  EXPECT_EQ(f.record(rec("Jones"), 1), Verdict::Yes);
  EXPECT_EQ(f.record(rec("~ones"), 1), Verdict::No);
  EXPECT_EQ(f.record(rec("\xFEones"), 1), Verdict::Yes);
  // A merge file's record has no mark to test.
  EXPECT_EQ(f.judge(rec("~ones"), 1), Verdict::Yes);
  // TC-MAIN tests its own mark besides "~".
  f.select_all(ft, 0xFE);
  EXPECT_EQ(f.record(rec("\xFEones"), 1), Verdict::No);
  EXPECT_EQ(f.record(rec("~ones"), 1), Verdict::No);
  ASSERT_TRUE(f.select("CITY = BOSTON", ft, DateTime{}, 0xFE));
  EXPECT_EQ(f.record(rec("\xFEones", "Boston"), 1), Verdict::No);
  EXPECT_EQ(f.judge(rec("\xFEones", "Boston"), 1), Verdict::Yes);
}

// The first evaluation holds for the criteria it was made on, across the selects of later walks.
TEST(RecordFilterTest, FirstEvaluationBelongsToItsCriteria) {
  const FIELDTABLE ft = table();
  RecordFilter f;
  ASSERT_TRUE(f.select("NAME = SMITH", ft, DateTime{}));
  f.first_evaluation("JONE 30", 1);
  EXPECT_EQ(f.first().SEEKKEY, "SMITH");
  EXPECT_EQ(f.first().SEEKFIELD, 1);
  EXPECT_EQ(f.first().EQFIELD, 1);
  ASSERT_TRUE(f.select("NAME = SMITH", ft, DateTime{}));
  EXPECT_EQ(f.first().EQTEXT, "SMITH");
  EXPECT_EQ(f.record(rec(" Smith"), 1), Verdict::No);  // still the direct comparison
  ASSERT_TRUE(f.select("NAME = JONES", ft, DateTime{}));
  EXPECT_EQ(f.first().EQFIELD, 0);
  ASSERT_TRUE(f.select("NAME = SMITH", ft, DateTime{}));
  f.first_evaluation("JONE 30", 1);
  f.forget_first();
  EXPECT_EQ(f.first().EQFIELD, 0);
  EXPECT_EQ(f.record(rec(" Smith"), 1), Verdict::Yes);  // judged in full again
  // Criteria the index cannot screen leave the screen out after the first evaluation.
  ASSERT_TRUE(f.select("CITY CONTAINS OST", ft, DateTime{}));
  f.first_evaluation("JONE 30", 1);
  EXPECT_TRUE(f.first().SCREENSKIPPED);
}

// A walk side by side with others works on its own copy.
TEST(RecordFilterTest, ACopyStandsAlone) {
  const FIELDTABLE ft = table();
  auto original = std::make_unique<RecordFilter>();
  ASSERT_TRUE(original->select("NAME < JONES", ft, DateTime{}));
  original->first_evaluation("ADAM 30", 1);
  const RecordFilter copy = *original;
  original.reset();
  RecordFilter walker = copy;
  EXPECT_EQ(walker.entry("SMIT 30", 2), Verdict::No);
  EXPECT_EQ(walker.entry("ADAM 30", 2), Verdict::ReadRecord);
  EXPECT_EQ(walker.record(rec("Adams"), 2), Verdict::Yes);
}

// The filter compiles once and runs the program in both find contexts, which holds only while
// the compiler makes the same program in each.
TEST(RecordFilterTest, BothFindContextsCompileAlike) {
  const FIELDTABLE ft = table();
  for (const char* text : {"NAME = SMITH", "CITY = BOSTON OR PARIS AND # > 2",
                           "NAME THROUGH CITY CONTAINS OST", "IF QTY > 2 THEN NAME = X ELSE 1 = 1",
                           "NAME WITH DOLLAR SIGN = X"}) {
    const Compiled a = compile_formula(text, CTX_FIND, ft, CompileDefaults{});
    const Compiled b = compile_formula(text, CTX_FIND_RECORD, ft, CompileDefaults{});
    EXPECT_EQ(a.error, b.error) << text;
    EXPECT_EQ(a.message, b.message) << text;
    EXPECT_EQ(describe(a), describe(b)) << text;
  }
}

// Criteria are checked on a blank record when they are entered: what is no condition is
// refused, a condition that only the blank values cannot answer is let through.
TEST(RecordFilterTest, BlankCheckRefusesWhatIsNoConditionOnly) {
  const FIELDTABLE ft = make_field_table(
      {{"NAME", TYPE_C, 10, 4}, {"QTY", TYPE_N, 4, 3}, {"BDATE", TYPE_D, 8, 0, 0, "  /  /  "}});
  const struct {
    const char* text;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {"BDATE BEFORE 01/01/70", ""},
      {"BDATE AFTER 07/04/76", ""},
      {"NAME IS SMITH OR BDATE BEFORE 01/01/70", ""},
      {"100 / QTY > 2", ""},
      {"# = 2", ""},
      {"NAME", "Search criteria are unclear. Must be a comparison or number."},
      {"BDATE BEFORE 01/01", "The formula is not valid."},
      {"NAME WITH DOLLAR SIGN = X", " is not permitted here."},
  };
  for (const auto& k : cases) {
    RecordFilter f;
    const bool accepted = f.select(k.text, ft, DateTime{}) && f.blank_accepted();
    EXPECT_EQ(accepted, *k.refusal == 0) << k.text << ": " << f.message();
    if (*k.refusal != 0) {
      EXPECT_NE(f.message().find(k.refusal), std::string::npos) << k.text;
    }
  }
}

}  // namespace
}  // namespace tc
