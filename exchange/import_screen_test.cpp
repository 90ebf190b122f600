// tc-exp's import screens driven by scripted keys: a file through the form, the mapping and the
// trial run to the data file, NAME.REJ and the summary; every way out before the import writes
// nothing.
#include "common/dospath.h"
#include "common/header.h"
#include "common/journal.h"
#include "exchange/exp_test.h"
#include "exchange/program.h"
#include "tests/fakes/test_records.h"
#include "ui/keys.h"

namespace tc {
namespace {

const std::string DTA = "/data/SHOP.DTA", IDX = "/data/SHOP.IDX";
const std::string UND = "/data/SHOP.UND", REJ = "/data/SHOP.REJ";

class ImportScreenTest : public ExpTest {
 protected:
  ImportScreenTest()
      : ExpTest(make_field_table({{"NAME", TYPE_C, 10, 4},
                                  {"QTY", TYPE_N, 6},
                                  {"CITY", TYPE_C, 8},
                                  {"DOUBLE", TYPE_F, 6, 0, 0, "QTY * 2"}}),
                {{"JOHN", "     1", "HULL", "     2"}, {"MARY", "     2", "BATH", "     4"}},
                "SHOP") {
    keep_before();
  }

  // SHOP with these fields and records in place of the one the test began with.
  void make_db(const FIELDTABLE& ft, const TestRows& rows) {
    ExpTest::make_db(ft, rows, "SHOP");
    keep_before();
  }
  void keep_before() {
    before_dta = mem.get(DTA);
    before_idx = mem.get(IDX);
  }

  Ending run() {
    ho.SUBFUNC = 1;  // straight to the import, as the main menu's "I" starts it
    st.dta.reset();
    st.idx.reset();
    return run_from(run_exchange_program);
  }

  // The records behind the first two, each as its first fields without padding.
  std::vector<std::vector<std::string>> added(int count = 3) {
    const std::string d = mem.get(DTA);
    const size_t len = static_cast<size_t>(ho.FT.RECLEN);
    std::vector<std::vector<std::string>> out;
    for (size_t at = 2 * len; at + len <= d.size() && d[at] != END_MARK; at += len) {
      std::vector<std::string> fields;
      size_t f_at = at;
      for (int f = 1; f <= count; ++f) {
        std::string v = d.substr(f_at, static_cast<size_t>(ho.FT.FLEN[f]));
        f_at += v.size();
        v.erase(0, v.find_first_not_of(' '));
        v.erase(v.find_last_not_of(' ') + 1);
        fields.push_back(v);
      }
      out.push_back(fields);
    }
    return out;
  }

  bool nothing_written() {
    return mem.get(DTA) == before_dta && mem.get(IDX) == before_idx && !mem.exists(UND) &&
           !mem.exists(REJ);
  }

  // Up to the mapping screen: a CSV beside the database, its delimiter and header row taken as
  // offered, UTF-8, decimal point, month/day.
  static constexpr const char* kToMapping = "1NEW.CSV\r\r\r\r\r\r";

  std::string before_dta, before_idx;
};

TEST_F(ImportScreenTest, ACsvWithARefusedLineIsTriedThenImported) {
  mem.put("/data/NEW.CSV", "name,qty,city\r\nAnn,3,Leeds\r\nBob,x,York\r\nCy,5,Bath\r\n");
  con.type(kToMapping);
  con.press(key::F10);
  EXPECT_EQ(run(), Ending::ScriptRanOut);  // at the question
  EXPECT_TRUE(on_row(2, "NAME")) << row(2);
  EXPECT_TRUE(on_row(3, "Ann") && on_row(3, "Leeds")) << row(3);
  EXPECT_TRUE(on_row(4, "Cy")) << row(4);
  EXPECT_TRUE(on_row(10, "Records that would be added:") && on_row(10, "2")) << row(10);
  EXPECT_TRUE(on_row(12, "Records refused:") && on_row(12, "1")) << row(12);
  EXPECT_TRUE(on_row(13, "line 3: field QTY:")) << row(13);
  EXPECT_TRUE(on_row(22, "Import 2 records (Y/N)?")) << row(22);
  EXPECT_TRUE(nothing_written());

  con.type(kToMapping);
  con.press(key::F10);
  con.type("Y");
  EXPECT_EQ(run(), Ending::ScriptRanOut);  // at the summary
  EXPECT_EQ(added(),
            (std::vector<std::vector<std::string>>{{"Ann", "3", "Leeds"}, {"Cy", "5", "Bath"}}));
  const std::string rej = mem.get(REJ);
  EXPECT_NE(rej.find("3,"), std::string::npos) << rej;
  EXPECT_NE(rej.find("Bob,x,York"), std::string::npos) << rej;
  EXPECT_EQ(ho.RECCOUNT, 4);
  EXPECT_TRUE(run_undoable(ui, JournalKind::import));
  const auto summary_has = [&](const std::string& text) {
    for (int r = 1; r <= 24; ++r)
      if (on_row(r, text)) return true;
    return false;
  };
  EXPECT_TRUE(summary_has("Import finished"));
  EXPECT_TRUE(summary_has("Records added: 2"));
  EXPECT_TRUE(summary_has("Records refused: 1 - see C:SHOP.REJ"));
  EXPECT_TRUE(summary_has("Undo the last import is on the menu"));
}

TEST_F(ImportScreenTest, ColumnsAreChosenByNameByNumberOrNone) {
  // No column is named like a field: each field takes the column of its position.
  mem.put("/data/NEW.CSV", "who,n,town,other\r\nAnn,3,Leeds,Zed\r\n");
  con.type(kToMapping);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(5, "NAME") && on_row(5, "<- who")) << row(5);
  EXPECT_TRUE(on_row(8, "DOUBLE") && on_row(8, "computed")) << row(8);
  EXPECT_TRUE(on_row(8, "4 other")) << row(8);  // the source's columns beside

  con.type(kToMapping);
  con.type("OTHER\r");  // NAME by name, case ignored
  con.press(key::CTRL_HOME);
  con.type("\r");      // QTY unmapped
  con.type("nope\r");  // CITY: no such column, refused and typed again
  con.type(" ");
  con.press(key::CTRL_HOME);
  con.type("1");  // by number
  con.press(key::F10);
  con.type("Y");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(added(), (std::vector<std::vector<std::string>>{{"Zed", "", "Ann"}}));
}

TEST_F(ImportScreenTest, FieldsPastTheFirstPageAreReachedByPgDn) {
  const FIELDTABLE ft = make_field_table({{"F1", TYPE_C, 2, 2},
                                          {"F2", TYPE_C, 2},
                                          {"F3", TYPE_C, 2},
                                          {"F4", TYPE_C, 2},
                                          {"F5", TYPE_C, 2},
                                          {"F6", TYPE_C, 2},
                                          {"F7", TYPE_C, 2},
                                          {"F8", TYPE_C, 2},
                                          {"F9", TYPE_C, 2},
                                          {"F10", TYPE_C, 2},
                                          {"F11", TYPE_C, 2},
                                          {"F12", TYPE_C, 2},
                                          {"F13", TYPE_C, 2},
                                          {"F14", TYPE_C, 2},
                                          {"F15", TYPE_C, 2},
                                          {"F16", TYPE_C, 2},
                                          {"F17", TYPE_C, 2}});
  make_db(ft, {{"a"}, {"b"}});
  mem.put("/data/NEW.CSV", "x,y\r\nv,w\r\n");  // by position: F1 <- x, F2 <- y
  con.type(kToMapping);
  con.press(key::PGDN);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(5, "17 F17") && on_row(5, "<-")) << row(5);
  EXPECT_FALSE(on_row(6, "F1")) << row(6);
  EXPECT_TRUE(on_row(24, "page 2 of 2")) << row(24);

  con.type(kToMapping);
  con.press(key::PGDN);
  con.type("y");
  con.press(key::PGUP);  // the answer is taken on the way back
  con.press(key::F10);
  con.type("Y");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  const std::vector<std::vector<std::string>> got = added(17);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][0], "v");
  EXPECT_EQ(got[0][1], "w");
  EXPECT_EQ(got[0][16], "w");
}

TEST_F(ImportScreenTest, EveryWayOutBeforeTheImportWritesNothing) {
  mem.put("/data/NEW.CSV", "name,qty,city\r\nAnn,3,Leeds\r\n");
  const std::string m = kToMapping;
  struct Case {
    const char* where;
    std::string keys;
    bool f10 = false;  // F10 then `after`: past the mapping
    std::string after;
  };
  const Case cases[] = {
      {"kind", "\x1b", false, ""},
      {"file name", "1\x1b", false, ""},
      {"delimiter", "1NEW.CSV\r\x1b", false, ""},
      {"header row", "1NEW.CSV\r\r\x1b", false, ""},
      {"encoding", "1NEW.CSV\r\r\r\x1b", false, ""},
      {"decimal point", "1NEW.CSV\r\r\r\r\x1b", false, ""},
      {"date order", "1NEW.CSV\r\r\r\r\r\x1b", false, ""},
      {"mapping", m + "\x1b", false, ""},
      {"trial run", m, true, "\x1b"},  // Esc in the progress box
      {"import question", m, true, "N"},
      {"import question, Esc", m, true, "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    con.type(c.keys);
    if (c.f10) con.press(key::F10);
    con.type(c.after);
    con.type(" ");  // the message that nothing was changed
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_EQ(started, "tc-main");
    EXPECT_TRUE(nothing_written());
  }
}

TEST_F(ImportScreenTest, AMissingFileIsRefusedOnTheMessageLine) {
  con.type("1NOPE.CSV\r");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "File not found: C:NOPE.CSV")) << row(25);
  EXPECT_TRUE(nothing_written());
}

}  // namespace
}  // namespace tc
