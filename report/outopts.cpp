// Output Options for a report: the screen, a printer port, a disk file or a CSV file of the
// detail lines, in the look of the label program's screen.
#include "common/handover.h"
#include "report/program.h"
#include "screens/file_question.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/getinkey.h"
#include "ui/keys.h"

namespace tc {

namespace {

constexpr int kPromptCol = 14;
constexpr int kValueCol = 66;
constexpr int kRun = 0;
constexpr int kBack = -1;

class OutputScreen {
 public:
  OutputScreen(Ui& ui, RptState& st) : ui_(ui), st_(st), h_(ui.ho), out_(st.output) {}

  bool run() {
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
        default:
          field = initialization();
          break;
      }
    }
    return field == kRun;
  }

 private:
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

  bool to_file() const { return out_.dest == RptDest::Disk || out_.dest == RptDest::Csv; }
  std::string& file() { return out_.dest == RptDest::Csv ? out_.csv_file : out_.file; }

  char dest_letter() const {
    switch (out_.dest) {
      case RptDest::Screen:
        return 'S';
      case RptDest::Disk:
        return 'D';
      case RptDest::Csv:
        return 'C';
      case RptDest::Printer:
        break;
    }
    return 'P';
  }
  void show_dest() { show(6, std::string(1, dest_letter())); }
  void show_port_line() {
    blank_row(10);
    prompt(10, "Printer Port  LPT<1>,  LPT<2>,  LPT<3>");
    show(10, std::to_string(h_.PRNPORT + 1));
  }
  void show_out_file() {
    blank_row(8);
    print_at(ui_, 8, 19, file_label(), h_.LABELCOLOR);
    print_at(ui_, 8, 41, file().substr(0, 29), h_.ANSWERCOLOR);
  }
  const char* file_label() const {
    return out_.dest == RptDest::Csv ? "Name for CSV FILE:" : "Name for OUTPUT FILE:";
  }
  // The rows that belong to the destination chosen.
  void show_dest_rows() {
    blank_row(8);
    blank_row(10);
    if (to_file() && !file().empty()) show_out_file();
    if (out_.dest == RptDest::Printer) show_port_line();
  }

  void draw() {
    CLEARSCREEN(ui_);
    BOX(ui_, 4, 10, 60, 14, h_.BOXCOLOR, false);
    print_at(ui_, 2, 34, "Output Options", h_.VALUECOLOR);
    prompt(6, "Write to <S>creen, <P>rinter, <D>isk or <C>SV file");
    show_dest();
    show_dest_rows();
    prompt(12, "Printer initialization string (optional)");
    print_at(ui_, 13, kPromptCol, h_.PRNINITTEXT.substr(0, 54), h_.ANSWERCOLOR);
    print_at(ui_, 16, 30, "\x10 <F10> when finished \x11", h_.VALUECOLOR);
  }

  static bool keeps(int k) {
    return k == key::ENTER || k == key::F10 || k == key::UP || k == key::DOWN;
  }

  // F10: the run, once a file output has a file to go to.
  int start_run() {
    if (to_file() && file().empty()) {
      error_beep(ui_);
      int k = 0;
      if (!ask_file(k)) return 1;
    }
    return kRun;
  }

  // The file's name, with the overwrite question; true when a name was taken.
  bool ask_file(int& k) {
    FileQuestion q;
    q.row = 8;
    q.col = 41;
    q.max = 25;
    q.draw = [this] {
      blank_row(8);
      print_at(ui_, 8, 19, file_label(), h_.LABELCOLOR);
    };
    q.find = [this](const std::string& path) {
      FileFound found = FileFound::No;
      rpt_guard(ui_, st_, RptOp::WriteCheck, [&] { found = find_file(ui_, path); });
      return found;
    };
    const FileAnswer a = ask_file_to_write(ui_, q);
    k = a.key;
    if (a.path.empty()) {
      show_dest_rows();
      return false;
    }
    file() = a.path;
    return true;
  }

  int destination() {
    for (;;) {
      show_dest();
      SETCURSOR(ui_, 6, kValueCol);
      const int k = WAITKEYUP(ui_);
      if (k == key::ESC) return kBack;
      if (k == key::F10) return start_run();
      if (k == 'S' || k == 'P') {
        out_.dest = k == 'S' ? RptDest::Screen : RptDest::Printer;
        show_dest_rows();
      } else if (k == 'D' || k == 'C') {
        out_.dest = k == 'D' ? RptDest::Disk : RptDest::Csv;
        show_dest();
        blank_row(10);
        int ended = 0;
        if (ask_file(ended) && ended == key::F10) return start_run();
      } else if (!keeps(k)) {
        error_beep(ui_);
        continue;
      }
      show_dest();
      if (k == key::UP) return 3;
      return out_.dest == RptDest::Printer ? 2 : 3;
    }
  }

  int port() {
    for (;;) {
      SETCURSOR(ui_, 10, kValueCol);
      const int k = WAITKEY(ui_);
      if (k == key::ESC) return kBack;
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

  int initialization() {
    LineField f;
    f.row = 13;
    f.col = kPromptCol;
    f.max = 54;
    f.allowed = h_.LETTERS + h_.DIGITS + h_.PUNCTUATION + " ,";
    f.text = h_.PRNINITTEXT;
    const EditResult r = edit_line(ui_, f);
    const int k = r.key;
    if (k == key::ESC) return kBack;
    h_.PRNINITTEXT = r.text;
    h_.PRNINIT = convert_macro(r.text, h_.CTRLPREFIX);
    if (k == key::F10) return start_run();
    if (k == key::UP) return out_.dest == RptDest::Printer ? 2 : 1;
    return 1;
  }

  Ui& ui_;
  RptState& st_;
  HANDOVER& h_;
  RptOutput& out_;
};

}  // namespace

bool output_options(Ui& ui, RptState& st) { return OutputScreen(ui, st).run(); }

}  // namespace tc
