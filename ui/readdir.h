// READDIR and the system services under it: directory search, current directory, free space.
#pragma once

#include <array>
#include <string>

#include "common/dospath.h"
#include "common/settings.h"
#include "ui/ui.h"

namespace tc {

constexpr int MAXNAMES = 90;

// Result codes of DIRSEARCH and GETCURDIR: 0 success, 1-255 a device error, 256 + n refused.
constexpr int DOS_NOT_READY = 2;
constexpr int DOS_DATA_ERROR = 4;
constexpr int DOS_GENERAL_FAILURE = 12;
constexpr int DOS_REFUSED = 256;
constexpr int DOS_INVALID_FUNCTION = DOS_REFUSED + 1;
constexpr int DOS_FILE_NOT_FOUND = DOS_REFUSED + 2;
constexpr int DOS_PATH_NOT_FOUND = DOS_REFUSED + 3;
constexpr int DOS_ACCESS_DENIED = DOS_REFUSED + 5;
constexpr int DOS_INVALID_DRIVE = DOS_REFUSED + 15;
constexpr int DOS_NO_MORE_FILES = DOS_REFUSED + 18;

// File attribute bits of a search.
constexpr int ATTR_DIRECTORY = 0x10;
constexpr int ATTR_ARCHIVE = 0x20;

// The drive table the programs work with: the settings' DRIVES and CURDRIVE.
DriveTable drives_of(const SETTINGS& h);
// The host path of a DOS path on that drive table (TcError when its drive or directory is missing).
std::string host_path(Ui& ui, const std::string& dos_path);

// The result code for a failure with one of the suite's error numbers.
int dos_result(int error_number);
// True for a host name DOS could have given: 1-8 characters, optionally a point and 1-3 more, of
// letters, digits and !#$%&'()-@^_`{}~ only.
bool is_dos_name(const std::string& name);
// Matches a name against a pattern with * and ? the way DOS does (name and extension apart,
// "*" ends its part, case ignored): "*.HDR" matches "mydb.hdr", "*" only names without a point.
bool dos_match(const std::string& pattern, const std::string& name);

// Lists the ordinary files matching a DOS pattern into names(1..count), at most MAXNAMES,
// upper-cased, each cut before the first occurrence of extension. A missing directory, a drive
// that is not ready or no match give count 0; names(0) and names past count are not touched.
void READDIR(Ui& ui, const std::string& pattern, std::array<std::string, MAXNAMES + 1>& names,
             int& count, const std::string& extension);

// One step of a directory search: mode 1 starts one for the pattern, mode 2 continues it. On
// success the name (upper case, zero-terminated) fills the first 13 characters of `name`, the low
// byte of `attribute` gets the entry's attribute and the result is 0; otherwise the result is a
// code as above (DOS_FILE_NOT_FOUND, DOS_PATH_NOT_FOUND, DOS_NO_MORE_FILES, DOS_NOT_READY...).
// Directories are found only when `attribute` asks for ATTR_DIRECTORY; non-8.3 names never.
void DIRSEARCH(Ui& ui, const std::string& pattern, int& attribute, std::string& name, int mode,
               int& result);

// The current directory of a drive (0 = default, 1 = A, ...) into the 65-character path buffer,
// without drive and leading backslash, zero-terminated (a drive's root, its current directory,
// gives an empty text); then drive becomes the default drive. An unmapped drive gives
// DOS_INVALID_DRIVE and leaves the buffer alone.
void GETCURDIR(Ui& ui, int& drive, std::string& path, int& result);

// Free bytes on a drive (0 = default, 1 = A, ...); 0 when it is unmapped or cannot be asked.
double DISKFREE(Ui& ui, int drive);

}  // namespace tc
