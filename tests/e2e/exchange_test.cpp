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
  answer(s, "Export Records", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

// E from the main menu, JSON Lines of all records to a named file: one object per line.
TEST_F(ExchangeTest, ExportFromMainMenuWritesOneJsonLinePerRecord) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "e");
  answer(s, "Export Records", "4\x1b[21~");  // JSON Lines, F10
  answer(s, "Export all records where:", "\r");
  // Typed over the name offered, which is shorter.
  answer(s, "Name for EXPORT FILE:", "EXPORTED.JSL\r");
  ASSERT_TRUE(s.wait_for_text("records written to")) << s.screen_text();
  int written = 0;
  for (int r = 1; r <= 25 && written == 0; ++r) {
    const std::string line = s.row(r);
    const size_t at = line.find(" records written to");
    if (at != std::string::npos)
      written = std::stoi(line.substr(line.find_last_of(' ', at - 1) + 1));
  }
  const std::string text = slurp(data / "EXPORTED.JSL");
  int lines = 0;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    EXPECT_EQ(text[at], '{') << "line " << lines + 1;
    ++lines;
    if (text.find('\n', at) == std::string::npos) break;
  }
  EXPECT_GT(written, 1);
  EXPECT_EQ(lines, written);
  s.send(" ");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

}  // namespace
}  // namespace tc::e2e
