// An index rebuilt after the definition changed: entries of the new length, built from the new
// fields, that TC-MAIN then reads with the new table.
#include <gtest/gtest.h>

#include "common/datafile.h"
#include "sort/reindex.h"
#include "sort/sort_test_db.h"

namespace tc {
namespace {

using namespace std::string_literals;
using sorttest::record;
using sorttest::table;

class RedefinedTest : public ::testing::TestWithParam<int16_t> {
 protected:
  // ADDRESS as TC-DEF leaves it: NAME lengthened to 12 and indexed on 6, CITY added, the records
  // converted, the .SRT line asking for a rebuild, and the index still of the old table
  // (NAME 10 indexed on 4: 6-byte entries).
  RedefinedTest() {
    const FIELDTABLE ft = table({{"NAME", TYPE_C, 12, 6}, {"CITY", TYPE_C, 8, 3}}, GetParam());
    mem.mkdirs("/data");
    write_header(mem, "/data/ADDRESS.HDR", ft);
    mem.put("/data/ADDRESS.DTA", record(ft, {"smithson", "zurich"}) +
                                     record(ft, {"adams", "Rome"}) + record(ft, {"Jones", "oslo"}) +
                                     record(ft, {"~old", "x"}) + "\\" + std::string(20, ' ') +
                                     "\r");
    mem.put("/data/ADDRESS.IDX",
            "SMIT\x01\x00"s + "ADAM\x02\x00"s + "JONE\x03\x00"s + "~OLD\x04\x00"s);
    mem.put("/data/ADDRESS.SRT", "-2,0\r\n");
    h.DRIVES = {"C=/data"};
    h.CURDRIVE = "C";
    h.DATAPATH = "C:";
    h.DBNAME = "ADDRESS";
    h.DBOPEN = true;
    h.DELMARK = '~';
    h.REINDEX = true;
    h.RECCOUNT = 4;
    h.LASTSORTFIELD = SORT_REBUILD;
    rebuild_file_names(h);
    // TC-MAIN read the new header again before it started the sorter.
    EXPECT_TRUE(read_header(mem, "/data/ADDRESS.HDR", h.FT));
  }

  std::string pointer(int n) { return encode_pointer(static_cast<float>(n), GetParam()); }

  MemFileSystem mem;
  HANDOVER h;
};

TEST_P(RedefinedTest, EntriesHaveTheNewLayout) {
  reindex(mem, h, {1, true});
  EXPECT_EQ(h.FT.IDXENTRYLEN, 9 + GetParam());
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), "ADAMS ROM"s + pointer(2) + "JONES OSL"s + pointer(3) +
                                              "SMITHSZUR"s + pointer(1) + "~OLD  X  "s +
                                              pointer(-4));
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "1,1\r\n");
  EXPECT_FALSE(h.REINDEX);
  EXPECT_EQ(h.RECCOUNT, 4);
}

TEST_P(RedefinedTest, SortedOnAFieldTheOldTableDidNotHave) {
  reindex(mem, h, {2, false});
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), "SMITHSZUR"s + pointer(1) + "ADAMS ROM"s + pointer(2) +
                                              "JONES OSL"s + pointer(3) + "~OLD  X  "s +
                                              pointer(-4));
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "2,0\r\n");
}

// What TC-MAIN finds when the sorter hands the database back.
TEST_P(RedefinedTest, MainProgramReadsTheRebuiltIndexWithTheNewTable) {
  reindex(mem, h, {1, true});
  HANDOVER back = h;
  DataFile dta(mem, back.FT, "/data/ADDRESS.DTA");
  IndexFile idx(mem, back.FT, "/data/ADDRESS.IDX");
  EXPECT_FALSE(check_index_on_open(dta, idx, mem, "/data/ADDRESS.SRT", back));
  EXPECT_EQ(back.RECCOUNT, 4);
  EXPECT_EQ(back.LASTSORTFIELD, 1);
  EXPECT_EQ(idx.entry_length(), back.FT.IDXENTRYLEN);
  const IndexEntry first = idx.read_entry(1);
  EXPECT_EQ(first.record(), 2);
  EXPECT_EQ(std::string(key_part_of(back.FT, first.key, 2)), "ROM");
  EXPECT_EQ(idx.find_entry(1, back.RECCOUNT), 3);
  EXPECT_TRUE(idx.read_entry(4).deleted());
}

INSTANTIATE_TEST_SUITE_P(PointerSizes, RedefinedTest,
                         ::testing::Values(SMALLPTRSIZE, LARGEPTRSIZE));

}  // namespace
}  // namespace tc
