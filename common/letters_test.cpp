// Tests of the letter class and of the upper-casing for keys and comparisons, shown as UTF-8.
#include "common/letters.h"

#include <gtest/gtest.h>

#include "ui/cp437.h"

namespace tc {
namespace {

TEST(Letters, TheClassHoldsTheLettersOfTheCodePage) {
  EXPECT_EQ(cp437_to_utf8(std::string(CP437_LETTERS)), "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜáíóúñÑß");
  EXPECT_EQ(all_letters(),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" + std::string(CP437_LETTERS));
}

TEST(KeyUpper, FoldsAccentedLettersToTheirPlainCapital) {
  struct Case {
    const char* text;
    const char* upper;
  } const cases[] = {
      {"Zoë Ångström", "ZOE ANGSTROM"},         {"ÇüéâäàåçêëèïîìÄÅÉ", "CUEAAAACEEEIIIAAE"},
      {"ôöòûùÿÖÜáíóúñÑ", "OOOUUYOUAIOUNN"},     {"æÆß", "ÆÆß"},
      {"abc xyz ABC 09.-", "ABC XYZ ABC 09.-"}, {"¢£¥₧ƒ ░▒▓ αΓπΣ ·", "¢£¥₧ƒ ░▒▓ αΓπΣ ·"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp437_to_utf8(key_upper(utf8_to_cp437(c.text))), c.upper) << c.text;
}

TEST(KeyUpper, AgreesWithKeysUpperCasedByAToZAlone) {
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const char once = key_upper(c);
    EXPECT_EQ(key_upper(once), once) << code;
    EXPECT_EQ(key_upper(ascii_upper(c)), once) << code;
  }
}

TEST(AsciiUpper, ChangesOnlyAToZ) {
  EXPECT_EQ(cp437_to_utf8(ascii_upper(utf8_to_cp437("Zoë Ångström abc xyz ABC 09.-{}`@"))),
            "ZOë ÅNGSTRöM ABC XYZ ABC 09.-{}`@");
  for (int code = 0; code < 256; ++code) {
    const bool small = code >= 'a' && code <= 'z';
    const int want = small ? code - 32 : code;
    // As a char (negative from 128 on), as a byte and as a key code.
    EXPECT_EQ(static_cast<unsigned char>(ascii_upper(static_cast<char>(code))), want) << code;
    EXPECT_EQ(ascii_upper(static_cast<unsigned char>(code)), want) << code;
    EXPECT_EQ(ascii_upper(code), want) << code;
  }
  EXPECT_EQ(ascii_upper(0x13B), 0x13B);  // an extended key (F1) is no letter
  static_assert(ascii_upper('q') == 'Q' && ascii_upper(U'q') == U'Q');
}

}  // namespace
}  // namespace tc
