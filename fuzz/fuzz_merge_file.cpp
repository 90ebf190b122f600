// Fuzz target: the mail-merge file reader, with the promises the print run relies on.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "labels/lbl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  const std::string_view bytes = input_bytes(data, size);
  // The first byte picks the field count (0 included); the whole input is the file.
  const int nfields = size > 0 ? data[0] % 121 : 1;
  MergeReader reader(bytes);
  std::vector<std::string> items;
  size_t records = 0;
  while (reader.next_record(nfields, items)) {
    ++records;
    check(items.size() == static_cast<size_t>(nfields));
    // Every item takes at least one byte of the file, so the reader always comes to an end.
    check(records * static_cast<size_t>(nfields) <= size);
    for (const std::string& item : items) check(bytes.find(item) != std::string_view::npos);
  }
  check(nfields > 0 || records == 0);
  // Once at the end, it stays there.
  check(!reader.next_record(nfields, items));
  return 0;
}
