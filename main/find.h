// The Find Records menu and Find a Record.
#pragma once

#include <string>

#include "ui/ui.h"

namespace tc {

struct MainState;
enum class Place;

// The find screen's state; it lives in MainState as `find`.
struct FindState {
  std::string LASTCRITERIA;
  bool FINDALL = false;
  float FINDSTART = 1;
};

// The Find Records menu of the main menu; returns the place to go to (normally the main menu).
Place find_menu(Ui& ui, MainState& st);

// Find a Record: the criteria screen, record-number requests, the search and browse.
// Returns MainMenu when the browse asked for it, otherwise the place of the Find Records menu.
Place find_a_record(Ui& ui, MainState& st);

// The field list panel (also used by the quick scan): ten fields from field offset + 1.
void draw_field_list_panel(Ui& ui, int offset);

}  // namespace tc
