// End-to-end: from TC-MAIN's main menu into tc-rpt by row 5, and back.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

class ReportTest : public SuiteDirTest {};

TEST_F(ReportTest, RowFiveOpensTheMenuAndEscComesBackToMain) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "5");
  answer(s, "2 - Load a report format", "4");
  answer(s, "Design or load a report first", " ");
  answer(s, "2 - Load a report format", "2");
  answer(s, "There are no report formats on this disk", " ");
  answer(s, "2 - Load a report format", "\x1b");
  // The main menu again, not tc-rpt once more.
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("1 - Design a new report"), std::string::npos) << s.screen_text();
  s.send("\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

}  // namespace
}  // namespace tc::e2e
