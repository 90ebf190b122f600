// The field line editor: GETCHAR1 (TC-MAIN, TC-LBL), its TC-DEF variant and the field redraw.
#pragma once

#include <string>
#include <string_view>

#include "ui/ui.h"

namespace tc {

// Edits ui.ed on the screen until an ending key; that key is left in ui.K (possibly replaced:
// Tab -> Down, find keys -> Esc, automatic advance -> Enter). EDTEXT is cut to EDLEN on return.
void GETCHAR1(Ui& ui);
// The definition program's editor: no context keys, End and Home only move, PgUp/PgDn end.
void GETCHAR1_DEF(Ui& ui);
// Places the next edit at row, col: up to max characters in a window of width columns (0: max),
// scrolled to the start. The rest of the request is left as it is.
void place_edit(Ui& ui, int row, int col, int max, int width = 0);
// Offers text (cut to EDMAX) for editing with the cursor at pos, and shows it.
void offer_text(Ui& ui, std::string_view text, int pos = 0);
// Shows the EDWIDTH characters of EDTEXT from EDSCROLL at EDROW, EDCOL in ANSWERCOLOR.
void edit_redraw(Ui& ui);
// The numeric value of an entered text: leading sign, digits and one point; anything else 0.
double edit_value(const std::string& text);

}  // namespace tc
