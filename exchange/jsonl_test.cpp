/*
 * Checks the JSON Lines reader, the LineSource under it, the stored-number conversion and the
 * writer against in-memory files. read_all renders each line the reader gives as one string, so a
 * case compares a whole file as a short list. The writer cases check exact bytes, and the last
 * test feeds the writer's output back into the reader.
 */
#include "exchange/jsonl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// Every line a reader gives: "N: key=Kvalue ..." (K: s string, n number, t/f, 0 null) or
// "N! reason".
std::vector<std::string> read_all(const std::string& bytes, size_t max_line = 1 << 20) {
  // In-memory files keep the cases off disk.
  MemFileSystem fs;
  fs.put("/in.jsonl", bytes);
  auto file = fs.open("/in.jsonl", OpenMode::Read);
  JsonlReader reader(*file, max_line);
  std::vector<std::string> out;
  JsonlLine line;
  // One JsonlLine is reused, so each case also checks that next resets members and refusal between
  // lines.
  while (reader.next(line)) {
    std::string s = std::to_string(line.number);
    if (!line.refusal.empty()) {
      out.push_back(s + "! " + line.refusal);
      continue;
    }
    s += ":";
    for (const JsonMember& m : line.members) {
      static constexpr char K[] = "sntf0";
      // K is indexed in JsonKind's order, String to Null, so reordering the enum changes every
      // expectation; a null prints as a bare 0 because its text is empty.
      s += " " + m.key + "=" + K[static_cast<int>(m.kind)] + m.text;
    }
    out.push_back(s);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(JsonlReader, ReadsFlatObjectsKeepingValuesAsWritten) {
  struct Case {
    std::string bytes;
    Lines want;
  } cases[] = {
      {"", {}},
      {"{\"a\":\"x\",\"b\":0.10,\"c\":-3,\"d\":true,\"e\":false,\"f\":null}\n",
       {"1: a=sx b=n0.10 c=n-3 d=ttrue e=ffalse f=0"}},
      // Numbers keep their text, also past what a double or a 64-bit integer holds.
      {"{\"n\":1.50E+2,\"m\":123456789012345678901234567890,\"k\":18446744073709551615}",
       {"1: n=n1.50E+2 m=n123456789012345678901234567890 k=n18446744073709551615"}},
      // Escapes decoded to UTF-8; keys too; the original order kept.
      {"{\"z\\u00e9\":\"caf\\u00e9 \\\"q\\\"\\n\",\"a\":\"\\ud83d\\ude00\"}",
       {"1: z\xC3\xA9=scaf\xC3\xA9 \"q\"\n a=s\xF0\x9F\x98\x80"}},
      // BOM on the first line, CR LF, blank lines and a last line without its end.
      {"\xEF\xBB\xBF{\"a\":1}\r\n\r\n  \t\n{}\r\n{\"b\":\"\"}", {"1: a=n1", "4:", "5: b=s"}},
      // -0 is read as an integer and comes back as 0.
      {"{\"a\":-0,\"b\":-0.0}", {"1: a=n0 b=n-0.0"}},
  };
  // Streams the input so a failing case can be found.
  for (const Case& c : cases) EXPECT_EQ(read_all(c.bytes), c.want) << c.bytes;
}

TEST(JsonlReader, RefusesEachBadLineWithItsReasonAndGoesOn) {
  // Every bad line is followed by more lines, showing that a refusal does not stop the reader.
  const Lines got = read_all(
      "{\"a\":1}\n"
      "not json\n"
      "[1,2]\n"
      "\"text\"\n"
      "{\"a\":{\"b\":1}}\n"
      "{\"a\":[1]}\n"
      "{\"a\":\"\xE9t\xE9\"}\n"
      "{\"a\":1,\"a\":2}\n"
      "{\"a\":1} {\"b\":2}\n"
      "{\"a\":1e999}\n"
      // A BOM starting a later line too, as where files were joined.
      "\xEF\xBB\xBF{\"a\":2}\n"
      "{\"a\":\"\\ud800\"}\n"
      "{\"a\":2}\n");
  const Lines want = {"1: a=n1",
                      "2! not JSON (column 2)",
                      "3! not an object",
                      "4! not an object",
                      "5! the value of \"a\" is an object",
                      "6! the value of \"a\" is an array",
                      "7! not valid UTF-8",
                      "8! the key \"a\" appears twice",
                      "9! not JSON (column 9)",
                      "10! a number out of range at column 10",
                      "11: a=n2",
                      "12! not JSON (column 13)",
                      "13: a=n2"};
  EXPECT_EQ(got, want);
}

TEST(JsonlReader, RefusesALineOverTheLimitWithoutHoldingIt) {
  // 300 x's put the line far over the limit of 100 used below.
  const std::string big = "{\"a\":\"" + std::string(300, 'x') + "\"}";
  MemFileSystem fs;
  // The second big line is last and has no LF, so the end-of-file path is covered too; the CR LF
  // after the first big line must not cost the next line.
  fs.put("/in.jsonl", "{\"a\":1}\n" + big + "\r\n{\"b\":2}\n" + big);
  auto file = fs.open("/in.jsonl", OpenMode::Read);
  JsonlReader reader(*file, 100);
  JsonlLine line;
  std::vector<std::string> got;
  while (reader.next(line))
    got.push_back(std::to_string(line.number) + line.refusal + line.original);
  EXPECT_EQ(got, (Lines{"1{\"a\":1}", "2the line is longer than 100 bytes", "3{\"b\":2}",
                        "4the line is longer than 100 bytes"}));
}

TEST(LineSource, LinesInAnyPieceSizeAndLimitEdges) {
  // Exactly at the limit, one over, and a CR LF that only fits without its CR.
  const std::string bytes = "abcd\nabcde\nabcd\r\n\r\nx\r";
  // Piece sizes from one byte up show that lines split across reads, and a CR arriving in a piece
  // before its LF, give the same lines.
  for (size_t chunk : {1, 2, 3, 7, 64}) {
    MemFileSystem fs;
    fs.put("/f", bytes);
    auto file = fs.open("/f", OpenMode::Read);
    LineSource src(*file, 4, chunk);
    SourceLine l;
    std::vector<std::string> got;
    while (src.next(l)) got.push_back(std::to_string(l.number) + (l.too_long ? "!" : ":") + l.text);
    EXPECT_EQ(got, (Lines{"1:abcd", "2!", "3:abcd", "4:", "5:x"})) << chunk;
  }
}

TEST(LineSource, ReadFailuresReachTheCaller) {
  MemFileSystem mem;
  mem.put("/f", "{}\n{}\n");
  FaultyFiles fs(mem);
  auto file = fs.open("/f", OpenMode::Read);
  fs.fail_matching(OP_READ, "", ERR_DEVICE_IO);
  JsonlReader reader(*file);
  JsonlLine line;
  // A read failure comes out of next as TcError instead of becoming a refusal.
  EXPECT_THROW(reader.next(line), TcError);
}

// Covers each accepted form first, then blank and malformed forms that must give null.
TEST(JsonNumberFromStored, StoredFormsToJsonNumbers) {
  struct Case {
    const char* stored;
    const char* json;  // nullptr: null
  } cases[] = {
      {"   12.50", "12.50"},
      {"-3", "-3"},
      {" .5", "0.5"},
      {"-.5", "-0.5"},
      {"007", "7"},
      {"0.00", "0.00"},
      {"5.", "5"},
      {"+4", "4"},
      {"$1,234.50", "1234.50"},
      {"(7.25)", "-7.25"},
      {"-$12", "-12"},
      {"1,234,567", "1234567"},
      {"", nullptr},
      {"     ", nullptr},
      {"ERROR", nullptr},
      {"*****", nullptr},
      {"-", nullptr},
      {".", nullptr},
      {"1,23", nullptr},
      {"1234,567", nullptr},
      {",123", nullptr},
      {"1.2.3", nullptr},
      {"1e5", nullptr},
      {"(-5)", nullptr},
      {"12 3", nullptr},
      {"1,234.5,6", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> got = json_number_from_stored(c.stored);
    // The message dereferences got only when the check fails, which is when got holds a value.
    if (c.json == nullptr)
      EXPECT_FALSE(got) << c.stored << " -> " << *got;
    else
      EXPECT_EQ(got.value_or("null"), c.json) << c.stored;
  }
}

TEST(JsonlWriter, WritesOneObjectPerRecordByteForByte) {
  // Two text and two number columns, so each case shows both paths side by side.
  const std::vector<JsonlColumn> cols = {
      {"NAME", false}, {"PRICE", true}, {"QTY", true}, {"NOTE", false}};
  struct Case {
    std::vector<std::string> values;
    std::string want;
    size_t nulls;
  } cases[] = {
      {{"Ann       ", "   12.50", "  -3", "ok"},
       "{\"NAME\":\"Ann       \",\"PRICE\":12.50,\"QTY\":-3,\"NOTE\":\"ok\"}\n",
       0},
      {{"", "  .5", "    ", "ERROR"},
       "{\"NAME\":\"\",\"PRICE\":0.5,\"QTY\":null,\"NOTE\":\"ERROR\"}\n",
       1},
      {{"a\"b\\c", "*****", "ERROR", "t\tl\r\n\x01\x7F"},
       "{\"NAME\":\"a\\\"b\\\\c\",\"PRICE\":null,\"QTY\":null,\"NOTE\":\"t\\tl\\r\\n\\u0001\x7F\"}"
       "\n",
       2},
      // UTF-8 passes as it is; a byte that is not UTF-8 becomes U+FFFD.
      {{"caf\xC3\xA9", "1", "2", "x\xE9y"},
       "{\"NAME\":\"caf\xC3\xA9\",\"PRICE\":1,\"QTY\":2,\"NOTE\":\"x\xEF\xBF\xBDy\"}\n",
       0},
  };
  for (const Case& c : cases) {
    // The prefix shows the writer appends rather than replacing the buffer.
    std::string out = "prefix|";
    // Only number columns count: "ERROR" in NOTE stays a string and adds nothing.
    EXPECT_EQ(append_jsonl_object(out, cols, c.values), c.nulls);
    EXPECT_EQ(out, "prefix|" + c.want);
  }
}

TEST(JsonlWriter, WhatItWritesReadsBack) {
  // The key has UTF-8 and quotes, so escaping is checked on keys as well as values.
  const std::vector<JsonlColumn> cols = {{"K\xC3\xA9y \"1\"", false}, {"N", true}};
  std::string file;
  append_jsonl_object(file, cols, {"line\nbreak \\ \xE2\x82\xAC", " 1,000.10"});
  // A blank number is written as null, which read_all shows as N=0.
  append_jsonl_object(file, cols, {"", ""});
  // " 1,000.10" comes back as 1000.10, with the grouping gone but the fraction digits kept.
  EXPECT_EQ(read_all(file), (Lines{"1: K\xC3\xA9y \"1\"=sline\nbreak \\ \xE2\x82\xAC N=n1000.10",
                                   "2: K\xC3\xA9y \"1\"=s N=0"}));
}

}  // namespace
}  // namespace tc
