// End-to-end: from TC-MAIN's Find Records into tc-srch by row 3, and back to Find Records.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

class BulkTest : public SuiteDirTest {};

// A city replaced with confirmation, then undone from tc-srch's menu (the file back byte for
// byte), then duplicates found by sound on NAME and one deleted, and back in Find Records.
TEST_F(BulkTest, ReplaceUndoThenDuplicatesBySoundAndBackToFindRecords) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  const std::string before = slurp(data / "ADDRESS.DTA");
  const std::string before_idx = slurp(data / "ADDRESS.IDX");
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "3");
  answer(s, "3 - Search and Replace", "3");
  answer(s, "Change all records where:", "ALL\r");
  answer(s, "Field (number or name):", "city\r");
  answer(s, "ormula:", "w");
  answer(s, "New value:", "Springfield\r");
  answer(s, "Confirm each change (Y/N)?", "y");
  // Y on the first record, A for the rest.
  answer(s, "Change this record (Y/N/A/Esc)?", "ya");
  ASSERT_TRUE(s.wait_for_text("Search and Replace finished")) << s.screen_text();
  const std::string changed = slurp(data / "ADDRESS.DTA");
  EXPECT_EQ(changed.size(), before.size());
  EXPECT_NE(changed.find("Lantern Row           Springfield    OH"), std::string::npos);
  EXPECT_EQ(changed.find("Brindle Falls  OH"), std::string::npos);
  s.send(" ");
  answer(s, "5 - Undo the last change", "5");
  answer(s, "Undo the last change (Y/N)?", "y");
  answer(s, "The last change was undone", " ");
  EXPECT_EQ(slurp(data / "ADDRESS.DTA"), before);
  EXPECT_EQ(slurp(data / "ADDRESS.IDX"), before_idx);
  // Duplicates by sound on NAME: Hale, Hollings and Hollingsworth sound alike (H452); the
  // first of them deleted.
  answer(s, "<Esc> to Find Records", "3");
  answer(s, "Key field 1:", "NAME\r");
  answer(s, "Key field 2:", "\r");
  answer(s, "Values match (E/S/W/F):", "s\r");
  ASSERT_TRUE(s.wait_for_text("1 group with 3 records")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Hollingsworth, Ed")) << s.screen_text();
  s.send("d");
  ASSERT_TRUE(s.wait_for_text("deleted")) << s.screen_text();
  s.send("\x1b");
  const std::string after = slurp(data / "ADDRESS.DTA");
  EXPECT_EQ(after.size(), before.size());
  // Hale's record carries the deletion mark over its first letter now; the others do not.
  EXPECT_NE(before.find("Hale, Winston"), std::string::npos);
  EXPECT_EQ(after.find("Hale, Winston"), std::string::npos);
  EXPECT_NE(after.find("ale, Winston"), std::string::npos);
  EXPECT_NE(after.find("Hollings, Mae"), std::string::npos);
  answer(s, "<Esc> to Find Records", "\x1b");
  // Find Records again, not tc-srch once more and not the main menu.
  answer(s, "3 - Search and Replace", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

}  // namespace
}  // namespace tc::e2e
