// Tests of how the terminal back end shows attributes and the cursor shape.
#include "ui/term-curses.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

// PC colours 1 and 4, and 3 and 6, trade places in terminal order, while 0, 2, 5 and 7 keep
// theirs. The bright colours 8-15 repeat the same pattern plus 8, so PC 9 becomes 12.
TEST(TermCursesTest, PcColoursMapToTerminalColours) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(terminal_colour(pc), expected[pc]) << pc;
}

// In the cases the low four bits are the foreground, the next three the background and the top bit
// blink. For example, 0x8C gives fg 12, which maps to 9, with blink set. 0x1E has fg 14 mapping to
// 11 and bg 1 mapping to 4; with 8 colours the bright foreground drops to 3 and shows as bold.
// With no colours, 0x70 and 0x1F are reversed, and 0x77 and 0x00 have matching colours and so are
// blank.
TEST(TermCursesTest, AttributesBecomeStyles) {
  struct Case {
    uint8_t attr;
    int colours;
    TermStyle style;
  } cases[] = {
      {0x1E, 16, {11, 4, false, false, false, false}},
      {0x1E, 8, {3, 4, true, false, false, false}},
      {0x8C, 16, {9, 0, false, true, false, false}},
      {0xF0, 16, {0, 7, false, true, false, false}},
      {0x07, 0, {-1, -1, false, false, false, false}},
      {0x0F, 0, {-1, -1, true, false, false, false}},
      {0x70, 0, {-1, -1, false, false, true, false}},
      {0x1F, 0, {-1, -1, true, false, true, false}},
      {0x88, 0, {-1, -1, true, true, false, false}},
      {0x77, 0, {-1, -1, false, false, true, true}},
      {0x00, 0, {-1, -1, false, false, false, true}},
  };
  for (const Case& c : cases) {
    TermStyle s = term_style(c.attr, c.colours);
    SCOPED_TRACE(testing::Message() << "attr " << int{c.attr} << " colours " << c.colours);
    EXPECT_EQ(s.fg, c.style.fg);
    EXPECT_EQ(s.bg, c.style.bg);
    EXPECT_EQ(s.bold, c.style.bold);
    EXPECT_EQ(s.blink, c.style.blink);
    EXPECT_EQ(s.reverse, c.style.reverse);
    EXPECT_EQ(s.blank, c.style.blank);
  }
}

// Spans 6-7 and 5-7 count as underlines, while spans 4-9 and 0-7 count as blocks.
TEST(TermCursesTest, CursorShapeFollowsItsScanLines) {
  EXPECT_FALSE(cursor_is_block(6, 7));
  EXPECT_FALSE(cursor_is_block(5, 7));
  EXPECT_TRUE(cursor_is_block(4, 9));
  EXPECT_TRUE(cursor_is_block(0, 7));
}

}  // namespace
}  // namespace tc
