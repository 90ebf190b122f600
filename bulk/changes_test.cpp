// Tests of search and replace and search and delete: the three ways of replacing on every field
// type, formula fields computed again, entries rebuilt, the bytes of the one record write, the
// browse's undelete, and the journal under a power cut and its undo.
#include "bulk/changes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "bulk/remove.h"
#include "bulk/replace.h"
#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_records.h"

namespace tc {
namespace {

const std::string DTA = "/db/SHOP.DTA";
const std::string IDX = "/db/SHOP.IDX";
const std::string UND = "/db/SHOP.UND";
// P lists the journal, data and index paths in the order UND, DTA, IDX; every run, undo and
// recovery in these tests is given the same P, so they all find one journal.
const ImportPaths P{UND, DTA, IDX};

// Field numbers start at 1 and follow shop_table's order, so NAME is 1 and FIRSTPRICE is 6, as
// find_field returns them.
enum Field { NAME = 1, PRICE, BORN, PHONE, DOUBLE, FIRSTPRICE };

// Six fields, each 8 wide: a character field, a number with 2 decimals, a date and a pattern field
// with their masks, and two formula fields: DOUBLE, which is PRICE * 2, and FIRSTPRICE, which is
// ADD ONLY.
FIELDTABLE shop_table() {
  return make_field_table({{"NAME", TYPE_C, 8, 4},
                           {"PRICE", TYPE_N, 8, 3, 2},
                           {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
                           {"PHONE", TYPE_U, 8, 0, 0, "   -    "},
                           {"DOUBLE", TYPE_F, 8, 0, 2, "PRICE * 2"},
                           {"FIRSTPRICE", TYPE_F, 8, 0, 2, "PRICE ADD ONLY"}});
}

class Changes : public ::testing::Test {
 protected:
  Changes() {
    h.FT = shop_table();
    // The tests look for this mark in the first byte of a deleted record.
    h.DELMARK = '~';
    h.SAVEINTERVAL = 2;
    // DOUBLE is stored as twice PRICE on every row, while record 1's FIRSTPRICE (1.00) differs
    // from its PRICE (1.50), so a run that wrongly recomputed the ADD ONLY field would show up.
    rows = {{"APPLE", "    1.50", "01-02-90", "555-1234", "    3.00", "    1.00"},
            {"pear", "   10.00", "03-04-91", "555-9999", "   20.00", "   10.00"},
            {"Plum", "    2.25", "05-06-92", "555-0000", "    4.50", "    2.00"}};
    put_before();
  }
  // Entries are written in record order with pointer n + 1, because records are numbered from 1;
  // so entry n points at record n until a test reorders the index.
  void put_before() {
    std::string data, idx;
    for (size_t n = 0; n < rows.size(); ++n) {
      const std::string r = record_bytes(h.FT, rows[n]);
      data += r;
      idx += build_key(h.FT, r) + encode_pointer(static_cast<float>(n + 1), 2);
    }
    mem.put(DTA, data + end_marker(h.FT));
    mem.put(IDX, idx);
    // Removing the journal means each case starts without one left by the case before it, and
    // undo_change finds only this case's run.
    if (mem.exists(UND)) mem.remove(UND);
    // These snapshots are what is_before compares against, byte for byte.
    before_dta = mem.get(DTA);
    before_idx = mem.get(IDX);
  }
  void open() {
    // open() goes through fs rather than mem, so faults armed on fs reach the files the run
    // writes. Each call makes new handles, which then see files replaced by mem.put.
    dta = std::make_unique<DataFile>(fs, h.FT, DTA);
    idx = std::make_unique<IndexFile>(fs, h.FT, IDX);
    dta->open_data_file();
    idx->open_index_file();
    dta->count_records(h);
  }
  ChangeCounts replace(ReplaceRequest r) {
    open();
    // The request is given the file's delete mark, so the Replacement judges records with the same
    // mark the data file uses.
    r.options.delmark = h.DELMARK;
    Replacement change(h, r, {});
    ChangeRun run(fs, h, *dta, *idx, P, r.criteria, {}, change);
    return run.run_all();
  }
  // Record n's field f as stored now.
  std::string field(int64_t n, int f) {
    // Checks read through mem directly and open read-only, so a fault still armed on fs cannot hit
    // them.
    DataFile d(mem, h.FT, DTA);
    d.open_data_file(OpenMode::Read);
    d.read_record(n);
    return d.field(f);
  }
  IndexEntry entry(int64_t e) {
    IndexFile i(mem, h.FT, IDX);
    i.open_index_file(OpenMode::Read);
    return i.read_entry(e);
  }
  bool is_before() { return mem.get(DTA) == before_dta && mem.get(IDX) == before_idx; }

  MemFileSystem mem;
  FaultyFiles fs{mem};
  HANDOVER h;
  std::vector<std::vector<std::string>> rows;
  std::string before_dta, before_idx;
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;
};

// The three ways on every field type a value can be given to: "" in want means refused.
TEST_F(Changes, EachWayOnEachTypeStoresWhatRecordEntryWouldOrRefuses) {
  // Every case runs on record 1, APPLE (PRICE 1.50, BORN 01-02-90). For example, Within "pp" to
  // "PPP" finds PP in APPLE and gives APPPLE, padded to 8. Within "E" to "EEEEEE" would give
  // APPLEEEEE... at 10 characters, so it is refused. PRICE TIMES 1000000 gives 1500000.00, also 10
  // characters, and is refused.
  const struct {
    const char* field;
    ReplaceHow how;
    const char* value;
    const char* with;
    const char* want;  // record 1's field after the run
  } cases[] = {
      {"NAME", ReplaceHow::Whole, "GRAPE", "", "GRAPE   "},
      {"1", ReplaceHow::Whole, "TOOLONGNAME", "", ""},
      {"name", ReplaceHow::Within, "pp", "PPP", "APPPLE  "},
      {"NAME", ReplaceHow::Within, "E", "EEEEEE", ""},  // too long
      {"NAME", ReplaceHow::Formula, "NAME + \"S\"", "", "APPLES  "},
      {"NAME", ReplaceHow::Formula, "NAME + \"-GREEN\"", "", ""},
      {"PRICE", ReplaceHow::Whole, "1,234.5", "", " 1234.50"},
      {"PRICE", ReplaceHow::Whole, "cheap", "", ""},
      {"PRICE", ReplaceHow::Whole, "123456789", "", ""},
      {"PRICE", ReplaceHow::Within, "1.", "7.", "    7.50"},
      {"PRICE", ReplaceHow::Within, ".", "x", ""},
      {"PRICE", ReplaceHow::Formula, "PRICE TIMES 1.1", "", "    1.65"},
      {"PRICE", ReplaceHow::Formula, "PRICE TIMES 1000000", "", ""},
      {"BORN", ReplaceHow::Whole, "12/31/99", "", "12-31-99"},
      {"BORN", ReplaceHow::Whole, "13/31/99", "", ""},
      {"BORN", ReplaceHow::Within, "90", "95", "01-02-95"},
      {"BORN", ReplaceHow::Formula, "\"02/03/1999\"", "", "02-03-99"},
      {"PHONE", ReplaceHow::Whole, "777-1234", "", "777-1234"},
      {"PHONE", ReplaceHow::Whole, "77-12345", "", ""},
      {"PHONE", ReplaceHow::Within, "1234", "4321", "555-4321"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    put_before();
    // The criteria select only record 1. The field is given by name, by number ("1") or in lower
    // case, and find_field must resolve each form to the same field.
    const ChangeCounts n = replace({"NAME = \"APPLE\"", c.field, c.how, c.value, c.with, {}});
    const int f = find_field(h.FT, c.field);
    ASSERT_GT(f, 0);
    EXPECT_EQ(n.matched, 1);
    if (std::string(c.want).empty()) {
      EXPECT_EQ(n.refused, 1);
      // A refused change must leave both files exactly as before.
      EXPECT_TRUE(is_before());
    } else {
      EXPECT_EQ(n.changed, 1);
      EXPECT_EQ(field(1, f), c.want);
      // Everything after record 1 (records 2 and 3 and the end marker) must be untouched.
      EXPECT_EQ(mem.get(DTA).substr(h.FT.RECLEN), before_dta.substr(h.FT.RECLEN));
    }
  }
}

TEST_F(Changes, ComputedFieldsAreRefusedAsTargetsAndRecomputedWithAddOnlyKept) {
  open();
  // The Replacement constructor refuses these before any run: formula fields given by name, "9"
  // (past the six fields) and an unknown name.
  for (const char* f : {"DOUBLE", "FIRSTPRICE", "9", "NOSUCH"})
    EXPECT_THROW(Replacement(h, {"", f, ReplaceHow::Whole, "1", "", {}}, {}), BulkFailure) << f;
  EXPECT_THROW(Replacement(h, {"", "NAME", ReplaceHow::Formula, "NAME +", "", {}}, {}),
               BulkFailure);
  // Every price becomes 5.00, so DOUBLE is recomputed to 10.00 on all three records.
  replace({"ALL", "PRICE", ReplaceHow::Whole, "5", "", {}});
  for (int64_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(field(n, PRICE), "    5.00");
    EXPECT_EQ(field(n, DOUBLE), "   10.00");
  }
  // Record 2's FIRSTPRICE stays 10.00 even though its PRICE is now 5.00.
  EXPECT_EQ(field(2, FIRSTPRICE), "   10.00");  // ADD ONLY: as it was added
}

TEST_F(Changes, TheEntryIsRebuiltAndTheBytesAreThoseOfTheRecordWrite) {
  // The same change through DataFile::save_record, for the bytes to compare.
  open();
  // The expected bytes: record 2 read, renamed, DOUBLE set as a save would compute it (10.00 * 2),
  // and saved together with entry 2 and the key built from the new record. Then put_before
  // restores the files for the run.
  dta->read_record(2);
  dta->set_field(NAME, "KIWI");
  dta->set_field(DOUBLE, "20.00");
  const EntryWrite e{2, build_key(h.FT, dta->record())};
  dta->save_record(2, h, *idx, &e);
  const std::string want_dta = mem.get(DTA), want_idx = mem.get(IDX);
  put_before();
  const ChangeCounts n = replace({"NAME = \"PEAR\"", "NAME", ReplaceHow::Whole, "KIWI", "", {}});
  EXPECT_EQ(n.changed, 1);
  EXPECT_EQ(mem.get(DTA), want_dta);
  EXPECT_EQ(mem.get(IDX), want_idx);
  // Entry 2's key now starts with the new name, which shows the key was rebuilt from the changed
  // record.
  EXPECT_EQ(entry(2).key.substr(0, 4), "KIWI");
}

// Records changed a few apart, walked through an index in another order than theirs: the same
// bytes as on an index in record order, the records between them untouched.
TEST_F(Changes, AnIndexInAnyOrderLeavesTheSameBytes) {
  rows.clear();
  for (int i = 1; i <= 9; ++i) {
    char price[16], twice[16];
    // %8.2f right-aligns the value to the stored width; for i = 4, PRICE is "    4.00" and DOUBLE
    // is "    8.00".
    std::snprintf(price, sizeof price, "%8.2f", i * 1.0);
    std::snprintf(twice, sizeof twice, "%8.2f", i * 2.0);
    rows.push_back({"N" + std::to_string(i), price, "01-02-90", "555-1234", twice, price});
  }
  // Records 1, 4, 5 and 8 match. Records 2–3 and 6–7 lie between them and 9 lies after them; all
  // of these must stay as they are.
  const ReplaceRequest r{"PRICE = 1 OR PRICE = 4 OR PRICE = 5 OR PRICE = 8",
                         "PRICE",
                         ReplaceHow::Formula,
                         "PRICE TIMES 2",
                         "",
                         {}};
  put_before();
  EXPECT_EQ(replace(r).changed, 4);
  const std::string want_dta = mem.get(DTA), want_idx = mem.get(IDX);
  // Record 8 doubles from 8.00 to 16.00, and DOUBLE is recomputed from the new price.
  EXPECT_EQ(field(8, PRICE), "   16.00");
  EXPECT_EQ(field(8, DOUBLE), "   32.00");
  EXPECT_EQ(field(7, PRICE), "    7.00");

  put_before();
  std::string reversed;
  // The second pass uses the same data file but reverses the index: entry 1 points at record 9.
  // before_idx is updated so that is_before and the undo compare against this index.
  for (size_t n = rows.size(); n >= 1; --n)
    reversed +=
        build_key(h.FT, record_bytes(h.FT, rows[n - 1])) + encode_pointer(static_cast<float>(n), 2);
  mem.put(IDX, reversed);
  before_idx = reversed;
  EXPECT_EQ(replace(r).changed, 4);
  EXPECT_EQ(mem.get(DTA), want_dta);
  // The same entries (PRICE is part of the key), in the reversed order.
  const size_t len = want_idx.size() / rows.size();
  std::string want_reversed;
  for (size_t n = rows.size(); n >= 1; --n) want_reversed += want_idx.substr((n - 1) * len, len);
  EXPECT_EQ(mem.get(IDX), want_reversed);
  // The undo must bring back the reversed index as well as the data.
  EXPECT_EQ(undo_change(fs, P), UndoResult::undone);
  EXPECT_TRUE(is_before());
}

TEST_F(Changes, CountFirstWritesNothingAndOneByOneWritesOnlyWhatIsConfirmed) {
  open();
  ReplaceRequest r{"PRICE > 2", "NAME", ReplaceHow::Whole, "X", "", {}};
  Replacement change(h, r, {});
  ChangeRun run(fs, h, *dta, *idx, P, r.criteria, {}, change);
  const ChangeCounts c = run.count();
  // PRICE > 2 matches pear (10.00) and Plum (2.25) but not APPLE (1.50).
  EXPECT_EQ(c.matched, 2);
  EXPECT_EQ(c.changed, 2);
  EXPECT_TRUE(is_before());
  // count() writes nothing to the files and creates no journal.
  EXPECT_FALSE(mem.exists(UND));

  EXPECT_EQ(run.begin(), 2);
  Change m;
  ASSERT_TRUE(run.next(m));
  // The first match is given without being applied; moving on with next() passes it over.
  EXPECT_EQ(m.record, 2);
  EXPECT_EQ(m.old_record, record_bytes(h.FT, rows[1]));
  EXPECT_EQ(m.new_record.substr(0, 8), "X       ");
  ASSERT_TRUE(run.next(m));  // record 2 left as it is (N)
  EXPECT_EQ(m.record, 3);
  run.apply();
  EXPECT_FALSE(run.next(m));
  const ChangeCounts done = run.finish();
  // finish counts only the applied change as changed; the one passed over is counted as skipped.
  EXPECT_EQ(done.changed, 1);
  EXPECT_EQ(done.skipped, 1);
  EXPECT_EQ(field(2, NAME), "pear    ");
  EXPECT_EQ(field(3, NAME), "X       ");
}

TEST_F(Changes, DeletedAsTheBrowseDeletesAndTheBrowseUndeleteBringsItBack) {
  open();
  Deletion del(h.DELMARK, true);
  ChangeRun run(fs, h, *dta, *idx, P, "NAME = \"PEAR\"", {}, del);
  EXPECT_EQ(run.run_all().changed, 1);
  const std::string after_dta = mem.get(DTA), after_idx = mem.get(IDX);

  // The browse's delete of the same record, from the same files.
  mem.put(DTA, before_dta);
  mem.put(IDX, before_idx);
  open();
  const IndexEntry ie = idx->read_entry(2);
  idx->write_entry(2, -2.0f, ie.key);
  dta->read_record(2);
  dta->delete_record(2, h.DELMARK);
  EXPECT_EQ(mem.get(DTA), after_dta);
  EXPECT_EQ(mem.get(IDX), after_idx);

  dta->read_record(2);
  // undelete_buffer only changes the buffer, nothing is saved; the buffer must equal pear's
  // original bytes.
  dta->undelete_buffer(h.DELMARK);
  EXPECT_EQ(dta->record(), record_bytes(h.FT, rows[1]));
  // A second run leaves deleted records alone.
  Deletion again(h.DELMARK, true);
  // Empty criteria mean every live record, so the deleted record is not matched and only 2 of the
  // 3 remain.
  EXPECT_EQ(ChangeRun(fs, h, *dta, *idx, P, "", {}, again).count().matched, 2);
}

TEST_F(Changes, UndoPutsBackEveryByteAndIsRefusedAfterALaterChange) {
  // The same run is tried twice: once undone straight away, and once with record 3 saved after it,
  // which must block the undo.
  for (const bool later : {false, true}) {
    put_before();
    replace({"ALL", "NAME", ReplaceHow::Within, "P", "b", {}});
    // Within replaces every match, so both Ps in APPLE become b.
    EXPECT_EQ(field(1, NAME), "AbbLE   ");
    if (later) {
      open();
      dta->read_record(3);
      dta->set_field(NAME, "LATER");
      dta->save_record(3, h, *idx);
      const std::string now_dta = mem.get(DTA);
      std::string why;
      // The later save makes the undo refuse with a reason and leave the data as the later save
      // left it.
      EXPECT_EQ(undo_change(fs, P, &why), UndoResult::changed_since);
      EXPECT_NE(why, "");
      EXPECT_EQ(mem.get(DTA), now_dta);
      continue;
    }
    // The journal belongs to a change, not an import, so undo_import refuses it. After a
    // successful undo, a second undo_change finds nothing to undo.
    EXPECT_EQ(undo_import(fs, P), UndoResult::refused);
    EXPECT_EQ(undo_change(fs, P), UndoResult::undone);
    EXPECT_TRUE(is_before());
    EXPECT_EQ(undo_change(fs, P), UndoResult::nothing);
  }
}

// Opened after a power cut at any file operation of a run, or of its undo, the database holds
// every record whole with its entry: as before the run, or as after it.
TEST_F(Changes, PowerCutAtEveryStepOpensBeforeOrAfter) {
  put_before();
  replace({"ALL", "PRICE", ReplaceHow::Formula, "PRICE TIMES 2", "", {}});
  // The end state comes from a run with no faults. Every faulty run must end in this state or the
  // starting one.
  const std::string after_dta = mem.get(DTA), after_idx = mem.get(IDX);
  const auto is_after = [&] { return mem.get(DTA) == after_dta && mem.get(IDX) == after_idx; };
  for (const bool undo : {false, true}) {
    // n counts up from the first file operation. The first n at which the run or undo completes
    // without throwing shows the cut has been tried at every operation before it; the assertion
    // bounds the loop at 1000.
    for (int n = 1;; ++n) {
      SCOPED_TRACE((undo ? "undo " : "run ") + std::to_string(n));
      put_before();
      // For the undo pass, a run with no faults comes first, so the undo has something to put
      // back.
      if (undo) replace({"ALL", "PRICE", ReplaceHow::Formula, "PRICE TIMES 2", "", {}});
      fs.fail_from(n, ERR_DEVICE_IO);
      bool done = true;
      try {
        if (undo)
          undo_change(fs, P);
        else
          replace({"ALL", "PRICE", ReplaceHow::Formula, "PRICE TIMES 2", "", {}});
      } catch (const TcError&) {
        done = false;
      }
      fs.clear();
      // Dropping the handles opened during the run is what a restart does before recovery.
      dta.reset();
      idx.reset();
      const Recovery r = recover_on_open(fs, P);
      EXPECT_NE(r, Recovery::refused);
      EXPECT_TRUE(is_before() || is_after());
      if (done) {
        // A run or undo that completed must end in exactly its own end state.
        EXPECT_TRUE(undo ? is_before() : is_after());
      }
      // One recovery finishes the job, so a second one finds nothing left to do.
      EXPECT_EQ(recover_on_open(fs, P), Recovery::none);
      for (const DirEntry& e : mem.list("/db"))
        EXPECT_EQ(e.name.find(".tc-new-"), std::string::npos);
      if (done) break;
      ASSERT_LT(n, 1000);
    }
  }
}

TEST_F(Changes, AnUnfinishedRunBlocksTheNext) {
  open();
  // A journal written by hand: it keeps record 1 and entry 1 and is committed but never completed,
  // which is what an interrupted run leaves behind.
  ChangeJournal j(fs, P, before_dta.size(), before_idx.size(), h.FT.RECLEN, h.FT.IDXENTRYLEN);
  j.keep(1, 1, before_dta.substr(0, h.FT.RECLEN), before_idx.substr(0, h.FT.IDXENTRYLEN));
  j.commit();
  try {
    replace({"ALL", "NAME", ReplaceHow::Whole, "X", "", {}});
    FAIL() << "changed over an unfinished journal";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_FILE_EXISTS);
  }
  // The refused run wrote nothing.
  EXPECT_TRUE(is_before());
}

// The duplicates list's D and U: the records named alone, deleted or not, each as the browse
// would leave it, and the undo brings every byte back.
TEST_F(Changes, RecordsNamedAloneAreDeletedAndUndeletedWithTheirEntries) {
  open();
  Deletion del(h.DELMARK, true);
  ChangeRun first(fs, h, *dta, *idx, P, "ALL", {}, del);
  // only() replaces the ALL criteria. The records may be given out of order, and record 2, which
  // is not named, is left alone.
  first.only({3, 1});
  EXPECT_EQ(first.run_all().changed, 2);
  EXPECT_EQ(field(1, NAME)[0], '~');
  EXPECT_EQ(field(2, NAME), "pear    ");
  EXPECT_EQ(field(3, NAME)[0], '~');
  // Entry 3 still points at record 3, so the negative pointer is the deleted record's.
  EXPECT_LT(entry(3).pointer, 0);

  // Reopening gives the undeletion handles that see the files as the first run left them.
  open();
  Undeletion undel(*dta, h.DELMARK);
  ChangeRun back(fs, h, *dta, *idx, P, "ALL", {}, undel);
  back.only({1, 2});
  const ChangeCounts c = back.run_all();
  EXPECT_EQ(c.changed, 1);
  // Record 2 was never deleted, so undeleting it changes nothing and it is counted as unchanged.
  EXPECT_EQ(c.unchanged, 1);
  EXPECT_EQ(field(1, NAME), "APPLE   ");
  EXPECT_EQ(field(3, NAME)[0], '~');
  // Record 1 and its entry are as they were before any deletion; record 3 stays deleted.
  DataFile d(mem, h.FT, DTA);
  d.open_data_file(OpenMode::Read);
  d.read_record(1);
  EXPECT_EQ(d.record(), record_bytes(h.FT, rows[0]));
  EXPECT_EQ(entry(1).pointer, 1.0f);
  // Record 1's pointer is positive again and its key is the one built from its original bytes.
  EXPECT_EQ(entry(1).key, build_key(h.FT, record_bytes(h.FT, rows[0])));
  EXPECT_EQ(undo_change(fs, P), UndoResult::undone);
  // The undo reverses only the last run, the undeletion, so record 1 is deleted again.
  EXPECT_EQ(field(1, NAME)[0], '~');
}

}  // namespace
}  // namespace tc
