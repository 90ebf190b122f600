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

}  // namespace
}  // namespace tc::e2e
