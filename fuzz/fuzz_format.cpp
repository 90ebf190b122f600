// Fuzz target: FORMAT on any number, options and text (its shortcut against the general path),
// and the sound code of any text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/format.h"
#include "engine/soundex.h"
#include "fuzz/fuzz_target.h"

namespace {

constexpr size_t kHead = 14;  // number (8), width, decimals, switches, justify, two parentheses

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  if (size < kHead) return 0;
  FormatState s;
  std::memcpy(&s.number, data, sizeof s.number);  // any bit pattern: NaN, infinities, -0
  s.WIDTH = data[8] - 16;
  s.DECIMALS = data[9] - 16;
  const uint8_t sw = data[10];
  s.DOLLAR = (sw & 1) != 0;
  s.COMMAS = (sw & 2) != 0;
  s.PARENS = (sw & 4) != 0;
  s.NOZEROS = (sw & 8) != 0;
  s.kind = static_cast<ResultKind>((sw >> 4) % 3);
  s.JUSTIFY = data[11] % 5;
  s.PARENOPEN = data[12];
  s.PARENCLOSE = data[13];
  s.text.assign(reinterpret_cast<const char*>(data + kHead), size - kHead);

  const FormatState in = s;
  FORMAT(s);
  if (in.JUSTIFY == 0 && in.kind != ResultKind::NUMBER) {
    check(s.text == in.text);
  } else {
    check(s.text.size() == static_cast<size_t>(std::max(in.WIDTH, 0)));
  }
  // Fitting only ever switches options off and lowers the decimals.
  check(s.DOLLAR <= in.DOLLAR && s.COMMAS <= in.COMMAS && s.PARENS <= in.PARENS);
  check(s.NOZEROS == in.NOZEROS && s.DECIMALS >= 0 && s.DECIMALS <= std::max(in.DECIMALS, 0));

  FormatState general = in;
  format_general(general);
  check(s.text == general.text && s.FIRSTTEXT == general.FIRSTTEXT);
  check(s.DECIMALS == general.DECIMALS && s.DOLLAR == general.DOLLAR &&
        s.COMMAS == general.COMMAS && s.PARENS == general.PARENS);
  if (std::isfinite(in.number)) check(number_text(in.number) == number_text_general(in.number));

  const std::string code = sound_code(in.text);
  check(code.size() <= 4);
  check(std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '6'; }));
  check(sounds_like(in.text, in.text) == !code.empty());
  return 0;
}
