// Import: the column mapping, a row made a record, the dry run, the run under its journal and
// its undo.
#include "exchange/import.h"

#include <algorithm>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "common/letters.h"
#include "engine/formula_field.h"
#include "exchange/csv.h"

namespace tc {

namespace {

// Records are appended in pieces of about this size, and the rejects file written likewise.
constexpr size_t kBatchBytes = 512 * 1024;

bool has_formula(const FIELDTABLE& ft, int f) {
  return (ft.FTYPE[f] == TYPE_F || ft.FTYPE[f] == TYPE_T) && !ft.FMASK[f].empty();
}

std::string trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// A name as names are matched: without blanks, in capitals.
std::string match_form(std::string_view name) {
  std::string m;
  for (const char c : name)
    if (c != ' ' && c != '\t') m += key_upper(c);
  return m;
}

SourceEncoding values_encoding(const ImportSource& s) {
  if (s.format == ImportFormat::Jsonl) return SourceEncoding::Utf8;
  if (s.format == ImportFormat::Database) return SourceEncoding::Cp437;
  return s.encoding;
}

// Records the database can still take: a SMALL index points to 32767 at most, and the count
// is exact up to RECORDNUMBERMAX.
int64_t room_for(const HANDOVER& h) {
  const int64_t top = h.FT.IDXPTRSIZE == LARGEPTRSIZE ? RECORDNUMBERMAX : SMALLRECORDMAX;
  return std::max<int64_t>(top - whole_count(h.RECCOUNT), 0);
}

constexpr std::string_view kNoRoom = "the database holds no more records";

// Every row of the source through the maker: each record to on_record, each refused or left
// over row to on_refused. Returns true when the progress callback stopped it.
template <class OnRecord, class OnRefused>
bool walk(ImportReader& reader, RecordMaker& maker, const HANDOVER& h, ImportCounts& counts,
          const ImportProgress& progress, OnRecord on_record, OnRefused on_refused) {
  const int64_t room = room_for(h);
  int64_t next = whole_count(h.RECCOUNT) + 1;
  SourceRow row;
  std::string record, reason;
  while (reader.next(row)) {
    ++counts.rows;
    if (counts.added >= room) {
      ++counts.over_limit;
      on_refused(row, "line " + std::to_string(row.line) + ": " + std::string(kNoRoom), false);
    } else if (maker.make(row, next, record, reason, counts)) {
      ++counts.added;
      ++next;
      on_record(record);
    } else {
      ++counts.refused;
      on_refused(row, reason, true);
    }
    if (progress && !progress(counts, reader.percent())) return true;
  }
  return false;
}

// NAME.REJ: written under a temporary name as the run goes, put in place at its end.
class Rejects {
 public:
  Rejects(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  ~Rejects() { discard(); }
  void add(const SourceRow& row, const std::string& reason) {
    if (!file_) {
      file_ = create_temp(fs_, path_, temp_);
      CsvWriter(buf_).record(std::vector<std::string>{"LINE", "REASON", "ORIGINAL"});
    }
    CsvWriter(buf_).record(
        std::vector<std::string>{std::to_string(row.line), reason, row.original});
    if (buf_.size() >= kBatchBytes) flush();
  }
  // Synced and in place; an earlier file removed when this run refused nothing.
  bool commit() {
    if (!file_) {
      if (fs_.exists(path_)) fs_.remove(path_);
      return false;
    }
    flush();
    file_->sync();
    file_.reset();
    fs_.replace(temp_, path_);
    temp_.clear();
    fs_.sync_dir(dir_of(path_));
    return true;
  }
  void discard() {
    if (temp_.empty()) return;
    file_.reset();
    try {
      fs_.remove(temp_);
    } catch (const TcError&) {
      // A leftover temporary file is harmless; remove_temps clears it later.
    }
    temp_.clear();
  }

 private:
  void flush() {
    file_->append(buf_.data(), buf_.size());
    buf_.clear();
  }
  FileSystem& fs_;
  std::string path_, temp_, buf_;
  std::unique_ptr<File> file_;
};

}  // namespace

std::vector<int> default_mapping(const FIELDTABLE& ft, const std::vector<std::string>& columns,
                                 bool have_names) {
  const int nf = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  std::vector<int> m(static_cast<size_t>(nf), -1);
  bool any = false;
  if (have_names) {
    std::vector<std::string> forms;
    for (const std::string& c : columns) forms.push_back(match_form(c));
    for (int f = 1; f <= nf; ++f) {
      if (has_formula(ft, f)) continue;
      const auto it = std::find(forms.begin(), forms.end(), match_form(ft.FNAME[f]));
      if (it == forms.end() || match_form(ft.FNAME[f]).empty()) continue;
      m[static_cast<size_t>(f - 1)] = static_cast<int>(it - forms.begin());
      any = true;
    }
  }
  if (any) return m;
  for (int f = 1; f <= nf && static_cast<size_t>(f) <= columns.size(); ++f)
    if (!has_formula(ft, f)) m[static_cast<size_t>(f - 1)] = f - 1;
  return m;
}

void take_settings(const HANDOVER& h, ImportOptions& opt) {
  opt.mask_chars = text_chars(h);
  opt.delmark = h.DELMARK;
  opt.nozeros = h.DEF_NOZEROS;
}

struct RecordMaker::State {
  State(FileSystem& fs, const HANDOVER& h) : ft(h.FT), buf(fs, ft, {}) {}
  FIELDTABLE ft;  // its own: a text formula's decimals are set to 0 when it is computed
  DataFile buf;   // never opened: its buffer lays the record out
  std::vector<int> mapping;
  ImportOptions opt;
  SourceEncoding enc = SourceEncoding::Utf8;
  FormulaFormat format;
  std::string suffix;
  EvalInput in;
  std::vector<int> formulas;
  std::vector<FormulaCache> caches;  // one a formula, so that each is compiled once
  Evaluator ev;
  std::vector<std::string> names;
  // Reused from row to row: nothing a value passes through is allocated again.
  std::vector<FieldImporter> importers;  // mapped field f at [f - 1]
  StoredText text;
  ImportedValue value;
  bool formula_error = false;
  FormulaFieldHooks hooks;
  FormulaFieldOutcome computed;  // reused from record to record
};

RecordMaker::RecordMaker(FileSystem& fs, const HANDOVER& h, std::vector<int> mapping,
                         const ImportOptions& opt, SourceEncoding enc, DateTime now)
    : s_(std::make_unique<State>(fs, h)) {
  s_->mapping = std::move(mapping);
  s_->opt = opt;
  s_->enc = enc;
  s_->format = formula_format_defaults(h);
  s_->suffix = h.MSGSUFFIX;
  s_->in.now = now;
  const int nf = std::clamp<int>(s_->ft.NFIELDS, 0, FIELDMAX);
  s_->names.assign(static_cast<size_t>(nf) + 1, {});
  for (int f = 1; f <= nf; ++f) {
    s_->names[static_cast<size_t>(f)] = trimmed(s_->ft.FNAME[f]);
    if (has_formula(s_->ft, f)) s_->formulas.push_back(f);
  }
  s_->caches.resize(s_->formulas.size());
  // The table is this maker's own and keeps its fields: each formula is compiled once.
  for (FormulaCache& c : s_->caches) c.table_fixed = true;
  s_->importers.reserve(s_->mapping.size());
  for (size_t i = 0; i < s_->mapping.size(); ++i)
    s_->importers.emplace_back(s_->ft, static_cast<int>(i) + 1, s_->opt);
  State* s = s_.get();
  s->hooks = {{}, [s](const std::string&) { s->formula_error = true; }};
}

RecordMaker::~RecordMaker() = default;

bool RecordMaker::make(const SourceRow& row, int64_t n, std::string& record, std::string& reason,
                       ImportCounts& counts) {
  State& s = *s_;
  const auto at = [&] { return "line " + std::to_string(row.line) + ": "; };
  if (!row.refusal.empty()) {
    reason = at() + row.refusal;
    return false;
  }
  const auto refuse = [&](int f, const std::string& why) {
    reason = at() + "field " + s.names[static_cast<size_t>(f)] + ": " + why;
    return false;
  };
  s.buf.clear_fields();
  s.buf.set_status(STATUS_CR);
  ImportCounts c;
  for (size_t i = 0; i < s.mapping.size(); ++i) {
    const int f = static_cast<int>(i) + 1;
    const int col = s.mapping[i];
    if (col < 0 || has_formula(s.ft, f)) continue;
    // A short row leaves the field blank. (Not a conditional expression: its mixed operand types
    // would make a temporary string for the view to outlive.)
    std::string_view value;
    if (static_cast<size_t>(col) < row.values.size()) value = row.values[static_cast<size_t>(col)];
    std::string_view bytes = value;
    int transliterated = 0;
    if (!cp437_as_is(value, s.enc)) {
      s.text = to_cp437(value, s.enc);
      if (!s.text.ok) return refuse(f, s.text.reason);
      bytes = s.text.bytes;
      transliterated = s.text.transliterated;
      c.unknown += s.text.unknown;
    }
    ImportedValue& v = s.value;
    s.importers[i].import(bytes, v);
    if (v.outcome == ValueOutcome::Refused) return refuse(f, v.reason);
    if (v.outcome != ValueOutcome::Stored) continue;
    s.buf.set_field(f, v.text);
    c.transliterated += transliterated;
    c.rounded += v.rounded ? 1 : 0;
    c.changed_values += transliterated > 0 || v.rounded ? 1 : 0;
  }
  // As record entry computes them for a new record: in field order, after the typed values.
  s.formula_error = false;
  for (size_t k = 0; k < s.formulas.size(); ++k) {
    const int g = s.formulas[k];
    s.in.record = s.buf.record();
    s.in.record_number = static_cast<double>(n);
    s.in.number_text = s.ft.FTYPE[g] != TYPE_F;  // a formula field's number is FORMAT's to write
    const FormulaFieldOutcome& out = s.computed;
    compute_formula_field(g, s.ft, s.format, true, s.suffix, s.caches[k], s.ev, s.in, s.hooks,
                          s.computed);
    if (out.error == 1) s.formula_error = true;
    if (!out.store) continue;
    std::string_view text = out.text;
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    s.buf.set_field(g, text);
  }
  // A computed field 1 may read as a mark too.
  if (s.ft.NFIELDS >= 1 && s.ft.FLEN[1] > 0) {
    const char first = s.buf.record().front();
    if (first == END_MARK || first == TILDE_MARK ||
        (s.opt.delmark != 0 && first == static_cast<char>(s.opt.delmark)))
      return refuse(1, "it may not begin with \"" + std::string(1, first) +
                           "\", which marks the end of the file or a deleted record");
  }
  record = s.buf.record();
  counts.transliterated += c.transliterated;
  counts.unknown += c.unknown;
  counts.rounded += c.rounded;
  counts.changed_values += c.changed_values;
  counts.formula_errors += s.formula_error ? 1 : 0;
  return true;
}

DryRun dry_run(FileSystem& fs, const HANDOVER& h, const ImportSource& source,
               const std::vector<int>& mapping, const ImportOptions& opt, DateTime now,
               size_t preview_rows, size_t refusals_kept, const ImportProgress& progress) {
  ImportReader reader(fs, source, h.FT, h.DELMARK);
  RecordMaker maker(fs, h, mapping, opt, values_encoding(source), now);
  DryRun r;
  r.stopped = walk(
      reader, maker, h, r.counts, progress,
      [&](const std::string& rec) {
        if (r.preview.size() < preview_rows) r.preview.push_back(rec);
      },
      [&](const SourceRow& row, const std::string& why, bool) {
        if (r.first_refusals.size() < refusals_kept) r.first_refusals.push_back({row.line, why});
      });
  return r;
}

ImportResult run_import(FileSystem& fs, HANDOVER& h, DataFile& dta, IndexFile& idx,
                        const ImportTarget& target, const ImportSource& source,
                        const std::vector<int>& mapping, const ImportOptions& opt, DateTime now,
                        const ImportProgress& progress) {
  constexpr size_t kRefusalsKept = 20;
  dta.count_records(h);
  // The source is opened before anything is written: one that cannot be read changes nothing.
  ImportReader reader(fs, source, h.FT, h.DELMARK);
  RecordMaker maker(fs, h, mapping, opt, values_encoding(source), now);
  ImportResult r;
  Rejects rejects(fs, target.rejects);
  Journal j = write_import_journal(fs, target.paths, whole_count(h.RECCOUNT), dta.reclen(),
                                   idx.entry_length());
  std::string batch;
  try {
    r.stopped = walk(
        reader, maker, h, r.counts, progress,
        [&](const std::string& rec) {
          batch += rec;
          if (batch.size() >= kBatchBytes) {
            dta.append_batch(h, idx, batch);
            batch.clear();
          }
        },
        [&](const SourceRow& row, const std::string& why, bool) {
          if (r.first_refusals.size() < kRefusalsKept) r.first_refusals.push_back({row.line, why});
          rejects.add(row, why);
        });
    dta.append_batch(h, idx, batch);
    try {
      dta.file().sync();
      idx.sync_index_file();
    } catch (const TcError& e) {
      throw TcError(e.number(), OP_RECORD_SAVED, e.what());
    }
    r.rejects_written = rejects.commit();
    finish(fs, target.paths.journal, j);
  } catch (...) {
    // The first failure is the one to report; what cannot be put back here the next open does.
    rejects.discard();
    try {
      undo_import(fs, target.paths);
      dta.count_records(h);
    } catch (const TcError&) {
    }
    throw;
  }
  return r;
}

UndoResult undo_last_import(FileSystem& fs, HANDOVER& h, DataFile& dta, const ImportPaths& paths,
                            std::string* why) {
  const UndoResult r = undo_import(fs, paths, why);
  if (r == UndoResult::undone && dta.is_open()) dta.count_records(h);
  return r;
}

}  // namespace tc
