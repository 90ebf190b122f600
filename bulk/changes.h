// A run that changes the selected records in place (search and replace, search and delete):
// the matches found in index order, counted first or kept in the change journal and then
// walked one by one, each change written in large pieces, byte for byte what the one record
// write would store. tc-srch's screens and tc-query share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "common/files.h"
#include "common/journal.h"

namespace tc {

struct HANDOVER;
class DataFile;
class IndexFile;

// A request that cannot run: criteria that do not compile, a field that cannot be changed. The
// message is a sentence for the message line or standard error.
class BulkFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a run changes one record.
class RecordChange {
 public:
  virtual ~RecordChange() = default;
  // Record n as it would be stored after the change, from the record as stored (RECLEN bytes);
  // false, with why, when the change is refused for this record. A record that comes out as it
  // was is left alone.
  virtual bool make(int64_t n, std::string_view old_record, std::string& new_record,
                    std::string& why) = 0;
  // true: the entry gets the new record's key and pointer n, as a save writes it; false: it
  // keeps its key and its pointer turns negative, as the browse's delete writes it.
  virtual bool rebuilds_key() const = 0;
};

enum class ChangeOutcome { Changed, Unchanged, Refused };

// One match as the walk gives it, for a screen to show and ask about.
struct Change {
  int64_t record = 0;
  int64_t entry = 0;
  std::string old_record;
  std::string new_record;  // Changed: the record as it would be stored
  ChangeOutcome outcome = ChangeOutcome::Unchanged;
  std::string why;  // Refused: the reason
};

struct ChangeCounts {
  int64_t matched = 0;
  int64_t changed = 0;    // written (by count(): that would be)
  int64_t unchanged = 0;  // the change left them as they were
  int64_t refused = 0;
  int64_t skipped = 0;  // changes the user passed over, or not reached once the run was stopped
};

struct ChangeRefusal {
  int64_t record = 0;
  std::string why;
};

// Called as the walk goes: records walked of total; false stops after the current record.
using ChangeProgress = std::function<bool(int64_t walked, int64_t total)>;

class ChangeRun {
 public:
  // dta and idx are open. criteria as the find takes them; empty or ALL for every live record.
  // change must outlive the run. BulkFailure when the criteria are refused.
  ChangeRun(FileSystem& fs, HANDOVER& h, DataFile& dta, IndexFile& idx, const ImportPaths& paths,
            std::string_view criteria, DateTime now, RecordChange& change);
  ~ChangeRun();
  ChangeRun(const ChangeRun&) = delete;
  ChangeRun& operator=(const ChangeRun&) = delete;

  // In place of the criteria: these records alone, by number, deleted ones among them (the
  // duplicates list deletes and undeletes one record or a group). Before count or begin.
  void only(std::vector<int64_t> records);

  // "N records will be changed": every match made and judged; nothing is written.
  ChangeCounts count(const ChangeProgress& progress = {});

  // Counts the records again and keeps every match in a new journal, committed before anything
  // changes; then next() walks them. Returns the number of matches. Refused (TcError
  // ERR_FILE_EXISTS) while an earlier run is unfinished.
  int64_t begin(const ChangeProgress& progress = {});
  // The next match; false when there are no more.
  bool next(Change& c);
  // Writes the change next() gave last (nothing for one unchanged or refused).
  void apply();
  // Ends the run: matches not walked stay as they were, both files are synced and the journal
  // completed, kept for "Undo the last change". Also after Esc.
  ChangeCounts finish();

  // begin, then every change written, then finish: the run without questions.
  ChangeCounts run_all(const ChangeProgress& progress = {});

  // The first refusals with their reasons (at most 100), in the order met.
  const std::vector<ChangeRefusal>& refusals() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace tc
