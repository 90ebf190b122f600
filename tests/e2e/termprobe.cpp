// tc-termprobe: a test-only program that draws known cells and shows the keys the terminal gives.
//   tc-termprobe [--mono] [--shell DIR] [--crash]
// "q" ends it; "!" runs the shell in DIR (--shell) or raises SIGSEGV (--crash); Ctrl-G rings the
// bell; Ins switches the cursor between underline and block; Esc or Ctrl-C at the size message
// ends it as the suite's programs end.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <string>

#include "ui/keys.h"
#include "ui/term-curses.h"

namespace {

void text(tc::Screen& s, int row, int col, const std::string& t, uint8_t attr) {
  for (size_t i = 0; i < t.size(); ++i)
    s.put(tc::Pos{row, col + static_cast<int>(i)}, static_cast<uint8_t>(t[i]), attr);
}

void draw_fixed(tc::Screen& s) {
  s.fill(' ', 0x07);
  for (int c = 1; c <= tc::Screen::kCols; ++c) s.put(tc::Pos{1, c}, ' ', 0x1F);
  text(s, 1, 2, "Tallycrafter terminal probe", 0x1F);
  // Box drawing, shades, the glyphs of control codes, accented letters, 0 and 255.
  const uint8_t glyphs[] = {201, 205, 187, 186, 200, 188, 218, 196, 191, 176, 177,
                            178, 219, 1,   3,   127, 130, 225, 0,   255, 'x'};
  for (size_t i = 0; i < sizeof glyphs; ++i)
    s.put(tc::Pos{2, 1 + static_cast<int>(i)}, glyphs[i], 0x07);
  // Yellow on blue, white on red, black on grey, blinking light red, dark grey, invisible.
  const uint8_t attrs[] = {0x1E, 0x4F, 0x70, 0x8C, 0x08, 0x77};
  for (size_t i = 0; i < sizeof attrs; ++i)
    s.put(tc::Pos{3, 1 + static_cast<int>(i)}, 'A' + i, attrs[i]);
  text(s, 5, 1, "PID " + std::to_string(getpid()), 0x07);
  s.put(tc::Pos{25, 80}, '#', 0x2F);
  s.cursor = tc::Pos{20, 10};
}

void draw_keys(tc::Screen& s, int last, int count, const std::deque<int>& history) {
  std::string h;
  for (int k : history) h += std::to_string(k) + " ";
  // The counter comes last in the output, so a reader that sees it has the rows above it too.
  text(s, 9, 1, ("History: " + h) + std::string(70 - h.size(), ' '), 0x07);
  text(s, 10, 1, ("Key: " + std::to_string(last)) + std::string(20, ' '), 0x07);
  text(s, 11, 1, ("Count: " + std::to_string(count)) + std::string(20, ' '), 0x07);
}

}  // namespace

int main(int argc, char** argv) {
  bool mono = false, crash = false;
  std::string shell_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mono") == 0) mono = true;
    if (std::strcmp(argv[i], "--crash") == 0) crash = true;
    if (std::strcmp(argv[i], "--shell") == 0 && i + 1 < argc) shell_dir = argv[++i];
  }
  auto con = tc::open_terminal_console(mono);
  tc::Screen& s = con->screen();
  draw_fixed(s);
  int last = 0, count = 0;
  std::deque<int> history;
  draw_keys(s, last, count, history);
  for (;;) {
    try {
      con->wait_input(tc::kKeyWaitMs);
    } catch (const tc::QuitRequested&) {
      con->restore();
      return 0;
    }
    tc::RawKey k;
    while (con->read_key(k)) {
      last = k.ch != 0 ? k.ch : tc::key::EXT + k.scan;
      ++count;
      history.push_back(last);
      if (history.size() > 8) history.pop_front();
      draw_keys(s, last, count, history);
      if (last == 'q') {
        con->restore();
        return 0;
      }
      if (last == '!' && crash) std::raise(SIGSEGV);
      if (last == '!' && !shell_dir.empty()) con->run_shell(shell_dir);
      if (last == 7) con->bell();
      if (last == tc::key::INS) {
        bool block = s.cursor_top == 4;
        s.cursor_top = block ? 6 : 4;
        s.cursor_bottom = block ? 7 : 9;
      }
    }
  }
}
