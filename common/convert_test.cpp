// Tests of the layout change: converted bytes, and a database that survives any interruption.
#include "common/convert.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/header.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// Both files sit in one directory, so one listing of /data shows whatever a conversion leaves
// beside them.
const std::string DTA = "/data/DB.DTA";
const std::string HDR = "/data/DB.HDR";

// NAME C 6, CITY C 5, ZIP N 4: records of 16 bytes.
FIELDTABLE old_table() {
  // The trailing 2 on NAME is passed through to make_field_table as it stands; only the three
  // lengths matter to the layout checks.
  return make_field_table({{"NAME", TYPE_C, 6, 2}, {"CITY", TYPE_C, 5}, {"ZIP", TYPE_N, 4}});
}

// FLEN is indexed from 1, so lens[0] lands on field 1; derive_field_values is called afterwards so
// that values such as RECLEN, which later checks compare against, follow the new lengths.
FIELDTABLE with_lengths(FIELDTABLE ft, const std::vector<int16_t>& lens) {
  for (size_t i = 0; i < lens.size(); ++i) ft.FLEN[i + 1] = lens[i];
  derive_field_values(ft);
  return ft;
}

// Copies FLEN[1..NFIELDS] in field order, the form convert_database takes as old_lens; for
// old_table that is {6, 5, 4}.
std::vector<int16_t> lengths_of(const FIELDTABLE& ft) {
  return {ft.FLEN.begin() + 1, ft.FLEN.begin() + 1 + ft.NFIELDS};
}

// Three records (the second deleted, the third with a status byte record entry never writes),
// the end marker and a stale record behind it.
std::string end_marker(int reclen) {
  // Built by hand from blanks with a backslash first and a carriage return last, so the checks
  // compare the conversion's own end record against bytes the test spells out.
  std::string m(static_cast<size_t>(reclen), ' ');
  m.front() = '\\';
  m.back() = '\r';
  return m;
}

// Five 16-byte records, but every conversion here is told reccount 3, so the end marker and the
// stale record behind it are never copied; the converted file ends with a fresh marker instead.
const std::string OLD_DATA = std::string("SMITH PARIS  12\r") + "~ONES ROME    7\r" +
                             "BROWN OSLO 1234\x1a" + end_marker(16) + "STALE STALE9999\r";

struct ConvertTest : ::testing::Test {
  ConvertTest() {
    mem.put(DTA, OLD_DATA);
    mem.put(HDR, format_header(old_table()));
  }
  // No sort state path is passed, so these tests never touch a sort state file.
  void convert(const FIELDTABLE& new_ft, const std::function<void(int64_t)>& progress = {}) {
    convert_database(fs, DTA, HDR, lengths_of(old_table()), new_ft, 3, progress);
  }
  std::set<std::string> names() {
    std::set<std::string> out;
    for (const auto& e : mem.list("/data")) out.insert(e.name);
    return out;
  }
  MemFileSystem mem;
  FaultyFiles fs{mem};
};

struct LayoutCase {
  const char* what;
  std::vector<int16_t> lens;  // new FLEN of fields 1..n; a fourth adds a field at the end
  std::string records;        // the three converted records
};

class ConvertLayouts : public ConvertTest, public ::testing::WithParamInterface<LayoutCase> {};

// The expected data is the three converted records plus one end record of the new RECLEN; the
// progress callback must see 1, 2, 3 in order, and only the two database files may remain.
TEST_P(ConvertLayouts, RecordsKeepEveryFieldAndTheirStatusByte) {
  const LayoutCase& c = GetParam();
  FIELDTABLE ft = old_table();
  // A fourth length needs a table that has a fourth field to set it on, so NOTE is added before
  // with_lengths applies the lengths.
  if (c.lens.size() == 4) {
    ft = make_field_table(
        {{"NAME", TYPE_C, 6, 2}, {"CITY", TYPE_C, 5}, {"ZIP", TYPE_N, 4}, {"NOTE", TYPE_C, 3}});
  }
  ft = with_lengths(ft, c.lens);
  std::vector<int64_t> shown;
  convert(ft, [&](int64_t r) { shown.push_back(r); });

  EXPECT_EQ(mem.get(DTA), c.records + end_marker(ft.RECLEN)) << c.what;
  EXPECT_EQ(mem.get(HDR), format_header(ft));
  EXPECT_EQ(shown, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(names(), (std::set<std::string>{"DB.DTA", "DB.HDR"}));
}

// Worked example for {4, 7, 4}: NAME keeps "SMIT", CITY "PARIS" is padded to seven, and ZIP lands
// at offset 11 both before and after, giving 4+7+4+1 = 16 bytes with the old status byte last.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertLayouts,
    ::testing::Values(LayoutCase{"lengthen the first field: padded with blanks",
                                 {9, 5, 4},
                                 "SMITH    PARIS  12\r"
                                 "~ONES    ROME    7\r"
                                 "BROWN    OSLO 1234\x1a"},
                      LayoutCase{"shorten the middle field: cut on the right",
                                 {6, 2, 4},
                                 "SMITH PA  12\r"
                                 "~ONES RO   7\r"
                                 "BROWN OS1234\x1a"},
                      LayoutCase{"lengthen one, shorten another",
                                 {4, 7, 4},
                                 "SMITPARIS    12\r"
                                 "~ONEROME      7\r"
                                 "BROWOSLO   1234\x1a"},
                      LayoutCase{"a new field at the end is blank",
                                 {6, 5, 4, 3},
                                 "SMITH PARIS  12   \r"
                                 "~ONES ROME    7   \r"
                                 "BROWN OSLO 1234   \x1a"}));

// at finds an exact log entry, starting the first entry with a given prefix; both fail the test
// when the entry is missing.
TEST_F(ConvertTest, TheConvertedFileIsSyncedBeforeEitherRename) {
  convert(with_lengths(old_table(), {8, 5, 4}));
  const auto at = [&](const std::string& op) {
    const auto it = std::find(fs.log.begin(), fs.log.end(), op);
    EXPECT_NE(it, fs.log.end()) << op;
    return it - fs.log.begin();
  };
  const auto starting = [&](const std::string& prefix) {
    const auto it = std::find_if(fs.log.begin(), fs.log.end(),
                                 [&](const std::string& op) { return op.rfind(prefix, 0) == 0; });
    EXPECT_NE(it, fs.log.end()) << prefix;
    return it - fs.log.begin();
  };
  // Written under a temporary name, and named only once synced.
  const std::string temp = converted_data_path(DTA) + ".tc-new-";
  // The temporary name ends in a suffix the test cannot know, so the sync and the rename are
  // matched by prefix.
  const auto data_synced = starting("sync " + temp);
  const auto data_named = starting("replace " + temp);
  EXPECT_NE(fs.log[static_cast<size_t>(data_named)].find(" -> " + converted_data_path(DTA)),
            std::string::npos);
  // The rename of the waiting data over DB.DTA (step 3) must come after that data was named, and
  // before the header rename (step 4).
  const auto data_in = at("replace " + converted_data_path(DTA) + " -> " + DTA);
  const auto header_in = at("replace " + converted_header_path(HDR) + " -> " + HDR);
  EXPECT_LT(data_synced, data_named);
  EXPECT_LT(data_named, data_in);
  EXPECT_LT(data_in, header_in);
  // The last operation of a successful conversion is the directory sync that follows the header
  // rename.
  EXPECT_EQ(fs.log.back(), "sync_dir /data");
}

// With 16-byte old records a read block holds 1048576 / 16 = 65536 records, while with 17-byte new
// ones a write block holds 61680, so the two kinds of block boundary fall at different records.
TEST_F(ConvertTest, ManyRecordsAcrossBlockBoundaries) {
  // Enough records that the reads and the writes each take several blocks, never at the same
  // record.
  constexpr int64_t n = 150000;
  std::string data;
  for (int64_t r = 1; r <= n; ++r) {
    std::string name = "N" + std::to_string(r);
    std::string city = "C" + std::to_string(r % 9973);
    name.resize(6, ' ');
    city.resize(5, ' ');
    std::string zip = std::to_string(r % 10000);
    zip.insert(0, 4 - zip.size(), ' ');
    data += name + city + zip + static_cast<char>(r % 2 ? '\r' : ' ');
  }
  // Odd records get a carriage return as status byte and even ones a blank, so the test sees a
  // record's own status byte carried over.
  mem.put(DTA, data + end_marker(16));
  const FIELDTABLE ft = with_lengths(old_table(), {9, 3, 4});
  convert_database(fs, DTA, HDR, lengths_of(old_table()), ft, n);

  const std::string out = mem.get(DTA);
  ASSERT_EQ(out.size(), static_cast<size_t>((n + 1) * 17));
  for (int64_t r = 1; r <= n; ++r) {
    const std::string old = data.substr(static_cast<size_t>((r - 1) * 16), 16);
    // New layout {9, 3, 4}: NAME plus three blanks, CITY cut to its first three bytes (old offsets
    // 6..8), then ZIP and the status byte from old offsets 11..15.
    const std::string want = old.substr(0, 6) + "   " + old.substr(6, 3) + old.substr(11, 5);
    ASSERT_EQ(out.substr(static_cast<size_t>((r - 1) * 17), 17), want) << "record " << r;
  }
  EXPECT_EQ(out.substr(static_cast<size_t>(n * 17)), end_marker(17));
}

TEST_F(ConvertTest, NeedsRoomForTheWholeNewFile) {
  // {9, 5, 4} gives 19-byte records; three records plus the end record are 4 × 19 = 76 bytes.
  EXPECT_EQ(conversion_bytes(with_lengths(old_table(), {9, 5, 4}), 3), 4u * 19u);
  // With no records only the end record is needed: 15 + 1 = 16 bytes.
  EXPECT_EQ(conversion_bytes(old_table(), 0), 16u);
}

// The old database, untouched, and nothing else beside it.
void expect_old_database(MemFileSystem& mem) {
  EXPECT_EQ(mem.get(DTA), OLD_DATA);
  EXPECT_EQ(mem.get(HDR), format_header(old_table()));
  std::set<std::string> names;
  for (const auto& e : mem.list("/data")) names.insert(e.name);
  EXPECT_EQ(names, (std::set<std::string>{"DB.DTA", "DB.HDR"}));
}

TEST_F(ConvertTest, AFullDiskLeavesTheOldDatabase) {
  const FIELDTABLE ft = with_lengths(old_table(), {9, 5, 4});
  const uint64_t data_bytes = conversion_bytes(ft, 3);
  const uint64_t header_bytes = format_header(ft).size();
  // The first limit runs out while the converted records are written (step 1), the second while
  // the header is written (step 2).
  for (const uint64_t room : {data_bytes / 2, data_bytes + header_bytes / 2}) {
    SCOPED_TRACE(room);
    MemFileSystem m;
    m.put(DTA, OLD_DATA);
    m.put(HDR, format_header(old_table()));
    m.set_free_bytes(room);
    try {
      // Called on m directly, without a logging wrapper, so only the free-space limit can make it
      // fail.
      convert_database(m, DTA, HDR, lengths_of(old_table()), ft, 3);
      ADD_FAILURE() << "converted on a full disk";
    } catch (const TcError& e) {
      EXPECT_EQ(e.number(), ERR_DISK_FULL);
      EXPECT_EQ(e.operation(), OP_CONVERT);
    }
    expect_old_database(m);
  }
}

TEST_F(ConvertTest, AnUnfinishedChangeIsSettledBeforeAnother) {
  // A complete new header already waiting, as an interrupted earlier change would leave it.
  mem.put(converted_header_path(HDR), format_header(with_lengths(old_table(), {7, 5, 4})));
  try {
    convert(with_lengths(old_table(), {9, 5, 4}));
    ADD_FAILURE() << "converted over an unfinished change";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_FILE_EXISTS);
  }
  EXPECT_EQ(mem.get(DTA), OLD_DATA);
  // The refusal leaves the waiting header in place for recovery to settle.
  EXPECT_TRUE(mem.exists(converted_header_path(HDR)));
}

// Links planted at the names a change writes through lead its writes nowhere outside.
TEST(ConvertOnHost, PlantedLinksNeverTakeTheConversionOutOfTheDirectory) {
  namespace stdfs = std::filesystem;
  // mkdtemp replaces the X's in place, so tmpl must be a writable buffer.
  std::string tmpl = stdfs::temp_directory_path().string() + "/tc-convert-XXXXXX";
  const std::string root = ::mkdtemp(tmpl.data());
  stdfs::create_directories(root + "/data");
  stdfs::create_directories(root + "/outside");
  const std::string dta = root + "/data/DB.DTA", hdr = root + "/data/DB.HDR";
  const std::string victim = root + "/outside/VICTIM";
  write_file_atomic(host_files(), dta, OLD_DATA, "test");
  write_file_atomic(host_files(), hdr, format_header(old_table()), "test");
  write_file_atomic(host_files(), victim, "keep", "test");
  // Links planted at the waiting data name, at a name beside the waiting header, and at a name
  // beside the waiting data, each leading out of /data.
  stdfs::create_symlink(victim, converted_data_path(dta));
  stdfs::create_symlink(root + "/outside/NEW", converted_header_path(hdr) + "-part");
  stdfs::create_symlink(victim, converted_data_path(dta) + ".tc-new");
  const FIELDTABLE ft = with_lengths(old_table(), {9, 5, 4});
  convert_database(host_files(), dta, hdr, lengths_of(old_table()), ft, 3);
  // The file the links point to keeps its bytes, and the file the header link names is never
  // created.
  EXPECT_EQ(read_whole_file(host_files(), victim, "test"), "keep");
  EXPECT_FALSE(stdfs::exists(root + "/outside/NEW"));
  EXPECT_EQ(read_whole_file(host_files(), hdr, "test"), format_header(ft));
  EXPECT_EQ(read_whole_file(host_files(), dta, "test").size(), conversion_bytes(ft, 3));
  for (const std::string& f : {dta, hdr})
    EXPECT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(f))) << f;
  stdfs::remove_all(root);
}

// What recovery leaves for each set of files an interruption can leave behind.
TEST_F(ConvertTest, RecoveryFinishesOrUndoes) {
  // A conversion run to completion on its own file system gives the new data and header that
  // recovery must yield when it finishes.
  const FIELDTABLE ft = with_lengths(old_table(), {9, 5, 4});
  MemFileSystem done;
  done.put(DTA, OLD_DATA);
  done.put(HDR, format_header(old_table()));
  convert_database(done, DTA, HDR, lengths_of(old_table()), ft, 3);
  const std::string new_data = done.get(DTA);
  const std::string new_hdr = format_header(ft);

  struct State {
    const char* what;
    bool data_replaced, header_waiting, data_waiting;
    bool finished;
  };
  // Each state is one a conversion can leave behind: only the first (data already in place, header
  // still waiting) is finished; the others are undone.
  for (const State& s : {State{"data in place, header waiting", true, true, false, true},
                         State{"both waiting", false, true, true, false},
                         State{"converted data only", false, false, true, false},
                         State{"nothing", false, false, false, false}}) {
    SCOPED_TRACE(s.what);
    MemFileSystem m;
    m.put(DTA, s.data_replaced ? new_data : OLD_DATA);
    m.put(HDR, format_header(old_table()));
    if (s.header_waiting) m.put(converted_header_path(HDR), new_hdr);
    if (s.data_waiting) m.put(converted_data_path(DTA), new_data);
    // What a change killed while writing left under temporary names.
    m.put(converted_header_path(HDR) + ".tc-new-Killed", "TALLY");
    // Temporary files from a kill must be removed in every state, so both are planted each time,
    // even in the state with nothing waiting.
    m.put(converted_data_path(DTA) + ".tc-new-Killed", "SMITH");
    recover_definition_change(m, DTA, HDR);
    if (s.finished) {
      EXPECT_EQ(m.get(DTA), new_data);
      EXPECT_EQ(m.get(HDR), new_hdr);
      EXPECT_EQ(m.list("/data").size(), 2u);
    } else {
      expect_old_database(m);
    }
  }
}

// After any interruption and recovery the database opens with one definition and its records.
void expect_whole_database(MemFileSystem& mem, const FIELDTABLE& new_ft,
                           const std::string& new_data) {
  HANDOVER h;
  // Whichever header recovery left must parse, and it must be either the new one or the untouched
  // old one.
  ASSERT_TRUE(parse_header(mem.get(HDR), h.FT));
  const bool is_new = mem.get(HDR) == format_header(new_ft);
  if (!is_new) {
    EXPECT_EQ(mem.get(HDR), format_header(old_table()));
  }
  DataFile dta(mem, h.FT, DTA);
  dta.open_data_file();
  dta.count_records(h);
  // The records are read through the header that was found, so the data must match that header:
  // three records either way.
  ASSERT_EQ(h.RECCOUNT, 3);
  const std::string& want = is_new ? new_data : OLD_DATA;
  for (int r = 1; r <= 3; ++r) {
    dta.read_record(r);
    EXPECT_EQ(dta.record(), want.substr(static_cast<size_t>((r - 1) * h.FT.RECLEN),
                                        static_cast<size_t>(h.FT.RECLEN)))
        << "record " << r;
  }
  dta.close_data_file();
  // Two entries means neither a waiting file nor a temporary one survived recovery.
  EXPECT_EQ(mem.list("/data").size(), 2u) << "a temporary file was left";
}

TEST_F(ConvertTest, EveryInterruptionLeavesTheOldOrTheNewDatabase) {
  const FIELDTABLE ft = with_lengths(old_table(), {9, 2, 4});
  convert(ft);
  // An undisturbed run counts the file operations, so that each one in turn can be made to fail.
  const int operations = fs.operations();
  const std::string new_data = mem.get(DTA);
  ASSERT_GT(operations, 10);

  for (int n = 1; n <= operations; ++n) {
    // fail_nth makes only operation n fail and lets the cleanup run; fail_from also fails
    // everything after it, as a power cut leaves the cleanup undone.
    for (const bool power_cut : {false, true}) {
      SCOPED_TRACE("operation " + std::to_string(n) + (power_cut ? ", power cut" : ", fails"));
      MemFileSystem m;
      m.put(DTA, OLD_DATA);
      m.put(HDR, format_header(old_table()));
      FaultyFiles f(m);
      if (power_cut)
        f.fail_from(n, ERR_DEVICE_IO);
      else
        f.fail_nth(n, ERR_DEVICE_IO);
      EXPECT_THROW(convert_database(f, DTA, HDR, lengths_of(old_table()), ft, 3), TcError);
      // Recovery runs on m, under the faulty wrapper, as a fresh start would see the disk.
      recover_definition_change(m, DTA, HDR);
      expect_whole_database(m, ft, new_data);
    }
  }
}

TEST_F(ConvertTest, APowerCutWhileAFailureIsCleanedUpLeavesTheOldOrTheNewDatabase) {
  const FIELDTABLE ft = with_lengths(old_table(), {9, 3, 4});
  convert(ft);
  const std::string new_data = mem.get(DTA);
  const int operations = fs.operations();
  for (int n = 1; n <= operations; ++n) {
    for (int k = 1; k <= 6; ++k) {
      SCOPED_TRACE("operation " + std::to_string(n) + " fails, cut " + std::to_string(k) +
                   " later");
      MemFileSystem m;
      m.put(DTA, OLD_DATA);
      m.put(HDR, format_header(old_table()));
      FaultyFiles disk(m);
      FaultyFiles f(static_cast<FileSystem&>(disk));  // not a copy of disk
      f.fail_nth(n, ERR_DEVICE_IO);
      // The failed operation never reaches the disk, so the disk counts the ones after it.
      disk.fail_from(n - 1 + k, ERR_DEVICE_IO);
      EXPECT_THROW(convert_database(f, DTA, HDR, lengths_of(old_table()), ft, 3), TcError);
      recover_definition_change(m, DTA, HDR);
      expect_whole_database(m, ft, new_data);
    }
  }
}

TEST_F(ConvertTest, APowerCutDuringRecoveryIsSettledByTheNextRecovery) {
  const FIELDTABLE ft = with_lengths(old_table(), {9, 3, 4});
  convert(ft);
  const std::string new_data = mem.get(DTA);
  const int operations = fs.operations();
  for (int n = 1; n <= operations; ++n) {
    for (int k = 1; k <= 8; ++k) {
      SCOPED_TRACE("conversion cut at " + std::to_string(n) + ", recovery cut at " +
                   std::to_string(k));
      MemFileSystem m;
      m.put(DTA, OLD_DATA);
      m.put(HDR, format_header(old_table()));
      FaultyFiles f(m);
      f.fail_from(n, ERR_DEVICE_IO);
      EXPECT_THROW(convert_database(f, DTA, HDR, lengths_of(old_table()), ft, 3), TcError);
      FaultyFiles again(m);
      // The first recovery is cut at its kth operation; the second one, on m with nothing failing,
      // must settle whatever the first left behind.
      again.fail_from(k, ERR_DEVICE_IO);
      try {
        recover_definition_change(again, DTA, HDR);
      } catch (const TcError&) {
        // Cut short; the next start recovers again.
      }
      recover_definition_change(m, DTA, HDR);
      expect_whole_database(m, ft, new_data);
    }
  }
}

}  // namespace
}  // namespace tc
