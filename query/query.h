// tc-query's two commands as functions: evaluate a formula on one record, list the records a search
// finds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "common/fieldtable.h"
#include "common/files.h"
#include "exchange/export.h"

namespace tc {

// Exit statuses: 0 done, 1 the formula or criteria were refused, 2 the database could not be read.
constexpr int QUERY_OK = 0;
constexpr int QUERY_REFUSED = 1;
constexpr int QUERY_FAILED = 2;

struct QueryOutcome {
  int status = QUERY_OK;
  std::string message;  // for standard error when status is not QUERY_OK
};

// Host paths of database name's files in dir, found without regard to case.
struct QueryDatabase {
  FIELDTABLE ft;
  std::string dta, idx;
};

// Finds and reads the header of name in dir; false with a message when the header is missing or
// unreadable, a definition change of the database was left unfinished, or (need_index) the data
// or index file is missing.
bool open_query_database(FileSystem& fs, const std::string& dir, const std::string& name,
                         bool need_index, QueryDatabase& db, std::string& message);

// Evaluates formula against record recno (blank beyond the end of the file) and sets out to the
// result: as formula field `field` would store it when field is above 0 (the field must be of
// type F or T), else the raw result with its format words applied. now is the clock's reading.
QueryOutcome query_eval(FileSystem& fs, const std::string& dir, const std::string& name,
                        int64_t recno, const std::string& formula, int field, const DateTime& now,
                        std::string& out);

// How a search may share its walk out among threads.
struct FindOptions {
  int threads = 0;                         // at most this many; 0: one per processor
  int64_t min_entries_per_thread = 65536;  // a smaller index is walked by fewer threads
};

// Lists the numbers of the records that match criteria (or "ALL": every record not deleted), one
// per line in index order; a record whose field 1 starts with "~" (the mark every program tests)
// counts as deleted. emit receives the lines in large pieces, on the calling thread. Long indexes
// are walked in contiguous parts side by side. The files are only read.
QueryOutcome query_find(FileSystem& fs, const std::string& dir, const std::string& name,
                        const std::string& criteria, const DateTime& now,
                        const std::function<void(std::string_view)>& emit,
                        const FindOptions& options = {});

// Exports the records of name in dir: to req.path, written whole or not at all, or, when the
// path is empty, to emit in large pieces (not SQLite). fields names the fields written, without
// regard to case (empty: every field). Status 0 when records were written, QUERY_REFUSED when
// none matched (nothing is written), QUERY_FAILED for a database that cannot be read, refused
// criteria or fields, or a file that cannot be written. summary, when given, says what was done.
QueryOutcome query_export(FileSystem& fs, const std::string& dir, const std::string& name,
                          ExportRequest req, const std::vector<std::string>& fields,
                          const std::function<void(std::string_view)>& emit,
                          ExportSummary* summary = nullptr);

}  // namespace tc
