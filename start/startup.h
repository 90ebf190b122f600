// The start-up program's flow: options, config file, HANDOVER, terminal check, then tc-main.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "common/handover.h"
#include "start/config.h"
#include "start/options.h"

namespace tc {

// What the start-up program reads from its surroundings; tests pass their own.
struct StartEnv {
  std::string cwd;                        // absolute; empty when it cannot be found
  std::string xdg_config_home;            // $XDG_CONFIG_HOME, "" when unset
  std::string home;                       // $HOME, "" when unset
  bool no_color = false;                  // NO_COLOR set to a non-empty value
  std::function<int()> terminal_colours;  // asked only for the "auto" scheme
};

// The machine services of the last steps; tests pass fakes that record what happens.
struct Launcher {
  std::function<std::string()> terminal_unusable_reason;  // "" when the terminal can be used
  std::function<bool(const std::string&)> program_exists;
  std::function<std::string()> program_dir;
  // Starts the program and never returns; throws TcError when it cannot.
  std::function<void(const HANDOVER&, const std::string&)> exec;
};

// The config file to read (absolute): --config, else the per-user file when it exists, else "".
std::string find_config_file(const Options& o, const StartEnv& env);

// HANDOVER from the defaults, the config file and --data. Throws ConfigError.
HANDOVER build_handover(const Options& o, const StartEnv& env);

// The whole program; returns its exit status unless tc-main was started. Messages go to err,
// help and version to out.
int startup_main(int argc, const char* const* argv, const StartEnv& env, const Launcher& launcher,
                 std::ostream& out, std::ostream& err);

// The real surroundings and services (launch.cpp).
StartEnv real_start_env();
Launcher real_launcher();
// Colours the terminal named by $TERM reports through terminfo; 0 when unknown.
int terminal_colour_count();

}  // namespace tc
