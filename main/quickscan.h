// Quick scan: the records as a table of up to eight chosen fields.
#pragma once

#include <functional>
#include <vector>

#include "ui/ui.h"

namespace tc {

struct MainState;
enum class Place;
enum class BrowseEnd;

// The quick scan's state; it lives in MainState as `scan`.
struct ScanState {
  std::vector<int> SCANFIELDS;
  int SCANTOP = 0;
  int SCANROW = 1;
  bool SCANSHOWDEL = false;
  // Set when the browse of a record asked for the main menu (Alt-A, or a record without an
  // index entry); cleared at every start of the quick scan.
  bool leave_to_main_menu = false;
  // The browse Enter runs on the highlighted record; browse() when empty (tests watch the call).
  std::function<BrowseEnd(Ui&, MainState&)> browse;
};

// Quick scan from the Find Records menu: choosing the columns, then the table. Returns MainMenu
// (with leave_to_main_menu set when the browse asked to leave for the main menu, clear when the
// user left with Esc back to the Find Records menu).
Place quick_scan(Ui& ui, MainState& st);

// The parts of the quick scan, for tests and measurements. They need the data and index files
// open (st.dta, st.idx).

// Choosing the columns into SCANFIELDS (fields 1 to 8 when none is chosen); false on Esc.
bool choose_scan_fields(Ui& ui, MainState& st);
// Draws the whole table for SCANTOP, SCANROW and SCANSHOWDEL, reading only the index entries and
// records of the rows shown.
void draw_scan_table(Ui& ui, MainState& st);
// Applies a key that moves through the table (PgDn, PgUp, the move-100 keys, T, t, Home, End,
// Down, Up) or Alt-D; a refused page move discards the keys typed ahead. False for other keys.
bool scan_key(Ui& ui, MainState& st, int k);

}  // namespace tc
