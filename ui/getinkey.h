// Key input: GETINKEY with its queue, control-key translation, paste keys, macros and hot keys.
#pragma once

#include <string>

#include "ui/ui.h"

namespace tc {

// Non-blocking. mode < 0 asks for a look-ahead (the key stays queued). Returns a key code or 0.
int GETINKEY(Ui& ui, int mode = 0);
// Replaces a macro text in key-name notation by its keystroke bytes.
std::string convert_macro(const std::string& text, const std::string& ctrlprefix);
// The key-name notation of one key code, as recording writes it.
std::string key_name(int code);
// The key code one bracketed name stands for, or -1 ("ENTER", "ALT-A", "F1", "13", ...).
int key_for_name(const std::string& name, const std::string& ctrlprefix);

}  // namespace tc
