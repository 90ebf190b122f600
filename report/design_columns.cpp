// The columns of a report: a scrolling list beside the field list panel, one row per column.
#include <algorithm>
#include <optional>

#include "common/handover.h"
#include "engine/compiler.h"
#include "engine/format.h"
#include "report/design_screens.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/field_panel.h"
#include "ui/keys.h"

namespace tc {

namespace {

// Box of the column list beside the field list panel.
constexpr int kBoxTop = 4, kBoxLeft = 28, kBoxWidth = 50, kBoxHeight = 16;
// List rows 6 to 18 on screen: 13 visible columns, scrolled by top_.
constexpr int kHeadRow = 5, kListTop = 6, kListRows = 13;
constexpr int kPanelNameCentre = 16;  // over the field list box
constexpr int kHelpRow = 21, kLegendRow = 23;
// F3 inserts a blank column at the cursor row and F4 deletes that row's column.
constexpr int kInsertKey = key::fkey(3), kDeleteKey = key::fkey(4);

// The cells of a row: where each starts and how much of it shows.
enum Cell { kFormula = 0, kHeading1, kHeading2, kWidth, kTotal, kCells };
constexpr int kNumberCol = 29;
// Screen columns where each cell starts. The formula cell spans 32 to 46, and its overflow "+"
// falls at 47.
constexpr int kCol[kCells] = {32, 48, 58, 68, 72};
constexpr int kShown[kCells] = {15, 9, 9, 3, 7};
// The width cell takes three digits. REPORT_MAX_WIDTH is checked separately after entry.
constexpr int kFormulaMax = 250, kHeadingMax = 60, kWidthMax = 3;

// Order that Space steps through on the total cell; after Highest it wraps back to None.
constexpr TotalKind kCycle[] = {TotalKind::None,  TotalKind::Sum,    TotalKind::Average,
                                TotalKind::Count, TotalKind::Lowest, TotalKind::Highest};

// The letters shown on the help row set a total directly; any other key gives nullopt.
std::optional<TotalKind> total_of_letter(int k) {
  switch (k) {
    case 'N':
      return TotalKind::None;
    case 'S':
      return TotalKind::Sum;
    case 'A':
      return TotalKind::Average;
    case 'C':
      return TotalKind::Count;
    case 'L':
      return TotalKind::Lowest;
    case 'H':
      return TotalKind::Highest;
    default:
      return std::nullopt;
  }
}

std::string total_word(TotalKind k) { return k == TotalKind::None ? "None" : total_kind_name(k); }

// Truncates or pads to exactly n characters, so each reprint covers the old cell text. For
// example, cut("Sum", 7) gives "Sum    ".
std::string cut(const std::string& s, int n) {
  std::string out = s.substr(0, static_cast<size_t>(n));
  out.resize(static_cast<size_t>(n), ' ');
  return out;
}

class ColumnsForm {
 public:
  // The show_page hook lets PgUp/PgDn inside the line editor redraw the field panel.
  ColumnsForm(Ui& ui, ReportFormat& f) : ui_(ui), h_(ui.ho), f_(f) {
    pages_.page_count = field_panel_pages(h_.FT);
    pages_.show_page = [this](int page) { panel(page); };
  }

  // Each turn keeps the row in range and scrolled into view, edits one cell, then moves by the
  // ending key. F10 and Esc end the form whatever the cell.
  FormEnd run() {
    draw();
    for (;;) {
      scroll_to_row();
      const int k = cell_ == kTotal ? edit_total() : edit_text();
      if (k == key::ESC) return FormEnd::Back;
      if (k == 0) continue;  // refused: the same cell again
      if (k == key::F10) return FormEnd::Finished;
      move(k);
    }
  }

 private:
  int count() const { return static_cast<int>(f_.columns.size()); }
  // The row after the last column takes a new one, while there is room.
  int rows() const { return std::min(count() + 1, REPORT_MAX_COLUMNS); }
  bool is_new(int i) const { return i >= count(); }

  void panel(int page) {
    // Page 1 starts at field 0, and each later page starts FIELDPANELROWS further on.
    draw_field_list_panel(ui_, h_.FT, h_.DTAFILE, (page - 1) * FIELDPANELROWS, kPanelNameCentre);
  }

  void draw() {
    CLEARSCREEN(ui_);
    print_at(ui_, 1, 27, "Design a Report: Columns", h_.VALUECOLOR);
    panel(pages_.current_page);
    BOX(ui_, kBoxTop, kBoxLeft, kBoxWidth, kBoxHeight, h_.BOXCOLOR, false);
    const char* heads[kCells] = {"Field/formula", "Heading 1", "Heading 2", "Wid", "Total"};
    print_at(ui_, kHeadRow, kNumberCol, " #", h_.LABELCOLOR);
    for (int c = 0; c < kCells; ++c) print_at(ui_, kHeadRow, kCol[c], heads[c], h_.LABELCOLOR);
    PRINTKEYS(ui_, "Total: <N>one <S>um <A>verage <C>ount <L>owest <H>ighest <Space> next",
              kHelpRow, 5, h_.LABELCOLOR, h_.VALUECOLOR);
    PRINTKEYS(ui_, "<F3> insert  <F4> delete  <F10> when finished  <Esc> to leave", kLegendRow, 9,
              h_.LABELCOLOR, h_.VALUECOLOR);
    draw_list();
    show_width(ui_, f_);
    cursor_show(ui_, true);
  }

  void draw_list() {
    for (int r = 0; r < kListRows; ++r) draw_row(top_ + r);
  }

  // Row i of the list, blank when there is none; a blank heading shows its default dimmed.
  void draw_row(int i) {
    const int r = kListTop + i - top_;
    // Rows scrolled out of the box are not drawn.
    if (r < kListTop || r >= kListTop + kListRows) return;
    // Blanks the whole row first, so a deleted or shortened column leaves no old text.
    print_at(ui_, r, kNumberCol, std::string(kBoxWidth - 1, ' '), h_.BOXCOLOR);
    if (i >= rows()) return;
    std::string n = std::to_string(i + 1);
    print_at(ui_, r, kNumberCol, std::string(2 - n.size(), ' ') + n, h_.LABELCOLOR);
    if (is_new(i)) return;
    const ReportColumn& c = f_.columns[static_cast<size_t>(i)];
    // column_heading fills in default headings. Heading 1 is dimmed when neither heading was
    // typed, so the user can tell a default from their own text.
    const bool own = !c.heading[0].empty() || !c.heading[1].empty();
    const std::array<std::string, 2> heads = column_heading(c, h_.FT);
    put(r, kFormula, c.formula, h_.VALUECOLOR);
    put(r, kHeading1, heads[0], own ? h_.VALUECOLOR : h_.LABELCOLOR);
    put(r, kHeading2, heads[1], h_.VALUECOLOR);
    const std::string w = std::to_string(column_width(c, h_.FT));
    // The width is right-aligned in three characters. It is dimmed when c.width is 0, in which
    // case column_width supplies the shown value.
    put(r, kWidth, std::string(3 - std::min<size_t>(w.size(), 3), ' ') + w,
        c.width > 0 ? h_.VALUECOLOR : h_.LABELCOLOR);
    put(r, kTotal, total_word(c.total), c.total == TotalKind::None ? h_.LABELCOLOR : h_.VALUECOLOR);
  }

  void put(int r, int cell, const std::string& text, int attr) {
    print_at(ui_, r, kCol[cell], cut(text, kShown[cell]), attr);
    // A "+" in the gap marks text longer than its cell.
    if (cell == kFormula && static_cast<int>(text.size()) > kShown[cell])
      print_at(ui_, r, kCol[cell] + kShown[cell], "+", h_.LABELCOLOR);
  }

  int screen_row() const { return kListTop + row_ - top_; }

  // Scrolls as little as possible. With row_ 15 and top_ 0, top_ becomes 15 - 13 + 1 = 3. A new
  // row always starts on the formula cell.
  void scroll_to_row() {
    row_ = std::clamp(row_, 0, rows() - 1);
    if (is_new(row_)) cell_ = kFormula;
    const int old = top_;
    if (row_ < top_) top_ = row_;
    if (row_ >= top_ + kListRows) top_ = row_ - kListRows + 1;
    if (top_ != old) draw_list();
  }

  // Edits a typed cell; the ending key, or 0 when the entry was refused.
  int edit_text() {
    // Edits a copy, so a refused entry leaves f_ untouched.
    ReportColumn c = is_new(row_) ? ReportColumn{} : f_.columns[static_cast<size_t>(row_)];
    LineField lf;
    lf.row = screen_row();
    lf.col = kCol[cell_];
    lf.width = kShown[cell_];
    // Tab goes to the next cell as Enter does, here as on the total, not to the next row.
    lf.end_keys = {kInsertKey, kDeleteKey, key::TAB};
    lf.paging = true;
    lf.hooks = &pages_;
    std::string* target = nullptr;
    switch (cell_) {
      case kFormula:
        lf.max = kFormulaMax;
        lf.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + ",\\ ~\"";
        target = &c.formula;
        break;
      case kHeading1:
      case kHeading2:
        lf.max = kHeadingMax;
        lf.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + " ,";
        target = &c.heading[static_cast<size_t>(cell_ - kHeading1)];
        break;
      default:
        lf.max = kWidthMax;
        lf.allowed = h_.DIGITS;
        lf.numeric = true;
        break;
    }
    // A refused formula is offered again as typed. A width of 0 shows as an empty field.
    lf.text = target ? (pending_ ? *pending_ : *target)
                     : (c.width > 0 ? std::to_string(c.width) : std::string());
    // The pending text is offered only once, on the next edit.
    pending_.reset();
    const EditResult r = edit_line(ui_, lf);
    if (r.key == key::ESC) return r.key;
    const std::string text = TRIM(r.text);
    if (cell_ == kWidth) {
      // A larger width is refused and the old value redrawn; the cursor stays on the cell because
      // 0 is returned.
      if (r.value > REPORT_MAX_WIDTH) {
        design_message(ui_, f_, "A column is at most 255 characters wide");
        draw_row(row_);
        return 0;
      }
      c.width = static_cast<int>(r.value);
    } else {
      *target = cell_ == kFormula ? text : RTRIM(r.text);
    }
    if (cell_ == kFormula && !formula_accepted(text)) {
      // Keeps the raw text so the user can correct it rather than retype it.
      pending_ = r.text;
      draw_row(row_);
      return 0;
    }
    store(c);
    return r.key;
  }

  // A field's name stands; anything else must compile as a report formula. A refusal shows the
  // compiler's message.
  bool formula_accepted(const std::string& text) {
    ReportColumn probe;
    probe.formula = text;
    // An empty formula or a field name is accepted without compiling.
    if (text.empty() || column_field(probe, h_.FT) > 0) return true;
    CompileDefaults d;
    d.format.DECIMALS = DECIMALS_FLOATING;
    const Compiled c = compile_formula(text, CTX_REPORT, h_.FT, d);
    // Only an error code of 1 refuses the formula. Without a compiler message a generic one is
    // shown.
    if (c.error != 1) return true;
    design_message(ui_, f_, c.message.empty() ? "Error has been found in formula" : c.message);
    return false;
  }

  // Keeps the row's column: a new row becomes a column once it names something.
  void store(const ReportColumn& c) {
    // A new row with a blank formula adds nothing. Adding a column draws the next row as the new,
    // numbered one.
    if (is_new(row_)) {
      if (TRIM(c.formula).empty()) {
        draw_row(row_);
        return;
      }
      f_.columns.push_back(c);
      draw_row(row_ + 1);
    } else {
      f_.columns[static_cast<size_t>(row_)] = c;
    }
    draw_row(row_);
    show_width(ui_, f_);
  }

  int edit_total() {
    // The total cell is reached only on existing rows, because scroll_to_row puts a new row on the
    // formula cell, so the index is valid.
    ReportColumn& c = f_.columns[static_cast<size_t>(row_)];
    for (;;) {
      const int r = screen_row();
      print_at(ui_, r, kCol[kTotal], cut(total_word(c.total), kShown[kTotal]), h_.ANSWERCOLOR);
      SETCURSOR(ui_, r, kCol[kTotal]);
      const int k = WAITKEYUP(ui_);
      // Space moves to the next kind in kCycle, for example Average to Count. The loop stays on
      // the cell and redraws the word each time.
      if (k == ' ') {
        const auto at =
            static_cast<size_t>(std::find(std::begin(kCycle), std::end(kCycle), c.total) - kCycle);
        c.total = kCycle[(at + 1) % std::size(kCycle)];
        continue;
      }
      // A letter sets the total and moves on as Enter would.
      if (const std::optional<TotalKind> t = total_of_letter(k)) {
        c.total = *t;
        draw_row(row_);
        return key::ENTER;
      }
      if (k == key::PGDN || k == key::PGUP) {
        // Pages the field panel only within 1 to page_count; other keys are not affected.
        const int page = pages_.current_page + (k == key::PGDN ? 1 : -1);
        if (page >= 1 && page <= pages_.page_count) {
          pages_.current_page = page;
          panel(page);
        }
        continue;
      }
      if (k == key::ENTER || k == key::TAB || k == key::UP || k == key::DOWN ||
          k == key::SHIFT_TAB || k == kInsertKey || k == kDeleteKey || k == key::F10 ||
          k == key::ESC) {
        draw_row(row_);
        // Tab is returned as Enter, so it moves to the next cell like Enter does.
        return k == key::TAB ? key::ENTER : k;
      }
      error_beep(ui_);
    }
  }

  void move(int k) {
    switch (k) {
      case key::ENTER:
      case key::TAB:
        // Once a formula has been stored the row is no longer new, so Enter moves to Heading 1.
        if (is_new(row_)) return;  // nothing typed: the new row waits
        // After the Total cell the cursor moves to the next row's formula.
        if (++cell_ == kCells) {
          cell_ = kFormula;
          ++row_;
        }
        return;
      case key::SHIFT_TAB:
        if (cell_ > kFormula) {
          --cell_;
        } else if (row_ > 0) {
          --row_;
          // Shift-Tab from a formula goes back to the previous row's Total.
          cell_ = kTotal;
        }
        return;
      case key::UP:
        if (row_ > 0) --row_;
        return;
      case key::DOWN:
        if (row_ + 1 < rows()) ++row_;
        return;
      case kInsertKey:
        // Inserting is refused on the new row or when the list is full. The blank column inserted
        // is dropped later unless a formula is typed into it.
        if (is_new(row_) || count() >= REPORT_MAX_COLUMNS) {
          error_beep(ui_);
          return;
        }
        f_.columns.insert(f_.columns.begin() + row_, ReportColumn{});
        cell_ = kFormula;
        changed_list();
        return;
      case kDeleteKey:
        if (is_new(row_)) {
          error_beep(ui_);
          return;
        }
        // The row then points at the following column; scroll_to_row clamps it if the last column
        // was deleted.
        f_.columns.erase(f_.columns.begin() + row_);
        changed_list();
        return;
      default:
        return;  // other keys that end the editor keep the cell
    }
  }

  void changed_list() {
    draw_list();
    show_width(ui_, f_);
  }

  Ui& ui_;
  HANDOVER& h_;
  ReportFormat& f_;
  EditorHooks pages_;
  // row_ indexes the column list (count() being the new row), cell_ is the cell being edited and
  // top_ is the first list row shown.
  int row_ = 0, cell_ = kFormula, top_ = 0;
  std::optional<std::string> pending_;  // a refused entry, offered again
};

}  // namespace

FormEnd design_columns(Ui& ui, ReportFormat& f) { return ColumnsForm(ui, f).run(); }

}  // namespace tc
