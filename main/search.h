// Searching the index for records that match criteria, and browsing the records found.
#pragma once

#include <string>

#include "engine/compiler.h"
#include "engine/evaluator.h"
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
};

// How a browse ended.
enum class BrowseEnd {
  FindScreen,  // back to the find screen (Esc, no match, Esc during a walk)
  Research,    // R: the find screen starts again with the same text
  MainMenu,    // Alt-A (ADDREQ set) or a record without an index entry (REINDEX set)
};

// Starts a search (criteria or all records) from STARTENTRY, shows the first match and browses.
BrowseEnd start_search(Ui& ui, MainState& st);

// Shows the record in the buffer (CURREC, CURENTRY) with its command line and runs the commands.
BrowseEnd browse(Ui& ui, MainState& st);

// Positions CURENTRY on the first entry whose record's field SEEKFIELD begins with SEEKKEY; false
// when it gives up.
bool binary_search(Ui& ui, MainState& st, const std::string& SEEKKEY, int SEEKFIELD);

// A browse message: row 25 of line characters, the text + MSGSUFFIX centred, a key, the line again.
void browse_message(Ui& ui, const std::string& text);

}  // namespace tc
