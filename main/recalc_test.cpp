// Recalculate entire database: records, index keys and the progress box, driven headless.
#include "main/recalc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/header.h"
#include "engine/format.h"
#include "main/test_harness.h"

namespace tc {
namespace {

// SHOP: NAME C 8 (key 4), PRICE N 6.2, QTY N 4, TOTAL = PRICE TIMES QTY (F 8.2, key 8) and
// STAMP = QTY ADD ONLY (F 4).
class RecalcTest : public TcMainTest {
 protected:
  RecalcTest() {
    ho.DELMARK = '*';
    ft = make_field_table({{"NAME", TYPE_C, 8, 4},
                           {"PRICE", TYPE_N, 6, 0, 2},
                           {"QTY", TYPE_N, 4},
                           {"TOTAL", TYPE_F, 8, 8, 2, "PRICE TIMES QTY"},
                           {"STAMP", TYPE_F, 4, 0, 0, "QTY ADD ONLY"}});
  }

  static std::string right(const std::string& s, size_t n) {
    return std::string(n - s.size(), ' ') + s;
  }
  static std::string left(const std::string& s, size_t n) {
    return s + std::string(n - s.size(), ' ');
  }
  static std::string rec(const std::string& name, const std::string& price, const std::string& qty,
                         const std::string& total, const std::string& stamp) {
    return left(name, 8) + right(price, 6) + right(qty, 4) + right(total, 8) + right(stamp, 4) +
           "\r";
  }

  // The database on C: with these records (end marker behind them) and index entries pointing
  // to `pointers` with stale keys; opened as TC-MAIN would have it.
  void make(const std::vector<std::string>& records, std::vector<int> pointers = {}) {
    if (pointers.empty())
      for (size_t n = 1; n <= records.size(); ++n) pointers.push_back(static_cast<int>(n));
    std::string dta, idx;
    for (const auto& r : records) dta += r;
    dta += "\\" + std::string(ft.RECLEN - 2, ' ') + "\r";
    for (int p : pointers)
      idx += std::string(ft.IDXENTRYLEN - 2, '?') + encode_pointer(static_cast<float>(p), 2);
    mem.put("/data/SHOP.HDR", format_header(ft));
    mem.put("/data/SHOP.DTA", dta);
    mem.put("/data/SHOP.IDX", idx);
    ho.DATAPATH = "C:";
    ho.DBNAME = "SHOP";
    rebuild_file_names(ho);
    ho.FT = ft;
    ho.RECCOUNT = static_cast<float>(records.size());
    ho.DBOPEN = true;
  }

  // Runs the recalculation to its closing message, where the script runs out.
  void recalc() { EXPECT_THROW(recalculate_database(ui, st), ScriptExhausted); }

  std::string dta() { return mem.get("/data/SHOP.DTA"); }
  std::string idx() { return mem.get("/data/SHOP.IDX"); }
  std::string record(int n) { return dta().substr((n - 1) * ft.RECLEN, ft.RECLEN); }
  std::string entry(int e) { return idx().substr((e - 1) * ft.IDXENTRYLEN, ft.IDXENTRYLEN); }
  // The entry recalculation leaves for record text r pointing to p.
  std::string entry_for(const std::string& r, int p) {
    return build_key(ft, r) + encode_pointer(static_cast<float>(p), 2);
  }

  FIELDTABLE ft;
  const std::string stale1 = rec("PEN", "2.50", "4", "1.00", "77");
  const std::string fresh1 = rec("PEN", "2.50", "4", "10.00", "77");
  const std::string stale2 = rec("INK", "1.25", "10", "", "5");
  const std::string fresh2 = rec("INK", "1.25", "10", "12.50", "5");
  const std::string stale3 = rec("PAD", "3", "3", "*", "");
  const std::string fresh3 = rec("PAD", "3", "3", "9.00", "");
};

TEST_F(RecalcTest, EveryRecordComputedAndItsKeyRebuiltInPlace) {
  make({stale1, stale2, stale3});
  recalc();
  EXPECT_EQ(dta().substr(0, 3 * ft.RECLEN), fresh1 + fresh2 + fresh3);
  EXPECT_EQ(entry(1), "PEN    10.00" + encode_pointer(1, 2));
  EXPECT_EQ(entry(2), entry_for(fresh2, 2));
  EXPECT_EQ(entry(3), entry_for(fresh3, 3));
  EXPECT_EQ(dta().size(), 4u * ft.RECLEN);  // the end marker stays where it was
  EXPECT_EQ(record(4)[0], '\\');
  EXPECT_FALSE(st.dta && st.dta->is_open());
}

TEST_F(RecalcTest, NothingWithoutFormulasOrMasks) {
  ft = make_field_table({{"NAME", TYPE_C, 8, 4}, {"PRICE", TYPE_N, 6, 0, 2}});
  make({"PEN     " + std::string(6, ' ') + "\r"});
  const std::string before = dta() + idx();
  print_at(ui, 1, 1, "untouched", 7);
  fs.log.clear();
  recalculate_database(ui, st);
  EXPECT_EQ(dta() + idx(), before);
  EXPECT_TRUE(fs.log.empty());
  EXPECT_TRUE(shows(1, 1, "untouched"));
  EXPECT_FALSE(ho.FT.HASMASKS);
}

TEST_F(RecalcTest, ProgressBox) {
  make({stale1, stale2, stale3});
  recalc();
  std::string edge;
  for (int i = 0; i < 60; ++i) edge += "═";
  EXPECT_EQ(row(10), std::string(9, ' ') + "╔" + edge + "╗▄" + std::string(8, ' '));
  EXPECT_EQ(row(13), std::string(9, ' ') + "╚" + edge + "╝█" + std::string(8, ' '));
  EXPECT_TRUE(shows(11, 12, "Recalculating.....       Progress: 3 "));
  EXPECT_EQ(attr(11, 12), ho.MENUCOLOR);
  EXPECT_EQ(attr(10, 10), ho.FRAMECOLOR);
  EXPECT_FALSE(on_row(24, "Calculating..."));  // it came and went
  EXPECT_FALSE(con.screen().cursor_visible);
}

// Keys waiting are read one per record: Esc as the third stops after record 3.
TEST_F(RecalcTest, EscStopsAfterTheCurrentRecord) {
  const std::vector<std::string> stale = {stale1, stale2, stale3, stale1, stale2};
  make(stale);
  const std::string idx_before = idx();
  con.type("ab");
  con.press(key::ESC);
  con.type("c");
  recalculate_database(ui, st);
  EXPECT_EQ(dta().substr(0, 5 * ft.RECLEN), fresh1 + fresh2 + fresh3 + stale1 + stale2);
  EXPECT_EQ(entry(3), entry_for(fresh3, 3));
  EXPECT_EQ(idx().substr(3 * ft.IDXENTRYLEN), idx_before.substr(3 * ft.IDXENTRYLEN));
  EXPECT_TRUE(shows(11, 46, " 3 "));
  EXPECT_TRUE(con.keys.empty());  // the key after Esc answered the closing message
}

// The closing message counts the records that now hold new values, deleted ones left out.
TEST_F(RecalcTest, SaysHowManyRecordsWereRecalculated) {
  std::string gone = stale3;
  gone[0] = '*';
  const struct {
    std::vector<std::string> records;
    bool esc;
    std::string message;
  } cases[] = {
      {{stale1, stale2, gone}, false, "Recalculated 2 records  Press any key"},
      {{stale1}, false, "Recalculated 1 record  Press any key"},
      {{stale1, stale2, stale3}, true, "Recalculation stopped after 1 record  Press any key"},
  };
  for (const auto& c : cases) {
    make(c.records);
    if (c.esc) con.press(key::ESC);
    recalc();
    const int col = centre_col(static_cast<int>(c.message.size()));
    EXPECT_TRUE(shows(24, col, c.message)) << row(24);
    EXPECT_EQ(attr(24, col), ho.VALUECOLOR) << c.message;
  }
}

// Index order, not record order: entry 1 points to record 3.
TEST_F(RecalcTest, RecordsTakenInIndexOrder) {
  make({stale1, stale2, stale3}, {3, 1, 2});
  con.press(key::ESC);
  recalc();
  EXPECT_EQ(dta().substr(0, 3 * ft.RECLEN), stale1 + stale2 + fresh3);
  EXPECT_EQ(entry(1), entry_for(fresh3, 3));
}

// A negative pointer, or a record marked deleted in the data file, is neither computed nor
// written; entries without a record (0, or past the count) are skipped as well.
TEST_F(RecalcTest, DeletedRecordsUntouched) {
  std::string gone = stale3;
  gone[0] = '*';
  std::string tilde = stale1;
  tilde[0] = '~';
  make({stale1, stale2, gone, tilde}, {1, -2, 3, 4});
  const std::string idx_before = idx();
  recalc();
  EXPECT_EQ(record(1), fresh1);
  EXPECT_EQ(record(2), stale2);
  EXPECT_EQ(record(3), gone);
  EXPECT_EQ(record(4), tilde);
  EXPECT_EQ(idx().substr(ft.IDXENTRYLEN), idx_before.substr(ft.IDXENTRYLEN));
}

TEST_F(RecalcTest, EntriesWithoutRecordsSkipped) {
  make({stale1, stale2}, {0, 7});
  const std::string before = dta() + idx();
  recalc();
  EXPECT_EQ(dta() + idx(), before);  // the end marker (record 3) is no record to compute
}

TEST_F(RecalcTest, AddOnlyKeptUnlessAdding) {
  struct Case {
    bool adding;
    std::string stamp;
  } cases[] = {{false, "77"}, {true, "4"}};
  for (const auto& c : cases) {
    make({stale1});
    st.entry.ADDMODE = c.adding;
    recalc();
    EXPECT_EQ(record(1), rec("PEN", "2.50", "4", "10.00", c.stamp)) << c.adding;
  }
}

// With zeros shown, a numeric field reading as 0 is written out as the number 0.
TEST_F(RecalcTest, ZeroNumbersWrittenOutUnlessSuppressed) {
  const std::string zero_price = format_field_number(0, 6, 2, false);
  struct Case {
    bool nozeros;
    std::string price, total;
  } cases[] = {{false, zero_price, ".00"}, {true, "", ""}};
  for (const auto& c : cases) {
    make({rec("PEN", "", "4", "5", "1")});
    ho.DEF_NOZEROS = c.nozeros;
    recalc();
    EXPECT_EQ(record(1).substr(8, 6), right(c.price, 6)) << c.nozeros;
    EXPECT_EQ(record(1).substr(18, 8), right(c.total, 8)) << c.nozeros;
  }
}

TEST_F(RecalcTest, ResultTooLongForTheField) {
  make({rec("BIG", "999999", "9999", "", "")});
  recalc();
  EXPECT_EQ(record(1).substr(18, 8), "********");
}

// Records far apart in the file are read and written one by one.
TEST_F(RecalcTest, ScatteredIndexOverManyRecords) {
  constexpr int kRecords = 10000;
  std::vector<std::string> records;
  std::vector<int> pointers;
  for (int n = 1; n <= kRecords; ++n) {
    records.push_back(rec("R", std::to_string(n % 7), "2", "", ""));
    pointers.push_back(static_cast<int>((static_cast<int64_t>(n) * 7919) % kRecords) + 1);
  }
  make(records, pointers);
  recalc();
  for (int n : {1, 2, 4999, 10000}) {
    const std::string want = rec("R", std::to_string(n % 7), "2",
                                 n % 7 == 0 ? ".00" : std::to_string(2 * (n % 7)) + ".00", "");
    EXPECT_EQ(record(n), want) << n;
  }
  EXPECT_EQ(entry(5), entry_for(record(pointers[4]), pointers[4]));
  EXPECT_TRUE(shows(11, 46, " 10000 "));
}

TEST_F(RecalcTest, InvalidFormulaBlanksTheFieldWithItsMessage) {
  ft = make_field_table({{"NAME", TYPE_C, 8, 4}, {"TOTAL", TYPE_F, 8, 0, 2, "PRICE TIMES"}});
  make({"PEN     " + right("5.00", 8) + "\r", "INK     " + right("6.00", 8) + "\r"});
  con.press(key::ESC);  // at the first record's message: the run ends there
  recalc();
  EXPECT_EQ(record(1), "PEN     " + std::string(8, ' ') + "\r");
  EXPECT_EQ(record(2), "INK     " + right("6.00", 8) + "\r");
}

TEST_F(RecalcTest, ThroughTheMaintenanceMenu) {
  for (const char* k : {"4", "r", "R"}) {
    make({stale1, stale2});
    // The run reads a waiting key after each of the two records; the third blank answers the
    // closing message.
    con.type(std::string("7") + k + "   ");
    EXPECT_EQ(run(), Ending::ScriptRanOut) << k;
    EXPECT_EQ(dta().substr(0, 2 * ft.RECLEN), fresh1 + fresh2) << k;
    EXPECT_TRUE(shows(3, 32, "Maintenance Menu")) << k;
  }
}

}  // namespace
}  // namespace tc
