// The label sizes screen and the test pattern.
#include "labels/lbl.h"

namespace tc {

SizesEnd set_label_sizes(Ui&, LblState&) { return SizesEnd::Done; }
void print_test_pattern(Ui&, LblState&) {}

}  // namespace tc
