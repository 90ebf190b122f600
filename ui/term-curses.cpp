// The terminal back end: ncursesw for output, tty-keys for input, and the terminal's restoration.
#include "ui/term-curses.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ui/cp437.h"
#include "ui/keys.h"
#include "ui/system-clock.h"
#include "ui/tty-keys.h"

namespace tc {

TermStyle term_style(uint8_t attr, int colours) {
  TermStyle s;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  s.blink = (attr & 0x80) != 0;
  if (colours <= 0) {
    // Monochrome: a light background is reverse video, a bright foreground bold.
    s.reverse = bg != 0;
    if (fg == bg) {
      s.blank = true;
      return s;
    }
    s.bold = (fg & 8) != 0;
    return s;
  }
  s.bg = terminal_colour(bg);
  if (colours >= 16) {
    s.fg = terminal_colour(fg);
  } else {
    s.fg = terminal_colour(fg & 7);
    s.bold = (fg & 8) != 0;
  }
  return s;
}

int terminal_colour(int pc_colour) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc_colour & 7] + (pc_colour & 8);
}

bool cursor_is_block(int top, int bottom) { return bottom - top >= 3; }

namespace {

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kRows = Screen::kRows;
constexpr int kCols = Screen::kCols;
constexpr uint8_t kCtrlC = 3;

// What the signal handlers need, prepared beforehand: a handler may only write bytes and set
// the terminal modes. This is the one process-wide state of the back end, because signal
// handlers can reach nothing else.
struct SignalState {
  termios saved{};
  volatile sig_atomic_t active = 0;  // the terminal is in our mode
  volatile sig_atomic_t resized = 0;
  int wake_fd = -1;  // write end of the self-pipe that wakes the input wait
  char reset[512] = {};
  size_t reset_len = 0;
  bool exit_hook = false;  // restore_at_exit is registered
};
SignalState g_sig;

void restore_from_signal() {
  if (!g_sig.active) return;
  g_sig.active = 0;
  ssize_t ignored = write(STDOUT_FILENO, g_sig.reset, g_sig.reset_len);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_sig.saved);
}

// Installed with SA_RESETHAND | SA_NODEFER: raising again ends the process by the signal.
void on_fatal_signal(int sig) {
  restore_from_signal();
  raise(sig);
}

void on_resize_signal(int) {
  int saved_errno = errno;
  g_sig.resized = 1;
  if (g_sig.wake_fd >= 0) {
    ssize_t ignored = write(g_sig.wake_fd, "w", 1);
    (void)ignored;
  }
  errno = saved_errno;
}

void restore_at_exit() { restore_from_signal(); }

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A terminfo string capability, empty when the terminal has none.
std::string capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// A parameterised capability with its arguments filled in; empty when there is none.
std::string capability(const char* name, int a, int b = 0) {
  std::string cap = capability(name);
  if (cap.empty()) return {};
  char* s = tiparm(cap.c_str(), a, b);
  return s ? s : std::string();
}

// Sends a control string at once; putp() writes through stdio, not through ncurses' buffer.
void emit(const std::string& s) {
  putp(s.c_str());
  std::fflush(stdout);
}

// The terminal's own strings for the keys, where they differ from the usual ones.
struct TerminfoKey {
  const char* cap;
  int code;
};
constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", key::UP},         {"kcud1", key::DOWN},      {"kcub1", key::LEFT},
    {"kcuf1", key::RIGHT},      {"khome", key::HOME},      {"kend", key::END},
    {"kpp", key::PGUP},         {"knp", key::PGDN},        {"kich1", key::INS},
    {"kdch1", key::DEL},        {"kcbt", key::SHIFT_TAB},  {"kf1", key::fkey(1)},
    {"kf2", key::fkey(2)},      {"kf3", key::fkey(3)},     {"kf4", key::fkey(4)},
    {"kf5", key::fkey(5)},      {"kf6", key::fkey(6)},     {"kf7", key::fkey(7)},
    {"kf8", key::fkey(8)},      {"kf9", key::fkey(9)},     {"kf10", key::F10},
    {"kf11", key::F11},         {"kf12", key::F12},        {"kLFT5", key::CTRL_LEFT},
    {"kRIT5", key::CTRL_RIGHT}, {"kHOM5", key::CTRL_HOME}, {"kEND5", key::CTRL_END},
    {"kPRV5", key::CTRL_PGUP},  {"kNXT5", key::CTRL_PGDN},
};

class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(bool monochrome);
  ~TerminalConsole() override;

  bool read_key(RawKey& key) override;
  void wait_input(int max_ms) override;
  void present() override;
  void tone(int, double) override {}
  void bell() override;
  void run_shell(const std::string& dir) override;
  void restore() override;
  Clock& clock() override { return clock_; }

 private:
  void install_signal_handlers();
  void set_up_colours(bool monochrome);
  void add_terminfo_keys();
  void enter();
  void check_size();
  void build_reset();
  void read_input();
  void drop_keys(int64_t now);
  void show_size_message();
  void draw_cell(int index, Cell cell);
  void show_cursor();
  [[noreturn]] void hang_up();

  SystemClock clock_;
  TtyKeys keys_;
  SCREEN* term_ = nullptr;
  termios saved_{};
  termios raw_{};
  int wake_read_ = -1;
  int colours_ = 0;  // 16, 8, or 0 for monochrome
  bool active_ = false;
  bool too_small_ = false;
  bool quit_asked_ = false;  // Esc or Ctrl-C came while the terminal was too small
  bool asked_for_size_ = false;
  bool message_shown_ = false;
  int rows_ = kRows;
  int cols_ = kCols;
  std::array<Cell, kRows * kCols> shown_{};
  bool shown_valid_ = false;
  int shown_visible_ = -1;
  int shown_shape_ = -1;        // 0 underline, 1 block, -1 not known
  bool shape_changed_ = false;  // the terminal's cursor shape is ours, to be reset
  std::string shape_[2];        // the terminal's strings for underline and block; empty: none
  std::string shape_reset_;
  struct sigaction old_actions_[NSIG] = {};
};

TerminalConsole::TerminalConsole(bool monochrome) : keys_(escape_delay_from_env()) {
  // Code page 437 glyphs need a UTF-8 locale for the wide-character output.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  tcgetattr(STDIN_FILENO, &saved_);
  g_sig.saved = saved_;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_ = fds[0];
    g_sig.wake_fd = fds[1];
  }
  // Ours first, so that ncurses installs none of its own for these signals.
  install_signal_handlers();
  if (!g_sig.exit_hook) g_sig.exit_hook = std::atexit(restore_at_exit) == 0;

  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    std::fprintf(stderr, "%s: cannot open the terminal\n", program_invocation_short_name);
    std::exit(2);
  }
  // Raw input on top of ncurses' own output settings: every key reaches us as bytes.
  tcgetattr(STDIN_FILENO, &raw_);
  raw_.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK);
  raw_.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_);
  def_prog_mode();

  set_up_colours(monochrome);
  add_terminfo_keys();
  shape_[0] = capability("Ss", 3);  // blinking underline
  shape_[1] = capability("Ss", 1);  // blinking block
  if (!shape_[0].empty()) shape_reset_ = capability("Se");
  active_ = true;
  g_sig.active = 1;
  check_size();
}

TerminalConsole::~TerminalConsole() {
  restore();
  delscreen(term_);
  for (int sig : kFatalSignals) sigaction(sig, &old_actions_[sig], nullptr);
  for (int sig : kCrashSignals) sigaction(sig, &old_actions_[sig], nullptr);
  sigaction(SIGWINCH, &old_actions_[SIGWINCH], nullptr);
  if (wake_read_ >= 0) close(wake_read_);
  if (g_sig.wake_fd >= 0) close(g_sig.wake_fd);
  g_sig.wake_fd = -1;
}

void TerminalConsole::install_signal_handlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kFatalSignals) {
    // A signal ignored by whoever started us (nohup) stays ignored.
    sigaction(sig, nullptr, &old_actions_[sig]);
    if (old_actions_[sig].sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
  }
  for (int sig : kCrashSignals) sigaction(sig, &sa, &old_actions_[sig]);
  struct sigaction winch {};
  sigemptyset(&winch.sa_mask);
  winch.sa_handler = on_resize_signal;
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &old_actions_[SIGWINCH]);
}

void TerminalConsole::set_up_colours(bool monochrome) {
  const char* no_color = std::getenv("NO_COLOR");
  if (monochrome || (no_color && *no_color) || !has_colors()) return;
  start_color();
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    colours_ = 16;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg) init_pair(static_cast<short>(1 + fg + 16 * bg), fg, bg);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    // Pair 0 cannot be set, so it is white on black and black on black takes slot 7.
    colours_ = 8;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        int pair = fg + 8 * bg;
        if (pair == 7) continue;
        init_pair(static_cast<short>(pair == 0 ? 7 : pair), fg, bg);
      }
  }
}

void TerminalConsole::add_terminfo_keys() {
  for (const TerminfoKey& k : kTerminfoKeys) {
    std::string s = capability(k.cap);
    if (s.size() >= 3 && s[0] == '\x1b' && (s[1] == '[' || s[1] == 'O'))
      keys_.add_sequence(s, k.code);
  }
}

// Back into full-screen mode after restore() or the shell: raw input and a full redraw.
void TerminalConsole::enter() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_);
  reset_prog_mode();
  clearok(curscr, TRUE);
  shown_valid_ = false;
  shown_visible_ = -1;
  shown_shape_ = -1;
  message_shown_ = false;
  active_ = true;
  g_sig.active = 1;
  check_size();
}

void TerminalConsole::check_size() {
  g_sig.resized = 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
  } else {
    rows_ = LINES;
    cols_ = COLS;
  }
  if (rows_ != LINES || cols_ != COLS) resizeterm(rows_, cols_);
  bool was_small = too_small_;
  too_small_ = rows_ < kRows || cols_ < kCols;
  if (was_small && !too_small_) {
    // What was typed at the size message was typed blind: none of it reaches the screen now shown.
    read_input();
    keys_.clear();
    quit_asked_ = false;
  }
  clearok(curscr, TRUE);
  shown_valid_ = false;
  message_shown_ = false;
  build_reset();
  if (too_small_ && !asked_for_size_) {
    // xterm and its kin resize themselves on request; a side already long enough stays as it is.
    asked_for_size_ = true;
    emit("\x1b[8;" + std::to_string(std::max(rows_, kRows)) + ";" +
         std::to_string(std::max(cols_, kCols)) + "t");
  }
}

// The bytes a signal handler writes to leave the terminal usable, in endwin's order.
void TerminalConsole::build_reset() {
  std::string r = shape_reset_ + capability("sgr0") + capability("cnorm");
  r += capability("cup", rows_ - 1, 0);
  r += capability("rmcup");
  size_t n = std::min(r.size(), sizeof(g_sig.reset));
  g_sig.active = 0;  // the handler must not see a half-written string
  std::memcpy(g_sig.reset, r.data(), n);
  g_sig.reset_len = n;
  g_sig.active = active_ ? 1 : 0;
}

void TerminalConsole::read_input() {
  char buf[512];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      keys_.feed(std::string_view(buf, static_cast<size_t>(n)), monotonic_ms());
      if (static_cast<size_t>(n) < sizeof buf) return;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// While the terminal is too small nobody can see what a key would do, so keys are dropped; Esc
// and Ctrl-C, the keys a user tries to get out with, ask to end.
void TerminalConsole::drop_keys(int64_t now) {
  RawKey k;
  while (keys_.next(k, now))
    if (k.scan == 0 && (k.ch == key::ESC || k.ch == kCtrlC)) quit_asked_ = true;
}

bool TerminalConsole::read_key(RawKey& key) {
  if (g_sig.resized) check_size();
  int64_t now = monotonic_ms();
  if (!keys_.ready(now)) read_input();
  if (too_small_) {
    drop_keys(monotonic_ms());
    return false;
  }
  return keys_.next(key, monotonic_ms());
}

void TerminalConsole::wait_input(int max_ms) {
  present();
  int64_t now = monotonic_ms();
  if (too_small_) {
    drop_keys(now);
    if (quit_asked_) throw QuitRequested{};
  } else if (keys_.ready(now)) {
    return;
  }
  int timeout = std::max(max_ms, 0);
  int settle = keys_.ms_until_settled(now);
  if (settle >= 0) timeout = std::min(timeout, settle);
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  int n = poll(fds, wake_read_ >= 0 ? 2 : 1, timeout);
  if (n > 0) {
    if (wake_read_ >= 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (read(wake_read_, drain, sizeof drain) > 0) {
      }
      check_size();
      present();
    }
    if (fds[0].revents & POLLIN) read_input();
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hang_up();
  }
  if (too_small_) {
    // An Esc waits out its delay here, so that Esc alone is told from an Alt key.
    drop_keys(monotonic_ms());
    if (quit_asked_) throw QuitRequested{};
  }
}

// The terminal has gone: nobody can see or type any more, so end as a hang-up would.
void TerminalConsole::hang_up() {
  restore();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

void TerminalConsole::show_size_message() {
  if (message_shown_) return;
  std::string msg = "Terminal is " + std::to_string(cols_) + "x" + std::to_string(rows_) +
                    "; Tallycrafter needs 80x25";
  std::string how = "Enlarge the window to go on, or press Esc to end Tallycrafter";
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, msg.c_str(), std::min(static_cast<int>(msg.size()), cols_));
  if (rows_ > 1)
    mvwaddnstr(stdscr, 1, 0, how.c_str(), std::min(static_cast<int>(how.size()), cols_));
  wnoutrefresh(stdscr);
  doupdate();
  message_shown_ = true;
  shown_valid_ = false;
}

void TerminalConsole::draw_cell(int index, Cell cell) {
  TermStyle s = term_style(cell.attr, colours_);
  wchar_t text[2] = {s.blank ? L' ' : static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
  attr_t a = A_NORMAL;
  if (s.bold) a |= A_BOLD;
  if (s.blink) a |= A_BLINK;
  if (s.reverse) a |= A_REVERSE;
  int pair = 0;
  if (colours_ == 16) {
    pair = 1 + s.fg + 16 * s.bg;
  } else if (colours_ == 8) {
    pair = s.fg + 8 * s.bg;
    pair = pair == 0 ? 7 : (pair == 7 ? 0 : pair);
  }
  cchar_t cc;
  setcchar(&cc, text, a, static_cast<short>(pair), nullptr);
  // The bottom right cell reports an error (the cursor cannot move past it) but is written.
  mvwadd_wch(stdscr, index / kCols, index % kCols, &cc);
}

void TerminalConsole::show_cursor() {
  bool visible = screen_.cursor_visible;
  Pos p = screen_.cursor;
  wmove(stdscr, std::clamp(p.row, 1, kRows) - 1, std::clamp(p.col, 1, kCols) - 1);
  if (static_cast<int>(visible) != shown_visible_) {
    curs_set(visible ? 1 : 0);
    shown_visible_ = visible;
    shown_shape_ = -1;  // showing the cursor may reset its shape
  }
  int shape = cursor_is_block(screen_.cursor_top, screen_.cursor_bottom) ? 1 : 0;
  if (visible && shape != shown_shape_ && !shape_[shape].empty()) {
    emit(shape_[shape]);
    shown_shape_ = shape;
    shape_changed_ = true;
  }
}

void TerminalConsole::present() {
  if (!active_) enter();
  if (g_sig.resized) check_size();
  if (too_small_) {
    show_size_message();
    return;
  }
  if (message_shown_) {
    werase(stdscr);
    message_shown_ = false;
    shown_valid_ = false;
  }
  for (int i = 0; i < kRows * kCols; ++i) {
    Cell cell = screen_.at(Pos{i / kCols + 1, i % kCols + 1});
    if (shown_valid_ && shown_[i] == cell) continue;
    draw_cell(i, cell);
    shown_[i] = cell;
  }
  shown_valid_ = true;
  show_cursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalConsole::bell() {
  if (active_) beep();
}

void TerminalConsole::run_shell(const std::string& dir) {
  restore();
  const char* env_shell = std::getenv("SHELL");
  std::string shell = env_shell && *env_shell ? env_shell : "/bin/sh";
  std::string name = shell.substr(shell.rfind('/') + 1);
  std::string no_dir = "cannot change to " + dir + ": ";
  // Like system(): the shell's Ctrl-C and Ctrl-\ are for the shell, not for us.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  pid_t pid = fork();
  if (pid == 0) {
    for (int sig : kFatalSignals) signal(sig, SIG_DFL);
    for (int sig : kCrashSignals) signal(sig, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      std::string msg = no_dir + std::strerror(errno) + "\n";
      ssize_t ignored = write(STDERR_FILENO, msg.data(), msg.size());
      (void)ignored;
    }
    execl(shell.c_str(), name.c_str(), static_cast<char*>(nullptr));
    std::string msg = "cannot run " + shell + ": " + std::strerror(errno) + "\n";
    ssize_t ignored = write(STDERR_FILENO, msg.data(), msg.size());
    (void)ignored;
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  enter();
  present();
}

void TerminalConsole::restore() {
  if (!active_) return;
  g_sig.active = 0;
  if (shape_changed_ && !shape_reset_.empty()) emit(shape_reset_);
  shape_changed_ = false;
  endwin();
  std::fflush(stdout);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
  active_ = false;
}

}  // namespace

std::unique_ptr<Console> open_terminal_console(bool monochrome) {
  std::string why = terminal_unusable_reason();
  if (!why.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    std::exit(2);
  }
  return std::make_unique<TerminalConsole>(monochrome);
}

}  // namespace tc

// term.h names every terminfo capability as a macro (bell, tone, cursor_visible...), so it comes
// after all the code that uses those words.
#include <term.h>

namespace tc {

std::string terminal_unusable_reason() {
  if (!isatty(STDIN_FILENO)) return "standard input is not a terminal";
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set";
  std::string name = term;
  if (name == "dumb") return "the terminal \"dumb\" cannot move the cursor";
  TERMINAL* previous = cur_term;
  int err = 0;
  if (setupterm(term, STDOUT_FILENO, &err) != OK) {
    set_curterm(previous);
    return "unknown terminal type \"" + name + "\"";
  }
  bool addressable = !capability("cup").empty();
  del_curterm(cur_term);
  set_curterm(previous);
  if (!addressable) return "the terminal \"" + name + "\" cannot move the cursor";
  return {};
}

}  // namespace tc
