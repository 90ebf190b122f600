// Code page 437 glyph table and UTF-8 conversion.
#include "ui/cp437.h"

#include <array>
#include <cstring>

namespace tc {

namespace {
// Glyphs of codes 0-31 and 127-255; 32-126 are ASCII.
constexpr char32_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                               0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                               0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                               0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// kHigh is indexed by code minus 127, so index 0 is code 127 and index 128 is code 255; each row's
// trailing number is the code of its first entry.
constexpr char32_t kHigh[129] = {
    0x2302,                                                                          // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB,  // 128
    0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4,  // 138
    0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5,  // 148
    0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 158
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592,  // 168
    0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,  // 178
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,  // 188
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 198
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,  // 208
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,  // 218
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,  // 228
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 238
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};                 // 248
// A table one entry short would shift every later glyph and make code 255 read past the end, so a
// wrong count stops the build.
static_assert(sizeof(kHigh) / sizeof(kHigh[0]) == 129);
}  // namespace

char32_t cp437_to_unicode(uint8_t code) {
  // Only the two ends go through tables; codes 32-126 are their own Unicode values.
  if (code < 32) return kLow[code];
  if (code < 127) return code;
  return kHigh[code - 127];
}

// The lowest matching code is returned, because the search runs from code 1 upward.
int unicode_to_cp437(char32_t u) {
  if (u >= 32 && u < 127) return static_cast<int>(u);
  // Code 0 is never searched; U+0020, its glyph, is already answered by the ASCII test above.
  for (int c = 1; c < 256; ++c)
    if (c < 32 || c >= 127)
      if (cp437_to_unicode(static_cast<uint8_t>(c)) == u) return c;
  // Other common spellings of glyphs the table already has.
  if (u == 0x03B2) return 225;  // beta for sharp s
  if (u == 0x2211) return 228;  // n-ary sum for sigma
  if (u == 0x2205 || u == 0x00F8) return 237;
  // -1 and not 0 means "no code", because 0 is itself a code; utf8_to_cp437 keeps only positive
  // results.
  return -1;
}

// Picks 1 to 4 bytes by the code point's size; e.g. U+00E9 is below 0x800, so it gives
// 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

std::string cp437_to_utf8(const std::string& bytes) {
  std::string out;
  // Each input byte gives at least one output byte, so the input size is a lower bound.
  out.reserve(bytes.size());
  // Unlike cp437_text_to_utf8, codes 0-31 and 127 become their glyphs here as well.
  for (unsigned char c : bytes) append_utf8(out, cp437_to_unicode(c));
  return out;
}

std::string cp437_text_to_utf8(std::string_view bytes) {
  std::string out;
  append_cp437_text_as_utf8(out, bytes);
  return out;
}

void append_cp437_text_as_utf8(std::string& out, std::string_view bytes) {
  // Most text is plain ASCII: it goes across in runs, not a character at a time.
  size_t i = 0;
  // Each pass copies one run of bytes below 128 unchanged, then converts the single high byte that
  // ends it.
  while (i < bytes.size()) {
    size_t j = i;
    // Eight characters at a time while none has its high bit set.
    for (uint64_t w = 0; j + 8 <= bytes.size(); j += 8) {
      // memcpy reads eight bytes whatever their alignment; on a hit j stays at the start of that
      // word, and the byte loop below finds the exact high byte.
      std::memcpy(&w, bytes.data() + j, 8);
      if ((w & 0x8080808080808080u) != 0) break;
    }
    while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 128) ++j;
    out.append(bytes.data() + i, j - i);
    if (j == bytes.size()) break;
    // Bytes 128-255 give kHigh indices 1-128, so no bound check is needed; e.g. byte 0x82 reads
    // index 3.
    append_utf8(out, kHigh[static_cast<unsigned char>(bytes[j]) - 127]);
    i = j + 1;
  }
}

std::string utf8_to_cp437(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t u = 0;
    int extra = 0;
    if (b < 0x80) {
      u = b;
    } else if ((b & 0xE0) == 0xC0) {
      u = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      u = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      u = b & 0x07;
      extra = 3;
    } else {
      ++i;  // stray continuation byte
      continue;
    }
    // i + extra is the index of the last continuation byte, so it must be below the size; a
    // sequence cut off at the end ends decoding.
    if (extra && i + extra >= utf8.size()) break;  // truncated sequence
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cb = static_cast<unsigned char>(utf8[i + k]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      u = (u << 6) | (cb & 0x3F);
    }
    // Only the lead byte is skipped, so a valid sequence starting at the following byte is still
    // decoded.
    if (!ok) {
      ++i;
      continue;
    }
    i += extra + 1;
    int code = unicode_to_cp437(u);
    // Both -1 (no code) and 0 are left out of the output.
    if (code > 0) out.push_back(static_cast<char>(code));
  }
  return out;
}

}  // namespace tc
