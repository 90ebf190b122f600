// The rest of a report's design on one form: title, breaks, order, records, summary, page, chart.
#include <algorithm>
#include <optional>

#include "common/handover.h"
#include "common/letters.h"
#include "report/design_screens.h"
#include "screens/record_selection.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kLabelCol = 3, kAnswerCol = 72;
constexpr int kTitleRow = 3, kTitleCol = 10, kTitleShown = 66;
constexpr int kBreakRow = 7, kBreakCol = 22, kBreakShown = 12, kBreakMax = 20;
constexpr int kOrderRow = 11, kRecordsRow = 12, kRecordsCol = 22, kRecordsShown = 48;
constexpr int kSummaryRow = 13, kLinesRow = 15, kWidthRow = 16, kMarginRow = 17, kDateRow = 18,
              kPageNoRow = 19, kChartRow = 20, kChartCol = 38, kChartOfCol = 41;
constexpr int kLegendRow = 23;
constexpr int kMinPageWidth = 20;  // room for the date and the page number

// The order of these values is the order the cursor moves through the form. kFields counts them,
// and step() wraps around modulo that count.
enum Field {
  kTitle1,
  kTitle2,
  kTitle3,
  kBreak1,
  kBreak2,
  kBreak3,
  kNewPage,
  kOrder,
  kRecords,
  kSummary,
  kLines,
  kWidth,
  kMargin,
  kDate,
  kPageNo,
  kChart,
  kChartColumn,
  kFields
};

// Cuts s to n characters and pads it with spaces to exactly n, so a shorter value overwrites all
// of a longer one already on screen. For example, cut("AB", 4) gives "AB  ".
std::string cut(const std::string& s, int n) {
  std::string out = s.substr(0, static_cast<size_t>(n));
  out.resize(static_cast<size_t>(n), ' ');
  return out;
}

// Edits the ReportFormat in place, so each accepted field is in f_ as soon as it is left. Esc
// returns Back with those changes still in f_.
class OptionsForm {
 public:
  // Copies at most REPORT_MAX_BREAKS break names into breaks_; any further breaks in f are not
  // shown.
  OptionsForm(Ui& ui, ReportFormat& f) : ui_(ui), h_(ui.ho), f_(f) {
    for (size_t b = 0; b < f_.breaks.size() && b < breaks_.size(); ++b)
      breaks_[b] = f_.breaks[b].field;
  }

  // Each edit returns the key that ended it. 0 means the value was refused, and the same field is
  // edited again. F10 finishes only when refused_at_end() finds nothing; otherwise the cursor goes
  // to the field it names. Up and Shift-Tab step back; every other returned key steps forward.
  FormEnd run() {
    draw();
    int field = kTitle1;
    for (;;) {
      const int k = edit(field);
      if (k == key::ESC) return FormEnd::Back;
      if (k == 0) continue;  // refused: the same field again
      if (k == key::F10) {
        if (const std::optional<int> wrong = refused_at_end()) {
          field = *wrong;
          continue;
        }
        return FormEnd::Finished;
      }
      field = k == key::UP || k == key::SHIFT_TAB ? step(field, -1) : step(field, 1);
    }
  }

 private:
  bool has_breaks() const { return !f_.breaks.empty(); }
  // The new-page and order questions apply only while a group field is named, and the chart column
  // only while the chart is on. The title fields always apply, which ends step()'s loop.
  bool applies(int field) const {
    if (field == kNewPage || field == kOrder) return has_breaks();
    if (field == kChartColumn) return f_.chart;
    return true;
  }
  // Adding kFields keeps the sum from going negative when stepping back. Example: from kTitle1
  // with by -1, (0 - 1 + 17) % 17 is 16, which is kChartColumn. With the chart off, the loop goes
  // on to 15, kChart.
  int step(int field, int by) const {
    do field = (field + by + kFields) % kFields;
    while (!applies(field));
    return field;
  }

  void label(int row, int col, const std::string& text) {
    PRINTKEYS(ui_, text, row, col, h_.LABELCOLOR, h_.VALUECOLOR);
  }
  void answer(int row, int col, const std::string& text, int width) {
    print_at(ui_, row, col, cut(text, width), h_.ANSWERCOLOR);
  }
  static std::string yn(bool b) { return b ? "Y" : "N"; }

  // Repaints the whole form from f_. It runs at the start and again after Record Selection, which
  // uses the screen for itself.
  void draw() {
    CLEARSCREEN(ui_);
    print_at(ui_, 1, 20, "Design a Report: Title, Groups and Page", h_.VALUECOLOR);
    BOX(ui_, 2, 1, 76, 20, h_.BOXCOLOR, false);
    label(kTitleRow, kLabelCol, "Title");
    label(kBreakRow, kLabelCol, "Group by field");
    label(kBreakRow + 1, kLabelCol, "  then by field");
    label(kBreakRow + 2, kLabelCol, "  then by field");
    label(kOrderRow, kLabelCol, "Order: <I>ndex order or <B>y the group fields");
    label(kRecordsRow, kLabelCol, "Records <Enter>");
    label(kSummaryRow, kLabelCol, "Summary only: totals without detail lines (Y/N)?");
    label(kLinesRow, kLabelCol, "Lines per page (0: no paging)");
    label(kWidthRow, kLabelCol, "Page width: 80, 132 compressed, up to 255 for a disk file");
    label(kMarginRow, kLabelCol, "Top margin (blank lines)");
    label(kDateRow, kLabelCol, "Date in the page heading (Y/N)?");
    label(kPageNoRow, kLabelCol, "Page number in the page heading (Y/N)?");
    label(kChartRow, kLabelCol, "Bar chart of group totals (Y/N)?");
    PRINTKEYS(ui_, "<F10> when finished  <Esc> back to the columns", kLegendRow, 17, h_.LABELCOLOR,
              h_.VALUECOLOR);
    show_all();
    show_width(ui_, f_);
    cursor_show(ui_, true);
  }

  // Writes every value from f_ and breaks_. The new-page and order answers and the chart column
  // are shown only while they apply; otherwise their spots are painted in BOXCOLOR. It runs again
  // whenever a break or the chart answer changes which fields apply.
  void show_all() {
    for (int t = 0; t < REPORT_TITLE_LINES; ++t)
      answer(kTitleRow + t, kTitleCol, f_.title[static_cast<size_t>(t)], kTitleShown);
    for (int b = 0; b < REPORT_MAX_BREAKS; ++b)
      answer(kBreakRow + b, kBreakCol, breaks_[static_cast<size_t>(b)], kBreakShown);
    const int blank = h_.BOXCOLOR;
    if (has_breaks()) {
      label(kBreakRow, 38, "New page for each group (Y/N)?");
      answer(kBreakRow, kAnswerCol, yn(f_.breaks[0].new_page), 1);
      answer(kOrderRow, kAnswerCol, f_.order == ReportOrder::Breaks ? "B" : "I", 1);
    } else {
      // 35 spaces from column 38 clear columns 38 to 72: both the 30-character label and the
      // answer at kAnswerCol.
      print_at(ui_, kBreakRow, 38, std::string(35, ' '), blank);
      print_at(ui_, kOrderRow, kAnswerCol, " ", blank);
    }
    answer(kRecordsRow, kRecordsCol, f_.criteria, kRecordsShown);
    answer(kSummaryRow, kAnswerCol, yn(f_.summary_only), 1);
    answer(kLinesRow, kAnswerCol, std::to_string(f_.page.lines), 3);
    answer(kWidthRow, kAnswerCol, std::to_string(f_.page.width), 3);
    answer(kMarginRow, kAnswerCol, std::to_string(f_.page.top_margin), 2);
    answer(kDateRow, kAnswerCol, yn(f_.page.date), 1);
    answer(kPageNoRow, kAnswerCol, yn(f_.page.page_number), 1);
    answer(kChartRow, kChartCol, yn(f_.chart), 1);
    if (f_.chart) {
      // Ends before the column's number, which shares the row.
      label(kChartRow, kChartOfCol, "of column (0: first total)");
      answer(kChartRow, kAnswerCol, std::to_string(f_.chart_column), 2);
    } else {
      // 72 + 2 - 41 gives 33 spaces, which cover columns 41 to 73: the label and the two-digit
      // column number.
      print_at(ui_, kChartRow, kChartOfCol, std::string(kAnswerCol + 2 - kChartOfCol, ' '), blank);
    }
  }

  // shown is the visible width on screen; max is the longest text the editor accepts.
  EditResult line(int row, int col, int shown, int max, const std::string& allowed,
                  const std::string& text, bool numeric = false) {
    LineField lf;
    lf.row = row;
    lf.col = col;
    lf.width = shown;
    lf.max = max;
    lf.allowed = allowed;
    lf.text = text;
    lf.numeric = numeric;
    const EditResult r = edit_line(ui_, lf);
    // The editor's mark of a longer text goes with the edit; the value is shown again as kept.
    if (max > shown) print_at(ui_, row, col + shown, " ", h_.BOXCOLOR);
    return r;
  }

  // These are the keys a one-key field passes back to run() so that the cursor moves.
  static bool moves(int k) {
    return k == key::ENTER || k == key::UP || k == key::DOWN || k == key::F10 || k == key::ESC ||
           k == key::SHIFT_TAB;
  }

  // A Y/N answer, or another key that moves on; the flag changed by Y or N.
  int yes_no(int row, int col, bool& flag) {
    for (;;) {
      answer(row, col, yn(flag), 1);
      SETCURSOR(ui_, row, col);
      const int k = WAITKEYUP(ui_);
      if (k == 'Y' || k == 'N') {
        flag = k == 'Y';
        answer(row, col, yn(flag), 1);
        return key::ENTER;
      }
      // Tab is turned into Enter so that run() moves forward, as it does after Y or N.
      if (k == key::TAB) return key::ENTER;
      if (moves(k)) return k;
      error_beep(ui_);
    }
  }

  // kNewPage is reached only through step(), which skips it while f_.breaks is empty, so breaks[0]
  // exists here. The default case is kChartColumn.
  int edit(int field) {
    switch (field) {
      case kTitle1:
      case kTitle2:
      case kTitle3:
        return title(field - kTitle1);
      case kBreak1:
      case kBreak2:
      case kBreak3:
        return break_field_entry(field - kBreak1);
      case kNewPage:
        return yes_no(kBreakRow, kAnswerCol, f_.breaks[0].new_page);
      case kOrder:
        return order();
      case kRecords:
        return records();
      case kSummary:
        return yes_no(kSummaryRow, kAnswerCol, f_.summary_only);
      case kLines:
        return number(kLinesRow, 3, f_.page.lines, 0, 999, "Lines per page are 0 to 999");
      case kWidth: {
        const int k = number(kWidthRow, 3, f_.page.width, kMinPageWidth, REPORT_MAX_WIDTH,
                             "The page is 20 to 255 characters wide");
        // The width line is measured against the page width, so it is shown again after each width
        // edit.
        show_width(ui_, f_);
        return k;
      }
      case kMargin:
        return number(kMarginRow, 2, f_.page.top_margin, 0, 99, "The top margin is 0 to 99 lines");
      case kDate:
        return yes_no(kDateRow, kAnswerCol, f_.page.date);
      case kPageNo:
        return yes_no(kPageNoRow, kAnswerCol, f_.page.page_number);
      case kChart: {
        const int k = yes_no(kChartRow, kChartCol, f_.chart);
        // Turning the chart on or off shows or hides its column and changes whether kChartColumn
        // applies.
        show_all();
        return k;
      }
      default:
        return chart_column();
    }
  }

  // A title line may be as long as the page is wide, but only 66 characters are shown. Esc keeps
  // the old line, and trailing spaces are dropped.
  int title(int t) {
    std::string& text = f_.title[static_cast<size_t>(t)];
    const EditResult r = line(kTitleRow + t, kTitleCol, kTitleShown, f_.page.width,
                              h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + " ,", text);
    if (r.key == key::ESC) return r.key;
    text = RTRIM(r.text);
    answer(kTitleRow + t, kTitleCol, text, kTitleShown);
    return r.key;
  }

  // A break names a field of the database; a blank one ends the list of breaks.
  int break_field_entry(int b) {
    std::string& text = breaks_[static_cast<size_t>(b)];
    const EditResult r =
        line(kBreakRow + b, kBreakCol, kBreakShown, kBreakMax,
             h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + h_.NAMECHARS, pending_.value_or(text));
    pending_.reset();
    if (r.key == key::ESC) return r.key;
    const std::string name = TRIM(r.text);
    // A blank name is accepted: it removes this break, and take_breaks() closes up the list.
    if (!name.empty()) {
      const ReportBreak probe{name, false};
      std::string why;
      if (break_field(probe, h_.FT) == 0) why = "There is no field " + name;
      // A duplicate is found by comparing break_field() results, not the spelling, so two names
      // that lead to the same field collide. Blank slots and this slot itself are not compared.
      for (int o = 0; o < REPORT_MAX_BREAKS && why.empty(); ++o)
        if (o != b && !breaks_[static_cast<size_t>(o)].empty() &&
            break_field({breaks_[static_cast<size_t>(o)], false}, h_.FT) ==
                break_field(probe, h_.FT))
          why = "The groups are already by " + ascii_upper(name);
      // On refusal the typed text is kept in pending_ and nothing is stored. The return of 0 keeps
      // run() on this field.
      if (!why.empty()) {
        design_message(ui_, f_, why);
        pending_ = r.text;
        return 0;
      }
    }
    text = name;
    take_breaks();
    show_all();
    return r.key;
  }

  // The named breaks, in their order, into the format; the first keeps its new page answer.
  void take_breaks() {
    // The new-page answer is read before f_.breaks is rebuilt. It stays with whichever break ends
    // up first.
    const bool new_page = has_breaks() && f_.breaks[0].new_page;
    f_.breaks.clear();
    for (const std::string& b : breaks_)
      if (!b.empty()) f_.breaks.push_back({b, false});
    if (has_breaks()) f_.breaks[0].new_page = new_page;
    // With no group left, ordering by groups has no fields, so the order falls back to index
    // order.
    if (!has_breaks()) f_.order = ReportOrder::Index;
    // Shown as kept: a blank row between two breaks closes up.
    breaks_ = {};
    for (size_t b = 0; b < f_.breaks.size(); ++b) breaks_[b] = f_.breaks[b].field;
  }

  int order() {
    for (;;) {
      answer(kOrderRow, kAnswerCol, f_.order == ReportOrder::Breaks ? "B" : "I", 1);
      SETCURSOR(ui_, kOrderRow, kAnswerCol);
      const int k = WAITKEYUP(ui_);
      if (k == 'I' || k == 'B') {
        f_.order = k == 'B' ? ReportOrder::Breaks : ReportOrder::Index;
        answer(kOrderRow, kAnswerCol, std::string(1, static_cast<char>(k)), 1);
        return key::ENTER;
      }
      if (k == key::TAB) return key::ENTER;
      if (moves(k)) return k;
      error_beep(ui_);
    }
  }

  // Enter opens Record Selection; a record number chosen there is not kept in a format.
  int records() {
    for (;;) {
      answer(kRecordsRow, kRecordsCol, f_.criteria, kRecordsShown);
      SETCURSOR(ui_, kRecordsRow, kRecordsCol);
      const int k = WAITKEYUP(ui_);
      if (k == key::TAB) return key::ENTER;
      if (k != key::ENTER) {
        if (moves(k)) return k;
        error_beep(ui_);
        continue;
      }
      // Record Selection works on a copy, so cancelling it leaves f_.criteria as it was. It
      // returns 0, which keeps the cursor on this field.
      std::string criteria = f_.criteria;
      const std::optional<RecordChoice> c =
          select_records(ui_, criteria, "Report all records where:");
      bool one = false;
      if (c) {
        one = c->mode == SelMode::One;
        f_.criteria = one || c->mode == SelMode::All ? "ALL" : TRIM(criteria);
      }
      // The form is redrawn before the notice so that the notice shows over the repainted screen.
      draw();
      if (one) design_message(ui_, f_, "A format keeps no record number: ALL records are kept");
      return c ? key::ENTER : 0;
    }
  }

  // digits is both the shown width and the longest entry. An out-of-range value is refused with
  // why, and the typed text is offered again until a value fits or Esc is pressed. Esc leaves
  // value unchanged.
  int number(int row, int digits, int& value, int low, int high, const std::string& why) {
    for (std::string text = std::to_string(value);;) {
      const EditResult r = line(row, kAnswerCol, digits, digits, h_.DIGITS, text, true);
      if (r.key == key::ESC) return r.key;
      const int v = static_cast<int>(r.value);
      if (v >= low && v <= high) {
        value = v;
        answer(row, kAnswerCol, std::to_string(v), digits);
        return r.key;
      }
      text = r.text;
      design_message(ui_, f_, why);
    }
  }

  // The upper bound counts every row in f_.columns, blank rows included. 0 stands for the first
  // column that has a total.
  int chart_column() {
    return number(kChartRow, 2, f_.chart_column, 0, static_cast<int>(f_.columns.size()),
                  "There is no such column");
  }

  // The first field that keeps the form from being finished, its reason shown.
  std::optional<int> refused_at_end() {
    // Only a chart imposes conditions when finishing.
    if (!f_.chart) return std::nullopt;
    if (!has_breaks()) {
      design_message(ui_, f_, "A chart shows the totals of groups: name a group field");
      return kBreak1;
    }
    const ReportFormat kept = without_blank_columns(f_);
    const auto total = [](const ReportColumn& c) { return c.total != TotalKind::None; };
    const int n = f_.chart_column;
    bool ok = false;
    // Choice 0 searches only the non-blank columns. A numbered choice indexes f_.columns with
    // blank rows counted, so it must name a row that has both a total and a formula. A number past
    // the end stays refused.
    if (n == 0) {
      ok = std::any_of(kept.columns.begin(), kept.columns.end(), total);
    } else if (n <= static_cast<int>(f_.columns.size())) {
      ok = total(f_.columns[static_cast<size_t>(n - 1)]) &&
           !TRIM(f_.columns[static_cast<size_t>(n - 1)].formula).empty();
    }
    if (ok) return std::nullopt;
    design_message(ui_, f_, "The chart needs a column with a total");
    return kChartColumn;
  }

  Ui& ui_;
  HANDOVER& h_;
  ReportFormat& f_;
  // The group names as typed, one per row, with blank slots kept. f_.breaks holds only the
  // non-blank ones, closed up.
  std::array<std::string, REPORT_MAX_BREAKS> breaks_{};
  std::optional<std::string> pending_;  // a refused break, offered again
};

}  // namespace

// A new form is built on each call, so breaks_ and pending_ start again from f.
FormEnd design_options(Ui& ui, ReportFormat& f) { return OptionsForm(ui, f).run(); }

}  // namespace tc
