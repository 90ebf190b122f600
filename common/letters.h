// The letters of code page 437 beyond A-Z and a-z, and the one upper-casing of field text.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace tc {

// The letters code page 437 has besides A-Z and a-z, in code order: Ç ü é â ä à å ç ê ë è ï î ì
// Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü (128-154), á í ó ú ñ Ñ (160-165) and ß (225). The Greek letters of
// 224-238 are left out: DOS used them as mathematical signs.
inline constexpr std::string_view CP437_LETTERS =
    "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93\x94\x95\x96"
    "\x97\x98\x99\x9A\xA0\xA1\xA2\xA3\xA4\xA5\xE1";

// The suite's letter class: A-Z, a-z, then CP437_LETTERS.
std::string all_letters();

// One code page 437 character upper-cased for index keys, sorting, the sound code and every
// comparison that ignores case. a-z become A-Z. A letter with an accent, small or capital,
// becomes its plain capital: é, É and ë give E; ä, Ä and Å give A; ñ and Ñ give N. Most accented
// capitals are missing from the code page, so they cannot be typed: folding lets ZOE find Zoë
// and sorts Ångström among the A's. æ gives Æ, and Æ and ß stay, having no plain letter. Every
// other code is unchanged.
// Applied twice it gives what it gave once; and a text upper-cased by a-z alone, as older index
// files hold it, gives what the text itself gives, so keys written before still compare right.
char key_upper(char c);
std::string key_upper(std::string_view text);
// key_upper of every byte as one 256-entry table, for loops over many characters.
const char* key_upper_table();

// a-z upper-cased and every other code left as it is, accented letters and codes 128-255
// included: for file and program names, commands, keys and the formula words, where a letter of
// the code page must stay the letter it was. Works on a char, a byte or a key or character code.
template <std::integral C>
constexpr C ascii_upper(C c) {
  return c >= C{'a'} && c <= C{'z'} ? static_cast<C>(c - 'a' + 'A') : c;
}
inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}
// A-Z lower-cased, every other code left as it is.
template <std::integral C>
constexpr C ascii_lower(C c) {
  return c >= C{'A'} && c <= C{'Z'} ? static_cast<C>(c - 'A' + 'a') : c;
}

}  // namespace tc
