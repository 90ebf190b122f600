// The print set-up screens before the save question: Record Selection and the paging options.
#include <algorithm>
#include <optional>
#include <string>

#include "common/letters.h"
#include "labels/lbl.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"

namespace tc {

namespace {

// Layout of the paging box. kValueCol is the column where every answer below the paging question
// is shown and edited. The paging answer alone sits at kPagingAnswerCol.
constexpr int kBoxTop = 5, kBoxLeft = 5, kBoxWidth = 70;
constexpr int kPagingRow = 6, kPagingCol = 28, kPagingAnswerCol = 53;
constexpr int kValueCol = 64;
constexpr int kTitleRow = 8, kTitleTextRow = 11, kDateRow = 13, kMarginRow = 15, kRowsRow = 17;
// Upper bound on the title field. paging_options narrows it further to the header width, so a
// header 40 wide gives a 40-column field.
constexpr int kTitleMax = 60;

// n / 2 rounded to the nearest whole number, a half to the even one.
int half_to_even(int n) {
  // For n = 55, q is 27 with a remainder and 27 is odd, so the result is 28. For n = 53, q is 26
  // and even, so it stays 26. For n = 54 there is no remainder and the result is 27.
  const int q = n / 2;
  return (n % 2 != 0 && q % 2 != 0) ? q + 1 : q;
}

// Gives the letter that the date/page loop in paging_options would take to set the two flags. The
// screen therefore shows the letter that reproduces the current settings.
char date_page_letter(const LABELFORMAT& fmt) {
  if (fmt.DATEON != 0 && fmt.PAGENUMON != 0) return 'B';
  if (fmt.PAGENUMON != 0) return 'P';
  return fmt.DATEON != 0 ? 'D' : 'N';
}

// Keeps at most the first two characters of the decimal text, to fit the two-digit fields. So 123
// shows as "12".
std::string number_text(int n) { return std::to_string(n).substr(0, 2); }

// Pads with the handover's fill character, or cuts, to exactly width cells. This makes the field's
// extent visible and lets a shorter value overwrite a longer one.
void show_value(Ui& ui, int row, const std::string& text, int width) {
  std::string shown = text;
  shown.resize(static_cast<size_t>(width), static_cast<char>(ui.ho.FILLCHAR));
  print_at(ui, row, kValueCol, shown, ui.ho.ANSWERCOLOR);
}

// Centres on column 40 of the screen: a 7-character title starts at 40 - 3 = 37. An empty title
// draws nothing, so the row keeps what was there.
void show_title_line(Ui& ui, const std::string& title) {
  if (title.empty()) return;
  print_at(ui, kTitleTextRow, 40 - static_cast<int>(title.size()) / 2, title, ui.ho.ANSWERCOLOR);
}

// The height decides the layout: 3 frames only the paging question, and 15 makes room for the full
// set of questions.
void draw_paging_box(Ui& ui, int height) {
  HANDOVER& h = ui.ho;
  BOX(ui, kBoxTop, kBoxLeft, kBoxWidth, height, h.BOXCOLOR, false);
  print_at(ui, kPagingRow, kPagingCol, "Set paging option (Y/N)? ", h.PROMPTCOLOR);
}

// Called only after a Yes to paging, which is why the paging answer is drawn as a fixed "Y". The
// stored title carries centring blanks, so it is trimmed before being re-centred on screen.
void draw_paging_screen(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  const LABELFORMAT& fmt = st.fmt;
  draw_paging_box(ui, 15);
  print_at(ui, kPagingRow, kPagingAnswerCol, "Y", h.ANSWERCOLOR);
  print_at(ui, 19, 31, "\x10 <F10> when finished \x11", h.VALUECOLOR);
  print_at(ui, kTitleRow, 7, "Would you like to print a title (Y/N)? ", h.PROMPTCOLOR);
  show_value(ui, kTitleRow, fmt.TITLEON != 0 ? "Y" : "N", 1);
  show_title_line(ui, TRIM(fmt.TITLE.substr(0, kTitleMax)));
  print_at(ui, kDateRow, 7, "<D>ate, <P>age numbering, <B>oth, or <N>one ? ", h.PROMPTCOLOR);
  show_value(ui, kDateRow, std::string(1, date_page_letter(fmt)), 1);
  print_at(ui, kMarginRow, 7, "Top margin before printing on each page", h.PROMPTCOLOR);
  show_value(ui, kMarginRow, number_text(h.TOPMARGIN), 2);
  print_at(ui, kRowsRow, 7, "Print how many label rows before new page?", h.PROMPTCOLOR);
  show_value(ui, kRowsRow, number_text(fmt.ROWSPERPAGE), 2);
}

// The two-digit number fields of the paging screen.
EditResult edit_number(Ui& ui, int row, const std::string& text) {
  LineField f;
  f.row = row;
  f.col = kValueCol;
  f.max = 2;
  f.allowed = ui.ho.DIGITS;
  f.numeric = true;
  f.text = text;
  return edit_line(ui, f);
}

}  // namespace

// No choice sends the user back to the menu. SELRECNO is written only in One mode, so other modes
// leave any earlier record number as it was.
LblScreen record_selection(Ui& ui, LblState& st) {
  const std::optional<RecordChoice> choice =
      select_records(ui, st.fmt.CRITERIA, "Print all records where:");
  if (!choice) return LblScreen::Menu;
  st.run.SELMODE = choice->mode;
  if (choice->mode == SelMode::One) st.run.SELRECNO = choice->record;
  return LblScreen::Paging;
}

// Asks the questions in order: paging, title, date/page letter, top margin, label rows. At every
// later question, Esc goes back to Record Selection and F10 jumps to the save question, keeping
// what was stored so far.
LblScreen paging_options(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  LABELFORMAT& fmt = st.fmt;
  CLEARSCREEN(ui);
  draw_paging_box(ui, 3);
  print_at(ui, kPagingRow, kPagingAnswerCol, fmt.PAGING != 0 ? "Y" : "N", h.ANSWERCOLOR);
  SETCURSOR(ui, kPagingRow, kPagingAnswerCol);
  cursor_show(ui, true);
  // The current setting is the default answer. No stores 0 and skips all the later questions.
  switch (yes_no(ui, fmt.PAGING != 0)) {
    case YesNo::Esc:
      return LblScreen::RecordSelection;
    case YesNo::No:
      fmt.PAGING = 0;
      return LblScreen::SaveQuestion;
    case YesNo::Yes:
      fmt.PAGING = 1;
      break;
  }

  const int width = header_width(h);
  // Clamping to at least 1 keeps the field usable even when header_width gives 0 or less. With a
  // header of 75 the field is 60 wide.
  const int title_max = std::clamp(width, 1, kTitleMax);
  // Zero means not yet set, so a default is derived from the label height. With LINESDOWN 6 this
  // gives 50 / 6 = 8. A LINESDOWN of 0 or less counts as 1, giving 50.
  if (fmt.ROWSPERPAGE == 0)
    fmt.ROWSPERPAGE = static_cast<int16_t>(50 / std::max<int>(h.LINESDOWN, 1));
  draw_paging_screen(ui, st);

  SETCURSOR(ui, kTitleRow, kValueCol);
  int title_key = 0;
  // title_key reports the actual key, so F10 can be told apart from an ordinary answer.
  const YesNo title = yes_no(ui, fmt.TITLEON != 0, &title_key);
  if (title == YesNo::Esc) return LblScreen::RecordSelection;
  // F10 at the title question leaves TITLEON and TITLE untouched.
  if (title_key == key::F10) return LblScreen::SaveQuestion;
  // No only switches the title off. The stored TITLE text is kept for a later Yes.
  if (title == YesNo::No) {
    show_value(ui, kTitleRow, "N", 1);
    fmt.TITLEON = 0;
  } else {
    show_value(ui, kTitleRow, "Y", 1);
    print_at(ui, 10, 35, "Enter Title:", h.LABELCOLOR);
    LineField f;
    f.row = kTitleTextRow;
    // Centres the field: a 60-wide field starts at column 40 - 30 = 10.
    f.col = 40 - title_max / 2;
    f.max = title_max;
    f.allowed = h.LETTERS + h.DIGITS + h.PUNCTUATION + " ";
    // The stored title carries leading blanks, so it is trimmed before being offered and then cut
    // to the field width.
    f.text = TRIM(fmt.TITLE).substr(0, static_cast<size_t>(title_max));
    const EditResult r = edit_line(ui, f);
    const int k = r.key;
    if (k == key::ESC) return LblScreen::RecordSelection;
    const std::string typed = TRIM(r.text);
    // Wipes columns 6 to 74 of the title row, so no remnant of the edit field remains beside the
    // re-centred title.
    print_at(ui, kTitleTextRow, 6, std::string(69, ' '), h.LABELCOLOR);
    show_title_line(ui, typed);
    // The stored blanks centre the title within the printed header rather than on the screen. With
    // a header of 75 and 20 typed characters, 55 gives 28 blanks. A negative count stores no
    // blanks.
    const int blanks = half_to_even(width - static_cast<int>(typed.size()));
    fmt.TITLE = std::string(static_cast<size_t>(std::max(blanks, 0)), ' ') + typed;
    fmt.TITLEON = 1;
    // F10 is "when finished": the title typed so far is kept.
    if (k == key::F10) return LblScreen::SaveQuestion;
  }

  for (;;) {
    SETCURSOR(ui, kDateRow, kValueCol);
    const int k = WAITKEYUP(ui);
    if (k == key::ESC) return LblScreen::RecordSelection;
    if (k == key::F10) return LblScreen::SaveQuestion;
    if (k == key::ENTER) break;
    // Extended keys become '\0' so their codes are never mistaken for a letter. Only capitals are
    // compared here.
    const char c = key::extended(k) ? '\0' : static_cast<char>(k);
    if (c == 'D' || c == 'P' || c == 'B' || c == 'N') {
      fmt.DATEON = (c == 'D' || c == 'B') ? 1 : 0;
      fmt.PAGENUMON = (c == 'P' || c == 'B') ? 1 : 0;
      break;
    }
    error_beep(ui);
  }
  // Redrawn from the flags, so after Enter the previous letter stays shown.
  show_value(ui, kDateRow, std::string(1, date_page_letter(fmt)), 1);

  const EditResult margin = edit_number(ui, kMarginRow, number_text(h.TOPMARGIN));
  if (margin.key == key::ESC) return LblScreen::RecordSelection;
  // Stored before the F10 check, so F10 keeps the margin just typed. Esc returns before this point
  // and discards it.
  h.TOPMARGIN = static_cast<int16_t>(margin.value);
  if (margin.key == key::F10) return LblScreen::SaveQuestion;

  // Seeded with the current rows so the first edit offers them. Each retry reuses the last text
  // typed.
  EditResult rows{number_text(fmt.ROWSPERPAGE)};
  for (;;) {
    rows = edit_number(ui, kRowsRow, rows.text);
    if (rows.key == key::ESC) return LblScreen::RecordSelection;
    // Any key other than Esc, F10 included, is accepted only with at least one row. A 0 beeps and
    // the field is edited again.
    if (rows.value >= 1) break;
    error_beep(ui);
  }
  fmt.ROWSPERPAGE = static_cast<int16_t>(rows.value);
  return LblScreen::SaveQuestion;
}

}  // namespace tc
