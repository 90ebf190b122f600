// Print database format: the listing as LPT1 receives it, the screen and its keys, failing sinks.
#include "main/printformat.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "common/errors.h"
#include "main/errtrap.h"
#include "main/test_harness.h"

namespace tc {
namespace {

// The example database: NAME C 20 indexed on 2, PRICE N 8 with 2 decimals.
const std::string kExampleHeader =
    "TALLYCRAFTER 4.0\r\n2,2\r\n2,0,0,0,0,0\r\n"
    "NAME        \r\n3,1\r\n20,2,1,0\r\n\r\n"
    "PRICE       \r\n4,1\r\n8,0,5,2\r\n\r\n";

// Each line gets `end` after it, so the result also ends with a terminator. The default "\r\n" is
// what send_printer_line sends with PRNAUTOLF off; "\r" is what it sends with PRNAUTOLF on.
std::string joined(std::initializer_list<std::string> lines, const std::string& end = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

// Column trace for row 1: nine blanks plus number(1) " 1" put the digit in column 11, and padding
// to 14 puts the name in column 15. The type goes in column 29, and five blanks plus " 20" put
// "20" in columns 36-37. The field total is RECLEN - 1 = 28 = 20 + 8.
const std::string kExampleListing = joined({
    "                                   C:\\EXAMPLE.DTA",
    "",
    "           #  Field name   type  length  decimals  index",
    "          --- ------------  -     ---       -       --",
    "          1   NAME          C      20       0       2",
    "          2   PRICE         N      8        2       0",
    "                                  ---",
    "           Total field lengths    28",
    "           Overhead per record      1",
    "                                  ---",
    "           Total record length    29",
});

// With no fields the loop adds nothing, so only the header, the rules and the totals remain;
// RECLEN 1 is the one byte of record overhead.
const std::initializer_list<std::string> kNoFieldLines = {
    "                                   C:\\EMPTY.DTA",
    "",
    "           #  Field name   type  length  decimals  index",
    "          --- ------------  -     ---       -       --",
    "                                  ---",
    "           Total field lengths    0",
    "           Overhead per record      1",
    "                                  ---",
    "           Total record length    1",
};

constexpr char kSink[] = "/data/LPT1.PRN";  // LPT1's default file sink for C:\ on /data
// A key that starts the printing, and one for the message that says where it went.
constexpr char kPrintAndAnswer[] = "  ";

// The table has the same two fields as kExampleHeader, so the direct screen tests and the menu
// tests expect one listing.
class PrintFormatTest : public TcMainTest {
 protected:
  PrintFormatTest() {
    ho.DATAPATH = "C:\\";
    ho.DBNAME = "EXAMPLE";
    rebuild_file_names(ho);
    ho.FT = make_field_table({{"NAME", TYPE_C, 20, 2}, {"PRICE", TYPE_N, 8, 0, 2}});
  }

  // The screen run directly with `keys`; false when it left for the main menu.
  bool print(const std::string& keys) {
    // The keys are queued before the call, and the screen reads them as it waits.
    con.type(keys);
    try {
      print_database_format(ui, st);
    } catch (const ResumeAt& r) {
      EXPECT_EQ(r.where, Resume::MainMenu);
      return false;
    }
    return true;
  }
  // An empty string when the sink file was never created, so comparing with "" covers both no file
  // and an empty file.
  std::string printed() { return has_file(kSink) ? mem.get(kSink) : std::string{}; }
};

TEST_F(PrintFormatTest, ExampleDatabaseListing) {
  ASSERT_TRUE(print(kPrintAndAnswer));
  EXPECT_EQ(printed(), kExampleListing);
}

// The columns are 1-based. at + 1 skips the matched '\n' and col - 1 turns the column into an
// offset; for example "20" on row 1 starts at offset 35.
TEST_F(PrintFormatTest, ExampleListingColumns) {
  ASSERT_TRUE(print(kPrintAndAnswer));
  const std::string out = printed();
  struct Case {
    std::string line;  // start of the line from column 1
    int col;
    std::string text;
  } cases[] = {
      {"          1", 11, "1"},         {"          1", 15, "NAME        "},
      {"          1", 29, "C"},         {"          1", 36, "20"},
      {"          1", 45, "0"},         {"          1", 53, "2"},
      {"          2", 36, "8"},         {"          2", 45, "2"},
      {"           Total f", 35, "28"}, {"           Total r", 35, "29"},
  };
  for (const Case& c : cases) {
    // The search includes the newline, so a line matches only at its start; none of the searched
    // lines is the first line of the output.
    const size_t at = out.find("\n" + c.line);
    ASSERT_NE(at, std::string::npos) << c.line;
    EXPECT_EQ(out.substr(at + 1 + static_cast<size_t>(c.col - 1), c.text.size()), c.text)
        << c.line << " col " << c.col;
  }
}

TEST_F(PrintFormatTest, NoFields) {
  ho.DBNAME = "EMPTY";
  ho.FT = make_field_table({});
  ASSERT_TRUE(print(kPrintAndAnswer));
  EXPECT_EQ(printed(), joined(kNoFieldLines));
}

// Every line, the blank one included, ends in a carriage return alone.
TEST_F(PrintFormatTest, PrinterThatFeedsItsOwnLinesGetsCarriageReturnsAlone) {
  ho.PRNAUTOLF = true;
  ho.DBNAME = "EMPTY";
  ho.FT = make_field_table({});
  ASSERT_TRUE(print(kPrintAndAnswer));
  EXPECT_EQ(printed(), joined(kNoFieldLines, "\r"));
}

// Only TYPE_T and TYPE_F fields get their FMASK on the following line, indented 14 blanks. The D
// and U masks are set but must not appear. The total is 30 + 8 + 13 + 10 = 61.
TEST_F(PrintFormatTest, FormulasOnlyUnderTextFormulaAndFormulaFields) {
  ho.FT = make_field_table({{"TITLE", TYPE_T, 30, 0, 0, "NAME + \", \" + CITY"},
                            {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
                            {"PHONE", TYPE_U, 13, 0, 0, "(###)###-####"},
                            {"TOTAL", TYPE_F, 10, 0, 2, "PRICE TIMES 1.5"}});
  ASSERT_TRUE(print(kPrintAndAnswer));
  const std::string out = printed();
  const std::string fields = joined({
      "          1   TITLE         T      30       0       0",
      "              NAME + \", \" + CITY",
      "          2   BORN          D      8        0       0",
      "          3   PHONE         U      13       0       0",
      "          4   TOTAL         F      10       2       0",
      "              PRICE TIMES 1.5",
      "                                  ---",
      "           Total field lengths    61",
  });
  // Anchoring between the end of the header rule and "Overhead" checks that the field lines are
  // consecutive and nothing is printed between them.
  EXPECT_NE(out.find("--\r\n" + fields + "           Overhead"), std::string::npos) << out;
}

// A full table of FIELDMAX fields. Nine blanks plus " 120" reach column 13, so padding to 14 adds
// one blank and the name still starts in column 15. RECLEN is 119 × 1 + 250 + 1 overhead = 370.
TEST_F(PrintFormatTest, ThreeDigitValuesKeepTheColumns) {
  ho.FT = make_field_table({});
  for (int i = 1; i <= FIELDMAX; ++i) {
    // Trailing blanks are added and then cut, so each name is exactly 12 characters, like a stored
    // name.
    ho.FT.FNAME[i] = "F" + std::to_string(i) + std::string(12, ' ');
    ho.FT.FNAME[i].resize(12);
    ho.FT.FTYPE[i] = TYPE_C;
    ho.FT.FLEN[i] = i == FIELDMAX ? 250 : 1;
    ho.FT.FIDXLEN[i] = i == FIELDMAX ? 250 : 0;
  }
  ho.FT.NFIELDS = FIELDMAX;
  derive_field_values(ho.FT);
  ASSERT_TRUE(print(kPrintAndAnswer));
  const std::string out = printed();
  EXPECT_NE(out.find("\r\n          120 F120          C      250      0       250\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("\r\n           Total record length    370\r\n"), std::string::npos);
}

// With no keys and idle_limit 1, the wait for the key throws ScriptExhausted, which leaves the
// question on screen to inspect and nothing printed.
TEST_F(PrintFormatTest, ScreenAsksForThePrinter) {
  con.idle_limit = 1;
  EXPECT_THROW(print(""), ScriptExhausted);
  EXPECT_TRUE(shows(8, 30, "Print Database Format"));
  EXPECT_TRUE(shows(10, 22, "When printer is ready  Press any key"));
  EXPECT_EQ(attr(8, 30), ho.VALUECOLOR);
  EXPECT_EQ(attr(10, 22), ho.VALUECOLOR);
  EXPECT_EQ(printed(), "");
}

// The failing sink would report an error if it ran; Esc returns before begin_print_job, so no job,
// no file and no message.
TEST_F(PrintFormatTest, EscPrintsNothing) {
  ho.PRINTERS[0].argv = {"false"};  // a sink that would fail if it ran
  con.press(key::ESC);
  ASSERT_TRUE(print(""));
  EXPECT_FALSE(has_file(kSink));
  EXPECT_EQ(ui.print_jobs[0], "");
  EXPECT_FALSE(on_row(24, "Printer not ready"));
}

// One key starts printing and the next answers the notice. Each run appends exactly one listing to
// whatever the sink file already held, and the job buffer is empty afterwards.
TEST_F(PrintFormatTest, EachRunIsOneJobAppendedToTheSink) {
  mem.put(kSink, "before\r\n");
  ASSERT_TRUE(print(kPrintAndAnswer));
  ASSERT_TRUE(print("xy"));
  EXPECT_EQ(printed(), "before\r\n" + kExampleListing + kExampleListing);
  EXPECT_EQ(ui.print_jobs[0], "");
}

// A printer on the desk shows that the listing came out; a file or a spooler must be named.
TEST_F(PrintFormatTest, SaysWhereTheListingWent) {
  // The message is limited to 79 minus the length of MSGSUFFIX. The long path is cut to "..." and
  // its last 43 characters so the line still fits, and the line is centred on row 24.
  mem.mkdirs("/spool");
  const std::string far = "/spool/" + std::string(60, 'd') + "/lpt1.prn";
  mem.mkdirs(far.substr(0, far.rfind('/')));
  const struct {
    PrinterSink sink;
    std::string message;
  } cases[] = {
      {{}, "Printed to LPT1 (LPT1.PRN)"},
      {{"/spool/lpt1.prn", {}, false}, "Printed to LPT1 (/spool/lpt1.prn)"},
      {{"", {"cat", "-u"}, true}, "Printed to LPT1 (cat -u)"},
      {{far, {}, false}, "Printed to LPT1 (..." + far.substr(far.size() - 43) + ")"},
  };
  for (const auto& c : cases) {
    ho.PRINTERS[0] = c.sink;
    // The single key starts printing; the script then runs out while the notice waits, so row 24
    // can be read.
    EXPECT_THROW(print(" "), ScriptExhausted) << c.message;
    const std::string line = c.message + ho.MSGSUFFIX;
    ASSERT_LE(line.size(), 79u);
    const int col = centre_col(static_cast<int>(line.size()));
    EXPECT_TRUE(shows(24, col, line)) << row(24);
    EXPECT_EQ(attr(24, col), ho.VALUECOLOR);
  }
}

// Printing only reads the table: the names and RECLEN are unchanged, and nothing matching
// "EXAMPLE." is logged.
TEST_F(PrintFormatTest, LeavesTheFieldTableAndTheDiskAlone) {
  const FIELDTABLE before = ho.FT;
  ASSERT_TRUE(print(kPrintAndAnswer));
  EXPECT_EQ(ho.FT.FNAME, before.FNAME);
  EXPECT_EQ(ho.FT.RECLEN, before.RECLEN);
  EXPECT_FALSE(logged("EXAMPLE."));
}

struct FailingSink {
  const char* name;
  int open_error;                    // 0: none
  std::vector<std::string> command;  // empty: the file sink
};

class FailingSinkTest : public PrintFormatTest, public ::testing::WithParamInterface<FailingSink> {
 protected:
  // Command sinks get the failing argv. For the file sink, opening LPT1.PRN is made to fail with
  // the given error number.
  void SetUp() override {
    const FailingSink& s = GetParam();
    ho.PRINTERS[0].argv = s.command;
    if (s.open_error != 0) fs.fail_matching(OP_OPEN, "LPT1.PRN", s.open_error);
  }
};

// In the first run the trap message stays on row 24. In the second, space starts printing and x
// answers the trap; print returns true because no ResumeAt was thrown, and the job buffer is
// cleared.
TEST_P(FailingSinkTest, IsReportedAndAnyKeyCarriesOn) {
  con.idle_limit = 1;
  EXPECT_THROW(print(" "), ScriptExhausted);
  EXPECT_TRUE(on_row(24, "Printer not ready  Press any key")) << row(24);
  EXPECT_FALSE(has_file(kSink));

  EXPECT_TRUE(print(" x"));
  EXPECT_EQ(ui.print_jobs[0], "");
}

// Esc at the trap's message throws ResumeAt, so print returns false.
TEST_P(FailingSinkTest, EscThereLeavesForTheMainMenu) {
  con.type(" ");
  con.press(key::ESC);
  EXPECT_FALSE(print(""));
}

// The test names come from FailingSink::name.
INSTANTIATE_TEST_SUITE_P(
    Sinks, FailingSinkTest,
    ::testing::Values(FailingSink{"CommandFails", 0, {"false"}},
                      FailingSink{"CommandMissing", 0, {"/nonexistent/lp"}},
                      FailingSink{"FileNotWritable", ERR_PERMISSION, {}},
                      FailingSink{"FileDriveNotReady", ERR_DISK_NOT_READY, {}}),
    [](const ::testing::TestParamInfo<FailingSink>& i) { return std::string(i.param.name); });

// 100 free bytes is far less than the listing, so the file sink's write fails with the disk-full
// message on row 12 and the sink holds nothing.
TEST_F(PrintFormatTest, FullDiskUnderAFileSinkIsReported) {
  mem.set_free_bytes(100);
  con.idle_limit = 1;
  EXPECT_THROW(print(" "), ScriptExhausted);
  EXPECT_TRUE(shows(12, 14, " Sorry, the disk is full. Can't save  Press any key"));
  EXPECT_EQ(printed(), "");
}

// Unlike the failing sinks above, where any key carries on, a key at the disk-full message leaves
// for the main menu.
TEST_F(PrintFormatTest, FullDiskUnderAFileSinkLeavesForTheMainMenu) {
  mem.set_free_bytes(100);
  EXPECT_FALSE(print(" x"));
}

// The example database on C:, open as another program left it, reached through the main menu
// and the Maintenance menu.
class ExampleDbTest : public PrintFormatTest {
 protected:
  ExampleDbTest() {
    mem.put("/data/EXAMPLE.HDR", kExampleHeader);
    // 29 bytes, the record length of the parsed header.
    mem.put("/data/EXAMPLE.DTA", "\\" + std::string(27, ' ') + "\r");
    mem.put("/data/EXAMPLE.IDX", "");
    ho.FT = FIELDTABLE{};
    EXPECT_TRUE(parse_header(kExampleHeader, ho.FT));
    ho.DBOPEN = true;
  }
  bool maintenance_shown() { return shows(3, 32, "Maintenance Menu"); }
  bool main_menu_shown() { return shows(25, 5, "Please make Selection"); }
};

// The parameter is the key pressed after "7" at the main menu, which opens the Maintenance menu;
// each of '5', 'p' and 'P' must reach the screen.
class PrintFormatMenuTest : public ExampleDbTest, public ::testing::WithParamInterface<char> {};

TEST_P(PrintFormatMenuTest, PrintsAndComesBackToTheMaintenanceMenu) {
  con.type(std::string("7") + GetParam() + kPrintAndAnswer);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(printed(), kExampleListing);
  EXPECT_TRUE(maintenance_shown());
  EXPECT_TRUE(ho.DBOPEN);
}

TEST_P(PrintFormatMenuTest, EscComesBackWithoutPrinting) {
  con.type(std::string("7") + GetParam());
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_FALSE(has_file(kSink));
  EXPECT_TRUE(maintenance_shown());
}

INSTANTIATE_TEST_SUITE_P(Keys, PrintFormatMenuTest, ::testing::Values('5', 'p', 'P'));

// "x" answers the trap, which returns to the Maintenance menu with the database still open.
TEST_F(ExampleDbTest, FailingPrinterThenAnyKeyBackToTheMaintenanceMenu) {
  ho.PRINTERS[0].argv = {"false"};
  con.type("75 x");
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(maintenance_shown());
  EXPECT_TRUE(ho.DBOPEN);
}

// Esc at the trap goes to the main menu, yet the database stays open.
TEST_F(ExampleDbTest, FailingPrinterThenEscToTheMainMenu) {
  ho.PRINTERS[0].argv = {"false"};
  con.type("75 ");
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(main_menu_shown());
  EXPECT_TRUE(ho.DBOPEN);
}

}  // namespace
}  // namespace tc
