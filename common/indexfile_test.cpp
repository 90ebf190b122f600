// Tests of the index file: pointer and entry bytes, keys, find_entry, sort state, open check,
// numbering.
#include "common/indexfile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/errors.h"
#include "common/handover.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// Wraps make_field_table so that each test can choose the pointer size. It is SMALL (2 bytes)
// unless a test passes LARGEPTRSIZE, which adds two bytes to every entry.
FIELDTABLE make_table(std::initializer_list<FieldDef> fields, int16_t ptrsize = SMALLPTRSIZE) {
  return make_field_table(fields, ptrsize);
}

// Builds a string from byte values given as ints, so expected file contents can list values above
// 127 without escape strings. Each int is narrowed to a char in turn.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

// These paths lie in the /db directory, which the fixtures create in MemFileSystem before any test
// runs. The SortState tests make /db themselves.
const std::string DTA = "/db/TEST.DTA";
const std::string IDX = "/db/TEST.IDX";
const std::string SRT = "/db/TEST.SRT";

// Each case is checked in both directions: encode_pointer must give the stored bytes, and
// decode_pointer must give the number back. So every listed value round-trips exactly in its SMALL
// or LARGE form.
TEST(IndexPointer, BytesOfSmallAndLargePointers) {
  struct Case {
    float n;
    int size;
    std::string stored;
  } cases[] = {
      {300, 2, bytes({0x2c, 0x01})},
      {-300, 2, bytes({0xd4, 0xfe})},
      {0, 2, bytes({0x00, 0x00})},
      {32767, 2, bytes({0xff, 0x7f})},
      {-32768, 2, bytes({0x00, 0x80})},
      {1, 2, bytes({0x01, 0x00})},
      {1, 4, bytes({0x00, 0x00, 0x00, 0x81})},
      {-1, 4, bytes({0x00, 0x00, 0x80, 0x81})},
      {0, 4, bytes({0, 0, 0, 0})},
      {32767, 4, bytes({0x00, 0xfe, 0x7f, 0x8f})},
      {40000, 4, bytes({0x00, 0x40, 0x1c, 0x90})},
  };
  // SCOPED_TRACE adds the case's number to any failure message, since the loop body is the same
  // for every case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(encode_pointer(c.n, c.size), c.stored);
    EXPECT_EQ(decode_pointer(c.stored), c.n);
  }
}

// 32768 and -32769 lie just outside what a 16-bit SMALL pointer holds. Each must throw
// ERR_OVERFLOW with OP_INDEX_POINTER rather than wrap around. FAIL() runs only when nothing was
// thrown.
TEST(IndexPointer, NumbersThePointerCannotHoldAreAnOverflow) {
  for (const float n : {32768.0f, -32769.0f, 1e9f}) {
    try {
      encode_pointer(n, SMALLPTRSIZE);
      FAIL() << n;
    } catch (const TcError& e) {
      EXPECT_EQ(e.number(), ERR_OVERFLOW);
      EXPECT_EQ(e.operation(), OP_INDEX_POINTER);
    }
  }
  // Two to the 127th has no MBF single form, so a LARGE pointer refuses it too. 32768, too big for
  // SMALL, encodes without trouble as LARGE.
  EXPECT_THROW(encode_pointer(std::ldexp(1.0f, 127), LARGEPTRSIZE), TcError);
  EXPECT_EQ(encode_pointer(32768, LARGEPTRSIZE), bytes({0, 0, 0, 0x90}));
}

// For type N, leading blanks move to the end before the cut, so "   42" at length 3 gives "42 ".
// Other types are upper-cased and then cut or blank-padded. Type F is not N, so "   1.5" keeps its
// blanks and cuts to "   1". Index length 0 gives an empty part.
TEST(IndexKey, KeyPartsByType) {
  struct Case {
    int16_t type;
    std::string text;
    int idxlen;
    std::string part;
  } cases[] = {
      {TYPE_N, "   42", 3, "42 "},    {TYPE_N, "   42", 5, "42   "},
      {TYPE_N, "     ", 3, "   "},    {TYPE_N, "12345", 3, "123"},
      {TYPE_C, "smith   ", 3, "SMI"}, {TYPE_C, "smith   ", 6, "SMITH "},
      {TYPE_C, "smith", 0, ""},       {TYPE_T, "a-z{}", 5, "A-Z{}"},
      {TYPE_U, "ab\x81", 3, "ABU"},   {TYPE_D, "12-31-88", 5, "12-31"},
      {TYPE_F, "   1.5", 4, "   1"},  {TYPE_C, "ab", 4, "AB  "},
  };
  // The streamed type and quoted text name the failing case.
  for (const auto& c : cases)
    EXPECT_EQ(key_part(c.type, c.text, c.idxlen), c.part) << c.type << " '" << c.text << "'";
}

TEST(IndexKey, AccentedLettersFoldToTheirPlainCapital) {
  EXPECT_EQ(key_part(TYPE_C, "Zo\x89 \x8F", 5), "ZOE A");          // Zoë Å
  EXPECT_EQ(key_part(TYPE_C, "\x91\xB0\xE1", 3), "\x92\xB0\xE1");  // æ gives Æ; ░ and ß stay
}

// NOTE has index length 0, so its text is skipped. The key is AMT's 3-character part followed by
// NAME's 6, 9 characters in all. key_part_of locates each part by the index lengths of the fields
// before it and gives an empty view for field 2.
TEST(IndexKey, KeysJoinTheIndexedFieldsInOrder) {
  const FIELDTABLE ft =
      make_table({{"AMT", TYPE_N, 5, 3}, {"NOTE", TYPE_C, 4, 0}, {"NAME", TYPE_C, 8, 6}});
  // A record is each field's stored text in field order, then a CR: 5 + 4 + 8 + 1 = 18 bytes here.
  const std::string record = std::string("   42") + "note" + "smith   " + "\r";
  const std::string key = build_key(ft, record);
  EXPECT_EQ(key, "42 SMITH ");
  EXPECT_EQ(key_part_of(ft, key, 1), "42 ");
  EXPECT_EQ(key_part_of(ft, key, 2), "");
  EXPECT_EQ(key_part_of(ft, key, 3), "SMITH ");

  // With no field indexed the key is empty, so an entry for this table would be the pointer alone.
  const FIELDTABLE none = make_table({{"A", TYPE_C, 4}, {"B", TYPE_N, 3}});
  EXPECT_EQ(build_key(none, "abcd123\r"), "");
}

// Gives each test an in-memory file system with /db already made, and a fresh HANDOVER for the
// functions that read or set RECCOUNT and REINDEX.
class IndexFileTest : public ::testing::Test {
 protected:
  IndexFileTest() { mem.mkdirs("/db"); }
  MemFileSystem mem;
  HANDOVER h;
};

// Index lengths 3 and 3 make a 6-byte key, plus a 2-byte SMALL pointer. So entry_length is 8, and
// entry e starts at byte (e - 1) x 8.
TEST_F(IndexFileTest, EntriesAreKeyPartsThenThePointer) {
  const FIELDTABLE ft = make_table({{"AMT", TYPE_N, 5, 3}, {"NAME", TYPE_C, 8, 3}});
  IndexFile idx(mem, ft, IDX);
  idx.open_index_file();
  EXPECT_EQ(idx.entry_length(), 8);
  idx.write_entry(1, 300, "42 SMI");
  idx.write_entry(2, -300, "42 SMITH");  // a longer key is cut
  idx.write_entry(3, 7, "1");            // a shorter one padded
  // Entry 2's key was cut to 6 bytes and entry 3's "1" was padded with five blanks. The pointers
  // 300, -300 and 7 follow their keys, low byte first.
  EXPECT_EQ(mem.get(IDX), "42 SMI" + bytes({0x2c, 0x01}) + "42 SMI" + bytes({0xd4, 0xfe}) +
                              "1     " + bytes({0x07, 0x00}));

  // Entry 2 holds -300. deleted() is true because the pointer is below 1, yet record() still gives
  // 300, the absolute whole part.
  const IndexEntry e2 = idx.read_entry(2);
  EXPECT_EQ(e2.pointer, -300);
  EXPECT_TRUE(e2.deleted());
  EXPECT_EQ(e2.record(), 300);
  EXPECT_EQ(e2.key, "42 SMI");
  EXPECT_FALSE(idx.read_entry(1).deleted());

  // Beyond the end: no record.
  const IndexEntry e9 = idx.read_entry(9);
  EXPECT_EQ(e9.pointer, 0);
  EXPECT_TRUE(e9.deleted());
  EXPECT_EQ(e9.record(), 0);
  EXPECT_EQ(e9.key, "      ");
  // Cut short by the end of the file: no record either.
  idx.close_index_file();
  mem.put(IDX, mem.get(IDX) + "XYZ");
  idx.open_index_file();
  EXPECT_EQ(idx.read_entry(4).pointer, 0);

  // Many at once: only the entries the file holds whole count.
  std::string many;
  // Five entries are asked for from entry 2, but the file holds only entries 2 and 3 whole plus 3
  // stray bytes. So 2 are counted, and the first 16 bytes match file bytes 8 to 23. From entry 5,
  // no entry is whole.
  EXPECT_EQ(idx.read_entries(2, 5, many), 2);
  EXPECT_EQ(many.substr(0, 16), mem.get(IDX).substr(8, 16));
  EXPECT_EQ(idx.read_entries(5, 3, many), 0);
}

// LARGE pointers take 4 MBF bytes, so an entry here is 2 + 4 = 6 bytes.
TEST_F(IndexFileTest, LargeEntriesAndEntriesWithoutKeys) {
  const FIELDTABLE large = make_table({{"NAME", TYPE_C, 8, 2}}, LARGEPTRSIZE);
  IndexFile idx(mem, large, IDX);
  idx.open_index_file();
  idx.write_entry(1, 1, "SM");
  idx.write_entry(2, -1, "SM");
  EXPECT_EQ(mem.get(IDX), "SM" + bytes({0, 0, 0, 0x81}) + "SM" + bytes({0, 0, 0x80, 0x81}));
  EXPECT_EQ(idx.read_entry(2).pointer, -1);
  idx.close_index_file();

  // The only field has index length 0, so key_length is 0. Any key given to write_entry is
  // dropped, and each entry is its 2 pointer bytes: 300 gives 2c 01.
  const FIELDTABLE keyless = make_table({{"NAME", TYPE_C, 8, 0}});
  IndexFile bare(mem, keyless, "/db/BARE.IDX");
  bare.open_index_file();
  bare.write_entry(1, 300, "ignored");
  bare.write_entry(2, 2, "");
  EXPECT_EQ(mem.get("/db/BARE.IDX"), bytes({0x2c, 0x01, 0x02, 0x00}));
}

// 40000 is above the SMALL range, so write_entry throws. Entry 1 keeps its earlier bytes, because
// nothing is written when the pointer does not fit.
TEST_F(IndexFileTest, PointerOverflowWritesNothing) {
  const FIELDTABLE ft = make_table({{"NAME", TYPE_C, 8, 2}});
  IndexFile idx(mem, ft, IDX);
  idx.open_index_file();
  idx.write_entry(1, 5, "AB");
  EXPECT_THROW(idx.write_entry(1, 40000, "CD"), TcError);
  EXPECT_EQ(mem.get(IDX), "AB" + bytes({5, 0}));
}

// Entries 1 to 5 hold 3, -7, 7, 2 and 9. Comparing absolute values finds 7 at entry 2, the deleted
// one, before entry 3. With RECCOUNT 4 the search stops before entry 5. With RECCOUNT 50 it ends
// at the file's last entry instead.
TEST_F(IndexFileTest, FindEntryLooksForTheAbsoluteValueUpToRecCount) {
  const FIELDTABLE ft = make_table({{"NAME", TYPE_C, 8, 2}});
  IndexFile idx(mem, ft, IDX);
  idx.open_index_file();
  const float pointers[] = {3, -7, 7, 2, 9};
  for (int e = 1; e <= 5; ++e) idx.write_entry(e, pointers[e - 1], "XX");
  EXPECT_EQ(idx.find_entry(7, 5), 2);  // the deleted entry comes first
  EXPECT_EQ(idx.find_entry(2, 5), 4);
  EXPECT_EQ(idx.find_entry(9, 4), 0);  // entry 5 lies beyond RECCOUNT
  EXPECT_EQ(idx.find_entry(4, 5), 0);
  EXPECT_EQ(idx.find_entry(0, 5), 0);
  EXPECT_EQ(idx.find_entry(3, 50), 1);  // RECCOUNT beyond the file's entries
  EXPECT_EQ(idx.find_entry(8, 50), 0);
}

// Keys of 100 bytes and 4-byte pointers make 104-byte entries. Entry e holds 3001 - e, so every
// lookup has exactly one answer. The chosen entries include both ends of the file and runs of
// neighbours.
TEST_F(IndexFileTest, FindEntryAcrossManyEntries) {
  const FIELDTABLE ft = make_table({{"NAME", TYPE_C, 100, 100}}, LARGEPTRSIZE);
  IndexFile idx(mem, ft, IDX);
  idx.open_index_file();
  const int count = 3000;  // far more than one read's worth of entries
  for (int e = 1; e <= count; ++e) idx.write_entry(e, static_cast<float>(count + 1 - e), "K");
  for (const int e : {1, 630, 631, 632, 1260, 1261, 2999, 3000})
    EXPECT_EQ(idx.find_entry(count + 1 - e, count), e);
}

// Before open_index_file, read_entry is a logic_error. Afterwards the fake fails reads with
// ERR_DEVICE_IO and writes with ERR_DISK_FULL. Each IndexFile call must keep the number but report
// its own operation: OP_INDEX_READ for read_entry, read_entries and find_entry, and OP_INDEX_WRITE
// for write_entry.
TEST_F(IndexFileTest, IndexFailuresCarryTheirOperation) {
  const FIELDTABLE ft = make_table({{"NAME", TYPE_C, 8, 2}});
  FaultyFiles faulty(mem);
  IndexFile idx(faulty, ft, IDX);
  EXPECT_THROW(idx.read_entry(1), std::logic_error);
  idx.open_index_file();
  faulty.fail_matching(OP_READ, "", ERR_DEVICE_IO);
  faulty.fail_matching(OP_WRITE, "", ERR_DISK_FULL);
  try {
    idx.read_entry(1);
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DEVICE_IO);
    EXPECT_EQ(e.operation(), OP_INDEX_READ);
  }
  try {
    idx.write_entry(1, 1, "AB");
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DISK_FULL);
    EXPECT_EQ(e.operation(), OP_INDEX_WRITE);
  }
  std::string many;
  try {
    idx.read_entries(1, 4, many);
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.operation(), OP_INDEX_READ);
  }
  try {
    idx.find_entry(1, 10);
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.operation(), OP_INDEX_READ);
  }
}

// A nullopt result is replaced by a default SortState, so every refused text shows as field -1 and
// direction 1. Accepted forms include blanks around the numbers, a lone LF, no line end, and text
// after the line end. Refused: one number, an empty second number, a letter, three numbers, 99999
// (beyond int16_t), a semicolon, and a blank first line.
TEST(SortState, ParseAndFormat) {
  struct Case {
    std::string text;
    int16_t field, dir;
  } cases[] = {
      {"3,1\r\n", 3, 1},      {"-2,0\r\n", -2, 0},  {" 3 , 0 \r\n", 3, 0},  {"12,1", 12, 1},
      {"4,0\nrest", 4, 0},    {"", -1, 1},          {"3\r\n", -1, 1},       {"3,\r\n", -1, 1},
      {"a,1\r\n", -1, 1},     {"3,1,2\r\n", -1, 1}, {"99999,1\r\n", -1, 1}, {"3;1\r\n", -1, 1},
      {"\r\n3,1\r\n", -1, 1},
  };
  for (const auto& c : cases) {
    const SortState s = parse_sort_state(c.text).value_or(SortState{});
    EXPECT_EQ(s.LASTSORTFIELD, c.field) << c.text;
    EXPECT_EQ(s.LASTSORTDIR, c.dir) << c.text;
  }
  // format_sort_state always ends with CR LF, and SORT_REBUILD is written as -2.
  EXPECT_EQ(format_sort_state({3, 1}), "3,1\r\n");
  EXPECT_EQ(format_sort_state({SORT_REBUILD, 0}), "-2,0\r\n");
}

// A missing file reads as SORT_NEVER, and a written line reads back unchanged. A thousand digits
// form no valid line, so they also give SORT_NEVER rather than an error.
TEST(SortState, FileReadAndWrite) {
  MemFileSystem mem;
  mem.mkdirs("/db");
  EXPECT_EQ(read_sort_state(mem, SRT).LASTSORTFIELD, SORT_NEVER);
  write_sort_state(mem, SRT, {3, 1});
  EXPECT_EQ(mem.get(SRT), "3,1\r\n");
  const SortState s = read_sort_state(mem, SRT);
  EXPECT_EQ(s.LASTSORTFIELD, 3);
  EXPECT_EQ(s.LASTSORTDIR, 1);
  mem.put(SRT, std::string(1000, '7'));
  EXPECT_EQ(read_sort_state(mem, SRT).LASTSORTFIELD, SORT_NEVER);

  // A permission failure counts as unreadable and gives SORT_NEVER. A disk-not-ready failure is
  // one of the disk errors read_sort_state throws, and it carries OP_READ_SORT_STATE. clear()
  // drops the first rule before the second is set.
  mem.put(SRT, "3,1\r\n");
  FaultyFiles faulty(mem);
  faulty.fail_matching(OP_READ, "", ERR_PERMISSION);
  EXPECT_EQ(read_sort_state(faulty, SRT).LASTSORTFIELD, SORT_NEVER);
  faulty.clear();
  faulty.fail_matching(OP_READ, "", ERR_DISK_NOT_READY);
  try {
    read_sort_state(faulty, SRT);
    FAIL();
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_DISK_NOT_READY);
    EXPECT_EQ(e.operation(), OP_READ_SORT_STATE);
  }
}

// NAME C 4 (index 2): RECLEN 5, entries of 4 bytes.
class OpenCheckTest : public IndexFileTest {
 protected:
  // Pads a name to NAME's 4 characters and adds the CR, giving a 5-byte record. The cases use
  // rec("\\") as the end marker record.
  static std::string rec(const std::string& name) {
    std::string n = name;
    n.resize(4, ' ');
    return n + "\r";
  }
  // Builds a fresh DataFile and IndexFile on each call, so every case starts from the bytes just
  // put into memory. h.REINDEX is preset to the case's earlier state, and check_index_on_open
  // opens the index itself.
  bool check(bool reindex_before) {
    h.REINDEX = reindex_before;
    DataFile dta(mem, ft, DTA);
    IndexFile idx(mem, ft, IDX);
    dta.open_data_file();
    return check_index_on_open(dta, idx, mem, SRT, h);
  }
  FIELDTABLE ft = make_table({{"NAME", TYPE_C, 4, 2}});
};

// good_index holds entries for records 1 and 2. With an empty index, entry 1 reads as pointer 0,
// so one record sets REINDEX. With no records and a marker, the flag clears; an empty data file
// without a marker keeps it. "-2,0" forces a rebuild only when there are records.
TEST_F(OpenCheckTest, ReindexDecisions) {
  const std::string good_index = "AA" + bytes({1, 0}) + "BB" + bytes({2, 0});
  const std::string empty_index = "";
  struct Case {
    const char* what;
    std::string data, index, srt;
    bool before, after;
    float reccount;
  } cases[] = {
      {"records and their entries", rec("AA") + rec("BB") + rec("\\"), good_index, "", false, false,
       2},
      {"a set flag stays", rec("AA") + rec("BB") + rec("\\"), good_index, "", true, true, 2},
      {"entry 1 without a record", rec("AA") + rec("\\"), empty_index, "", false, true, 1},
      {"entry 1 zero on an empty database", rec("\\"), empty_index, "", false, false, 0},
      {"no records clears the flag", rec("\\"), good_index, "", true, false, 0},
      {"no records and no marker keeps it", "", empty_index, "", true, true, 0},
      {"no records and no marker, never set", "", empty_index, "", false, false, 0},
      {"-2,0 with records", rec("AA") + rec("BB") + rec("\\"), good_index, "-2,0\r\n", false, true,
       2},
      {"-2,0 without records", rec("\\"), empty_index, "-2,0\r\n", false, false, 0},
      {"-2,0 on a new database", "", empty_index, "-2,0\r\n", false, false, 0},
      {"a sort line changes nothing", rec("AA") + rec("BB") + rec("\\"), good_index, "1,1\r\n",
       false, false, 2},
  };
  // The sort file is removed first, so a case without an srt line reads as never sorted instead of
  // keeping the previous case's file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mem.put(DTA, c.data);
    mem.put(IDX, c.index);
    if (mem.exists(SRT)) mem.remove(SRT);
    if (!c.srt.empty()) mem.put(SRT, c.srt);
    EXPECT_EQ(check(c.before), c.after);
    EXPECT_EQ(h.REINDEX, c.after);
    EXPECT_EQ(h.RECCOUNT, c.reccount);
  }
}

// Each entry is the key "XX" followed by a 2-byte SMALL pointer, 4 bytes in all. Every case has
// the same three records.
TEST_F(OpenCheckTest, AnIndexThatDoesNotFitTheRecordsIsReported) {
  const auto entries = [](std::initializer_list<int> pointers) {
    std::string s;
    for (const int p : pointers) s += "XX" + encode_pointer(static_cast<float>(p), SMALLPTRSIZE);
    return s;
  };
  const std::string three = rec("AA") + rec("BB") + rec("CC") + rec("\\");
  // Against RECCOUNT 3: two entries, or a trailing "XX" piece, is size. A 4 or -9 among entries 1
  // to 3 is pointers. Pointer 4 in entry 4 fits. Record 3's entry placed behind a 0 is pointers.
  // When REINDEX is already set or the sort file says -2, fit is not consulted, so misfit stays
  // fits.
  struct Case {
    const char* what;
    std::string index, srt;
    bool before;
    IndexFit misfit;  // what the caller is given to report
    bool after;
  } cases[] = {
      {"one entry per record", entries({3, 1, 2}), "", false, IndexFit::fits, false},
      {"a deleted entry", entries({3, -1, 2}), "", false, IndexFit::fits, false},
      {"fewer entries than records", entries({1, 2}), "", false, IndexFit::size, true},
      {"a piece of an entry behind", entries({1, 2, 3}) + "XX", "", false, IndexFit::size, true},
      {"a pointer beyond the records", entries({1, 2, 4}), "", false, IndexFit::pointers, true},
      {"a deleted pointer beyond", entries({1, -9, 3}), "", false, IndexFit::pointers, true},
      {"far beyond", entries({1001, 1002, 1003}), "", false, IndexFit::pointers, true},
      {"an entry a cut-short save left", entries({1, 2, 3, 4}), "", false, IndexFit::fits, false},
      {"an empty entry behind", entries({1, 2, 3, 0}), "", false, IndexFit::fits, false},
      {"a record's entry behind", entries({1, 2, 0, 3}), "", false, IndexFit::pointers, true},
      {"already to be sorted", entries({1}), "", true, IndexFit::fits, true},
      {"a changed definition", entries({1}), "-2,0\r\n", false, IndexFit::fits, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mem.put(DTA, three);
    mem.put(IDX, c.index);
    if (mem.exists(SRT)) mem.remove(SRT);
    if (!c.srt.empty()) mem.put(SRT, c.srt);
    h.REINDEX = c.before;
    DataFile dta(mem, ft, DTA);
    IndexFile idx(mem, ft, IDX);
    dta.open_data_file();
    IndexFit misfit = IndexFit::fits;
    EXPECT_EQ(check_index_on_open(dta, idx, mem, SRT, h, &misfit), c.after);
    EXPECT_EQ(misfit, c.misfit);
    EXPECT_EQ(h.RECCOUNT, 3);
    // Comparing the index bytes after each case shows the check never wrote to the file.
    EXPECT_EQ(mem.get(IDX), c.index);  // the check only reads
  }
}

// With RECCOUNT 50, pointers up to ±50 and 0 pass unchanged. 51, -51 and 1001 name no record, so
// they become 0 and set REINDEX. Each case clears REINDEX first.
TEST_F(IndexFileTest, APointerBeyondTheRecordsNamesNone) {
  h.RECCOUNT = 50;
  struct Case {
    float pointer, kept;
    bool within;
  } cases[] = {{50, 50, true}, {-50, -50, true}, {0, 0, true},
               {51, 0, false}, {-51, 0, false},  {1001, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pointer);
    h.REINDEX = false;
    IndexEntry e{c.pointer, "K"};
    EXPECT_EQ(within_records(e, h), c.within);
    EXPECT_EQ(e.pointer, c.kept);
    EXPECT_EQ(h.REINDEX, !c.within);
  }
}

// The line "1,0" is copied into the handover as field 1, descending. Once the file is removed, the
// next check puts SORT_NEVER back.
TEST_F(OpenCheckTest, SortStateIsTakenIntoHandover) {
  mem.put(DTA, rec("AA") + rec("\\"));
  mem.put(IDX, "AA" + bytes({1, 0}));
  mem.put(SRT, "1,0\r\n");
  EXPECT_FALSE(check(false));
  EXPECT_EQ(h.LASTSORTFIELD, 1);
  EXPECT_EQ(h.LASTSORTDIR, 0);
  mem.remove(SRT);
  check(false);
  EXPECT_EQ(h.LASTSORTFIELD, SORT_NEVER);
}

// NAME C 4 without index, so entries are pointers alone; DELMARK '*'.
class NewRecordTest : public IndexFileTest {
 protected:
  NewRecordTest() { h.DELMARK = '*'; }
  // Records by their first letter ('*' or '~' deleted); entries by pointer.
  void make(const std::string& firsts, std::initializer_list<int> pointers) {
    // Each record is its first letter, three blanks and a CR (5 bytes). A "\\" record ends the
    // data, and RECCOUNT is set to the number of letters.
    std::string data;
    for (char c : firsts) data += std::string(1, c) + "   \r";
    mem.put(DTA, data + "\\   \r");
    std::string index;
    for (int p : pointers) index += encode_pointer(static_cast<float>(p), SMALLPTRSIZE);
    mem.put(IDX, index);
    h.RECCOUNT = static_cast<float>(firsts.size());
  }
  // Opens both files with the given table, as choose_new_record needs, so a test can switch to
  // LARGE pointers.
  NewRecord choose(const FIELDTABLE& table) {
    DataFile dta(mem, table, DTA);
    IndexFile idx(mem, table, IDX);
    dta.open_data_file();
    idx.open_index_file();
    return choose_new_record(dta, idx, h);
  }
  NewRecord choose() { return choose(ft); }
  FIELDTABLE ft = make_table({{"NAME", TYPE_C, 4, 0}});
};

// "AB**" with {2,1,-3,-4}: the walk passes entries 4 and 3 and stops at entry 2 (record 1, live),
// then moves forward to entry 3, giving record 3. "*B*D" stops at entry 2 (record 4, live) and
// moves forward to entry 3, whose record 1 is deleted. "*BC" starts at a live entry, so it takes
// RECCOUNT + 1.
TEST_F(NewRecordTest, SlotsAreReusedOnlyNearTheEnd) {
  struct Case {
    const char* what;
    std::string firsts;
    std::initializer_list<int> pointers;
    int64_t rec, entry;
  } cases[] = {
      {"empty database", "", {}, 1, 1},
      {"all live", "ABC", {1, 2, 3}, 4, 4},
      {"deleted tail: the first of it", "AB**", {2, 1, -3, -4}, 3, 3},
      {"sorted index: the entry decides", "*B*D", {2, 4, -1, -3}, 1, 3},
      {"a deleted record before a live one is kept", "*BC", {-1, 2, 3}, 4, 4},
      {"record deleted by ~, pointer positive", "AB~", {1, 2, 3}, 3, 3},
      {"negative pointer to a live record is not reused", "AB", {1, -2}, 3, 3},
      {"entries without a record are passed", "AB*", {1, 0, -3}, 3, 3},
      {"everything deleted", "***", {-1, -2, -3}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.firsts, c.pointers);
    const NewRecord r = choose();
    EXPECT_EQ(r.CURREC, c.rec);
    EXPECT_EQ(r.CURENTRY, c.entry);
    EXPECT_EQ(r.limit, RecordLimit::none);
  }
}

TEST_F(NewRecordTest, TheBackWalkStopsAfterItsHundredAndFirstStep) {
  // 200 deleted records: the walk goes back from entry 200 to 99, then forward from 100.
  std::string firsts(200, '*');
  // The pointers -1 to -200 are stored after make, because make was given no pointers. make still
  // writes 200 deleted records and sets RECCOUNT to 200.
  std::string index;
  for (int p = 1; p <= 200; ++p) index += encode_pointer(static_cast<float>(-p), SMALLPTRSIZE);
  make(firsts, {});
  mem.put(IDX, index);
  const NewRecord r = choose();
  EXPECT_EQ(r.CURENTRY, 100);
  EXPECT_EQ(r.CURREC, 100);

  // 101 deleted records: the walk reaches entry 0 and the first one is reused.
  make(std::string(101, '*'), {});
  // The first 101 SMALL pointers, 2 bytes each.
  mem.put(IDX, index.substr(0, 101 * 2));
  EXPECT_EQ(choose().CURENTRY, 1);
}

// With RECCOUNT 32767 the new number is 32768, above SMALLRECORDMAX, so a SMALL index reports
// small_index while a LARGE one accepts it. For LARGE, the limit turns to record_count between
// RECCOUNT 16777215 and 16777216.
TEST_F(NewRecordTest, RecordNumberLimits) {
  // Entries past the end of an empty index hold no record, so only RECCOUNT matters here.
  mem.put(DTA, "");
  mem.put(IDX, "");
  h.RECCOUNT = 32766;
  EXPECT_EQ(choose().limit, RecordLimit::none);
  h.RECCOUNT = 32767;
  NewRecord r = choose();
  EXPECT_EQ(r.CURREC, 32768);
  EXPECT_EQ(r.limit, RecordLimit::small_index);

  const FIELDTABLE large = make_table({{"NAME", TYPE_C, 4, 0}}, LARGEPTRSIZE);
  EXPECT_EQ(choose(large).limit, RecordLimit::none);
  h.RECCOUNT = 16777215;
  EXPECT_EQ(choose(large).limit, RecordLimit::none);
  h.RECCOUNT = 16777216;
  r = choose(large);
  EXPECT_EQ(r.CURREC, 16777217);
  EXPECT_EQ(r.limit, RecordLimit::record_count);
}

// Entry 32767 points to a deleted record, so it is passed. The walk stops at the live entry 32766
// and moves forward to reuse record 32767. That number is within SMALL's range, so there is no
// limit even though RECCOUNT is at the maximum.
TEST_F(NewRecordTest, AtTheSmallLimitADeletedSlotIsStillReused) {
  std::string firsts(32767, 'A');
  firsts.back() = '*';
  std::string index;
  for (int p = 1; p <= 32767; ++p) index += encode_pointer(static_cast<float>(p), SMALLPTRSIZE);
  make(firsts, {});
  mem.put(IDX, index);
  const NewRecord r = choose();
  EXPECT_EQ(r.CURREC, 32767);
  EXPECT_EQ(r.CURENTRY, 32767);
  EXPECT_EQ(r.limit, RecordLimit::none);
}

}  // namespace
}  // namespace tc
