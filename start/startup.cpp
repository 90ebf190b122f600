// The start-up program: fills HANDOVER from defaults and the config file, then starts tc-main.
#include "start/startup.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "common/errors.h"
#include "start/defaults.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// Appends p to cwd and normalises without touching the disk, so no symlinks are resolved; an
// absolute p replaces cwd entirely. For example, cwd "/w" and p "../x/./y" give "/x/y".
std::string absolute_from(const std::string& cwd, const std::string& p) {
  return (fs::path(cwd) / p).lexically_normal().string();
}

}  // namespace

std::string find_config_file(const Options& o, const StartEnv& env) {
  // --config wins and is returned without checking that it exists; a missing file only fails
  // later, when apply_config_file reads it.
  if (!o.config.empty()) return absolute_from(env.cwd, o.config);
  fs::path dir;
  // Only an absolute XDG_CONFIG_HOME counts; a relative one falls through to $HOME/.config, as if
  // unset.
  if (!env.xdg_config_home.empty() && env.xdg_config_home[0] == '/') {
    dir = env.xdg_config_home;
  } else if (!env.home.empty()) {
    dir = fs::path(env.home) / ".config";
  } else {
    // With neither variable usable there is no per-user file, and the built-in defaults stand
    // alone.
    return "";
  }
  const fs::path file = dir / "tallycrafter" / "config.toml";
  // The error_code overload makes an unreadable location count as "no file" instead of throwing.
  std::error_code ec;
  return fs::exists(file, ec) ? file.lexically_normal().string() : "";
}

HANDOVER build_handover(const Options& o, const StartEnv& env) {
  if (env.cwd.empty()) throw ConfigError("the current directory cannot be found");
  HANDOVER h = default_handover(env.cwd, false);
  LoadedConfig loaded;
  const std::string file = find_config_file(o, env);
  // loaded stays default-constructed when there is no file, and apply_colours below still takes
  // it.
  if (!file.empty()) loaded = apply_config_file(file, env.home, h);
  if (!o.data.empty()) {
    const std::string dir = absolute_from(env.cwd, o.data);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw ConfigError("--data " + o.data + ": no such directory");
    // The --data directory becomes drive C, and any C= entry from the defaults or the config file
    // is dropped below.
    std::vector<std::string> drives{"C=" + resolve_config_path(dir, {env.cwd, env.home})};
    for (const auto& d : h.DRIVES) {
      if (d.rfind("C=", 0) != 0) drives.push_back(d);
    }
    // Sorting the "X=..." strings puts the drives in letter order, e.g. C=, D=, Z=.
    std::sort(drives.begin(), drives.end());
    h.DRIVES = drives;
  }
  // Colours come last so they see the config file's scheme and NO_COLOR together.
  apply_colours(h, loaded, env.no_color, env.terminal_colours);
  return h;
}

int startup_main(int argc, const char* const* argv, const StartEnv& env, const Launcher& launcher,
                 std::ostream& out, std::ostream& err) {
  Options o;
  try {
    o = parse_options(argc, argv);
  } catch (const UsageError& e) {
    err << "tallycrafter: " << e.what() << "\nTry 'tallycrafter --help' for more information.\n";
    return 2;
  }
  if (o.help) {
    out << usage_text();
    return 0;
  }
  if (o.version) {
    out << version_text();
    return 0;
  }

  HANDOVER h;
  try {
    h = build_handover(o, env);
  } catch (const ConfigError& e) {
    err << "tallycrafter: " << e.what() << "\n";
    return 2;
  }

  // The terminal is checked only after HANDOVER is built, so option and config errors are reported
  // without touching it.
  const std::string why = launcher.terminal_unusable_reason();
  if (!why.empty()) {
    err << "tallycrafter: " << why << "\n";
    return 2;
  }
  if (!launcher.program_exists("tc-main")) {
    err << "tallycrafter: cannot start the suite: " << launcher.program_dir()
        << "tc-main is missing (the suite's programs belong together in one directory)\n";
    return 1;
  }
  try {
    launcher.exec(h, "tc-main");
  } catch (const TcError& e) {
    err << "tallycrafter: cannot start " << launcher.program_dir() << "tc-main: " << e.what()
        << "\n";
    return 1;
  }
  // exec returned without throwing, so there is no failure message from it to report.
  err << "tallycrafter: tc-main did not start\n";
  return 1;
}

}  // namespace tc
