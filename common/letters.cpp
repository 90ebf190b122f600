// The letter class and the upper-casing table for keys and comparisons.
#include "common/letters.h"

#include <array>

namespace tc {

namespace {

constexpr char AE = '\x92';  // Æ

// Codes 128-165 and what they upper-case to (0: unchanged).
constexpr char kHigh[38] = {
    'C', 'U', 'E', 'A', 'A', 'A', 'A', 'C', 'E', 'E',  // Ç ü é â ä à å ç ê ë
    'E', 'I', 'I', 'I', 'A', 'A', 'E', AE,  0,   'O',  // è ï î ì Ä Å É æ Æ ô
    'O', 'O', 'U', 'U', 'Y', 'O', 'U', 0,   0,   0,    // ö ò û ù ÿ Ö Ü ¢ £ ¥
    0,   0,   'A', 'I', 'O', 'U', 'N', 'N'};           // ₧ ƒ á í ó ú ñ Ñ

constexpr std::array<char, 256> make_table() {
  std::array<char, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c - 'a' + 'A');
  for (int c = 128; c < 166; ++c)
    if (kHigh[c - 128] != 0) t[static_cast<size_t>(c)] = kHigh[c - 128];
  return t;
}

constexpr std::array<char, 256> kUpper = make_table();

}  // namespace

std::string all_letters() {
  return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" + std::string(CP437_LETTERS);
}

char key_upper(char c) { return kUpper[static_cast<unsigned char>(c)]; }

const char* key_upper_table() { return kUpper.data(); }

std::string key_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = key_upper(c);
  return out;
}

}  // namespace tc
