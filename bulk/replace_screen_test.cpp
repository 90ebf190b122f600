// Search and replace and the undo as the user goes through them, down to the files.
#include <string>
#include <vector>

#include "bulk/srch_test.h"
#include "screens/record_page.h"
#include "ui/keys.h"

namespace tc {
namespace {

class ReplaceScreenTest : public SrchTest {
 protected:
  ReplaceScreenTest() {
    ho.SUBFUNC = 11;
    ho.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";
    before_dta = mem.get("/data/PEOPLE.DTA");
    before_idx = mem.get("/data/PEOPLE.IDX");
  }
  std::string dta() { return mem.get("/data/PEOPLE.DTA"); }
  std::string idx() { return mem.get("/data/PEOPLE.IDX"); }
  std::string rec(const std::vector<std::string>& values) { return record_bytes(ho.FT, values); }
  bool untouched() {
    return dta() == before_dta && idx() == before_idx && !mem.exists("/data/PEOPLE.UND");
  }
  bool anywhere(const std::string& text) {
    for (int r = 1; r <= 25; ++r)
      if (on_row(r, text)) return true;
    return false;
  }
  // The form up to the confirm question.
  void form(const std::string& criteria, const std::string& field, const std::string& how) {
    // The criteria of the session's last function are offered: cleared first.
    con.press(key::CTRL_END);
    con.type(criteria + "\r" + field + "\r" + how);
  }
  // The answers after a progress box reach the question that follows it.
  void then(const std::string& keys) {
    con.pause();
    con.type(keys);
  }

  std::string before_dta, before_idx;
};

// Each way of replacing, asked once after the count, through to the records and their index.
TEST_F(ReplaceScreenTest, EachWayChangesTheSelectedRecords) {
  struct Case {
    const char *criteria, *field, *how;
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {"LAST = SMITH", "last", "WLEE\r", {"JOHN", "LEE"}, {"MARY", "JONES"}},
      {"ALL", "2", "Tjo\rJA\r", {"JOHN", "SMITH"}, {"MARY", "JANES"}},
      {"ALL", "FIRST", "FLAST\r", {"SMITH", "SMITH"}, {"JONES", "JONES"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    make_db();
    st.dta.reset();
    st.idx.reset();
    form(c.criteria, c.field, c.how);
    con.type("N");
    then("Y");
    then(" ");
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_EQ(dta().substr(0, 2 * recs[0].size()), rec(c.first) + rec(c.second));
    // The index entries carry the new keys, in the index's order.
    IndexFile ix(fs, ho.FT, "/data/PEOPLE.IDX");
    ix.open_index_file(OpenMode::Read);
    EXPECT_EQ(ix.read_entry(1).key, build_key(ho.FT, rec(c.first)));
    ix.close_index_file();
    // Back at the menu, which offers the undo.
    EXPECT_TRUE(menu_shown());
    EXPECT_TRUE(shows(15, 23, "5 - Undo the last change"));
  }
}

TEST_F(ReplaceScreenTest, ConfirmingAsksRecordByRecord) {
  make_db(people_fields(),
          {{"JOHN", "SMITH"}, {"MARY", "JONES"}, {"ANN", "BLACK"}, {"TOM", "WHITE"}});
  before_dta = dta();
  struct Case {
    const char* answers;
    std::vector<bool> changed;
  };
  const Case cases[] = {
      {"YN\x1b", {true, false, false, false}},
      {"NA", {false, true, true, true}},
      {"\x1b", {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    make_db(people_fields(),
            {{"JOHN", "SMITH"}, {"MARY", "JONES"}, {"ANN", "BLACK"}, {"TOM", "WHITE"}});
    st.dta.reset();
    st.idx.reset();
    form("ALL", "LAST", "WLEE\r");
    con.type("Y");
    then(c.answers);
    then(" ");
    run();
    const size_t len = recs[0].size();
    for (size_t n = 0; n < 4; ++n) {
      const std::string want = c.changed[n] ? rec({recs[n].substr(0, 10), "LEE"}) : recs[n];
      EXPECT_EQ(dta().substr(n * len, len), want) << "record " << n + 1;
    }
  }
}

// The record screen shows the match with its new value in the answer colour and asks.
TEST_F(ReplaceScreenTest, EachMatchIsShownWithItsNewValue) {
  form("ALL", "LAST", "WLEE\r");
  con.type("Y");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(1, "Record #        1")) << row(1);
  EXPECT_TRUE(shows(3, 1, "FIRST"));
  EXPECT_TRUE(shows(3, 14, "JOHN"));
  EXPECT_TRUE(shows(4, 14, "LEE "));
  EXPECT_EQ(attr(4, 14), ho.ANSWERCOLOR);
  EXPECT_EQ(attr(3, 14), ho.VALUECOLOR);
  EXPECT_TRUE(on_row(25, "Change this record (Y/N/A/Esc)?")) << row(25);
}

// While asking, PgDn and PgUp turn the record's pages; the answer still goes to the record.
TEST_F(ReplaceScreenTest, TheRecordsPagesTurnWhileAsking) {
  // Twenty fields to a page: F21 stands alone on the second.
  const FIELDTABLE ft = make_field_table(
      {{"F1", TYPE_C, 4, 4}, {"F2", TYPE_C, 4},  {"F3", TYPE_C, 4},  {"F4", TYPE_C, 4},
       {"F5", TYPE_C, 4},    {"F6", TYPE_C, 4},  {"F7", TYPE_C, 4},  {"F8", TYPE_C, 4},
       {"F9", TYPE_C, 4},    {"F10", TYPE_C, 4}, {"F11", TYPE_C, 4}, {"F12", TYPE_C, 4},
       {"F13", TYPE_C, 4},   {"F14", TYPE_C, 4}, {"F15", TYPE_C, 4}, {"F16", TYPE_C, 4},
       {"F17", TYPE_C, 4},   {"F18", TYPE_C, 4}, {"F19", TYPE_C, 4}, {"F20", TYPE_C, 4},
       {"F21", TYPE_C, 4}});
  ASSERT_EQ(record_pages(ft).next(1), 2);
  make_db(ft, {{"A", "B"}});
  form("ALL", "F1", "WZZ\r");
  con.type("Y");
  con.press(key::PGDN);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(2, "Page: 2")) << row(2);
  EXPECT_TRUE(on_row(3, "F21")) << row(3);

  make_db(ft, {{"A", "B"}});
  st.dta.reset();
  st.idx.reset();
  form("ALL", "F1", "WZZ\r");
  con.type("Y");
  con.press(key::PGDN);
  con.press(key::PGUP);
  con.type("Y");
  then(" ");
  run();
  EXPECT_EQ(dta().substr(0, 4), "ZZ  ");
}

// A value that does not fit is refused for its records and listed; the others are written.
TEST_F(ReplaceScreenTest, RefusedValuesAreListed) {
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 8, 4}, {"PRICE", TYPE_N, 6, 3, 2}});
  make_db(ft, {{"APPLE", "  1.50"}, {"PEAR", " 10.00"}});
  form("ALL", "PRICE", "FPRICE TIMES 100\r");
  con.type("N");
  then("Y");
  then("");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(anywhere("Records changed: 1"));
  EXPECT_TRUE(anywhere("Records refused: 1"));
  EXPECT_TRUE(anywhere("Record 2: "));
  EXPECT_EQ(dta().substr(0, recs[0].size()), record_bytes(ft, {"APPLE", "150.00"}));
  EXPECT_EQ(dta().substr(recs[0].size(), recs[0].size()), recs[1]);
}

// The fields are listed beside the form, as in the find, and PgDn turns to the next ten.
TEST_F(ReplaceScreenTest, TheFieldListStandsBesideTheForm) {
  FieldDef many[12];
  std::string names[12];
  for (int i = 0; i < 12; ++i) {
    names[i] = "FIELD" + std::to_string(i + 1);
    many[i] = {names[i].c_str(), TYPE_C, 4, i == 0 ? int16_t{4} : int16_t{0}};
  }
  FIELDTABLE ft = make_field_table({many[0], many[1], many[2], many[3], many[4], many[5], many[6],
                                    many[7], many[8], many[9], many[10], many[11]});
  make_db(ft, {{"A", "B"}});
  form("ALL", "field2", "F");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(7, "1  FIELD1")) << row(7);
  EXPECT_TRUE(on_row(5, "Field to change:")) << row(5);
  EXPECT_TRUE(shows(6, 31, "FIELD2")) << row(6);
  EXPECT_TRUE(on_row(8, "<W>hole value, <T>ext within it or <F>ormula: F")) << row(8);

  make_db(ft, {{"A", "B"}});
  st.dta.reset();
  st.idx.reset();
  con.press(key::CTRL_END);
  con.type("ALL\r");
  con.press(key::PGDN);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(7, "11 FIELD11")) << row(7);
}

TEST_F(ReplaceScreenTest, AComputedFieldOrAMissingOneIsRefusedByName) {
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 8, 4},
                                          {"PRICE", TYPE_N, 6, 3, 2},
                                          {"DOUBLE", TYPE_F, 8, 0, 2, "PRICE * 2"}});
  make_db(ft, {{"APPLE", "  1.50", "    3.00"}});
  const std::pair<const char*, const char*> cases[] = {
      {"DOUBLE", "DOUBLE is computed: it cannot be changed"}, {"COST", "There is no field COST"}};
  for (const auto& [field, message] : cases) {
    st.dta.reset();
    st.idx.reset();
    form("ALL", field, "");
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(25, message)) << row(25);
  }
}

// Esc at any step, or N to the count, leaves the files as they were and makes no journal.
TEST_F(ReplaceScreenTest, GivingUpAtAnyStepWritesNothing) {
  const std::string esc = "\x1b";
  const std::string scripts[] = {
      esc,
      "ALL\r" + esc,
      "ALL\rLAST\r" + esc,
      "ALL\rLAST\rW" + esc,
      "ALL\rLAST\rWLEE\r" + esc,
      "ALL\rLAST\rWLEE\rN",
  };
  for (const std::string& s : scripts) {
    SCOPED_TRACE(s);
    st.dta.reset();
    st.idx.reset();
    con.press(key::CTRL_END);
    con.type(s);
    then("N");
    run();
    EXPECT_TRUE(untouched());
    EXPECT_FALSE(st.changed);
  }
}

// The undo from the menu puts every byte back; a record changed since keeps it from running.
TEST_F(ReplaceScreenTest, TheUndoPutsTheFilesBackByteForByte) {
  form("ALL", "LAST", "WLEE\r");
  con.type("N");
  then("Y");
  then(" 5Y");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "The last change was undone")) << row(25);
  EXPECT_EQ(dta(), before_dta);
  EXPECT_EQ(idx(), before_idx);

  finished_run();
  std::string changed = dta();
  changed[0] = 'X';
  mem.put("/data/PEOPLE.DTA", changed);
  st.dta.reset();
  st.idx.reset();
  ho.SUBFUNC = 0;
  con.type("5Y");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "the last change was not undone")) << row(25);
  EXPECT_EQ(dta(), changed);
}

}  // namespace
}  // namespace tc
