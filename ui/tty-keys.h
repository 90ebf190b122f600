// tty-keys: turns the bytes a terminal sends into PC keystrokes (character, scan code); no I/O.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"

namespace tc {

// One entry of the escape-sequence table: the bytes a terminal sends and the key code they mean
// (0: a key the PC keyboard gave no code for, swallowed).
struct KeySequence {
  std::string bytes;
  int code;
};

// The built-in table: xterm, VT220, rxvt, Linux console and SS3 forms with their modifiers.
const std::vector<KeySequence>& builtin_key_sequences();

// The keystroke of a key code: ch 0 and the scan code for 256 and above, else the character.
RawKey raw_key_for_code(int code);

// Terminal bytes in, keystrokes out, with no I/O of its own. Times are milliseconds on any
// steadily increasing clock; an Esc is told from Alt and from a sequence by the delay.
class TtyKeys {
 public:
  // Long enough for the two bytes of an Alt key to cross a network link apart, short enough for
  // Esc alone to answer at once to the eye.
  static constexpr int kDefaultEscapeDelayMs = 100;

  explicit TtyKeys(int escape_delay_ms = kDefaultEscapeDelayMs);

  // Adds or replaces one sequence (the running terminal's own strings); code 0 swallows it.
  void add_sequence(const std::string& bytes, int code);

  // Decodes the bytes received at now_ms. A sequence left incomplete earlier is first settled
  // when its delay has passed, so late bytes never join it.
  void feed(std::string_view bytes, int64_t now_ms);
  // Takes the next key, settling an incomplete sequence whose delay has passed; false if none.
  bool next(RawKey& key, int64_t now_ms);
  // True when next() would return a key at now_ms.
  bool ready(int64_t now_ms);
  // Milliseconds until an incomplete sequence is settled; -1 when nothing is waiting.
  int ms_until_settled(int64_t now_ms) const;
  // Forgets every byte and key received so far.
  void clear();

  int escape_delay_ms() const { return delay_ms_; }

 private:
  // The outcome of looking at the front of the buffer.
  struct Step {
    size_t used = 0;  // bytes consumed; 0 with need_more
    int code = -1;    // -1 nothing to deliver
    bool need_more = false;
  };

  Step step(std::string_view b, bool settle) const;
  Step escape_step(std::string_view b, bool settle) const;
  Step csi_step(std::string_view b, size_t start) const;
  Step ss3_step(std::string_view b, size_t start) const;
  // The table's code for a whole sequence: -1 a key without a code, -2 not in the table.
  int lookup(std::string_view seq) const;
  void decode(bool settle);
  void settle_if_due(int64_t now_ms);

  int delay_ms_;
  std::map<std::string, int, std::less<>> table_;
  std::string buf_;
  int64_t since_ms_ = 0;  // arrival of the incomplete sequence at the front of buf_
  std::deque<int> out_;
};

// The escape delay from the ESCDELAY environment variable (milliseconds), else the default.
int escape_delay_from_env();

}  // namespace tc
