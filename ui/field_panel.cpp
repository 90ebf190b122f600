// The field list panel of the find screens of TC-MAIN and TC-LBL.
#include "ui/field_panel.h"

#include <string>

#include "ui/allsubs.h"

namespace tc {

namespace {

// The box covers rows 4 to 17; row 5 holds the column headings, row 6 the separator, rows 7 to 16
// the ten field rows, and the bottom edge, row 17, the paging hint.
constexpr int kPanelTop = 4, kPanelLeft = 3, kPanelWidth = 23, kPanelHeight = 14;
constexpr int kFirstPanelRow = 7;
constexpr int kNumberCol = 5, kNameCol = 9, kLenCol = 21;
constexpr int kNameWidth = 12;
constexpr int kLenWidth = 6;  // a length and its blanks stop short of the frame
constexpr size_t kNameShown = 30;
constexpr char kSepLeft = '\xC7', kSepLine = '\xC4', kSepRight = '\xB6';

}  // namespace

// Rounds up to whole pages of ten: 0 fields give 1 page, 10 give 1, 11 give 2.
int field_panel_pages(const FIELDTABLE& ft) {
  return ft.NFIELDS < 1 ? 1 : (ft.NFIELDS - 1) / FIELDPANELROWS + 1;
}

void draw_field_list_panel(Ui& ui, const FIELDTABLE& ft, const std::string& data_file, int offset,
                           int name_centre) {
  const SETTINGS& h = ui.settings;
  BOX(ui, kPanelTop, kPanelLeft, kPanelWidth, kPanelHeight, h.FRAMECOLOR, true);
  std::string name = data_file;
  // Keeps the tail of a long name, so a 40-character path loses its first 10 characters.
  if (name.size() > kNameShown) name = name.substr(name.size() - kNameShown);
  // The name starts half its length left of name_centre: "C:PEOPLE.DTA" (12) around 41 starts at
  // column 35.
  if (!name.empty())
    print_at(ui, 3, name_centre - static_cast<int>(name.size()) / 2, name, h.VALUECOLOR);
  print_at(ui, kPanelTop + 1, 6, "#  field name  len", h.FRAMECOLOR);
  // The line reaches both sides of the frame.
  print_at(ui, kPanelTop + 2, kPanelLeft,
           std::string(1, kSepLeft) + std::string(kPanelWidth, kSepLine) + kSepRight, h.FRAMECOLOR);
  print_at(ui, kPanelTop + kPanelHeight - 1, 8, " PgUp and PgDn ", h.FRAMECOLOR);
  for (int i = 0; i < FIELDPANELROWS; ++i) {
    const int row = kFirstPanelRow + i;
    const int f = offset + i + 1;
    // Slots before field 1, past the last field or outside the table get 21 blanks from the number
    // column instead of a field.
    if (f < 1 || f > ft.NFIELDS || f >= FIELDSLOTS) {
      print_at(ui, row, kNumberCol, std::string(21, ' '), h.FRAMECOLOR);
      continue;
    }
    std::string fname = ft.FNAME[static_cast<size_t>(f)];
    fname.resize(kNameWidth, ' ');
    // The length with a leading blank and trailing padding, fitted to exactly six cells: 12 gives
    // " 12   ".
    std::string len = " " + std::to_string(ft.FLEN[static_cast<size_t>(f)]) + "  ";
    len.resize(kLenWidth, ' ');
    print_at(ui, row, kNumberCol, " " + std::to_string(f) + " ", h.MENUCOLOR);
    print_at(ui, row, kNameCol, fname, h.MENUCOLOR);
    print_at(ui, row, kLenCol, len, h.MENUCOLOR);
  }
}

}  // namespace tc
