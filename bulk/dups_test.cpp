/*
 * Tests the duplicate finder piece by piece: how dup_form reduces a value under each match rule,
 * how key fields are named and paired by name, how find_duplicates groups the records of an
 * in-memory database whose index order differs from file order, how a progress callback stops it,
 * and how compare_databases keeps records also there or not there in a second database. MemDb
 * writes data and index bytes into a MemFileSystem and opens both for reading. Its source() hands
 * the finder the table, the two files, the record count and '~' as the deletion mark. listed()
 * flattens a result into "record:key" strings so whole results compare at once.
 */
#include "bulk/dups.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/datafile.h"
#include "common/indexfile.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_records.h"

namespace tc {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A database in memory with its files open for reading: rows as records 1, 2, ..., the index
// listing them in `order` (a negative number: a deleted entry).
struct MemDb {
  // Each index entry is the key built from the row's record bytes followed by the entry's number
  // encoded as a pointer of IDXPTRSIZE bytes. A negative number takes its key from row abs(n) but
  // keeps its sign, so {1, 2, 3, -4} gives a fourth entry keyed on row 4 with pointer -4, a
  // deleted entry.
  MemDb(MemFileSystem& mem, const std::string& name, FIELDTABLE table, const Rows& rows,
        std::vector<int> order = {})
      : ft(std::move(table)),
        dta(mem, ft, "/db/" + name + ".DTA"),
        idx(mem, ft, "/db/" + name + ".IDX") {
    // With no order given, the index lists the records in file order, 1 to n.
    if (order.empty())
      for (size_t n = 1; n <= rows.size(); ++n) order.push_back(static_cast<int>(n));
    std::string data, index;
    for (const auto& r : rows) data += record_bytes(ft, r);
    for (const int n : order)
      index += build_key(ft, record_bytes(ft, rows[static_cast<size_t>(std::abs(n) - 1)])) +
               encode_pointer(static_cast<float>(n), ft.IDXPTRSIZE);
    // The data file is the records back to back, closed by the table's end marker.
    mem.put("/db/" + name + ".DTA", data + end_marker(ft));
    mem.put("/db/" + name + ".IDX", index);
    // Both files are opened only after their bytes have been put into mem.
    dta.open_data_file(OpenMode::Read);
    idx.open_index_file(OpenMode::Read);
    // The count includes the rows marked deleted, so the eleven-row fixture below reports 11.
    count = static_cast<int64_t>(rows.size());
  }
  DupSource source() { return {ft, dta, idx, count, '~'}; }

  FIELDTABLE ft;
  DataFile dta;
  IndexFile idx;
  int64_t count = 0;
};

// Each group as "record:key" items, for comparing whole results at once.
std::vector<std::vector<std::string>> listed(const DupGroups& g) {
  std::vector<std::vector<std::string>> out;
  // i counts across all groups, not within each one, because key() takes the entry's position in
  // the whole result.
  size_t i = 0;
  for (size_t k = 0; k < g.groups(); ++k) {
    out.emplace_back();
    for (const int64_t r : g.group(k))
      out.back().push_back(std::to_string(r) + ":" + std::string(g.key(i++)));
  }
  return out;
}

// Each case only checks whether the two values reduce to equal forms, not what the forms are.
TEST(DupForm, ValuesMatchAsEachRuleSays) {
  struct Case {
    DupRule rule;
    const char* a;
    const char* b;
    bool same;
  };
  const DupRule exact{DupMatch::Exact}, sound{DupMatch::Sound}, words{DupMatch::Words},
      first4{DupMatch::First, 4};
  const Case cases[] = {
      {exact, "Smith  ", "  SMITH", true},
      {exact, "Van Dyke", "VANDYKE", true},
      {exact, "Zo\x89", "ZOE", true},  // ë folds to E
      {exact, "Smith", "Smyth", false},
      {exact, "Smith, John", "John Smith", false},
      {sound, "Smith", "Smyth", true},
      {sound, "Robert", "Rupert", true},
      {sound, "Smith", "Jones", false},
      {sound, "Smith", "Smithers", false},  // codes that contain one another are not equal
      {sound, "10001", " 10001", true},     // no letters: matched exactly
      {sound, "10001", "10002", false},
      {sound, "Smith", "253", false},  // a code never meets a value of its digits
      {words, "Smith, John", "JOHN SMITH", true},
      {words, "O'Neil, Pat", "pat oneil", true},
      {words, "Smith-Jones", "Jones Smith", true},
      {words, "J.R. Ewing", "Ewing JR", true},
      {words, "John Smith", "John Smithers", false},
      {words, "John John Smith", "John Smith", false},
      {first4, "Smithers", "SMITH", true},
      {first4, "van dyke", "VANDERBILT", true},
      {first4, "Smi", "SMIT", false},
      {first4, "Smo", "Smi", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dup_form(c.a, c.rule) == dup_form(c.b, c.rule), c.same)
        << c.a << " / " << c.b << " under rule " << static_cast<int>(c.rule.match);
  // Under every rule a blank value reduces to the empty form and a single letter never does.
  for (const DupRule& r : {exact, sound, words, first4}) {
    EXPECT_EQ(dup_form("        ", r), "") << static_cast<int>(r.match);
    EXPECT_NE(dup_form("A", r), "") << static_cast<int>(r.match);
  }
  EXPECT_EQ(dup_form(" -- , ", words), "");
  // A First rule with a length of 0 is refused.
  EXPECT_THROW(dup_form("x", DupRule{DupMatch::First, 0}), std::invalid_argument);
}

TEST(DupFields, NamedByNumberOrNameAndPairedByName) {
  const FIELDTABLE here = make_field_table({{"LAST NAME", TYPE_C, 10}, {"CITY", TYPE_C, 8}});
  const FIELDTABLE there =
      make_field_table({{"ZIP", TYPE_C, 5}, {"City", TYPE_C, 8}, {"LASTNAME", TYPE_C, 10}});
  EXPECT_EQ(dup_field(here, "2"), 2);
  EXPECT_EQ(dup_field(here, "last name"), 1);
  EXPECT_EQ(dup_field(here, "LASTNAME"), 1);
  EXPECT_EQ(dup_field(here, "3"), 0);
  EXPECT_EQ(dup_field(here, "0"), 0);
  EXPECT_EQ(dup_field(here, "STATE"), 0);
  // Names match ignoring case and spaces: here's CITY (2) pairs with there's City (2), and LAST
  // NAME (1) with LASTNAME (3).
  EXPECT_EQ(pair_fields_by_name(here, {2, 1}, there), (std::vector<int>{2, 3}));
  // A field with no partner by name pairs with 0.
  EXPECT_EQ(pair_fields_by_name(there, {1}, here), (std::vector<int>{0}));
}

class DupsTest : public ::testing::Test {
 protected:
  // NAME and CITY; the index lists the records out of their file order. Records 6 and 7 are
  // deleted by their mark (and would match each other), record 8 by its entry (its name would
  // match SMITH), record 9 has a blank name.
  DupsTest()
      : db(mem, "PEOPLE", make_field_table({{"NAME", TYPE_C, 12, 3}, {"CITY", TYPE_C, 8}}),
           {{"Smith", "Boston"},
            {"JONES", "Austin"},
            {"smith ", "Austin"},
            {"Brown", "Boston"},
            {"Smyth", "Boston"},
            {"~ONES", "Austin"},
            {"~ONES", "Austin"},
            {"SMITH", "Boston"},
            {"", "Austin"},
            {"Jones", "austin"},
            {"", "Austin"}},
           {10, 4, 3, 1, 2, 5, 6, 7, -8, 9, 11}) {}

  MemFileSystem mem;
  MemDb db;
};

// With index order 10, 4, 3, 1, ... the JONES group (first entry 10) comes before the Smith group
// (first entry 3), and 3 is listed before 1. Record 8 never appears because its entry is negative,
// and 6 and 7 are left out by their '~' mark.
TEST_F(DupsTest, GroupsInTheOrderOfTheirFirstEntryRecordsInIndexOrder) {
  struct Case {
    std::vector<int> fields;
    DupRule rule;
    std::vector<std::vector<std::string>> groups;
  };
  const Case cases[] = {
      {{1}, {DupMatch::Exact}, {{"10:Jones", "2:JONES"}, {"3:smith", "1:Smith"}}},
      {{1}, {DupMatch::Sound}, {{"10:Jones", "2:JONES"}, {"3:smith", "1:Smith", "5:Smyth"}}},
      // A blank name still matches beside a city that is not blank.
      {{1, 2},
       {DupMatch::Exact},
       {{"10:Jones\taustin", "2:JONES\tAustin"}, {"9:\tAustin", "11:\tAustin"}}},
      {{2, 1},
       {DupMatch::First, 2},
       {{"10:austin\tJones", "2:Austin\tJONES"},
        {"1:Boston\tSmith", "5:Boston\tSmyth"},
        {"9:Austin\t", "11:Austin\t"}}},
      {{2},
       {DupMatch::Exact},
       {{"10:austin", "3:Austin", "2:Austin", "9:Austin", "11:Austin"},
        {"4:Boston", "1:Boston", "5:Boston"}}},
  };
  for (const Case& c : cases) {
    const DupGroups g = find_duplicates(db.source(), c.fields, c.rule);
    EXPECT_EQ(listed(g), c.groups) << static_cast<int>(c.rule.match) << " on " << c.fields[0];
    EXPECT_FALSE(g.stopped);
    // walked counts every index entry, deleted ones included.
    EXPECT_EQ(g.walked, 11);
  }
  EXPECT_EQ(find_duplicates(db.source(), {1}, {DupMatch::Sound}).summary(),
            "2 groups with 5 records");
  // First 4 gives 4 records where Sound gives 5: Smyth's first four letters, SMYT, differ from
  // SMIT.
  EXPECT_EQ(find_duplicates(db.source(), {1}, {DupMatch::First, 4}).summary(),
            "2 groups with 4 records");
}

TEST_F(DupsTest, RefusesKeyFieldsItCannotUse) {
  // Refused lists: none, a repeated field, field 0, field 3 of a two-field table, and four fields
  // with repeats.
  const std::vector<std::vector<int>> wrong = {{}, {1, 2, 1}, {0}, {3}, {1, 2, 1, 2}};
  for (const auto& fields : wrong)
    EXPECT_THROW(find_duplicates(db.source(), fields, {}), std::invalid_argument);
}

TEST_F(DupsTest, AStoppedSearchSaysSoAndKeepsWhatItSaw) {
  // Stopped after the fourth entry: 10, 4, 3 and 1 seen, of which 3 and 1 match.
  const DupGroups g = find_duplicates(db.source(), {1}, {DupMatch::Exact},
                                      [](const DupProgress& p) { return p.walked < 4; });
  EXPECT_TRUE(g.stopped);
  EXPECT_EQ(g.walked, 4);
  // Only the entries walked before the stop are grouped, so 2 and 10 (JONES) form no group.
  EXPECT_EQ(listed(g), (std::vector<std::vector<std::string>>{{"3:smith", "1:Smith"}}));
}

TEST_F(DupsTest, TwoDatabasesAlsoThereAndNotThere) {
  // The other database names its fields in another order and case; its deleted JONES counts
  // for nothing.
  MemDb other(mem, "CLIENTS", make_field_table({{"Town", TYPE_C, 10}, {"name", TYPE_C, 15}}),
              {{"BOSTON", "SMITH"}, {"Dallas", "Brown"}, {"austin", "~ONES"}, {"Austin", "jones"}},
              {1, 2, 3, -4});
  // The name field here, field 1, pairs with "name", field 2 of CLIENTS.
  const std::vector<int> paired = pair_fields_by_name(db.ft, {1}, other.ft);
  ASSERT_EQ(paired, (std::vector<int>{2}));
  struct Case {
    std::vector<int> here, there;
    DupRule rule;
    bool not_there;
    std::vector<std::vector<std::string>> groups;
  };
  // With not_there false, each group holds this database's records whose form is found in the
  // other, so Brown stands alone. With it true, Jones and Smyth are kept: the other's jones is
  // deleted by its entry and ~ONES by its mark.
  const Case cases[] = {
      {{1}, {2}, {DupMatch::Exact}, false, {{"4:Brown"}, {"3:smith", "1:Smith"}}},
      {{1}, {2}, {DupMatch::Exact}, true, {{"10:Jones", "2:JONES"}, {"5:Smyth"}}},
      {{1}, {2}, {DupMatch::Sound}, false, {{"4:Brown"}, {"3:smith", "1:Smith", "5:Smyth"}}},
      {{1, 2}, {2, 1}, {DupMatch::Exact}, false, {{"1:Smith\tBoston"}}},
  };
  for (const Case& c : cases) {
    const DupGroups g =
        compare_databases(db.source(), c.here, other.source(), c.there, c.rule, c.not_there);
    EXPECT_EQ(listed(g), c.groups)
        << static_cast<int>(c.rule.match) << " not there " << c.not_there;
    // 15 is this database's 11 index entries plus the other's 4.
    EXPECT_EQ(g.walked, 15);
  }
  // Key lists of different lengths on the two sides are refused.
  EXPECT_THROW(compare_databases(db.source(), {1, 2}, other.source(), {2}, {}, false),
               std::invalid_argument);
}

// Many records in a file wide enough that the walk reads several windows, in a shuffled index:
// the groups are those a plain map from form to entries gives.
TEST(DupsMany, MatchWhatAMapOfFormsGives) {
  MemFileSystem mem;
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10, 4}, {"PAD", TYPE_C, 4000}});
  std::mt19937 rng(7);
  // The pool holds spellings that reduce to one form, a value starting with the '~' deletion mark,
  // and a blank that becomes a bare number once its digits are appended.
  const char* const pool[] = {"ada", "Ada ", " ADA", "bob", "Bo b", "cy", "dee", "Eve", "~ve", ""};
  Rows rows;
  std::vector<int> order;
  for (int n = 1; n <= 900; ++n) {
    rows.push_back({pool[rng() % 10] + std::to_string(rng() % 150), "x"});
    order.push_back(n);
  }
  // The fixed seed makes the shuffled index and the names the same on every run.
  std::shuffle(order.begin(), order.end(), rng);
  MemDb db(mem, "MANY", ft, rows, order);
  std::map<std::string, std::vector<int>> by_form;  // in index order
  std::vector<std::string> first_seen;
  for (const int n : order) {
    const std::string& name = rows[static_cast<size_t>(n - 1)][0];
    // Records marked deleted are skipped here, as the finder skips them.
    if (name[0] == '~') continue;
    const std::string f = dup_form(name, {DupMatch::Exact});
    // first_seen keeps each form in the order of its first index entry, which is the order the
    // finder gives its groups.
    if (by_form[f].empty()) first_seen.push_back(f);
    by_form[f].push_back(n);
  }
  std::vector<std::vector<int64_t>> expected;
  for (const std::string& f : first_seen)
    if (by_form[f].size() > 1) expected.emplace_back(by_form[f].begin(), by_form[f].end());
  const DupGroups g = find_duplicates(db.source(), {1}, {DupMatch::Exact});
  std::vector<std::vector<int64_t>> got;
  for (size_t k = 0; k < g.groups(); ++k) got.emplace_back(g.group(k).begin(), g.group(k).end());
  EXPECT_EQ(got, expected);
  // Guards that the generated rows really produce many groups, so the comparison above tests
  // something.
  ASSERT_GT(expected.size(), 10u);
}

}  // namespace
}  // namespace tc
