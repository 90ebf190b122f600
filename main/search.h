// Searching the index for records that match criteria, and browsing the records found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"
#include "engine/prescreen.h"
#include "main/entry.h"
#include "ui/ui.h"

namespace tc {

struct MainState;

enum class BrowseMode { Criteria, AllRecords, RecordNumber };

// The search state; it lives in MainState as `search` and outlives a browse.
struct SearchState {
  float STARTENTRY = 1;
  float LASTMATCH = 0;
  int DIRECTION = 1;
  bool FOUNDANY = false;
  bool WRAPPED = false;
  bool FIRSTSEARCH = true;
  bool DELETEDREC = false;
  bool ENTRYKNOWN = false;
  BrowseMode mode = BrowseMode::Criteria;
  // The criteria of the search (set by the find screen), compiled in CTX_FIND.
  std::string criteria;
  FormulaCache cache;
  Evaluator ev;
  // The pre-screen outputs of the search's first evaluation.
  Prescreen screen;
  // The edit loop E and U run in changing mode; enter_record when empty (tests watch the call).
  std::function<EntryEnd(Ui&, MainState&)> edit_record;

  // The walk's scratch, kept so that a long walk does not allocate once warmed up.
  std::unique_ptr<File> entries;  // the index, read many entries at a time
  std::string chunk;
  int64_t chunk_first = 0, chunk_count = 0;
  float pointer = 0;  // the pointer of the entry read last
  IndexCopy index_copy;
  EvalInput on_index, on_record;
  EvalResult result;
};

// How a browse ended.
enum class BrowseEnd {
  FindScreen,  // back to the find screen (Esc, no match, Esc during a walk)
  Research,    // R: the find screen starts again with the same text
  MainMenu,    // Alt-A (ADDREQ set) or a record without an index entry (REINDEX set)
};

// Starts a search (criteria or all records) from STARTENTRY, shows the first match and browses.
BrowseEnd start_search(Ui& ui, MainState& st);

// The walk from CURENTRY as the caller set it (STARTENTRY kept), in the mode set: shows the first
// match and browses. Find Records uses it to browse all records from the last entry.
BrowseEnd search_walk(Ui& ui, MainState& st);

// Shows the record in the buffer (CURREC, CURENTRY) with its command line and runs the commands.
BrowseEnd browse(Ui& ui, MainState& st);

// Positions CURENTRY on the first entry whose record's field SEEKFIELD begins with SEEKKEY; false
// when it gives up.
bool binary_search(Ui& ui, MainState& st, const std::string& SEEKKEY, int SEEKFIELD);

// A browse message: row 25 of line characters, the text + MSGSUFFIX centred, a key (returned,
// upper-cased), the line again.
int browse_message(Ui& ui, const std::string& text);

}  // namespace tc
