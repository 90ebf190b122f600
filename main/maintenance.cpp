// The Maintenance menu: its screen, its keys and the actions they run.
#include "main/maintenance.h"

#include <array>
#include <string_view>

#include "main/macrosetup.h"
#include "main/printformat.h"
#include "main/quicklabels.h"
#include "main/recalc.h"
#include "main/session.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

namespace {

// Column of every menu line, three columns inside the left frame of the box drawn at column 20;
// the test screen shows "1 - Change database specs" starting there.
constexpr int kLineCol = 23;

// What the menu does once an action has run.
enum class After { Redraw, MainMenu };

using Action = After (*)(Ui&, MainState&);

// Sets SUBFUNC to SUBF_CHANGE before the hand-over so that TC-DEF receives the change code. The
// test presets SUBFUNC to 99 and finds it set to SUBF_CHANGE afterwards.
After change_definition(Ui& ui, MainState& st) {
  ui.ho.SUBFUNC = ui.ho.SUBF_CHANGE;
  transfer(ui, st, "Change Specs ", "TC-DEF");
  // Back here only when the user gave up on a missing TC-DEF.
  return After::MainMenu;
}

After quick_labels(Ui& ui, MainState& st) {
  quick_label_setup(ui, st);
  return After::Redraw;
}

After macro_keys(Ui& ui, MainState& st) {
  macro_key_setup(ui, st);
  return After::Redraw;
}

After recalculate(Ui& ui, MainState& st) {
  recalculate_database(ui, st);
  return After::Redraw;
}

After print_format(Ui& ui, MainState& st) {
  print_database_format(ui, st);
  return After::Redraw;
}

// One menu entry: any character of keys picks it, and its lines print downward from first_row.
// Entries given fewer than four lines leave the rest of the array null.
struct Row {
  std::string_view keys;
  int first_row;
  std::array<const char*, 4> lines;
  Action action;  // null: not available yet, the key only beeps
  bool changes;   // writes to the database: not while another session has it open
};

// Row 1 takes screen rows 8 to 11, and the others take one row each at 13, 15, 17 and 19, leaving
// a blank row between entries. Print is the only entry with changes false, so it runs even while
// another session holds the database.
constexpr std::array<Row, 5> kRows = {{
    {"1Cc",
     8,
     {"1 - Change database specs", "      (Name, type, length,", "       formulas, decimals,",
      "       or paint screen)"},
     change_definition,
     true},
    {"2qQ", 13, {"2 - Quick label setup"}, quick_labels, true},
    {"3Mm", 15, {"3 - Macro key setup"}, macro_keys, true},
    {"4Rr", 17, {"4 - Recalculate entire database"}, recalculate, true},
    {"5Pp", 19, {"5 - Print database format"}, print_format, false},
}};

// Codes outside 1..254 are refused before the narrowing cast, so a larger key code cannot turn
// into a character that appears in some row's keys.
const Row* row_for_key(int k) {
  if (k <= 0 || k > 254) return nullptr;
  const char c = static_cast<char>(k);
  for (const Row& r : kRows)
    if (r.keys.find(c) != std::string_view::npos) return &r;
  return nullptr;
}

}  // namespace

// Draws the title box, then the framed box with each row's lines, then the exit box. It ends with
// "Selection " at row 24, column 35, leaving the cursor at column 45.
void draw_maintenance_menu(Ui& ui) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 2, 27, 24, 3, h.CLOCKCOLOR, true);
  print_at(ui, 3, 32, "Maintenance Menu", h.CLOCKCOLOR);
  BOX(ui, 6, 20, 38, 17, h.BOXCOLOR, true);
  for (const Row& r : kRows) {
    int row = r.first_row;
    // Null lines are the unused slots of an entry with fewer than four lines; row stays where it
    // is for them.
    for (const char* line : r.lines)
      if (line != nullptr) print_at(ui, row++, kLineCol, line, h.PROMPTCOLOR);
  }
  // Drawn after the framed box, so its corner at row 22, column 55 covers the bottom right of that
  // box's frame.
  BOX(ui, 22, 55, 20, 3, h.FRAMECOLOR, true);
  print_at(ui, 23, 57, "<Esc> to Main Menu", h.FRAMECOLOR);
  print_at(ui, 24, 35, "Selection ", h.VALUECOLOR);
  cursor_show(ui, true);
}

// The outer loop redraws the menu and the inner one reads keys. A wrong key beeps and waits again
// without a redraw. After a refused change or a finished action, break leaves the inner loop to
// redraw. Esc or an action returning MainMenu leaves the function.
void maintenance_menu(Ui& ui, MainState& st) {
  for (;;) {
    draw_maintenance_menu(ui);
    for (;;) {
      const int k = WAITKEY(ui);
      if (k == key::ESC) return;
      const Row* r = row_for_key(k);
      if (r == nullptr || r->action == nullptr) {
        error_beep(ui);
        continue;
      }
      // Actions that write to the database run only when may_change allows it; otherwise the menu
      // is drawn again with nothing run.
      if (r->changes && !may_change(ui, st)) break;
      if (r->action(ui, st) == After::MainMenu) return;
      break;
    }
  }
}

}  // namespace tc
