// Placeholder until the find screens land.
#include "main/find.h"

#include "main/ctc.h"

namespace tc {

Place find_menu(Ui& ui, MainState&) {
  ui.ho.FINDREQ = false;
  return Place::MainMenu;
}
Place find_a_record(Ui&, MainState&) { return Place::MainMenu; }
void draw_field_list_panel(Ui&, int) {}

}  // namespace tc
