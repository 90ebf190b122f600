// End-to-end: the suite started in a terminal smaller than 80x25 (most open at 80x24).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

// The size in this text is the pty's own, so it matches only sessions started through at_80x24;
// SetUp's full-size options() would not show it.
constexpr char kSizeMessage[] = "Terminal is 80x24; Tallycrafter needs 80x25";

class SmallTerminalTest : public SuiteDirTest {
 protected:
  void SetUp() override {
    SuiteDirTest::SetUp();
    copy_demo("ADDRESS");
  }
  SessionOptions at_80x24() const {
    SessionOptions o = options();
    o.rows = 24;
    return o;
  }
  // The launcher run by a shell that records the terminal modes and the exit status around it.
  static std::vector<std::string> wrapped() {
    // The launcher path is passed as $0 after the script, and before, status and after are
    // relative names, so they land in dir_, the session directory that options() sets.
    return {"/bin/sh", "-c", "stty -g >before; \"$0\" --data data; echo $? >status; stty -g >after",
            program_path("tallycrafter")};
  }
  std::set<std::string> data_files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "data"))
      names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(SmallTerminalTest, EscOrCtrlCAtTheSizeMessageEndsTheSuite) {
  const std::set<std::string> files = data_files();
  // Both keys are tried in one test against the same data_files() snapshot, so the Ctrl-C pass
  // also checks that the Esc pass left data/ untouched.
  for (const char* key : {"\x1b", "\x03"}) {
    SCOPED_TRACE(key[0] == 3 ? "Ctrl-C" : "Esc");
    // The status file is removed first so that the file left by the Esc pass cannot satisfy the
    // Ctrl-C pass's exit-status check.
    fs::remove(dir_ / "status");
    PtySession s(wrapped(), at_80x24());
    // Both lines of the message, drawn one after the other.
    ASSERT_TRUE(s.wait_for_text(kSizeMessage)) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("or press Esc to end Tallycrafter")) << s.screen_text();
    // The second line must be on row 2, right below the first; waiting for its text alone would
    // not prove where it was drawn.
    EXPECT_NE(s.row(2).find("or press Esc to end Tallycrafter"), std::string::npos);
    s.send(key);
    ASSERT_TRUE(s.wait_exit().has_value()) << "still waiting\n" << s.screen_text();
    EXPECT_EQ(slurp(dir_ / "status"), "0\n");
    const std::string before = slurp(dir_ / "before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, slurp(dir_ / "after")) << "terminal modes restored";
    const std::string& out = s.output();
    // rfind finds the last entry into the alternate screen, and the next check needs a later leave
    // (for example enter at 100, leave at 900), so an earlier enter and leave cannot pass for the
    // final exit.
    ASSERT_NE(out.rfind("\x1b[?1049h"), std::string::npos);
    EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h")) << "alternate screen left";
    EXPECT_EQ(s.screen_text().find(kSizeMessage), std::string::npos) << s.screen_text();
    EXPECT_EQ(data_files(), files) << "nothing written in the data directory";
  }
}

TEST_F(SmallTerminalTest, KeysTypedWhileTooSmallAreDropped) {
  PtySession s({program_path("tallycrafter"), "--data", (dir_ / "data").string()}, at_80x24());
  ASSERT_TRUE(s.wait_for_text(kSizeMessage)) << s.screen_text();
  // None of these three keys may act while the message shows: the drive prompt must still arrive
  // after the resize, with its default unchanged.
  s.send("q\x1c\x1a");  // q, Ctrl-\, Ctrl-Z
  s.pump(milliseconds(300));
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for_text("Indicate the drive to be used for Data")) << s.screen_text();
  s.pump(milliseconds(300));
  // The default drive letter still shows, so the q typed earlier was not kept as the answer.
  EXPECT_NE(s.row(11).find("Data   C "), std::string::npos) << s.screen_text();
  s.send("\r");
  EXPECT_TRUE(s.wait_for_text("Indicate path to data (optional)")) << s.screen_text();
}

}  // namespace
}  // namespace tc::e2e
