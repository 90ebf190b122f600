// The terminal back end: shows the Screen through ncursesw and turns terminal input into keys.
#pragma once

#include <memory>
#include <string>

#include "ui/console.h"

namespace tc {

// Why this process cannot run full-screen (standard input or output not a terminal, or a
// terminal without cursor addressing); empty when it can.
std::string terminal_unusable_reason();

// Opens the terminal (raw mode, no echo, keypad, colours) and installs the restoring signal
// handlers. Prints the reason and exits with status 2 when the terminal cannot be used.
std::unique_ptr<Console> open_terminal_console(bool monochrome);

}  // namespace tc
