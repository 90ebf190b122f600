#include "screens/error_trap.h"

#include "common/handover.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

TrapMessage trap_message(int error_number, int op) {
  const int n = error_number;
  if (n == ERR_DISK_FULL) return {"Sorry, the Data Disk is full, can't save", true, false};
  if (n == ERR_DEVICE_IO || n == ERR_DISK_NOT_READY || n == ERR_MEDIA)
    return {" Disk I/O error has occurred", false, true};
  // A printer sink that fails (its command or its file) is reported, never passed over.
  if (n == ERR_DEVICE_FAULT || n == ERR_DEVICE_UNAVAILABLE)
    return {"Printer not ready", true, false};
  return {
      "Program error has occurred. Error " + std::to_string(n) + " at line " + std::to_string(op),
      true, false};
}

void show_trap(Ui& ui, const ShowMessage& show, const TcError& e, int op) {
  const TrapMessage m = trap_message(e.number(), op);
  if (m.clear_screen) CLEARSCREEN(ui);
  if (m.beep) error_beep(ui);
  show(ui, m.text + ui.ho.MSGSUFFIX);
}

bool run_trapped(Ui& ui, const ShowMessage& show, int op, bool may_retry,
                 const std::function<void()>& fn) {
  for (;;) {
    try {
      fn();
      return true;
    } catch (const TcError& e) {
      // A full disk cannot be corrected by pressing a key: it ends at the menu like anywhere.
      if (may_retry && e.number() != ERR_DISK_FULL) {
        if (show(ui, " Disk not ready or write protected, correct" + ui.ho.MSGSUFFIX) == key::ESC)
          return false;
        continue;
      }
      show_trap(ui, show, e, op);
      return false;
    }
  }
}

}  // namespace tc
