// Benchmarks of the hot paths under every screen: drawing, key macros, headers and the hand-over.
#include <benchmark/benchmark.h>

#include "common/handover_io.h"
#include "common/header.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "ui/allsubs.h"
#include "ui/getinkey.h"

namespace tc {
namespace {

FIELDTABLE wide_table() {
  FIELDTABLE ft;
  ft.NFIELDS = FIELDMAX;
  for (int p = 1; p <= SCREENPAGES; ++p) ft.PAGEFIELDS[p] = 20;
  for (int f = 1; f <= FIELDMAX; ++f) {
    ft.FNAME[f] = "FIELD" + std::to_string(f);
    ft.FTYPE[f] = f % 3 == 0 ? TYPE_N : TYPE_C;
    ft.FLEN[f] = 20;
    ft.FIDXLEN[f] = f <= 5 ? 4 : 0;
    // Rows run 3 to 22 and repeat: field 1 is on row 3, field 20 on row 22, field 21 on row 3
    // again.
    ft.FROW[f] = static_cast<int16_t>((f - 1) % 20 + 3);
    ft.FCOL[f] = 1;
  }
  derive_field_values(ft);
  return ft;
}

void BM_ParseHeader120Fields(benchmark::State& state) {
  // Formatted once outside the loop, so only the parse is timed.
  const std::string bytes = format_header(wide_table());
  for (auto _ : state) {
    FIELDTABLE ft;
    benchmark::DoNotOptimize(parse_header(bytes, ft));
  }
}
BENCHMARK(BM_ParseHeader120Fields);

void BM_HandoverRoundTrip(benchmark::State& state) {
  HANDOVER h;
  h.FT = wide_table();
  for (auto _ : state) {
    HANDOVER back;
    std::string why;
    // Both directions are inside the loop, so each iteration times one full round trip of a
    // 120-field table.
    benchmark::DoNotOptimize(deserialize_handover(serialize_handover(h), back, &why));
  }
}
BENCHMARK(BM_HandoverRoundTrip);

void BM_ConvertMacro(benchmark::State& state) {
  std::string text;
  while (text.size() < 240) text += "AB<ENTER><ALT-A><F10>}";
  for (auto _ : state) benchmark::DoNotOptimize(convert_macro(text, "^"));
}
BENCHMARK(BM_ConvertMacro);

void BM_DrawFullScreenOfBoxes(benchmark::State& state) {
  HANDOVER h;
  h.SHADOWON = true;
  HeadlessConsole con;
  MemFileSystem fs;
  Ui ui(h, con, fs);
  for (auto _ : state) {
    CLEARSCREEN(ui);
    // r takes 1, 5, 9, 13 and 17: five boxes, each with one line of text two columns in.
    for (int r = 1; r <= 20; r += 4) {
      BOX(ui, r, 2, 70, 4, h.BOXCOLOR, true);
      print_at(ui, r + 1, 4, "A line of text inside the box", 0x1E);
    }
    benchmark::DoNotOptimize(con.screen().at({1, 1}));
  }
}
BENCHMARK(BM_DrawFullScreenOfBoxes);

}  // namespace
}  // namespace tc
