// Cloning a database: its definition, and all or some of its records, under a new name in the
// data directory or elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/datetime.h"
#include "common/files.h"

namespace tc {

struct HANDOVER;
class DataFile;
class IndexFile;

enum class CloneCopy {
  DefinitionOnly,  // the header, macro keys and quick labels; no records
  AllRecords,      // every record as stored, deleted ones and their numbers included
  Selected,        // the live records Record Selection chooses, in index order, numbered anew
};

struct CloneRequest {
  std::string name;       // as typed
  std::string dir;        // host directory of the new database
  std::string index_dir;  // host directory of its index; empty: dir
  CloneCopy copy = CloneCopy::AllRecords;
  // Selected: one record when recno > 0, else the criteria ("ALL" or empty: every live record).
  std::string criteria;
  int64_t recno = 0;
  DateTime now;  // the clock for criteria that ask for today's date
};

// The name as the database list takes a typed one: trailing blanks dropped, a-z upper-cased.
std::string clone_name(const std::string& typed);

// Why a typed name cannot name a database at all, or nullopt: empty, longer than eight, or a
// character outside the name characters.
std::optional<std::string> clone_name_form_problem(const HANDOVER& h, const std::string& typed);

// Why a typed name cannot be the new database's, or nullopt: its form (above), or taken (a file of
// that database name already in dir, or its index in index_dir, whatever the case of the file's
// name).
std::optional<std::string> clone_name_problem(FileSystem& fs, const HANDOVER& h,
                                              const std::string& typed, const std::string& dir,
                                              const std::string& index_dir = {});

struct CloneResult {
  std::string name;     // the new database's name
  int64_t records = 0;  // records in the new data file (copied so far when stopped)
  bool done = false;    // the new database is in place
  bool cancelled = false;
  // When not done and not cancelled: why nothing was made (name, space, criteria); the files
  // of the new name were not touched.
  std::string problem;
  uint64_t needed = 0, available = 0;  // the last bytes the space check compared
};

// Called every so often during the passes over the records: done so far and the total; false
// stops the clone, which then leaves nothing behind.
using CloneProgress = std::function<bool(int64_t done, int64_t total)>;

// Makes the new database from the open source files of h's database (RECCOUNT counted, the sort
// state in LASTSORTFIELD and LASTSORTDIR). The .HDR, .KEY and .QLB files come along as they are.
// All records: the data file as it is, and the index and sort state as they are unless the index
// must be rebuilt (REINDEX, or the sort state asks for it). Selected: the chosen records with
// their end marker and a new index, sorted as the source was last sorted, in record order when it
// never was. Every file is written under a temporary name and synced; the files are renamed into
// place with the header last, so an interrupted clone never puts a database in the list. A file
// failure leaves nothing of the new name but what a power cut kept, and is rethrown (TcError).
CloneResult clone_database(FileSystem& fs, const HANDOVER& h, DataFile& dta, IndexFile& idx,
                           const CloneRequest& req, const CloneProgress& progress = {});

}  // namespace tc
