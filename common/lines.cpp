// The line reader of the suite's text files.
#include "common/lines.h"

namespace tc {

bool LineReader::only_blank_lines_left() const {
  for (size_t i = pos_; i < bytes_.size(); ++i) {
    const char c = bytes_[i];
    if (c == '\x1a') return true;
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') return false;
  }
  return true;
}

}  // namespace tc
