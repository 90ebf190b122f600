// Sorting on disk: the hand-over after it, stale indexes rebuilt, old files kept on every failure.
#include "sort/reindex.h"

#include <gtest/gtest.h>

#include "common/datafile.h"
#include "common/handover_io.h"
#include "sort/sort_test_db.h"

namespace tc {
namespace {

using sorttest::demo_file;
using sorttest::pointers;

// Field number of the age in the demo table; the tests also read it through dta.field(AGE).
constexpr int AGE = 9;

class ReindexTest : public ::testing::Test {
 protected:
  // The demo database lives under /data in mem; h is its hand-over.
  ReindexTest() : h(sorttest::demo_in(mem)) {}

  // No file is left beside the database but its own.
  void expect_no_leftovers() {
    // Temporary files carry ".tc-new" in their names; any such file left over means a failure path
    // did not clean up.
    for (const DirEntry& e : mem.list("/data"))
      EXPECT_EQ(e.name.find(".tc-new"), std::string::npos) << e.name;
  }

  MemFileSystem mem;
  HANDOVER h;
};

TEST_F(ReindexTest, SortsAndHandsOverTheNewState) {
  // A stale REINDEX and a wrong count go in; reindex counts the data file itself and hands back
  // 40.
  h.REINDEX = true;
  h.RECCOUNT = 3;
  reindex(mem, h, {AGE, false});
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "9,0\r\n");
  EXPECT_FALSE(h.REINDEX);
  EXPECT_EQ(h.RECCOUNT, 40);
  EXPECT_EQ(h.LASTSORTFIELD, AGE);
  EXPECT_EQ(h.LASTSORTDIR, 0);

  const std::string index = mem.get("/data/ADDRESS.IDX");
  ASSERT_EQ(index.size(), 40u * static_cast<size_t>(h.FT.IDXENTRYLEN));
  DataFile dta(mem, h.FT, "/data/ADDRESS.DTA");
  dta.open_data_file();
  // A start above any age; the descending sort must never let an age rise.
  int previous = 1000;
  for (int p : pointers(index, h.FT)) {
    // Every pointer is expected to be positive, since the demo data has no deleted record.
    ASSERT_GT(p, 0);
    dta.read_record(p);
    const int age = std::stoi(dta.field(AGE));
    EXPECT_LE(age, previous) << "record " << p;
    previous = age;
  }
  expect_no_leftovers();
}

TEST_F(ReindexTest, RebuildsAnIndexLeftStaleByADefinitionChange) {
  // The old index has entries of another length and more of them than there are records.
  mem.put("/data/ADDRESS.IDX", std::string(57 * 23, '#'));
  // "-2,0" is the line asking for a rebuild; after the sort it must be replaced by "1,1".
  mem.put("/data/ADDRESS.SRT", "-2,0\r\n");
  h.REINDEX = true;
  reindex(mem, h, {1, true});
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), demo_file(".IDX"));
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "1,1\r\n");
  EXPECT_FALSE(h.REINDEX);
}

TEST_F(ReindexTest, SwitchToALargeIndexRewritesEveryPointer) {
  h.FT.IDXPTRSIZE = LARGEPTRSIZE;
  derive_field_values(h.FT);
  reindex(mem, h, {1, true});
  const std::string index = mem.get("/data/ADDRESS.IDX");
  ASSERT_EQ(index.size(), 40u * static_cast<size_t>(h.FT.IDXENTRYLEN));
  FIELDTABLE small;
  ASSERT_TRUE(parse_header(demo_file(".HDR"), small));
  // The entries differ in width, yet their pointers must name the same records in the same order
  // as the SMALL demo index.
  EXPECT_EQ(pointers(index, h.FT), pointers(demo_file(".IDX"), small));
}

TEST_F(ReindexTest, IndexInItsOwnDirectory) {
  mem.mkdirs("/idx");
  // Drive D maps to /idx, so the index is written there while the .SRT line stays in /data;
  // reindex syncs both directories.
  h.DRIVES.push_back("D=/idx");
  h.IDXPATH = "D:";
  rebuild_file_names(h);
  reindex(mem, h, {1, true});
  EXPECT_EQ(mem.get("/idx/ADDRESS.IDX"), demo_file(".IDX"));
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "1,1\r\n");
}

TEST_F(ReindexTest, RecordsBehindTheEndMarkerAreLeftOut) {
  std::string data = mem.get("/data/ADDRESS.DTA");
  const size_t reclen = static_cast<size_t>(h.FT.RECLEN);
  data.resize(10 * reclen);
  // An end marker record, then a stale copy of record 1; the count stops at the marker, so the
  // stale record gets no entry.
  data += "\\" + std::string(reclen - 1, ' ') + data.substr(0, reclen);  // marker, stale record
  mem.put("/data/ADDRESS.DTA", data);
  reindex(mem, h, {1, true});
  EXPECT_EQ(h.RECCOUNT, 10);
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX").size(), 10u * static_cast<size_t>(h.FT.IDXENTRYLEN));
}

// A fault to inject: the operation, a part of the file name to match, and the error number to
// report.
struct Fault {
  const char* op;
  const char* name;
  int number;
};

class ReindexFaultTest : public ReindexTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(ReindexFaultTest, LeavesTheOldIndexAndSortStateUntouched) {
  const Fault& fault = GetParam();
  // With a rebuild line in place, neutralise_sort_state leaves it, so even a failed index replace
  // must leave both old files and h as they were.
  mem.put("/data/ADDRESS.SRT", "-2,0\r\n");
  const std::string old_index = std::string(40 * 19, 'x');
  mem.put("/data/ADDRESS.IDX", old_index);
  h.REINDEX = true;
  h.RECCOUNT = 39;
  const HANDOVER before = h;
  FaultyFiles fs(mem);
  fs.fail_matching(fault.op, fault.name, fault.number);
  try {
    reindex(fs, h, {1, true});
    FAIL() << "the " << fault.op << " was to fail";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), fault.number);
  }
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), old_index);
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "-2,0\r\n");
  EXPECT_EQ(serialize_handover(h), serialize_handover(before));
  expect_no_leftovers();
}

INSTANTIATE_TEST_SUITE_P(Faults, ReindexFaultTest,
                         ::testing::Values(Fault{OP_APPEND, "ADDRESS.IDX", ERR_DISK_FULL},
                                           Fault{OP_SYNC, "ADDRESS.IDX", ERR_DEVICE_IO},
                                           Fault{OP_OPEN, "IDX.tc-new", ERR_PERMISSION},
                                           Fault{OP_REPLACE, "ADDRESS.IDX", ERR_PATH_ACCESS},
                                           Fault{OP_APPEND, "ADDRESS.SRT", ERR_DISK_FULL},
                                           Fault{OP_READ, "ADDRESS.DTA", ERR_MEDIA},
                                           Fault{OP_OPEN, "ADDRESS.DTA", ERR_DISK_NOT_READY}));

TEST_F(ReindexTest, AFullDiskKeepsTheOldFiles) {
  const std::string old_index = mem.get("/data/ADDRESS.IDX");
  mem.put("/data/ADDRESS.SRT", "3,0\r\n");
  // With only 100 free bytes, writing the index temp file fails before the old .SRT is touched.
  mem.set_free_bytes(100);
  EXPECT_THROW(
      {
        try {
          reindex(mem, h, {1, false});
        } catch (const TcError& e) {
          EXPECT_EQ(e.number(), ERR_DISK_FULL);
          throw;
        }
      },
      TcError);
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), old_index);
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "3,0\r\n");
  expect_no_leftovers();
}

TEST_F(ReindexTest, ASortStateThatCannotBeReplacedIsRemoved) {
  mem.put("/data/ADDRESS.SRT", "9,1\r\n");
  mem.put("/data/ADDRESS.IDX", "stale");
  FaultyFiles fs(mem);
  // Failing the rename of the new .SRT line happens after the index is already replaced, so
  // reindex removes the old line, which would be false of the new index.
  fs.fail_matching(OP_REPLACE, "SRT.tc-new", ERR_PATH_ACCESS);
  EXPECT_THROW(reindex(fs, h, {1, true}), TcError);
  // The index is new; no line claims it is sorted by AGE any more.
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), demo_file(".IDX"));
  EXPECT_FALSE(mem.exists("/data/ADDRESS.SRT"));
  expect_no_leftovers();
}

// The old files of a sort that is cut short at each of its file operations in turn.
struct CutCase {
  const char* name;
  const char* old_state;  // the .SRT line before the sort
  bool rebuild;           // true: the old index is stale (a definition changed)
};

class ReindexCutTest : public ReindexTest, public ::testing::WithParamInterface<CutCase> {};

// Whether a power cut (the nth operation and all after it fail) or a single failure at every
// operation leaves a .SRT that is true of the index beside it.
TEST_P(ReindexCutTest, TheSortStateAgreesWithTheIndexAtEveryCut) {
  // Each case runs with growing n until a run finishes untouched; each n is tried both as a cut
  // (all later operations fail) and as one lone failure.
  const CutCase& c = GetParam();
  const std::string new_index = demo_file(".IDX");
  std::string old_index;
  if (c.rebuild) {
    old_index = std::string(57 * 23, '#');
  } else {
    HANDOVER other = h;
    // In the sorted case, the old index comes from a real descending sort on AGE, so "9,0" is true
    // of it.
    reindex(mem, other, {AGE, false});
    old_index = mem.get("/data/ADDRESS.IDX");
  }
  ASSERT_NE(old_index, new_index);
  const std::string new_state = "1,1\r\n";
  bool finished = false;
  for (int n = 1; !finished; ++n) {
    for (const bool power_cut : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (power_cut ? ": cut at " : ": failure at ") +
                   std::to_string(n));
      // Both files are reset before each run so that every cut starts from the same old state.
      mem.put("/data/ADDRESS.IDX", old_index);
      mem.put("/data/ADDRESS.SRT", c.old_state);
      HANDOVER run = h;
      FaultyFiles fs(mem);
      if (power_cut)
        fs.fail_from(n, ERR_DEVICE_IO);
      else
        fs.fail_nth(n, ERR_DEVICE_IO);
      try {
        reindex(fs, run, {1, true});
        finished = true;
      } catch (const TcError&) {
      }
      const std::string index = mem.get("/data/ADDRESS.IDX");
      // A missing .SRT reads as an empty line, meaning never sorted.
      const std::string state = mem.exists("/data/ADDRESS.SRT") ? mem.get("/data/ADDRESS.SRT") : "";
      if (index == old_index) {
        // The old index: its own line, or none (never sorted) unless it must be rebuilt.
        if (c.rebuild) {
          EXPECT_EQ(state, c.old_state);
        } else {
          // neutralise_sort_state may already have removed the old line before the cut, which
          // leaves the old index unsorted but still correct.
          EXPECT_TRUE(state == c.old_state || state.empty()) << state;
        }
      } else {
        ASSERT_EQ(index, new_index);
        // The new index: never the old order; a rebuild asked for earlier may stay.
        EXPECT_TRUE(state == new_state || state.empty() || (c.rebuild && state == c.old_state))
            << state;
      }
      if (finished) {
        EXPECT_EQ(state, new_state);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cuts, ReindexCutTest,
                         ::testing::Values(CutCase{"sorted", "9,0\r\n", false},
                                           CutCase{"stale", "-2,0\r\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReindexTest, ClearsWhatAKilledSortLeft) {
  // Files named as a killed sort's temporaries; remove_temps clears them before any work starts.
  mem.put("/data/ADDRESS.IDX.tc-new-Killed", "half an index");
  mem.put("/data/ADDRESS.SRT.tc-new-Killed", "9,");
  reindex(mem, h, {1, true});
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), demo_file(".IDX"));
  expect_no_leftovers();
}

TEST_F(ReindexTest, DatabasePathsThroughTheDriveTable) {
  const DatabasePaths p = database_paths(mem, h);
  EXPECT_EQ(p.data, "/data/ADDRESS.DTA");
  EXPECT_EQ(p.index, "/data/ADDRESS.IDX");
  EXPECT_EQ(p.sort_state, "/data/ADDRESS.SRT");
  // Drive Q is absent from the drive table, so resolving DTAFILE fails with ERR_DISK_NOT_READY.
  h.DATAPATH = "Q:";
  rebuild_file_names(h);
  try {
    database_paths(mem, h);
    FAIL() << "drive Q: is not mapped";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DISK_NOT_READY);
  }
}

}  // namespace
}  // namespace tc
