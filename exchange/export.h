// Records of a database written out as a file for other programs: the one export the tc-exp
// screens and `tc-query export` share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datafile.h"
#include "common/datetime.h"
#include "common/files.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "exchange/encoding.h"
#include "exchange/values.h"

namespace tc {

enum class ExportFormat {
  Csv,        // RFC 4180, commas
  Semicolon,  // the same with semicolons, for spreadsheets that use the decimal comma
  Tab,        // the same with tabs
  Jsonl,      // one object per record, always UTF-8 without a byte order mark
  Fixed,      // each field as stored in its columns, and a layout file beside it
  Merge,      // the label program's mail-merge file, code page 437 as stored
  Sqlite,     // an SQLite database file
};

struct ExportRequest {
  ExportFormat format = ExportFormat::Csv;
  std::vector<int> fields;  // 1..NFIELDS in the order written; empty: every field
  bool header_row = true;   // the field names first (CSV, semicolon, tab)
  OutputEncoding encoding = OutputEncoding::Utf8;  // CSV, semicolon, tab, fixed
  ExportOptions values;  // numbers and dates (not fixed width, which writes them as stored)
  // Which records: recno above 0 names one; else "ALL" or criteria as the find takes them.
  std::string criteria = "ALL";
  int64_t recno = 0;
  DateTime now;      // the clock's reading for the criteria
  std::string path;  // host path of the file written
};

// How far an export is, for its progress box.
struct ExportProgress {
  int64_t walked = 0;   // index entries looked at
  int64_t total = 0;    // index entries to look at
  int64_t written = 0;  // records written so far
};

struct ExportSummary {
  int64_t records = 0;  // records written (or, when stopped, written before the stop)
  // Values written empty (or null) because they could not be written as asked: a numeric field
  // that holds no number (blank, "ERROR", asterisks), a date that is not one when ISO was asked.
  int64_t emptied = 0;
  // Mail-merge values whose double quotes had to become apostrophes (the merge file cannot
  // quote a quote), or whose Ctrl-Z became a blank (it ends a merge file).
  int64_t altered = 0;
  bool stopped = false;     // the progress callback said stop; nothing was written
  std::string refusal;      // the criteria were refused, or could not be judged on a record
  std::string layout_path;  // fixed width: the layout file written beside the data
};

// The file name an export of database dbname in format f gets unless the user names another.
std::string default_export_name(const std::string& dbname, ExportFormat f);
// The layout file beside a fixed-width export at path: its name with the extension LAY.
std::string export_layout_path(const std::string& path);
// Whether an export would replace a file there (the data file, or for fixed width its layout):
// the caller asks before it runs.
bool export_target_exists(FileSystem& fs, const ExportRequest& req);

// Reports progress now and then (after every record looked at); returning false stops the run.
using ExportProgressFn = std::function<bool(const ExportProgress&)>;

// Writes the records req selects, in index order and never deleted ones, to req.path: under a
// temporary name beside it, synced and moved into place only when complete. Nothing is written
// and an earlier file stays whole when no record is selected (records 0), the run is stopped,
// the criteria are refused, or a failure of the file layer (TcError, rethrown) cuts it short.
// dta and idx are open; h gives the field table, RECCOUNT, DBNAME and DELMARK.
ExportSummary run_export(FileSystem& fs, const HANDOVER& h, DataFile& dta, IndexFile& idx,
                         const ExportRequest& req, const ExportProgressFn& progress = {});

// The same records as a stream of text in large pieces (not for SQLite, and fixed width without
// its layout), for a pipe; the header row only once a record follows it.
ExportSummary stream_export(const HANDOVER& h, DataFile& dta, IndexFile& idx,
                            const ExportRequest& req,
                            const std::function<void(std::string_view)>& emit,
                            const ExportProgressFn& progress = {});

}  // namespace tc
