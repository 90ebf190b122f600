// The field line editor: one call that takes a field and gives back its text, value and ending key.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace tc {

// What the record screen lends the editor: paging, the replicate source and the record number.
struct EditorHooks {
  int current_page = 1;
  int page_count = 1;
  std::function<void(int page)> show_page;           // draws another page of the record screen
  std::function<std::string(int field)> last_value;  // LASTVALUES of a field, for replicate
  std::function<std::string()> record_number_text;   // the current record number as text
};

// Which key set the editor knows: the record, find and list screens' (context keys; End and Home
// at the ends of the text end the edit) or the definition program's (End and Home only move,
// PgUp/PgDn end, KEY_ERASE2 erases to the end).
enum class LineMode { Main, Definition };

// One field to edit: where it stands, what it holds and what the screen around it lends.
struct LineField {
  int row = 1, col = 1;
  int max = 1;    // characters the field holds
  int width = 0;  // columns shown, scrolling past the rest (0: max); a "+" marks the hidden part
  std::string allowed;
  std::string text;     // offered text, cut to max
  int pos = 0;          // cursor position in the offered text
  bool offered = true;  // false: the field starts empty and the find request is dropped
  bool numeric = false;
  std::optional<int> mark_color;  // colour of the "+" (VALUECOLOR when not given)
  LineMode mode = LineMode::Main;
  // Context switches of the record and find screens (LineMode::Main only).
  int field_no = 0;              // the record field, for the replicate key
  bool show_column = false;      // the cursor's column at row 2, column 75
  bool label_key = false;        // the quick-label and macro set-up keys end the edit
  bool find_key = false;         // the find keys end it as Esc with EditResult::find set
  bool paging = false;           // PgUp/PgDn turn the hooks' pages inside the edit
  bool arrow_paging = false;     // with paging, Up and Down page as PgUp and PgDn do
  bool field_key = false;        // KEY_FIELD ends the edit
  bool auto_advance = false;     // a full field ends the edit as Enter
  std::vector<int> end_keys;     // further keys that end the edit
  std::string lead_keys;         // characters that end it when typed into an empty field
  EditorHooks* hooks = nullptr;  // paging, replicate source and record number; none when null
};

// What the edit gave: the text cut to its length, its number (numeric fields), the ending key
// (possibly replaced: Tab -> Down, find keys -> Esc, automatic advance -> Enter) and whether a
// find key ended it (the record screen then goes on to Find Records).
struct EditResult {
  std::string text;
  double value = 0;
  int key = 0;
  bool find = false;
};

// Shows the field, edits it on the screen until an ending key and returns the outcome.
EditResult edit_line(Ui& ui, const LineField& field);
// The numeric value of an entered text: leading sign, digits and one point; anything else 0.
double edit_value(const std::string& text);

}  // namespace tc
