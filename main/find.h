// The Find Records menu and Find a Record.
#pragma once

#include <functional>
#include <string>

#include "main/search.h"
#include "ui/field_panel.h"
#include "ui/ui.h"

namespace tc {

struct MainState;
enum class Place;

// The find screen's state; it lives in MainState as `find`.
struct FindState {
  std::string LASTCRITERIA;
  bool FINDALL = false;
  int64_t FINDSTART = 1;

  // Seams for tests; when empty the real start_search, search_walk, browse and quick_scan run.
  std::function<BrowseEnd(Ui&, MainState&)> run_search;
  std::function<BrowseEnd(Ui&, MainState&)> run_walk;
  std::function<BrowseEnd(Ui&, MainState&)> run_browse;
  std::function<Place(Ui&, MainState&)> run_quick_scan;
};

// The Find Records menu of the main menu; returns the place to go to (normally the main menu).
Place find_menu(Ui& ui, MainState& st);

// How Find a Record ended.
enum class FindEnd {
  FindMenu,  // Esc at the criteria, or the browse went back to the find screen
  MainMenu,  // the browse asked for the main menu (Alt-A in record-number view, REINDEX set)
};

// Find a Record: the criteria screen, record-number requests, the search and browse. The data
// and index files are open.
FindEnd find_a_record(Ui& ui, MainState& st);

}  // namespace tc
