// The sort on disk: the record count, the new index and .SRT line, and their replacement in order.
#include "sort/reindex.h"

#include "common/datafile.h"
#include "common/errors.h"
#include "common/indexfile.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// Writes bytes to a new temporary file beside target, named in temp as soon as it exists.
void write_synced(FileSystem& fs, const std::string& target, const std::string& bytes,
                  std::string& temp) {
  auto f = create_temp(fs, target, temp);
  f->append(bytes.data(), bytes.size());
  f->sync();
}

void remove_quietly(FileSystem& fs, const std::string& path) {
  try {
    if (!path.empty() && fs.exists(path)) fs.remove(path);
  } catch (const TcError&) {
    // The failure being reported matters more; a leftover temporary file is harmless.
  }
}

// Before the index is replaced, the line of the old order goes, so that an interruption between
// the two replacements never leaves it beside the new index: no line means never sorted. A line
// asking for a rebuild stays, as the old index it speaks of may still be in place.
void neutralise_sort_state(FileSystem& fs, const std::string& path) {
  if (!fs.exists(path) || read_sort_state(fs, path).LASTSORTFIELD == SORT_REBUILD) return;
  fs.remove(path);
  fs.sync_dir(dir_of(path));
}

}  // namespace

DatabasePaths database_paths(FileSystem& fs, const HANDOVER& h) {
  const DriveTable drives = drives_of(h);
  return {drives.resolve(fs, h.DTAFILE), drives.resolve(fs, h.IDXFILE),
          drives.resolve(fs, h.SRTFILE)};
}

void reindex(FileSystem& fs, HANDOVER& h, const SortChoice& choice, const Progress& progress) {
  const DatabasePaths p = database_paths(fs, h);
  // A sort killed earlier left its files under names no later sort would ever meet again.
  remove_temps(fs, p.index);
  remove_temps(fs, p.sort_state);

  HANDOVER counted;
  DataFile dta(fs, h.FT, p.data);
  dta.open_data_file();
  dta.count_records(counted);
  dta.close_data_file();
  const int64_t reccount = whole_count(counted.RECCOUNT);

  std::string index;
  {
    auto data = fs.open(p.data, OpenMode::Read);
    index = sorted_index(*data, h.FT, reccount, h.DELMARK, choice, progress);
  }
  const SortState state{static_cast<int16_t>(choice.field),
                        static_cast<int16_t>(choice.ascending ? 1 : 0)};

  std::string index_temp, state_temp;
  try {
    write_synced(fs, p.index, index, index_temp);
    write_synced(fs, p.sort_state, format_sort_state(state), state_temp);
    neutralise_sort_state(fs, p.sort_state);
    fs.replace(index_temp, p.index);
  } catch (const TcError&) {
    remove_quietly(fs, index_temp);
    remove_quietly(fs, state_temp);
    throw;
  }
  try {
    fs.replace(state_temp, p.sort_state);
  } catch (const TcError&) {
    // The old line would claim an order the new index does not have; no line means never sorted.
    remove_quietly(fs, p.sort_state);
    remove_quietly(fs, state_temp);
    throw;
  }
  fs.sync_dir(dir_of(p.index));
  if (dir_of(p.sort_state) != dir_of(p.index)) fs.sync_dir(dir_of(p.sort_state));

  h.RECCOUNT = counted.RECCOUNT;
  h.REINDEX = false;
  h.LASTSORTFIELD = state.LASTSORTFIELD;
  h.LASTSORTDIR = state.LASTSORTDIR;
}

}  // namespace tc
