// Fuzz target: the hand-over image reader; whatever it accepts must write back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/handover_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  tc::HANDOVER h;
  std::string why;
  if (!tc::deserialize_handover(image, h, &why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (tc::serialize_handover(h) != image) std::abort();
  return 0;
}
