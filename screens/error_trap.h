// The error trap the companion programs share with the label program: the same cases, the same
// texts, and the same way of asking for a disk to be corrected and trying again. Each program
// shows the message its own way and finds its own way back to its menu.
#pragma once

#include <functional>
#include <string>

#include "common/errors.h"
#include "ui/ui.h"

namespace tc {

// What the trap says about an error number met at operation op (the number the program error
// names), without MSGSUFFIX; whether it beeps first, or clears the screen first.
struct TrapMessage {
  std::string text;
  bool beep = false;
  bool clear_screen = false;
};
TrapMessage trap_message(int error_number, int op);

// How a program puts a message on row 25 and waits for a key, which it returns.
using ShowMessage = std::function<int(Ui& ui, const std::string& text)>;

// The trap's reaction to e at op: its message, with MSGSUFFIX, shown by show.
void show_trap(Ui& ui, const ShowMessage& show, const TcError& e, int op);

// Runs fn. A TcError where may_retry (a full disk aside) asks for the disk to be corrected and
// runs fn again, until Esc; any other is shown by the trap. True when fn got through; false
// when the caller goes back to its menu.
bool run_trapped(Ui& ui, const ShowMessage& show, int op, bool may_retry,
                 const std::function<void()>& fn);

}  // namespace tc
