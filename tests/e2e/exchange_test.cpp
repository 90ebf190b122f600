// End-to-end: from TC-MAIN's main menu into tc-exp by row 8 and its letters, and back.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

class ExchangeTest : public SuiteDirTest {};

TEST_F(ExchangeTest, RowEightOpensTheMenuAndEscComesBackToMain) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "8");
  answer(s, "3 - Clone this database", "\x1b");
  // The main menu again, not tc-exp once more: E goes straight to the export.
  answer(s, "Please make Selection", "e");
  answer(s, "Export is not ready yet", " ");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

// "C" on the main menu goes straight to the clone; the copy, opened at once, is the database
// the main menu then works on, with every record.
TEST_F(ExchangeTest, CloneOpensTheNewDatabaseWithItsRecords) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  const std::string records = s.row(21);
  ASSERT_NE(records.find("Records"), std::string::npos) << records;
  s.send("c");
  answer(s, "Name of the new database", "copy1\r");
  answer(s, "Directory (", "\r");
  answer(s, "What to copy", "a");
  answer(s, "The new database is made", " ");
  answer(s, "Open the new database now (Y/N)?", "y");
  ASSERT_TRUE(s.wait_for_text("Database : COPY1")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  EXPECT_EQ(s.row(21), records);
  EXPECT_EQ(slurp(data / "COPY1.DTA"), slurp(data / "ADDRESS.DTA"));
  s.send("\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

}  // namespace
}  // namespace tc::e2e
