// Searching the index for records that match criteria, and browsing the records found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/record_window.h"
#include "engine/record_filter.h"
#include "main/entry.h"
#include "ui/ui.h"

namespace tc {

struct MainState;

enum class BrowseMode { Criteria, AllRecords, RecordNumber };

// The entries a walk has screened ahead of itself and the window of the records they need, so
// that the records are read many at a time whatever the order of the index.
struct WalkAhead {
  std::unique_ptr<File> data;  // the data file, opened for reading once per browse
  std::unique_ptr<RecordWindow> window;
  bool opened = false;  // the opening was tried
  int64_t first = 0;    // entry first + k x dir is pointer[k], slot[k]; 0: none screened
  int dir = 0;
  std::vector<float> pointer;    // as stored in the entry
  std::vector<int32_t> slot;     // its record's window slot, or one of the walk's marks
  std::vector<int64_t> records;  // the records of the slots, in order
  size_t next_size = 0;          // entries the next window screens
  // The records are read into the buffer one by one: a few of them, or the window failed.
  bool direct = false;

  void forget() {
    first = 0;
    pointer.clear();
    slot.clear();
    records.clear();
    next_size = 0;
    direct = false;
  }
};

// The search state; it lives in MainState as `search` and outlives a browse.
struct SearchState {
  int64_t STARTENTRY = 1;
  int64_t LASTMATCH = 0;
  int DIRECTION = 1;
  bool FOUNDANY = false;
  bool WRAPPED = false;
  bool FIRSTSEARCH = true;
  BrowseMode mode = BrowseMode::Criteria;
  // The criteria of the search (set by the find screen) and the filter that judges by them.
  std::string criteria;
  RecordFilter filter;
  // The edit loop E and U run in changing mode; enter_record when empty (tests watch the call).
  std::function<EntryEnd(Ui&, MainState&)> edit_record;

  // The walk's scratch, kept so that a long walk does not allocate once warmed up.
  std::unique_ptr<File> entries;  // the index, read many entries at a time
  std::string chunk;
  int64_t chunk_first = 0, chunk_count = 0;
  WalkAhead ahead;
};

// How a browse ended.
enum class BrowseEnd {
  FindScreen,  // back to the find screen (Esc, no match, Esc during a walk)
  Research,    // R: the find screen starts again with the same text
  MainMenu,    // Alt-A (ADDREQ set) or a record without an index entry (REINDEX set)
};

// Starts a search (criteria or all records) from STARTENTRY, shows the first match and browses.
BrowseEnd start_search(Ui& ui, MainState& st);

// The walk from the cursor's entry as the caller set it (STARTENTRY kept), in the mode set:
// shows the first match and browses. Find Records uses it to browse all records from the last
// entry.
BrowseEnd search_walk(Ui& ui, MainState& st);

// Shows the record in the buffer (st.cursor) with its command line and runs the commands.
BrowseEnd browse(Ui& ui, MainState& st);

// Positions the cursor on the first entry whose record's field SEEKFIELD begins with SEEKKEY; false
// when it gives up.
bool binary_search(Ui& ui, MainState& st, const std::string& SEEKKEY, int SEEKFIELD);

// A browse message: row 25 of line characters, the text + MSGSUFFIX centred, a key (returned,
// upper-cased), the line again.
int browse_message(Ui& ui, const std::string& text);

}  // namespace tc
