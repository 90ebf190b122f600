// End-to-end: defining a new database from the list, painting and saving it in tc-def, and changing
// a field's length of the demo database with its records converted and the index sorted again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/fieldtable.h"
#include "common/header.h"
#include "tests/e2e/suite_dir.h"

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

// Where field f starts in a record.
size_t offset_of(const FIELDTABLE& ft, int f) {
  // Fields are numbered from 1, so the offset is the sum of the lengths before f; with lengths 20,
  // 3 and 8, field 3 starts at 23.
  size_t off = 0;
  for (int g = 1; g < f; ++g) off += static_cast<size_t>(ft.FLEN[g]);
  return off;
}

// Cursor-down as a terminal sends it; the painter moves the selected field or the text cursor one
// row per press.
const char kDown[] = "\x1b[B";
const char kTab[] = "\t";
// Alt is sent as an Esc prefix: Alt-T enters the painter's text mode and Alt-F returns to field
// mode.
const char kAltT[] = "\x1bt";
// The literal is split because "\x1bf" would be read as a single hex escape.
const char kAltF[] = "\x1b"
                     "f";
// The F10 key sequence, which leaves the painter for the save menu.
const char kF10[] = "\x1b[21~";

class DefineTest : public SuiteDirTest {
 protected:
  // From the start to the database list of the data directory.
  void to_list(PtySession& s) {
    // Enter accepts the offered drive and an empty path, which leads to the list of databases.
    ASSERT_TRUE(s.wait_for_text("Indicate the drive to be used for Data")) << s.screen_text();
    s.send("\r");
    ASSERT_TRUE(s.wait_for_text("Indicate path to data (optional)")) << s.screen_text();
    s.send("\r");
  }

  void quit(PtySession& s) {
    // Esc at the main menu asks to quit; Y confirms, and wait_exit checks that the whole suite has
    // ended.
    s.send("\x1b");
    ASSERT_TRUE(s.wait_for_text("Are you sure you want to Quit (Y/N)? Y")) << s.screen_text();
    s.send("y");
    ASSERT_TRUE(s.wait_exit().has_value());
  }
};

TEST_F(DefineTest, NewDatabaseIsDefinedPaintedSavedAndOpened) {
  PtySession s({program_path("tallycrafter"), "--data", (dir_ / "data").string()}, options());
  to_list(s);
  answer(s, "Enter name of new database", "pets\r");
  ASSERT_TRUE(s.wait_for_text("Defining Fields")) << s.screen_text();

  // Three fields: a name, a number and a date.
  answer(s, "Enter NAME for Field", "NAME\r");
  answer(s, "Enter TYPE of field", "C");
  answer(s, "Length of Field", "20\r");
  answer(s, "How long for index entry?", "\r");
  // Each defined field adds a row, so the prompt for the next field appears one row lower: 6, then
  // 7, then 8.
  ASSERT_TRUE(s.wait_until([&] { return s.row(6).find("Enter NAME for Field") != std::string::npos; }))
      << s.screen_text();
  s.send("AGE\r");
  answer(s, "Enter TYPE of field", "N");
  answer(s, "Length of Field", "3\r");
  // A numeric field also asks for decimal places; the date field below is asked no length at all.
  answer(s, "How many decimal places?", "0\r");
  answer(s, "How long for index entry?", "\r");
  ASSERT_TRUE(s.wait_until([&] { return s.row(7).find("Enter NAME for Field") != std::string::npos; }))
      << s.screen_text();
  s.send("BORN\r");
  answer(s, "Enter TYPE of field", "D");
  answer(s, "How long for index entry?", "\r");
  ASSERT_TRUE(s.wait_until([&] { return s.row(8).find("Enter NAME for Field") != std::string::npos; }))
      << s.screen_text();
  // An empty name ends the field list, and P picks painting from the save menu.
  s.send("\r");
  answer(s, "<S>ave", "p");

  // The painter: BORN (the third field) moves down from row 5 to row 8; a title on row 22.
  ASSERT_TRUE(s.wait_for_text("Move fields around the screen")) << s.screen_text();
  // Two tabs select the third field, and three downs move it from row 5 to row 8.
  s.send(std::string(kTab) + kTab + kDown + kDown + kDown);
  ASSERT_TRUE(s.wait_until([&] { return s.row(8).rfind("BORN", 0) == 0; })) << s.screen_text();
  s.send(kAltT);
  ASSERT_TRUE(s.wait_for_text("Text Mode")) << s.screen_text();
  std::string down19;
  for (int i = 0; i < 19; ++i) down19 += kDown;
  // Nineteen downs put the text cursor on row 22, where the title is typed.
  s.send(down19 + "PET REGISTER");
  ASSERT_TRUE(s.wait_until([&] { return s.row(22).rfind("PET REGISTER", 0) == 0; }))
      << s.screen_text();
  s.send(kAltF);
  ASSERT_TRUE(s.wait_for_text("Move fields around the screen")) << s.screen_text();
  s.send(kF10);
  answer(s, "<S>ave", "s");

  // Saved: tc-main opens the new, empty database.
  ASSERT_TRUE(s.wait_for_text("Please make Selection")) << s.screen_text();
  // The name was typed in lower case but is shown in upper case.
  EXPECT_EQ(s.row(19).substr(0, 18), "   Database : PETS") << s.screen_text();
  EXPECT_EQ(s.row(21).substr(0, 15), "   Records  : 0") << s.screen_text();
  quit(s);

  FIELDTABLE ft;
  ASSERT_TRUE(parse_header(slurp(dir_ / "data" / "PETS.HDR"), ft));
  ASSERT_EQ(ft.NFIELDS, 3);
  // Field names are stored padded to twelve characters.
  EXPECT_EQ(ft.FNAME[1], "NAME        ");
  EXPECT_EQ(ft.FTYPE[1], TYPE_C);
  EXPECT_EQ(ft.FLEN[1], 20);
  EXPECT_EQ(ft.FTYPE[2], TYPE_N);
  EXPECT_EQ(ft.FLEN[2], 3);
  EXPECT_EQ(ft.FTYPE[3], TYPE_D);
  EXPECT_EQ(ft.FMASK[3], "  -  -  ");
  // The painted move is kept as row 8, column 1.
  EXPECT_EQ(ft.FROW[3], 8);
  EXPECT_EQ(ft.FCOL[3], 1);
  // The title typed on screen row 22 is kept in SCREENTEXT index 19.
  EXPECT_EQ(ft.SCREENTEXT[19].substr(0, 12), "PET REGISTER");
  // The data file exists even though no record has been added yet.
  EXPECT_TRUE(fs::exists(dir_ / "data" / "PETS.DTA"));
}

TEST_F(DefineTest, LongerFieldConvertsTheRecordsAndTheIndexIsSortedAgain) {
  copy_demo("ADDRESS");
  FIELDTABLE before;
  ASSERT_TRUE(parse_header(slurp(dir_ / "data" / "ADDRESS.HDR"), before));
  const std::string old_data = slurp(dir_ / "data" / "ADDRESS.DTA");

  PtySession s({program_path("tallycrafter"), "--data", (dir_ / "data").string()}, options());
  to_list(s);
  answer(s, "Enter number of database", "1\r");
  answer(s, "Please make Selection", "7");
  answer(s, "Change database specs", "c");
  ASSERT_TRUE(s.wait_for_text("Changing Fields")) << s.screen_text();
  answer(s, "<S>ave", "c");
  answer(s, "Enter Field Number to Change", "3\r");
  answer(s, "Enter NAME for Field", "\r");
  answer(s, "Enter TYPE of field", "\r");
  // Three backspaces clear the old length before 25 is typed.
  answer(s, "Length of Field", "\b\b\b25\r");
  answer(s, "How long for index entry?", "\r");
  answer(s, "<S>ave", "s");
  answer(s, "Length changes have been made in", "\r");

  // Back in tc-main the index must be sorted before anything else.
  ASSERT_TRUE(s.wait_for_text("database must be sorted")) << s.screen_text();
  answer(s, "Please make Selection", "4");
  answer(s, "Sort on which field number", "1\r");
  answer(s, "scending?", "a");
  // Sorting on field 1 ascending is reported as "NAME /A", and the warning must then be gone.
  ASSERT_TRUE(s.wait_for_text("Last Sort: NAME /A")) << s.screen_text();
  EXPECT_EQ(s.row(21).substr(0, 16), "   Records  : 40") << s.screen_text();
  EXPECT_EQ(s.screen_text().find("database must be sorted"), std::string::npos) << s.screen_text();
  quit(s);

  FIELDTABLE after;
  ASSERT_TRUE(parse_header(slurp(dir_ / "data" / "ADDRESS.HDR"), after));
  ASSERT_EQ(after.FLEN[3], 25);
  // A record growing by ten means field 3 was 15 long before and is 25 now.
  ASSERT_EQ(after.RECLEN, before.RECLEN + 10);
  const std::string new_data = slurp(dir_ / "data" / "ADDRESS.DTA");
  // There must be room for 40 records plus the first byte after them, which is checked below.
  ASSERT_GE(new_data.size(), 41u * static_cast<size_t>(after.RECLEN));
  // Every record keeps every field; CITY gains ten blanks.
  for (size_t r = 0; r < 40; ++r) {
    const std::string o = old_data.substr(r * static_cast<size_t>(before.RECLEN),
                                          static_cast<size_t>(before.RECLEN));
    const std::string n = new_data.substr(r * static_cast<size_t>(after.RECLEN),
                                          static_cast<size_t>(after.RECLEN));
    for (int f = 1; f <= before.NFIELDS; ++f) {
      std::string want = o.substr(offset_of(before, f), static_cast<size_t>(before.FLEN[f]));
      want.resize(static_cast<size_t>(after.FLEN[f]), ' ');
      EXPECT_EQ(n.substr(offset_of(after, f), static_cast<size_t>(after.FLEN[f])), want)
          << "record " << r + 1 << " field " << f;
    }
  }
  // The byte just past the fortieth converted record must be a backslash.
  EXPECT_EQ(new_data[40 * static_cast<size_t>(after.RECLEN)], '\\');
  // The sort file must hold exactly this text with a CR LF after it.
  EXPECT_EQ(slurp(dir_ / "data" / "ADDRESS.SRT"), "1,1\r\n");
}

}  // namespace
}  // namespace tc::e2e
