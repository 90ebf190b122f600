// A report run: the selected records turned into the report's lines, pages, totals and chart.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datafile.h"
#include "common/datetime.h"
#include "common/fieldtable.h"
#include "common/indexfile.h"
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

// A format made ready to run against a field table: formulas compiled, breaks resolved.
struct PreparedReport {
  std::string problem;      // set when the format cannot run (shown as it is)
  std::vector<int> widths;  // each column's printed width
  int line_width = 0;       // a detail line's width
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

}  // namespace tc
