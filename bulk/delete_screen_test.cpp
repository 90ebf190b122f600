// Search and delete as the user goes through it, down to the files, and its undo.
#include <string>

#include "bulk/srch_test.h"
#include "common/indexfile.h"
#include "ui/keys.h"

namespace tc {
namespace {

class DeleteScreenTest : public SrchTest {
 protected:
  DeleteScreenTest() {
    ho.SUBFUNC = 12;
    ho.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";
    // The snapshots are taken after SrchTest has built the database, so they hold the files before
    // any deletion.
    before_dta = mem.get("/data/PEOPLE.DTA");
    before_idx = mem.get("/data/PEOPLE.IDX");
  }
  std::string dta() { return mem.get("/data/PEOPLE.DTA"); }
  // Record n deleted as the browse deletes it: the mark over field 1's first character, that
  // character kept in the status byte, the entry's pointer negative.
  bool deleted(int n) {
    // Records are all recs[0].size() bytes long. The check also assumes that entry n points at
    // record n.
    const size_t len = recs[0].size();
    const std::string r = dta().substr((n - 1) * len, len);
    const std::string was = recs[static_cast<size_t>(n - 1)];
    IndexFile ix(fs, ho.FT, "/data/PEOPLE.IDX");
    ix.open_index_file(OpenMode::Read);
    const bool negative = ix.read_entry(n).pointer < 0;
    ix.close_index_file();
    // The mark replaces the first byte, the last byte holds the first character it replaced, and
    // every byte between them is unchanged.
    return r[0] == '~' && r.back() == was[0] && r.substr(1, len - 2) == was.substr(1, len - 2) &&
           negative;
  }
  void select(const std::string& criteria) {
    con.press(key::CTRL_END);
    con.type(criteria + "\r");
  }
  void then(const std::string& keys) {
    // The pause makes the keys that follow arrive only after the screen has asked its next
    // question.
    con.pause();
    con.type(keys);
  }
  std::string before_dta, before_idx;
};

TEST_F(DeleteScreenTest, AllAtOnceOrOneByOne) {
  struct Case {
    const char *criteria, *how, *answers;
    bool first, second;
  };
  // "O" then NY keeps the first record and deletes the second. "O" then A deletes the current
  // match and all the rest. "A" then N is turned down at the confirmation, and Esc ends at the
  // first question; in both, the data file must be unchanged.
  const Case cases[] = {
      {"LAST = SMITH", "A", "Y", true, false}, {"ALL", "O", "NY", false, true},
      {"ALL", "O", "A", true, true},           {"ALL", "A", "N", false, false},
      {"ALL", "\x1b", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.criteria) + " " + c.how + c.answers);
    make_db();
    // make_db rebuilds the files for each case, and resetting the handles makes the screen open
    // them afresh.
    st.dta.reset();
    st.idx.reset();
    select(c.criteria);
    then(c.how);
    then(c.answers);
    then(" ");
    run();
    EXPECT_EQ(deleted(1), c.first);
    EXPECT_EQ(deleted(2), c.second);
    if (!c.first && !c.second) {
      EXPECT_EQ(dta(), before_dta);
    }
  }
}

TEST_F(DeleteScreenTest, TheCountIsAskedAboutAndTheUndoBringsTheRecordsBack) {
  select("ALL");
  // The script ends while the question is still showing, so row 25 still holds it.
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "2 records match: delete <A>ll or <O>ne by one?")) << row(25);
  st.dta.reset();
  st.idx.reset();
  select("ALL");
  then("A");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "Delete 2 records (Y/N)?")) << row(25);

  st.dta.reset();
  st.idx.reset();
  select("ALL");
  then("AY");
  // The keys after the deletion go on to the undo, which must put both files back byte for byte.
  then(" 5Y");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "The last change was undone")) << row(25);
  EXPECT_EQ(dta(), before_dta);
  EXPECT_EQ(mem.get("/data/PEOPLE.IDX"), before_idx);
}

}  // namespace
}  // namespace tc
