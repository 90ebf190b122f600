// The data file: record reads and writes, the end-marker count and record entry's save.
#include "common/datafile.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "common/errors.h"
#include "common/handover.h"
#include "common/indexfile.h"

namespace tc {

namespace {

[[noreturn]] void rethrow_as(const TcError& e, const char* op) {
  throw TcError(e.number(), op, e.what());
}

}  // namespace

int64_t whole_count(float RECCOUNT) {
  if (!(RECCOUNT >= 0.0f)) return 0;
  if (RECCOUNT >= static_cast<float>(RECORDNUMBERLIMIT)) return RECORDNUMBERLIMIT;
  return static_cast<int64_t>(RECCOUNT);
}

uint64_t record_offset(int64_t n, int reclen, const char* op) {
  if (n < 1 || n > RECORDNUMBERLIMIT)
    throw TcError(ERR_BAD_RECORD_NUMBER, op, "record number " + std::to_string(n));
  return static_cast<uint64_t>(n - 1) * static_cast<uint64_t>(reclen);
}

DataFile::DataFile(FileSystem& fs, const FIELDTABLE& ft, std::string host_path)
    : fs_(fs), ft_(ft), path_(std::move(host_path)) {
  bind_layout();
}

void DataFile::bind_layout() {
  const int nf = std::clamp<int>(ft_.NFIELDS, 0, FIELDMAX);
  offset_.assign(nf + 1, 0);
  length_.assign(nf + 1, 0);
  int pos = 0;
  for (int f = 1; f <= nf; ++f) {
    offset_[f] = pos;
    length_[f] = std::max<int>(ft_.FLEN[f], 0);
    pos += length_[f];
  }
  const size_t reclen = static_cast<size_t>(pos) + 1;
  if (buf_.size() != reclen) {
    buf_.assign(reclen, ' ');
    buf_.back() = STATUS_CR;
  }
}

void DataFile::open_data_file(OpenMode mode) {
  if (file_) return;
  bind_layout();
  file_ = fs_.open(path_, mode);
}

void DataFile::close_data_file() { file_.reset(); }

void DataFile::need_open() const {
  if (!file_) throw std::logic_error("data file " + path_ + " is not open");
}

void DataFile::read_record(int64_t n) {
  need_open();
  const uint64_t off = record_offset(n, reclen(), OP_RECORD_READ);
  size_t got = 0;
  try {
    got = file_->read_at(off, buf_.data(), buf_.size());
  } catch (const TcError& e) {
    rethrow_as(e, OP_RECORD_READ);
  }
  std::fill(buf_.begin() + static_cast<std::ptrdiff_t>(got), buf_.end(), ' ');
}

void DataFile::set_record(std::string_view bytes) {
  const size_t n = std::min(bytes.size(), buf_.size());
  std::copy_n(bytes.data(), n, buf_.data());
  std::fill(buf_.begin() + static_cast<std::ptrdiff_t>(n), buf_.end(), ' ');
}

File& DataFile::file() {
  need_open();
  return *file_;
}

void DataFile::write_record(int64_t n) {
  need_open();
  write_buffer_at(n);
}

void DataFile::write_buffer_at(int64_t n) {
  const uint64_t off = record_offset(n, reclen(), OP_RECORD_WRITE);
  try {
    file_->write_at(off, buf_.data(), buf_.size());
  } catch (const TcError& e) {
    rethrow_as(e, OP_RECORD_WRITE);
  }
}

bool DataFile::count_records(HANDOVER& h) {
  need_open();
  const uint64_t reclen = buf_.size();
  uint64_t len = 0;
  try {
    len = file_->size();
  } catch (const TcError& e) {
    rethrow_as(e, OP_RECORD_READ);
  }
  const uint64_t total = len / reclen;
  uint64_t first = 1;
  if (len > END_SEARCH_BYTES) first = std::max<uint64_t>((len - END_SEARCH_BYTES) / reclen, 1);

  uint64_t count = total;
  bool found = false;
  if (has_field1() && total >= first) {
    // The records first..total lie in about the last 512 bytes: one read fetches them all.
    std::string tail((total - first + 1) * reclen, ' ');
    size_t got = 0;
    try {
      got = file_->read_at((first - 1) * reclen, tail.data(), tail.size());
    } catch (const TcError& e) {
      rethrow_as(e, OP_RECORD_READ);
    }
    for (uint64_t r = first; r <= total && (r - first + 1) * reclen <= got; ++r) {
      if (tail[(r - first) * reclen] == END_MARK) {
        count = r - 1;
        found = true;
        break;
      }
    }
  }
  h.RECCOUNT = static_cast<float>(count);
  return found;
}

void DataFile::save_record(int64_t n, HANDOVER& h, IndexFile& idx, const EntryWrite* entry) {
  if (n == 0) return;
  need_open();
  const int64_t reccount = whole_count(h.RECCOUNT);
  const bool appended = n == reccount + 1;
  // Beyond this a single-precision RECCOUNT could no longer tell one record from the next.
  if (appended && n > RECORDNUMBERMAX)
    throw TcError(ERR_BAD_RECORD_NUMBER, OP_RECORD_WRITE, "record count limit reached");

  set_status(STATUS_CR);
  const std::string record = buf_;
  const uint64_t off = record_offset(n, reclen(), OP_RECORD_WRITE);
  const bool marked = appended && has_field1();
  // What the save may change, read before anything is written: record n and, for an appended
  // record, the one behind it, which becomes the end marker.
  uint64_t length = 0;
  std::string slot(buf_.size() * (appended ? 2 : 1), ' ');
  try {
    length = file_->size();
    slot.resize(file_->read_at(off, slot.data(), slot.size()));
  } catch (const TcError& e) {
    rethrow_as(e, OP_RECORD_READ);
  }
  std::optional<IndexFile::Kept> kept;
  if (entry) kept = idx.keep_entry(entry->entry);

  // An appended record goes down behind an end mark of its own, then the new end marker behind
  // it, and counts only when its first character replaces that mark: a one-byte write, so a
  // torn record or a torn end marker never counts, whatever the file's length.
  try {
    if (entry) idx.write_entry(entry->entry, static_cast<float>(n), entry->key);
    if (marked) {
      buf_[offset_[1]] = END_MARK;
      write_buffer_at(n);
      put_field(1, std::string_view(&END_MARK, 1), false);
      write_buffer_at(n + 1);
      try {
        file_->write_at(off + offset_[1], &record[offset_[1]], 1);
      } catch (const TcError& e) {
        rethrow_as(e, OP_RECORD_WRITE);
      }
    } else {
      write_buffer_at(n);
    }
  } catch (const TcError&) {
    buf_ = record;
    // The first failure is the one to report; the files read back as unsaved either way.
    try {
      if (!slot.empty()) file_->write_at(off, slot.data(), slot.size());
      if (file_->size() > length) file_->truncate(length);
    } catch (const TcError&) {
      // A changed record may stand torn beside its old key.
      if (!appended) h.REINDEX = true;
    }
    try {
      if (kept) idx.put_back(*kept);
    } catch (const TcError&) {
      h.REINDEX = true;
    }
    throw;
  }
  buf_ = record;
  if (appended) h.RECCOUNT = static_cast<float>(n);

  try {
    const int interval = h.SAVEINTERVAL < 2 ? 5 : h.SAVEINTERVAL;
    if (++saves_ >= interval) {
      saves_ = 0;
      // Closing alone does not put the data on the disk here; syncing does.
      file_->sync();
      if (idx.is_open()) idx.sync_index_file();
      close_data_file();
      idx.close_index_file();
      open_data_file();
      idx.open_index_file();
    }
    read_record(n);
  } catch (const TcError& e) {
    rethrow_as(e, OP_RECORD_SAVED);
  }
}

void DataFile::append_batch(HANDOVER& h, IndexFile& idx, std::string& records) {
  need_open();
  const size_t len = buf_.size();
  if (records.empty()) return;
  if (records.size() % len != 0) throw std::invalid_argument("records of another length");
  const int64_t count = static_cast<int64_t>(records.size() / len);
  const int64_t first = whole_count(h.RECCOUNT) + 1;
  if (first + count - 1 > RECORDNUMBERMAX)
    throw TcError(ERR_BAD_RECORD_NUMBER, OP_RECORD_WRITE, "record count limit reached");

  std::string entries;
  entries.reserve(static_cast<size_t>(count) * static_cast<size_t>(idx.entry_length()));
  std::string key;
  for (int64_t i = 0; i < count; ++i) {
    char* rec = records.data() + static_cast<size_t>(i) * len;
    rec[len - 1] = STATUS_CR;
    key.clear();
    append_key(ft_, std::string_view(rec, len), key);
    idx.append_entry(entries, static_cast<float>(first + i), key);
  }
  // The end marker: the last record with field 1 replaced, as save_record leaves it.
  const bool marked = has_field1();
  buf_.assign(records, records.size() - len, len);
  if (marked) put_field(1, std::string_view(&END_MARK, 1), false);
  const std::string end = buf_;
  buf_.assign(records, records.size() - len, len);
  const uint64_t off = record_offset(first, reclen(), OP_RECORD_WRITE);
  idx.write_entries(first, entries);
  const char lead = marked ? records[offset_[1]] : 0;
  try {
    if (marked) records[offset_[1]] = END_MARK;
    file_->write_at(off, records.data(), records.size());
    if (marked) records[offset_[1]] = lead;
    file_->write_at(off + records.size(), end.data(), end.size());
    if (marked) file_->write_at(off + offset_[1], &lead, 1);
  } catch (const TcError& e) {
    if (marked) records[offset_[1]] = lead;
    rethrow_as(e, OP_RECORD_WRITE);
  }
  h.RECCOUNT = static_cast<float>(first + count - 1);
}

void DataFile::delete_record(int64_t n, int16_t DELMARK) {
  need_open();
  if (has_field1() && !is_deleted(DELMARK)) {
    set_status(buf_[offset_[1]]);
    buf_[offset_[1]] = static_cast<char>(DELMARK);
  }
  write_buffer_at(n);
}

void DataFile::undelete_buffer(int16_t DELMARK) {
  if (!is_deleted(DELMARK)) return;
  const auto kept = static_cast<unsigned char>(status());
  // CR: deleted before the character was kept. A kept mark or control character would leave
  // the record deleted, or make it the end marker.
  const bool usable = kept >= ' ' && kept != static_cast<unsigned char>(DELMARK) &&
                      kept != static_cast<unsigned char>(TILDE_MARK) &&
                      kept != static_cast<unsigned char>(END_MARK);
  buf_[offset_[1]] = usable ? static_cast<char>(kept) : ' ';
  set_status(STATUS_CR);
}

bool DataFile::is_deleted(int16_t DELMARK) const {
  if (!has_field1()) return false;
  const char c = buf_[offset_[1]];
  return c == static_cast<char>(DELMARK) || c == TILDE_MARK;
}

std::string DataFile::field(int f) const {
  if (f < 1 || f >= static_cast<int>(length_.size()))
    throw std::out_of_range("field " + std::to_string(f));
  return buf_.substr(offset_[f], length_[f]);
}

void DataFile::put_field(int f, std::string_view text, bool right) {
  if (f < 1 || f >= static_cast<int>(length_.size()))
    throw std::out_of_range("field " + std::to_string(f));
  const size_t len = length_[f];
  const std::string_view cut = text.substr(0, std::min(text.size(), len));
  const size_t pad = len - cut.size();
  // In place: a field is written for every value of an import.
  char* at = buf_.data() + offset_[f];
  if (right) at = std::fill_n(at, pad, ' ');
  at = std::copy(cut.begin(), cut.end(), at);
  if (!right) std::fill_n(at, pad, ' ');
}

void DataFile::set_field(int f, std::string_view text) {
  const bool numeric =
      f >= 1 && f <= FIELDMAX && (ft_.FTYPE[f] == TYPE_N || ft_.FTYPE[f] == TYPE_F);
  put_field(f, text, numeric);
}

void DataFile::set_field_left(int f, std::string_view text) { put_field(f, text, false); }

void DataFile::clear_fields() { std::fill(buf_.begin(), buf_.end() - 1, ' '); }

}  // namespace tc
