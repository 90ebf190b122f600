// TC-MAIN: start-up, the main menu, program transfer and the quit dialog.
#pragma once

#include <functional>
#include <string>

#include "ui/ui.h"

namespace tc {

// The few program-wide variables of TC-MAIN that do not travel in HANDOVER.
struct MainState {
  bool ADDREQ = false;
  bool header_rejected = false;
  std::string shown_time;  // HH:MM last drawn by show_clock
  int CURENTRY = 1;
  int FOP = 1;
  bool data_open = false;
  bool index_open = false;

  // Closes whatever data and index files a screen holds open (set by the screen that opens them).
  std::function<void()> close_files;

  // Seams for starting other programs: the real ones exec(), tests record the request.
  std::function<bool(const std::string& exe)> program_exists;
  std::function<void(const HANDOVER&, const std::string& exe)> start_program;
};

// Thrown to end TC-MAIN with an exit status once the screen has said goodbye.
struct EndProgram {
  int status = 0;
  bool normal_termination = false;  // the quit dialog's farewell line should be repeated
};

// The whole program after the hand-over was received; ends by throwing EndProgram or by exec().
void start(Ui& ui, MainState& st);

void main_menu(Ui& ui, MainState& st);
void draw_menu_screen(Ui& ui);
void show_clock(Ui& ui, MainState& st);
// Shows the transfer box and starts the program ("TC-RPT"); returns only after the user gave up.
void transfer(Ui& ui, MainState& st, const std::string& title, const std::string& program);
// Returns when the user declines; throws EndProgram when the user confirms.
void quit_dialog(Ui& ui, MainState& st);

// The 12-hour time the clock box shows for HH:MM (e.g. "1:45 PM ").
std::string clock_text(int hour, int minute);

// The farewell line the quit dialog leaves on the screen.
constexpr const char* kTerminationText = "Tallycrafter normal termination.  ";
constexpr const char* kReminderText = "(Remember to make backups)";

}  // namespace tc
