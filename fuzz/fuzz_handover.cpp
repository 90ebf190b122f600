// Fuzz target: the hand-over image reader; whatever it accepts must write back byte for byte.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/handover_io.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  const std::string_view image = input_bytes(data, size);
  HANDOVER h;
  std::string why;
  if (!deserialize_handover(image, h, &why)) {
    check(!why.empty());
    return 0;
  }
  check(serialize_handover(h) == image);
  return 0;
}
