// Fuzz target: the quick label file reader and the format language, with the promises the
// printing and the setup screen rely on.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "main/quicklabels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  const std::string_view bytes = input_bytes(data, size);
  // The first byte picks the field count, so the field range is fuzzed too.
  const int nfields = size > 0 ? data[0] % 121 : 0;
  bool bad = false;
  const auto formats = parse_quick_label_file(bytes, nfields, bad);
  check(formats.size() <= static_cast<size_t>(QLSLOTS));

  std::string again;
  for (const auto& f : formats) {
    check(f.size() <= static_cast<size_t>(QLTEXTMAX));
    check(f.find('\n') == std::string::npos);
    again += f + "\r\n";
    QuickLabel ql;
    const int at = parse_quick_label(f, nfields, ql);
    check(at >= -1 && at < static_cast<int>(f.size()));
    if (at >= 0) continue;
    check(ql.QLPORT >= 0 && ql.QLPORT <= 3);
    check(ql.QLMARGIN >= 0 && ql.QLMARGIN <= 99);
    check(ql.QLPORT == 3 || ql.QLDEVICE.empty());
    for (const int c : ql.QLCODES) {
      const bool field = c >= 0 && c <= nfields;
      const bool spaces = c >= QL_SPACES && c < QL_SPACES + 100;
      const bool text = c > QL_LITERAL && c <= QL_LITERAL + QLLITERALS;
      const bool wait = c >= QL_WAIT && c < QL_WAIT + 100;
      const bool line = c >= QL_CR && c <= QL_CR + 8;
      check(field || spaces || text || wait || line);
    }
  }

  // Kept formats written back as a .QLB file read back to the same formats.
  bool bad_again = false;
  check(parse_quick_label_file(again, nfields, bad_again) == formats);
  return 0;
}
