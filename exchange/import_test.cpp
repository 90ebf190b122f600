// Tests of the import: sources through to stored records, refusals in NAME.REJ, the journal
// under power cuts, the undo.
#include "exchange/import.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "exchange/csv.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_records.h"

namespace tc {
namespace {

const std::string DTA = "/data/SHOP.DTA";
const std::string IDX = "/data/SHOP.IDX";
const std::string UND = "/data/SHOP.UND";
const std::string REJ = "/data/SHOP.REJ";
const std::string SRC = "/in/source.txt";
// The journal, data and index paths go together, with the rejects file beside them.
const ImportTarget TARGET{{UND, DTA, IDX}, REJ};

// Right-justifies s in len places, so right("1.5", 8) is five spaces then "1.5". s must not be
// longer than len, or the size underflows.
std::string right(std::string s, size_t len) { return std::string(len - s.size(), ' ') + s; }

class Import : public ::testing::Test {
 protected:
  // Every test starts from one stored record, OLD, then the end marker, and an index holding that
  // record's single entry.
  Import() {
    h.FT = make_field_table({{"NAME", TYPE_C, 10, 4},
                             {"QTY", TYPE_N, 8, 3, 2},
                             {"WHEN", TYPE_D, 8},
                             {"ZIP", TYPE_C, 5},
                             {"DOUBLE", TYPE_F, 8, 0, 2, "QTY * 2"}});
    before_dta = rec("OLD", "1.00", "", "", "2.00") + end_marker(h.FT);
    before_idx = "OLD 1.0" + encode_pointer(1, SMALLPTRSIZE);
    put_before();
  }
  std::string rec(const std::string& name, const std::string& qty, const std::string& when,
                  const std::string& zip, const std::string& dbl) {
    // QTY and DOUBLE are stored right-justified in 8, so callers pass them unpadded.
    return record_bytes(h.FT, {name, right(qty, 8), when, zip, right(dbl, 8)});
  }
  // Restores the files from before and removes any journal or rejects file, so each case in a loop
  // starts alike.
  void put_before() {
    mem.put(DTA, before_dta);
    mem.put(IDX, before_idx);
    for (const std::string& p : {UND, REJ})
      if (mem.exists(p)) mem.remove(p);
  }
  void open() {
    dta = std::make_unique<DataFile>(fs, h.FT, DTA);
    idx = std::make_unique<IndexFile>(fs, h.FT, IDX);
    dta->open_data_file();
    idx->open_index_file();
    // Counting the records sets h.RECCOUNT, which the import and the undo adjust.
    dta->count_records(h);
  }
  // The source file imported with the mapping the columns suggest.
  ImportResult run(const std::string& bytes, ImportSource src = {}, ImportOptions opt = {},
                   const ImportProgress& progress = {}) {
    mem.put(SRC, bytes);
    src.path = SRC;
    open();
    // This reader is used only for its columns, to build the default mapping. run_import is handed
    // the source and reads it for itself.
    ImportReader reader(fs, src, h.FT, h.DELMARK);
    const std::vector<int> m = default_mapping(h.FT, reader.columns(), reader.have_names());
    return run_import(fs, h, *dta, *idx, TARGET, src, m, opt, {}, progress);
  }
  // The records behind the first, each as its fields without the padding.
  std::vector<std::vector<std::string>> added() {
    const std::string d = mem.get(DTA);
    const size_t len = static_cast<size_t>(h.FT.RECLEN);
    std::vector<std::vector<std::string>> out;
    // Starts after the first record, OLD, and stops at the end marker. Fields are trimmed on both
    // sides.
    for (size_t at = len; at + len <= d.size() && d[at] != END_MARK; at += len) {
      std::vector<std::string> fields;
      size_t f_at = at;
      for (int f = 1; f <= h.FT.NFIELDS; ++f) {
        std::string v = d.substr(f_at, static_cast<size_t>(h.FT.FLEN[f]));
        f_at += v.size();
        v.erase(v.find_last_not_of(' ') + 1);
        v.erase(0, v.find_first_not_of(' '));
        fields.push_back(v);
      }
      out.push_back(fields);
    }
    return out;
  }
  // Rows of the rejects file, its header row first.
  std::vector<std::vector<std::string>> rejects() {
    // The rejects file is parsed from a copy in its own file system, so none of these reads go
    // through fs.
    MemFileSystem copy;
    copy.put("/r", mem.get(REJ));
    auto f = copy.open("/r", OpenMode::Read);
    CsvReader r(*f);
    std::vector<std::vector<std::string>> out;
    for (CsvRecord c; r.next(c);) out.push_back(c.fields);
    return out;
  }

  MemFileSystem mem;
  // fs passes operations through to mem and can be told to fail them, which the power-cut test
  // uses.
  FaultyFiles fs{mem};
  HANDOVER h;
  std::string before_dta, before_idx;
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(Import, StoresRecordsWithTheirEntriesAndEndMarker) {
  // The date 1/2/88 is stored as 01-02-88. DOUBLE is computed as 25.00 from a QTY of 12.50, and
  // bob's empty QTY still gives ".00".
  const ImportResult r = run("NAME,QTY,WHEN,ZIP\r\nAnn,12.5,1/2/88,00501\r\nbob,,,\r\n");
  EXPECT_EQ(r.counts.added, 2);
  EXPECT_EQ(h.RECCOUNT, 3);
  const std::string ann = rec("Ann", "12.50", "01-02-88", "00501", "25.00");
  const std::string bob = rec("bob", "", "", "", ".00");
  // The new records start where the old end marker was, and a fresh marker record follows them.
  // The index gains one entry per record, pointing at 2 and 3, with the names upper-cased in the
  // keys.
  EXPECT_EQ(mem.get(DTA), before_dta.substr(0, static_cast<size_t>(h.FT.RECLEN)) + ann + bob +
                              record_bytes(h.FT, {"\\", "", "", "", right(".00", 8)}));
  EXPECT_EQ(mem.get(IDX), before_idx + "ANN 12." + encode_pointer(2, SMALLPTRSIZE) + "BOB    " +
                              encode_pointer(3, SMALLPTRSIZE));
  EXPECT_EQ(read_journal(mem, UND).journal.state, JournalState::complete);
  EXPECT_FALSE(mem.exists(REJ));
}

TEST_F(Import, DelimitedDialectsReachTheRecords) {
  const struct {
    const char* name;
    std::string bytes;
    ImportFormat format;
    bool header;
    // Each case stores NAME and ZIP. A line break inside quotes is stored as a space. Header names
    // match fields whatever their case and surrounding blanks. Without a header the columns go by
    // position, so the fourth, "007", lands in ZIP.
    Rows want;  // NAME and ZIP of each record
  } cases[] = {
      {"CR LF", "NAME,ZIP\r\nAnn,01234\r\n", ImportFormat::Csv, true, {{"Ann", "01234"}}},
      {"LF, no final end",
       "NAME,ZIP\nAnn,1\nBo,2",
       ImportFormat::Csv,
       true,
       {{"Ann", "1"}, {"Bo", "2"}}},
      {"CR alone", "NAME,ZIP\rAnn,1\rBo,2\r", ImportFormat::Csv, true, {{"Ann", "1"}, {"Bo", "2"}}},
      {"BOM", "\xEF\xBB\xBFNAME,ZIP\r\nAnn,1\r\n", ImportFormat::Csv, true, {{"Ann", "1"}}},
      {"quoted delimiter",
       "NAME,ZIP\r\n\"Smith, J\",1\r\n",
       ImportFormat::Csv,
       true,
       {{"Smith, J", "1"}}},
      {"doubled quotes",
       "NAME,ZIP\r\n\"Say \"\"hi\"\"\",1\r\n",
       ImportFormat::Csv,
       true,
       {{"Say \"hi\"", "1"}}},
      {"line break in quotes",
       "NAME,ZIP\n\"A\nB\",9\nC,8\n",
       ImportFormat::Csv,
       true,
       {{"A B", "9"}, {"C", "8"}}},
      {"semicolon, names by case and blanks",
       " zip ; Name \r\n1;Ann\r\n",
       ImportFormat::Semicolon,
       true,
       {{"Ann", "1"}}},
      {"tab", "ZIP\tNAME\r\n1\tAnn\r\n", ImportFormat::Tab, true, {{"Ann", "1"}}},
      {"no header row: by position", "Ann,5,,007\r\n", ImportFormat::Csv, false, {{"Ann", "007"}}},
  };
  for (const auto& c : cases) {
    put_before();
    ImportSource src;
    src.format = c.format;
    src.header_row = c.header;
    const ImportResult r = run(c.bytes, src);
    EXPECT_EQ(r.counts.refused, 0) << c.name;
    Rows got;
    for (const auto& f : added()) got.push_back({f[0], f[3]});
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(Import, NumbersAndDatesFollowTheChosenConventions) {
  ImportOptions comma;
  comma.decimal_comma = true;
  ImportOptions day_month;
  day_month.date_order = DateOrder::DayMonth;
  const struct {
    const char* qty;
    const char* when;
    ImportOptions opt;
    // A one-element want is the refusal text. With the default decimal point, "1,23" is refused,
    // as is 31/12 read month first. Thousands separators are accepted, and four-digit years are
    // stored as two.
    std::vector<std::string> want;  // QTY, WHEN, DOUBLE; or the refusal's reason in one
  } cases[] = {
      {"1,234.5", "12/31/1999", {}, {"1234.50", "12-31-99", "2469.00"}},
      {"1.234,5", "12/31/99", comma, {"1234.50", "12-31-99", "2469.00"}},
      {"1,23", "", {}, {"line 2: field QTY: not a number: \"1,23\""}},
      {"1", "31/12/1999", day_month, {"1.00", "12-31-99", "2.00"}},
      {"1", "1999-12-31", {}, {"1.00", "12-31-99", "2.00"}},
      {"1", "31/12/1999", {}, {"line 2: field WHEN: not a real date: \"31/12/1999\""}},
  };
  for (const auto& c : cases) {
    put_before();
    const std::string line = std::string("A;") + c.qty + ";" + c.when;
    ImportSource src;
    src.format = ImportFormat::Semicolon;
    const ImportResult r = run("NAME;QTY;WHEN\r\n" + line + "\r\n", src, c.opt);
    if (c.want.size() == 1) {
      EXPECT_EQ(r.counts.refused, 1) << line;
      ASSERT_EQ(r.first_refusals.size(), 1u) << line;
      EXPECT_EQ(r.first_refusals[0].reason, c.want[0]);
      continue;
    }
    ASSERT_EQ(added().size(), 1u) << line;
    const auto f = added()[0];
    EXPECT_EQ((std::vector<std::string>{f[1], f[2], f[4]}), c.want) << line;
  }
}

// Longer than a string keeps inside itself: the value is read where the row holds it.
TEST_F(Import, ALongValueIsJudgedOnItsOwnBytes) {
  const std::string name(40, 'N');
  const ImportResult r = run("NAME,ZIP\r\n" + name + ",1\r\n");
  ASSERT_EQ(r.first_refusals.size(), 1u);
  // The reason gives the value's length and the field's width.
  EXPECT_EQ(r.first_refusals[0].reason, "line 2: field NAME: 40 characters, the field holds 10");
}

TEST_F(Import, TransliterationIsCountedAndNothingDropped) {
  const struct {
    std::string bytes;
    SourceEncoding enc;
    std::string name;
    int64_t chars;
  } cases[] = {
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", SourceEncoding::Utf8,
       "L\xA2"
       "dz",
       2},  // Łódź
      {"\xE2\x80\x9CHi\xE2\x80\x9D", SourceEncoding::Utf8, "\"Hi\"", 2},
      {"\x93Hi\x94", SourceEncoding::Windows1252, "\"Hi\"", 2},
      {"Zo\x89", SourceEncoding::Cp437, "Zo\x89", 0},
  };
  for (const auto& c : cases) {
    put_before();
    ImportSource src;
    src.encoding = c.enc;
    const ImportResult r = run("NAME\r\n" + c.bytes + "\r\n", src);
    ASSERT_EQ(added().size(), 1u) << c.name;
    EXPECT_EQ(added()[0][0], c.name);
    EXPECT_EQ(r.counts.transliterated, c.chars) << c.name;
    // Each case has one value, so changed_values is 1 exactly when any character was
    // transliterated. The CP437 case keeps its byte and counts nothing.
    EXPECT_EQ(r.counts.changed_values, c.chars > 0 ? 1 : 0) << c.name;
  }
}

TEST_F(Import, RefusedRowsGoToTheRejectsFileWithLineAndReason) {
  const std::string bad_quote = "x\"y,1";
  const ImportResult r =
      run("NAME,ZIP\r\nAnn,1\r\n" + bad_quote + "\r\nABCDEFGHIJK,2\r\n\xFF,3\r\nBo,4\r\n");
  EXPECT_EQ(r.counts.added, 2);
  EXPECT_EQ(r.counts.refused, 3);
  EXPECT_TRUE(r.rejects_written);
  const Rows rows = rejects();
  ASSERT_EQ(rows.size(), 4u);
  // The rejects file begins with its own header row, and each refusal keeps its line number,
  // reason and original text.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"LINE", "REASON", "ORIGINAL"}));
  EXPECT_EQ(rows[1][0], "3");
  EXPECT_EQ(rows[1][2], bad_quote);
  EXPECT_EQ(rows[2],
            (std::vector<std::string>{"4", "line 4: field NAME: 11 characters, the field holds 10",
                                      "ABCDEFGHIJK,2"}));
  EXPECT_EQ(rows[3][0], "5");
  EXPECT_EQ(rows[3][1].rfind("line 5: field NAME: ", 0), 0u) << rows[3][1];
  EXPECT_EQ(rows[3][2], "\xFF,3");
  // A run without refusals leaves no rejects file of an earlier one behind.
  run("NAME\r\nCy\r\n");
  EXPECT_FALSE(mem.exists(REJ));
}

TEST_F(Import, JsonLinesByKey) {
  ImportSource src;
  src.format = ImportFormat::Jsonl;
  const ImportResult r =
      run("{\"zip\":\"00501\",\"Name\":\"Ann\",\"qty\":1.5}\n"
          "[1,2]\n"
          "{\"qty\":null,\"Name\":\"Bo\",\"extra\":true}\n",
          src);
  EXPECT_EQ(added(), (Rows{{"Ann", "1.50", "", "00501", "3.00"}, {"Bo", "", "", "", ".00"}}));
  ASSERT_EQ(r.first_refusals.size(), 1u);
  EXPECT_EQ(r.first_refusals[0].line, 2u);
}

TEST_F(Import, FixedWidthWithItsLayout) {
  mem.put("/in/layout.csv",
          "FIELD,START,LENGTH,TYPE,DECIMALS\r\nZIP,1,5,C,0\r\nNAME,6,4,C,0\r\nQTY,10,4,N,1\r\n");
  ImportSource src;
  src.format = ImportFormat::Fixed;
  src.layout_path = "/in/layout.csv";
  const ImportResult r = run("00501Ann  1.5\r\n00007Bo\r\n12345Cy     2\r\n", src);
  EXPECT_EQ(added(),
            (Rows{{"Ann", "1.50", "", "00501", "3.00"}, {"Cy", "2.00", "", "12345", "4.00"}}));
  ASSERT_EQ(r.first_refusals.size(), 1u);
  EXPECT_EQ(r.first_refusals[0].line, 2u);  // short of the layout's last column
}

TEST_F(Import, MergeFileItemsByPosition) {
  ImportSource src;
  src.format = ImportFormat::Merge;
  src.merge_items = 4;
  // Items are counted, not lines: "Bo,2," gives three items and the next line's 7 is the fourth,
  // so it lands in ZIP.
  run("\"Smith, J\",1.5,,00501\r\nBo,2,\r\n7\r\n", src);
  EXPECT_EQ(added(),
            (Rows{{"Smith, J", "1.50", "", "00501", "3.00"}, {"Bo", "2.00", "", "7", "4.00"}}));
}

TEST_F(Import, AnotherDatabaseByFieldName) {
  const FIELDTABLE other = make_field_table(
      {{"ZIP", TYPE_C, 5}, {"MEMO", TYPE_C, 6}, {"NAME", TYPE_C, 8}, {"QTY", TYPE_N, 6, 0, 1}});
  mem.mkdirs("/old");
  write_header(mem, "/old/OTHER.HDR", other);
  mem.put("/old/OTHER.DTA", record_bytes(other, {"00501", "memo", "Ann", "   1.5"}) +
                                record_bytes(other, {"~1111", "gone", "Del", "     2"}) +
                                record_bytes(other, {"7", "", "Bo", ""}) + end_marker(other) +
                                record_bytes(other, {"99999", "stale", "Stale", ""}));
  ImportSource src;
  src.format = ImportFormat::Database;
  src.path = "/old/OTHER.HDR";
  src.data_path = "/old/OTHER.DTA";
  open();
  ImportReader reader(fs, src, h.FT, h.DELMARK);
  const std::vector<int> m = default_mapping(h.FT, reader.columns(), reader.have_names());
  // NAME takes column 2, QTY 3 and ZIP 0 by name. WHEN has no column, and the computed DOUBLE is
  // never mapped.
  EXPECT_EQ(m, (std::vector<int>{2, 3, -1, 0, -1}));
  const ImportResult r = run_import(fs, h, *dta, *idx, TARGET, src, m, {}, {});
  EXPECT_EQ(r.counts.rows, 2);
  // The tilde record is skipped, and the record after the end marker is never read, so only two
  // rows come through.
  EXPECT_EQ(added(), (Rows{{"Ann", "1.50", "", "00501", "3.00"}, {"Bo", "", "", "7", ".00"}}));
}

TEST(ImportMapping, ByNameElseByPosition) {
  const FIELDTABLE ft = make_field_table(
      {{"FIRST NAME", TYPE_C, 8}, {"TOTAL", TYPE_F, 6, 0, 0, "1"}, {"CITY", TYPE_C, 8}});
  const struct {
    std::vector<std::string> columns;
    bool names;
    std::vector<int> want;
  } cases[] = {
      {{"city", "firstname", "total"}, true, {1, -1, 0}},
      {{"a", "b", "c"}, true, {0, -1, 2}},  // no name matches: by position
      {{"1", "2", "3"}, false, {0, -1, 2}},
      {{"1"}, false, {0, -1, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(default_mapping(ft, c.columns, c.names), c.want);
}

TEST_F(Import, DryRunCountsAndPreviewsWithoutWriting) {
  mem.put(SRC, "NAME,QTY\r\nAnn,1.234\r\nBob,x\r\nCy,2\r\n");
  ImportSource src;
  src.path = SRC;
  ImportReader reader(fs, src, h.FT, h.DELMARK);
  open();
  // The last argument keeps a one-record preview. 1.234 is rounded to 1.23, counted as rounded,
  // and doubled from the rounded value.
  const DryRun d = dry_run(fs, h, src, default_mapping(h.FT, reader.columns(), true), {}, {}, 1);
  EXPECT_EQ(d.counts.added, 2);
  EXPECT_EQ(d.counts.refused, 1);
  EXPECT_EQ(d.counts.rounded, 1);
  EXPECT_EQ(d.preview, (std::vector<std::string>{rec("Ann", "1.23", "", "", "2.46")}));
  EXPECT_EQ(mem.get(DTA), before_dta);
  EXPECT_EQ(mem.get(IDX), before_idx);
  EXPECT_FALSE(mem.exists(UND));
  EXPECT_FALSE(mem.exists(REJ));
}

TEST_F(Import, StoppedRunKeepsTheRecordsSoFar) {
  const ImportResult r =
      run("NAME\r\nA\r\nB\r\nC\r\n", {}, {}, [](const ImportCounts& c, int) { return c.rows < 2; });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.counts.added, 2);
  EXPECT_EQ(added().size(), 2u);
  EXPECT_EQ(read_journal(mem, UND).journal.state, JournalState::complete);
}

TEST_F(Import, RowsBeyondWhatTheIndexHoldsAreLeftInTheRejects) {
  // A SMALL index points to record 32767 at most: room for two more here.
  const size_t len = static_cast<size_t>(h.FT.RECLEN);
  std::string full;
  // SMALLRECORDMAX - 2 records are stored, with an empty index, so only two of the four rows fit.
  // The other two go to the rejects file with their line numbers.
  for (int64_t i = 0; i < SMALLRECORDMAX - 2; ++i) full += rec("R", "", "", "", "0.00");
  before_dta = full + end_marker(h.FT);
  before_idx.clear();
  put_before();
  const ImportResult r = run("NAME\r\nA\r\nB\r\nC\r\nD\r\n");
  EXPECT_EQ(r.counts.added, 2);
  EXPECT_EQ(r.counts.over_limit, 2);
  EXPECT_EQ(h.RECCOUNT, SMALLRECORDMAX);
  EXPECT_EQ(mem.get(DTA).size(), (SMALLRECORDMAX + 1) * len);
  const Rows rows = rejects();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2],
            (std::vector<std::string>{"5", "line 5: the database holds no more records", "D"}));
}

TEST_F(Import, UndoPutsBackEveryByte) {
  run("NAME,QTY\r\nAnn,1\r\nBo,2\r\n");
  EXPECT_EQ(h.RECCOUNT, 3);
  // The undo also sets RECCOUNT back. A second undo finds nothing to do.
  EXPECT_EQ(undo_last_import(fs, h, *dta, TARGET.paths), UndoResult::undone);
  EXPECT_EQ(mem.get(DTA), before_dta);
  EXPECT_EQ(mem.get(IDX), before_idx);
  EXPECT_EQ(h.RECCOUNT, 1);
  EXPECT_EQ(undo_last_import(fs, h, *dta, TARGET.paths), UndoResult::nothing);
}

// A failure of any one file operation puts the files back at once; a power cut from any
// operation on leaves, once the journal is looked at on open, the files before the run or
// before it plus every record with its entry.
TEST_F(Import, AFailureOrAPowerCutAnywhereLeavesTheOldOrTheWholeNew) {
  const std::string source = "NAME,QTY\r\nAnn,1\r\nx\"y,1\r\nBo,2\r\n";
  run(source);
  const std::string after_dta = mem.get(DTA), after_idx = mem.get(IDX);
  // The first pass fails only the nth operation. The second fails every operation from the nth on,
  // as after a power cut. n rises until a run finishes, and the bound keeps a run that never
  // finishes from looping forever.
  for (const bool for_good : {false, true}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE((for_good ? "power cut " : "failure ") + std::to_string(n));
      put_before();
      mem.put(SRC, source);
      open();
      ImportSource src;
      src.path = SRC;
      const std::vector<int> m = {0, 1, -1, -1, -1};
      if (for_good)
        fs.fail_from(n, ERR_DEVICE_IO);
      else
        fs.fail_nth(n, ERR_DISK_FULL);
      bool done = true;
      try {
        run_import(fs, h, *dta, *idx, TARGET, src, m, {}, {});
      } catch (const TcError&) {
        done = false;
      }
      fs.clear();
      // Only a single failure that stopped the run is expected to have put the files back before
      // any recovery.
      if (!for_good && !done) {
        EXPECT_EQ(mem.get(DTA), before_dta);
        EXPECT_EQ(mem.get(IDX), before_idx);
        EXPECT_EQ(h.RECCOUNT, 1);
      }
      EXPECT_NE(recover_on_open(fs, TARGET.paths), Recovery::refused);
      const bool completed =
          mem.exists(UND) && read_journal(mem, UND).journal.state == JournalState::complete;
      // A run that finished must leave a completed journal, and the files must match either the
      // whole import or none of it.
      EXPECT_TRUE(!done || completed);
      EXPECT_EQ(mem.get(DTA), completed ? after_dta : before_dta);
      EXPECT_EQ(mem.get(IDX), completed ? after_idx : before_idx);
      if (done) break;
      ASSERT_LT(n, 1000);
    }
  }
}

}  // namespace
}  // namespace tc
