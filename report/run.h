// A report run: the selected records turned into the report's lines, pages, totals and chart.
//
// How a report is laid out (W is the page width of the run: the detail line's width, at least the
// longest title line):
//   Page header (each page when lines > 0; once at the top when lines is 0, which never ends a
//   page and shows no page number): the top margin's blank lines; a line with the date
//   (MM-DD-YYYY) at the left and "Page n" ending at column W, each only when asked for; the
//   title lines that are not blank, centred on W; a blank line; the column headings (two lines
//   when any column has a second one), left for text and right for numbers (N and F fields, and
//   formula columns with a total), cut to the width; a rule of "-" under each column.
//   A page holds `lines` lines in all, header included, and at least one body line.
//   Body: a blank line is never the first body line of a page, and blank lines never follow
//   one another.
//   Detail line: each cell cut or padded to its width, columns REPORT_COLUMN_GAP blanks apart,
//   trailing blanks cut. A field shows its stored value, numbers right and asterisks when they
//   do not fit; a formula is formatted by FORMAT to the width with its own format words (numbers
//   right, text left); a failed computation shows "ERROR" at the right and is counted. A formula
//   may set BLANKLINE (a blank line after the detail), NEWPAGE (a new page after it) or NOPRINT
//   (no detail line; its values are still totalled); NOLINEFEED is not acted on.
//   Groups: a break field's value changing (compared as the sort compares it) ends the groups
//   of that break and of those inside it, innermost first, and starts new ones, outermost
//   first, each with the heading "FIELD: value" ("(blank)" for no value), a blank line above
//   the first of them.
//   With new_page on the first break each of its groups after the first starts a page.
//   Totals block (at a group's end, and at the end for all records when any column has a
//   total): a rule of "-" under the totalled columns; then one line for each kind of total in
//   use (Sum, Average, Count, Lowest, Highest, in that order) holding that kind's values, each
//   ending at its column's end. The left of the line holds "FIELD value: n records" ("All
//   records: n records") when one kind is in use and it fits before the first totalled column,
//   else that text has a line of its own after the rule and each line starts with its kind's
//   word where it fits. Then, for each column that left cells out, a line "n without a number"
//   ending at its column's end (starting at the left when longer). A value wider than its column
//   takes the blank room to its left before FORMAT's fitting drops decorations. A blank line
//   follows each block; a block that would not fit on the rest of a page starts the next one
//   when it fits on a page of its own. Totals: the values as computed (a field's as stored),
//   shown with the column's decimals (the field's, or the formula's DECIMAL PLACES, floating
//   without them) and format words; cells that hold no number (blank, ERROR, asterisks, text) are
//   left out of Sum, Average, Lowest and Highest and counted under them. Count counts the cells
//   that are neither blank nor ERROR, shown without decimals. An Average, Lowest or Highest of no
//   number is blank. Summary only: no detail lines and no group headings, the totals blocks alone.
//   Order: index order, or the selected record numbers sorted stably by the break fields (text
//   by key_upper, N and F by value, dates by year, month and day; blanks first), the values
//   read from the mapped data file when comparing (kept in memory only where it cannot be
//   mapped); the index is never touched.
//   Chart (with a break and a totalled column): after everything, a blank line, "Chart of
//   HEADING by FIELD", and for each outermost group its value cut to 12, a bar of '\xDB' scaled
//   so that the largest absolute total fills the room W leaves (at least 10), and the total as
//   the totals block shows it. Negative totals and totals of no number get no bar. The chart
//   is kept to one page as a totals block is, and a page it starts has no column headings.
//   A run that selects no record prints nothing. A stopped run ends its groups, totals and chart
//   with the records taken so far; a run stopped while the records are still being chosen for
//   the sorted order prints nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datafile.h"
#include "common/datetime.h"
#include "common/fieldtable.h"
#include "common/indexfile.h"
#include "engine/compiler.h"
#include "report/report.h"
#include "screens/record_selection.h"

namespace tc {

// Where the lines of a run go: finished lines without their ends, and the end of each page.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void line(std::string_view text) = 0;
  virtual void page_end() = 0;
};

// Keeps every line, pages apart: for the screen viewer and tests.
class ReportLines : public ReportSink {
 public:
  void line(std::string_view text) override { pages.back().emplace_back(text); }
  void page_end() override { pages.emplace_back(); }
  std::vector<std::vector<std::string>> pages{1};
};

// The text of a disk file: each line ended by CR LF, a form feed between pages. The text gathers
// in `text`; when a flush function is given it is handed on in large pieces and at finish().
class ReportDiskText : public ReportSink {
 public:
  explicit ReportDiskText(std::function<void(std::string_view)> flush = {})
      : flush_(std::move(flush)) {}
  void line(std::string_view text) override;
  void page_end() override { form_feed_ = true; }
  void finish();
  std::string text;

 private:
  std::function<void(std::string_view)> flush_;
  bool form_feed_ = false;
};

// One column made ready.
struct PreparedColumn {
  int field = 0;         // the field it shows, 0 for a formula
  int offset = 0;        // the field's place in a record
  Compiled formula;      // compiled in CTX_REPORT when field is 0
  bool numeric = false;  // right-aligned heading and cells: an N or F field, a formula with a total
  int start = 0;         // first character on the line
  int decimals = 0;      // of its totals
  FormulaFormat format;  // format words of its totals (a field's: none)
  std::array<std::string, 2> heading;
};

// A format made ready to run against a field table: formulas compiled, breaks resolved.
struct PreparedReport {
  std::string problem;      // set when the format cannot run (shown as it is)
  std::vector<int> widths;  // each column's printed width
  int line_width = 0;       // a detail line's width
  int page_width = 0;       // W: the line width, at least the longest title line
  std::vector<PreparedColumn> columns;
  std::vector<int> break_fields;  // outermost first
};
PreparedReport prepare_report(const ReportFormat& f, const FIELDTABLE& ft);

struct ReportRunInput {
  const FIELDTABLE* ft = nullptr;
  DataFile* dta = nullptr;  // open for reading
  IndexFile* idx = nullptr;
  int64_t record_count = 0;  // RECCOUNT
  int16_t delmark = '~';
  RecordChoice choice;  // which records; criteria from the format
  DateTime now;         // the header's date and the criteria's clock
  // When set, also the CSV of the detail lines, handed on in large pieces (see write_detail_csv).
  std::function<void(std::string_view)> detail_csv;
};

struct ReportProgress {
  int64_t done = 0, total = 0;
};
// Returns false to stop the run after the current record.
using ReportProgressFn = std::function<bool(const ReportProgress&)>;

struct ReportOutcome {
  int64_t records = 0;  // detail records taken (printed or, in a summary, totalled)
  int pages = 0;
  int64_t errors = 0;  // cells that printed ERROR
  bool stopped = false;
  std::string refusal;  // criteria refused, or the format cannot run
};

ReportOutcome run_report(const ReportFormat& f, const ReportRunInput& in, ReportSink& sink,
                         const ReportProgressFn& progress);
// The same with the format made ready once (p.problem must be empty).
ReportOutcome run_report(const PreparedReport& p, const ReportFormat& f, const ReportRunInput& in,
                         ReportSink& sink, const ReportProgressFn& progress);

// The records a format's criteria select: blank or ALL (any case) all of them, a record number
// ("12" or "#12") that record, anything else criteria.
RecordChoice report_choice(std::string_view criteria);

// The CSV of the detail lines: a row of the headings (two lines joined by a blank), then one row
// per selected record (NOPRINT ones too, and in a summary as well) with each cell as the report
// shows it, trimmed; RFC 4180 quoting, CR LF, bytes as stored (code page 437). Nothing is
// written when no record is selected.
ReportOutcome write_detail_csv(const ReportFormat& f, const ReportRunInput& in,
                               const std::function<void(std::string_view)>& emit,
                               const ReportProgressFn& progress);

}  // namespace tc
