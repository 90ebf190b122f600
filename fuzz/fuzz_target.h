// What every fuzz target shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tc {

// A broken promise ends the run where the fuzzer sees it and keeps the input.
inline void check(bool ok) {
  if (!ok) std::abort();
}

// The fuzzer's input as the bytes of a file.
inline std::string_view input_bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tc
