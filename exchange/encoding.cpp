// Text encodings of import and export: UTF-8, code page 437 and Windows-1252 in, transliterated
// to what code page 437 can hold; stored bytes out as UTF-8 or as they are.
#include "exchange/encoding.h"

#include <unictype.h>
#include <uninorm.h>
#include <unistr.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/cp437.h"

namespace tc {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Windows-1252 codes 0x80-0x9F; its five unassigned codes stay the C1 controls they sit on.
constexpr char32_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Plain {
  char32_t u;
  const char* text;
};

// What decomposition does not reach: typographic marks, letters without a base letter, line
// controls, and the invisible characters that carry nothing to keep.
constexpr Plain kPlain[] = {
    {0x0009, " "},   {0x000A, " "},   {0x000B, " "},   {0x000C, " "},  {0x000D, " "},
    {0x2028, " "},   {0x2029, " "},   {0x00B4, "'"},   {0x02B9, "'"},  {0x02BA, "\""},
    {0x02BC, "'"},   {0x2018, "'"},   {0x2019, "'"},   {0x201A, "'"},  {0x201B, "'"},
    {0x2032, "'"},   {0x2035, "'"},   {0x201C, "\""},  {0x201D, "\""}, {0x201E, "\""},
    {0x201F, "\""},  {0x2033, "\""},  {0x2036, "\""},  {0x00AD, "-"},  {0x2010, "-"},
    {0x2011, "-"},   {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},  {0x2015, "-"},
    {0x2212, "-"},   {0x2043, "-"},   {0x2039, "<"},   {0x203A, ">"},  {0x2044, "/"},
    {0x2215, "/"},   {0x02C6, "^"},   {0x02DC, "~"},   {0x00D7, "x"},  {0x00A6, "|"},
    {0x20AC, "EUR"}, {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x0141, "L"},  {0x0142, "l"},
    {0x0110, "D"},   {0x0111, "d"},   {0x00D0, "D"},   {0x00F0, "d"},  {0x00D8, "O"},
    {0x0152, "OE"},  {0x0153, "oe"},  {0x00DE, "TH"},  {0x00FE, "th"}, {0x0131, "i"},
    {0x0126, "H"},   {0x0127, "h"},   {0x0166, "T"},   {0x0167, "t"},  {0x014A, "NG"},
    {0x014B, "ng"},  {0x0138, "q"},   {0x0149, "'n"},  {0x200B, ""},   {0x200C, ""},
    {0x200D, ""},    {0x2060, ""},    {0xFEFF, ""},
};

const char* plain_of(char32_t u) {
  for (const Plain& p : kPlain)
    if (p.u == u) return p.text;
  return nullptr;
}

// 437's own code, or the plain text, of one character; false when neither.
bool direct(char32_t u, std::string& out) {
  if (const char* p = plain_of(u)) {
    out += p;
    return true;
  }
  // Codes 1-31 show as glyphs in 437; the control characters themselves are not those glyphs.
  if (u >= 0x20) {
    const int c = unicode_to_cp437(u);
    if (c >= 0) {
      out.push_back(static_cast<char>(c));
      return true;
    }
  }
  return false;
}

std::string hex_byte(unsigned char b) {
  char t[8];
  std::snprintf(t, sizeof t, "0x%02X", b);
  return t;
}

// The characters of UTF-8 text; false with reason set at the first byte that is not UTF-8.
bool decode_utf8(std::string_view s, std::vector<uint32_t>& out, std::string& reason) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    ucs4_t u = 0;
    const int n = u8_mbtoucr(&u, p + i, s.size() - i);
    if (n <= 0) {
      reason = "invalid UTF-8 byte " + hex_byte(p[i]) + " at position " + std::to_string(i + 1);
      return false;
    }
    out.push_back(u);
    i += static_cast<size_t>(n);
  }
  return true;
}

// Characters to 437, each counted when it was not stored as itself.
void store(const std::vector<uint32_t>& chars, StoredText& r) {
  // Composed first, so that a letter written as base and accent finds 437's own letter.
  size_t n = 0;
  uint32_t* nfc = u32_normalize(UNINORM_NFC, chars.data(), chars.size(), nullptr, &n);
  const uint32_t* c = nfc != nullptr ? nfc : chars.data();
  if (nfc == nullptr) n = chars.size();
  r.bytes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (c[i] >= 0x20 && c[i] < 0x7F) {
      r.bytes.push_back(static_cast<char>(c[i]));
      continue;
    }
    bool plain = true;
    std::string t = transliterate(c[i], plain);
    if (plain) {
      r.bytes += t;
      continue;
    }
    ++r.transliterated;
    if (t.empty() && !uc_is_general_category(c[i], UC_CATEGORY_M) && plain_of(c[i]) == nullptr) {
      ++r.unknown;
      t = "?";
    }
    r.bytes += t;
  }
  std::free(nfc);
}

}  // namespace

bool skip_utf8_bom(std::string_view& text) {
  if (!text.starts_with(kBom)) return false;
  text.remove_prefix(kBom.size());
  return true;
}

std::string transliterate(char32_t u, bool& plain) {
  std::string out;
  const int own = u >= 0x20 ? unicode_to_cp437(u) : -1;
  plain = own >= 0;
  if (plain) {
    out.push_back(static_cast<char>(own));
    return out;
  }
  if (direct(u, out)) return out;
  // Compatibility decomposition: accents go, ligatures and wide forms become their letters.
  uint32_t buf[32];
  size_t n = std::size(buf);
  const uint32_t one = u;
  uint32_t* d = u32_normalize(UNINORM_NFKD, &one, 1, buf, &n);
  if (d == nullptr) return out;
  bool unknown = false;
  for (size_t i = 0; i < n; ++i) {
    if (d[i] == u || uc_is_general_category(d[i], UC_CATEGORY_M)) continue;
    if (!direct(d[i], out)) unknown = true;
  }
  if (d != buf) std::free(d);
  if (unknown) out.clear();
  return out;
}

bool cp437_as_is(std::string_view source, SourceEncoding enc) {
  if (enc == SourceEncoding::Cp437) return true;
  if (enc != SourceEncoding::Utf8) return false;
  // Plain ASCII is already 437; most values are. (A byte order mark is not ASCII.)
  for (const char ch : source)
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
      return false;
  return true;
}

StoredText to_cp437(std::string_view source, SourceEncoding enc) {
  StoredText r;
  std::vector<uint32_t> chars;
  switch (enc) {
    case SourceEncoding::Cp437:
      r.bytes.assign(source);
      return r;
    case SourceEncoding::Windows1252:
      chars.reserve(source.size());
      for (const char ch : source) {
        const auto b = static_cast<unsigned char>(ch);
        chars.push_back(b >= 0x80 && b < 0xA0 ? kWin1252High[b - 0x80] : b);
      }
      break;
    case SourceEncoding::Utf8: {
      skip_utf8_bom(source);
      if (cp437_as_is(source, enc)) {
        r.bytes.assign(source);
        return r;
      }
      chars.reserve(source.size());
      if (!decode_utf8(source, chars, r.reason)) {
        r.ok = false;
        return r;
      }
      break;
    }
  }
  store(chars, r);
  return r;
}

std::string from_cp437(std::string_view stored, OutputEncoding enc) {
  if (enc == OutputEncoding::Cp437) return std::string(stored);
  return cp437_to_utf8(std::string(stored));
}

std::string_view file_start(OutputEncoding enc) {
  return enc == OutputEncoding::Utf8Bom ? kBom : std::string_view{};
}

}  // namespace tc
