// Fuzz target: the header file reader, and the writer on every table the reader accepts.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fieldtable.h"
#include "common/header.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  const std::string_view bytes = input_bytes(data, size);
  FIELDTABLE ft;
  if (!parse_header(bytes, ft)) {
    check(ft.NFIELDS == 0 && ft.RECLEN == 1 && ft.IDXENTRYLEN == 2);
    return 0;
  }

  // What later code relies on: every index stays inside the slots, every length is sane.
  check(ft.NFIELDS >= 0 && ft.NFIELDS <= FIELDMAX);
  check(ft.IDXPTRSIZE == 2 || ft.IDXPTRSIZE == 4);
  check(ft.RECLEN >= 1 && ft.RECLEN <= RECORDMAX + 1);
  int paged = 0;
  for (int p = 1; p <= SCREENPAGES; ++p) paged += ft.PAGEFIELDS[p];
  check(paged <= FIELDMAX);
  for (int f = 1; f <= ft.NFIELDS; ++f) {
    check(ft.FNAME[f].size() == 12);
    check(ft.FLEN[f] >= 1 && ft.FIDXLEN[f] >= 0 && ft.FIDXLEN[f] <= ft.FLEN[f] && ft.FDEC[f] >= 0);
    check(ft.FROW[f] >= 1 && ft.FROW[f] <= 25 && ft.FCOL[f] >= 1 && ft.FCOL[f] <= 80);
    check(ft.FTYPE[f] >= TYPE_C && ft.FTYPE[f] <= TYPE_F);
  }
  for (const auto& line : ft.SCREENTEXT) check(line.size() <= SCREENTEXTWIDTH);

  // The derived values agree with the shared rule (the initial alone is taken before cutting).
  FIELDTABLE derived = ft;
  derive_field_values(derived);
  check(derived.RECLEN == ft.RECLEN && derived.IDXENTRYLEN == ft.IDXENTRYLEN);
  check(derived.NPAGES == ft.NPAGES && derived.NLISTPAGES == ft.NLISTPAGES);
  check(derived.HASMASKS == ft.HASMASKS && derived.FKEYPOS == ft.FKEYPOS);

  // A table that was read writes a header that reads back to the same header.
  const std::string once = format_header(ft);
  FIELDTABLE again;
  check(parse_header(once, again));
  check(format_header(again) == once);
  return 0;
}
