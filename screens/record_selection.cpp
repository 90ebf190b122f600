// Record Selection, shared by the label program and the companion programs.
#include "screens/record_selection.h"

#include <cmath>

#include "common/datafile.h"
#include "common/handover.h"
#include "common/letters.h"
#include "engine/record_filter.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/field_panel.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kCriteriaRow = 24, kCriteriaCol = 27;
constexpr int kCriteriaMax = 250, kCriteriaWidth = 51;
constexpr int kPanelNameCentre = 16;  // over the field list box
constexpr size_t kHelpLines = 18, kHelpWidth = 50;

// The same characters TC-MAIN's find accepts, so that every criteria it takes can be typed here.
std::string criteria_chars(const HANDOVER& h) {
  return h.LETTERS + h.DIGITS + h.PUNCTUATION + ",\\ ~\"" + THROUGH_CHAR + IGNORED_CHAR;
}

void draw_record_selection(Ui& ui, const std::string& prompt) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  print_at(ui, 1, 33, "Record Selection", h.VALUECOLOR);
  draw_field_list_panel(ui, h.FT, h.DTAFILE, 0, kPanelNameCentre);
  // Longer lines would run on into the next row of the panel.
  std::string help[kHelpLines];
  for (size_t i = 0; i < kHelpLines && i < h.CRITERIAHELP.size(); ++i)
    help[i] = h.CRITERIAHELP[i].substr(0, kHelpWidth);
  SHOWLIST(ui, help);
  print_at(ui, kCriteriaRow, 2, prompt, h.LABELCOLOR);
}

// The criteria line edited once; the field list pages on PgUp, PgDn and the arrows meanwhile.
EditResult edit_criteria(Ui& ui, const std::string& text, EditorHooks& pages) {
  LineField f;
  f.row = kCriteriaRow;
  f.col = kCriteriaCol;
  f.max = kCriteriaMax;
  f.width = kCriteriaWidth;
  f.allowed = criteria_chars(ui.ho);
  f.text = text;
  f.paging = true;
  f.arrow_paging = true;
  f.hooks = &pages;
  return edit_line(ui, f);
}

// The record number an entry asks for ("12" or "#12"), or nullopt when it is not a number.
std::optional<double> asked_number(const std::string& entry) {
  std::string t = ascii_upper(TRIM(entry));
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  if (t.empty() || number_string(text_value(t)) != t) return std::nullopt;
  return text_value(t);
}

// The row 25 message of refused criteria, centred a column left of the message line's rule.
void criteria_error(Ui& ui, const std::string& message) {
  HANDOVER& h = ui.ho;
  std::string m =
      (message.empty() ? std::string("Error has been found in formula") : message) + h.MSGSUFFIX;
  if (m.size() > 79) m.resize(79);
  const std::string blank(79, ' ');
  print_at(ui, 25, 1, blank, h.LABELCOLOR);
  print_at(ui, 25, 40 - static_cast<int>(m.size()) / 2, m, h.NOTICECOLOR);
  WAITKEYUP(ui);
  print_at(ui, 25, 1, blank, h.LABELCOLOR);
}

// Compiles the criteria and checks them on a blank record, as TC-MAIN's find checks them.
bool criteria_accepted(Ui& ui, const std::string& criteria) {
  const FIELDTABLE& ft = ui.ho.FT;
  RecordFilter filter;
  if (filter.select(criteria, ft, ui.con.clock().now()) && filter.blank_accepted()) return true;
  criteria_error(ui, filter.message());
  return false;
}

}  // namespace

std::optional<RecordChoice> select_records(Ui& ui, std::string& criteria,
                                           const std::string& prompt) {
  HANDOVER& h = ui.ho;
  draw_record_selection(ui, prompt);
  EditorHooks pages;
  pages.page_count = field_panel_pages(h.FT);
  pages.current_page = 1;
  pages.show_page = [&ui, &h](int page) {
    draw_field_list_panel(ui, h.FT, h.DTAFILE, (page - 1) * FIELDPANELROWS, kPanelNameCentre);
  };
  std::string text = criteria;
  for (;;) {
    const EditResult r = edit_criteria(ui, text, pages);
    if (r.key == key::ESC) return std::nullopt;
    const std::string entry = r.text;
    text = entry;
    if (const std::optional<double> n = asked_number(entry)) {
      // Only a whole record number that exists; a fraction would select some other record.
      if (*n < 1 || *n > static_cast<double>(whole_count(h.RECCOUNT)) || *n != std::floor(*n))
        continue;
      return RecordChoice{SelMode::One, static_cast<int64_t>(*n)};
    }
    criteria = entry;
    if (ascii_upper(TRIM(entry)) == "ALL") return RecordChoice{SelMode::All, 0};
    if (criteria_accepted(ui, entry)) return RecordChoice{SelMode::Criteria, 0};
  }
}

}  // namespace tc
