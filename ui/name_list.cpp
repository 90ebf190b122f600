/*
 * Draws the numbered name lists: a box frame round rows 1-24, and each name at a place worked out
 * from its 1-based number, fifteen names to a column with columns 13 apart.
 */
#include "ui/name_list.h"

#include "ui/allsubs.h"

namespace tc {

namespace {
constexpr char kTL = '\xDA', kH = '\xC4', kTR = '\xBF', kV = '\xB3', kBL = '\xC0', kBR = '\xD9';
}  // namespace

// Rows 4-18, then the next column; n = 16 gives (4, 17), n = 90 gives row 4 + 89 % 15 = 18 and
// column 4 + 13 * 5 = 69.
Pos name_list_position(int n) { return {4 + (n - 1) % 15, 4 + 13 * ((n - 1) / 15)}; }

void draw_list_frame(Ui& ui) {
  const int lc = ui.settings.LABELCOLOR;
  CLEARSCREEN(ui);
  cursor_show(ui, false);
  print_at(ui, 1, 1, kTL + std::string(77, kH) + kTR, lc);
  for (int r = 2; r <= 23; ++r) {
    print_at(ui, r, 1, std::string(1, kV), lc);
    print_at(ui, r, 79, std::string(1, kV), lc);
  }
  print_at(ui, 24, 1, kBL + std::string(77, kH) + kBR, lc);
}

void draw_numbered_names(Ui& ui, const std::vector<std::string>& names) {
  const SETTINGS& h = ui.settings;
  // EXITBG's low four bits become the foreground and EXITFG's low three bits the background.
  const int inverse = (h.EXITBG & 0x0F) | (h.EXITFG & 0x07) << 4;
  for (int n = 1; n <= static_cast<int>(names.size()); ++n) {
    const Pos p = name_list_position(n);
    const std::string number = (n < 10 ? " " : "") + std::to_string(n);
    print_at(ui, p.row, p.col, number, inverse);
    print_at(ui, p.row, p.col + 2, " " + names[static_cast<size_t>(n - 1)], h.VALUECOLOR);
  }
}

}  // namespace tc
