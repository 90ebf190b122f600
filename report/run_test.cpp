/*
 * Tests of the report run against a small database held in a MemFileSystem. The fixture's SetUp
 * writes twelve records and an index over them. Its run() opens both files for reading, fills a
 * ReportRunInput with a fixed clock, passes the ReportFormat to run_report, keeps the outcome in
 * `outcome` for later checks, and returns the disk text with each CR LF shown as "\n". Each
 * expected text is the whole output, so it pins column widths, group headings, totals blocks, page
 * breaks and the chart. Standalone tests cover the sorted order on both an in-memory and a host
 * file system, and the formats prepare_report refuses.
 */
#include "report/run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/indexfile.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_records.h"

namespace tc {
namespace {

// Twelve records in index order (the record order), one of them deleted: three regions, states
// and cities that come back after others in index order, a blank AMOUNT and a QTY of 0.
class ReportRunTest : public ::testing::Test {
 protected:
  // Later tests depend on these widths: NAME is 6 wide, AMOUNT is 7 wide and shows two decimals,
  // and QTY is 3 wide.
  void SetUp() override {
    ft = make_field_table({{"REGION", TYPE_C, 1, 1},
                           {"STATE", TYPE_C, 2},
                           {"CITY", TYPE_C, 6},
                           {"NAME", TYPE_C, 6},
                           {"AMOUNT", TYPE_N, 7, 0, 2},
                           {"QTY", TYPE_N, 3}});
    // The tenth row's REGION is '~', the default delmark, so that record counts as deleted and is
    // never taken. That is why the runs report 11 records and its 99.00 never reaches a Sum: the
    // other ten amounts add to 164.00.
    const std::vector<std::vector<std::string>> rows = {
        {"E", "NY", "ALBANY", "ADAMS", "  10.00", "  1"},
        {"W", "CA", "FRESNO", "BAKER", "  20.50", "  2"},
        {"E", "NY", "BUFFLO", "CLARK", "", "  3"},
        {"E", "MA", "BOSTON", "DAVIS", "   5.25", "  1"},
        {"W", "CA", "LA", "EVANS", " 100.00", "  4"},
        {"E", "NY", "ALBANY", "FORD", "   7.75", "  2"},
        {"W", "WA", "SEATTL", "GRANT", "  -3.00", "  1"},
        {"E", "MA", "BOSTON", "HILL", "  12.00", "  0"},
        {"W", "CA", "FRESNO", "IRWIN", "   1.00", "  5"},
        {"~", "NY", "ALBANY", "GONE", "  99.00", "  9"},
        {"E", "NY", "BUFFLO", "JONES", "   2.50", "  2"},
        {"W", "WA", "SEATTL", "KING", "   8.00", "  3"}};
    std::string data, index;
    // Index entries are written in record order, so index order equals record order here, and the
    // deleted record is still indexed.
    for (size_t n = 0; n < rows.size(); ++n) {
      const std::string rec = record_bytes(ft, rows[n]);
      data += rec;
      // Record numbers in the index pointers start at 1, so n + 1 points at row n.
      index += build_key(ft, rec) + encode_pointer(static_cast<float>(n + 1), ft.IDXPTRSIZE);
    }
    mem.put("/db/T.DTA", data + end_marker(ft));
    mem.put("/db/T.IDX", index);
  }

  // The disk file's text with "\n" for CR LF, and the outcome.
  std::string run(const ReportFormat& f, RecordChoice choice = {},
                  const ReportProgressFn& progress = {}) {
    // Both files are opened again on every call, so several runs in one test each read from the
    // start.
    DataFile dta(mem, ft, "/db/T.DTA");
    dta.open_data_file(OpenMode::Read);
    IndexFile idx(mem, ft, "/db/T.IDX");
    idx.open_index_file(OpenMode::Read);
    ReportRunInput in;
    in.ft = &ft;
    in.dta = &dta;
    in.idx = &idx;
    // The count includes the deleted record.
    in.record_count = 12;
    in.choice = choice;
    // A fixed clock keeps the header's date the same from run to run.
    in.now = {2026, 3, 7};
    ReportDiskText disk;
    outcome = run_report(f, in, disk, progress);
    std::string shown;
    // Each CR LF pair becomes "\n" and the loop skips its second byte. A form feed between pages
    // stays as it is, so expected texts show "\f" where a page begins.
    for (size_t i = 0; i < disk.text.size(); ++i) {
      if (disk.text.compare(i, 2, "\r\n") == 0) {
        shown += '\n';
        ++i;
      } else {
        shown += disk.text[i];
      }
    }
    return shown;
  }

  // With lines at 0 there is one header, it never ends a page and it has no page number; with the
  // date off and no titles, the output starts at the column headings.
  static ReportFormat plain(std::vector<ReportColumn> columns) {
    ReportFormat f;
    f.columns = std::move(columns);
    f.page.lines = 0;
    f.page.date = false;
    return f;
  }

  // Every expected text below is the whole output, byte for byte but for CR LF shown as \n.
  FIELDTABLE ft;
  MemFileSystem mem;
  ReportOutcome outcome;
};

// Three nested breaks with the records sorted by them: E comes before W and MA before NY. Each
// change ends the inner groups first, and each group ends with a totals block. Sum and Count are
// both in use, so the "n records" text gets a line of its own. HILL's QTY of 0 is counted, while
// CLARK's blank AMOUNT is left out of the Sum and reported as "1 without a number".
TEST_F(ReportRunTest, ThreeBreaksInTheirOrderWithSubtotals) {
  ReportFormat f = plain({{"NAME", {}, 0, TotalKind::None},
                          {"AMOUNT", {}, 0, TotalKind::Sum},
                          {"QTY", {}, 0, TotalKind::Count}});
  // The lower-case name still finds REGION, and the heading uses the field's own name.
  f.breaks = {{"region", false}, {"STATE", false}, {"CITY", false}};
  f.order = ReportOrder::Breaks;
  EXPECT_EQ(run(f), R"(NAME    AMOUNT QTY
------ ------- ---
REGION: E
STATE: MA
CITY: BOSTON
DAVIS     5.25   1
HILL     12.00   0
       ------- ---
CITY BOSTON: 2 records
Sum      17.25
Count            2

       ------- ---
STATE MA: 2 records
Sum      17.25
Count            2

STATE: NY
CITY: ALBANY
ADAMS    10.00   1
FORD      7.75   2
       ------- ---
CITY ALBANY: 2 records
Sum      17.75
Count            2

CITY: BUFFLO
CLARK            3
JONES     2.50   2
       ------- ---
CITY BUFFLO: 2 records
Sum       2.50
Count            2
1 without a number

       ------- ---
STATE NY: 4 records
Sum      20.25
Count            4
1 without a number

       ------- ---
REGION E: 6 records
Sum      37.50
Count            6
1 without a number

REGION: W
STATE: CA
CITY: FRESNO
BAKER    20.50   2
IRWIN     1.00   5
       ------- ---
CITY FRESNO: 2 records
Sum      21.50
Count            2

CITY: LA
EVANS   100.00   4
       ------- ---
CITY LA: 1 record
Sum     100.00
Count            1

       ------- ---
STATE CA: 3 records
Sum     121.50
Count            3

STATE: WA
CITY: SEATTL
GRANT    -3.00   1
KING      8.00   3
       ------- ---
CITY SEATTL: 2 records
Sum       5.00
Count            2

       ------- ---
STATE WA: 2 records
Sum       5.00
Count            2

       ------- ---
REGION W: 5 records
Sum     126.50
Count            5

       ------- ---
All records: 11 records
Sum     164.00
Count           11
1 without a number
)");
  // A run with lines at 0 is one page whatever its length.
  EXPECT_EQ(outcome.records, 11);
  EXPECT_EQ(outcome.pages, 1);
}

// Each case uses one kind of total. "All records: 11 records" is 23 characters, which does not fit
// before the AMOUNT column at 9, so that text has its own line and the kind's word starts the
// value line.
TEST_F(ReportRunTest, EachKindOfTotal) {
  const std::string details = R"(NAME        Amount
               due
-------- ---------
ADAMS        10.00
BAKER        20.50
CLARK
DAVIS         5.25
EVANS       100.00
FORD          7.75
GRANT        -3.00
HILL         12.00
IRWIN         1.00
JONES         2.50
KING          8.00
         ---------
All records: 11 records
)";
  // Average 16.40 is 164.00 over the ten numbers, because CLARK's blank is left out. Count gives
  // 10, the cells that are not blank, and it has no "without a number" line.
  const struct {
    TotalKind kind;
    const char* block;
  } cases[] = {
      {TotalKind::Sum, "Sum         164.00\n1 without a number\n"},
      {TotalKind::Average, "Average      16.40\n1 without a number\n"},
      {TotalKind::Count, "Count           10\n"},
      {TotalKind::Lowest, "Lowest       -3.00\n1 without a number\n"},
      {TotalKind::Highest, "Highest     100.00\n1 without a number\n"},
  };
  for (const auto& c : cases) {
    const ReportFormat f =
        plain({{"NAME", {}, 8, TotalKind::None}, {"AMOUNT", {"Amount", "due"}, 9, c.kind}});
    // The kind's name labels a failing case.
    EXPECT_EQ(run(f), details + c.block) << total_kind_name(c.kind);
  }
}

// In a summary there are no detail lines or group headings, so each block starts at its rule.
TEST_F(ReportRunTest, SummaryOnlyWithTheChart) {
  ReportFormat f = plain({{"NAME", {}, 0, TotalKind::None}, {"AMOUNT", {}, 0, TotalKind::Sum}});
  f.breaks = {{"STATE", false}};
  f.summary_only = true;
  f.order = ReportOrder::Breaks;
  f.chart = true;
  // The chart bars are scaled to the largest total, 121.50, which gets ten bars. MA's 17.25 scales
  // to 1.4 and gets one bar. NY's 20.25 scales to 1.7 and gets two. WA's 5.00 scales to 0.4 and
  // gets none.
  EXPECT_EQ(run(f),
            "NAME    AMOUNT\n"
            "------ -------\n"
            "       -------\n"
            "STATE CA: 3 records\n"
            "Sum     121.50\n"
            "\n"
            "       -------\n"
            "STATE MA: 2 records\n"
            "Sum      17.25\n"
            "\n"
            "       -------\n"
            "STATE NY: 4 records\n"
            "Sum      20.25\n"
            "1 without a number\n"
            "\n"
            "       -------\n"
            "STATE WA: 2 records\n"
            "Sum       5.00\n"
            "\n"
            "       -------\n"
            "All records: 11 records\n"
            "Sum     164.00\n"
            "1 without a number\n"
            "\n"
            "Chart of AMOUNT by STATE\n"
            "CA           \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB"
            " 121.50\n"
            "MA           \xDB"
            "           17.25\n"
            "NY           \xDB\xDB"
            "          20.25\n"
            "WA                        5.00\n"
            "");
}

// A totals block or a chart that would not fit below what is on the page starts the next one; a
// page the chart starts has no column headings.
TEST_F(ReportRunTest, TheChartKeepsToOnePage) {
  // Page width W is 14 (6 + 1 + 7), so "Page 1" ends at column 14 and "Sales" is centred with four
  // blanks.
  ReportFormat f = plain({{"NAME", {}, 0, TotalKind::None}, {"AMOUNT", {}, 0, TotalKind::Sum}});
  f.breaks = {{"REGION", false}};
  f.summary_only = true;
  f.order = ReportOrder::Breaks;
  f.chart = true;
  // The page number line, the title, a blank line, the headings and the rule take five of the
  // twelve lines, which leaves seven for the body.
  f.page.lines = 12;
  f.title = {"Sales", "", ""};
  // Worked through: E's block of four lines leaves three body lines, but a blank line plus W's
  // three lines need four, so W moves to page 2. A blank line is never the first body line of a
  // page, so it is dropped there. The chart needs four lines and page 3 has three left after its
  // block, so the chart starts page 4, which has no column headings.
  EXPECT_EQ(run(f),
            "        Page 1\n"
            "    Sales\n"
            "\n"
            "NAME    AMOUNT\n"
            "------ -------\n"
            "       -------\n"
            "REGION E: 6 records\n"
            "Sum      37.50\n"
            "1 without a number\n"
            "\f        Page 2\n"
            "    Sales\n"
            "\n"
            "NAME    AMOUNT\n"
            "------ -------\n"
            "       -------\n"
            "REGION W: 5 records\n"
            "Sum     126.50\n"
            "\f        Page 3\n"
            "    Sales\n"
            "\n"
            "NAME    AMOUNT\n"
            "------ -------\n"
            "       -------\n"
            "All records: 11 records\n"
            "Sum     164.00\n"
            "1 without a number\n"
            "\f        Page 4\n"
            "    Sales\n"
            "\n"
            "Chart of AMOUNT by REGION\n"
            "E            \xDB\xDB\xDB         37.50\n"
            "W            \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB"
            " 126.50\n");
}

// W is 12, the line width (5 + 1 + 6), so "Sales" is centred with three blanks and "by state" with
// two.
TEST_F(ReportRunTest, PagesWithTheirHeaders) {
  ReportFormat f = plain({{"STATE", {}, 0, TotalKind::None}, {"NAME", {}, 0, TotalKind::None}});
  f.title = {"Sales", "", "by state"};
  // Header: one blank line, the date and page line, two titles (the blank middle title is
  // dropped), a blank line, the headings and the rule. That is seven of the eleven lines, so each
  // page holds four records.
  f.page = {11, 80, 1, true, true};
  EXPECT_EQ(run(f),
            "\n"
            "03-07-2026 Page 1\n"
            "   Sales\n"
            "  by state\n"
            "\n"
            "STATE NAME\n"
            "----- ------\n"
            "NY    ADAMS\n"
            "CA    BAKER\n"
            "NY    CLARK\n"
            "MA    DAVIS\n"
            "\f\n"
            "03-07-2026 Page 2\n"
            "   Sales\n"
            "  by state\n"
            "\n"
            "STATE NAME\n"
            "----- ------\n"
            "CA    EVANS\n"
            "NY    FORD\n"
            "WA    GRANT\n"
            "MA    HILL\n"
            "\f\n"
            "03-07-2026 Page 3\n"
            "   Sales\n"
            "  by state\n"
            "\n"
            "STATE NAME\n"
            "----- ------\n"
            "CA    IRWIN\n"
            "NY    JONES\n"
            "WA    KING\n"
            "");
  // The eleven records fill 4 + 4 + 3 lines, which makes three pages.
  EXPECT_EQ(outcome.pages, 3);
}

TEST_F(ReportRunTest, FormulasWithFormatWordsAndCellsWithoutANumber) {
  const ReportFormat f =
      plain({{"NAME", {}, 0, TotalKind::None},
             {"AMOUNT TIMES 1.1 COMMAS 2 DECIMAL PLACES", {"Plus", "tax"}, 10, TotalKind::Sum},
             {"AMOUNT / QTY", {"Each"}, 8, TotalKind::Average}});
  EXPECT_EQ(run(f), R"(NAME         Plus     Each
              tax
------ ---------- --------
ADAMS       11.00       10
BAKER       22.55    10.25
CLARK         .00        0
DAVIS        5.78     5.25
EVANS      110.00       25
FORD         8.53    3.875
GRANT       -3.30       -3
HILL        13.20    ERROR
IRWIN        1.10       .2
JONES        2.75     1.25
KING         8.80 2.666667
       ---------- --------
All records: 11 records
Sum        180.40
                  5.549167
        1 without a number
)");
  // Only HILL's cell failed. The "Each" Average is 55.491667 over the ten numeric cells, giving
  // 5.549167, floating because no DECIMAL PLACES is given, and ERROR is the one cell without a
  // number.
  EXPECT_EQ(outcome.errors, 1);
}

// In index order STATE changes at nearly every record, so each record becomes a group of its own.
// Sorted by the break, each state is one group, for example CA is 2 + 4 + 5 = 11. NAME's width of
// 20 lets "STATE CA: 3 records" (19 characters) share a line with its value.
TEST_F(ReportRunTest, IndexOrderOrSortedByTheBreak) {
  const struct {
    ReportOrder order;
    const char* expected;
  } cases[] = {{ReportOrder::Index, R"(NAME                 QTY
-------------------- ---
                     ---
STATE NY: 1 record     1

                     ---
STATE CA: 1 record     2

                     ---
STATE NY: 1 record     3

                     ---
STATE MA: 1 record     1

                     ---
STATE CA: 1 record     4

                     ---
STATE NY: 1 record     2

                     ---
STATE WA: 1 record     1

                     ---
STATE MA: 1 record     0

                     ---
STATE CA: 1 record     5

                     ---
STATE NY: 1 record     2

                     ---
STATE WA: 1 record     3

                     ---
All records: 11 records
Sum                   24
)"},
               {ReportOrder::Breaks, R"(NAME                 QTY
-------------------- ---
                     ---
STATE CA: 3 records   11

                     ---
STATE MA: 2 records    1

                     ---
STATE NY: 4 records    8

                     ---
STATE WA: 2 records    4

                     ---
All records: 11 records
Sum                   24
)"}};
  // The fixture's files are opened again for each case by run(), so each order starts afresh.
  for (const auto& c : cases) {
    ReportFormat f = plain({{"NAME", {}, 20, TotalKind::None}, {"QTY", {}, 0, TotalKind::Sum}});
    f.breaks = {{"STATE", false}};
    f.summary_only = true;
    f.order = c.order;
    EXPECT_EQ(run(f), c.expected);
  }
}

// The criteria come from the format while the choice says how to apply them; SelMode::One selects
// the record with that number.
TEST_F(ReportRunTest, RecordsChosen) {
  ReportFormat f = plain({{"NAME", {}, 0, TotalKind::None}, {"AMOUNT", {}, 0, TotalKind::None}});
  f.criteria = "STATE = \"CA\"";
  EXPECT_EQ(run(f, {SelMode::Criteria, 0}), R"(NAME    AMOUNT
------ -------
BAKER    20.50
EVANS   100.00
IRWIN     1.00
)");
  EXPECT_EQ(run(f, {SelMode::One, 4}), "NAME    AMOUNT\n------ -------\nDAVIS     5.25\n");
  // Record 10 is the deleted one, so nothing is selected and nothing is printed, headings
  // included.
  EXPECT_EQ(run(f, {SelMode::One, 10}), "");  // deleted
  EXPECT_EQ(outcome.records, 0);
  // Criteria that do not compile are refused: nothing is printed and the reason goes into refusal.
  f.criteria = "QTY = ";
  EXPECT_EQ(run(f, {SelMode::Criteria, 0}), "");
  EXPECT_FALSE(outcome.refusal.empty());
}

// In index order, progress returns false on its third call, so the run stops after CLARK. The
// groups taken so far still end, and their totals print.
TEST_F(ReportRunTest, EscStopsAfterTheCurrentRecord) {
  for (const ReportOrder order : {ReportOrder::Index, ReportOrder::Breaks}) {
    ReportFormat f = plain({{"NAME", {}, 20, TotalKind::None}, {"QTY", {}, 0, TotalKind::Sum}});
    f.breaks = {{"REGION", false}};
    f.order = order;
    int calls = 0;
    // In sorted order, progress is called once per index entry while records are chosen, 12 calls
    // for 12 entries. So false on call 20 comes after 8 printed records.
    const std::string shown = run(f, {}, [&](const ReportProgress&) {
      return ++calls < (order == ReportOrder::Index ? 3 : 20);
    });
    EXPECT_TRUE(outcome.stopped);
    if (order == ReportOrder::Index) {
      EXPECT_EQ(outcome.records, 3);
      EXPECT_EQ(shown, R"(NAME                 QTY
-------------------- ---
REGION: E
ADAMS                  1
                     ---
REGION E: 1 record     1

REGION: W
BAKER                  2
                     ---
REGION W: 1 record     2

REGION: E
CLARK                  3
                     ---
REGION E: 1 record     3

                     ---
All records: 3 records
Sum                    6
)");
    } else {
      EXPECT_EQ(outcome.records, 8);  // 12 entries chosen, then 8 of 11 printed
    }
  }
}

// Called with no clock. summary_only does not stop the rows: each of the six E records is written,
// and so is HILL's ERROR.
TEST_F(ReportRunTest, TheDetailLinesAsCsv) {
  DataFile dta(mem, ft, "/db/T.DTA");
  dta.open_data_file(OpenMode::Read);
  IndexFile idx(mem, ft, "/db/T.IDX");
  idx.open_index_file(OpenMode::Read);
  ReportRunInput in;
  in.ft = &ft;
  in.dta = &dta;
  in.idx = &idx;
  in.record_count = 12;
  in.choice = {SelMode::Criteria, 0};
  // A heading that holds a comma and quotes is quoted, with its quotes doubled. A blank second
  // heading adds nothing, while "Each" and "one" are joined by a blank.
  ReportFormat f = plain({{"NAME", {"Who, \"exactly\"", ""}, 0, TotalKind::None},
                          {"AMOUNT / QTY", {"Each", "one"}, 8, TotalKind::Sum}});
  f.criteria = "REGION = \"E\"";
  f.summary_only = true;
  std::string csv;
  // The cells are trimmed, so the 8-wide "Each" value 10 is written as "10".
  const ReportOutcome o = write_detail_csv(f, in, [&](std::string_view s) { csv += s; }, {});
  EXPECT_EQ(o.records, 6);
  EXPECT_EQ(
      csv,
      "\"Who, \"\"exactly\"\"\",Each "
      "one\r\nADAMS,10\r\nCLARK,0\r\nDAVIS,5.25\r\nFORD,3.875\r\nHILL,ERROR\r\nJONES,1.25\r\n");
}

// Cells of the one-wide formula column show 0 when no word applies, as BAKER and KING show. The
// NEWPAGE after GRANT starts page 2, which repeats the headings. HILL's NOPRINT QTY of 0 still
// counts toward the Sum of 15 (2 + 4 + 1 + 0 + 5 + 3) and toward the six records.
TEST_F(ReportRunTest, FormulaWordsForLinesAndPages) {
  // NOPRINT leaves HILL out but totals it; BLANKLINE follows EVANS and IRWIN; NEWPAGE ends a page
  // after GRANT.
  ReportFormat f = plain(
      {{"NAME", {}, 0, TotalKind::None},
       {"QTY", {}, 0, TotalKind::Sum},
       {"IF QTY = 0 THEN NOPRINT ELSE IF QTY > 3 THEN BLANKLINE ELSE IF NAME = \"GRANT\" THEN "
        "NEWPAGE",
        {"-"},
        1,
        TotalKind::None}});
  f.criteria = "REGION = \"W\" OR NAME = \"HILL\"";
  // With neither date nor page number, each page header is just the headings and the rule.
  f.page = {40, 80, 0, false, false};
  EXPECT_EQ(run(f, {SelMode::Criteria, 0}),
            "NAME   QTY -\n------ --- -\nBAKER    2 0\nEVANS    4\n\nGRANT    1\n"
            "\fNAME   QTY -\n------ --- -\nIRWIN    5\n\nKING     3 0\n"
            "       ---\nAll records: 6 records\nSum     15\n");
  EXPECT_EQ(outcome.records, 6);
  EXPECT_EQ(outcome.pages, 2);
}

// Only the first break's new_page starts pages, so W goes to page 2 while STATE NY stays on page 1
// below MA. No column has a total, so no totals block is printed. The blank line above "REGION: W"
// is dropped because it would be the page's first body line.
TEST_F(ReportRunTest, EachGroupOfTheFirstBreakOnItsOwnPage) {
  ReportFormat f = plain({{"NAME", {}, 0, TotalKind::None}});
  // The second break's flag has no effect on pages.
  f.breaks = {{"REGION", true}, {"STATE", true}};
  f.order = ReportOrder::Breaks;
  f.page = {40, 80, 0, false, true};
  EXPECT_EQ(run(f),
            "Page 1\n\nNAME\n------\nREGION: E\nSTATE: MA\nDAVIS\nHILL\n\nSTATE: NY\n"
            "ADAMS\nCLARK\nFORD\nJONES\n"
            "\fPage 2\n\nNAME\n------\nREGION: W\nSTATE: CA\nBAKER\nEVANS\nIRWIN\n\n"
            "STATE: WA\nGRANT\nKING\n");
  EXPECT_EQ(outcome.pages, 2);
}

// The four AMOUNT columns keep separate totals. A "without a number" line ends at its column's
// end: the Average column ends at 25, so the line gets seven leading blanks. The Sum column ends
// at 15, which is shorter than the 18-character text, so that line starts at the left.
TEST_F(ReportRunTest, AFieldShownAgainKeepsEachColumnsTotals) {
  ReportFormat f = plain({{"AMOUNT", {}, 0, TotalKind::None},
                          {"AMOUNT", {}, 0, TotalKind::Sum},
                          {"AMOUNT", {}, 9, TotalKind::Average},
                          {"AMOUNT", {}, 0, TotalKind::Count}});
  f.summary_only = true;
  // Numeric headings are right-aligned, so "AMOUNT" gets a leading blank in a 7-wide column.
  EXPECT_EQ(run(f), R"( AMOUNT  AMOUNT    AMOUNT  AMOUNT
------- ------- --------- -------
        ------- --------- -------
All records: 11 records
Sum      164.00
Average             16.40
Count                          10
1 without a number
       1 without a number
)");
}

// An index not in record order, a short break (counted) and a long one whose values are alike in
// their first bytes: the order is by the whole value, ties in index order, whether the data file
// is mapped (host files) or read.
TEST(ReportSortedOrder, WholeKeysDecideAndTiesKeepIndexOrder) {
  // The index lists records 5, 3, 1, 2, 4. Text compares by key_upper, so "ABCDEFZ" and "abcdefz"
  // tie and keep index order: R3 before R1. The heading shows the value of the group's first
  // record. "ABCDE" sorts first because the whole value decides.
  const FIELDTABLE ft =
      make_field_table({{"CODE", TYPE_C, 7}, {"NAME", TYPE_C, 2}, {"TAG", TYPE_C, 1}});
  const std::vector<std::vector<std::string>> rows = {{"ABCDEFZ", "R1", "b"},
                                                      {"ABCDEFA", "R2", "a"},
                                                      {"abcdefz", "R3", "B"},
                                                      {"ABCDE", "R4", "a"},
                                                      {"ABCDEFA", "R5", "b"}};
  std::string data, index;
  for (const auto& row : rows) data += record_bytes(ft, row);
  // The keys are built from each record's own bytes, with pointers in the order 5, 3, 1, 2, 4.
  for (const int n : {5, 3, 1, 2, 4})
    index += build_key(ft, record_bytes(ft, rows[static_cast<size_t>(n - 1)])) +
             encode_pointer(static_cast<float>(n), ft.IDXPTRSIZE);
  const struct {
    const char* field;
    const char* expected;
  } cases[] = {{"CODE",
                "NAME\r\n----\r\nCODE: ABCDE\r\nR4\r\n\r\nCODE: ABCDEFA\r\nR5\r\nR2\r\n\r\n"
                "CODE: abcdefz\r\nR3\r\nR1\r\n"},
               {"TAG", "NAME\r\n----\r\nTAG: a\r\nR2\r\nR4\r\n\r\nTAG: b\r\nR5\r\nR3\r\nR1\r\n"}};
  // mkdtemp fills in the XXXXXX and creates the directory. Host files there can be mapped, while
  // the MemFileSystem copy is read, so the two places check both ways of comparing.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tc-rptsort-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  MemFileSystem mem;
  mem.mkdirs("/db");
  // The same bytes are written to both places, and each must give the same expected text.
  const std::pair<FileSystem*, std::string> places[] = {{&mem, "/db"}, {&host_files(), tmpl}};
  for (const auto& [fs, dir] : places) {
    write_file_atomic(*fs, dir + "/T.DTA", data + end_marker(ft), "test");
    write_file_atomic(*fs, dir + "/T.IDX", index, "test");
    DataFile dta(*fs, ft, dir + "/T.DTA");
    dta.open_data_file(OpenMode::Read);
    IndexFile idx(*fs, ft, dir + "/T.IDX");
    idx.open_index_file(OpenMode::Read);
    ReportRunInput in;
    in.ft = &ft;
    in.dta = &dta;
    in.idx = &idx;
    in.record_count = 5;
    for (const auto& c : cases) {
      ReportFormat f;
      f.columns = {{"NAME", {}, 0, TotalKind::None}};
      f.breaks = {{c.field, false}};
      f.order = ReportOrder::Breaks;
      f.page.lines = 0;
      f.page.date = false;
      ReportDiskText disk;
      run_report(f, in, disk, {});
      EXPECT_EQ(disk.text, c.expected) << dir << " " << c.field;
    }
  }
  std::filesystem::remove_all(tmpl);
}

// A format that cannot run reports its problem in `problem`. Only the start of each message is
// checked, because "Column 2: " is followed by the compiler's own words.
TEST(ReportPrepare, FormatsThatCannotRun) {
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 6}, {"QTY", TYPE_N, 3}});
  const struct {
    ReportFormat f;
    const char* problem;
  } cases[] = {
      {{}, "The report has no columns"},
      {[] {
         ReportFormat f;
         f.columns = {{"NAME", {}, 0, TotalKind::None}, {"QTY TIMES", {}, 0, TotalKind::None}};
         return f;
       }(),
       "Column 2: "},
      {[] {
         ReportFormat f;
         f.columns = {{"NAME", {}, 0, TotalKind::None}};
         f.breaks = {{"CITY", false}};
         return f;
       }(),
       "Break 1: no field named CITY"},
  };
  for (const auto& c : cases) {
    const PreparedReport p = prepare_report(c.f, ft);
    // The prefix check alone would miss an empty problem when the expected text is short, so the
    // size is checked too.
    EXPECT_EQ(p.problem.substr(0, std::string(c.problem).size()), c.problem);
    EXPECT_GT(p.problem.size(), 0u);
  }
  ReportFormat ok;
  ok.columns = {{"NAME", {}, 0, TotalKind::None}, {"QTY TIMES 2", {}, 0, TotalKind::Sum}};
  ok.title = {"A title wider than the line", "", ""};
  const PreparedReport p = prepare_report(ok, ft);
  EXPECT_EQ(p.problem, "");
  // NAME is 6, the gap is 1 and the width-0 formula column takes 12.
  EXPECT_EQ(p.line_width, 6 + 1 + 12);
  // The 27-character title is longer than the 19-character line, so it sets W.
  EXPECT_EQ(p.page_width, 27);
}

}  // namespace
}  // namespace tc
