// The run journal NAME.UND: what an import must put back so that a crash or the user's undo
// leaves the database exactly as it was before the run.
#pragma once

#include <cstdint>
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

constexpr char JOURNAL_SIGNATURE[] = "\"Tallycrafter journal\",1";
constexpr const char* OP_JOURNAL_READ = "journal read";
constexpr const char* OP_JOURNAL_WRITE = "journal write";
constexpr const char* OP_JOURNAL_UNDO = "journal undo";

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

struct Journal {
  JournalState state = JournalState::running;
  JournalFile data, index;
};

std::string format_journal(const Journal& j);

enum class JournalFound { none, ok, refused };
struct JournalRead {
  JournalFound found = JournalFound::none;
  Journal journal;
  std::string why;  // refused: a sentence for the message line
};

// The journal in text, or refused with the reason (not a journal, cut short, damaged).
JournalRead parse_journal(std::string_view text);
// The journal at path: none when there is no file. Reads only; disk errors throw TcError with
// OP_JOURNAL_READ.
JournalRead read_journal(FileSystem& fs, const std::string& path);
// Replaces the journal at path (OP_JOURNAL_WRITE).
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
  refused,        // damaged, or for other files; why says which
  changed_since,  // records were added since the import: its undo would drop them
};

// "Undo the last import": the data and index files cut back to the journal's lengths and their
// old bytes written again, the end marker among them; byte for byte the files before. The
// caller counts the records again. Interrupted, it is finished by the next undo or open.
UndoResult undo_import(FileSystem& fs, const ImportPaths& p, std::string* why = nullptr);

enum class Recovery { none, undone, refused };
// On open, before the files are read: a run left unfinished (running, or an undo under way)
// is put back to the state before it, and the journal marked undone so it is never applied
// twice. A journal that is damaged or names other files is refused and left as it is. Only
// for the session that may change the database.
Recovery recover_on_open(FileSystem& fs, const ImportPaths& p, std::string* why = nullptr);
// What the user is told of a recovery on open, without MSGSUFFIX; empty when there was none.
// why: the reason recover_on_open gave for a refusal.
std::string recovery_message(Recovery r, const std::string& why);

// Appends whole records (RECLEN bytes each, as record entry would store them) behind the last
// record with their index entries, through DataFile::save_record, under a journal: written
// first, finished once both files are synced. A failure puts the files back as they were, as
// far as it can (what it cannot is put back on the next open), and is rethrown. dta and idx
// are open, RECCOUNT counted. A record whose field 1 starts with the end marker is a
// programming error (std::invalid_argument), refused before anything is written.
void append_records(FileSystem& fs, const ImportPaths& p, DataFile& dta, IndexFile& idx,
                    HANDOVER& h, const std::vector<std::string>& records);

}  // namespace tc
