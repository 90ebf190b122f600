// The report format file: writing it, and reading it back with every value checked.
#include "report/format_file.h"

#include <charconv>
#include <initializer_list>
#include <limits>
#include <optional>

#include "common/errors.h"
#include "common/lines.h"

namespace tc {

namespace {

// Operation names handed to write_file_atomic and read_whole_file by the save and load functions
// at the end.
constexpr char kReadFormat[] = "read report format";
constexpr char kWriteFormat[] = "write report format";

// Upper bounds for the page's line count and top margin, checked only by the reader on the page
// settings line.
constexpr int kMaxPageLines = 999;
constexpr int kMaxTopMargin = 99;

// A line end inside a text would split it in two on reading: it goes out as a blank.
void put_line(std::string& out, std::string_view text) {
  // Each CR or LF becomes one blank, so the length stays: "two\r\nlines" reads back as "two
  // lines".
  for (const char c : text) out += c == '\r' || c == '\n' ? ' ' : c;
  out += "\r\n";
}

// One line of the values in order, comma-separated with no blanks: {20, 0} gives "20,0".
void put_values(std::string& out, std::initializer_list<int> values) {
  std::string line;
  for (const int v : values) {
    if (!line.empty()) line += ',';
    line += std::to_string(v);
  }
  put_line(out, line);
}

// True and false as the suite's other format files keep them.
int flag(bool on) { return on ? -1 : 0; }

}  // namespace

// Lines go out in the order parse_report_file reads them: quoted signature, version, titles,
// column count with four lines per column, break count with two lines per break, nine page values,
// criteria. The name is not written.
std::string format_report_file(const ReportFormat& f) {
  std::string out;
  put_line(out, std::string("\"") + REPORT_SIGNATURE + "\"");
  put_values(out, {REPORT_VERSION});
  for (const std::string& t : f.title) put_line(out, t);
  put_values(out, {static_cast<int>(f.columns.size())});
  for (const ReportColumn& c : f.columns) {
    put_line(out, c.formula);
    put_line(out, c.heading[0]);
    put_line(out, c.heading[1]);
    put_values(out, {c.width, static_cast<int>(c.total)});
  }
  put_values(out, {static_cast<int>(f.breaks.size())});
  for (const ReportBreak& b : f.breaks) {
    put_line(out, b.field);
    put_values(out, {flag(b.new_page)});
  }
  const ReportPage& p = f.page;
  put_values(out, {static_cast<int>(f.order), flag(f.summary_only), p.lines, p.width, p.top_margin,
                   flag(p.date), flag(p.page_number), flag(f.chart), f.chart_column});
  put_line(out, f.criteria);
  return out;
}

namespace {

struct Range {
  int lo, hi;
};
constexpr Range kFlag{-1, 0};

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Blanks around the number and one leading plus are accepted; std::from_chars refuses the plus
// itself. The whole field must be used: "2O" stops at the letter. A value beyond int, such as
// 99999999999, gives result_out_of_range. Both are refused.
std::optional<int> parse_int(std::string_view s) {
  s = trim_blanks(s);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;  // "+-1" is no number
  }
  if (s.empty()) return std::nullopt;
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The file's lines, counted so that a refusal can say where the damage is.
class Lines {
 public:
  explicit Lines(std::string_view bytes) : in_(bytes, LineReader::Ends::AnyEnd) {}

  std::optional<std::string_view> text() {
    ++line_;
    return in_.next();
  }

  // A comma line of exactly as many integers as ranges, each inside its range.
  bool values(int* out, std::initializer_list<Range> ranges) {
    const auto line = text();
    if (!line) return false;
    std::string_view rest = *line;
    size_t i = 0;
    for (const Range r : ranges) {
      const size_t comma = rest.find(',');
      const bool last = i + 1 == ranges.size();
      // Every field but the last must end in a comma and the last must have none. "20" fails on
      // its first field and "20,0,0" on its second. "20," leaves an empty last field, which
      // parse_int refuses. out must hold one int per range.
      if (last != (comma == std::string_view::npos)) return false;
      const auto v = parse_int(last ? rest : rest.substr(0, comma));
      if (!v || *v < r.lo || *v > r.hi) return false;
      out[i++] = *v;
      if (!last) rest.remove_prefix(comma + 1);
    }
    return true;
  }

  bool value(int& out, Range r) { return values(&out, {r}); }
  bool text(std::string& out) {
    const auto line = text();
    if (!line) return false;
    out.assign(*line);
    return true;
  }

  int line() const { return line_; }
  bool only_blank_lines_left() const { return in_.only_blank_lines_left(); }

 private:
  LineReader in_;
  int line_ = 0;
};

}  // namespace

// Reading stops at the first problem. refuse resets the format to its default, so a refused file
// hands on nothing half read, and damaged names the line being read when reading failed.
LoadedReport parse_report_file(std::string_view bytes) {
  LoadedReport l;
  Lines in(bytes);
  const auto refuse = [&l](std::string why) {
    l.format = ReportFormat{};
    l.problem = std::move(why);
    return l;
  };
  const auto damaged = [&] {
    return refuse("Report format file is damaged (line " + std::to_string(in.line()) + ")");
  };

  const auto sig = in.text();
  if (!sig || trim_blanks(*sig) != std::string("\"") + REPORT_SIGNATURE + "\"")
    return refuse("Not a report format file");
  int version = 0;
  // Version 0 is damage; a version above REPORT_VERSION gets its own message instead.
  if (!in.value(version, {1, std::numeric_limits<int>::max()})) return damaged();
  if (version > REPORT_VERSION) return refuse("Report format file is of a newer version");

  ReportFormat& f = l.format;
  // One line is read for each entry of a default format's title.
  for (std::string& t : f.title)
    if (!in.text(t)) return damaged();

  int columns = 0;
  // The count is checked against its maximum before the resize, so a damaged count cannot ask for
  // a huge allocation.
  if (!in.value(columns, {0, REPORT_MAX_COLUMNS})) return damaged();
  f.columns.resize(static_cast<size_t>(columns));
  for (ReportColumn& c : f.columns) {
    if (!in.text(c.formula) || !in.text(c.heading[0]) || !in.text(c.heading[1])) return damaged();
    int v[2] = {};
    if (!in.values(v, {{0, REPORT_MAX_WIDTH}, {0, static_cast<int>(TotalKind::Highest)}}))
      return damaged();
    c.width = v[0];
    c.total = static_cast<TotalKind>(v[1]);
  }

  int breaks = 0;
  if (!in.value(breaks, {0, REPORT_MAX_BREAKS})) return damaged();
  f.breaks.resize(static_cast<size_t>(breaks));
  for (ReportBreak& b : f.breaks) {
    int new_page = 0;
    if (!in.text(b.field) || !in.value(new_page, kFlag)) return damaged();
    b.new_page = new_page != 0;
  }

  // The chart column may be 0 up to the column count just read; the page width must be at least 1.
  int v[9] = {};
  if (!in.values(v, {{0, static_cast<int>(ReportOrder::Breaks)},
                     kFlag,
                     {0, kMaxPageLines},
                     {1, REPORT_MAX_WIDTH},
                     {0, kMaxTopMargin},
                     kFlag,
                     kFlag,
                     kFlag,
                     {0, columns}}))
    return damaged();
  f.order = static_cast<ReportOrder>(v[0]);
  f.summary_only = v[1] != 0;
  f.page = {v[2], v[3], v[4], v[5] != 0, v[6] != 0};
  f.chart = v[7] != 0;
  f.chart_column = v[8];

  if (!in.text(f.criteria)) return damaged();
  if (!in.only_blank_lines_left()) {
    while (const auto extra = in.text())
      if (!trim_blanks(*extra).empty()) break;
    return damaged();
  }
  l.ok = true;
  return l;
}

void save_report_format(FileSystem& fs, const std::string& host_path, const ReportFormat& f) {
  write_file_atomic(fs, host_path, format_report_file(f), kWriteFormat);
}

LoadedReport load_report_format(FileSystem& fs, const std::string& host_path) {
  return parse_report_file(read_whole_file(fs, host_path, kReadFormat));
}

}  // namespace tc
