/*
 * Looks up report columns and break fields by name in the field table, and fills in a column's
 * heading and width when the format leaves them blank. Names match with surrounding spaces trimmed
 * and letter case ignored. column_width relies on column_heading, and report_line_width adds up
 * column_width over all columns with a gap between them.
 */
#include "report/report.h"

#include <algorithm>
#include <string_view>

#include "common/letters.h"

namespace tc {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Field numbers run from 1 to NFIELDS, and 0 means no field. A name that is blank after trimming
// returns 0 without a search. Otherwise the first field whose trimmed name equals it, ignoring
// case, wins.
int field_named(std::string_view name, const FIELDTABLE& ft) {
  name = trimmed(name);
  if (name.empty()) return 0;
  for (int f = 1; f <= ft.NFIELDS; ++f) {
    const std::string_view fname = trimmed(ft.FNAME[static_cast<size_t>(f)]);
    if (fname.size() == name.size() &&
        std::equal(fname.begin(), fname.end(), name.begin(),
                   [](char a, char b) { return ascii_upper(a) == ascii_upper(b); }))
      return f;
  }
  return 0;
}

}  // namespace

const char* total_kind_name(TotalKind k) {
  switch (k) {
    case TotalKind::Sum:
      return "Sum";
    case TotalKind::Average:
      return "Average";
    case TotalKind::Count:
      return "Count";
    case TotalKind::Lowest:
      return "Lowest";
    case TotalKind::Highest:
      return "Highest";
    case TotalKind::None:
      break;
  }
  return "";
}

int column_field(const ReportColumn& c, const FIELDTABLE& ft) { return field_named(c.formula, ft); }

int break_field(const ReportBreak& b, const FIELDTABLE& ft) { return field_named(b.field, ft); }

std::array<std::string, 2> column_heading(const ReportColumn& c, const FIELDTABLE& ft) {
  if (!trimmed(c.heading[0]).empty() || !trimmed(c.heading[1]).empty()) return c.heading;
  const int f = column_field(c, ft);
  return {f > 0 ? std::string(trimmed(ft.FNAME[static_cast<size_t>(f)]))
                : std::string(trimmed(c.formula)),
          std::string()};
}

// An explicit width above 0 is only clamped. Otherwise the field's FLEN is used, or
// REPORT_FORMULA_WIDTH for a formula, and widened to the longer heading line. For example, a field
// of length 8 headed "BIRTHDATE" gets 9.
int column_width(const ReportColumn& c, const FIELDTABLE& ft) {
  int w = c.width;
  if (w <= 0) {
    const int f = column_field(c, ft);
    w = f > 0 ? ft.FLEN[static_cast<size_t>(f)] : REPORT_FORMULA_WIDTH;
    for (const std::string& h : column_heading(c, ft)) w = std::max(w, static_cast<int>(h.size()));
  }
  return std::clamp(w, 1, REPORT_MAX_WIDTH);
}

// The gap comes only between columns, not before the first. For example, widths 10 and 5 give 10 +
// REPORT_COLUMN_GAP + 5. With no columns the width is 0.
int report_line_width(const ReportFormat& f, const FIELDTABLE& ft) {
  int w = 0;
  for (const ReportColumn& c : f.columns) w += (w > 0 ? REPORT_COLUMN_GAP : 0) + column_width(c, ft);
  return w;
}

}  // namespace tc
