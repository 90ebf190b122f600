// Placeholder until record entry lands.
#include "main/entry.h"

#include "main/attention.h"
#include "main/ctc.h"

namespace tc {

Place add_records(Ui& ui, MainState& st) {
  new_record_number(ui, st);
  return Place::MainMenu;
}
EntryEnd enter_record(Ui&, MainState&) { return EntryEnd::Escaped; }
void draw_record_page(Ui&, MainState&) {}
void compute_formula_fields(Ui&, MainState&) {}
bool check_date(Ui&, const std::string&) { return true; }

}  // namespace tc
