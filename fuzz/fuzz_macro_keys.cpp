// Fuzz target: the macro file reader, with the promises the keyboard layer relies on.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "main/macrofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  const std::string_view bytes = input_bytes(data, size);
  const MacroKeys m = parse_macro_keys(bytes);

  check(m.MACROTEXT[0].empty() && m.MACROKEY[0] == 0);
  check(size == 0 || m.MACROKEY[1] != 0);
  bool ended = false;
  std::string again;
  for (int n = 1; n <= MACROSLOTS; ++n) {
    const std::string& text = m.MACROTEXT[n];
    check(text.size() <= static_cast<size_t>(MACROTEXTMAX));
    check(text.find('\n') == std::string::npos);
    if (m.MACROKEY[n] == 0) {
      // The file ended: this slot and every later one are unassigned and empty.
      check(text.empty());
      ended = true;
    } else {
      check(!ended && m.MACROKEY[n] == MACROKEYBASE + n);
      again += text + "\r\n";
    }
  }

  // The slots written back as a macro file read back to the same slots.
  const MacroKeys r = parse_macro_keys(again);
  check(r.MACROTEXT == m.MACROTEXT && r.MACROKEY == m.MACROKEY);
  return 0;
}
