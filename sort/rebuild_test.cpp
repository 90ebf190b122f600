// The rebuilt index byte for byte: entry layout, SMALL and LARGE pointers, blocks, limits, errors.
#include "sort/rebuild.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/datafile.h"
#include "sort/sort_test_db.h"

namespace tc {
namespace {

using sorttest::pointers;
using sorttest::record;
using sorttest::table;

// Opens the data file under the fixed name every test here stores, and passes '~' as DELMARK, so
// any record whose first field starts with '~' counts as deleted in these tests.
std::string index_of(MemFileSystem& fs, const FIELDTABLE& ft, int64_t reccount, SortChoice choice,
                     const Progress& progress = {}) {
  auto f = fs.open("/d.DTA", OpenMode::Read);
  return sorted_index(*f, ft, reccount, '~', choice, progress);
}

// The demo database's 40 records, sorted ascending on field 1, must give back its stored .IDX byte
// for byte, key parts and pointers alike.
TEST(SortedIndex, ReproducesTheDemoIndexSortedByName) {
  MemFileSystem fs;
  fs.put("/d.DTA", sorttest::demo_file(".DTA"));
  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(sorttest::demo_file(".HDR"), ft));
  EXPECT_EQ(index_of(fs, ft, 40, {1, true}), sorttest::demo_file(".IDX"));
}

TEST(SortedIndex, SmallAndLargePointerBytes) {
  using namespace std::string_literals;
  // The same three records are indexed once with each pointer size; only the pointer bytes after
  // each key differ.
  for (const int16_t size : {SMALLPTRSIZE, LARGEPTRSIZE}) {
    const FIELDTABLE ft = table({{"NAME", TYPE_C, 4, 2}, {"AGE", TYPE_N, 3, 2}}, size);
    MemFileSystem fs;
    fs.put("/d.DTA",
           record(ft, {"~ob", " 40"}) + record(ft, {"ann", "  7"}) + record(ft, {"bea", "100"}));
    const std::string index = index_of(fs, ft, 3, {1, true});
    // "~ob" is deleted, so its entry goes last with pointer -1, written as 0xffff in two bytes;
    // ann (2) and bea (3) sort ascending before it. The LARGE entries carry the same numbers in
    // the four-byte MBF form that write_pointer produces.
    const std::string expected = size == SMALLPTRSIZE ? "AN7 \x02\x00"s
                                                        "BE10\x03\x00"s
                                                        "~O40\xff\xff"s
                                                      : "AN7 \x00\x00\x00\x82"s
                                                        "BE10\x00\x00\x40\x82"s
                                                        "~O40\x00\x00\x80\x81"s;
    EXPECT_EQ(index, expected) << "pointer size " << size;
  }
}

TEST(SortedIndex, SmallPointersOfRecord300) {
  // An index length of 0 leaves no key part, so each entry is only its two-byte pointer: 300
  // records give 600 bytes.
  const FIELDTABLE ft = table({{"NO", TYPE_C, 3, 0}});
  MemFileSystem fs;
  std::string data;
  for (int r = 1; r <= 300; ++r) {
    char no[8];
    std::snprintf(no, sizeof no, "%03d", r);
    data += record(ft, {r == 300 ? std::string("~") : std::string(no)});
  }
  fs.put("/d.DTA", data);
  const std::string index = index_of(fs, ft, 300, {1, false});
  ASSERT_EQ(index.size(), 600u);
  // Descending, "299" is the largest live text; 299 is 0x012b, stored low byte first.
  EXPECT_EQ(index.substr(0, 2), std::string("\x2b\x01", 2));  // 299 first when falling
  // Record 300 is deleted, so it comes after every live entry with pointer -300, which is 0xfed4
  // in 16 bits.
  EXPECT_EQ(index.substr(598), std::string("\xd4\xfe", 2));   // deleted 300 last
  // Records are 4 bytes apart here; replacing record 300's leading '~' with '3' makes it live, and
  // its text starting with '3' now sorts above "299", so pointer 300 (0x012c) comes first.
  fs.put("/d.DTA", data.replace(299 * 4, 1, "3"));
  EXPECT_EQ(index_of(fs, ft, 300, {1, false}).substr(0, 2), std::string("\x2c\x01", 2));
}

TEST(SortedIndex, RecordCountsThePointersCannotHold) {
  const FIELDTABLE small = table({{"A", TYPE_C, 1, 1}});
  MemFileSystem fs;
  // Records of this table are 2 bytes apart; every key is equal, so ties fall back to record
  // order.
  fs.put("/d.DTA", std::string(32768 * 2, 'x'));
  try {
    // 32768 is one more than a SMALL pointer holds, so sorted_index throws before it reads
    // anything.
    index_of(fs, small, 32768, {1, true});
    FAIL() << "a SMALL index cannot point to record 32768";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_OVERFLOW);
    EXPECT_EQ(e.operation(), OP_INDEX_POINTER);
  }
  const FIELDTABLE large = table({{"A", TYPE_C, 1, 1}}, LARGEPTRSIZE);
  const std::vector<int> p = pointers(index_of(fs, large, 32768, {1, true}), large);
  ASSERT_EQ(p.size(), 32768u);
  EXPECT_EQ(p.back(), 32768);
  // The limit check comes before any read, so the short file does not matter here.
  EXPECT_THROW(index_of(fs, large, RECORDNUMBERMAX + 1, {1, true}), TcError);
}

TEST(SortedIndex, ReadsInBlocksAndReportsProgress) {
  // Records of 3000 bytes: a block holds 349 of them.
  const FIELDTABLE ft = table({{"TEXT", TYPE_C, 2999, 4}});
  MemFileSystem fs;
  std::string data;
  for (int r = 1; r <= 700; ++r)
    data += record(ft, {std::to_string(1000 + r % 7) + "-" + std::to_string(r)});
  fs.put("/d.DTA", data);
  std::vector<std::pair<int64_t, int64_t>> calls;
  const std::string index = index_of(fs, ft, 700, {1, true}, [&](int64_t done, int64_t total) {
    calls.emplace_back(done, total);
  });
  EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{{349, 700}, {698, 700}, {700, 700}}));
  const std::vector<int> p = pointers(index, ft);
  ASSERT_EQ(p.size(), 700u);
  // Whole texts decide beyond the 4-byte key part: "1000-105" before "1000-112" before "1000-14".
  EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 3), (std::vector<int>{105, 112, 119}));
}

TEST(SortedIndex, MissingBytesReadAsBlanks) {
  const FIELDTABLE ft = table({{"A", TYPE_C, 3, 3}});
  MemFileSystem fs;
  // The third record is only "CC"; the rest of its bytes read as blanks.
  fs.put("/d.DTA", record(ft, {"BBB"}) + record(ft, {"AAA"}) + "CC");
  const std::string index = index_of(fs, ft, 3, {1, true});
  EXPECT_EQ(pointers(index, ft), (std::vector<int>{2, 1, 3}));
  // Entries are 3 key bytes plus a 2-byte pointer, so offset 10 is the third entry, record 3, with
  // its key padded with a blank.
  EXPECT_EQ(index.substr(10, 3), "CC ");
}

TEST(SortedIndex, ReadFailureCarriesItsNumber) {
  const FIELDTABLE ft = table({{"A", TYPE_C, 3, 3}});
  MemFileSystem mem;
  mem.put("/d.DTA", record(ft, {"AAA"}));
  FaultyFiles fs(mem);
  auto f = fs.open("/d.DTA", OpenMode::Read);
  // The read error is rethrown with OP_RECORD_READ in place of the read's own operation, but it
  // keeps its number.
  fs.fail_matching(OP_READ, "", ERR_DEVICE_IO);
  try {
    sorted_index(*f, ft, 1, '~', {1, true});
    FAIL() << "the read was to fail";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DEVICE_IO);
    EXPECT_EQ(e.operation(), OP_RECORD_READ);
  }
}

}  // namespace
}  // namespace tc
