// The new record's number and the ATTENTION screen at the record-number limit of a SMALL index.
#include "main/attention.h"

#include "main/open.h"
#include "ui/allsubs.h"

namespace tc {

// Draws the notice in a box, with the five lines on rows 10 to 14 and MSGSUFFIX on row 15, then
// blocks in WAITKEY until a key is pressed.
void record_limit_screen(Ui& ui) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 8, 21, 37, 9, h.FRAMECOLOR, true);
  cursor_show(ui, false);
  print_at(ui, 9, 34, "ATTENTION", h.MENUCOLOR);
  static const char* const kLines[] = {
      "Record count has reached 32767", "To add more records you must",
      "change index size to <L>arge",   "and then Sort the database again.",
      "This is done in Maintenance.",
  };
  int row = 10;
  for (const char* line : kLines) print_at(ui, row++, 24, line, h.MENUCOLOR);
  print_at(ui, 15, 30, h.MSGSUFFIX, h.MENUCOLOR);
  WAITKEY(ui);
}

std::optional<NewRecord> new_record_number(Ui& ui, MainState& st) {
  // A step whose guarded call returns false ends the function with nullopt, and the record is
  // chosen only after both files were opened.
  if (!guarded(ui, st, Op::Other, [&] { open_data(ui, st); })) return std::nullopt;
  if (!guarded(ui, st, Op::IndexRead, [&] { open_index(ui, st); })) return std::nullopt;
  NewRecord r;
  if (!guarded(ui, st, Op::Other, [&] { r = choose_new_record(*st.dta, *st.idx, ui.ho); }))
    return std::nullopt;
  // Only RecordLimit::none yields a number; a SMALL index at its limit shows the ATTENTION screen,
  // while a full record count just beeps.
  switch (r.limit) {
    case RecordLimit::none:
      return r;
    case RecordLimit::small_index:
      record_limit_screen(ui);
      return std::nullopt;
    case RecordLimit::record_count:
      error_beep(ui);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tc
