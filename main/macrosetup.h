// Macro key setup: the screen that shows, edits and saves the nine macro keys (the .KEY file).
#pragma once

#include <string>

#include "common/handover.h"
#include "ui/ui.h"

namespace tc {

struct MainState;

constexpr const char* OP_WRITE_MACROS = "write macro file";

// The Macro Key Setup screen (Maintenance row 3, and the record screen's macro set-up key).
// Leaving with Enter or F10 on the prompt, or Esc while a slot is edited, saves the macro file;
// Esc on the prompt leaves without saving. A failing save goes to the error trap. The caller
// redraws its own screen afterwards.
void macro_key_setup(Ui& ui, MainState& st);

// The bytes of the macro file for the nine texts: each raw, ended by CR LF.
std::string format_macro_keys(const HANDOVER& h);

// Writes the macro file KEYFILE of the current database; TcError with OP_WRITE_MACROS.
void save_macro_keys(Ui& ui);

}  // namespace tc
