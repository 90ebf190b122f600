// Import: the rows of a file or of another database made records of this one, tried first in a
// dry run that writes nothing, then appended behind the last record under one journal. The
// import screens of tc-exp and tc-query's import share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/datetime.h"
#include "common/fieldtable.h"
#include "common/files.h"
#include "common/journal.h"
#include "exchange/encoding.h"
#include "exchange/values.h"

namespace tc {

struct HANDOVER;
class DataFile;
class IndexFile;

enum class ImportFormat { Csv, Semicolon, Tab, Jsonl, Fixed, Merge, Database };

struct ImportSource {
  ImportFormat format = ImportFormat::Csv;
  std::string path;  // host path of the file; for Database, its .HDR
  // Ignored for JSON Lines, which is UTF-8, and for a database, whose bytes are code page 437.
  SourceEncoding encoding = SourceEncoding::Utf8;
  bool header_row = true;   // Csv, Semicolon, Tab: the first record names the columns
  char delimiter = 0;       // Csv, Semicolon, Tab: 0 for the format's own (',', ';', tab)
  std::string layout_path;  // Fixed
  int merge_items = 0;      // Merge: items a record; 0 for this database's NFIELDS
  std::string data_path;    // Database: its .DTA, read only
};

// The source as a whole cannot be read: no layout, a layout or header that is wrong, a header
// row that is refused. The message is a sentence for the message line or standard error.
class ImportFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One row of the source: its values as read (the file's bytes, not yet in code page 437), the
// line it starts on (a database's record number), its original text, or why it was refused.
struct SourceRow {
  std::vector<std::string> values;  // by column; a short row has fewer
  uint64_t line = 0;
  std::string original;
  std::string refusal;  // empty for a row that was read
};

// Opens a source and gives its columns and rows one by one, never holding more than a few.
// File failures are TcError; a source that cannot be read at all is ImportFailure.
class ImportReader {
 public:
  // target: the database imported into (a merge file's items a record default to its NFIELDS);
  // DELMARK: the deletion mark, so a database source passes over its deleted records.
  ImportReader(FileSystem& fs, const ImportSource& source, const FIELDTABLE& target,
               int16_t DELMARK);
  ~ImportReader();
  ImportReader(const ImportReader&) = delete;
  ImportReader& operator=(const ImportReader&) = delete;

  // Column names in code page 437: the header row, the JSON keys of the first lines, the
  // layout's names, the other database's fields; "1", "2" .. when the source has no names.
  const std::vector<std::string>& columns() const;
  bool have_names() const;
  // The delimiter a delimited source is read with (the guess, when the format left it open).
  char delimiter() const;
  // The next row; false at the end of the source.
  bool next(SourceRow& row);
  // How much of the source has been read, 0..100.
  int percent() const;

  class Source;

 private:
  std::unique_ptr<Source> src_;
};

// The guessed delimiter of a delimited file, to show for confirmation: ',', ';' or tab.
char guess_import_delimiter(FileSystem& fs, const std::string& path);

// One entry per field, field f at [f - 1]: the source column (from 0) that fills it, or -1.
// By column name when any name matches a field's (case and blanks ignored), else by position;
// formula fields are left unmapped, since they are computed.
std::vector<int> default_mapping(const FIELDTABLE& ft, const std::vector<std::string>& columns,
                                 bool have_names);

// The options of the import that come from the session: the characters masked fields take, the
// deletion mark, and whether zeros are stored blank.
void take_settings(const HANDOVER& h, ImportOptions& opt);

struct ImportCounts {
  int64_t rows = 0;            // rows read, refused ones included
  int64_t added = 0;           // records stored (in a dry run: that would be)
  int64_t refused = 0;         // rows refused, by the source or by a value
  int64_t over_limit = 0;      // rows left over once the database could take no more records
  int64_t changed_values = 0;  // values stored otherwise than written: transliterated, rounded
  int64_t transliterated = 0;  // characters stored as something other than themselves
  int64_t unknown = 0;         // of those, characters stored as "?"
  int64_t rounded = 0;         // numbers with more decimals than their field keeps
  int64_t formula_errors = 0;  // records whose formula could not be computed (stored blank)
};

struct Refusal {
  uint64_t line = 0;
  std::string reason;  // "line N: field NAME: why" or "line N: why"
};

// Called after every row; false stops the run after that row.
using ImportProgress = std::function<bool(const ImportCounts& counts, int percent)>;

// Source rows made records: each value in code page 437 and checked for its field, formula
// fields computed as record entry computes them for a new record, unmapped fields blank. The
// single path from a row to stored bytes, for the dry run and the run alike.
class RecordMaker {
 public:
  // mapping as default_mapping gives it; enc: what the source's values are written in.
  RecordMaker(FileSystem& fs, const HANDOVER& h, std::vector<int> mapping, const ImportOptions& opt,
              SourceEncoding enc, DateTime now);
  ~RecordMaker();
  // The record row gives as record number n (RECLEN bytes, status CR); false with reason set
  // when it is refused. Its changes are added to counts.
  bool make(const SourceRow& row, int64_t n, std::string& record, std::string& reason,
            ImportCounts& counts);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

struct DryRun {
  std::vector<std::string> preview;  // the first records as they would be stored
  ImportCounts counts;
  std::vector<Refusal> first_refusals;
  bool stopped = false;
};

// Reads the whole source, a piece at a time, and writes nothing.
DryRun dry_run(FileSystem& fs, const HANDOVER& h, const ImportSource& source,
               const std::vector<int>& mapping, const ImportOptions& opt, DateTime now,
               size_t preview_rows = 5, size_t refusals_kept = 20,
               const ImportProgress& progress = {});

// Where a run writes: the database's files and journal, and NAME.REJ for its refused rows.
struct ImportTarget {
  ImportPaths paths;
  std::string rejects;
};

struct ImportResult {
  ImportCounts counts;
  std::vector<Refusal> first_refusals;
  bool stopped = false;  // by the progress callback
  bool rejects_written = false;
};

// Appends the records of the source behind the last record, in batches, under one journal that
// is finished when the files are synced (stopped or not). Refused rows are written to the
// rejects file (CSV: line, reason, original) under a temporary name, put in place at the end;
// without refusals an earlier rejects file is removed. A failure puts the data and index files
// back from the journal and is rethrown; an interrupted run is put back on the next open. dta
// and idx are open; RECCOUNT is counted again first.
ImportResult run_import(FileSystem& fs, HANDOVER& h, DataFile& dta, IndexFile& idx,
                        const ImportTarget& target, const ImportSource& source,
                        const std::vector<int>& mapping, const ImportOptions& opt, DateTime now,
                        const ImportProgress& progress = {});

// "Undo the last import", then the records counted again.
UndoResult undo_last_import(FileSystem& fs, HANDOVER& h, DataFile& dta, const ImportPaths& paths,
                            std::string* why = nullptr);

}  // namespace tc
