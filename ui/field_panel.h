// The field list panel: the database's fields, ten to a page, in a framed box.
#pragma once

#include "common/fieldtable.h"
#include "ui/ui.h"

namespace tc {

constexpr int FIELDPANELROWS = 10;  // fields on one page of the panel

// Draws the panel (box at row 4, column 3) with fields offset + 1 to offset + 10, and the last 30
// characters of DTAFILE on row 3, centred around column name_centre.
void draw_field_list_panel(Ui& ui, int offset, int name_centre = 41);

// Pages of the field list panel: ten fields each, at least one.
int field_panel_pages(const FIELDTABLE& ft);

}  // namespace tc
