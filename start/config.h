// The TOML configuration file: what it may hold, and how its settings land in HANDOVER.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/handover.h"

namespace tc {

// A bad config file; what() is "FILE:LINE: key 'NAME': what is wrong" (or "FILE: ..." when no
// line applies), ready to follow "tallycrafter: ".
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Scheme { Auto, Colour, Mono };

// Where relative and "~" paths of the file are anchored.
struct PathBase {
  std::string dir;   // absolute directory of the config file
  std::string home;  // $HOME, for "~/..."; empty when unset
};

// What a config file leaves to be decided once the terminal is known.
struct LoadedConfig {
  Scheme scheme = Scheme::Auto;
  std::vector<std::pair<int16_t HANDOVER::*, int16_t>> colour_overrides;
};

// Applies the settings of a config text named path onto h (which holds the defaults).
// Throws ConfigError for a syntax error, an unknown key, a wrong type or a value out of range.
LoadedConfig apply_config_text(std::string_view text, const std::string& path, const PathBase& base,
                               HANDOVER& h);

// Reads the file at the absolute path and applies it; an unreadable file is a ConfigError too.
LoadedConfig apply_config_file(const std::string& path, const std::string& home, HANDOVER& h);

// Picks the scheme ("auto": monochrome under NO_COLOR or with fewer than 8 colours), sets its
// colours and then the file's own colour overrides. terminal_colours is asked only for "auto".
void apply_colours(HANDOVER& h, const LoadedConfig& c, bool no_color,
                   const std::function<int()>& terminal_colours);

// The host path a config path stands for: "~" and "~/x" under home, relative ones under dir,
// made absolute and lexically normal, without a trailing slash except for "/".
std::string resolve_config_path(const std::string& p, const PathBase& base);

}  // namespace tc
