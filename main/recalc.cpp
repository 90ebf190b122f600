// Recalculate entire database: every live record's formula fields computed again, zero numbers
// written out, and the index keys rebuilt in place.
#include "main/recalc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "common/record_window.h"
#include "engine/compiler.h"
#include "engine/formula_field.h"
#include "engine/evaluator.h"
#include "engine/format.h"
#include "main/ctc.h"
#include "main/open.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

namespace {

// The data file and the index are moved in pieces of about this size: one read each, and one
// write for each run of changed neighbours.
constexpr size_t kPieceBytes = 256 * 1024;
// The terminal is brought up to date this often; the screen itself changes every record.
constexpr int64_t kPresentEvery = 1024;

constexpr int kProgressRow = 11, kProgressCol = 46;

struct FieldPlace {
  int16_t type = 0;
  size_t offset = 0, len = 0, idxlen = 0;
};

struct FormulaSlot {
  int field = 0;
  Compiled compiled;
};

[[noreturn]] void rethrow_as(const TcError& e, const char* op) {
  throw TcError(e.number(), op, e.what());
}

// Text placed into a field's bytes: cut to its length, right-aligned or left-aligned in blanks.
void place(char* at, size_t len, std::string_view text, bool right) {
  const size_t n = std::min(text.size(), len);
  const size_t lead = right ? len - n : 0;
  std::memset(at, ' ', len);
  std::memcpy(at + lead, text.data(), n);
}

// Blanks, then digits with at most a sign and a point, one of them not 0: such a text reads as a
// number other than 0, so the full reading can be skipped.
bool plainly_nonzero(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i < t.size() && t[i] == '-') ++i;
  bool nonzero = false, point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '1' && c <= '9') {
      nonzero = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c != '0') {
      return false;
    }
  }
  return nonzero;
}

// Each run of set flags in [0, n) handed to write(first, count).
template <class Write>
void write_runs(const std::vector<char>& dirty, int64_t n, Write write) {
  for (int64_t a = 0; a < n;) {
    if (!dirty[static_cast<size_t>(a)]) {
      ++a;
      continue;
    }
    int64_t b = a;
    while (b < n && dirty[static_cast<size_t>(b)]) ++b;
    write(a, b - a);
    a = b;
  }
}

// The work goes in three passes so that the records are read and written in file order whatever
// the order of the index: the records the entries name are marked, the marked ones computed in
// record order, then the entries' keys rebuilt from what was written. Each step can be repeated
// after a failure without doing any record's work twice.
class Recalc {
 public:
  Recalc(Ui& ui, MainState& st) : ui_(ui), h_(ui.ho), st_(st) {}

  // Lays out the records and compiles every formula once.
  void prepare() {
    FIELDTABLE& ft = h_.FT;
    const int nf = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
    fields_.assign(static_cast<size_t>(nf) + 1, FieldPlace{});
    zeros_.assign(static_cast<size_t>(nf) + 1, std::string());
    size_t pos = 0;
    for (int f = 1; f <= nf; ++f) {
      FieldPlace& p = fields_[static_cast<size_t>(f)];
      p.type = ft.FTYPE[f];
      p.offset = pos;
      p.len = static_cast<size_t>(std::max<int>(ft.FLEN[f], 0));
      p.idxlen = static_cast<size_t>(std::max<int>(ft.FIDXLEN[f], 0));
      pos += p.len;
      keylen_ += p.idxlen;
      if (p.type == TYPE_N && p.len > 0)
        zeros_[static_cast<size_t>(f)] = format_field_number(0, ft.FLEN[f], ft.FDEC[f], false);
    }
    reclen_ = pos + 1;
    ptrsize_ = ft.IDXPTRSIZE == LARGEPTRSIZE ? LARGEPTRSIZE : SMALLPTRSIZE;
    entlen_ = keylen_ + ptrsize_;
    first_len_ = nf >= 1 ? fields_[1].len : 0;

    const FormulaFormat format = formula_format_defaults(h_);
    for (int f = 1; f <= nf; ++f) {
      if ((ft.FTYPE[f] != TYPE_F && ft.FTYPE[f] != TYPE_T) || ft.FMASK[f].empty()) continue;
      if (ft.FTYPE[f] == TYPE_T) ft.FDEC[f] = 0;
      CompileDefaults d;
      d.format = format;
      d.format.DECIMALS = ft.FDEC[f];
      d.width = ft.FLEN[f];
      d.type = ft.FTYPE[f];
      formulas_.push_back({f, compile_formula(ft.FMASK[f], CTX_FORMULA_FIELD, ft, d)});
    }
    reccount_ = whole_count(h_.RECCOUNT);
    limit_ = reccount_;
    marked_.assign(static_cast<size_t>(reccount_ / 64 + 1), 0);
    rpiece_ = std::max<int64_t>(static_cast<int64_t>(kPieceBytes / reclen_), 1);
    ipiece_ = std::max<int64_t>(static_cast<int64_t>(kPieceBytes / entlen_), 1);
    in_.now = ui_.con.clock().now();
    adding_ = st_.entry.ADDMODE;
  }

  void open_data() {
    window_.reset();
    dta_ = ui_.fs.open(host_path(ui_, h_.DTAFILE), OpenMode::ReadWrite);
    window_ = std::make_unique<RecordWindow>(*dta_, reclen_, OP_RECORD_READ);
    // A piece of entries has its records fetched in one window.
    kpiece_ = std::min<int64_t>(ipiece_, static_cast<int64_t>(window_->capacity()));
  }
  void open_index() { idx_ = ui_.fs.open(host_path(ui_, h_.IDXFILE), OpenMode::ReadWrite); }

  // Runs on from where it stopped; a failed step is repeated when the trap asks for a retry.
  void run() {
    notice_drawn_ = false;  // the error trap may have drawn over it
    while (phase_ != Phase::Done) {
      switch (phase_) {
        case Phase::Mark:
          if (next_ > reccount_) {
            next_ = 1;
            phase_ = Phase::Load;
            break;
          }
          next_ += mark();
          break;
        case Phase::Load:
          if (next_ > reccount_) {
            next_ = 1;
            phase_ = Phase::Keys;
            break;
          }
          load();
          phase_ = Phase::Work;
          break;
        case Phase::Work:
          while (at_ < count_ && !stop_) {
            work(at_);
            ++at_;
            poll();
          }
          phase_ = Phase::Flush;
          break;
        case Phase::Flush:
          flush_records();
          if (stop_) {
            // Only the records up to here were computed; their entries still get their keys.
            limit_ = next_ + at_ - 1;
            next_ = reccount_ + 1;
          } else {
            next_ += count_;
          }
          phase_ = Phase::Load;
          break;
        case Phase::Keys:
          if (next_ > reccount_) {
            phase_ = Phase::Done;
            break;
          }
          next_ += rebuild_keys();
          break;
        case Phase::Done:
          break;
      }
    }
    ui_.con.present();
  }

  bool done() const { return phase_ == Phase::Done; }
  bool stopped() const { return stop_; }
  int64_t recalculated() const { return recalculated_; }

 private:
  // Mark: the index read for the records its entries name. Load, Work, Flush: a piece of the
  // data file read, its marked records computed, the changed ones written. Keys: a piece of the
  // index read, the keys of the entries whose record was computed rebuilt and written.
  enum class Phase { Mark, Load, Work, Flush, Keys, Done };

  bool marked(int64_t r) const { return (marked_[static_cast<size_t>(r >> 6)] >> (r & 63)) & 1u; }
  void set_mark(int64_t r, bool on) {
    const uint64_t bit = uint64_t{1} << (r & 63);
    uint64_t& w = marked_[static_cast<size_t>(r >> 6)];
    w = on ? w | bit : w & ~bit;
  }
  bool any_marked(int64_t first, int64_t count) const {
    for (int64_t r = first; r < first + count; ++r) {
      if ((r & 63) == 0 && r + 64 <= first + count) {
        if (marked_[static_cast<size_t>(r >> 6)] != 0) return true;
        r += 63;
        continue;
      }
      if (marked(r)) return true;
    }
    return false;
  }

  // Entries [next_, next_ + n) into ibuf_; those past the end of the file hold no record.
  int64_t read_entries(int64_t n) {
    n = std::min(n, reccount_ - next_ + 1);
    const size_t bytes = static_cast<size_t>(n) * entlen_;
    if (ibuf_.size() < bytes) ibuf_.resize(bytes);
    size_t got = 0;
    try {
      got = idx_->read_at(static_cast<uint64_t>(next_ - 1) * entlen_, ibuf_.data(), bytes);
    } catch (const TcError& e) {
      rethrow_as(e, OP_INDEX_READ);
    }
    std::fill(ibuf_.begin() + static_cast<std::ptrdiff_t>(got),
              ibuf_.begin() + static_cast<std::ptrdiff_t>(bytes), '\0');
    return n;
  }

  // The record entry j of ibuf_ names, or 0: negative is deleted, 0 no record, and past the
  // count not a record of this file.
  int64_t pointer(int64_t j) const {
    const char* p = ibuf_.data() + j * entlen_ + keylen_;
    const float v = decode_pointer(std::string_view(p, ptrsize_));
    return v >= 1.0f && v <= static_cast<float>(reccount_) ? static_cast<int64_t>(v) : 0;
  }

  // A piece of the index: the records its entries name marked. Returns the entries taken.
  int64_t mark() {
    const int64_t n = read_entries(ipiece_);
    for (int64_t j = 0; j < n; ++j)
      if (const int64_t r = pointer(j); r != 0) set_mark(r, true);
    return n;
  }

  // The next piece of the data file, when a record in it is marked.
  void load() {
    notice_drawn_ = false;
    count_ = std::min(rpiece_, reccount_ - next_ + 1);
    at_ = 0;
    loaded_ = any_marked(next_, count_);
    if (!loaded_) return;
    const size_t bytes = static_cast<size_t>(count_) * reclen_;
    if (dbuf_.size() < bytes) dbuf_.resize(bytes);
    ddirty_.assign(static_cast<size_t>(count_), 0);
    size_t got = 0;
    try {
      got = dta_->read_at(static_cast<uint64_t>(next_ - 1) * reclen_, dbuf_.data(), bytes);
    } catch (const TcError& e) {
      rethrow_as(e, OP_RECORD_READ);
    }
    std::fill(dbuf_.begin() + static_cast<std::ptrdiff_t>(got),
              dbuf_.begin() + static_cast<std::ptrdiff_t>(bytes), ' ');
  }

  // Record j of the piece computed, if an entry names it. One marked in the data file as deleted
  // is left alone whatever its entry says, and loses its mark so that no key is built from it.
  void work(int64_t j) {
    const int64_t r = next_ + j;
    show_progress(r);
    if (!loaded_ || !marked(r)) return;
    char* rec = dbuf_.data() + j * reclen_;
    if (first_len_ > 0 && (rec[0] == static_cast<char>(h_.DELMARK) || rec[0] == TILDE_MARK)) {
      set_mark(r, false);
      return;
    }
    compute(rec, r);
    ddirty_[static_cast<size_t>(j)] = 1;
    ++recalculated_;
  }

  void flush_records() {
    if (!loaded_) return;
    write_runs(ddirty_, count_, [&](int64_t a, int64_t n) {
      try {
        dta_->write_at(static_cast<uint64_t>(next_ - 1 + a) * reclen_, dbuf_.data() + a * reclen_,
                       static_cast<size_t>(n) * reclen_);
      } catch (const TcError& e) {
        rethrow_as(e, OP_RECORD_WRITE);
      }
    });
  }

  // A piece of the index: each entry whose record was computed gets its key from the record as
  // written. Returns the entries taken. Repeating it writes the same bytes.
  int64_t rebuild_keys() {
    const int64_t n = read_entries(kpiece_);
    idirty_.assign(static_cast<size_t>(n), 0);
    window_->clear();
    slots_.clear();
    for (int64_t j = 0; j < n; ++j) {
      const int64_t r = pointer(j);
      if (r == 0 || r > limit_ || !marked(r)) continue;
      window_->add(r);
      slots_.push_back(j);
    }
    if (slots_.empty()) return n;
    window_->fetch();
    for (size_t s = 0; s < slots_.size(); ++s) {
      build_key(window_->record(s).data(), ibuf_.data() + slots_[s] * entlen_);
      idirty_[static_cast<size_t>(slots_[s])] = 1;
    }
    write_runs(idirty_, n, [&](int64_t a, int64_t m) {
      try {
        idx_->write_at(static_cast<uint64_t>(next_ - 1 + a) * entlen_, ibuf_.data() + a * entlen_,
                       static_cast<size_t>(m) * entlen_);
      } catch (const TcError& e) {
        rethrow_as(e, OP_INDEX_WRITE);
      }
    });
    return n;
  }

  // Every formula field of the record, then the zero numbers written out.
  void compute(char* rec, int64_t r) {
    in_.record = std::string_view(rec, reclen_);
    in_.record_number = static_cast<double>(r);
    for (const FormulaSlot& s : formulas_) {
      const FieldPlace& p = fields_[static_cast<size_t>(s.field)];
      // Nothing shows the screen between the notice and its removal, so after the first time in a
      // piece only the removal's cells matter, and they are already there.
      if (!notice_drawn_) put_cells(24, 34, calculating_, h_.VALUECOLOR);
      in_.number_text = p.type != TYPE_F;  // a formula field's number is FORMAT's to write
      evaluate(ev_, s.compiled, in_, out_);
      if (!notice_drawn_) put_cells(24, 34, calculating_off_, h_.LABELCOLOR);
      notice_drawn_ = true;
      if (out_.error == 1) {
        formula_message();
        std::memset(rec + p.offset, ' ', p.len);
        continue;
      }
      if (s.compiled.format.ADDONLY && !adding_) continue;
      const std::string* text = &out_.text;
      if (out_.error == 0 && p.type == TYPE_F) {
        fs_.number = out_.number;
        // A number's text is FORMAT's own work; only other kinds start from the result text.
        if (out_.kind != ResultKind::NUMBER) fs_.text = out_.text;
        fs_.kind = out_.kind;
        fs_.WIDTH = static_cast<int>(p.len);
        fs_.DECIMALS = s.compiled.format.DECIMALS;
        fs_.DOLLAR = s.compiled.format.DOLLAR;
        fs_.COMMAS = false;
        fs_.PARENS = false;
        fs_.NOZEROS = s.compiled.format.NOZEROS;
        fs_.JUSTIFY = s.compiled.format.JUSTIFY;
        fs_.FIRSTTEXT.clear();
        FORMAT(fs_);
        text = &fs_.text;
      }
      std::string_view t = *text;
      if (t.size() > p.len && p.type == TYPE_F) {
        std::memset(rec + p.offset, '*', p.len);
        continue;
      }
      t = t.substr(0, std::min(t.size(), p.len));
      t = t.substr(0, t.find_last_not_of(' ') + 1);
      place(rec + p.offset, p.len, t, p.type == TYPE_F);
    }
    if (h_.DEF_NOZEROS) return;
    for (size_t f = 1; f < fields_.size(); ++f) {
      const FieldPlace& p = fields_[f];
      if (p.type != TYPE_N || p.len == 0) continue;
      const std::string_view t(rec + p.offset, p.len);
      if (plainly_nonzero(t)) continue;
      if (text_value(t) == 0)
        std::memcpy(rec + p.offset, zeros_[f].data(), std::min(p.len, zeros_[f].size()));
    }
  }

  // An invalid formula: its message; Esc there stops the run as Esc between records does.
  void formula_message() {
    std::string m = out_.message.empty() ? " Error found in formula" : " " + out_.message;
    m += h_.MSGSUFFIX;
    if (m.size() > 79) m.resize(79);
    const int k = message_line(ui_, m, 25, h_.NOTICECOLOR);
    notice_drawn_ = false;
    if (k == key::ESC) stop_ = true;
  }

  // The key parts of the record, written over the key of an entry.
  void build_key(const char* rec, char* key) const {
    for (size_t f = 1; f < fields_.size(); ++f) {
      const FieldPlace& p = fields_[f];
      if (p.idxlen == 0) continue;
      const char* t = rec + p.offset;
      if (p.type == TYPE_N) {
        size_t lead = 0;
        while (lead < p.len && t[lead] == ' ') ++lead;
        for (size_t i = 0; i < p.idxlen; ++i) key[i] = lead + i < p.len ? t[lead + i] : ' ';
      } else {
        for (size_t i = 0; i < p.idxlen; ++i) {
          const char c = i < p.len ? t[i] : ' ';
          key[i] = key_upper(c);
        }
      }
      key += p.idxlen;
    }
  }

  // Straight into the cells, with no drawing routine's work around them.
  void put_cells(int row, int col, std::string_view text, int attr) {
    Screen& s = ui_.scr();
    for (char c : text) s.put({row, col++}, static_cast<uint8_t>(c), static_cast<uint8_t>(attr));
  }

  void show_progress(int64_t i) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    Screen& s = ui_.scr();
    const auto attr = static_cast<uint8_t>(h_.MENUCOLOR);
    // Shown as a positive number prints: after a blank.
    int col = kProgressCol + 1;
    for (const char* c = digits; c != end && col <= Screen::kCols; ++c)
      s.put({kProgressRow, col++}, static_cast<uint8_t>(*c), attr);
    if (i % kPresentEvery == 0) ui_.con.present();
  }

  // A key waiting is taken; Esc ends the run once this record is done.
  void poll() {
    RawKey k;
    if (ui_.con.read_key(k) && k.ch == key::ESC) stop_ = true;
  }

  Ui& ui_;
  HANDOVER& h_;
  MainState& st_;
  std::unique_ptr<File> dta_, idx_;

  std::vector<FieldPlace> fields_;
  std::vector<std::string> zeros_;  // the text of 0 in each numeric field
  std::vector<FormulaSlot> formulas_;
  size_t reclen_ = 1, keylen_ = 0, entlen_ = 2, first_len_ = 0;
  int ptrsize_ = SMALLPTRSIZE;
  bool adding_ = false;

  int64_t reccount_ = 0;
  // Piece sizes: records computed, entries marked, entries whose keys are rebuilt.
  int64_t rpiece_ = 1, ipiece_ = 1, kpiece_ = 1;
  Phase phase_ = Phase::Mark;
  int64_t next_ = 1;  // the piece's first entry or record
  int64_t count_ = 0, at_ = 0;
  bool loaded_ = false;  // the data piece was read: some record in it is marked
  bool stop_ = false;
  int64_t limit_ = 0;          // the last record computed or passed over
  int64_t recalculated_ = 0;   // live records computed so far
  bool notice_drawn_ = false;  // "Calculating..." has come and gone since the piece began
  // Bit r: an entry names record r; after its piece is computed, record r was computed.
  std::vector<uint64_t> marked_;
  std::vector<char> ibuf_, dbuf_;
  std::vector<char> idirty_, ddirty_;
  std::unique_ptr<RecordWindow> window_;
  std::vector<int64_t> slots_;  // the entry of the piece each window slot is for

  const std::string calculating_ = "Calculating...";
  const std::string calculating_off_ = std::string(14, ' ');
  Evaluator ev_;
  EvalInput in_;
  EvalResult out_;
  FormatState fs_;
};

}  // namespace

bool has_masks(FIELDTABLE& ft) {
  ft.HASMASKS = false;
  const int nf = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  for (int f = 1; f <= nf; ++f) {
    if (!ft.FMASK[f].empty()) {
      ft.HASMASKS = true;
      break;
    }
  }
  return ft.HASMASKS;
}

void recalculate_database(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  if (!has_masks(h.FT)) return;
  auto run = std::make_unique<Recalc>(ui, st);
  run->prepare();
  if (!guarded(ui, st, Op::Other, [&] { run->open_data(); })) return;
  if (!guarded(ui, st, Op::IndexRead, [&] { run->open_index(); })) return;
  CLEARSCREEN(ui);
  BOX(ui, 10, 10, 60, 4, h.FRAMECOLOR, h.BOXFRAME);
  cursor_show(ui, false);
  print_at(ui, 11, 12, "Recalculating.....       Progress:", h.MENUCOLOR);
  ui.con.present();
  Recalc* r = run.get();
  bool finished = true;
  while (!r->done()) {
    if (!guarded(ui, st, Op::RecordWrite, [r] { r->run(); })) {
      finished = false;
      break;
    }
  }
  const int64_t count = r->recalculated();
  const bool stopped = r->stopped();
  run.reset();
  close_database_files(st);
  if (!finished) return;
  // The progress count names records passed, deleted and unnamed ones too; what the user wants
  // to know is how many now hold new values.
  const std::string records = std::to_string(count) + (count == 1 ? " record" : " records");
  message_line(ui,
               (stopped ? "Recalculation stopped after " : "Recalculated ") + records + h.MSGSUFFIX,
               24, h.VALUECOLOR);
}

}  // namespace tc
