// Sorting a database's index on disk: count, rebuild, and replace the index and .SRT line safely.
#pragma once

#include <string>

#include "common/files.h"
#include "common/handover.h"
#include "sort/rebuild.h"

namespace tc {

struct DatabasePaths {
  std::string data, index, sort_state;  // host paths
};

// The host paths of DTAFILE, IDXFILE and SRTFILE through the drive table of h; TcError when a
// drive is not ready or a directory is missing.
DatabasePaths database_paths(FileSystem& fs, const HANDOVER& h);

// Counts the records of the data file, builds the sorted index (sorted_index) and replaces the
// index and the .SRT line: both are written beside the old files and synced; then the old .SRT
// is removed (unless it asks for a rebuild) before the index is renamed over its old file, and
// the new .SRT is renamed in last, so that at every moment the .SRT on disk is true of the index
// on disk. A failure before that removal leaves both old files as they were; one after it leaves
// no .SRT (never sorted) or the rebuild line. On success RECCOUNT is the count, REINDEX is cleared
// and LASTSORTFIELD, LASTSORTDIR are the choice; on failure (TcError from the file layer with its
// error number, or sorted_index's errors) h is unchanged.
void reindex(FileSystem& fs, HANDOVER& h, const SortChoice& choice, const Progress& progress = {});

}  // namespace tc
