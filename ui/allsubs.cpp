// The screen routines every program draws with.
#include "ui/allsubs.h"

#include <algorithm>

#include "common/letters.h"
#include "ui/getinkey.h"
#include "ui/keys.h"

namespace tc {

namespace {
constexpr uint8_t kFrameTL = 201, kFrameH = 205, kFrameTR = 187, kFrameV = 186, kFrameBL = 200,
                  kFrameBR = 188;
constexpr uint8_t kShadowTop = 220, kShadowSide = 219, kShadowBottom = 223;

// Steps one cell right, wrapping past column kCols to column 1 of the next row and past row kRows
// back to row 1, so (25, 80) becomes (1, 1); sequential writers never leave the screen.
Pos advance(Pos p) {
  if (++p.col > Screen::kCols) {
    p.col = 1;
    if (++p.row > Screen::kRows) p.row = 1;
  }
  return p;
}

// Writes count copies of ch from (row, col) rightwards without moving the cursor, skipping each
// cell that lies off the screen, so boxes and shadows crossing an edge are clipped rather than
// wrapped.
void put_run(Ui& ui, int row, int col, uint8_t ch, int count, int attr) {
  for (int i = 0; i < count; ++i)
    if (col + i >= 1 && col + i <= Screen::kCols && row >= 1 && row <= Screen::kRows)
      ui.scr().put({row, col + i}, ch, static_cast<uint8_t>(attr));
}
}  // namespace

// Every cell becomes a blank in LABELCOLOR, so later drawing can compare against that colour; the
// cursor goes to (1, 1) last, after the fill.
void CLEARSCREEN(Ui& ui) {
  ui.scr().fill(' ', static_cast<uint8_t>(ui.settings.LABELCOLOR));
  ui.scr().cursor = {1, 1};
}

void SETCURSOR(Ui& ui, int row, int col) { ui.scr().cursor = {row, col}; }

// Each byte is read as unsigned char so codes above 127 reach the cell unchanged; the cursor is
// stored after the last cell so the next print continues there.
void FASTPRINT(Ui& ui, const std::string& text, int attr) {
  Pos p = ui.scr().cursor;
  for (unsigned char c : text) {
    ui.scr().put(p, c, static_cast<uint8_t>(attr));
    p = advance(p);
  }
  ui.scr().cursor = p;
}

void PRINTMSG(Ui& ui) {
  // The empty MSG is replaced in place, so the caller sees " " in MSG afterwards and the cell at
  // the cursor is still overwritten.
  if (ui.MSG.empty()) ui.MSG.assign(1, ' ');
  FASTPRINT(ui, ui.MSG, ui.MSGCOLOR);
}

namespace {
// Leaves MSG and MSGCOLOR holding the last text and colour, shared state that a later bare
// PRINTMSG reuses.
void print_role(Ui& ui, const std::string& text, int attr) {
  ui.MSG = text;
  ui.MSGCOLOR = attr;
  PRINTMSG(ui);
}
}  // namespace

void PRINT_LABEL(Ui& ui, const std::string& t) { print_role(ui, t, ui.settings.LABELCOLOR); }
void PRINT_VALUE(Ui& ui, const std::string& t) { print_role(ui, t, ui.settings.VALUECOLOR); }
void PRINT_MENU(Ui& ui, const std::string& t) { print_role(ui, t, ui.settings.MENUCOLOR); }
void PRINT_FRAME(Ui& ui, const std::string& t) { print_role(ui, t, ui.settings.FRAMECOLOR); }
void PRINT_PROMPT(Ui& ui, const std::string& t) { print_role(ui, t, ui.settings.PROMPTCOLOR); }
void PRINT_BOX(Ui& ui, const std::string& t) { print_role(ui, t, ui.settings.BOXCOLOR); }
void PRINT_NOTICE(Ui& ui, const std::string& t) { print_role(ui, t, ui.settings.NOTICECOLOR); }
void PRINT_ANSWER(Ui& ui, const std::string& t) { print_role(ui, t, ui.settings.ANSWERCOLOR); }

void print_at(Ui& ui, int row, int col, const std::string& text, int attr) {
  SETCURSOR(ui, row, col);
  print_role(ui, text, attr);
}

// Width counts interior columns: the box spans left..left+width+1 and rows top..top+height-1. With
// height 1 the one row is both first and last, and the first-row pieces win.
void BOX(Ui& ui, int top, int left, int width, int height, int attr, bool frame, Shadow shadow) {
  ui.MSGCOLOR = attr;
  const bool framed = frame || ui.settings.FRAMES;
  const bool shadowed = shadow == Shadow::On && ui.settings.SHADOWON;
  const int shadow_attr = ui.settings.SHADOWCOLOR;
  // Example: left 25, width 30 gives right 56, and the shadow column is 57.
  const int right = left + width + 1;
  const auto line = static_cast<uint8_t>(ui.settings.LINECHAR);
  for (int r = top; r < top + height; ++r) {
    const bool first = r == top;
    const bool last = r == top + height - 1;
    if (framed) {
      uint8_t l = first ? kFrameTL : last ? kFrameBL : kFrameV;
      // Interior rows get LINECHAR between the verticals; top and bottom rows are all horizontal
      // bars.
      uint8_t m = (first || last) ? kFrameH : line;
      uint8_t rc = first ? kFrameTR : last ? kFrameBR : kFrameV;
      put_run(ui, r, left, l, 1, attr);
      put_run(ui, r, left + 1, m, width, attr);
      put_run(ui, r, right, rc, 1, attr);
    } else {
      // Unframed, each row is width+2 blanks in attr, the same footprint as a framed box.
      put_run(ui, r, left, ' ', width + 2, attr);
    }
    if (shadowed) put_run(ui, r, right + 1, first ? kShadowTop : kShadowSide, 1, shadow_attr);
  }
  // The bottom shadow row sits one row below the box, shifted one column right: for left 25, width
  // 30 it covers columns 26..57.
  if (shadowed) put_run(ui, top + height, left + 1, kShadowBottom, width + 2, shadow_attr);
}

// Rows top..top+height and width+3 columns include the shadow's column and row, so the area is
// blanked whether or not a shadow was drawn.
void ERASEBOX(Ui& ui, int top, int left, int width, int height) {
  for (int r = top; r <= top + height; ++r)
    put_run(ui, r, left, ' ', width + 3, ui.settings.ERASECOLOR);
}

// Draws from (row, col) and leaves the cursor where it was. The closing flag ends key mode one
// character late so the '>' itself takes key_attr; a '>' outside a key stays in normal_attr.
void PRINTKEYS(Ui& ui, const std::string& text, int row, int col, int normal_attr, int key_attr) {
  Pos p{row, col};
  bool in_key = false;
  bool closing = false;
  for (unsigned char c : text) {
    if (closing) {
      in_key = false;
      closing = false;
    }
    if (c == '<') in_key = true;
    if (c == '>' && in_key) closing = true;
    ui.scr().put(p, c, static_cast<uint8_t>(in_key ? key_attr : normal_attr));
    p = advance(p);
  }
}

namespace {
void blank_line(Ui& ui, int row) {
  // Only columns 1..79 are blanked; column 80 keeps what it had.
  put_run(ui, row, 1, static_cast<uint8_t>(ui.settings.LINECHAR), 79, ui.settings.LABELCOLOR);
}
}  // namespace

int message_line(Ui& ui, const std::string& text, int row, int attr) {
  blank_line(ui, row);
  // A half column rounds towards the left, so a 79-character message starts at column 2.
  print_at(ui, row, centre_col(static_cast<int>(text.size())), text, attr);
  // The key is read while the message is still on the row, then the row is blanked again.
  const int k = WAITKEYUP(ui);
  blank_line(ui, row);
  return k;
}

// GETINKEY returns 0 when nothing is waiting; wait_input then blocks up to kKeyWaitMs, may return
// early when a key arrives, and may throw QuitRequested. The key is stored in KEYCODE before it is
// returned.
int WAITKEY(Ui& ui) {
  int k = 0;
  while ((k = GETINKEY(ui)) == 0) ui.con.wait_input(kKeyWaitMs);
  ui.KEYCODE = static_cast<int16_t>(k);
  return k;
}

int WAITKEYUP(Ui& ui) { return ascii_upper(WAITKEY(ui)); }

// Only the space character counts as blank: tabs stay, and an all-blank string becomes empty.
std::string LTRIM(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string{} : s.substr(b);
}

std::string RTRIM(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string{} : s.substr(0, e + 1);
}

std::string TRIM(const std::string& s) { return RTRIM(LTRIM(s)); }

void SHOWLIST(Ui& ui, const std::string (&list)[18]) {
  for (int i = 0; i < 18; ++i) print_at(ui, 4 + i, 31, list[i], ui.settings.VALUECOLOR);
}

// At most the buffer's size is copied, whatever count asks for, reading characters only and
// wrapping across rows through advance.
void SCREENREAD(Ui& ui, int page, std::string& buffer, int row, int col, int count) {
  if (page != 0) return;  // only page 0 exists here; other pages read as nothing
  int n = std::min<int>(count, static_cast<int>(buffer.size()));
  Pos p{row, col};
  for (int i = 0; i < n; ++i) {
    buffer[i] = static_cast<char>(ui.scr().at(p).ch);
    p = advance(p);
  }
}

void READCELL(Ui& ui, uint8_t& ch, uint8_t& attr) {
  const Cell& c = ui.scr().at(ui.scr().cursor);
  ch = c.ch;
  attr = c.attr;
}

// Zero in either argument leaves that part of the cell under the cursor as it was; the cursor does
// not move.
void WRITECELL(Ui& ui, uint8_t ch, uint8_t attr) {
  Cell& c = ui.scr().at(ui.scr().cursor);
  if (ch != 0) c.ch = ch;
  if (attr != 0) c.attr = attr;
}

void cursor_shape(Ui& ui, int top, int bottom) {
  ui.scr().cursor_top = top;
  ui.scr().cursor_bottom = bottom;
}

void cursor_show(Ui& ui, bool visible) { ui.scr().cursor_visible = visible; }

void click(Ui& ui) {
  if (ui.settings.SOUNDON) ui.con.tone(500, 0.25);
}

void error_beep(Ui& ui) {
  if (!ui.settings.SOUNDON) return;
  ui.con.tone(700, 1);
  ui.con.tone(400, 1);
  ui.con.bell();
}

// Cells are stored row by row; restore_area writes them back in the same order, so it needs the
// SavedArea exactly as save_area returned it.
SavedArea save_area(Ui& ui, int top, int left, int rows, int cols) {
  SavedArea a{top, left, rows, cols, {}};
  a.cells.reserve(static_cast<size_t>(rows * cols));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) a.cells.push_back(ui.scr().at({top + r, left + c}));
  return a;
}

void restore_area(Ui& ui, const SavedArea& a) {
  size_t i = 0;
  for (int r = 0; r < a.rows; ++r)
    for (int c = 0; c < a.cols; ++c) ui.scr().at({a.top + r, a.left + c}) = a.cells[i++];
}

}  // namespace tc
