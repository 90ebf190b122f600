// Starting the next program and the quit dialog, shared by every program of the suite.
#include "ui/program-flow.h"

#include "common/errors.h"
#include "common/letters.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/program-start.h"

namespace tc {

TransferScreen centred_transfer(const SETTINGS& h, const std::string& text) {
  const int len = static_cast<int>(text.size());
  // Centres on column 38. For the 25-character "Transferring to Main Menu": col 38 - 12 = 26,
  // width 27, text at column 28.
  const int col = 38 - len / 2;
  return {.text = text,
          .row = 10,
          .col = col,
          .width = len + 2,
          .text_col = col + 2,
          .box_colour = h.BOXCOLOR,
          .text_colour = h.PROMPTCOLOR};
}

std::string program_file(const std::string& program) {
  std::string exe = program;
  // Cuts at the last dot, so "A.B.EXE" becomes "a.b"; a name without a dot is only lowercased.
  const size_t dot = exe.rfind('.');
  if (dot != std::string::npos) exe.resize(dot);
  for (char& c : exe) c = ascii_lower(c);
  return exe;
}

bool start_next_program(Ui& ui, ProgramSeams& seams, const TransferScreen& screen,
                        const std::string& program, const std::function<void()>& before_retry) {
  HANDOVER& h = ui.ho;
  const std::string exe = program_file(program);
  // Repeats until the program starts (true) or the user presses Esc (false). The box is redrawn on
  // every try.
  for (;;) {
    CLEARSCREEN(ui);
    BOX(ui, screen.row, screen.col, screen.width, 3, screen.box_colour, h.BOXFRAME);
    cursor_show(ui, false);
    print_at(ui, screen.row + 1, screen.text_col, screen.text, screen.text_colour);
    if (screen.park_cursor) SETCURSOR(ui, 1, 1);
    ui.con.present();
    if (seams.program_exists(exe)) {
      // Files are closed only once the program is found, so a missing disk leaves them open for
      // the retry.
      if (seams.close_files) seams.close_files();
      // The terminal is given back before the start, because the real start_program does not
      // return.
      ui.con.restore();
      try {
        seams.start_program(h, exe);
        return true;
      } catch (const TcError&) {
        // It vanished or would not start: the same as a missing disk.
      }
    }
    CLEARSCREEN(ui);
    error_beep(ui);
    const int k = message_line(ui, "Please insert the disk with " + program + " program" +
                                       h.MSGSUFFIX, screen.message_row, h.VALUECOLOR);
    if (k == key::ESC) return false;
    // Any key other than Esc runs before_retry before the next look for the program.
    if (before_retry) before_retry();
  }
}

bool quit_confirmed(Ui& ui, ProgramSeams& seams, bool one_is_yes) {
  const SETTINGS& h = ui.settings;
  CLEARSCREEN(ui);
  BOX(ui, 5, 19, 42, 3, h.BOXCOLOR, h.BOXFRAME);
  cursor_show(ui, false);
  print_at(ui, 6, 21, "Are you sure you want to Quit (Y/N)? ", h.PROMPTCOLOR);
  PRINT_ANSWER(ui, "Y");
  SETCURSOR(ui, 6, 58);
  cursor_show(ui, true);
  const int k = WAITKEY(ui);
  // Enter counts as yes, because Y is the offered answer. '1' confirms only when one_is_yes.
  const bool yes = k == key::ENTER || k == 'Y' || k == 'y' || (one_is_yes && k == '1');
  if (!yes) return false;
  // Files close and the farewell appears only on a yes. A no leaves the dialog on the screen for
  // the caller.
  if (seams.close_files) seams.close_files();
  show_farewell(ui);
  return true;
}

}  // namespace tc
