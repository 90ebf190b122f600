// End-to-end: from TC-MAIN's main menu into tc-rpt by row 5: a report designed, saved and printed
// to a disk file and the screen, the demo's report with its chart, and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

class ReportTest : public SuiteDirTest {};

TEST_F(ReportTest, RowFiveOpensTheMenuAndEscComesBackToMain) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "5");
  answer(s, "2 - Load a report format", "4");
  answer(s, "Design or load a report first", " ");
  answer(s, "2 - Load a report format", "2");
  answer(s, "There are no report formats on this disk", " ");
  answer(s, "2 - Load a report format", "\x1b");
  // The main menu again, not tc-rpt once more.
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("1 - Design a new report"), std::string::npos) << s.screen_text();
  s.send("\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

const std::string kF10 = "\x1b[21~";
const std::string kCtrlHome = "\x1b[1;5H";  // clears the line being edited

// Waits until the viewer's top row shows `where` ("Page 1 of 2") and every row given begins with
// its text: the screen is drawn in pieces, so each is waited for.
void expect_view(PtySession& s, const std::string& where,
                 const std::vector<std::pair<int, std::string>>& rows) {
  ASSERT_TRUE(s.wait_until([&] {
    if (s.row(1).find(where) == std::string::npos) return false;
    for (const auto& [r, text] : rows)
      if (s.row(r).rfind(text, 0) != 0) return false;
    return true;
  })) << where
      << "\n"
      << s.screen_text();
}

// Two columns, one with a sum, grouped by STATE and sorted by it, six records chosen; the date
// is left out of the page heading, so that the disk file is the same on every day.
TEST_F(ReportTest, DesignedReportIsSavedWrittenToDiskAndViewed) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "5");
  answer(s, "2 - Load a report format", "1");
  // Field, two headings, width, total: Enter through the defaults; S gives BALANCE a Sum.
  answer(s, "Design a Report: Columns", "NAME\r\r\r\r\rBALANCE\r\r\r\rS");
  answer(s, "Line width 30 of 80", kF10);
  answer(s, "Design a Report: Title, Groups and Page", "Balances by state\r\r\rSTATE\r\r\r\rB\r");
  answer(s, "Report all records where:", kCtrlHome + "STATE = OH OR STATE = PA\r");
  // Summary, lines, width and margin as offered; no date.
  answer(s, "Records <Enter>    STATE = OH OR STATE = PA", "\r\r\r\rN" + kF10);
  answer(s, "Save this report format (Y/N)?", "Y");
  answer(s, "Name for this report format", "states\r");
  answer(s, "Print this report now (Y/N)? Y", "\r");
  answer(s, "Output Options", "D");
  answer(s, "Name for OUTPUT FILE:", "STATES.TXT\r" + kF10);
  answer(s, "Written to C:STATES.TXT", " ");
  EXPECT_EQ(slurp(data / "STATES.TXT"),
            "                        Page 1\r\n"
            "      Balances by state\r\n"
            "\r\n"
            "NAME                   BALANCE\r\n"
            "-------------------- ---------\r\n"
            "STATE: OH\r\n"
            "Eckhart, Wilma         3100.66\r\n"
            "Hale, Winston           222.68\r\n"
            "Okafor, Ada           12894.12\r\n"
            "                     ---------\r\n"
            "STATE OH: 3 records   16217.46\r\n"
            "\r\n"
            "STATE: PA\r\n"
            "Jablonski, Tomas        841.29\r\n"
            "Jessop, Reuben        21439.63\r\n"
            "Zielinski, Bruno        125.03\r\n"
            "                     ---------\r\n"
            "STATE PA: 3 records   22405.95\r\n"
            "\r\n"
            "                     ---------\r\n"
            "All records: 6 records\r\n"
            "Sum                   38623.41\r\n");
  EXPECT_EQ(slurp(data / "STATES.RPT").rfind("\"TALLYCRAFTER 4.0 REPORT FORMAT\"\r\n", 0), 0u);

  // The same report on the screen: one page.
  answer(s, "Report: STATES", "4");
  answer(s, "Output Options", "S" + kF10);
  expect_view(
      s, "Page 1 of 1",
      {{2, "                        Page 1"},
       {3, "      Balances by state"},
       {7, "STATE: OH"},
       {23, "Sum                   38623.41"},
       {25, "  <PgUp> <PgDn> <Up> <Down> <Home> <End> <Left> <Right> scroll   <Esc> done"}});
  s.send("\x1b");
  answer(s, "Pages: 1", " ");

  // Changed to every record and not saved: two pages to move through.
  answer(s, "Report: STATES", "3");
  answer(s, "Design a Report: Columns", kF10);
  answer(s, "Design a Report: Title, Groups and Page", "\r\r\r\r\r\r\r\r\r");
  answer(s, "Report all records where:", kCtrlHome + "ALL\r");
  answer(s, "Records <Enter>    ALL ", kF10);
  answer(s, "Save this report format (Y/N)?", "N");
  answer(s, "Print this report now (Y/N)? Y", "\r");
  answer(s, "Output Options", kF10);  // the screen again
  const std::pair<int, std::string> first{2, "                        Page 1"};
  expect_view(s, "Page 1 of 2", {first, {7, "STATE: AZ"}});
  s.send("\x1b[6~");  // PgDn: the next screenful
  expect_view(s, "Page 1 of 2", {{2, "STATE CO: 3 records   23502.37"}});
  s.send("\x1b[F");  // End: the last screenful
  expect_view(s, "Page 2 of 2", {{24, "Sum                  703702.06"}});
  s.send("\x1b[H");  // Home
  expect_view(s, "Page 1 of 2", {first, {7, "STATE: AZ"}});
  s.send("\x1b");
  answer(s, "Pages: 2", " ");
  answer(s, "Report: STATES", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
  // The change was not saved: the file keeps its six records.
  EXPECT_NE(slurp(data / "STATES.RPT").find("STATE = OH OR STATE = PA"), std::string::npos);
}

// The demo's BALANCES from the format list, on the screen: its chart's bars are full blocks.
TEST_F(ReportTest, DemoReportWithItsChartOnTheScreen) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  std::filesystem::copy_file(std::filesystem::path(TC_DEMO_DIR) / "BALANCES.RPT",
                             data / "BALANCES.RPT");
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "5");
  answer(s, "2 - Load a report format", "2");
  answer(s, "1 BALANCES", "1\r");
  answer(s, "Report: BALANCES", "4");
  answer(s, "Output Options", "S" + kF10);
  expect_view(s, "Page 1 of 3", {{3, "                    Balances by state"}});
  s.send("\x1b[F");  // End: the chart closes the report
  std::string bar;
  for (int i = 0; i < 34; ++i) bar += "\u2588";
  expect_view(s, "Page 2 of 3",
              {{8, "Chart of BALANCE by STATE"},
               {9, "AZ           \u2588\u2588\u2588\u2588 "},
               {18, "NY           " + bar + " 264773.52"},
               {24, "WA           "}});
  s.send("\x1b");
  answer(s, "Pages: 3", " ");
  answer(s, "Report: BALANCES", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

}  // namespace
}  // namespace tc::e2e
