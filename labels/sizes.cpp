// The label sizes screen ("Set Label Sizes and Spacings") with its drawing of the label stock,
// and the test pattern it can print.
#include <algorithm>
#include <cctype>

#include "common/letters.h"
#include "labels/lbl.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kPromptCol = 15;
constexpr int kValueCol = 66;
// The index of a letter in kPitchLetters is the stored PITCH value.
constexpr char kPitchLetters[] = "NRTC";  // by PITCH 0..3

// Field numbers of the form; the two endings that leave the field sequence.
constexpr int kFinish = 0;
// Both endings are 0 or below, and run_fields loops only while the field number is positive.
// Fields are numbered 1 to 7.
constexpr int kMenu = -1;

constexpr char kH = '\xC4', kV = '\xB3';  // single-line box characters

// A negative length gives an empty string.
std::string hline(int n) { return std::string(static_cast<size_t>(std::max(n, 0)), kH); }

std::string width_prompt(const HANDOVER& h) {
  return h.ACROSS == 1 ? "Width of label, in characters        "
                       : "Spaces across from one label to next";
}

// Each field method returns the number of the next field. HANDOVER and the label format are
// changed in place, so fields finished before an Esc keep their new values.
class SizesScreen {
 public:
  SizesScreen(Ui& ui, LblState& st) : ui_(ui), st_(st), h_(ui.ho) {}

  // Runs the fields from the first until F10 (kFinish) or Esc (kMenu).
  int run_fields() {
    draw_form();
    int field = 1;
    // Pitch and spacing move forward on any key. From across on, Up and the other keys cycle among
    // fields 3 to 7, and tab position leads back to across.
    while (field > 0) {
      switch (field) {
        case 1:
          field = pitch();
          break;
        case 2:
          field = spacing();
          break;
        case 3:
          field = across();
          break;
        case 4:
          field = width();
          break;
        case 5:
          field = lines_down();
          break;
        case 6:
          field = printable_lines();
          break;
        default:
          field = tab_position();
          break;
      }
    }
    return field;
  }

 private:
  void show(int row, const std::string& text, int width) {
    std::string t = text;
    // Pads with spaces to width but never cuts a longer value.
    t.resize(static_cast<size_t>(std::max(width, static_cast<int>(text.size()))), ' ');
    print_at(ui_, row, kValueCol, t, h_.ANSWERCOLOR);
  }
  void show_number(int row, int value, int width) { show(row, std::to_string(value), width); }
  void prompt(int row, const std::string& text) {
    PRINTKEYS(ui_, text, row, kPromptCol, h_.LABELCOLOR, h_.VALUECOLOR);
  }
  char pitch_letter() const {
    // A PITCH outside 0 to 3 is shown as 'N'.
    return st_.fmt.PITCH >= 0 && st_.fmt.PITCH <= 3 ? kPitchLetters[st_.fmt.PITCH] : 'N';
  }

  void draw_form() {
    CLEARSCREEN(ui_);
    BOX(ui_, 10, 10, 60, 15, h_.BOXCOLOR, false);
    print_at(ui_, 24, 29, "\x10 <F10> when finished \x11", h_.VALUECOLOR);
    print_at(ui_, 1, 27, "Set Label Sizes and Spacings", h_.VALUECOLOR);
    prompt(11, "Pitch - <R>egular, <C>ompressed, <T>welve, <N>one");
    show(11, std::string(1, pitch_letter()), 1);
    prompt(13, "Line spacing - <6> or <8> lines per inch");
    show(13, st_.fmt.LPI == 8 ? "8" : "6", 1);
    prompt(15, "How many labels across the page  ( 1 to 5 )");
    show_number(15, h_.ACROSS, 1);
    prompt(17, width_prompt(h_));
    show_number(17, h_.LABELWIDTH, 3);
    prompt(19, "Lines down from one label to next  ");
    show_number(19, h_.LINESDOWN, 2);
    prompt(21, "Printable lines per label  ");
    show_number(21, h_.LABELLINES, 2);
    prompt(23, "Tab position to first label");
    show_number(23, h_.TABPOS, 3);
  }

  // Two rows of label outlines (a second column with several across) between sprocket strips.
  void draw_stock() {
    print_at(ui_, 1, 1, std::string(80, ' '), h_.LABELCOLOR);
    for (int r = 10; r <= 13; ++r) print_at(ui_, r, 1, std::string(80, ' '), h_.LABELCOLOR);
    // The form box now starts at row 14: its rows below are kept as they are.
    const SavedArea below = save_area(ui_, 15, 1, 11, 80);
    BOX(ui_, 14, 10, 60, 11, h_.BOXCOLOR, false);
    restore_area(ui_, below);
    for (int r = 1; r <= 13; ++r) print_at(ui_, r, 41, std::string(40, ' '), h_.LABELCOLOR);
    const bool several = h_.ACROSS > 1;
    for (int top : {2, 8}) {
      outline(top, 9);
      if (several) outline(top, 44);
    }
    const std::string strip = std::string(1, kV) + " o " + kV;
    for (int r = 1; r <= 13; ++r) {
      print_at(ui_, r, 1, strip, h_.LABELCOLOR);
      print_at(ui_, r, several ? 76 : 41, strip, h_.LABELCOLOR);
    }
  }

  // A frame 29 columns wide and five rows tall, from top to top + 4.
  void outline(int top, int left) {
    const int a = h_.FRAMECOLOR;
    print_at(ui_, top, left, '\xDA' + hline(27) + '\xBF', a);
    for (int r = top + 1; r <= top + 3; ++r) {
      print_at(ui_, r, left, std::string(1, kV), a);
      print_at(ui_, r, left + 28, std::string(1, kV), a);
    }
    print_at(ui_, top + 4, left, '\xC0' + hline(27) + '\xD9', a);
  }

  void question_mark(int row, int col) { print_at(ui_, row, col, "?", h_.WARNCOLOR); }
  void blank(int row, int col, int n) {
    print_at(ui_, row, col, std::string(static_cast<size_t>(n), ' '), h_.LABELCOLOR);
  }

  // A number at (row, kValueCol) of `digits` positions, offered with its current value.
  int read_number(int row, int digits, int current, int& value) {
    LineField f;
    f.row = row;
    f.col = kValueCol;
    f.max = digits;
    f.allowed = h_.DIGITS;
    f.numeric = true;
    f.text = std::to_string(current);
    const EditResult r = edit_line(ui_, f);
    // The parsed value is clamped to 0 through 999 and any fraction is dropped. Callers treat 0 as
    // a refused entry.
    value = static_cast<int>(std::clamp(r.value, 0.0, 999.0));
    return r.key;
  }

  // One letter from `allowed` at (row, kValueCol), offered with `current`; ends once typed.
  int read_letter(int row, const std::string& allowed, char current, char& letter) {
    LineField f;
    f.row = row;
    f.col = kValueCol;
    f.max = 1;
    f.allowed = allowed;
    f.text = std::string(1, current);
    f.auto_advance = true;
    const EditResult r = edit_line(ui_, f);
    // An empty field gives ' '. Pitch stores that as 0 and spacing as 6.
    letter = r.text.empty() ? ' ' : ascii_upper(r.text[0]);
    return r.key;
  }

  // Where a field's ending key leads when it is neither Esc nor F10.
  static int after(int k, int up, int next) {
    if (k == key::ESC) return kMenu;
    if (k == key::F10) return kFinish;
    // Any key other than Up, such as Enter, Down or an auto-advance, goes to next.
    return k == key::UP ? up : next;
  }

  int pitch() {
    char c = 0;
    const int k = read_letter(11, "NRCTnrct", pitch_letter(), c);
    if (k == key::ESC) return kMenu;
    const char* at = std::find(kPitchLetters, kPitchLetters + 4, c);
    // A letter not in kPitchLetters stores 0.
    st_.fmt.PITCH = static_cast<int16_t>(at == kPitchLetters + 4 ? 0 : at - kPitchLetters);
    show(11, std::string(1, pitch_letter()), 1);
    return after(k, 2, 2);
  }

  int spacing() {
    char c = 0;
    const int k = read_letter(13, "68", st_.fmt.LPI == 8 ? '8' : '6', c);
    if (k == key::ESC) return kMenu;
    st_.fmt.LPI = c == '8' ? 8 : 6;
    show(13, st_.fmt.LPI == 8 ? "8" : "6", 1);
    return after(k, 3, 3);
  }

  int across() {
    for (;;) {
      show_number(15, h_.ACROSS, 1);
      SETCURSOR(ui_, 15, kValueCol);
      // Reads a single key rather than editing a line. Digits 1 to 5 store the count, Enter, Up
      // and Down keep it, and other keys beep.
      const int k = WAITKEY(ui_);
      click(ui_);
      if (k == key::ESC) return kMenu;
      if (k == key::F10) return kFinish;
      if (k >= '1' && k <= '5') {
        h_.ACROSS = static_cast<int16_t>(k - '0');
        show_number(15, h_.ACROSS, 1);
      } else if (k != key::ENTER && k != key::UP && k != key::DOWN) {
        error_beep(ui_);
        continue;
      }
      // Up goes back to tab position without redrawing the stock.
      if (k == key::UP) return 7;
      draw_stock();
      return 4;
    }
  }

  int width() {
    prompt(17, width_prompt(h_));
    const bool one = h_.ACROSS == 1;
    const int arm = one ? 12 : 16;
    // A width marker across row 7: 1 + arm + 3 + arm + 1 characters, which blank() later wipes
    // with its 2 * arm + 5 columns.
    print_at(ui_, 7, 9, '\xC3' + hline(arm) + "   " + hline(arm) + '\xB4', h_.VALUECOLOR);
    question_mark(7, one ? 23 : 26);
    int k = 0;
    for (;;) {
      int v = 0;
      k = read_number(17, 3, h_.LABELWIDTH, v);
      if (k == key::ESC) return kMenu;
      if (v == 0) {
        error_beep(ui_);
        continue;
      }
      // With one label across, the width is capped at 75.
      if (one && v > 75) v = 75;
      h_.LABELWIDTH = static_cast<int16_t>(v);
      show_number(17, v, 3);
      break;
    }
    blank(7, 9, 2 * arm + 5);
    return after(k, 3, 5);
  }

  int lines_down() {
    print_at(ui_, 2, 7, "\xC2", h_.VALUECOLOR);
    for (int r : {3, 4, 6, 7}) print_at(ui_, r, 7, std::string(1, kV), h_.VALUECOLOR);
    question_mark(5, 7);
    print_at(ui_, 8, 7, "\xC1", h_.VALUECOLOR);
    int k = 0;
    for (;;) {
      int v = 0;
      k = read_number(19, 2, h_.LINESDOWN, v);
      if (k == key::ESC) return kMenu;
      if (v == 0) {
        error_beep(ui_);
        continue;
      }
      h_.LINESDOWN = static_cast<int16_t>(v);
      show_number(19, v, 2);
      break;
    }
    for (int r = 2; r <= 8; ++r) blank(r, 7, 1);
    // Lowers LABELLINES when needed, so printable lines never exceed the lines down.
    if (h_.LABELLINES > h_.LINESDOWN) {
      h_.LABELLINES = h_.LINESDOWN;
      show_number(21, h_.LABELLINES, 2);
    }
    return after(k, 4, 6);
  }

  int printable_lines() {
    for (int r = 3; r <= 5; ++r) print_at(ui_, r, 12, std::string(14, 'x'), h_.MENUCOLOR);
    print_at(ui_, 3, 10, "\xC2", h_.VALUECOLOR);
    question_mark(4, 10);
    print_at(ui_, 5, 10, "\xC1", h_.VALUECOLOR);
    int k = 0;
    for (;;) {
      int v = 0;
      k = read_number(21, 2, h_.LABELLINES, v);
      if (k == key::ESC) return kMenu;
      if (v == 0) {
        error_beep(ui_);
        continue;
      }
      v = std::min(v, MAXLABELLINES);
      // Values above LINESDOWN are edited again without a beep.
      if (v > h_.LINESDOWN) continue;
      h_.LABELLINES = static_cast<int16_t>(v);
      show_number(21, v, 2);
      break;
    }
    for (int r = 3; r <= 5; ++r) blank(r, 10, 18);
    return after(k, 5, 7);
  }

  int tab_position() {
    print_at(ui_, 3, 11, "First line", h_.VALUECOLOR);
    print_at(ui_, 4, 6, hline(2), h_.VALUECOLOR);
    question_mark(4, 8);
    print_at(ui_, 4, 9, hline(2) + '\xB4', h_.VALUECOLOR);
    int v = 0;
    const int k = read_number(23, 3, h_.TABPOS, v);
    if (k == key::ESC) return kMenu;
    // A tab position of 0 is stored as 1.
    h_.TABPOS = static_cast<int16_t>(std::max(v, 1));
    show_number(23, h_.TABPOS, 3);
    blank(3, 11, 10);
    blank(4, 6, 6);
    // Restores the left edge of the outline at column 9, which the marker drew over.
    print_at(ui_, 4, 9, std::string(1, kV), h_.FRAMECOLOR);
    return after(k, 6, 3);
  }

  Ui& ui_;
  LblState& st_;
  HANDOVER& h_;
};

// "Test this setup on your Printer  (Y/N)? " in a box without shadow.
YesNo ask_test(Ui& ui) {
  HANDOVER& h = ui.ho;
  BOX(ui, 6, 18, 45, 3, h.BOXCOLOR, false, Shadow::Off);
  print_at(ui, 7, 21, "Test this setup on your Printer  (Y/N)? ", h.PROMPTCOLOR);
  print_at(ui, 7, 61, "N", h.ANSWERCOLOR);
  SETCURSOR(ui, 7, 61);
  return yes_no(ui, false);
}

}  // namespace

// Esc at the test question reruns the form, which starts from the values already stored. No ends
// with Done, and Esc while waiting for the printer ends with PrinterEsc.
SizesEnd set_label_sizes(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  for (;;) {
    SizesScreen screen(ui, st);
    if (screen.run_fields() == kMenu) return SizesEnd::Menu;
    // Recomputed after every pass of the form and before any test print.
    compute_derived_sizes(ui, st);
    for (;;) {
      const YesNo answer = ask_test(ui);
      if (answer == YesNo::Esc) break;
      if (answer == YesNo::No) return SizesEnd::Done;
      CLEARSCREEN(ui);
      BOX(ui, 11, 15, 50, 3, h.BOXCOLOR, false);
      print_at(ui, 12, 22, "When printer is ready" + h.MSGSUFFIX, h.MENUCOLOR);
      if (WAITKEY(ui) == key::ESC) return SizesEnd::PrinterEsc;
      // A printer that fails is reported and the question asked again: the sizes are not lost.
      try {
        lbl_guard(ui, st, LblOp::Printer, [&] { print_test_pattern(ui, st); });
      } catch (const BackToMenu&) {
      }
      CLEARSCREEN(ui);
    }
  }
}

// Each printed line is TABPOS - 1 spaces followed by ACROSS labels. Each label is LABELWIDTH wide
// and starts with TEXTWIDTH slashes, clamped to 0 through the width. With TABPOS 3, width 30,
// TEXTWIDTH 28 and two across, a line is 2 + 2 × 30 = 62 columns.
void print_test_pattern(Ui& ui, LblState& st) {
  const HANDOVER& h = ui.ho;
  LabelOutput out(ui, st, OutDest::Printer, /*echo=*/false);
  out.open();
  send_setup_strings(ui, st, out);
  const int width = std::max<int>(h.LABELWIDTH, 0);
  const int slashes = std::clamp(st.TEXTWIDTH, 0, width);
  std::string label(static_cast<size_t>(slashes), '/');
  label.resize(static_cast<size_t>(width), ' ');
  std::string line(static_cast<size_t>(std::max(h.TABPOS - 1, 0)), ' ');
  for (int a = 0; a < h.ACROSS; ++a) line += label;
  // Prints two rows of labels: LABELLINES pattern lines each, then blank lines up to LINESDOWN.
  for (int row = 0; row < 2; ++row) {
    for (int j = 0; j < h.LABELLINES; ++j) out.line(line);
    for (int j = h.LABELLINES; j < h.LINESDOWN; ++j) out.line(" ");
  }
  out.close();
}

}  // namespace tc
