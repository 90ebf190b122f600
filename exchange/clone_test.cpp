/*
 * Tests clone_database and clone_name_problem against SHOP, a small in-memory database that the
 * Shop fixture builds with six records, one of them deleted, and either a NAME index with a sort
 * file or an index in record order. Each test builds a fresh Shop and runs clone through the
 * FaultyFiles wrapper, so its operations are logged and can be made to fail. It then compares the
 * new files byte for byte with the source, or with data and index built from the same records. The
 * fixture writes straight into MemFileSystem, so setup is never faulted. The last test builds a
 * large database by hand to check renumbering and progress at scale.
 */
#include "exchange/clone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "common/session_lock.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_handover.h"
#include "tests/fakes/test_records.h"

namespace tc {
namespace {

// These are the six extensions a SHOP database can have. Tests walk them to compare files, and use
// their count to show that nothing else was added beside them.
const char* const kExts[] = {".HDR", ".DTA", ".IDX", ".SRT", ".KEY", ".QLB"};

// SHOP, sorted on NAME; AARON was added after the sort, so its entry is last. Record 3 is
// deleted with the database's own mark.
struct Shop {
  MemFileSystem mem;
  // fs wraps mem and is declared after it, so mem exists before fs is built. Setup writes to mem
  // directly, which keeps those writes out of fs's faults.
  FaultyFiles fs{mem};
  HANDOVER h;
  std::vector<std::string> recs;
  // Opened on the source files. Clone reads records and index entries through these objects rather
  // than through the paths.
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;

  explicit Shop(bool sorted = true) {
    set_test_constants(h);
    h.NAMECHARS = "_-$";
    h.DELMARK = '*';
    h.DRIVES = {"C=/data"};
    h.DATAPATH = "C:\\";
    h.DBNAME = "SHOP";
    rebuild_file_names(h);
    h.FT =
        make_field_table({{"NAME", TYPE_C, 8, 8}, {"CITY", TYPE_C, 6, 6}, {"QTY", TYPE_N, 4, 4}});
    // The records are in record order. Record 3 carries the DELMARK at the start of its name
    // field, which is what marks it deleted.
    recs = {rec({"DELTA", "ROME", "   3"}), rec({"ALPHA", "OSLO", "   1"}),
            rec({"*ECHO", "ROME", "   5"}), rec({"CHARLIE", "ROME", "   2"}),
            rec({"BRAVO", "OSLO", "   7"}), rec({"AARON", "ROME", "   9"})};
    std::string data;
    for (const auto& r : recs) data += r;
    // A data file is its records followed by the end marker. The selected-record tests expect new
    // data files of the same shape.
    mem.put("/data/SHOP.DTA", data + end_marker(h.FT));
    mem.put("/data/SHOP.HDR", format_header(h.FT));
    mem.put("/data/SHOP.KEY", "macro keys\r\n");
    mem.put("/data/SHOP.QLB", "quick labels\r\n");
    if (sorted) {
      // In NAME order the entries are ALPHA(2), BRAVO(5), CHARLIE(4), DELTA(1), then ECHO(3),
      // whose pointer is negative because the record is deleted.
      mem.put("/data/SHOP.IDX", index({{2, 2}, {5, 5}, {4, 4}, {1, 1}, {3, -3}, {6, 6}}));
      // The sort file and LASTSORTFIELD show an index last sorted on field 1. The unsorted Shop
      // has neither, and its clones must produce no SRT.
      mem.put("/data/SHOP.SRT", "1,1\r\n");
      h.LASTSORTFIELD = 1;
    } else {
      mem.put("/data/SHOP.IDX", index({{1, 1}, {2, 2}, {3, -3}, {4, 4}, {5, 5}, {6, 6}}));
    }
    // RECCOUNT counts the deleted record too, so 7 is the first record number past the end.
    h.RECCOUNT = 6;
    dta = std::make_unique<DataFile>(fs, h.FT, "/data/SHOP.DTA");
    idx = std::make_unique<IndexFile>(fs, h.FT, "/data/SHOP.IDX");
    dta->open_data_file();
    idx->open_index_file();
  }

  std::string rec(const std::vector<std::string>& fields) const {
    return record_bytes(h.FT, fields);
  }
  // Entries of {source record, pointer}.
  std::string index(const std::vector<std::pair<int, int>>& entries) const {
    std::string out;
    for (const auto& [r, p] : entries)
      out += build_key(h.FT, recs[static_cast<size_t>(r - 1)]) + encode_pointer(p, 2);
    return out;
  }
  CloneResult clone(const CloneRequest& req, const CloneProgress& progress = {}) {
    return clone_database(fs, h, *dta, *idx, req, progress);
  }
  // Every file of the new database in dir whose name starts with its name.
  std::vector<std::string> files_of(const std::string& name, const std::string& dir = "/data") {
    std::vector<std::string> out;
    for (const DirEntry& e : mem.list(dir))
      if (e.name.rfind(name + ".", 0) == 0) out.push_back(e.name);
    return out;
  }
};

// Every request names "new" in /data. The tests expect the result to carry the name upper-cased as
// NEW.
CloneRequest request(CloneCopy copy, const std::string& criteria = {}, int64_t recno = 0) {
  CloneRequest s;
  s.name = "new";
  s.dir = "/data";
  s.copy = copy;
  s.criteria = criteria;
  s.recno = recno;
  return s;
}

TEST(CloneName, Rules) {
  Shop db;
  // The lower-case file shows that clashes are found regardless of case. The file in /idx clashes
  // only when that directory is the one given for the index.
  db.mem.put("/data/bak.qlb", "");
  db.mem.put("/idx/LOST.IDX", "");
  const struct {
    const char* typed;
    const char* index_dir;
    const char* problem;  // found in the message, or "" when the name is fine
  } cases[] = {
      {"new", "", ""},
      {"Ok_1-$  ", "", ""},
      {"ABCDEFGH", "", ""},
      {"ABCDEFGHI", "", "at most 8"},
      {"", "", "needed"},
      {"   ", "", "needed"},
      {"A B", "", "\" \""},
      {"X.Y", "", "\".\""},
      {"shop", "", "already exists"},
      {"BAK", "", "bak.qlb already exists"},
      {"LOST", "/idx", "LOST.IDX already exists"},
      {"LOST", "", ""},
  };
  for (const auto& c : cases) {
    const auto why = clone_name_problem(db.fs, db.h, c.typed, "/data", c.index_dir);
    if (*c.problem == '\0') {
      // gtest builds the streamed message only when the expectation fails, that is when why holds
      // a value, so *why is not read when it is empty.
      EXPECT_FALSE(why) << c.typed << ": " << *why;
    } else {
      ASSERT_TRUE(why) << c.typed;
      EXPECT_NE(why->find(c.problem), std::string::npos) << c.typed << ": " << *why;
    }
  }
  EXPECT_EQ(clone_name("Ok_1-$  "), "OK_1-$");
}

TEST(Clone, AllRecordsCopiesEveryFileAsItIs) {
  Shop db;
  const CloneResult r = db.clone(request(CloneCopy::AllRecords));
  ASSERT_TRUE(r.done) << r.problem;
  EXPECT_EQ(r.name, "NEW");
  EXPECT_EQ(r.records, 6);
  for (const char* ext : kExts)
    EXPECT_EQ(db.mem.get(std::string("/data/NEW") + ext),
              db.mem.get(std::string("/data/SHOP") + ext))
        << ext;
  // Equal contents alone would not catch an extra file; this count shows that NEW has exactly the
  // six.
  EXPECT_EQ(db.files_of("NEW").size(), std::size(kExts));
}

// Each file is on the disk before its name is, and the header's name comes last.
TEST(Clone, SyncedBeforeRenamedHeaderLast) {
  Shop db;
  // Opening dta and idx went through fs as well, so only log entries after this point belong to
  // the clone.
  const size_t from = db.fs.log.size();
  ASSERT_TRUE(db.clone(request(CloneCopy::Selected, "CITY = ROME")).done);
  const std::vector<std::string> log(db.fs.log.begin() + static_cast<std::ptrdiff_t>(from),
                                     db.fs.log.end());
  std::vector<std::string> renamed;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("rename ", 0) != 0) continue;
    // An entry reads "rename <temp> -> <final>". The temp name starts after the seven characters
    // of "rename " and ends at the arrow, and the final name follows the four characters of " ->
    // ".
    const std::string temp = log[i].substr(7, log[i].find(" -> ") - 7);
    renamed.push_back(log[i].substr(log[i].find(" -> ") + 4));
    // A "sync" of the temp file must appear somewhere before its rename.
    EXPECT_NE(std::find(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(i), "sync " + temp),
              log.begin() + static_cast<std::ptrdiff_t>(i))
        << temp;
  }
  ASSERT_FALSE(renamed.empty());
  EXPECT_EQ(renamed.back(), "/data/NEW.HDR");
  // The directory sync comes after the last rename, so it is the final operation of the run.
  EXPECT_EQ(log.back(), "sync_dir /data");
}

TEST(Clone, AllRecordsWithoutMacroKeysOrQuickLabels) {
  Shop db;
  db.mem.remove("/data/SHOP.KEY");
  db.mem.remove("/data/SHOP.QLB");
  ASSERT_TRUE(db.clone(request(CloneCopy::AllRecords)).done);
  // Without KEY and QLB only four files are made. The expected list is in name order, which is the
  // order the listing must give.
  EXPECT_EQ(db.files_of("NEW"),
            (std::vector<std::string>{"NEW.DTA", "NEW.HDR", "NEW.IDX", "NEW.SRT"}));
}

TEST(Clone, AllRecordsRebuildAnIndexThatMustBeRebuilt) {
  for (const bool sorted : {true, false}) {
    Shop db(sorted);
    db.h.REINDEX = true;
    // The stale index has the real index's length but is all 'x', so a clone that copied it
    // instead of rebuilding it would show at once.
    const std::string stale = std::string(db.mem.get("/data/SHOP.IDX").size(), 'x');
    db.mem.put("/data/SHOP.IDX", stale);
    ASSERT_TRUE(db.clone(request(CloneCopy::AllRecords)).done) << sorted;
    EXPECT_EQ(db.mem.get("/data/NEW.DTA"), db.mem.get("/data/SHOP.DTA"));
    if (sorted) {
      EXPECT_EQ(db.mem.get("/data/NEW.IDX"),
                db.index({{6, 6}, {2, 2}, {5, 5}, {4, 4}, {1, 1}, {3, -3}}));
      EXPECT_EQ(db.mem.get("/data/NEW.SRT"), "1,1\r\n");
    } else {
      EXPECT_EQ(db.mem.get("/data/NEW.IDX"),
                db.index({{1, 1}, {2, 2}, {3, -3}, {4, 4}, {5, 5}, {6, 6}}));
      EXPECT_FALSE(db.mem.exists("/data/NEW.SRT"));
    }
  }
}

// The chosen records in index order, numbered anew; the index sorted as the source was last
// sorted (AARON first though its entry came last), or in record order when it never was.
TEST(Clone, SelectedRecordsOnlyWithTheirOwnIndex) {
  const struct {
    bool sorted;
    const char* criteria;
    std::vector<int> taken;                  // source records, in the new order
    std::vector<std::pair<int, int>> index;  // {source record, new number}
  } cases[] = {
      {true, "CITY = ROME", {4, 1, 6}, {{6, 3}, {4, 1}, {1, 2}}},
      {true, "all", {2, 5, 4, 1, 6}, {{6, 5}, {2, 1}, {5, 2}, {4, 3}, {1, 4}}},
      {false, "CITY = ROME", {1, 4, 6}, {{1, 1}, {4, 2}, {6, 3}}},
      {false, "", {1, 2, 4, 5, 6}, {{1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}}},
  };
  for (const auto& c : cases) {
    Shop db(c.sorted);
    const CloneResult r = db.clone(request(CloneCopy::Selected, c.criteria));
    ASSERT_TRUE(r.done) << c.criteria << ": " << r.problem;
    EXPECT_EQ(r.records, static_cast<int64_t>(c.taken.size()));
    std::string data;
    for (int t : c.taken) data += db.recs[static_cast<size_t>(t - 1)];
    EXPECT_EQ(db.mem.get("/data/NEW.DTA"), data + end_marker(db.h.FT)) << c.criteria;
    EXPECT_EQ(db.mem.get("/data/NEW.IDX"), db.index(c.index)) << c.criteria;
    EXPECT_EQ(db.mem.exists("/data/NEW.SRT"), c.sorted);
    if (c.sorted) {
      EXPECT_EQ(db.mem.get("/data/NEW.SRT"), "1,1\r\n");
    }
    // The definition files are copied unchanged whichever records are chosen.
    for (const char* ext : {".HDR", ".KEY", ".QLB"})
      EXPECT_EQ(db.mem.get(std::string("/data/NEW") + ext),
                db.mem.get(std::string("/data/SHOP") + ext));
  }
}

TEST(Clone, OneRecordByNumber) {
  Shop db;
  // Record number 4 with no criteria takes CHARLIE alone, which becomes record 1 of the new
  // database.
  const CloneResult r = db.clone(request(CloneCopy::Selected, "", 4));
  ASSERT_TRUE(r.done) << r.problem;
  EXPECT_EQ(db.mem.get("/data/NEW.DTA"), db.recs[3] + end_marker(db.h.FT));
  EXPECT_EQ(db.mem.get("/data/NEW.IDX"), db.index({{4, 1}}));
}

TEST(Clone, RefusedBeforeAnythingIsWritten) {
  const struct {
    CloneRequest req;
    const char* problem;
    bool held = false;  // another session has the new name
  } cases[] = {
      {request(CloneCopy::AllRecords), "another session", true},
      {request(CloneCopy::Selected, "", 3), "deleted"},
      {request(CloneCopy::Selected, "", 7), "no record 7"},
      {request(CloneCopy::Selected, "CITY"), "unclear"},
      // Judged on no record at all: the walk ends and the files begun go.
      {request(CloneCopy::Selected, "IF NAME = DELTA THEN 1 ELSE CITY = ROME"), ""},
      {[] {
         CloneRequest s = request(CloneCopy::AllRecords);
         s.name = "Shop";
         return s;
       }(),
       "already exists"},
  };
  for (const auto& c : cases) {
    Shop db;
    // Holding the lock of the new header's name as another session would must make clone refuse
    // before it writes anything.
    if (c.held) db.mem.hold_elsewhere(lock_path("/data/NEW.HDR"));
    const CloneResult r = db.clone(c.req);
    EXPECT_FALSE(r.done);
    EXPECT_FALSE(r.cancelled);
    EXPECT_FALSE(r.problem.empty()) << c.req.criteria;
    // An empty expected text matches any message, so for that case only the non-empty problem is
    // checked.
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    EXPECT_TRUE(db.files_of("NEW").empty());
    // /data still holds just SHOP's six files, so no temp or lock file stays behind either.
    EXPECT_EQ(db.mem.list("/data").size(), std::size(kExts));
  }
}

TEST(Clone, DefinitionOnly) {
  Shop db;
  const CloneResult r = db.clone(request(CloneCopy::DefinitionOnly));
  ASSERT_TRUE(r.done) << r.problem;
  EXPECT_EQ(r.records, 0);
  for (const char* ext : {".HDR", ".KEY", ".QLB"})
    EXPECT_EQ(db.mem.get(std::string("/data/NEW") + ext),
              db.mem.get(std::string("/data/SHOP") + ext));
  EXPECT_EQ(db.mem.get("/data/NEW.DTA"), "");
  EXPECT_EQ(db.mem.get("/data/NEW.IDX"), "");
  // With no records there is no index order to keep, so no sort file is written.
  EXPECT_FALSE(db.mem.exists("/data/NEW.SRT"));
}

TEST(Clone, ElsewhereWithTheIndexInItsOwnDirectory) {
  Shop db;
  db.mem.mkdirs("/backup");
  db.mem.mkdirs("/idx");
  CloneRequest s = request(CloneCopy::AllRecords);
  s.dir = "/backup";
  s.index_dir = "/idx";
  ASSERT_TRUE(db.clone(s).done);
  // The index goes to index_dir and every other file to dir; nothing of NEW lands in /data.
  EXPECT_EQ(db.mem.get("/idx/NEW.IDX"), db.mem.get("/data/SHOP.IDX"));
  EXPECT_EQ(db.mem.get("/backup/NEW.DTA"), db.mem.get("/data/SHOP.DTA"));
  EXPECT_FALSE(db.mem.exists("/backup/NEW.IDX"));
  EXPECT_TRUE(db.files_of("NEW").empty());
}

TEST(Clone, TooLittleSpaceIsRefusedFirst) {
  for (const CloneCopy copy : {CloneCopy::AllRecords, CloneCopy::DefinitionOnly}) {
    Shop db;
    // 100 free bytes are too few, so both kinds of clone are refused before any file is made. The
    // same Shop then clones with 10000, which shows the refusal left nothing in the way.
    db.mem.set_free_bytes(100);
    const CloneResult r = db.clone(request(copy));
    EXPECT_FALSE(r.done);
    EXPECT_NE(r.problem.find("Not enough space"), std::string::npos) << r.problem;
    EXPECT_GT(r.needed, r.available);
    EXPECT_TRUE(db.files_of("NEW").empty());
    db.mem.set_free_bytes(10000);
    EXPECT_TRUE(db.clone(request(copy)).done);
  }
}

TEST(Clone, StoppedByTheUserLeavesNothing) {
  for (const CloneCopy copy : {CloneCopy::AllRecords, CloneCopy::Selected}) {
    Shop db;
    // The progress callback answers false at its first call, which must stop the clone and leave
    // no file behind.
    const CloneResult r = db.clone(request(copy), [](int64_t, int64_t) { return false; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(db.files_of("NEW").empty());
  }
}

// A power cut at any operation leaves no NEW in the list, or the whole of it; a single failure
// leaves nothing of the name at all.
TEST(Clone, InterruptedAtEveryOperation) {
  const struct {
    CloneCopy copy;
    bool reindex;
  } cases[] = {{CloneCopy::AllRecords, false},
               {CloneCopy::AllRecords, true},
               {CloneCopy::Selected, false},
               {CloneCopy::DefinitionOnly, false}};
  for (const auto& c : cases) {
    Shop whole;
    whole.h.REINDEX = c.reindex;
    // A clean run first counts the operations a full clone makes, so that n below steps through
    // each one of them.
    const int before = whole.fs.operations();
    ASSERT_TRUE(whole.clone(request(c.copy, "CITY = ROME")).done);
    const int operations = whole.fs.operations() - before;
    for (const bool power_cut : {true, false}) {
      for (int n = 1; n <= operations; ++n) {
        Shop db;
        db.h.REINDEX = c.reindex;
        if (power_cut)
          db.fs.fail_from(n, ERR_DEVICE_IO);
        else
          db.fs.fail_nth(n, ERR_DEVICE_IO);
        try {
          // A failure may come back as a result or as a thrown TcError. Either way, only the files
          // left behind are judged.
          db.clone(request(c.copy, "CITY = ROME"));
        } catch (const TcError&) {
        }
        // The faults are cleared so that the checks below can read the files.
        db.fs.clear();
        const std::string at = std::to_string(static_cast<int>(c.copy)) + "/" +
                               std::to_string(c.reindex) + "/" + std::to_string(power_cut) +
                               " at " + std::to_string(n);
        // Because the header is renamed last, once NEW.HDR exists every NEW file must match the
        // clean run's, in both presence and contents.
        if (db.mem.exists("/data/NEW.HDR")) {
          for (const char* ext : kExts) {
            const std::string path = std::string("/data/NEW") + ext;
            ASSERT_EQ(db.mem.exists(path), whole.mem.exists(path)) << at << ext;
            if (db.mem.exists(path)) {
              EXPECT_EQ(db.mem.get(path), whole.mem.get(path)) << at << ext;
            }
          }
        } else if (!power_cut) {
          EXPECT_TRUE(db.files_of("NEW").empty()) << at;
        }
        // At every n, SHOP itself must be unchanged.
        for (const char* ext : kExts) {
          const std::string path = std::string("/data/SHOP") + ext;
          EXPECT_EQ(db.mem.get(path), whole.mem.get(path)) << at << ext;
        }
      }
    }
  }
}

// Megabytes of records, so that copies and walks cross their pieces and windows.
TEST(Clone, ManyRecordsCrossEveryPiece) {
  MemFileSystem mem;
  HANDOVER h;
  set_test_constants(h);
  h.DELMARK = '*';
  h.DRIVES = {"C=/data"};
  h.DATAPATH = "C:\\";
  h.DBNAME = "BIG";
  rebuild_file_names(h);
  h.FT = make_field_table(
      {{"NAME", TYPE_C, 250, 10}, {"A", TYPE_C, 250}, {"B", TYPE_C, 250}, {"C", TYPE_C, 250}});
  // Four 250-byte fields make 2500 records about 2.5 megabytes. Every seventh record, 357 in all,
  // is deleted, which leaves 2143.
  constexpr int kRecords = 2500;
  std::string data, index, live, live_index;
  for (int r = 1, kept = 0; r <= kRecords; ++r) {
    const bool gone = r % 7 == 0;
    const std::string rec =
        record_bytes(h.FT, {(gone ? "*" : "N") + std::to_string(r), std::to_string(r * 31)});
    data += rec;
    // Deleted records get negative pointers in the source index. Live ones are numbered 1, 2, 3
    // and on in live_index, as a selected clone renumbers them.
    index += build_key(h.FT, rec) + encode_pointer(static_cast<float>(gone ? -r : r), 2);
    if (gone) continue;
    live += rec;
    live_index += build_key(h.FT, rec) + encode_pointer(static_cast<float>(++kept), 2);
  }
  data += end_marker(h.FT);
  mem.put("/data/BIG.DTA", data);
  mem.put("/data/BIG.IDX", index);
  mem.put("/data/BIG.HDR", format_header(h.FT));
  h.RECCOUNT = kRecords;
  h.REINDEX = true;  // the copy of everything rebuilds the index in record order
  DataFile dta(mem, h.FT, "/data/BIG.DTA");
  IndexFile idx(mem, h.FT, "/data/BIG.IDX");
  dta.open_data_file();
  idx.open_index_file();

  int64_t last = 0;
  // Progress must never go back, must report the source RECCOUNT as its total and must reach it;
  // last keeps the latest done value.
  const auto progress = [&](int64_t done, int64_t total) {
    EXPECT_GE(done, last);
    EXPECT_EQ(total, kRecords);
    last = done;
    return true;
  };
  CloneRequest all = request(CloneCopy::AllRecords);
  ASSERT_TRUE(clone_database(mem, h, dta, idx, all, progress).done);
  EXPECT_EQ(last, kRecords);
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing both multi-megabyte
  // strings.
  EXPECT_TRUE(mem.get("/data/NEW.DTA") == data);
  // With no last sort field, the rebuilt index equals the source index in record order, deleted
  // entries included.
  EXPECT_TRUE(mem.get("/data/NEW.IDX") == index);

  last = 0;
  CloneRequest some = request(CloneCopy::Selected);
  // No criteria and no record number take every live record. The name LIVE keeps these files apart
  // from NEW's.
  some.name = "LIVE";
  const CloneResult r = clone_database(mem, h, dta, idx, some, progress);
  ASSERT_TRUE(r.done) << r.problem;
  EXPECT_EQ(last, kRecords);
  EXPECT_EQ(r.records, kRecords - kRecords / 7);
  EXPECT_TRUE(mem.get("/data/LIVE.DTA") == live + end_marker(h.FT));
  EXPECT_TRUE(mem.get("/data/LIVE.IDX") == live_index);
}

}  // namespace
}  // namespace tc
