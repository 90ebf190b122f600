// Designing a report: the columns screen, the options screen, then the save and print questions.
#include "report/design.h"

#include <algorithm>

#include "common/errors.h"
#include "common/handover.h"
#include "common/letters.h"
#include "report/design_screens.h"
#include "report/format_file.h"
#include "screens/error_trap.h"
#include "screens/file_question.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// Row of the line-width display; any width warning goes on row 25 below it.
constexpr int kWidthRow = 24;
constexpr int kSaveOp = 1;  // the trap's operation number for writing NAME.RPT
// The name field's maximum length and the limit in name_problem both use this, so the two always
// agree. The message in name_problem spells out 8 separately.
constexpr size_t kNameMax = 8;

// Two columns match only when formula, both headings, width and total kind all match.
bool same_column(const ReportColumn& a, const ReportColumn& b) {
  return a.formula == b.formula && a.heading == b.heading && a.width == b.width &&
         a.total == b.total;
}

// Compares every part of the design, but f.name is not compared. The four-iterator std::equal
// makes column or break lists of different lengths unequal. design_report uses this to skip the
// leave question when nothing was changed.
bool same_format(const ReportFormat& a, const ReportFormat& b) {
  const auto same_break = [](const ReportBreak& x, const ReportBreak& y) {
    return x.field == y.field && x.new_page == y.new_page;
  };
  const ReportPage &p = a.page, &q = b.page;
  return a.title == b.title &&
         std::equal(a.columns.begin(), a.columns.end(), b.columns.begin(), b.columns.end(),
                    same_column) &&
         std::equal(a.breaks.begin(), a.breaks.end(), b.breaks.begin(), b.breaks.end(),
                    same_break) &&
         a.order == b.order && a.criteria == b.criteria && a.summary_only == b.summary_only &&
         p.lines == q.lines && p.width == q.width && p.top_margin == q.top_margin &&
         p.date == q.date && p.page_number == q.page_number && a.chart == b.chart &&
         a.chart_column == b.chart_column;
}

// Has the same shape as the message reporter that run_trapped takes in save_as.
int row25(Ui& ui, const std::string& text) { return message_line(ui, text, 25, ui.ho.NOTICECOLOR); }

enum class Answer { Yes, No, Esc };

// A Y/N question in a box over the middle of the screen, offered answer first.
Answer ask_box(Ui& ui, const std::string& question, bool offer_yes) {
  const HANDOVER& h = ui.ho;
  BOX(ui, 10, 17, 46, 6, h.BOXCOLOR, h.BOXFRAME);
  // Centres the question on column 40. For "Save this report format (Y/N)? " (31 characters), col
  // = 40 - 16 = 24 and the answer letter sits at 55.
  const int col = 40 - static_cast<int>(question.size() + 1) / 2;
  print_at(ui, 11, col, question, h.MENUCOLOR);
  const int at = col + static_cast<int>(question.size());
  char shown = offer_yes ? 'Y' : 'N';
  cursor_show(ui, true);
  // Only Esc, Enter, Y and N end the loop. Enter takes the offered letter, a typed Y or N answers
  // at once, and any other key beeps.
  for (;;) {
    print_at(ui, 11, at, std::string(1, shown), h.ANSWERCOLOR);
    SETCURSOR(ui, 11, at);
    const int k = WAITKEYUP(ui);
    if (k == key::ESC) return Answer::Esc;
    if (k == key::ENTER) return shown == 'Y' ? Answer::Yes : Answer::No;
    if (k == 'Y' || k == 'N') {
      // Shows the typed letter in the box before returning, so the chosen answer is visible.
      print_at(ui, 11, at, std::string(1, static_cast<char>(k)), h.ANSWERCOLOR);
      return k == 'Y' ? Answer::Yes : Answer::No;
    }
    error_beep(ui);
  }
}

// Why a typed name cannot name a format, or "".
std::string name_problem(const HANDOVER& h, const std::string& name) {
  // Length is checked before characters. The character set is the one the name field allows, so
  // this mainly catches the offered default name.
  if (name.size() > kNameMax) return "A format name has at most 8 characters";
  const std::string allowed = name_letters(h) + h.DIGITS + h.NAMECHARS;
  for (const char c : name)
    if (allowed.find(c) == std::string::npos)
      return std::string("\"") + c + "\" cannot be in a format name";
  return "";
}

enum class Saved { Yes, Back };

// The name, the overwrite question and the write; Back when the user gave up or the write
// failed (the failure shown), so that the form is there again.
Saved save_as(Ui& ui, ReportFormat& f, const SaveReport& save) {
  HANDOVER& h = ui.ho;
  // Keeps the last typed name, so after a refusal the field offers it again rather than the
  // original.
  std::string offered = f.name;
  for (;;) {
    print_at(ui, 13, 28, "Name for this report format", h.MENUCOLOR);
    LineField lf;
    lf.row = 14;
    lf.col = 37;
    lf.max = static_cast<int>(kNameMax);
    lf.allowed = name_letters(h) + h.DIGITS + h.NAMECHARS;
    lf.text = offered;
    const EditResult typed = edit_line(ui, lf);
    if (typed.key == key::ESC) return Saved::Back;
    // The name is trimmed and uppercased before any check. An empty result counts as giving up,
    // like Esc.
    const std::string name = ascii_upper(TRIM(typed.text));
    offered = name;
    if (name.empty()) return Saved::Back;
    if (const std::string why = name_problem(h, name); !why.empty()) {
      error_beep(ui);
      row25(ui, why + h.MSGSUFFIX);
      continue;
    }
    // For a typed name SALES the file is DATAPATH + "SALES.RPT".
    const std::string dos = h.DATAPATH + name + ".RPT";
    // Starts as No, so a look that throws leaves the name treated as free.
    FileFound found = FileFound::No;
    try {
      found = find_file(ui, dos);
    } catch (const TcError&) {
      // A failing look is a file that is not there: the write reports the real fault.
    }
    if (found == FileFound::Unreachable) {
      error_beep(ui);
      row25(ui, dos + " cannot be written" + h.MSGSUFFIX);
      continue;
    }
    // Declining to overwrite an existing file asks for another name.
    if (found == FileFound::Yes && !overwrite_question(ui, dos)) continue;
    // The write uses a renamed copy, so f keeps its old name if the write fails.
    ReportFormat named = f;
    named.name = name;
    const bool written =
        run_trapped(ui, row25, kSaveOp, true, [&] { save(ui.fs, host_path(ui, dos), named); });
    if (!written) return Saved::Back;
    // f.name changes only once the write has succeeded.
    f.name = name;
    return Saved::Yes;
  }
}

}  // namespace

// Keeps the columns whose trimmed formula is non-empty. Take columns A, blank, C with chart_column
// 3 (C): dropping the blank at index 1 (1 < 2) lowers chart_column to 2, which is still C.
ReportFormat without_blank_columns(const ReportFormat& f) {
  ReportFormat out = f;
  out.columns.clear();
  for (size_t i = 0; i < f.columns.size(); ++i) {
    if (!TRIM(f.columns[i].formula).empty()) {
      out.columns.push_back(f.columns[i]);
    } else if (static_cast<int>(i) < f.chart_column - 1) {
      // The charted column keeps its place among the columns that stay.
      --out.chart_column;
    }
  }
  return out;
}

std::string width_warning(const ReportFormat& f, const FIELDTABLE& ft) {
  // The width is measured after blank columns are dropped, so an unfinished row adds nothing.
  const int n = report_line_width(without_blank_columns(f), ft);
  if (n <= f.page.width) return "";
  return "The report is " + std::to_string(n) + " characters wide, wider than the page (" +
         std::to_string(f.page.width) + ")";
}

void show_width(Ui& ui, const ReportFormat& f) {
  const HANDOVER& h = ui.ho;
  const int n = report_line_width(without_blank_columns(f), h.FT);
  std::string line = "Line width " + std::to_string(n) + " of " + std::to_string(f.page.width);
  // Padding to 24 characters lets a shorter text fully cover a longer one shown before.
  line.resize(24, ' ');
  print_at(ui, kWidthRow, 3, line, h.LABELCOLOR);
  // Row 25 is blanked first, so a shorter warning, or none, leaves nothing of the previous one.
  print_at(ui, 25, 1, std::string(79, ' '), h.LABELCOLOR);
  const std::string w = width_warning(f, h.FT);
  if (!w.empty()) print_at(ui, 25, centre_col(static_cast<int>(w.size())), w, h.WARNCOLOR);
}

// Beeps, shows the message on row 25, then redraws the width row and the warning.
void design_message(Ui& ui, const ReportFormat& f, const std::string& text) {
  error_beep(ui);
  row25(ui, text + ui.ho.MSGSUFFIX);
  show_width(ui, f);
}

DesignEnd design_report(Ui& ui, ReportFormat& f) {
  // Saves with save_report_format.
  return design_report(ui, f, save_report_format);
}

DesignEnd design_report(Ui& ui, ReportFormat& f, const SaveReport& save) {
  // Worked on a copy: leaving without saving gives f back as it came.
  ReportFormat d = f;
  // Which screen runs next. Back from the options screen returns to the columns screen.
  bool on_columns = true;
  for (;;) {
    if (on_columns) {
      if (design_columns(ui, d) == FormEnd::Back) {
        // An unchanged design leaves with no question. Answering No or Esc to the question stays
        // on the columns screen.
        if (same_format(d, f)) return DesignEnd::Menu;
        if (ask_box(ui, "Leave without saving (Y/N)? ", false) == Answer::Yes)
          return DesignEnd::Menu;
        continue;
      }
      on_columns = false;
    }
    if (design_options(ui, d) == FormEnd::Back) {
      on_columns = true;
      continue;
    }
    // Blank columns are dropped before the checks and before saving, so a saved format never holds
    // one.
    d = without_blank_columns(d);
    if (d.columns.empty()) {
      design_message(ui, d, "A report needs at least one column");
      on_columns = true;
      continue;
    }
    // The width warning is only shown; it does not stop the save question.
    if (const std::string w = width_warning(d, ui.ho.FT); !w.empty()) {
      error_beep(ui);
      row25(ui, w + ui.ho.MSGSUFFIX);
    }
    const Answer a = ask_box(ui, "Save this report format (Y/N)? ", false);
    // Esc on the save question goes back to the options screen, because on_columns is still false.
    if (a == Answer::Esc) continue;
    // When the name is abandoned or the write fails, the options screen comes back.
    if (a == Answer::Yes && save_as(ui, d, save) == Saved::Back) continue;
    // The design replaces f even when the user chose not to save. Print is the offered answer to
    // the next question.
    f = d;
    return ask_box(ui, "Print this report now (Y/N)? ", true) == Answer::Yes ? DesignEnd::Print
                                                                             : DesignEnd::Menu;
  }
}

}  // namespace tc
