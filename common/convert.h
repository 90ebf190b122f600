// Changing the record layout of a database without a moment where it could be lost: the converted
// records go to a new file beside the data file, the new header beside the header, and the two
// are renamed into place; an interrupted change is finished or undone when the database is next
// opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/fieldtable.h"
#include "common/files.h"

namespace tc {

constexpr const char* OP_CONVERT = "convert records";

// The files of a change waiting beside their targets (not 8.3 names, so no listing shows them);
// each is written under a temporary name (create_temp) and takes this one only when complete.
std::string converted_data_path(const std::string& dta_path);    // the converted records
std::string converted_header_path(const std::string& hdr_path);  // the complete new header

// Bytes the converted data file needs: (reccount + 1) records of the new length.
uint64_t conversion_bytes(const FIELDTABLE& new_ft, int64_t reccount);

// Rewrites records 1..reccount of the data file at dta_path from the layout `old_lens` (FLEN of
// fields 1..n in field-number order, the record being their sum + 1) to new_ft, field by field
// (left-justified: a longer field padded with blanks, a shorter one cut on the right; fields
// beyond the old ones are blank), each record keeping its status byte, then writes new_ft's
// header at hdr_path, and only then puts both in place:
//   1. the converted records and an end marker to converted_data_path (written whole and
//      renamed), synced, the directory synced;
//   2. the header to converted_header_path (itself written whole and renamed), synced;
//   3. the converted data renamed over dta_path, the directory synced, and the sort state file
//      at srt_path (when given) set to ask for a rebuild;
//   4. the header renamed over hdr_path, the directory synced.
// The sort state is left alone until step 3, so that an undone change leaves it as it was.
// Records are read and written in blocks of about 1 MiB. progress(r) is called before record r
// is converted, r counting up. TcError (the file layer's number, operation OP_CONVERT) on
// failure, after removing the temporary files it left; the database is then as it was unless
// the failure came after step 3, in which case recover_definition_change finishes the change.
// A new header still waiting from an interrupted change refuses the conversion (ERR_FILE_EXISTS)
// and touches nothing: it may be the only header that matches the data.
void convert_database(FileSystem& fs, const std::string& dta_path, const std::string& hdr_path,
                      const std::vector<int16_t>& old_lens, const FIELDTABLE& new_ft,
                      int64_t reccount, const std::function<void(int64_t)>& progress = {},
                      const std::string& srt_path = {});

// What an interrupted change left behind, and so what recover_definition_change will do with it.
enum class UnfinishedChange {
  None,    // nothing: the header and the data belong together
  Finish,  // the converted data is in place, the new header still waits beside the old one
  Undo,    // converted data (with or without its new header) waits beside the old data
};

// Looks for an interrupted change of the database whose data and header files are dta_path and
// hdr_path. Anything but None means the files are not to be read as they are: only a program
// that may change the database settles it (recover_definition_change), every other refuses it.
// TcError from the file layer.
UnfinishedChange unfinished_change(FileSystem& fs, const std::string& dta_path,
                                   const std::string& hdr_path);

// Finishes or undoes a change that was interrupted: a complete new header with the converted data
// already in place is renamed over the header, after the sort state file at srt_path (when given)
// has been set to ask for a rebuild; a new header whose data was never put in place is removed
// with that data (the header first, so that a second interruption cannot turn an undo into a
// finish), and the sort state is left as it is, the old index still fitting the old data;
// converted data without a new header is removed; the temporary files of a change killed while
// writing them are removed. Nothing else when no change was interrupted. Call it before the
// header or the data is read. TcError from the file layer.
void recover_definition_change(FileSystem& fs, const std::string& dta_path,
                               const std::string& hdr_path, const std::string& srt_path = {});

}  // namespace tc
