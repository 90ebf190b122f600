// One input through the report format reader, with its promises; shared by the fuzz target and
// the test that replays its corpus. What it accepts stays inside the limits the run and the
// design screens count on, and written again reads back the same, byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "report/format_file.h"

namespace tc {

// Empty when every promise holds, else which one broke.
inline std::string check_report_input(std::string_view bytes) {
  const LoadedReport l = parse_report_file(bytes);
  if (!l.ok) {
    if (l.problem.empty()) return "refused without a reason";
    if (!(l.format == ReportFormat{})) return "a refusal kept part of the file";
    return "";
  }
  if (!l.problem.empty()) return "accepted with a problem";
  const ReportFormat& f = l.format;
  if (!f.name.empty()) return "a name read from the file";
  if (f.columns.size() > static_cast<size_t>(REPORT_MAX_COLUMNS)) return "too many columns";
  for (const ReportColumn& c : f.columns)
    if (c.width < 0 || c.width > REPORT_MAX_WIDTH || c.total < TotalKind::None ||
        c.total > TotalKind::Highest)
      return "column out of range";
  if (f.breaks.size() > static_cast<size_t>(REPORT_MAX_BREAKS)) return "too many breaks";
  if (f.order != ReportOrder::Index && f.order != ReportOrder::Breaks) return "unknown order";
  const ReportPage& p = f.page;
  if (p.lines < 0 || p.lines > 999 || p.width < 1 || p.width > REPORT_MAX_WIDTH ||
      p.top_margin < 0 || p.top_margin > 99)
    return "page out of range";
  if (f.chart_column < 0 || f.chart_column > static_cast<int>(f.columns.size()))
    return "chart column out of range";

  const std::string written = format_report_file(f);
  const LoadedReport again = parse_report_file(written);
  if (!again.ok) return "its own writing refused: " + again.problem;
  if (!(again.format == f)) return "read back as another format";
  if (format_report_file(again.format) != written) return "written again as other bytes";
  return "";
}

}  // namespace tc
