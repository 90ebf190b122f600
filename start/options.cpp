// Command-line options of the start-up program, and its help and version texts.
#include "start/options.h"

#include <string_view>

#ifndef TC_VERSION
#error "TC_VERSION must come from the build (the project version)"
#endif

namespace tc {
namespace {

// "--name VALUE" or "--name=VALUE"; advances i past what it used.
bool take_value(std::string_view name, int argc, const char* const* argv, int& i,
                std::string& value) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    // A value option given as the last argument has nothing to take.
    if (i + 1 >= argc) throw UsageError("option '" + std::string(name) + "' needs a value");
    // Advancing i here makes the caller's loop skip the value, so a value starting with '-' is not
    // read as an option.
    value = argv[++i];
  } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
             arg[name.size()] == '=') {
    // The size and '=' tests keep a longer option such as --configx from matching, and --config=
    // gives an empty value.
    value = std::string(arg.substr(name.size() + 1));
  } else {
    // i is left unchanged so that the caller can try the next option name on the same argument.
    return false;
  }
  // Both forms end here, so an empty value is refused either way.
  if (value.empty()) throw UsageError("option '" + std::string(name) + "' needs a value");
  return true;
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help and version only set flags and parsing goes on, so a bad argument after them still
    // throws.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (take_value("--config", argc, argv, i, o.config) ||
               take_value("--data", argc, argv, i, o.data)) {
    } else if (!arg.empty() && arg[0] == '-') {
      // Reached only when neither value option matched; a lone "-" also lands here.
      throw UsageError("unknown option '" + std::string(arg) + "'");
    } else {
      // The program takes no positional arguments at all.
      throw UsageError("unexpected argument '" + std::string(arg) + "'");
    }
  }
  return o;
}

std::string usage_text() {
  return "Usage: tallycrafter [--config FILE] [--data DIR]\n"
         "Starts Tallycrafter, the menu-driven flat-file database manager, on this terminal\n"
         "(80 x 25 or larger).\n"
         "\n"
         "Options:\n"
         "  --config FILE  read the settings from FILE\n"
         "  --data DIR     let drive C: stand for DIR (the data drive dialog starts there)\n"
         "  -h, --help     show this help and exit\n"
         "  --version      show the version and exit\n"
         "\n"
         "Without --config the settings come from $XDG_CONFIG_HOME/tallycrafter/config.toml,\n"
         "or ~/.config/tallycrafter/config.toml when XDG_CONFIG_HOME is not set, if that file\n"
         "exists; otherwise the built-in defaults apply. By default C: is the directory\n"
         "tallycrafter was started in and Z: is the root directory /.\n"
         "\n"
         "Exit status: 0 after Quit, 1 when tc-main cannot be started, 2 for a bad option,\n"
         "a bad config file or a terminal that cannot be used.\n";
}

std::string version_text() {
  // TC_VERSION comes from the build, and the #error above stops compilation when it is not
  // defined.
  return std::string("tallycrafter (Tallycrafter) ") + TC_VERSION + "\n";
}

}  // namespace tc
