// Recalculate entire database: records, index keys and the progress box, driven headless.
#include "main/recalc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/header.h"
#include "engine/format.h"
#include "main/errtrap.h"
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

// Records are computed in record order whatever the index says: Esc at the first record leaves
// record 1 done, and of the entries only the one naming it rebuilt.
TEST_F(RecalcTest, EscStopsInRecordOrderWithTheKeysOfTheRecordsDone) {
  make({stale1, stale2, stale3}, {3, 1, 2});
  const std::string idx_before = idx();
  con.press(key::ESC);
  recalc();
  EXPECT_EQ(dta().substr(0, 3 * ft.RECLEN), fresh1 + stale2 + stale3);
  EXPECT_EQ(entry(2), entry_for(fresh1, 1));
  EXPECT_EQ(entry(1) + entry(3),
            idx_before.substr(0, ft.IDXENTRYLEN) + idx_before.substr(2 * ft.IDXENTRYLEN));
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

// A database big enough for several pieces of the data file and of the index, with an index
// in another order than the records: shuffled or descending, with an entry deleted, one without
// a record, one past the count and two naming the same record (whose own record then has no
// entry). The expectation comes from the same records under the same entries put in record
// order: what the run gives there is what it must give here.
class RecalcOrderTest : public RecalcTest {
 protected:
  static constexpr int kRecords = 20000;

  RecalcOrderTest() {
    for (int n = 1; n <= kRecords; ++n) {
      const std::string name = n % 97 == 0 ? "*GONE" : "R" + std::to_string(n);
      const std::string price = n % 13 == 0 ? "" : std::to_string(n % 89) + ".25";
      records.push_back(rec(name, price, std::to_string(n % 11), "?", n % 5 ? "" : "9"));
    }
  }

  std::vector<int> shuffled() {
    std::vector<int> p;
    for (int n = 1; n <= kRecords; ++n) p.push_back(n);
    std::mt19937 g(7);
    std::shuffle(p.begin(), p.end(), g);
    return odd_entries(p);
  }
  std::vector<int> descending() {
    std::vector<int> p;
    for (int n = kRecords; n >= 1; --n) p.push_back(n);
    return odd_entries(p);
  }
  static std::vector<int> odd_entries(std::vector<int> p) {
    p[4] = -p[4];
    p[9] = 0;
    p[14] = p[15];
    p[19] = kRecords + 5;
    return p;
  }

  // The data file and index a run leaves with these entries, from their record-order run.
  void expect_for(const std::vector<int>& pointers) {
    std::vector<int> in_order = pointers;
    std::sort(in_order.begin(), in_order.end());
    make(records, in_order);
    const std::string before = dta();
    recalc();
    want_dta = dta();
    ASSERT_NE(want_dta, before);
    const std::string done = idx();
    const size_t elen = ft.IDXENTRYLEN;
    std::map<int, std::string> by_pointer;
    for (size_t e = 0; e < in_order.size(); ++e)
      by_pointer[in_order[e]] = done.substr(e * elen, elen);
    want_idx.clear();
    for (int p : pointers) want_idx += by_pointer[p];
    make(records, pointers);
  }

  std::vector<std::string> records;
  std::string want_dta, want_idx;
};

TEST_F(RecalcOrderTest, SameBytesWhateverTheIndexOrder) {
  for (const auto& pointers : {shuffled(), descending()}) {
    expect_for(pointers);
    recalc();
    EXPECT_EQ(dta(), want_dta);
    EXPECT_EQ(idx(), want_idx);
    EXPECT_TRUE(shows(11, 46, " 20000 "));
  }
}

// A failing read or write in each pass goes to the error trap. Where it offers a retry (a drive
// not ready under a record's read or write) the run finishes with the same bytes as one without
// the failure; otherwise it leaves for the main menu and running it again finishes them. One key
// for each record's look at the keyboard and one for the trap.
TEST_F(RecalcOrderTest, FailureInEachPassThroughTheTrap) {
  const std::vector<int> pointers = shuffled();
  expect_for(pointers);
  fs.log.clear();
  recalc();
  const std::vector<std::string> clean = fs.log;
  const struct {
    std::string op;
    bool last;  // the last such operation of the run, else the second (the first for the index)
    bool retried;
  } cases[] = {
      {"read /data/SHOP.IDX", false, false},   // marking the records named
      {"read /data/SHOP.DTA", false, true},    // computing
      {"write /data/SHOP.DTA", false, true},   // computing
      {"read /data/SHOP.DTA", true, true},     // the records for the keys
      {"read /data/SHOP.IDX", true, false},    // the keys
      {"write /data/SHOP.IDX", false, false},  // the keys
  };
  for (const auto& c : cases) {
    std::vector<size_t> at;
    for (size_t i = 0; i < clean.size(); ++i)
      if (clean[i] == c.op) at.push_back(i);
    ASSERT_GE(at.size(), 2u) << c.op;
    const size_t nth = c.last ? at.back() : c.op.find("IDX") != std::string::npos ? at[0] : at[1];
    make(records, pointers);
    fs.log.clear();
    fs.fail_nth(static_cast<int>(nth) + 1, ERR_DISK_NOT_READY);
    con.keys.clear();
    con.type(std::string(kRecords + 1, 'x'));
    if (c.retried) {
      recalc();
      EXPECT_TRUE(con.keys.empty()) << c.op;
      EXPECT_GT(fs.log.size(), clean.size()) << c.op;  // the failed step was repeated
      EXPECT_TRUE(on_row(24, "Recalculated")) << c.op;
    } else {
      EXPECT_THROW(recalculate_database(ui, st), ResumeAt) << c.op;
      con.keys.clear();
      recalc();
    }
    EXPECT_EQ(dta(), want_dta) << c.op << (c.last ? " last" : "");
    EXPECT_EQ(idx(), want_idx) << c.op << (c.last ? " last" : "");
  }
}

// Esc in the middle: the records before it in record order are new, the others as they were,
// and every entry's key is that of its record as it now is.
TEST_F(RecalcOrderTest, EscMidwayLeavesEachRecordOldOrNewWithItsKey) {
  const std::vector<int> pointers = shuffled();
  expect_for(pointers);
  const std::string old_dta = dta(), old_idx = idx();
  constexpr int kDone = 12345;
  con.type(std::string(kDone - 1, 'x'));
  con.press(key::ESC);
  recalc();
  const size_t len = ft.RECLEN, elen = ft.IDXENTRYLEN;
  const std::string now_dta = dta(), now_idx = idx();
  EXPECT_EQ(now_dta.substr(0, kDone * len), want_dta.substr(0, kDone * len));
  EXPECT_EQ(now_dta.substr(kDone * len), old_dta.substr(kDone * len));
  // Deleted records, and those no live entry names, keep their bytes; every other one changes.
  int computed = 0;
  for (int r = 1; r <= kDone; ++r)
    computed += now_dta.compare((r - 1) * len, len, old_dta, (r - 1) * len, len) != 0;
  EXPECT_TRUE(on_row(24, "Recalculation stopped after " + std::to_string(computed) + " records"))
      << row(24);
  for (size_t e = 0; e < pointers.size(); ++e) {
    const bool done = pointers[e] >= 1 && pointers[e] <= kDone;
    const std::string& from = done ? want_idx : old_idx;
    ASSERT_EQ(now_idx.substr(e * elen, elen), from.substr(e * elen, elen))
        << e << " -> " << pointers[e];
  }
}

}  // namespace
}  // namespace tc
