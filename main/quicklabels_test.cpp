// Quick labels: the format language, the .QLB file, the printed bytes and the setup screen.
#include "main/quicklabels.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/header.h"
#include "main/open.h"
#include "main/test_harness.h"
#include "ui/key-roles.h"

namespace tc {
namespace {

// Database PEOPLE: NAME 12, CITY 10, ZIP 5, NOTE 8, PHONE 8, EXTRA 6, ten fields in all.
class QuickLabelTest : public TcMainTest {
 protected:
  // Sets up a ten-field database named PEOPLE with its header in the memory file system. The
  // colours set here are the ones the screen tests compare attributes against.
  QuickLabelTest() {
    set_default_key_roles(ho);
    ho.PUNCTUATION = ".-";
    ho.STATUSCOLOR = 0x1A;
    ho.FIELDLABELCOLOR = 0x1D;
    // Ten fields in all, so F1 to F10 parse and F50 is refused. G7 to G10 only make up the count.
    ft = make_field_table({{"NAME", TYPE_C, 12},
                           {"CITY", TYPE_C, 10},
                           {"ZIP", TYPE_C, 5},
                           {"NOTE", TYPE_C, 8},
                           {"PHONE", TYPE_C, 8},
                           {"EXTRA", TYPE_C, 6},
                           {"G7", TYPE_C, 1},
                           {"G8", TYPE_C, 1},
                           {"G9", TYPE_C, 1},
                           {"G10", TYPE_C, 1}});
    mem.put("/data/PEOPLE.HDR", format_header(ft));
    ho.DATAPATH = "C:";
    ho.DBNAME = "PEOPLE";
    // Derives the file names from DATAPATH and DBNAME, so it must come after both are set.
    rebuild_file_names(ho);
    ho.FT = ft;
    ho.DBOPEN = true;
  }

  // Record 7 in the buffer with these fields.
  void record(std::initializer_list<std::string> fields) {
    // Builds record 1 from the given texts in field order, each cut or padded to its field's
    // length. Fields not given stay blank.
    std::string r;
    int f = 1;
    for (const auto& t : fields) {
      std::string s = t;
      // f starts at 1 because FLEN is indexed from 1. resize also cuts text longer than the field.
      s.resize(static_cast<size_t>(ft.FLEN[static_cast<size_t>(f++)]), ' ');
      r += s;
    }
    // RECLEN - 1 bytes plus the "\r" after them make each record RECLEN bytes. The file holds this
    // record and then a second one that begins with a backslash.
    r.resize(static_cast<size_t>(ft.RECLEN - 1), ' ');
    mem.put("/data/PEOPLE.DTA",
            r + "\r\\" + std::string(static_cast<size_t>(ft.RECLEN - 2), ' ') + "\r");
    mem.put("/data/PEOPLE.IDX", "");
    open_data(ui, st);
    // The buffer holds record 1 while the cursor says 7. A printed record number (F0 or bare F)
    // therefore shows " 7", which is the cursor's number.
    st.dta->read_record(1);
    st.cursor.record = 7;
  }

  // Prints with the keys queued; false when the script ran out.
  bool print(const std::vector<std::string>& formats) {
    // ScriptExhausted means printing waited for a key the script no longer had, and that is
    // reported as false.
    ho.QUICKLABELS = formats;
    try {
      print_quick_label(ui, st);
    } catch (const ScriptExhausted&) {
      return false;
    }
    return true;
  }
  std::string lpt(int n) {
    // A missing sink file reads as "", the same as an empty one.
    const std::string p = "/data/LPT" + std::to_string(n) + ".PRN";
    return mem.exists(p) ? mem.get(p) : "";
  }
  // A refusal is exactly one beep with nothing written to LPT1.
  bool refused() { return beeps() == 1 && lpt(1).empty(); }

  FIELDTABLE ft;
};

TEST_F(QuickLabelTest, ParsesThePartsOfTheLanguage) {
  QuickLabel ql;
  // Trace: com1:9600 gives port 3 with the device upper-cased, and T10 gives a margin of 10. F1
  // gives 1, "to" becomes literal 1 (601), S5 gives 405, W3 gives 703, CR gives 1001, CR3 gives
  // 1003 and bare F gives 0.
  ASSERT_EQ(parse_quick_label("com1:9600 T10 F1 \"to\" S5 W3 CR CR3 F", 10, ql), -1);
  EXPECT_EQ(ql.QLPORT, 3);
  EXPECT_EQ(ql.QLDEVICE, "COM1:9600");
  EXPECT_EQ(ql.QLMARGIN, 10);
  EXPECT_EQ(ql.QLCODES, (std::vector<int>{1, 601, 405, 703, 1001, 1003, 0}));
  EXPECT_EQ(ql.QLTEXTS[1], "to");
  // Lower case is accepted. lpt3 is port 2 because ports count from 0, and cr2 gives 1002.
  ASSERT_EQ(parse_quick_label("lpt3 f2 cr2", 10, ql), -1);
  EXPECT_EQ(ql.QLPORT, 2);
  EXPECT_EQ(ql.QLCODES, (std::vector<int>{2, 1002}));
}

TEST_F(QuickLabelTest, RefusedFormatsStopWhereReadingStopped) {
  struct Case {
    const char* text;
    int at;
  } cases[] = {
      {"F1F2", 3},           // the F of F2 is the separator after F1
      {"F1 F50", 3},         // beyond the ten fields
      {"F1 \"occupant", 3},  // no closing quote
      {"F1 CR10", 3},        // ten empty lines have no code
      {"F1 S-1", 3},        {"LPT2 X", 5}, {"F1 CR X", 6},
  };
  // Each offset is 0-based and marks where reading stopped. In "LPT2 X" and "F1 CR X" that is the
  // X, at 5 and 6.
  for (const auto& c : cases) {
    QuickLabel ql;
    EXPECT_EQ(parse_quick_label(c.text, 10, ql), c.at) << c.text;
  }
  std::string many;
  // Twenty-one 4-byte quoted texts. The 21st starts at 20 * 4 = 80 and exceeds QLLITERALS.
  // Dropping the first leaves exactly 20, which parses.
  for (int i = 0; i < 21; ++i) many += "\"x\" ";
  QuickLabel ql;
  EXPECT_EQ(parse_quick_label(many, 10, ql), 80);
  EXPECT_EQ(parse_quick_label(many.substr(4), 10, ql), -1);
}

TEST_F(QuickLabelTest, Lpt2PrintsTwoLinesThere) {
  record({"SMITH", "BOSTON"});
  ASSERT_TRUE(print({"LPT2 F1 CR F2 CR"}));
  // LPT2 output lands in LPT2.PRN only, with each line ended by CR LF.
  EXPECT_EQ(lpt(2), "SMITH\r\nBOSTON\r\n");
  EXPECT_EQ(lpt(1), "");
}

TEST_F(QuickLabelTest, AFormatWithoutLineEndGetsOne) {
  record({"SMITH", "BOSTON"});
  // A format that does not end with CR still ends its last line.
  ASSERT_TRUE(print({"F1 CR F2"}));
  EXPECT_EQ(lpt(1), "SMITH\r\nBOSTON\r\n");
}

TEST_F(QuickLabelTest, LastTextHoldingCrStillEndsItsLine) {
  record({"SMITH"});
  // CR inside quotes is text, not a line end. The space between the field and the text separates
  // the two items.
  ASSERT_TRUE(print({"F1 \"ACR\""}));
  EXPECT_EQ(lpt(1), "SMITH ACR\r\n");
}

TEST_F(QuickLabelTest, PrinterAddingItsOwnLineFeedGetsCrAlone) {
  record({"SMITH", "BOSTON"});
  // With PRNAUTOLF the printer feeds lines itself, so each line ends with CR alone.
  ho.PRNAUTOLF = true;
  ASSERT_TRUE(print({"F1 CR F2 CR"}));
  EXPECT_EQ(lpt(1), "SMITH\rBOSTON\r");
}

TEST_F(QuickLabelTest, TheOnScreenExample) {
  record({"SMITH", "BOSTON", "02134", "NOTE", "555-1234", "EXTRA"});
  // T10 puts ten blanks before every line. CR3 ends the last line and adds two empty lines, three
  // line ends in all.
  ASSERT_TRUE(print({"T10 F1 F2 CR S10 \"or occupant\" CR F3 CR F4 F5 S5 F6 CR3"}));
  const std::string m(10, ' ');
  EXPECT_EQ(lpt(1), m + "SMITH BOSTON\r\n" + m + "          or occupant\r\n" + m + "02134\r\n" + m +
                        "NOTE 555-1234      EXTRA \r\n\r\n\r\n");
}

TEST_F(QuickLabelTest, EmptyFieldLineMovesToTheBottom) {
  record({"SMITH", "", "02134"});
  // A line whose only field is blank is not printed, and its line end goes after the last line:
  // "SMITH", "02134", then an empty line.
  ASSERT_TRUE(print({"F1 CR F2 CR F3 CR"}));
  EXPECT_EQ(lpt(1), "SMITH\r\n02134\r\n\r\n");
}

TEST_F(QuickLabelTest, CrAfterALineEndKeepsTheEmptyLine) {
  record({"SMITH", "BOSTON"});
  // An empty line made by CR CR is kept in place, unlike the blank-field line above.
  ASSERT_TRUE(print({"F1 CR CR F2"}));
  EXPECT_EQ(lpt(1), "SMITH\r\n\r\nBOSTON\r\n");
}

TEST_F(QuickLabelTest, RecordNumberByF0AndBareF) {
  record({"SMITH"});
  for (const char* f : {"F0", "F", "F CR F1"}) {
    // Output is appended to LPT1.PRN, so it is emptied before each run.
    mem.put("/data/LPT1.PRN", "");
    ASSERT_TRUE(print({f}));
    EXPECT_EQ(lpt(1).substr(0, 4), " 7\r\n") << f;
  }
}

TEST_F(QuickLabelTest, TildeSwapsTheNameParts) {
  record({"SMITH~JOHN"});
  ASSERT_TRUE(print({"F1"}));
  // The part after the tilde prints first: "SMITH~JOHN" becomes "JOHN SMITH".
  EXPECT_EQ(lpt(1), "JOHN SMITH\r\n");
}

TEST_F(QuickLabelTest, RefusedFormatsPrintNothing) {
  record({"SMITH"});
  for (const char* f : {"F1F2", "F50", "F1 \"occupant"}) {
    con.tones.clear();
    // The space answers the refusal message so that print returns. No LPT1.PRN may be created at
    // all.
    con.type(" ");
    ASSERT_TRUE(print({f}));
    EXPECT_TRUE(refused()) << f;
    EXPECT_FALSE(has_file("/data/LPT1.PRN"));
  }
}

TEST_F(QuickLabelTest, RefusalMessageOnRowTwentyFive) {
  record({"SMITH"});
  ho.QUICKLABELS = {"F1F2"};
  // Without a key the message stays up and the script runs out. The message is centred for its 42
  // characters and drawn in VALUECOLOR.
  EXPECT_THROW(print_quick_label(ui, st), ScriptExhausted);
  EXPECT_TRUE(on_row(25, "Error in Quick Label String  Press any key"));
  EXPECT_EQ(attr(25, centre_col(42)), ho.VALUECOLOR);
}

TEST_F(QuickLabelTest, WaitRunsOnTheClock) {
  record({"SMITH", "BOSTON"});
  // idle_limit lets the console clock run while waiting, so W5 advances it.
  con.idle_limit = 600;
  const DateTime before = con.clk.t;
  ASSERT_TRUE(print({"F1 W5 CR"}));
  const DateTime after = con.clk.t;
  const int secs = (after.minute * 60 + after.second) - (before.minute * 60 + before.second);
  // Five seconds of W5, then the two the notice stands without a key.
  EXPECT_GE(secs, 7);
  EXPECT_LE(secs, 8);
  EXPECT_EQ(lpt(1), "SMITH\r\n");
}

TEST_F(QuickLabelTest, WaitEndsWhenTheClockPassesMidnight) {
  record({"SMITH"});
  con.idle_limit = 600;
  // W99 starting at 23:59:58 ends at 00:00, not 99 seconds later, because the wait stops once the
  // clock passes midnight.
  con.clk.t = DateTime{2026, 12, 12, 23, 59, 58, 0};
  ASSERT_TRUE(print({"W99 F1"}));
  EXPECT_EQ(con.clk.t.hour, 0);
  EXPECT_EQ(con.clk.t.minute, 0);
  EXPECT_EQ(lpt(1), "SMITH\r\n");
}

TEST_F(QuickLabelTest, NoFormatsBeepsAndSaysSo) {
  record({"SMITH"});
  con.type(" ");
  // With no formats there is one beep, then a message that waits for a key (the space here).
  ASSERT_TRUE(print({}));
  EXPECT_EQ(beeps(), 1);
  EXPECT_FALSE(has_file("/data/LPT1.PRN"));
  ho.QUICKLABELS.clear();
  // No key is queued this time, so the message is caught still showing.
  EXPECT_THROW(print_quick_label(ui, st), ScriptExhausted);
  EXPECT_TRUE(on_row(25, "No Quick Labels defined for this file"));
}

TEST_F(QuickLabelTest, SeveralFormatsAskWhichOne) {
  record({"SMITH", "BOSTON"});
  // "x" is not a digit and "3" is outside 1 to 2, giving two beeps; then the script runs out at
  // the prompt.
  con.type("x3");
  ASSERT_FALSE(print({"F1", "F2"}));
  EXPECT_EQ(beeps(), 2);
  EXPECT_TRUE(on_row(25, "Quick Label # (1 to 2)? "));
  con.type("2");
  ASSERT_TRUE(print({"F1", "F2"}));
  EXPECT_EQ(lpt(1), "BOSTON\r\n");
  // Esc at the prompt prints nothing, so LPT1 still holds the earlier label.
  con.press(key::ESC);
  ASSERT_TRUE(print({"F1", "F2"}));
  EXPECT_EQ(lpt(1), "BOSTON\r\n");
}

TEST_F(QuickLabelTest, SerialDeviceGetsLinesWithCrLf) {
  record({"SMITH", "BOSTON"});
  // COM1 is mapped to /dev/ttyS0. Lines reach the serial device with CR LF even though PRNAUTOLF
  // is set.
  ho.SERIALDEVICES = {"COM1=/dev/ttyS0"};
  mem.put("/dev/ttyS0", "");
  ho.PRNAUTOLF = true;
  ASSERT_TRUE(print({"com1:9600,n,8,1 F1 CR F2"}));
  EXPECT_EQ(mem.get("/dev/ttyS0"), "SMITH\r\nBOSTON\r\n");
}

TEST_F(QuickLabelTest, SerialWordWithoutDeviceCannotOpen) {
  record({"SMITH"});
  ho.SERIALDEVICES = {"COM1=/dev/ttyS0"};
  mem.put("/dev/ttyS0", "");
  con.type(" ");
  // COM2 has no mapping. The space answers "Error opening COM port" and nothing is written.
  ASSERT_TRUE(print({"COM2 F1"}));
  EXPECT_EQ(mem.get("/dev/ttyS0"), "");
  ASSERT_FALSE(print({"COM2 F1"}));
  EXPECT_TRUE(on_row(24, "Error opening COM port"));
}

TEST_F(QuickLabelTest, SerialFaultGivesUpTheLineOrLeavesOnEsc) {
  record({"SMITH", "BOSTON"});
  ho.SERIALDEVICES = {"COM1=/dev/ttyS0"};
  mem.put("/dev/ttyS0", "");
  // Every append to the serial device fails. Each space answers "Printer not ready" for one line,
  // so two spaces cover F1 and F2.
  fs.fail_matching(OP_APPEND, "ttyS0", ERR_DEVICE_IO);
  con.type("  ");
  ASSERT_TRUE(print({"COM1 F1 CR F2"}));
  EXPECT_EQ(mem.get("/dev/ttyS0"), "");
  ASSERT_FALSE(print({"COM1 F1 CR F2"}));
  EXPECT_TRUE(on_row(24, "Printer not ready"));
  // Esc at "Printer not ready" leaves by ResumeAt for the main menu instead of returning.
  con.press(key::ESC);
  try {
    print_quick_label(ui, st);
    ADD_FAILURE() << "Esc should leave for the main menu";
  } catch (const ResumeAt& r) {
    EXPECT_EQ(r.where, Resume::MainMenu);
  }
}

TEST_F(QuickLabelTest, PrinterSinkThatFailsIsReported) {
  record({"SMITH"});
  // A sink file that cannot be opened gives the same "Printer not ready" message.
  fs.fail_matching(OP_OPEN, "LPT1.PRN", ERR_PERMISSION);
  EXPECT_FALSE(print({"F1"}));
  EXPECT_TRUE(on_row(24, "Printer not ready"));
}

// Said on row 24 while the user goes on: the notice stands until the next key, which it keeps.
TEST_F(QuickLabelTest, SaysWhereTheLabelWentWithoutTakingTheNextKey) {
  record({"SMITH"});
  ho.SERIALDEVICES = {"COM1=/dev/ttyS0"};
  mem.put("/dev/ttyS0", "");
  // LPT2 writes to a named file and LPT3 to the input of a command. The notice names the port and
  // then that file or command, with LPT1 defaulting to LPT1.PRN.
  ho.PRINTERS[1].file = "/spool/lpt2.prn";
  mem.mkdirs("/spool");
  ho.PRINTERS[2].argv = {"cat"};
  const struct {
    const char* format;
    std::string notice;
  } cases[] = {
      {"F1", "Printed to LPT1 (LPT1.PRN)"},
      {"LPT2 F1", "Printed to LPT2 (/spool/lpt2.prn)"},
      {"LPT3 F1", "Printed to LPT3 (cat)"},
      {"com1:9600 F1", "Printed to COM1 (/dev/ttyS0)"},
  };
  for (const auto& c : cases) {
    // With no idle time allowed, the notice waits for a key and the script runs out, so print
    // returns false.
    con.idle_limit = 0;  // the script runs out while the notice stands
    EXPECT_FALSE(print({c.format})) << c.format;
    const int col = centre_col(static_cast<int>(c.notice.size()));
    EXPECT_TRUE(shows(24, col, c.notice)) << c.format << ": " << row(24);
    EXPECT_EQ(attr(24, col), ho.VALUECOLOR) << c.format;

    // A key ends the notice and row 24 is put back as it was. The key stays in typeahead for
    // whatever runs next.
    con.idle_limit = 5;
    print_at(ui, 24, 1, "row below", ho.LABELCOLOR);
    con.type("x");
    EXPECT_TRUE(print({c.format})) << c.format;
    EXPECT_TRUE(shows(24, 1, "row below")) << c.format;
    EXPECT_EQ(ui.kb.typeahead.size(), 1u) << c.format;
    ui.kb.typeahead.clear();
  }
  // Only the two F1 runs write to LPT1, one in each pass of the loop.
  EXPECT_EQ(lpt(1), "SMITH\r\nSMITH\r\n");
}

TEST_F(QuickLabelTest, NoNoticeWhenTheLabelDidNotGoOut) {
  record({"SMITH"});
  // A sink command that exits with failure counts as "Printer not ready", and no "Printed to"
  // notice follows.
  ho.PRINTERS[0].argv = {"false"};
  con.type(" ");       // answers "Printer not ready"
  con.idle_limit = 0;  // a notice would wait, and find the script used up
  EXPECT_TRUE(print({"F1"}));
  EXPECT_FALSE(on_row(24, "Printed to")) << row(24);
}

// Letters above 127 reach a file as UTF-8, or as code page 437 bytes when the sink is set so.
TEST_F(QuickLabelTest, LabelTextInTheSinksCharacterSet) {
  // The record holds bytes above 127. The default sink gets them as UTF-8; a sink marked cp437
  // gets the same bytes unchanged.
  record({"M\x81LLER", "\x90VIAN"});
  const struct {
    bool cp437;
    std::string bytes;
  } cases[] = {
      {false, "M\xC3\xBCLLER\r\n\xC3\x89VIAN\r\n"},
      {true, "M\x81LLER\r\n\x90VIAN\r\n"},
  };
  for (const auto& c : cases) {
    mem.put("/data/LPT1.PRN", "");
    ho.PRINTERS[0].cp437 = c.cp437;
    ASSERT_TRUE(print({"F1 CR F2"}));
    EXPECT_EQ(lpt(1), c.bytes) << c.cp437;
  }
}

TEST_F(QuickLabelTest, FileReaderKeepsNineLinesAndMarksBadOnes) {
  bool bad = false;
  // CR LF endings are removed, an empty line is kept as an empty format, and a last line without
  // an end still counts.
  EXPECT_EQ(parse_quick_label_file("F1 CR\r\n\r\nF2", 10, bad),
            (std::vector<std::string>{"F1 CR", "", "F2"}));
  EXPECT_FALSE(bad);
  // F99 is beyond the ten fields: the line is kept but marks bad.
  EXPECT_EQ(parse_quick_label_file("F1\nF99\nF2\n", 10, bad),
            (std::vector<std::string>{"F1", "F99", "F2"}));
  EXPECT_TRUE(bad);
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "F1\r\n";
  // Ten lines keep nine, and the tenth marks bad.
  EXPECT_EQ(parse_quick_label_file(ten, 10, bad).size(), 9u);
  EXPECT_TRUE(bad);
  // A 600-byte line is kept cut to QLTEXTMAX (500) and marks bad.
  const auto longline = parse_quick_label_file(std::string(600, ' '), 10, bad);
  EXPECT_TRUE(bad);
  EXPECT_EQ(longline.at(0).size(), 500u);
  EXPECT_TRUE(parse_quick_label_file("", 10, bad).empty());
}

TEST_F(QuickLabelTest, LoadingABadFileSaysSoAndWaits) {
  // Bad lines are kept. The message on row 20 waits for a key and consumes the space.
  mem.put("/data/PEOPLE.QLB", "F1 CR\r\nF50\r\n");
  con.type(" ");
  load_quick_labels(ui, st);
  EXPECT_EQ(ho.QUICKLABELS, (std::vector<std::string>{"F1 CR", "F50"}));
  EXPECT_TRUE(shows(20, 12, "Error(s) found in one or more Quick Labels  Press any key"));
  EXPECT_EQ(attr(20, 12), ho.LABELCOLOR);
  EXPECT_TRUE(con.keys.empty());
}

TEST_F(QuickLabelTest, LoadingAMissingOrUnreadableFileGivesNone) {
  // A missing file clears formats left over from another database.
  ho.QUICKLABELS = {"other database"};
  load_quick_labels(ui, st);
  EXPECT_TRUE(ho.QUICKLABELS.empty());
  mem.put("/data/PEOPLE.QLB", "F1\r\n");
  // A failed read also leaves no formats. Once the fault is cleared, the same file loads.
  fs.fail_matching(OP_READ, "PEOPLE.QLB", ERR_PERMISSION);
  load_quick_labels(ui, st);
  EXPECT_TRUE(ho.QUICKLABELS.empty());
  fs.clear();
  load_quick_labels(ui, st);
  EXPECT_EQ(ho.QUICKLABELS, (std::vector<std::string>{"F1"}));
}

// The setup screen, called directly.
class QuickLabelSetupTest : public QuickLabelTest {
 protected:
  bool setup() {
    try {
      quick_label_setup(ui, st);
    } catch (const ScriptExhausted&) {
      return false;
    }
    return true;
  }
  // "-" means no .QLB file, which differs from an empty one.
  std::string qlb() { return mem.exists("/data/PEOPLE.QLB") ? mem.get("/data/PEOPLE.QLB") : "-"; }
};

TEST_F(QuickLabelSetupTest, ScreenShowsFormatsAndTheExample) {
  // The prompt offers one slot past the last format (1 to 3). Each format is shown cut to 40
  // characters.
  ho.QUICKLABELS = {"LPT2 F1 CR F2 CR", std::string(60, 'x')};
  EXPECT_FALSE(setup());
  EXPECT_TRUE(shows(1, 31, "Quick Label Setup"));
  EXPECT_TRUE(shows(5, 33, "Format to edit (1 to 3)?  or <F10> Save"));
  EXPECT_TRUE(shows(7, 32, " 1 LPT2 F1 CR F2 CR"));
  EXPECT_TRUE(shows(8, 32, " 2 " + std::string(40, 'x') + " "));
  EXPECT_TRUE(shows(9, 32, " 3 "));
  EXPECT_TRUE(
      shows(24, 6, "T = tab  F = field  S = space  CR = carriage return  \"Text in quotes\""));
  EXPECT_TRUE(shows(25, 8, "Example:  T10 F1 F2 CR S10 \"or occupant\" CR F3 CR F4 F5 S5 F6 CR3"));
  EXPECT_TRUE(on_row(7, "NAME"));  // the field list
  EXPECT_EQ(attr(7, 33), ho.MENUCOLOR);
  EXPECT_EQ(con.screen().cursor, (Pos{5, 74}));
}

TEST_F(QuickLabelSetupTest, NewFormatSavedOnEnter) {
  // "1" picks slot 1, the first Enter accepts the format, and the second Enter at the prompt saves
  // and leaves. Each line is written with CR LF.
  con.type("1F1 CR F2\r\r");
  ASSERT_TRUE(setup());
  EXPECT_EQ(ho.QUICKLABELS, (std::vector<std::string>{"F1 CR F2"}));
  EXPECT_EQ(qlb(), "F1 CR F2\r\n");
}

TEST_F(QuickLabelSetupTest, F10SavesAndEscDoesNot) {
  ho.QUICKLABELS = {"F1", "F2"};
  con.type("2");
  // CTRL_END is typed before the new text, which leaves "F3 CR" as the whole of format 2.
  con.press(key::CTRL_END);
  con.type("F3 CR\r");
  // Esc leaves without writing the file, though the list in memory already holds the edit.
  con.press(key::ESC);
  ASSERT_TRUE(setup());
  EXPECT_EQ(ho.QUICKLABELS, (std::vector<std::string>{"F1", "F3 CR"}));
  EXPECT_EQ(qlb(), "-");
  con.press(key::F10);
  ASSERT_TRUE(setup());
  EXPECT_EQ(qlb(), "F1\r\nF3 CR\r\n");
}

TEST_F(QuickLabelSetupTest, RefusedFormatReopensAtTheError) {
  // The refused format beeps and is still stored as typed.
  con.type("1F1F2\r");
  EXPECT_FALSE(setup());
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(ho.QUICKLABELS, (std::vector<std::string>{"F1F2"}));
  // After the key, the editor reopens with the cursor at the stopping offset 3, column 2 + 3 on
  // row 22.
  con.type("1F1F2\r ");
  EXPECT_FALSE(setup());
  EXPECT_EQ(con.screen().cursor, (Pos{22, 2 + 3}));
  EXPECT_TRUE(shows(25, 8, "Example:"));
}

TEST_F(QuickLabelSetupTest, EmptiedLastFormatDisappearsAndEscOnNewCountsIt) {
  ho.QUICKLABELS = {"F1", "F2"};
  con.type("2");
  // CTRL_HOME before Enter leaves slot 2 empty, and an emptied last format is removed.
  con.press(key::CTRL_HOME);
  con.type("\r");
  con.press(key::ESC);
  ASSERT_TRUE(setup());
  EXPECT_EQ(ho.QUICKLABELS, (std::vector<std::string>{"F1"}));
  con.type("2");
  // Esc in the editor of a new slot still adds it as an empty format; the second Esc leaves the
  // screen.
  con.press(key::ESC);
  con.press(key::ESC);
  ASSERT_TRUE(setup());
  EXPECT_EQ(ho.QUICKLABELS, (std::vector<std::string>{"F1", ""}));
}

TEST_F(QuickLabelSetupTest, OtherKeysBeep) {
  ho.QUICKLABELS = {"F1"};
  // "5" lies outside 1 to 2 and beeps; Esc then leaves.
  con.type("5");
  con.press(key::ESC);
  ASSERT_TRUE(setup());
  EXPECT_EQ(beeps(), 1);
}

TEST_F(QuickLabelSetupTest, ReachedFromTheMaintenanceMenu) {
  // "7" then "2" reach the setup screen from the main menu.
  con.type("72");
  run();
  EXPECT_TRUE(shows(1, 31, "Quick Label Setup"));
}

TEST_F(QuickLabelTest, QuickLabelKeyOnTheRecordScreen) {
  mem.put("/data/PEOPLE.DTA", "");
  mem.put("/data/PEOPLE.IDX", "");
  ho.QUICKLABELS = {"F1 CR"};
  // The record typed on the record screen is printed without a beep, even though the data file is
  // empty.
  con.type("2SMITH");
  con.press(ho.KEY_QUICKLABEL);
  run();
  EXPECT_EQ(lpt(1), "SMITH\r\n");
  EXPECT_EQ(beeps(), 0);
}

TEST_F(QuickLabelTest, LInTheBrowsePrintsTheRecordShown) {
  record({"SMITH", "BOSTON"});
  st.dta->close_data_file();
  st.dta.reset();
  // The index holds one entry, a blank key pointing at record 1.
  mem.put("/data/PEOPLE.IDX",
          build_key(ft, std::string(ft.RECLEN - 1, ' ')) + encode_pointer(1, SMALLPTRSIZE));
  ho.QUICKLABELS = {"F2 CR F0"};
  con.type("31");
  con.press(key::CTRL_END);
  con.type("1\rL");
  run();
  // F0 prints " 1", the record the browse shows.
  EXPECT_EQ(lpt(1), "BOSTON\r\n 1\r\n");
}

}  // namespace
}  // namespace tc
