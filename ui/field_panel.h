// The field list panel: the database's fields, ten to a page, in a framed box.
#pragma once

#include <string>

#include "common/fieldtable.h"
#include "ui/ui.h"

namespace tc {

constexpr int FIELDPANELROWS = 10;  // fields on one page of the panel

// Draws the panel (box at row 4, column 3) with fields offset + 1 to offset + 10 of ft, and the
// last 30 characters of the data file's name on row 3, centred around column name_centre.
void draw_field_list_panel(Ui& ui, const FIELDTABLE& ft, const std::string& data_file, int offset,
                           int name_centre = 41);

// Pages of the field list panel: ten fields each, at least one.
int field_panel_pages(const FIELDTABLE& ft);

}  // namespace tc
