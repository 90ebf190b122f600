// Code page 437 <-> Unicode, for all 256 codes (codes 1-31 and 127 as their glyphs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tc {

char32_t cp437_to_unicode(uint8_t code);
// The code page 437 code of a Unicode character, or -1 when there is none.
int unicode_to_cp437(char32_t u);
std::string cp437_to_utf8(const std::string& bytes);
// Text meant for a printer or a file: codes 128-255 as the UTF-8 of their glyphs, codes 0-127 as
// they are, so that line ends, form feeds and printer control codes stay single bytes.
std::string cp437_text_to_utf8(std::string_view bytes);
// The same, added to the end of out.
void append_cp437_text_as_utf8(std::string& out, std::string_view bytes);
// Characters without a code page 437 code are dropped.
std::string utf8_to_cp437(const std::string& utf8);
void append_utf8(std::string& out, char32_t u);

}  // namespace tc
