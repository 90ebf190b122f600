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
    const char a_to_z = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    EXPECT_EQ(key_upper(a_to_z), once) << code;
  }
}

}  // namespace
}  // namespace tc
