/*
 * Checks the report format file against a fixed text, kFullFile, whose 39 lines are what
 * full_format writes. with_line and first_lines make damaged copies of it, replacing one line or
 * cutting it short, so each refusal can be checked for the line number it reports. Round trips
 * cover a default format, the widest allowed values and odd texts. Further tests cover line-end
 * variants, saving and loading through the file layer, and a save failing at each of its file
 * operations.
 */
#include "report/format_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include "common/errors.h"
#include "fuzz/corpus_replay.h"
#include "fuzz/report_check.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// Every total kind, two-line headings, three breaks, and every option away from its default.
ReportFormat full_format() {
  ReportFormat f;
  f.title = {"ACME Supply Co.", "Sales by State and City", "Quarter ending 3/31"};
  f.columns = {{"NAME", {"Customer", "name"}, 20, TotalKind::None},
               {"AMOUNT", {"Amount", ""}, 12, TotalKind::Sum},
               {"AMOUNT 2 DECIMAL PLACES COMMAS", {"", ""}, 0, TotalKind::Average},
               {"STATE", {"St", ""}, 0, TotalKind::Count},
               {"AMOUNT * 2", {"Double", "it"}, 10, TotalKind::Lowest},
               {"AMOUNT", {"Most", ""}, 9, TotalKind::Highest}};
  f.breaks = {{"STATE", true}, {"CITY", false}, {"ZIP", false}};
  f.order = ReportOrder::Breaks;
  f.summary_only = true;
  f.page = {66, 132, 3, false, false};
  f.chart = true;
  f.chart_column = 2;
  f.criteria = "STATE = \"CA\" AND AMOUNT > 100";
  return f;
}

// Lines used by the cases: 1 signature, 2 version, 3 to 5 titles, 6 column count, 7 to 30 the six
// columns (10 holds the first column's width and total), 31 break count, 32 to 37 breaks, 38 page
// values, 39 criteria.
const char kFullFile[] =
    "\"TALLYCRAFTER 4.0 REPORT FORMAT\"\r\n"
    "1\r\n"
    "ACME Supply Co.\r\n"
    "Sales by State and City\r\n"
    "Quarter ending 3/31\r\n"
    "6\r\n"
    "NAME\r\nCustomer\r\nname\r\n20,0\r\n"
    "AMOUNT\r\nAmount\r\n\r\n12,1\r\n"
    "AMOUNT 2 DECIMAL PLACES COMMAS\r\n\r\n\r\n0,2\r\n"
    "STATE\r\nSt\r\n\r\n0,3\r\n"
    "AMOUNT * 2\r\nDouble\r\nit\r\n10,4\r\n"
    "AMOUNT\r\nMost\r\n\r\n9,5\r\n"
    "3\r\n"
    "STATE\r\n-1\r\n"
    "CITY\r\n0\r\n"
    "ZIP\r\n0\r\n"
    "1,-1,66,132,3,0,0,-1,2\r\n"
    "STATE = \"CA\" AND AMOUNT > 100\r\n";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Splits on LF and drops each line's last character, the CR, so it suits only text with CR LF
  // after every line, as kFullFile has.
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.size() - 1));
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The full file with its 1-based line n replaced.
std::string with_line(int n, const std::string& text) {
  auto lines = lines_of(kFullFile);
  // at() throws for a line number outside the file.
  lines.at(static_cast<size_t>(n - 1)) = text;
  return join(lines);
}

// The full file's first n lines.
std::string first_lines(int n) {
  auto lines = lines_of(kFullFile);
  lines.resize(static_cast<size_t>(n));
  return join(lines);
}

std::string damaged_at(int line) {
  return "Report format file is damaged (line " + std::to_string(line) + ")";
}

// The written bytes must match kFullFile exactly, CR LF ends included.
TEST(ReportFormatFile, AFullFormatIsWrittenLineForLine) {
  EXPECT_EQ(format_report_file(full_format()), kFullFile);
}

TEST(ReportFormatFile, WhatIsWrittenReadsBackTheSame) {
  ReportFormat defaults;
  ReportFormat widest = full_format();
  // Every count and width is at its maximum, and the chart column at the column count, the top of
  // its range.
  widest.columns.assign(REPORT_MAX_COLUMNS, {"NAME", {"", ""}, REPORT_MAX_WIDTH, TotalKind::Sum});
  widest.page = {999, REPORT_MAX_WIDTH, 99, true, false};
  widest.chart_column = REPORT_MAX_COLUMNS;
  ReportFormat odd_texts;  // blanks around, quotes, commas and an empty criteria kept as typed
  odd_texts.title = {"  indented", "\"quoted\"", "a, b, c  "};
  odd_texts.columns = {{" NAME ", {"\"", ","}, 0, TotalKind::None}};
  odd_texts.breaks = {{" ", true}};
  odd_texts.criteria = "";
  for (const ReportFormat& f : {defaults, full_format(), widest, odd_texts}) {
    const LoadedReport l = parse_report_file(format_report_file(f));
    EXPECT_TRUE(l.ok) << l.problem;
    EXPECT_EQ(l.problem, "");
    EXPECT_TRUE(l.format == f) << format_report_file(f);
  }
}

TEST(ReportFormatFile, TheNameIsNotInTheFile) {
  ReportFormat f = full_format();
  f.name = "SALES";
  EXPECT_EQ(format_report_file(f), kFullFile);
  EXPECT_EQ(parse_report_file(kFullFile).format.name, "");
}

TEST(ReportFormatFile, ALineEndInsideATextIsWrittenAsABlank) {
  ReportFormat f;
  f.title[1] = "two\r\nlines";
  f.criteria = "A\rB\nC";
  const LoadedReport l = parse_report_file(format_report_file(f));
  ASSERT_TRUE(l.ok) << l.problem;
  EXPECT_EQ(l.format.title[1], "two  lines");
  EXPECT_EQ(l.format.criteria, "A B C");
}

TEST(ReportFormatFile, LinuxLineEndsBlankLinesAndADosEndMarkAreRead) {
  std::string lf = kFullFile;
  // Removes the CR of each CR LF, leaving LF endings.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  const std::string cases[] = {
      lf,
      std::string(kFullFile) + "\r\n  \r\n\t\r\n",
      std::string(kFullFile) + "\x1a",
      std::string(kFullFile) + "\r\n\x1a" + "anything\r\nat all",
      first_lines(38) + "STATE = \"CA\" AND AMOUNT > 100",  // the last line without its end
  };
  for (const std::string& bytes : cases) {
    const LoadedReport l = parse_report_file(bytes);
    EXPECT_TRUE(l.ok) << l.problem;
    EXPECT_TRUE(l.format == full_format()) << bytes;
  }
}

TEST(ReportFormatFile, DamageIsRefusedWithWhereItIs) {
  const std::string kNot = "Not a report format file";
  struct Case {
    std::string bytes, problem;
  } cases[] = {
      {"", kNot},
      {"\r\n", kNot},
      {with_line(1, "TALLYCRAFTER 4.0 REPORT FORMAT"), kNot},
      {with_line(1, "\"TALLYCRAFTER 4.0 LABEL FORMAT\""), kNot},
      {with_line(2, "2"), "Report format file is of a newer version"},
      {with_line(2, "0"), damaged_at(2)},
      {with_line(2, "one"), damaged_at(2)},
      {first_lines(4), damaged_at(5)},
      {with_line(6, "41"), damaged_at(6)},
      {with_line(6, "-1"), damaged_at(6)},
      {with_line(6, "7"), damaged_at(34)},  // a column more than there are: the breaks read as one
      {with_line(10, "256,0"), damaged_at(10)},
      {with_line(10, "-1,0"), damaged_at(10)},
      {with_line(10, "20,6"), damaged_at(10)},
      {with_line(10, "20"), damaged_at(10)},
      {with_line(10, "20,0,0"), damaged_at(10)},
      {with_line(10, "20,"), damaged_at(10)},
      {with_line(10, "2O,0"), damaged_at(10)},
      {with_line(10, "99999999999,0"), damaged_at(10)},
      {first_lines(28), damaged_at(29)},
      {with_line(31, "4"), damaged_at(31)},
      {with_line(33, "1"), damaged_at(33)},
      {with_line(33, "+-1"), damaged_at(33)},
      {first_lines(36), damaged_at(37)},
      {with_line(38, "2,-1,66,132,3,0,0,-1,2"), damaged_at(38)},
      {with_line(38, "1,1,66,132,3,0,0,-1,2"), damaged_at(38)},
      {with_line(38, "1,-1,1000,132,3,0,0,-1,2"), damaged_at(38)},
      {with_line(38, "1,-1,66,0,3,0,0,-1,2"), damaged_at(38)},
      {with_line(38, "1,-1,66,256,3,0,0,-1,2"), damaged_at(38)},
      {with_line(38, "1,-1,66,132,100,0,0,-1,2"), damaged_at(38)},
      {with_line(38, "1,-1,66,132,3,2,0,-1,2"), damaged_at(38)},
      {with_line(38, "1,-1,66,132,3,0,0,-1,7"), damaged_at(38)},
      {with_line(38, "1,-1,66,132,3,0,0,-1"), damaged_at(38)},
      {first_lines(38), damaged_at(39)},
      {std::string(kFullFile) + "\r\n\r\nALL\r\n", damaged_at(42)},
      {std::string(kFullFile) + "  x\x1a\r\n", damaged_at(40)},
  };
  for (const Case& c : cases) {
    const LoadedReport l = parse_report_file(c.bytes);
    EXPECT_FALSE(l.ok) << c.bytes;
    EXPECT_EQ(l.problem, c.problem) << c.bytes;
    EXPECT_TRUE(l.format == ReportFormat{}) << c.bytes;  // nothing half read is handed on
  }
}

TEST(ReportFormatFile, BlanksAroundNumbersAndAPlusSignAreRead) {
  const LoadedReport l = parse_report_file(with_line(10, " +20 ,\t0 "));
  ASSERT_TRUE(l.ok) << l.problem;
  EXPECT_EQ(l.format.columns[0].width, 20);
}

// Returns the TcError's number, or 0 when f throws none; other exceptions pass through.
int error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const TcError& e) {
    return e.number();
  }
  return 0;
}

TEST(ReportFormatFile, SavedAndLoadedThroughTheFileLayer) {
  MemFileSystem mem;
  mem.mkdirs("/d");
  save_report_format(mem, "/d/SALES.RPT", full_format());
  // The directory holds only the saved file, so no temporary is left beside it.
  EXPECT_EQ(mem.get("/d/SALES.RPT"), kFullFile);
  EXPECT_EQ(mem.list("/d").size(), 1u);
  const LoadedReport l = load_report_format(mem, "/d/SALES.RPT");
  EXPECT_TRUE(l.ok);
  EXPECT_TRUE(l.format == full_format());

  mem.put("/d/BAD.RPT", with_line(6, "x"));
  LoadedReport bad;
  // A damaged file does not throw: the refusal comes back in problem.
  EXPECT_EQ(error_of([&] { bad = load_report_format(mem, "/d/BAD.RPT"); }), 0);
  EXPECT_EQ(bad.problem, damaged_at(6));
  // A missing file throws, with ERR_FILE_NOT_FOUND.
  EXPECT_EQ(error_of([&] { load_report_format(mem, "/d/NONE.RPT"); }), ERR_FILE_NOT_FOUND);
}

TEST(ReportFormatFile, ASaveFailingAtAnyStepKeepsTheEarlierFileWhole) {
  MemFileSystem mem;
  mem.mkdirs("/d");
  const std::string earlier = format_report_file(ReportFormat{});
  mem.put("/d/SALES.RPT", earlier);
  // A first save through FaultyFiles, with nothing failing, counts the file operations a save
  // makes.
  FaultyFiles counting(mem);
  save_report_format(counting, "/d/SALES.RPT", ReportFormat{});
  const int steps = counting.operations();
  ASSERT_GT(steps, 0);
  // Each pass fails a different one of those operations with ERR_DISK_FULL and checks that the
  // error reaches the caller.
  for (int n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    FaultyFiles fs(mem);
    fs.fail_nth(n, ERR_DISK_FULL);
    EXPECT_EQ(error_of([&] { save_report_format(fs, "/d/SALES.RPT", full_format()); }),
              ERR_DISK_FULL);
    // Only the directory's sync comes after the new file has taken the old one's place whole.
    const bool after = fs.log.at(static_cast<size_t>(n - 1)).rfind("sync_dir", 0) == 0;
    EXPECT_EQ(mem.get("/d/SALES.RPT"), after ? std::string(kFullFile) : earlier);
    // One file only: no temporary survives a failure.
    EXPECT_EQ(mem.list("/d").size(), 1u);
    // Puts the earlier file back for the next pass.
    mem.put("/d/SALES.RPT", earlier);
  }
}

TEST(ReportFormatFile, TheFuzzCorpusKeepsItsPromises) {
  // Feeds each stored input through check_report_input.
  replay_corpus(TC_REPORT_CORPUS,
                [](const std::string& input) { return check_report_input(input); });
}

}  // namespace
}  // namespace tc
