// The screen routines every program draws with: colours, boxes, prompt lines, messages, key
// waiting.
#pragma once

#include <string>

#include "ui/ui.h"

namespace tc {

// Clears the whole screen in LABELCOLOR and homes the cursor.
void CLEARSCREEN(Ui& ui);
// Moves the cursor (1-based).
void SETCURSOR(Ui& ui, int row, int col);
// Prints MSG at the cursor in MSGCOLOR; an empty MSG becomes one blank first.
void PRINTMSG(Ui& ui);
// The colour printers: set MSG and MSGCOLOR, then PRINTMSG.
void PRINT_LABEL(Ui& ui, const std::string& text);
void PRINT_VALUE(Ui& ui, const std::string& text);
void PRINT_MENU(Ui& ui, const std::string& text);
void PRINT_FRAME(Ui& ui, const std::string& text);
void PRINT_PROMPT(Ui& ui, const std::string& text);
void PRINT_BOX(Ui& ui, const std::string& text);
void PRINT_NOTICE(Ui& ui, const std::string& text);
void PRINT_ANSWER(Ui& ui, const std::string& text);
// Writes text at (row, col) in attr, moving the cursor after it: PRINTMSG at a place.
void print_at(Ui& ui, int row, int col, const std::string& text, int attr);

enum class Shadow : bool { Off, On };
// Draws a box in attr, framed when frame or FRAMES, with a shadow when shadow is On and SHADOWON;
// leaves MSGCOLOR at attr.
void BOX(Ui& ui, int top, int left, int width, int height, int attr, bool frame,
         Shadow shadow = Shadow::On);
// Blanks a box with its shadow: rows top..top+height, columns left..left+width+2, in ERASECOLOR.
void ERASEBOX(Ui& ui, int top, int left, int width, int height);
// A prompt line: text between "<" and ">" (inclusive) in key_attr, the rest in normal_attr.
void PRINTKEYS(Ui& ui, const std::string& text, int row, int col, int normal_attr, int key_attr);
// Blanks the line, centres text in attr, waits for a key (WAITKEYUP) and blanks the line again;
// returns the key.
int message_line(Ui& ui, const std::string& text, int row, int attr);
// Waits for a key through GETINKEY and returns its code (key::extended tells an extended key).
int WAITKEY(Ui& ui);
// WAITKEY with a-z upper-cased.
int WAITKEYUP(Ui& ui);
std::string TRIM(const std::string& s);
std::string LTRIM(const std::string& s);
std::string RTRIM(const std::string& s);
// Prints the 18 lines of list at rows 4-21, column 31, in VALUECOLOR.
void SHOWLIST(Ui& ui, const std::string (&list)[18]);

// Direct screen writes and reads.
// Writes text at the cursor in one attribute, wrapping from row 25 column 80 to row 1 column 1;
// the cursor ends after the text.
void FASTPRINT(Ui& ui, const std::string& text, int attr);
// Copies min(count, buffer size) characters from (row, col) of page 0; other pages copy nothing.
void SCREENREAD(Ui& ui, int page, std::string& buffer, int row, int col, int count);
void READCELL(Ui& ui, uint8_t& ch, uint8_t& attr);
// Character 0 keeps the character; attribute 0 keeps the attribute.
void WRITECELL(Ui& ui, uint8_t ch, uint8_t attr);
// Cursor shapes by scan lines.
void cursor_shape(Ui& ui, int top, int bottom);
void cursor_show(Ui& ui, bool visible);

// Column where a text of length n starts when centred.
constexpr int centre_col(int n) { return 41 - n / 2; }

// The sounds: both silent unless SOUNDON.
void click(Ui& ui);
void error_beep(Ui& ui);

// A saved rectangle of screen cells, put back later.
struct SavedArea {
  int top = 1, left = 1, rows = 0, cols = 0;
  std::vector<Cell> cells;
};
SavedArea save_area(Ui& ui, int top, int left, int rows, int cols);
void restore_area(Ui& ui, const SavedArea& area);

}  // namespace tc
