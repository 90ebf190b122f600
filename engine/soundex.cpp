// The sound code: letter values, skipped letters and the four-digit limit.
#include "engine/soundex.h"

#include "common/letters.h"
#include "engine/eval_values.h"

namespace tc {
namespace {

constexpr std::string_view kLetterValues = "01230120022455012623010202";  // A to Z
constexpr size_t kCodeLength = 4;

// The code written into out, its length returned: SOUNDS LIKE runs once per record, and a
// string for four characters would be most of its cost.
size_t code_into(std::string_view text, char (&out)[kCodeLength]) {
  const char* const up = key_upper_table();
  size_t n = 0;
  char before = 0;  // the previous character upper-cased
  for (size_t i = 0; i < text.size() && n < kCodeLength; ++i) {
    // Accented letters count as their plain letter (key_upper), so Zoë sounds like Zoe.
    const char c = up[static_cast<unsigned char>(text[i])];
    const char prev = before;
    before = c;
    if (c < 'A' || c > 'Z') continue;
    // The repeat test looks at the neighbouring character, not at its code.
    if (n > 0 && i > 0 && prev == c) continue;
    const char digit = kLetterValues[static_cast<size_t>(c - 'A')];
    if (n > 0 && digit == '0') continue;
    out[n++] = digit;
  }
  return n;
}

}  // namespace

std::string sound_code(std::string_view text) {
  char code[kCodeLength];
  return std::string(code, code_into(text, code));
}

namespace {
bool codes_match(std::string_view va, std::string_view vb) {
  if (va.empty() || vb.empty()) return false;
  return va.find(vb) != std::string_view::npos || vb.find(va) != std::string_view::npos;
}
}  // namespace

bool sounds_like(std::string_view a, std::string_view b) {
  char ca[kCodeLength], cb[kCodeLength];
  return codes_match(std::string_view(ca, code_into(a, ca)), std::string_view(cb, code_into(b, cb)));
}

bool sounds_like(std::string_view a, std::string_view b, SoundMemo& memo) {
  if (!memo.valid || b != memo.text) {
    memo.text.assign(b.begin(), b.end());
    memo.length = code_into(b, memo.code);
    memo.valid = true;
  }
  char ca[kCodeLength];
  return codes_match(std::string_view(ca, code_into(a, ca)), std::string_view(memo.code, memo.length));
}

}  // namespace tc
