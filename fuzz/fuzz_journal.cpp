// Fuzz target: the run journal reader. A journal it accepts is exactly the text the writer
// makes of what was read, so nothing in it is ignored or read two ways.
#include <cstdint>
#include <string_view>

#include "common/journal.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  const std::string_view bytes = input_bytes(data, size);
  const JournalRead r = parse_journal(bytes);
  if (r.found != JournalFound::ok) {
    check(r.found == JournalFound::refused && !r.why.empty());
    return 0;
  }
  const Journal& j = r.journal;
  check(j.data.from <= j.data.length && j.data.bytes.size() == j.data.length - j.data.from);
  check(j.index.from <= j.index.length && j.index.bytes.size() == j.index.length - j.index.from);
  check(format_journal(j) == bytes);
  return 0;
}
