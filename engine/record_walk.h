// The records a filter selects, in index order: the index read in pieces, each entry judged on
// its key, the records it lets through fetched a window at a time and judged in full. The one
// walk that exports and reports share.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/indexfile.h"
#include "common/record_window.h"
#include "engine/record_filter.h"

namespace tc {

enum class WalkEnd {
  Done,
  Stopped,  // go_on said so
  Refused,  // the criteria could not be judged on a record: filter.message() says why
};

// Walks the first count index entries, or, with one above 0, that record alone (nothing when it
// is past count). take gets each selected record and its number; go_on is asked after each entry
// (once for the one record) and stops the walk when it says false. An entry the index lacks, or
// one pointing past count, stands for no record. The filter is selected already; all tells that
// it selects every live record, so that its first evaluation is not needed.
WalkEnd walk_selected(IndexFile& idx, RecordWindow& window, RecordFilter& filter, bool all,
                      int64_t count, int64_t one,
                      const std::function<void(std::string_view, int64_t)>& take,
                      const std::function<bool()>& go_on);

}  // namespace tc
