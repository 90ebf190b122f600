/*
 * Drives the label sizes screen with scripted key presses and checks the stored sizes, the beeps,
 * the drawn screen and the bytes sent to the printer. Each test queues keys on the fake console
 * and then calls set_label_sizes through sizes(). That returns the screen's ending, or nullopt
 * once the script runs out with the screen still waiting, so a screen left mid-edit can be
 * inspected. Sizes go in through set_sizes and are read back through sizes_of or the HANDOVER
 * fields.
 */
#include <optional>
#include <vector>

#include "labels/test_harness.h"

namespace tc {
namespace {

class SizesTest : public LblTest {
 protected:
  // Keys: ordinary characters and key codes alike.
  void keys(std::initializer_list<int> codes) {
    for (int k : codes) con.press(k);
  }
  // Replaces the offered number of the field being edited.
  void number(const std::string& digits) {
    con.press(key::CTRL_HOME);
    con.type(digits);
    con.press(key::ENTER);
  }
  std::optional<SizesEnd> sizes() {
    try {
      return set_label_sizes(ui, st);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }
  uint8_t ch(int r, int c) { return con.screen().at({r, c}).ch; }
  static std::string crlf(const std::string& s) { return s + "\r\n"; }
};

// One row of FieldLimits, as the changes in the cases show: start and expect list across, width,
// lines down, a fourth value never compared here, printable lines and tab position.
struct LimitCase {
  const char* name;
  LabelSizes start;
  std::vector<int> reach;  // keys that bring the cursor to the field
  std::string typed;       // the number typed there, then Enter
  LabelSizes expect;
  // Error beeps the case must cause: 1 where a zero is refused, otherwise 0.
  int beeps;
};

// Keys from the start up to each field (fields 1 and 2 are passed with Enter; field 3 keeps
// ACROSS with Enter).
const std::vector<int> kToWidth = {key::ENTER, key::ENTER, key::ENTER};
// Each longer list adds one Enter, which takes the offered value of the field just reached and
// moves on to lines down, then printable lines, then tab position.
const std::vector<int> kToLinesDown = {key::ENTER, key::ENTER, key::ENTER, key::ENTER};
const std::vector<int> kToLines = {key::ENTER, key::ENTER, key::ENTER, key::ENTER, key::ENTER};
const std::vector<int> kToTab = {key::ENTER, key::ENTER, key::ENTER,
                                 key::ENTER, key::ENTER, key::ENTER};

TEST_F(SizesTest, FieldLimits) {
  const LimitCase cases[] = {
      {"one across caps the width at 75",
       {1, 35, 6, 1, 5, 1},
       kToWidth,
       "80",
       {1, 75, 6, 1, 5, 1},
       0},
      {"several across take a wide width",
       {3, 35, 6, 1, 5, 1},
       kToWidth,
       "120",
       {3, 120, 6, 1, 5, 1},
       0},
      {"lines down below the printable lines lowers them",
       {1, 35, 9, 1, 8, 1},
       kToLinesDown,
       "4",
       {1, 35, 4, 1, 4, 1},
       0},
      {"printable lines above 17 become 17",
       {1, 35, 20, 1, 5, 1},
       kToLines,
       "18",
       {1, 35, 20, 1, 17, 1},
       0},
      {"printable lines above lines down are asked again silently",
       {1, 35, 6, 1, 5, 1},
       kToLines,
       "8",
       {1, 35, 6, 1, 5, 1},
       0},
      {"tab position 0 is 1", {1, 35, 6, 1, 5, 9}, kToTab, "0", {1, 35, 6, 1, 5, 1}, 0},
      {"width 0 is refused with a beep",
       {1, 35, 6, 1, 5, 1},
       kToWidth,
       "0",
       {1, 35, 6, 1, 5, 1},
       1},
      {"lines down 0 is refused with a beep",
       {1, 35, 6, 1, 5, 1},
       kToLinesDown,
       "0",
       {1, 35, 6, 1, 5, 1},
       1},
      {"printable lines 0 is refused with a beep",
       {1, 35, 6, 1, 5, 1},
       kToLines,
       "0",
       {1, 35, 6, 1, 5, 1},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the script and the tones keeps each case's keys and beep count to itself.
    con.keys.clear();
    con.tones.clear();
    // Each case starts from its own sizes, so an earlier case leaves nothing behind.
    set_sizes(ho, c.start);
    for (int k : c.reach) con.press(k);
    number(c.typed);
    con.press(key::ESC);  // leaves from the next field, or from the same one asked again
    EXPECT_EQ(sizes(), SizesEnd::Menu);
    const LabelSizes s = sizes_of(ho);
    EXPECT_EQ(s.ACROSS, c.expect.ACROSS);
    EXPECT_EQ(s.LABELWIDTH, c.expect.LABELWIDTH);
    EXPECT_EQ(s.LINESDOWN, c.expect.LINESDOWN);
    EXPECT_EQ(s.LABELLINES, c.expect.LABELLINES);
    EXPECT_EQ(s.TABPOS, c.expect.TABPOS);
    EXPECT_EQ(beeps(), c.beeps);
  }
}

TEST_F(SizesTest, CappedWidthIsShownAs75) {
  set_sizes(ho, {1, 35, 6, 1, 5, 1});
  keys({key::ENTER, key::ENTER, key::ENTER});
  number("80");
  EXPECT_EQ(sizes(), std::nullopt);  // waits on the next field
  // Width 80 with one across is stored as 75, and row 17 shows 75 beside the width prompt while
  // the screen waits on lines down.
  EXPECT_TRUE(shows(17, 66, "75 "));
  EXPECT_TRUE(shows(17, 15, "Width of label, in characters"));
}

TEST_F(SizesTest, LoweredPrintableLinesAreShown) {
  set_sizes(ho, {1, 35, 9, 1, 8, 1});
  keys({key::ENTER, key::ENTER, key::ENTER, key::ENTER});
  number("4");
  EXPECT_EQ(sizes(), std::nullopt);
  EXPECT_TRUE(shows(19, 66, "4 "));
  EXPECT_TRUE(shows(21, 66, "4"));
}

TEST_F(SizesTest, AcrossTakesOneKeyAndRefusesSix) {
  // The across field takes one key without Enter: 6 beeps and is refused, while 5 is stored and
  // moves straight on to the width field.
  keys({key::ENTER, key::ENTER, '6', '5', key::ESC});
  EXPECT_EQ(sizes(), SizesEnd::Menu);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(ho.ACROSS, 5);
  EXPECT_TRUE(shows(15, 66, "5"));
  // The width prompt follows the number across.
  EXPECT_TRUE(shows(17, 15, "Spaces across from one label to next"));
}

TEST_F(SizesTest, PitchAndLineSpacingLetters) {
  // On the first field 'c' sets pitch 3, shown as an upper-case C, and moves on without Enter; '8'
  // then sets lines per inch.
  keys({'c', '8', key::ESC});
  EXPECT_EQ(sizes(), SizesEnd::Menu);
  EXPECT_EQ(st.fmt.PITCH, 3);
  EXPECT_EQ(st.fmt.LPI, 8);
  EXPECT_TRUE(shows(11, 66, "C"));

  con.press(key::CTRL_HOME);  // an empty pitch is none
  // Enter keeps the emptied pitch as 0, then 6 sets lines per inch.
  keys({key::ENTER, '6', key::ESC});
  EXPECT_EQ(sizes(), SizesEnd::Menu);
  EXPECT_EQ(st.fmt.PITCH, 0);
  EXPECT_EQ(st.fmt.LPI, 6);
}

TEST_F(SizesTest, UpArrowOnAcrossGoesToTabAndTabWrapsToAcross) {
  set_sizes(ho, {1, 35, 6, 1, 5, 1});
  // UP on across, the third field, wraps back to the last field, tab position.
  keys({key::ENTER, key::ENTER, key::UP});
  number("4");           // tab position, then field 3 again
  keys({'2', key::UP});  // across, then the width field back up to across
  con.press(key::ESC);
  EXPECT_EQ(sizes(), SizesEnd::Menu);
  EXPECT_EQ(ho.TABPOS, 4);
  EXPECT_EQ(ho.ACROSS, 2);
}

TEST_F(SizesTest, UpArrowStepsBackThroughTheNumbers) {
  set_sizes(ho, {1, 35, 6, 1, 5, 1});
  keys({key::ENTER, key::ENTER, key::ENTER, key::ENTER, key::ENTER});  // on printable lines
  con.press(key::UP);                                                  // lines down
  con.press(key::UP);                                                  // width
  con.press(key::CTRL_HOME);
  con.type("40");
  con.press(key::ESC);  // Esc leaves without taking the number being typed
  EXPECT_EQ(sizes(), SizesEnd::Menu);
  EXPECT_EQ(ho.LABELWIDTH, 35);
}

TEST_F(SizesTest, DrawingFollowsTheNumberAcross) {
  // With '1' the drawing holds one label and a strip beside it at column 41, and the form box
  // starts at row 14.
  keys({key::ENTER, key::ENTER, '1'});
  EXPECT_EQ(sizes(), std::nullopt);
  EXPECT_EQ(ch(2, 9), 218);
  EXPECT_EQ(ch(8, 37), 191);
  EXPECT_EQ(ch(12, 9), 192);
  EXPECT_EQ(ch(2, 44), ' ');  // no second label
  EXPECT_EQ(ch(5, 41), 179);  // sprocket strip beside the single label
  EXPECT_TRUE(shows(5, 43, "o"));
  EXPECT_FALSE(on_row(11, "Pitch"));  // the form box now starts at row 14
  EXPECT_EQ(attr(14, 10), ho.BOXCOLOR);

  con.keys.clear();
  keys({key::ENTER, key::ENTER, '3'});
  EXPECT_EQ(sizes(), std::nullopt);
  // With '3', row 2 column 44 shows the character that column 9 shows, a second label, and the
  // strip cell moves from column 41 to column 76.
  EXPECT_EQ(ch(2, 44), 218);
  EXPECT_EQ(ch(8, 72), 191);
  EXPECT_EQ(ch(5, 41), ' ');
  EXPECT_EQ(ch(5, 76), 179);
  EXPECT_TRUE(on_row(17, "Spaces across from one label to next"));
}

struct MarkCase {
  const char* name;
  std::vector<int> reach;
  int across, row, col;
};

TEST_F(SizesTest, QuestionMarkShowsTheDimensionAsked) {
  // The '?' marks the dimension being asked, in WARNCOLOR; for the width it moves from column 23
  // to 26 when two labels are drawn.
  const MarkCase cases[] = {
      {"width, one across", {key::ENTER, key::ENTER, '1'}, 1, 7, 23},
      {"width, several across", {key::ENTER, key::ENTER, '2'}, 2, 7, 26},
      {"lines down", {key::ENTER, key::ENTER, '1', key::ENTER}, 1, 5, 7},
      {"printable lines", {key::ENTER, key::ENTER, '1', key::ENTER, key::ENTER}, 1, 4, 10},
      {"tab position", {key::ENTER, key::ENTER, '1', key::ENTER, key::ENTER, key::ENTER}, 1, 4, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    con.keys.clear();
    for (int k : c.reach) con.press(k);
    EXPECT_EQ(sizes(), std::nullopt);
    EXPECT_TRUE(shows(c.row, c.col, "?"));
    EXPECT_EQ(attr(c.row, c.col), ho.WARNCOLOR);
  }
}

TEST_F(SizesTest, DimensionLineGoesWhenTheFieldIsLeft) {
  keys({key::ENTER, key::ENTER, '1', key::ENTER});  // width taken as offered
  EXPECT_EQ(sizes(), std::nullopt);
  // Once Enter leaves the width field, row 7 loses its mark and the lines-down mark appears on row
  // 5.
  EXPECT_EQ(row(7).find('?'), std::string::npos);
  EXPECT_TRUE(shows(5, 7, "?"));
}

TEST_F(SizesTest, NoToTheTestFinishes) {
  set_sizes(ho, {1, 35, 6, 1, 5, 1});
  // F10 jumps to the test question with N offered, and the form's box and the question's box both
  // keep BOXCOLOR.
  keys({key::F10});
  EXPECT_EQ(sizes(), std::nullopt);
  EXPECT_TRUE(shows(7, 21, "Test this setup on your Printer  (Y/N)? N"));
  EXPECT_EQ(attr(24, 10), ho.BOXCOLOR);  // the form's box
  EXPECT_EQ(attr(6, 18), ho.BOXCOLOR);   // the question's

  con.keys.clear();
  // Answering n ends the screen with Done and writes no printer file.
  keys({key::ENTER, key::ENTER, '3', key::F10, 'n'});
  EXPECT_EQ(sizes(), SizesEnd::Done);
  EXPECT_EQ(st.TEXTWIDTH, 32);  // derived once the screen is finished
  EXPECT_FALSE(mem.exists("/data/LPT1.PRN"));
}

TEST_F(SizesTest, EscAtPrinterReadyGoesBack) {
  // Y asks for the printer to be made ready; Esc there ends with PrinterEsc before anything is
  // printed.
  keys({key::F10, 'Y'});
  EXPECT_EQ(sizes(), std::nullopt);
  EXPECT_TRUE(on_row(12, "When printer is ready  Press any key"));
  EXPECT_EQ(attr(11, 15), ho.BOXCOLOR);

  con.keys.clear();
  keys({key::F10, 'Y', key::ESC});
  EXPECT_EQ(sizes(), SizesEnd::PrinterEsc);
  EXPECT_FALSE(mem.exists("/data/LPT1.PRN"));
}

TEST_F(SizesTest, EscAtTheTestQuestionStartsAgain) {
  // Esc at the question redraws the screen from its first field and keeps the pitch C already
  // typed.
  keys({'c', key::F10, key::ESC});
  EXPECT_EQ(sizes(), std::nullopt);
  EXPECT_TRUE(shows(1, 27, "Set Label Sizes and Spacings"));
  EXPECT_FALSE(on_row(7, "Test this setup"));
  EXPECT_TRUE(shows(11, 66, "C"));  // the value kept, the screen on its first field again

  con.keys.clear();
  // The first Esc leaves the question and the second leaves the form.
  keys({key::F10, key::ESC, key::ESC});
  EXPECT_EQ(sizes(), SizesEnd::Menu);
}

TEST_F(SizesTest, TestPatternGoesToThePrinterAndAsksAgain) {
  set_sizes(ho, {3, 25, 3, 1, 2, 3});
  st.fmt.PITCH = 1;
  st.fmt.LPI = 6;
  st.run.OUTDEST = OutDest::Screen;  // the pattern goes to the printer whatever the destination
  // y and then a key at the ready prompt print the pattern, and the question comes back with no
  // answer offered.
  keys({key::F10, 'y', ' '});
  EXPECT_EQ(sizes(), std::nullopt);
  EXPECT_TRUE(shows(7, 21, "Test this setup on your Printer  (Y/N)? "));
  EXPECT_FALSE(on_row(24, "/"));  // nothing of it on the screen

  const std::string label = std::string(22, '/') + "   ";
  const std::string line = "  " + label + label + std::string(22, '/');
  const std::string rows = crlf(line) + crlf(line) + crlf("");
  // PITCH 1 and LPI 6 send the harness's <ESC>P and <ESC>2 as escape bytes; the literal is split
  // because a hex escape would also swallow the digit 2 that follows.
  EXPECT_EQ(file("/data/LPT1.PRN"),
            "\x1bP\x1b"
            "2" +
                rows + rows);

  con.keys.clear();
  keys({key::F10, 'y', ' ', 'N'});
  EXPECT_EQ(sizes(), SizesEnd::Done);
}

TEST_F(SizesTest, AFailingPrinterIsReportedAndTheQuestionAskedAgain) {
  // Writes to LPT1 fail with a device error, so row 25 reports the printer not ready.
  fs.fail_matching("", "LPT1", ERR_DEVICE_IO);
  keys({key::F10, 'y', ' '});
  EXPECT_EQ(sizes(), std::nullopt);
  EXPECT_TRUE(on_row(25, "Printer not ready"));

  con.keys.clear();
  // A key clears the message and the question returns; n then ends with Done.
  keys({key::F10, 'y', ' ', ' ', 'n'});
  EXPECT_EQ(sizes(), SizesEnd::Done);
}

TEST_F(SizesTest, TestPatternSendsTheInitializationAndEightLines) {
  // Width 10, one across, lines down and printable lines both 2, tab position 0: each label row is
  // two lines of ten slashes with no leading spaces and no blank line.
  set_sizes(ho, {1, 10, 2, 1, 2, 0});
  st.fmt.PITCH = 3;
  st.fmt.LPI = 8;
  ho.PRNINIT = "\x1b@";
  ho.PRNPORT = 1;
  // print_test_pattern runs here without the screen, so the derived sizes are computed first.
  compute_derived_sizes(ui, st);
  print_test_pattern(ui, st);
  const std::string line = std::string(10, '/');
  // PRNINIT comes first, then the compressed pitch code for PITCH 3 and the 8 lines code, and
  // PRNPORT 1 sends the pattern to the LPT2 file.
  EXPECT_EQ(file("/data/LPT2.PRN"),
            "\x1b@\x1b"
            "C\x1b"
            "0" +
                crlf(line) + crlf(line) + crlf(line) + crlf(line));
}

}  // namespace
}  // namespace tc
