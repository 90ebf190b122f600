/*
 * Runs the CSV reader, the delimiter guess and the writer over files held in memory. read_all
 * turns each record or refusal into one string, so a whole file's outcome compares as one vector.
 * The dialect table is read in pieces as small as one byte, so each line end, doubled quote and
 * byte order mark is split between reads somewhere. Writer output goes back through the reader to
 * show the two agree, and the fuzz check runs over every table case and every stored corpus seed.
 */
#include "exchange/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/corpus_replay.h"
#include "fuzz/csv_check.h"

namespace tc {
namespace {

// "LINE:field|field" for a record, "LINE!reason|original text" for a refusal.
std::vector<std::string> read_all(std::string_view bytes, CsvOptions opt) {
  BytesFile file(bytes);
  CsvReader reader(file, opt);
  std::vector<std::string> out;
  CsvRecord rec;
  while (reader.next(rec)) {
    std::string s = std::to_string(rec.line);
    if (rec.refused()) {
      s += "!" + rec.refusal + "|" + rec.text;
    } else {
      s += ":";
      // Fields are joined with '|', so empty fields show as nothing between separators: a line of
      // two commas gives "1:||", and a line holding only "" gives "1:".
      for (size_t i = 0; i < rec.fields.size(); ++i) s += (i ? "|" : "") + rec.fields[i];
    }
    out.push_back(s);
  }
  return out;
}

// One input and the strings read_all must give for it. delimiter, strict and max_record start at
// the CsvOptions defaults, so a case names only those it changes, in this order.
struct DialectCase {
  const char* name;
  std::string input;
  std::vector<std::string> expected;
  char delimiter = ',';
  bool strict = true;
  size_t max_record = size_t{1} << 20;
};

const std::vector<DialectCase> dialect_cases = {
    {"lf", "a,b\nc,d\n", {"1:a|b", "2:c|d"}},
    {"crlf", "a,b\r\nc,d\r\n", {"1:a|b", "2:c|d"}},
    {"cr", "a,b\rc,d\r", {"1:a|b", "2:c|d"}},
    {"no final line end", "a,b\nc,d", {"1:a|b", "2:c|d"}},
    {"bom skipped",
     "\xEF\xBB\xBF"
     "a,b\r\n",
     {"1:a|b"}},
    {"quoted delimiter and doubled quotes",
     "\"a,b\",\"say \"\"hi\"\"\",\"\"\"\"\n",
     {"1:a,b|say \"hi\"|\""}},
    {"line ends inside quotes count as lines",
     "\"x\r\ny\",\"1\r2\n3\"\nz,2\n",
     {"1:x\r\ny|1\r2\n3", "5:z|2"}},
    {"blank lines passed over", "a\n\n\r\n\rb\n", {"1:a", "5:b"}},
    {"empty fields", ",,\n\"\"\n\"\",x\n", {"1:||", "2:", "3:|x"}},
    {"blanks kept", " a , b \n\" c \"\n", {"1: a | b ", "2: c "}},
    {"semicolon", "a;b,c\n\"x;y\";z\n", {"1:a|b,c", "2:x;y|z"}, ';'},
    {"tab", "a\tb c\n\"x\ty\"\t\n", {"1:a|b c", "2:x\ty|"}, '\t'},
    {"quote in unquoted field refused when strict",
     "ab\"c,d\nx,y\n",
     {"1!quote inside an unquoted field|ab\"c,d", "2:x|y"}},
    {"quote in unquoted field kept when lenient",
     "ab\"c\"\"d,e\nx,y\n",
     {"1:ab\"c\"\"d|e", "2:x|y"},
     ',',
     false},
    {"text after a closing quote refused when lenient too",
     "\"a\"b,c\r\nx\r\n",
     {"1!text after a closing quote|\"a\"b,c", "2:x"},
     ',',
     false},
    {"open quote to the end of the file costs its first line only",
     "a,\"b\r\nc,d\r\ne\r\n",
     {"1!quote not closed|a,\"b", "2:c|d", "3:e"}},
    {"open quote on the last line", "x\n\"abc", {"1:x", "2!quote not closed|\"abc"}},
    {"bad record over several lines: reading goes on after its first line",
     "1,\"abc\n2,def\n3,\"ghi\"\n",
     {"1!text after a closing quote|1,\"abc", "2:2|def", "3:3|ghi"}},
    {"long line refused, next line read",
     "abcdefghij,k\nab\n",
     {"1!record too long|abcdefgh", "2:ab"},
     ',',
     true,
     8},
    {"long quoted record refused by its first line",
     "\"ab\ncd\nef\"\nz\n",
     {"1!record too long|\"ab", "2:cd", "3!quote inside an unquoted field|ef\"", "4:z"},
     ',',
     true,
     8},
    {"record at the limit read", "abcdefgh\n", {"1:abcdefgh"}, ',', true, 8},
};

TEST(CsvReader, DialectCasesInPiecesOfEverySize) {
  for (const DialectCase& c : dialect_cases) {
    // Pieces of 1, 2 and 3 bytes split every CR LF, doubled quote and byte order mark across
    // reads; 65536 takes each input in one read. The expected strings are the same for every piece
    // size.
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{65536}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(chunk));
      CsvOptions opt;
      opt.delimiter = c.delimiter;
      opt.strict = c.strict;
      opt.max_record = c.max_record;
      opt.chunk = chunk;
      EXPECT_EQ(read_all(c.input, opt), c.expected);
      // Every case also keeps the promises the fuzz target checks.
      const char head = static_cast<char>((c.delimiter == ';'    ? 1
                                           : c.delimiter == '\t' ? 2
                                                                 : 0) |
                                          (c.strict ? 4 : 0));
      // The leading byte packs the options from the lines above: 1 for ';', 2 for tab, 0 for ',',
      // plus 4 when strict, so a strict semicolon case starts with byte 5. The check must return
      // an empty string.
      EXPECT_EQ(check_csv_input(std::string(1, head) + c.input), "");
    }
  }
}

// 3 << 19 is 1572864 bytes, half again the default max_record of 1048576. The refusal reports the
// whole line's length but keeps only max_record bytes of text. The second line is exactly
// max_record bytes and is read, because only a record that grows past the limit is refused.
TEST(CsvReader, RecordOverAMebibyteRefusedKeepingALimitedText) {
  const std::string big(3 << 19, 'x');  // 1.5 MiB on one line
  const std::string at_limit(size_t{1} << 20, 'y');
  const std::string input = big + "\n" + at_limit + "\r\nok\r\n";
  BytesFile file(input);
  CsvReader reader(file);
  CsvRecord rec;
  ASSERT_TRUE(reader.next(rec));
  EXPECT_EQ(rec.refusal, "record too long");
  EXPECT_EQ(rec.line, 1u);
  EXPECT_EQ(rec.length, big.size());
  EXPECT_EQ(rec.text.size(), size_t{1} << 20);
  ASSERT_TRUE(reader.next(rec));
  EXPECT_FALSE(rec.refused());
  EXPECT_EQ(rec.line, 2u);
  EXPECT_EQ(rec.fields, std::vector<std::string>{at_limit});
  ASSERT_TRUE(reader.next(rec));
  EXPECT_EQ(rec.line, 3u);
  EXPECT_EQ(rec.fields, std::vector<std::string>{"ok"});
  // The end of the file holds: every call after it returns false again.
  EXPECT_FALSE(reader.next(rec));
  EXPECT_FALSE(reader.next(rec));
}

TEST(CsvReader, ReportsTheOriginalTextAndWhereItLies) {
  const std::string input = "\xEF\xBB\xBF\"a\"\"\",b\r\n\r\nc\n";
  BytesFile file(input);
  CsvReader reader(file);
  CsvRecord rec;
  ASSERT_TRUE(reader.next(rec));
  EXPECT_TRUE(reader.had_bom());
  EXPECT_EQ(rec.text, "\"a\"\"\",b");
  EXPECT_EQ(rec.offset, 3u);
  // length leaves out the record's CR LF, so it equals the text's size.
  EXPECT_EQ(rec.length, rec.text.size());
  ASSERT_TRUE(reader.next(rec));
  EXPECT_EQ(rec.text, "c");
  EXPECT_EQ(rec.offset, input.size() - 2);
  EXPECT_EQ(rec.line, 3u);
}

TEST(CsvReader, DelimiterGuess) {
  struct Case {
    std::string head;
    bool whole;
    char expected;
  };
  // In the two cut-line cases, whole decides the answer. When whole is true, ',' appears twice on
  // each of two lines and ';' once on each of two lines: the line counts tie, and the higher
  // count, 2, wins. When whole is false, "h,i,j" is not counted, so ',' keeps one line against two
  // for ';'.
  const Case cases[] = {
      {"a,b,c\n1,2,3\n", true, ','},
      {"a;b;c\n1,5;2,5;3\n", true, ';'},       // decimal commas vary, semicolons do not
      {"a\tb\n\"x;y;z\"\tw\n", true, '\t'},    // quoted text does not count
      {"\"a\nb,c\";d\ne;f\n", true, ';'},      // nor a quoted line end
      {"name\nbob\n", true, ','},              // one column
      {"a;b\nc;d\ne,f,g\nh,i,j", true, ','},   // equal consistency: the higher count
      {"a;b\nc;d\ne,f,g\nh,i,j", false, ';'},  // a cut last line is not looked at
      {"a\tb;c\nd\te;f\n", true, ';'},         // a tie in both: the earlier candidate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(guess_delimiter(c.head, c.whole), c.expected);
  }
  // The File form reads the head from the file itself; CR LF line ends count like LF.
  const std::string file_text = "x;y\r\n1;2\r\n";
  BytesFile file(file_text);
  EXPECT_EQ(guess_delimiter(file), ';');
}

// The nine values are written under each delimiter. A value is quoted only for its own delimiter:
// "a;b" is bare under ',' and quoted under ';', and "a\tb" is quoted only under tab. The record of
// one empty field comes out as "" and the record of two empty fields as a lone comma, so neither
// is an empty line.
TEST(CsvWriter, WritesByteForByte) {
  const std::vector<std::string> values = {"plain", "a,b", "a;b",   "say \"hi\"", "two\nlines",
                                           "cr\r",  "",    " pad ", "a\tb"};
  std::string out;
  CsvWriter comma(out);
  comma.record(values);
  comma.record(std::vector<std::string>{""});
  comma.record(std::vector<std::string>{"", ""});
  EXPECT_EQ(out,
            "plain,\"a,b\",a;b,\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\",, pad ,a\tb\r\n"
            "\"\"\r\n"
            ",\r\n");
  std::string semi;
  CsvWriter(semi, ';').record(values);
  EXPECT_EQ(semi, "plain;a,b;\"a;b\";\"say \"\"hi\"\"\";\"two\nlines\";\"cr\r\";; pad ;a\tb\r\n");
  std::string tab;
  CsvWriter(tab, '\t').record(values);
  EXPECT_EQ(tab,
            "plain\ta,b\ta;b\t\"say \"\"hi\"\"\"\t\"two\nlines\"\t\"cr\r\"\t\t pad \t\"a\tb\"\r\n");
}

// Each record is written and then read back in 3-byte pieces. The first field of the first record
// opens with a byte order mark, so the writer must quote it; otherwise the reader would skip it as
// the file's own mark. Values that are not valid UTF-8 must come back byte for byte, because the
// reader does not decode fields.
TEST(CsvWriter, TrickyValuesComeBackThroughTheReader) {
  std::vector<std::vector<std::string>> records = {
      {",", ";", "\t", "\"", "\"\"", "a\"b"},      {"\r", "\n", "\r\n", "\n\r", "line\r\nbreak"},
      {"", " ", "  lead", "trail  ", "\""},        {""},
      {"\xEF\xBB\xBF", "caf\xC3\xA9", "\x81\x82"},
  };
  // A value opening with a byte order mark first in the file.
  records.insert(records.begin(), {"\xEF\xBB\xBF"
                                   "first",
                                   "x"});
  for (char delim : {',', ';', '\t'}) {
    SCOPED_TRACE(std::string(1, delim));
    std::string out;
    CsvWriter writer(out, delim);
    for (const auto& r : records) writer.record(r);
    BytesFile file(out);
    CsvOptions opt;
    opt.delimiter = delim;
    opt.chunk = 3;
    CsvReader reader(file, opt);
    CsvRecord rec;
    for (const auto& r : records) {
      ASSERT_TRUE(reader.next(rec));
      EXPECT_FALSE(rec.refused()) << rec.refusal;
      EXPECT_EQ(rec.fields, r);
    }
    // The writer's final CR LF only ends the last record, so no empty record follows it.
    EXPECT_FALSE(reader.next(rec));
  }
}

TEST(CsvCorpus, EverySeedHoldsTheFuzzInvariants) {
  // Every seed under TC_CSV_CORPUS goes through the same check as the dialect cases, and an empty
  // string means it passes.
  replay_corpus(TC_CSV_CORPUS, [](const std::string& input) { return check_csv_input(input); });
}

}  // namespace
}  // namespace tc
