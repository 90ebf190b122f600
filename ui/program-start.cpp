// The start every program of the suite shares, and the screen layer bound to the received record.
#include "ui/program-start.h"

#include <cstdio>
#include <string>

#include "common/handover_io.h"
#include "ui/allsubs.h"
#include "ui/term-curses.h"

namespace tc {

// Each member is initialised from the matching field of the hand-over record, and settings from
// the whole record.
Ui::Ui(HANDOVER& h, Console& c, FileSystem& f)
    : ho(h),
      settings(h),
      MACROTEXT(h.MACROTEXT),
      MACROKEY(h.MACROKEY),
      MACROCOUNT(h.MACROCOUNT),
      DATAPATH(h.DATAPATH),
      NPAGES(h.FT.NPAGES),
      KEYCODE(h.KEYCODE),
      con(c),
      fs(f) {}

std::optional<int> begin_program(const char* name, HANDOVER& ho, std::unique_ptr<Console>& con) {
  std::string why;
  switch (receive_handover(ho, &why)) {
    case Received::None:
      return 0;
    case Received::Malformed:
      std::fprintf(stderr, "%s: hand-over refused: %s\n", name, why.c_str());
      return 0;
    case Received::Ok:
      break;
  }
  // A record received with STARTMARK false ends the program with status 0 before the terminal is
  // touched.
  if (!ho.STARTMARK) return 0;
  if (std::string reason = terminal_unusable_reason(); !reason.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, reason.c_str());
    return 2;
  }
  // Only this path leaves con set, and it returns nullopt so run_program goes on.
  con = open_terminal_console(ho.MONOCHROME);
  return std::nullopt;
}

void show_farewell(Ui& ui) {
  const SETTINGS& h = ui.settings;
  // The low 4 bits are the foreground and 3 bits of background are shifted up by 4. For example,
  // EXITFG 14 and EXITBG 1 give 14 + 16 = 30.
  const int exit_attr = (h.EXITFG & 0x0F) + 16 * (h.EXITBG & 0x07);
  ui.scr().fill(' ', static_cast<uint8_t>(exit_attr));
  cursor_show(ui, false);
  print_at(ui, 12, 1, kTerminationText, exit_attr);
  // The reminder starts right after the 34-character termination text, at column 35, in its own
  // colour.
  print_at(ui, 12, 1 + static_cast<int>(std::string(kTerminationText).size()), kReminderText,
           h.REMINDERCOLOR);
  ui.con.present();
}

}  // namespace tc
