// End-to-end: from TC-MAIN's Find Records into tc-srch by row 3, and back to Find Records.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

class BulkTest : public SuiteDirTest {};

TEST_F(BulkTest, SearchAndReplaceComesBackToFindRecords) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "3");
  answer(s, "3 - Search and Replace", "3");
  answer(s, "Search and replace is not ready yet", " ");
  // Find Records again, not tc-srch once more and not the main menu.
  answer(s, "3 - Search and Replace", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

}  // namespace
}  // namespace tc::e2e
