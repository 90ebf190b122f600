// The one exception for file and device failures: the suite's error number and the failing
// operation.
#pragma once

#include <stdexcept>
#include <string>

namespace tc {

// Error numbers the error traps choose by.
enum ErrorNumber : int {
  ERR_OVERFLOW = 6,
  ERR_DEVICE_FAULT = 25,
  ERR_FILE_NOT_FOUND = 53,
  ERR_DEVICE_IO = 57,
  ERR_FILE_EXISTS = 58,
  ERR_DISK_FULL = 61,
  ERR_BAD_RECORD_NUMBER = 63,
  ERR_DEVICE_UNAVAILABLE = 68,
  ERR_PERMISSION = 70,
  ERR_DISK_NOT_READY = 71,
  ERR_MEDIA = 72,
  ERR_PATH_ACCESS = 75,
  ERR_PATH_NOT_FOUND = 76,
};

class TcError : public std::runtime_error {
 public:
  TcError(int number, std::string operation, const std::string& detail = {})
      : std::runtime_error("error " + std::to_string(number) + " in " + operation +
                           (detail.empty() ? std::string{} : ": " + detail)),
        number_(number),
        operation_(std::move(operation)) {}
  int number() const { return number_; }
  const std::string& operation() const { return operation_; }

 private:
  int number_;
  std::string operation_;
};

// Maps a host errno to the suite's error number (75 for anything without a closer match).
int error_number_for_errno(int err);

}  // namespace tc
