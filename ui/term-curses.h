// The terminal back end: shows the Screen through ncursesw and turns terminal input into keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/console.h"

namespace tc {

// Why this process cannot run full-screen (standard input or output not a terminal, or a
// terminal without cursor addressing); empty when it can.
std::string terminal_unusable_reason();

// Opens the terminal (raw mode, no echo, colours) and installs the restoring signal
// handlers. Prints the reason and exits with status 2 when the terminal cannot be used.
std::unique_ptr<Console> open_terminal_console(bool monochrome);

// How one attribute byte is shown on a terminal with 16 colours, 8 colours or none (0).
struct TermStyle {
  int fg = -1;  // terminal colour number (ANSI order, 8-15 bright); -1 the terminal's default
  int bg = -1;  // 0-7, or -1
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool blank = false;  // foreground and background alike: the character is not shown
};
TermStyle term_style(uint8_t attr, int colours);

// The terminal colour number of a PC colour (0-15: black, blue, green, cyan, red, ...).
int terminal_colour(int pc_colour);

// True when the cursor's scan lines make a block rather than an underline.
bool cursor_is_block(int top, int bottom);

}  // namespace tc
