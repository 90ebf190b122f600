// End-to-end: from TC-MAIN's main menu into tc-exp by row 8 and its letters, and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

// Uses the shared suite-directory fixture, with its demo copies, PtySession options and answer
// helper.
class ExchangeTest : public SuiteDirTest {};

TEST_F(ExchangeTest, RowEightOpensTheMenuAndEscComesBackToMain) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  // With --data pointing at the copy, Enter accepts the offered drive and path.
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  // Row 8 on the main menu opens tc-exp's menu; Esc returns to the main menu.
  answer(s, "Please make Selection", "8");
  answer(s, "3 - Clone this database", "\x1b");
  // The main menu again, not tc-exp once more: E goes straight to the export.
  answer(s, "Please make Selection", "e");
  answer(s, "Export Records", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

// E from the main menu, JSON Lines of all records to a named file: one object per line.
TEST_F(ExchangeTest, ExportFromMainMenuWritesOneJsonLinePerRecord) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "e");
  // Choice 4 is JSON Lines, and F10 accepts the form as filled.
  answer(s, "Export Records", "4\x1b[21~");  // JSON Lines, F10
  // An empty condition exports all records.
  answer(s, "Export all records where:", "\r");
  // Typed over the name offered, which is shorter.
  answer(s, "Name for EXPORT FILE:", "EXPORTED.JSL\r");
  ASSERT_TRUE(s.wait_for_text("records written to")) << s.screen_text();
  int written = 0;
  // Takes the number just before " records written to". For "  40 records written to X", at is 4,
  // the last space before index 3 is at 1, and stoi reads "40..." from index 2.
  for (int r = 1; r <= 25 && written == 0; ++r) {
    const std::string line = s.row(r);
    const size_t at = line.find(" records written to");
    if (at != std::string::npos)
      written = std::stoi(line.substr(line.find_last_of(' ', at - 1) + 1));
  }
  const std::string text = slurp(data / "EXPORTED.JSL");
  int lines = 0;
  // Steps from line start to line start, and each line must begin with '{'. A final newline moves
  // at to the end of the text, and text without one stops at the break.
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    EXPECT_EQ(text[at], '{') << "line " << lines + 1;
    ++lines;
    if (text.find('\n', at) == std::string::npos) break;
  }
  EXPECT_GT(written, 1);
  // There must be more than one record, and exactly one line per record written.
  EXPECT_EQ(lines, written);
  s.send(" ");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

// From the main menu's "I" a small CSV is imported, one line refused; tc-main then finds an
// imported record.
TEST_F(ExchangeTest, ImportFromTheMainMenuThenFindTheRecord) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  // Written in binary so the CR LF endings stay as given. The third line holds a city too long for
  // the CITY field and is expected to be refused.
  std::ofstream(data / "NEW.CSV", std::ios::binary) << "NAME,CITY,STATE\r\n"
                                                       "\"Quill, Ivy\",Fernhollow,OR\r\n"
                                                       "\"Long, Town\",Averyveryverylongtown,TX\r\n"
                                                       "\"Rook, Sam\",Fernhollow,OR\r\n";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "i");
  answer(s, "Kind of source (1-5)", "1");
  answer(s, "Source file:", "NEW.CSV\r");
  // The Enter keys accept the comma and the defaults of the prompts that follow.
  answer(s, "Delimiter: , (comma) - correct (Y/N)?", "\r\r\r\r\r");
  answer(s, "Source column", "\x1b[21~");  // F10: the mapping as offered
  // Two of the three records are offered for import, and the refused one is named by its line and
  // field before confirming.
  ASSERT_TRUE(s.wait_for_text("Import 2 records (Y/N)?")) << s.screen_text();
  ASSERT_NE(s.screen_text().find("line 3: field CITY"), std::string::npos) << s.screen_text();
  s.send("y");
  ASSERT_TRUE(s.wait_for_text("Undo the last import is on the menu")) << s.screen_text();
  // The refused line is counted on screen; its text is checked in ADDRESS.REJ after exit.
  ASSERT_NE(s.screen_text().find("Records refused: 1 - see"), std::string::npos) << s.screen_text();
  s.send(" ");
  answer(s, "Please make Selection", "3");
  answer(s, "Find a Record", "1");
  // The upper-case ROOK in the condition is expected to find "Rook, Sam".
  answer(s, "Find all the records where:", "NAME = ROOK\r");
  ASSERT_TRUE(s.wait_for_text("Fernhollow")) << s.screen_text();
  ASSERT_NE(s.screen_text().find("Rook, Sam"), std::string::npos) << s.screen_text();
  s.send("\x1b");
  answer(s, "1 - Find a Record", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_NE(slurp(data / "ADDRESS.REJ").find("Averyveryverylongtown"), std::string::npos);
}

// "C" on the main menu goes straight to the clone; the copy, opened at once, is the database
// the main menu then works on, with every record.
TEST_F(ExchangeTest, CloneOpensTheNewDatabaseWithItsRecords) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  // Row 21 shows the record count; it is kept to compare with the clone.
  const std::string records = s.row(21);
  ASSERT_NE(records.find("Records"), std::string::npos) << records;
  s.send("c");
  answer(s, "Name of the new database", "copy1\r");
  // Enter accepts the directory offered.
  answer(s, "Directory (", "\r");
  answer(s, "What to copy", "a");
  answer(s, "The new database is made", " ");
  answer(s, "Open the new database now (Y/N)?", "y");
  ASSERT_TRUE(s.wait_for_text("Database : COPY1")) << s.screen_text();
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  // The clone shows the same record count and its data file is byte for byte the original's.
  EXPECT_EQ(s.row(21), records);
  EXPECT_EQ(slurp(data / "COPY1.DTA"), slurp(data / "ADDRESS.DTA"));
  s.send("\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
}

// One session through all three: a CSV in from "I" with one line refused, the imported record
// found, the whole database out as JSON Lines, then cloned with its records and the clone opened.
TEST_F(ExchangeTest, ImportFindExportAndCloneInOneSession) {
  copy_demo("ADDRESS");
  const auto data = dir_ / "data";
  std::ofstream(data / "NEW.CSV", std::ios::binary)
      << "NAME,CITY,STATE\r\n"
         "\"Rook, Sam\",Fernhollow,OR\r\n"
         "\"Long, Town\",Averyveryverylongtown,TX\r\n";
  PtySession s({program_path("tallycrafter"), "--data", data.string()}, options());
  answer(s, "Indicate the drive to be used for Data", "\r");
  answer(s, "Indicate path to data (optional)", "\r");
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "I");
  answer(s, "Kind of source (1-5)", "1");
  answer(s, "Source file:", "NEW.CSV\r");
  answer(s, "Delimiter: , (comma) - correct (Y/N)?", "\r\r\r\r\r");
  answer(s, "Source column", "\x1b[21~");
  // Only one of the two lines can be imported; the other is refused as too long.
  answer(s, "Import 1 records (Y/N)?", "y");
  answer(s, "Undo the last import is on the menu", " ");
  answer(s, "Please make Selection", "3");
  answer(s, "Find a Record", "1");
  answer(s, "Find all the records where:", "NAME = ROOK\r");
  ASSERT_TRUE(s.wait_for_text("Rook, Sam")) << s.screen_text();
  s.send("\x1b");
  answer(s, "1 - Find a Record", "\x1b");

  answer(s, "Please make Selection", "E");
  answer(s, "Export Records", "4\x1b[21~");
  answer(s, "Export all records where:", "\r");
  answer(s, "Name for EXPORT FILE:", "EVERYONE.JSL\r");  // over the shorter name offered
  ASSERT_TRUE(s.wait_for_text("records written to")) << s.screen_text();
  const std::string json = slurp(data / "EVERYONE.JSL");
  // Forty-one lines: the demo's records plus the one imported in this session.
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 41);
  EXPECT_NE(json.find("{\"NAME\":\"Rook, Sam\""), std::string::npos);
  s.send(" ");

  answer(s, "Please make Selection", "C");
  // Typed in lower case, the new database is shown as TWIN.
  answer(s, "Name of the new database", "twin\r");
  answer(s, "Directory (", "\r");
  answer(s, "What to copy", "a");
  answer(s, "The new database is made", " ");
  answer(s, "Open the new database now (Y/N)?", "y");
  ASSERT_TRUE(s.wait_for_text("Database : TWIN")) << s.screen_text();
  answer(s, "Please make Selection", "3");
  answer(s, "Find a Record", "1");
  answer(s, "Find all the records where:", "NAME = ROOK\r");
  ASSERT_TRUE(s.wait_for_text("Rook, Sam")) << s.screen_text();
  s.send("\x1b");
  answer(s, "1 - Find a Record", "\x1b");
  answer(s, "Please make Selection", "\x1b");
  answer(s, "Are you sure you want to Quit (Y/N)? Y", "y");
  ASSERT_TRUE(s.wait_exit().has_value());
  // The clone's data file matches the original byte for byte, including the imported record.
  EXPECT_EQ(slurp(data / "TWIN.DTA"), slurp(data / "ADDRESS.DTA"));
}

}  // namespace
}  // namespace tc::e2e
