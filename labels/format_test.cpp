// The .LBL file: written byte for byte, read back, old forms, and damaged files refused.
#include <gtest/gtest.h>

#include <string>

#include "labels/lbl.h"

namespace tc {
namespace {

// NAME and a text on line 1 (NAME fixed at column 3), STREET on line 2.
LABELFORMAT sample() {
  LABELFORMAT f;
  f.LAYOUT = {1, 1001, ENDLINE, 2, ENDLAYOUT};
  // One fixed column per LAYOUT entry; each pair is written as code,column, so the first is "1,3".
  f.FIXEDCOL = {3, 0, 0, 0, 0};
  f.LABELTEXTS[1] = "Dear";
  // TEXTNEXT 2 makes the file write the count 2 and slots 1 and 2, so an empty line follows
  // "Dear".
  f.TEXTNEXT = 2;
  f.SPACING = 1;
  f.PITCH = 2;
  f.LPI = 8;
  f.PAGING = 1;
  f.ROWSPERPAGE = 10;
  f.NOBLANKS = 0;
  f.CRITERIA = "STATE IS NY";
  f.TITLE = "   Members";
  return f;
}

// ACROSS 2, LABELWIDTH 40, LINESDOWN 7, LABELSPARE 1, LABELLINES 6, TABPOS 3, written in this
// order after TOPMARGIN.
const LabelSizes kSizes{2, 40, 7, 1, 6, 3};

// Lines counted from 0: signature 0, entry count 1, pairs 2-6, slot count 7, slots 8-9, options
// 10-18, CRITERIA 19, TITLE 20, TOPMARGIN 21, sizes 22-27, LPI 28; with_line's numbers below
// follow this.
const std::string kSampleFile =
    "\"TALLYCRAFTER 4.0 LABEL FORMAT\"\r\n"
    "5\r\n"
    "1,3\r\n"
    "1001,0\r\n"
    "500,0\r\n"
    "2,0\r\n"
    "2000,0\r\n"
    "2\r\n"
    "Dear\r\n"
    "\r\n"
    "1\r\n"   // SPACING
    "2\r\n"   // PITCH
    "-1\r\n"  // CONTINUOUS
    "1\r\n"   // PAGING
    "-1\r\n"  // TITLEON
    "-1\r\n"  // PAGENUMON
    "-1\r\n"  // DATEON
    "10\r\n"  // ROWSPERPAGE
    "0\r\n"   // NOBLANKS
    "STATE IS NY\r\n"
    "   Members\r\n"
    "4\r\n"  // TOPMARGIN
    "2\r\n40\r\n7\r\n1\r\n6\r\n3\r\n"
    " 8 \r\n";

TEST(LabelFormatFile, WrittenByteForByte) {
  EXPECT_EQ(format_label_file(sample(), kSizes, 4), kSampleFile);
}

TEST(LabelFormatFile, ReadsBackWhatWasWritten) {
  LABELFORMAT current;
  current.PITCH = 3;
  current.LPI = 6;
  // The current PITCH 3 and LPI 6 differ from the file's 2 and 8, so the results show which values
  // are taken and which are held back.
  const LoadedFormat l = parse_label_file(kSampleFile, current);
  ASSERT_TRUE(l.signature_ok);
  ASSERT_EQ(l.problem, "");
  const LABELFORMAT& f = l.format;
  EXPECT_EQ(f.LAYOUT, sample().LAYOUT);
  EXPECT_EQ(f.FIXEDCOL, sample().FIXEDCOL);
  EXPECT_EQ(f.LABELTEXTS[1], "Dear");
  EXPECT_EQ(f.LABELTEXTS[2], "");
  EXPECT_EQ(f.TEXTNEXT, 2);
  EXPECT_EQ(f.LPI, 8);
  EXPECT_TRUE(l.has_lpi);
  EXPECT_EQ(f.PITCH, 3) << "the pitch waits for the preview";
  EXPECT_EQ(l.held_pitch, 2);
  EXPECT_EQ(l.TOPMARGIN, 4);
  // One ENDLINE and the ENDLAYOUT make two counted lines.
  EXPECT_EQ(l.layout_lines, 2);
  EXPECT_EQ(l.held_sizes.ACROSS, 2);
  EXPECT_EQ(l.held_sizes.LABELWIDTH, 40);
  EXPECT_EQ(l.held_sizes.LABELLINES, 6);
  EXPECT_EQ(l.held_sizes.TABPOS, 3);
  EXPECT_EQ(f.CRITERIA, "STATE IS NY");
  EXPECT_EQ(f.TITLE, "   Members");
  // With the held pitch put back, writing with the held sizes and TOPMARGIN must give the same
  // bytes again.
  LABELFORMAT again = f;
  again.PITCH = l.held_pitch;
  EXPECT_EQ(format_label_file(again, l.held_sizes, l.TOPMARGIN), kSampleFile);
}

TEST(LabelFormatFile, SlotCountIsOneMoreThanTheTextsInUse) {
  LABELFORMAT f;
  f.LAYOUT = {1001, 1002, ENDLAYOUT};
  f.FIXEDCOL = {0, 0, 0};
  f.LABELTEXTS[1] = "A";
  f.LABELTEXTS[2] = "B";
  f.TEXTNEXT = 3;
  const std::string file = format_label_file(f, LabelSizes{}, 0);
  // The ENDLAYOUT pair, the count 3, slots A, B and an empty third, then SPACING 1 must follow
  // each other.
  EXPECT_NE(file.find("\r\n2000,0\r\n3\r\nA\r\nB\r\n\r\n1\r\n"), std::string::npos) << file;
  const LoadedFormat l = parse_label_file(file, LABELFORMAT{});
  EXPECT_EQ(l.problem, "");
  EXPECT_EQ(l.format.TEXTNEXT, 3);
  EXPECT_EQ(l.format.LABELTEXTS[3], "");
}

TEST(LabelFormatFile, FourEmptyLines) {
  LABELFORMAT f;
  f.LAYOUT = {ENDLINE, ENDLINE, ENDLINE, ENDLAYOUT};
  f.FIXEDCOL = {0, 0, 0, 0};
  // Three ENDLINE codes and the ENDLAYOUT count as four lines, the empty ones included.
  const LoadedFormat l = parse_label_file(format_label_file(f, LabelSizes{}, 0), LABELFORMAT{});
  EXPECT_EQ(l.problem, "");
  EXPECT_EQ(l.layout_lines, 4);
}

// kSampleFile with one line replaced (0-based line number).
std::string with_line(int n, const std::string& text) {
  std::string s = kSampleFile;
  size_t at = 0;
  // Each step moves past the next CR LF; every line of kSampleFile ends with one, so the replace
  // keeps the line end. Example: n 1 replaces the count "5".
  for (int i = 0; i < n; ++i) at = s.find("\r\n", at) + 2;
  return s.replace(at, s.find("\r\n", at) - at, text);
}

TEST(LabelFormatFile, OldQuotedFormLosesItsQuotes) {
  const std::string quoted = [] {
    std::string s = kSampleFile;
    // A quoted slot alone does not mark the old form (see the next test); the quoted criteria do,
    // and then the texts lose their quotes.
    s.replace(s.find("Dear"), 4, "\"Dear\"");
    s.replace(s.find("STATE IS NY"), 11, "\"ALL\"");
    return s;
  }();
  const LoadedFormat l = parse_label_file(quoted, LABELFORMAT{});
  ASSERT_EQ(l.problem, "");
  EXPECT_EQ(l.format.CRITERIA, "ALL");
  EXPECT_EQ(l.format.TITLE, "   Members");
  EXPECT_EQ(l.format.LABELTEXTS[1], "Dear");
  // Saved again, it takes the current form.
  LABELFORMAT again = l.format;
  again.PITCH = l.held_pitch;
  std::string current = kSampleFile;
  current.replace(current.find("STATE IS NY"), 11, "ALL");
  // Only CRITERIA differs from kSampleFile, written as ALL without quotes.
  EXPECT_EQ(format_label_file(again, l.held_sizes, l.TOPMARGIN), current);

  // A quoted title alone marks the file too.
  std::string title = kSampleFile;
  title.replace(title.find("Dear"), 4, "\"Dear\"");
  title.replace(title.find("   Members"), 10, "\"   Members\"");
  EXPECT_EQ(parse_label_file(title, LABELFORMAT{}).format.LABELTEXTS[1], "Dear");
}

TEST(LabelFormatFile, UnquotedCriteriaKeepTheTextsQuotes) {
  std::string s = kSampleFile;
  s.replace(s.find("Dear"), 4, "\"Dear\"");
  // CRITERIA and TITLE are unquoted, so the slot's quotes stay part of its text.
  const LoadedFormat l = parse_label_file(s, LABELFORMAT{});
  ASSERT_EQ(l.problem, "");
  EXPECT_EQ(l.format.LABELTEXTS[1], "\"Dear\"");
  EXPECT_EQ(l.format.CRITERIA, "STATE IS NY");
}

TEST(LabelFormatFile, WithoutTheLpiLineTheCurrentLpiStays) {
  std::string s = kSampleFile;
  // Cuts from the LPI line to the end, so the file stops after TABPOS's CR LF.
  s.erase(s.find(" 8 \r\n"));
  // Tried ends: nothing more, one extra empty line, or a single 0x1A byte.
  for (const std::string tail : {"", "\r\n", "\x1a"}) {
    LABELFORMAT current;
    current.LPI = 8;
    LoadedFormat l = parse_label_file(s + tail, current);
    ASSERT_EQ(l.problem, "") << tail;
    EXPECT_FALSE(l.has_lpi);
    EXPECT_EQ(l.format.LPI, 8);
    current.LPI = 6;
    l = parse_label_file(s + tail, current);
    EXPECT_EQ(l.format.LPI, 6);
    // Saved again, it gains the line.
    l.format.PITCH = l.held_pitch;
    // Writing adds the LPI line back, here the current 6 as " 6 ".
    EXPECT_EQ(format_label_file(l.format, l.held_sizes, l.TOPMARGIN), s + " 6 \r\n");
  }
}

TEST(LabelFormatFile, SignatureChecksItsFirst15Characters) {
  struct Case {
    std::string line;
    bool ok;
  };
  // These cases show that, after one optional opening quote, the first 15 characters must match
  // exactly: any text after "4." passes; lower case, version 3 or fewer than 15 characters fail.
  for (const Case& c : std::initializer_list<Case>{
           {"\"TALLYCRAFTER 4.7 LABEL FORMAT\"", true},
           {"\"TALLYCRAFTER 4.\"", true},
           {"TALLYCRAFTER 4.0 LABEL FORMAT", true},
           {"TALLYCRAFTER 4.0,LABEL", true},
           {"\"TALLYCRAFTER 3.0 LABEL FORMAT\"", false},
           {"\"tallycrafter 4.0 label format\"", false},
           {"\"TALLYCRAFTER 4\"", false},
           {"TALLYCRAFTER,4.0", false},
           {"", false},
       }) {
    const LoadedFormat l = parse_label_file(with_line(0, c.line), LABELFORMAT{});
    EXPECT_EQ(l.signature_ok, c.ok) << c.line;
    // Only accepted signatures must also parse without a problem.
    if (c.ok) {
      EXPECT_EQ(l.problem, "") << c.line;
    }
  }
  EXPECT_FALSE(parse_label_file("", LABELFORMAT{}).signature_ok);
}

TEST(LabelFormatFile, OtherLineEndingsRead) {
  std::string lf, cr;
  // lf drops every CR and cr every LF, giving LF-only and CR-only line ends.
  for (const char c : kSampleFile) {
    if (c != '\r') lf += c;
    if (c != '\n') cr += c;
  }
  EXPECT_EQ(parse_label_file(lf, LABELFORMAT{}).problem, "");
  EXPECT_EQ(parse_label_file(cr, LABELFORMAT{}).format.LAYOUT, sample().LAYOUT);
}

TEST(LabelFormatFile, DamagedFilesAreRefusedAndLeaveTheCurrentFormat) {
  struct Case {
    int line;
    std::string text;
  };
  // Each case names a line of kSampleFile, counted from 0, and the text put in it.
  for (const Case& c : std::initializer_list<Case>{
           {1, "0"},    // no entries, not even ENDLAYOUT
           {1, "100"},  // above the 99 entries
           {1, "-5"},      {1, "x"},
           {1, "4"},  // the count misses ENDLAYOUT: a text line becomes a pair
           {2, "1"},  // half a pair
           {2, "1,3,4"},   {2, "1,junk"},
           {2, "40000,0"},  // not a 16-bit number
           {2, "121,0"},    // names no field
           {2, "700,0"},   {2, "1000,0"},
           {2, "1100,0"},                  // no text slot 100 for the designer's codes
           {2, "1,-1"},    {2, "2000,0"},  // ENDLAYOUT before the end
           {6, "2,0"},                     // no final ENDLAYOUT
           {7, "0"},                       // text slots 1..100
           {7, "101"},     {10, "4.5"},    // SPACING
           {11, "4"},                      // PITCH
           {17, "100"},                    // ROWSPERPAGE
           {21, "-1"},                     // TOPMARGIN
           {22, "6"},                      // ACROSS
           {23, "0"},                      // LABELWIDTH
           {24, "0"},                      // LINESDOWN
           {26, "18"},                     // LABELLINES
           {26, "8"},                      // LABELLINES above LINESDOWN
           {27, "-1"},                     // TABPOS
           {28, " 7 "},                    // LPI
           {28, "six"},
       }) {
    LABELFORMAT current;
    // A current LAYOUT unlike the file's shows that a refused file leaves the current format as it
    // was.
    current.LAYOUT = {3, ENDLAYOUT};
    const LoadedFormat l = parse_label_file(with_line(c.line, c.text), current);
    EXPECT_TRUE(l.signature_ok);
    EXPECT_NE(l.problem, "") << "line " << c.line << ": " << c.text;
    EXPECT_EQ(l.format.LAYOUT, current.LAYOUT);
  }
}

TEST(LabelFormatFile, MoreThan17LinesRefused) {
  LABELFORMAT f;
  // 17 ENDLINE codes and the ENDLAYOUT make 18 lines, one above MAXLABELLINES; FIXEDCOL matches
  // LAYOUT's size.
  f.LAYOUT.assign(17, ENDLINE);
  f.LAYOUT.push_back(ENDLAYOUT);
  f.FIXEDCOL.assign(18, 0);
  EXPECT_NE(parse_label_file(format_label_file(f, LabelSizes{}, 0), f).problem, "");
  // One ENDLINE fewer leaves 17 lines, which is accepted.
  f.LAYOUT.erase(f.LAYOUT.begin());
  f.FIXEDCOL.pop_back();
  EXPECT_EQ(parse_label_file(format_label_file(f, LabelSizes{}, 0), f).problem, "");
}

TEST(LabelFormatFile, EveryTruncationBeforeTheSizesEndIsRefused) {
  const size_t sizes_end = kSampleFile.find(" 8 ");
  for (size_t n = 0; n < kSampleFile.size(); ++n) {
    const LoadedFormat l = parse_label_file(kSampleFile.substr(0, n), LABELFORMAT{});
    // The last size line may lose its CR LF and still be whole.
    if (n + 2 < sizes_end)
      EXPECT_TRUE(!l.signature_ok || !l.problem.empty()) << n;
    else
      EXPECT_EQ(l.problem, "") << n;
  }
}

}  // namespace
}  // namespace tc
