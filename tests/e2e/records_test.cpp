// End-to-end: adding records to a new database, finding one by SOUNDS LIKE, editing it, deleting
// another, and the data and index files' bytes afterwards; accented letters typed as UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/fieldtable.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

const char kF10[] = "\x1b[21~";

class RecordsTest : public SuiteDirTest {};

TEST_F(RecordsTest, AddFindEditAndDelete) {
  // A new database as tc-def leaves it: the header alone, NAME indexed on 4 characters.
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10, 4}, {"CITY", TYPE_C, 8, 0}});
  put(dir_ / "data" / "PEOPLE.HDR", format_header(ft));

  PtySession s({program_path("tallycrafter"), "--data", (dir_ / "data").string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "2");
  for (const char* rec : {"Smith\rBoston", "Jones\rRome", "Brown\rOslo"}) {
    answer(s, "SAVE RECORD", rec);
    s.send(kF10);
    ASSERT_TRUE(s.wait_until([&] { return s.row(3).find("NAME") != std::string::npos &&
                                          s.screen_text().find(rec) == std::string::npos; }))
        << s.screen_text();
  }
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Records  : 3")) << s.screen_text();

  // Find Smyth by sound and move her to Paris.
  s.send("3");
  answer(s, "Find a Record", "1");
  answer(s, "Find all the records where:", "NAME SOUNDS LIKE SMYTH\r");
  ASSERT_TRUE(s.wait_for_text("<E>dit")) << s.screen_text();
  ASSERT_NE(s.screen_text().find("Smith"), std::string::npos) << s.screen_text();
  s.send("e");
  answer(s, "when finished", "\r");
  s.send("Paris   ");
  s.send(kF10);
  ASSERT_TRUE(s.wait_for_text("<E>dit")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Paris")) << s.screen_text();
  s.send("\x1b");

  // Delete record 2 by its number.
  answer(s, "1 - Find a Record", "1");
  answer(s, "Find all the records where:", "#2\x1b[1;5F\r");
  ASSERT_TRUE(s.wait_for_text("Jones")) << s.screen_text();
  s.send("d");
  answer(s, "DESTROY THIS RECORD", "y");
  ASSERT_TRUE(s.wait_for_text("Deleted Record")) << s.screen_text();
  s.send("\x1b");
  answer(s, "1 - Find a Record", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());

  const std::string dta = slurp(dir_ / "data" / "PEOPLE.DTA");
  EXPECT_EQ(dta,
            "Smith     Paris   \r"
            "~ones     Rome    J"  // the character under the mark, kept for undelete
            "Brown     Oslo    \r"
            // The end marker: "\" over field 1, the other fields as the last record appended left them.
            "\\         Oslo    \r");
  const std::string idx = slurp(dir_ / "data" / "PEOPLE.IDX");
  ASSERT_EQ(idx.size(), 3u * 6u);
  EXPECT_EQ(idx.substr(0, 4), key_part(TYPE_C, "Smith     ", 4));
  EXPECT_EQ(idx.substr(6, 4), key_part(TYPE_C, "Jones     ", 4));
  EXPECT_EQ(idx.substr(12, 4), key_part(TYPE_C, "Brown     ", 4));
  EXPECT_EQ(decode_pointer(idx.substr(4, 2)), 1.0f);
  EXPECT_LT(decode_pointer(idx.substr(10, 2)), 0.0f);
  EXPECT_EQ(decode_pointer(idx.substr(16, 2)), 3.0f);
}

TEST_F(RecordsTest, AccentedLettersAreTypedStoredInTheCodePageAndFoundWithout) {
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 14, 6}});
  put(dir_ / "data" / "PEOPLE.HDR", format_header(ft));

  PtySession s({program_path("tallycrafter"), "--data", (dir_ / "data").string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "2");
  answer(s, "SAVE RECORD", "Zoë Ångström");  // UTF-8, as the terminal sends it
  ASSERT_TRUE(s.wait_for_text("Zoë Ångström")) << s.screen_text();
  s.send(kF10);
  ASSERT_TRUE(s.wait_until([&] { return s.screen_text().find("Zoë") == std::string::npos; }))
      << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text("Records  : 1")) << s.screen_text();

  s.send("3");
  answer(s, "Find a Record", "1");
  answer(s, "Find all the records where:", "NAME = ZOE ANG\r");
  ASSERT_TRUE(s.wait_for_text("<E>dit")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("Zoë Ångström"), std::string::npos) << s.screen_text();
  s.send("\x1b");
  answer(s, "1 - Find a Record", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());

  // Code page 437: ë 137, Å 143, ö 148; the key folds them to E, A and O.
  EXPECT_EQ(slurp(dir_ / "data" / "PEOPLE.DTA").substr(0, 15), "Zo\x89 \x8Fngstr\x94m  \r");
  EXPECT_EQ(slurp(dir_ / "data" / "PEOPLE.IDX"), std::string("ZOE AN\x01\x00", 8));
}

}  // namespace
}  // namespace tc::e2e
