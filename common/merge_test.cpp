// The mail-merge reader on ordinary and odd files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/merge.h"

namespace tc {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Each record next_record returns takes at least one byte, so more records than bytes plus one can
// only come from a position that no longer moves; the break stops such a reader instead of looping
// forever.
Records read_all(std::string_view bytes, int nfields) {
  MergeReader r(bytes);
  Records out;
  std::vector<std::string> items;
  while (r.next_record(nfields, items)) {
    out.push_back(items);
    if (out.size() > bytes.size() + 1) break;  // a reader that stopped moving
  }
  return out;
}

// One file, the record width and the records it must yield; name is printed with any mismatch.
struct Case {
  const char* name;
  std::string bytes;
  int nfields;
  Records expected;
};

TEST(MergeReader, ReadsItemsAcrossLinesAndDropsAPartialRecord) {
  // E.g. "a,b," with 3 fields: a and b are read, the comma after b is skipped, the third item
  // finds the end, so the partial record is dropped and nothing is returned. In "a\r\n\r\nb" the
  // first CR LF is one separator and the second ends an empty item.
  const Case cases[] = {
      {"one line, two left over", "a,b,c,d,e", 3, {{"a", "b", "c"}}},
      {"record spans lines", "a\r\nb\r\nc\r\n", 3, {{"a", "b", "c"}}},
      {"line holds two records", "a,b,c,d\r\n", 2, {{"a", "b"}, {"c", "d"}}},
      {"LF alone ends a line", "a,b\nc,d\n", 2, {{"a", "b"}, {"c", "d"}}},
      {"CR alone ends a line", "a,b\rc,d\r", 2, {{"a", "b"}, {"c", "d"}}},
      {"no final line end", "a,b\r\nc,d", 2, {{"a", "b"}, {"c", "d"}}},
      {"blanks before skipped, after dropped", "  JOHN  ,   SMITH \r\n", 2, {{"JOHN", "SMITH"}}},
      {"inner blanks kept", "NEW YORK,NY\r\n", 2, {{"NEW YORK", "NY"}}},
      {"quoted item keeps commas and blanks",
       "\"SMITH, JOHN \",12\r\n",
       2,
       {{"SMITH, JOHN ", "12"}}},
      {"quoted item across a line end", "\"A\r\nB\",C", 2, {{"A\r\nB", "C"}}},
      {"text after a closing quote ignored", "\"A\"xyz,B\r\n", 2, {{"A", "B"}}},
      {"empty items", ",,\r\n", 3, {{"", "", ""}}},
      {"empty quoted item", "\"\",x", 2, {{"", "x"}}},
      {"empty line is an empty item", "a\r\n\r\nb", 3, {{"a", "", "b"}}},
      {"trailing comma starts an item the file does not hold", "a,b,", 3, {}},
      {"unbalanced quote runs to the end", "a,\"b,c\r\nd", 2, {{"a", "b,c\r\nd"}}},
      {"unbalanced quote leaves nothing for the next", "\"abc", 1, {{"abc"}}},
      {"empty file", "", 1, {}},
      {"blanks only", "   ", 1, {{""}}},
      {"end-of-file mark", "a,b\r\n\x1a garbage,more\r\n", 2, {{"a", "b"}}},
      {"NUL bytes are data", std::string("a\0b,c", 5), 2, {{std::string("a\0b", 3), "c"}}},
      {"no fields read nothing", "a,b", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.bytes, c.nfields), c.expected) << c.name;
}

// Two items of a megabyte each: an item is not split at any length, only at a comma or line end.
TEST(MergeReader, VeryLongLineIsOneItem) {
  const std::string big(1 << 20, 'x');
  const Records r = read_all(big + "," + big, 2);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0].size(), big.size());
  EXPECT_EQ(r[0][1].size(), big.size());
}

// The first record takes a and b; the second finds c, then the end, drops c and moves to the end,
// so a later call for one field, which c alone would fill, still returns false.
TEST(MergeReader, StaysAtTheEndOnceReached) {
  MergeReader r("a,b,c");
  std::vector<std::string> items;
  EXPECT_TRUE(r.next_record(2, items));
  EXPECT_FALSE(r.next_record(2, items));
  EXPECT_FALSE(r.next_record(1, items));
}

// Cuts the file at every length, inside quoted items and between CR and LF too; no prefix may
// yield more records than it has bytes, and the loop finishing shows no prefix hangs.
TEST(MergeReader, EveryPrefixOfAFileEndsWithoutHanging) {
  const std::string text = "\"A, B\"  ,C\r\n D ,\"E\r\n,,\"\"\r\n\"F";
  for (size_t n = 0; n <= text.size(); ++n)
    for (int nf = 1; nf <= 4; ++nf) EXPECT_LE(read_all(text.substr(0, n), nf).size(), n) << n;
}

}  // namespace
}  // namespace tc
