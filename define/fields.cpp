// Placeholder: the field definition editor.
#include "define/def.h"

namespace tc {

void build_format_text(DefState&, const FIELDTABLE&, int) {}
void show_list_page(Ui&, DefState&, int) {}
bool leave_menu(Ui&, DefState&) { return true; }
void restore_entry_lengths(Ui&, DefState&) {}

}  // namespace tc
