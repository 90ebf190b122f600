/*
 * Tests how source text becomes stored code page 437 bytes, and how stored bytes go back out. Each
 * UTF-8 case fixes the bytes and both counters: transliterated counts each character not stored as
 * itself, and unknown counts those of them that became "?". Invalid UTF-8 must refuse the value,
 * naming the first bad byte and its position counted from 1. Windows-1252 goes through its own
 * table, and code page 437 passes unchanged. A round trip shows that each stored byte from 1 to
 * 255 comes back from its UTF-8 uncounted.
 */
#include "exchange/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace tc {
namespace {

struct Case {
  const char* in;
  const char* out;  // code page 437 bytes
  int transliterated;
  int unknown;
};

// Worked cases: "e" plus a combining acute is composed first into a letter 437 has, so nothing is
// counted. The line with tab, CR LF and an em space counts 4: tab, CR and LF each become " " from
// the plain table, and the em space decomposes to a space. In the fourth case three letters change
// and the accented o that 437 holds does not.
TEST(Transliteration, KeepsCodePage437LettersAndMakesTheRestPlainCountingEveryChange) {
  const Case cases[] = {
      {"Caf\u00E9 Se\u00F1or M\u00FCller", "Caf\x82 Se\xA4or M\x81ller", 0, 0},
      {"Cafe\u0301", "Caf\x82", 0, 0},  // base and accent: 437's own letter
      {"\u03A9 \u00F8 x\u00A0y", "\xEA \xED x\xFFy", 0, 0},
      {"\u0150rs \u0141\u00F3d\u017A",
       "Ors L\xA2"
       "dz",
       3, 0},
      {"\u201Cquoted\u201D \u2013 it\u2019s\u2026", "\"quoted\" - it's...", 5, 0},
      {"\uFB01le \u20AC5 \u00A9", "file EUR5 (C)", 3, 0},
      {"\u0152uvre \u00D8ystein", "OEuvre Oystein", 2, 0},
      {"n\u0308", "n", 1, 0},  // an accent no letter of 437 carries
      {"a\tb\r\nc\u2003d", "a b  c d", 4, 0},
      {"\uFF21\u00B3", "A3", 2, 0},  // wide and superscript forms
      {"\u4E2D\u6587 ok", "?? ok", 2, 2},
      {"\u2020\x01", "??", 2, 2},  // no transliteration, and a control that is no glyph
      {"\xEF\xBB\xBF"
       "AB",
       "AB", 0, 0},
  };
  for (const Case& c : cases) {
    const StoredText r = to_cp437(c.in, SourceEncoding::Utf8);
    ASSERT_TRUE(r.ok) << c.in << ": " << r.reason;
    EXPECT_EQ(r.bytes, c.out) << c.in;
    EXPECT_EQ(r.transliterated, c.transliterated) << c.in;
    EXPECT_EQ(r.unknown, c.unknown) << c.in;
  }
}

// The position is the byte index plus 1, taken at the lead byte of the bad sequence: in "abc"
// followed by a cut three-byte sequence, the failure is at index 3 and is reported as position 4.
TEST(Transliteration, InvalidUtf8RefusesTheValueNamingTheByte) {
  const struct {
    const char* in;
    const char* reason;
  } cases[] = {
      {"ab\xC3(", "invalid UTF-8 byte 0xC3 at position 3"},
      {"abc\xE2\x82", "invalid UTF-8 byte 0xE2 at position 4"},
      {"\xC0\xAF", "invalid UTF-8 byte 0xC0 at position 1"},      // overlong
      {"\xED\xA0\x80", "invalid UTF-8 byte 0xED at position 1"},  // a surrogate
      {"\xE9t\xE9", "invalid UTF-8 byte 0xE9 at position 1"},     // Windows-1252 taken for UTF-8
  };
  for (const auto& c : cases) {
    const StoredText r = to_cp437(c.in, SourceEncoding::Utf8);
    EXPECT_FALSE(r.ok) << c.in;
    EXPECT_EQ(r.reason, c.reason);
  }
}

// Four characters are counted: the two quote bytes, the 0x80 byte shown as EUR, and 0x81. The
// table keeps 0x81 a C1 control, which has no glyph and no transliteration, so it becomes "?" and
// is the one unknown.
TEST(Transliteration, Windows1252HasItsOwnQuotesAndLatin1Letters) {
  const StoredText r = to_cp437("Caf\xE9 \x93x\x94 \x80 \xC5 \x81", SourceEncoding::Windows1252);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, "Caf\x82 \"x\" EUR \x8F ?");
  EXPECT_EQ(r.transliterated, 4);
  EXPECT_EQ(r.unknown, 1);
}

TEST(Transliteration, CodePage437ComesThroughAsItIs) {
  std::string all;
  // All 256 bytes, NUL and controls included, pass through, because the Cp437 case returns before
  // any conversion.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const StoredText r = to_cp437(all, SourceEncoding::Cp437);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bytes, all);
  EXPECT_EQ(r.transliterated, 0);
}

// The bytes a caller takes without the conversion are the very bytes the conversion gives.
TEST(Transliteration, TextTakenAsItIsOnlyWhereTheConversionKeepsIt) {
  // Tab and 0x7F are ASCII but still fail the check, because the conversion changes them: tab
  // becomes a space, and 0x7F lies outside 0x20-0x7E. A leading byte order mark fails too, because
  // the conversion drops it.
  const struct {
    const char* in;
    SourceEncoding enc;
    bool as_is;
  } cases[] = {
      {"Plain text, 12.50 ~!", SourceEncoding::Utf8, true},
      {"", SourceEncoding::Utf8, true},
      {"Caf\u00E9", SourceEncoding::Utf8, false},
      {"a\tb", SourceEncoding::Utf8, false},
      {"\xEF\xBB\xBF"
       "abc",
       SourceEncoding::Utf8, false},
      {"\x7F", SourceEncoding::Utf8, false},
      {"Caf\x82 \x01", SourceEncoding::Cp437, true},
      {"Caf\xE9", SourceEncoding::Windows1252, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_as_is(c.in, c.enc), c.as_is) << c.in;
    if (c.as_is) {
      EXPECT_EQ(to_cp437(c.in, c.enc).bytes, c.in) << c.in;
    }
  }
}

TEST(Encodings, EveryStoredByteComesBackFromItsUtf8) {
  for (int b = 1; b < 256; ++b) {
    const std::string stored(1, static_cast<char>(b));
    const std::string utf8 = from_cp437(stored, OutputEncoding::Utf8);
    const StoredText back = to_cp437(utf8, SourceEncoding::Utf8);
    EXPECT_EQ(back.bytes, stored) << b;
    EXPECT_EQ(back.transliterated, 0) << b;
  }
  // Utf8Bom gives the same text as Utf8; the mark comes only from file_start, once per file.
  EXPECT_EQ(from_cp437("Caf\x82", OutputEncoding::Utf8Bom), "Caf\xC3\xA9");
  EXPECT_EQ(from_cp437("Caf\x82", OutputEncoding::Cp437), "Caf\x82");
  EXPECT_EQ(file_start(OutputEncoding::Utf8Bom), "\xEF\xBB\xBF");
  EXPECT_EQ(file_start(OutputEncoding::Utf8), "");
  EXPECT_EQ(file_start(OutputEncoding::Cp437), "");
}

TEST(Encodings, ByteOrderMarkIsTakenOnlyFromTheStart) {
  std::string_view t = "\xEF\xBB\xBFx";
  EXPECT_TRUE(skip_utf8_bom(t));
  EXPECT_EQ(t, "x");
  // Only one mark at the very start is taken, so a second call finds none and leaves the text as
  // it is.
  EXPECT_FALSE(skip_utf8_bom(t));
  EXPECT_EQ(t, "x");
}

}  // namespace
}  // namespace tc
