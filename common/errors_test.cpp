// Tests of the host errno to error number table and of TcError.
#include "common/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tc {
namespace {

TEST(ErrorNumberForErrno, MapsEachHostErrorToTheSuitesNumber) {
  // The expected pairs are written out again rather than read from the table, so a changed row in
  // errors.cpp fails here until this list agrees.
  const struct {
    int err;
    int number;
  } cases[] = {
      {ENOENT, ERR_FILE_NOT_FOUND}, {ENOSPC, ERR_DISK_FULL},       {EDQUOT, ERR_DISK_FULL},
      {EIO, ERR_DEVICE_IO},         {EACCES, ERR_PERMISSION},      {EPERM, ERR_PERMISSION},
      {EROFS, ERR_PERMISSION},      {ENOTDIR, ERR_PATH_NOT_FOUND}, {EEXIST, ERR_FILE_EXISTS},
      {ENXIO, ERR_DISK_NOT_READY},  {ENODEV, ERR_DISK_NOT_READY},  {ENOMEDIUM, ERR_DISK_NOT_READY},
      {EISDIR, ERR_PATH_ACCESS},    {EBUSY, ERR_PATH_ACCESS},      {EPIPE, ERR_DEVICE_FAULT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_number_for_errno(c.err), c.number) << "errno " << c.err;
}

TEST(ErrorNumberForErrno, AnythingElseIsAPathOrFileAccessError) {
  // 0 and 9999 show that a value with no row, even success or an unknown code, lands on 75 like
  // ELOOP or EINVAL.
  for (int err : {ELOOP, ENAMETOOLONG, EBADF, EINVAL, 0, 9999})
    EXPECT_EQ(error_number_for_errno(err), ERR_PATH_ACCESS) << "errno " << err;
}

TEST(TcError, CarriesNumberOperationAndDetail) {
  // what() reads "error", the number, "in" and the operation, then ": " and the detail only when a
  // detail is given.
  const TcError e(ERR_DISK_FULL, "record write", "/data/MYDB.DTA");
  EXPECT_EQ(e.number(), 61);
  EXPECT_EQ(e.operation(), "record write");
  EXPECT_STREQ(e.what(), "error 61 in record write: /data/MYDB.DTA");
  EXPECT_STREQ(TcError(ERR_DEVICE_FAULT, "print").what(), "error 25 in print");
}

}  // namespace
}  // namespace tc
