// tty-keys: the escape-sequence table and the byte decoder behind the terminal back end.
#include "ui/tty-keys.h"

#include <cstdlib>
#include <optional>

#include "common/letters.h"
#include "ui/cp437.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr char kEsc = 0x1B;
constexpr int kCtrlAt = key::EXT + 3;  // Ctrl-@ / Ctrl-Space: the PC gave character 0, scan 3
constexpr size_t kMaxSequence = 40;    // longer "sequences" are line noise, not keys

// One key and the codes of its modified forms (0: the PC keyboard had no code for it).
// tilde: the n of "ESC [ n ~" (0 none); final: the letter of "ESC [ X" and "ESC O X" (0 none).
struct KeyForms {
  int tilde;
  char final;
  int plain, shift, ctrl, alt;
};

using namespace key;

// Shift on the grey cursor keys gives the plain key, as on the PC; Alt with them gave nothing.
constexpr KeyForms kKeyForms[] = {
    {0, 'A', UP, UP, 0, 0},
    {0, 'B', DOWN, DOWN, 0, 0},
    {0, 'C', RIGHT, RIGHT, CTRL_RIGHT, 0},
    {0, 'D', LEFT, LEFT, CTRL_LEFT, 0},
    {1, 'H', HOME, HOME, CTRL_HOME, 0},
    {4, 'F', END, END, CTRL_END, 0},
    {7, 0, HOME, HOME, CTRL_HOME, 0},  // rxvt
    {8, 0, END, END, CTRL_END, 0},     // rxvt
    {2, 0, INS, INS, 0, 0},
    {3, 0, DEL, DEL, 0, 0},
    {5, 0, PGUP, PGUP, CTRL_PGUP, 0},
    {6, 0, PGDN, PGDN, CTRL_PGDN, 0},
    {11, 'P', fkey(1), SHIFT_F1 + 0, CTRL_F1 + 0, ALT_F1 + 0},
    {12, 'Q', fkey(2), SHIFT_F1 + 1, CTRL_F1 + 1, ALT_F1 + 1},
    {13, 'R', fkey(3), SHIFT_F1 + 2, CTRL_F1 + 2, ALT_F1 + 2},
    {14, 'S', fkey(4), SHIFT_F1 + 3, CTRL_F1 + 3, ALT_F1 + 3},
    {15, 0, fkey(5), SHIFT_F1 + 4, CTRL_F1 + 4, ALT_F1 + 4},
    {17, 0, fkey(6), SHIFT_F1 + 5, CTRL_F1 + 5, ALT_F1 + 5},
    {18, 0, fkey(7), SHIFT_F1 + 6, CTRL_F1 + 6, ALT_F1 + 6},
    {19, 0, fkey(8), SHIFT_F1 + 7, CTRL_F1 + 7, ALT_F1 + 7},
    {20, 0, fkey(9), SHIFT_F1 + 8, CTRL_F1 + 8, ALT_F1 + 8},
    {21, 0, fkey(10), SHIFT_F1 + 9, CTRL_F1 + 9, ALT_F1 + 9},
    {23, 0, F11, 0, 0, 0},
    {24, 0, F12, 0, 0, 0},
};

// Sequences that follow no modifier scheme.
const KeySequence kFixedSequences[] = {
    {"\x1b[Z", SHIFT_TAB},
    {"\x1b[1;2Z", SHIFT_TAB},
    // Linux console F1-F5.
    {"\x1b[[A", fkey(1)},
    {"\x1b[[B", fkey(2)},
    {"\x1b[[C", fkey(3)},
    {"\x1b[[D", fkey(4)},
    {"\x1b[[E", fkey(5)},
    // rxvt: Shift-arrows and Ctrl-arrows.
    {"\x1b[a", UP},
    {"\x1b[b", DOWN},
    {"\x1b[c", RIGHT},
    {"\x1b[d", LEFT},
    {"\x1bOa", 0},
    {"\x1bOb", 0},
    {"\x1bOc", CTRL_RIGHT},
    {"\x1bOd", CTRL_LEFT},
    // The numeric keypad in application mode types what is printed on it.
    {"\x1bOp", '0'},
    {"\x1bOq", '1'},
    {"\x1bOr", '2'},
    {"\x1bOs", '3'},
    {"\x1bOt", '4'},
    {"\x1bOu", '5'},
    {"\x1bOv", '6'},
    {"\x1bOw", '7'},
    {"\x1bOx", '8'},
    {"\x1bOy", '9'},
    {"\x1bOM", ENTER},
    {"\x1bOj", '*'},
    {"\x1bOk", '+'},
    {"\x1bOm", '-'},
    {"\x1bOn", '.'},
    {"\x1bOo", '/'},
    {"\x1bOX", '='},
};

// xterm's modifier parameter m: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta). The PC gave Alt first.
int modified(const KeyForms& k, int m) {
  int bits = m - 1;
  if (bits & (2 | 8)) return k.alt;
  if (bits & 4) return k.ctrl;
  if (bits & 1) return k.shift;
  return k.plain;
}

std::vector<KeySequence> build_table() {
  std::vector<KeySequence> t;
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";
  for (const KeyForms& k : kKeyForms) {
    if (k.final) {
      bool fkey_letter = k.final >= 'P' && k.final <= 'S';
      if (!fkey_letter) t.push_back({csi + k.final, k.plain});
      t.push_back({ss3 + k.final, k.plain});
      for (int m = 2; m <= 16; ++m) {
        t.push_back({csi + "1;" + std::to_string(m) + k.final, modified(k, m)});
        if (m <= 8) t.push_back({ss3 + std::to_string(m) + k.final, modified(k, m)});
      }
    }
    if (k.tilde) {
      std::string n = std::to_string(k.tilde);
      t.push_back({csi + n + "~", k.plain});
      for (int m = 2; m <= 16; ++m)
        t.push_back({csi + n + ";" + std::to_string(m) + "~", modified(k, m)});
      t.push_back({csi + n + "$", k.shift});  // rxvt's shifted, control and both forms
      t.push_back({csi + n + "^", k.ctrl});
      t.push_back({csi + n + "@", k.ctrl});
    }
  }
  for (const KeySequence& s : kFixedSequences) t.push_back(s);
  return t;
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The Alt code of a letter, digit, "-" or "=", or -1.
int alt_code(unsigned char c) {
  if (is_letter(c)) return key::alt(static_cast<char>(ascii_upper(c)));
  if (c >= '1' && c <= '9') return ALT_1 + (c - '1');
  if (c == '0') return ALT_1 + 9;
  if (c == '-') return ALT_1 + 10;
  if (c == '=') return ALT_1 + 11;
  return -1;
}

// A character reported with its modifiers (CSI u and modifyOtherKeys forms).
int modified_char(long cp, int mods) {
  int bits = mods > 0 ? mods - 1 : 0;
  bool shift = bits & 1, alt = bits & (2 | 8), ctrl = bits & 4;
  if (cp < 0 || cp > 0x10FFFF) return -1;
  if (alt) return ctrl || cp > 127 ? -1 : alt_code(static_cast<unsigned char>(cp));
  if (ctrl) {
    if (cp < 128 && is_letter(static_cast<unsigned char>(cp)))
      return ascii_upper(static_cast<unsigned char>(cp)) - 64;
    switch (cp) {
      case '@':
      case ' ':
      case '2':
        return kCtrlAt;
      case '[':
        return 27;
      case '\\':
        return 28;
      case ']':
        return 29;
      case '^':
      case '6':
        return 30;
      case '_':
      case '-':
        return 31;
      case 13:
        return 10;
      case 8:
      case 127:
        return 127;
      default:
        return -1;
    }
  }
  switch (cp) {
    case 13:
      return ENTER;
    case 9:
      return shift ? SHIFT_TAB : TAB;
    case 27:
      return ESC;
    case 8:
    case 127:
      return BACKSPACE;
    default:
      break;
  }
  if (cp < 32) return -1;
  if (shift) cp = ascii_upper(cp);
  int code = unicode_to_cp437(static_cast<char32_t>(cp));
  return code >= 32 && code != 127 ? code : -1;
}

// Parses "n;m:e;..." into numbers; false on anything but digits, ';' and ':'.
struct Param {
  long value = -1;  // -1 missing
  long sub = -1;    // the first ":" sub-parameter
};
bool parse_params(std::string_view s, std::vector<Param>& out) {
  out.assign(1, Param{});
  int part = 0;  // 0 the value, 1 its first sub-parameter, 2 later ones (unused)
  for (char c : s) {
    if (c == ';') {
      out.push_back(Param{});
      part = 0;
    } else if (c == ':') {
      if (++part == 1) out.back().sub = 0;
    } else if (is_digit(static_cast<unsigned char>(c))) {
      if (part > 1) continue;
      long& v = part == 0 ? out.back().value : out.back().sub;
      if (v < 0) v = 0;
      if (v < 10000000) v = v * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

// Keys that terminals report as "ESC [ code ; mods u" or "ESC [ 27 ; mods ; code ~".
int generic_csi(std::string_view seq) {
  char final = seq.back();
  std::vector<Param> p;
  if (!parse_params(seq.substr(2, seq.size() - 3), p)) return -1;
  long cp, mods = 1, event = 1;
  if (final == 'u') {
    cp = p[0].value;
    if (p.size() > 1) {
      if (p[1].value >= 0) mods = p[1].value;
      if (p[1].sub >= 0) event = p[1].sub;
    }
  } else if (final == '~' && p.size() == 3 && p[0].value == 27) {
    if (p[1].value >= 0) mods = p[1].value;
    cp = p[2].value;
  } else {
    return -1;
  }
  if (event == 3) return -1;  // a key release
  return modified_char(cp, static_cast<int>(mods));
}

// An ordinary byte: control characters are Ctrl keys; DEL and BS are both Backspace.
int plain_code(unsigned char c) {
  if (c == 0) return kCtrlAt;
  if (c == 0x7F) return BACKSPACE;
  return c;
}

// Alt with a cursor or function key: only Alt-F1..Alt-F10 had codes.
int alt_of(int code) {
  if (code >= fkey(1) && code <= F10) return ALT_F1 + (code - fkey(1));
  return -1;
}

}  // namespace

const std::vector<KeySequence>& builtin_key_sequences() {
  static const std::vector<KeySequence> table = build_table();
  return table;
}

RawKey raw_key_for_code(int code) {
  if (code >= EXT) return RawKey{0, static_cast<uint8_t>(code - EXT)};
  return RawKey{static_cast<uint8_t>(code), 0};
}

int escape_delay_from_env() {
  const char* s = std::getenv("ESCDELAY");
  if (!s || !*s) return TtyKeys::kDefaultEscapeDelayMs;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (*end != '\0' || v < 0 || v > 10000) return TtyKeys::kDefaultEscapeDelayMs;
  return static_cast<int>(v);
}

TtyKeys::TtyKeys(int escape_delay_ms) : delay_ms_(escape_delay_ms < 0 ? 0 : escape_delay_ms) {
  for (const KeySequence& s : builtin_key_sequences()) table_[s.bytes] = s.code;
}

void TtyKeys::add_sequence(const std::string& bytes, int code) { table_[bytes] = code; }

int TtyKeys::lookup(std::string_view seq) const {
  auto it = table_.find(seq);
  if (it == table_.end()) return -2;
  return it->second > 0 ? it->second : -1;
}

namespace {

struct Utf8Result {
  size_t used = 0;
  int code = -1;
  bool need_more = false;
};

// One UTF-8 character starting at b[at]; undecodable bytes are dropped one at a time.
Utf8Result utf8_at(std::string_view b, size_t at, bool settle) {
  auto c = static_cast<unsigned char>(b[at]);
  size_t n;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07;
  } else {
    return {at + 1, -1, false};
  }
  for (size_t i = 1; i < n; ++i) {
    if (at + i >= b.size())
      return settle ? Utf8Result{b.size(), -1, false} : Utf8Result{0, -1, true};
    auto d = static_cast<unsigned char>(b[at + i]);
    if ((d & 0xC0) != 0x80) return {at + i, -1, false};
    cp = (cp << 6) | (d & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {at + n, -1, false};
  int code = unicode_to_cp437(cp);
  // Glyphs of the control codes would arrive as Ctrl keys; they are not typed characters.
  if (code < 32 || code == 127) code = -1;
  return {at + n, code, false};
}

}  // namespace

TtyKeys::Step TtyKeys::csi_step(std::string_view b, size_t start) const {
  size_t i = start + 2;
  if (i >= b.size()) return {0, -1, true};
  if (b[i] == '[') {  // Linux console: ESC [ [ letter
    if (i + 1 >= b.size()) return {0, -1, true};
    return {i + 2, lookup(b.substr(start, 4)), false};
  }
  if (b[i] == 'M') {  // a mouse report carries three raw bytes
    if (i + 3 >= b.size()) return {0, -1, true};
    return {i + 4, -1, false};
  }
  for (; i < b.size(); ++i) {
    auto c = static_cast<unsigned char>(b[i]);
    if (i - start >= kMaxSequence) return {i, -1, false};
    if (c >= 0x30 && c <= 0x3F) continue;
    // rxvt ends its shifted keys with "$", which is otherwise an intermediate byte.
    if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      std::string_view seq = b.substr(start, i + 1 - start);
      int code = lookup(seq);
      if (code == -2) code = generic_csi(seq);
      return {i + 1, code, false};
    }
    if (c >= 0x20 && c <= 0x2F) continue;
    return {i, -1, false};  // broken off: drop what came, decode the rest afresh
  }
  return {0, -1, true};
}

TtyKeys::Step TtyKeys::ss3_step(std::string_view b, size_t start) const {
  size_t i = start + 2;
  if (i >= b.size()) return {0, -1, true};
  while (is_digit(static_cast<unsigned char>(b[i])) || b[i] == ';') {
    if (++i >= b.size()) return {0, -1, true};
    if (i - start >= kMaxSequence) return {i, -1, false};
  }
  auto c = static_cast<unsigned char>(b[i]);
  if (c >= 0x40 && c <= 0x7E) {
    int code = lookup(b.substr(start, i + 1 - start));
    return {i + 1, code < 0 ? -1 : code, false};
  }
  if (i == start + 2) return {start + 2, alt_code('O'), false};  // Alt-O, then another key
  return {i, -1, false};
}

TtyKeys::Step TtyKeys::escape_step(std::string_view b, bool settle) const {
  if (b.size() == 1) return settle ? Step{1, ESC, false} : Step{0, -1, true};
  auto c1 = static_cast<unsigned char>(b[1]);
  if (c1 == '[' || c1 == 'O') {
    Step s = c1 == '[' ? csi_step(b, 0) : ss3_step(b, 0);
    if (!s.need_more || !settle) return s;
    // Settled unfinished: "ESC O" alone was Alt-O; anything longer is dropped.
    if (c1 == 'O' && b.size() == 2) return {2, alt_code('O'), false};
    return {b.size(), -1, false};
  }
  if (c1 == kEsc) {
    // ESC before a whole sequence is Alt with that key; otherwise the first ESC is an Esc.
    if (b.size() == 2) return settle ? Step{1, ESC, false} : Step{0, -1, true};
    auto c2 = static_cast<unsigned char>(b[2]);
    if (c2 != '[' && c2 != 'O') return {1, ESC, false};
    Step s = c2 == '[' ? csi_step(b, 1) : ss3_step(b, 1);
    if (s.need_more) return settle ? Step{1, ESC, false} : s;
    if (c2 == 'O' && s.used == 3) return {1, ESC, false};  // ESC, then Alt-O
    return {s.used, s.code < 0 ? -1 : alt_of(s.code), false};
  }
  if (is_digit(c1)) return {2, c1 == '0' ? F10 : fkey(c1 - '0'), false};
  if (c1 >= 0x80) {
    Utf8Result u = utf8_at(b, 1, settle);
    if (u.need_more) return {0, -1, true};
    return {u.used, -1, false};  // Alt with a non-ASCII character has no code
  }
  // Alt with a letter, "-" or "="; other Alt combinations had no code and are dropped.
  return {2, alt_code(c1), false};
}

TtyKeys::Step TtyKeys::step(std::string_view b, bool settle) const {
  auto c = static_cast<unsigned char>(b[0]);
  if (c == kEsc) return escape_step(b, settle);
  if (c >= 0x80) {
    Utf8Result u = utf8_at(b, 0, settle);
    return {u.used, u.code, u.need_more};
  }
  return {1, plain_code(c), false};
}

void TtyKeys::decode(bool settle) {
  std::string_view view(buf_);
  size_t pos = 0;
  while (pos < view.size()) {
    Step s = step(view.substr(pos), settle);
    if (s.need_more) break;
    if (s.code > 0) out_.push_back(s.code);
    pos += s.used;
  }
  buf_.erase(0, pos);
}

void TtyKeys::settle_if_due(int64_t now_ms) {
  if (!buf_.empty() && now_ms - since_ms_ >= delay_ms_) decode(true);
}

void TtyKeys::feed(std::string_view bytes, int64_t now_ms) {
  settle_if_due(now_ms);
  size_t old = buf_.size();
  buf_.append(bytes);
  size_t total = buf_.size();
  decode(false);
  // The remainder is an unfinished sequence; it waits from the arrival of its first byte.
  if (!buf_.empty() && total - buf_.size() >= old) since_ms_ = now_ms;
}

bool TtyKeys::next(RawKey& key, int64_t now_ms) {
  settle_if_due(now_ms);
  if (out_.empty()) return false;
  key = raw_key_for_code(out_.front());
  out_.pop_front();
  return true;
}

bool TtyKeys::ready(int64_t now_ms) {
  settle_if_due(now_ms);
  return !out_.empty();
}

int TtyKeys::ms_until_settled(int64_t now_ms) const {
  if (buf_.empty()) return -1;
  int64_t left = since_ms_ + delay_ms_ - now_ms;
  return left < 0 ? 0 : static_cast<int>(left);
}

void TtyKeys::clear() {
  buf_.clear();
  out_.clear();
}

}  // namespace tc
