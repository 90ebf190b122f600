// The date check of record entry's date fields.
#include "common/datetime.h"

#include <cstddef>

namespace tc {

bool valid_date_text(std::string_view text) {
  // Reads up to two characters from `from`: blanks are skipped and any other non-digit ends the
  // part, so " 7" gives 7 and "x5" gives 0.
  auto part = [&](size_t from) {
    int v = 0;
    for (size_t i = from; i < from + 2 && i < text.size(); ++i) {
      const char c = text[i];
      if (c == ' ') continue;
      if (c < '0' || c > '9') break;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  const int mm = part(0), dd = part(3), yy = part(6);
  const bool short_month = mm == 4 || mm == 6 || mm == 9 || mm == 11;
  // A year divisible by 4 allows Feb 29: 02/29/96 passes, 02/29/97 fails.
  return !(mm < 1 || mm > 12 || yy == 0 || dd < 1 || dd > 31 || (dd == 31 && short_month) ||
           (mm == 2 && dd > 29) || (mm == 2 && dd > 28 && yy % 4 != 0));
}

}  // namespace tc
