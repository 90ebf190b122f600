// The line reader: each way a line can end, the last line without an end, and what is left.
#include "common/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tc {
namespace {

// Reads lines until next returns nullopt and then requires at_end, so a reader that stops with
// bytes still unread fails the test, not only one that splits them wrongly.
std::vector<std::string> lines(std::string_view bytes, LineReader::Ends ends) {
  LineReader in(bytes, ends);
  std::vector<std::string> out;
  while (const auto line = in.next()) out.emplace_back(*line);
  EXPECT_TRUE(in.at_end());
  return out;
}

// One input and the lines each mode must give; e.g. "a\rb\n" is the single line "a\rb" under Lf,
// where a CR not before LF stays in the line, but "a" and "b" under AnyEnd.
struct LinesCase {
  std::string bytes;
  std::vector<std::string> lf;       // Ends::Lf
  std::vector<std::string> any_end;  // Ends::AnyEnd
};

class LineReaderTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineReaderTest, SplitsAsItsLineEndsSay) {
  const LinesCase& c = GetParam();
  EXPECT_EQ(lines(c.bytes, LineReader::Ends::Lf), c.lf);
  EXPECT_EQ(lines(c.bytes, LineReader::Ends::AnyEnd), c.any_end);
}

// In "a\n\rb" under AnyEnd the LF ends "a" and the CR after it then ends an empty line of its own,
// since only CR followed by LF counts once.
INSTANTIATE_TEST_SUITE_P(
    Ends, LineReaderTest,
    ::testing::Values(LinesCase{"", {}, {}}, LinesCase{"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
                      LinesCase{"a\nb", {"a", "b"}, {"a", "b"}},
                      LinesCase{"a\r", {"a"}, {"a"}},  // a CR at the very end goes either way
                      LinesCase{"a\rb\n", {"a\rb"}, {"a", "b"}},
                      LinesCase{"a\r\r\n", {"a\r"}, {"a", ""}},
                      LinesCase{"\n\n", {"", ""}, {"", ""}},
                      LinesCase{"a\n\rb", {"a", "\rb"}, {"a", "", "b"}}));

TEST(LineReader, OnlyBlankLinesOrTheEndOfFileMarkLeft) {
  LineReader in("a\r\n \t\r\n\r\n", LineReader::Ends::AnyEnd);
  EXPECT_FALSE(in.only_blank_lines_left());
  in.next();
  // After "a" only blanks, a tab and line ends remain, so blank lines are all that is left while
  // at_end is still false.
  EXPECT_TRUE(in.only_blank_lines_left());
  EXPECT_FALSE(in.at_end());

  LineReader marked(
      "a\r\n\x1a"
      "b\r\n",
      LineReader::Ends::AnyEnd);
  // The next byte is the end-of-file mark 0x1A, which stops the scan with true although "b"
  // follows it.
  marked.next();
  EXPECT_TRUE(marked.only_blank_lines_left());
  LineReader text_after("a\r\n\r\nb", LineReader::Ends::AnyEnd);
  // An empty line and then "b" without an end: the scan reaches "b" and answers false.
  text_after.next();
  EXPECT_FALSE(text_after.only_blank_lines_left());
}

}  // namespace
}  // namespace tc
