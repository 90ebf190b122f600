// The real surroundings of the start-up program: environment, terminal and program start.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "common/handover_io.h"
#include "start/startup.h"
#include "ui/term-curses.h"

namespace tc {
namespace {

// An unset variable and one set to the empty string give the same result.
std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string{} : std::string(v);
}

}  // namespace

StartEnv real_start_env() {
  StartEnv env;
  char buf[PATH_MAX];
  // When getcwd fails, for example on a path longer than PATH_MAX, cwd stays empty.
  if (getcwd(buf, sizeof buf) != nullptr) env.cwd = buf;
  env.xdg_config_home = env_or_empty("XDG_CONFIG_HOME");
  env.home = env_or_empty("HOME");
  // As a result, NO_COLOR set but empty does not turn colour off.
  env.no_color = !env_or_empty("NO_COLOR").empty();
  // The function itself is stored, not its result, so the colour count is asked only when startup
  // calls it.
  env.terminal_colours = terminal_colour_count;
  return env;
}

Launcher real_launcher() {
  Launcher l;
  l.terminal_unusable_reason = terminal_unusable_reason;
  l.program_exists = program_exists;
  l.program_dir = program_dir;
  // The lambda adapts exec_program to the exec member's signature.
  l.exec = [](const HANDOVER& h, const std::string& program) { exec_program(h, program); };
  return l;
}

}  // namespace tc
