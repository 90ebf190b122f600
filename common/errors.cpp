// Host errno values to the suite's error numbers.
#include "common/errors.h"

#include <cerrno>

namespace tc {

namespace {
// A host errno and the suite's error number it becomes.
struct ErrnoMap {
  int err;
  int number;
};
// Several errnos share one number, such as ENOSPC and EDQUOT both giving 61; the search returns
// the first row that matches, so row order decides between duplicate errnos.
constexpr ErrnoMap kErrnoMap[] = {
    {ENOENT, ERR_FILE_NOT_FOUND}, {ENOSPC, ERR_DISK_FULL},       {EDQUOT, ERR_DISK_FULL},
    {EIO, ERR_DEVICE_IO},         {EACCES, ERR_PERMISSION},      {EPERM, ERR_PERMISSION},
    {EROFS, ERR_PERMISSION},      {ENOTDIR, ERR_PATH_NOT_FOUND}, {EEXIST, ERR_FILE_EXISTS},
    {ENXIO, ERR_DISK_NOT_READY},  {ENODEV, ERR_DISK_NOT_READY},  {ENOMEDIUM, ERR_DISK_NOT_READY},
    {EISDIR, ERR_PATH_ACCESS},    {EBUSY, ERR_PATH_ACCESS},      {EPIPE, ERR_DEVICE_FAULT},
};
}  // namespace

int error_number_for_errno(int err) {
  for (const auto& m : kErrnoMap)
    if (m.err == err) return m.number;
  // Any errno without a row, 0 included, gets 75.
  return ERR_PATH_ACCESS;
}

}  // namespace tc
