// Fuzz target: the delimited-text reader on arbitrary bytes, with every delimiter.
#include <cstdint>

#include "fuzz/csv_check.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tc::check(tc::check_csv_input(tc::input_bytes(data, size)).empty());
  return 0;
}
