// Fuzz target: formula texts through the compiler and the evaluator in every context.
#include <cstdint>

#include "fuzz/formula_check.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tc::check(tc::check_formula_input(tc::input_bytes(data, size)).empty());
  return 0;
}
