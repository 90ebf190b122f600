// Fuzz target: the report format reader (fuzz/report_check.h).
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/report_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tc::check(tc::check_report_input(tc::input_bytes(data, size)).empty());
  return 0;
}
