// Tests of the data file: record bytes, alignment, the end-marker count, save_record, failures.
#include "common/datafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// Wraps make_field_table with its one-argument form; the batch tests call make_field_table
// directly so they can pass a pointer size.
FIELDTABLE make_table(std::initializer_list<FieldDef> fields) { return make_field_table(fields); }

const std::string DTA = "/db/TEST.DTA";
const std::string IDX = "/db/TEST.IDX";

// NAME C 6, QTY N 8: RECLEN 15.
class DataFileTest : public ::testing::Test {
 protected:
  // The fixture creates /db before any test opens a DataFile on TEST.DTA in it.
  DataFileTest() { mem.mkdirs("/db"); }
  // A record as stored: NAME left-aligned, QTY right-aligned, then the status byte.
  static std::string rec(const std::string& name, const std::string& qty, char status = '\r') {
    std::string n = name, q = qty;
    n.resize(6, ' ');
    // Pads QTY on the left, so qty must be at most 8 characters; for example rec("A", "1") is "A"
    // plus 5 blanks, 7 blanks plus "1", then CR: 15 bytes.
    q.insert(0, 8 - q.size(), ' ');
    return n + q + status;
  }
  MemFileSystem mem;
  // NAME fills bytes 0..5, QTY bytes 6..13 and the status byte is byte 14.
  FIELDTABLE ft = make_table({{"NAME", TYPE_C, 6, 3}, {"QTY", TYPE_N, 8}});
  HANDOVER h;
};

TEST_F(DataFileTest, FieldsAreAlignedByTypeAndCutToLength) {
  const FIELDTABLE all = make_table({{"C", TYPE_C, 6},
                                     {"T", TYPE_T, 6},
                                     {"D", TYPE_D, 8},
                                     {"U", TYPE_U, 6},
                                     {"N", TYPE_N, 8},
                                     {"F", TYPE_F, 6}});
  DataFile d(mem, all, DTA);
  struct Case {
    int field;
    std::string text, stored;
  } cases[] = {
      {1, "ABC", "ABC   "},         {1, "ABCDEFGH", "ABCDEF"}, {2, "xy", "xy    "},
      {3, "01-02-88", "01-02-88"},  {4, "12-", "12-   "},      {5, "12.5", "    12.5"},
      {5, "123456789", "12345678"}, {6, "1.25", "  1.25"},     {6, "", "      "},
  };
  // Each case overwrites one field in place; the cut keeps the leading characters even for
  // right-aligned types, so "123456789" in the N field loses its last digit, not its first.
  for (const auto& c : cases) {
    d.set_field(c.field, c.text);
    EXPECT_EQ(d.field(c.field), c.stored) << c.field << " " << c.text;
  }
  // The same N field is now stored left-aligned, because set_field_left ignores the type.
  d.set_field_left(5, "12.5");
  EXPECT_EQ(d.field(5), "12.5    ");
  // The field bytes are 6 + 6 + 8 + 6 + 8 + 6 = 40, plus the status byte.
  EXPECT_EQ(d.reclen(), 41);
  // Field numbers run 1..6 here, so 0 and 7 both fall outside length_.
  EXPECT_THROW(d.field(0), std::out_of_range);
  EXPECT_THROW(d.set_field(7, "x"), std::out_of_range);
}

TEST_F(DataFileTest, RecordsAreWrittenAndReadByNumber) {
  DataFile d(mem, ft, DTA);
  d.open_data_file();
  d.set_field(1, "Smith");
  d.set_field(2, "12.5");
  d.set_status('\r');
  d.write_record(2);
  // Record 2 starts at byte 15 of an empty file, so the memory file reads back 15 NUL bytes ahead
  // of it.
  EXPECT_EQ(mem.get(DTA), std::string(15, '\0') + rec("Smith", "12.5"));

  d.clear_fields();
  // clear_fields leaves the status byte, which is still the CR set above.
  EXPECT_EQ(d.record(), std::string(14, ' ') + "\r");
  d.read_record(2);
  EXPECT_EQ(d.field(1), "Smith ");
  EXPECT_EQ(d.field(2), "    12.5");
  // Past the end of the file a record reads as blanks.
  d.read_record(3);
  // The read returns no bytes, so the whole buffer is blanked, including the status byte, which
  // ends up a blank and not CR.
  EXPECT_EQ(d.record(), std::string(15, ' '));
  // A record's bytes from elsewhere fill the buffer as reading it does; fewer leave blanks.
  d.set_record(rec("Jones", "1"));
  EXPECT_EQ(d.record(), rec("Jones", "1"));
  // Only 2 bytes are copied; the other 13, status byte included, become blanks.
  d.set_record("Ab");
  EXPECT_EQ(d.record(), "Ab" + std::string(13, ' '));
}

// record_offset refuses 0 and -1 before the file is touched, naming the read or the write
// operation it was called for.
TEST_F(DataFileTest, RecordNumbersBelowOneAreRefused) {
  DataFile d(mem, ft, DTA);
  d.open_data_file();
  try {
    d.read_record(0);
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_BAD_RECORD_NUMBER);
    EXPECT_EQ(e.operation(), OP_RECORD_READ);
  }
  try {
    d.write_record(-1);
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_BAD_RECORD_NUMBER);
    EXPECT_EQ(e.operation(), OP_RECORD_WRITE);
  }
  // Neither refused call wrote anything, so the file opening created is still empty.
  EXPECT_EQ(mem.get(DTA), "");
}

TEST_F(DataFileTest, OpenCreatesOnceAndClosedUseIsAnError) {
  FaultyFiles faulty(mem);
  DataFile d(faulty, ft, DTA);
  EXPECT_THROW(d.read_record(1), std::logic_error);
  d.open_data_file();
  // The second call returns at once because file_ is already set, so the log holds a single open.
  d.open_data_file();
  EXPECT_EQ(std::count(faulty.log.begin(), faulty.log.end(), "open " + DTA), 1);
  EXPECT_EQ(mem.get(DTA), "");
  d.close_data_file();
  EXPECT_FALSE(d.is_open());
  // Use after close_data_file is a std::logic_error, not a TcError.
  EXPECT_THROW(d.write_record(1), std::logic_error);
}

TEST_F(DataFileTest, SeamFailuresSurfaceAsRecordReadAndWrite) {
  mem.put(DTA, rec("A", "1"));
  FaultyFiles faulty(mem);
  DataFile d(faulty, ft, DTA);
  d.open_data_file();
  // With every read and write failing, DataFile keeps the file layer's error number but replaces
  // its operation with OP_RECORD_READ or OP_RECORD_WRITE.
  faulty.fail_matching(OP_READ, "", ERR_DISK_NOT_READY);
  faulty.fail_matching(OP_WRITE, "", ERR_DEVICE_IO);
  try {
    d.read_record(1);
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DISK_NOT_READY);
    EXPECT_EQ(e.operation(), OP_RECORD_READ);
  }
  try {
    d.write_record(1);
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DEVICE_IO);
    EXPECT_EQ(e.operation(), OP_RECORD_WRITE);
  }
}

TEST(DataFileCount, RecCountAsAWholeNumber) {
  EXPECT_EQ(whole_count(0), 0);
  EXPECT_EQ(whole_count(40), 40);
  // 16777216 is RECORDNUMBERMAX and is exact as a float, so it converts unchanged.
  EXPECT_EQ(whole_count(16777216), 16777216);
  EXPECT_EQ(whole_count(-3), 0);
  // NaN fails the >= 0 test, so it counts as 0 rather than being converted.
  EXPECT_EQ(whole_count(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(whole_count(1e20f), RECORDNUMBERLIMIT);
}

// A file described by the first character of each record ('.' an ordinary record) and a tail.
struct CountCase {
  // firsts has one character per whole record, so its length is the file's record count;
  // tail_bytes are extra bytes that do not form a whole record.
  const char* what;
  int reclen;
  std::string firsts;
  int tail_bytes;
  float reccount;
  bool marker;
};

TEST(DataFileCount, EndMarkerSearchCoversTheLastBytesOnly) {
  // The window starts at (length - 512) / RECLEN, at least record 1: for 1000 bytes of 100-byte
  // records that is 488 / 100 = 4, so a marker in record 3 goes unseen and the count is the 10
  // whole records; with two markers in the window the first one, record 8, gives a count of 7.
  const CountCase cases[] = {
      {"empty file", 15, "", 0, 0, false},
      {"no marker", 15, "...", 0, 3, false},
      {"no marker, partial record ignored", 15, "...", 7, 3, false},
      {"marker, stale records behind it", 15, "...\\..", 0, 3, true},
      {"marker as record 1", 15, "\\..", 0, 0, true},
      {"deleted records count", 15, "~.\\", 0, 2, true},
      {"512 bytes: searched from record 1", 64, "\\.......", 0, 0, true},
      {"600 bytes: start 88 div 100 = 0, so record 1", 100, "\\.....", 0, 0, true},
      {"1000 bytes: search starts at record 4", 100, "..\\.......", 0, 10, false},
      {"1000 bytes: marker at record 4 found", 100, "...\\......", 0, 3, true},
      {"1000 bytes: first of two markers in the window", 100, ".......\\.\\", 0, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemFileSystem mem;
    std::string bytes;
    for (char first : c.firsts)
      bytes += std::string(1, first == '.' ? 'x' : first) + std::string(c.reclen - 2, ' ') + "\r";
    bytes += std::string(c.tail_bytes, 'y');
    mem.put(DTA, bytes);
    // One field of reclen - 1 bytes plus the status byte makes RECLEN equal to c.reclen, matching
    // the records built above.
    const FIELDTABLE ft = make_table({{"ONE", TYPE_C, static_cast<int16_t>(c.reclen - 1)}});
    DataFile d(mem, ft, DTA);
    d.open_data_file();
    HANDOVER h;
    // Starting at 99 shows that count_records always overwrites RECCOUNT, the empty file included.
    h.RECCOUNT = 99;
    EXPECT_EQ(d.count_records(h), c.marker);
    EXPECT_EQ(h.RECCOUNT, c.reccount);
  }
}

TEST_F(DataFileTest, FirstSaveOnAnEmptyFileWritesRecordAndEndMarker) {
  DataFile d(mem, ft, DTA);
  IndexFile idx(mem, ft, IDX);
  d.open_data_file();
  idx.open_index_file();
  // An empty file has no records and no marker, so the count is 0 and the call returns false.
  EXPECT_FALSE(d.count_records(h));
  EXPECT_EQ(h.RECCOUNT, 0);
  d.set_field(1, "Smith");
  d.set_field(2, "12.5");
  // The blank status is overwritten, since save_record sets CR before anything is written.
  d.set_status(' ');
  d.save_record(1, h, idx);
  EXPECT_EQ(h.RECCOUNT, 1);
  // The end marker is the saved record with field 1 replaced by "\", so QTY is carried into it.
  EXPECT_EQ(mem.get(DTA), rec("Smith", "12.5") + rec("\\", "12.5"));
  // The buffer holds the saved record again, not the marker.
  EXPECT_EQ(d.record(), rec("Smith", "12.5"));

  d.set_field(1, "Jones");
  // 2 is RECCOUNT + 1, so this save appends over the old marker and writes the new marker as
  // record 3.
  d.save_record(2, h, idx);
  EXPECT_EQ(h.RECCOUNT, 2);
  EXPECT_EQ(mem.get(DTA), rec("Smith", "12.5") + rec("Jones", "12.5") + rec("\\", "12.5"));
  EXPECT_TRUE(d.count_records(h));
  EXPECT_EQ(h.RECCOUNT, 2);
}

TEST_F(DataFileTest, SavingAChangedRecordKeepsCountAndMarker) {
  const std::string before =
      rec("A", "1") + rec("B", "2") + rec("C", "3") + rec("\\", "3") + rec("OLD", "9");
  mem.put(DTA, before);
  DataFile d(mem, ft, DTA);
  IndexFile idx(mem, ft, IDX);
  d.open_data_file();
  d.count_records(h);
  ASSERT_EQ(h.RECCOUNT, 3);
  d.read_record(2);
  d.set_field(1, "Bee");
  // 2 is not RECCOUNT + 1 (that would be 4), so only record 2 is rewritten; the marker and the
  // stale OLD record behind it stay.
  d.save_record(2, h, idx);
  EXPECT_EQ(h.RECCOUNT, 3);
  EXPECT_EQ(mem.get(DTA),
            rec("A", "1") + rec("Bee", "2") + rec("C", "3") + rec("\\", "3") + rec("OLD", "9"));

  // Record number 0 returns before need_open and before any read or write.
  d.save_record(0, h, idx);
  EXPECT_EQ(mem.get(DTA).size(), before.size());
  EXPECT_EQ(h.RECCOUNT, 3);
}

TEST_F(DataFileTest, FilesAreSyncedAndReopenedEverySaveInterval) {
  struct Case {
    int16_t interval;
    int saves;
    int reopens;
  } cases[] = {{0, 10, 2}, {1, 9, 1}, {2, 5, 2}, {3, 7, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    MemFileSystem m;
    m.mkdirs("/db");
    FaultyFiles faulty(m);
    DataFile d(faulty, ft, DTA);
    IndexFile idx(faulty, ft, IDX);
    d.open_data_file();
    idx.open_index_file();
    HANDOVER hh;
    hh.SAVEINTERVAL = c.interval;
    // RECCOUNT starts at 0 and rises with each save, so every save is an append.
    for (int i = 1; i <= c.saves; ++i) d.save_record(i, hh, idx);
    EXPECT_EQ(std::count(faulty.log.begin(), faulty.log.end(), "open " + DTA), 1 + c.reopens);
    EXPECT_EQ(std::count(faulty.log.begin(), faulty.log.end(), "open " + IDX), 1 + c.reopens);
    // sync is called only in the interval branch, so syncs equal reopens for both files.
    EXPECT_EQ(std::count(faulty.log.begin(), faulty.log.end(), "sync " + DTA), c.reopens);
    EXPECT_EQ(std::count(faulty.log.begin(), faulty.log.end(), "sync " + IDX), c.reopens);
    EXPECT_TRUE(d.is_open());
    EXPECT_TRUE(idx.is_open());
    EXPECT_EQ(hh.RECCOUNT, c.saves);
  }
}

TEST_F(DataFileTest, DiskFullAnywhereInASaveLeavesFilesAndCountAsTheyWere) {
  // An appended record with its index entry needs room for the entry and the new end marker
  // (the record goes where the old marker stood); every smaller room cuts the save somewhere,
  // down to a single byte of the entry or the marker.
  const IndexFile sizes(mem, ft, IDX);
  // Record 2 overwrites the old marker without growing the file; the new marker as record 3 adds
  // 15 bytes and the new entry adds one entry length to the index.
  const uint64_t needed = static_cast<uint64_t>(sizes.entry_length()) + 15;
  for (uint64_t room = 0; room <= needed; ++room) {
    SCOPED_TRACE(room);
    MemFileSystem m;
    const std::string data = rec("A", "1") + rec("\\", "1");
    const std::string index = std::string("A  ") + encode_pointer(1, SMALLPTRSIZE);
    m.put(DTA, data);
    m.put(IDX, index);
    m.torn_when_full = true;
    m.set_free_bytes(room);
    DataFile d(m, ft, DTA);
    IndexFile idx(m, ft, IDX);
    d.open_data_file();
    idx.open_index_file();
    HANDOVER hh;
    d.count_records(hh);
    d.set_field(1, "B");
    d.set_field(2, "2");
    const EntryWrite entry{2, "B"};
    bool saved = true;
    try {
      d.save_record(2, hh, idx, &entry);
    } catch (const TcError& e) {
      saved = false;
      EXPECT_EQ(e.number(), ERR_DISK_FULL);
    }
    // Only the full room lets every write through; any smaller room must fail with ERR_DISK_FULL.
    EXPECT_EQ(saved, room == needed);
    // The files are put back in every one of these cases, so REINDEX must stay false.
    EXPECT_FALSE(hh.REINDEX);
    HANDOVER again;
    d.count_records(again);
    if (saved) {
      EXPECT_EQ(hh.RECCOUNT, 2);
      EXPECT_EQ(again.RECCOUNT, 2);
      EXPECT_EQ(m.get(DTA), rec("A", "1") + rec("B", "2") + rec("\\", "2"));
      continue;
    }
    EXPECT_EQ(hh.RECCOUNT, 1);
    EXPECT_EQ(again.RECCOUNT, 1);
    EXPECT_EQ(m.get(DTA), data);
    EXPECT_EQ(m.get(IDX), index);
    // The END_MARK that save_record puts over field 1 during the attempt is undone by restoring
    // the copy it took, status byte CR included.
    EXPECT_EQ(d.record(), rec("B", "2"));  // the typed record stays in the buffer
  }
}

TEST_F(DataFileTest, ASaveCutAtAnyWriteCountsOnlyWhenWhole) {
  // Each file operation of a save fails in turn: once (the files are put back), or for good
  // (nothing more reaches the disk, so nothing can be put back). The record is there on the
  // next open exactly when the save said it was done; a new record (2) and a changed one (1).
  const std::string data = rec("A", "1") + rec("\\", "1") + rec("STALE", "7");
  // The index starts with the key "A  " pointing at record 1; record 3 is stale data behind the
  // marker.
  const std::string index = std::string("A  ") + encode_pointer(1, SMALLPTRSIZE);
  for (const int64_t n : {2, 1}) {
    for (const bool for_good : {false, true}) {
      // The cut moves one file operation further each round; the loop ends only at the round where
      // the save completes without a failure.
      for (int cut = 1;; ++cut) {
        SCOPED_TRACE(std::to_string(n) + " cut " + std::to_string(cut) +
                     (for_good ? " for good" : " once"));
        MemFileSystem m;
        m.put(DTA, data);
        m.put(IDX, index);
        FaultyFiles faulty(m);
        DataFile d(faulty, ft, DTA);
        IndexFile idx(faulty, ft, IDX);
        d.open_data_file();
        idx.open_index_file();
        HANDOVER hh;
        hh.SAVEINTERVAL = 2;
        d.count_records(hh);
        d.read_record(1);
        // With SAVEINTERVAL 2, this first save leaves the counter at 1, so the cut save also runs
        // the sync, close and reopen, whose failures report OP_RECORD_SAVED.
        d.save_record(1, hh, idx);  // the next save is the second: synced and reopened
        d.set_field(1, "B");
        const EntryWrite entry{n, "B"};
        if (for_good)
          faulty.fail_from(cut, ERR_DISK_FULL);
        else
          faulty.fail_nth(cut, ERR_DISK_FULL);
        std::string failed_in;
        try {
          d.save_record(n, hh, idx, &entry);
        } catch (const TcError& e) {
          failed_in = e.operation();
        }
        faulty.clear();
        // Reading back goes straight to the memory files, around the failing layer, as a later run
        // of the program would.
        DataFile reread(m, ft, DTA);
        reread.open_data_file();
        HANDOVER again;
        reread.count_records(again);
        reread.read_record(n);
        IndexFile index_now(m, ft, IDX);
        index_now.open_index_file();
        // A failure reported as OP_RECORD_SAVED came after the record counted, so it counts as
        // saved.
        const bool done = failed_in.empty() || failed_in == OP_RECORD_SAVED;
        // Record 1 is a changed record, so the count stays 1 either way; record 2 raises it to 2
        // only when the save counts.
        const float count = done && n == 2 ? 2 : 1;
        EXPECT_EQ(hh.RECCOUNT, count);
        EXPECT_EQ(again.RECCOUNT, count);
        if (done) {
          EXPECT_EQ(reread.field(1), "B     ");
          EXPECT_EQ(index_now.read_entry(n).key, "B  ");
          if (failed_in.empty()) break;  // past the last operation of the save
          continue;
        }
        // A single failure is always followed by a full putting back, so both files must match
        // byte for byte.
        if (!for_good) {
          EXPECT_EQ(m.get(DTA), data);
          EXPECT_EQ(m.get(IDX), index);
        }
        // Left as it could not be put back: an index that no longer fits the record asks for a
        // rebuild.
        const std::string fits = n == 1 ? reread.field(1).substr(0, 3) : "   ";
        EXPECT_TRUE(index_now.read_entry(n).key == fits || hh.REINDEX);
      }
    }
  }
}

// Writes on a chosen path put down only their first half and then fail, as a full disk or a
// failing drive can.
class TornWrites : public FileSystem {
 public:
  explicit TornWrites(FileSystem& inner) : inner_(inner) {}
  // A one-shot switch: the first write it tears clears it again.
  bool armed = false;

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    return std::make_unique<Torn>(*this, inner_.open(path, mode));
  }
  bool exists(const std::string& p) override { return inner_.exists(p); }
  bool is_dir(const std::string& p) override { return inner_.is_dir(p); }
  void remove(const std::string& p) override { inner_.remove(p); }
  void rename(const std::string& a, const std::string& b) override { inner_.rename(a, b); }
  void replace(const std::string& a, const std::string& b) override { inner_.replace(a, b); }
  std::vector<DirEntry> list(const std::string& d) override { return inner_.list(d); }
  uint64_t free_bytes(const std::string& p) override { return inner_.free_bytes(p); }
  void sync_dir(const std::string& d) override { inner_.sync_dir(d); }
  std::string resolve_links(const std::string& p) override { return inner_.resolve_links(p); }

 private:
  class Torn : public File {
   public:
    Torn(TornWrites& owner, std::unique_ptr<File> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    size_t read_at(uint64_t off, void* buf, size_t n) override {
      return inner_->read_at(off, buf, n);
    }
    void write_at(uint64_t off, const void* buf, size_t n) override {
      // One-byte writes are never torn, so the write that replaces the end mark in an append goes
      // through whole.
      if (owner_.armed && n > 1) {
        owner_.armed = false;
        inner_->write_at(off, buf, n / 2);
        throw TcError(ERR_DEVICE_IO, OP_WRITE, "torn");
      }
      inner_->write_at(off, buf, n);
    }
    // append, truncate, size and sync pass straight to the inner file, untorn.
    void append(const void* buf, size_t n) override { inner_->append(buf, n); }
    uint64_t size() override { return inner_->size(); }
    void truncate(uint64_t len) override { inner_->truncate(len); }
    void sync() override { inner_->sync(); }

   private:
    TornWrites& owner_;
    std::unique_ptr<File> inner_;
  };
  FileSystem& inner_;
};

TEST_F(DataFileTest, TornAppendOverTheMarkerDoesNotCountAsARecord) {
  // A full record of stale bytes where the new one goes: the torn write cannot be cut off by
  // the file length, so the marker must come back.
  mem.put(DTA, rec("A", "1") + rec("\\", "1") + rec("STALE", "7"));
  TornWrites torn(mem);
  DataFile d(torn, ft, DTA);
  IndexFile idx(torn, ft, IDX);
  d.open_data_file();
  d.count_records(h);
  ASSERT_EQ(h.RECCOUNT, 1);
  d.set_field(1, "NEWREC");
  d.set_field(2, "55555555");
  // The first write of the save is record 2 with "\" over field 1; tearing it after 7 of its 15
  // bytes leaves "\EWREC" and one QTY digit, and the write that puts back the two saved records
  // passes whole because the switch is off by then.
  torn.armed = true;
  EXPECT_THROW(d.save_record(2, h, idx), TcError);
  EXPECT_EQ(h.RECCOUNT, 1);
  HANDOVER again;
  EXPECT_TRUE(d.count_records(again));
  EXPECT_EQ(again.RECCOUNT, 1);
  // Byte 15 is the first byte of record 2, where the end mark must stand again.
  EXPECT_EQ(mem.get(DTA).substr(15, 1), "\\");
}

TEST_F(DataFileTest, DeletedRecordsAreMarkedAndRecognised) {
  mem.put(DTA, rec("Smith", "12.5"));
  DataFile d(mem, ft, DTA);
  d.open_data_file();
  d.read_record(1);
  EXPECT_FALSE(d.is_deleted('*'));
  d.delete_record(1, '*');
  // The covered "S" is kept in the status byte, and the record is written straight back.
  EXPECT_EQ(mem.get(DTA), rec("*mith", "12.5", 'S'));
  EXPECT_TRUE(d.is_deleted('*'));
  // A second delete must not keep the mark in place of the character.
  d.delete_record(1, '*');
  // The buffer is already deleted, so it is rewritten unchanged and "S" stays kept.
  EXPECT_EQ(mem.get(DTA), rec("*mith", "12.5", 'S'));

  struct Case {
    std::string name;
    int16_t delmark;
    bool deleted;
  } cases[] = {{"*mith", '*', true},  {"~mith", '*', true},  {"~mith", '~', true},
               {" mith", '*', false}, {"m*ith", '*', false}, {"\xfemith", 0xfe, true}};
  for (const auto& c : cases) {
    d.set_field(1, c.name);
    EXPECT_EQ(d.is_deleted(c.delmark), c.deleted) << c.name;
  }
}

TEST_F(DataFileTest, UndeletePutsBackTheCharacterTheMarkCovered) {
  // The status byte holds the kept character; anything below a blank, such as CR or a newline, or
  // any of "~", the DELMARK or "\", is put back as a blank.
  struct Case {
    std::string stored;   // record 1 as on disk
    std::string revived;  // the buffer after undelete_buffer
  } cases[] = {
      {rec("*myth", "1", 'S'), rec("Smyth", "1")},
      {rec("*myth", "1", ' '), rec(" myth", "1")},
      // Deleted before the character was kept: a blank, as before.
      {rec("*myth", "1"), rec(" myth", "1")},
      // What would leave it deleted or make it the end marker is never put back.
      {rec("*myth", "1", '~'), rec(" myth", "1")},
      {rec("*myth", "1", '*'), rec(" myth", "1")},
      {rec("*myth", "1", '\\'), rec(" myth", "1")},
      {rec("*myth", "1", '\n'), rec(" myth", "1")},
      // A live record is left alone.
      {rec("Smyth", "1", 'x'), rec("Smyth", "1", 'x')},
  };
  // Each case replaces record 1 on disk and reads it into a fresh DataFile.
  for (const auto& c : cases) {
    mem.put(DTA, c.stored);
    DataFile d(mem, ft, DTA);
    d.open_data_file();
    d.read_record(1);
    d.undelete_buffer('*');
    EXPECT_EQ(d.record(), c.revived) << c.stored;
  }
}

TEST_F(DataFileTest, DeleteThenUndeleteGivesTheRecordBack) {
  mem.put(DTA, rec("Smyth", "7"));
  DataFile d(mem, ft, DTA);
  d.open_data_file();
  d.read_record(1);
  d.delete_record(1, '*');
  d.read_record(1);
  d.undelete_buffer('*');
  d.write_record(1);
  // Undelete sets the status byte back to CR, so the record matches the original byte for byte.
  EXPECT_EQ(mem.get(DTA), rec("Smyth", "7"));
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// The batched append against save_record record by record, from the same files: a stale
// record and entry behind the end marker, a SMALL and a LARGE index, batches of one and more.
TEST(DataFileBatch, AppendsTheBytesSaveRecordWrites) {
  for (const int16_t ptrsize : {SMALLPTRSIZE, LARGEPTRSIZE}) {
    // RECLEN here is 6 + 8 + 4 + 1 = 19.
    const FIELDTABLE ft = make_field_table(
        {{"NAME", TYPE_C, 6, 3}, {"QTY", TYPE_N, 8, 4}, {"NOTE", TYPE_C, 4}}, ptrsize);
    const auto rec = [&](std::string name, std::string qty, std::string note, char st = '\r') {
      name.resize(6, ' ');
      qty.insert(0, 8 - qty.size(), ' ');
      note.resize(4, ' ');
      return name + qty + note + st;
    };
    // Record 1, the marker as record 2, and stale bytes as record 3 that the first append
    // overwrites.
    const std::string data = rec("A", "1", "x") + rec("\\", "1", "x") + rec("OLD", "9", "old");
    // Each entry is a key then an encoded pointer; the second entry is stale, pointing at the
    // record behind the marker.
    const std::string index =
        "A  1   " + encode_pointer(1, ptrsize) + "OLD9   " + encode_pointer(2, ptrsize);
    // Status bytes that are not CR yet: both ways set them.
    const std::vector<std::string> added = {rec("bob", "12.5", "n1", ' '),
                                            rec("Cy", "-3", "n2", 'X'), rec("dee", "", "", ' ')};
    // With a batch of 2 the three records go down as two, then one.
    for (const size_t batch : {size_t{1}, size_t{2}, added.size()}) {
      SCOPED_TRACE(std::to_string(ptrsize) + " batch " + std::to_string(batch));
      std::string want_dta, want_idx, got_dta, got_idx;
      // The record-by-record pass runs first and gives the expected bytes; the batched pass must
      // produce the same files.
      for (const bool batched : {false, true}) {
        MemFileSystem m;
        m.put(DTA, data);
        m.put(IDX, index);
        DataFile d(m, ft, DTA);
        IndexFile idx(m, ft, IDX);
        d.open_data_file();
        idx.open_index_file();
        HANDOVER h;
        h.FT = ft;
        d.count_records(h);
        if (batched) {
          for (size_t i = 0; i < added.size(); i += batch) {
            std::string bytes;
            for (size_t k = i; k < std::min(i + batch, added.size()); ++k) bytes += added[k];
            d.append_batch(h, idx, bytes);
          }
        } else {
          for (const std::string& r : added) {
            // n is always RECCOUNT + 1, so each save appends, as the batch does.
            const int64_t n = whole_count(h.RECCOUNT) + 1;
            d.set_record(r);
            const EntryWrite e{n, build_key(ft, d.record())};
            d.save_record(n, h, idx, &e);
          }
        }
        // Three records appended to a count of 1 give 4 whichever way they were written.
        EXPECT_EQ(h.RECCOUNT, 4);
        (batched ? got_dta : want_dta) = m.get(DTA);
        (batched ? got_idx : want_idx) = m.get(IDX);
      }
      EXPECT_EQ(got_dta, want_dta);
      EXPECT_EQ(got_idx, want_idx);
    }
  }
}

// Cut at any write, a batch never counts: the end marker stays where it was.
TEST(DataFileBatch, ATornBatchDoesNotCount) {
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 4, 2}});
  // Two 5-byte records: "A" and the end marker as record 2.
  const std::string data = "A   \r\\   \r";
  for (int cut = 1;; ++cut) {
    MemFileSystem m;
    m.put(DTA, data);
    m.put(IDX, "A " + encode_pointer(1, SMALLPTRSIZE));
    FaultyFiles faulty(m);
    DataFile d(faulty, ft, DTA);
    IndexFile idx(faulty, ft, IDX);
    d.open_data_file();
    idx.open_index_file();
    HANDOVER h;
    d.count_records(h);
    // Two records appended behind record 1 would make the count 3.
    std::string bytes = "BB  \rCC  \r";
    // From the cut on nothing more reaches the disk, so a fresh count must still find the marker
    // at record 2 unless every write got through.
    faulty.fail_from(cut, ERR_DISK_FULL);
    bool done = true;
    try {
      d.append_batch(h, idx, bytes);
    } catch (const TcError&) {
      done = false;
    }
    faulty.clear();
    DataFile again(m, ft, DTA);
    again.open_data_file();
    HANDOVER c;
    again.count_records(c);
    EXPECT_EQ(c.RECCOUNT, done ? 3 : 1) << cut;
    EXPECT_EQ(h.RECCOUNT, done ? 3 : 1) << cut;
    if (done) break;
    // Stops the loop if the batch never succeeds.
    ASSERT_LT(cut, 100);
  }
}

TEST(DataFileBatch, RefusesNumbersThePointerOrTheCountCannotHold) {
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 4, 2}});
  MemFileSystem m;
  m.mkdirs("/db");
  DataFile d(m, ft, DTA);
  IndexFile idx(m, ft, IDX);
  d.open_data_file();
  idx.open_index_file();
  HANDOVER h;
  std::string bytes = "BB  \r";
  // The first new record would be one past what the small pointer can hold, so it is refused
  // before any write.
  h.RECCOUNT = static_cast<float>(SMALLRECORDMAX);
  EXPECT_THROW(d.append_batch(h, idx, bytes), TcError);
  // The first new record would be RECORDNUMBERMAX + 1, beyond what RECCOUNT can count exactly.
  h.RECCOUNT = static_cast<float>(RECORDNUMBERMAX);
  EXPECT_THROW(d.append_batch(h, idx, bytes), TcError);
  // Both refusals come before any write, so both files stay empty.
  EXPECT_EQ(m.get(DTA), "");
  EXPECT_EQ(m.get(IDX), "");
}

}  // namespace
}  // namespace tc
