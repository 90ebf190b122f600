// End-to-end: two sessions on one data directory. The first keeps ADDRESS while it goes to the
// label program and back; the second may only look; the lock goes when the first ends, however
// it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kLookOnly[] = "ADDRESS is open in another session: it can be looked at only";
constexpr char kRefused[] = "ADDRESS is open in another session: it cannot be changed";

class SessionsTest : public SuiteDirTest {
 protected:
  // A session of the suite on data/ with ADDRESS opened from the list; the notice, when there is
  // one, still on the screen.
  std::unique_ptr<PtySession> open_address() {
    auto s = std::make_unique<PtySession>(
        std::vector<std::string>{program_path("tallycrafter"), "--data", (dir_ / "data").string()},
        options());
    answer(*s, "Indicate the drive to be used for Data", "\r");
    answer(*s, "Indicate path to data (optional)", "\r");
    answer(*s, "Enter number of database", "1\r");
    return s;
  }
  static void quit(PtySession& s) {
    answer(s, "Please make Selection", "\x1b");
    answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
    ASSERT_TRUE(s.wait_exit().has_value());
  }
};

TEST_F(SessionsTest, TheSecondSessionLooksOnlyUntilTheFirstHasEnded) {
  copy_demo("ADDRESS");
  const fs::path data = dir_ / "data";
  const std::string dta = slurp(data / "ADDRESS.DTA");

  auto first = open_address();
  ASSERT_TRUE(first->wait_for_text("Please make Selection")) << first->screen_text();
  // The lock goes along into the label program...
  first->send("6");
  ASSERT_TRUE(first->wait_for_text("Mailing Label Menu")) << first->screen_text();
  auto second = open_address();
  ASSERT_TRUE(second->wait_for_text(kLookOnly)) << second->screen_text();
  // ... and back.
  first->send("\x1b");
  ASSERT_TRUE(first->wait_for_text("Please make Selection")) << first->screen_text();
  second->send(" ");
  answer(*second, "Please make Selection", "2");
  ASSERT_TRUE(second->wait_for_text(kRefused)) << second->screen_text();
  second->send(" ");
  answer(*second, "Please make Selection", "4");
  ASSERT_TRUE(second->wait_for_text(kRefused)) << second->screen_text();
  second->send(" ");
  EXPECT_EQ(slurp(data / "ADDRESS.DTA"), dta);

  quit(*first);
  // Opened again, the database is the second session's to change.
  answer(*second, "Please make Selection", "1");
  answer(*second, "Enter number of database", "1\r");
  answer(*second, "Please make Selection", "2");
  ASSERT_TRUE(second->wait_for_text("SAVE RECORD")) << second->screen_text();
  second->send("\x1b");
  quit(*second);
  EXPECT_FALSE(fs::exists(data / "ADDRESS.LCK"));
}

TEST_F(SessionsTest, ASessionThatDiesLetsGoOfTheDatabase) {
  copy_demo("ADDRESS");
  auto first = open_address();
  ASSERT_TRUE(first->wait_for_text("Please make Selection")) << first->screen_text();
  ::kill(first->pid(), SIGKILL);
  first->wait_exit();

  auto second = open_address();
  answer(*second, "Please make Selection", "2");
  ASSERT_TRUE(second->wait_for_text("SAVE RECORD")) << second->screen_text();
  EXPECT_EQ(second->screen_text().find(kRefused), std::string::npos);
  second->send("\x1b");
  quit(*second);
}

}  // namespace
}  // namespace tc::e2e
