// The printing run: records in index order or from a merge file, selected, laid out across and
// sent row by row through LabelOutput.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "common/record_window.h"
#include "engine/record_filter.h"
#include "labels/lbl.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/printer.h"

namespace tc {

int header_width(const HANDOVER& h) {
  const int l = h.ACROSS == 1 ? h.LABELWIDTH : h.LABELWIDTH - 3;
  return (h.ACROSS - 1) * h.LABELWIDTH + l;
}

namespace {

constexpr int MAXACROSS = 5;
// Nothing reaches the terminal until it is presented; the run does it this often (in polls). Each
// time the echoed lines scroll the whole screen, so doing it more often would make the terminal,
// not the run, set the pace.
constexpr int PRESENTEVERY = 1024;

std::string_view rtrim_view(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view trim_view(std::string_view s) {
  s = rtrim_view(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// A printed number: its leading blank, then the digits.
std::string number_text(int64_t n) { return " " + std::to_string(n); }

class Run {
 public:
  Run(Ui& ui, LblState& st) : ui_(ui), h_(ui.ho), st_(st), ft_(ui.ho.FT), f_(st.fmt) {}

  LblScreen go();

 private:
  // Everything from opening the output to the count line; go() drops a run given up.
  LblScreen output_labels();
  // --- Preparation.
  bool compile_criteria();
  void start();
  bool ready_box();
  void when_printer_ready();
  // --- The records.
  void record_loop();
  // Entries first..first+n-1 read at once, and the records of those the filter lets through
  // fetched together into the window; then each is taken in index order by take_entry.
  void read_batch(RecordWindow& window, int64_t first, int64_t n);
  void take_entry(const RecordWindow& window, size_t i);
  bool selected(Verdict v);
  void take_record(int64_t record_number);
  void prepare(int64_t record_number);
  void place();
  void build_label(int slot);
  void remove_blank_lines(int slot);
  void output_row();
  void page_header();
  void finish();
  // A read during printing: a failure asks to correct and retry, over an up-to-date screen.
  template <typename F>
  void guarded_read(F&& read) {
    lbl_guard(ui_, st_, LblOp::RecordRead, [&] {
      try {
        read();
      } catch (const TcError&) {
        out_->show();
        throw;
      }
    });
  }
  // --- Keys and messages.
  void poll_keyboard();
  void pause_prompt();
  void show_pause_legend();
  void show_counter();
  void criteria_error(const std::string& message);

  std::string& cell(int line, int slot) {
    return rowbuf_[static_cast<size_t>(line) * static_cast<size_t>(across_) +
                   static_cast<size_t>(slot - 1)];
  }

  Ui& ui_;
  HANDOVER& h_;
  LblState& st_;
  const FIELDTABLE& ft_;
  const LABELFORMAT& f_;
  std::unique_ptr<LabelOutput> out_;

  int across_ = 1;
  int nfields_ = 0;
  int maxlines_ = 1;                 // lines a label of this layout can have
  std::vector<std::string> rowbuf_;  // lines 0..maxlines_+1 by slots 1..ACROSS
  std::vector<int> offset_;          // where field f lies in the record
  int label_lines_ = 0;              // line count of the last label built
  int slots_left_ = 1;
  int copies_done_ = 0;
  int rows_on_page_ = 0;
  int64_t page_ = 1;
  int64_t counter_ = 1;
  bool cancelled_ = false;
  int64_t polls_ = 0;
  bool uses_recno_ = false;
  std::string recno_text_;
  std::string line_;  // scratch for one output line
  std::string sep_;

  RecordFilter filter_;
  std::vector<std::string> items_;

  // The batch of entries read ahead: the index bytes, and for each entry its window slot (or
  // kNoRecord) and whether its pointer lay beyond the records.
  static constexpr uint32_t kNoRecord = UINT32_MAX;
  struct Ahead {
    uint32_t slot = kNoRecord;
    bool beyond = false;
  };
  std::string entry_bytes_;
  std::vector<Ahead> ahead_;
};

LblScreen Run::go() {
  across_ = std::clamp<int>(h_.ACROSS, 1, MAXACROSS);
  nfields_ = std::clamp<int>(ft_.NFIELDS, 0, FIELDMAX);
  offset_.assign(static_cast<size_t>(nfields_) + 2, 0);
  for (int f = 1, pos = 0; f <= nfields_; ++f) {
    offset_[static_cast<size_t>(f)] = pos;
    pos += std::max<int>(ft_.FLEN[f], 0);
  }
  maxlines_ = 1;
  for (const int16_t code : f_.LAYOUT) {
    if (code == ENDLAYOUT) break;
    maxlines_ += code == ENDLINE;
  }
  rowbuf_.assign(static_cast<size_t>(maxlines_ + 2) * static_cast<size_t>(across_), {});
  uses_recno_ = f_.uses_record_number();
  sep_ = f_.separator();

  st_.FORMATUSED = true;
  if (st_.run.SELMODE != SelMode::Criteria)
    filter_.select_all(ft_);
  else if (!compile_criteria())
    return LblScreen::Menu;
  start();
  try {
    return output_labels();
  } catch (const BackToMenu&) {
    out_->abandon();
    throw;
  }
}

LblScreen Run::output_labels() {
  if (st_.run.SELMODE == SelMode::One) {
    out_->open();
    when_printer_ready();
    const int64_t recno = st_.run.SELRECNO;
    guarded_read([&] { st_.dta->read_record(recno); });
    take_record(recno);
    finish();
    return LblScreen::Menu;
  }
  // Opened only once the run is confirmed: Esc at the box leaves an earlier output file whole.
  if (!ready_box()) return LblScreen::Menu;
  out_->open();
  if (st_.run.OUTDEST != OutDest::Screen) send_setup_strings(ui_, st_, *out_);
  show_pause_legend();
  slots_left_ = across_;
  rows_on_page_ = 0;
  if (f_.PAGING != 0) page_header();
  record_loop();
  if (!cancelled_ && counter_ == 1) {
    out_->close();
    CLEARSCREEN(ui_);
    BOX(ui_, 11, 16, 50, 3, h_.BOXCOLOR, false);
    print_at(ui_, 12, 18, "No Matching Records in this File" + h_.MSGSUFFIX, h_.MENUCOLOR);
    error_beep(ui_);
    WAITKEY(ui_);
    return LblScreen::Menu;
  }
  finish();
  return LblScreen::Menu;
}

// Compiled once for the run. Without a first evaluation every entry is screened in full.
bool Run::compile_criteria() {
  if (filter_.select(f_.CRITERIA, ft_, ui_.con.clock().now())) return true;
  criteria_error(filter_.message());
  return false;
}

void Run::start() {
  counter_ = 1;
  copies_done_ = 0;
  page_ = 1;
  cancelled_ = false;
  slots_left_ = across_;
  out_ = std::make_unique<LabelOutput>(ui_, st_, st_.run.OUTDEST, true);
}

bool Run::ready_box() {
  CLEARSCREEN(ui_);
  BOX(ui_, 11, 18, 44, 4, h_.BOXCOLOR, false);
  print_at(ui_, 12, 21,
           "Ready to print" + number_text(st_.run.LABELSPERREC) + " Labels for each Record",
           h_.MENUCOLOR);
  print_at(ui_, 13, 28, h_.MSGSUFFIX + " to begin", h_.MENUCOLOR);
  return WAITKEY(ui_) != key::ESC;
}

void Run::when_printer_ready() {
  CLEARSCREEN(ui_);
  BOX(ui_, 11, 15, 50, 3, h_.BOXCOLOR, false);
  print_at(ui_, 12, 22, "When printer is ready" + h_.MSGSUFFIX, h_.MENUCOLOR);
  WAITKEY(ui_);
}

void Run::record_loop() {
  if (st_.run.MERGEMODE) {
    // The whole file is read once; a missing one ends the run before anything is placed.
    std::string path, bytes;
    guarded_read([&] { path = host_path(ui_, st_.run.MERGEFILE); });
    if (TRIM(st_.run.MERGEFILE).empty() || !ui_.fs.exists(path) || ui_.fs.is_dir(path)) {
      out_->show();
      lbl_message(ui_, 25, "File not found" + h_.MSGSUFFIX, h_.NOTICECOLOR);
      throw BackToMenu{};
    }
    guarded_read([&] { bytes = read_whole_file(ui_.fs, path, OP_READ); });
    MergeReader reader(bytes);
    for (int64_t position = 1; reader.next_record(nfields_, items_); ++position) {
      for (int f = 1; f <= nfields_; ++f)
        st_.dta->set_field_left(f, items_[static_cast<size_t>(f - 1)]);
      if (selected(filter_.judge(st_.dta->record(), static_cast<double>(position))))
        take_record(position);
      if (cancelled_) return;
      poll_keyboard();
      if (cancelled_) return;
    }
    return;
  }
  const int64_t count = whole_count(h_.RECCOUNT);
  RecordWindow window(st_.dta->file(), static_cast<size_t>(st_.dta->reclen()), OP_RECORD_READ);
  const auto batch = static_cast<int64_t>(window.capacity());
  for (int64_t first = 1; first <= count; first += batch) {
    const int64_t n = std::min(batch, count - first + 1);
    read_batch(window, first, n);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
      take_entry(window, i);
      if (cancelled_) return;
      poll_keyboard();
      if (cancelled_) return;
    }
  }
}

// A batch holds no more entries than the window holds records, so every record fits.
void Run::read_batch(RecordWindow& window, int64_t first, int64_t n) {
  int64_t whole = 0;
  guarded_read([&] { whole = st_.idx->read_entries(first, n, entry_bytes_); });
  const auto len = static_cast<size_t>(st_.idx->entry_length());
  const auto keylen = static_cast<size_t>(st_.idx->key_length());
  const std::string_view bytes(entry_bytes_);
  const int64_t count = whole_count(h_.RECCOUNT);
  // An entry the file lacks (or holds in part) reads as blank key parts with no record.
  const std::string blank_key(keylen, ' ');
  window.clear();
  ahead_.assign(static_cast<size_t>(n), Ahead{});
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    IndexEntry e;
    std::string_view key = blank_key;
    if (static_cast<int64_t>(i) < whole) {
      key = bytes.substr(i * len, keylen);
      e.pointer = decode_pointer(bytes.substr(i * len + keylen, len - keylen));
    }
    // Such an entry counts as one without a record, as within_records makes it; the index is
    // marked for rebuilding only when the run reaches it.
    if (e.record() > count) {
      e.pointer = 0.0f;
      ahead_[i].beyond = true;
    }
    // A pointer below 1 names no live record (negative: deleted; 0: none at all).
    if (filter_.entry(key, e.pointer) == Verdict::No) continue;
    ahead_[i].slot = static_cast<uint32_t>(window.add(e.record()));
  }
  if (window.size() > 0) guarded_read([&] { window.fetch(); });
}

void Run::take_entry(const RecordWindow& window, size_t i) {
  const Ahead& a = ahead_[i];
  if (a.beyond) h_.REINDEX = true;
  if (a.slot == kNoRecord) return;
  const int64_t recno = window.number(a.slot);
  st_.dta->set_record(window.record(a.slot));
  if (!selected(filter_.record(st_.dta->record(), static_cast<double>(recno)))) return;
  take_record(recno);
}

bool Run::selected(Verdict v) {
  if (v == Verdict::Invalid) {
    // Not one record could be judged; the run ends as if cancelled.
    criteria_error(filter_.message());
    cancelled_ = true;
    return false;
  }
  return v == Verdict::Yes;
}

void Run::take_record(int64_t record_number) {
  prepare(record_number);
  place();
  if (st_.run.SELMODE != SelMode::One) show_counter();
  ++counter_;
}

void Run::prepare(int64_t record_number) {
  if (uses_recno_) recno_text_ = std::to_string(record_number);
  const std::string& rec = st_.dta->record();
  for (int f = 1; f <= nfields_; ++f) {
    const std::string_view value = std::string_view(rec).substr(
        std::min<size_t>(static_cast<size_t>(offset_[static_cast<size_t>(f)]), rec.size()),
        static_cast<size_t>(std::max<int>(ft_.FLEN[f], 0)));
    const size_t tilde = value.find('~');
    if (tilde == std::string_view::npos) continue;
    std::string swapped(trim_view(value.substr(tilde + 1)));
    swapped += ' ';
    swapped += trim_view(value.substr(0, tilde));
    st_.dta->set_field_left(f, swapped);
  }
}

void Run::place() {
  const int copies = std::max<int>(st_.run.LABELSPERREC, 1);
  if (slots_left_ <= 0) slots_left_ = across_;
  int slot = across_ - slots_left_ + 1;
  for (;;) {
    build_label(slot);
    ++copies_done_;
    if (copies_done_ >= copies && slot == across_) {
      copies_done_ = 0;
      output_row();
      return;
    }
    if (copies_done_ >= copies) {
      slots_left_ = across_ - slot;
      copies_done_ = 0;
      return;
    }
    if (++slot > across_) {
      output_row();
      if (cancelled_) return;
      slot = 1;
    }
  }
}

void Run::build_label(int slot) {
  for (int j = 1; j <= maxlines_ + 1; ++j) cell(j, slot).clear();
  const auto n = f_.LAYOUT.size();
  int j = 1;
  bool after_endline = false;
  for (size_t i = 0; i < n && f_.LAYOUT[i] != ENDLAYOUT; ++i) {
    const int16_t code = f_.LAYOUT[i];
    if (code == ENDLINE) {
      if (after_endline) cell(j, slot).clear();
      ++j;
      after_endline = true;
      continue;
    }
    after_endline = false;
    std::string_view value;
    if (code == 0) {
      value = trim_view(recno_text_);
    } else if (code >= 1 && code <= nfields_) {
      const std::string& rec = st_.dta->record();
      const auto off =
          std::min<size_t>(static_cast<size_t>(offset_[static_cast<size_t>(code)]), rec.size());
      value = rtrim_view(
          std::string_view(rec).substr(off, static_cast<size_t>(std::max<int>(ft_.FLEN[code], 0))));
    } else if (code > TEXTBASE && code <= TEXTBASE + TEXTSLOTS) {
      value = f_.LABELTEXTS[static_cast<size_t>(code - TEXTBASE)];
    }
    std::string& line = cell(j, slot);
    const int fixed = i < f_.FIXEDCOL.size() ? f_.FIXEDCOL[i] : 0;
    if (fixed > 0 && static_cast<int>(line.size()) < fixed - 1)
      line.resize(static_cast<size_t>(fixed - 1), ' ');
    if (!value.empty()) {
      line.append(value);
      line.append(sep_);
    }
  }
  label_lines_ = j;
  if (f_.NOBLANKS != 0) remove_blank_lines(slot);
}

void Run::remove_blank_lines(int slot) {
  const int n = label_lines_;
  bool first = true;
  for (int pass = 1;; ++pass) {
    bool found = false;
    for (int r = 1; r <= n; ++r) {
      if (!rtrim_view(cell(r, slot)).empty()) continue;
      found = true;
      // Lines r+1..n+1 move up one; the removed line ends up empty below them.
      for (int k = r; k <= n; ++k) std::swap(cell(k, slot), cell(k + 1, slot));
      cell(n + 1, slot).clear();
    }
    if (first && !found) return;
    first = false;
    if (pass + 1 > 1 + n / 4) return;
  }
}

void Run::output_row() {
  const int n = label_lines_;
  const int width = std::max<int>(h_.LABELWIDTH, 0);
  const auto tab = static_cast<size_t>(std::max(h_.TABPOS - 1, 0));
  for (int j = 1; j <= n; ++j) {
    line_.assign(tab, ' ');
    for (int slot = 1; slot <= across_; ++slot) {
      const std::string& text = cell(j, slot);
      const size_t take = std::min(text.size(), static_cast<size_t>(width));
      line_.append(text, 0, take);
      line_.append(static_cast<size_t>(width) - take, ' ');
    }
    out_->line(line_);
  }
  for (int j = n; j < h_.LINESDOWN; ++j) out_->line(" ");
  poll_keyboard();
  if (cancelled_) return;
  slots_left_ = across_;
  for (std::string& s : rowbuf_) s.clear();
  ++rows_on_page_;
  // A ROWSPERPAGE not yet set never ends a page.
  if (f_.PAGING != 0 && f_.ROWSPERPAGE >= 1 && rows_on_page_ >= f_.ROWSPERPAGE) {
    rows_on_page_ = 0;
    out_->line("\f");
    page_header();
  }
  if (f_.CONTINUOUS == 0 && st_.run.OUTDEST == OutDest::Printer && st_.run.SELMODE != SelMode::One)
    pause_prompt();
}

void Run::page_header() {
  for (int i = 0; i < h_.TOPMARGIN; ++i) out_->line(" ");
  if (f_.TITLEON == 0 && f_.DATEON == 0 && f_.PAGENUMON == 0) return;
  if (f_.TITLEON != 0) out_->line(f_.TITLE);
  const auto hw = static_cast<size_t>(std::max(header_width(h_), 0));
  std::string line(hw, ' ');
  // The date and the page text replace characters of the line. Where the page text would cover
  // part of the date, it follows the date instead, and a line too short for it grows.
  const auto put = [&line](size_t at, const std::string& text) {
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
  };
  if (f_.DATEON != 0) {
    const DateTime d = ui_.con.clock().now();
    char date[32];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", d.month % 100, d.day % 100, d.year % 10000);
    put(0, date);
  }
  if (f_.PAGENUMON != 0) {
    std::string text = "Page" + number_text(page_);
    if (text.size() > 8) text.resize(8);
    size_t at = hw >= 11 ? hw - 11 : 0;
    if (f_.DATEON != 0 && at < 11) at = 11;
    put(at, text);
    ++page_;
  }
  if (line.find_first_not_of(' ') != std::string::npos) out_->line(line);
  out_->line(" ");
  out_->line(std::string(hw, '-'));
  out_->line(" ");
  out_->line(" ");
}

void Run::finish() {
  if (!cancelled_ && slots_left_ != across_) output_row();
  out_->close();
  if (st_.run.OUTDEST == OutDest::Printer) {
    // The count below says how many; this says where to, as the printer is often a file.
    const std::string sent =
        printed_message("LPT" + std::to_string(h_.PRNPORT + 1), sink_name(h_, h_.PRNPORT), 79);
    print_at(ui_, 24, centre_col(static_cast<int>(sent.size())), sent, h_.VALUECOLOR);
  }
  print_at(ui_, 25, 1, std::string(80, ' '), h_.LABELCOLOR);
  print_at(ui_, 25, 17,
           "Printed labels for" + number_text(counter_ - 1) + " records" + h_.MSGSUFFIX,
           h_.LABELCOLOR);
  WAITKEY(ui_);
}

// Once per record and once per row: a key waiting opens the pause prompt.
void Run::poll_keyboard() {
  if (st_.run.SELMODE == SelMode::One) return;
  if (++polls_ % PRESENTEVERY == 0) {
    out_->show();
    ui_.con.present();
  }
  RawKey raw;
  if (!ui_.kb.typeahead.empty()) {
    ui_.kb.typeahead.pop_front();
  } else if (!ui_.con.read_key(raw)) {
    return;
  }
  pause_prompt();
}

void Run::pause_prompt() {
  out_->show();
  print_at(ui_, 25, 1, std::string(80, ' '), h_.LABELCOLOR);
  PRINTKEYS(ui_, "Press <Esc> to cancel or <Spacebar> to continue", 25, 15, h_.LABELCOLOR,
            h_.VALUECOLOR);
  // The plain keyboard: a macro playing must not answer for the user.
  RawKey raw;
  while (!ui_.con.read_key(raw)) ui_.con.wait_input(kKeyWaitMs);
  print_at(ui_, 25, 1, std::string(80, ' '), h_.LABELCOLOR);
  const bool cancel_key =
      !h_.CANCELKEY.empty() && raw.ch != 0 && raw.ch == static_cast<uint8_t>(h_.CANCELKEY[0]);
  if (raw.ch == key::ESC || cancel_key) {
    cancelled_ = true;
    ui_.kb.KEYQUEUE.clear();
    return;
  }
  show_pause_legend();
}

void Run::show_pause_legend() {
  PRINTKEYS(ui_, "Press <Spacebar> to pause printout", 25, 24, h_.LABELCOLOR, h_.VALUECOLOR);
}

void Run::show_counter() {
  char digits[24];
  digits[0] = ' ';
  const auto end = std::to_chars(digits + 1, digits + sizeof digits, counter_).ptr;
  const auto attr = static_cast<uint8_t>(h_.VALUECOLOR);
  int col = 70;
  for (const char* p = digits; p != end && col <= Screen::kCols; ++p)
    ui_.scr().put({25, col++}, static_cast<uint8_t>(*p), attr);
}

void Run::criteria_error(const std::string& message) {
  if (out_) out_->show();
  std::string text = (message.empty() ? "Error has been found in formula" : message) + h_.MSGSUFFIX;
  if (text.size() > 79) text.resize(79);
  print_at(ui_, 25, 1, std::string(80, ' '), h_.LABELCOLOR);
  print_at(ui_, 25, 40 - static_cast<int>(text.size()) / 2, text, h_.NOTICECOLOR);
  WAITKEY(ui_);
  print_at(ui_, 25, 1, std::string(80, ' '), h_.LABELCOLOR);
}

}  // namespace

LblScreen print_run(Ui& ui, LblState& st) {
  Run run(ui, st);
  return run.go();
}

}  // namespace tc
