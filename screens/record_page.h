// The painted record screen as tc-main shows a record: the constant text, the field labels
// where FROW and FCOL put them, and the values beside them, page by page. The companions show
// a record on the very same page.
#pragma once

#include <algorithm>
#include <array>
#include <string>

#include "common/fieldtable.h"
#include "ui/ui.h"

namespace tc {

constexpr int kRecordShownMax = 60;  // characters of a field the record screen shows
constexpr int kRecordValueGap = 13;  // the value starts this far right of the label

// The screen pages as the record screen walks them: pages without fields do not count.
struct RecordPages {
  std::array<int, SCREENPAGES + 1> count{};   // fields on page p
  std::array<int, SCREENPAGES + 1> offset{};  // fields on the pages before p
  int last = 1;

  int next(int page) const {
    for (int q = page + 1; q <= last; ++q)
      if (count[q] > 0) return q;
    return 0;
  }
  int previous(int page) const {
    for (int q = std::min(page, last + 1) - 1; q >= 1; --q)
      if (count[q] > 0) return q;
    return 0;
  }
  int first() const { return next(0); }
  // The page that shows field g (1 when none does).
  int page_of(int g) const {
    for (int q = 1; q <= last; ++q)
      if (g > offset[q] && g <= offset[q] + count[q]) return q;
    return 1;
  }
};

RecordPages record_pages(const FIELDTABLE& ft);

// Writes text at (row, col), cut at the right edge so that nothing wraps onto the next row.
void put_page_text(Ui& ui, int row, int col, const std::string& text, int attr);

// Page `page`'s constant text (page 1 only) and its field labels.
void draw_page_labels(Ui& ui, int page);

// The value of field g beside its label: its text and a blank, at most kRecordShownMax
// characters.
void draw_field_value(Ui& ui, int g, const std::string& text, int attr);

}  // namespace tc
