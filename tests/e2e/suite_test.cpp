// End-to-end tests of the real programs: tallycrafter starting tc-main in a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "start/defaults.h"
#include "tests/e2e/pty_session.h"

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

// The cascade of cards, as the main menu draws it (the clock box and status lines excepted).
const char* const kCards[18] = {
    "       ┌────────────────────────┐",
    "       │ 1) Open a Database     │█",
    "       │   ┌────────────────────┴───┐",
    "       │   │ 2) Add New Records     │█",
    "       │   │   ┌────────────────────┴───┐        M",
    "       │   │   │ 3) Find Records        │█         A",
    "       │   │   │   ┌────────────────────┴───┐        I",
    "       └───┤   │   │ 4) Sort the Index      │█         N",
    "        ▀▀▀│   │   │   ┌────────────────────┴───┐",
    "           └───┤   │   │ 5) Report Writer       │█         M",
    "            ▀▀▀│   │   │   ┌────────────────────┴───┐        E",
    "               └───┤   │   │ 6) Label Printing      │█         N",
    "                ▀▀▀│   │   │   ┌────────────────────┴───┐        U",
    "                   └───┤   │   │ 7) Maintenance         │█",
    "                    ▀▀▀│   │   │   ┌────────────────────┴───┐",
    "                       └───┤   │   │ 8) Import/Export/Clone │█",
    "                        ▀▀▀│   │   │   ┌────────────────────┴───┐",
    "                           └───┤   │   │ 9) Quit - Exit to DOS  │█",
};

// Text mode, unlike sort_test's reader; the files compared here are short ASCII lines.
std::string read_file(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class SuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        fs::temp_directory_path() / ("tc-suite-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // No user configuration: the built-in defaults apply.
  SessionOptions options() const {
    SessionOptions o;
    // The session starts inside data/, so relative paths in a shell wrapper resolve there;
    // EscThenYesQuits depends on this for its "../" files.
    o.dir = (dir_ / "data").string();
    o.env = {"XDG_CONFIG_HOME=" + (dir_ / "config").string(), "HOME=" + dir_.string()};
    return o;
  }
  std::vector<std::string> launcher() const {
    return {program_path("tallycrafter"), "--data", (dir_ / "data").string()};
  }
  static bool menu_shown(PtySession& s) { return s.wait_for_text("Please make Selection"); }
  // The demo database in the data directory, for the tests that go on to the main menu.
  void add_demo() const {
    const fs::path demo = fs::path(TC_DEMO_DIR);
    for (const char* ext : {".HDR", ".DTA", ".IDX", ".SRT"})
      fs::copy_file(demo / (std::string("ADDRESS") + ext),
                    dir_ / "data" / (std::string("ADDRESS") + ext));
  }
  // A first start asks for the data drive: Enter, Enter for the current directory, then
  // database 1 of the list.
  static bool reach_menu(PtySession& s) {
    // Each wait returns false on timeout, so the caller's ASSERT stops and prints the screen
    // instead of typing into the wrong prompt.
    if (!s.wait_for_text("Indicate the drive to be used for Data")) return false;
    s.send("\r");
    if (!s.wait_for_text("Indicate path to data")) return false;
    s.send("\r");
    if (!s.wait_for_text("Enter number of database")) return false;
    // Database 1 is ADDRESS, the only one add_demo copies, so the list holds a single entry.
    s.send("1\r");
    return menu_shown(s);
  }

  fs::path dir_;
};

// Row r without trailing blanks.
std::string trimmed(const PtySession& s, int r) {
  // find_last_not_of returns npos on an all-blank row, and npos + 1 wraps to 0, giving an empty
  // string.
  std::string t = s.row(r);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

TEST_F(SuiteTest, LauncherShowsTheMainMenu) {
  add_demo();
  PtySession s(launcher(), options());
  ASSERT_TRUE(reach_menu(s)) << s.screen_text();
  for (int r = 1; r <= 18; ++r) {
    // Columns 58 on hold the clock box.
    std::string left = s.row(r);
    std::string expect = kCards[r - 1];
    // Sizes are in bytes and the box characters are multi-byte UTF-8; comparing only expect.size()
    // bytes leaves out the clock box to the right.
    EXPECT_EQ(left.substr(0, expect.size()), expect) << "row " << r << "\n" << s.screen_text();
  }
  // Row 19 is the first row below the cards; it begins the status lines.
  EXPECT_EQ(trimmed(s, 19).substr(0, 12), "   Database ");
  EXPECT_NE(s.row(3).find("TALLYCRAFTER"), std::string::npos);
  EXPECT_NE(s.row(4).find("Date: "), std::string::npos);
  EXPECT_NE(s.row(5).find("Time: "), std::string::npos);

  // The empty config directory means the built-in defaults apply, so their colours are the ones
  // the screen must show.
  const HANDOVER h = default_handover("/", false);
  EXPECT_EQ(s.attr(1, 8), h.FRAMECOLOR);
  EXPECT_EQ(s.attr(2, 13), h.MENUCOLOR);
  // Card 1 spans columns 8 to 33 on row 2 (7 spaces, frame, 24 text cells, frame), so column 34 is
  // its shadow block.
  EXPECT_EQ(s.attr(2, 34), h.SHADOWCOLOR);
  EXPECT_EQ(s.attr(5, 50), h.VALUECOLOR);
  // Column 60 lies in the clock box, which begins at column 58.
  EXPECT_EQ(s.attr(3, 60), h.CLOCKCOLOR);
  EXPECT_EQ(s.attr(25, 5), h.VALUECOLOR);
  EXPECT_EQ(s.cursor().row, 25);
  EXPECT_EQ(s.cursor().col, 27);
}

TEST_F(SuiteTest, EscThenYesQuitsAndRestoresTheTerminal) {
  add_demo();
  // The session's directory is data/, so "--data ." names it and "../before", "../status" and
  // "../after" land in dir_, where read_file looks.
  std::vector<std::string> argv = {
      "/bin/sh", "-c",
      "stty -g >../before; \"$0\" --data . ; echo $? >../status; stty -g >../after",
      program_path("tallycrafter")};
  PtySession s(argv, options());
  ASSERT_TRUE(reach_menu(s)) << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text("Are you sure you want to Quit (Y/N)? Y")) << s.screen_text();
  s.send("y");
  ASSERT_TRUE(s.wait_exit().has_value());
  // echo $? writes the launcher's exit status, so "0" and a newline mean a normal exit.
  EXPECT_EQ(read_file(dir_ / "status"), "0\n");
  const std::string before = read_file(dir_ / "before");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(before, read_file(dir_ / "after"));
  // The farewell stays visible as an ordinary line after the full screen is gone.
  EXPECT_NE(s.output().rfind("Tallycrafter normal termination.  (Remember to make backups)"),
            std::string::npos);
}

TEST_F(SuiteTest, TransferToAMissingProgramAsksForItsDisk) {
  add_demo();
  // A program directory of its own that lacks tc-rpt: the programs look beside themselves.
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  // Only these two are copied, so tc-rpt is missing from the directory the programs search.
  for (const char* p : {"tallycrafter", "tc-main"}) fs::copy_file(program_path(p), bin / p);
  PtySession s({(bin / "tallycrafter").string(), "--data", (dir_ / "data").string()}, options());
  ASSERT_TRUE(reach_menu(s)) << s.screen_text();
  // 5 is Report Writer on the card menu, which needs tc-rpt.
  s.send("5");
  ASSERT_TRUE(s.wait_for_text("Please insert the disk with TC-RPT program")) << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(menu_shown(s)) << s.screen_text();
  s.send("9");
  ASSERT_TRUE(s.wait_for_text("Are you sure you want to Quit")) << s.screen_text();
  // Enter takes the default answer, the Y shown after "(Y/N)?", so this quits as well.
  s.send("\r");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// Started without the launcher, tc-main must exit 0 without output; add_demo is not called, so
// data/ must stay empty.
TEST_F(SuiteTest, TcMainAloneWritesNothingAndCreatesNoFile) {
  SessionOptions o = options();
  PtySession s({program_path("tc-main")}, o);
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(s.output(), "");
  EXPECT_TRUE(fs::is_empty(dir_ / "data"));
}

TEST_F(SuiteTest, IdleMainMenuUsesNoProcessor) {
  add_demo();
  PtySession s(launcher(), options());
  ASSERT_TRUE(reach_menu(s)) << s.screen_text();
  double start = s.cpu_seconds();
  // Two seconds of idle menu must cost less than 0.1 s of CPU, which a busy loop could not meet.
  s.pump(milliseconds(2000));
  EXPECT_LT(s.cpu_seconds() - start, 0.1) << "the menu must block while it waits";
}

}  // namespace
}  // namespace tc::e2e
