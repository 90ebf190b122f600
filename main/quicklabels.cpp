// Quick labels: the format language, the .QLB file, printing a label and the setup screen.
#include "main/quicklabels.h"

#include <algorithm>
#include <memory>

#include "common/errors.h"
#include "common/files.h"
#include "common/letters.h"
#include "main/ctc.h"
#include "main/find.h"
#include "main/open.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/getinkey.h"
#include "ui/keys.h"
#include "ui/printer.h"

namespace tc {

namespace {

constexpr const char* kRefused = "Error in Quick Label String";
constexpr const char* kLoadErrors = "Error(s) found in one or more Quick Labels";
constexpr const char* kNoLabels = "No Quick Labels defined for this file";
constexpr const char* OP_READ_QLB = "read quick labels";
constexpr const char* OP_WRITE_QLB = "write quick labels";
constexpr long kNumberCap = 1000000;  // far beyond any field, count or width

// The number a text reads as from `from` on: leading blanks, a sign, digits. `digits` is how
// many digits were read; none gives 0.
long read_number(std::string_view t, size_t from, int& digits) {
  size_t i = from;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  long n = 0;
  digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    if (n < kNumberCap) n = n * 10 + (t[i] - '0');
    ++i;
    ++digits;
  }
  return negative ? -n : n;
}

int decimal_digits(long n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// The value of the two characters after position i, for T, S and W.
long two_chars(std::string_view t, size_t i) {
  int digits = 0;
  const size_t from = std::min(i + 1, t.size());
  return read_number(t.substr(from, 2), 0, digits);
}

bool is_line_end(int code) { return code >= QL_CR && code <= QL_CR + 8; }

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int parse_quick_label(std::string_view text, int NFIELDS, QuickLabel& ql) {
  ql = QuickLabel{};
  size_t p = 0;  // 0-based: the position p - 1 of the format language
  const size_t blank = text.find(' ');
  if (blank != std::string_view::npos) {
    const std::string word = ascii_upper(std::string(text.substr(0, blank)));
    if (word.size() >= 4 && word.compare(0, 3, "LPT") == 0 && word[3] >= '1' && word[3] <= '3') {
      ql.QLPORT = word[3] - '1';
      p = 4;
    } else if (word.compare(0, 3, "COM") == 0) {
      ql.QLPORT = QLPORT_SERIAL;
      ql.QLDEVICE = word;
      p = word.size();
    }
  }
  int texts = 0;
  while (p < text.size()) {
    const char c = text[p];
    const int at = static_cast<int>(p);
    if (c == ' ') {
      ++p;
      continue;
    }
    const char u = ascii_upper(c);
    if (u == 'C' && p + 1 < text.size() && ascii_upper(text[p + 1]) == 'R') {
      int digits = 0;
      const long k = read_number(text, p + 2, digits);
      // CR1 is CR; ten or more empty lines have no code of their own.
      if (k < 0 || k > 9) return at;
      ql.QLCODES.push_back(k == 0 ? QL_CR : 1000 + static_cast<int>(k));
      p += digits > 0 ? 2 + static_cast<size_t>(decimal_digits(k)) : 1;
    } else if (u == 'T' || u == 'S' || u == 'W') {
      const long n = two_chars(text, p);
      if (n < 0) return at;
      if (u == 'T')
        ql.QLMARGIN = static_cast<int>(n);
      else
        ql.QLCODES.push_back((u == 'S' ? QL_SPACES : QL_WAIT) + static_cast<int>(n));
      // The two characters are the separator as well: a one-digit value is followed by a blank.
      p += 2;
    } else if (u == 'F') {
      int digits = 0;
      const long n = read_number(text, p + 1, digits);
      if (n < 0 || n > NFIELDS) return at;
      ql.QLCODES.push_back(static_cast<int>(n));
      // A bare F takes nothing after it, so one blank still separates it from what follows.
      p += 1 + (digits > 0 ? static_cast<size_t>(decimal_digits(n)) : 0);
    } else if (c == '"') {
      const size_t close = text.find('"', p + 1);
      if (close == std::string_view::npos || texts == QLLITERALS) return at;
      ql.QLTEXTS[static_cast<size_t>(++texts)] = std::string(text.substr(p + 1, close - p - 1));
      ql.QLCODES.push_back(QL_LITERAL + texts);
      p = close + 1;
    } else {
      return at;
    }
    ++p;  // the separator after every element
  }
  return -1;
}

std::vector<std::string> parse_quick_label_file(std::string_view bytes, int NFIELDS, bool& bad) {
  std::vector<std::string> formats;
  bad = false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos)
      end = bytes.size();
    else if (end > pos && bytes[end - 1] == '\r')
      --end;
    const std::string_view line = bytes.substr(pos, end - pos);
    pos = next;
    if (formats.size() == QLSLOTS) {
      bad = true;
      break;
    }
    QuickLabel ql;
    if (line.size() > static_cast<size_t>(QLTEXTMAX) || parse_quick_label(line, NFIELDS, ql) >= 0)
      bad = true;
    // A bad format keeps its text, so the setup screen shows it for mending and a save never
    // drops it; printing refuses it.
    formats.emplace_back(line.substr(0, QLTEXTMAX));
  }
  return formats;
}

void load_quick_labels(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  h.QUICKLABELS.clear();
  bool bad = false;
  guarded(ui, st, Op::QuickLabelRead, [&] {
    std::string bytes(QLBFILEMAX, '\0');
    try {
      auto f = ui.fs.open(host_path(ui, h.QLBFILE), OpenMode::Read);
      bytes.resize(f->read_at(0, bytes.data(), bytes.size()));
    } catch (const TcError& e) {
      throw TcError(e.number(), OP_READ_QLB, e.what());
    }
    h.QUICKLABELS = parse_quick_label_file(bytes, h.FT.NFIELDS, bad);
  });
  if (bad) {
    print_at(ui, 20, 12, kLoadErrors + h.MSGSUFFIX, h.LABELCOLOR);
    WAITKEY(ui);
  }
}

namespace {

// Parses a format outside the load: a refusal beeps and says so. -1 or the error offset.
int parse_or_refuse(Ui& ui, std::string_view text, QuickLabel& ql) {
  const int at = parse_quick_label(text, ui.ho.FT.NFIELDS, ql);
  if (at >= 0) {
    error_beep(ui);
    message_line(ui, kRefused + ui.ho.MSGSUFFIX, 25, ui.ho.VALUECOLOR);
  }
  return at;
}

// The format to print: 1..QLCOUNT, or 0 for none.
int choose_format(Ui& ui) {
  HANDOVER& h = ui.ho;
  const int count = static_cast<int>(std::min<size_t>(h.QUICKLABELS.size(), QLSLOTS));
  if (count == 1) return 1;
  if (count == 0) {
    error_beep(ui);
    message_line(ui, kNoLabels + h.MSGSUFFIX, 25, h.VALUECOLOR);
    return 0;
  }
  for (;;) {
    const int k =
        message_line(ui, "Quick Label # (1 to " + std::to_string(count) + ")? ", 25, h.VALUECOLOR);
    if (k == key::ESC) return 0;
    if (k >= '1' && k < '1' + count) return k - '0';
    error_beep(ui);
  }
}

// Waits n seconds of the system clock; a clock passing midnight ends the wait. Keys typed
// meanwhile are kept for later.
void wait_seconds(Ui& ui, int n) {
  auto of_day = [](const DateTime& t) {
    return ((t.hour * 60L + t.minute) * 60L + t.second) * 100L + t.centisecond;
  };
  const long start = of_day(ui.con.clock().now());
  for (;;) {
    const long now = of_day(ui.con.clock().now());
    if (now < start || now - start >= n * 100L) return;
    RawKey raw;
    while (ui.con.read_key(raw)) ui.kb.typeahead.push_back(raw);
    ui.con.wait_input(100);
  }
}

// Where the lines of one label go: a parallel port's job, or a serial channel line by line.
class LabelOutput {
 public:
  LabelOutput(Ui& ui, MainState& st, const QuickLabel& ql) : ui_(ui), st_(st), port_(ql.QLPORT) {}

  // False when the serial device cannot be opened (the trap has said so).
  bool open(const QuickLabel& ql) {
    if (port_ != QLPORT_SERIAL) {
      begin_print_job(ui_, port_);
      return true;
    }
    return guarded(ui_, st_, Op::SerialOpen,
                   [&] { serial_ = std::make_unique<SerialChannel>(ui_, ql.QLDEVICE); });
  }

  void line(const std::string& text) {
    if (serial_) {
      // A failing device gives up this line only; Esc at the message leaves for the main menu.
      if (!guarded(ui_, st_, Op::PrinterOutput, [&] { serial_->write(text + "\r\n"); }))
        failed_ = true;
      return;
    }
    print_text(ui_, text, port_);
    PRINTCHAR(ui_, '\r', port_);
    if (!ui_.ho.PRNAUTOLF) PRINTCHAR(ui_, '\n', port_);
  }

  // Sends a parallel port's job to its sink; a sink that fails is reported. True when every
  // line went out.
  bool close() {
    if (serial_) {
      serial_.reset();
      return !failed_;
    }
    return guarded(ui_, st_, Op::PrinterOutput, [&] { end_print_job(ui_, port_); });
  }

  // Where the label went, for the notice after it.
  std::string sent_message(const QuickLabel& ql) const {
    if (port_ != QLPORT_SERIAL)
      return printed_message("LPT" + std::to_string(port_ + 1), sink_name(ui_.ho, port_), 79);
    const std::string device = ql.QLDEVICE.substr(0, ql.QLDEVICE.find_first_of(":, "));
    return printed_message(device, serial_device_path(ui_.ho, ql.QLDEVICE), 79);
  }

 private:
  Ui& ui_;
  MainState& st_;
  int port_;
  std::unique_ptr<SerialChannel> serial_;
  bool failed_ = false;
};

// A field's text as the label shows it: trailing blanks gone, and SMITH~JOHN as JOHN SMITH.
std::string label_field(const std::string& stored) {
  const std::string t = rtrim(stored);
  const size_t tilde = t.find('~');
  if (tilde == std::string::npos) return t;
  return t.substr(tilde + 1) + " " + t.substr(0, tilde);
}

}  // namespace

void print_quick_label(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  const int n = choose_format(ui);
  if (n == 0) return;
  QuickLabel ql;
  if (parse_or_refuse(ui, rtrim(h.QUICKLABELS[static_cast<size_t>(n - 1)]), ql) >= 0) return;
  // Every label ends its last line, also one whose last text happens to hold "CR".
  if (ql.QLCODES.empty() || !is_line_end(ql.QLCODES.back())) ql.QLCODES.push_back(QL_CR);

  LabelOutput out(ui, st, ql);
  if (!out.open(ql)) return;
  const std::string margin(static_cast<size_t>(ql.QLMARGIN), ' ');
  std::string buffer;
  int held = 0;
  bool after_end = false;
  for (const int code : ql.QLCODES) {
    if (code == QL_CR) {
      const std::string t = rtrim(buffer);
      buffer.clear();
      if (t.empty() && !after_end)
        ++held;
      else
        out.line(margin + t);
      after_end = true;
      continue;
    }
    if (is_line_end(code)) {
      out.line(margin + buffer);
      buffer.clear();
      for (int i = 0; i < code - QL_CR; ++i) out.line("");
      after_end = true;
      continue;
    }
    after_end = false;
    if (code >= QL_WAIT && code < QL_WAIT + 100) {
      wait_seconds(ui, code - QL_WAIT);
    } else if (code >= QL_SPACES && code < QL_SPACES + 100) {
      buffer.append(static_cast<size_t>(code - QL_SPACES), ' ');
    } else if (code > QL_LITERAL && code <= QL_LITERAL + QLLITERALS) {
      buffer += ql.QLTEXTS[static_cast<size_t>(code - QL_LITERAL)] + " ";
    } else if (code == 0) {
      buffer += " " + st.cursor.number_text() + " ";
    } else if (code >= 1 && code <= h.FT.NFIELDS && st.dta) {
      const std::string t = label_field(st.dta->field(code));
      if (!t.empty()) buffer += t + " ";
    }
  }
  for (int i = 0; i < held; ++i) out.line("");
  // Said without waiting for a key: the label is often printed in the middle of typing records.
  if (out.close()) brief_notice(ui, out.sent_message(ql));
}

namespace {

constexpr int kEditRow = 22;

void show_legend(Ui& ui) {
  HANDOVER& h = ui.ho;
  print_at(ui, 24, 6, "T = tab  F = field  S = space  CR = carriage return  \"Text in quotes\"",
           h.VALUECOLOR);
  print_at(ui, 25, 8, "Example:  T10 F1 F2 CR S10 \"or occupant\" CR F3 CR F4 F5 S5 F6 CR3",
           h.VALUECOLOR);
}

// Runs the line editor on text with the cursor at pos.
EditResult edit_text(Ui& ui, const std::string& text, int pos) {
  HANDOVER& h = ui.ho;
  EditorHooks pages;
  pages.page_count = field_panel_pages(h.FT);
  pages.show_page = [&](int page) { draw_field_list_panel(ui, h.FT, h.DTAFILE, (page - 1) * 10); };
  LineField f;
  f.row = kEditRow;
  f.col = 2;
  f.max = QLTEXTMAX;
  f.width = 77;
  f.allowed = h.LETTERS + h.DIGITS + h.PUNCTUATION + "\", ";
  // PgUp and PgDn page the field list beside the formats, as its frame says.
  f.paging = true;
  f.hooks = &pages;
  if (text.size() >= 2) f.text = text;
  f.pos = pos;
  return edit_line(ui, f);
}

// Edits format i (1-based) of `count` defined; a new one is i = count + 1.
void edit_format(Ui& ui, int i, int count) {
  HANDOVER& h = ui.ho;
  auto& labels = h.QUICKLABELS;
  const auto slot = static_cast<size_t>(i - 1);
  if (labels.size() < slot + 1) labels.resize(slot + 1);
  int pos = 0;
  for (;;) {
    const EditResult r = edit_text(ui, labels[slot], pos);
    const std::string& text = r.text;
    const int k = r.key;
    if (k == key::ESC) return;
    if (text.empty() && i == count && i == static_cast<int>(labels.size())) {
      labels.pop_back();
      return;
    }
    labels[slot] = text;
    if (text.empty()) return;
    if (k == key::ENTER) {
      QuickLabel ql;
      pos = parse_or_refuse(ui, text, ql);
      if (pos < 0) return;
      show_legend(ui);
      continue;
    }
    pos = k == key::END ? static_cast<int>(text.size()) : 0;
  }
}

}  // namespace

void quick_label_setup(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  auto& labels = h.QUICKLABELS;
  if (labels.size() > QLSLOTS) labels.resize(QLSLOTS);
  CLEARSCREEN(ui);
  print_at(ui, 1, 31, "Quick Label Setup", h.VALUECOLOR);
  draw_field_list_panel(ui, h.FT, h.DTAFILE, 0);
  show_legend(ui);
  for (;;) {
    const int count = static_cast<int>(labels.size());
    print_at(ui, kEditRow, 1, std::string(80, ' '), h.LABELCOLOR);
    BOX(ui, 4, 30, 45, 14, h.FRAMECOLOR, true);
    const int top = std::min(count + 1, QLSLOTS);
    print_at(ui, 5, 33, "Format to edit (1 to " + std::to_string(top) + ")?  or <F10> Save",
             h.MENUCOLOR);
    for (int i = 1; i <= count; ++i)
      print_at(ui, i + 6, 32,
               " " + std::to_string(i) + " " + labels[static_cast<size_t>(i - 1)].substr(0, 40),
               h.MENUCOLOR);
    if (count < QLSLOTS) print_at(ui, count + 7, 32, " " + std::to_string(count + 1), h.MENUCOLOR);
    for (;;) {
      SETCURSOR(ui, 5, 74);
      cursor_show(ui, true);
      const int k = WAITKEY(ui);
      click(ui);
      if (k == key::ESC) return;
      if (k == key::ENTER || k == key::F10) {
        std::string file;
        for (const auto& f : labels) file += f + "\r\n";
        guarded(ui, st, Op::Other,
                [&] { write_file_atomic(ui.fs, host_path(ui, h.QLBFILE), file, OP_WRITE_QLB); });
        return;
      }
      const int i = (k >= '1' && k <= '9') ? k - '0' : 0;
      if (i >= 1 && i <= count) {
        print_at(ui, i + 6, 32, "\x10", h.MENUCOLOR);
        edit_format(ui, i, count);
        break;
      }
      if (i == count + 1 && count < QLSLOTS) {
        print_at(ui, i + 6, 31, "\x10", h.MENUCOLOR);
        edit_format(ui, i, count);
        // The new slot counts even when its edit was left with Esc.
        if (static_cast<int>(labels.size()) < i) labels.resize(static_cast<size_t>(i));
        break;
      }
      error_beep(ui);
    }
  }
}

}  // namespace tc
