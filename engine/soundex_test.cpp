// Tests of the sound code and SOUNDS LIKE, as tables of texts and their codes.
#include "engine/soundex.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(SoundCode, Table) {
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"ROBERT", "6163"},   {"RUPERT", "6163"},  {"SMITH", "253"},
      {"SMYTHE", "253"},    {"robert", "6163"},  {"", ""},
      {"1234 !?", ""},      {"LLOYD", "43"},     {"Lloyd", "43"},  // the repeat test ignores case
      {"ASHCRAFT", "0226"},                       // a first vowel counts; four digits at most
      {"AA", "0"},                                // a repeated first letter is dropped
      {"EEE", "0"},         {"JACKSON", "2222"},  // C and K are different characters
      {"PFISTER", "1123"},  {"TYMCZAK", "3522"}, {"O'BRIEN", "0165"},
      {"S-S", "22"},                         // a non-letter between breaks the repeat
      {"  SMITH  ", "253"}, {"\260B", "1"},  // characters beyond the letters are skipped
      {"HH", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sound_code(c.text), c.code);
  }
}

TEST(SoundCode, AccentedLettersCountAsTheirPlainLetter) {
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"\202B", "01"},             // éB
      {"Zo\211", "2"},             // Zoë
      {"\217ngstr\224m", "0522"},  // Ångström
      {"\224\224M", "05"},         // öö repeats
      {"\341\222", ""},            // ß and Æ have no plain letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sound_code(c.text), c.code);
  }
}

TEST(SoundsLike, Table) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"SMITH", "SMYTHE", true}, {"ROBERT", "RUPERT", true}, {"SMI", "SMITH", true},
      {"BERT", "ROBERT", true},  {"ROBERT", "BERT", true},   {"SMITH", "JONES", false},
      {"", "", false},           {"123", "456", false},      {"123", "SMITH", false},
      {"A", "BA", false},        {"Zo\211", "ZOE", true},  // Zoë
  };
  // One memo across the whole table, so a right side that changes must not keep an old code.
  SoundMemo memo;
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.a) + " / " + c.b);
      EXPECT_EQ(sounds_like(c.a, c.b), c.same);
      EXPECT_EQ(sounds_like(c.a, c.b, memo), c.same);
    }
  }
}

}  // namespace
}  // namespace tc
