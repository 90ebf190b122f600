// A program run in a pseudo-terminal whose screen is read through libvterm, for end-to-end tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tc::e2e {

using std::chrono::milliseconds;

// Long enough for a sanitizer build on a busy machine; tests never wait for it unless failing.
constexpr milliseconds kWait{10000};

// The full path of one of the suite's executables in the build's bin directory.
std::string program_path(const std::string& name);

struct SessionOptions {
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  // NAME=VALUE entries set on top of the test's environment (TERM, LC_ALL=C.UTF-8 already set;
  // COLUMNS, LINES, NO_COLOR and ESCDELAY removed).
  std::vector<std::string> env;
  std::string dir;  // working directory; empty keeps the test's
};

// One cell of the emulated screen.
struct CellInfo {
  std::string text;  // UTF-8; a blank for an empty cell
  int fg = -1;       // terminal colour index (ANSI order, 8-15 bright); -1 the default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

struct CursorPos {
  int row = 1;  // 1-based
  int col = 1;
};

class PtySession {
 public:
  // Starts argv[0] (a path) with its arguments in a new pseudo-terminal.
  explicit PtySession(const std::vector<std::string>& argv, const SessionOptions& options = {});
  // Kills the program if it is still running.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes as the terminal's keyboard would.
  void send(std::string_view bytes);
  // Reads the program's output until pred holds; false when timeout passed first.
  bool wait_until(const std::function<bool()>& pred, milliseconds timeout = kWait);
  // Waits until the text appears anywhere on the screen.
  bool wait_for_text(std::string_view text, milliseconds timeout = kWait);
  // Reads the program's output for the given time.
  void pump(milliseconds time);

  // Row r (1-based) as UTF-8, every column included.
  std::string row(int r) const;
  // All rows without trailing blanks, one per line, for failure messages.
  std::string screen_text() const;
  CellInfo cell(int r, int c) const;
  // The PC attribute byte (foreground + 16 x background + 128 blinking) the cell's colours show;
  // bold with a dark colour counts as bright, as on 8-colour terminals.
  int attr(int r, int c) const;
  CursorPos cursor() const;
  bool cursor_visible() const { return cursor_visible_; }
  // libvterm's shape: 1 block, 2 underline, 3 bar.
  int cursor_shape() const { return cursor_shape_; }
  int bells() const { return bells_; }
  // Every byte the program has written.
  const std::string& output() const { return output_; }

  // Changes the terminal's size; the program gets SIGWINCH.
  void resize(int rows, int cols);
  // Closes the terminal as a closed window would; the program gets SIGHUP.
  void hang_up();
  pid_t pid() const { return pid_; }
  // Waits for the program to end and gives its wait status; nullopt on timeout.
  std::optional<int> wait_exit(milliseconds timeout = kWait);
  // Processor time (user + system) the running program has used, in seconds.
  double cpu_seconds() const;

 private:
  static void on_output(const char* bytes, size_t len, void* user);
  bool read_some(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  bool eof_ = false;
  std::optional<int> status_;
  int rows_ = 25;
  int cols_ = 80;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  int bells_ = 0;
};

}  // namespace tc::e2e
