// tc-query's commands as functions: evaluate a formula on one record, list the records a search
// finds, export records, import a file, list duplicates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bulk/dups.h"
#include "common/datetime.h"
#include "common/fieldtable.h"
#include "common/files.h"
#include "exchange/export.h"
#include "exchange/import.h"
#include "report/run.h"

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

// The host path of dir's file named `wanted` (upper case) without regard to case, or empty.
std::string find_database_file(FileSystem& fs, const std::string& dir, const std::string& wanted);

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

// What tc-query import is asked to do.
struct QueryImportRequest {
  ImportSource source;  // for Database: path names the other database's .HDR, or its files' stem
  // The format was not named: a ".jsonl" or ".json" file is JSON Lines, any other is delimited by
  // the delimiter guessed from its first lines.
  bool guess_format = false;
  // Decimal comma and day/month order; what masked fields take, the deletion mark and blank
  // zeros come from the suite's settings, as the screens have them.
  ImportOptions options;
  // FIELD=COLUMN pairs over the default mapping: COLUMN is a column name (case and blanks
  // ignored) or a position from 1; empty leaves the field blank.
  std::vector<std::pair<std::string, std::string>> map;
  bool dry_run = false;
  DateTime now;
};

// Imports the source into database name of dir with the import engine of tc-exp's screens: the
// default mapping the screen proposes, changed by req.map. Takes the session lock (refused while
// another session holds the database) and puts back an import a crash left unfinished, as
// tc-main does on open. A dry run writes nothing and gives out its counts, mapping and first
// refusals; a run appends under the journal, writes NAME.REJ, gives out one summary line and
// its refusals to err. Status 0 when records were (would be) added, QUERY_REFUSED when none
// were, QUERY_FAILED for a database or source that cannot be used, with the message.
QueryOutcome query_import(FileSystem& fs, const std::string& dir, const std::string& name,
                          QueryImportRequest req, const std::function<void(std::string_view)>& out,
                          const std::function<void(std::string_view)>& err,
                          ImportCounts* counts = nullptr);

// What tc-query dups is asked to do.
struct QueryDupsRequest {
  std::vector<std::string> keys;  // one to three key fields, by name or number
  DupRule rule;
  // The other database, when records are compared with another's: empty name for none.
  std::string other_dir, other_name;
  // Its fields compared with keys, by name or number; empty: paired with keys by name.
  std::vector<std::string> other_keys;
  bool not_there = false;  // the records that have no match there, not those that have
};

// Lists the duplicate groups of database name in dir (or, with another database, its records
// that are, or are not, there), one record a line: its number, a tab and its key fields as
// stored in UTF-8, separated by tabs; a blank line between groups. Both databases are only read.
// Status 0 when a group was listed, QUERY_REFUSED when none, QUERY_FAILED for a database, field
// or index that cannot be used, with the message.
QueryOutcome query_dups(FileSystem& fs, const std::string& dir, const std::string& name,
                        const QueryDupsRequest& req,
                        const std::function<void(std::string_view)>& emit);

// Runs the saved report format DIR/FORMAT.RPT (found without regard to case) on database name
// of dir: the disk file's text (CR LF, a form feed between pages) to path, written whole or not
// at all, or, when path is empty, to emit in large pieces. The records are those of the format's
// Record Selection (ALL, a record number or "#n", or criteria); now gives the header's date and
// the criteria's clock. The files are only read. Status 0 when a record was printed,
// QUERY_REFUSED when none was selected (nothing written), QUERY_FAILED for a database or format
// that cannot be used or an output that cannot be written. outcome, when given, says what was
// done.
QueryOutcome query_report(FileSystem& fs, const std::string& dir, const std::string& name,
                          const std::string& format, const std::string& path, const DateTime& now,
                          const std::function<void(std::string_view)>& emit,
                          ReportOutcome* outcome = nullptr);

}  // namespace tc
