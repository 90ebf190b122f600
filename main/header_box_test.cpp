// The header format message box over a bad header file.
#include "main/header_box.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/handover.h"
#include "common/header.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"

namespace tc {
namespace {

// The stored text does not pass read_header, so read_header_checked draws the box and returns
// false; the queued "x" is the key the box waits for.
TEST(HeaderBoxTest, BadSignatureShowsTheBoxAndWaitsForAKey) {
  HANDOVER ho;
  ho.MSGSUFFIX = "  Press any key";
  ho.PROMPTCOLOR = 0x4F;
  ho.SHADOWON = false;
  HeadlessConsole con;
  MemFileSystem fs;
  fs.put("/db/OLD.HDR", "tallycrafter 4.0\r\n0,2\r\n0,0,0,0,0,0\r\n");
  Ui ui(ho, con, fs);
  con.type("x");
  FIELDTABLE ft;
  EXPECT_FALSE(read_header_checked(ui, "/db/OLD.HDR", ft));
  EXPECT_EQ(con.text(11, 13, 54), "This Header File is not in the correct format.  Please");
  EXPECT_EQ(con.text(14, 16, 53), "new format, or recopy the .HDR file from your backup.");
  EXPECT_EQ(con.text(15, 25, 15), "  Press any key");
  // The first message cell carries the 0x4F set as PROMPTCOLOR above, so the message is drawn in
  // that colour.
  EXPECT_EQ(con.screen().at({11, 13}).attr, 0x4F);
  // The empty key queue shows that WAITKEY took the one typed key.
  EXPECT_TRUE(con.keys.empty());
}

// A header produced by format_header reads back without a format error, so no box is drawn and row
// 11, where the message would begin, stays blank.
TEST(HeaderBoxTest, GoodHeaderShowsNothing) {
  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem fs;
  FIELDTABLE written;
  written.NFIELDS = 1;
  written.PAGEFIELDS[1] = 1;
  written.FNAME[1] = "NAME";
  written.FLEN[1] = 20;
  written.FTYPE[1] = TYPE_C;
  written.FROW[1] = 3;
  written.FCOL[1] = 1;
  fs.put("/db/NEW.HDR", format_header(written));
  Ui ui(ho, con, fs);
  FIELDTABLE ft;
  EXPECT_TRUE(read_header_checked(ui, "/db/NEW.HDR", ft));
  // 21 is the field's 20 characters plus one, although written never set RECLEN.
  EXPECT_EQ(ft.RECLEN, 21);
  EXPECT_EQ(con.row(11), std::string(80, ' '));
}

}  // namespace
}  // namespace tc
