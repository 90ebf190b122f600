// Fuzz target: the fixed-width layout reader, the line cutter and the writer, with the promises
// import and export rely on.
#include <cstdint>

#include "fuzz/fixed_check.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tc::check(tc::check_fixed_input(tc::input_bytes(data, size)).empty());
  return 0;
}
