#include <optional>

#include "labels/test_harness.h"
#include "ui/getinkey.h"

namespace tc {
namespace {

class OutoptsTest : public LblTest {
 protected:
  OutoptsTest() {
    ho.DATAPATH = "C:\\DATA\\";
    mem.mkdirs("/data/DATA");
  }

  // Presses are only queued here; the screen reads them when options() runs it.
  void keys(std::initializer_list<int> codes) {
    for (int k : codes) con.press(k);
  }
  std::optional<LblScreen> options() { return screen(output_options); }
};

TEST_F(OutoptsTest, OpensWithTheRunDefaultsAndEndsOnF10OrEsc) {
  // These values differ from the defaults, so the checks below show that entry resets the copies
  // to 1 and both the blank-line and feed flags to -1.
  st.run.LABELSPERREC = 7;
  st.fmt.NOBLANKS = 0;
  st.fmt.CONTINUOUS = 0;
  con.press(key::F10);
  EXPECT_EQ(options(), LblScreen::PrintRun);
  EXPECT_EQ(st.run.LABELSPERREC, 1);
  EXPECT_EQ(st.fmt.NOBLANKS, -1);
  EXPECT_EQ(st.fmt.CONTINUOUS, -1);
  EXPECT_TRUE(shows(2, 34, "Output Options"));
  EXPECT_TRUE(shows(6, 14, "Write to <S>creen, <P>rinter, or <D>isk"));
  EXPECT_TRUE(shows(6, 66, "P"));
  EXPECT_TRUE(shows(10, 14, "Printer Port  LPT<1>,  LPT<2>,  LPT<3>"));
  EXPECT_TRUE(shows(10, 66, "1"));
  EXPECT_TRUE(shows(12, 66, "1"));
  EXPECT_TRUE(shows(14, 66, "Y"));
  EXPECT_TRUE(shows(16, 66, "C"));
  EXPECT_TRUE(shows(21, 66, "D"));

  // F10 and Esc end the screen from any field.
  const std::initializer_list<int> to_field[] = {
      {},
      {key::ENTER},
      {key::ENTER, key::ENTER},
      {key::ENTER, key::ENTER, key::ENTER},
      {key::ENTER, key::ENTER, key::ENTER, key::ENTER},
      {key::ENTER, key::ENTER, key::ENTER, key::ENTER, key::ENTER},
      {key::ENTER, key::ENTER, key::ENTER, key::ENTER, key::ENTER, key::ENTER}};
  // Path k holds k-1 Enters, which walk from the destination down to field k; the trace shows k
  // for a failing pass.
  int field = 1;
  for (const auto& path : to_field) {
    SCOPED_TRACE(field++);
    for (int ending : {key::F10, key::ESC}) {
      // Keys left over from the previous pass are dropped, so each pass starts again on the
      // destination.
      con.keys.clear();
      keys(path);
      con.press(ending);
      EXPECT_EQ(options(), ending == key::F10 ? LblScreen::PrintRun : LblScreen::SaveQuestion);
    }
  }
}

TEST_F(OutoptsTest, DiskAsksForTheFileAndSkipsThePort) {
  // A lower-case d still chooses the disk; the typed name is upper-cased and placed under the data
  // path.
  keys({'d'});
  con.type("labels.txt");
  keys({key::ENTER});
  EXPECT_EQ(options(), std::nullopt);  // waits on the copies
  EXPECT_EQ(st.run.OUTDEST, OutDest::Disk);
  EXPECT_EQ(st.run.OUTFILE, "C:\\DATA\\LABELS.TXT");
  EXPECT_TRUE(shows(8, 19, "Name for OUTPUT FILE:"));
  EXPECT_FALSE(on_row(10, "Printer Port"));
  // With the disk chosen, the port field is skipped and the cursor goes from the file name to the
  // copies on row 12.
  EXPECT_EQ(con.screen().cursor.row, 12);

  // Up arrow on the copies goes back to the destination, not the port.
  con.keys.clear();
  keys({'D'});
  con.type("x");
  // Up from the copies lands on the destination, where P switches back to the printer and brings
  // the port line back.
  keys({key::ENTER, key::UP, 'P'});
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_EQ(con.screen().cursor.row, 10);  // from the destination to the port with the printer
  EXPECT_EQ(st.run.OUTDEST, OutDest::Printer);
  EXPECT_TRUE(on_row(10, "Printer Port"));
  EXPECT_FALSE(on_row(8, "OUTPUT FILE"));
}

// Only a bare name gets the data path; a name with a drive or a leading backslash keeps its place
// as typed, and all three are upper-cased.
TEST_F(OutoptsTest, OutputFileNames) {
  struct Case {
    const char* typed;
    std::string outfile;
  } cases[] = {
      {"out.txt", "C:\\DATA\\OUT.TXT"},
      {"C:out.txt", "C:OUT.TXT"},  // a drive: used as typed
      {"\\out.txt", "\\OUT.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    con.keys.clear();
    // OUTFILE is emptied so that each case's result comes only from its own typing.
    st.run.OUTFILE.clear();
    con.press('D');
    con.type(c.typed);
    con.press(key::ENTER);
    EXPECT_EQ(options(), std::nullopt);
    EXPECT_EQ(st.run.OUTFILE, c.outfile);
  }
}

TEST_F(OutoptsTest, EscOrAnEmptyNameKeepsThePreviousFile) {
  // Esc at the name and Enter on an empty name both leave OUTFILE as it was, while the destination
  // still becomes the disk.
  for (int ending : {key::ESC, key::ENTER}) {
    con.keys.clear();
    st.run.OUTFILE = "C:\\DATA\\OLD.TXT";
    keys({'D', ending});
    EXPECT_EQ(options(), std::nullopt);
    EXPECT_EQ(st.run.OUTFILE, "C:\\DATA\\OLD.TXT");
    EXPECT_EQ(st.run.OUTDEST, OutDest::Disk);
  }
}

TEST_F(OutoptsTest, AnExistingFileIsOverwrittenOnlyOnYes) {
  mem.put("/data/DATA/OUT.TXT", "keep me");
  keys({'D'});
  con.type("out.txt");
  keys({key::ENTER});
  EXPECT_EQ(options(), std::nullopt);
  // While the question is open, its answer stands at N and no name has been stored yet.
  EXPECT_TRUE(on_row(25, "C:\\DATA\\OUT.TXT exists...Overwrite (Y/N)? N"));
  EXPECT_TRUE(st.run.OUTFILE.empty());

  // N, Enter and other keys ask for the name again; only the other keys beep.
  for (int answer : {int{'n'}, key::ENTER, int{'x'}}) {
    SCOPED_TRACE(answer);
    con.keys.clear();
    con.tones.clear();
    keys({'D'});
    con.type("out.txt");
    keys({key::ENTER, answer});
    EXPECT_EQ(options(), std::nullopt);
    EXPECT_TRUE(st.run.OUTFILE.empty());
    EXPECT_EQ(con.screen().cursor.row, 8);
    // Only x beeps; n and Enter both return the cursor to the name on row 8 without a sound.
    EXPECT_EQ(beeps(), answer == 'x' ? 1 : 0);
  }

  con.keys.clear();
  keys({'D'});
  con.type("out.txt");
  // Y takes the name; the Esc that follows leaves for the save question.
  keys({key::ENTER, 'y', key::ESC});
  EXPECT_EQ(options(), LblScreen::SaveQuestion);
  EXPECT_EQ(st.run.OUTFILE, "C:\\DATA\\OUT.TXT");
  EXPECT_EQ(file("/data/DATA/OUT.TXT"), "keep me");  // replaced only when the run writes it
  EXPECT_FALSE(on_row(25, "exists"));
}

TEST_F(OutoptsTest, AnUnreachableOutputPlaceIsAskedAgain) {
  keys({'D'});
  // NODIR does not exist in the in-memory file system, so the name is refused with one beep and
  // asked for again.
  con.type("C:\\NODIR\\OUT.TXT");
  keys({key::ENTER});
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(st.run.OUTFILE.empty());
  EXPECT_EQ(con.screen().cursor.row, 8);
}

TEST_F(OutoptsTest, F10ToDiskWithoutAFileAsksForOne) {
  // The destination is already the disk but OUTFILE is empty, so F10 does not end the screen; it
  // asks for a name instead.
  st.run.OUTDEST = OutDest::Disk;
  keys({key::F10});
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(con.screen().cursor.row, 8);

  con.keys.clear();
  keys({key::F10, key::ESC});  // no name: back on the destination
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_EQ(con.screen().cursor.row, 6);

  con.keys.clear();
  // A name typed at this prompt and ended with Enter finishes the F10, so the screen goes straight
  // on to the print run.
  keys({key::F10});
  con.type("run.txt");
  keys({key::ENTER});
  EXPECT_EQ(options(), LblScreen::PrintRun);
  EXPECT_EQ(st.run.OUTFILE, "C:\\DATA\\RUN.TXT");
}

TEST_F(OutoptsTest, ScreenBlanksThePortLine) {
  // The screen destination also skips the port, so the cursor lands on the copies.
  keys({'s'});
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_EQ(st.run.OUTDEST, OutDest::Screen);
  EXPECT_FALSE(on_row(10, "Printer Port"));
  EXPECT_TRUE(shows(6, 66, "S"));
  EXPECT_EQ(con.screen().cursor.row, 12);
}

TEST_F(OutoptsTest, PortIsReadAsTyped) {
  // x is refused with one beep; 3 is taken and stored as PRNPORT 2, one less than the typed LPT
  // number.
  keys({key::ENTER, 'x', '3', key::F10});
  EXPECT_EQ(options(), LblScreen::PrintRun);
  EXPECT_EQ(ho.PRNPORT, 2);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(shows(10, 66, "3"));
  EXPECT_EQ(attr(4, 10), ho.BOXCOLOR);
  EXPECT_EQ(attr(10, 60), ho.BOXCOLOR);  // the port line blanked as the box left it
}

TEST_F(OutoptsTest, CopiesRefuseZero) {
  // 0 is refused with one beep; 12 is then accepted and becomes LABELSPERREC.
  keys({key::ENTER, key::ENTER, key::CTRL_HOME, '0', key::ENTER, key::CTRL_HOME, '1', '2',
        key::F10});
  EXPECT_EQ(options(), LblScreen::PrintRun);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(st.run.LABELSPERREC, 12);
}

TEST_F(OutoptsTest, BlankLinesAndFeed) {
  // Field 4 answers N, field 5 takes P; then Up from the feed returns to the blank lines.
  keys({key::ENTER, key::ENTER, key::ENTER, 'n', 'q', 'p', key::ESC});
  EXPECT_EQ(options(), LblScreen::SaveQuestion);
  EXPECT_EQ(st.fmt.NOBLANKS, 0);
  EXPECT_EQ(st.fmt.CONTINUOUS, 0);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(shows(14, 66, "N"));
  EXPECT_TRUE(shows(16, 66, "P"));

  con.keys.clear();
  keys({key::ENTER, key::ENTER, key::ENTER, key::ENTER, key::UP});
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_EQ(con.screen().cursor.row, 14);
}

TEST_F(OutoptsTest, InitializationStringIsConverted) {
  ho.CTRLPREFIX = "^";
  keys({key::ENTER, key::ENTER, key::ENTER, key::ENTER, key::ENTER});
  con.type("<ESC>@<^O>");
  keys({key::F10});
  EXPECT_EQ(options(), LblScreen::PrintRun);
  EXPECT_EQ(ho.PRNINITTEXT, "<ESC>@<^O>");
  // The typed text is kept for display, and the converted bytes are what the printer is sent.
  EXPECT_EQ(ho.PRNINIT, convert_macro("<ESC>@<^O>", "^"));
  EXPECT_EQ(ho.PRNINIT, "\x1b@\x0f");
}

TEST_F(OutoptsTest, InitializationStringShownOnEntry) {
  // A 57-character string shows only its first 54 characters, followed by a blank.
  ho.PRNINITTEXT = std::string(50, 'A') + "BCDEFGH";
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_TRUE(shows(19, 14, std::string(50, 'A') + "BCDE "));
}

TEST_F(OutoptsTest, MergeFileMustExist) {
  mem.put("/data/DATA/NAMES.TXT", "a,b\r\n");
  // Six Enters reach the input key on row 21.
  const std::initializer_list<int> to_input = {key::ENTER, key::ENTER, key::ENTER,
                                               key::ENTER, key::ENTER, key::ENTER};
  keys(to_input);
  con.press('m');
  con.type("nosuch.txt");
  keys({key::ENTER});
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_TRUE(on_row(25, "File not found  Press any key"));
  // The notice is centred on row 25, so its first column comes from centre_col and carries
  // NOTICECOLOR.
  EXPECT_EQ(
      attr(25, centre_col(static_cast<int>(std::string("File not found  Press any key").size()))),
      ho.NOTICECOLOR);

  con.keys.clear();
  keys(to_input);
  con.press('M');
  con.type("nosuch.txt");
  // A space clears the notice, and the name is asked for again.
  keys({key::ENTER, ' '});  // the message, then the name again
  con.type("names.txt");
  keys({key::ENTER});
  EXPECT_EQ(options(), std::nullopt);
  EXPECT_TRUE(st.run.MERGEMODE);
  // Unlike the output file, the merge name keeps the case it was typed in, under the data path.
  EXPECT_EQ(st.run.MERGEFILE, "C:\\DATA\\names.txt");
  EXPECT_EQ(con.screen().cursor.row, 6);  // back on the destination
  EXPECT_TRUE(shows(21, 66, "M"));
  EXPECT_FALSE(on_row(25, "File not found"));

  // Esc at the name goes back to the input key; D switches mail-merge off.
  con.keys.clear();
  keys(to_input);
  // Esc at the name goes back to the input key; D there turns merging off, and the final Esc
  // leaves for the save question.
  keys({'M', key::ESC, 'D', key::ESC});
  EXPECT_EQ(options(), LblScreen::SaveQuestion);
  EXPECT_FALSE(st.run.MERGEMODE);
  EXPECT_FALSE(on_row(22, "Alternate input file"));
}

TEST_F(OutoptsTest, MergeFileWithADriveIsUsedAsTyped) {
  mem.mkdirs("/data/LISTS");
  mem.put("/data/LISTS/NAMES.TXT", "a\r\n");
  // Up from the destination wraps around to the input key on row 21.
  keys({key::UP, 'M'});  // Up on the destination goes to the input field
  con.type("C:\\LISTS\\NAMES.TXT");
  keys({key::F10});
  EXPECT_EQ(options(), LblScreen::PrintRun);
  EXPECT_TRUE(st.run.MERGEMODE);
  EXPECT_EQ(st.run.MERGEFILE, "C:\\LISTS\\NAMES.TXT");
}

}  // namespace
}  // namespace tc
