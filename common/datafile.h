// The data file NAME.DTA: fixed-length records by number, their buffer, end marker and count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/fieldtable.h"
#include "common/files.h"

namespace tc {

struct HANDOVER;
class IndexFile;

// Records of RECLEN bytes, record n (1, 2, ...) at byte (n - 1) x RECLEN; no file header:
//
//   +-----------+-----------+-----+-------------+--------+
//   | field 1   | field 2   | ... | field NF    | status |
//   | FLEN(1)   | FLEN(2)   |     | FLEN(NF)    | 1 byte |
//   +-----------+-----------+-----+-------------+--------+
//
// Fields hold code page 437 text padded with blanks to FLEN: types N and F right-aligned, the
// others left-aligned. The status byte is CR in every record that record entry writes.
// Field 1 starting with DELMARK or "~": a deleted record. Field 1 starting with "\": the end
// marker, record RECCOUNT + 1; whatever lies behind it is stale and ignored.

constexpr char END_MARK = '\\';
constexpr char TILDE_MARK = '~';
constexpr char STATUS_CR = 13;
// The end marker is looked for only in the records that lie in this many bytes at the end.
constexpr uint64_t END_SEARCH_BYTES = 512;
// RECCOUNT is a single-precision number: every count up to this one is exact, the next is not.
constexpr int64_t RECORDNUMBERMAX = 16777216;
// The highest record number a read or write accepts.
constexpr int64_t RECORDNUMBERLIMIT = 2147483647;

constexpr const char* OP_RECORD_READ = "record read";
constexpr const char* OP_RECORD_WRITE = "record write";
// A failure after the record was saved (the periodic sync and reopen, the read back).
constexpr const char* OP_RECORD_SAVED = "record saved";

// The index entry that goes with a saved record: entry `entry` gets key and the record's number.
struct EntryWrite {
  int64_t entry = 0;
  std::string key;
};

// A data file bound to a field table. All file failures throw TcError with operation
// OP_RECORD_READ or OP_RECORD_WRITE (opening keeps the file layer's OP_OPEN); a record number
// below 1 or above RECORDNUMBERLIMIT is ERR_BAD_RECORD_NUMBER. Reading, writing or counting on
// a closed file is a programming error (std::logic_error).
class DataFile {
 public:
  // ft must outlive the DataFile; its layout is taken again at every open_data_file.
  DataFile(FileSystem& fs, const FIELDTABLE& ft, std::string host_path);

  // Opens for reading and writing, creating the file when missing (OpenMode::Read: an existing
  // file, for reading only); nothing when already open.
  void open_data_file(OpenMode mode = OpenMode::ReadWrite);
  void close_data_file();
  bool is_open() const { return file_ != nullptr; }

  // Fills the buffer from record n; bytes beyond the end of the file read as blanks.
  void read_record(int64_t n);
  // The buffer set to a record as stored (RECLEN bytes), as read_record would leave it.
  void set_record(std::string_view bytes);
  // The open file, for reading many records at a time (RecordWindow).
  File& file();
  // Writes the whole buffer as record n.
  void write_record(int64_t n);

  // Sets RECCOUNT from the file length and the end marker; true when a marker was found.
  // Leaves the buffer alone.
  bool count_records(HANDOVER& h);

  // The write of record entry: nothing for n = 0; otherwise status CR, the index entry (when
  // given) and record n written, and for n = RECCOUNT + 1 RECCOUNT raised and the new end marker
  // written behind it. Every SAVEINTERVAL saves (5 below 2) both files are synced, closed and
  // opened again. Ends with record n read back.
  // All or nothing: a failure before the record counts puts the data file (length and bytes),
  // the index entry and RECCOUNT back as they were and rethrows it; should putting back fail
  // too, the record still does not count, and REINDEX is set when the index may be off. A
  // failure after it counts is rethrown with operation OP_RECORD_SAVED.
  void save_record(int64_t n, HANDOVER& h, IndexFile& idx, const EntryWrite* entry = nullptr);

  // Appends whole records (RECLEN bytes each, as stored; the status byte is set to CR) behind
  // record RECCOUNT, with index entries RECCOUNT + 1 on built by build_key: byte for byte what
  // save_record writes for each in turn, the end marker behind the last, in a few large writes
  // and without the periodic sync, which is the caller's. The first record goes down behind an
  // end mark of its own that a one-byte write then replaces, so a torn batch never counts.
  // RECCOUNT is raised once everything is written; on a failure it is not, and the files are
  // left for the caller's journal to put back. A record number beyond RECORDNUMBERMAX is
  // ERR_BAD_RECORD_NUMBER, one the index pointer cannot hold ERR_OVERFLOW, before any write.
  void append_batch(HANDOVER& h, IndexFile& idx, std::string& records);

  // DELMARK over the first character of field 1, then the buffer written as record n. The
  // character it covers is kept in the status byte, which nothing reads in a deleted record.
  void delete_record(int64_t n, int16_t DELMARK);

  // In the buffer of a deleted record: field 1's first character as it was before the deletion
  // (a blank when the record was deleted without keeping it), and the status byte CR again.
  void undelete_buffer(int16_t DELMARK);

  // True when field 1 of the buffer starts with DELMARK or "~".
  bool is_deleted(int16_t DELMARK) const;

  // The buffer: RECLEN bytes, the fields then the status byte.
  const std::string& record() const { return buf_; }
  int reclen() const { return static_cast<int>(buf_.size()); }
  // Field f (1..NFIELDS) exactly as stored, FLEN characters.
  std::string field(int f) const;
  // Stores text in field f, cut to FLEN on the right and padded with blanks: right-aligned
  // for types N and F, left-aligned otherwise.
  void set_field(int f, std::string_view text);
  // Stores text left-aligned whatever the field's type, cut to FLEN and blank-padded.
  void set_field_left(int f, std::string_view text);
  // Blanks every field; the status byte stays.
  void clear_fields();
  char status() const { return buf_.back(); }
  void set_status(char c) { buf_.back() = c; }

 private:
  void bind_layout();
  void need_open() const;
  bool has_field1() const { return length_.size() > 1 && length_[1] > 0; }
  void put_field(int f, std::string_view text, bool right);
  void write_buffer_at(int64_t n);

  FileSystem& fs_;
  const FIELDTABLE& ft_;
  std::string path_;
  std::unique_ptr<File> file_;
  std::vector<int> offset_;  // offset_[f]: where field f starts; offset_[0] unused
  std::vector<int> length_;  // length_[f]: FLEN(f)
  std::string buf_;
  int saves_ = 0;
};

// RECCOUNT as a whole number of records: 0 below 0 (or not a number), at most RECORDNUMBERLIMIT.
int64_t whole_count(float RECCOUNT);
// RECCOUNT in decimal digits, as screens show it (never in exponent form).
inline std::string count_text(float RECCOUNT) { return std::to_string(whole_count(RECCOUNT)); }

// Byte offset of record n, or ERR_BAD_RECORD_NUMBER (operation op) outside 1..RECORDNUMBERLIMIT.
uint64_t record_offset(int64_t n, int reclen, const char* op);

}  // namespace tc
