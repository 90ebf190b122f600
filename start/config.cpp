// Reading the TOML config file into HANDOVER, with one precise message for the first fault.
#include "start/config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/letters.h"
#include "start/defaults.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// Drive, serial or printer entries "X=value" as a map, and back, in name order.
std::map<std::string, std::string> split_entries(const std::vector<std::string>& entries) {
  // Each entry splits at its first '=', so a value may itself hold '='. An entry without '=' is
  // dropped, and a repeated name keeps its last value.
  std::map<std::string, std::string> m;
  for (const auto& e : entries) {
    const auto eq = e.find('=');
    if (eq != std::string::npos) m[e.substr(0, eq)] = e.substr(eq + 1);
  }
  return m;
}

// std::map iterates in key order, so the result is sorted by name whatever order the entries came
// in: {"D=..", "C=.."} comes back as "C=..", "D=..".
std::vector<std::string> join_entries(const std::map<std::string, std::string>& m) {
  std::vector<std::string> out;
  for (const auto& [name, value] : m) out.push_back(name + "=" + value);
  return out;
}

// A table's entries in the order they stand in the file, so the first fault reported is the
// first one a reader meets (toml++ keeps them sorted by name).
std::vector<std::pair<const toml::key*, const toml::node*>> in_file_order(const toml::table& t) {
  // The pointers refer into t, so the result is usable only while that table lives.
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  for (auto&& [k, v] : t) entries.emplace_back(&k, &v);
  // Sorting by the key's starting line, then its column, puts keys in reading order. Keys of an
  // inline table share one line, which is why the column breaks ties.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const auto& x = a.first->source().begin;
    const auto& y = b.first->source().begin;
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
  return entries;
}

// Walks one parsed file; every fault leaves through fail() with the file, the line and the key.
class Reader {
 public:
  // path_ keeps a reference to path, so the caller's string must outlive the Reader;
  // apply_config_text builds and uses it within one expression.
  Reader(const std::string& path, const PathBase& base, HANDOVER& h)
      : path_(path), base_(base), h_(h) {}

  // Settings are written into h_ as they are met, so when a later key fails, those before it stay
  // applied to the caller's HANDOVER. Only the scheme and the colour overrides go to out_, which
  // is returned by value.
  LoadedConfig read(const toml::table& root) {
    for (auto [k, v] : in_file_order(root)) top_level(std::string(k->str()), *k, *v);
    return out_;
  }

 private:
  // Only the first line of the region is quoted. [[noreturn]] lets each checker return its value
  // right after its test.
  [[noreturn]] void fail(const toml::source_region& where, const std::string& key,
                         const std::string& what) const {
    throw ConfigError(path_ + ":" + std::to_string(where.begin.line) + ": key '" + key +
                      "': " + what);
  }

  // Each checker tests the TOML type before calling as_…()->get(), so a wrong type fails here
  // rather than dereferencing a null view.
  bool boolean(const toml::node& v, const std::string& key) const {
    if (!v.is_boolean()) fail(v.source(), key, "expected true or false");
    return v.as_boolean()->get();
  }

  int64_t integer(const toml::node& v, const std::string& key, int64_t lo, int64_t hi) const {
    // Anything but a TOML integer gets the same range message: both 4.5 and 0 for save_interval
    // read "expected an integer from 1 to 32767".
    if (!v.is_integer() || v.as_integer()->get() < lo || v.as_integer()->get() > hi) {
      fail(v.source(), key,
           "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    return v.as_integer()->get();
  }

  std::string string(const toml::node& v, const std::string& key) const {
    if (!v.is_string()) fail(v.source(), key, "expected a string");
    return v.as_string()->get();
  }

  const toml::table& table(const toml::node& v, const std::string& key) const {
    if (!v.is_table()) fail(v.source(), key, "expected a table");
    return *v.as_table();
  }

  // Top-level names are compared case-sensitively, unlike drive, printer and serial names below. A
  // repeated top-level key never reaches here, because toml++ rejects it while parsing.
  void top_level(const std::string& name, const toml::key& k, const toml::node& v) {
    if (name == "scheme") {
      const std::string s = string(v, name);
      if (s == "colour" || s == "color") {
        out_.scheme = Scheme::Colour;
      } else if (s == "mono") {
        out_.scheme = Scheme::Mono;
      } else if (s == "auto") {
        out_.scheme = Scheme::Auto;
      } else {
        fail(v.source(), name, "expected \"colour\", \"mono\" or \"auto\"");
      }
    } else if (name == "sound") {
      h_.SOUNDON = boolean(v, name);
    } else if (name == "shadows") {
      h_.SHADOWON = boolean(v, name);
    } else if (name == "frames") {
      h_.FRAMES = boolean(v, name);
    } else if (name == "auto_advance") {
      h_.AUTOADVANCE = boolean(v, name);
    } else if (name == "printer_auto_lf") {
      h_.PRNAUTOLF = boolean(v, name);
    } else if (name == "save_interval") {
      // The range check keeps the cast into int16_t lossless; 32767 is the int16_t maximum.
      h_.SAVEINTERVAL = static_cast<int16_t>(integer(v, name, 1, 32767));
    } else if (name == "printer_width") {
      h_.PRNWIDTH = static_cast<int16_t>(integer(v, name, 1, 255));
    } else if (name == "index_path") {
      h_.IDXPATH = index_path(v, name);
    } else if (name == "cancel_key") {
      h_.CANCELKEY = cancel_key(v, name);
    } else if (name == "printer_codes") {
      printer_codes(table(v, name));
    } else if (name == "drives") {
      drives(table(v, name));
    } else if (name == "printers") {
      printers(table(v, name));
    } else if (name == "serial") {
      serial(table(v, name));
    } else if (name == "colours") {
      colours(table(v, name));
    } else if (name == "keys") {
      keys(table(v, name));
    } else {
      // Reported at the key rather than the value, so the line is where the unknown name was
      // typed.
      fail(k.source(), name, "unknown setting");
    }
  }

  // A DOS prefix for index files: "D:" or "D:\DIR\", so that the name can follow directly.
  std::string index_path(const toml::node& v, const std::string& key) const {
    // An empty string passes unchanged and gives no prefix.
    std::string s = string(v, key);
    if (s.empty()) return s;
    const bool drive =
        s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
    // The value is either exactly "D:" or has a backslash right after the colon and one at the
    // end. "D:\IDX\" passes, while "D:\IDX" and "D:IDX\" fail.
    const bool dir_ok = s.size() == 2 || (s[2] == '\\' && s.back() == '\\');
    if (!drive || !dir_ok || s.find('/') != std::string::npos) {
      fail(v.source(), key,
           "expected a drive and colon, optionally followed by a path that starts and ends "
           "with a backslash (\"D:\" or \"D:\\\\INDEX\\\\\")");
    }
    // Only the drive letter is upper-cased, so "d:\idx\" becomes "D:\idx\".
    s[0] = ascii_upper(s[0]);
    return s;
  }

  // Blank would clash with the pause key of printing; other printable ASCII characters are fine.
  std::string cancel_key(const toml::node& v, const std::string& key) const {
    const std::string s = string(v, key);
    // The accepted range is '!' through '~', one byte; an empty string passes and is stored empty.
    if (!s.empty() && (s.size() != 1 || s[0] <= ' ' || s[0] > '~')) {
      fail(v.source(), key, "expected one printable character other than blank, or \"\"");
    }
    return s;
  }

  void printer_codes(const toml::table& t) {
    // Pointers to members let one loop set any of the five codes. A code the table does not name
    // keeps the value h already holds.
    const std::pair<const char*, std::string HANDOVER::*> codes[] = {
        {"regular", &HANDOVER::REGULARCODE},
        {"twelve", &HANDOVER::TWELVECODE},
        {"compressed", &HANDOVER::COMPRESSEDCODE},
        {"lpi6", &HANDOVER::LPI6CODE},
        {"lpi8", &HANDOVER::LPI8CODE}};
    for (auto [kp, vp] : in_file_order(t)) {
      const toml::key& k = *kp;
      const toml::node& v = *vp;
      const std::string key = "printer_codes." + std::string(k.str());
      const auto* it = std::find_if(std::begin(codes), std::end(codes),
                                    [&](const auto& c) { return k.str() == c.first; });
      if (it == std::end(codes)) fail(k.source(), key, "unknown setting");
      h_.*(it->second) = string(v, key);
    }
  }

  void drives(const toml::table& t) {
    // Starts from the mappings already in h_, so drives the file does not name keep theirs. The
    // merged map is written back once, after the loop.
    auto m = split_entries(h_.DRIVES);
    std::map<std::string, int> seen;
    for (auto [kp, vp] : in_file_order(t)) {
      const toml::key& k = *kp;
      const toml::node& v = *vp;
      const std::string key = "drives." + std::string(k.str());
      // Letters are upper-cased before the checks, so "c" and "C" are one drive; a file giving
      // both fails at the second one.
      const std::string letter = ascii_upper(std::string(k.str()));
      if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
        fail(k.source(), key, "expected a drive letter from A to Z");
      }
      if (!seen.emplace(letter, 0).second) fail(k.source(), key, "drive given twice");
      const std::string dir = string(v, key);
      // An empty directory removes the drive, except for the drive in CURDRIVE, which must stay
      // mapped.
      if (dir.empty()) {
        if (letter == h_.CURDRIVE) fail(v.source(), key, "the current drive must be mapped");
        m.erase(letter);
      } else {
        // "../shared/" with base dir /cfg becomes "/shared".
        m[letter] = resolve_config_path(dir, base_);
      }
    }
    h_.DRIVES = join_entries(m);
  }

  void printers(const toml::table& t) {
    std::map<std::string, int> seen;
    for (auto [kp, vp] : in_file_order(t)) {
      const toml::key& k = *kp;
      const toml::node& v = *vp;
      const std::string key = "printers." + std::string(k.str());
      const std::string name = ascii_upper(std::string(k.str()));
      // After upper-casing, only LPT1 to LPT3 pass, so "lpt2" counts as LPT2.
      if (name.size() != 4 || name.compare(0, 3, "LPT") != 0 || name[3] < '1' || name[3] > '3') {
        fail(k.source(), key, "expected LPT1, LPT2 or LPT3");
      }
      if (!seen.emplace(name, 0).second) fail(k.source(), key, "printer given twice");
      if (!v.is_table()) {
        fail(v.source(), key, "expected { file = \"...\" } or { command = [\"...\", ...] }");
      }
      // The digit picks the slot, LPT1 being 0 and LPT3 being 2. The whole sink in that slot is
      // replaced; slots not named keep what h already holds.
      h_.PRINTERS[name[3] - '1'] = printer(*v.as_table(), v.source(), key);
    }
  }

  PrinterSink printer(const toml::table& t, const toml::source_region& where,
                      const std::string& key) const {
    // Options are collected first and checked together after the loop, so their order inside the
    // inline table does not matter.
    PrinterSink sink;
    bool has_file = false, has_command = false;
    const toml::node* charset = nullptr;
    std::string charset_key;
    for (auto [kp, vp] : in_file_order(t)) {
      const toml::key& k = *kp;
      const toml::node& v = *vp;
      const std::string sub = key + "." + std::string(k.str());
      if (k.str() == "file") {
        has_file = true;
        const std::string f = string(v, sub);
        // An empty file leaves sink.file empty instead of resolving it to the config directory.
        if (!f.empty()) sink.file = resolve_config_path(f, base_);
      } else if (k.str() == "command") {
        has_command = true;
        const toml::array* a = v.as_array();
        // as_array() gives null for a non-array, so a string or a table fails here just as an
        // empty list does.
        if (a == nullptr || a->empty()) fail(v.source(), sub, "expected a list of strings");
        for (const toml::node& word : *a) {
          if (!word.is_string() || word.as_string()->get().empty()) {
            fail(word.source(), sub, "expected a list of non-empty strings");
          }
          sink.argv.push_back(word.as_string()->get());
        }
      } else if (k.str() == "charset") {
        charset = &v;
        charset_key = sub;
      } else {
        fail(k.source(), sub, "unknown setting (expected file, command or charset)");
      }
    }
    // Equality catches both mistakes at once: neither key (false == false) and both keys (true ==
    // true).
    if (has_file == has_command) fail(where, key, "expected either file or command");
    // A command most often feeds a real printer, which knows code page 437 and takes the
    // control strings raw; a file is read by people, in UTF-8.
    sink.cp437 = has_command;
    // charset is read only after the loop, so it overrides the sink-based default set just above,
    // whatever its position in the table.
    if (charset) {
      const std::string c = string(*charset, charset_key);
      if (c != "utf-8" && c != "cp437")
        fail(charset->source(), charset_key, R"(expected "utf-8" or "cp437")");
      sink.cp437 = c == "cp437";
    }
    return sink;
  }

  void serial(const toml::table& t) {
    // Merges into the existing serial mappings as drives() does, but nothing is protected: an
    // empty device simply removes the port.
    auto m = split_entries(h_.SERIALDEVICES);
    std::map<std::string, int> seen;
    for (auto [kp, vp] : in_file_order(t)) {
      const toml::key& k = *kp;
      const toml::node& v = *vp;
      const std::string key = "serial." + std::string(k.str());
      const std::string name = ascii_upper(std::string(k.str()));
      if (name.size() != 4 || name.compare(0, 3, "COM") != 0 || name[3] < '1' || name[3] > '4') {
        fail(k.source(), key, "expected COM1, COM2, COM3 or COM4");
      }
      if (!seen.emplace(name, 0).second) fail(k.source(), key, "device given twice");
      const std::string dev = string(v, key);
      if (dev.empty()) {
        m.erase(name);
      } else {
        m[name] = resolve_config_path(dev, base_);
      }
    }
    h_.SERIALDEVICES = join_entries(m);
  }

  void colours(const toml::table& t) {
    for (auto [kp, vp] : in_file_order(t)) {
      const toml::key& k = *kp;
      const toml::node& v = *vp;
      const std::string key = "colours." + std::string(k.str());
      const auto* role = std::find_if(kColourRoles.begin(), kColourRoles.end(),
                                      [&](const ColourRole& r) { return k.str() == r.name; });
      if (role == kColourRoles.end()) fail(k.source(), key, "unknown colour role");
      const std::string_view name = role->name;
      int value;
      // exit_fg takes 0..15 and exit_bg takes 0..7; every other role takes a full 0..255 value.
      if (name == "exit_fg") {
        value = static_cast<int>(integer(v, key, 0, 15));
      } else if (name == "exit_bg") {
        value = static_cast<int>(integer(v, key, 0, 7));
      } else {
        value = static_cast<int>(integer(v, key, 0, 255));
        // hidden needs equal foreground and background by attr_fg/attr_bg (17 or 0x22 pass, 23
        // fails). Every other role needs them to differ, so 17 fails for label.
        if (name == "hidden" && attr_fg(value) != attr_bg(value)) {
          fail(v.source(), key, "foreground must equal background (e.g. 17, blue on blue)");
        }
        if (name != "hidden" && attr_fg(value) == attr_bg(value)) {
          fail(v.source(), key, "foreground equals background, so the text would not show");
        }
      }
      // Kept in out_ rather than written to h_, because apply_colours first sets the chosen
      // scheme's colours and only then these overrides.
      out_.colour_overrides.emplace_back(role->member, static_cast<int16_t>(value));
    }
  }

  void keys(const toml::table& t) {
    // Records each role set in this table, with the position of its value, for the duplicate check
    // after the loop.
    std::vector<std::pair<const KeyRole*, toml::source_region>> changed;
    for (auto [kp, vp] : in_file_order(t)) {
      const toml::key& k = *kp;
      const toml::node& v = *vp;
      const std::string key = "keys." + std::string(k.str());
      // control_prefix is a character, not a key role, so it is handled on its own and is left out
      // of the duplicate check.
      if (k.str() == "control_prefix") {
        const std::string s = string(v, key);
        if (s.size() != 1 || s[0] <= ' ' || s[0] > '~' ||
            std::isalnum(static_cast<unsigned char>(s[0])) || s[0] == '<' || s[0] == '>' ||
            s[0] == '}') {
          fail(v.source(), key, "expected one punctuation character other than < > }");
        }
        h_.CTRLPREFIX = s;
        continue;
      }
      const auto* role = std::find_if(kKeyRoles.begin(), kKeyRoles.end(),
                                      [&](const KeyRole& r) { return k.str() == r.name; });
      if (role == kKeyRoles.end()) fail(k.source(), key, "unknown key role");
      // The range 1..511 is checked first, then key_code_usable_for_role; 65 and 306 are in range
      // but fail that second test.
      const int code = static_cast<int>(integer(v, key, 1, 511));
      if (!key_code_usable_for_role(code)) {
        fail(v.source(), key,
             "key code " + std::to_string(code) +
                 " cannot serve a role (a control key, a function key or an Alt key is needed)");
      }
      h_.*(role->member) = static_cast<int16_t>(code);
      changed.emplace_back(role, v.source());
    }
    // Duplicates are judged only after the whole table is read, so two roles may swap codes within
    // one file. Each changed role is compared with every other role, changed or not, and the first
    // clash in file order is reported at that role's value.
    for (const auto& [role, where] : changed) {
      for (const KeyRole& other : kKeyRoles) {
        if (&other != role && h_.*(other.member) == h_.*(role->member)) {
          fail(where, std::string("keys.") + role->name,
               "key code " + std::to_string(h_.*(role->member)) + " is already the key of '" +
                   other.name + "'");
        }
      }
    }
  }

  const std::string& path_;
  const PathBase& base_;
  HANDOVER& h_;
  LoadedConfig out_;
};

}  // namespace

std::string resolve_config_path(const std::string& p, const PathBase& base) {
  fs::path result;
  // Only "~" and "~/..." go under home, and only when home is set. "~user", or "~" with no home,
  // is taken as relative to dir.
  if (!base.home.empty() && (p == "~" || p.rfind("~/", 0) == 0)) {
    // For "~", substr(1) is empty, so the result is home itself; for "~/x", substr(2) gives "x".
    result = fs::path(base.home) / p.substr(std::min<size_t>(2, p.size()));
  } else {
    // std::filesystem's operator/ discards dir when p is absolute, so "/dev/ttyUSB0" stays as it
    // is.
    result = fs::path(base.dir) / p;
  }
  // lexically_normal folds "." and ".." without touching the disk: "/cfg/../shared/" becomes
  // "/shared/", and the loop then drops the trailing slash. A lone "/" is kept.
  std::string s = result.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

LoadedConfig apply_config_text(std::string_view text, const std::string& path, const PathBase& base,
                               HANDOVER& h) {
  toml::table root;
  try {
    // A parse error carries no key, so its message is "FILE:LINE: description".
    root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    throw ConfigError(path + ":" + std::to_string(e.source().begin.line) + ": " +
                      std::string(e.description()));
  }
  return Reader(path, base, h).read(root);
}

LoadedConfig apply_config_file(const std::string& path, const std::string& home, HANDOVER& h) {
  std::error_code ec;
  // Checked first because an ifstream may open a directory without failing. The error_code form
  // keeps a missing path from throwing here, which leaves it to the open below.
  if (fs::is_directory(path, ec)) throw ConfigError(path + ": is a directory, not a file");
  std::ifstream in(path, std::ios::binary);
  // errno from the failed open names the cause, such as "No such file or directory".
  if (!in) throw ConfigError(path + ": cannot read: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  // bad() catches a read error that happens after a successful open.
  if (in.bad()) throw ConfigError(path + ": cannot read: " + std::strerror(errno));
  // Relative paths in the file are anchored at the file's own directory, not at the working
  // directory.
  const PathBase base{fs::path(path).parent_path().string(), home};
  return apply_config_text(text.str(), path, base, h);
}

void apply_colours(HANDOVER& h, const LoadedConfig& c, bool no_color,
                   const std::function<int()>& terminal_colours) {
  bool mono = c.scheme == Scheme::Mono;
  // Only Auto asks the terminal. With no_color true, the || short-circuits and the terminal is
  // never asked; fewer than 8 colours means mono.
  if (c.scheme == Scheme::Auto) mono = no_color || terminal_colours() < 8;
  // The scheme's colours are set before the overrides, so the overrides win.
  set_colour_scheme(h, mono);
  bool erase_set = false;
  for (const auto& [member, value] : c.colour_overrides) {
    h.*member = value;
    // Notes whether the file set ERASECOLOR, so the default below leaves it alone.
    erase_set = erase_set || member == &HANDOVER::ERASECOLOR;
  }
  // Erased areas belong to the screen background unless the file says otherwise.
  if (!erase_set) h.ERASECOLOR = h.LABELCOLOR;
  // Copied after the overrides, so BOXDRAWCOLOR always ends equal to BOXCOLOR, including any
  // override of BOXCOLOR.
  h.BOXDRAWCOLOR = h.BOXCOLOR;
}

}  // namespace tc
