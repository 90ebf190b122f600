// Code page 437 <-> Unicode, for all 256 codes (codes 1-31 and 127 as their glyphs).
#pragma once

#include <cstdint>
#include <string>

namespace tc {

char32_t cp437_to_unicode(uint8_t code);
// The code page 437 code of a Unicode character, or -1 when there is none.
int unicode_to_cp437(char32_t u);
std::string cp437_to_utf8(const std::string& bytes);
// Characters without a code page 437 code are dropped.
std::string utf8_to_cp437(const std::string& utf8);
void append_utf8(std::string& out, char32_t u);

}  // namespace tc
