// The report run: one walk over the selected records (or their numbers sorted by the breaks),
// each record's cells made once and used for the detail line, the totals and the CSV.
#include "report/run.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <numeric>

#include "common/letters.h"
#include "common/record_window.h"
#include "engine/evaluator.h"
#include "engine/format.h"
#include "engine/record_filter.h"
#include "engine/record_walk.h"
#include "exchange/csv.h"
#include "sort/sort_order.h"

namespace tc {
namespace {

// The operation name given to each RecordWindow opened here.
constexpr char OP_REPORT[] = "report";
// 1 MiB: CSV text and disk-file text are handed on once they reach this size, so neither grows
// with the whole report.
constexpr size_t FLUSH = size_t{1} << 20;
// A chart line's group label is cut to this many characters.
constexpr int CHART_LABEL = 12;
// The bars' room never drops below this, even when the page is narrow or the value texts are wide.
constexpr int CHART_MIN_BAR = 10;
// The character each bar is drawn with, one per unit of its length.
constexpr char BLOCK = '\xDB';

// Only spaces are trimmed; tabs and other blanks stay.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool numeric_type(int16_t t) { return t == TYPE_N || t == TYPE_F; }

std::string field_name(const FIELDTABLE& ft, int f) {
  return std::string(trim(ft.FNAME[static_cast<size_t>(f)]));
}

// A count of one reads "1 record"; zero and every other count take the plural.
std::string records_text(int64_t n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

// Puts text right-aligned to end at `end` (exclusive), cut on its left where it does not fit.
void put_right(std::string& line, int end, std::string_view text) {
  // Only the last n characters of text are kept: "12345" put to end at 3 writes "345" into
  // positions 0 to 2. The line must be at least end long.
  const auto n = std::min(text.size(), static_cast<size_t>(end));
  std::memcpy(line.data() + end - static_cast<int>(n), text.data() + text.size() - n, n);
}

// The last non-blank character's end, or 0.
int used_end(const std::string& line) {
  const size_t e = line.find_last_not_of(' ');
  return e == std::string::npos ? 0 : static_cast<int>(e) + 1;
}

// True for one or more asterisks with only blanks around them, the mark of a number too wide for
// its room (make_cells fills such cells with it); an empty or blank text is false.
bool all_asterisks(std::string_view s) {
  s = trim(s);
  return !s.empty() && s.find_first_not_of('*') == std::string_view::npos;
}

// A column's running totals at one level.
struct Acc {
  double sum = 0;
  // The lowest and highest start at the infinities so the first number replaces both; total_value
  // reads them only once numbers is above 0.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  int64_t numbers = 0;  // cells that held a number
  int64_t missing = 0;  // cells that held none
  int64_t count = 0;    // cells neither blank nor ERROR
};

// One cell as a record shows it.
struct Cell {
  std::string text;  // exactly the column's width
  bool number = false;
  double value = 0;
  bool blank = false;
  bool error = false;
};

// Prints one report: take is called once per selected record in the order they are to appear, then
// finish once, and out_ gathers the records, pages and errors. Detail lines, group headings and
// total blocks all pass through body, which starts pages, puts headers and keeps blocks together.
class Run {
 public:
  // Each cell starts as its column's width in blanks; totalled columns are listed in column order,
  // so totalled_.front() is the leftmost.
  Run(const PreparedReport& p, const ReportFormat& f, const ReportRunInput& in, ReportSink& sink)
      : p_(p), f_(f), in_(in), ft_(*in.ft), sink_(sink) {
    const size_t ncol = p.columns.size();
    cells_.resize(ncol);
    for (size_t c = 0; c < ncol; ++c) {
      cells_[c].text.assign(static_cast<size_t>(p.widths[c]), ' ');
      if (f.columns[c].total != TotalKind::None) totalled_.push_back(c);
    }
    counts_.assign(ncol, false);
    for (const size_t c : totalled_) counts_[c] = true;
    // A field shown again as wide as before (a sum and an average of it, say) is read once.
    same_as_.assign(ncol, -1);
    // A column reuses an earlier one's cell when both show the same field at the same width,
    // unless only the later one has a total: an uncounted cell never gets its number flag, so
    // copying it would leave a totalled column without numbers. A sum and an average of AMOUNT
    // share one read.
    for (size_t c = 0; c < ncol; ++c)
      for (size_t e = 0; e < c && p.columns[c].field > 0; ++e)
        if (p.columns[e].field == p.columns[c].field && p.widths[e] == p.widths[c] &&
            (counts_[e] || !counts_[c])) {
          same_as_[c] = static_cast<int>(e);
          break;
        }
    // acc_ and group_records_ hold one row per break, outermost first, and a last row for all
    // records, the grand totals.
    levels_ = p.break_fields.size();
    acc_.assign(levels_ + 1, std::vector<Acc>(ncol));
    group_records_.assign(levels_ + 1, 0);
    group_value_.assign(levels_, std::string());
    paging_ = f.page.lines > 0;
    evin_.now = in.now;
    evin_.number_text = false;
    // CSV rows are built only when the caller asked for them; they collect in csv_text_.
    if (in.detail_csv) csv_ = std::make_unique<CsvWriter>(csv_text_);
    // The charted column: the one named, or the first with a total.
    if (f.chart && levels_ > 0) {
      const int want = f.chart_column;
      if (want >= 1 && static_cast<size_t>(want) <= ncol) {
        if (f.columns[static_cast<size_t>(want - 1)].total != TotalKind::None)
          chart_col_ = want - 1;
      } else if (!totalled_.empty()) {
        chart_col_ = static_cast<int>(totalled_.front());
      }
    }
  }

  ReportOutcome& outcome() { return out_; }

  // One selected record.
  void take(std::string_view rec, int64_t recno) {
    if (out_.records == 0) begin();
    make_cells(rec, recno);
    check_breaks(rec);
    ++out_.records;
    for (size_t l = 0; l <= levels_; ++l) {
      ++group_records_[l];
      for (const size_t c : totalled_) add(acc_[l][c], cells_[c]);
    }
    // CSV rows are written before the checks below, so summary reports and records whose formulas
    // suppress printing still appear in the CSV.
    if (csv_) {
      for (const Cell& cell : cells_) csv_->field(trim(cell.text));
      csv_->end_record();
      if (csv_text_.size() >= FLUSH) flush_csv();
    }
    // The flags are whatever this record's formulas set during make_cells; a new page is asked for
    // only when the report is paged.
    if (f_.summary_only || ev_.NOPRINTFLAG) return;
    line_.clear();
    for (size_t c = 0; c < cells_.size(); ++c) {
      if (c > 0) line_.append(static_cast<size_t>(REPORT_COLUMN_GAP), ' ');
      line_ += cells_[c].text;
    }
    body(line_);
    if (ev_.BLANKLINEFLAG) blank();
    if (ev_.NEWPAGEFLAG && paging_) force_page_ = true;
  }

  // Groups close innermost first, so an inner group's totals print before its outer group's; the
  // grand totals follow, then the chart. With no records nothing is printed, not even a header.
  void finish() {
    if (out_.records > 0) {
      for (size_t l = levels_; l-- > 0;) end_group(l);
      if (!totalled_.empty()) totals_block(levels_, "All records: " + records_text(out_.records));
      chart();
      if (paging_ && started_) sink_.page_end();
    }
    if (csv_) flush_csv();
  }

 private:
  // The CSV's first row: each column's heading lines joined by one blank, "Customer" and "name"
  // giving "Customer name". Called only at the first record, so an empty selection leaves the CSV
  // empty.
  void begin() {
    if (!csv_) return;
    for (const PreparedColumn& pc : p_.columns) {
      std::string h(trim(pc.heading[0]));
      const std::string_view second = trim(pc.heading[1]);
      if (!second.empty()) h += (h.empty() ? "" : " ") + std::string(second);
      csv_->field(h);
    }
    csv_->end_record();
  }

  void flush_csv() {
    if (!csv_text_.empty()) in_.detail_csv(csv_text_);
    csv_text_.clear();
  }

  // The evaluator's print flags are cleared so one record's formulas cannot affect the next
  // record's line.
  void make_cells(std::string_view rec, int64_t recno) {
    ev_.BLANKLINEFLAG = ev_.NEWPAGEFLAG = ev_.NOLFFLAG = ev_.NOPRINTFLAG = false;
    evin_.record = rec;
    evin_.record_number = static_cast<double>(recno);
    for (size_t c = 0; c < cells_.size(); ++c) {
      const PreparedColumn& pc = p_.columns[c];
      Cell& cell = cells_[c];
      const int width = p_.widths[c];
      // Whether a cell holds a number matters to its totals alone.
      const bool counted = counts_[c];
      // A repeated cell is copied and its error counted again, so out_.errors counts ERROR cells
      // shown, not fields read.
      if (same_as_[c] >= 0) {
        cell = cells_[static_cast<size_t>(same_as_[c])];
        if (cell.error) ++out_.errors;
        continue;
      }
      cell.number = cell.blank = cell.error = false;
      std::fill(cell.text.begin(), cell.text.end(), ' ');
      if (pc.field > 0) {
        const std::string_view v =
            rec.substr(static_cast<size_t>(pc.offset), static_cast<size_t>(ft_.FLEN[pc.field]));
        // A stored ERROR marks the cell as an error. A value wider than the column, say 123456.78
        // in a 5-wide column, shows as asterisks and is not a number, so its total counts it as
        // missing.
        if (pc.numeric) {
          const std::string_view t = trim(v);
          cell.blank = t.empty();
          cell.error = t == "ERROR";
          if (t.size() <= static_cast<size_t>(width))
            put_right(cell.text, width, t);
          else
            std::fill(cell.text.begin(), cell.text.end(), '*');
          cell.number = counted && !cell.blank && t.size() <= static_cast<size_t>(width) &&
                        field_number(t, cell.value);
        } else {
          // Text is shown from the left and cut to the width.
          std::memcpy(cell.text.data(), v.data(), std::min(v.size(), cell.text.size()));
          cell.blank = trim(v).empty();
        }
      } else {
        // A formula that fails shows ERROR right-aligned. A number, or any result with a
        // justification asked for, goes through FORMAT at the column's width; other text is copied
        // from the left and cut.
        evaluate(ev_, pc.formula, evin_, result_);
        if (result_.error != 0) {
          cell.error = true;
          put_right(cell.text, width, "ERROR");
        } else if (result_.kind == ResultKind::NUMBER || pc.formula.format.JUSTIFY != 0) {
          fs_.number = result_.number;
          fs_.text = result_.text;
          fs_.kind = result_.kind;
          set_options(fs_, pc.formula.format, pc.formula.format.DECIMALS, width);
          FORMAT(fs_);
          std::memcpy(cell.text.data(), fs_.text.data(),
                      std::min(fs_.text.size(), cell.text.size()));
          // A number formatted to blanks or to asterisks is not counted, since the cell does not
          // show it.
          if (result_.kind == ResultKind::NUMBER) {
            cell.number = !all_asterisks(fs_.text) && !trim(fs_.text).empty();
            cell.value = result_.number;
          } else {
            cell.number = counted && field_number(result_.text, cell.value);
          }
        } else {
          std::memcpy(cell.text.data(), result_.text.data(),
                      std::min(result_.text.size(), cell.text.size()));
          cell.number = counted && field_number(result_.text, cell.value);
        }
        // Blank is judged by what the cell shows, not by the result.
        cell.blank = trim(cell.text).empty();
      }
      if (cell.error) ++out_.errors;
    }
  }

  static void set_options(FormatState& s, const FormulaFormat& fmt, int decimals, int width) {
    s.WIDTH = width;
    s.DECIMALS = decimals;
    s.DOLLAR = fmt.DOLLAR;
    s.COMMAS = fmt.COMMAS;
    s.PARENS = fmt.PARENS;
    s.NOZEROS = fmt.NOZEROS;
    s.JUSTIFY = fmt.JUSTIFY;
    s.FIRSTTEXT.clear();
  }

  // count takes every cell that is neither blank nor ERROR, text included; a cell without a
  // number, a blank one too, counts as missing and feeds the note under the totals.
  static void add(Acc& a, const Cell& c) {
    if (!c.blank && !c.error) ++a.count;
    if (!c.number) {
      ++a.missing;
      return;
    }
    a.sum += c.value;
    a.lo = std::min(a.lo, c.value);
    a.hi = std::max(a.hi, c.value);
    ++a.numbers;
  }

  // The break values compared as the sort compares them.
  void check_breaks(std::string_view rec) {
    // changed is the outermost level whose key differs from its group's, or levels_ when none
    // does; the first record always starts every level, and levels inside a changed one take the
    // new key too. With breaks STATE and CITY, going from NY Albany to NY Buffalo closes only the
    // CITY group.
    size_t changed = levels_;
    for (size_t l = 0; l < levels_; ++l) {
      const int fld = p_.break_fields[l];
      const std::string_view v = rec.substr(static_cast<size_t>(field_offset(ft_, fld)),
                                            static_cast<size_t>(ft_.FLEN[fld]));
      key_.resize(static_cast<size_t>(sort_key_width(ft_.FTYPE[fld], ft_.FLEN[fld])));
      write_sort_key(ft_.FTYPE[fld], v, key_.data());
      if (changed == levels_ && (out_.records == 0 || key_ != group_key_[l])) changed = l;
      if (changed <= l) {
        group_key_[l] = key_;
        value_[l] = std::string(trim(v));
      }
    }
    if (changed == levels_) return;
    // Groups close innermost first, down to the changed level; the first break's new_page applies
    // only when its own, outermost, value changed.
    if (out_.records > 0) {
      for (size_t l = levels_; l-- > changed;) end_group(l);
      if (changed == 0 && f_.breaks[0].new_page && paging_) force_page_ = true;
    }
    // A blank line, then one heading per new group such as "STATE: NY"; a summary-only report
    // keeps the values for its total labels but prints neither.
    if (!f_.summary_only) blank();
    for (size_t l = changed; l < levels_; ++l) {
      group_value_[l] = value_[l];
      if (f_.summary_only) continue;
      body(field_name(ft_, p_.break_fields[l]) + ": " + shown_value(group_value_[l]));
    }
  }

  static std::string shown_value(const std::string& v) { return v.empty() ? "(blank)" : v; }

  // Prints the group's totals under a label such as "STATE NY: 3 records", records an outermost
  // group's bar for the chart, then empties this level for the next group.
  void end_group(size_t l) {
    if (!totalled_.empty()) {
      const std::string label = field_name(ft_, p_.break_fields[l]) + " " +
                                shown_value(group_value_[l]) + ": " +
                                records_text(group_records_[l]);
      totals_block(l, label);
    }
    if (l == 0 && chart_col_ >= 0) {
      const Acc& a = acc_[0][static_cast<size_t>(chart_col_)];
      const TotalKind k = f_.columns[static_cast<size_t>(chart_col_)].total;
      double v = 0;
      const bool has = total_value(a, k, v);
      // The bar's value text may take up to 60 characters when formatting at its column's width
      // would drop a decoration.
      chart_.push_back({group_value_[0], has, v,
                        has ? total_text(static_cast<size_t>(chart_col_), v, k, 60) : ""});
    }
    group_records_[l] = 0;
    std::fill(acc_[l].begin(), acc_[l].end(), Acc{});
  }

  // False when the kind has no value: an average, lowest or highest needs at least one number,
  // while a sum (0 then) and a count always have one.
  static bool total_value(const Acc& a, TotalKind k, double& v) {
    switch (k) {
      case TotalKind::Sum:
        v = a.sum;
        return true;
      case TotalKind::Count:
        v = static_cast<double>(a.count);
        return true;
      case TotalKind::Average:
        v = a.numbers > 0 ? a.sum / static_cast<double>(a.numbers) : 0;
        return a.numbers > 0;
      case TotalKind::Lowest:
        v = a.lo;
        return a.numbers > 0;
      case TotalKind::Highest:
        v = a.hi;
        return a.numbers > 0;
      case TotalKind::None:
        break;
    }
    return false;
  }

  // A total as its column shows it in room characters (at least the column's width): as wide
  // as the column when that keeps every decoration, else as the room allows. Trimmed.
  std::string total_text(size_t c, double v, TotalKind k, int room) {
    const PreparedColumn& pc = p_.columns[c];
    const int width = p_.widths[c];
    // A count is shown plainly with no decimals, whatever the column's format.
    const bool count = k == TotalKind::Count;
    const FormulaFormat plain{};
    const FormulaFormat& fmt = count ? plain : pc.format;
    const int decimals = count ? 0 : pc.decimals;
    fs_.kind = ResultKind::NUMBER;
    fs_.number = v;
    set_options(fs_, fmt, decimals, width);
    // The total is trimmed and placed by put_totals, so the column's own justification is not
    // used.
    fs_.JUSTIFY = 0;
    FORMAT(fs_);
    // FORMAT may drop the dollar sign, commas, parentheses or decimals to fit; when it did, or
    // gave asterisks, the total is formatted again in the wider room. Floating decimals are not
    // compared.
    const bool kept = !all_asterisks(fs_.text) && fs_.DOLLAR == fmt.DOLLAR &&
                      fs_.COMMAS == fmt.COMMAS && fs_.PARENS == fmt.PARENS &&
                      (decimals >= DECIMALS_FLOATING || fs_.DECIMALS == decimals);
    if (!kept && room > width) {
      fs_.number = v;
      set_options(fs_, fmt, decimals, room);
      fs_.JUSTIFY = 0;
      FORMAT(fs_);
    }
    return std::string(trim(fs_.text));
  }

  // One kind's values on line (its left text already there).
  void put_totals(std::string& line, size_t level, TotalKind k) {
    // The room runs from one gap after the text already on the line to the column's end, never
    // narrower than the column, so a total may widen leftwards into free space: with text ending
    // at 10 and a column from 20 to 29, the room is 29 - 11 = 18.
    for (const size_t c : totalled_) {
      if (f_.columns[c].total != k) continue;
      const int start = p_.columns[c].start, end = start + p_.widths[c];
      const int prev = used_end(line);
      const int from = prev > 0 ? prev + REPORT_COLUMN_GAP : 0;
      const int room = std::max(end - from, p_.widths[c]);
      double v = 0;
      // A kind with no value, such as an average of no numbers, leaves its place blank.
      if (!total_value(acc_[level][c], k, v)) continue;
      put_right(line, end, total_text(c, v, k, room));
    }
  }

  // The whole block is built before printing so keep_together can move it to a new page in one
  // piece: a rule of dashes under the totalled columns, one line per kind in the fixed order Sum,
  // Average, Count, Lowest, Highest, then a note for each column with cells lacking a number.
  void totals_block(size_t level, const std::string& label) {
    const int w = p_.page_width;
    std::vector<std::string> lines;
    std::string rule(static_cast<size_t>(w), ' ');
    for (const size_t c : totalled_)
      std::fill_n(rule.begin() + p_.columns[c].start, p_.widths[c], '-');
    lines.push_back(rule);
    std::vector<TotalKind> kinds;
    for (const TotalKind k : {TotalKind::Sum, TotalKind::Average, TotalKind::Count,
                              TotalKind::Lowest, TotalKind::Highest})
      for (const size_t c : totalled_)
        if (f_.columns[c].total == k) {
          kinds.push_back(k);
          break;
        }
    const int first = p_.columns[totalled_.front()].start;
    const auto fits = [&](const std::string& s) {
      return static_cast<int>(s.size()) + REPORT_COLUMN_GAP <= first;
    };
    // The label shares the line only when there is a single kind and the label plus a gap fits
    // left of the leftmost totalled column; otherwise it takes its own line and each kind line
    // starts with the kind's name, left out when that does not fit.
    const bool label_inline = kinds.size() == 1 && fits(label);
    if (!label_inline) lines.push_back(label);
    for (const TotalKind k : kinds) {
      std::string line(static_cast<size_t>(w), ' ');
      const std::string left = label_inline ? label : total_kind_name(k);
      if (fits(left)) line.replace(0, left.size(), left);
      put_totals(line, level, k);
      lines.push_back(line);
    }
    // Counts need no numbers, so they get no note; a note too long to end at its column starts at
    // the line's left instead, widening the line if needed.
    for (const size_t c : totalled_) {
      const Acc& a = acc_[level][c];
      if (f_.columns[c].total == TotalKind::Count || a.missing == 0) continue;
      const int end = p_.columns[c].start + p_.widths[c];
      const std::string text = std::to_string(a.missing) + " without a number";
      std::string note(static_cast<size_t>(std::max(w, static_cast<int>(text.size()))), ' ');
      if (static_cast<int>(text.size()) <= end)
        put_right(note, end, text);
      else
        note.replace(0, text.size(), text);
      lines.push_back(note);
    }
    keep_together(static_cast<int>(lines.size()));
    for (const std::string& line : lines) body(line);
    blank();
  }

  // Bars are scaled to the largest absolute value among bars that have one; a negative or missing
  // value gets no bar. Each line is the label cut to 12 and a blank, the bar and blanks filling
  // room plus one, then the value text right-aligned to the widest, which makes the line
  // page_width wide unless room was raised to its minimum.
  void chart() {
    if (chart_col_ < 0 || chart_.empty()) return;
    const size_t c = static_cast<size_t>(chart_col_);
    double top = 0;
    size_t vlen = 0;
    for (const ChartBar& b : chart_) {
      if (b.has) top = std::max(top, std::fabs(b.value));
      vlen = std::max(vlen, b.text.size());
    }
    // With page_width 80 and value texts at most 8 wide the room is 58; a value of 150 against a
    // top of 200 then draws lround(43.5) = 44 blocks.
    const int room =
        std::max(p_.page_width - CHART_LABEL - 2 - static_cast<int>(vlen), CHART_MIN_BAR);
    // Under no column headings on the pages it starts.
    charting_ = true;
    blank();
    // The chart's heading and all its bars stay on one page when they fit on one.
    keep_together(1 + static_cast<int>(chart_.size()));
    std::string heading(trim(p_.columns[c].heading[0]));
    const std::string_view second = trim(p_.columns[c].heading[1]);
    if (!second.empty()) heading += " " + std::string(second);
    body("Chart of " + heading + " by " + field_name(ft_, p_.break_fields[0]));
    for (const ChartBar& b : chart_) {
      std::string line = shown_value(b.group).substr(0, CHART_LABEL);
      line.resize(CHART_LABEL + 1, ' ');
      int bar = 0;
      if (b.has && b.value > 0 && top > 0)
        bar = static_cast<int>(std::lround(b.value / top * room));
      line.append(static_cast<size_t>(bar), BLOCK);
      line.append(static_cast<size_t>(room - bar + 1), ' ');
      line.append(vlen - b.text.size(), ' ');
      line += b.text;
      body(line);
    }
  }

  // ---- lines and pages

  void header() {
    // Counts the page and puts its header: top margin, the date (MM-DD-YYYY) and page number, the
    // centred titles, one blank line when any of those appeared, then the column headings and
    // their dashes unless the chart is printing. header_lines_ keeps its length for keep_together.
    ++out_.pages;
    const int w = p_.page_width;
    for (int i = 0; i < f_.page.top_margin; ++i) put("");
    std::string top;
    if (f_.page.date) {
      char date[16];
      // The modulo keeps each part within its field width, so the text always fits the buffer.
      std::snprintf(date, sizeof date, "%02d-%02d-%04d", in_.now.month % 100, in_.now.day % 100,
                    in_.now.year % 10000);
      top = date;
    }
    // The page number is right-aligned to the page width, with at least one blank after a date; an
    // unpaged report shows no number.
    if (f_.page.page_number && paging_) {
      const std::string page = "Page " + std::to_string(out_.pages);
      const int pad = w - static_cast<int>(top.size() + page.size());
      top.append(static_cast<size_t>(std::max(pad, top.empty() ? 0 : 1)), ' ');
      top += page;
    }
    bool any = !top.empty();
    if (any) put(top);
    for (const std::string& t : f_.title) {
      const std::string_view tt = trim(t);
      if (tt.empty()) continue;
      // A title is centred on the page width: 20 characters on an 80-wide page get 30 blanks
      // before them.
      put(std::string(static_cast<size_t>((w - static_cast<int>(tt.size())) / 2), ' ') +
          std::string(tt));
      any = true;
    }
    if (any) put("");
    if (charting_) {
      body_used_ = 0;
      header_lines_ = used_;
      return;
    }
    const bool two = std::any_of(p_.columns.begin(), p_.columns.end(), [](const PreparedColumn& c) {
      return !trim(c.heading[1]).empty();
    });
    // A second heading row is printed for every column when any column has one. Headings are cut
    // to the column width; numeric columns' are right-aligned, others start at the column.
    for (size_t h = 0; h < (two ? 2u : 1u); ++h) {
      std::string line(static_cast<size_t>(p_.line_width), ' ');
      for (size_t c = 0; c < p_.columns.size(); ++c) {
        const PreparedColumn& pc = p_.columns[c];
        std::string_view t = trim(pc.heading[h]);
        t = t.substr(0, static_cast<size_t>(p_.widths[c]));
        if (pc.numeric)
          put_right(line, pc.start + p_.widths[c], t);
        else
          line.replace(static_cast<size_t>(pc.start), t.size(), t);
      }
      put(line);
    }
    std::string rule(static_cast<size_t>(p_.line_width), ' ');
    for (size_t c = 0; c < p_.columns.size(); ++c)
      std::fill_n(rule.begin() + p_.columns[c].start, p_.widths[c], '-');
    put(rule);
    body_used_ = 0;
    header_lines_ = used_;
  }

  // Trailing blanks are dropped before the sink sees a line; used_ counts every line on this page,
  // header included.
  void put(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    sink_.line(text);
    ++used_;
  }

  // A page is full only after it has a body line, so a header as long as the page still lets one
  // body line through.
  bool full() const { return paging_ && body_used_ > 0 && used_ >= f_.page.lines; }

  // A page ends only once one has begun, so the sink sees no page end before the first page.
  void new_page() {
    if (started_) sink_.page_end();
    started_ = true;
    used_ = 0;
    header();
  }

  // The blank line is held back until a body line follows, so it never starts or ends a page nor
  // ends the report.
  void blank() { pending_blank_ = true; }

  // The next n body lines start a new page when they would not all fit on this one but would
  // on a page of their own.
  void keep_together(int n) {
    // Nothing moves before a page's first body line, and a block that would not fit even on an
    // empty page stays where it is and runs over.
    if (!paging_ || !started_ || body_used_ == 0) return;
    const int blank_line = pending_blank_ ? 1 : 0;
    if (used_ + blank_line + n > f_.page.lines && header_lines_ + n <= f_.page.lines)
      force_page_ = true;
  }

  void body(std::string_view text) {
    // The first body line starts the first page; a forced page waits until this page has body
    // lines, so it never leaves an empty page.
    if (!started_ || (force_page_ && body_used_ > 0)) new_page();
    force_page_ = false;
    // A held blank line is dropped at the top of a page, and replaced by the page break when this
    // page is full.
    if (pending_blank_) {
      pending_blank_ = false;
      if (body_used_ > 0) {
        if (full()) {
          new_page();
        } else {
          put("");
          ++body_used_;
        }
      }
    }
    if (full()) new_page();
    put(text);
    ++body_used_;
  }

  struct ChartBar {
    std::string group;
    bool has = false;
    double value = 0;
    std::string text;
  };

  const PreparedReport& p_;
  const ReportFormat& f_;
  const ReportRunInput& in_;
  const FIELDTABLE& ft_;
  ReportSink& sink_;
  ReportOutcome out_;
  std::vector<Cell> cells_;
  std::vector<size_t> totalled_;
  std::vector<bool> counts_;  // by column: has a total
  std::vector<int> same_as_;  // by column: an earlier column whose cell it repeats, or -1
  size_t levels_ = 0;
  std::vector<std::vector<Acc>> acc_;  // by level: the breaks', then all records'
  // Records in each level's open group; the last entry counts all records.
  std::vector<int64_t> group_records_;
  std::vector<std::string> group_value_;
  // The current record's sort key and trimmed value for each break as check_breaks last set them;
  // group_value_ keeps the value a group opened with, for its labels. prepare_report allows no
  // more than REPORT_MAX_BREAKS breaks.
  std::array<std::string, REPORT_MAX_BREAKS> group_key_, value_;
  std::string key_, line_;
  int chart_col_ = -1;
  bool charting_ = false;  // the chart's pages have no column headings
  int header_lines_ = 0;   // lines the last page header took
  std::vector<ChartBar> chart_;
  Evaluator ev_;
  EvalInput evin_;
  EvalResult result_;
  FormatState fs_;
  std::string csv_text_;
  std::unique_ptr<CsvWriter> csv_;
  // pending_blank_ is a blank line asked for and not yet put; force_page_ makes the next body line
  // start a page.
  bool paging_ = false, started_ = false, pending_blank_ = false, force_page_ = false;
  // used_ counts lines on the current page; body_used_ counts those below its header.
  int used_ = 0, body_used_ = 0;
};

// Hands the selected records to take in index order (one record for SelMode::One); false when
// the walk ends early (stopped, or the criteria refused: the outcome says which).
bool walk_index(const ReportFormat& f, const ReportRunInput& in, const ReportProgressFn& progress,
                ReportOutcome& out, const std::function<void(std::string_view, int64_t)>& take) {
  const FIELDTABLE& ft = *in.ft;
  RecordFilter filter;
  // Every mode but criteria reads all records, a single record being picked by number below.
  // Criteria that do not compile, or that blank_accepted turns down, refuse the run with the
  // filter's message.
  const bool all = in.choice.mode != SelMode::Criteria;
  if (all) {
    filter.select_all(ft, in.delmark);
  } else if (!filter.select(trim(f.criteria), ft, in.now, in.delmark) || !filter.blank_accepted()) {
    out.refusal = filter.message();
    return false;
  }
  RecordWindow window(in.dta->file(), static_cast<size_t>(ft.RECLEN), OP_REPORT);
  ReportProgress at;
  const bool one = in.choice.mode == SelMode::One;
  // Progress takes one step each time the walk reports a record, out of 1 for a single record.
  at.total = one ? 1 : in.record_count;
  // A record number below 1 names no record: past the last, it selects nothing.
  const int64_t only = !one ? 0 : in.choice.record >= 1 ? in.choice.record : in.record_count + 1;
  // only is 0 for no single record; progress returning false stops the walk.
  const WalkEnd end = walk_selected(*in.idx, window, filter, all, in.record_count, only, take, [&] {
    ++at.done;
    return !progress || progress(at);
  });
  if (end == WalkEnd::Refused) out.refusal = filter.message();
  if (end == WalkEnd::Stopped) out.stopped = true;
  return end == WalkEnd::Done;
}

// The selected record numbers in the order of the break fields, ties in index order; false when
// the choosing ended early. Memory for each selected record: its 4-byte number, and while
// sorting 4 more for the result and its key (2 bytes) when the key is that short, else its key
// head with its place in the walk (8 bytes); and at most a few megabytes of whole keys.
bool sorted_records(const PreparedReport& p, const ReportFormat& f, const ReportRunInput& in,
                    const ReportProgressFn& progress, ReportOutcome& out,
                    std::vector<uint32_t>& sorted) {
  const FIELDTABLE& ft = *in.ft;
  // Record numbers and places in the walk are kept in 32 bits: an index pointer cannot name more.
  if (in.record_count > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
    out.refusal = "Too many records to sort for the report";
    return false;
  }
  const auto map = in.dta->file().map_for_reading();
  const auto reclen = static_cast<size_t>(ft.RECLEN);
  // Without a mapping the break fields' bytes are kept, one piece per selected record.
  std::vector<std::pair<size_t, size_t>> parts;  // offset in a record, length
  size_t kept_len = 0;
  for (const int b : p.break_fields) {
    parts.push_back({static_cast<size_t>(field_offset(ft, b)), static_cast<size_t>(ft.FLEN[b])});
    kept_len += static_cast<size_t>(ft.FLEN[b]);
  }
  // The key is the break fields' sort keys laid end to end, outermost first, so comparing its
  // bytes orders by the first break, then the next.
  size_t key_width = 0;
  for (const int b : p.break_fields)
    key_width += static_cast<size_t>(sort_key_width(ft.FTYPE[b], ft.FLEN[b]));
  constexpr size_t HEAD = 4, SHORT = 2;
  // A key of at most 2 bytes is counted (a stable counting sort). Otherwise each record's first
  // 4 bytes of key sit above its place in the walk: a plain comparison of two of them decides
  // the order when the key is no longer than that, and most comparisons otherwise; equal keys
  // stay in walk order, index order.
  const bool short_key = key_width <= SHORT;
  std::vector<uint64_t> keys;
  std::vector<uint16_t> short_keys;
  std::vector<uint32_t> order;  // record numbers by place in the walk
  // A single record needs no room reserved.
  if (in.choice.mode != SelMode::One) {
    // Pages of a reservation never touched cost nothing; growing by copies would cost twice.
    const auto most = static_cast<size_t>(std::max<int64_t>(in.record_count, 0));
    order.reserve(most);
    if (short_key)
      short_keys.reserve(most);
    else
      keys.reserve(most);
  }
  // key has at least HEAD bytes; bytes past key_width count as zero in the head.
  std::string kept, key(std::max(key_width, HEAD), '\0');
  if (!walk_index(f, in, progress, out, [&](std::string_view rec, int64_t recno) {
        size_t at = 0;
        for (size_t k = 0; k < parts.size(); ++k) {
          const int fld = p.break_fields[k];
          write_sort_key(ft.FTYPE[fld], rec.substr(parts[k].first, parts[k].second),
                         key.data() + at);
          at += static_cast<size_t>(sort_key_width(ft.FTYPE[fld], ft.FLEN[fld]));
        }
        // The head is the key's first 2 or 4 bytes with the first byte highest, so comparing heads
        // as numbers agrees with comparing the bytes; a long key's head sits above its place in
        // the walk.
        uint64_t head = 0;
        for (size_t i = 0; i < (short_key ? SHORT : HEAD); ++i)
          head = head << 8 | (i < key_width ? static_cast<unsigned char>(key[i]) : 0u);
        if (short_key)
          short_keys.push_back(static_cast<uint16_t>(head));
        else
          keys.push_back(head << 32 | order.size());
        order.push_back(static_cast<uint32_t>(recno));
        // Bytes are kept only when whole keys will be needed and cannot be read from the map.
        if (!map && key_width > HEAD)
          for (const auto& [off, n] : parts) kept.append(rec.substr(off, n));
      }))
    return false;
  // Counting sort: start[k+1] first counts key k, the running sums then give each key's first
  // slot, and records are placed in walk order, which keeps ties in index order. With keys 3, 1, 3
  // the result is the second record, then the first, then the third.
  if (short_key) {
    std::vector<uint32_t> start(size_t{1} << 16 | 1, 0);
    for (const uint16_t k : short_keys) ++start[size_t{k} + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    sorted.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) sorted[start[short_keys[i]]++] = order[i];
    return true;
  }
  // What the record at place i of the walk holds in break field b.
  const auto value = [&](size_t i, size_t b) -> std::string_view {
    if (map) {
      const uint64_t at = static_cast<uint64_t>(order[i] - 1) * reclen + parts[b].first;
      // A record past the map's end yields an empty view, which whole_key pads with blanks.
      if (at + parts[b].second > map->size) return {};
      return std::string_view(map->data + at, parts[b].second);
    }
    size_t at = i * kept_len;
    for (size_t k = 0; k < b; ++k) at += parts[k].second;
    return std::string_view(kept).substr(at, parts[b].second);
  };
  // The whole key of the record at place i of the walk.
  std::string pad;
  const auto whole_key = [&](size_t i, char* out) {
    for (size_t k = 0; k < parts.size(); ++k) {
      const int fld = p.break_fields[k];
      std::string_view v = value(i, k);
      if (v.size() < parts[k].second) v = pad.assign(parts[k].second, ' ');
      write_sort_key(ft.FTYPE[fld], v, out);
      out += sort_key_width(ft.FTYPE[fld], ft.FLEN[fld]);
    }
  };
  constexpr uint64_t PLACE = 0xFFFFFFFFu;
  // Sorting the packed words orders by head, then by place in the walk for equal heads; when the
  // key fits in its head this is the final order.
  std::sort(keys.begin(), keys.end());
  if (key_width > HEAD) {
    // Records alike in their key heads are put in order by their whole keys, each made once and
    // kept while its run is sorted; a run too large for that makes them at each comparison.
    constexpr size_t RUN_BYTES = size_t{8} << 20;
    std::string made, ka(key_width, ' '), kb(key_width, ' ');
    std::vector<uint32_t> by;
    std::vector<uint64_t> moved;
    for (size_t i = 0; i < keys.size();) {
      size_t j = i + 1;
      while (j < keys.size() && (keys[j] ^ keys[i]) <= PLACE) ++j;
      const size_t m = j - i;
      const auto first = keys.begin() + static_cast<std::ptrdiff_t>(i);
      // A run's whole keys are made once when they, an index and a word each fit in 8 MiB
      // together; the indexes are sorted by whole key with ties by position in the run, which is
      // walk order, and the words are moved into that order.
      if (m > 1 && m * (key_width + sizeof(uint32_t) + sizeof(uint64_t)) <= RUN_BYTES) {
        made.resize(m * key_width);
        for (size_t k = 0; k < m; ++k)
          whole_key(static_cast<size_t>(keys[i + k] & PLACE), made.data() + k * key_width);
        by.resize(m);
        std::iota(by.begin(), by.end(), 0u);
        // The run is in walk order: equal keys keep it.
        std::sort(by.begin(), by.end(), [&](uint32_t a, uint32_t b) {
          const int r =
              std::memcmp(made.data() + a * key_width, made.data() + b * key_width, key_width);
          return r != 0 ? r < 0 : a < b;
        });
        moved.resize(m);
        for (size_t k = 0; k < m; ++k) moved[k] = keys[i + by[k]];
        std::copy(moved.begin(), moved.end(), first);
      } else if (m > 1) {
        std::sort(first, first + static_cast<std::ptrdiff_t>(m), [&](uint64_t a, uint64_t b) {
          whole_key(static_cast<size_t>(a & PLACE), ka.data());
          whole_key(static_cast<size_t>(b & PLACE), kb.data());
          const int r = std::memcmp(ka.data(), kb.data(), key_width);
          return r != 0 ? r < 0 : a < b;
        });
      }
      i = j;
    }
  }
  // Each word becomes the record number at its place, and the result is copied over order so no
  // second full-size array stays alive.
  for (uint64_t& k : keys) k = order[static_cast<size_t>(k & PLACE)];
  // The walk's numbers are no longer needed: the sorted ones take their place.
  std::copy(keys.begin(), keys.end(), order.begin());
  sorted.swap(order);
  return true;
}

ReportOutcome run_prepared(const PreparedReport& p, const ReportFormat& f, const ReportRunInput& in,
                           ReportSink& sink, const ReportProgressFn& progress) {
  // Ordered by breaks, the records are first chosen and sorted, progress counting the walk, then
  // read again in sorted order in batches the window holds, progress restarting over the sorted
  // count. Otherwise records go straight from the index walk to take.
  Run run(p, f, in, sink);
  ReportOutcome& out = run.outcome();
  if (f.order == ReportOrder::Breaks && !p.break_fields.empty()) {
    std::vector<uint32_t> order;
    // A refusal or a stop while sorting returns at once with nothing printed.
    if (!sorted_records(p, f, in, progress, out, order)) return out;
    RecordWindow window(in.dta->file(), static_cast<size_t>(in.ft->RECLEN), OP_REPORT);
    const size_t batch = window.capacity();
    ReportProgress at{0, static_cast<int64_t>(order.size())};
    bool go = true;
    for (size_t first = 0; go && first < order.size(); first += batch) {
      window.clear();
      const size_t n = std::min(batch, order.size() - first);
      for (size_t i = 0; i < n; ++i) window.add(static_cast<int64_t>(order[first + i]));
      window.fetch();
      for (size_t i = 0; go && i < n; ++i) {
        run.take(window.record(i), window.number(i));
        ++at.done;
        if (progress && !progress(at)) {
          out.stopped = true;
          go = false;
        }
      }
    }
  } else {
    walk_index(f, in, progress, out,
               [&](std::string_view rec, int64_t recno) { run.take(rec, recno); });
  }
  // A run stopped while printing still finishes with totals for the records taken; a refused one
  // prints nothing more.
  if (out.refusal.empty()) run.finish();
  return out;
}

}  // namespace

// Blank or ALL in any case selects every record; a whole positive number, with an optional leading
// # and blanks after it, names one record; anything else, such as 0, -3 or 12A, is taken as
// criteria.
RecordChoice report_choice(std::string_view t) {
  const auto trimmed = [](std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
  };
  t = trimmed(t);
  if (t.empty() || ascii_upper(t) == "ALL") return {};
  const std::string_view digits = t.front() == '#' ? trimmed(t.substr(1)) : t;
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec == std::errc{} && end == digits.data() + digits.size() && n > 0) return {SelMode::One, n};
  return {SelMode::Criteria, 0};
}

// A form feed still owed is written before this line and then cleared; lines end in CR LF. With a
// flush function set, text is handed on once it reaches FLUSH bytes; without one it all stays in
// text.
void ReportDiskText::line(std::string_view t) {
  if (form_feed_) text += '\f';
  form_feed_ = false;
  text += t;
  text += "\r\n";
  if (flush_ && text.size() >= FLUSH) {
    flush_(text);
    text.clear();
  }
}

// Hands on what is left; without a flush function the whole report stays in text for the caller.
void ReportDiskText::finish() {
  if (flush_ && !text.empty()) flush_(text);
  if (flush_) text.clear();
}

// Checks the counts, then lays columns out left to right with REPORT_COLUMN_GAP between them:
// widths 20, 5 and 9 start at 0, 21 and 27 and make a 36-wide line. The first problem found stops
// preparation and is returned as is.
PreparedReport prepare_report(const ReportFormat& f, const FIELDTABLE& ft) {
  PreparedReport p;
  if (f.columns.empty()) {
    p.problem = "The report has no columns";
    return p;
  }
  if (f.columns.size() > static_cast<size_t>(REPORT_MAX_COLUMNS)) {
    p.problem = "The report has more than " + std::to_string(REPORT_MAX_COLUMNS) + " columns";
    return p;
  }
  if (f.breaks.size() > static_cast<size_t>(REPORT_MAX_BREAKS)) {
    p.problem = "The report has more than " + std::to_string(REPORT_MAX_BREAKS) + " breaks";
    return p;
  }
  int at = 0;
  for (size_t i = 0; i < f.columns.size(); ++i) {
    const ReportColumn& c = f.columns[i];
    PreparedColumn pc;
    pc.field = column_field(c, ft);
    pc.heading = column_heading(c, ft);
    const int width = column_width(c, ft);
    if (pc.field > 0) {
      pc.offset = field_offset(ft, pc.field);
      pc.numeric = numeric_type(ft.FTYPE[pc.field]);
      pc.decimals = pc.numeric ? ft.FDEC[pc.field] : 0;
    } else {
      if (trim(c.formula).empty()) {
        p.problem = "Column " + std::to_string(i + 1) + ": no field or formula";
        return p;
      }
      // A formula is compiled in the report context with floating decimals and the column's width
      // as defaults, which its own format words may change.
      CompileDefaults d;
      d.format.DECIMALS = DECIMALS_FLOATING;
      d.width = static_cast<int16_t>(width);
      pc.formula = compile_formula(c.formula, CTX_REPORT, ft, d);
      if (pc.formula.error != 0) {
        p.problem = "Column " + std::to_string(i + 1) + ": " + pc.formula.message;
        return p;
      }
      // A formula column is treated as numeric, its heading right-aligned, only when it has a
      // total.
      pc.numeric = c.total != TotalKind::None;
      pc.decimals = pc.formula.format.DECIMALS;
      pc.format = pc.formula.format;
    }
    if (i > 0) at += REPORT_COLUMN_GAP;
    pc.start = at;
    at += width;
    p.widths.push_back(width);
    p.columns.push_back(std::move(pc));
  }
  p.line_width = at;
  // The page is as wide as the detail line or the widest trimmed title.
  p.page_width = at;
  for (const std::string& t : f.title)
    p.page_width = std::max(p.page_width, static_cast<int>(trim(t).size()));
  // Each break must name a field; otherwise its 1-based number is reported.
  for (size_t i = 0; i < f.breaks.size(); ++i) {
    const int b = break_field(f.breaks[i], ft);
    if (b == 0) {
      p.problem = "Break " + std::to_string(i + 1) + ": no field named " +
                  std::string(trim(f.breaks[i].field));
      return p;
    }
    p.break_fields.push_back(b);
  }
  return p;
}

ReportOutcome run_report(const PreparedReport& p, const ReportFormat& f, const ReportRunInput& in,
                         ReportSink& sink, const ReportProgressFn& progress) {
  // A prepared report with a problem is refused before any record is read.
  if (!p.problem.empty()) {
    ReportOutcome o;
    o.refusal = p.problem;
    return o;
  }
  return run_prepared(p, f, in, sink, progress);
}

ReportOutcome run_report(const ReportFormat& f, const ReportRunInput& in, ReportSink& sink,
                         const ReportProgressFn& progress) {
  return run_report(prepare_report(f, *in.ft), f, in, sink, progress);
}

ReportOutcome write_detail_csv(const ReportFormat& f, const ReportRunInput& in,
                               const std::function<void(std::string_view)>& emit,
                               const ReportProgressFn& progress) {
  // A sink that drops every line, so only the CSV is produced.
  class Nothing : public ReportSink {
   public:
    void line(std::string_view) override {}
    void page_end() override {}
  } nothing;
  ReportRunInput csv_in = in;
  csv_in.detail_csv = emit;
  ReportOutcome o = run_report(f, csv_in, nothing, progress);
  // Pages were counted for the discarded output, so the count is cleared.
  o.pages = 0;
  return o;
}

}  // namespace tc
