// The field line editor: typing, insert and overwrite, scrolling, numeric entry and ending keys.
#include "ui/editor.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

namespace {

// Top and bottom scan lines given to cursor_shape for the overwrite, insert and waiting cursors.
constexpr int kOverwriteTop = 6, kOverwriteTopDef = 5, kCursorBottom = 7;
constexpr int kInsertTop = 4, kInsertBottom = 9;
constexpr int kShortTop = 7;  // the cursor waiting right of a full field

// The running edit's state, built from the caller's LineField.
struct EditRequest {
  int EDROW = 1, EDCOL = 1;
  int EDMAX = 1;
  // 0, or more than EDMAX, shows the whole field; start() then sets it to EDMAX.
  int EDWIDTH = 0;
  // 1-based index into EDTEXT of the first character shown in the window.
  int EDSCROLL = 1;
  std::string EDALLOWED;
  // Padded with FILLCHAR to exactly EDMAX characters while the edit runs; finish() cuts it back to
  // EDLEN.
  std::string EDTEXT;
  // Set by offer(), so that start() adopts the offered text and does not clear the field.
  bool EDKEEP = false;
  // EDPOS is the 0-based index in EDTEXT and EDCURSOR the column inside the window; moves keep
  // EDPOS == EDSCROLL - 1 + EDCURSOR.
  int EDPOS = 0;
  // Characters entered; everything from EDLEN to EDMAX is fill.
  int EDLEN = 0;
  int EDCURSOR = 0;
  bool EDNUMERIC = false;
  double EDVALUE = 0;
  int EDMARKCOLOR = 0;
  int EDFIELDNO = 0;
  // Context switches set by the record and find screens.
  bool EDSHOWCOL = false;
  bool EDLABELKEY = false;
  bool EDFINDKEY = false;
  bool EDPAGING = false;
  bool EDARROWPAGING = false;  // with EDPAGING, Up and Down page as PgUp and PgDn do
  // 1 lets KEY_FIELD end the edit.
  int EDFIELDKEY = 0;
  bool AUTOADVANCE = false;
  // Further keys that end the edit, and characters that end it when typed into an empty field.
  std::vector<int> EDENDKEYS;
  std::string EDLEADKEYS;
  bool insert = false;  // insert mode of the running edit
};

// Shows the EDWIDTH characters of EDTEXT from EDSCROLL at EDROW, EDCOL in ANSWERCOLOR.
void draw_field(Ui& ui, const EditRequest& ed) {
  // The same width rule start() applies, because offer() draws before start() has fixed EDWIDTH.
  const int width = (ed.EDWIDTH <= 0 || ed.EDWIDTH > ed.EDMAX) ? ed.EDMAX : ed.EDWIDTH;
  if (width <= 0) return;
  // EDSCROLL is 1-based: EDSCROLL 3 shows from EDTEXT[2].
  const auto from = static_cast<size_t>(std::max(ed.EDSCROLL, 1) - 1);
  std::string shown =
      from < ed.EDTEXT.size() ? ed.EDTEXT.substr(from, static_cast<size_t>(width)) : std::string{};
  // Padding past the text's end overwrites whatever was left in the window's cells.
  shown.resize(static_cast<size_t>(width), static_cast<char>(ui.settings.FILLCHAR));
  print_at(ui, ed.EDROW, ed.EDCOL, shown, ui.settings.ANSWERCOLOR);
}

// Offers text (cut to EDMAX) for editing with the cursor at pos, and shows it.
void offer(Ui& ui, EditRequest& ed, std::string_view text, int pos) {
  const auto max = static_cast<size_t>(std::max(ed.EDMAX, 0));
  ed.EDTEXT.assign(text.substr(0, max));
  ed.EDLEN = static_cast<int>(ed.EDTEXT.size());
  // A position outside the text is clamped: 99 on a five-character text becomes 5, and -3 becomes
  // 0.
  ed.EDPOS = std::clamp(pos, 0, ed.EDLEN);
  ed.EDTEXT.resize(max, static_cast<char>(ui.settings.FILLCHAR));
  ed.EDKEEP = true;
  draw_field(ui, ed);
}

class LineEditor {
 public:
  LineEditor(Ui& ui, EditRequest& ed, EditorHooks& hooks, bool def)
      : ui_(ui), ed_(ed), hooks_(hooks), settings_(ui.settings), def_(def) {}

  // Returns the key that ended the edit.
  int run() {
    start();
    for (;;) {
      if (!def_ && ed_.EDSHOWCOL) show_column();
      // A full field is checked before the scroll step, so a full narrow field keeps its window
      // and the cursor waits right of it.
      if (ed_.EDPOS >= ed_.EDMAX) {
        if (!def_ && ed_.AUTOADVANCE) {
          set_key(key::ENTER);
          break;
        }
        if (wait_right_of_window()) break;
        continue;
      }
      // Typing can leave the cursor one column past the window; e.g. width 10, the tenth character
      // gives EDCURSOR 10, and the window moves to EDSCROLL 2 with EDCURSOR 9.
      if (ed_.EDCURSOR >= ed_.EDWIDTH) {
        ++ed_.EDSCROLL;
        --ed_.EDCURSOR;
        redraw();
      }
      SETCURSOR(ui_, ed_.EDROW, ed_.EDCOL + ed_.EDCURSOR);
      const int k = key_ = WAITKEY(ui_);
      if (!key::extended(k)) {
        // A lead key counts only in an empty field; it ends the edit as the returned key with the
        // text still empty.
        if (ed_.EDLEN == 0 && k >= 1 && k <= 255 &&
            ed_.EDLEADKEYS.find(static_cast<char>(k)) != std::string::npos)
          break;
        // Tested before allowed(), so a point in EDALLOWED is still refused when it would be a
        // second one.
        if (k == '.' && ed_.EDNUMERIC && second_point()) {
          error_beep(ui_);
          continue;
        }
        if (allowed(k)) {
          type(static_cast<char>(k));
          continue;
        }
      }
      // Extended keys and characters outside EDALLOWED both come here, where context keys such as
      // '~' get their chance before the error beep.
      if (handle(k)) break;
    }
    finish();
    return key_;
  }

  // True when a find key ended the edit.
  bool find_request() const { return find_; }

 private:
  char fill() const { return static_cast<char>(settings_.FILLCHAR); }
  int overwrite_top() const { return def_ ? kOverwriteTopDef : kOverwriteTop; }

  void restore_shape() {
    if (ed_.insert)
      cursor_shape(ui_, kInsertTop, kInsertBottom);
    else
      cursor_shape(ui_, overwrite_top(), kCursorBottom);
  }

  void set_key(int code) { key_ = code; }
  void redraw() { draw_field(ui_, ed_); }

  void put_mark(char ch, int attr) {
    // The mark sits in the column just right of the window.
    const int col = ed_.EDCOL + ed_.EDWIDTH;
    if (col >= 1 && col <= Screen::kCols && ed_.EDROW >= 1 && ed_.EDROW <= Screen::kRows)
      ui_.scr().put({ed_.EDROW, col}, static_cast<uint8_t>(ch), static_cast<uint8_t>(attr));
  }

  void start() {
    ed_.insert = false;
    cursor_show(ui_, true);
    restore_shape();
    // A negative EDMAX is treated as an empty field.
    ed_.EDMAX = std::max(ed_.EDMAX, 0);
    ed_.EDSCROLL = 1;
    if (ed_.EDWIDTH <= 0 || ed_.EDWIDTH > ed_.EDMAX) ed_.EDWIDTH = ed_.EDMAX;
    // The "+" mark is drawn only when part of the field lies outside the window.
    narrow_ = ed_.EDMAX > ed_.EDWIDTH;
    if (narrow_) put_mark('+', def_ ? settings_.LABELCOLOR : ed_.EDMARKCOLOR);
    if (ed_.EDKEEP)
      adopt_kept_text();
    else
      clear_field();
  }

  // A kept text is taken as the caller left it, made consistent with the window.
  void adopt_kept_text() {
    ed_.EDTEXT.resize(static_cast<size_t>(ed_.EDMAX), fill());
    ed_.EDLEN = std::clamp(ed_.EDLEN, 0, ed_.EDMAX);
    ed_.EDPOS = std::clamp(ed_.EDPOS, 0, ed_.EDMAX);
    const int before = ed_.EDSCROLL;
    // The window is moved so that the cursor lies inside it or one column past it; e.g. width 5
    // and EDPOS 6 give EDSCROLL 2 and EDCURSOR 5, and run() then scrolls to 3 and 4.
    ed_.EDSCROLL = std::max(ed_.EDSCROLL, 1);
    if (ed_.EDPOS < ed_.EDSCROLL - 1)
      ed_.EDSCROLL = ed_.EDPOS + 1;
    else if (ed_.EDPOS > ed_.EDSCROLL - 1 + ed_.EDWIDTH)
      ed_.EDSCROLL = ed_.EDPOS - ed_.EDWIDTH + 1;
    ed_.EDCURSOR = ed_.EDPOS - (ed_.EDSCROLL - 1);
    // offer() has already drawn the window from its start, so only a moved window is redrawn.
    if (ed_.EDSCROLL != before) redraw();
  }

  // An empty field; the window goes back to its start so that cursor and text agree.
  void clear_field() {
    ed_.EDPOS = ed_.EDLEN = ed_.EDCURSOR = 0;
    ed_.EDSCROLL = 1;
    ed_.EDTEXT.assign(static_cast<size_t>(ed_.EDMAX), fill());
    redraw();
  }

  void finish() {
    // The text is cut to its entered length, so no fill reaches the caller or the numeric reading.
    ed_.EDLEN = std::clamp(ed_.EDLEN, 0, static_cast<int>(ed_.EDTEXT.size()));
    ed_.EDTEXT.resize(static_cast<size_t>(ed_.EDLEN));
    if (ed_.EDNUMERIC) {
      ed_.EDVALUE = edit_value(ed_.EDTEXT);
      ed_.EDNUMERIC = false;
    }
    click(ui_);
    if (def_) click(ui_);
    // The overwrite cursor shape comes back even when the edit ended in insert mode.
    ed_.EDWIDTH = ed_.EDCURSOR = ed_.EDPOS = 0;
    ed_.insert = false;
    cursor_shape(ui_, overwrite_top(), kCursorBottom);
    ed_.EDKEEP = false;
    ed_.EDENDKEYS.clear();
    ed_.EDLEADKEYS.clear();
  }

  void show_column() {
    // The trailing spaces clear digits left by a longer number: going from " 10  " to " 9  "
    // blanks the old "0".
    print_at(ui_, 2, 75, " " + std::to_string(ed_.EDPOS + 1) + "  ", settings_.STATUSCOLOR);
  }

  // The field is full: the cursor waits right of the window, where only the key tables act.
  bool wait_right_of_window() {
    // The cell right of the window; with column 10 and width 5 that is column 15, the cell of the
    // "+" mark.
    SETCURSOR(ui_, ed_.EDROW, ed_.EDCOL + ed_.EDWIDTH);
    cursor_shape(ui_, kShortTop, kCursorBottom);
    if (narrow_) put_mark(' ', settings_.LABELCOLOR);
    key_ = WAITKEY(ui_);
    if (narrow_) put_mark('+', settings_.LABELCOLOR);
    restore_shape();
    // Only the key tables act, so a printable character is never typed here and beeps unless it
    // ends the edit.
    return handle(key_);
  }

  bool allowed(int k) const {
    // Codes outside 1-255 are never allowed, whatever EDALLOWED holds.
    return k >= 1 && k <= 255 && ed_.EDALLOWED.find(static_cast<char>(k)) != std::string::npos;
  }

  // A second point is refused; overtyping the one point with itself is not a second one.
  bool second_point() const {
    if (ed_.EDTEXT.find('.') == std::string::npos) return false;
    // EDPOS is below EDMAX here, since run() handles a full field before typing.
    return ed_.insert || ed_.EDTEXT[static_cast<size_t>(ed_.EDPOS)] != '.';
  }

  void type(char c) {
    const auto pos = static_cast<size_t>(ed_.EDPOS);
    if (ed_.insert) {
      // The text grows by one and is then cut back to EDMAX, pushing its last character out: "ABC"
      // with X inserted at 0 in a field of 3 gives "XAB".
      ed_.EDTEXT.insert(pos, 1, c);
      ed_.EDTEXT.resize(static_cast<size_t>(ed_.EDMAX));
      redraw();
      ++ed_.EDPOS;
      ++ed_.EDCURSOR;
      // The new length counts the moved cursor and never passes EDMAX.
      ed_.EDLEN = std::min(ed_.EDMAX, std::max(ed_.EDLEN + 1, ed_.EDPOS));
    } else {
      // Overwrite prints only the one cell; insert must redraw because the rest shifts.
      print_at(ui_, ed_.EDROW, ed_.EDCOL + ed_.EDCURSOR, std::string(1, c), settings_.ANSWERCOLOR);
      ed_.EDTEXT[pos] = c;
      ++ed_.EDPOS;
      ++ed_.EDCURSOR;
      ed_.EDLEN = std::max(ed_.EDLEN, ed_.EDPOS);
    }
  }

  void erase_to_end() {
    for (int i = ed_.EDPOS; i < ed_.EDMAX; ++i) ed_.EDTEXT[static_cast<size_t>(i)] = fill();
    ed_.EDLEN = ed_.EDPOS;
    redraw();
  }

  void backspace() {
    // EDCURSOR 0 refuses even when hidden text lies left of the window; Left has to scroll it into
    // view first.
    if (ed_.EDPOS == 0 || ed_.EDCURSOR == 0) {
      error_beep(ui_);
      return;
    }
    ed_.EDTEXT.erase(static_cast<size_t>(ed_.EDPOS - 1), 1);
    // A fill character goes on the end, so EDTEXT stays EDMAX long.
    ed_.EDTEXT += fill();
    // The length shrinks only when the removed character was part of the entered text.
    if (ed_.EDLEN >= ed_.EDPOS) --ed_.EDLEN;
    --ed_.EDPOS;
    --ed_.EDCURSOR;
    redraw();
  }

  void del() {
    // EDPOS == EDMAX is the full-field wait, where no character is under the cursor.
    if (ed_.EDPOS >= ed_.EDMAX) {
      error_beep(ui_);
      return;
    }
    ed_.EDTEXT.erase(static_cast<size_t>(ed_.EDPOS), 1);
    ed_.EDTEXT += fill();
    redraw();
    if (ed_.EDLEN > ed_.EDPOS) --ed_.EDLEN;
  }

  void right() {
    // The cursor may move right only up to the end of the entered text.
    if (ed_.EDPOS < ed_.EDMAX && ed_.EDPOS < ed_.EDLEN) {
      ++ed_.EDPOS;
      ++ed_.EDCURSOR;
    } else {
      error_beep(ui_);
    }
  }

  void left() {
    if (ed_.EDPOS == 0) {
      error_beep(ui_);
      return;
    }
    // At the window's left edge the window moves and the cursor column stays.
    if (ed_.EDCURSOR == 0) {
      --ed_.EDSCROLL;
      redraw();
    } else {
      --ed_.EDCURSOR;
    }
    --ed_.EDPOS;
  }

  void move_to_end() {
    ed_.EDPOS = ed_.EDLEN;
    // Field 12, window 5: length 3 gives cursor 3 and window 1; length 12 gives cursor 5, right of
    // the window, and window 8; length 8 gives cursor 4 and window 5, with the first free cell in
    // the last column.
    if (ed_.EDLEN < ed_.EDWIDTH) {
      ed_.EDCURSOR = ed_.EDLEN;
      ed_.EDSCROLL = 1;
    } else if (ed_.EDLEN == ed_.EDMAX) {
      ed_.EDCURSOR = ed_.EDWIDTH;
      ed_.EDSCROLL = ed_.EDLEN - ed_.EDWIDTH + 1;
    } else {
      ed_.EDCURSOR = ed_.EDWIDTH - 1;
      ed_.EDSCROLL = ed_.EDLEN - ed_.EDWIDTH + 2;
    }
    redraw();
  }

  void move_to_start() {
    ed_.EDPOS = ed_.EDCURSOR = 0;
    ed_.EDSCROLL = 1;
    redraw();
  }

  void show_page(int page) {
    // The page is recorded before the hook runs, so later PgUp and PgDn count from the page now
    // shown.
    hooks_.current_page = page;
    if (hooks_.show_page) hooks_.show_page(page);
  }

  void replicate() {
    // Called only when handle_context_key has checked that last_value is set.
    std::string v = hooks_.last_value(ed_.EDFIELDNO);
    if (v.size() > static_cast<size_t>(ed_.EDMAX)) v.resize(static_cast<size_t>(ed_.EDMAX));
    // EDPOS is not moved; finish() clamps the length and cuts the text.
    ed_.EDLEN = static_cast<int>(v.size());
    v.resize(static_cast<size_t>(ed_.EDMAX), fill());
    ed_.EDTEXT = v;
  }

  // The keys that are not typed; true when the key ends the edit.
  bool handle(int k) {
    // Caller-named ending keys are tested first, so they win over every other meaning of the key.
    if (std::find(ed_.EDENDKEYS.begin(), ed_.EDENDKEYS.end(), k) != ed_.EDENDKEYS.end())
      return true;
    // A handled context key either ends the edit or is done with; '~' and the copy keys are
    // handled without ending it.
    if (!def_ && handle_context_key(k)) return ended_;
    if (!def_ && ed_.EDPAGING && ed_.EDARROWPAGING) {
      if (k == key::DOWN) k = key::PGDN;
      if (k == key::UP) k = key::PGUP;
    }
    // LINECHAR counts only as a plain character, never as an extended code equal to it.
    if (!key::extended(k) && ed_.EDNUMERIC && k == settings_.LINECHAR) {
      erase_to_end();
      return false;
    }
    if (def_ && k == settings_.KEY_ERASE2) {
      erase_to_end();
      return false;
    }
    switch (k) {
      case key::ENTER:
      case key::ESC:
      case key::F10:
      case key::DOWN:
      case key::UP:
      case key::SHIFT_TAB:
        return true;
      case key::BACKSPACE:
        backspace();
        return false;
      case key::CTRL_HOME:
        clear_field();
        return false;
      case key::CTRL_END:
        erase_to_end();
        return false;
      case key::RIGHT:
        right();
        return false;
      case key::LEFT:
        left();
        return false;
      case key::END:
        if (!def_ && ed_.EDPOS == ed_.EDLEN) return true;
        move_to_end();
        return false;
      case key::HOME:
        if (!def_ && ed_.EDPOS == 0) return true;
        move_to_start();
        return false;
      case key::PGUP:
        if (def_) return true;
        // Past page 1, PgUp ends the edit for the caller to turn the page, or, with EDPAGING,
        // shows the previous page and keeps editing; on page 1 it beeps.
        if (hooks_.current_page > 1) {
          if (!ed_.EDPAGING) return true;
          show_page(hooks_.current_page - 1);
          return false;
        }
        break;
      case key::PGDN:
        if (def_) return true;
        if (ed_.EDPAGING) {
          if (hooks_.page_count > hooks_.current_page) {
            show_page(hooks_.current_page + 1);
            return false;
          }
        } else if (ui_.NPAGES > hooks_.current_page) {
          return true;
        }
        break;
      case key::INS:
        ed_.insert = !ed_.insert;
        restore_shape();
        return false;
      case key::DEL:
        del();
        return false;
      default:
        break;
    }
    error_beep(ui_);
    return false;
  }

  // The keys TC-MAIN's editor knows beyond the definition program's; true when k was one of
  // them, with ended_ telling whether it ends the edit.
  bool handle_context_key(int k) {
    // Reset on every call, so a true left from an earlier key is never read.
    ended_ = false;
    if (ed_.EDLABELKEY && k == settings_.KEY_QUICKLABEL) return ended_ = true;
    // The record screen runs the macro set-up between two fields, so the key must end the edit.
    if (ed_.EDLABELKEY && key::extended(k) && k == settings_.KEY_MACROSETUP) return ended_ = true;
    // Reached only when '~' is not in EDALLOWED; it is typed inside the text, never at its start
    // or in a full field, and the edit goes on.
    if (!key::extended(k) && k == '~' && !ed_.EDNUMERIC && ed_.EDPOS > 0 && ed_.EDPOS < ed_.EDMAX) {
      type('~');
      return true;
    }
    // Without the record screen there is no last value to copy: the key is not handled.
    if (k == settings_.KEY_REPLICATE && hooks_.last_value) {
      replicate();
      return ended_ = true;
    }
    if (ed_.EDFIELDKEY == 1 && k == settings_.KEY_FIELD) return ended_ = true;
    // The record number is copied and editing goes on; without the hook the key falls through to
    // the beep.
    if (k == settings_.KEY_COPYREC && hooks_.record_number_text) {
      ui_.kb.RECNOCLIP = hooks_.record_number_text();
      return true;
    }
    if (k == settings_.KEY_COPYFIELD) {
      // Only the entered part is copied, without fill.
      ui_.kb.FIELDCLIP = ed_.EDTEXT.substr(0, static_cast<size_t>(std::max(ed_.EDLEN, 0)));
      return true;
    }
    if (ed_.EDFINDKEY && (k == settings_.KEY_FIND1 || k == settings_.KEY_FIND2)) {
      find_ = true;
      // The caller sees Esc; find_ is what tells a find key apart from Esc itself.
      set_key(key::ESC);
      return ended_ = true;
    }
    if (k == key::ALT_C || k == key::ALT_D || k == key::ALT_E || k == key::ALT_R)
      return ended_ = true;
    if (k == key::TAB) {
      // Tab is reported as Down.
      set_key(key::DOWN);
      return ended_ = true;
    }
    return false;
  }

  Ui& ui_;
  EditRequest& ed_;
  EditorHooks& hooks_;
  const SETTINGS& settings_;
  const bool def_;
  bool narrow_ = false;
  bool ended_ = false;
  bool find_ = false;
  int key_ = 0;
};

}  // namespace

EditResult edit_line(Ui& ui, const LineField& f) {
  EditRequest ed;
  ed.EDROW = f.row;
  ed.EDCOL = f.col;
  ed.EDMAX = f.max;
  ed.EDWIDTH = f.width;
  ed.EDALLOWED = f.allowed;
  ed.EDNUMERIC = f.numeric;
  ed.EDMARKCOLOR = f.mark_color.value_or(ui.settings.VALUECOLOR);
  ed.EDFIELDNO = f.field_no;
  ed.EDSHOWCOL = f.show_column;
  ed.EDLABELKEY = f.label_key;
  ed.EDFINDKEY = f.find_key;
  ed.EDPAGING = f.paging;
  ed.EDARROWPAGING = f.arrow_paging;
  ed.EDFIELDKEY = f.field_key ? 1 : 0;
  ed.AUTOADVANCE = f.auto_advance;
  ed.EDENDKEYS = f.end_keys;
  ed.EDLEADKEYS = f.lead_keys;
  // An unoffered field leaves EDKEEP false, so start() clears it.
  if (f.offered) offer(ui, ed, f.text, f.pos);
  EditorHooks none;
  LineEditor editor(ui, ed, f.hooks ? *f.hooks : none, f.mode == LineMode::Definition);
  const int key = editor.run();
  // The text is moved out of the local request, which ends here.
  return {std::move(ed.EDTEXT), ed.EDVALUE, key, editor.find_request()};
}

double edit_value(const std::string& text) {
  // Only leading spaces are skipped; any other leading character gives 0.
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  bool negative = false;
  // The sign is read by hand and then skipped, since from_chars refuses a leading '+'.
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  size_t end = i;
  bool point = false;
  // The scan stops at a second point or any other character: "1.2.3" reads "1.2" and "12-3" reads
  // "12".
  while (end < text.size() &&
         ((text[end] >= '0' && text[end] <= '9') || (text[end] == '.' && !point))) {
    if (text[end] == '.') point = true;
    ++end;
  }
  double v = 0;
  // Nothing after the sign, as in "-", or a lone ".", which from_chars rejects, both give 0.
  if (end == i || std::from_chars(text.data() + i, text.data() + end, v).ec != std::errc{})
    return 0;
  return negative ? -v : v;
}

}  // namespace tc
