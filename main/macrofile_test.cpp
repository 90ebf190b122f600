// The macro file reader: lines to slots, assignment by presence, limits and failures.
#include "main/macrofile.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// One table row: the raw file bytes and the texts expected in slots 1 upward.
struct MacroCase {
  std::string bytes;
  std::vector<std::string> texts;  // slots 1.. that are assigned; the rest must be unassigned
};

class ParseMacroKeys : public ::testing::TestWithParam<MacroCase> {};

// Checks all nine slots. Slots covered by texts hold that text and key 314 + n; the rest must be
// empty with key 0.
TEST_P(ParseMacroKeys, FillsTheSlotsWhoseLinesExist) {
  const MacroCase& c = GetParam();
  const MacroKeys m = parse_macro_keys(c.bytes);
  for (int n = 1; n <= MACROSLOTS; ++n) {
    // i is the zero-based index into texts for slot n, so slot 1 reads texts[0].
    const size_t i = static_cast<size_t>(n - 1);
    if (i < c.texts.size()) {
      EXPECT_EQ(m.MACROTEXT[n], c.texts[i]) << "slot " << n;
      EXPECT_EQ(m.MACROKEY[n], 314 + n) << "slot " << n;
    } else {
      EXPECT_EQ(m.MACROTEXT[n], "") << "slot " << n;
      EXPECT_EQ(m.MACROKEY[n], 0) << "slot " << n;
    }
  }
}

// Builds n lines of each, each ended by CR LF; lines(8, "") gives eight empty lines.
std::string lines(int n, const std::string& each) {
  std::string s;
  for (int i = 0; i < n; ++i) s += each + "\r\n";
  return s;
}

// The cases cover an empty file (no slot assigned), a last line with no end, empty lines that
// still assign, lines past the ninth dropped, a bare CR inside a line kept, and a 300-character
// line cut to 250.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseMacroKeys,
    ::testing::Values(
        MacroCase{"", {}},
        MacroCase{"DONE}\r\n" + lines(8, ""), {"DONE}", "", "", "", "", "", "", "", ""}},
        MacroCase{"DONE<ENTER>\r\n", {"DONE<ENTER>"}},
        MacroCase{"A\nB\r\nC", {"A", "B", "C"}},  // lone LF, no last line end
        MacroCase{"\r\n\r\n", {"", ""}},          // assigned, playing nothing
        MacroCase{lines(12, "x"), {"x", "x", "x", "x", "x", "x", "x", "x", "x"}},
        MacroCase{"say \"hi\", then<TAB>\r\n", {"say \"hi\", then<TAB>"}},  // raw, no quotes
        MacroCase{"A\rB\r\r\n", {"A\rB\r"}},  // only the CR before LF goes
        MacroCase{std::string(300, 'k') + "\r\nnext\r\n", {std::string(250, 'k'), "next"}}));

// A missing file comes out as ERR_FILE_NOT_FOUND, with its operation rewritten to OP_READ_MACROS.
TEST(ReadMacroKeys, MissingFileIsAnErrorOfTheMacroRead) {
  MemFileSystem fs;
  try {
    read_macro_keys(fs, "/NONE.KEY");
    FAIL() << "no error";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(e.operation(), OP_READ_MACROS);
  }
}

TEST(ReadMacroKeys, ReadsOnlyTheStartOfAHugeFile) {
  MemFileSystem fs;
  fs.put("/BIG.KEY", "F1\r\n" + std::string(MACROFILEMAX * 2, 'z'));
  const MacroKeys m = read_macro_keys(fs, "/BIG.KEY");
  EXPECT_EQ(m.MACROTEXT[1], "F1");
  EXPECT_EQ(m.MACROTEXT[2], std::string(MACROTEXTMAX, 'z'));
  EXPECT_EQ(m.MACROKEY[3], 0);
}

}  // namespace
}  // namespace tc
