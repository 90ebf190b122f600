// The pseudo-terminal session: forkpty for the program, libvterm for its screen.
#include "tests/e2e/pty_session.h"

#include "ui/cp437.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The process environment is read directly so that the child starts from a copy of the test's own
// variables.
extern char** environ;

namespace tc::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Everything before the first '='; an entry without '=' gives back the whole string, since find
// yields npos.
std::string env_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The test's environment with the terminal's own settings replaced.
std::vector<std::string> child_environment(const SessionOptions& o) {
  std::vector<std::string> env;
  // Dropping these makes the child's terminal settings depend only on the session options; TERM
  // and LC_ALL are added back just below.
  const std::vector<std::string> removed = {"TERM",     "COLUMNS", "LINES", "NO_COLOR",
                                            "ESCDELAY", "LC_ALL",  "LANG"};
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool drop = false;
    for (const std::string& name : removed) drop = drop || env_name(entry) == name;
    if (!drop) env.push_back(entry);
  }
  env.push_back("TERM=" + o.term);
  env.push_back("LC_ALL=C.UTF-8");
  // Each option entry first erases every entry with the same name, including the TERM and LC_ALL
  // just added, so options can override them and a later duplicate in o.env wins.
  for (const std::string& entry : o.env) {
    std::string name = env_name(entry);
    for (auto it = env.begin(); it != env.end();)
      it = env_name(*it) == name ? env.erase(it) : it + 1;
    env.push_back(entry);
  }
  return env;
}

// The PC colour of a terminal colour index; the mapping is its own inverse.
int pc_colour(int index) {
  // The table swaps bits 0 and 2 of the low three bits and keeps the bright bit: index 9 gives
  // kPc[1] + 8 = 12, and 12 gives kPc[4] + 8 = 9.
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[index & 7] + (index & 8);
}

}  // namespace

std::string program_path(const std::string& name) { return std::string(TC_BIN_DIR) + "/" + name; }

PtySession::PtySession(const std::vector<std::string>& argv, const SessionOptions& o)
    : rows_(o.rows), cols_(o.cols) {
  if (argv.empty()) throw std::invalid_argument("PtySession needs a program");
  std::vector<std::string> env = child_environment(o);
  std::vector<char*> args, envp;
  // The pointers refer into argv and the local env vector, both of which outlive execve in the
  // child.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // Handing the size to forkpty means the child sees rows_ by cols_ from its first instruction.
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  // In the child, _exit skips the parent's atexit handlers and stdio flushing; 126 marks a failed
  // chdir and 127 a failed execve.
  if (pid_ == 0) {
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // Non-blocking mode lets read_some drain until EAGAIN and lets send notice a full terminal;
  // close-on-exec keeps the master out of any later child process.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtySession::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  // The lambdas capture nothing, so they convert to plain function pointers; each session's own
  // state reaches them through the user pointer registered below.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop =
          [](VTermProp prop, VTermValue* val, void* user) {
            auto* self = static_cast<PtySession*>(user);
            if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean != 0;
            if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = val->number;
            return 1;
          },
      .bell =
          [](void* user) {
            ++static_cast<PtySession*>(user)->bells_;
            return 1;
          },
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// Only a child that wait_exit has not yet reaped is killed; the EINTR loop makes sure it is
// reaped, so no zombie is left behind.
PtySession::~PtySession() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int st;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

// Answers to the program's queries (cursor position, device attributes) go back to it.
void PtySession::on_output(const char* bytes, size_t len, void* user) {
  auto* self = static_cast<PtySession*>(user);
  // Write is retried on EINTR; any other failure or a zero-length write drops the rest of the
  // reply.
  while (len > 0) {
    ssize_t n = write(self->master_, bytes, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<size_t>(n);
  }
}

void PtySession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EAGAIN) {
      read_some(10);  // the program is behind; let it drain its output
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Any other error, or a write of zero bytes, ends the session's input with an exception.
    if (n <= 0) throw std::runtime_error(std::string("pty write: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtySession::read_some(int timeout_ms) {
  // Once the terminal is closed, a short poll without descriptors sleeps for up to 10 ms, so wait
  // loops do not spin while they wait for their deadline.
  if (eof_) {
    if (timeout_ms > 0) poll(nullptr, 0, std::min(timeout_ms, 10));
    return false;
  }
  pollfd pfd{master_, POLLIN, 0};
  if (poll(&pfd, 1, timeout_ms) <= 0) return false;
  bool got = false;
  char buf[4096];
  // Drains everything available until EAGAIN; each chunk is kept raw in output_ and also fed to
  // libvterm, and the return value tells whether any byte arrived.
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<size_t>(n));
      vterm_input_write(vt_, buf, static_cast<size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    eof_ = true;  // EIO: every copy of the terminal's other side is closed
    break;
  }
  return got;
}

bool PtySession::wait_until(const std::function<bool()>& pred, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (eof_) return pred();
    // Reading in slices of at most 200 ms means the predicate is checked again soon after output
    // arrives, and the deadline is never overrun by more than one slice.
    read_some(static_cast<int>(std::min<long long>(left, 200)));
  }
}

bool PtySession::wait_for_text(std::string_view text, milliseconds timeout) {
  return wait_until(
      [&] {
        for (int r = 1; r <= rows_; ++r)
          if (row(r).find(text) != std::string::npos) return true;
        return false;
      },
      timeout);
}

// Reads for the whole time whether or not output arrives; tests use it to let the program settle
// before the next key.
void PtySession::pump(milliseconds time) {
  auto deadline = Clock::now() + time;
  for (;;) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    read_some(static_cast<int>(left));
  }
}

CellInfo PtySession::cell(int r, int c) const {
  CellInfo info;
  VTermScreenCell vc{};
  VTermPos pos{r - 1, c - 1};
  // A position that libvterm rejects gives a default CellInfo, whose text stays empty rather than
  // a blank.
  if (!vterm_screen_get_cell(screen_, pos, &vc)) return info;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] != 0; ++i) {
    if (vc.chars[i] == static_cast<uint32_t>(-1)) break;  // right half of a wide character
    append_utf8(info.text, vc.chars[i]);
  }
  if (info.text.empty()) info.text = " ";
  // Only indexed colours are recorded; a direct RGB colour leaves -1 in place, just as the default
  // does.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&vc.fg) && VTERM_COLOR_IS_INDEXED(&vc.fg))
    info.fg = vc.fg.indexed.idx;
  if (!VTERM_COLOR_IS_DEFAULT_BG(&vc.bg) && VTERM_COLOR_IS_INDEXED(&vc.bg))
    info.bg = vc.bg.indexed.idx;
  info.bold = vc.attrs.bold;
  info.blink = vc.attrs.blink;
  info.reverse = vc.attrs.reverse;
  return info;
}

// For example, bold on index 1 over index 4 gives foreground pc_colour(1) = 4, raised to 12 by
// bold, and background 1, so the result is 12 + 16 = 28.
int PtySession::attr(int r, int c) const {
  CellInfo info = cell(r, c);
  int fg = info.fg < 0 ? 7 : pc_colour(info.fg);
  if (info.bold && fg < 8) fg += 8;
  int bg = info.bg < 0 ? 0 : pc_colour(info.bg) & 7;
  return fg + 16 * bg + (info.blink ? 128 : 0);
}

std::string PtySession::row(int r) const {
  std::string out;
  for (int c = 1; c <= cols_; ++c) {
    VTermScreenCell vc{};
    if (!vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &vc)) continue;
    // Skipping the right halves of wide characters means each wide character appears once, so a
    // row can hold fewer than cols_ cells.
    if (vc.chars[0] == static_cast<uint32_t>(-1)) continue;
    out += cell(r, c).text;
  }
  return out;
}

std::string PtySession::screen_text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    std::string line = row(r);
    // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

CursorPos PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return CursorPos{pos.row + 1, pos.col + 1};
}

void PtySession::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // Both sides are resized: libvterm's grid, and the kernel's window size, whose change makes the
  // kernel signal the foreground process group.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::hang_up() {
  if (master_ >= 0) close(master_);
  // Setting -1 keeps the destructor from closing the descriptor a second time, and eof_ makes
  // every later read return at once.
  master_ = -1;
  eof_ = true;
}

std::optional<int> PtySession::wait_exit(milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!status_) {
    int st = 0;
    // WNOHANG polling is interleaved with reads, so a child that is blocked writing to a full
    // terminal can still finish.
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = st;
      break;
    }
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    // Keep reading so that the program never blocks on a full terminal.
    read_some(static_cast<int>(std::min<long long>(left, 20)));
  }
  // Once the child has exited, zero-timeout reads pull in whatever output is still buffered, so
  // the screen shows the program's final state; later calls return the cached status.
  while (read_some(0)) {
  }
  return status_;
}

double PtySession::cpu_seconds() const {
  std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The command name is in parentheses and may itself contain spaces or ')', so parsing starts
  // after the last ')'; the text after ") " begins with field 3, and fields 14 and 15 hold user
  // and system time in clock ticks.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace tc::e2e
