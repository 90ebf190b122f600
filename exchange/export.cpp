// The export: the records picked in index order, each turned into the chosen format's text and
// gathered into large pieces, or rows of an SQLite database written through the file layer.
#include "exchange/export.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "common/errors.h"
#include "common/letters.h"
#include "common/record_window.h"
#include "engine/record_filter.h"
#include "engine/record_walk.h"
#include "exchange/csv.h"
#include "exchange/fixed.h"
#include "exchange/jsonl.h"

namespace tc {
namespace {

// The operation name carried by each TcError that SqliteOut throws.
constexpr char OP_EXPORT[] = "export";
// Output is handed on once this much has gathered.
constexpr size_t FLUSH = size_t{1} << 20;
// The byte that append_merge_item turns into a blank.
constexpr char CTRLZ = 26;

// Trailing blanks always go, and leading ones only when left is true. Only ' ' counts as a blank;
// tabs stay.
std::string_view trim_blanks(std::string_view s, bool left) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (left && !s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The table pads names with blanks.
std::string field_name(const FIELDTABLE& ft, int f) {
  return std::string(trim_blanks(ft.FNAME[f], true));
}

bool numeric(const FIELDTABLE& ft, int f) { return ft.FTYPE[f] == TYPE_N || ft.FTYPE[f] == TYPE_F; }

// The fields written, checked: a field named twice would give two columns of one name.
std::vector<int> chosen_fields(const FIELDTABLE& ft, const std::vector<int>& asked) {
  // An empty request means fields 1..NFIELDS in table order. seen has NFIELDS + 1 slots so a field
  // number indexes it directly, with slot 0 unused. Asking for {0} throws "no field 0", and asking
  // for {2, 2} throws that field 2's name is named twice, before any output is made.
  std::vector<int> fields = asked;
  if (fields.empty())
    for (int f = 1; f <= ft.NFIELDS; ++f) fields.push_back(f);
  std::vector<bool> seen(static_cast<size_t>(ft.NFIELDS) + 1, false);
  for (const int f : fields) {
    if (f < 1 || f > ft.NFIELDS) throw std::invalid_argument("no field " + std::to_string(f));
    if (seen[static_cast<size_t>(f)])
      throw std::invalid_argument("field " + field_name(ft, f) + " is named twice");
    seen[static_cast<size_t>(f)] = true;
  }
  return fields;
}

// Where each field starts in a record.
std::vector<size_t> field_offsets(const FIELDTABLE& ft) {
  // Fields are numbered from 1, so at[1] is 0 and at[f + 1] = at[f] + FLEN[f]; the last slot is
  // the record's length. With FLEN 5 and 3 the offsets are {0, 0, 5, 8}.
  std::vector<size_t> at(static_cast<size_t>(ft.NFIELDS) + 2, 0);
  for (int f = 1; f <= ft.NFIELDS; ++f)
    at[static_cast<size_t>(f) + 1] = at[static_cast<size_t>(f)] + static_cast<size_t>(ft.FLEN[f]);
  return at;
}

// Walks the selected records in index order and hands each to take; false when the run ends
// early (stopped, or the criteria refused: the summary says which).
bool walk_records(const HANDOVER& h, DataFile& dta, IndexFile& idx, const ExportRequest& req,
                  const ExportProgressFn& progress, ExportSummary& sum,
                  const std::function<void(std::string_view)>& take) {
  const FIELDTABLE& ft = h.FT;
  // A DELMARK of 0 falls back to '~'.
  const int16_t delmark = h.DELMARK != 0 ? h.DELMARK : '~';
  const std::string criteria(trim_blanks(req.criteria, true));
  // A single record number, blank criteria, or ALL in any letter case selects every record without
  // parsing criteria.
  const bool all = req.recno > 0 || criteria.empty() || ascii_upper(criteria) == "ALL";
  RecordFilter filter;
  if (all) {
    filter.select_all(ft, delmark);
  } else if (!filter.select(criteria, ft, req.now, delmark) || !filter.blank_accepted()) {
    sum.refusal = filter.message();
    return false;
  }
  const int64_t count = whole_count(h.RECCOUNT);
  RecordWindow window(dta.file(), static_cast<size_t>(ft.RECLEN), OP_RECORD_READ);
  ExportProgress at;
  // A single record number makes the progress total 1.
  at.total = req.recno > 0 ? 1 : count;
  const WalkEnd end = walk_selected(
      idx, window, filter, all, count, req.recno,
      [&](std::string_view rec, int64_t) {
        take(rec);
        at.written = ++sum.records;
      },
      [&] {
        ++at.walked;
        // Called for each record walked, picked or not; with no progress function the walk never
        // stops early.
        return !progress || progress(at);
      });
  if (end == WalkEnd::Refused) sum.refusal = filter.message();
  if (end == WalkEnd::Stopped) sum.stopped = true;
  // Only a walk that reached its end returns true; a refusal or a stop is also left in sum for the
  // caller.
  return end == WalkEnd::Done;
}

// A mail-merge item as the label program reads it back: quoted when it holds a comma or a line
// end or would lose blanks or a leading quote; a quoted item ends at the next quote, so quotes in
// it become apostrophes.
void append_merge_item(std::string& out, std::string_view v, int64_t& altered) {
  // Worked example: the value "say \"hi\", ok" holds a comma, so it is quoted and its quotes
  // become apostrophes, giving "\"say 'hi', ok\"" and one count in altered. A quote in the middle
  // of a value with no comma or edge blank stays, unquoted and unchanged. Ctrl-Z bytes become
  // blanks before the quoting test, so a trailing Ctrl-Z also forces quotes.
  bool changed = false;
  std::string item;
  item.reserve(v.size());
  for (const char c : v) {
    if (c == CTRLZ) {
      item += ' ';
      changed = true;
    } else {
      item += c;
    }
  }
  const bool quote =
      item.find_first_of(",\r\n") != std::string::npos ||
      (!item.empty() && (item.front() == ' ' || item.front() == '"' || item.back() == ' '));
  if (quote) {
    if (item.find('"') != std::string::npos) {
      std::replace(item.begin(), item.end(), '"', '\'');
      changed = true;
    }
    out += '"';
    out += item;
    out += '"';
  } else {
    out += item;
  }
  // altered counts items, not characters, so a value changed in two ways adds 1.
  altered += changed ? 1 : 0;
}

// The text formats: each record appended to out, which the caller empties now and then.
class TextExport {
 public:
  // The delimiter is ';' for Semicolon, tab for Tab, and ',' for every other format, including
  // those that never use csv_. chosen_fields may throw here, before any output.
  TextExport(const FIELDTABLE& ft, const ExportRequest& req, ExportSummary& sum, std::string& out)
      : ft_(ft),
        req_(req),
        sum_(sum),
        out_(out),
        fields_(chosen_fields(ft, req.fields)),
        at_(field_offsets(ft)),
        csv_(out, req.format == ExportFormat::Semicolon ? ';'
                  : req.format == ExportFormat::Tab     ? '\t'
                                                        : ',') {
    if (req.format == ExportFormat::Fixed) layout_ = fixed_layout_of(ft, fields_);
    if (req.format == ExportFormat::Jsonl)
      for (const int f : fields_)
        columns_.push_back({from_cp437(field_name(ft, f), OutputEncoding::Utf8), numeric(ft, f)});
    // values_ and views_ are sized once and reused for each record.
    values_.resize(fields_.size());
    views_.resize(fields_.size());
  }

  void record(std::string_view rec) {
    // The start is written with the first record, so an export that picks nothing writes no byte
    // order mark and no header row.
    if (!started_) start();
    switch (req_.format) {
      case ExportFormat::Csv:
      case ExportFormat::Semicolon:
      case ExportFormat::Tab:
        for (const int f : fields_) csv_.field(from_cp437(value(rec, f), req_.encoding));
        csv_.end_record();
        break;
      case ExportFormat::Jsonl:
        for (size_t i = 0; i < fields_.size(); ++i)
          values_[i] = from_cp437(value(rec, fields_[i]), OutputEncoding::Utf8);
        append_jsonl_object(out_, columns_, values_);
        break;
      case ExportFormat::Fixed:
        // Fixed lines use the stored bytes as they are, not export_value, so they add nothing to
        // emptied.
        for (size_t i = 0; i < fields_.size(); ++i) views_[i] = stored(rec, fields_[i]);
        if (req_.encoding == OutputEncoding::Cp437) {
          append_fixed_line(out_, layout_, views_);
        } else {
          // Laid out in code page 437 first, so that a column is a character in UTF-8 too.
          line_.clear();
          append_fixed_line(line_, layout_, views_);
          // The last two bytes append_fixed_line wrote are dropped before the conversion, and CR
          // LF is put back after it.
          line_.resize(line_.size() - 2);
          out_ += from_cp437(line_, req_.encoding);
          out_ += "\r\n";
        }
        break;
      case ExportFormat::Merge:
        for (size_t i = 0; i < fields_.size(); ++i) {
          if (i > 0) out_ += ',';
          // Merge items are not passed through from_cp437, so this format always carries the
          // stored code page 437 bytes.
          append_merge_item(out_, value(rec, fields_[i]), sum_.altered);
        }
        out_ += "\r\n";
        break;
      case ExportFormat::Sqlite:
        // run_export and stream_export send SQLite elsewhere, so reaching this case is a logic
        // error.
        throw std::logic_error("an SQLite export is not text");
    }
  }

  const std::vector<FixedField>& layout() const { return layout_; }

 private:
  std::string_view stored(std::string_view rec, int f) const {
    // at_ and FLEN give the field's raw bytes in the record, blanks and all.
    return rec.substr(at_[static_cast<size_t>(f)], static_cast<size_t>(ft_.FLEN[f]));
  }
  std::string value(std::string_view rec, int f) {
    ExportedValue v = export_value(ft_, f, stored(rec, f), req_.values);
    // emptied counts each value that export_value emptied, per field and record.
    sum_.emptied += v.emptied ? 1 : 0;
    return std::move(v.text);
  }
  void start() {
    started_ = true;
    const bool delimited = req_.format == ExportFormat::Csv ||
                           req_.format == ExportFormat::Semicolon ||
                           req_.format == ExportFormat::Tab;
    // Only the delimited and fixed formats open with file_start, which is empty unless the
    // encoding is Utf8Bom; JSONL and Merge never begin with a byte order mark.
    if (delimited || req_.format == ExportFormat::Fixed) out_ += file_start(req_.encoding);
    if (delimited && req_.header_row) {
      for (const int f : fields_) csv_.field(from_cp437(field_name(ft_, f), req_.encoding));
      csv_.end_record();
    }
  }

  const FIELDTABLE& ft_;
  const ExportRequest& req_;
  ExportSummary& sum_;
  std::string& out_;
  std::vector<int> fields_;
  std::vector<size_t> at_;
  CsvWriter csv_;
  std::vector<FixedField> layout_;
  std::vector<JsonlColumn> columns_;
  std::vector<std::string> values_;
  std::vector<std::string_view> views_;
  std::string line_;
  bool started_ = false;
};

// After each record, once out holds at least FLUSH bytes it goes to emit and is emptied. The tail
// is emitted only when the walk reached its end, so a stopped or refused run never emits its last
// piece. The fixed layout is copied out before the walk, while no record has been read.
ExportSummary text_export(const HANDOVER& h, DataFile& dta, IndexFile& idx,
                          const ExportRequest& req,
                          const std::function<void(std::string_view)>& emit,
                          const ExportProgressFn& progress, std::vector<FixedField>* layout) {
  ExportSummary sum;
  std::string out;
  out.reserve(FLUSH + 4096);
  TextExport text(h.FT, req, sum, out);
  if (layout) *layout = text.layout();
  const bool whole = walk_records(h, dta, idx, req, progress, sum, [&](std::string_view rec) {
    text.record(rec);
    if (out.size() >= FLUSH) {
      emit(out);
      out.clear();
    }
  });
  if (whole && !out.empty()) emit(out);
  return sum;
}

// ---- SQLite, written through the file layer: a file system of one file, the temporary one.

struct SqliteTarget {
  File* file = nullptr;
  std::exception_ptr failure;  // the file layer's error behind an I/O error SQLite reports
};

// base comes first so the sqlite3_file pointer SQLite passes can be cast back to SqliteFile;
// szOsFile tells SQLite to allocate this whole struct.
struct SqliteFile {
  sqlite3_file base;
  SqliteTarget* target;
};

SqliteTarget& target_of(sqlite3_file* f) { return *reinterpret_cast<SqliteFile*>(f)->target; }

// An exception from the file layer is kept in the target and returned as the given SQLite code, so
// no exception passes through SQLite; SqliteOut::fail rethrows it later.
template <class Op>
int guarded(sqlite3_file* f, int code, Op&& op) {
  try {
    return op(*target_of(f).file);
  } catch (...) {
    target_of(f).failure = std::current_exception();
    return code;
  }
}

int sq_close(sqlite3_file*) { return SQLITE_OK; }
int sq_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  return guarded(f, SQLITE_IOERR_READ, [&](File& file) {
    const size_t n = file.read_at(static_cast<uint64_t>(off), buf, static_cast<size_t>(amt));
    if (n == static_cast<size_t>(amt)) return SQLITE_OK;
    // SQLite expects the unread rest of a short read to be zeroed, along with this code.
    std::memset(static_cast<char*>(buf) + n, 0, static_cast<size_t>(amt) - n);
    return SQLITE_IOERR_SHORT_READ;
  });
}
int sq_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  return guarded(f, SQLITE_IOERR_WRITE, [&](File& file) {
    file.write_at(static_cast<uint64_t>(off), buf, static_cast<size_t>(amt));
    return SQLITE_OK;
  });
}
int sq_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return guarded(f, SQLITE_IOERR_TRUNCATE, [&](File& file) {
    file.truncate(static_cast<uint64_t>(size));
    return SQLITE_OK;
  });
}
int sq_sync(sqlite3_file* f, int) {
  return guarded(f, SQLITE_IOERR_FSYNC, [&](File& file) {
    file.sync();
    return SQLITE_OK;
  });
}
int sq_size(sqlite3_file* f, sqlite3_int64* size) {
  return guarded(f, SQLITE_IOERR_FSTAT, [&](File& file) {
    *size = static_cast<sqlite3_int64>(file.size());
    return SQLITE_OK;
  });
}
// The temporary file is no one else's: locks are granted at once.
int sq_lock(sqlite3_file*, int) { return SQLITE_OK; }
int sq_reserved(sqlite3_file*, int* out) {
  *out = 0;
  return SQLITE_OK;
}
// No file control is understood, so SQLite falls back to its defaults.
int sq_control(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int sq_sector(sqlite3_file*) { return 4096; }
int sq_device(sqlite3_file*) { return 0; }

// Version 1 methods: close, read, write, truncate, sync, size, lock, unlock, reserved-lock check,
// file control, sector size and device flags. The later members stay null.
const sqlite3_io_methods kSqliteMethods = {1,          sq_close,  sq_read,   sq_write, sq_truncate,
                                           sq_sync,    sq_size,   sq_lock,   sq_lock,  sq_reserved,
                                           sq_control, sq_sector, sq_device, nullptr,  nullptr,
                                           nullptr,    nullptr,   nullptr,   nullptr};

// Only the database itself is opened: with the journal off and temporary data in memory SQLite
// asks for no other file.
int vfs_open(sqlite3_vfs* vfs, sqlite3_filename, sqlite3_file* f, int flags, int* out_flags) {
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0) {
    // A null pMethods on failure keeps SQLite from calling close on a file that was never opened.
    f->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  // Whatever name is asked for, the file is the one SqliteOut handed over through pAppData.
  reinterpret_cast<SqliteFile*>(f)->target = static_cast<SqliteTarget*>(vfs->pAppData);
  f->pMethods = &kSqliteMethods;
  if (out_flags) *out_flags = flags;
  return SQLITE_OK;
}
int vfs_delete(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }
// Every file is reported as not existing, so SQLite finds no journal to roll back.
int vfs_access(sqlite3_vfs*, const char*, int, int* out) {
  *out = 0;
  return SQLITE_OK;
}
int vfs_full_path(sqlite3_vfs*, const char* name, int n, char* out) {
  sqlite3_snprintf(n, out, "%s", name);
  return SQLITE_OK;
}
// Randomness, sleep and time come from the default file system SQLite already has.
sqlite3_vfs* host_vfs() { return sqlite3_vfs_find(nullptr); }
int vfs_random(sqlite3_vfs*, int n, char* out) {
  return host_vfs()->xRandomness(host_vfs(), n, out);
}
int vfs_sleep(sqlite3_vfs*, int us) { return host_vfs()->xSleep(host_vfs(), us); }
int vfs_time(sqlite3_vfs*, double* t) { return host_vfs()->xCurrentTime(host_vfs(), t); }

// One SQLite connection on the temporary file, with its own registered file system.
class SqliteOut {
 public:
  // The file system name is built from this object's address, so it is distinct for each live
  // SqliteOut. It is registered as not the default, and only this connection names it. vfs_ and
  // name_ must outlive the connection, so the destructor finalizes, closes and then unregisters,
  // in that order.
  SqliteOut(File& file, const std::string& path) {
    target_.file = &file;
    name_ = "tc-export-" + std::to_string(reinterpret_cast<uintptr_t>(this));
    vfs_.iVersion = 1;
    vfs_.szOsFile = sizeof(SqliteFile);
    vfs_.mxPathname = 1024;
    vfs_.zName = name_.c_str();
    vfs_.pAppData = &target_;
    vfs_.xOpen = vfs_open;
    vfs_.xDelete = vfs_delete;
    vfs_.xAccess = vfs_access;
    vfs_.xFullPathname = vfs_full_path;
    vfs_.xRandomness = vfs_random;
    vfs_.xSleep = vfs_sleep;
    vfs_.xCurrentTime = vfs_time;
    if (sqlite3_vfs_register(&vfs_, 0) != SQLITE_OK)
      throw TcError(ERR_DEVICE_IO, OP_EXPORT, "SQLite cannot start");
    // The path only names the database; each read and write goes through the registered file
    // system to file.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   name_.c_str());
    if (rc != SQLITE_OK) fail();
    // An exclusive lock, no journal and in-memory temporary data keep SQLite to the one main file,
    // the only one vfs_open grants.
    exec(
        "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
        "PRAGMA temp_store=MEMORY");
  }
  ~SqliteOut() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
    sqlite3_vfs_unregister(&vfs_);
  }
  SqliteOut(const SqliteOut&) = delete;
  SqliteOut& operator=(const SqliteOut&) = delete;

  void exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail();
  }
  void prepare_insert(const std::string& sql) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK) fail();
  }
  sqlite3_stmt* insert() { return insert_; }
  void step_insert() {
    if (sqlite3_step(insert_) != SQLITE_DONE) fail();
    // Resetting and clearing the bindings makes any parameter left unbound in the next row NULL,
    // which is how sqlite_export writes empty numbers and dates.
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
  }
  // The file layer's own failure when there was one, else SQLite's.
  [[noreturn]] void fail() {
    // The stored file-layer error wins, because SQLite would report only a generic I/O code.
    if (target_.failure) std::rethrow_exception(target_.failure);
    throw TcError(ERR_DEVICE_IO, OP_EXPORT, db_ ? sqlite3_errmsg(db_) : "SQLite cannot open");
  }

 private:
  SqliteTarget target_;
  std::string name_;
  sqlite3_vfs vfs_{};
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// A double-quoted identifier in UTF-8 with inner quotes doubled: AB"C becomes "AB""C".
std::string sql_name(std::string_view name) {
  std::string out = "\"";
  for (const char c : from_cp437(name, OutputEncoding::Utf8)) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Numbers, and dates, have a typed column and beside it the text as stored.
bool has_stored_column(const FIELDTABLE& ft, int f) {
  // Numbers and dates get a second column with the text as stored.
  return numeric(ft, f) || ft.FTYPE[f] == TYPE_D;
}

ExportSummary sqlite_export(const HANDOVER& h, DataFile& dta, IndexFile& idx,
                            const ExportRequest& req, const ExportProgressFn& progress, File& file,
                            const std::string& temp_path) {
  const FIELDTABLE& ft = h.FT;
  const std::vector<int> fields = chosen_fields(ft, req.fields);
  const std::vector<size_t> at = field_offsets(ft);
  // A blank DBNAME names the table RECORDS; otherwise DBNAME is used as it stands, untrimmed.
  const std::string table = trim_blanks(h.DBNAME, true).empty() ? "RECORDS" : h.DBNAME;

  SqliteOut db(file, temp_path);
  std::string create = "CREATE TABLE " + sql_name(table) + " (";
  std::string view = "CREATE VIEW " + sql_name(table + "_STORED") + " AS SELECT ";
  std::string insert = "INSERT INTO " + sql_name(table) + " VALUES (";
  int params = 0;
  // Worked example, fields NAME (text) and AGE (numeric): the table is "NAME" TEXT, "AGE" REAL,
  // "AGE_STORED" TEXT. The view selects "NAME" and "AGE_STORED" AS "AGE", so it shows the stored
  // text under the field's own name. The insert has three parameters. Typed columns keep field
  // order, and the stored columns come after all of them.
  for (size_t i = 0; i < fields.size(); ++i) {
    const int f = fields[i];
    const std::string sep = i > 0 ? ", " : "";
    create += sep + sql_name(field_name(ft, f)) + (numeric(ft, f) ? " REAL" : " TEXT");
    view += sep;
    if (has_stored_column(ft, f)) {
      view += sql_name(field_name(ft, f) + "_STORED") + " AS ";
      ++params;
    }
    view += sql_name(field_name(ft, f));
    ++params;
  }
  for (const int f : fields)
    if (has_stored_column(ft, f))
      create += ", " + sql_name(field_name(ft, f) + "_STORED") + " TEXT";
  for (int p = 0; p < params; ++p) insert += p > 0 ? ",?" : "?";
  db.exec(create + ")");
  db.exec(view + " FROM " + sql_name(table));
  db.prepare_insert(insert + ")");
  // All rows go into one transaction; it is committed only by a complete run that wrote at least
  // one record.
  db.exec("BEGIN");

  // Typed columns always get plain numbers and ISO dates, whatever styles the request asks for.
  ExportOptions typed = req.values;
  typed.numbers = NumberStyle::Plain;
  typed.dates = DateStyle::Iso;
  ExportSummary sum;
  sqlite3_stmt* st = db.insert();
  const bool whole = walk_records(h, dta, idx, req, progress, sum, [&](std::string_view rec) {
    int p = 1;
    // With two fields the typed parameters are 1 and 2, and the stored ones start at 3.
    int q = static_cast<int>(fields.size()) + 1;  // the stored columns come after the typed ones
    for (const int f : fields) {
      const std::string_view s =
          rec.substr(at[static_cast<size_t>(f)], static_cast<size_t>(ft.FLEN[f]));
      const ExportedValue v = export_value(ft, f, s, typed);
      sum.emptied += v.emptied ? 1 : 0;
      // A non-empty number is bound as a double. An empty number or date is left unbound, so it is
      // NULL. Any other text is bound as UTF-8, even when empty, and SQLITE_TRANSIENT makes SQLite
      // copy the temporary string.
      if (numeric(ft, f) && !v.text.empty())
        sqlite3_bind_double(st, p, std::strtod(v.text.c_str(), nullptr));
      else if (!(v.text.empty() && (numeric(ft, f) || ft.FTYPE[f] == TYPE_D)))
        sqlite3_bind_text(st, p, from_cp437(v.text, OutputEncoding::Utf8).c_str(), -1,
                          SQLITE_TRANSIENT);
      ++p;
      if (has_stored_column(ft, f)) {
        // The stored column gets the raw field with its blanks trimmed from both ends, not the
        // export_value text.
        sqlite3_bind_text(st, q, from_cp437(trim_blanks(s, true), OutputEncoding::Utf8).c_str(), -1,
                          SQLITE_TRANSIENT);
        ++q;
      }
    }
    db.step_insert();
  });
  if (whole && sum.records > 0) db.exec("COMMIT");
  return sum;
}

// An empty path means no temporary file was made, so there is nothing to remove.
void remove_quietly(FileSystem& fs, const std::string& path) {
  if (path.empty()) return;
  try {
    fs.remove(path);
  } catch (const TcError&) {
    // A leftover temporary file is harmless, and the failure before this one is what counts.
  }
}

}  // namespace

std::string default_export_name(const std::string& dbname, ExportFormat f) {
  switch (f) {
    case ExportFormat::Csv:
    case ExportFormat::Semicolon:
      // Comma and semicolon files share the .CSV ending.
      return dbname + ".CSV";
    case ExportFormat::Tab:
      return dbname + ".TAB";
    case ExportFormat::Jsonl:
      return dbname + ".JSL";
    case ExportFormat::Fixed:
      return dbname + ".TXT";
    case ExportFormat::Merge:
      return dbname + ".MRG";
    case ExportFormat::Sqlite:
      return dbname + ".DB";
  }
  // Reached only by a value outside the enumerators.
  return dbname;
}

// Only a dot after the last slash starts an extension. "/out/people.txt" gives "/out/people.lay",
// and "/OUT/X.TXT" gives "/OUT/X.LAY". A name with no dot gets the extension added. A path that
// already ends in the layout extension, such as "X.LAY", gives "X.LAY.LAY", so the layout never
// lands on the export itself.
std::string export_layout_path(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  const std::string stem = dot != std::string::npos && dot > name ? path.substr(0, dot) : path;
  const std::string base = path.substr(name);
  // A name in lower case keeps to it.
  const bool lower =
      std::any_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
      std::none_of(base.begin(), base.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  const std::string ext = lower ? ".lay" : ".LAY";
  return stem + ext == path ? path + ext : stem + ext;
}

bool export_target_exists(FileSystem& fs, const ExportRequest& req) {
  // For a fixed export, an existing layout file counts as well, since run_export replaces it too.
  return fs.exists(req.path) ||
         (req.format == ExportFormat::Fixed && fs.exists(export_layout_path(req.path)));
}

// The export goes to a temporary file that replaces the target only after a complete run with at
// least one record. A run that is empty, stopped or refused removes its temporary file and leaves
// the target as it was. The data file is synced before the layout is written and put in place, and
// the data is put in place last.
ExportSummary run_export(FileSystem& fs, const HANDOVER& h, DataFile& dta, IndexFile& idx,
                         const ExportRequest& req, const ExportProgressFn& progress) {
  std::string temp, layout_temp;
  std::unique_ptr<File> file = create_temp(fs, req.path, temp);
  try {
    ExportSummary sum;
    std::vector<FixedField> layout;
    if (req.format == ExportFormat::Sqlite) {
      sum = sqlite_export(h, dta, idx, req, progress, *file, temp);
    } else {
      uint64_t end = 0;
      sum = text_export(
          h, dta, idx, req,
          [&](std::string_view s) {
            // end is the write position, since emit hands over pieces in order.
            file->write_at(end, s.data(), s.size());
            end += s.size();
          },
          progress, &layout);
    }
    if (sum.records == 0 || sum.stopped || !sum.refusal.empty()) {
      // The file is closed before its temporary name is removed.
      file.reset();
      remove_quietly(fs, temp);
      return sum;
    }
    file->sync();
    file.reset();
    if (req.format == ExportFormat::Fixed) {
      sum.layout_path = export_layout_path(req.path);
      std::unique_ptr<File> lay = create_temp(fs, sum.layout_path, layout_temp);
      const std::string text = fixed_layout_text(layout);
      lay->write_at(0, text.data(), text.size());
      lay->sync();
      lay.reset();
      fs.replace(layout_temp, sum.layout_path);
      // Cleared once moved, so a later failure does not try to remove the layout under its old
      // temporary name.
      layout_temp.clear();
    }
    fs.replace(temp, req.path);
    // Syncing the directory makes the renames themselves durable.
    fs.sync_dir(dir_of(req.path));
    return sum;
  } catch (...) {
    file.reset();
    remove_quietly(fs, temp);
    remove_quietly(fs, layout_temp);
    throw;
  }
}

ExportSummary stream_export(const HANDOVER& h, DataFile& dta, IndexFile& idx,
                            const ExportRequest& req,
                            const std::function<void(std::string_view)>& emit,
                            const ExportProgressFn& progress) {
  // SQLite writes at arbitrary offsets through a file, which a stream of pieces cannot give.
  if (req.format == ExportFormat::Sqlite)
    throw std::invalid_argument("an SQLite export needs a file");
  return text_export(h, dta, idx, req, emit, progress, nullptr);
}

}  // namespace tc
