/*
 * Checks run_export against a five-record SHOP database held in an in-memory file system. Each
 * format is compared byte for byte, and the fixed-width layout, read-back through MergeReader and
 * a reopened SQLite file are checked too. Selection by criteria or record number is tested, and
 * refusals, write failures and a stop from the progress callback must leave an earlier output file
 * as it was, with no "tc-new" file behind. SetUp writes the data and index files once per test.
 * run opens both for reading on each call and hands run_export either the plain files or a failing
 * wrapper, plus an optional progress callback.
 */
#include "exchange/export.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "labels/lbl.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_records.h"

namespace tc {
namespace {

// Five records of which the index lists four live ones out of file order: 2, 4, 3 (deleted by
// its mark, though its entry looks live), 1, 5. They hold a quote, a comma and a CR in text, the
// code page 437 letters é (0x82) and ½ (0xAB), a blank number, "ERROR" in the formula field,
// a negative number in parentheses, a blank date, and a leading blank. In UTF-8 the CR is the
// code page's glyph for it, as the screens show it; only code page 437 output keeps the byte.
class ExportTest : public ::testing::Test {
 protected:
  // Each record is stored by record_bytes and the file is closed by end_marker. The index gets one
  // entry per record in the order 2, 4, 3, 1, 5. Each entry is the key built from that record's
  // bytes followed by its number encoded as a float pointer of IDXPTRSIZE bytes.
  void SetUp() override {
    h.FT = make_field_table({{"NAME", TYPE_C, 10, 4},
                             {"PRICE", TYPE_N, 8, 0, 2},
                             {"TOTAL", TYPE_F, 9, 0, 2, "PRICE TIMES 2"},
                             {"BDATE", TYPE_D, 8, 0, 0, "  /  /  "},
                             {"NOTE", TYPE_C, 6}});
    h.DBNAME = "SHOP";
    const FIELDTABLE& ft = h.FT;
    // Fields in table order: NAME, PRICE, TOTAL, BDATE, NOTE. The third record is the one the
    // class comment calls deleted.
    const std::vector<std::vector<std::string>> recs = {
        {"O\"Neil, A", "   12.50", "    25.00", "01/15/65", "x\ry"},
        {"Ren\x82"
         "e",
         "  (7.25)", "  (14.50)", "", "\xAB cup"},
        {"~eleted", "    1.00", "     2.00", "03/03/60", ""},
        {"Zed", "", "    ERROR", "12/31/99", ""},
        {" Ann", "    0.50", "     1.00", "02/29/80", "6\" x"}};
    std::string data, index;
    for (const auto& r : recs) data += record_bytes(ft, r);
    data += end_marker(ft);
    // Record 3 keeps a live-looking index entry, so leaving it out of every expected output shows
    // the export checks the record itself and not just the index.
    for (const int n : {2, 4, 3, 1, 5})
      index += build_key(ft, record_bytes(ft, recs[static_cast<size_t>(n - 1)])) +
               encode_pointer(static_cast<float>(n), ft.IDXPTRSIZE);
    mem.put("/db/SHOP.DTA", data);
    mem.put("/db/SHOP.IDX", index);
    mem.mkdirs("/out");
    // RECCOUNT counts all five records, the deleted one included.
    h.RECCOUNT = 5;
  }

  // The data and index are opened afresh on each call, so a test can run several exports in a row.
  // Reads always come from mem; only run_export's own file work goes through fs when it is given.
  ExportSummary run(ExportRequest req, FileSystem* fs = nullptr, const ExportProgressFn& p = {}) {
    if (req.path.empty()) req.path = "/out/SHOP.OUT";
    DataFile dta(mem, h.FT, "/db/SHOP.DTA");
    dta.open_data_file(OpenMode::Read);
    IndexFile idx(mem, h.FT, "/db/SHOP.IDX");
    idx.open_index_file(OpenMode::Read);
    return run_export(fs ? *fs : mem, h, dta, idx, req, p);
  }

  // Names come in mem.list's order; tests compare them only against a single name or a count.
  std::vector<std::string> out_files() {
    std::vector<std::string> names;
    for (const DirEntry& e : mem.list("/out")) names.push_back(e.name);
    return names;
  }

  HANDOVER h;
  MemFileSystem mem;
};

ExportRequest request_of(ExportFormat f) {
  ExportRequest s;
  s.format = f;
  return s;
}

// emptied is the number of values the run reports as written empty. The chosen-fields case expects
// 0 although Zed's NOTE is blank, so a blank text field is not counted.
struct FormatCase {
  const char* name;
  ExportRequest req;
  std::string expected;
  int64_t emptied;
};

// Plain numbers turn "(7.25)" into -7.25; ISO dates turn 01/15/65 into 1965-01-15, as the expected
// text shows.
ExportRequest plain_iso(ExportFormat f, OutputEncoding enc = OutputEncoding::Utf8) {
  ExportRequest s = request_of(f);
  s.encoding = enc;
  s.values.numbers = NumberStyle::Plain;
  s.values.dates = DateStyle::Iso;
  return s;
}

// Code page 437 output keeps the é and ½ bytes and the raw CR, which the tab case expects.
ExportRequest no_header_cp437(ExportFormat f) {
  ExportRequest s = request_of(f);
  s.header_row = false;
  s.encoding = OutputEncoding::Cp437;
  return s;
}

// Field numbers count from 1 in the table: {5, 1} gives NOTE then NAME.
ExportRequest some_fields(ExportFormat f, std::vector<int> fields, OutputEncoding enc) {
  ExportRequest s = request_of(f);
  s.fields = std::move(fields);
  s.encoding = enc;
  return s;
}

// Rows follow the index, 2, 4, 1, 5, without the deleted record. CSV doubles an inner quote and
// quotes a value holding a comma or quote. The JSON case asks for code page 437 yet expects UTF-8
// text, ends lines with a bare LF, and writes blank numbers as null. The merge case expects code
// page 437 bytes under the default encoding, turns the inner quote into an apostrophe, and quotes
// " Ann" for its leading blank.
const std::vector<FormatCase> format_cases = {
    {"csv as stored", request_of(ExportFormat::Csv),
     "NAME,PRICE,TOTAL,BDATE,NOTE\r\n"
     "Renée,(7.25),(14.50),,½ cup\r\n"
     "Zed,,,12/31/99,\r\n"
     "\"O\"\"Neil, A\",12.50,25.00,01/15/65,x♪y\r\n"
     " Ann,0.50,1.00,02/29/80,\"6\"\" x\"\r\n",
     2},
    {"semicolon plain and iso with a byte order mark",
     plain_iso(ExportFormat::Semicolon, OutputEncoding::Utf8Bom),
     "\xEF\xBB\xBFNAME;PRICE;TOTAL;BDATE;NOTE\r\n"
     "Renée;-7.25;-14.50;;½ cup\r\n"
     "Zed;;;1999-12-31;\r\n"
     "\"O\"\"Neil, A\";12.50;25.00;1965-01-15;x♪y\r\n"
     " Ann;0.50;1.00;1980-02-29;\"6\"\" x\"\r\n",
     2},
    {"tab in code page 437 without a header", no_header_cp437(ExportFormat::Tab),
     "Ren\x82"
     "e\t(7.25)\t(14.50)\t\t\xAB cup\r\n"
     "Zed\t\t\t12/31/99\t\r\n"
     "\"O\"\"Neil, A\"\t12.50\t25.00\t01/15/65\t\"x\ry\"\r\n"
     " Ann\t0.50\t1.00\t02/29/80\t\"6\"\" x\"\r\n",
     2},
    {"csv of chosen fields in their order",
     some_fields(ExportFormat::Csv, {5, 1}, OutputEncoding::Utf8),
     "NOTE,NAME\r\n"
     "½ cup,Renée\r\n"
     ",Zed\r\n"
     "x♪y,\"O\"\"Neil, A\"\r\n"
     "\"6\"\" x\", Ann\r\n",
     0},
    {"json lines", plain_iso(ExportFormat::Jsonl, OutputEncoding::Cp437),
     "{\"NAME\":\"Renée\",\"PRICE\":-7.25,\"TOTAL\":-14.50,\"BDATE\":\"\",\"NOTE\":\"½ cup\"}\n"
     "{\"NAME\":\"Zed\",\"PRICE\":null,\"TOTAL\":null,\"BDATE\":\"1999-12-31\",\"NOTE\":\"\"}\n"
     "{\"NAME\":\"O\\\"Neil, A\",\"PRICE\":12.50,\"TOTAL\":25.00,\"BDATE\":\"1965-01-15\","
     "\"NOTE\":\"x♪y\"}\n"
     "{\"NAME\":\" Ann\",\"PRICE\":0.50,\"TOTAL\":1.00,\"BDATE\":\"1980-02-29\","
     "\"NOTE\":\"6\\\" x\"}\n",
     2},
    {"fixed width in UTF-8", request_of(ExportFormat::Fixed),
     "",  // filled in below: the UTF-8 text of the records as stored
     0},
    {"mail merge", request_of(ExportFormat::Merge),
     "Ren\x82"
     "e,(7.25),(14.50),,\xAB cup\r\n"
     "Zed,,,12/31/99,\r\n"
     "\"O'Neil, A\",12.50,25.00,01/15/65,\"x\ry\"\r\n"
     "\" Ann\",0.50,1.00,02/29/80,6\" x\r\n",
     2},
};

// /out is emptied before each case, so the file count covers that case alone. Fixed width writes a
// layout file beside the data, hence 2.
TEST_F(ExportTest, EachFormatByteForByte) {
  for (FormatCase c : format_cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : out_files()) mem.remove("/out/" + name);
    // Each record takes 42 bytes in the data file; its first 41 are the fields side by side
    // (10+8+9+8+6), which is what one fixed line carries.
    if (c.req.format == ExportFormat::Fixed) {
      // Each field as stored, in code page 437 bytes or as UTF-8 characters.
      const std::string data = mem.get("/db/SHOP.DTA");
      const size_t reclen = 42;
      c.expected = "\xEF\xBB\xBF";
      for (const int n : {2, 4, 1, 5})
        c.expected += from_cp437(data.substr(static_cast<size_t>(n - 1) * reclen, reclen - 1),
                                 OutputEncoding::Utf8) +
                      "\r\n";
      // The request is switched to UTF-8 with a byte order mark so that it matches the mark put at
      // the head of the expected text.
      c.req.encoding = OutputEncoding::Utf8Bom;
    }
    const ExportSummary s = run(c.req);
    EXPECT_EQ(mem.get("/out/SHOP.OUT"), c.expected);
    EXPECT_EQ(s.records, 4);
    EXPECT_EQ(s.emptied, c.emptied);
    EXPECT_EQ(out_files().size(), c.req.format == ExportFormat::Fixed ? 2u : 1u);
  }
}

// Fields {4, 2} are packed from column 1: BDATE takes columns 1 to 8 and PRICE 9 to 16. The layout
// name comes from the data name, keeping its lower case.
TEST_F(ExportTest, FixedWidthWritesItsLayoutBesideTheData) {
  ExportRequest req = request_of(ExportFormat::Fixed);
  req.fields = {4, 2};
  req.path = "/out/shop.txt";
  const ExportSummary s = run(req);
  EXPECT_EQ(s.layout_path, "/out/shop.lay");
  EXPECT_EQ(mem.get("/out/shop.lay"),
            "FIELD,START,LENGTH,TYPE,DECIMALS\r\nBDATE,1,8,D,0\r\nPRICE,9,8,N,2\r\n");
  // 18 bytes: Renée's blank date as 8 blanks, "(7.25)" right-aligned in PRICE's 8 columns, then CR
  // LF.
  EXPECT_EQ(mem.get("/out/shop.txt").substr(0, 18), "          (7.25)\r\n");
}

// MergeReader reads five items per record and must give back the stored values. The only exception
// is O"Neil, whose quote cannot be written inside a quoted merge item.
TEST_F(ExportTest, MergeFileReadsBackInTheLabelProgram) {
  run(request_of(ExportFormat::Merge));
  const std::string bytes = mem.get("/out/SHOP.OUT");
  MergeReader reader(bytes);
  std::vector<std::string> items;
  std::vector<std::vector<std::string>> got;
  while (reader.next_record(5, items)) got.push_back(items);
  const std::vector<std::vector<std::string>> expected = {
      {"Ren\x82"
       "e",
       "(7.25)", "(14.50)", "", "\xAB cup"},
      {"Zed", "", "", "12/31/99", ""},
      {"O'Neil, A", "12.50", "25.00", "01/15/65", "x\ry"},
      {" Ann", "0.50", "1.00", "02/29/80", "6\" x"}};
  EXPECT_EQ(got, expected);
  // Only the quote that could not be quoted was changed.
  EXPECT_EQ(run(request_of(ExportFormat::Merge)).altered, 1);
}

// Every SQLite statement's rows as "a|b" lines; NULL as "~".
std::vector<std::string> rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  std::vector<std::string> out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      if (i) row += "|";
      const auto* t = sqlite3_column_text(st, i);
      row += t ? reinterpret_cast<const char*>(t) : "~";
    }
    out.push_back(row);
  }
  sqlite3_finalize(st);
  return out;
}

// The output bytes are loaded into an in-memory database. The buffer must come from
// sqlite3_malloc64 because SQLITE_DESERIALIZE_FREEONCLOSE leaves SQLite to free it on close.
TEST_F(ExportTest, SqliteTableAndViewReadBack) {
  const ExportSummary s = run(request_of(ExportFormat::Sqlite));
  EXPECT_EQ(s.records, 4);
  EXPECT_EQ(s.emptied, 2);
  const std::string bytes = mem.get("/out/SHOP.OUT");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), copy);
  ASSERT_EQ(
      sqlite3_deserialize(db, "main", copy, static_cast<sqlite3_int64>(bytes.size()),
                          static_cast<sqlite3_int64>(bytes.size()), SQLITE_DESERIALIZE_FREEONCLOSE),
      SQLITE_OK);
  // The typed table stores numbers as REAL, which SQLite prints as -14.5 or 25.0. Blank numbers
  // and Renée's blank date are NULL, and ERROR is NULL too.
  EXPECT_EQ(
      rows(db, "SELECT NAME, typeof(PRICE), PRICE, TOTAL, BDATE, NOTE FROM SHOP ORDER BY rowid"),
      (std::vector<std::string>{"Renée|real|-7.25|-14.5|~|½ cup", "Zed|null|~|~|1999-12-31|",
                                "O\"Neil, A|real|12.5|25.0|1965-01-15|x♪y",
                                " Ann|real|0.5|1.0|1980-02-29|6\" x"}));
  // The SHOP_STORED view gives every field's stored text, ERROR included, with blanks as empty
  // strings rather than NULL.
  EXPECT_EQ(rows(db, "SELECT * FROM SHOP_STORED ORDER BY rowid"),
            (std::vector<std::string>{"Renée|(7.25)|(14.50)||½ cup", "Zed||ERROR|12/31/99|",
                                      "O\"Neil, A|12.50|25.00|01/15/65|x♪y",
                                      " Ann|0.50|1.00|02/29/80|6\" x"}));
  sqlite3_close(db);
}

// Only NAME is written, with no header, so each case's file is a single line naming the record
// picked.
TEST_F(ExportTest, SelectionByCriteriaOrRecordNumber) {
  struct Case {
    const char* criteria;
    int64_t recno;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"NAME = ZED", 0, "Zed\r\n"},
      {"PRICE > 1", 0, "\"O\"\"Neil, A\"\r\n"},
      {"ALL", 1, "\"O\"\"Neil, A\"\r\n"},
      {"NAME = ZED", 5, " Ann\r\n"},  // the record number wins
  };
  // The last case shows that a nonzero recno picks record 5 even though the criteria would pick
  // Zed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criteria + std::string(" ") + std::to_string(c.recno));
    ExportRequest req = request_of(ExportFormat::Csv);
    req.fields = {1};
    req.header_row = false;
    req.criteria = c.criteria;
    req.recno = c.recno;
    EXPECT_EQ(run(req).records, 1);
    EXPECT_EQ(mem.get("/out/SHOP.OUT"), c.expected);
  }
}

// recno 3 is the deleted record and 9 is past RECCOUNT. Both select nothing without a refusal,
// while "NAME = " is refused outright. In every case the earlier SHOP.OUT stays and no other file
// appears.
TEST_F(ExportTest, NothingSelectedOrRefusedLeavesTheEarlierFile) {
  struct Case {
    const char* criteria;
    int64_t recno;
    bool refused;
  };
  const std::vector<Case> cases = {{"NAME = NOBODY", 0, false},
                                   {"ALL", 3, false},  // deleted
                                   {"ALL", 9, false},  // beyond the records
                                   {"NAME = ", 0, true}};
  mem.put("/out/SHOP.OUT", "earlier");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criteria + std::string(" ") + std::to_string(c.recno));
    ExportRequest req = request_of(ExportFormat::Csv);
    req.criteria = c.criteria;
    req.recno = c.recno;
    const ExportSummary s = run(req);
    EXPECT_EQ(s.records, 0);
    EXPECT_EQ(!s.refusal.empty(), c.refused);
    EXPECT_EQ(mem.get("/out/SHOP.OUT"), "earlier");
    EXPECT_EQ(out_files(), std::vector<std::string>{"SHOP.OUT"});
  }
}

// Each case makes one file operation fail with ERR_DISK_FULL, matched by operation and name. The
// error must reach the caller as a TcError with that number, and the earlier file must stay whole.
// The fixed cases fail the layout's temporary write and the data's replace.
TEST_F(ExportTest, FailureLeavesTheEarlierFileWholeAndNoTemporary) {
  struct Case {
    ExportFormat format;
    const char* op;
    const char* name;
  };
  const std::vector<Case> cases = {
      {ExportFormat::Csv, OP_WRITE, "tc-new"},
      {ExportFormat::Csv, OP_SYNC, "tc-new"},
      {ExportFormat::Csv, OP_REPLACE, ""},
      {ExportFormat::Sqlite, OP_WRITE, "tc-new"},
      {ExportFormat::Sqlite, OP_REPLACE, ""},
      {ExportFormat::Fixed, OP_WRITE, "LAY.tc-new"},
      {ExportFormat::Fixed, OP_REPLACE, "OUT.tc-new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " " + c.op + " " + c.name);
    mem.put("/out/SHOP.OUT", "earlier");
    FaultyFiles faulty(mem);
    faulty.fail_matching(c.op, c.name, ERR_DISK_FULL);
    ExportRequest req = request_of(c.format);
    try {
      run(req, &faulty);
      ADD_FAILURE() << "no failure";
    } catch (const TcError& e) {
      EXPECT_EQ(e.number(), ERR_DISK_FULL);
    }
    EXPECT_EQ(mem.get("/out/SHOP.OUT"), "earlier");
    for (const std::string& name : out_files())
      EXPECT_EQ(name.find("tc-new"), std::string::npos) << name;
    // A layout that did get written in a fixed case is removed so the next case starts from
    // SHOP.OUT alone.
    if (mem.exists("/out/SHOP.LAY")) mem.remove("/out/SHOP.LAY");
  }
}

// Each call's values are packed as walked*100 + written*10 + total. 115 is one walked, one
// written, five in all; 225 is two and two of five. The callback returns false on its second call,
// which stops the run with 2 records counted and nothing written.
TEST_F(ExportTest, StopFromTheProgressCallbackWritesNothing) {
  for (const ExportFormat f : {ExportFormat::Csv, ExportFormat::Sqlite}) {
    mem.put("/out/SHOP.OUT", "earlier");
    std::vector<int64_t> seen;
    const ExportSummary s = run(request_of(f), nullptr, [&](const ExportProgress& p) {
      seen.push_back(p.walked * 100 + p.written * 10 + p.total);
      return p.walked < 2;
    });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.records, 2);
    EXPECT_EQ(seen, (std::vector<int64_t>{115, 225}));
    EXPECT_EQ(mem.get("/out/SHOP.OUT"), "earlier");
    EXPECT_EQ(out_files(), std::vector<std::string>{"SHOP.OUT"});
  }
}

// With 4-byte pointers, derive_field_values recomputes the table's derived values before any
// record is built. Each index entry i points to record n+1-i while its key comes from record i.
// The expected text runs from R70000 down, so output follows the pointers and reads each record's
// own data.
TEST_F(ExportTest, LargeExportsGoOutWhole) {
  // Enough records for several windows of records and several pieces of output, indexed in
  // reverse.
  h.FT.IDXPTRSIZE = 4;
  derive_field_values(h.FT);
  const FIELDTABLE& ft = h.FT;
  std::string data, index, expected;
  const int n = 70000;
  for (int i = 1; i <= n; ++i) {
    data += record_bytes(ft, {"R" + std::to_string(i), "    1.00", "     2.00", "", ""});
    index += build_key(ft, data.substr(data.size() - 42)) +
             encode_pointer(static_cast<float>(n + 1 - i), ft.IDXPTRSIZE);
    expected += "R" + std::to_string(n + 1 - i) + ",1.00,2.00,,\r\n";
  }
  mem.put("/db/SHOP.DTA", data + end_marker(ft));
  mem.put("/db/SHOP.IDX", index);
  h.RECCOUNT = n;
  ExportRequest req = request_of(ExportFormat::Csv);
  req.header_row = false;
  EXPECT_EQ(run(req).records, n);
  EXPECT_EQ(mem.get("/out/SHOP.OUT"), expected);
}

TEST(ExportNames, DefaultsAndLayoutNames) {
  EXPECT_EQ(default_export_name("SHOP", ExportFormat::Semicolon), "SHOP.CSV");
  EXPECT_EQ(default_export_name("SHOP", ExportFormat::Sqlite), "SHOP.DB");
  EXPECT_EQ(export_layout_path("/a.b/SHOP.TXT"), "/a.b/SHOP.LAY");
  EXPECT_EQ(export_layout_path("/a.b/shop"), "/a.b/shop.lay");
  EXPECT_EQ(export_layout_path("/d/SHOP.LAY"), "/d/SHOP.LAY.LAY");
}

}  // namespace
}  // namespace tc
