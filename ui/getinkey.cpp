// GETINKEY: keyboard reads, control-key translation, the key queue, macros, recording and hot keys.
#include "ui/getinkey.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/dospath.h"
#include "common/errors.h"
#include "common/letters.h"
#include "ui/allsubs.h"
#include "ui/cp437.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kMaxMacroText = 250;
constexpr int kMaxExpansions = 100;
constexpr int kAltMScan = 50;
constexpr int kFirstFunctionScan = 59;  // F1
constexpr char kScreenDump[] = "SCREEN.DMP";
constexpr long kNoticeCentiseconds = 200;  // how long a brief notice stands when no key comes

// Control characters the keyboard layer turns into cursor and editing keys.
struct Translation {
  int from;
  int to;
};
constexpr Translation kControlKeys[] = {
    {1, key::SHIFT_TAB}, {4, key::RIGHT},      {5, key::UP},        {6, key::TAB},   {7, key::DEL},
    {10, key::F10},      {23, key::F10},       {17, key::ESC},      {19, key::LEFT}, {22, key::INS},
    {24, key::DOWN},     {25, key::CTRL_HOME}, {20, key::CTRL_END},
};

// The Alt keys of the key-name notation, by row of the keyboard: characters and first code.
struct AltRow {
  std::string_view chars;
  int first;
};
constexpr AltRow kAltRows[] = {
    {"QWERTYUIOP", 272}, {"ASDFGHJKL", 286}, {"ZXCVBNM", 300}, {"1234567890-=", 376}};

// Names compared on their first three letters (two-letter names match only exactly).
struct NamedKey {
  std::string_view name;
  int code;
};
constexpr NamedKey kNamedKeys[] = {
    {"ACK", 6},   {"BAC", 8},   {"BEE", 7},   {"BEL", 7},   {"BS", 8},    {"BTA", 271}, {"CR", 13},
    {"DEL", 339}, {"DOW", 336}, {"END", 335}, {"ENQ", 5},   {"ENT", 13},  {"EOT", 4},   {"ESC", 27},
    {"ETX", 3},   {"FF", 12},   {"FOR", 12},  {"HOM", 327}, {"INS", 338}, {"LEF", 331}, {"LF", 10},
    {"LIN", 10},  {"NUL", 0},   {"PGD", 337}, {"PGU", 329}, {"RET", 13},  {"RIG", 333}, {"RS", 30},
    {"SI", 15},   {"SO", 14},   {"SOH", 1},   {"STX", 2},   {"TAB", 9},   {"UP", 328},  {"}", 125},
};

// Names recording writes for single keys.
constexpr NamedKey kRecordedNames[] = {
    {"<BELL>", 7},
    {"<BS>", 8},
    {"<TAB>", 9},
    {"<LF>", 10},
    {"<FF>", 12},
    {"<ENTER>", 13},
    {"<ESC>", 27},
    {"<DELETE>", key::DEL},
    {"<DOWN>", key::DOWN},
    {"<END>", key::END},
    {"<HOME>", key::HOME},
    {"<INSERT>", key::INS},
    {"<LEFT>", key::LEFT},
    {"<PGDN>", key::PGDN},
    {"<PGUP>", key::PGUP},
    {"<RIGHT>", key::RIGHT},
    {"<SHIFT-TAB>", key::SHIFT_TAB},
    {"<UP>", key::UP},
};

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

int alt_code(char c) {
  for (const AltRow& row : kAltRows) {
    size_t i = row.chars.find(c);
    if (i != std::string_view::npos) return row.first + static_cast<int>(i);
  }
  return -1;
}

int control_code(char c) { return (c >= '@' && c <= '_') ? c - 64 : -1; }

// "F1".."F10" -> 1..10, else 0.
int function_number(std::string_view s) {
  if (s.size() < 2 || s.size() > 3 || s[0] != 'F' || s[1] < '1' || s[1] > '9') return 0;
  if (s.size() == 2) return s[1] - '0';
  return (s[1] == '1' && s[2] == '0') ? 10 : 0;
}

int decimal_code(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
    if (v > 511) return -1;
  }
  return v;
}

// The key bytes of one code: one byte for 0-255, 0 and the scan code for extended keys.
std::string key_bytes(int code) {
  if (code >= key::EXT) return std::string{'\0', static_cast<char>(code - key::EXT)};
  return std::string(1, static_cast<char>(code));
}

std::string convert(const std::string& text, const std::string& ctrlprefix, bool drop_nul) {
  std::string out;
  std::string from_name;  // parallel to out: 1 where the byte came from a bracketed name
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      size_t close = text.find('>', i + 1);
      if (close != std::string::npos) {
        int code = key_for_name(text.substr(i + 1, close - i - 1), ctrlprefix);
        if (code >= 0) {
          // A NUL key would pair with the next byte into a different extended key in the queue.
          if (code != 0 || !drop_nul) {
            std::string bytes = key_bytes(code);
            out += bytes;
            from_name.append(bytes.size(), '\1');
          }
          // Scanning resumes after the inserted bytes, so a scan code of "<" is never re-read.
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
    from_name += '\0';
  }
  for (size_t j = 0; j < out.size(); ++j)
    if (out[j] == '}' && from_name[j] == '\0') out[j] = '\r';
  return out;
}

// Takes one key off the front of the queue; 0 when only a stray NUL byte was left.
int take_key(std::string& queue) {
  auto first = static_cast<unsigned char>(queue[0]);
  if (first != 0) {
    queue.erase(0, 1);
    return first;
  }
  if (queue.size() < 2) {
    queue.clear();
    return 0;
  }
  int code = key::EXT + static_cast<unsigned char>(queue[1]);
  queue.erase(0, 2);
  return code;
}

// Paste texts go into the queue as ordinary characters only.
std::string paste_bytes(const std::string& clip) {
  std::string out;
  for (char c : clip)
    if (c != '\0') out += c;
  return out;
}

bool next_raw(Ui& ui, RawKey& raw) {
  if (!ui.kb.typeahead.empty()) {
    raw = ui.kb.typeahead.front();
    ui.kb.typeahead.pop_front();
    return true;
  }
  return ui.con.read_key(raw);
}

RawKey wait_raw(Ui& ui) {
  RawKey raw;
  while (!next_raw(ui, raw)) ui.con.wait_input(kKeyWaitMs);
  return raw;
}

long centiseconds_of_day(const DateTime& t) {
  return ((t.hour * 60L + t.minute) * 60L + t.second) * 100L + t.centisecond;
}

// Holds the screen for one second of the system clock; a clock passing midnight ends it early.
// Keys typed meanwhile are kept for later, so the wait never spins on a waiting key.
void hold_one_second(Ui& ui) {
  const long start = centiseconds_of_day(ui.con.clock().now());
  for (;;) {
    RawKey raw;
    while (ui.con.read_key(raw)) ui.kb.typeahead.push_back(raw);
    ui.con.wait_input(100);
    const long now = centiseconds_of_day(ui.con.clock().now());
    if (now < start || now - start >= 100) return;
  }
}

// The recording box: drawn over a saved area that is put back when it closes.
class RecordingBox {
 public:
  RecordingBox(Ui& ui, const std::string& text)
      : ui_(ui),
        area_(save_area(ui, 10, 20, 3, 42)),
        cursor_(ui.scr().cursor),
        msg_(ui.MSG),
        msgcolor_(ui.MSGCOLOR) {
    const SETTINGS& ho = ui.settings;
    BOX(ui, 10, 20, 40, 3, ho.CLOCKCOLOR, ho.BOXFRAME, Shadow::Off);
    print_at(ui, 11, 22, text, ho.CLOCKCOLOR);
  }
  ~RecordingBox() {
    restore_area(ui_, area_);
    ui_.scr().cursor = cursor_;
    ui_.MSG = msg_;
    ui_.MSGCOLOR = msgcolor_;
  }
  RecordingBox(const RecordingBox&) = delete;
  RecordingBox& operator=(const RecordingBox&) = delete;

 private:
  Ui& ui_;
  SavedArea area_;
  Pos cursor_;
  std::string msg_;
  int msgcolor_;
};

// Alt-M: ends a running recording, or asks for the function key that starts one.
void toggle_recording(Ui& ui) {
  KeyboardState& kb = ui.kb;
  if (kb.RECSLOT >= 1 && kb.RECSLOT <= MACROSLOTS) {
    ui.MACROKEY[kb.RECSLOT] = static_cast<int16_t>(314 + kb.RECSLOT);
    kb.RECSLOT = 0;
    RecordingBox box(ui, "           Recording ended");
    hold_one_second(ui);
    return;
  }
  kb.RECSLOT = 100;
  RecordingBox box(ui, "Press Function Key to start recording");
  for (;;) {
    RawKey raw = wait_raw(ui);
    if (raw.ch == key::ESC) {
      kb.RECSLOT = 0;
      return;
    }
    if (raw.ch == 0 && raw.scan >= kFirstFunctionScan && raw.scan < kFirstFunctionScan + 9) {
      kb.RECSLOT = raw.scan - kFirstFunctionScan + 1;
      ui.MACROTEXT[kb.RECSLOT].clear();
      return;
    }
    error_beep(ui);
  }
}

void record_key(Ui& ui, int code) {
  if (ui.settings.SOUNDON) ui.con.tone(500, 0.2);
  std::string& text = ui.MACROTEXT[ui.kb.RECSLOT];
  std::string name = key_name(code);
  if (text.size() + name.size() > kMaxMacroText)
    error_beep(ui);
  else
    text += name;
}

int translate(int ch) {
  for (const Translation& t : kControlKeys)
    if (t.from == ch) return t.to;
  return ch;
}

DriveTable drive_table(const SETTINGS& ho) {
  return DriveTable(ho.DRIVES, ho.CURDRIVE.empty() ? 'C' : ho.CURDRIVE[0]);
}

// Appends the screen to SCREEN.DMP, as UTF-8 text that an editor shows as the screen did. The key
// works on any screen, so a failing disk only beeps here instead of reaching a program's error
// trap from a place it does not expect.
void screen_dump(Ui& ui) {
  try {
    std::string out(70, '-');
    const DateTime t = ui.con.clock().now();
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", t.month, t.day, t.year);
    out += date;
    out += "\r\n";
    for (int r = 1; r <= Screen::kRows; ++r) {
      // Every cell is a glyph here, codes 1-31 too (the arrows and markers of the screens).
      out += cp437_to_utf8(ui.scr().row_text(r).substr(0, 79));
      out += "\r\n";
    }
    const std::string name = ui.DATAPATH + kScreenDump;
    const std::string path = drive_table(ui.settings).resolve(ui.fs, name);
    auto file = ui.fs.open(path, OpenMode::Append);
    file->append(out.data(), out.size());
    const std::string said = "Screen saved to ";
    brief_notice(ui, said + (said.size() + name.size() <= 79 ? name : kScreenDump));
  } catch (const TcError&) {
    error_beep(ui);
  }
}

void shell(Ui& ui) {
  std::string dir;
  try {
    dir = drive_table(ui.settings).resolve_dir(ui.fs, ui.DATAPATH);
  } catch (const TcError&) {
    error_beep(ui);
    return;
  }
  ui.con.run_shell(dir);
}

int macro_slot(const Ui& ui, int code) {
  const int count = std::min<int>(std::max<int>(ui.MACROCOUNT, 0), MACROSLOTS);
  for (int s = 1; s <= count; ++s)
    if (ui.MACROKEY[s] == code) return s;
  return 0;
}

}  // namespace

void brief_notice(Ui& ui, const std::string& text) {
  const SETTINGS& ho = ui.settings;
  const SavedArea row = save_area(ui, 24, 1, 1, Screen::kCols);
  const Pos cursor = ui.scr().cursor;
  const bool visible = ui.scr().cursor_visible;
  const std::string msg = ui.MSG;
  const int msgcolor = ui.MSGCOLOR;
  const std::string shown = text.substr(0, 79);
  print_at(ui, 24, 1, std::string(79, static_cast<char>(ho.LINECHAR)), ho.LABELCOLOR);
  print_at(ui, 24, centre_col(static_cast<int>(shown.size())), shown, ho.VALUECOLOR);
  cursor_show(ui, false);
  // Stands until a key is typed, which is kept for whoever reads next, or for a few seconds of
  // the system clock; a playing macro does not wait at all.
  const long start = centiseconds_of_day(ui.con.clock().now());
  for (;;) {
    if (!ui.kb.typeahead.empty() || !ui.kb.KEYQUEUE.empty()) break;
    RawKey raw;
    if (ui.con.read_key(raw)) {
      ui.kb.typeahead.push_back(raw);
      break;
    }
    const long passed = centiseconds_of_day(ui.con.clock().now()) - start;
    if (passed < 0 || passed >= kNoticeCentiseconds) break;
    ui.con.wait_input(static_cast<int>(kNoticeCentiseconds - passed) * 10);
  }
  restore_area(ui, row);
  ui.scr().cursor = cursor;
  cursor_show(ui, visible);
  ui.MSG = msg;
  ui.MSGCOLOR = msgcolor;
}

int key_for_name(const std::string& name, const std::string& ctrlprefix) {
  size_t b = name.find_first_not_of(' ');
  if (b == std::string::npos) return -1;
  size_t e = name.find_last_not_of(' ');
  const std::string n = ascii_upper(std::string_view(name).substr(b, e - b + 1));
  const std::string_view s = n;

  if (int v = decimal_code(s); v >= 0) return v;
  if (s.size() == 5 && starts_with(s, "ALT")) {
    if (int v = alt_code(s[4]); v >= 0) return v;
  }
  if (s.size() == 6 && starts_with(s, "CTRL")) {
    if (int v = control_code(s[5]); v >= 0) return v;
  }
  if (!ctrlprefix.empty() && s.size() == 2 && s[0] == ascii_upper(ctrlprefix[0])) {
    if (int v = control_code(s[1]); v >= 0) return v;
  }
  if (int f = function_number(s)) return key::F1 + f - 1;
  struct Shifted {
    std::string_view prefix;
    int first;
  };
  for (const Shifted& m : {Shifted{"SHIFT", key::SHIFT_F1}, Shifted{"CTRL", key::CTRL_F1},
                           Shifted{"ALT", key::ALT_F1}}) {
    if (s.size() > m.prefix.size() + 1 && starts_with(s, m.prefix)) {
      if (int f = function_number(s.substr(m.prefix.size() + 1))) return m.first + f - 1;
    }
  }
  if (s.size() == 9 && starts_with(s, "SHIFT") && s.substr(6) == "TAB") return key::SHIFT_TAB;
  if (starts_with(s, "PAGE")) {
    std::string_view rest = s.substr(4);
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '-')) rest.remove_prefix(1);
    if (rest == "DOWN") return key::PGDN;
    if (rest == "UP") return key::PGUP;
  }
  const std::string_view first3 = s.substr(0, 3);
  for (const NamedKey& k : kNamedKeys)
    if (k.name == first3) return k.code;
  return -1;
}

std::string convert_macro(const std::string& text, const std::string& ctrlprefix) {
  return convert(text, ctrlprefix, false);
}

std::string key_name(int code) {
  if (code == '}') return "<}>";
  if (code >= 32 && code <= 254) return std::string(1, static_cast<char>(code));
  for (const NamedKey& k : kRecordedNames)
    if (k.code == code) return std::string(k.name);
  if (code >= 1 && code <= 31) return std::string("<CTRL-") + static_cast<char>(code + 64) + ">";
  for (const AltRow& row : kAltRows) {
    const int n = static_cast<int>(row.chars.size());
    if (code >= row.first && code < row.first + n) {
      char c = row.chars[static_cast<size_t>(code - row.first)];
      if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string("<ALT-") + c + ">";
    }
  }
  struct FunctionRow {
    int first;
    std::string_view prefix;
  };
  for (const FunctionRow& f :
       {FunctionRow{key::F1, ""}, FunctionRow{key::SHIFT_F1, "SHIFT-"},
        FunctionRow{key::CTRL_F1, "CTRL-"}, FunctionRow{key::ALT_F1, "ALT-"}}) {
    if (code >= f.first && code < f.first + 10)
      return "<" + std::string(f.prefix) + "F" + std::to_string(code - f.first + 1) + ">";
  }
  return "<" + std::to_string(code) + ">";
}

int GETINKEY(Ui& ui, int mode) {
  const bool lookahead = mode < 0;
  KeyboardState& kb = ui.kb;
  const SETTINGS& ho = ui.settings;

  RawKey raw;
  if (next_raw(ui, raw)) {
    if (raw.ch == 0 && raw.scan == kAltMScan) {
      toggle_recording(ui);
      return 0;
    }
    const int typed = raw.ch != 0 ? translate(raw.ch) : key::EXT + raw.scan;
    if (typed == key::ESC && !kb.KEYQUEUE.empty()) {
      kb.KEYQUEUE.clear();
      return 0;
    }
    kb.KEYQUEUE += key_bytes(typed);
    // Recorded whatever the mode: a key first seen by a look-ahead is later served from the
    // queue and would otherwise never reach the recording.
    if (kb.RECSLOT >= 1 && kb.RECSLOT <= MACROSLOTS) record_key(ui, typed);
  }

  int k = 0;
  int expansions = 0;
  for (;;) {
    if (kb.KEYQUEUE.empty()) return 0;
    k = take_key(kb.KEYQUEUE);
    if (k == 0) continue;
    if (k == ho.KEY_PASTEREC || k == ho.KEY_PASTEFIELD) {
      const std::string clip = paste_bytes(k == ho.KEY_PASTEREC ? kb.RECNOCLIP : kb.FIELDCLIP);
      if (!clip.empty() || !kb.KEYQUEUE.empty()) {
        // A paste key inside its own clip would refill the queue for ever.
        if (++expansions > kMaxExpansions) {
          kb.KEYQUEUE.clear();
          return 0;
        }
        kb.KEYQUEUE.insert(0, clip);
        continue;
      }
    }
    if (!kb.MACROSOFF) {
      const int slot = macro_slot(ui, k);
      if (slot != 0 && !ui.MACROTEXT[slot].empty()) {
        if (++expansions > kMaxExpansions) {
          kb.KEYQUEUE.clear();
          return 0;
        }
        kb.KEYQUEUE.insert(0, convert(ui.MACROTEXT[slot], ho.CTRLPREFIX, true));
        continue;
      }
    }
    break;
  }

  kb.PREVKEY = kb.LASTKEY;
  kb.LASTKEY = k;
  if (lookahead) {
    // The hot keys act once, on the read that takes the key from the queue.
    kb.KEYQUEUE.insert(0, key_bytes(k));
    return k;
  }
  if (k == ho.KEY_SCREENDUMP) {
    screen_dump(ui);
    return 1;
  }
  if (k == ho.KEY_SHELL) shell(ui);
  return k;
}

}  // namespace tc
