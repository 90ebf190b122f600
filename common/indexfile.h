// The index NAME.IDX and sort state NAME.SRT: keys, pointers, the open check, new record numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datafile.h"
#include "common/fieldtable.h"
#include "common/files.h"
#include "common/mbf.h"

namespace tc {

struct HANDOVER;

// Entries of IDXENTRYLEN bytes, entry e (1, 2, ...) at byte (e - 1) x IDXENTRYLEN:
//
//   +-------------+-------------+-----+--------------+----------------+
//   | key part 1  | key part 2  | ... | key part NF  | record pointer |
//   | FIDXLEN(1)  | FIDXLEN(2)  |     | FIDXLEN(NF)  | IDXPTRSIZE     |
//   +-------------+-------------+-----+--------------+----------------+
//
// Key part of field i: for type N the text with its leading blanks moved to its end, for the
// other types the text upper-cased by key_upper (common/letters.h: a-z, and accented letters
// folded to their plain capital); then its first FIDXLEN(i) characters, blank-padded. Files
// written when only a-z were upper-cased stay valid: readers compare key parts through key_upper.
// Fields of index length 0 take no bytes; with no indexed field an entry is the pointer alone.
//
// Record pointer: the number of the data record; negative for a deleted record, 0 for none.
//   SMALL (IDXPTRSIZE 2): 16-bit two's complement, low byte first   300 = 2c 01   -300 = d4 fe
//   LARGE (IDXPTRSIZE 4): an MBF single (common/mbf.h)              1 = 00 00 00 81
//                                                                  -1 = 00 00 80 81
//
// The sort state file NAME.SRT is one line:
//
//   LASTSORTFIELD,LASTSORTDIR CR LF        "3,1": sorted by field 3, ascending
//
//   LASTSORTFIELD: the field the index was last sorted by; -2 the index must be rebuilt.
//   LASTSORTDIR: 1 ascending, 0 descending. A missing or unreadable file means -1, never sorted.

constexpr int16_t SMALLPTRSIZE = 2;
constexpr int16_t LARGEPTRSIZE = 4;
constexpr int64_t SMALLRECORDMAX = 32767;  // the highest record number a SMALL pointer holds
constexpr int16_t SORT_NEVER = -1;
constexpr int16_t SORT_REBUILD = -2;

constexpr const char* OP_INDEX_READ = "index read";
constexpr const char* OP_INDEX_WRITE = "index write";
constexpr const char* OP_INDEX_POINTER = "index pointer";  // a number a pointer cannot hold
constexpr const char* OP_READ_SORT_STATE = "read sort state";
constexpr const char* OP_WRITE_SORT_STATE = "write sort state";

// The key part of a field holding text (FLEN characters, as stored) for index length idxlen.
std::string key_part(int16_t ftype, std::string_view text, int idxlen);
// The key parts of every field of a record (RECLEN bytes as stored), in field order.
std::string build_key(const FIELDTABLE& ft, std::string_view record);
// build_key's key appended to key, for loops over many records.
void append_key(const FIELDTABLE& ft, std::string_view record, std::string& key);
// The part of field f (1..NFIELDS) inside a key built by build_key; empty when f is not indexed.
std::string_view key_part_of(const FIELDTABLE& ft, std::string_view key, int f);

// The pointer bytes of record number n (IDXPTRSIZE 2 or 4). A number the pointer cannot hold
// (SMALL: outside -32768..32767 after rounding to a whole number; LARGE: no MBF form) is
// TcError ERR_OVERFLOW with operation OP_INDEX_POINTER.
std::string encode_pointer(float n, int ptrsize);
// encode_pointer's bytes appended to out, for loops over many entries.
void append_pointer(std::string& out, float n, int ptrsize);
[[noreturn]] void bad_pointer_size(size_t n);
// The number in 2 or 4 pointer bytes. Inline: every walk over an index decodes one per entry.
inline float decode_pointer(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() == static_cast<size_t>(LARGEPTRSIZE)) return mbf_bytes_to_float(b);
  if (bytes.size() != static_cast<size_t>(SMALLPTRSIZE)) bad_pointer_size(bytes.size());
  return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8)));
}

// Whether an index can stand for a data file of RECCOUNT records.
enum class IndexFit {
  fits,
  size,      // fewer than RECCOUNT entries, or a length that is no whole number of entries
  pointers,  // a pointer beyond RECCOUNT among entries 1..RECCOUNT, or one of records
             // 1..RECCOUNT in an entry behind them, where no walk looks
};

struct IndexEntry {
  float pointer = 0;  // as stored: negative for a deleted record, 0 for an entry without one
  std::string key;    // the key parts
  // A pointer below 1 stands for no live record.
  bool deleted() const { return pointer < 1; }
  // The record the entry stands for: the whole part of |pointer| (0 for none).
  int64_t record() const;
};

// An index file bound to a field table. File failures throw TcError with operation
// OP_INDEX_READ or OP_INDEX_WRITE (opening keeps the file layer's OP_OPEN); an entry number
// below 1 is ERR_BAD_RECORD_NUMBER. Use on a closed file is a programming error.
class IndexFile {
 public:
  // ft must outlive the IndexFile; its layout is taken again at every open_index_file.
  IndexFile(FileSystem& fs, const FIELDTABLE& ft, std::string host_path);

  // Opens for reading and writing, creating the file when missing (OpenMode::Read: an existing
  // file, for reading only); nothing when already open.
  void open_index_file(OpenMode mode = OpenMode::ReadWrite);
  void close_index_file();
  bool is_open() const { return file_ != nullptr; }
  void sync_index_file();

  // Entry e; an entry beyond the end of the file (or cut short by it) reads as blank key parts
  // with pointer 0.
  IndexEntry read_entry(int64_t e);
  // Entries first.. (count of them) as stored, entry_length() bytes each, into bytes; returns
  // how many of them the file holds whole. Passes in index order read entries this way.
  int64_t read_entries(int64_t first, int64_t count, std::string& bytes);
  // Stores the key (cut or blank-padded to the key length) and pointer n as entry e. Nothing is
  // written when n does not fit the pointer.
  void write_entry(int64_t e, float n, std::string_view key);
  // Appends to out the bytes write_entry stores for key and pointer n (TcError OP_INDEX_POINTER
  // when n does not fit the pointer).
  void append_entry(std::string& out, float n, std::string_view key) const;
  // Entries as append_entry makes them, stored from entry first on in one write.
  void write_entries(int64_t first, std::string_view bytes);
  // The first of entries 1..RECCOUNT whose pointer has the absolute value n; 0 when there is none
  // (the caller then sets REINDEX).
  int64_t find_entry(int64_t n, float RECCOUNT);
  // Whether the file fits a data file of RECCOUNT records; always for none. Entries behind
  // RECCOUNT that point beyond it are what a save cut short leaves, and fit: the next new record
  // overwrites them. Reads the whole file once, in large pieces.
  IndexFit fit(float RECCOUNT);

  // Entry e and the file's length as they are now, so that a save that fails can put them back.
  struct Kept {
    int64_t entry = 0;
    uint64_t length = 0;
    std::string bytes;  // what lies at entry e: fewer bytes, or none, at the end of the file
  };
  Kept keep_entry(int64_t e);
  // The kept bytes written back and the file cut to its kept length (OP_INDEX_WRITE).
  void put_back(const Kept& k);

  bool large() const { return ptrsize_ == LARGEPTRSIZE; }
  int key_length() const { return keylen_; }
  int entry_length() const { return keylen_ + ptrsize_; }

 private:
  void bind_layout();
  void need_open() const;
  IndexEntry parse_entry(std::string_view bytes) const;
  // Calls on(e, pointer) for entries 1..last in order while it returns true; stops at the end
  // of the file.
  template <class On>
  void each_pointer(int64_t last, On on);

  FileSystem& fs_;
  const FIELDTABLE& ft_;
  std::string path_;
  std::unique_ptr<File> file_;
  int keylen_ = 0;
  int ptrsize_ = SMALLPTRSIZE;
};

struct SortState {
  int16_t LASTSORTFIELD = SORT_NEVER;
  int16_t LASTSORTDIR = 1;
};

// The .SRT line of s, CR LF included.
std::string format_sort_state(const SortState& s);
// Two integers separated by a comma (blanks around them allowed), then the line end or the end
// of the text; nullopt for anything else.
std::optional<SortState> parse_sort_state(std::string_view bytes);
// The sort state in the file at host_path; a missing or unreadable file gives LASTSORTFIELD -1.
// Only disk errors (57, 71, 72) are thrown, with operation OP_READ_SORT_STATE.
SortState read_sort_state(FileSystem& fs, const std::string& host_path);
// Replaces the file at host_path with the line of s; TcError with OP_WRITE_SORT_STATE.
void write_sort_state(FileSystem& fs, const std::string& host_path, const SortState& s);

// The checks run when a database is opened or resumed, with the data file open: opens the
// index, counts the records (RECCOUNT), reads the sort state from srt_path (LASTSORTFIELD,
// LASTSORTDIR) and decides REINDEX: set when entry 1 holds pointer 0 while there are records,
// cleared when there are none (unless it was set already and no end marker was found), set when
// the sort state asks for a rebuild and there are records. When none of that asked for a rebuild
// and there are records, the index must fit them (IndexFile::fit); one that does not sets REINDEX
// and is given in *misfit for the caller to report. Returns the new REINDEX.
bool check_index_on_open(DataFile& dta, IndexFile& idx, FileSystem& fs, const std::string& srt_path,
                         HANDOVER& h, IndexFit* misfit = nullptr);

// Entry e as an entry of a data file of RECCOUNT records: a pointer beyond RECCOUNT names no
// record of it, so it is never followed nor written through; it becomes 0 (no record) and
// REINDEX is set. False when that happened.
bool within_records(IndexEntry& e, HANDOVER& h);

enum class RecordLimit {
  none,
  small_index,   // the number is above 32767 and the index is SMALL: show the ATTENTION screen
  record_count,  // the number is above RECORDNUMBERMAX, which RECCOUNT cannot count exactly
};

struct NewRecord {
  int64_t CURREC = 0;                     // the new record's number
  int64_t CURENTRY = 0;                   // the index entry it will use
  RecordLimit limit = RecordLimit::none;  // not none: no record may be added
};

// The number and index entry of a new record: the slot of a deleted record near the end of the
// index when there is one, else RECCOUNT + 1. Walks back from the last entry over entries that
// are negative, hold no record, or point to deleted records (at most 101 steps), then forward to
// the first entry whose record is deleted. Reads records into dta's buffer.
NewRecord choose_new_record(DataFile& dta, IndexFile& idx, const HANDOVER& h);

}  // namespace tc
