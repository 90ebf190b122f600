// The command line of tallycrafter: --config, --data, --help and --version.
#pragma once

#include <stdexcept>
#include <string>

namespace tc {

struct Options {
  bool help = false;
  bool version = false;
  std::string config;  // --config FILE, as typed
  std::string data;    // --data DIR, as typed: the directory C: stands for
};

// A command line the program cannot follow; what() says why, without the program name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads argv[1..argc-1]; the last of a repeated option wins. Throws UsageError.
Options parse_options(int argc, const char* const* argv);

// The text of --help and of --version, each ending in a newline.
std::string usage_text();
std::string version_text();

}  // namespace tc
