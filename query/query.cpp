// tc-query's commands: the database lookup, the formula evaluation and the index walk of a search.
#include "query/query.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/convert.h"
#include "common/datafile.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "common/letters.h"
#include "common/record_window.h"
#include "common/session_lock.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"
#include "engine/format.h"
#include "engine/formula_field.h"
#include "engine/record_filter.h"
#include "exchange/encoding.h"
#include "report/format_file.h"
#include "start/defaults.h"
#include "ui/cp437.h"

namespace tc {
namespace {

// Opens every file for reading only, whatever mode the database classes ask for, so that a query
// can never change the files it reads.
class ReadOnlyFiles : public FileSystem {
 public:
  // Keeps a reference to the underlying file system, which must outlive this wrapper; every
  // read-only call is passed straight through to it.
  explicit ReadOnlyFiles(FileSystem& base) : base_(base) {}
  // The requested mode is dropped, so a DataFile or IndexFile that asks for ReadWrite still gets a
  // handle opened for reading only.
  std::unique_ptr<File> open(const std::string& path, OpenMode) override {
    return base_.open(path, OpenMode::Read);
  }
  bool exists(const std::string& path) override { return base_.exists(path); }
  bool is_dir(const std::string& path) override { return base_.is_dir(path); }
  // Operations that would change the directory throw TcError with ERR_PERMISSION and the
  // operation's name instead of quietly doing nothing, so the caller fails with a message.
  void remove(const std::string&) override { refuse(OP_REMOVE); }
  void rename(const std::string&, const std::string&) override { refuse(OP_RENAME); }
  void replace(const std::string&, const std::string&) override { refuse(OP_REPLACE); }
  std::vector<DirEntry> list(const std::string& dir) override { return base_.list(dir); }
  uint64_t free_bytes(const std::string& path) override { return base_.free_bytes(path); }
  // Nothing can have been written through this wrapper, so there is nothing to sync and the call
  // is a no-op.
  void sync_dir(const std::string&) override {}
  std::string resolve_links(const std::string& path) override { return base_.resolve_links(path); }

 private:
  [[noreturn]] static void refuse(const char* op) { throw TcError(ERR_PERMISSION, op); }
  FileSystem& base_;
};

// Lines of record numbers gathered and handed on in large pieces.
class LineBuffer {
 public:
  // The emit function is held by reference and must outlive the buffer. The extra 32 bytes of
  // reserve cover the one line that can push the buffer past FLUSH, so the last append before a
  // flush does not reallocate.
  explicit LineBuffer(const std::function<void(std::string_view)>& emit) : emit_(emit) {
    buf_.reserve(FLUSH + 32);
  }
  // to_chars writes plain decimal digits with no terminator; 24 bytes hold any int64 value, which
  // is at most 20 characters with its sign. Record 1234 appends "1234\n".
  void add(int64_t n) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    buf_.append(digits, r.ptr);
    buf_ += '\n';
    // Each emit therefore carries at least 64 KiB, except the last piece that flush() sends.
    if (buf_.size() >= FLUSH) flush();
  }
  // An empty buffer is not emitted. Callers must flush once they are done, or the final partial
  // piece is lost.
  void flush() {
    if (!buf_.empty()) emit_(buf_);
    buf_.clear();
  }

 private:
  static constexpr size_t FLUSH = 64 * 1024;
  // A reference and not a copy. The std::function it names, such as a Part's keep in query_find,
  // has to stay in place while the buffer is used.
  const std::function<void(std::string_view)>& emit_;
  std::string buf_;
};

// Wraps a message as a QUERY_FAILED outcome; the refusals that use QUERY_REFUSED are built at
// their call sites.
QueryOutcome failed(std::string message) { return {QUERY_FAILED, std::move(message)}; }

// Opens the data file through the given file system, lets count_records fill a HANDOVER's
// RECCOUNT, and turns that into a whole number with whole_count.
int64_t record_count(FileSystem& ro, const QueryDatabase& db) {
  DataFile dta(ro, db.ft, db.dta);
  dta.open_data_file();
  HANDOVER h;
  dta.count_records(h);
  return whole_count(h.RECCOUNT);
}

}  // namespace

// Matching ignores case on the directory side only. Each entry's name is upper-cased and compared
// with wanted, so callers pass wanted in capitals. Directories are skipped, the first match in
// listing order wins, and the path keeps the file's own spelling. An empty string means no match.
std::string find_database_file(FileSystem& fs, const std::string& dir, const std::string& wanted) {
  for (const DirEntry& e : fs.list(dir))
    if (!e.is_dir && ascii_upper(e.name) == wanted) return dir + "/" + e.name;
  return {};
}

// The steps run in a fixed order: the header must exist, the .DTA path is found, the
// unfinished-change check runs, the header is read, and only then are the missing-file cases
// judged. With need_index false, a missing .IDX is accepted. On false, message is set and db may
// be partly filled.
bool open_query_database(FileSystem& fs, const std::string& dir, const std::string& name,
                         bool need_index, QueryDatabase& db, std::string& message) {
  const std::string base = ascii_upper(name);
  const std::string hdr = find_database_file(fs, dir, base + ".HDR");
  if (hdr.empty()) {
    message = "no database " + name + " in " + dir;
    return false;
  }
  // Looked up before the unfinished-change check, which needs a .DTA path. When there is no such
  // file, a path built in capitals stands in for it.
  db.dta = find_database_file(fs, dir, base + ".DTA");
  // Half way through a definition change the header need not describe the data; only TC-MAIN,
  // which may change the files, settles it.
  if (unfinished_change(fs, db.dta.empty() ? dir + "/" + base + ".DTA" : db.dta, hdr) !=
      UnfinishedChange::None) {
    message = "database " + name + " in " + dir +
              " has an unfinished definition change: open it in tc-main to settle it";
    return false;
  }
  // read_header fills db.ft, the field table used by every later step.
  if (!read_header(fs, hdr, db.ft)) {
    message = hdr + ": not a readable header";
    return false;
  }
  db.idx = find_database_file(fs, dir, base + ".IDX");
  // When both files are missing, the message names .DTA.
  if (db.dta.empty() || (need_index && db.idx.empty())) {
    message = "database " + name + " in " + dir + " lacks its " +
              (db.dta.empty() ? ".DTA" : ".IDX") + " file";
    return false;
  }
  return true;
}

// Reads one record without needing an index. It then either evaluates formula as a plain
// report-context formula (field ≤ 0), or computes formula field number field with formula put in
// place of its mask. The text goes to out.
QueryOutcome query_eval(FileSystem& fs, const std::string& dir, const std::string& name,
                        int64_t recno, const std::string& formula, int field, const DateTime& now,
                        std::string& out) {
  try {
    ReadOnlyFiles ro(fs);
    QueryDatabase db;
    std::string message;
    if (!open_query_database(ro, dir, name, false, db, message)) return failed(message);
    // The comparison with NFIELDS short-circuits, so FTYPE is never read for a field number past
    // the table.
    if (field > 0 &&
        (field > db.ft.NFIELDS || (db.ft.FTYPE[field] != TYPE_F && db.ft.FTYPE[field] != TYPE_T)))
      return failed("field " + std::to_string(field) + " is not a formula field");
    if (recno < 1 || recno > RECORDNUMBERLIMIT) return failed("no record " + std::to_string(recno));
    // The record is read through its own handle: a RecordWindow with one record number added and
    // fetched, so record(0) is that record's RECLEN bytes.
    auto file = ro.open(db.dta, OpenMode::Read);
    RecordWindow reader(*file, static_cast<size_t>(db.ft.RECLEN), OP_RECORD_READ);
    reader.add(recno);
    reader.fetch();
    EvalInput in;
    in.record = reader.record(0);
    in.record_number = static_cast<double>(recno);
    in.now = now;
    FormulaCache cache;
    Evaluator ev;
    if (field > 0) {
      // Only the in-memory field table of this call is changed. The files were opened through
      // ReadOnlyFiles, so nothing on disk is touched.
      db.ft.FMASK[field] = formula;
      std::string shown;
      // The first hook is ignored. The second keeps the last message shown, which is returned when
      // the field computation reports error 1.
      const FormulaFieldHooks hooks{[](bool) {}, [&](const std::string& m) { shown = m; }};
      const FormulaFieldOutcome r =
          compute_formula_field(field, db.ft, FormulaFormat{}, true, "", cache, ev, in, hooks);
      if (r.error == 1) return {QUERY_REFUSED, shown};
      out = r.text;
      return {};
    }
    // The defaults start with floating decimals. The compiled formula's own format, c.format, is
    // what the formatting below applies.
    CompileDefaults d;
    d.format.DECIMALS = DECIMALS_FLOATING;
    const Compiled& c = compile(cache, formula, CTX_REPORT, db.ft, d);
    EvalResult r;
    evaluate(ev, c, in, r, &cache);
    if (r.error == 1) return {QUERY_REFUSED, r.message};
    // Evaluator error 2 and truth values are passed on as the evaluator's text, with no formatting
    // step. Error 1 is a refusal carrying the evaluator's message.
    if (r.error == 2 || r.kind == ResultKind::TRUTH) {
      out = r.text;
      return {};
    }
    FormatState s;
    s.number = r.number;
    s.text = r.text;
    s.kind = r.kind;
    s.DECIMALS = c.format.DECIMALS;
    s.DOLLAR = c.format.DOLLAR;
    s.COMMAS = c.format.COMMAS;
    s.PARENS = c.format.PARENS;
    s.NOZEROS = c.format.NOZEROS;
    s.JUSTIFY = c.format.JUSTIFY;
    // Wide enough for any number in full; the blanks of the fitting are trimmed below.
    s.WIDTH = r.kind == ResultKind::NUMBER ? 60 : r.width;
    FORMAT(s);
    out = s.text;
    // Only numbers are trimmed, since they were fitted into 60 columns. Text keeps the padding of
    // its own width. "       12.50" becomes "12.50", and an all-blank result becomes empty.
    if (r.kind == ResultKind::NUMBER) {
      const size_t a = out.find_first_not_of(' ');
      out =
          a == std::string::npos ? std::string() : out.substr(a, out.find_last_not_of(' ') - a + 1);
    }
    return {};
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

namespace {

// What every part of a search shares, fixed before the walk starts.
struct Search {
  // Set by query_find to its ReadOnlyFiles. Each Walker opens its own handles through it.
  FileSystem& fs;
  const QueryDatabase& db;
  int64_t count = 0;
  // entrylen is the byte length of one index entry. keylen is the part before the record pointer:
  // entrylen minus IDXPTRSIZE.
  size_t entrylen = 0, keylen = 0;
};

// Index entries read a chunk at a time.
class EntryReader {
 public:
  // The chunk buffer is sized once for CHUNK entries, so later loads only overwrite it.
  EntryReader(File& f, size_t entrylen, int64_t count)
      : file_(f), entrylen_(entrylen), count_(count), chunk_(CHUNK * entrylen, ' ') {}
  // e is 1-based and should lie in 1..count. On a miss, a chunk starting at e is loaded, limited
  // by the entries left. With count 10000 and e 8193, min(8192, 1808) gives 1808 entries.
  std::string_view entry(int64_t e) {
    // first_ and entries_ start at 0, so the first call always misses and loads.
    if (e < first_ || e >= first_ + entries_) {
      first_ = e;
      entries_ =
          static_cast<int64_t>(std::min<uint64_t>(CHUNK, static_cast<uint64_t>(count_ - e + 1)));
      const size_t want = static_cast<size_t>(entries_) * entrylen_;
      // Entry e starts (e-1)*entrylen bytes into the index file.
      const size_t got =
          file_.read_at(static_cast<uint64_t>(e - 1) * entrylen_, chunk_.data(), want);
      // An entry cut short by the end of the file holds no record.
      if (got < want)
        std::fill(chunk_.begin() + static_cast<std::ptrdiff_t>(got / entrylen_ * entrylen_),
                  chunk_.begin() + static_cast<std::ptrdiff_t>(want), '\0');
    }
    // The view points into chunk_ and stays valid only until a later call loads another chunk.
    return std::string_view(chunk_).substr(static_cast<size_t>(e - first_) * entrylen_, entrylen_);
  }

 private:
  static constexpr size_t CHUNK = 8192;
  File& file_;
  size_t entrylen_;
  int64_t count_;
  std::string chunk_;
  int64_t first_ = 0, entries_ = 0;
};

// One part of the walk: its own files and filter, so parts can run side by side.
class Walker {
 public:
  // Members are initialised in declaration order. dta_ and idx_ are opened before records_ and
  // entries_ are built on them, so the member order must not change. The filter is referenced and
  // not copied, so each walker running alongside another needs its own.
  Walker(const Search& s, RecordFilter& filter)
      : s_(s),
        dta_(s.fs.open(s.db.dta, OpenMode::Read)),
        idx_(s.fs.open(s.db.idx, OpenMode::Read)),
        records_(*dta_, static_cast<size_t>(s.db.ft.RECLEN), OP_RECORD_READ),
        entries_(*idx_, s.entrylen, s.count),
        filter_(filter) {}

  // The first evaluation of a new search, on entry 1.
  void first_evaluation() {
    // Needs at least one record. query_find calls this on the main walker's filter before copying
    // that filter for the other parts, so the copies carry whatever it sets.
    const std::string_view first = entries_.entry(1);
    filter_.first_evaluation(first.substr(0, s_.keylen), decode_pointer(first.substr(s_.keylen)));
  }

  // Walks entries from..to into lines; a record the criteria cannot be judged on stops the walk
  // with its message. The records a stretch of entries needs are fetched together, then judged in
  // the entries' order.
  QueryOutcome walk(int64_t from, int64_t to, LineBuffer& lines) {
    // A float, because decode_pointer yields one and the range test below compares in that type.
    const auto count = static_cast<float>(s_.count);
    for (int64_t e = from; e <= to;) {
      // Each pass of the outer loop gathers entries until the window is full or the range ends,
      // fetches those records together, then judges them.
      records_.clear();
      for (; e <= to && !records_.full(); ++e) {
        const std::string_view ent = entries_.entry(e);
        const float p = decode_pointer(ent.substr(s_.keylen));
        // The negated test also skips a pointer that is NaN. Pointers below 1 or past the record
        // count are skipped without being judged.
        if (!(p >= 1) || p > count) continue;
        // The filter may reject on the key alone, which spares the record read.
        if (filter_.entry(ent.substr(0, s_.keylen), p) == Verdict::No) continue;
        records_.add(static_cast<int64_t>(p));
      }
      records_.fetch();
      // Records are judged in the order they were added, which is index order, so lines come out
      // in index order.
      for (size_t k = 0; k < records_.size(); ++k) {
        const int64_t recno = records_.number(k);
        const Verdict v = filter_.record(records_.record(k), static_cast<double>(recno));
        // Stops at the first record that cannot be judged. Lines already added stay in the buffer,
        // and query_find still flushes them.
        if (v == Verdict::Invalid) return {QUERY_REFUSED, filter_.message()};
        if (v == Verdict::Yes) lines.add(recno);
      }
    }
    return {};
  }

 private:
  const Search& s_;
  std::unique_ptr<File> dta_, idx_;
  RecordWindow records_;
  EntryReader entries_;
  RecordFilter& filter_;
};

}  // namespace

// Opens the database with its index, builds a RecordFilter from criteria (or selects everything
// for "ALL"), checks that the index fits the record count, then walks the index in up to
// options.threads contiguous parts. Record numbers reach emit as newline-ended lines in index
// order.
QueryOutcome query_find(FileSystem& fs, const std::string& dir, const std::string& name,
                        const std::string& criteria, const DateTime& now,
                        const std::function<void(std::string_view)>& emit,
                        const FindOptions& options) {
  try {
    ReadOnlyFiles ro(fs);
    QueryDatabase db;
    std::string message;
    if (!open_query_database(ro, dir, name, true, db, message)) return failed(message);
    const FIELDTABLE& ft = db.ft;
    // Blanks are trimmed and the text upper-cased only to recognise "ALL". The filter itself
    // receives criteria unchanged.
    const std::string trimmed = [&] {
      const size_t a = criteria.find_first_not_of(' ');
      return a == std::string::npos
                 ? std::string()
                 : ascii_upper(criteria.substr(a, criteria.find_last_not_of(' ') - a + 1));
    }();

    Search s{ro, db};
    const bool all = trimmed == "ALL";
    RecordFilter filter;
    if (all)
      filter.select_all(ft);
    else if (!filter.select(criteria, ft, now) || !filter.blank_accepted())
      return {QUERY_REFUSED, filter.message()};

    s.count = record_count(ro, db);
    {
      // Entries that leave records out, or point past them, would give a wrong list as if whole.
      IndexFile idx(ro, ft, db.idx);
      idx.open_index_file(OpenMode::Read);
      if (idx.fit(static_cast<float>(s.count)) != IndexFit::fits)
        return failed(db.idx + ": the index does not match the data file; sort the database");
    }
    s.entrylen = static_cast<size_t>(ft.IDXENTRYLEN);
    // For example, IDXENTRYLEN 24 with IDXPTRSIZE 4 leaves a 20-byte key, followed by the pointer.
    s.keylen = s.entrylen - static_cast<size_t>(ft.IDXPTRSIZE);

    Walker main_walker(s, filter);
    // Skipped for ALL and for an empty database, since first_evaluation reads entry 1.
    if (!all && s.count >= 1) main_walker.first_evaluation();

    // Contiguous parts of the index, walked side by side; the first streams its lines, the
    // others keep theirs until the parts before them are out, so the order stays the index's.
    const int64_t machine = options.threads > 0
                                ? options.threads
                                : std::max<int64_t>(std::thread::hardware_concurrency(), 1);
    // With 100000 records, min_entries_per_thread 20000 and 8 threads available: 5 parts, per =
    // 20000. Part k walks k*per+1 .. min(count,(k+1)*per). With count 0, there is one part, per is
    // 0, and the range 1..0 walks nothing.
    const int64_t nparts = std::clamp<int64_t>(
        s.count / std::max<int64_t>(options.min_entries_per_thread, 1), 1, machine);
    // The rounding up can leave trailing parts with from > to. With count 10 and 8 parts, per = 2,
    // so part 5 gets 11..10 and walks nothing.
    const int64_t per = (s.count + nparts - 1) / std::max<int64_t>(nparts, 1);
    struct Part {
      std::string text;
      std::function<void(std::string_view)> keep;
      QueryOutcome outcome;
    };
    // Sized once and never resized, so the references to parts captured by the threads stay valid.
    std::vector<Part> rest(static_cast<size_t>(nparts - 1));
    // Each part judges with its own copy, taken before any part starts.
    std::vector<RecordFilter> filters(rest.size(), filter);
    std::vector<std::thread> threads;
    std::exception_ptr thrown;
    std::mutex thrown_lock;
    for (int64_t k = 1; k < nparts; ++k) {
      Part& part = rest[static_cast<size_t>(k - 1)];
      // The part's lines collect in its text. keep lives inside the Part, so the LineBuffer's
      // reference to it lasts as long as the thread.
      part.keep = [&part](std::string_view t) { part.text.append(t); };
      // Captures s, filters, rest and the exception slot by reference, and k by value. All of
      // these outlive the threads because they are joined before the function returns.
      threads.emplace_back([&, k] {
        try {
          Walker w(s, filters[static_cast<size_t>(k - 1)]);
          LineBuffer lines(part.keep);
          part.outcome = w.walk(k * per + 1, std::min(s.count, (k + 1) * per), lines);
          lines.flush();
        } catch (...) {
          const std::lock_guard<std::mutex> hold(thrown_lock);
          if (!thrown) thrown = std::current_exception();
        }
      });
    }
    LineBuffer lines(emit);
    QueryOutcome outcome;
    try {
      outcome = main_walker.walk(1, std::min(s.count, per), lines);
    } catch (...) {
      for (std::thread& t : threads) t.join();
      throw;
    }
    lines.flush();
    for (std::thread& t : threads) t.join();
    // A part's exception is rethrown here and reaches the outer catch as a failed outcome.
    if (thrown) std::rethrow_exception(thrown);
    // The main part's lines have already been emitted. A refusal there stops before any later
    // part's lines. Each later part's text is emitted before its own outcome is checked, so lines
    // up to a refusing record still go out.
    if (outcome.status != QUERY_OK) return outcome;
    for (Part& part : rest) {
      if (!part.text.empty()) emit(part.text);
      if (part.outcome.status != QUERY_OK) return part.outcome;
    }
    return {};
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

// Names in fields are matched to field numbers and appended to req.fields. req is a copy, so the
// caller's request is unchanged. The export then streams to emit when req.path is empty, or else
// run_export writes it through the writable fs. summary is filled even when the export is refused.
QueryOutcome query_export(FileSystem& fs, const std::string& dir, const std::string& name,
                          ExportRequest req, const std::vector<std::string>& fields,
                          const std::function<void(std::string_view)>& emit,
                          ExportSummary* summary) {
  try {
    ReadOnlyFiles ro(fs);
    QueryDatabase db;
    std::string message;
    if (!open_query_database(ro, dir, name, true, db, message)) return failed(message);
    HANDOVER h;
    h.FT = db.ft;
    h.DBNAME = ascii_upper(name);
    for (const std::string& wanted : fields) {
      int found = 0;
      for (int f = 1; f <= h.FT.NFIELDS && found == 0; ++f) {
        std::string have = h.FT.FNAME[f];
        // With an all-blank name, find_last_not_of gives npos and npos+1 wraps to 0, so the whole
        // name is erased and cannot match.
        have.erase(have.find_last_not_of(' ') + 1);
        if (ascii_upper(have) == ascii_upper(wanted)) found = f;
      }
      if (found == 0) return failed("no field " + wanted + " in " + h.DBNAME);
      req.fields.push_back(found);
    }
    DataFile dta(ro, h.FT, db.dta);
    dta.open_data_file(OpenMode::Read);
    dta.count_records(h);
    IndexFile idx(ro, h.FT, db.idx);
    idx.open_index_file(OpenMode::Read);
    if (idx.fit(h.RECCOUNT) != IndexFit::fits)
      return failed(db.idx + ": the index does not match the data file; sort the database");
    const ExportSummary s =
        req.path.empty() ? stream_export(h, dta, idx, req, emit) : run_export(fs, h, dta, idx, req);
    if (summary) *summary = s;
    if (!s.refusal.empty()) return failed(s.refusal);
    if (s.records == 0) return {QUERY_REFUSED, "no record matched"};
    return {};
  } catch (const std::exception& e) {
    return failed(e.what());
  }
}

namespace {

// A name as the mapping matches names: without blanks, in capitals.
std::string name_form(std::string_view n) {
  std::string m;
  for (const char c : n)
    if (c != ' ' && c != '\t') m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return m;
}

// Zero takes the plural: 0 gives "0 records", 1 gives "1 record".
std::string plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "N records added, R refused, C values changed", and what else happened when it did.
std::string counts_line(const ImportCounts& c, bool dry) {
  std::string s = plural(c.added, "record", "records") + (dry ? " would be added, " : " added, ") +
                  std::to_string(c.refused + c.over_limit) + " refused, " +
                  plural(c.changed_values, "value", "values") + " changed";
  std::vector<std::string> more;
  if (c.transliterated > 0)
    more.push_back(plural(c.transliterated, "character", "characters") + " transliterated" +
                   (c.unknown > 0 ? " (" + std::to_string(c.unknown) + " as ?)" : ""));
  if (c.rounded > 0) more.push_back(plural(c.rounded, "number", "numbers") + " rounded");
  if (c.formula_errors > 0)
    more.push_back(plural(c.formula_errors, "record", "records") + " with a formula error");
  if (c.over_limit > 0)
    more.push_back(std::to_string(c.over_limit) + " left over: the database holds no more");
  for (size_t k = 0; k < more.size(); ++k) s += (k == 0 ? ": " : ", ") + more[k];
  return s;
}

const char* format_word(ImportFormat f) {
  switch (f) {
    case ImportFormat::Csv:
      return "csv";
    case ImportFormat::Semicolon:
      return "semicolon";
    case ImportFormat::Tab:
      return "tab";
    case ImportFormat::Jsonl:
      return "jsonl";
    case ImportFormat::Fixed:
      return "fixed";
    case ImportFormat::Merge:
      return "merge";
    case ImportFormat::Database:
      return "database";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

// The source made concrete: the format and delimiter a file is read with, a database's files
// found. False with a message when it cannot be.
bool settle_source(FileSystem& fs, QueryImportRequest& req, std::string& message) {
  ImportSource& src = req.source;
  if (src.format == ImportFormat::Database) {
    // The other database by its .HDR or the stem of its files.
    std::string stem = src.path;
    const size_t slash = stem.find_last_of('/');
    const size_t dot = stem.find_last_of('.');
    // The extension is dropped only when the last dot comes after the last slash. So
    // "data/old.hdr" gives dir "data" and base "OLD", and a bare "old" gives dir ".".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    const std::string dir = slash == std::string::npos ? "." : stem.substr(0, slash);
    const std::string base = ascii_upper(stem.substr(slash == std::string::npos ? 0 : slash + 1));
    QueryDatabase other;
    // open_query_database sets a message whenever it fails, so an empty message means the
    // directory test failed, given the caller passed it empty.
    if (!fs.is_dir(dir) || !open_query_database(fs, dir, base, false, other, message)) {
      if (message.empty()) message = "no directory " + dir;
      return false;
    }
    src.path = find_database_file(fs, dir, base + ".HDR");
    src.data_path = other.dta;
    return true;
  }
  if (!fs.exists(src.path) || fs.is_dir(src.path)) {
    message = "no file " + src.path;
    return false;
  }
  if (req.guess_format) {
    // With no dot, find_last_of gives npos, the min picks the string's length, and ext is empty.
    // "rows.jsonl" gives ".JSONL".
    std::string ext = src.path.substr(std::min(src.path.size(), src.path.find_last_of('.')));
    ext = ascii_upper(ext);
    if (ext == ".JSONL" || ext == ".JSON") {
      src.format = ImportFormat::Jsonl;
    } else {
      // An explicit delimiter wins over guessing. Any delimiter other than ';' or tab reads as Csv
      // but is still stored in src.delimiter.
      const char d = src.delimiter != 0 ? src.delimiter : guess_import_delimiter(fs, src.path);
      src.format = d == ';'    ? ImportFormat::Semicolon
                   : d == '\t' ? ImportFormat::Tab
                               : ImportFormat::Csv;
      src.delimiter = d;
    }
  }
  if (src.format == ImportFormat::Fixed && src.layout_path.empty())
    src.layout_path = export_layout_path(src.path);
  return true;
}

// req.map laid over the default mapping. False with a message for a field or column that is
// not there, or a formula field given a column.
bool apply_map(const FIELDTABLE& ft, const ImportReader& reader,
               const std::vector<std::pair<std::string, std::string>>& map,
               std::vector<int>& mapping, std::string& message) {
  const std::vector<std::string>& cols = reader.columns();
  for (const auto& [field, column] : map) {
    int f = 0;
    for (int g = 1; g <= ft.NFIELDS && f == 0; ++g)
      if (name_form(ft.FNAME[g]) == name_form(field) && !name_form(field).empty()) f = g;
    if (f == 0) {
      message = "no field " + field + " in the database";
      return false;
    }
    int col = -1;
    if (!name_form(column).empty()) {
      for (size_t c = 0; c < cols.size() && col < 0; ++c)
        if (name_form(cols[c]) == name_form(column)) col = static_cast<int>(c);
      // A column name is tried first. A number of at most five digits, which keeps stoi in range,
      // then counts from 1: "3" with 5 columns gives index 2, and "0" or "9" fail.
      if (col < 0 && column.find_first_not_of("0123456789") == std::string::npos &&
          column.size() < 6) {
        const int n = std::stoi(column);
        if (n >= 1 && static_cast<size_t>(n) <= cols.size()) col = n - 1;
      }
      if (col < 0) {
        message = "no column " + column + " in the source";
        return false;
      }
      // Tested only when a column is given, so a formula field that has a mask can still be
      // unmapped with an empty column.
      if ((ft.FTYPE[f] == TYPE_F || ft.FTYPE[f] == TYPE_T) && !ft.FMASK[f].empty()) {
        message = "field " + field + " is computed by its formula: it takes no column";
        return false;
      }
    }
    mapping[static_cast<size_t>(f - 1)] = col;
  }
  return true;
}

// "NAME=Name QTY=3 WHEN=-": each field and the column that fills it.
std::string mapping_line(const FIELDTABLE& ft, const std::vector<std::string>& cols,
                         const std::vector<int>& mapping) {
  std::string s = "mapping:";
  for (size_t i = 0; i < mapping.size(); ++i) {
    std::string n = ft.FNAME[static_cast<int>(i) + 1];
    // Trailing blanks are removed from the stored field name; an all-blank name becomes empty
    // through the npos+1 wrap.
    n.erase(n.find_last_not_of(' ') + 1);
    const int c = mapping[i];
    s += " " + n + "=" +
         (c < 0                                  ? std::string("-")
          : static_cast<size_t>(c) < cols.size() ? cols[static_cast<size_t>(c)]
                                                 : std::to_string(c + 1));
  }
  return s;
}

}  // namespace

// The order matters: open the database, take the session lock, recover any interrupted import,
// settle the source, open the files and check the index fit, build the mapping, then either
// simulate through ReadOnlyFiles or import through fs. Summary lines go to out and refusal details
// to err.
QueryOutcome query_import(FileSystem& fs, const std::string& dir, const std::string& name,
                          QueryImportRequest req, const std::function<void(std::string_view)>& out,
                          const std::function<void(std::string_view)>& err, ImportCounts* counts) {
  try {
    QueryDatabase db;
    std::string message;
    if (!open_query_database(fs, dir, name, true, db, message)) return failed(message);
    const std::string base = ascii_upper(name);
    const std::string hdr = find_database_file(fs, dir, base + ".HDR");
    // Another session may be changing the files, or running an import whose journal would look
    // unfinished here.
    SessionLock lock;
    // Viewer means another session holds the database; nothing is changed. The lock object lives
    // to the end of this call.
    if (lock.take(fs, hdr) == Access::Viewer)
      return failed(open_elsewhere(base, "nothing imported"));
    // Prefers an existing file in whatever case it has, otherwise a path spelled in capitals
    // beside the database.
    const auto beside = [&](const char* ext) {
      const std::string found = find_database_file(fs, dir, base + ext);
      return found.empty() ? dir + "/" + base + ext : found;
    };
    // The undo journal (.UND) with the data and index paths it protects, and the .REJ file that
    // refused rows go to.
    const ImportTarget target{{beside(".UND"), db.dta, db.idx}, beside(".REJ")};
    std::string why;
    // Runs before the records are counted and the index fit is checked, so both see the files as
    // recovery left them.
    const Recovery rec = recover_on_open(fs, target.paths, &why);
    if (rec == Recovery::refused) return failed(why + ": nothing imported");
    if (rec == Recovery::undone)
      err("tc-query: an interrupted import into " + base + " was undone\n");
    else if (rec == Recovery::undone_change)
      err("tc-query: an interrupted change of records in " + base + " was undone\n");

    if (!settle_source(fs, req, message)) return failed(message);
    // The handover's settings become the import options. The request's decimal comma and date
    // order are applied last, so they override those settings.
    HANDOVER h = default_handover(dir, true);
    h.FT = db.ft;
    h.DBNAME = base;
    ImportOptions opt;
    take_settings(h, opt);
    opt.decimal_comma = req.options.decimal_comma;
    opt.date_order = req.options.date_order;

    // A dry run reads through a file system that cannot write.
    ReadOnlyFiles ro(fs);
    FileSystem& files = req.dry_run ? static_cast<FileSystem&>(ro) : fs;
    DataFile dta(files, h.FT, db.dta);
    dta.open_data_file(req.dry_run ? OpenMode::Read : OpenMode::ReadWrite);
    dta.count_records(h);
    IndexFile idx(files, h.FT, db.idx);
    idx.open_index_file(req.dry_run ? OpenMode::Read : OpenMode::ReadWrite);
    // Entries appended behind an index that does not fit would point at the wrong records.
    if (idx.fit(h.RECCOUNT) != IndexFit::fits)
      return failed(db.idx + ": the index does not match the data file; sort the database");

    std::vector<int> mapping;
    {
      // The reader lives only for the mapping and the dry-run heading.
      const ImportReader reader(files, req.source, h.FT, h.DELMARK);
      mapping = default_mapping(h.FT, reader.columns(), reader.have_names());
      if (!apply_map(h.FT, reader, req.map, mapping, message)) return failed(message);
      if (req.dry_run) {
        std::string head = "source: " + req.source.path + " as " + format_word(req.source.format);
        const char d = reader.delimiter();
        // Shows ";" as "(delimiter ;)" and a tab as "(delimiter tab)". A reader that reports 0
        // adds nothing.
        if (d != 0) head += d == '\t' ? " (delimiter tab)" : std::string(" (delimiter ") + d + ")";
        out(head + "\n" + mapping_line(h.FT, reader.columns(), mapping) + "\n");
      }
    }

    ImportCounts c;
    if (req.dry_run) {
      const DryRun r = dry_run(files, h, req.source, mapping, opt, req.now, 0);
      c = r.counts;
      std::string text = "dry run, nothing written: " + counts_line(c, true) + "\n";
      for (const Refusal& f : r.first_refusals) text += f.reason + "\n";
      // Refusals beyond those listed are summed: refused 7 and over_limit 1 with 5 listed adds
      // "and 3 more refused".
      if (c.refused + c.over_limit > static_cast<int64_t>(r.first_refusals.size()))
        text += "and " +
                std::to_string(c.refused + c.over_limit -
                               static_cast<int64_t>(r.first_refusals.size())) +
                " more refused\n";
      out(text);
    } else {
      // The real import gets the writable fs and the target, so its journal and rejects file can
      // be written.
      const ImportResult r = run_import(fs, h, dta, idx, target, req.source, mapping, opt, req.now);
      c = r.counts;
      std::string line = base + ": " + counts_line(c, false);
      if (r.rejects_written) line += "; refused rows in " + target.rejects;
      out(line + "\n");
      std::string text;
      for (const Refusal& f : r.first_refusals) text += f.reason + "\n";
      // Can be zero or negative when every refusal was listed; only a positive rest is reported.
      const int64_t rest = c.refused + c.over_limit - static_cast<int64_t>(r.first_refusals.size());
      if (rest > 0)
        text += "and " + std::to_string(rest) + " more refused rows in " + target.rejects + "\n";
      if (!text.empty()) err(text);
    }
    if (counts) *counts = c;
    // Nothing added is a refusal even when no row was refused. counts has already been filled by
    // then.
    if (c.added == 0)
      return {QUERY_REFUSED,
              req.dry_run ? "no record would be imported" : "no record was imported"};
    return {};
  } catch (const std::exception& e) {
    // A source that cannot be read (ImportFailure) or a file that fails (TcError).
    return failed(e.what());
  }
}

namespace {

// A database read for duplicates: header, files open for reading, records counted, and an
// index that fits them. False with a message when it cannot be.
struct DupsDatabase {
  // The files are held through unique_ptr so that source() can hand out references that stay valid
  // as long as this object.
  QueryDatabase db;
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;
  int64_t count = 0;

  bool open(FileSystem& ro, const std::string& dir, const std::string& name, std::string& message) {
    // Tested first so a missing directory gets its own message, not "no database".
    if (!ro.is_dir(dir)) {
      message = "no directory " + dir;
      return false;
    }
    if (!open_query_database(ro, dir, name, true, db, message)) return false;
    dta = std::make_unique<DataFile>(ro, db.ft, db.dta);
    dta->open_data_file(OpenMode::Read);
    HANDOVER h;
    dta->count_records(h);
    count = whole_count(h.RECCOUNT);
    idx = std::make_unique<IndexFile>(ro, db.ft, db.idx);
    idx->open_index_file(OpenMode::Read);
    if (idx->fit(h.RECCOUNT) != IndexFit::fits) {
      message = db.idx + ": the index does not match the data file; sort the database";
      return false;
    }
    return true;
  }
  // Each DupSource refers to this object's files and table, so the DupsDatabase must outlive any
  // search that uses it.
  DupSource source() const { return {db.ft, *dta, *idx, count, '~'}; }
};

// The fields named, in the database called name; false with a message for one that is not there.
bool dup_fields(const FIELDTABLE& ft, const std::string& name,
                const std::vector<std::string>& named, std::vector<int>& fields,
                std::string& message) {
  for (const std::string& n : named) {
    const int f = dup_field(ft, n);
    if (f == 0) {
      message = "no field " + n + " in " + ascii_upper(name);
      return false;
    }
    fields.push_back(f);
  }
  return true;
}

}  // namespace

// With no other database, duplicates are sought within one database. With one, its key fields are
// paired by name or by req.other_keys, which must match the key count, and compare_databases does
// the search. Output is one "recno<TAB>key" line per record, groups separated by a blank line.
QueryOutcome query_dups(FileSystem& fs, const std::string& dir, const std::string& name,
                        const QueryDupsRequest& req,
                        const std::function<void(std::string_view)>& emit) {
  try {
    ReadOnlyFiles ro(fs);
    std::string message;
    DupsDatabase here;
    if (!here.open(ro, dir, name, message)) return failed(message);
    std::vector<int> fields;
    if (!dup_fields(here.db.ft, name, req.keys, fields, message)) return failed(message);
    DupGroups groups;
    if (req.other_name.empty()) {
      groups = find_duplicates(here.source(), fields, req.rule);
    } else {
      DupsDatabase there;
      if (!there.open(ro, req.other_dir, req.other_name, message)) return failed(message);
      std::vector<int> paired;
      if (req.other_keys.empty()) {
        paired = pair_fields_by_name(here.db.ft, fields, there.db.ft);
        for (size_t k = 0; k < paired.size(); ++k) {
          // The first key field with no counterpart (0) refuses the search, naming that field
          // without its trailing blanks.
          if (paired[k] != 0) continue;
          std::string n = here.db.ft.FNAME[fields[k]];
          n.erase(n.find_last_not_of(' ') + 1);
          return failed(ascii_upper(req.other_name) + " has no field " + n +
                        ": name its fields with --other-key");
        }
      } else if (!dup_fields(there.db.ft, req.other_name, req.other_keys, paired, message)) {
        return failed(message);
      } else if (paired.size() != fields.size()) {
        return failed("--other-key names " + std::to_string(paired.size()) + " fields for " +
                      std::to_string(fields.size()) + " key fields");
      }
      groups =
          compare_databases(here.source(), fields, there.source(), paired, req.rule, req.not_there);
    }
    std::string out;
    // Keys are numbered across all groups in output order, so i keeps running and does not restart
    // per group.
    size_t i = 0;
    for (size_t g = 0; g < groups.groups(); ++g) {
      if (g > 0) out += '\n';
      for (const int64_t recno : groups.group(g)) {
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, recno).ptr);
        out += '\t';
        std::string_view key = groups.key(i++);
        if (std::all_of(key.begin(), key.end(),
                        [](char c) { return (c >= ' ' && c < 127) || c == '\t'; })) {
          out += key;  // plain ASCII, the same in UTF-8
        } else {
          // The tabs between the fields stay tabs; the code page would show them as a glyph.
          for (size_t tab = key.find('\t');; tab = key.find('\t')) {
            out += from_cp437(key.substr(0, tab), OutputEncoding::Utf8);
            if (tab == std::string_view::npos) break;
            out += '\t';
            key.remove_prefix(tab + 1);
          }
        }
        out += '\n';
      }
      // Checked only between groups, so a group never spans two emits.
      if (out.size() >= 64 * 1024) {
        emit(out);
        out.clear();
      }
    }
    if (!out.empty()) emit(out);
    // The refusal text depends on the mode: a single database, a comparison listing records not
    // there, or one listing records that are there.
    if (groups.groups() == 0)
      return {QUERY_REFUSED, req.other_name.empty() ? "no duplicates"
                             : req.not_there        ? "every record is there"
                                                    : "no record is there"};
    return {};
  } catch (const std::exception& e) {
    // A key or rule the search refuses (std::invalid_argument), or a file that fails (TcError).
    return failed(e.what());
  }
}

// temp and file are declared outside the try so that the catch can remove a half-written temporary
// file. The report goes to emit when path is empty. Otherwise it goes into a temporary file that
// replaces path only after a report with records and no refusal.
QueryOutcome query_report(FileSystem& fs, const std::string& dir, const std::string& name,
                          const std::string& format, const std::string& path, const DateTime& now,
                          const std::function<void(std::string_view)>& emit,
                          ReportOutcome* outcome) {
  std::string temp;
  std::unique_ptr<File> file;
  try {
    ReadOnlyFiles ro(fs);
    QueryDatabase db;
    std::string message;
    if (!open_query_database(ro, dir, name, true, db, message)) return failed(message);
    // The format name is upper-cased with ".RPT" added, and found in the database's directory.
    const std::string rpt = find_database_file(ro, dir, ascii_upper(format) + ".RPT");
    if (rpt.empty()) return failed("no report format " + ascii_upper(format) + ".RPT in " + dir);
    const LoadedReport loaded = load_report_format(ro, rpt);
    if (!loaded.ok) return failed(rpt + ": " + loaded.problem);
    const ReportFormat& f = loaded.format;
    const PreparedReport prepared = prepare_report(f, db.ft);
    if (!prepared.problem.empty()) return failed(rpt + ": " + prepared.problem);
    HANDOVER h;
    h.FT = db.ft;
    DataFile dta(ro, h.FT, db.dta);
    dta.open_data_file(OpenMode::Read);
    dta.count_records(h);
    IndexFile idx(ro, h.FT, db.idx);
    idx.open_index_file(OpenMode::Read);
    if (idx.fit(h.RECCOUNT) != IndexFit::fits)
      return failed(db.idx + ": the index does not match the data file; sort the database");
    ReportRunInput in;
    in.ft = &h.FT;
    in.dta = &dta;
    in.idx = &idx;
    in.record_count = whole_count(h.RECCOUNT);
    in.choice = report_choice(f.criteria);
    in.now = now;
    uint64_t end = 0;
    // Created through the writable fs, since ReadOnlyFiles would refuse it; temp receives its name
    // for later cleanup.
    if (!path.empty()) file = create_temp(fs, path, temp);
    // Written as the report writer writes its disk files: the code page's letters and the
    // chart's blocks as UTF-8.
    std::string utf8;
    // utf8 is reused for each piece. In a file, pieces are written one after another at end, which
    // advances by each piece's size.
    ReportDiskText text([&](std::string_view s) {
      utf8.clear();
      append_cp437_text_as_utf8(utf8, s);
      if (!file) return emit(utf8);
      file->write_at(end, utf8.data(), utf8.size());
      end += utf8.size();
    });
    const ReportOutcome o = run_report(prepared, f, in, text, {});
    text.finish();
    if (outcome) *outcome = o;
    if (!o.refusal.empty() || o.records == 0) {
      // The handle is released before the temporary file is removed, and path is left as it was.
      file.reset();
      if (!temp.empty()) fs.remove(temp);
      if (!o.refusal.empty()) return failed(o.refusal);
      return {QUERY_REFUSED, "no record selected"};
    }
    // The temporary file's data is synced before it replaces path, and the directory is synced
    // afterwards for the renamed entry.
    if (file) {
      file->sync();
      file.reset();
      fs.replace(temp, path);
      fs.sync_dir(dir_of(path));
    }
    return {};
  } catch (const std::exception& e) {
    file.reset();
    if (!temp.empty()) {
      // A second failure while removing is swallowed so that the outcome keeps the first error's
      // message.
      try {
        fs.remove(temp);
      } catch (const std::exception&) {
        // A leftover temporary file is harmless; the failure is the one to tell.
      }
    }
    return failed(e.what());
  }
}

}  // namespace tc
