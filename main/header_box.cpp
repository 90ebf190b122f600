// The header format message box.
#include "main/header_box.h"

#include "common/header.h"
#include "ui/allsubs.h"

namespace tc {

// Hides the cursor, prints the five message lines in PROMPTCOLOR on rows 11 to 15 inside a box
// drawn in BOXCOLOR with BOXFRAME, then blocks until one key is pressed.
void header_format_error_box(Ui& ui) {
  const SETTINGS& h = ui.settings;
  BOX(ui, 9, 11, 56, 8, h.BOXCOLOR, h.BOXFRAME);
  cursor_show(ui, false);
  print_at(ui, 11, 13, "This Header File is not in the correct format.  Please", h.PROMPTCOLOR);
  print_at(ui, 12, 16, "use the CONVERT utility on the Supplemental Disk to", h.PROMPTCOLOR);
  print_at(ui, 13, 16, "change previous Tallycrafter Header files to the", h.PROMPTCOLOR);
  print_at(ui, 14, 16, "new format, or recopy the .HDR file from your backup.", h.PROMPTCOLOR);
  // The closing line is whatever MSGSUFFIX holds in the settings, such as "  Press any key".
  print_at(ui, 15, 25, h.MSGSUFFIX, h.PROMPTCOLOR);
  WAITKEY(ui);
}

// The box appears only when read_header returns false; anything read_header throws passes straight
// through, since there is no catch here.
bool read_header_checked(Ui& ui, const std::string& host_path, FIELDTABLE& ft) {
  if (read_header(ui.fs, host_path, ft)) return true;
  header_format_error_box(ui);
  return false;
}

}  // namespace tc
