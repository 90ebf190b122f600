/*
 * Checks the column helpers against a three-field table (NAME 20 characters, STATE 2, AMOUNT 9
 * with 2 decimals): how a printed width is chosen and capped, which formulas count as a bare field
 * name, and how a detail line's width adds up its columns and gaps.
 */
#include "report/report.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

const FIELDTABLE kFields =
    make_field_table({{"NAME", TYPE_C, 20}, {"STATE", TYPE_C, 2}, {"AMOUNT", TYPE_N, 9, 0, 2}});

// A formula's own text is its heading, so AMOUNT TIMES 2 (14 characters) is wider than the 12 a
// formula gets; a width of 999 is cut to REPORT_MAX_WIDTH.
TEST(ReportColumns, WidthsComeFromTheFieldOrFormulaAndWidenToTheHeading) {
  struct Case {
    ReportColumn column;
    int width;
  } cases[] = {
      {{"name", {}, 0, TotalKind::None}, 20},
      {{" STATE ", {}, 0, TotalKind::None}, 5},  // the heading STATE is wider than the field
      {{"STATE", {"ST", ""}, 0, TotalKind::None}, 2},
      {{"AMOUNT TIMES 2", {}, 0, TotalKind::None}, 14},
      {{"AMOUNT * 2", {}, 0, TotalKind::None}, REPORT_FORMULA_WIDTH},
      {{"NAME", {"Customer", "name"}, 4, TotalKind::None}, 4},  // a width given is kept
      {{"NAME", {}, 999, TotalKind::None}, REPORT_MAX_WIDTH},
  };
  for (const Case& c : cases) EXPECT_EQ(column_width(c.column, kFields), c.width) << c.column.formula;
}

TEST(ReportColumns, OnlyAWholeFieldNameIsAField) {
  EXPECT_EQ(column_field({"amount", {}, 0, TotalKind::Sum}, kFields), 3);
  EXPECT_EQ(column_field({"AMOUNT COMMAS", {}, 0, TotalKind::Sum}, kFields), 0);
  EXPECT_EQ(break_field({"State", false}, kFields), 2);
  EXPECT_EQ(break_field({"", false}, kFields), 0);
  EXPECT_EQ(column_heading({"amount", {}, 0, TotalKind::Sum}, kFields)[0], "AMOUNT");
}

// An empty format has no columns and so a zero-wide line; STATE counts 5 because its heading is
// wider than its 2-character field.
TEST(ReportColumns, TheLineIsTheColumnsAndTheGapsBetweenThem) {
  ReportFormat f;
  EXPECT_EQ(report_line_width(f, kFields), 0);
  f.columns = {{"NAME", {}, 0, TotalKind::None}, {"STATE", {}, 0, TotalKind::None},
               {"AMOUNT", {}, 0, TotalKind::Sum}};
  EXPECT_EQ(report_line_width(f, kFields), 20 + 1 + 5 + 1 + 9);
}

}  // namespace
}  // namespace tc
