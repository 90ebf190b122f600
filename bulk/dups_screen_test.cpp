// The duplicates screens driven by keys: the form through to the review list, each key of the
// list, the deletions kept in the change journal, Esc at every step, and the variant against a
// second database.
#include <string>
#include <vector>

#include "bulk/srch_test.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {
namespace {

TestRows dup_rows() {
  return {{"JOHN", "SMITH"}, {"MARY", "JONES"}, {"JON", "SMYTH"},
          {"ANN", "SMITH"},  {"MARY", "JONES"}, {"PAUL", "BROWN"}};
}

class DupsScreenTest : public SrchTest {
 protected:
  DupsScreenTest() : SrchTest(people_fields(), dup_rows()) {}

  // Started from Find Records' duplicates row with the form's answers typed; the list's keys
  // wait behind a pause, so the search's progress box leaves them.
  Ending start(const std::string& form, const std::vector<int>& keys = {}, int16_t code = 13) {
    ho.SUBFUNC = code;
    con.type(form);
    con.pause();
    for (const int k : keys) con.press(k);
    return run();
  }
  // By sound on LAST: SMITH, SMYTH, SMITH, then the two JONES. Rows 3-5, a separator on row 6,
  // rows 7-8.
  Ending sound_list(const std::vector<int>& keys = {}) { return start("LAST\r\rS\r", keys); }
  // The database as the fixture made it, taken up again by the next run.
  void fresh() {
    make_db(people_fields(), dup_rows());
    if (mem.exists("/data/PEOPLE.UND")) mem.remove("/data/PEOPLE.UND");
    st.dta.reset();
    st.idx.reset();
    con.keys.clear();
  }

  std::string stored(int64_t n) {
    DataFile d(mem, ho.FT, "/data/PEOPLE.DTA");
    d.open_data_file(OpenMode::Read);
    d.read_record(n);
    return d.record();
  }
  bool deleted(int64_t n) { return stored(n)[0] == '~'; }
  int highlighted() {
    for (int r = 3; r <= 22; ++r)
      if (attr(r, 2) == ho.STATUSCOLOR) return r;
    return 0;
  }
  std::string files() { return mem.get("/data/PEOPLE.DTA") + mem.get("/data/PEOPLE.IDX"); }
};

TEST_F(DupsScreenTest, EachWayOfMatchingOpensItsList) {
  struct Case {
    const char* form;
    const char* summary;
    const char* row3;  // the first record's line
  };
  const Case cases[] = {
      {"LAST\r\rE\r", "2 groups with 4 records", "1 SMITH        JOHN"},
      {"2\r\r\r", "2 groups with 4 records", "1 SMITH"},  // by number, exactly by default
      {"last\r\rS\r", "2 groups with 5 records", "1 SMITH"},
      {"LAST\rFIRST\r\rE\r", "1 group with 2 records", "2 JONES        MARY"},
      {"LAST\r\rF\r2\r", "2 groups with 5 records", "1 SMITH"},
      {"FIRST\r\rW\r", "1 group with 2 records", "2 MARY       JONES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string before = files();
    EXPECT_EQ(start(c.form), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(1, c.summary)) << row(1);
    EXPECT_TRUE(on_row(3, c.row3)) << row(3);
    EXPECT_EQ(highlighted(), 3);
    EXPECT_EQ(files(), before);
  }
}

TEST_F(DupsScreenTest, AFieldThatIsNotThereIsRefusedAndAskedAgain) {
  EXPECT_EQ(start("CITY\r 9\r LAST\r\rE\r"), Ending::ScriptRanOut);
  EXPECT_EQ(beeps(), 2);
  EXPECT_TRUE(on_row(1, "2 groups with 4 records")) << row(1);
}

TEST_F(DupsScreenTest, EscAtEveryStepChangesNothingAndGoesBack) {
  for (const char* keys :
       {"\x1b", "LAST\r\x1b", "LAST\r\r\x1b", "LAST\r\rF\r\x1b", "LAST\r\rS\r\x1b"}) {
    SCOPED_TRACE(keys);
    const std::string before = files();
    ho.SUBFUNC = 13;
    const std::string k = keys;
    con.type(k.substr(0, k.size() - 1));
    con.pause();
    con.press(key::ESC);
    EXPECT_EQ(run(), Ending::Transferred);
    EXPECT_TRUE(back_at_find_records());
    EXPECT_EQ(files(), before);
    EXPECT_FALSE(mem.exists("/data/PEOPLE.UND"));
  }
}

// Moving in the list: Up and Down pass over the separator, PgDn and PgUp go by group.
TEST_F(DupsScreenTest, TheCursorMovesByRecordAndByGroup) {
  struct Case {
    std::vector<int> keys;
    int row;
  };
  const Case cases[] = {
      {{}, 3},
      {{key::UP}, 3},
      {{key::DOWN, key::DOWN}, 5},
      {{key::DOWN, key::DOWN, key::DOWN}, 7},
      {{key::DOWN, key::DOWN, key::DOWN, key::DOWN, key::DOWN}, 8},
      {{key::PGDN}, 7},
      {{key::PGDN, key::PGDN}, 7},
      {{key::PGDN, key::UP}, 5},
      {{key::PGDN, key::PGUP}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, row " << c.row);
    EXPECT_EQ(sound_list(c.keys), Ending::ScriptRanOut);
    EXPECT_EQ(highlighted(), c.row);
  }
}

TEST_F(DupsScreenTest, DeleteAndUndeleteGoThroughTheJournal) {
  EXPECT_EQ(sound_list({key::DOWN, 'd'}), Ending::ScriptRanOut);
  EXPECT_TRUE(deleted(3));
  EXPECT_FALSE(deleted(1));
  EXPECT_TRUE(on_row(4, "deleted")) << row(4);
  EXPECT_FALSE(on_row(3, "deleted"));
  EXPECT_TRUE(run_undoable(ui, JournalKind::change));

  // A second D on it beeps; U brings the record back as it was.
  fresh();
  EXPECT_EQ(sound_list({key::DOWN, 'D', 'D', 'U'}), Ending::ScriptRanOut);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(stored(3), recs[2]);
  EXPECT_FALSE(on_row(4, "deleted"));

  // Esc after a change: the menu offers its undo before Find Records.
  fresh();
  EXPECT_EQ(sound_list({'D', key::ESC}), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(on_row(15, "Undo the last change"));
}

TEST_F(DupsScreenTest, KeepDeletesTheOthersOfTheGroupAfterTheQuestion) {
  for (const char answer : {'N', 'Y'}) {
    SCOPED_TRACE(answer);
    fresh();
    EXPECT_EQ(sound_list({key::DOWN, 'K', answer}), Ending::ScriptRanOut);
    const bool yes = answer == 'Y';
    EXPECT_EQ(deleted(1), yes);
    EXPECT_FALSE(deleted(3));
    EXPECT_EQ(deleted(4), yes);
    EXPECT_FALSE(deleted(2));
    EXPECT_FALSE(deleted(5));
    EXPECT_EQ(on_row(3, "deleted"), yes);
    EXPECT_EQ(on_row(5, "deleted"), yes);
    EXPECT_FALSE(on_row(4, "deleted"));
  }
}

TEST_F(DupsScreenTest, EnterShowsTheRecordInFull) {
  EXPECT_EQ(sound_list({key::PGDN, key::ENTER}), Ending::ScriptRanOut);
  // On its painted screen, as tc-main shows it.
  EXPECT_TRUE(shows(1, 70, "       2")) << row(1);
  EXPECT_TRUE(shows(3, 1, "FIRST")) << row(3);
  EXPECT_TRUE(shows(3, 14, "MARY")) << row(3);
  EXPECT_TRUE(shows(4, 14, "JONES")) << row(4);
  // Any other key goes back to the list, the same record highlighted.
  fresh();
  EXPECT_EQ(sound_list({key::PGDN, key::ENTER, 'x'}), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(1, "2 groups with 5 records")) << row(1);
  EXPECT_EQ(highlighted(), 7);
}

TEST_F(DupsScreenTest, PrintWritesTheListToADiskFile) {
  // Output Options offers the disk with NAME.DUP; a printer port's job goes to its file sink.
  struct Case {
    const char* name;
    std::vector<int> keys;
    const char* file;  // null: nothing written
  };
  const Case cases[] = {
      {"disk", {'P', 'D', key::ENTER, key::F10}, "/data/PEOPLE.DUP"},
      {"printer", {'P', 'P', '2', key::F10}, "/data/LPT2.PRN"},
      {"esc", {'P', 'D', key::ENTER, key::ESC}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    EXPECT_EQ(sound_list(c.keys), Ending::ScriptRanOut);
    if (c.file == nullptr) {
      EXPECT_FALSE(mem.exists("/data/PEOPLE.DUP"));
      EXPECT_TRUE(on_row(1, "2 groups with 5 records")) << row(1);  // back on the list
      continue;
    }
    ASSERT_TRUE(mem.exists(c.file));
    const std::string out = mem.get(c.file);
    mem.remove(c.file);
    EXPECT_EQ(out.find("2 groups with 5 records"), 0u) << out;
    const size_t smyth = out.find("      3 SMYTH        JON");
    const size_t rule = out.find("-----");
    const size_t jones = out.find("      5 JONES        MARY");
    EXPECT_NE(smyth, std::string::npos) << out;
    EXPECT_LT(smyth, rule);
    EXPECT_LT(rule, jones);
    EXPECT_NE(jones, std::string::npos);
  }
}

class DupsTwoTest : public DupsScreenTest {
 protected:
  void other(const FIELDTABLE& ft) {
    put_test_database(mem, ho, ft, {{"X", "SMITH"}, {"Y", "BROWN"}}, "OTHER");
    fresh();
  }
};

TEST_F(DupsTwoTest, AlsoThereOrNotThereWithFieldsPairedByNameOrNumber) {
  struct Case {
    bool same_names;
    const char* form;
    const char* summary;
    const char* row3;
  };
  const Case cases[] = {
      {true, "1\rLAST\r\rE\rA\r", "2 groups with 3 records", "1 SMITH"},
      {true, "1\rLAST\r\rE\rN\r", "2 groups with 3 records", "2 JONES"},
      {false, "1\rLAST\r2\r\rE\rA\r", "2 groups with 3 records", "1 SMITH"},
      {false, "1\rLAST\r9\r 2\r\rS\rA\r", "2 groups with 4 records", "1 SMITH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    other(c.same_names ? people_fields()
                       : make_field_table({{"NAME", TYPE_C, 10, 4}, {"SURNAME", TYPE_C, 12, 4}}));
    const std::string there = mem.get("/data/OTHER.DTA");
    EXPECT_EQ(start(c.form, {'D'}, 14), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(1, c.summary)) << row(1);
    EXPECT_TRUE(on_row(3, c.row3)) << row(3);
    // Deleting acts here alone.
    EXPECT_TRUE(on_row(3, "deleted")) << row(3);
    EXPECT_TRUE(deleted(c.row3[0] - '0'));
    EXPECT_EQ(mem.get("/data/OTHER.DTA"), there);
  }
}

TEST_F(DupsTwoTest, EscAtTheDatabaseListGoesBackAndAnUnknownNumberIsRefused) {
  other(people_fields());
  const std::string before = files();
  EXPECT_EQ(start("7\r", {}, 14), Ending::ScriptRanOut);
  EXPECT_EQ(beeps(), 1);
  con.keys.clear();
  EXPECT_EQ(start("9999999999999999999999\r", {}, 14), Ending::ScriptRanOut);
  EXPECT_EQ(beeps(), 2);
  // The databases of the data directory but this one.
  EXPECT_TRUE(on_row(4, " 1 OTHER")) << row(4);
  EXPECT_FALSE(on_row(5, " 2 "));
  con.keys.clear();
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_TRUE(back_at_find_records());
  EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace tc
