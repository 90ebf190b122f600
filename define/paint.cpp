// The screen painter: fields moved around the entry screen's six pages (field mode) and the
// constant text of page 1 typed on the screen (text mode).
#include <algorithm>
#include <string>

#include "define/def.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr char kPlaceholder = '\xFE';
constexpr int kTopRow = 3;
constexpr int kBottomRow = 22;
// Fields and typed text stay left of column 80; the text read back keeps all 80 columns.
constexpr int kLastCol = 79;
constexpr int kMaxWidth = 73;
constexpr int kLabelWidth = 13;  // the 12-character name and one blank
constexpr int kMaxRowsTried = 19;

int flen(const FIELDTABLE& ft, int f) { return std::max<int>(ft.FLEN[f], 0); }

// What the field covers on the screen: name, blank and placeholders, cut to 73.
int painted_width(const FIELDTABLE& ft, int f) {
  return std::min(kLabelWidth + flen(ft, f), kMaxWidth);
}

// The rightmost column FCOL may take: the whole field, cut or not, ends by column 79, so a field
// too long for that stays at column 1.
int last_fcol(const FIELDTABLE& ft, int f) {
  return std::max(1, kLastCol + 1 - (kLabelWidth + flen(ft, f)));
}

int page_first(const FIELDTABLE& ft, int page) {
  int first = 1;
  for (int p = 1; p < page; ++p) first += ft.PAGEFIELDS[p];
  return first;
}

// The page's last field; below page_first when the page holds none.
int page_last(const FIELDTABLE& ft, int page) {
  return std::min<int>(page_first(ft, page) + ft.PAGEFIELDS[page] - 1, ft.NFIELDS);
}

int page_count(const FIELDTABLE& ft, int page) {
  return std::max(0, page_last(ft, page) - page_first(ft, page) + 1);
}

// A table from an old header or from field edits made after painting may hold counts that do
// not cover the fields, or positions outside the painting area; every field is made reachable
// and placed inside the area before anything is moved.
void fit_layout(FIELDTABLE& ft) {
  const int nfields = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  int left = nfields;
  int last_used = 1;
  for (int p = 1; p <= SCREENPAGES; ++p) {
    const int n = std::clamp<int>(ft.PAGEFIELDS[p], 0, left);
    ft.PAGEFIELDS[p] = static_cast<int16_t>(n);
    left -= n;
    if (n > 0) last_used = p;
  }
  ft.PAGEFIELDS[last_used] = static_cast<int16_t>(ft.PAGEFIELDS[last_used] + left);
  for (int f = 1; f <= nfields; ++f) {
    ft.FROW[f] = static_cast<int16_t>(std::clamp<int>(ft.FROW[f], kTopRow, kBottomRow));
    ft.FCOL[f] = static_cast<int16_t>(std::clamp<int>(ft.FCOL[f], 1, last_fcol(ft, f)));
  }
  ft.NPAGES = compute_npages(ft);
}

bool is_blank(uint8_t ch) { return ch == ' ' || ch == 0; }

bool cells_blank(Ui& ui, int row, int col, int count) {
  for (int c = col; c < col + count; ++c)
    if (c < 1 || c > Screen::kCols || !is_blank(ui.scr().at({row, c}).ch)) return false;
  return true;
}

void draw_field(Ui& ui, int f, int attr) {
  const FIELDTABLE& ft = ui.ho.FT;
  std::string image = ft.FNAME[f];
  image.resize(12, ' ');
  image += ' ';
  image.append(static_cast<size_t>(flen(ft, f)), kPlaceholder);
  image.resize(static_cast<size_t>(painted_width(ft, f)));
  print_at(ui, ft.FROW[f], ft.FCOL[f], image, attr);
}

void blank_field(Ui& ui, int f) {
  const FIELDTABLE& ft = ui.ho.FT;
  print_at(ui, ft.FROW[f], ft.FCOL[f], std::string(static_cast<size_t>(painted_width(ft, f)), ' '),
           ui.ho.LABELCOLOR);
}

void draw_page(Ui& ui, int page) {
  const FIELDTABLE& ft = ui.ho.FT;
  CLEARSCREEN(ui);
  print_at(ui, 2, 1,
           std::string(25, ' ') + "Move fields around the screen" + std::string(15, ' ') +
               "Page: " + std::to_string(page) + "    ",
           ui.ho.STATUSCOLOR);
  print_at(ui, 23, 1,
           "                 <Tab> to desired field and move with cursor keys               ",
           ui.ho.STATUSCOLOR);
  PRINTKEYS(ui, "<Alt-P> field from prev.  <Alt-N> field from next  <Alt-T>ext mode  <F10> done",
            25, 2, ui.ho.LABELCOLOR, ui.ho.VALUECOLOR);
  if (page == 1)
    for (int i = 0; i < SCREENTEXTLINES; ++i)
      print_at(ui, kTopRow + i, 1, ft.SCREENTEXT[i].substr(0, Screen::kCols), ui.ho.LABELCOLOR);
  for (int f = page_first(ft, page); f <= page_last(ft, page); ++f)
    draw_field(ui, f, ui.ho.VALUECOLOR);
}

void move_right(Ui& ui, int f) {
  FIELDTABLE& ft = ui.ho.FT;
  if (ft.FCOL[f] + 1 > last_fcol(ft, f) ||
      !cells_blank(ui, ft.FROW[f], ft.FCOL[f] + painted_width(ft, f), 1)) {
    error_beep(ui);
    return;
  }
  blank_field(ui, f);
  ++ft.FCOL[f];
  draw_field(ui, f, ui.ho.VALUECOLOR);
}

void move_left(Ui& ui, int f) {
  FIELDTABLE& ft = ui.ho.FT;
  if (ft.FCOL[f] <= 1 || !cells_blank(ui, ft.FROW[f], ft.FCOL[f] - 1, 1)) {
    error_beep(ui);
    return;
  }
  blank_field(ui, f);
  --ft.FCOL[f];
  draw_field(ui, f, ui.ho.VALUECOLOR);
}

// Up (step -1) or Down (step 1): the nearest row in that direction where the field fits.
void move_vertically(Ui& ui, int f, int step) {
  FIELDTABLE& ft = ui.ho.FT;
  const int width = painted_width(ft, f);
  for (int i = 1; i <= kMaxRowsTried; ++i) {
    const int row = ft.FROW[f] + step * i;
    if (row < kTopRow || row > kBottomRow) break;
    if (cells_blank(ui, row, ft.FCOL[f], width)) {
      blank_field(ui, f);
      ft.FROW[f] = static_cast<int16_t>(row);
      draw_field(ui, f, ui.ho.VALUECOLOR);
      return;
    }
  }
  error_beep(ui);
}

// The line a field taken from another page lands on must be free over the whole width.
bool landing_line_blank(Ui& ui, int row, const std::string& which) {
  if (cells_blank(ui, row, 1, Screen::kCols)) return true;
  error_beep(ui);
  message_line(ui, which + " line must be blank" + ui.ho.MSGSUFFIX, 24, ui.ho.VALUECOLOR);
  return false;
}

// Alt-N: the first field of the next page comes to the bottom line. Returns the field, or 0.
int take_from_next(Ui& ui, int page) {
  FIELDTABLE& ft = ui.ho.FT;
  if (page >= SCREENPAGES || (page_count(ft, page + 1) < 2 && page + 1 != ft.NPAGES)) {
    error_beep(ui);
    return 0;
  }
  if (!landing_line_blank(ui, kBottomRow, "Bottom")) return 0;
  if (page_last(ft, page) >= ft.NFIELDS) {
    error_beep(ui);
    return 0;
  }
  ++ft.PAGEFIELDS[page];
  --ft.PAGEFIELDS[page + 1];
  const int f = page_last(ft, page);
  ft.FROW[f] = kBottomRow;
  ft.FCOL[f] = 1;
  ft.NPAGES = compute_npages(ft);
  draw_field(ui, f, ui.ho.VALUECOLOR);
  return f;
}

// Alt-P: the last field of the previous page comes to the top line. Returns the field, or 0.
int take_from_previous(Ui& ui, int page) {
  FIELDTABLE& ft = ui.ho.FT;
  if (page <= 1 || page_count(ft, page - 1) < 2) {
    error_beep(ui);
    return 0;
  }
  if (!landing_line_blank(ui, kTopRow, "Top")) return 0;
  --ft.PAGEFIELDS[page - 1];
  ++ft.PAGEFIELDS[page];
  const int f = page_first(ft, page);
  ft.FROW[f] = kTopRow;
  ft.FCOL[f] = 1;
  ft.NPAGES = compute_npages(ft);
  draw_field(ui, f, ui.ho.VALUECOLOR);
  return f;
}

void read_screen_text(Ui& ui) {
  print_at(ui, 25, 32, "Reading screen...", ui.ho.NOTICECOLOR);
  for (int row = kTopRow; row <= kBottomRow; ++row) {
    std::string line(Screen::kCols, ' ');
    SCREENREAD(ui, 0, line, row, 1, Screen::kCols);
    std::replace(line.begin(), line.end(), kPlaceholder, ' ');
    ui.ho.FT.SCREENTEXT[row - kTopRow] = line;
  }
}

void show_text_mode(Ui& ui) {
  print_at(ui, 2, 1, std::string(36, ' ') + "Text Mode" + std::string(35, ' '), ui.ho.STATUSCOLOR);
  print_at(ui, 23, 1,
           "                   Move around screen and type in constant text                 ",
           ui.ho.STATUSCOLOR);
  print_at(ui, 25, 1, std::string(Screen::kCols, ' '), ui.ho.LABELCOLOR);
  PRINTKEYS(ui, "<Alt-E> erase all text    <Alt-F> to return to field mode", 25, 12,
            ui.ho.LABELCOLOR, ui.ho.VALUECOLOR);
}

// Page 1 only. Ends with the screen read into SCREENTEXT.
void text_mode(Ui& ui) {
  const FIELDTABLE& ft = ui.ho.FT;
  show_text_mode(ui);
  cursor_shape(ui, 5, 7);
  cursor_show(ui, true);
  Pos at{kTopRow, 1};
  int last_typed = 0;
  const auto next_row = [](int row) { return row >= kBottomRow ? kTopRow : row + 1; };
  const auto forward = [&] {
    if (++at.col > kLastCol) {
      at.col = 1;
      at.row = next_row(at.row);
    }
  };
  const auto type_char = [&](int ch) {
    ui.scr().put(at, static_cast<uint8_t>(ch), static_cast<uint8_t>(ui.ho.LABELCOLOR));
    last_typed = ch;
    forward();
  };
  for (;;) {
    SETCURSOR(ui, at.row, at.col);
    const int k = WAITKEY(ui);
    if (k == key::ALT_F || k == key::ESC) break;
    if (k == ui.ho.KEY_REPLICATE) {
      if (last_typed != 0)
        type_char(last_typed);
      else
        error_beep(ui);
    } else if (k >= 32 && k <= 253) {
      type_char(k);
    } else if (k == key::ALT_E) {
      CLEARSCREEN(ui);
      for (std::string& line : ui.ho.FT.SCREENTEXT) line.clear();
      for (int f = page_first(ft, 1); f <= page_last(ft, 1); ++f)
        draw_field(ui, f, ui.ho.VALUECOLOR);
      show_text_mode(ui);
      at = {kTopRow, 1};
    } else if (k == key::RIGHT) {
      forward();
    } else if (k == key::LEFT) {
      if (--at.col < 1) {
        at.col = kLastCol;
        at.row = at.row <= kTopRow ? kBottomRow : at.row - 1;
      }
    } else if (k == key::UP) {
      at.row = std::max(kTopRow, at.row - 1);
    } else if (k == key::DOWN) {
      at.row = next_row(at.row);
    } else if (k == key::ENTER) {
      at = {next_row(at.row), 1};
    } else {
      error_beep(ui);
    }
  }
  read_screen_text(ui);
}

}  // namespace

void paint_screen(Ui& ui, DefState& ds) {
  ds.PLACE = PLACE_PAINT;
  FIELDTABLE& ft = ui.ho.FT;
  const Screen& scr = ui.scr();
  const bool cursor_was_visible = scr.cursor_visible;
  const int cursor_top = scr.cursor_top;
  const int cursor_bottom = scr.cursor_bottom;

  fit_layout(ft);
  int page = 1;
  int cur = 0;
  const auto show = [&](int p) {
    page = p;
    cursor_show(ui, false);
    draw_page(ui, page);
    cur = page_count(ft, page) > 0 ? page_first(ft, page) : 0;
  };
  show(1);
  for (;;) {
    if (cur != 0) draw_field(ui, cur, ui.ho.ANSWERCOLOR);
    const int k = WAITKEY(ui);
    if (cur != 0) draw_field(ui, cur, ui.ho.VALUECOLOR);
    if (k == key::F10 || k == key::ESC) break;
    const int first = page_first(ft, page);
    const int last = page_last(ft, page);
    switch (k) {
      case key::ALT_T:
        if (page != 1) {
          error_beep(ui);
          break;
        }
        text_mode(ui);
        cursor_show(ui, false);
        draw_page(ui, page);
        break;
      case key::TAB:
      case key::SHIFT_TAB:
        if (cur == 0)
          error_beep(ui);
        else if (k == key::TAB)
          cur = cur < last ? cur + 1 : first;
        else
          cur = cur > first ? cur - 1 : last;
        break;
      case key::RIGHT:
      case key::LEFT:
      case key::UP:
      case key::DOWN:
        if (cur == 0)
          error_beep(ui);
        else if (k == key::RIGHT)
          move_right(ui, cur);
        else if (k == key::LEFT)
          move_left(ui, cur);
        else
          move_vertically(ui, cur, k == key::UP ? -1 : 1);
        break;
      case key::ALT_N:
        if (const int f = take_from_next(ui, page)) cur = f;
        break;
      case key::ALT_P:
        if (const int f = take_from_previous(ui, page)) cur = f;
        break;
      case key::PGUP:
        if (page > 1)
          show(page - 1);
        else
          error_beep(ui);
        break;
      case key::PGDN:
        if (page < std::min(ft.NPAGES + 1, SCREENPAGES))
          show(page + 1);
        else
          error_beep(ui);
        break;
      default:
        error_beep(ui);
    }
  }
  cursor_shape(ui, cursor_top, cursor_bottom);
  cursor_show(ui, cursor_was_visible);
}

}  // namespace tc
