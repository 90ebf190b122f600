/*
 * Splits the field table into screen pages and draws a page's labels and values at their FROW/FCOL
 * positions. Fields are numbered from 1 straight across pages, so offset and count give each
 * page's range.
 */
#include "screens/record_page.h"

#include <algorithm>

#include "common/handover.h"
#include "ui/allsubs.h"

namespace tc {

RecordPages record_pages(const FIELDTABLE& ft) {
  RecordPages p;
  p.last = std::clamp<int>(ft.NPAGES, 1, SCREENPAGES);
  const int nfields = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  int before = 0;
  for (int q = 1; q <= SCREENPAGES; ++q) {
    p.offset[q] = before;
    // Counts are cut so the pages never hold more than NFIELDS in total. With NFIELDS 10 and
    // PAGEFIELDS 6 and 6, page 2 gets 4; pages past `last` get 0.
    p.count[q] = q <= p.last ? std::clamp<int>(ft.PAGEFIELDS[q], 0, nfields - before) : 0;
    before += p.count[q];
  }
  return p;
}

void put_page_text(Ui& ui, int row, int col, const std::string& text, int attr) {
  // Text that starts off the screen is dropped.
  if (text.empty() || row < 1 || row > Screen::kRows || col < 1 || col > Screen::kCols) return;
  print_at(ui, row, col, text.substr(0, static_cast<size_t>(Screen::kCols - col + 1)), attr);
}

void draw_page_labels(Ui& ui, int page) {
  const HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  if (page == 1)
    for (int k = 0; k < SCREENTEXTLINES; ++k)
      put_page_text(ui, k + 3, 1, ft.SCREENTEXT[k], h.LABELCOLOR);
  const RecordPages pg = record_pages(ft);
  for (int g = pg.offset[page] + 1; g <= pg.offset[page] + pg.count[page]; ++g) {
    std::string label = RTRIM(ft.FNAME[g]).substr(0, 12);
    // A 12-character label, padded with LINECHAR, plus a blank fills the 13 columns of
    // kRecordValueGap.
    label.resize(12, static_cast<char>(h.LINECHAR));
    put_page_text(ui, ft.FROW[g], ft.FCOL[g], label + " ", h.FIELDLABELCOLOR);
  }
}

void draw_field_value(Ui& ui, int g, const std::string& text, int attr) {
  const FIELDTABLE& ft = ui.ho.FT;
  std::string shown = text + " ";
  // The trailing blank counts toward the 60-character limit.
  if (shown.size() > static_cast<size_t>(kRecordShownMax)) shown.resize(kRecordShownMax);
  put_page_text(ui, ft.FROW[g], ft.FCOL[g] + kRecordValueGap, shown, attr);
}

}  // namespace tc
