// Row read-back of the screen.
#include "ui/screen.h"

#include "ui/cp437.h"

namespace tc {

std::string Screen::row_text(int row) const {
  std::string s;
  s.reserve(kCols);
  for (int c = 1; c <= kCols; ++c) s.push_back(static_cast<char>(at({row, c}).ch));
  return s;
}

std::string Screen::row_utf8(int row) const { return cp437_to_utf8(row_text(row)); }

}  // namespace tc
