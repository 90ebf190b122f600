// Fuzz target: formula texts through the compiler and the evaluator in every context.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/formula_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!tc::check_formula_input(std::string_view(reinterpret_cast<const char*>(data), size)).empty())
    std::abort();
  return 0;
}
