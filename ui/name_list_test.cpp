/*
 * Checks the list layout: two-position numbers, the fifteenth name on the last row of the first
 * column, the sixteenth at the top of the second, and entry 90 at row 18, column 69.
 */
#include "ui/name_list.h"

#include <gtest/gtest.h>

#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/screen_checks.h"
#include "tests/fakes/test_handover.h"

namespace tc {
namespace {

TEST(NameList, SixteenthNameStartsTheSecondColumn) {
  HANDOVER ho;
  set_test_constants(ho);
  HeadlessConsole con;
  MemFileSystem fs;
  Ui ui(ho, con, fs);
  std::vector<std::string> names;
  for (int n = 1; n <= 16; ++n) names.push_back("N" + std::to_string(n));
  draw_list_frame(ui);
  draw_numbered_names(ui, names);
  EXPECT_TRUE(screen_shows(con, 4, 4, " 1 N1"));
  EXPECT_TRUE(screen_shows(con, 18, 4, "15 N15"));
  EXPECT_TRUE(screen_shows(con, 4, 17, "16 N16"));
  EXPECT_EQ(name_list_position(90), (Pos{18, 69}));
}

}  // namespace
}  // namespace tc
