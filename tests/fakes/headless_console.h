// A console for tests: keys come from a script, the clock is fixed and moves only while waiting.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/console.h"

namespace tc {

class FakeClock : public Clock {
 public:
  DateTime now() override { return t; }
  // Moves the time on by ms milliseconds, carrying into the date.
  void advance_ms(int ms);
  DateTime t{2026, 12, 12, 9, 5, 0, 0};
};

// Thrown when a screen waits for a key long after the script has run out.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class HeadlessConsole : public Console {
 public:
  struct Tone {
    int hz;
    double ticks;
  };

  bool read_key(RawKey& key) override;
  void wait_input(int max_ms) override;
  void present() override { ++presents; }
  void tone(int hz, double ticks) override { tones.push_back({hz, ticks}); }
  void bell() override { ++bells; }
  void run_shell(const std::string& dir) override { shell_dirs.push_back(dir); }
  void restore() override { ++restores; }
  Clock& clock() override { return clk; }

  // Queues ordinary characters (code page 437 bytes).
  void type(const std::string& text);
  // Queues one key code: 1-254 ordinary, 256 + scan code extended.
  void press(int code);
  // The keys queued after this arrive only once the program waits for a key: a screen that
  // looks at the keyboard without waiting (a progress box) does not see them.
  void pause();

  // Row r as UTF-8 text.
  std::string row(int r) const { return screen_.row_utf8(r); }
  // n cells of row r from column c, as UTF-8 text.
  std::string text(int r, int c, int n) const;

  FakeClock clk;
  std::deque<RawKey> keys;
  std::vector<Tone> tones;
  std::vector<std::string> shell_dirs;
  int bells = 0;
  int presents = 0;
  int restores = 0;
  int idle_waits = 0;
  int idle_limit = 600;  // about a minute of fake time with nothing to read
};

}  // namespace tc
