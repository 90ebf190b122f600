// Where a run's output goes: the printer job, the disk file, the screen.
#include <algorithm>
#include <array>
#include <functional>

#include "labels/lbl.h"
#include "ui/allsubs.h"
#include "ui/cp437.h"
#include "ui/getinkey.h"
#include "ui/printer.h"

namespace tc {

namespace {

// The disk file is written in blocks of about this size.
constexpr size_t DISKBLOCK = 64 * 1024;

// The one place where a run's disk output is begun: a new file of its own beside the target,
// under a name no one can foresee, which takes the target's place only once the run has written it
// whole. What a run cut off by a crash left beside the target goes first.
std::unique_ptr<File> begin_output_file(FileSystem& fs, const std::string& target,
                                        std::string& temp) {
  remove_temps(fs, target);
  return create_temp(fs, target, temp);
}

// Lines for the screen are kept until show(): each line goes to row 24 and rows 1-24 scroll up
// one, so after p lines the newest stands on row 23, row 24 is empty and row 25 stays. Drawing
// them in one go spares a scroll of the whole screen per line.
class ScreenLines {
 public:
  static constexpr int KEPT = 23;  // rows 1-23 can hold the last lines; older ones scroll away

  void add(std::string_view text) {
    if (text.size() == 1 && text[0] == '\f') return;
    ring_[next_].assign(text.substr(0, std::min<size_t>(text.size(), 79)));
    next_ = (next_ + 1) % KEPT;
    ++pending_;
  }

  void show(Ui& ui) {
    if (pending_ == 0) return;
    Screen& scr = ui.scr();
    const auto attr = static_cast<uint8_t>(ui.ho.LABELCOLOR);
    const int p = static_cast<int>(std::min<int64_t>(pending_, KEPT));
    // The cells lie row after row: rows p+1..23 move up to 1..23-p as one block.
    if (p < KEPT) {
      const Cell* from = &scr.at({p + 1, 1});
      std::copy(from, from + (KEPT - p) * Screen::kCols, &scr.at({1, 1}));
    }
    for (int i = 0; i < p; ++i) {
      const std::string& text = ring_[static_cast<size_t>((next_ + KEPT - p + i) % KEPT)];
      Cell* row = &scr.at({KEPT - p + 1 + i, 1});
      for (size_t c = 0; c < Screen::kCols; ++c)
        row[c] = Cell{c < text.size() ? static_cast<uint8_t>(text[c]) : uint8_t{' '}, attr};
    }
    Cell* row24 = &scr.at({24, 1});
    std::fill(row24, row24 + Screen::kCols, Cell{' ', attr});
    scr.cursor = {24, 1};
    pending_ = 0;
  }

 private:
  std::array<std::string, KEPT> ring_;
  size_t next_ = 0;
  int64_t pending_ = 0;
};

}  // namespace

struct LabelOutput::Impl {
  Impl(Ui& u, LblState& s, OutDest d, bool e) : ui(u), st(s), dest(d), echo(e) {}

  Ui& ui;
  LblState& st;
  OutDest dest;
  bool echo;
  int port = 0;
  bool open = false;
  std::unique_ptr<File> file;
  std::string target;    // the disk file the run is for
  std::string temp;      // the file being written, which becomes the target at close
  bool earlier = false;  // the target was there before the run
  std::string pending;   // disk bytes not yet written
  int64_t lines = 0;     // label lines sent to the disk file
  bool write_failed = false;
  uint64_t written = 0;
  std::string sent;  // scratch: one printer line as sent
  ScreenLines screen;

  // A step of writing the disk file, under the trap.
  void disk_step(const std::function<void()>& step) {
    lbl_guard(ui, st, LblOp::OutputWrite, [&] {
      try {
        step();
      } catch (const TcError&) {
        write_failed = true;
        screen.show(ui);  // the question about it stands over an up-to-date screen
        throw;
      }
    });
  }

  // Writes the pending block at its place, so that a retry after a failure writes it again whole.
  void flush() {
    if (pending.empty()) return;
    disk_step([&] { file->write_at(written, pending.data(), pending.size()); });
    written += pending.size();
    pending.clear();
  }

  // Drops what the run has written to disk; an earlier file of the target's name stays whole.
  void discard() {
    file.reset();
    pending.clear();
    open = false;
    try {
      if (!temp.empty() && ui.fs.exists(temp)) ui.fs.remove(temp);
    } catch (const TcError&) {
      // Out of the way under its own name, never read as the output.
    }
    temp.clear();
  }

  // A label line is text, in the sink's character set; a set-up string is printer control
  // bytes and goes as it is.
  void to_printer(std::string_view text, std::string_view end, bool is_text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    if (ui.ho.PRNWIDTH > 0) n = std::min<size_t>(n, static_cast<size_t>(ui.ho.PRNWIDTH));
    if (n == 0 && end.empty()) return;
    sent.assign(text.substr(0, n));
    std::replace(sent.begin(), sent.end(), '\0', ' ');
    if (is_text) {
      print_text(ui, sent, port);
    } else {
      for (const char c : sent) PRINTCHAR(ui, static_cast<unsigned char>(c), port);
    }
    for (const char c : end) PRINTCHAR(ui, static_cast<unsigned char>(c), port);
    if (echo) screen.add(sent);
  }

  // The file is read by people: label lines are UTF-8; set-up strings stay printer bytes.
  void to_disk(std::string_view text, bool is_text) {
    if (is_text)
      append_cp437_text_as_utf8(pending, text);
    else
      pending.append(text);
    pending.append("\r\n");
    if (pending.size() >= DISKBLOCK) flush();
    if (echo) screen.add(text);
  }
};

LabelOutput::LabelOutput(Ui& ui, LblState& st, OutDest dest, bool echo)
    : impl_(std::make_unique<Impl>(ui, st, dest, echo)) {}

LabelOutput::~LabelOutput() {
  if (!impl_->open) return;
  if (impl_->dest == OutDest::Printer) {
    begin_print_job(impl_->ui, impl_->port);
    return;
  }
  // A run that never finished leaves no half-written file in place of the target.
  if (impl_->dest == OutDest::Disk) impl_->discard();
}

void LabelOutput::open() {
  Impl& o = *impl_;
  HANDOVER& h = o.ui.ho;
  o.pending.clear();
  o.written = 0;
  o.lines = 0;
  o.write_failed = false;
  if (o.dest == OutDest::Printer) {
    o.port = h.PRNPORT;
    begin_print_job(o.ui, o.port);
  } else if (o.dest == OutDest::Disk) {
    // No name, or one that names a directory, must never create or truncate anything.
    std::string path;
    bool usable = !TRIM(o.st.run.OUTFILE).empty();
    if (usable) {
      lbl_guard(o.ui, o.st, LblOp::OutputWrite, [&] { path = host_path(o.ui, o.st.run.OUTFILE); });
      usable = !o.ui.fs.is_dir(path);
    }
    if (!usable) {
      error_beep(o.ui);
      lbl_message(o.ui, 25, "File not found" + h.MSGSUFFIX, h.NOTICECOLOR);
      throw BackToMenu{};
    }
    lbl_guard(o.ui, o.st, LblOp::OutputWrite, [&] {
      o.earlier = o.ui.fs.exists(path);
      o.file = begin_output_file(o.ui.fs, path, o.temp);
    });
    o.target = path;
  }
  o.open = true;
}

void LabelOutput::line(const std::string& text) {
  Impl& o = *impl_;
  switch (o.dest) {
    case OutDest::Printer:
      o.to_printer(text, o.st.LINEEND, true);
      break;
    case OutDest::Disk:
      o.to_disk(text, true);
      ++o.lines;
      break;
    case OutDest::Screen:
      o.screen.add(text);
      break;
  }
}

void LabelOutput::setup_string(const std::string& bytes) {
  Impl& o = *impl_;
  if (o.dest == OutDest::Printer)
    o.to_printer(bytes, {}, false);
  else if (o.dest == OutDest::Disk)
    o.to_disk(bytes, false);
}

void LabelOutput::show() { impl_->screen.show(impl_->ui); }

void LabelOutput::abandon() {
  Impl& o = *impl_;
  if (!o.open || o.dest != OutDest::Disk) return;
  // Said when the file itself failed, or when labels had gone into it; a run stopped before its
  // first label by a message of its own leaves nothing to explain.
  const bool say = o.write_failed || o.lines > 0;
  o.discard();
  if (!say) return;
  const HANDOVER& h = o.ui.ho;
  const std::string& name = o.st.run.OUTFILE;
  lbl_message(o.ui, 25,
              (o.earlier ? name + " is left as it was" : name + " was not written") + h.MSGSUFFIX,
              h.NOTICECOLOR);
}

void LabelOutput::close() {
  Impl& o = *impl_;
  o.screen.show(o.ui);
  if (!o.open) return;
  if (o.dest == OutDest::Printer) {
    o.open = false;
    lbl_guard(o.ui, o.st, LblOp::Printer, [&] { end_print_job(o.ui, o.port); });
  } else if (o.dest == OutDest::Disk) {
    o.flush();
    o.disk_step([&] {
      if (o.file) {
        o.file->sync();
        o.file.reset();
      }
      o.ui.fs.replace(o.temp, o.target);
      o.ui.fs.sync_dir(dir_of(o.target));
    });
    o.temp.clear();
    o.open = false;
  } else {
    o.open = false;
  }
}

void send_setup_strings(Ui& ui, LblState& st, LabelOutput& out) {
  const HANDOVER& h = ui.ho;
  out.setup_string(h.PRNINIT);
  const std::string* pitch = nullptr;
  switch (st.fmt.PITCH) {
    case 1:
      pitch = &h.REGULARCODE;
      break;
    case 2:
      pitch = &h.TWELVECODE;
      break;
    case 3:
      pitch = &h.COMPRESSEDCODE;
      break;
    default:
      break;
  }
  if (pitch) out.setup_string(convert_macro(*pitch, h.CTRLPREFIX));
  out.setup_string(convert_macro(st.fmt.LPI == 8 ? h.LPI8CODE : h.LPI6CODE, h.CTRLPREFIX));
}

}  // namespace tc
