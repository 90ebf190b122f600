/*
 * Runs the Output Options screen as a field loop. OutputScreen::run draws the box once, then calls
 * one method per field, and each returns the number of the field to go to next: 1 is the
 * destination, 2 the printer port, then the program's own rows with the initialization string
 * placed among them at 3 + init_at. A return of 0 ends the loop with F10 and -1 with Esc. The
 * destination, the chosen file names and the port and initialization string in the hand-over are
 * changed in place, so they remain after the screen closes.
 */
#include "screens/output_options.h"

#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/getinkey.h"
#include "ui/keys.h"

namespace tc {

void output_blank_row(Ui& ui, int row) {
  const HANDOVER& h = ui.ho;
  // With FRAMES set, the 60 columns from column 11 are filled with the line character, otherwise
  // with blanks.
  const char fill = h.FRAMES ? static_cast<char>(h.LINECHAR) : ' ';
  print_at(ui, row, 11, std::string(60, fill), h.BOXCOLOR);
}

void output_prompt(Ui& ui, int row, const std::string& text) {
  PRINTKEYS(ui, text, row, kOutputPromptCol, ui.ho.LABELCOLOR, ui.ho.VALUECOLOR);
}

void output_value(Ui& ui, int row, const std::string& text) {
  print_at(ui, row, kOutputValueCol, text, ui.ho.ANSWERCOLOR);
}

namespace {

constexpr int kFileRow = 8;
constexpr int kPortRow = 10;
// Endings of the field sequence; the fields are 1 (destination), 2 (port), then the rest.
constexpr int kRun = 0;
constexpr int kBack = -1;

class OutputScreen {
 public:
  OutputScreen(Ui& ui, OutputSettings& s) : ui_(ui), s_(s), h_(ui.ho) {}

  bool run() {
    draw();
    int field = 1;
    while (field > 0) {
      if (field == 1) {
        field = destination();
      } else if (field == 2) {
        field = port();
      } else if (field == init_field()) {
        field = initialization();
      } else {
        // Field numbers map past the initialization string. With init_at 1 and two rows: field 3
        // is rows[0], field 4 is the string, and field 5 gives i = 2, which is not below init_at,
        // so it is rows[1].
        const size_t i = static_cast<size_t>(field - 3);
        field = after(field, s_.rows[i < s_.init_at ? i : i - 1].edit());
      }
    }
    return field == kRun;
  }

 private:
  int init_field() const { return 3 + static_cast<int>(s_.init_at); }
  int last_field() const { return 3 + static_cast<int>(s_.rows.size()); }

  // The field a key ending `field` leads to (fields past the port).
  int after(int field, int k) {
    if (k == key::ESC) return kBack;
    if (k == key::F10) return start_run();
    // Up from the first row skips the port field unless a printer is chosen.
    if (k == key::UP) return field == 3 && s_.dest != 'P' ? 1 : field - 1;
    // The last field wraps round to the destination.
    return field == last_field() ? 1 : field + 1;
  }

  // ---- Drawing.

  void show(int row, const std::string& text) { output_value(ui_, row, text); }

  // Returns the first file whose letter is the destination; nullptr means the destination writes
  // no file.
  OutputFile* file() {
    for (OutputFile& f : s_.files)
      if (f.letter == s_.dest) return &f;
    return nullptr;
  }

  void show_dest() { show(6, std::string(1, s_.dest)); }
  void show_port_line() {
    output_blank_row(ui_, kPortRow);
    output_prompt(ui_, kPortRow, "Printer Port  LPT<1>,  LPT<2>,  LPT<3>");
    show(kPortRow, std::to_string(h_.PRNPORT + 1));
  }
  // The rows that belong to the destination chosen.
  void show_dest_rows() {
    output_blank_row(ui_, kFileRow);
    output_blank_row(ui_, kPortRow);
    // The file of an earlier run is shown, since F10 writes to it again.
    if (const OutputFile* f = file(); f != nullptr && !f->name.empty()) {
      print_at(ui_, kFileRow, 19, f->label, h_.LABELCOLOR);
      print_at(ui_, kFileRow, 41, f->name.substr(0, 29), h_.ANSWERCOLOR);
    }
    // The port line is shown only for the printer.
    if (s_.dest == 'P') show_port_line();
  }

  void draw() {
    CLEARSCREEN(ui_);
    BOX(ui_, 4, 10, 60, s_.box_height, h_.BOXCOLOR, false);
    print_at(ui_, 2, 34, "Output Options", h_.VALUECOLOR);
    output_prompt(ui_, 6, s_.dest_prompt);
    show_dest();
    show_dest_rows();
    // Rows before init_at are drawn above the initialization string and the rest below it,
    // matching the field order.
    for (size_t i = 0; i < s_.init_at; ++i) s_.rows[i].draw();
    output_prompt(ui_, s_.init_row, "Printer initialization string (optional)");
    print_at(ui_, s_.init_row + 1, kOutputPromptCol, h_.PRNINITTEXT.substr(0, 54), h_.ANSWERCOLOR);
    for (size_t i = s_.init_at; i < s_.rows.size(); ++i) s_.rows[i].draw();
    print_at(ui_, s_.legend_row, 30, "\x10 <F10> when finished \x11", h_.VALUECOLOR);
  }

  // ---- Keys.

  static bool keeps(int k) {
    return k == key::ENTER || k == key::F10 || k == key::UP || k == key::DOWN;
  }

  // F10: the run, once a file output has a file to go to.
  int start_run() {
    // A file destination with no name yet beeps and asks for one. If the question is abandoned,
    // the loop goes back to the destination field instead of running.
    const OutputFile* f = file();
    if (f != nullptr && f->name.empty()) {
      error_beep(ui_);
      int k = 0;
      if (!ask_file(k)) return 1;
    }
    return kRun;
  }

  // The file's name, with the overwrite question; true when a name was taken (k: the key that
  // ended the name).
  bool ask_file(int& k) {
    // Both callers reach this only after file() has returned non-null.
    OutputFile& f = *file();
    FileQuestion q;
    q.row = kFileRow;
    q.col = 41;
    q.max = 25;
    q.text = f.offered;
    q.draw = [this, &f] {
      output_blank_row(ui_, kFileRow);
      print_at(ui_, kFileRow, 19, f.label, h_.LABELCOLOR);
    };
    q.find = s_.find;
    const FileAnswer a = ask_file_to_write(ui_, q);
    k = a.key;
    // An empty path means no name was taken, so the earlier name stays and the rows are redrawn.
    if (a.path.empty()) {
      show_dest_rows();
      return false;
    }
    f.name = a.path;
    return true;
  }

  int destination() {
    for (;;) {
      show_dest();
      SETCURSOR(ui_, 6, kOutputValueCol);
      const int k = WAITKEYUP(ui_);
      if (k == key::ESC) return kBack;
      if (k == key::F10) return start_run();
      // A key chooses a destination only if it is a character in `letters`.
      const bool allowed =
          k > 0 && k < 128 && s_.letters.find(static_cast<char>(k)) != std::string::npos;
      if (allowed) {
        s_.dest = static_cast<char>(k);
        show_dest();
        // Choosing a file destination asks for its name at once; if F10 ends the name, the run
        // starts.
        if (file() != nullptr) {
          output_blank_row(ui_, kPortRow);
          int ended = 0;
          if (ask_file(ended) && ended == key::F10) return start_run();
        } else {
          show_dest_rows();
        }
      } else if (!keeps(k)) {
        error_beep(ui_);
        continue;
      }
      show_dest();
      if (k == key::UP) return last_field();
      // Up wraps to the last field; otherwise the port comes next for the printer, and the first
      // row for any other destination.
      return s_.dest == 'P' ? 2 : 3;
    }
  }

  int port() {
    for (;;) {
      SETCURSOR(ui_, kPortRow, kOutputValueCol);
      const int k = WAITKEY(ui_);
      if (k == key::ESC) return kBack;
      if (k == key::F10) return start_run();
      if (k >= '1' && k <= '3') {
        // Keys '1' to '3' are stored as 0 to 2 and shown as 1 to 3.
        h_.PRNPORT = static_cast<int16_t>(k - '1');
        show(kPortRow, std::to_string(h_.PRNPORT + 1));
      } else if (!keeps(k)) {
        error_beep(ui_);
        continue;
      }
      return k == key::UP ? 1 : 3;
    }
  }

  int initialization() {
    LineField f;
    f.row = s_.init_row + 1;
    f.col = kOutputPromptCol;
    f.max = 54;
    f.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + " ,";
    f.text = h_.PRNINITTEXT;
    const EditResult r = edit_line(ui_, f);
    // Esc leaves the string as it was. Otherwise both the text and its convert_macro form (using
    // CTRLPREFIX) are stored, and Esc still goes back through after().
    if (r.key != key::ESC) {
      h_.PRNINITTEXT = r.text;
      h_.PRNINIT = convert_macro(r.text, h_.CTRLPREFIX);
    }
    return after(init_field(), r.key);
  }

  Ui& ui_;
  OutputSettings& s_;
  HANDOVER& h_;
};

}  // namespace

bool edit_output_options(Ui& ui, OutputSettings& s) { return OutputScreen(ui, s).run(); }

}  // namespace tc
