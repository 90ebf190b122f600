// How a program of the suite leaves: starting the next program with the hand-over, or the quit
// dialog; and the seams every program's state holds for both.
#pragma once

#include <functional>
#include <string>

#include "common/handover.h"
#include "ui/ui.h"

namespace tc {

// What a program needs to hand over: the real seams look in the program directory and exec(),
// tests record the request (and throw to end the run).
struct ProgramSeams {
  std::function<bool(const std::string& exe)> program_exists;
  std::function<void(const HANDOVER&, const std::string& exe)> start_program;
  // Closes the program's open files before another program takes over; empty when it keeps none
  // open.
  std::function<void()> close_files;
};

// How one program shows a transfer: a three-row box with the text on its middle row, and the row
// of the message that asks for a missing program's disk. The programs differ in all of it.
struct TransferScreen {
  std::string text;  // "Transferring to Main Menu"
  int row = 10, col = 1, width = 1;
  int text_col = 1;
  int box_colour = 0, text_colour = 0;
  bool park_cursor = true;  // the cursor goes to 1,1 before the program starts
  int message_row = 25;
};

// The box centred at row 10 in BOXCOLOR with its text in PROMPTCOLOR, as TC-MAIN and TC-SORT
// show it.
TransferScreen centred_transfer(const SETTINGS& h, const std::string& text);

// "TC-SORT.EXE" or "TC-SORT" -> "tc-sort", the file in the program directory.
std::string program_file(const std::string& program);

// Shows the box, closes the files and starts `program` (as the user knows it: "TC-MAIN" or
// "TC-MAIN.EXE") with the hand-over. A program that is missing or will not start is treated as on
// another disk: "Please insert the disk with <program> program"; Esc gives up (false), another
// key runs before_retry and tries again. True only when start_program returned, which the real
// one never does.
bool start_next_program(Ui& ui, ProgramSeams& seams, const TransferScreen& screen,
                        const std::string& program, const std::function<void()>& before_retry = {});

// "Are you sure you want to Quit (Y/N)? " with Y offered: Y, y and Enter confirm, and 1 too when
// one_is_yes (TC-MAIN's menu keys). False when the user declines; when confirmed the files are
// closed and the farewell is on the screen, and the caller ends the program.
bool quit_confirmed(Ui& ui, ProgramSeams& seams, bool one_is_yes);

}  // namespace tc
