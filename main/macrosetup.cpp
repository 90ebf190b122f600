// The Macro Key Setup screen: the nine macro texts listed, one edited at a time, the file saved.
#include "main/macrosetup.h"

#include <array>

#include "common/files.h"
#include "main/ctc.h"
#include "main/macrofile.h"
#include "main/open.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kListCol = 5;
constexpr int kTextCol = 8;
constexpr int kShownChars = 68;
constexpr int kPromptRow = 18;

constexpr const char* kPrompt = "Press Function Key 1-9 to edit    or <F10> to exit";
constexpr const char* kEditTitle = "Enter the string of keystrokes to be assigned to this key";
constexpr const char* kLegend[] = {
    "<ENTER>    <ESC>         <PGUP>   <PGDN>           <TAB>     <BTAB>",
    "<HOME>     <END>         <UP>     <DOWN>           <RIGHT>   <LEFT>",
    "<ALT-A> thru <ALT-Z>     <CTRL-A> thru <CTRL-Z>    <F1> thru <F10>",
};

int list_row(int n) { return n + 5; }

std::string shown_part(const std::string& text) {
  return text.substr(0, static_cast<size_t>(kShownChars));
}

// Function keys arrive as plain keys while the screen waits, so a macro key names its slot (and
// inside the editor does not type its macro, whose Enter or Esc would end the edit half way).
class MacrosOff {
 public:
  explicit MacrosOff(Ui& ui) : kb_(ui.kb), before_(ui.kb.MACROSOFF) { kb_.MACROSOFF = true; }
  ~MacrosOff() { kb_.MACROSOFF = before_; }
  MacrosOff(const MacrosOff&) = delete;
  MacrosOff& operator=(const MacrosOff&) = delete;

 private:
  KeyboardState& kb_;
  bool before_;
};

class MacroScreen {
 public:
  MacroScreen(Ui& ui, MainState& st) : ui_(ui), st_(st), h_(ui.ho) {}

  void run() {
    draw();
    for (;;) {
      PRINTKEYS(ui_, kPrompt, kPromptRow, 13, h_.LABELCOLOR, h_.VALUECOLOR);
      cursor_show(ui_, false);
      int k = 0;
      {
        MacrosOff off(ui_);
        k = WAITKEY(ui_);
      }
      show_recorded();
      if (k == key::ENTER || k == key::F10) {
        save();
        return;
      }
      if (k == key::ESC) return;
      const int n = slot_for(k);
      if (n == 0) {
        error_beep(ui_);
        continue;
      }
      if (!edit(n)) return;
    }
  }

 private:
  void draw() {
    CLEARSCREEN(ui_);
    print_at(ui_, 2, 33, "Macro Key Setup", h_.VALUECOLOR);
    BOX(ui_, 4, 3, 74, 13, h_.FRAMECOLOR, true);
    for (int n = 1; n <= MACROSLOTS; ++n) {
      shown_[n] = h_.MACROTEXT[n];
      print_at(ui_, list_row(n), kListCol, "F" + std::to_string(n) + " " + shown_part(shown_[n]),
               h_.MENUCOLOR);
    }
  }

  // The list line of slot n written over whatever the line showed before.
  void rewrite_line(int n) {
    shown_[n] = h_.MACROTEXT[n];
    std::string line = shown_part(shown_[n]);
    line.resize(kShownChars + 1, ' ');
    print_at(ui_, list_row(n), kTextCol, line, h_.MENUCOLOR);
  }

  // A recording (Alt-M) made while the screen waits changes a slot behind the list's back.
  void show_recorded() {
    for (int n = 1; n <= MACROSLOTS; ++n)
      if (h_.MACROTEXT[n] != shown_[n]) rewrite_line(n);
  }

  static int slot_for(int k) {
    if (k >= key::F1 && k < key::F1 + MACROSLOTS) return k - key::F1 + 1;
    if (k >= '1' && k <= '9') return k - '0';
    return 0;
  }

  // Edits slot n; false when the edit ended with Esc, which saves and leaves the screen.
  bool edit(int n) {
    print_at(ui_, kPromptRow, 12, kEditTitle, h_.VALUECOLOR);
    print_at(ui_, 20, 1, "Control keys available:", h_.LABELCOLOR);
    for (int i = 0; i < 3; ++i) print_at(ui_, 21 + i, 7, kLegend[i], h_.LABELCOLOR);

    LineField f;
    f.row = list_row(n);
    f.col = kTextCol;
    f.max = MACROTEXTMAX;
    f.width = kShownChars;
    f.mark_color = h_.MENUCOLOR;
    f.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + "\" ,";
    f.text = h_.MACROTEXT[n];
    // The macro keys stay live here: a function key types its macro into the text.
    const EditResult r = edit_line(ui_, f);
    if (r.key == key::ESC) {
      save();
      return false;
    }
    h_.MACROTEXT[n] = r.text;
    h_.MACROKEY[n] = static_cast<int16_t>(MACROKEYBASE + n);
    rewrite_line(n);
    show_recorded();
    print_at(ui_, kPromptRow, 1, std::string(79, static_cast<char>(h_.LINECHAR)), h_.LABELCOLOR);
    return true;
  }

  void save() {
    guarded(ui_, st_, Op::Other, [&] { save_macro_keys(ui_); });
  }

  Ui& ui_;
  MainState& st_;
  HANDOVER& h_;
  std::array<std::string, MACROSLOTS + 1> shown_{};  // the texts the list lines show
};

}  // namespace

std::string format_macro_keys(const HANDOVER& h) {
  std::string out;
  for (int n = 1; n <= MACROSLOTS; ++n) out += h.MACROTEXT[n] + "\r\n";
  return out;
}

void save_macro_keys(Ui& ui) {
  write_file_atomic(ui.fs, host_path(ui, ui.ho.KEYFILE), format_macro_keys(ui.ho), OP_WRITE_MACROS);
}

void macro_key_setup(Ui& ui, MainState& st) {
  // A recording still running is dropped; its key is not assigned.
  ui.kb.RECSLOT = 0;
  MacroScreen(ui, st).run();
}

}  // namespace tc
