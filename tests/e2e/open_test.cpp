// End-to-end: tallycrafter in a pseudo-terminal, the data drive dialog, the list and opening
// ADDRESS.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

// The demo database beside this test's source tree.
fs::path demo_dir() { return fs::path(TC_DEMO_DIR); }

// Each test gets a fresh copy of the demo ADDRESS database in the suite directory's data folder
// before it starts, so the three tests never see one another's changes.
class OpenDatabaseTest : public SuiteDirTest {
 protected:
  void SetUp() override {
    // The base class's SetUp runs before copy_demo, so whatever the base prepares is in place when
    // the demo is copied.
    SuiteDirTest::SetUp();
    copy_demo("ADDRESS");
  }
};

TEST_F(OpenDatabaseTest, DriveDialogListAndOpeningLeadToTheMenu) {
  PtySession s({program_path("tallycrafter"), "--data", (dir_ / "data").string()}, options());
  ASSERT_TRUE(s.wait_for_text("Indicate the drive to be used for Data")) << s.screen_text();
  // The drive dialog shows C as its default on row 11; the Enter that follows accepts it, and the
  // next Enter leaves the optional path empty.
  EXPECT_NE(s.row(11).find("Data   C "), std::string::npos) << s.screen_text();
  s.send("\r");
  ASSERT_TRUE(s.wait_for_text("Indicate path to data (optional)")) << s.screen_text();
  s.send("\r");
  ASSERT_TRUE(s.wait_for_text("Drive: C:")) << s.screen_text();
  // The prompt is written after the list, so once it shows the whole list has arrived.
  ASSERT_TRUE(s.wait_for_text("Enter number of database")) << s.screen_text();
  // The list numbers the databases from 1, with the first entry on row 4, so "1" followed by Enter
  // opens ADDRESS.
  EXPECT_NE(s.row(4).find("   1 ADDRESS "), std::string::npos) << s.screen_text();
  s.send("1\r");
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  // Only the leading columns are compared: the lengths 21, 16 and 21 match the expected strings,
  // so whatever the status block shows further right does not matter.
  EXPECT_EQ(s.row(19).substr(0, 21), "   Database : ADDRESS") << s.screen_text();
  EXPECT_EQ(s.row(21).substr(0, 16), "   Records  : 40") << s.screen_text();
  EXPECT_EQ(s.row(23).substr(0, 21), "   Last Sort: NAME /A") << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text("Are you sure you want to Quit (Y/N)? Y")) << s.screen_text();
  s.send("y");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Opening reads; it leaves the database's files as they were.
  EXPECT_EQ(fs::file_size(dir_ / "data" / "ADDRESS.DTA"),
            fs::file_size(demo_dir() / "ADDRESS.DTA"));
  // With an empty path nothing is probed here, unlike a typed path, which leaves an empty pathtest
  // file behind.
  EXPECT_FALSE(fs::exists(dir_ / "data" / "pathtest"));
}

TEST_F(OpenDatabaseTest, SortFromTheMenuComesBackWithTheLastSortShown) {
  PtySession s({program_path("tallycrafter"), "--data", (dir_ / "data").string()}, options());
  ASSERT_TRUE(s.wait_for_text("Indicate the drive to be used for Data")) << s.screen_text();
  s.send("\r");
  ASSERT_TRUE(s.wait_for_text("Indicate path to data (optional)")) << s.screen_text();
  s.send("\r");
  ASSERT_TRUE(s.wait_for_text("Enter number of database")) << s.screen_text();
  s.send("1\r");
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  // Menu choice 4 starts the sort; field 4 of ADDRESS is STATE, and "d" picks the descending order
  // that the status line then shows as /D.
  s.send("4");
  ASSERT_TRUE(s.wait_for_text("Sort on which field number")) << s.screen_text();
  s.send("4\r");
  ASSERT_TRUE(s.wait_for_text("scending?")) << s.screen_text();
  s.send("d");
  // tc-sort hands back to tc-main, which resumes with the database open.
  ASSERT_TRUE(s.wait_for_text("Last Sort: STATE /D")) << s.screen_text();
  EXPECT_EQ(s.row(21).substr(0, 16), "   Records  : 40") << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text("Are you sure you want to Quit (Y/N)? Y")) << s.screen_text();
  s.send("y");
  ASSERT_TRUE(s.wait_exit().has_value());
  std::ifstream srt(dir_ / "data" / "ADDRESS.SRT", std::ios::binary);
  std::string line((std::istreambuf_iterator<char>(srt)), std::istreambuf_iterator<char>());
  // The whole sort file is compared, so it must hold exactly the field number, ",0" and a CR LF,
  // with nothing else.
  EXPECT_EQ(line, "4,0\r\n");
}

TEST_F(OpenDatabaseTest, TypedPathIsProbedAndAnInvalidOneAskedAgain) {
  // The folder is named in lower case while the path is typed as \SUB, so the test expects the
  // typed name to be matched without regard to case.
  fs::create_directories(dir_ / "data" / "sub");
  PtySession s({program_path("tallycrafter"), "--data", (dir_ / "data").string()}, options());
  ASSERT_TRUE(s.wait_for_text("Indicate the drive to be used for Data")) << s.screen_text();
  s.send("\r");
  ASSERT_TRUE(s.wait_for_text("Indicate path to data (optional)")) << s.screen_text();
  s.send("\\nowhere\r");
  ASSERT_TRUE(s.wait_for_text("Invalid path name")) << s.screen_text();
  s.send(" ");
  // Waiting for row 17 to lose the old prompt keeps the next Enter from arriving before the dialog
  // has gone back; that Enter then leads to the path prompt once more.
  ASSERT_TRUE(s.wait_until([&] { return s.row(17).find("Indicate path") == std::string::npos; }))
      << s.screen_text();
  s.send("\r");
  ASSERT_TRUE(s.wait_for_text("Indicate path to data (optional)")) << s.screen_text();
  s.send("\\SUB\r");
  ASSERT_TRUE(s.wait_for_text("There are no Database files on this disk")) << s.screen_text();
  // Probing a typed path leaves an empty pathtest file in that directory, which is how the test
  // knows the directory was written to.
  EXPECT_TRUE(fs::exists(dir_ / "data" / "sub" / "pathtest"));
  EXPECT_EQ(fs::file_size(dir_ / "data" / "sub" / "pathtest"), 0u);
}

}  // namespace
}  // namespace tc::e2e
