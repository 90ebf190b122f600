// Key input: GETINKEY with its queue, control-key translation, paste keys, macros and hot keys.
#pragma once

#include <string>

#include "ui/ui.h"

namespace tc {

// Non-blocking. mode < 0 asks for a look-ahead (the key stays queued; the screen-dump and shell
// keys act only on the read that takes them). Returns a key code, 1 after a screen dump, or 0.
int GETINKEY(Ui& ui, int mode = 0);
// A notice that needs no answer: text centred on row 24 as a message line shows it, until a key
// is typed (the key is kept for the next read) or two seconds have passed; then the row and the
// cursor are put back, so that the screen below goes on undisturbed.
void brief_notice(Ui& ui, const std::string& text);
// A macro text in key-name notation as keystroke bytes ("<NUL>" gives one 0 byte, for printers).
std::string convert_macro(const std::string& text, const std::string& ctrlprefix);
// The key-name notation of one key code, as recording writes it.
std::string key_name(int code);
// The key code one bracketed name stands for, or -1 ("ENTER", "ALT-A", "F1", "13", ...).
int key_for_name(const std::string& name, const std::string& ctrlprefix);

}  // namespace tc
