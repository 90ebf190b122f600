// The output path of a label run: printer job bytes, disk file bytes, the scrolling screen.
#include <algorithm>

#include "labels/test_harness.h"

namespace tc {
namespace {

// Each test builds a LabelOutput on the fixture's ui and state, then checks the bytes left in the
// in-memory files or the text on the console.
class OutputTest : public LblTest {
 protected:
  OutputTest() { ho.LABELCOLOR = 0x07; }
  // In these tests the LPT1 printer sink is the file /data/LPT1.PRN.
  std::string lpt1() { return file("/data/LPT1.PRN"); }
  // Counts the file-system log entries that start with "write" and mention name, which measures
  // how many separate writes reached that file.
  int writes_to(const std::string& name) {
    return static_cast<int>(std::count_if(fs.log.begin(), fs.log.end(), [&](const std::string& l) {
      return l.rfind("write", 0) == 0 && l.find(name) != std::string::npos;
    }));
  }
};

// Trailing blanks are trimmed, the text is cut at PRNWIDTH 10 and NUL becomes a space; a line of
// only blanks still sends its LINEEND.
TEST_F(OutputTest, PrinterLinesAreTrimmedCutAndEndedAsOneJob) {
  ho.PRNWIDTH = 10;
  st.LINEEND = "\r\n";
  LabelOutput out(ui, st, OutDest::Printer, true);
  out.open();
  out.line("JOHN SMITH   ");
  out.line(std::string("A\0B", 3));
  out.line("0123456789ABCDEF");
  out.line("   ");
  EXPECT_EQ(lpt1(), "") << "nothing is sent before the run ends";
  out.close();
  EXPECT_EQ(lpt1(), "JOHN SMITH\r\nA B\r\n0123456789\r\n\r\n");
  // The text as sent scrolls up from row 24: the newest line on row 23, row 24 empty.
  EXPECT_TRUE(shows(20, 1, "JOHN SMITH "));
  EXPECT_TRUE(shows(21, 1, "A B "));
  EXPECT_TRUE(shows(22, 1, "0123456789 "));
  // Four lines scroll in from row 24, so they stand on rows 20-23, the blank one on row 23, and
  // row 24 is left empty.
  EXPECT_EQ(RTRIM(con.screen().row_text(24)), "");
}

TEST_F(OutputTest, PrinterLineEndIsCarriageReturnAloneWhenThePrinterFeedsItself) {
  st.LINEEND = "\r";
  LabelOutput out(ui, st, OutDest::Printer, false);
  out.open();
  out.line("X");
  out.close();
  EXPECT_EQ(lpt1(), "X\r");
}

// PRNPORT 1 sends the output to the LPT2 sink; with echo off, the Q on row 23 is never scrolled
// away.
TEST_F(OutputTest, TestPatternPrintsWithoutEchoOnThePortChosen) {
  ho.PRNPORT = 1;
  con.screen().put({23, 1}, 'Q', 7);
  LabelOutput out(ui, st, OutDest::Printer, false);
  out.open();
  out.line("LABEL");
  out.close();
  EXPECT_EQ(file("/data/LPT2.PRN"), "LABEL\r\n");
  EXPECT_EQ(lpt1(), "");
  EXPECT_TRUE(shows(23, 1, "Q"));
}

// PITCH 3 picks COMPRESSEDCODE and LPI 8 picks LPI8CODE; set-up strings are sent without any line
// end.
TEST_F(OutputTest, SetUpStringsGoToThePrinterWithoutLineEndsAndEmptyOnesSendNothing) {
  ho.PRNINIT = "\x1b@";
  st.fmt.PITCH = 3;
  st.fmt.LPI = 8;
  LabelOutput out(ui, st, OutDest::Printer, false);
  out.open();
  send_setup_strings(ui, st, out);
  out.line("A");
  out.close();
  EXPECT_EQ(lpt1(),
            "\x1b@\x1b"
            "C\x1b"
            "0A\r\n");

  ho.PRNINIT.clear();
  st.fmt.PITCH = 0;
  st.fmt.LPI = 6;
  LabelOutput again(ui, st, OutDest::Printer, false);
  again.open();
  send_setup_strings(ui, st, again);
  again.close();
  // The second job is appended to the same sink: the empty PRNINIT and PITCH 0 add nothing, so
  // only the LPI6 code follows the first job.
  EXPECT_EQ(lpt1(),
            "\x1b@\x1b"
            "C\x1b"
            "0A\r\n\x1b"
            "2");
}

// On disk, every set-up string is written as a line of its own, so the empty PRNINIT becomes a
// bare CR LF at the top; trailing blanks and the form feed are kept.
TEST_F(OutputTest, DiskFileTakesSetUpStringsAsLinesAndKeepsTrailingBlanks) {
  st.run.OUTFILE = "C:LABELS.TXT";
  mem.put("/data/LABELS.TXT", "old contents that must go");
  st.fmt.PITCH = 2;
  LabelOutput out(ui, st, OutDest::Disk, true);
  out.open();
  send_setup_strings(ui, st, out);
  out.line("SMITH  ");
  out.line("\f");
  out.line("");
  out.close();
  EXPECT_EQ(file("/data/LABELS.TXT"),
            "\r\n\x1bM\r\n\x1b"
            "2\r\nSMITH  \r\n\f\r\n\r\n");
  // Echoed: the form feed is not shown, so SMITH stands two rows above the empty last line.
  EXPECT_TRUE(shows(22, 1, "SMITH"));
}

// Label lines are text: letters above 127 go as UTF-8 unless the printer takes code page 437.
// Set-up strings are printer bytes and go as they are, whatever the bytes (ESC 3 200 here).
TEST_F(OutputTest, LabelTextInTheCharacterSetOfItsDestinationSetUpStringsAsTheyAre) {
  ho.PRNINIT =
      "\x1b"
      "3\xC8";
  st.fmt.PITCH = 0;
  st.fmt.LPI = 6;
  st.LINEEND = "\r\n";
  st.run.OUTFILE = "C:LABELS.TXT";
  const std::string setup =
      "\x1b"
      "3\xC8\x1b"
      "2";
  const struct {
    const char* what;
    OutDest dest;
    bool cp437;
    const char* path;
    std::string bytes;
  } cases[] = {
      {"printer file", OutDest::Printer, false, "/data/LPT1.PRN",
       setup + "M\xC3\xBCLLER \xC2\xBD\r\n\f\r\n"},
      {"printer taking code page 437", OutDest::Printer, true, "/data/LPT1.PRN",
       setup + "M\x81LLER \xAB\r\n\f\r\n"},
      {"disk file", OutDest::Disk, true, "/data/LABELS.TXT",
       "\x1b"
       "3\xC8\r\n\x1b"
       "2\r\nM\xC3\xBCLLER \xC2\xBD\r\n\f\r\n"},
  };
  // The printer's cp437 flag decides whether label text is sent as code page 437 bytes or as
  // UTF-8; the disk file is UTF-8 either way.
  for (const auto& c : cases) {
    // Each sink is emptied first, so each case compares only its own bytes.
    mem.put(c.path, "");
    ho.PRINTERS[0].cp437 = c.cp437;
    LabelOutput out(ui, st, c.dest, false);
    out.open();
    send_setup_strings(ui, st, out);
    out.line("M\x81LLER \xAB");
    out.line("\f");
    out.close();
    EXPECT_EQ(file(c.path), c.bytes) << c.what;
  }
}

TEST_F(OutputTest, DiskFileIsWrittenInBlocksNotLineByLine) {
  st.run.OUTFILE = "C:BIG.TXT";
  LabelOutput out(ui, st, OutDest::Disk, false);
  out.open();
  const std::string text(38, 'x');
  // 10000 lines of 38 characters plus CR LF make 400000 bytes; in blocks of 64 KiB that is about
  // seven writes, far below 20.
  for (int i = 0; i < 10000; ++i) out.line(text);
  out.close();
  EXPECT_EQ(file("/data/BIG.TXT").size(), 10000u * 40u);
  EXPECT_LT(writes_to("BIG.TXT"), 20);
}

TEST_F(OutputTest, DiskNotReadyAsksToCorrectAndWritesTheBlockAgain) {
  st.run.OUTFILE = "C:OUT.TXT";
  LabelOutput out(ui, st, OutDest::Disk, false);
  out.open();
  out.line("ONE");
  out.line("TWO");
  // One file operation fails with disk not ready; the queued space answers the retry question, and
  // the pending block is written again whole, so each line appears once.
  fs.fail_nth(1, ERR_DISK_NOT_READY);
  con.type(" ");  // pressed once the disk is back
  out.close();
  EXPECT_TRUE(con.keys.empty()) << "the retry question was not asked";
  EXPECT_EQ(file("/data/OUT.TXT"), "ONE\r\nTWO\r\n");
}

TEST_F(OutputTest, WriteFailureThenEscLeavesForTheMenu) {
  st.run.OUTFILE = "C:OUT.TXT";
  LabelOutput out(ui, st, OutDest::Disk, false);
  out.open();
  out.line("ONE");
  // Every write to OUT.TXT fails, so the Esc ends the retry with BackToMenu and row 25 is left
  // blank.
  fs.fail_matching(OP_WRITE, "OUT.TXT", ERR_DISK_NOT_READY);
  con.press(key::ESC);
  EXPECT_THROW(out.close(), BackToMenu);
  EXPECT_EQ(RTRIM(row(25)), "");
}

TEST_F(OutputTest, FullDiskEndsAtTheMenuWithItsMessage) {
  st.run.OUTFILE = "C:OUT.TXT";
  LabelOutput out(ui, st, OutDest::Disk, false);
  out.open();
  out.line("ONE");
  // With only 2 bytes free, the 5 bytes of "ONE" plus CR LF cannot be written, and the run ends at
  // the menu after one beep.
  mem.set_free_bytes(2);
  con.type(" ");
  EXPECT_THROW(out.close(), BackToMenu);
  EXPECT_EQ(beeps(), 1);
}

TEST_F(OutputTest, TheFileTakesItsPlaceOnlyAtCloseAndNothingElseIsLeft) {
  st.run.OUTFILE = "C:OUT.TXT";
  mem.put("/data/OUT.TXT", "earlier");
  // Whatever is left beside the target is removed when the next run opens, so after both runs only
  // OUT.TXT remains.
  mem.put("/data/OUT.TXT.tc-new-Crashed0000a", "left by a crash");
  {
    LabelOutput out(ui, st, OutDest::Disk, false);
    out.open();
    out.line("ONE");
    out.close();
  }
  EXPECT_EQ(file("/data/OUT.TXT"), "ONE\r\n");
  {
    LabelOutput out(ui, st, OutDest::Disk, false);
    out.open();
    out.line("TWO");
    // Never closed: the run was given up.
  }
  EXPECT_EQ(file("/data/OUT.TXT"), "ONE\r\n");
  ASSERT_EQ(mem.list("/data").size(), 1u);
}

TEST_F(OutputTest, NoOutputFileNameCreatesNothing) {
  // Empty, blank, drive-only and root names all make open throw BackToMenu without creating or
  // changing any file; the queued space is there for the message.
  for (const std::string name : {"", "   ", "C:", "C:\\"}) {
    st.run.OUTFILE = name;
    const auto files_before = mem.list("/data").size();
    con.type(" ");
    LabelOutput out(ui, st, OutDest::Disk, false);
    EXPECT_THROW(out.open(), BackToMenu) << name;
    EXPECT_EQ(mem.list("/data").size(), files_before) << name;
    EXPECT_TRUE(mem.is_dir("/data"));
  }
}

// Set-up strings show nothing on screen, the form feed is skipped and the 100-character line is
// cut at 79, while row 25 keeps its legend.
TEST_F(OutputTest, ScreenShowsEveryLineButTheFormFeedAndKeepsRow25) {
  print_at(ui, 25, 1, "KEY LEGEND", 7);
  LabelOutput out(ui, st, OutDest::Screen, true);
  out.open();
  send_setup_strings(ui, st, out);
  out.line("FIRST");
  out.line("\f");
  out.line(std::string(100, 'w'));
  out.close();
  EXPECT_TRUE(shows(22, 1, "FIRST"));
  EXPECT_EQ(con.screen().row_text(23), std::string(79, 'w') + " ");
  EXPECT_TRUE(shows(25, 1, "KEY LEGEND"));
  EXPECT_EQ(lpt1(), "");
}

TEST_F(OutputTest, ScreenScrollsOneRowPerLineWhetherShownAtOnceOrInSteps) {
  for (const int n : {1, 5, 22, 23, 24, 60}) {
    for (const int step : {1, 7, 1000}) {
      con.screen().fill(' ', 7);
      for (int r = 1; r <= 24; ++r) print_at(ui, r, 1, "OLD" + std::to_string(r), 7);
      LabelOutput out(ui, st, OutDest::Screen, true);
      out.open();
      for (int i = 1; i <= n; ++i) {
        out.line("LINE" + std::to_string(i));
        if (i % step == 0) out.show();
      }
      out.close();
      for (int r = 1; r <= 23; ++r) {
        // Row r keeps OLD(r+n) while r+n is at most 23, otherwise it holds LINE(n-(23-r)); for n=5
        // and r=20 that is LINE2, and row 23 holds LINE5.
        const std::string want =
            r + n <= 23 ? "OLD" + std::to_string(r + n) : "LINE" + std::to_string(n - (23 - r));
        EXPECT_EQ(RTRIM(row(r)), want) << n << " lines, shown every " << step << ", row " << r;
      }
      EXPECT_EQ(RTRIM(row(24)), "");
    }
  }
}

TEST_F(OutputTest, FailingPrinterSinkIsReported) {
  // The sink lies in a missing directory, so close reports "Printer not ready" with a beep;
  // ScriptExhausted follows because no key is queued to answer it.
  ho.PRINTERS[0].file = "/nowhere/LPT1.PRN";
  LabelOutput out(ui, st, OutDest::Printer, false);
  out.open();
  out.line("A");
  EXPECT_THROW(out.close(), ScriptExhausted);
  EXPECT_TRUE(on_row(25, "Printer not ready  Press any key"));
  EXPECT_EQ(beeps(), 1);
}

TEST_F(OutputTest, AbandonedRunDropsThePrinterJob) {
  {
    LabelOutput out(ui, st, OutDest::Printer, false);
    out.open();
    out.line("A");
  }
  // The first output is destroyed without close, and its destructor begins a fresh job, so A is
  // never sent and only B reaches LPT1.
  LabelOutput next(ui, st, OutDest::Printer, false);
  next.open();
  next.line("B");
  next.close();
  EXPECT_EQ(lpt1(), "B\r\n");
}

}  // namespace
}  // namespace tc
