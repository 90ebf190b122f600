// Fuzz target: the run journal reader (fuzz/journal_check.h).
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/journal_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tc::check(tc::check_journal_input(tc::input_bytes(data, size)).empty());
  return 0;
}
