/*
 * Tests the fixed-width layer: a layout built from a field table and written as text, layouts
 * parsed from text or a file, data lines cut by a layout through FixedReader, and lines written by
 * append_fixed_line. kLayout is shared by the reader and writer tests, and read_all flattens what
 * a reader gives into one string a line. The last test writes records and reads them back through
 * a layout parsed from its own text, so writer, layout text and reader must agree.
 */
#include "exchange/fixed.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

using Lines = std::vector<std::string>;

// NAME takes columns 1-5, PRICE 6-11 and BORN 12-19, so a data line needs 19 columns: "Ann
// 12.5019610704" cuts into "Ann  ", " 12.50" and "19610704".
const std::vector<FixedField> kLayout = {
    {"NAME", 1, 5, 'C', 0}, {"PRICE", 6, 6, 'N', 2}, {"BORN", 12, 8, 'D', 0}};

TEST(FixedLayout, WritesTheExportLayoutOfChosenFields) {
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 5},
                                          {"PRICE", TYPE_N, 6, 0, 2},
                                          {"BORN", TYPE_D, 8},
                                          {"CODE", TYPE_U, 4, 0, 0, "##-#"},
                                          {"TOTAL", TYPE_F, 9, 0, 1, "PRICE * 2"},
                                          {"NOTE", TYPE_T, 7, 0, 0, "NAME"}});
  // The chosen fields follow one another in the order asked, not table order: TOTAL 1-9, NAME
  // 10-14, CODE 15-18, NOTE 19-25, each start being the previous start plus its length; formula
  // fields are exported like any other.
  const std::vector<FixedField> layout = fixed_layout_of(ft, {5, 1, 4, 6});
  EXPECT_EQ(fixed_layout_text(layout),
            "FIELD,START,LENGTH,TYPE,DECIMALS\r\n"
            "TOTAL,1,9,F,1\r\n"
            "NAME,10,5,C,0\r\n"
            "CODE,15,4,U,0\r\n"
            "NOTE,19,7,T,0\r\n");
  // Parsing the written text must give back an equal layout, decimals and type letters included.
  const FixedLayout back = parse_fixed_layout(fixed_layout_text(layout));
  ASSERT_TRUE(back.ok()) << back.refusal;
  EXPECT_EQ(back.fields, layout);
}

TEST(FixedLayout, ReadsHandWrittenLayouts) {
  MemFileSystem fs;
  // A byte-order mark, blanks around items, lower-case header and type letters, a blank line,
  // mixed line ends and a last line without its end are all accepted; "LAST, FIRST" stays one name
  // because only the last four commas split items.
  fs.put("/x.lay",
         "\xEF\xBB\xBF field , Start,LENGTH , type,decimals\n"
         "\n"
         "  LAST, FIRST ,10,4,c,0\r\n"
         "AMT,20,6,n, 2\n"
         "CODE,1,9,U,0");
  auto file = fs.open("/x.lay", OpenMode::Read);
  const FixedLayout got = read_fixed_layout(*file);
  ASSERT_TRUE(got.ok()) << got.refusal;
  EXPECT_EQ(got.fields,
            (std::vector<FixedField>{
                {"LAST, FIRST", 10, 4, 'C', 0}, {"AMT", 20, 6, 'N', 2}, {"CODE", 1, 9, 'U', 0}}));
}

TEST(FixedLayout, RefusesAMalformedLayoutWithItsLineAndReason) {
  const std::string H = "FIELD,START,LENGTH,TYPE,DECIMALS\n";
  struct Case {
    std::string text;
    uint64_t line;
    std::string reason;
  } cases[] = {
      {"", 1, "the layout is empty"},
      {"NAME,1,5,C,0\n", 1, "not a layout: the first line is not FIELD,START,LENGTH,TYPE,DECIMALS"},
      {H, 2, "the layout names no field"},
      {H + "A,1,5,C\n", 2, "not five items: name, start, length, type, decimals"},
      {H + " ,1,5,C,0\n", 2, "no field name"},
      {H + "A,1,5,C,0\nB,0,5,C,0\n", 3, "the start is not a column from 1 to 1048576"},
      {H + "A,x,5,C,0\n", 2, "the start is not a column from 1 to 1048576"},
      {H + "A,1,0,C,0\n", 2, "the length is not a whole number from 1"},
      {H + "A,1,-2,C,0\n", 2, "the length is not a whole number from 1"},
      {H + "A,1048570,10,C,0\n", 2, "the field ends past column 1048576"},
      {H + "A,1,5,X,0\n", 2, "the type is not one of C, T, D, U, N, F"},
      {H + "A,1,5,CC,0\n", 2, "the type is not one of C, T, D, U, N, F"},
      {H + "A,1,5,N,x\n", 2, "the decimals are not a whole number"},
      {H + "A,1,5,C,2\n", 2, "decimals on a field that is not a number"},
      {H + "A,1,5,N,5\n", 2, "more decimals than the length allows"},
      {H + "A,1,5,C,0\nb,6,5,C,0\na,11,2,N,0\n", 4, "the name a appears twice"},
      {H + "A,1,5,C,0\nB,8,3,C,0\nC,5,2,C,0\n", 4, "shares columns with A"},
      {H + "A,6,5,C,0\nB,1,6,C,0\n", 3, "shares columns with A"},
      {H + "A,1,5,C,0\n" + std::string(5000, 'x') + "\n", 3, "the line is too long"},
  };
  for (const Case& c : cases) {
    const FixedLayout got = parse_fixed_layout(c.text);
    EXPECT_EQ(got.bad_line, c.line) << c.text;
    EXPECT_EQ(got.refusal, c.reason) << c.text;
    EXPECT_TRUE(got.fields.empty());
  }
}

// Every line a reader gives: "N: value|value|..." or "N! reason".
Lines read_all(const std::string& bytes, const std::vector<FixedField>& layout, FixedUnits units,
               size_t max_line = 1 << 20) {
  MemFileSystem fs;
  fs.put("/in.txt", bytes);
  auto file = fs.open("/in.txt", OpenMode::Read);
  FixedReader reader(*file, layout, units, max_line);
  Lines out;
  FixedLine line;
  while (reader.next(line)) {
    std::string s = std::to_string(line.number);
    // A refused line keeps its number, which shows both which line failed and that reading went on
    // past it.
    if (!line.refusal.empty()) {
      out.push_back(s + "! " + line.refusal);
      continue;
    }
    s += ":";
    for (const std::string& v : line.values) s += v + "|";
    out.push_back(s);
  }
  return out;
}

TEST(FixedReader, CutsLinesByTheLayout) {
  struct Case {
    std::string bytes;
    FixedUnits units;
    Lines want;
  } cases[] = {
      {"", FixedUnits::Bytes, {}},
      {"Ann   12.5019610704\r\nBob   -3.0019991231 extra\n",
       FixedUnits::Bytes,
       {"1:Ann  | 12.50|19610704|", "2:Bob  | -3.00|19991231|"}},
      // A short line is refused; empty lines are skipped; a last line without its end counts.
      {"Ann   12.5019610704\n\nAnn   12.501961070\nZoe    1.0020000101",
       FixedUnits::Bytes,
       {"1:Ann  | 12.50|19610704|", "3! the line is 18 characters long, the layout needs 19",
        "4:Zoe  |  1.00|20000101|"}},
      // A CR within a line is data; Ctrl-Z on a line of its own ends the file.
      {"A\rB   12.5019610704\r\n\x1A\r\nnot read\n",
       FixedUnits::Bytes,
       {"1:A\rB  | 12.50|19610704|"}},
      // Columns as characters of UTF-8 text.
      {"Ren\xC3\xA9  12.5019610704\n\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC    1.0020000101\n"
       "Ren\xE9  12.5019610704\n",
       FixedUnits::Utf8,
       {"1:Ren\xC3\xA9 | 12.50|19610704|",
        "2:\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC  |  1.00|20000101|", "3! not valid UTF-8"}},
      // The same bytes counted as bytes are a column longer.
      {"Ren\xC3\xA9  12.5019610704\n", FixedUnits::Bytes, {"1:Ren\xC3\xA9|  12.5|01961070|"}},
  };
  // In Utf8 units "René" is four characters, padded with one blank to fill NAME; counted as bytes
  // the é takes two columns, so every later field shifts one column left. A lone 0xE9 byte is
  // refused as UTF-8.
  for (const Case& c : cases) EXPECT_EQ(read_all(c.bytes, kLayout, c.units), c.want) << c.bytes;
}

TEST(FixedReader, RefusesALineOverTheLimitAndGoesOn) {
  const std::string ok = "Ann   12.5019610704";
  EXPECT_EQ(read_all(ok + "\n" + std::string(100, 'x') + "\r\n" + ok + "\r\n", kLayout,
                     FixedUnits::Bytes, 40),
            (Lines{"1:Ann  | 12.50|19610704|", "2! the line is longer than 40 bytes",
                   "3:Ann  | 12.50|19610704|"}));
}

TEST(FixedReader, ReadFailuresReachTheCaller) {
  MemFileSystem mem;
  mem.put("/f", "Ann    12.5019610704\n");
  FaultyFiles fs(mem);
  auto file = fs.open("/f", OpenMode::Read);
  // The fault is armed after the open, so it strikes the read inside next and must reach the
  // caller as TcError, not as a refused line.
  fs.fail_matching(OP_READ, "", ERR_DISK_NOT_READY);
  FixedReader reader(*file, kLayout);
  FixedLine line;
  EXPECT_THROW(reader.next(line), TcError);
}

// The expected text shows a number field padded on the left ("-3" ends at column 11) and text
// padded on the right; an empty value fills its columns with blanks.
TEST(FixedWriter, WritesEachFieldInItsColumns) {
  std::string out = "prefix|";
  append_fixed_line(out, kLayout, {"Ann  ", " 12.50", "19610704"});
  append_fixed_line(out, kLayout, {"Bo", "-3", ""});
  // A hand layout with a gap and out of order: the gap stays blank.
  append_fixed_line(out, {{"B", 5, 2, 'C', 0}, {"A", 1, 2, 'N', 0}}, {"xy", "7"});
  EXPECT_EQ(out,
            "prefix|Ann   12.5019610704\r\n"
            "Bo       -3        \r\n"
            " 7  xy\r\n");
  // A value longer than its field and too few values are both refused rather than cut or padded.
  EXPECT_THROW(append_fixed_line(out, kLayout, {"Annabel", "1", "2"}), std::invalid_argument);
  EXPECT_THROW(append_fixed_line(out, kLayout, {"A", "1"}), std::invalid_argument);
}

// Blanks, commas and quotes pass through untouched; "x" in the date field comes back padded to 8
// columns.
TEST(FixedWriter, WhatItWritesReadsBackWithItsLayout) {
  const std::vector<std::vector<std::string_view>> records = {
      {"Ann  ", " 12.50", "19610704"}, {"     ", "      ", "        "}, {"a,b\"c", "-99.99", "x"}};
  std::string data;
  for (const auto& r : records) append_fixed_line(data, kLayout, r);
  const FixedLayout layout = parse_fixed_layout(fixed_layout_text(kLayout));
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(
      read_all(data, layout.fields, FixedUnits::Bytes),
      (Lines{"1:Ann  | 12.50|19610704|", "2:     |      |        |", "3:a,b\"c|-99.99|x       |"}));
}

}  // namespace
}  // namespace tc
