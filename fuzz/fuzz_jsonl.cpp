// Fuzz target: the JSON Lines reader, its line source and the writer, with the promises import and
// export rely on.
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/jsonl_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tc::check(tc::check_jsonl_input(tc::input_bytes(data, size)).empty());
  return 0;
}
