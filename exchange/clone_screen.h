// tc-exp's clone screen: the new name, where it goes, what it takes, the run and the hand-over
// of the new database to TC-MAIN.
#pragma once

#include <string>

namespace tc {

// The DOS directory a typed answer names: the data directory when nothing is typed; a path
// without a drive is on the data directory's drive, from its root when it starts with "\", else
// within the data directory. Upper-cased, ending in "\" (or ":" for a drive alone).
std::string clone_dir_of(const std::string& DATAPATH, const std::string& typed);

}  // namespace tc
