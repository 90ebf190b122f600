// Source text to the code page 437 bytes a data file stores, and stored bytes to output text.
#pragma once

#include <string>
#include <string_view>

namespace tc {

enum class SourceEncoding { Utf8, Cp437, Windows1252 };
enum class OutputEncoding { Utf8, Utf8Bom, Cp437 };

// One source value in code page 437, or why it cannot be read.
struct StoredText {
  bool ok = true;
  std::string bytes;   // code page 437
  std::string reason;  // when !ok
  // Characters stored as something other than themselves ("e" for a letter 437 lacks, "..."
  // for an ellipsis), the "?" ones included.
  int transliterated = 0;
  int unknown = 0;  // of those, characters with no transliteration at all, stored as "?"
};

// A UTF-8 byte order mark at the start of text is taken off; true when there was one.
bool skip_utf8_bom(std::string_view& text);

// The value in code page 437. UTF-8: a leading byte order mark is skipped; characters code page
// 437 has are kept, the rest transliterated or "?", never dropped; an invalid byte refuses the
// value. Code page 437 comes through as it is. Windows-1252: its characters as Unicode, then as
// UTF-8.
StoredText to_cp437(std::string_view source, SourceEncoding enc);
// Whether to_cp437 gives source back as it is (code page 437, or plain ASCII text), so that a
// caller may take the bytes without the conversion.
bool cp437_as_is(std::string_view source, SourceEncoding enc);

// The code page 437 text of one Unicode character (empty when it is not 437's own and has no
// transliteration); plain is false when the text is not the character itself.
std::string transliterate(char32_t u, bool& plain);

// Stored bytes as output text: UTF-8 (with or without a byte order mark, which belongs to the
// file, see file_start) or the bytes as stored.
std::string from_cp437(std::string_view stored, OutputEncoding enc);

// What an output file in enc begins with.
std::string_view file_start(OutputEncoding enc);

}  // namespace tc
