// The label format file: writing and reading.
#include "labels/lbl.h"

namespace tc {

std::string format_label_file(const LABELFORMAT&, const LabelSizes&, int16_t) { return {}; }

LoadedFormat parse_label_file(std::string_view, const LABELFORMAT& current) {
  LoadedFormat l;
  l.format = current;
  return l;
}

}  // namespace tc
