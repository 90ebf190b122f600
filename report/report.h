// A report format: what the report writer prints, kept in NAME.RPT beside the database.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fieldtable.h"

namespace tc {

constexpr char REPORT_SIGNATURE[] = "TALLYCRAFTER 4.0 REPORT FORMAT";
constexpr int REPORT_VERSION = 1;
constexpr int REPORT_TITLE_LINES = 3;
constexpr int REPORT_MAX_COLUMNS = 40;
constexpr int REPORT_MAX_BREAKS = 3;
constexpr int REPORT_MAX_WIDTH = 255;    // a disk file's widest page
constexpr int REPORT_PRINTER_WIDTH = 80;
constexpr int REPORT_COMPRESSED_WIDTH = 132;
constexpr int REPORT_COLUMN_GAP = 1;     // blanks between two columns
constexpr int REPORT_FORMULA_WIDTH = 12;  // a formula column's width when none is given

enum class TotalKind : int { None = 0, Sum, Average, Count, Lowest, Highest };

struct ReportColumn {
  // A field name or a formula in the report context (format words and DECIMAL PLACES allowed).
  std::string formula;
  // One or two heading lines; both blank means the field name (or the formula) as the heading.
  std::array<std::string, 2> heading{};
  int width = 0;  // 0: the field's length, or the heading's if longer
  TotalKind total = TotalKind::None;

  bool operator==(const ReportColumn&) const = default;
};

struct ReportBreak {
  std::string field;      // the field whose value starts a new group when it changes
  bool new_page = false;  // each group starts a page (kept for the first break only)

  bool operator==(const ReportBreak&) const = default;
};

enum class ReportOrder : int { Index = 0, Breaks = 1 };  // Breaks: by the break fields, then index

struct ReportPage {
  int lines = 60;  // lines per page; 0 no paging
  int width = REPORT_PRINTER_WIDTH;  // 80, 132 (compressed print), up to 255 for a disk file
  int top_margin = 0;                // blank lines above the header of each page
  bool date = true;                  // the date in each page's header
  bool page_number = true;           // "Page n" in each page's header

  bool operator==(const ReportPage&) const = default;
};

struct ReportFormat {
  std::string name;  // NAME of NAME.RPT; empty until saved
  std::array<std::string, REPORT_TITLE_LINES> title{};
  std::vector<ReportColumn> columns;
  std::vector<ReportBreak> breaks;  // outermost first, at most REPORT_MAX_BREAKS
  ReportOrder order = ReportOrder::Index;
  std::string criteria = "ALL";  // Record Selection: ALL, a record number, or criteria
  bool summary_only = false;     // group and grand totals without detail lines
  ReportPage page;
  bool chart = false;    // a bar chart of the outermost groups' totals after the report
  int chart_column = 0;  // 1-based column whose totals are charted; 0 the first with a total

  bool operator==(const ReportFormat&) const = default;
};

// "Sum", "Average", "Count", "Lowest", "Highest"; "" for None: the word the design screen shows and
// the total lines start with.
const char* total_kind_name(TotalKind k);

// The field a column shows when its formula is only a field's name (any case, blanks around it);
// 0 for a formula.
int column_field(const ReportColumn& c, const FIELDTABLE& ft);
// The field a break names (the same way), 0 when it names none.
int break_field(const ReportBreak& b, const FIELDTABLE& ft);
// The heading lines as printed: the column's own, or else the field's name (the formula's text)
// as the first line.
std::array<std::string, 2> column_heading(const ReportColumn& c, const FIELDTABLE& ft);
// The printed width: the column's own, or else the field's length (REPORT_FORMULA_WIDTH for a
// formula) widened to its heading; at least 1, at most REPORT_MAX_WIDTH.
int column_width(const ReportColumn& c, const FIELDTABLE& ft);
// A detail line's width: every column and the gaps between them.
int report_line_width(const ReportFormat& f, const FIELDTABLE& ft);

}  // namespace tc
