#include "ui/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace tc {
namespace {

// The text of a printer or file, one character at a time: the plain reading the fast one must match.
std::string one_by_one(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c < 128)
      out.push_back(static_cast<char>(c));
    else
      append_utf8(out, cp437_to_unicode(c));
  }
  return out;
}

TEST(Cp437Text, HighCodesBecomeUtf8WhereverTheyStandAndLowCodesStayBytes) {
  EXPECT_EQ(cp437_text_to_utf8("Caf\x82\r\n\f\x1b"), "Caf\xC3\xA9\r\n\f\x1b");
  EXPECT_EQ(cp437_text_to_utf8(""), "");
  // A high code at every place of a text longer than two words, and runs of them.
  const std::string plain = "ABCDEFGHIJKLMNOPQRSTU";
  for (size_t at = 0; at < plain.size(); ++at) {
    for (const char high : {'\x80', '\xE1', '\xFF'}) {
      std::string t = plain;
      t[at] = high;
      SCOPED_TRACE(at);
      EXPECT_EQ(cp437_text_to_utf8(t), one_by_one(t));
      t.insert(at, 9, high);
      EXPECT_EQ(cp437_text_to_utf8(t), one_by_one(t));
    }
  }
  std::string out = "kept ";
  append_cp437_text_as_utf8(out, "\x9c" "5");
  EXPECT_EQ(out, "kept \xC2\xA3" "5");
}

}  // namespace
}  // namespace tc
