// The clone screen: three questions, the run under the progress box, the summary and the
// hand-over of the new database.
#include "exchange/clone_screen.h"

#include <memory>
#include <optional>
#include <vector>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "exchange/clone.h"
#include "exchange/program.h"
#include "screens/file_question.h"
#include "screens/progress.h"
#include "screens/record_selection.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

constexpr int kPromptCol = 14;
constexpr int kAnswerCol = 46;
constexpr int kNameRow = 9, kDirRow = 11, kDirAnswerRow = 12, kCopyRow = 15;
constexpr int kDirWidth = 52, kDirMax = 64;

// Where the new database goes: its directory as typed and as the host has it.
struct Target {
  std::string dos;         // ends in "\" or ":"
  std::string host;        // the directory
  std::string index_dir;   // its index's directory when not host (an index kept apart)
  bool elsewhere = false;  // not the data directory
};

class CloneScreen {
 public:
  CloneScreen(Ui& ui, ExpState& st) : ui_(ui), st_(st), h_(ui.ho) {}

  void run() {
    draw();
    int step = 1;
    while (step > 0 && step < 4) {
      switch (step) {
        case 1:
          step = ask_name();
          break;
        case 2:
          step = ask_where();
          break;
        default:
          step = ask_copy();
          break;
      }
    }
    if (step == 4) clone();
  }

 private:
  // ---- Drawing.

  void draw() {
    CLEARSCREEN(ui_);
    BOX(ui_, 1, 23, 31, 3, h_.FRAMECOLOR, h_.BOXFRAME);
    print_at(ui_, 2, 29, "Clone this database", h_.MENUCOLOR);
    BOX(ui_, 5, 10, 60, 16, h_.BOXCOLOR, h_.BOXFRAME);
    print_at(ui_, 7, kPromptCol,
             "Database " + h_.DBNAME + ", " + count_text(h_.RECCOUNT) + " records", h_.PROMPTCOLOR);
    print_at(ui_, kNameRow, kPromptCol, "Name of the new database", h_.PROMPTCOLOR);
    print_at(ui_, kNameRow, kAnswerCol, name_, h_.ANSWERCOLOR);
    PRINTKEYS(ui_, "Directory (<Enter> for the data directory)", kDirRow, kPromptCol,
              h_.PROMPTCOLOR, h_.ANSWERCOLOR);
    if (target_) print_at(ui_, kDirAnswerRow, kPromptCol, target_->dos, h_.ANSWERCOLOR);
    print_at(ui_, kCopyRow, kPromptCol, "What to copy", h_.PROMPTCOLOR);
    print_at(ui_, kCopyRow + 1, kPromptCol + 4, "D - Definition only", h_.PROMPTCOLOR);
    print_at(ui_, kCopyRow + 2, kPromptCol + 4, "A - All records", h_.PROMPTCOLOR);
    print_at(ui_, kCopyRow + 3, kPromptCol + 4, "S - Selected records", h_.PROMPTCOLOR);
    BOX(ui_, 22, 55, 20, 3, h_.FRAMECOLOR, h_.BOXFRAME);
    PRINTKEYS(ui_, "<Esc> to cancel", 23, 58, h_.LABELCOLOR, h_.VALUECOLOR);
  }

  void refuse(const std::string& why) {
    error_beep(ui_);
    message_line(ui_, why + h_.MSGSUFFIX, 25, h_.NOTICECOLOR);
  }

  // The line editor on one answer; nullopt after Esc. Keys that end it otherwise beep.
  std::optional<std::string> edit(int row, int col, int max, int width, const std::string& allowed,
                                  const std::string& text) {
    for (;;) {
      LineField f;
      f.row = row;
      f.col = col;
      f.max = max;
      f.width = width;
      f.allowed = allowed;
      f.text = text;
      f.pos = static_cast<int>(text.size());
      f.mark_color = h_.LABELCOLOR;
      cursor_show(ui_, true);
      const EditResult r = edit_line(ui_, f);
      if (r.key == key::ESC) return std::nullopt;
      if (r.key == key::ENTER) return r.text;
      error_beep(ui_);
    }
  }

  // ---- The questions: each gives the next step, 0 to give up.

  int ask_name() {
    const std::string chars = name_letters(h_) + h_.DIGITS + h_.NAMECHARS;
    const auto typed = edit(kNameRow, kAnswerCol, 8, 8, chars, name_);
    if (!typed) return 0;
    name_ = clone_name(*typed);
    print_at(ui_, kNameRow, kAnswerCol, std::string(8, ' '), h_.BOXCOLOR);
    print_at(ui_, kNameRow, kAnswerCol, name_, h_.ANSWERCOLOR);
    if (auto why = clone_name_form_problem(h_, name_)) {
      refuse(*why);
      return 1;
    }
    return 2;
  }

  int ask_where() {
    const auto typed =
        edit(kDirAnswerRow, kPromptCol, kDirMax, kDirWidth, file_name_chars(h_), dir_typed_);
    if (!typed) return 0;
    dir_typed_ = TRIM(*typed);
    target_.reset();
    print_at(ui_, kDirAnswerRow, kPromptCol, std::string(kDirWidth + 1, ' '), h_.BOXCOLOR);
    Target t;
    t.dos = clone_dir_of(h_.DATAPATH, dir_typed_);
    print_at(ui_, kDirAnswerRow, kPromptCol, t.dos.substr(0, kDirWidth), h_.ANSWERCOLOR);
    if (auto why = locate(t)) {
      refuse(*why);
      return 2;
    }
    target_ = t;
    // Taken is a matter of the place: the same name may well go to another directory.
    if (auto why = clone_name_problem(ui_.fs, h_, name_, t.host, t.index_dir)) {
      refuse(*why);
      return 1;
    }
    return 3;
  }

  // The host directories of t.dos; why it cannot be used, or nullopt.
  std::optional<std::string> locate(Target& t) {
    const DriveTable drives = drives_of(h_);
    std::optional<std::string> why;
    exp_guard(ui_, st_, ExpOp::Read, [&] {
      try {
        t.host = drives.resolve_dir(ui_.fs, t.dos);
      } catch (const TcError& e) {
        if (e.number() == ERR_DISK_NOT_READY) {
          why = std::string("Drive ") + drives.drive_of(t.dos) + ": is not available";
          return;
        }
        if (e.number() != ERR_PATH_NOT_FOUND && e.number() != ERR_FILE_NOT_FOUND &&
            e.number() != ERR_PATH_ACCESS)
          throw;
        why = "Directory not found: " + t.dos;
        return;
      }
      const std::string data_dir = drives.resolve_dir(ui_.fs, h_.DATAPATH);
      t.elsewhere = t.host != data_dir;
      // In the data directory the new database keeps its index where the others keep theirs.
      if (!t.elsewhere && !h_.IDXPATH.empty()) t.index_dir = drives.resolve_dir(ui_.fs, h_.IDXPATH);
    });
    return why;
  }

  int ask_copy() {
    for (;;) {
      print_at(ui_, kCopyRow, kAnswerCol, std::string(1, copy_letter()), h_.ANSWERCOLOR);
      SETCURSOR(ui_, kCopyRow, kAnswerCol);
      cursor_show(ui_, true);
      const int k = WAITKEYUP(ui_);
      if (k == key::ESC) return 0;
      switch (k) {
        case key::ENTER:
          break;
        case 'D':
          copy_ = CloneCopy::DefinitionOnly;
          break;
        case 'A':
          copy_ = CloneCopy::AllRecords;
          break;
        case 'S':
          copy_ = CloneCopy::Selected;
          break;
        default:
          error_beep(ui_);
          continue;
      }
      print_at(ui_, kCopyRow, kAnswerCol, std::string(1, copy_letter()), h_.ANSWERCOLOR);
      if (copy_ != CloneCopy::Selected) return 4;
      const std::optional<RecordChoice> c =
          select_records(ui_, st_.criteria, "Copy all records where:");
      // Esc there comes back to this question with the answers kept.
      draw();
      if (!c) continue;
      choice_ = *c;
      return 4;
    }
  }

  char copy_letter() const {
    return copy_ == CloneCopy::DefinitionOnly ? 'D' : copy_ == CloneCopy::AllRecords ? 'A' : 'S';
  }

  // ---- The run.

  void clone() {
    CloneRequest req;
    req.name = name_;
    req.dir = target_->host;
    req.index_dir = target_->index_dir;
    req.copy = copy_;
    if (copy_ == CloneCopy::Selected) {
      req.recno = choice_.mode == SelMode::One ? choice_.record : 0;
      req.criteria = choice_.mode == SelMode::Criteria ? st_.criteria : "ALL";
    }
    req.now = ui_.con.clock().now();
    CloneResult r;
    // A failure has left nothing behind: trying again starts the clone anew.
    exp_guard(ui_, st_, ExpOp::Write, [&] {
      ProgressBox box(ui_, "Cloning " + h_.DBNAME + " to " + name_, whole_count(h_.RECCOUNT));
      r = clone_database(ui_.fs, h_, *st_.dta, *st_.idx, req,
                         [&box](int64_t done, int64_t) { return box.update(done); });
    });
    if (r.cancelled) {
      message_line(ui_, "The clone was stopped: nothing was made" + h_.MSGSUFFIX, 25,
                   h_.NOTICECOLOR);
      return;
    }
    if (!r.done) {
      refuse(r.problem);
      return;
    }
    const std::string copied = copy_ == CloneCopy::DefinitionOnly
                                   ? std::string("the definition only")
                                   : std::to_string(r.records) + " records";
    show_summary(ui_, "The new database is made",
                 {"Database:  " + r.name, "Directory: " + target_->dos, "Copied:    " + copied});
    if (open_question()) hand_over(r.name);
  }

  // "Open the new database now (Y/N)?" on row 25, N offered; true only for Y.
  bool open_question() {
    const std::string q = "Open the new database now (Y/N)? ";
    const int col = 40 - static_cast<int>(q.size()) / 2;
    for (;;) {
      print_at(ui_, 25, 1, std::string(79, ' '), h_.LABELCOLOR);
      print_at(ui_, 25, col, q, h_.NOTICECOLOR);
      print_at(ui_, 25, col + static_cast<int>(q.size()), "N", h_.ANSWERCOLOR);
      SETCURSOR(ui_, 25, col + static_cast<int>(q.size()));
      const int k = WAITKEYUP(ui_);
      if (k == 'Y') return true;
      if (k == 'N' || k == key::ENTER || k == key::ESC) return false;
      error_beep(ui_);
    }
  }

  // The new database becomes the one tc-exp has and hands to TC-MAIN: its files opened and
  // counted first, so that a failure leaves the old one in hand.
  void hand_over(const std::string& name) {
    HANDOVER next = h_;
    next.DBNAME = name;
    next.DATAPATH = target_->dos;
    // An index kept apart stays with the databases of the data directory; a copy elsewhere has
    // its own beside it.
    if (target_->elsewhere) next.IDXPATH.clear();
    rebuild_file_names(next);
    std::unique_ptr<DataFile> dta;
    std::unique_ptr<IndexFile> idx;
    std::string hdr, srt;
    exp_guard(ui_, st_, ExpOp::Open, [&] {
      const DriveTable drives = drives_of(next);
      hdr = drives.resolve(ui_.fs, next.HDRFILE);
      srt = drives.resolve(ui_.fs, next.SRTFILE);
      dta = std::make_unique<DataFile>(ui_.fs, h_.FT, drives.resolve(ui_.fs, next.DTAFILE));
      idx = std::make_unique<IndexFile>(ui_.fs, h_.FT, drives.resolve(ui_.fs, next.IDXFILE));
      dta->open_data_file(OpenMode::Read);
      idx->open_index_file(OpenMode::Read);
      dta->count_records(next);
      const SortState s = read_sort_state(ui_.fs, srt);
      next.LASTSORTFIELD = s.LASTSORTFIELD;
      next.LASTSORTDIR = s.LASTSORTDIR;
    });
    st_.close_files();
    h_.DBNAME = next.DBNAME;
    h_.DATAPATH = next.DATAPATH;
    h_.IDXPATH = next.IDXPATH;
    rebuild_file_names(h_);
    h_.RECCOUNT = next.RECCOUNT;
    h_.LASTSORTFIELD = next.LASTSORTFIELD;
    h_.LASTSORTDIR = next.LASTSORTDIR;
    // The clone made or copied an index that fits its records.
    h_.REINDEX = false;
    st_.dta = std::move(dta);
    st_.idx = std::move(idx);
    // Lets the old database go and holds the new one, to be passed on with it.
    st_.lock.take(ui_.fs, hdr);
    back_to_main(ui_, st_);
  }

  Ui& ui_;
  ExpState& st_;
  HANDOVER& h_;
  std::string name_;
  std::string dir_typed_;
  std::optional<Target> target_;
  CloneCopy copy_ = CloneCopy::AllRecords;
  RecordChoice choice_;
};

}  // namespace

std::string clone_dir_of(const std::string& DATAPATH, const std::string& typed) {
  std::string t = ascii_upper(TRIM(typed));
  if (t.empty()) return DATAPATH;
  if (t.size() < 2 || t[1] != ':') t = (t[0] == '\\' ? DATAPATH.substr(0, 2) : DATAPATH) + t;
  if (t.back() != '\\' && t.back() != ':') t += '\\';
  return t;
}

void clone_screen(Ui& ui, ExpState& st) { CloneScreen(ui, st).run(); }

}  // namespace tc
