// The label program's Output Options: the shared screen with the copies per record, the blank
// lines, the feed and the database or mail-merge input as its own rows.
#include <algorithm>

#include "common/dospath.h"
#include "common/letters.h"
#include "labels/lbl.h"
#include "screens/output_options.h"
#include "ui/allsubs.h"
#include "ui/getinkey.h"
#include "ui/keys.h"

namespace tc {

namespace {

// A name with a backslash or colon names its own directory or drive and is used as typed.
bool names_place(const std::string& name) {
  return name.find('\\') != std::string::npos || name.find(':') != std::string::npos;
}

// Supplies the four label rows of the shared Output Options screen, each a draw and an edit
// callback; the edits change st.run and st.fmt directly.
class LabelRows {
 public:
  LabelRows(Ui& ui, LblState& st) : ui_(ui), st_(st), h_(ui.ho), run_(st.run) {}

  std::vector<OutputRow> rows() {
    return {
        {[this] { draw_copies(); }, [this] { return copies(); }},
        {[this] { draw_blank_lines(); }, [this] { return blank_lines(); }},
        {[this] { draw_feed(); }, [this] { return feed(); }},
        {[this] { draw_input(); }, [this] { return input(); }},
    };
  }

  // Whether a named file is there, the error trap around the look.
  FileFound find(const std::string& dos_path, LblOp op) {
    FileFound found = FileFound::No;
    // find_file runs under lbl_guard, so an error goes to the trap for op.
    lbl_guard(ui_, st_, op, [&] { found = find_file(ui_, dos_path); });
    return found;
  }

 private:
  void show(int row, const std::string& text) { output_value(ui_, row, text); }

  void draw_copies() {
    output_prompt(ui_, 12, "Number of Labels to Print for each Record");
    show(12, std::to_string(run_.LABELSPERREC));
  }
  void draw_blank_lines() {
    output_prompt(ui_, 14, "Remove blank lines found within labels <Y>es, <N>o");
    show(14, st_.fmt.NOBLANKS != 0 ? "Y" : "N");
  }
  void draw_feed() {
    output_prompt(ui_, 16, "<C>ontinuous feed or <P>ause after each label row");
    show(16, st_.fmt.CONTINUOUS != 0 ? "C" : "P");
  }
  void draw_input() {
    output_prompt(ui_, 21, "Read records from <D>atabase or <M>ail-merge file");
    show_input();
    if (run_.MERGEMODE) show_merge_line();
  }
  void show_merge_line() {
    output_blank_row(ui_, 22);
    print_at(ui_, 22, kOutputPromptCol, "Alternate input file: " + run_.MERGEFILE.substr(0, 34),
             h_.LABELCOLOR);
  }
  void show_input() { show(21, run_.MERGEMODE ? "M" : "D"); }

  // One key at the value column, letters upper-cased.
  int read_key(int row) {
    SETCURSOR(ui_, row, kOutputValueCol);
    return WAITKEYUP(ui_);
  }
  static bool keeps(int k) {
    return k == key::ENTER || k == key::F10 || k == key::UP || k == key::DOWN;
  }

  // "Alternate input file:" until a file is found; false on Esc or an empty name.
  bool ask_merge_file(int& k) {
    // Merge mode stays off while asking, so Esc or an empty name leaves the database as the input.
    run_.MERGEMODE = false;
    for (;;) {
      output_blank_row(ui_, 22);
      print_at(ui_, 22, kOutputPromptCol, "Alternate input file:", h_.LABELCOLOR);
      LineField f;
      f.row = 22;
      f.col = 36;
      f.max = 30;
      f.allowed = file_name_chars(h_);
      const EditResult r = edit_line(ui_, f);
      k = r.key;
      const std::string name = TRIM(r.text);
      if (k == key::ESC || name.empty()) {
        output_blank_row(ui_, 22);
        return false;
      }
      // A bare name is looked for beside the database, as the output file is written there.
      const std::string path = names_place(name) ? name : h_.DATAPATH + name;
      // A missing file shows the notice and the name is asked again; only a found path becomes
      // MERGEFILE.
      if (find(path, LblOp::MergeOpen) != FileFound::Yes) {
        lbl_message(ui_, 25, "File not found" + h_.MSGSUFFIX, h_.NOTICECOLOR);
        continue;
      }
      run_.MERGEFILE = path;
      run_.MERGEMODE = true;
      return true;
    }
  }

  // ---- The rows: each returns the key that ended it.

  int copies() {
    for (;;) {
      LineField f;
      f.row = 12;
      f.col = kOutputValueCol;
      f.max = 3;
      f.allowed = h_.DIGITS;
      f.numeric = true;
      f.text = std::to_string(run_.LABELSPERREC);
      const EditResult r = edit_line(ui_, f);
      if (r.key == key::ESC) return r.key;
      // The value is clamped to 0-999; zero beeps and the field is edited again, so at least one
      // label per record is kept.
      const int v = static_cast<int>(std::clamp(r.value, 0.0, 999.0));
      if (v == 0) {
        error_beep(ui_);
        continue;
      }
      run_.LABELSPERREC = static_cast<int16_t>(v);
      // Padded to three characters so wider digits shown before are overwritten: 5 after 12 shows
      // "5  ".
      show(12, std::to_string(v) + std::string(3 - std::to_string(v).size(), ' '));
      return r.key;
    }
  }

  int blank_lines() {
    show(14, st_.fmt.NOBLANKS != 0 ? "Y" : "N");
    SETCURSOR(ui_, 14, kOutputValueCol);
    int k = 0;
    // The current setting is the default; Yes stores -1 and No 0, the values the draw functions
    // test with != 0.
    const YesNo answer = yes_no(ui_, st_.fmt.NOBLANKS != 0, &k);
    if (answer == YesNo::Esc) return key::ESC;
    st_.fmt.NOBLANKS = answer == YesNo::Yes ? -1 : 0;
    show(14, answer == YesNo::Yes ? "Y" : "N");
    return k;
  }

  int feed() {
    for (;;) {
      // C or P sets CONTINUOUS (-1 continuous, 0 pause) and ends the row; Esc and the keeps keys
      // end it unchanged; other keys beep.
      const int k = read_key(16);
      if (k == 'C' || k == 'P') {
        st_.fmt.CONTINUOUS = k == 'C' ? -1 : 0;
        show(16, std::string(1, static_cast<char>(k)));
      } else if (k != key::ESC && !keeps(k)) {
        error_beep(ui_);
        continue;
      }
      return k;
    }
  }

  int input() {
    for (;;) {
      show_input();
      const int k = read_key(21);
      if (k == key::ESC || k == key::F10) return k;
      if (k == 'D') {
        run_.MERGEMODE = false;
        output_blank_row(ui_, 22);
      } else if (k == 'M') {
        show(21, "M");
        int ended = 0;
        // A merge name given up on leaves MERGEMODE false, so the loop shows D and waits for
        // another key.
        if (!ask_merge_file(ended)) continue;
        show_input();
        // F10 that ended the name field is passed on; other ending keys fall through and end the
        // row.
        if (ended == key::F10) return ended;
      } else if (!keeps(k)) {
        error_beep(ui_);
        continue;
      }
      show_input();
      return k;
    }
  }

  Ui& ui_;
  LblState& st_;
  HANDOVER& h_;
  RunOptions& run_;
};

}  // namespace

LblScreen output_options(Ui& ui, LblState& st) {
  RunOptions& run = st.run;
  // Copies, blank-line removal and continuous feed return to 1, Yes and Continuous on each entry;
  // destination, output file and input stay as last chosen.
  run.LABELSPERREC = 1;
  st.fmt.NOBLANKS = -1;
  st.fmt.CONTINUOUS = -1;
  LabelRows rows(ui, st);
  OutputSettings s;
  // OutDest becomes the screen's letter S, D or P; keep turns it back.
  s.dest = run.OUTDEST == OutDest::Screen ? 'S' : run.OUTDEST == OutDest::Disk ? 'D' : 'P';
  OutputFile disk;
  disk.name = run.OUTFILE;
  s.files = {disk};
  s.box_height = 20;
  s.init_row = 18;
  s.legend_row = 23;
  s.rows = rows.rows();
  s.init_at = 3;
  // The output file's existence check goes through the trap as WriteCheck.
  s.find = [&rows](const std::string& path) { return rows.find(path, LblOp::WriteCheck); };
  // What was chosen stays chosen also when the screen is left by the error trap's way out.
  const auto keep = [&] {
    run.OUTDEST = s.dest == 'S'   ? OutDest::Screen
                  : s.dest == 'D' ? OutDest::Disk
                                  : OutDest::Printer;
    run.OUTFILE = s.files[0].name;
  };
  bool started = false;
  try {
    started = edit_output_options(ui, s);
  } catch (...) {
    keep();
    throw;
  }
  keep();
  // A started run goes to printing; leaving without starting leads to the save question.
  return started ? LblScreen::PrintRun : LblScreen::SaveQuestion;
}

}  // namespace tc
