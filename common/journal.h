// The run journal NAME.UND: what an import must put back so that a crash or the user's undo
// leaves the database exactly as it was before the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

namespace tc {

struct HANDOVER;
class DataFile;
class IndexFile;

// Text lines ended by CR LF; the last one holds a CRC-32 of every byte before it:
//
//   "Tallycrafter journal",1
//   "import","running"                         kind, state
//   "data","/data/SHOP.DTA",1200,1100,0        file, old length, first byte the run
//   :5C20202020...0D                           writes, length when it completed;
//   "index","/data/SHOP.IDX",600,600,0         then the old bytes from there to the old
//   "check",1A2B3C4D                           length, 32 a line in hex
//
// An import only writes from the end marker on, so the bytes behind it are all it must keep.
// The journal is only ever replaced whole (temporary file, sync, rename, sync of the directory),
// so it is never seen half written; one that is damaged or cut short is refused, never applied.
//
// A run that changes records in place (replace, delete) keeps far more: every record it may
// change with its index entry, some 70 MB for a million records. Hex would double that, so its
// journal is two header slots of text and a binary body:
//
//   slot 0, slot 1 (CHANGE_SLOT bytes each, blank-padded), then the body
//
//   "Tallycrafter journal",1
//   "change","complete",2                      state; the slot with the higher number and a
//   "data","/data/SHOP.DTA",1200,1200          good check is the one read; file, length
//   "index","/data/SHOP.IDX",600,600           before, length after
//   "records",3,400,200,1A2B3C4D,5E6F7A8B      records kept, record and entry length, CRC of
//   "check",0C0D0E0F                           the body, CRC of the kept records and entries
//                                              as the run left them
//
//   body: for each kept record, in the run's order, its number and its entry's (8 bytes each,
//   low byte first), the old record, the old entry.
//
// The body is written once, under a temporary name, synced and renamed into place before the
// first change. A change of state rewrites the older slot and syncs, so a torn header write
// leaves the other slot standing. The body is checked whole before a byte of it is applied.

constexpr char JOURNAL_SIGNATURE[] = "\"Tallycrafter journal\",1";
constexpr const char* OP_JOURNAL_READ = "journal read";
constexpr const char* OP_JOURNAL_WRITE = "journal write";
constexpr const char* OP_JOURNAL_UNDO = "journal undo";

constexpr uint64_t CHANGE_SLOT = 16384;  // bytes of one header slot of a change journal

enum class JournalKind {
  import,  // the old lengths and the bytes behind the end marker
  change,  // the old bytes of records changed in place
};

enum class JournalState {
  running,   // written before the run's first change: on open the files are put back
  complete,  // the run ended; kept for "Undo the last import"
  undoing,   // an undo began: on open it is finished
  undone,    // nothing more to do
};

// One file as the run found it.
struct JournalFile {
  std::string path;     // host path
  uint64_t length = 0;  // before the run
  uint64_t from = 0;    // the first byte the run may change, at most length
  std::string bytes;    // the old bytes from..length
  uint64_t after = 0;   // the length the run left (complete and later), else 0
};

// What a change journal adds: its body's layout and checks. data and index give the paths, the
// lengths before (length) and after (after); their from and bytes stay empty.
struct ChangeFacts {
  uint64_t slot_number = 1;  // higher in the newer header slot
  uint64_t count = 0;        // records kept
  uint64_t reclen = 0, entrylen = 0;
  uint32_t body_crc = 0;
  uint32_t after_crc = 0;  // complete and later: the kept records and entries as the run left them
  uint64_t item_size() const { return 16 + reclen + entrylen; }
  uint64_t body_size() const { return count * item_size(); }
};

struct Journal {
  JournalState state = JournalState::running;
  JournalFile data, index;
  JournalKind kind = JournalKind::import;
  ChangeFacts change;
};

// The whole text of an import journal; for a change journal, one header slot (CHANGE_SLOT
// bytes), as its slot number puts it.
std::string format_journal(const Journal& j);

// CRC-32 (the zip one) taken piece by piece.
class Crc32 {
 public:
  void add(std::string_view bytes);
  uint32_t value() const { return ~c_; }

 private:
  uint32_t c_ = 0xFFFFFFFFu;
};

// A CRC fed many short pieces (records, entries), taken in long ones, where it is fastest.
class PiecedCrc {
 public:
  void add(std::string_view bytes) {
    buf_ += bytes;
    if (buf_.size() >= kCrcBytes) take();
  }
  uint32_t value() {
    take();
    return crc_.value();
  }

 private:
  static constexpr size_t kCrcBytes = 1 << 16;
  void take() {
    crc_.add(buf_);
    buf_.clear();
  }
  Crc32 crc_;
  std::string buf_;
};

enum class JournalFound { none, ok, refused };
struct JournalRead {
  JournalFound found = JournalFound::none;
  Journal journal;
  std::string why;  // refused: a sentence for the message line
};

// The journal in text, or refused with the reason (not a journal, cut short, damaged). A change
// journal's body is checked too.
JournalRead parse_journal(std::string_view text);
// The journal at path: none when there is no file. Reads only; disk errors throw TcError with
// OP_JOURNAL_READ. Of a change journal only the header is read; its body is checked when applied.
JournalRead read_journal(FileSystem& fs, const std::string& path);
// Replaces the journal at path (OP_JOURNAL_WRITE). Import journals only.
void write_journal(FileSystem& fs, const std::string& path, const Journal& j);

// The files of a database that an import writes, and its journal.
struct ImportPaths {
  std::string journal, data, index;
};

// Reads what an import appending behind record RECCOUNT may overwrite and writes it as a
// running journal, synced, before the run changes anything. Refuses (TcError ERR_FILE_EXISTS)
// while an earlier run's journal is unfinished: that one must be put back first.
Journal write_import_journal(FileSystem& fs, const ImportPaths& p, int64_t RECCOUNT, int reclen,
                             int entrylen);
// The run completed, its files synced: the journal is kept, complete, with the lengths it left.
void finish(FileSystem& fs, const std::string& path, Journal& j);

enum class UndoResult {
  undone,
  nothing,        // no journal, or it was undone already
  refused,        // damaged, for other files, or of the other kind; why says which
  changed_since,  // records were added or changed since the run: its undo would drop them
};

// "Undo the last import": the data and index files cut back to the journal's lengths and their
// old bytes written again, the end marker among them; byte for byte the files before. The
// caller counts the records again. Interrupted, it is finished by the next undo or open.
UndoResult undo_import(FileSystem& fs, const ImportPaths& p, std::string* why = nullptr);
// "Undo the last change": every kept record and entry written back as it was. Refused
// (changed_since, with why) when the files' lengths or the kept records are no longer what the
// run left. Interrupted, it is finished by the next undo or open.
UndoResult undo_change(FileSystem& fs, const ImportPaths& p, std::string* why = nullptr);

enum class Recovery { none, undone, refused, undone_change };
// On open, before the files are read: a run left unfinished (running, or an undo under way)
// is put back to the state before it, and the journal marked undone so it is never applied
// twice: undone for an import, undone_change for a change. A journal that is damaged or names
// other files is refused and left as it is. Only for the session that may change the database.
Recovery recover_on_open(FileSystem& fs, const ImportPaths& p, std::string* why = nullptr);
// What the user is told of a recovery on open, without MSGSUFFIX; empty when there was none.
// why: the reason recover_on_open gave for a refusal.
std::string recovery_message(Recovery r, const std::string& why);

// Appends whole records (RECLEN bytes each, as record entry would store them) behind the last
// record with their index entries, through DataFile::append_batch, under a journal: written
// first, finished once both files are synced. A failure puts the files back as they were, as
// far as it can (what it cannot is put back on the next open), and is rethrown. dta and idx
// are open, RECCOUNT counted. A record whose field 1 starts with the end marker is a
// programming error (std::invalid_argument), refused before anything is written.
void append_records(FileSystem& fs, const ImportPaths& p, DataFile& dta, IndexFile& idx,
                    HANDOVER& h, const std::vector<std::string>& records);

// The kept records of a change journal read back in order, a piece at a time, each checked
// against the journal's lengths as it comes; the CRC of the body read so far, when taken.
class ChangeItems {
 public:
  // journal: the journal file; j its header. take_crc false for a reader whose body was checked
  // already (crc() then stays that of nothing).
  ChangeItems(File& journal, const Journal& j, bool take_crc = true);
  // The next piece; false at the end, or when the body is damaged (bad()).
  bool next();
  bool bad() const { return bad_; }
  uint32_t crc() const { return crc_.value(); }
  size_t size() const { return records_.size(); }
  int64_t record(size_t i) const { return records_[i]; }
  int64_t entry(size_t i) const { return entries_[i]; }
  std::string_view old_record(size_t i) const;
  std::string_view old_entry(size_t i) const;

 private:
  File& file_;
  const Journal& j_;
  uint64_t at_ = 0, left_ = 0;
  std::string piece_;
  std::vector<int64_t> records_, entries_;
  Crc32 crc_;
  bool take_crc_ = true;
  bool bad_ = false;
};

// The journal of a run that changes records in place. Before the first change: every record it
// may change kept with its entry (keep), then commit, which puts the journal in place, synced.
// Refuses (TcError ERR_FILE_EXISTS) while an earlier run's journal is unfinished.
class ChangeJournal {
 public:
  ChangeJournal(FileSystem& fs, const ImportPaths& p, uint64_t data_length, uint64_t index_length,
                int reclen, int entrylen);
  ~ChangeJournal();
  ChangeJournal(const ChangeJournal&) = delete;
  ChangeJournal& operator=(const ChangeJournal&) = delete;

  // Record `record` with entry `entry` as they are before the run (OP_JOURNAL_WRITE).
  void keep(int64_t record, int64_t entry, std::string_view old_record, std::string_view old_entry);
  uint64_t count() const { return j_.change.count; }
  void commit();
  // The committed journal, for reading the kept records back (ChangeItems).
  File& file() { return *file_; }
  const Journal& journal() const { return j_; }
  // The run ended with both files synced: complete, with their lengths and after_crc, the CRC of
  // each kept record then its entry as the run left them, in the order kept.
  void finish(uint32_t after_crc);
  // After a failure: every kept byte put back, the journal marked undone. What cannot be put
  // back here the next open does.
  void put_back();

 private:
  void flush();
  FileSystem& fs_;
  ImportPaths p_;
  Journal j_;
  std::string temp_, buf_;
  uint64_t end_ = 2 * CHANGE_SLOT;  // where the next piece goes
  std::unique_ptr<File> file_;
  Crc32 body_;
  bool committed_ = false;
};

}  // namespace tc
