// The Output Options screen: destination, port, copies, blank lines, feed, initialization string,
// database or mail-merge input.
#include <algorithm>

#include "common/dospath.h"
#include "common/letters.h"
#include "labels/lbl.h"
#include "screens/file_question.h"
#include "ui/allsubs.h"
#include "ui/getinkey.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kPromptCol = 14;
constexpr int kValueCol = 66;
// Endings of the field sequence (fields are 1..7).
constexpr int kPrintRun = 0;
constexpr int kSaveQuestion = -1;

bool names_place(const std::string& name) {
  return name.find('\\') != std::string::npos || name.find(':') != std::string::npos;
}

class OutputScreen {
 public:
  OutputScreen(Ui& ui, LblState& st) : ui_(ui), st_(st), h_(ui.ho), run_(st.run) {}

  LblScreen run() {
    run_.LABELSPERREC = 1;
    st_.fmt.NOBLANKS = -1;
    st_.fmt.CONTINUOUS = -1;
    draw();
    int field = 1;
    while (field > 0) {
      switch (field) {
        case 1:
          field = destination();
          break;
        case 2:
          field = port();
          break;
        case 3:
          field = copies();
          break;
        case 4:
          field = blank_lines();
          break;
        case 5:
          field = feed();
          break;
        case 6:
          field = initialization();
          break;
        default:
          field = input();
          break;
      }
    }
    return field == kPrintRun ? LblScreen::PrintRun : LblScreen::SaveQuestion;
  }

 private:
  // ---- Drawing.

  // A row of the form as the box left it.
  void blank_row(int row) {
    const char fill = h_.FRAMES ? static_cast<char>(h_.LINECHAR) : ' ';
    print_at(ui_, row, 11, std::string(60, fill), h_.BOXCOLOR);
  }
  void prompt(int row, const std::string& text) {
    PRINTKEYS(ui_, text, row, kPromptCol, h_.LABELCOLOR, h_.VALUECOLOR);
  }
  void show(int row, const std::string& text) {
    print_at(ui_, row, kValueCol, text, h_.ANSWERCOLOR);
  }
  static std::string cut(const std::string& s, size_t n) { return s.substr(0, n); }

  char dest_letter() const {
    return run_.OUTDEST == OutDest::Screen ? 'S' : run_.OUTDEST == OutDest::Disk ? 'D' : 'P';
  }
  void show_dest() { show(6, std::string(1, dest_letter())); }
  void show_port_line() {
    blank_row(10);
    prompt(10, "Printer Port  LPT<1>,  LPT<2>,  LPT<3>");
    show(10, std::to_string(h_.PRNPORT + 1));
  }
  void show_out_file() {
    blank_row(8);
    print_at(ui_, 8, 19, "Name for OUTPUT FILE:", h_.LABELCOLOR);
    print_at(ui_, 8, 41, cut(run_.OUTFILE, 29), h_.ANSWERCOLOR);
  }
  void show_merge_line() {
    blank_row(22);
    print_at(ui_, 22, kPromptCol, "Alternate input file: " + cut(run_.MERGEFILE, 34),
             h_.LABELCOLOR);
  }
  void show_input() { show(21, run_.MERGEMODE ? "M" : "D"); }

  void draw() {
    CLEARSCREEN(ui_);
    BOX(ui_, 4, 10, 60, 20, h_.BOXCOLOR, false);
    print_at(ui_, 23, 30, "\x10 <F10> when finished \x11", h_.VALUECOLOR);
    print_at(ui_, 2, 34, "Output Options", h_.VALUECOLOR);
    prompt(6, "Write to <S>creen, <P>rinter, or <D>isk");
    show_dest();
    // The file of an earlier run is shown, since F10 writes to it again.
    if (run_.OUTDEST == OutDest::Disk && !run_.OUTFILE.empty()) show_out_file();
    if (run_.OUTDEST == OutDest::Printer) show_port_line();
    prompt(12, "Number of Labels to Print for each Record");
    show(12, std::to_string(run_.LABELSPERREC));
    prompt(14, "Remove blank lines found within labels <Y>es, <N>o");
    show(14, st_.fmt.NOBLANKS != 0 ? "Y" : "N");
    prompt(16, "<C>ontinuous feed or <P>ause after each label row");
    show(16, st_.fmt.CONTINUOUS != 0 ? "C" : "P");
    prompt(18, "Printer initialization string (optional)");
    print_at(ui_, 19, kPromptCol, cut(h_.PRNINITTEXT, 54), h_.ANSWERCOLOR);
    prompt(21, "Read records from <D>atabase or <M>ail-merge file");
    show_input();
    if (run_.MERGEMODE) show_merge_line();
  }

  // ---- Keys.

  // One key at (row, kValueCol); the code, letters upper-cased unless `as_typed`.
  int read_key(int row, bool as_typed = false) {
    SETCURSOR(ui_, row, kValueCol);
    if (as_typed) return WAITKEY(ui_);
    return WAITKEYUP(ui_);
  }
  static bool keeps(int k) {
    return k == key::ENTER || k == key::F10 || k == key::UP || k == key::DOWN;
  }

  // F10: the run, once a disk output has a file to go to.
  int start_run() {
    if (run_.OUTDEST == OutDest::Disk && run_.OUTFILE.empty()) {
      error_beep(ui_);
      int k = 0;
      if (!ask_output_file(k)) return 1;
    }
    return kPrintRun;
  }

  // Whether a named file is there, the error trap around the look.
  FileFound find(const std::string& dos_path, LblOp op) {
    FileFound found = FileFound::No;
    lbl_guard(ui_, st_, op, [&] { found = find_file(ui_, dos_path); });
    return found;
  }

  // "Name for OUTPUT FILE:"; true when a name became OUTFILE (k: the editor's ending key).
  bool ask_output_file(int& k) {
    FileQuestion q;
    q.row = 8;
    q.col = 41;
    q.max = 25;
    q.draw = [this] {
      blank_row(8);
      print_at(ui_, 8, 19, "Name for OUTPUT FILE:", h_.LABELCOLOR);
    };
    q.find = [this](const std::string& path) { return find(path, LblOp::WriteCheck); };
    const FileAnswer a = ask_file_to_write(ui_, q);
    k = a.key;
    if (a.path.empty()) {
      blank_row(8);
      if (!run_.OUTFILE.empty() && run_.OUTDEST == OutDest::Disk) show_out_file();
      return false;
    }
    run_.OUTFILE = a.path;
    return true;
  }

  // "Alternate input file:" until a file is found; false on Esc or an empty name.
  bool ask_merge_file(int& k) {
    run_.MERGEMODE = false;
    for (;;) {
      blank_row(22);
      print_at(ui_, 22, kPromptCol, "Alternate input file:", h_.LABELCOLOR);
      LineField f;
      f.row = 22;
      f.col = 36;
      f.max = 30;
      f.allowed = file_name_chars(h_);
      const EditResult r = edit_line(ui_, f);
      k = r.key;
      const std::string name = TRIM(r.text);
      if (k == key::ESC || name.empty()) {
        blank_row(22);
        return false;
      }
      // A bare name is looked for beside the database, as the output file is written there.
      const std::string path = names_place(name) ? name : h_.DATAPATH + name;
      if (find(path, LblOp::MergeOpen) != FileFound::Yes) {
        lbl_message(ui_, 25, "File not found" + h_.MSGSUFFIX, h_.NOTICECOLOR);
        continue;
      }
      run_.MERGEFILE = path;
      run_.MERGEMODE = true;
      return true;
    }
  }

  // ---- The fields: each returns the next field, kPrintRun or kSaveQuestion.

  int destination() {
    for (;;) {
      show_dest();
      const int k = read_key(6);
      if (k == key::ESC) return kSaveQuestion;
      if (k == key::F10) return start_run();
      if (k == 'S') {
        run_.OUTDEST = OutDest::Screen;
        blank_row(8);
        blank_row(10);
      } else if (k == 'P') {
        run_.OUTDEST = OutDest::Printer;
        blank_row(8);
        show_port_line();
      } else if (k == 'D') {
        blank_row(10);
        run_.OUTDEST = OutDest::Disk;
        show_dest();
        int ended = 0;
        if (ask_output_file(ended) && ended == key::F10) return start_run();
      } else if (!keeps(k)) {
        error_beep(ui_);
        continue;
      }
      show_dest();
      if (k == key::UP) return 7;
      return run_.OUTDEST == OutDest::Printer ? 2 : 3;
    }
  }

  int port() {
    for (;;) {
      const int k = read_key(10, /*as_typed=*/true);
      if (k == key::ESC) return kSaveQuestion;
      if (k == key::F10) return start_run();
      if (k >= '1' && k <= '3') {
        h_.PRNPORT = static_cast<int16_t>(k - '1');
        show(10, std::to_string(h_.PRNPORT + 1));
      } else if (!keeps(k)) {
        error_beep(ui_);
        continue;
      }
      return k == key::UP ? 1 : 3;
    }
  }

  int copies() {
    for (;;) {
      LineField f;
      f.row = 12;
      f.col = kValueCol;
      f.max = 3;
      f.allowed = h_.DIGITS;
      f.numeric = true;
      f.text = std::to_string(run_.LABELSPERREC);
      const EditResult r = edit_line(ui_, f);
      const int k = r.key;
      if (k == key::ESC) return kSaveQuestion;
      const int v = static_cast<int>(std::clamp(r.value, 0.0, 999.0));
      if (v == 0) {
        error_beep(ui_);
        continue;
      }
      run_.LABELSPERREC = static_cast<int16_t>(v);
      show(12, std::to_string(v) + std::string(3 - std::to_string(v).size(), ' '));
      if (k == key::F10) return start_run();
      if (k == key::UP) return run_.OUTDEST == OutDest::Printer ? 2 : 1;
      return 4;
    }
  }

  int blank_lines() {
    show(14, st_.fmt.NOBLANKS != 0 ? "Y" : "N");
    SETCURSOR(ui_, 14, kValueCol);
    int k = 0;
    const YesNo answer = yes_no(ui_, st_.fmt.NOBLANKS != 0, &k);
    if (answer == YesNo::Esc) return kSaveQuestion;
    st_.fmt.NOBLANKS = answer == YesNo::Yes ? -1 : 0;
    show(14, answer == YesNo::Yes ? "Y" : "N");
    if (k == key::F10) return start_run();
    return k == key::UP ? 3 : 5;
  }

  int feed() {
    for (;;) {
      const int k = read_key(16);
      if (k == key::ESC) return kSaveQuestion;
      if (k == key::F10) return start_run();
      if (k == 'C' || k == 'P') {
        st_.fmt.CONTINUOUS = k == 'C' ? -1 : 0;
        show(16, std::string(1, static_cast<char>(k)));
      } else if (!keeps(k)) {
        error_beep(ui_);
        continue;
      }
      return k == key::UP ? 4 : 6;
    }
  }

  int initialization() {
    LineField f;
    f.row = 19;
    f.col = kPromptCol;
    f.max = 54;
    f.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + " ,";
    f.text = h_.PRNINITTEXT;
    const EditResult r = edit_line(ui_, f);
    const int k = r.key;
    if (k == key::ESC) return kSaveQuestion;
    h_.PRNINITTEXT = r.text;
    h_.PRNINIT = convert_macro(r.text, h_.CTRLPREFIX);
    if (k == key::F10) return start_run();
    return k == key::UP ? 5 : 7;
  }

  int input() {
    for (;;) {
      show_input();
      const int k = read_key(21);
      if (k == key::ESC) return kSaveQuestion;
      if (k == key::F10) return start_run();
      if (k == 'D') {
        run_.MERGEMODE = false;
        blank_row(22);
      } else if (k == 'M') {
        show(21, "M");
        int ended = 0;
        if (!ask_merge_file(ended)) continue;
        show_input();
        if (ended == key::F10) return start_run();
      } else if (!keeps(k)) {
        error_beep(ui_);
        continue;
      }
      show_input();
      return k == key::UP ? 6 : 1;
    }
  }

  Ui& ui_;
  LblState& st_;
  HANDOVER& h_;
  RunOptions& run_;
};

}  // namespace

LblScreen output_options(Ui& ui, LblState& st) { return OutputScreen(ui, st).run(); }

}  // namespace tc
