// The record entry screen: Add New Records, the edit loop on a painted page, masked and date
// fields, formula fields, and saving a record with its index entry.
#pragma once

#include <array>
#include <string>

#include "common/fieldtable.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"
#include "ui/ui.h"

namespace tc {

struct MainState;
enum class Place;

// The record screen's state; it lives in MainState as `entry`.
struct EntryState {
  bool ADDMODE = false;
  int PAGE = 1;
  int OFFSET = 0;  // fields on the pages before PAGE
  // The text last accepted in each field, for Ctrl-R; kept while TC-MAIN runs.
  std::array<std::string, FIELDSLOTS> LASTVALUES{};
  std::string SCREENTITLE;  // set by the find screens, centred on row 2
  // The last save went through without a field to edit (every field computed).
  bool AUTOSAVED = false;
  // The free space shown after "Disk space:" while adding, kept for the page redraws.
  std::string DISKSPACE;
  // Formula fields are compiled and evaluated with these.
  FormulaCache cache;
  Evaluator ev;
};

// How an edit of a record ended.
enum class EntryEnd {
  Saved,    // F10 or the save key (or an all-formula record): written with its index entry
  Escaped,  // Esc: nothing written
  Find,     // the find key while adding: FINDREQ is set, the main menu goes on to Find Records
};

// Add New Records from the main menu; returns the place to go to (normally the main menu).
Place add_records(Ui& ui, MainState& st);

// Runs the edit loop on the record in st.dta's buffer (st.cursor, ADDMODE as set by the
// caller). Changing mode draws nothing first: the caller has shown the record (draw_record_page)
// and its prompt line. Esc puts the buffer back as it was.
EntryEnd enter_record(Ui& ui, MainState& st);

// Draws page PAGE of the record in the buffer: title, status rows, constant text, labels and
// values ("Deleted Record" and blank values for a deleted record), and the legend of the mode.
void draw_record_page(Ui& ui, MainState& st);

// A date MM?DD?YY is valid; an invalid one shows "You entered an Invalid Date" and waits for a key.
bool check_date(Ui& ui, const std::string& text);

}  // namespace tc
