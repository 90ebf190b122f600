// Recalculate entire database: every live record's formula fields computed again in index order,
// zero numbers written out, and the index keys rebuilt in place.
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

// Records and entries are moved in chunks of about this size: one read and one write each.
constexpr size_t kChunkBytes = 256 * 1024;
constexpr int64_t kChunkEntriesMax = 4096;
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
    chunk_ = std::clamp<int64_t>(static_cast<int64_t>(kChunkBytes / std::max(reclen_, entlen_)), 1,
                                 kChunkEntriesMax);
    ibuf_.resize(static_cast<size_t>(chunk_) * entlen_);
    pointers_.resize(static_cast<size_t>(chunk_));
    idirty_.resize(static_cast<size_t>(chunk_));
    rbuf_.resize(reclen_);
    in_.now = ui_.con.clock().now();
    adding_ = st_.entry.ADDMODE;
  }

  void open_data() { dta_ = ui_.fs.open(host_path(ui_, h_.DTAFILE), OpenMode::ReadWrite); }
  void open_index() { idx_ = ui_.fs.open(host_path(ui_, h_.IDXFILE), OpenMode::ReadWrite); }

  // Runs on from where it stopped; a failed step is repeated when the trap asks for a retry.
  void run() {
    notice_drawn_ = false;  // the error trap may have drawn over it
    while (phase_ != Phase::Done) {
      if (phase_ == Phase::Load) {
        if (next_ > reccount_) {
          phase_ = Phase::Done;
          break;
        }
        load();
        phase_ = Phase::Work;
      }
      if (phase_ == Phase::Work) {
        while (at_ < count_ && !stop_) {
          work(at_);
          ++at_;
          poll();
        }
        phase_ = Phase::Flush;
      }
      if (phase_ == Phase::Flush) {
        flush();
        next_ += count_;
        phase_ = stop_ ? Phase::Done : Phase::Load;
      }
    }
    ui_.con.present();
  }

  bool done() const { return phase_ == Phase::Done; }
  bool stopped() const { return stop_; }
  int64_t recalculated() const { return recalculated_; }

 private:
  enum class Phase { Load, Work, Flush, Done };

  // The next chunk of entries, and the records they point to when those lie close together.
  void load() {
    notice_drawn_ = false;
    count_ = std::min(chunk_, reccount_ - next_ + 1);
    at_ = 0;
    const size_t ibytes = static_cast<size_t>(count_) * entlen_;
    size_t got = 0;
    try {
      got = idx_->read_at(static_cast<uint64_t>(next_ - 1) * entlen_, ibuf_.data(), ibytes);
    } catch (const TcError& e) {
      rethrow_as(e, OP_INDEX_READ);
    }
    // Entries past the end of the file hold no record.
    std::fill(ibuf_.begin() + static_cast<std::ptrdiff_t>(got),
              ibuf_.begin() + static_cast<std::ptrdiff_t>(ibytes), '\0');
    std::fill(idirty_.begin(), idirty_.end(), 0);
    int64_t lo = 0, hi = 0;
    for (int64_t j = 0; j < count_; ++j) {
      const char* p = ibuf_.data() + j * entlen_ + keylen_;
      const float v = decode_pointer(std::string_view(p, ptrsize_));
      // Negative: deleted; 0: no record; past the count: not a record of this file.
      int64_t r = v >= 1.0f && v <= static_cast<float>(reccount_) ? static_cast<int64_t>(v) : 0;
      pointers_[static_cast<size_t>(j)] = r;
      if (r == 0) continue;
      if (lo == 0 || r < lo) lo = r;
      if (r > hi) hi = r;
    }
    span_first_ = 0;
    span_count_ = 0;
    if (lo != 0 && hi - lo + 1 <= 2 * count_) {
      span_first_ = lo;
      span_count_ = hi - lo + 1;
      const size_t dbytes = static_cast<size_t>(span_count_) * reclen_;
      if (dbuf_.size() < dbytes) dbuf_.resize(dbytes);
      ddirty_.assign(static_cast<size_t>(span_count_), 0);
      size_t dgot = 0;
      try {
        dgot = dta_->read_at(static_cast<uint64_t>(lo - 1) * reclen_, dbuf_.data(), dbytes);
      } catch (const TcError& e) {
        rethrow_as(e, OP_RECORD_READ);
      }
      std::fill(dbuf_.begin() + static_cast<std::ptrdiff_t>(dgot),
                dbuf_.begin() + static_cast<std::ptrdiff_t>(dbytes), ' ');
    }
  }

  // Entry j of the chunk: its record computed and its key rebuilt.
  void work(int64_t j) {
    show_progress(next_ + j);
    const int64_t r = pointers_[static_cast<size_t>(j)];
    if (r == 0) return;
    char* rec = nullptr;
    if (span_count_ > 0) {
      rec = dbuf_.data() + (r - span_first_) * reclen_;
    } else {
      rec = rbuf_.data();
      size_t got = 0;
      try {
        got = dta_->read_at(static_cast<uint64_t>(r - 1) * reclen_, rec, reclen_);
      } catch (const TcError& e) {
        rethrow_as(e, OP_RECORD_READ);
      }
      std::fill(rec + got, rec + reclen_, ' ');
    }
    // A record marked deleted in the data file is left alone whatever its entry says.
    if (first_len_ > 0 && (rec[0] == static_cast<char>(h_.DELMARK) || rec[0] == TILDE_MARK)) return;
    compute(rec, r);
    build_key(rec, ibuf_.data() + j * entlen_);
    idirty_[static_cast<size_t>(j)] = 1;
    if (span_count_ > 0) {
      ddirty_[static_cast<size_t>(r - span_first_)] = 1;
      ++recalculated_;
      return;
    }
    write_data(r, rec, 1);
    // Counted once written: a write the trap repeats runs this entry again.
    ++recalculated_;
  }

  // Every formula field of the record, then the zero numbers written out.
  void compute(char* rec, int64_t r) {
    in_.record = std::string_view(rec, reclen_);
    in_.record_number = static_cast<double>(r);
    for (const FormulaSlot& s : formulas_) {
      const FieldPlace& p = fields_[static_cast<size_t>(s.field)];
      // Nothing shows the screen between the notice and its removal, so after the first time in a
      // chunk only the removal's cells matter, and they are already there.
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

  void write_data(int64_t first, const char* bytes, int64_t records) {
    try {
      dta_->write_at(static_cast<uint64_t>(first - 1) * reclen_, bytes,
                     static_cast<size_t>(records) * reclen_);
    } catch (const TcError& e) {
      rethrow_as(e, OP_RECORD_WRITE);
    }
  }

  // The changed records and entries of the chunk, each run of neighbours in one write.
  void flush() {
    for (int64_t a = 0; a < span_count_;) {
      if (!ddirty_[static_cast<size_t>(a)]) {
        ++a;
        continue;
      }
      int64_t b = a;
      while (b < span_count_ && ddirty_[static_cast<size_t>(b)]) ++b;
      write_data(span_first_ + a, dbuf_.data() + a * reclen_, b - a);
      a = b;
    }
    for (int64_t a = 0; a < count_;) {
      if (!idirty_[static_cast<size_t>(a)]) {
        ++a;
        continue;
      }
      int64_t b = a;
      while (b < count_ && idirty_[static_cast<size_t>(b)]) ++b;
      try {
        idx_->write_at(static_cast<uint64_t>(next_ - 1 + a) * entlen_, ibuf_.data() + a * entlen_,
                       static_cast<size_t>(b - a) * entlen_);
      } catch (const TcError& e) {
        rethrow_as(e, OP_INDEX_WRITE);
      }
      a = b;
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

  int64_t reccount_ = 0, chunk_ = 1;
  Phase phase_ = Phase::Load;
  int64_t next_ = 1;  // the chunk's first entry
  int64_t count_ = 0, at_ = 0;
  bool stop_ = false;
  int64_t recalculated_ = 0;   // live records computed so far
  bool notice_drawn_ = false;  // "Calculating..." has come and gone since the chunk began
  std::vector<char> ibuf_, dbuf_, rbuf_;
  std::vector<int64_t> pointers_;
  std::vector<char> idirty_, ddirty_;
  int64_t span_first_ = 0, span_count_ = 0;  // the chunk's records read in one piece, if any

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
  // The progress count names index entries; what the user wants to know is how many records
  // now hold new values.
  const std::string records = std::to_string(count) + (count == 1 ? " record" : " records");
  message_line(ui,
               (stopped ? "Recalculation stopped after " : "Recalculated ") + records + h.MSGSUFFIX,
               24, h.VALUECOLOR);
}

}  // namespace tc
