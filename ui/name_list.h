// The numbered lists of names (databases, label formats): a frame round the screen and up to 90
// names in six columns of 15.
#pragma once

#include <string>
#include <vector>

#include "ui/screen.h"
#include "ui/ui.h"

namespace tc {

// Where entry n (1-based) stands: its number; the name starts three columns further on.
Pos name_list_position(int n);
// Clears the screen, hides the cursor and draws the frame of rows 1-24 in LABELCOLOR.
void draw_list_frame(Ui& ui);
// The entries: the number right-aligned in two positions in EXITBG on EXITFG, then a blank and
// the name in VALUECOLOR.
void draw_numbered_names(Ui& ui, const std::vector<std::string>& names);

}  // namespace tc
