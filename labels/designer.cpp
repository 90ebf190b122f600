// The layout designer, the save question, loading a format and its preview.
#include <algorithm>
#include <cctype>

#include "common/letters.h"
#include "labels/lbl.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr char kRightArrow = 26;
constexpr char kUpArrow = 24;
constexpr uint8_t kFrameSide = 186;
// Names the file calls take to describe the read or write.
constexpr char kReadFormat[] = "read label format";
constexpr char kWriteFormat[] = "write label format";

void blank_row(Ui& ui, int row) { print_at(ui, row, 1, std::string(80, ' '), ui.ho.LABELCOLOR); }

// The line editor with the caller's extra ending keys.
EditResult edit_field(Ui& ui, LineField lf, std::vector<int> end_keys = {},
                      const std::string& lead_keys = {}) {
  // LineField comes by value, so the caller's field is left as it was.
  lf.end_keys = std::move(end_keys);
  lf.lead_keys = lead_keys;
  return edit_line(ui, lf);
}

// n / 2 rounded to the nearest whole number, a half going to the even neighbour.
int half_to_even(int n) {
  const int h = n / 2;
  // 7 gives 3 then rounds to 4, 5 gives 2 and stays, 6 gives 3; the text entry uses this to centre
  // its box on column 40.
  return (n % 2 != 0 && h % 2 != 0) ? h + 1 : h;
}

// The label on the screen: label line j, column c (1-based) is the cell (top + j, left + c). A
// label wider than the screen is shown cut at the right.
struct Outline {
  int top, left, width, lines;

  // Width is clamped to 1..77 and lines to 1..MAXLABELLINES, then centred on column 39 and row 9:
  // width 35 with 5 lines gives top 7 and left 22.
  Outline(int label_width, int label_lines)
      : top(9 - std::clamp(label_lines, 1, MAXLABELLINES) / 2),
        left(39 - std::clamp(label_width, 1, 77) / 2),
        width(std::clamp(label_width, 1, 77)),
        lines(std::clamp(label_lines, 1, MAXLABELLINES)) {}

  void draw(Ui& ui) const {
    // Two rows more than the lines hold the top and bottom of the frame.
    BOX(ui, top, left, width, lines + 2, ui.ho.BOXCOLOR, true);
  }
  void put(Ui& ui, int j, int c, const std::string& text, int attr) const {
    // Cells outside the label are dropped and text past the right edge is cut: width 10 at column
    // 8 keeps 3 characters.
    if (j < 1 || j > lines || c < 1 || c > width || text.empty()) return;
    print_at(ui, top + j, left + c, text.substr(0, static_cast<size_t>(width - c + 1)), attr);
  }
  void blank_line(Ui& ui, int j) const {
    // Fills a label line with LINECHAR in BOXCOLOR, the same cell the entry loop restores under
    // the arrow.
    put(ui, j, 1, std::string(static_cast<size_t>(width), static_cast<char>(ui.ho.LINECHAR)),
        ui.ho.BOXCOLOR);
  }
  void redraw_side(Ui& ui, int j) const {
    // Puts the frame side back in the outline's left column on label line j.
    if (j >= 1 && j <= lines)
      ui.scr().put({top + j, left}, kFrameSide, static_cast<uint8_t>(ui.ho.BOXCOLOR));
  }
};

// A field's name as the outline shows it: trimmed, cut to the field's length or padded to it.
std::string shown_name(const Ui& ui, const LblState& st, int field) {
  std::string n = TRIM(item_name(ui, st, field));
  // A negative length counts as 0; a name of 4 letters for a field of 6 gets 2 FILLCHAR cells, a
  // longer name is cut.
  n.resize(static_cast<size_t>(std::max(item_length(ui, st, field), 0)),
           static_cast<char>(ui.ho.FILLCHAR));
  return n;
}

class Designer {
 public:
  // f_ is a copy of the format in memory, and the outline is sized from the label sizes as they
  // stand when the designer is built.
  Designer(Ui& ui, LblState& st)
      : ui_(ui), st_(st), h_(ui.ho), f_(st.fmt), box_(h_.LABELWIDTH, h_.LABELLINES) {}

  LblScreen run() {
    // The design is built on a copy, so Esc leaves the format in memory as it was.
    f_.LAYOUT.clear();
    f_.FIXEDCOL.clear();
    for (auto& t : f_.LABELTEXTS) t.clear();
    f_.TEXTNEXT = 1;
    f_.PAGING = 0;
    f_.TITLE.clear();
    CLEARSCREEN(ui_);
    print_at(ui_, 1, 30, "Create Label Layout", h_.VALUECOLOR);
    box_.draw(ui_);
    for (;;) {
      if (!spacing_question()) return LblScreen::Menu;
      for (int r = 20; r <= 25; ++r) blank_row(ui_, r);
      show_field_list();
      legend();
      line_ = col_ = 1;
      switch (entry_loop()) {
        case End::Esc:
          return LblScreen::Menu;
        case End::Restart:
          continue;
        case End::Finish:
          // ENDLAYOUT gets its own FIXEDCOL entry of 0 so both vectors stay the same length; only
          // then does the copy replace the format in memory.
          f_.LAYOUT.push_back(ENDLAYOUT);
          f_.FIXEDCOL.push_back(0);
          st_.fmt = f_;
          return LblScreen::RecordSelection;
      }
    }
  }

 private:
  enum class End { Esc, Finish, Restart };

  int width() const { return h_.LABELWIDTH; }
  // One entry is always kept for ENDLAYOUT.
  bool full() const { return static_cast<int>(f_.LAYOUT.size()) >= LAYOUTMAX - 1; }

  // False only on Esc; Enter takes automatic spacing, the answer shown, and any other key beeps.
  bool spacing_question() {
    BOX(ui_, 20, 5, 70, 3, h_.BOXCOLOR, h_.BOXFRAME);
    print_at(ui_, 21, 8, "<M>anual or <A>utomatic spacing between fields on the same line? ",
             h_.PROMPTCOLOR);
    print_at(ui_, 21, 73, "A", h_.ANSWERCOLOR);
    for (;;) {
      SETCURSOR(ui_, 21, 73);
      cursor_show(ui_, true);
      const int k = WAITKEY(ui_);
      if (k == 'm' || k == 'M') {
        f_.SPACING = 0;
        return true;
      }
      if (k == 'a' || k == 'A' || k == key::ENTER) {
        f_.SPACING = 1;
        return true;
      }
      if (k == key::ESC) return false;
      error_beep(ui_);
    }
  }

  void show_field_list() {
    const FIELDTABLE& ft = h_.FT;
    // Swaps the exit colours: EXITBG gives the foreground nibble and the low three bits of EXITFG
    // the background.
    const int inverse = (h_.EXITBG & 0x0F) | (h_.EXITFG & 0x07) << 4;
    const int offset = (page_ - 1) * 20;
    for (int r = 1; r <= 4; ++r) {
      blank_row(ui_, 19 + r);
      for (int k = 0; k <= 4; ++k) {
        // Each page lists 20 fields, four rows by five columns, numbered down each column: on page
        // 1, row 2 of column 3 shows field 14.
        const int n = offset + 4 * k + r;
        if (n > ft.NFIELDS) continue;
        std::string num = std::to_string(n);
        // The number is right-aligned in 3 cells.
        num.insert(0, 3 - std::min<size_t>(num.size(), 3), ' ');
        print_at(ui_, 19 + r, 16 * k + 1, num, inverse);
        std::string name = ft.FNAME[static_cast<size_t>(n)];
        name.resize(13, ' ');
        print_at(ui_, 19 + r, 16 * k + 4, name, h_.VALUECOLOR);
      }
    }
  }

  void legend() {
    blank_row(ui_, 25);
    PRINTKEYS(ui_,
              std::string("<0>= REC.#  <Enter>-next line  <") + kUpArrow +
                  ">-erase line  <Alt-T>-text  <F10>-finished",
              25, 3, h_.LABELCOLOR, h_.VALUECOLOR);
  }

  void prompt() {
    blank_row(ui_, 24);
    const std::string n = " " + std::to_string(line_) + " ";
    if (col_ == 1)
      print_at(ui_, 24, 24, "Field Number to Print on Line" + n, h_.LABELCOLOR);
    else
      print_at(ui_, 24, 29, "Next Field on Line" + n, h_.LABELCOLOR);
  }

  void place(int16_t code, bool tab) {
    f_.LAYOUT.push_back(code);
    f_.FIXEDCOL.push_back(static_cast<int16_t>(tab ? col_ : 0));
  }

  End entry_loop() {
    for (;;) {
      prompt();
      // The arrow is drawn only while the column is inside the label; after an overflow col_ can
      // lie past the width.
      const bool marked = col_ <= width();
      if (marked) box_.put(ui_, line_, col_, std::string(1, kRightArrow), h_.ANSWERCOLOR);
      LineField lf;
      lf.row = 24;
      lf.col = 57;
      lf.max = 3;
      lf.allowed = h_.DIGITS;
      lf.numeric = true;
      // Besides a number, Alt-T, PgUp, PgDn and Tab end the field, and a first key from " .,-"
      // comes back as the ending key with no text.
      const EditResult r =
          edit_field(ui_, lf, {key::ALT_T, key::PGUP, key::PGDN, key::TAB}, " .,-");
      const std::string& text = r.text;
      const int k = r.key;
      if (marked)
        box_.put(ui_, line_, col_, std::string(1, static_cast<char>(h_.LINECHAR)), h_.BOXCOLOR);
      const bool lead = !key::extended(k) && text.empty() && k != 0 &&
                        std::string(" .,-").find(static_cast<char>(k)) != std::string::npos;
      // A text needs a free layout entry and a free slot; slots are numbered from 1 and TEXTNEXT
      // reaching TEXTSLOTS means none is left.
      if (k == key::ALT_T || lead) {
        if (full()) {
          error_beep(ui_);
          continue;
        }
        if (f_.TEXTNEXT >= TEXTSLOTS) {
          error_beep(ui_);
          lbl_message(ui_, 25, "No more text lines available" + h_.MSGSUFFIX, h_.NOTICECOLOR);
          legend();
          continue;
        }
        if (text_entry(lead ? static_cast<char>(k) : '\0') == key::UP && erase_line())
          return End::Restart;
        continue;
      }
      if (k == key::ESC) return End::Esc;
      if (k == key::F10) return End::Finish;
      if (k == key::UP) {
        if (erase_line()) return End::Restart;
        continue;
      }
      if (k == key::PGDN || k == key::PGUP) {
        // The list pages stay within 1..NLISTPAGES; at either end the key does nothing.
        if (k == key::PGDN && page_ < h_.FT.NLISTPAGES) {
          ++page_;
          show_field_list();
        } else if (k == key::PGUP && page_ > 1) {
          --page_;
          show_field_list();
        }
        continue;
      }
      // An empty number ends the line: on the last label line it finishes the design, otherwise
      // ENDLINE is placed and entry moves to column 1 of the next line.
      if (text.empty()) {
        if (line_ >= h_.LABELLINES) return End::Finish;
        if (full()) {
          error_beep(ui_);
          continue;
        }
        place(ENDLINE, false);
        ++line_;
        col_ = 1;
        continue;
      }
      const int v = static_cast<int>(r.value);
      // 0 (the record number) up to NFIELDS is taken; anything else beeps.
      if (v < 0 || v > h_.FT.NFIELDS) {
        error_beep(ui_);
        legend();
        continue;
      }
      if (full()) {
        error_beep(ui_);
        continue;
      }
      const int len = item_length(ui_, st_, v);
      // Width 30, column 25 and a field of 8 give 33 > 30, which asks before placing.
      const bool overflow = len + col_ > width();
      if (overflow && !go_ahead()) continue;
      // Tab as the ending key ties the item to its column through FIXEDCOL; any other key stores
      // 0.
      place(static_cast<int16_t>(v), k == key::TAB);
      if (!overflow) {
        box_.put(ui_, line_, col_, shown_name(ui_, st_, v), h_.MENUCOLOR);
      } else if (col_ <= width()) {
        std::string s = shown_name(ui_, st_, v);
        s.resize(static_cast<size_t>(width() - col_), static_cast<char>(h_.FILLCHAR));
        box_.put(ui_, line_, col_, s + kRightArrow, h_.MENUCOLOR);
      }
      // The column moves past the item plus one cell under automatic spacing and none under
      // manual, and may pass the label width.
      col_ += len + f_.SPACING;
    }
  }

  // The overflow warning; Esc reads the number again, as No does.
  bool go_ahead() {
    error_beep(ui_);
    blank_row(ui_, 25);
    const std::string q = "WARNING, field contents may print past end of label...Go ahead ";
    print_at(ui_, 25, 5, q, h_.LABELCOLOR);
    print_at(ui_, 25, 5 + static_cast<int>(q.size()), "(Y/N)? ", h_.VALUECOLOR);
    const int at = 5 + static_cast<int>(q.size()) + 7;
    print_at(ui_, 25, at, "Y", h_.ANSWERCOLOR);
    SETCURSOR(ui_, 25, at);
    // Enter takes Yes, the answer shown.
    const YesNo a = yes_no(ui_, true);
    legend();
    return a == YesNo::Yes;
  }

  // Returns the key that ended the entry.
  int text_entry(char lead) {
    blank_row(ui_, 25);
    blank_row(ui_, 24);
    print_at(ui_, 25, 35, "Enter text ", h_.LABELCOLOR);
    // Text may be as long as TEXTWIDTH but at least 1, shown in at most 78 cells centred on column
    // 40: a length of 32 starts at column 24.
    const int L = std::max(st_.TEXTWIDTH, 1);
    const int shown = std::min(L, 78);
    LineField lf;
    lf.row = 24;
    lf.col = 40 - half_to_even(shown);
    lf.max = L;
    lf.width = shown;
    lf.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + " ,";
    // The lead character is already typed, with the cursor after it.
    if (lead != '\0') {
      lf.text = std::string(1, lead);
      lf.pos = 1;
    }
    const EditResult r = edit_field(ui_, lf, {key::TAB});
    const std::string& text = r.text;
    const int k = r.key;
    blank_row(ui_, 24);
    blank_row(ui_, 25);
    legend();
    if (k == key::UP) {
      // On line 1 there is no line before to run into: the prompt's own rules apply.
      if (line_ > 1) col_ = 1;
      return k;
    }
    // Esc, F10 or an empty text place nothing; the entry loop then simply asks for a field number
    // again.
    if (k == key::ESC || k == key::F10 || text.empty()) return k;
    const int slot = f_.TEXTNEXT;
    f_.LABELTEXTS[static_cast<size_t>(slot)] = text;
    // Slots are handed out in rising order from TEXTNEXT, which lets erase_line free them by
    // counting back.
    place(static_cast<int16_t>(TEXTBASE + slot), k == key::TAB);
    ++f_.TEXTNEXT;
    // Only the part before column L is drawn in the outline.
    if (col_ < L)
      box_.put(ui_, line_, col_, text.substr(0, static_cast<size_t>(L - col_)), h_.FRAMECOLOR);
    col_ += static_cast<int>(text.size()) + f_.SPACING;
    return k;
  }

  // The up arrow; true when the whole layout was discarded.
  bool erase_line() {
    if (line_ == 1 && col_ == 1) {
      error_beep(ui_);
      return false;
    }
    if (line_ == 1) {
      f_.LAYOUT.clear();
      f_.FIXEDCOL.clear();
      for (auto& t : f_.LABELTEXTS) t.clear();
      f_.TEXTNEXT = 1;
      box_.blank_line(ui_, 1);
      col_ = 1;
      return true;
    }
    // What is removed from the layout also leaves the outline, even after a text entry's up
    // arrow has reset the column.
    box_.blank_line(ui_, line_);
    // Entries come off the end back to the previous ENDLINE, each text freeing its slot; when col_
    // is 1 that ENDLINE goes too, the line before is cleared and col_ becomes 2 so the next
    // ENDLINE stops the loop.
    while (!f_.LAYOUT.empty()) {
      const int16_t code = f_.LAYOUT.back();
      if (code == ENDLINE) {
        if (col_ > 1) break;
        f_.LAYOUT.pop_back();
        f_.FIXEDCOL.pop_back();
        box_.redraw_side(ui_, line_);
        --line_;
        box_.blank_line(ui_, line_);
        col_ = 2;
        continue;
      }
      if (code > TEXTBASE && code < TEXTBASE + TEXTSLOTS) {
        --f_.TEXTNEXT;
        f_.LABELTEXTS[static_cast<size_t>(code - TEXTBASE)].clear();
      }
      f_.LAYOUT.pop_back();
      f_.FIXEDCOL.pop_back();
    }
    // Entry resumes at column 1 of line_, which after stepping back is the earlier line.
    col_ = 1;
    return false;
  }

  Ui& ui_;
  LblState& st_;
  HANDOVER& h_;
  LABELFORMAT f_;
  Outline box_;
  // page_ survives a restart, so the field list stays on the page last shown.
  int line_ = 1, col_ = 1, page_ = 1;
};

void not_a_format(Ui& ui) {
  HANDOVER& h = ui.ho;
  BOX(ui, 10, 5, 70, 3, h.FRAMECOLOR, h.BOXFRAME);
  print_at(ui, 11, 10, "This is not a valid Tallycrafter Label Format" + h.MSGSUFFIX, h.MENUCOLOR);
  WAITKEY(ui);
}

// Every field the layout names exists in this database.
bool fields_exist(const LABELFORMAT& f, int nfields) {
  // Any code above FIELDMAX passes; every other code must be at most nfields.
  return std::all_of(f.LAYOUT.begin(), f.LAYOUT.end(),
                     [nfields](int16_t c) { return c > FIELDMAX || c <= nfields; });
}

void preview(Ui& ui, const LblState& st, const LoadedFormat& l) {
  const HANDOVER& h = ui.ho;
  const LABELFORMAT& f = st.fmt;
  CLEARSCREEN(ui);
  // The preview uses the sizes held in the file, not the current ones.
  const Outline box(l.held_sizes.LABELWIDTH, l.held_sizes.LABELLINES);
  box.draw(ui);
  const int room = std::min<int>(77, l.held_sizes.LABELWIDTH);
  int j = 1, c = 0;
  for (const int16_t code : f.LAYOUT) {
    if (code == ENDLAYOUT) break;
    if (code == ENDLINE) {
      ++j;
      c = 0;
      continue;
    }
    std::string t;
    int len = 0, attr = h.MENUCOLOR;
    // Codes above TEXTBASE are label texts, drawn in FRAMECOLOR.
    if (code > TEXTBASE) {
      t = f.LABELTEXTS[static_cast<size_t>(code - TEXTBASE)];
      len = static_cast<int>(t.size());
      attr = h.FRAMECOLOR;
    } else {
      len = item_length(ui, st, code);
      t = item_name(ui, st, code);
      // A name at least as long as its field is cut to the length; a shorter one goes through
      // shown_name to be trimmed and padded.
      if (static_cast<int>(t.size()) >= len)
        t.resize(static_cast<size_t>(std::max(len, 0)));
      else
        t = shown_name(ui, st, code);
    }
    // An item starting at or past the room is not drawn, yet still moves the column on.
    if (c < room) box.put(ui, j, c + 1, t.substr(0, static_cast<size_t>(room - c)), attr);
    c += len + f.SPACING;
  }
  PRINTKEYS(ui, "Press <Enter> to use this layout  or  <Esc> to go back for another layout", 23, 4,
            h.LABELCOLOR, h.VALUECOLOR);
  cursor_show(ui, false);
}

}  // namespace

LblScreen design_layout(Ui& ui, LblState& st) { return Designer(ui, st).run(); }

LblScreen save_question(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  // Esc goes back to Paging; No, or a name left empty, goes on to OutputOptions.
  for (;;) {
    BOX(ui, 10, 17, 46, 6, h.BOXCOLOR, h.BOXFRAME);
    print_at(ui, 11, 21, "Save this Label Layout <Y>es or <N>o? ", h.MENUCOLOR);
    print_at(ui, 11, 59, "N", h.ANSWERCOLOR);
    SETCURSOR(ui, 11, 59);
    cursor_show(ui, true);
    const YesNo a = yes_no(ui, false);
    if (a == YesNo::Esc) return LblScreen::Paging;
    if (a == YesNo::No) return LblScreen::OutputOptions;
    for (;;) {
      print_at(ui, 13, 28, "Name for this Label Layout", h.MENUCOLOR);
      LineField lf;
      lf.row = 14;
      lf.col = 37;
      lf.max = 8;
      lf.allowed = name_letters(h) + h.DIGITS + h.NAMECHARS;
      lf.text = st.fmt.FORMATNAME;
      const EditResult typed = edit_field(ui, lf);
      // Up asks for the name again; Esc returns to the Y/N question.
      if (typed.key == key::UP) continue;
      if (typed.key == key::ESC) break;  // back to the question
      const std::string name = ascii_upper(TRIM(typed.text));
      if (name.empty()) return LblScreen::OutputOptions;
      // The name is kept before the overwrite question, so a declined overwrite offers it again as
      // the field's text.
      st.fmt.FORMATNAME = name;
      const std::string dos = format_file_name(h, name);
      bool taken = false;
      try {
        taken = ui.fs.exists(host_path(ui, dos));
      } catch (const TcError&) {
        // A failing check is a file that is not there; the write reports the real fault.
      }
      if (taken) {
        BOX(ui, 19, 5, 70, 3, h.BOXCOLOR, h.BOXFRAME);
        const std::string q = dos + " exists...Overwrite (Y/N)? ";
        // The question is centred on column 40 but never starts before column 1.
        const int col = std::max(1, 40 - static_cast<int>(q.size()) / 2);
        print_at(ui, 20, col, q, h.PROMPTCOLOR);
        const int at = col + static_cast<int>(q.size());
        print_at(ui, 20, at, "N", h.ANSWERCOLOR);
        SETCURSOR(ui, 20, at);
        const YesNo over = yes_no(ui, false);
        ERASEBOX(ui, 19, 5, 70, 3);
        // Anything but Yes asks for the name again.
        if (over != YesNo::Yes) continue;
      }
      const std::string bytes = format_label_file(st.fmt, sizes_of(h), h.TOPMARGIN);
      // FormatWrite is not retried; when the trap does not end well lbl_guard throws BackToMenu.
      lbl_guard(ui, st, LblOp::FormatWrite,
                [&] { write_file_atomic(ui.fs, host_path(ui, dos), bytes, kWriteFormat); });
      return LblScreen::OutputOptions;
    }
  }
}

LblScreen load_label_format(Ui& ui, LblState& st, const std::string& name) {
  HANDOVER& h = ui.ho;
  std::string bytes;
  lbl_guard(ui, st, LblOp::FormatRead, [&] {
    bytes = read_whole_file(ui.fs, host_path(ui, format_file_name(h, name)), kReadFormat);
  });
  // The format in memory is the reader's starting point.
  const LoadedFormat l = parse_label_file(bytes, st.fmt);
  // A bad signature, any problem or a field this database lacks shows the notice and returns to
  // the list.
  if (!l.signature_ok || !l.problem.empty() || !fields_exist(l.format, h.FT.NFIELDS)) {
    not_a_format(ui);
    return LblScreen::FormatList;
  }
  // The format and the top margin are taken on load; the sizes, pitch and name only once Enter
  // accepts the preview.
  st.fmt = l.format;
  h.TOPMARGIN = l.TOPMARGIN;
  for (;;) {
    preview(ui, st, l);
    // Only Enter or Esc leave the preview; any other key beeps.
    for (int k = WAITKEY(ui); k != key::ENTER; k = WAITKEY(ui)) {
      if (k == key::ESC) return LblScreen::FormatList;
      error_beep(ui);
    }
    set_sizes(h, l.held_sizes);
    st.fmt.PITCH = l.held_pitch;
    st.fmt.FORMATNAME = name;
    switch (set_label_sizes(ui, st)) {
      case SizesEnd::Done:
        return LblScreen::RecordSelection;
      case SizesEnd::Menu:
        return LblScreen::Menu;
      case SizesEnd::PrinterEsc:
        // Esc at the printer step shows the preview again, and Enter reapplies the held sizes.
        break;
    }
  }
}

}  // namespace tc
