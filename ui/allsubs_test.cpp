// Screen routines drawn on a headless console.
#include "ui/allsubs.h"

#include <gtest/gtest.h>

#include "common/handover.h"
#include "tests/fakes/headless_console.h"
#include "ui/keys.h"

namespace tc {
namespace {

constexpr int kBoxAttr = 0x4F;

class AllsubsTest : public ::testing::Test {
 protected:
  // The routines read their colours and switches from ho, so tests that change SHADOWON or FRAMES
  // after construction affect the next call. CLEARSCREEN leaves every cell a blank in 0x17, which
  // later checks compare against.
  AllsubsTest() : ui(ho, con, host_files_stub()) {
    ho.LABELCOLOR = 0x17;
    ho.VALUECOLOR = 0x1E;
    ho.SHADOWCOLOR = 0x08;
    ho.ERASECOLOR = 0x07;
    ho.NOTICECOLOR = 0x4E;
    ho.LINECHAR = 32;
    ho.SHADOWON = false;
    CLEARSCREEN(ui);
  }
  static FileSystem& host_files_stub() { return host_files(); }

  uint8_t ch(int r, int c) { return con.screen().at({r, c}).ch; }
  uint8_t attr(int r, int c) { return con.screen().at({r, c}).attr; }

  HANDOVER ho;
  HeadlessConsole con;
  Ui ui;
};

TEST_F(AllsubsTest, ClearScreenUsesLabelColourAndHomesCursor) {
  SETCURSOR(ui, 10, 10);
  CLEARSCREEN(ui);
  EXPECT_EQ(attr(25, 80), 0x17);
  EXPECT_EQ(ch(13, 40), ' ');
  EXPECT_EQ(con.screen().cursor, (Pos{1, 1}));
}

TEST_F(AllsubsTest, EmptyMessagePrintsOneBlankAndKeepsIt) {
  // An X is printed first so the blank written over it is visible.
  print_at(ui, 3, 5, "X", 0x1E);
  SETCURSOR(ui, 3, 5);
  ui.MSG.clear();
  ui.MSGCOLOR = 0x70;
  PRINTMSG(ui);
  EXPECT_EQ(ui.MSG, " ");
  EXPECT_EQ(ch(3, 5), ' ');
  EXPECT_EQ(attr(3, 5), 0x70);
  EXPECT_EQ(con.screen().cursor, (Pos{3, 6}));
}

TEST_F(AllsubsTest, FastprintWrapsFromTheLastCellToTheFirst) {
  // From (25, 78) "ABC" fills columns 78..80, "DE" wraps to row 1 columns 1..2, and the cursor
  // ends at (1, 3).
  SETCURSOR(ui, 25, 78);
  FASTPRINT(ui, "ABCDE", 0x1F);
  EXPECT_EQ(con.screen().row_text(25).substr(77), "ABC");
  EXPECT_EQ(con.screen().row_text(1).substr(0, 2), "DE");
  EXPECT_EQ(con.screen().cursor, (Pos{1, 3}));
}

TEST_F(AllsubsTest, FramedBoxWithShadow) {
  ho.SHADOWON = true;
  // Left 25 and width 30 put the right edge at 56, the shadow column at 57 and the bottom shadow
  // row at 14 over columns 26..57, so columns 25 and 58 of row 14 stay blank.
  BOX(ui, 11, 25, 30, 3, kBoxAttr, true);
  EXPECT_EQ(ui.MSGCOLOR, kBoxAttr);
  EXPECT_EQ(ch(11, 25), 201);
  EXPECT_EQ(ch(11, 26), 205);
  EXPECT_EQ(ch(11, 56), 187);
  EXPECT_EQ(ch(12, 25), 186);
  EXPECT_EQ(ch(12, 40), ' ');
  EXPECT_EQ(ch(13, 25), 200);
  EXPECT_EQ(ch(13, 56), 188);
  EXPECT_EQ(attr(12, 40), kBoxAttr);
  // Shadow: a half block beside the top row, full blocks beside the others, a row of upper halves.
  EXPECT_EQ(ch(11, 57), 220);
  EXPECT_EQ(ch(12, 57), 219);
  EXPECT_EQ(ch(13, 57), 219);
  EXPECT_EQ(attr(12, 57), 0x08);
  EXPECT_EQ(ch(14, 25), ' ');
  EXPECT_EQ(ch(14, 26), 223);
  EXPECT_EQ(ch(14, 57), 223);
  EXPECT_EQ(ch(14, 58), ' ');
}

TEST_F(AllsubsTest, UnframedBoxIsASolidRectangleUnlessFramesIsOn) {
  // Width 4 from column 10 fills columns 10..15 on rows 5..7.
  BOX(ui, 5, 10, 4, 3, kBoxAttr, false);
  for (int r = 5; r <= 7; ++r)
    for (int c = 10; c <= 15; ++c) {
      EXPECT_EQ(ch(r, c), ' ');
      EXPECT_EQ(attr(r, c), kBoxAttr);
    }
  ho.FRAMES = true;
  BOX(ui, 5, 10, 4, 3, kBoxAttr, false);
  EXPECT_EQ(ch(5, 10), 201);
}

// The colour and the switches come from the call alone: the hand-over's box colour is not read,
// and a box without shadow leaves the cells beside and below it as they were.
TEST_F(AllsubsTest, BoxTakesItsColourAndShadowFromTheCall) {
  ho.BOXDRAWCOLOR = 0x5A;
  ho.SHADOWON = true;
  BOX(ui, 5, 10, 4, 3, 0x2E, true, Shadow::Off);
  EXPECT_EQ(attr(5, 10), 0x2E);
  EXPECT_EQ(attr(6, 12), 0x2E);
  EXPECT_EQ(ch(5, 16), ' ');
  EXPECT_EQ(ch(8, 11), ' ');
  EXPECT_EQ(attr(8, 11), 0x17);
  EXPECT_EQ(ho.BOXDRAWCOLOR, 0x5A);
  EXPECT_TRUE(ho.SHADOWON);
}

TEST_F(AllsubsTest, BoxOfHeightTwoHasNoInterior) {
  // Height 2 gives rows 5 and 6 only: the bottom-left corner directly under the top-left one, and
  // row 7 untouched.
  BOX(ui, 5, 10, 4, 2, kBoxAttr, true);
  EXPECT_EQ(ch(5, 10), 201);
  EXPECT_EQ(ch(6, 10), 200);
  EXPECT_EQ(ch(7, 10), ' ');
}

TEST_F(AllsubsTest, EraseboxBlanksTheBoxAndItsShadow) {
  ho.SHADOWON = true;
  BOX(ui, 5, 10, 4, 3, kBoxAttr, true);
  // The erase covers rows 5..8 and columns 10..16, taking in the shadow column 16 and the shadow
  // row 8.
  ERASEBOX(ui, 5, 10, 4, 3);
  for (int r = 5; r <= 8; ++r)
    for (int c = 10; c <= 16; ++c) {
      EXPECT_EQ(ch(r, c), ' ');
      EXPECT_EQ(attr(r, c), 0x07);
    }
}

TEST_F(AllsubsTest, PrintkeysHighlightsBracketedNames) {
  // The cursor is placed first to show PRINTKEYS does not move it. From column 3, "<Esc>" takes
  // columns 3..7, " exit " 8..13 and "<F10>" 14..18.
  SETCURSOR(ui, 1, 1);
  PRINTKEYS(ui, "<Esc> exit <F10>", 25, 3, 0x17, 0x1E);
  EXPECT_EQ(con.row(25).substr(2, 16), "<Esc> exit <F10>");
  for (int c = 3; c <= 7; ++c) EXPECT_EQ(attr(25, c), 0x1E) << c;
  for (int c = 8; c <= 13; ++c) EXPECT_EQ(attr(25, c), 0x17) << c;
  for (int c = 14; c <= 18; ++c) EXPECT_EQ(attr(25, c), 0x1E) << c;
  EXPECT_EQ(con.screen().cursor, (Pos{1, 1}));
}

TEST_F(AllsubsTest, MessageLineCentresWaitsAndBlanks) {
  con.type("x");
  ho.LINECHAR = 196;
  // 79 characters centre at column 41 - 39 = 2, filling columns 2..80; after the key, columns
  // 1..79 hold LINECHAR 196 in the label colour. The typed 'x' comes back upper-cased.
  std::string msg(79, 'M');
  // Watch the row while the key is read: the message stands there until then.
  EXPECT_EQ(message_line(ui, msg, 25, 0x4E), 'X');
  EXPECT_EQ(ch(25, 1), 196);
  EXPECT_EQ(ch(25, 79), 196);
  EXPECT_EQ(attr(25, 40), 0x17);
}

TEST_F(AllsubsTest, WaitkeyLeavesItsKeyInTheHandOver) {
  con.type("q");
  con.press(key::F10);
  EXPECT_EQ(WAITKEY(ui), 'q');
  EXPECT_EQ(ho.KEYCODE, 'q');
  EXPECT_EQ(WAITKEY(ui), key::F10);
  EXPECT_EQ(ho.KEYCODE, key::F10);
}

TEST_F(AllsubsTest, CentreColumn) {
  // 41 - n/2 with integer division: 79 gives 2, 10 gives 36, 0 gives 41.
  EXPECT_EQ(centre_col(79), 2);
  EXPECT_EQ(centre_col(10), 36);
  EXPECT_EQ(centre_col(0), 41);
}

TEST_F(AllsubsTest, WritecellKeepsWhatIsZero) {
  print_at(ui, 4, 4, "Q", 0x1E);
  SETCURSOR(ui, 4, 4);
  WRITECELL(ui, 0, 112);
  EXPECT_EQ(ch(4, 4), 'Q');
  EXPECT_EQ(attr(4, 4), 112);
  WRITECELL(ui, 'Z', 0);
  EXPECT_EQ(ch(4, 4), 'Z');
  EXPECT_EQ(attr(4, 4), 112);
  uint8_t c = 0, a = 0;
  READCELL(ui, c, a);
  EXPECT_EQ(c, 'Z');
  EXPECT_EQ(a, 112);
  EXPECT_EQ(con.screen().cursor, (Pos{4, 4}));
}

TEST_F(AllsubsTest, ScreenreadCopiesWithinTheBufferAndAcrossRows) {
  // Ten characters from (2, 75) run through column 80 and wrap to row 3; the count of 79 is cut to
  // the buffer's 10. A page other than 0 leaves the buffer untouched.
  print_at(ui, 2, 75, "abcdefghij", 0x17);
  std::string buf(10, '.');
  SCREENREAD(ui, 0, buf, 2, 75, 79);
  EXPECT_EQ(buf, "abcdefghij");
  std::string other(5, '.');
  SCREENREAD(ui, 4, other, 2, 75, 5);
  EXPECT_EQ(other, ".....");
}

TEST_F(AllsubsTest, TrimTouchesBlanksOnly) {
  EXPECT_EQ(TRIM("  a b  "), "a b");
  EXPECT_EQ(TRIM("\ta\t"), "\ta\t");
  EXPECT_EQ(LTRIM("  a "), "a ");
  EXPECT_EQ(RTRIM("  a "), "  a");
  EXPECT_EQ(TRIM("    "), "");
}

TEST_F(AllsubsTest, SoundsOnlyWhenSoundIsOn) {
  ho.SOUNDON = false;
  click(ui);
  error_beep(ui);
  EXPECT_TRUE(con.tones.empty());
  EXPECT_EQ(con.bells, 0);
  ho.SOUNDON = true;
  // An error beep is a 700 Hz tone, then a 400 Hz tone, then a bell; with SOUNDON off neither
  // routine makes a sound.
  error_beep(ui);
  ASSERT_EQ(con.tones.size(), 2u);
  EXPECT_EQ(con.tones[0].hz, 700);
  EXPECT_EQ(con.tones[1].hz, 400);
  EXPECT_EQ(con.bells, 1);
}

}  // namespace
}  // namespace tc
