// TC-MAIN's error trap.
#include "main/errtrap.h"

#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

Resume missing_program(Ui& ui, const std::string& program) {
  CLEARSCREEN(ui);
  error_beep(ui);
  message_line(ui, "Please insert the disk with " + program + " program" + ui.ho.MSGSUFFIX, 25,
               ui.ho.VALUECOLOR);
  if (ui.K == key::ESC) {
    ui.ho.DBOPEN = false;
    return Resume::MainMenu;
  }
  return Resume::Retry;
}

Resume generic_error(Ui& ui, const TcError& e, int place) {
  for (int c = 1; c <= 79; ++c)
    ui.scr().put({24, c}, static_cast<uint8_t>(ui.ho.LINECHAR), static_cast<uint8_t>(ui.ho.LABELCOLOR));
  message_line(ui,
               " Error " + std::to_string(e.number()) + " has occurred in line " +
                   std::to_string(place) + ui.ho.MSGSUFFIX,
               25, ui.ho.NOTICECOLOR);
  if (ui.K == key::ESC) {
    SETCURSOR(ui, 25, 1);
    return Resume::EndProgram;
  }
  return Resume::MainMenu;
}

}  // namespace tc
