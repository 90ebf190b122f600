// DOS-style paths (C:\DATA\MYDB.HDR) on the host: drive letters, case-insensitive components.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/files.h"

namespace tc {

class DriveTable {
 public:
  DriveTable() = default;
  // From HANDOVER.DRIVES ("C=/host/dir" entries) and the current drive letter.
  DriveTable(const std::vector<std::string>& entries, char current);

  void map(char letter, const std::string& host_dir);
  bool mapped(char letter) const;
  char current() const { return current_; }
  const std::string& host_root(char letter) const;

  // The host path of a DOS path. Existing components match without regard to case; the last
  // component may be missing and keeps the case it was given (upper case by the callers).
  // Symbolic links on the way, the last component's included, may lead anywhere on the drive
  // but never out of its directory. Throws TcError: ERR_DISK_NOT_READY for an unmapped drive,
  // ERR_PATH_NOT_FOUND for a missing directory on the way or a link that leads out.
  std::string resolve(FileSystem& fs, const std::string& dos_path) const;
  // The host directory a DOS path names: every component must exist and the last be a directory
  // (ERR_PATH_NOT_FOUND otherwise). "C:" and "C:\" give the drive's root.
  std::string resolve_dir(FileSystem& fs, const std::string& dos_path) const;

  // The drive letter a DOS path names (upper case), or the current drive when it names none.
  char drive_of(const std::string& dos_path) const;

 private:
  std::map<char, std::string> roots_;
  char current_ = 'C';
};

// Splits a DOS path after its last separator (backslash, slash or the drive's colon):
// "C:\DATA\*.HDR" gives "C:\DATA\" and "*.HDR".
void split_dos_path(const std::string& dos_path, std::string& dir, std::string& name);

}  // namespace tc
