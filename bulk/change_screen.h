// What the search and replace and search and delete screens share: the run with the files
// opened for writing, each match on its painted record screen with its question, the progress
// box and the summary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bulk/changes.h"
#include "bulk/program.h"

namespace tc {

struct ChangeWords {
  std::string title;     // the record screen's and the summary's title, "Search and Replace"
  std::string question;  // asked of each match, "Change this record (Y/N/A/Esc)? "
  std::string done;      // "changed", "deleted"
  int field = 0;         // the field whose new value is highlighted; 0: none
};

// A question on row 25 with N offered: true only for Y.
bool ask_yes(Ui& ui, const std::string& question);

// The records `criteria` select, changed by `change`: one by one on the record screen when
// confirm, else all at once behind a progress box (the caller asked first). Ends with the
// summary; sets st.changed when records were written.
void run_change_screen(Ui& ui, SrchState& st, const std::string& criteria, RecordChange& change,
                       bool confirm, const ChangeWords& words);

// The matches counted and judged with the files as they are, behind a progress box; nullopt
// when the count was stopped.
std::optional<ChangeCounts> count_changes(Ui& ui, SrchState& st, const std::string& criteria,
                                          RecordChange& change);

// The criteria a run works on, from Record Selection with `prompt`; nullopt on Esc. A record
// number is not a selection a run takes: it is refused and the criteria asked again.
std::optional<std::string> ask_criteria(Ui& ui, SrchState& st, const std::string& prompt);

// The database may be changed by this session; else says why and returns false.
bool may_change(Ui& ui, SrchState& st);

}  // namespace tc
