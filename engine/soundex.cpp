// The sound code: letter values, skipped letters and the four-digit limit.
#include "engine/soundex.h"

#include "common/letters.h"

namespace tc {
namespace {

constexpr std::string_view kLetterValues = "01230120022455012623010202";  // A to Z
constexpr size_t kCodeLength = 4;

}  // namespace

std::string sound_code(std::string_view text) {
  std::string code;
  for (size_t i = 0; i < text.size() && code.size() < kCodeLength; ++i) {
    // Accented letters count as their plain letter (key_upper), so Zoë sounds like Zoe.
    const char c = key_upper(text[i]);
    if (c < 'A' || c > 'Z') continue;
    // The repeat test looks at the neighbouring character, not at its code.
    if (!code.empty() && i > 0 && key_upper(text[i - 1]) == c) continue;
    const char digit = kLetterValues[static_cast<size_t>(c - 'A')];
    if (!code.empty() && digit == '0') continue;
    code += digit;
  }
  return code;
}

bool sounds_like(std::string_view a, std::string_view b) {
  const std::string ca = sound_code(a);
  const std::string cb = sound_code(b);
  if (ca.empty() || cb.empty()) return false;
  return ca.find(cb) != std::string::npos || cb.find(ca) != std::string::npos;
}

}  // namespace tc
