// The clone screen driven by scripted keys: its questions and refusals, each way of copying
// through to the files, giving up at each step, and the hand-over of the new database.
#include "exchange/clone_screen.h"

#include <set>

#include "common/errors.h"
#include "common/files.h"
#include "exchange/exp_test.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {
namespace {

class CloneScreenTest : public ExpTest {
 protected:
  CloneScreenTest() {
    ho.SUBFUNC = ho.SUBF_CLONE;
    ho.PUNCTUATION = "=<>.-#";
    mem.mkdirs("/data/SUB");
  }

  // The program started afresh on the keys, as the hand-over starts it; the keys after a "|"
  // are typed once the program waits (a run under way does not see them).
  Ending run_keys(const std::string& keys) {
    // A run before may have handed over another database, and went back to the main menu.
    ho.SUBFUNC = ho.SUBF_CLONE;
    ho.DBNAME = "PEOPLE";
    ho.DATAPATH = "C:";
    rebuild_file_names(ho);
    ho.RECCOUNT = 2;
    st.dta.reset();
    st.idx.reset();
    st.lock.release();
    st.criteria.clear();
    for (const char c : keys) {
      if (c == '|')
        con.pause();
      else
        con.type(std::string(1, c));
    }
    return run();
  }
  void remove_new(const std::string& dir) {
    for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT"})
      if (mem.exists(dir + "/NEW" + ext)) mem.remove(dir + "/NEW" + ext);
  }
  std::set<std::string> files(const std::string& dir) {
    std::set<std::string> out;
    for (const DirEntry& e : mem.list(dir)) out.insert(e.name);
    return out;
  }
  int cursor_row() { return con.screen().cursor.row; }
  std::string index_of(const std::vector<std::pair<size_t, int>>& entries) {
    std::string out;
    for (const auto& [r, p] : entries)
      out += build_key(ho.FT, recs[r]) + encode_pointer(static_cast<float>(p), 2);
    return out;
  }
};

TEST(CloneDir, TypedAnswersNameDirectoriesOnTheDataDrive) {
  const struct {
    const char *datapath, *typed, *dir;
  } cases[] = {
      {"C:", "", "C:"},
      {"C:", "  ", "C:"},
      {"C:\\DATA\\", "backup", "C:\\DATA\\BACKUP\\"},
      {"C:\\DATA\\", "\\old\\", "C:\\OLD\\"},
      {"C:\\DATA\\", "d:", "D:"},
      {"C:", "d:\\keep", "D:\\KEEP\\"},
      {"C:", "sub", "C:SUB\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clone_dir_of(c.datapath, c.typed), c.dir) << c.datapath << " + " << c.typed;
}

// Each refusal waits on row 25, then the question it belongs to is asked again.
TEST_F(CloneScreenTest, RefusalsAreShownAndTheirQuestionAskedAgain) {
  mem.put("/data/SUB/old.dta", "");
  const struct {
    const char* keys;
    const char* message;
    int row;  // of the question asked again
  } cases[] = {
      {"\r", "A name for the new database is needed", 9},
      {"people\r\r", "already exists: choose another name", 9},
      {"old\rsub\r", "old.dta already exists: choose another name", 9},
      {"new\rnowhere\r", "Directory not found: C:NOWHERE\\", 12},
      {"new\rq:\r", "Drive Q: is not available", 12},
  };
  const std::set<std::string> before = files("/data");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(run_keys(c.keys), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(25, c.message)) << row(25);
    EXPECT_EQ(run_keys(c.keys + std::string(" ")), Ending::ScriptRanOut);
    EXPECT_FALSE(on_row(25, c.message));
    EXPECT_EQ(cursor_row(), c.row);
    EXPECT_EQ(files("/data"), before);
  }
}

TEST_F(CloneScreenTest, EachWayOfCopyingMakesItsFiles) {
  const std::string header = mem.get("/data/PEOPLE.HDR");
  const struct {
    const char* keys;
    std::string data, index;
  } cases[] = {
      {"d", "", ""},
      {"a", mem.get("/data/PEOPLE.DTA"), mem.get("/data/PEOPLE.IDX")},
      {"\r", mem.get("/data/PEOPLE.DTA"), mem.get("/data/PEOPLE.IDX")},
      {"sLAST = JONES\r", recs[1] + end_marker(ho.FT), index_of({{1, 1}})},
      {"s#2\r", recs[1] + end_marker(ho.FT), index_of({{1, 1}})},
      {"sall\r", recs[0] + recs[1] + end_marker(ho.FT), index_of({{0, 1}, {1, 2}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    remove_new("/data");
    // The summary, then the new database is not opened.
    EXPECT_EQ(run_keys(std::string("new\r\r") + c.keys + "| n"), Ending::Transferred);
    EXPECT_EQ(mem.get("/data/NEW.HDR"), header);
    EXPECT_EQ(mem.get("/data/NEW.DTA"), c.data);
    EXPECT_EQ(mem.get("/data/NEW.IDX"), c.index);
    EXPECT_EQ(handed.DBNAME, "PEOPLE");
  }
}

TEST_F(CloneScreenTest, SummarySaysWhatWasCopiedAndWhere) {
  EXPECT_EQ(run_keys("new\rsub\rs2\r"), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(12, "Database:  NEW")) << row(12);
  EXPECT_TRUE(on_row(13, "Directory: C:SUB\\")) << row(13);
  EXPECT_TRUE(on_row(14, "Copied:    1 records")) << row(14);
  remove_new("/data/SUB");
  EXPECT_EQ(run_keys("new\rsub\rs2\r| "), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "Open the new database now (Y/N)? N")) << row(25);
}

// Esc anywhere before the files are in place: back out, and nothing of the new name is there.
TEST_F(CloneScreenTest, EscAtEachStepLeavesNothing) {
  const char* const scripts[] = {
      "\x1b", "new\r\x1b", "new\r\r\x1b",
      "new\r\rs\x1b\x1b",  // Record Selection, then the question it came from
  };
  const std::set<std::string> before = files("/data");
  for (const char* keys : scripts) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(run_keys(keys), Ending::Transferred);
    EXPECT_EQ(files("/data"), before);
    EXPECT_EQ(handed.DBNAME, "PEOPLE");
  }
  // Under way: the progress box takes the Esc and the clone stops with nothing made.
  EXPECT_EQ(run_keys("new\r\ra\x1b"), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "The clone was stopped: nothing was made")) << row(25);
  EXPECT_EQ(files("/data"), before);
}

TEST_F(CloneScreenTest, OpenNowHandsTheNewDatabaseOverWithTheLock) {
  const struct {
    char answer;
    const char* dbname;
  } cases[] = {{'y', "NEW"}, {'n', "PEOPLE"}, {'x', nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    remove_new("/data");
    const int before = beeps();
    const Ending end = run_keys("new\r\rs1\r| " + std::string(1, c.answer));
    if (!c.dbname) {
      EXPECT_EQ(end, Ending::ScriptRanOut);
      EXPECT_EQ(beeps() - before, 1);
      EXPECT_TRUE(on_row(25, "Open the new database now (Y/N)?"));
      continue;
    }
    EXPECT_EQ(end, Ending::Transferred);
    EXPECT_EQ(started, "tc-main");
    EXPECT_EQ(handed.DBNAME, c.dbname);
    EXPECT_EQ(handed.HDRFILE, std::string("C:") + c.dbname + ".HDR");
    EXPECT_EQ(handed.RECCOUNT, c.answer == 'y' ? 1 : 2);
    EXPECT_TRUE(handed.DBOPEN);
    EXPECT_EQ(handed.SUBFUNC, 0);
    const std::string other = c.answer == 'y' ? "PEOPLE" : "NEW";
    EXPECT_TRUE(mem.lock_passed_on(std::string("/data/") + c.dbname + ".LCK"));
    EXPECT_FALSE(mem.locked("/data/" + other + ".LCK"));
  }
}

// A copy elsewhere is whole, its index beside it; in the data directory the index goes where
// the others are kept.
TEST_F(CloneScreenTest, WhereTheFilesGoAndWhatIsHandedOver) {
  mem.mkdirs("/data/IX");
  mem.put("/data/IX/PEOPLE.IDX", mem.get("/data/PEOPLE.IDX"));
  mem.remove("/data/PEOPLE.IDX");
  ho.IDXPATH = "C:IX\\";
  rebuild_file_names(ho);
  const struct {
    const char* dir;
    const char *data, *index, *datapath, *idxpath;
  } cases[] = {
      {"", "/data/NEW.DTA", "/data/IX/NEW.IDX", "C:", "C:IX\\"},
      {"sub", "/data/SUB/NEW.DTA", "/data/SUB/NEW.IDX", "C:SUB\\", ""},
      {"\\sub", "/data/SUB/NEW.DTA", "/data/SUB/NEW.IDX", "C:\\SUB\\", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    remove_new("/data");
    remove_new("/data/IX");
    remove_new("/data/SUB");
    ho.IDXPATH = "C:IX\\";
    EXPECT_EQ(run_keys(std::string("new\r") + c.dir + "\ra| y"), Ending::Transferred);
    EXPECT_EQ(mem.get(c.data), mem.get("/data/PEOPLE.DTA"));
    EXPECT_EQ(mem.get(c.index), mem.get("/data/IX/PEOPLE.IDX"));
    EXPECT_EQ(handed.DATAPATH, c.datapath);
    EXPECT_EQ(handed.IDXPATH, c.idxpath);
    EXPECT_EQ(handed.RECCOUNT, 2);
  }
}

// A failing disk: the trap's message, and the clone has cleaned up after itself.
TEST_F(CloneScreenTest, AFailingDiskLeavesNothing) {
  const struct {
    int number;
    const char* message;
  } cases[] = {
      {ERR_DISK_FULL, "Sorry, the Data Disk is full, can't save"},
      {ERR_DEVICE_IO, "Disk not ready or write protected, correct"},
  };
  const std::set<std::string> before = files("/data");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    fs.fail_matching(OP_APPEND, "NEW", c.number);
    EXPECT_EQ(run_keys("new\r\ra"), Ending::ScriptRanOut);
    EXPECT_TRUE(on_row(25, c.message)) << row(25);
    fs.clear();
    EXPECT_EQ(files("/data"), before);
    CLEARSCREEN(ui);
  }
}

}  // namespace
}  // namespace tc
