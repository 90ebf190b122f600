// Tests of the header file writer and reader.
#include "common/header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/errors.h"

namespace tc {
namespace {

// Ends every line with the given line end, the last line included; tests that want a final line
// without one cut the last two bytes afterwards.
std::string join(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string out;
  for (const auto& l : lines) out += l + std::string(end);
  return out;
}

// NAME C 20 (index 2) and PRICE N 8.2, never painted, SMALL index.
FIELDTABLE example_table() {
  // Members left unset, such as FIDXLEN[2] and FDEC[1], must default to 0 for the output to match
  // example_lines byte for byte.
  FIELDTABLE ft;
  ft.NFIELDS = 2;
  ft.IDXPTRSIZE = 2;
  // PAGEFIELDS is indexed from 1, so slot 0 stays 0 and page 1 holds both fields.
  ft.PAGEFIELDS = {0, 2, 0, 0, 0, 0, 0};
  ft.FNAME[1] = "NAME        ";
  ft.FROW[1] = 3;
  ft.FCOL[1] = 1;
  ft.FLEN[1] = 20;
  ft.FIDXLEN[1] = 2;
  ft.FTYPE[1] = TYPE_C;
  ft.FNAME[2] = "PRICE       ";
  ft.FROW[2] = 4;
  ft.FCOL[2] = 1;
  ft.FLEN[2] = 8;
  ft.FTYPE[2] = TYPE_N;
  ft.FDEC[2] = 2;
  return ft;
}

// The exact bytes of example_table: type 1 is the character field, type 5 the numeric one, and
// each field ends with an empty mask line. Indexes 3 to 6 hold field 1's name, position,
// definition and mask; indexes 7 to 10 hold field 2's.
std::vector<std::string> example_lines() {
  return {"TALLYCRAFTER 4.0",
          "2,2",
          "2,0,0,0,0,0",
          "NAME        ",
          "3,1",
          "20,2,1,0",
          "",
          "PRICE       ",
          "4,1",
          "8,0,5,2",
          ""};
}

// A header of n one-line fields, each "F<i>" of type C with the given length and index length.
std::vector<std::string> fields_header(int n, int flen, int fidxlen, int idxptrsize = 2) {
  std::vector<std::string> lines = {"TALLYCRAFTER 4.0",
                                    std::to_string(n) + "," + std::to_string(idxptrsize)};
  std::string pages;
  // Spreads n fields twenty to a page: n = 45 gives 20,20,5,0,0,0.
  for (int p = 0, left = n; p < 6; ++p, left -= 20)
    pages += (p ? "," : "") + std::to_string(std::clamp(left, 0, 20));
  lines.push_back(pages);
  // Field f's four lines start at index 3 + 4(f-1), so its definition line sits at 5, 9, 13 and so
  // on.
  for (int f = 1; f <= n; ++f) {
    lines.push_back("F" + std::to_string(f));
    // Rows cycle through 3..22, so every field stays within the row limit of 25.
    lines.push_back(std::to_string((f - 1) % 20 + 3) + ",1");
    lines.push_back(std::to_string(flen) + "," + std::to_string(fidxlen) + ",1,0");
    lines.push_back("");
  }
  return lines;
}

TEST(FormatHeader, WritesTheTwoFieldExampleByteForByte) {
  EXPECT_EQ(format_header(example_table()), join(example_lines()));
}

TEST(ParseHeader, ReadsTheTwoFieldExample) {
  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(join(example_lines()), ft));
  EXPECT_EQ(ft.NFIELDS, 2);
  EXPECT_EQ(ft.IDXPTRSIZE, 2);
  EXPECT_EQ(ft.FNAME[1], "NAME        ");
  EXPECT_EQ(ft.FNAME[2], "PRICE       ");
  EXPECT_EQ(ft.FTYPE[2], TYPE_N);
  EXPECT_EQ(ft.FLEN[2], 8);
  EXPECT_EQ(ft.FDEC[2], 2);
  EXPECT_EQ(ft.FIDXLEN[1], 2);
  EXPECT_EQ(ft.FROW[2], 4);
  EXPECT_EQ(ft.FCOL[2], 1);
  EXPECT_EQ(ft.FINITIAL[1], 'N');
  EXPECT_EQ(ft.FINITIAL[2], 'P');
  // The derived values follow from the example: FKEYPOS 1 then 1 + 2, RECLEN 20 + 8 + 1,
  // IDXENTRYLEN 2 + 0 + 2.
  EXPECT_EQ(ft.FKEYPOS[1], 1);
  EXPECT_EQ(ft.FKEYPOS[2], 3);
  EXPECT_EQ(ft.RECLEN, 29);
  EXPECT_EQ(ft.IDXENTRYLEN, 4);
  EXPECT_EQ(ft.NPAGES, 1);
  EXPECT_EQ(ft.NLISTPAGES, 1);
  EXPECT_FALSE(ft.HASMASKS);
  for (const auto& line : ft.SCREENTEXT) EXPECT_EQ(line, "");
}

TEST(ParseHeader, AcceptsLoneLineFeeds) {
  FIELDTABLE crlf, lf;
  ASSERT_TRUE(parse_header(join(example_lines()), crlf));
  ASSERT_TRUE(parse_header(join(example_lines(), "\n"), lf));
  // Writing both tables back out must give the same bytes, which shows the two line ends read
  // alike.
  EXPECT_EQ(format_header(lf), format_header(crlf));
  EXPECT_EQ(lf.RECLEN, 29);
}

TEST(ParseHeader, AcceptsAFinalLineWithoutLineEnd) {
  auto lines = example_lines();
  lines.back() = "+";
  std::string bytes = join(lines);
  // Dropping the final CR LF leaves field 2's mask line + unterminated; it must still be read.
  bytes.resize(bytes.size() - 2);
  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(bytes, ft));
  EXPECT_EQ(ft.FMASK[2], "+");
}

// Four fields cover a date mask, a formula with quotes and a comma, four-byte index pointers and
// full screen text. Writing, reading and writing again must give identical bytes.
TEST(Header, RoundTripsMasksFormulasAndScreenText) {
  FIELDTABLE ft = example_table();
  ft.NFIELDS = 4;
  ft.PAGEFIELDS[1] = 4;
  ft.FNAME[3] = "  BORN      ";
  ft.FROW[3] = 12;
  ft.FCOL[3] = 40;
  ft.FLEN[3] = 8;
  ft.FTYPE[3] = TYPE_D;
  ft.FMASK[3] = "  -  -  ";
  ft.FNAME[4] = "TOTAL       ";
  ft.FROW[4] = 22;
  ft.FCOL[4] = 60;
  ft.FLEN[4] = 10;
  ft.FIDXLEN[4] = 10;
  ft.FTYPE[4] = TYPE_F;
  ft.FDEC[4] = 2;
  ft.FMASK[4] = "IF PRICE IS GREATER THAN 100 THEN \"BIG, REALLY\" ELSE PRICE TIMES 2";
  ft.IDXPTRSIZE = 4;
  for (int i = 0; i < SCREENTEXTLINES; ++i) ft.SCREENTEXT[i] = std::string(80, char('A' + i));
  // An all-blank line must come back as 80 blanks, not trimmed.
  ft.SCREENTEXT[7] = std::string(80, ' ');

  const std::string bytes = format_header(ft);
  FIELDTABLE back;
  ASSERT_TRUE(parse_header(bytes, back));
  EXPECT_EQ(format_header(back), bytes);
  EXPECT_EQ(back.FMASK[4], ft.FMASK[4]);
  EXPECT_EQ(back.SCREENTEXT, ft.SCREENTEXT);
  // The name starts with blanks, yet the initial must be B.
  EXPECT_EQ(back.FINITIAL[3], 'B');
  EXPECT_EQ(back.RECLEN, 20 + 8 + 8 + 10 + 1);
  EXPECT_EQ(back.IDXENTRYLEN, 2 + 10 + 4);
  EXPECT_TRUE(back.HASMASKS);
}

TEST(FormatHeader, WritesTheScreenTextOnlyWhenItsFirstLineIsNotEmpty) {
  FIELDTABLE ft = example_table();
  ft.SCREENTEXT[1] = "ignored without line 0";
  EXPECT_EQ(format_header(ft), join(example_lines()));

  ft.SCREENTEXT[0] = "TITLE";
  auto lines = example_lines();
  lines.push_back("@");
  lines.push_back("TITLE");
  lines.push_back("ignored without line 0");
  // All SCREENTEXTLINES lines follow the @, the empty ones too.
  for (int i = 2; i < SCREENTEXTLINES; ++i) lines.push_back("");
  EXPECT_EQ(format_header(ft), join(lines));
}

TEST(FormatHeader, FitsNamesAndKeepsLineEndsOutOfTextLines) {
  FIELDTABLE ft = example_table();
  ft.FNAME[1] = "AB";
  ft.FNAME[2] = "ABCDEFGHIJKLMNOP";
  // CR and LF each become a blank, so A CR LF B LF C turns into A, two blanks, B, a blank, C.
  ft.FMASK[2] = "A\r\nB\nC";
  const std::string bytes = format_header(ft);
  EXPECT_NE(bytes.find("\r\nAB          \r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nABCDEFGHIJKL\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nA  B C\r\n"), std::string::npos);
  FIELDTABLE back;
  ASSERT_TRUE(parse_header(bytes, back));
  EXPECT_EQ(back.FMASK[2], "A  B C");
}

TEST(ParseHeader, NameLinesKeepLeadingBlanksAndAreFittedToTwelve) {
  // The name line is read raw: leading blanks stay, and the line is then padded or cut to twelve.
  // An empty or all-blank name yields a blank initial.
  struct Case {
    std::string line, fname;
    int16_t finitial;
  } cases[] = {
      {"   price", "   price    ", 'P'},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL", 'A'},
      {"x", "x           ", 'X'},
      {"", "            ", ' '},
      {"            ", "            ", ' '},
      {"              zed", "            ", 'Z'},  // the initial comes from the line as read
  };
  for (const auto& c : cases) {
    auto lines = example_lines();
    lines[3] = c.line;
    FIELDTABLE ft;
    ASSERT_TRUE(parse_header(join(lines), ft)) << c.line;
    EXPECT_EQ(ft.FNAME[1], c.fname) << c.line;
    EXPECT_EQ(ft.FINITIAL[1], c.finitial) << c.line;
  }
}

TEST(ParseHeader, HasMasksOnlyForANonEmptyMask) {
  auto lines = example_lines();
  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(join(lines), ft));
  EXPECT_FALSE(ft.HASMASKS);

  lines[5] = "8,0,3,0";  // NAME becomes a date field with its mask
  lines[6] = "  -  -  ";
  ASSERT_TRUE(parse_header(join(lines), ft));
  EXPECT_TRUE(ft.HASMASKS);
  EXPECT_EQ(ft.FMASK[1], "  -  -  ");
}

TEST(ParseHeader, FillsOnlyTheScreenTextLinesPresent) {
  auto lines = example_lines();
  // A blank before @ still starts screen text, because the line's items skip leading blanks.
  lines.push_back(" @");
  lines.push_back("first");
  lines.push_back("");
  lines.push_back("third");
  FIELDTABLE ft;
  // The stale line must be cleared even though only three lines follow the @.
  ft.SCREENTEXT[5] = "stale";
  ASSERT_TRUE(parse_header(join(lines), ft));
  EXPECT_EQ(ft.SCREENTEXT[0], "first");
  EXPECT_EQ(ft.SCREENTEXT[1], "");
  EXPECT_EQ(ft.SCREENTEXT[2], "third");
  for (int i = 3; i < SCREENTEXTLINES; ++i) EXPECT_EQ(ft.SCREENTEXT[i], "") << i;
}

TEST(ParseHeader, ReadsAtMostTwentyScreenLinesOfEightyCharacters) {
  auto lines = example_lines();
  lines.push_back("@");
  for (int i = 0; i < 25; ++i) lines.push_back(std::string(90, char('a' + i)));
  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(join(lines), ft));
  EXPECT_EQ(ft.SCREENTEXT[0], std::string(80, 'a'));
  EXPECT_EQ(ft.SCREENTEXT[19], std::string(80, 't'));
}

TEST(ParseHeader, AnyOtherLineAfterTheFieldsEndsReading) {
  // None of these has @ as its first item, so the line after it is not taken as screen text and
  // reading still succeeds.
  for (const char* extra : {"", "#", "X,@", "@@"}) {
    auto lines = example_lines();
    lines.push_back(extra);
    lines.push_back("not screen text");
    FIELDTABLE ft;
    ASSERT_TRUE(parse_header(join(lines), ft)) << extra;
    EXPECT_EQ(ft.SCREENTEXT[0], "") << extra;
  }
}

TEST(ParseHeader, CountsPagesAndListPages) {
  // 45 fields of length 10 on pages of 20, 20 and 5 give three pages and three list pages; the
  // record is 45 × 10 + 1 = 451.
  auto lines = fields_header(45, 10, 0);
  ASSERT_EQ(lines[2], "20,20,5,0,0,0");
  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(join(lines), ft));
  EXPECT_EQ(ft.NPAGES, 3);
  EXPECT_EQ(ft.NLISTPAGES, 3);
  EXPECT_EQ(ft.RECLEN, 451);
}

TEST(ParseHeader, KeyPositionsFollowTheIndexLengths) {
  auto lines = fields_header(3, 10, 0, 4);
  // Index lengths 2, 0 and 5 go on fields 1 to 3; with four-byte pointers the entry is 2 + 0 + 5 +
  // 4 = 11.
  lines[5] = "10,2,1,0";
  lines[9] = "10,0,1,0";
  lines[13] = "10,5,1,0";
  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(join(lines), ft));
  EXPECT_EQ(ft.FKEYPOS[1], 1);
  EXPECT_EQ(ft.FKEYPOS[2], 3);
  EXPECT_EQ(ft.FKEYPOS[3], 3);
  EXPECT_EQ(ft.IDXENTRYLEN, 7 + 4);
}

// Slot 5 lies beyond the two fields read, so only the reset can clear what an earlier table put
// there.
TEST(ParseHeader, ResetsWhatTheLastTableLeftInTheSlots) {
  FIELDTABLE ft;
  ft.FLEN[5] = 9;
  ft.FIDXLEN[5] = 3;
  ft.FDEC[5] = 1;
  ft.FMASK[5] = "old";
  ft.SCREENTEXT[0] = "old";
  ASSERT_TRUE(parse_header(join(example_lines()), ft));
  EXPECT_EQ(ft.FLEN[5], 0);
  EXPECT_EQ(ft.FIDXLEN[5], 0);
  EXPECT_EQ(ft.FDEC[5], 0);
  EXPECT_EQ(ft.FMASK[5], "");
  EXPECT_EQ(ft.SCREENTEXT[0], "");
}

TEST(ParseHeader, ReadsListItemsWithBlanksAndQuotes) {
  auto lines = example_lines();
  // Quotes around the signature, blanks around items, a quoted number and the leading zero in 020
  // must all parse as in the plain example.
  lines[0] = "  \"TALLYCRAFTER 4.0\"";
  lines[1] = " 2 , \"2\"";
  lines[2] = "2,0,0,0,0,\"0\"";
  lines[5] = "020, 2,1,0";
  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(join(lines), ft));
  EXPECT_EQ(ft.FLEN[1], 20);
  EXPECT_EQ(ft.RECLEN, 29);
}

TEST(ParseHeader, ChecksOnlyTheFirstItemOfTheSignatureLine) {
  auto lines = example_lines();
  // Items after the first one on the signature line are ignored.
  lines[0] = "TALLYCRAFTER 4.0,anything";
  FIELDTABLE ft;
  EXPECT_TRUE(parse_header(join(lines), ft));
}

TEST(ParseHeader, RefusesFormatErrorsAndLeavesNoFields) {
  struct Case {
    const char* what;
    size_t line;  // index into the example's lines; past the end truncates the file there
    std::string text;
  } cases[] = {
      {"earlier signature", 0, "TALLYCRAFTER 3.0"},
      {"lower-case signature", 0, "tallycrafter 4.0"},
      {"signature with more", 0, "TALLYCRAFTER 4.01"},
      {"empty first line", 0, ""},
      {"too many fields", 1, "121,2"},
      {"negative field count", 1, "-1,2"},
      {"pointer size 3", 1, "2,3"},
      {"too few numbers", 1, "2"},
      {"too many numbers", 1, "2,2,0"},
      {"not a number", 1, "2,x"},
      {"empty number", 1, "2,"},
      {"number with junk", 1, "2,2x"},
      {"decimal point", 1, "2,2.0"},
      {"huge number", 1, "2,99999999999"},
      {"five page counts", 2, "2,0,0,0,0"},
      {"negative page count", 2, "3,-1,0,0,0,0"},
      {"page counts above 120", 2, "100,21,0,0,0,0"},
      {"row 0", 4, "0,1"},
      {"row 26", 4, "26,1"},
      {"column 0", 4, "3,0"},
      {"column 81", 4, "3,81"},
      {"length 0", 5, "0,0,1,0"},
      {"negative length", 5, "-5,0,1,0"},
      {"length 251", 5, "251,2,1,0"},
      {"negative index length", 5, "20,-1,1,0"},
      {"index length above the field length", 5, "2,250,1,0"},
      {"index length one above the field length", 5, "20,21,1,0"},
      {"type 0", 5, "20,2,0,0"},
      {"type 7", 5, "20,2,7,0"},
      {"negative decimals", 9, "8,0,5,-2"},
      {"three numbers", 9, "8,0,5"},
  };
  // Each case edits one line of the valid example. An index length of 250 passes the 0..250 range
  // yet fails against a field length of 2, and page counts 100 and 21 pass singly but sum to 121.
  for (const auto& c : cases) {
    auto lines = example_lines();
    lines[c.line] = c.text;
    FIELDTABLE ft = example_table();
    // Stale screen text must be cleared by a failure as well.
    ft.SCREENTEXT[0] = "old";
    EXPECT_FALSE(parse_header(join(lines), ft)) << c.what;
    EXPECT_EQ(ft.NFIELDS, 0) << c.what;
    EXPECT_EQ(ft.IDXPTRSIZE, 2) << c.what;
    EXPECT_EQ(ft.PAGEFIELDS[1], 0) << c.what;
    // These are the empty table's derived values: RECLEN 1, IDXENTRYLEN 2 (the pointer size alone)
    // and NPAGES 1.
    EXPECT_EQ(ft.RECLEN, 1) << c.what;
    EXPECT_EQ(ft.IDXENTRYLEN, 2) << c.what;
    EXPECT_EQ(ft.NPAGES, 1) << c.what;
    EXPECT_EQ(ft.FLEN[1], 0) << c.what;
    EXPECT_EQ(ft.SCREENTEXT[0], "") << c.what;
  }
}

TEST(ParseHeader, RefusesAFileThatEndsInsideTheFields) {
  const auto lines = example_lines();
  // Every proper prefix must fail, from no lines at all up to a file missing only field 2's mask
  // line; keep never reaches the full length.
  for (size_t keep = 0; keep < lines.size(); ++keep) {
    const std::vector<std::string> head(lines.begin(), lines.begin() + keep);
    FIELDTABLE ft;
    EXPECT_FALSE(parse_header(join(head), ft)) << keep << " lines";
  }
}

TEST(ParseHeader, LimitsTheRecordToThreeThousandCharacters) {
  FIELDTABLE ft;
  // Twelve fields of 250 make exactly 3000 characters, RECLEN 3001; a thirteenth goes past the
  // limit and empties the table.
  ASSERT_TRUE(parse_header(join(fields_header(12, 250, 0)), ft));
  EXPECT_EQ(ft.RECLEN, 3001);
  EXPECT_FALSE(parse_header(join(fields_header(13, 250, 0)), ft));
  EXPECT_EQ(ft.NFIELDS, 0);
}

TEST(ParseHeader, ReadsTheLargestTable) {
  FIELDTABLE ft;
  // FIELDMAX fields of 25, all keyed: the record is 120 × 25 + 1 = 3001, the index entry is 3000 +
  // 4, there are six full pages, and the last key part starts after 119 parts of 25.
  ASSERT_TRUE(parse_header(join(fields_header(FIELDMAX, 25, 25, 4)), ft));
  EXPECT_EQ(ft.NFIELDS, FIELDMAX);
  EXPECT_EQ(ft.RECLEN, 3001);
  EXPECT_EQ(ft.IDXENTRYLEN, 3004);
  EXPECT_EQ(ft.NPAGES, 6);
  EXPECT_EQ(ft.NLISTPAGES, 6);
  EXPECT_EQ(ft.FKEYPOS[FIELDMAX], 1 + 119 * 25);
}

// Each test gets a fresh directory, which is removed with everything in it afterwards.
class HeaderFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tc-header-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so tmpl then holds the created path.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file as raw bytes, so CR LF line ends compare exactly.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_;
};

TEST_F(HeaderFile, WritesAndReadsBack) {
  const std::string hdr = path("MYDB.HDR");
  write_header(host_files(), hdr, example_table());
  EXPECT_EQ(contents(hdr), join(example_lines()));

  FIELDTABLE ft = example_table();
  ft.NFIELDS = 1;
  write_header(host_files(), hdr, ft);  // replaces the old header
  FIELDTABLE back;
  ASSERT_TRUE(read_header(host_files(), hdr, back));
  EXPECT_EQ(back.NFIELDS, 1);
  // With only NAME left, the record is 20 + 1.
  EXPECT_EQ(back.RECLEN, 21);
  // Exactly one entry remains, so the replacing write leaves no extra file beside the header.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(HeaderFile, ReportsAFormatErrorAsFalse) {
  const std::string hdr = path("OLD.HDR");
  // A well-formed line with the wrong signature: read_header returns false rather than throwing.
  std::ofstream(hdr, std::ios::binary) << "TALLYCRAFTER 3.0\r\n";
  FIELDTABLE ft;
  EXPECT_FALSE(read_header(host_files(), hdr, ft));
}

TEST_F(HeaderFile, RefusesAnOversizedFile) {
  auto lines = example_lines();
  // The last line alone is HEADERFILEMAX bytes, so the file exceeds the limit and is refused
  // unread.
  lines.back() = std::string(HEADERFILEMAX, 'x');
  const std::string hdr = path("BIG.HDR");
  std::ofstream(hdr, std::ios::binary) << join(lines);
  FIELDTABLE ft;
  EXPECT_FALSE(read_header(host_files(), hdr, ft));
  EXPECT_EQ(ft.NFIELDS, 0);
}

TEST_F(HeaderFile, ThrowsForAMissingFileOrDirectory) {
  FIELDTABLE ft;
  try {
    // A missing file throws, carrying the not-found number and the read operation.
    read_header(host_files(), path("NONE.HDR"), ft);
    FAIL() << "no error";
  } catch (const TcError& e) {
    EXPECT_EQ(e.number(), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(e.operation(), OP_READ_HEADER);
  }
  try {
    // Writing into a missing directory throws with the write operation; the error number is not
    // checked here.
    write_header(host_files(), path("NODIR/MYDB.HDR"), example_table());
    FAIL() << "no error";
  } catch (const TcError& e) {
    EXPECT_EQ(e.operation(), OP_WRITE_HEADER);
  }
}

}  // namespace
}  // namespace tc
