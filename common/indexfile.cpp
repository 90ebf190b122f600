// Index keys and pointers, entry reads and writes, the sort state, and the checks over both files.
#include "common/indexfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "common/errors.h"
#include "common/handover.h"
#include "common/letters.h"
#include "common/mbf.h"

namespace tc {

namespace {

// Keeps the error number and the text of what(), but names op as the operation, so a failure
// inside the file layer is reported as an index read or write.
[[noreturn]] void rethrow_as(const TcError& e, const char* op) {
  throw TcError(e.number(), op, e.what());
}

// Clamping keeps every loop over fields 1..n inside the field arrays; a negative NFIELDS gives no
// fields at all.
int clamped_fields(const FIELDTABLE& ft) { return std::clamp<int>(ft.NFIELDS, 0, FIELDMAX); }

// Any IDXPTRSIZE other than LARGEPTRSIZE is taken as SMALLPTRSIZE, so the pointer width is always
// one of the two.
int ptrsize_of(const FIELDTABLE& ft) {
  return ft.IDXPTRSIZE == LARGEPTRSIZE ? LARGEPTRSIZE : SMALLPTRSIZE;
}

// A back walk of more steps than this gives up: the slots it passed are enough to look at.
constexpr int BACKWALKSTEPS = 101;

}  // namespace

// A number field has its leading blanks moved behind it, and any other field is upper-cased; the
// result is then cut or blank-padded to idxlen. Example: " 42" with idxlen 5 has lead 1, becomes
// "42 ", then "42   ".
std::string key_part(int16_t ftype, std::string_view text, int idxlen) {
  if (idxlen <= 0) return {};
  std::string t(text);
  if (ftype == TYPE_N) {
    const size_t lead = std::min(t.find_first_not_of(' '), t.size());
    t = t.substr(lead) + std::string(lead, ' ');
  } else {
    for (char& c : t) c = key_upper(c);
  }
  t.resize(static_cast<size_t>(idxlen), ' ');
  return t;
}

std::string build_key(const FIELDTABLE& ft, std::string_view record) {
  std::string key;
  append_key(ft, record, key);
  return key;
}

// Walks the record by FLEN to slice each field. A field with no positive FIDXLEN still moves pos
// but adds nothing, and a field past the record's end adds only blanks, so the key always grows by
// the sum of the positive FIDXLEN values, which is keylen_.
void append_key(const FIELDTABLE& ft, std::string_view record, std::string& key) {
  const char* upper = key_upper_table();
  size_t pos = 0;
  for (int f = 1; f <= clamped_fields(ft); ++f) {
    const size_t len = static_cast<size_t>(std::max<int>(ft.FLEN[f], 0));
    std::string_view text = pos < record.size() ? record.substr(pos, len) : std::string_view{};
    pos += len;
    const int idxlen = ft.FIDXLEN[f];
    if (idxlen <= 0) continue;
    // key_part's text without its temporaries: a number's leading blanks go behind it, which
    // the padding to idxlen gives.
    if (ft.FTYPE[f] == TYPE_N) text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    const size_t n = std::min(text.size(), static_cast<size_t>(idxlen));
    const size_t at = key.size();
    key.append(text.data(), n);
    if (ft.FTYPE[f] != TYPE_N)
      for (size_t i = at; i < key.size(); ++i) key[i] = upper[static_cast<unsigned char>(key[i])];
    key.append(static_cast<size_t>(idxlen) - n, ' ');
  }
}

// The part starts after the index lengths of the fields before it; a key shorter than that start
// gives an empty view, and one ending inside the part gives a shorter view.
std::string_view key_part_of(const FIELDTABLE& ft, std::string_view key, int f) {
  if (f < 1 || f > clamped_fields(ft)) throw std::out_of_range("field " + std::to_string(f));
  size_t pos = 0;
  for (int i = 1; i < f; ++i) pos += static_cast<size_t>(std::max<int>(ft.FIDXLEN[i], 0));
  if (pos >= key.size()) return {};
  return key.substr(pos, static_cast<size_t>(std::max<int>(ft.FIDXLEN[f], 0)));
}

// LARGE pointers are the MBF bytes of n. SMALL pointers are n rounded to a whole number and stored
// as a 16-bit signed value, low byte first: 300 gives 0x2C, 0x01, and -1 gives 0xFF, 0xFF. A NaN
// fails the range test because both comparisons are false.
void append_pointer(std::string& out, float n, int ptrsize) {
  if (ptrsize == LARGEPTRSIZE) {
    const auto m = float_to_mbf(n);
    if (!m) throw TcError(ERR_OVERFLOW, OP_INDEX_POINTER, "no MBF form");
    out.append(reinterpret_cast<const char*>(m->data()), m->size());
    return;
  }
  const float whole = std::nearbyint(n);
  if (!(whole >= -32768.0f && whole <= 32767.0f))
    throw TcError(ERR_OVERFLOW, OP_INDEX_POINTER, "record number above a SMALL index");
  const auto bits = static_cast<uint16_t>(static_cast<int16_t>(whole));
  const char b[2] = {static_cast<char>(bits & 0xff), static_cast<char>(bits >> 8)};
  out.append(b, 2);
}

std::string encode_pointer(float n, int ptrsize) {
  std::string out;
  append_pointer(out, n, ptrsize);
  return out;
}

void bad_pointer_size(size_t n) {
  throw std::invalid_argument("pointer of " + std::to_string(n) + " bytes");
}

// The sign is dropped, so a negative pointer names the same record as its positive form. Anything
// below 1 (zero, NaN) means no record, and a fraction is cut: 3.7 gives record 3.
int64_t IndexEntry::record() const {
  const float a = std::fabs(pointer);
  if (!(a >= 1.0f)) return 0;
  // Beyond every valid record number, so that reading it fails as a bad record number.
  if (a > static_cast<float>(RECORDNUMBERLIMIT)) return RECORDNUMBERLIMIT + 1;
  return static_cast<int64_t>(a);
}

IndexFile::IndexFile(FileSystem& fs, const FIELDTABLE& ft, std::string host_path)
    : fs_(fs), ft_(ft), path_(std::move(host_path)) {
  bind_layout();
}

// keylen_ is built the same way append_key builds a key, so an entry is exactly keylen_ key bytes
// followed by ptrsize_ pointer bytes, which is how parse_entry splits it.
void IndexFile::bind_layout() {
  keylen_ = 0;
  for (int f = 1; f <= clamped_fields(ft_); ++f) keylen_ += std::max<int>(ft_.FIDXLEN[f], 0);
  ptrsize_ = ptrsize_of(ft_);
}

// An already open file is left as it is; the layout is bound again from ft_ only when a new
// descriptor is actually opened.
void IndexFile::open_index_file(OpenMode mode) {
  if (file_) return;
  bind_layout();
  file_ = fs_.open(path_, mode);
}

void IndexFile::close_index_file() { file_.reset(); }

void IndexFile::sync_index_file() {
  need_open();
  try {
    file_->sync();
  } catch (const TcError& e) {
    rethrow_as(e, OP_INDEX_WRITE);
  }
}

// A call on a closed index is a programming error, raised as logic_error rather than a TcError, so
// it is not routed to the error trap.
void IndexFile::need_open() const {
  if (!file_) throw std::logic_error("index file " + path_ + " is not open");
}

IndexEntry IndexFile::parse_entry(std::string_view bytes) const {
  IndexEntry e;
  e.key = std::string(bytes.substr(0, keylen_));
  e.pointer = decode_pointer(bytes.substr(keylen_, ptrsize_));
  return e;
}

// A short read, past the end of the file, returns the empty entry: pointer 0 and a blank key. For
// example, entry 1 of an empty index reads as pointer 0.
IndexEntry IndexFile::read_entry(int64_t e) {
  need_open();
  const uint64_t off = record_offset(e, entry_length(), OP_INDEX_READ);
  std::string bytes(entry_length(), '\0');
  size_t got = 0;
  try {
    got = file_->read_at(off, bytes.data(), bytes.size());
  } catch (const TcError& err) {
    rethrow_as(err, OP_INDEX_READ);
  }
  if (got < bytes.size()) return IndexEntry{0.0f, std::string(keylen_, ' ')};
  return parse_entry(bytes);
}

// Returns only whole entries read. Any bytes of a trailing partial entry stay in bytes but are not
// counted, and bytes keeps its requested size.
int64_t IndexFile::read_entries(int64_t first, int64_t count, std::string& bytes) {
  need_open();
  const auto len = static_cast<size_t>(entry_length());
  const uint64_t off = record_offset(first, entry_length(), OP_INDEX_READ);
  bytes.resize(static_cast<size_t>(std::max<int64_t>(count, 0)) * len);
  if (bytes.empty()) return 0;
  size_t got = 0;
  try {
    got = file_->read_at(off, bytes.data(), bytes.size());
  } catch (const TcError& err) {
    rethrow_as(err, OP_INDEX_READ);
  }
  return static_cast<int64_t>(got / len);
}

// The key is cut or blank-padded to keylen_ and followed by the pointer. If the pointer is
// refused, out is cut back to the size it had on entry before the error goes on.
void IndexFile::append_entry(std::string& out, float n, std::string_view key) const {
  // The pointer first: nothing is added when it does not fit.
  const size_t k = std::min<size_t>(key.size(), keylen_);
  const size_t at = out.size();
  out.append(key.data(), k);
  out.append(keylen_ - k, ' ');
  try {
    append_pointer(out, n, ptrsize_);
  } catch (...) {
    out.resize(at);  // a refused pointer leaves out as it was
    throw;
  }
}

void IndexFile::write_entry(int64_t e, float n, std::string_view key) {
  need_open();
  std::string bytes;
  append_entry(bytes, n, key);
  write_entries(e, bytes);
}

void IndexFile::write_entries(int64_t first, std::string_view bytes) {
  need_open();
  const uint64_t off = record_offset(first, entry_length(), OP_INDEX_WRITE);
  try {
    file_->write_at(off, bytes.data(), bytes.size());
  } catch (const TcError& err) {
    rethrow_as(err, OP_INDEX_WRITE);
  }
}

// Records one entry's bytes and the file's length, so that put_back can undo a write. bytes is
// shortened to what was read, and is empty when the entry lies past the end.
IndexFile::Kept IndexFile::keep_entry(int64_t e) {
  need_open();
  Kept k;
  k.entry = e;
  const uint64_t off = record_offset(e, entry_length(), OP_INDEX_READ);
  k.bytes.resize(static_cast<size_t>(entry_length()));
  try {
    k.length = file_->size();
    k.bytes.resize(file_->read_at(off, k.bytes.data(), k.bytes.size()));
  } catch (const TcError& err) {
    rethrow_as(err, OP_INDEX_READ);
  }
  return k;
}

// Writes the saved bytes back and truncates anything added after the snapshot. A file that has
// since become shorter than the saved length is not extended.
void IndexFile::put_back(const Kept& k) {
  need_open();
  const uint64_t off = record_offset(k.entry, entry_length(), OP_INDEX_WRITE);
  try {
    if (!k.bytes.empty()) file_->write_at(off, k.bytes.data(), k.bytes.size());
    if (file_->size() > k.length) file_->truncate(k.length);
  } catch (const TcError& err) {
    rethrow_as(err, OP_INDEX_WRITE);
  }
}

// Reads about 64 KiB of entries at a time; with 20-byte entries that is 3276 per read. Only the
// pointers are decoded. The walk ends when on returns false, or at the first short read, and a
// trailing partial entry is never seen.
template <class On>
void IndexFile::each_pointer(int64_t last, On on) {
  const auto len = static_cast<size_t>(entry_length());
  // Entries are read many at a time: a walk may cross the whole index.
  const int64_t per_read = std::max<int64_t>(1, 65536 / static_cast<int64_t>(len));
  std::string chunk;
  for (int64_t first = 1; first <= last; first += per_read) {
    const int64_t count = std::min(per_read, last - first + 1);
    chunk.resize(static_cast<size_t>(count) * len);
    size_t got = 0;
    try {
      got = file_->read_at(static_cast<uint64_t>(first - 1) * len, chunk.data(), chunk.size());
    } catch (const TcError& err) {
      rethrow_as(err, OP_INDEX_READ);
    }
    for (size_t i = 0; (i + 1) * len <= got; ++i) {
      const float p = decode_pointer(std::string_view(chunk).substr(i * len + keylen_, ptrsize_));
      if (!on(first + static_cast<int64_t>(i), p)) return;
    }
    if (got < chunk.size()) return;
  }
}

// Returns the first entry whose pointer, sign dropped, equals n, or 0 when there is none or n < 1.
// The callback returns false once an entry is found, which ends the walk.
int64_t IndexFile::find_entry(int64_t n, float RECCOUNT) {
  need_open();
  if (n < 1) return 0;
  const float wanted = static_cast<float>(n);
  int64_t found = 0;
  each_pointer(whole_count(RECCOUNT), [&](int64_t e, float p) {
    if (std::fabs(p) == wanted) found = e;
    return found == 0;
  });
  return found;
}

// Fails on size when the file is not a whole number of entries or holds fewer than count. It then
// scans every entry. Example with count 3: entry 2 pointing at 5, or entry 4 pointing at 2, gives
// the pointers verdict.
IndexFit IndexFile::fit(float RECCOUNT) {
  need_open();
  const int64_t count = whole_count(RECCOUNT);
  if (count == 0) return IndexFit::fits;
  uint64_t bytes = 0;
  try {
    bytes = file_->size();
  } catch (const TcError& err) {
    rethrow_as(err, OP_INDEX_READ);
  }
  const auto len = static_cast<uint64_t>(entry_length());
  if (bytes % len != 0 || bytes / len < static_cast<uint64_t>(count)) return IndexFit::size;
  const auto limit = static_cast<float>(count);
  IndexFit verdict = IndexFit::fits;
  each_pointer(static_cast<int64_t>(bytes / len), [&](int64_t e, float p) {
    const float a = std::fabs(p);
    // Inside: no record, or one of the file's. Behind: no record of the file at all.
    const bool ok = e <= count ? !(a > limit) : (a == 0.0f || a > limit);
    if (!ok) verdict = IndexFit::pointers;
    return ok;
  });
  return verdict;
}

// Example: field 2, direction 1 gives "2,1\r\n".
std::string format_sort_state(const SortState& s) {
  return std::to_string(s.LASTSORTFIELD) + "," + std::to_string(s.LASTSORTDIR) + "\r\n";
}

// Only the text before the first CR or LF is parsed. Blanks around either number are allowed, so "
// 2 , -1" parses; any other trailing text, or a number outside int16_t, gives nullopt.
std::optional<SortState> parse_sort_state(std::string_view bytes) {
  const auto line_end = bytes.find_first_of("\r\n");
  std::string_view line = bytes.substr(0, line_end);
  const auto blanks = [&] {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  };
  const auto number = [&](int16_t& out) {
    blanks();
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), out);
    if (ec != std::errc{}) return false;
    line.remove_prefix(static_cast<size_t>(ptr - line.data()));
    blanks();
    return true;
  };
  SortState s;
  if (!number(s.LASTSORTFIELD) || line.empty() || line.front() != ',') return std::nullopt;
  line.remove_prefix(1);
  if (!number(s.LASTSORTDIR) || !line.empty()) return std::nullopt;
  return s;
}

// A missing, unreadable or malformed file yields the default SortState. Only the first 64 bytes
// are read, so a longer first line fails to parse.
SortState read_sort_state(FileSystem& fs, const std::string& host_path) {
  // The line is a few bytes; more than this is not a sort state file.
  constexpr size_t SRTREADMAX = 64;
  try {
    auto f = fs.open(host_path, OpenMode::Read);
    std::string bytes(SRTREADMAX, '\0');
    bytes.resize(f->read_at(0, bytes.data(), bytes.size()));
    return parse_sort_state(bytes).value_or(SortState{});
  } catch (const TcError& e) {
    // A drive that fails is the error trap's; anything else only means "never sorted".
    if (e.number() == ERR_DEVICE_IO || e.number() == ERR_DISK_NOT_READY || e.number() == ERR_MEDIA)
      rethrow_as(e, OP_READ_SORT_STATE);
    return SortState{};
  }
}

void write_sort_state(FileSystem& fs, const std::string& host_path, const SortState& s) {
  write_file_atomic(fs, host_path, format_sort_state(s), OP_WRITE_SORT_STATE);
}

// Entry 1 is read before the records are counted. Then, in order: records with an empty entry 1
// force a rebuild, and no records clear the flag. The sort state is copied into h, and
// SORT_REBUILD with records forces a rebuild. The full fit scan runs last, and misfit is set only
// on that path.
bool check_index_on_open(DataFile& dta, IndexFile& idx, FileSystem& fs, const std::string& srt_path,
                         HANDOVER& h, IndexFit* misfit) {
  const bool was_set = h.REINDEX;
  dta.open_data_file();
  idx.open_index_file();
  const float first_pointer = idx.read_entry(1).pointer;
  const bool marker = dta.count_records(h);
  if (first_pointer == 0.0f && h.RECCOUNT >= 1) h.REINDEX = true;
  // With no records, an earlier REINDEX is kept only when it was set before the call and
  // count_records returned false.
  if (h.RECCOUNT == 0 && !(was_set && !marker)) h.REINDEX = false;
  const SortState s = read_sort_state(fs, srt_path);
  h.LASTSORTFIELD = s.LASTSORTFIELD;
  h.LASTSORTDIR = s.LASTSORTDIR;
  if (s.LASTSORTFIELD == SORT_REBUILD && h.RECCOUNT > 0) h.REINDEX = true;
  // An index already known to need the sorter (a changed definition, an entry 1 without a
  // record, a fault found before) is not read through again.
  if (!h.REINDEX) {
    const IndexFit f = idx.fit(h.RECCOUNT);
    if (f != IndexFit::fits) {
      h.REINDEX = true;
      if (misfit) *misfit = f;
    }
  }
  return h.REINDEX;
}

// A pointer past the record count is zeroed in the entry passed in, and the index is marked for
// rebuilding.
bool within_records(IndexEntry& e, HANDOVER& h) {
  if (e.record() <= whole_count(h.RECCOUNT)) return true;
  e.pointer = 0.0f;
  h.REINDEX = true;
  return false;
}

// Walks back from the last entry, for at most 101 steps, over entries that are empty, out of
// range, negative or deleted. It stops at the first live record, then scans forward for a deleted
// record to reuse. Example: with 5 records, entries 5 and 4 deleted and 3 live, the walk stops at
// 3 and entry 4's record is reused.
NewRecord choose_new_record(DataFile& dta, IndexFile& idx, const HANDOVER& h) {
  const int64_t reccount = whole_count(h.RECCOUNT);
  const auto result = [&](int64_t rec, int64_t entry) {
    NewRecord r{rec, entry, RecordLimit::none};
    if (rec > SMALLRECORDMAX && !idx.large())
      r.limit = RecordLimit::small_index;
    else if (rec > RECORDNUMBERMAX)
      r.limit = RecordLimit::record_count;
    return r;
  };

  // With no records, entry 1 is passed, the forward scan is empty, and the result is record 1 in
  // entry 1.
  int64_t e = reccount < 1 ? 1 : reccount;
  for (int steps = 0; e >= 1 && steps < BACKWALKSTEPS; ++steps) {
    const IndexEntry entry = idx.read_entry(e);
    // An entry without a record of this file (pointer 0, or beyond the records) has nothing to
    // read; it is passed like a deleted one.
    bool passed = entry.record() < 1 || entry.record() > reccount || entry.pointer < 0;
    if (!passed) {
      dta.read_record(entry.record());
      passed = dta.is_deleted(h.DELMARK);
    }
    if (!passed) break;
    --e;
  }
  for (int64_t f = e + 1; f <= reccount; ++f) {
    const IndexEntry entry = idx.read_entry(f);
    // Unlike the back walk, a negative pointer is not passed here; its record is read and may be
    // reused.
    if (entry.record() < 1 || entry.record() > reccount) continue;
    dta.read_record(entry.record());
    if (dta.is_deleted(h.DELMARK)) return result(entry.record(), f);
  }
  return result(reccount + 1, reccount + 1);
}

}  // namespace tc
