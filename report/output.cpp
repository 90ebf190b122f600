// The report's printer, disk and screen outputs, and the screen viewer.
#include "report/output.h"

#include <algorithm>

#include "common/handover.h"
#include "ui/allsubs.h"
#include "ui/cp437.h"
#include "ui/getinkey.h"
#include "ui/keys.h"
#include "ui/printer.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// The disk file is written in blocks of about this size.
constexpr size_t DISKBLOCK = 64 * 1024;

}  // namespace

// ---- Screen.

void ScreenOutput::line(std::string_view text) {
  // A line after page_end starts a page unless that start is recorded already. page_starts begins
  // as {0}, so a page_end before the first line adds no second 0. A final page_end with no line
  // after it adds nothing.
  if (page_ended_ && page_starts.back() != lines.size()) page_starts.push_back(lines.size());
  page_ended_ = false;
  lines.emplace_back(text);
}

// A page starts with its first line: the run's end after the last page makes none.
void ScreenOutput::page_end() { page_ended_ = true; }

// ---- Printer.

PrinterOutput::PrinterOutput(Ui& ui, RptState& st)
    : ui_(ui), st_(st), port_(ui.ho.PRNPORT), end_(ui.ho.PRNAUTOLF ? "\r" : "\r\n") {
  begin_print_job(ui_, port_);
}

PrinterOutput::~PrinterOutput() {
  // Dropped without close(): begin_print_job runs again instead of end_print_job.
  if (open_) begin_print_job(ui_, port_);
}

void PrinterOutput::setup(std::string_view bytes) {
  // Set-up bytes go out one by one with no conversion; line() sends its text through print_text.
  for (const char c : bytes) PRINTCHAR(ui_, static_cast<unsigned char>(c), port_);
}

void PrinterOutput::line(std::string_view text) {
  // Trailing blanks are dropped and NULs become blanks; end_ follows, "\r" with PRNAUTOLF, else
  // "\r\n".
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  std::string sent(text.substr(0, n));
  std::replace(sent.begin(), sent.end(), '\0', ' ');
  print_text(ui_, sent, port_);
  for (const char c : end_) PRINTCHAR(ui_, static_cast<unsigned char>(c), port_);
}

void PrinterOutput::page_end() { PRINTCHAR(ui_, '\f', port_); }

void PrinterOutput::close() {
  if (!open_) return;
  open_ = false;
  // Sending empties the job even when it fails: a retry sends the same job again.
  const std::string job = ui_.print_jobs[static_cast<size_t>(port_)];
  for (;;) {
    try {
      ui_.print_jobs[static_cast<size_t>(port_)] = job;
      end_print_job(ui_, port_);
      return;
    } catch (const TcError& e) {
      // Only device fault and device unavailable get a retry; other errors go through the error
      // trap to the menu.
      if (e.number() != ERR_DEVICE_FAULT && e.number() != ERR_DEVICE_UNAVAILABLE) {
        report_error_trap(ui_, st_, e, RptOp::Printer);
        throw BackToRptMenu{};
      }
      error_beep(ui_);
      // Esc gives up and returns to the menu; any other key tries again.
      if (message_line(ui_, "Printer not ready, correct" + ui_.ho.MSGSUFFIX, 25,
                       ui_.ho.NOTICECOLOR) == key::ESC)
        throw BackToRptMenu{};
    }
  }
}

void send_report_setup(Ui& ui, const ReportFormat& f, PrinterOutput& out) {
  const HANDOVER& h = ui.ho;
  out.setup(h.PRNINIT);
  // The compressed print string follows PRNINIT only for a page exactly REPORT_COMPRESSED_WIDTH
  // wide.
  if (f.page.width == REPORT_COMPRESSED_WIDTH)
    out.setup(convert_macro(h.COMPRESSEDCODE, h.CTRLPREFIX));
}

// ---- Disk.

DiskOutput::DiskOutput(Ui& ui, RptState& st, const std::string& dos_path)
    : ui_(ui), st_(st), name_(dos_path) {
  const HANDOVER& h = ui.ho;
  // No name, or one that names a directory, must never create or truncate anything.
  bool usable = !TRIM(dos_path).empty();
  // A name of blanks only counts as none; host_path runs only for a real name.
  if (usable) {
    rpt_guard(ui_, st_, RptOp::Write, [&] { target_ = host_path(ui_, dos_path); });
    usable = !ui_.fs.is_dir(target_);
  }
  if (!usable) {
    error_beep(ui_);
    message_line(ui_, "File not found" + h.MSGSUFFIX, 25, h.NOTICECOLOR);
    throw BackToRptMenu{};
  }
  // earlier_ is noted before anything changes, for abandon's message. Left-over temporaries go
  // before create_temp makes a new one and fills in temp_.
  rpt_guard(ui_, st_, RptOp::Write, [&] {
    earlier_ = ui_.fs.exists(target_);
    remove_temps(ui_.fs, target_);
    file_ = create_temp(ui_.fs, target_, temp_);
  });
  // Set only once the temporary exists, so the destructor discards only a begun file.
  open_ = true;
}

DiskOutput::~DiskOutput() {
  if (open_) discard();
}

void DiskOutput::step(const std::function<void()>& fn) { rpt_guard(ui_, st_, RptOp::Write, fn); }

void DiskOutput::flush() {
  if (pending_.empty()) return;
  // Written at its place, so that a retry after a failure writes the block again whole.
  step([&] { file_->write_at(written_, pending_.data(), pending_.size()); });
  written_ += pending_.size();
  pending_.clear();
}

void DiskOutput::line(std::string_view text) {
  // The form feed held by page_end goes in before this line, so a file never ends in one.
  if (page_ended_) {
    pending_ += '\f';
    page_ended_ = false;
  }
  append_cp437_text_as_utf8(pending_, text);
  pending_ += "\r\n";
  // Flushed once pending_ reaches DISKBLOCK, so a block can run one line past it.
  if (pending_.size() >= DISKBLOCK) flush();
}

// No line end is added and no pending form feed is written here.
void DiskOutput::bytes(std::string_view text) {
  append_cp437_text_as_utf8(pending_, text);
  if (pending_.size() >= DISKBLOCK) flush();
}

// The form feed goes before the next page's first line: none after the last page.
void DiskOutput::page_end() { page_ended_ = true; }

void DiskOutput::discard() {
  // The file is closed before its temporary is removed.
  file_.reset();
  pending_.clear();
  open_ = false;
  try {
    if (!temp_.empty() && ui_.fs.exists(temp_)) ui_.fs.remove(temp_);
  } catch (const TcError&) {
    // Out of the way under its own name, never read as the output.
  }
  temp_.clear();
}

void DiskOutput::close() {
  if (!open_) return;
  // All bytes are written and synced before the temporary replaces the target, and the directory
  // is synced after the replace.
  flush();
  step([&] {
    if (file_) {
      file_->sync();
      file_.reset();
    }
    ui_.fs.replace(temp_, target_);
    ui_.fs.sync_dir(dir_of(target_));
  });
  temp_.clear();
  open_ = false;
}

void DiskOutput::abandon() {
  if (!open_) return;
  discard();
  const HANDOVER& h = ui_.ho;
  message_line(ui_,
               (earlier_ ? name_ + " is left as it was" : name_ + " was not written") + h.MSGSUFFIX,
               25, h.NOTICECOLOR);
}

// ---- The viewer.

namespace {

// Rows 2 to 24 show lines, 23 of them; Left and Right move 10 columns.
constexpr int kTop = 2, kRows = 23, kShift = 10;

class Viewer {
 public:
  Viewer(Ui& ui, const std::string& name, const std::vector<std::string>& lines,
         const std::vector<size_t>& page_starts)
      : ui_(ui), name_(name), lines_(lines), pages_(page_starts) {
    for (const std::string& l : lines_) widest_ = std::max(widest_, l.size());
  }

  void run() {
    cursor_show(ui_, false);
    for (;;) {
      draw();
      const int k = WAITKEY(ui_);
      // last is the top line that puts the final line on the bottom row: 50 lines give 27; fewer
      // than 23 lines give 0.
      const int last = std::max(0, static_cast<int>(lines_.size()) - kRows);
      const int last_col = std::max(0, static_cast<int>(widest_) - Screen::kCols);
      switch (k) {
        case key::ESC:
          return;
        case key::PGDN:
          top_ = std::min(top_ + kRows, last);
          break;
        case key::PGUP:
          top_ = std::max(top_ - kRows, 0);
          break;
        case key::DOWN:
          top_ = std::min(top_ + 1, last);
          break;
        case key::UP:
          top_ = std::max(top_ - 1, 0);
          break;
        case key::HOME:
          top_ = 0;
          left_ = 0;
          break;
        case key::END:
          top_ = last;
          break;
        case key::RIGHT:
          // The right limit is rounded up to a multiple of kShift: a report 15 columns wider than
          // the screen stops at left_ 20, so its last columns show.
          left_ = std::min(left_ + kShift, (last_col + kShift - 1) / kShift * kShift);
          break;
        case key::LEFT:
          left_ = std::max(left_ - kShift, 0);
          break;
        default:
          error_beep(ui_);
          break;
      }
    }
  }

 private:
  int page_of(size_t line) const {
    const auto it = std::upper_bound(pages_.begin(), pages_.end(), line);
    return static_cast<int>(it - pages_.begin());
  }

  void draw() {
    const HANDOVER& h = ui_.ho;
    const std::string blank(Screen::kCols, ' ');
    print_at(ui_, 1, 1, blank, h.MENUCOLOR);
    print_at(ui_, 1, 2, name_.empty() ? std::string("Report") : name_, h.MENUCOLOR);
    const int pages = std::max<int>(1, static_cast<int>(pages_.size()));
    std::string where = "Page " + std::to_string(page_of(static_cast<size_t>(top_))) + " of " +
                        std::to_string(pages);
    if (left_ > 0) where = "Column " + std::to_string(left_ + 1) + "  " + where;
    print_at(ui_, 1, Screen::kCols - static_cast<int>(where.size()), where, h.MENUCOLOR);
    for (int r = 0; r < kRows; ++r) {
      const size_t i = static_cast<size_t>(top_ + r);
      std::string text;
      // A line no longer than left_ shows blank; every row is padded to full width so the previous
      // screen's text is overwritten.
      if (i < lines_.size() && lines_[i].size() > static_cast<size_t>(left_))
        text = lines_[i].substr(static_cast<size_t>(left_), Screen::kCols);
      text.resize(Screen::kCols, ' ');
      print_at(ui_, kTop + r, 1, text, h.LABELCOLOR);
    }
    print_at(ui_, 25, 1, blank, h.LABELCOLOR);
    PRINTKEYS(ui_, "<PgUp> <PgDn> <Up> <Down> <Home> <End> <Left> <Right> scroll   <Esc> done", 25,
              3, h.LABELCOLOR, h.VALUECOLOR);
  }

  Ui& ui_;
  const std::string& name_;
  const std::vector<std::string>& lines_;
  const std::vector<size_t>& pages_;
  size_t widest_ = 0;
  int top_ = 0, left_ = 0;
};

}  // namespace

void view_report(Ui& ui, const std::string& name, const std::vector<std::string>& lines,
                 const std::vector<size_t>& page_starts) {
  Viewer(ui, name, lines, page_starts).run();
}

}  // namespace tc
