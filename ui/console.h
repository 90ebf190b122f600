// The seam between the suite and the machine: keyboard, display, sound, clock and the shell.
#pragma once

#include <cstdint>
#include <string>

#include "common/datetime.h"
#include "ui/screen.h"

namespace tc {

// One keystroke as the keyboard gave it: an ordinary character, or character 0 and a scan code.
struct RawKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
};

// How long a wait for a key sleeps between looks when nothing but a key can end it. Keys, a
// resize and a hang-up wake the wait early, so this only bounds the idle wake-ups.
inline constexpr int kKeyWaitMs = 1000;

// Thrown by wait_input when the user, shown that the terminal is too small for the screen, asked to
// end rather than enlarge it. Only a wait throws it, so no file is being written; the program's
// main ends at once with the terminal restored.
struct QuitRequested {};

class Console {
 public:
  virtual ~Console() = default;
  Screen& screen() { return screen_; }

  // KEYREAD: takes one waiting keystroke; false when none is waiting. Never blocks.
  virtual bool read_key(RawKey& key) = 0;
  // Shows the screen, then blocks until a key may be waiting or max_ms have passed. May throw
  // QuitRequested.
  virtual void wait_input(int max_ms) = 0;
  // Sends the changed cells to the display now.
  virtual void present() = 0;
  // A tone of the given frequency for a number of clock ticks (1/18.2 s).
  virtual void tone(int hz, double ticks) = 0;
  virtual void bell() = 0;
  // Leaves full-screen mode, runs the user's shell in dir, and restores the screen.
  virtual void run_shell(const std::string& dir) = 0;
  // Restores the terminal as it was found; the screen may be used again afterwards.
  virtual void restore() = 0;
  virtual Clock& clock() = 0;

 protected:
  Screen screen_;
};

}  // namespace tc
