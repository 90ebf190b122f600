// Search and replace: the criteria, the field and how it changes, then the run, asked record by
// record on the record screen or counted and asked once.
#include <optional>

#include "bulk/change_screen.h"
#include "bulk/program.h"
#include "bulk/replace.h"
#include "common/handover.h"
#include "exchange/import.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/field_panel.h"
#include "ui/keys.h"

namespace tc {

namespace {

// The form stands right of the field list panel; a typed answer goes on the row below its prompt,
// wide enough for a formula.
constexpr int kBoxLeft = 28, kBoxWidth = 51, kLeft = 30, kAnswerCol = 31, kValueMax = 240,
              kValueWidth = 45, kFieldWidth = 12;
// Each prompt row has its answer on the row below, so the value uses rows 10 and 11 and the Within
// replacement rows 13 and 14.
constexpr int kFieldRow = 5, kHowRow = 8, kValueRow = 10, kWithRow = 13, kConfirmRow = 16;

// The same test Replacement's constructor makes, so a computed field is refused by name before the
// way of replacing is asked; a formula field with an empty formula can still be changed.
bool computed(const FIELDTABLE& ft, int g) {
  return (ft.FTYPE[g] == TYPE_F || ft.FTYPE[g] == TYPE_T) && !ft.FMASK[g].empty();
}

// Builds a ReplaceRequest one answer at a time; each answer stays in req_ and is offered again
// whenever its question is asked again.
class ReplaceForm {
 public:
  ReplaceForm(Ui& ui, SrchState& st) : ui_(ui), st_(st), h_(ui.ho) {}

  void run() {
    if (!may_change(ui_, st_)) return;
    const std::optional<std::string> criteria = ask_criteria(ui_, st_, "Change all records where:");
    if (!criteria) return;
    req_.criteria = *criteria;
    take_settings(h_, req_.options);
    draw();
    if (!ask_field()) return;
    // Built only once all the answers are in; a BulkFailure from the constructor shows its message
    // and asks the way and values again, offering what was typed, until the change builds or Esc
    // gives up.
    std::optional<Replacement> change;
    for (;;) {
      if (!ask_how() || !ask_values()) return;
      try {
        change.emplace(h_, req_, ui_.con.clock().now());
        break;
      } catch (const BulkFailure& e) {
        error_beep(ui_);
        message_line(ui_, e.what() + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
      }
    }
    // Y asks record by record on the record screen, N counts first and asks once, and Enter takes
    // the offered Y.
    const int confirm = choose(kConfirmRow, "Confirm each change (Y/N)?", "YN", 'Y');
    if (confirm == 0) return;
    ChangeWords words{"Search and Replace", "Change this record (Y/N/A/Esc)? ", "changed", field_};
    if (confirm == 'N') {
      // An empty result means the count was given up; when nothing would change, the refusals are
      // reported and no run is made.
      const std::optional<ChangeCounts> c = count_changes(ui_, st_, req_.criteria, *change);
      if (!c) return;
      if (c->changed == 0) {
        std::string text = "No record would be changed";
        if (c->refused > 0) text += ": " + std::to_string(c->refused) + " refused";
        message_line(ui_, text + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
        return;
      }
      if (!ask_yes(ui_, std::to_string(c->changed) + " records will be changed. Go ahead (Y/N)? "))
        return;
    }
    // Each record is asked about only when Y was chosen; after a counted go-ahead every selected
    // record is changed without asking.
    run_change_screen(ui_, st_, req_.criteria, *change, confirm == 'Y', words);
  }

 private:
  void draw() {
    CLEARSCREEN(ui_);
    BOX(ui_, 1, 27, 26, 3, h_.FRAMECOLOR, h_.BOXFRAME);
    print_at(ui_, 2, 31, "Search and Replace", h_.MENUCOLOR);
    // The panel starts at the first row of its current page, so a redraw keeps the page that was
    // turned to.
    draw_field_list_panel(ui_, h_.FT, h_.DTAFILE, panel_ * FIELDPANELROWS);
    BOX(ui_, 4, kBoxLeft, kBoxWidth, 14, h_.BOXCOLOR, false);
    print_at(ui_, 22, 3, "Where: " + req_.criteria.substr(0, 68), h_.LABELCOLOR);
    PRINTKEYS(ui_, "<PgDn/PgUp> more fields  <Esc> to go back", 24, 20, h_.LABELCOLOR,
              h_.VALUECOLOR);
  }

  void blank(int row) {
    // Clears only inside the box's frame: with kBoxLeft 28 and kBoxWidth 51, that is 49 blanks
    // from column 29.
    print_at(ui_, row, kBoxLeft + 1, std::string(kBoxWidth - 2, ' '), h_.BOXCOLOR);
  }

  // The prompt on its row, the answer typed on the next; PgDn/PgUp turn the panel's pages.
  std::optional<std::string> edit(int row, const std::string& label, const std::string& offered,
                                  int max, int width) {
    blank(row);
    blank(row + 1);
    print_at(ui_, row, kLeft, label, h_.LABELCOLOR);
    // Kept across page turns, so PgDn or PgUp leaves what was typed in place.
    std::string text = offered;
    for (;;) {
      LineField f;
      f.row = row + 1;
      f.col = kAnswerCol;
      f.max = max;
      f.width = width;
      // What the find accepts, so that any value or formula can be typed.
      f.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + ",\\ ~\"";
      f.text = text;
      f.pos = static_cast<int>(f.text.size());
      f.end_keys = {key::PGDN, key::PGUP};
      const EditResult r = edit_line(ui_, f);
      if (r.key == key::ESC) return std::nullopt;
      if (r.key != key::PGDN && r.key != key::PGUP) return r.text;
      text = r.text;
      const int pages = field_panel_pages(h_.FT);
      // PgUp adds pages - 1, which goes back one page modulo pages: with 3 pages, page 0 turns to
      // page 2.
      panel_ = (panel_ + (r.key == key::PGDN ? 1 : pages - 1)) % pages;
      draw_field_list_panel(ui_, h_.FT, h_.DTAFILE, panel_ * FIELDPANELROWS);
    }
  }

  // One of keys, upper-cased; 0 on Esc.
  int choose(int row, const std::string& text, const std::string& keys, char offered) {
    blank(row);
    PRINTKEYS(ui_, text, row, kLeft, h_.LABELCOLOR, h_.VALUECOLOR);
    // The answer goes one blank past the prompt: "Confirm each change (Y/N)?" has 26 characters,
    // so it lands at column 30 + 26 + 1 = 57.
    const int col = kLeft + static_cast<int>(text.size()) + 1;
    for (;;) {
      print_at(ui_, row, col, std::string(1, offered), h_.ANSWERCOLOR);
      SETCURSOR(ui_, row, col);
      const int k = WAITKEYUP(ui_);
      if (k == key::ESC) return 0;
      if (k == key::ENTER) return offered;
      // Extended keys are ruled out first so that a key code cast to char cannot match one of the
      // letters in keys.
      if (!key::extended(k) && keys.find(static_cast<char>(k)) != std::string::npos) {
        print_at(ui_, row, col, std::string(1, static_cast<char>(k)), h_.ANSWERCOLOR);
        return k;
      }
      error_beep(ui_);
    }
  }

  bool ask_field() {
    for (;;) {
      const std::optional<std::string> typed =
          edit(kFieldRow, "Field (number or name):", req_.field, kFieldWidth, kFieldWidth);
      if (!typed) return false;
      const std::string name = TRIM(*typed);
      // The trimmed name stays in req_.field so that a refused name is offered again for
      // correcting; an empty answer asks again without a message.
      req_.field = name;
      const int g = find_field(h_.FT, name);
      std::string why;
      if (name.empty()) continue;
      if (g == 0)
        why = "There is no field " + name;
      else if (computed(h_.FT, g))
        why = RTRIM(h_.FT.FNAME[g]) + " is computed: it cannot be changed";
      // On success the answer row shows the field's stored name, whatever number or spelling was
      // typed.
      if (why.empty()) {
        field_ = g;
        blank(kFieldRow);
        blank(kFieldRow + 1);
        print_at(ui_, kFieldRow, kLeft, "Field to change:", h_.LABELCOLOR);
        print_at(ui_, kFieldRow + 1, kAnswerCol, RTRIM(h_.FT.FNAME[g]), h_.VALUECOLOR);
        return true;
      }
      error_beep(ui_);
      message_line(ui_, why + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
    }
  }

  bool ask_how() {
    // The previous choice is offered, so after a refused Replacement, Enter keeps it.
    const char offered = how_ == ReplaceHow::Within ? 'T' : how_ == ReplaceHow::Formula ? 'F' : 'W';
    const int k = choose(kHowRow, "<W>hole value, <T>ext within it or <F>ormula:", "WTF", offered);
    if (k == 0) return false;
    how_ = k == 'T' ? ReplaceHow::Within : k == 'F' ? ReplaceHow::Formula : ReplaceHow::Whole;
    req_.how = how_;
    return true;
  }

  bool ask_values() {
    // Both value rows are cleared so that a "Replace with" answer from an earlier Within does not
    // stay on the screen after W or F.
    for (const int row : {kValueRow, kValueRow + 1, kWithRow, kWithRow + 1}) blank(row);
    const char* label = how_ == ReplaceHow::Within    ? "Find what:"
                        : how_ == ReplaceHow::Formula ? "Formula:"
                                                      : "New value:";
    const std::optional<std::string> v = edit(kValueRow, label, req_.value, kValueMax, kValueWidth);
    if (!v) return false;
    req_.value = *v;
    if (how_ != ReplaceHow::Within) return true;
    const std::optional<std::string> w =
        edit(kWithRow, "Replace with:", req_.with, kValueMax, kValueWidth);
    if (!w) return false;
    req_.with = *w;
    return true;
  }

  Ui& ui_;
  SrchState& st_;
  HANDOVER& h_;
  ReplaceRequest req_;
  ReplaceHow how_ = ReplaceHow::Whole;
  // The field's number as checked by ask_field, passed on in the change screen's words.
  int field_ = 0;
  int panel_ = 0;  // the field list panel's page
};

}  // namespace

// A new form on each call, so the field, the way and the values start empty every time.
void replace_screen(Ui& ui, SrchState& st) { ReplaceForm(ui, st).run(); }

}  // namespace tc
