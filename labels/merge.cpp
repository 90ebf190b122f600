// The mail-merge file reader.
#include "labels/lbl.h"

namespace tc {

bool MergeReader::next_record(int, std::vector<std::string>&) { return false; }

}  // namespace tc
