// The round trip a user relies on: records exported to CSV (UTF-8, values as stored) and imported
// into a clone of the definition come back byte for byte, formula fields computed again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/datafile.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "demo/address_book.h"
#include "exchange/clone.h"
#include "exchange/export.h"
#include "exchange/import.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_handover.h"
#include "tests/fakes/test_records.h"

namespace tc {
namespace {

std::string right(const std::string& s, size_t len) {
  return std::string(len > s.size() ? len - s.size() : 0, ' ') + s;
}

struct Database {
  MemFileSystem mem;
  HANDOVER h;
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;

  explicit Database(const std::string& name) {
    set_test_constants(h);
    h.DELMARK = '*';
    h.DRIVES = {"C=/data"};
    h.DATAPATH = "C:\\";
    h.DBNAME = name;
    rebuild_file_names(h);
  }
  std::string path(const std::string& name, const char* ext) const { return "/data/" + name + ext; }
  // Reads the definition and opens the files of database name.
  void open(const std::string& name) {
    h.DBNAME = name;
    rebuild_file_names(h);
    EXPECT_TRUE(read_header(mem, path(name, ".HDR"), h.FT));
    dta = std::make_unique<DataFile>(mem, h.FT, path(name, ".DTA"));
    idx = std::make_unique<IndexFile>(mem, h.FT, path(name, ".IDX"));
    dta->open_data_file();
    idx->open_index_file();
    dta->count_records(h);
  }
  // The live records in index order, as stored: what an export of ALL writes out.
  std::string live_records_in_index_order() {
    const int64_t entries = whole_count(h.RECCOUNT);
    std::string bytes, out;
    idx->read_entries(1, entries, bytes);
    const size_t elen = static_cast<size_t>(idx->entry_length());
    const size_t ptr = static_cast<size_t>(idx->large() ? LARGEPTRSIZE : SMALLPTRSIZE);
    for (size_t at = 0; at + elen <= bytes.size(); at += elen) {
      const float p = decode_pointer(std::string_view(bytes).substr(at + elen - ptr, ptr));
      if (p <= 0) continue;
      dta->read_record(static_cast<int64_t>(p));
      if (dta->is_deleted(h.DELMARK)) continue;
      out += dta->record();
    }
    return out;
  }
};

// A database with every kind of field: text with the CSV's own characters and code page 437
// letters, leading zeros, decimals and negative numbers, dates, a mask (blank when nothing was
// typed into it, as record entry leaves it), both formula kinds, a deleted record, and an index
// out of record order.
void make_kinds(Database& db, const std::string& name, int16_t ptrsize) {
  FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 16, 6},
                                    {"CODE", TYPE_C, 6},
                                    {"QTY", TYPE_N, 9, 0, 2},
                                    {"WHEN", TYPE_D, 8},
                                    {"PHONE", TYPE_U, 13, 0, 0, "(   )   -    "},
                                    {"DOUBLE", TYPE_F, 10, 0, 2, "QTY * 2"},
                                    {"COPY", TYPE_T, 6, 0, 0, "CODE"}},
                                   ptrsize);
  const auto rec = [&](const std::string& name, const std::string& code, const std::string& qty,
                       const std::string& when, const std::string& phone, const std::string& dbl) {
    return record_bytes(ft, {name, code, right(qty, 9), when, phone, right(dbl, 10), code});
  };
  const std::vector<std::string> recs = {
      rec("Smith, \"Jo\"", "00501", "12.50", "01-02-88", "(555)123-4567", "25.00"),
      rec("Caf\x82 \xAB", "X;Y", "-3.25", "12-31-99", "", "-6.50"),
      rec("*gone", "1", "1.00", "", "", "2.00"),
      rec("tab\there", "", "", "", "", ".00"),
      rec("O'Neil", "0", "123456.78", "02-29-96", "(800)555-1212", "246913.56"),
  };
  std::string data;
  for (const std::string& r : recs) data += r;
  db.mem.mkdirs("/data");
  db.mem.put(db.path(name, ".DTA"), data + end_marker(ft));
  db.mem.put(db.path(name, ".HDR"), format_header(ft));
  // Entries in name order; the deleted record's entry is negative.
  std::string index;
  for (const auto& [r, p] :
       std::vector<std::pair<int, int>>{{5, 5}, {2, 2}, {1, 1}, {4, 4}, {3, -3}})
    index += build_key(ft, recs[static_cast<size_t>(r - 1)]) +
             encode_pointer(static_cast<float>(p), ptrsize);
  db.mem.put(db.path(name, ".IDX"), index);
}

void make_small(Database& db) { make_kinds(db, "KINDS", SMALLPTRSIZE); }
// The same with the index pointers of a large database.
void make_large(Database& db) { make_kinds(db, "KINDS4", LARGEPTRSIZE); }

void make_address(Database& db) {
  db.mem.mkdirs("/data");
  make_demo(db.mem, "/data");
}

TEST(RoundTrip, EveryTestDatabaseComesBackByteForByteThroughCsv) {
  const struct {
    const char* name;
    void (*make)(Database&);
  } databases[] = {{"KINDS", make_small}, {"KINDS4", make_large}, {DEMO_NAME, make_address}};
  for (const auto& d : databases) {
    SCOPED_TRACE(d.name);
    Database db(d.name);
    d.make(db);
    db.open(d.name);
    const std::string want = db.live_records_in_index_order();
    ASSERT_FALSE(want.empty());

    ExportRequest out;
    out.format = ExportFormat::Csv;
    out.path = "/out/ALL.CSV";
    db.mem.mkdirs("/out");
    const ExportSummary sum = run_export(db.mem, db.h, *db.dta, *db.idx, out);
    ASSERT_GT(sum.records, 0);

    CloneRequest copy;
    copy.name = "COPY";
    copy.dir = "/data";
    copy.copy = CloneCopy::DefinitionOnly;
    ASSERT_TRUE(clone_database(db.mem, db.h, *db.dta, *db.idx, copy).done);

    db.open("COPY");
    ImportSource src;
    src.path = out.path;
    ImportReader reader(db.mem, src, db.h.FT, db.h.DELMARK);
    const std::vector<int> map = default_mapping(db.h.FT, reader.columns(), reader.have_names());
    ImportOptions opt;
    take_settings(db.h, opt);
    const ImportTarget target{
        {db.path("COPY", ".UND"), db.path("COPY", ".DTA"), db.path("COPY", ".IDX")},
        db.path("COPY", ".REJ")};
    const ImportResult r = run_import(db.mem, db.h, *db.dta, *db.idx, target, src, map, opt, {});
    EXPECT_EQ(r.counts.refused, 0);
    for (const Refusal& f : r.first_refusals) ADD_FAILURE() << f.reason;
    EXPECT_EQ(r.counts.added, sum.records);
    EXPECT_EQ(r.counts.changed_values, 0);
    const std::string got = db.mem.get(db.path("COPY", ".DTA")).substr(0, want.size());
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace tc
