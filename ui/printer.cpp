// Print jobs sent to files or commands, and serial devices written through the file seam.
#include "ui/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/errors.h"
#include "common/letters.h"
#include "ui/cp437.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// Ports 0-2, which messages name LPT1 to LPT3.
bool valid_port(int port) { return port >= 0 && port <= 2; }

[[noreturn]] void device_fault(const std::string& op, const std::string& detail) {
  throw TcError(ERR_DEVICE_FAULT, op, detail);
}

// Writes everything to the pipe; false when the reader has gone. SIGPIPE is held back meanwhile
// so a command that exits early cannot end the program.
bool write_to_pipe(int fd, const std::string& data) {
  // Blocked only in this thread, and whether a SIGPIPE was already pending is noted so that only
  // one these writes raise is taken away.
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  bool ok = true;
  size_t done = 0;
  while (done < data.size()) {
    // Partial writes continue from where they stopped and EINTR is retried; any other error, as
    // when the reader has closed its end, ends with false.
    const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }

  if (!was_pending) {
    sigpending(&pending);
    // A SIGPIPE these writes raised is consumed with a zero timeout before the mask is restored,
    // so unblocking cannot deliver it.
    if (sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{};
      sigtimedwait(&pipe_only, nullptr, &now);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace

// Runs the command found by PATH with input on its standard input and its output discarded, then
// waits for it; an empty command, a failed pipe, spawn or wait, an unfinished write or a non-zero
// exit each throw ERR_DEVICE_FAULT.
void run_print_command(const std::vector<std::string>& argv, const std::string& input) {
  if (argv.empty() || argv[0].empty()) device_fault(OP_PRINT, "no printer command");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int fds[2];
  // With close-on-exec the child keeps only the stdin copy, so the write end closes in the child
  // and the command sees end of input when this process closes fds[1].
  if (::pipe2(fds, O_CLOEXEC) != 0) device_fault(OP_PRINT, std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The command's own output would land on the full-screen terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Runs after the open, so stderr joins stdout at /dev/null.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // The command starts with default signal handling and nothing blocked, whatever this process
  // blocks or ignores.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    device_fault(OP_PRINT, argv[0] + ": " + std::strerror(rc));
  }

  const bool written = write_to_pipe(fds[1], input);
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) device_fault(OP_PRINT, argv[0] + ": " + std::strerror(errno));
  if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    device_fault(OP_PRINT, argv[0] + " failed");
}

void begin_print_job(Ui& ui, int port) {
  // Discards any unfinished text of an earlier job on the port.
  if (valid_port(port)) ui.print_jobs[static_cast<size_t>(port)].clear();
}

int PRINTCHAR(Ui& ui, int ch, int port) {
  if (!valid_port(port)) return PRINTER_TIMEOUT;
  // Only buffers the byte; nothing leaves until end_print_job.
  ui.print_jobs[static_cast<size_t>(port)] += static_cast<char>(ch);
  return PRINTER_READY;
}

void print_text(Ui& ui, std::string_view text, int port) {
  if (!valid_port(port)) return;
  std::string& job = ui.print_jobs[static_cast<size_t>(port)];
  // Printers marked cp437 get the bytes unchanged; for the others the text goes out as UTF-8.
  if (ui.settings.PRINTERS[static_cast<size_t>(port)].cp437)
    job.append(text);
  else
    job += cp437_text_to_utf8(text);
}

// Command words joined by blanks, else the file, else "LPT" + (port + 1) + ".PRN": port 0 gives
// LPT1.PRN.
std::string sink_name(const SETTINGS& h, int port) {
  if (!valid_port(port)) return {};
  const PrinterSink& sink = h.PRINTERS[static_cast<size_t>(port)];
  if (sink.argv.empty())
    return sink.file.empty() ? "LPT" + std::to_string(port + 1) + ".PRN" : sink.file;
  std::string line;
  for (const auto& word : sink.argv) line += (line.empty() ? "" : " ") + word;
  return line;
}

std::string printed_message(const std::string& device, const std::string& name, size_t room) {
  const std::string head = "Printed to " + device + " (";
  // Host names are UTF-8; the screen shows code page 437.
  std::string shown = utf8_to_cp437(name);
  // With device "LPT1" the head is 17 characters; for room 30 and a 20-character name, 38 exceeds
  // 30, keep is 30 - 17 - 4 = 9, and "..." plus the last 9 characters and ")" make exactly 30.
  if (head.size() + shown.size() + 1 > room) {
    const size_t keep = room > head.size() + 4 ? room - head.size() - 4 : 0;
    shown = "..." + shown.substr(shown.size() - std::min(keep, shown.size()));
  }
  // The cut also covers a room shorter than the head.
  return (head + shown + ")").substr(0, room);
}

void end_print_job(Ui& ui, int port) {
  if (!valid_port(port))
    device_fault(OP_PRINT, "LPT" + std::to_string(port + 1) + " does not exist");
  // The port is emptied before sending, so even when sending throws, the next job starts empty.
  const std::string job = std::move(ui.print_jobs[static_cast<size_t>(port)]);
  ui.print_jobs[static_cast<size_t>(port)].clear();
  // An empty job runs no command and touches no file.
  if (job.empty()) return;

  const PrinterSink& sink = ui.settings.PRINTERS[static_cast<size_t>(port)];
  if (!sink.argv.empty()) {
    run_print_command(sink.argv, job);
    return;
  }
  try {
    // A command takes precedence over a file; with neither, LPTn.PRN in DATAPATH is resolved
    // through the drive map.
    const std::string path =
        !sink.file.empty()
            ? sink.file
            : drives_of(ui.settings)
                  .resolve(ui.fs, ui.DATAPATH + "LPT" + std::to_string(port + 1) + ".PRN");
    // Opened for appending, so successive jobs accumulate in the file.
    auto f = ui.fs.open(path, OpenMode::Append);
    f->append(job.data(), job.size());
  } catch (const TcError& e) {
    // Disk full keeps its own number under OP_PRINT; other failures become device faults.
    if (e.number() == ERR_DISK_FULL) throw TcError(ERR_DISK_FULL, OP_PRINT, e.what());
    device_fault(OP_PRINT, e.what());
  }
}

std::string serial_device_path(const SETTINGS& h, const std::string& word) {
  // The device name is the word up to the first ':', ',' or blank, in upper case: "com1:9600"
  // gives "COM1"; the first "NAME=path" entry whose name matches in either case gives the path.
  const std::string device = ascii_upper(word.substr(0, word.find_first_of(":, ")));
  if (device.empty()) return {};
  for (const auto& entry : h.SERIALDEVICES) {
    const auto eq = entry.find('=');
    if (eq != std::string::npos && ascii_upper(entry.substr(0, eq)) == device)
      return entry.substr(eq + 1);
  }
  return {};
}

// No configured entry, or a failed open, throws ERR_DEVICE_UNAVAILABLE with the cause in the text.
SerialChannel::SerialChannel(Ui& ui, const std::string& word) {
  const std::string path = serial_device_path(ui.settings, word);
  if (path.empty())
    throw TcError(ERR_DEVICE_UNAVAILABLE, OP_OPEN_SERIAL, word + ": no device configured");
  try {
    file_ = ui.fs.open(path, OpenMode::Device);
  } catch (const TcError& e) {
    throw TcError(ERR_DEVICE_UNAVAILABLE, OP_OPEN_SERIAL, e.what());
  }
}

void SerialChannel::write(const std::string& bytes) {
  try {
    file_->append(bytes.data(), bytes.size());
  } catch (const TcError& e) {
    if (e.number() == ERR_DISK_FULL) throw TcError(ERR_DISK_FULL, OP_SERIAL_WRITE, e.what());
    device_fault(OP_SERIAL_WRITE, e.what());
  }
}

}  // namespace tc
