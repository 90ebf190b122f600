// The record screens together, driven from the main menu: the find key while adding leads to a
// browse of every record, positioned on the last one.
#include <string>

#include "common/fieldtable.h"
#include "common/header.h"
#include "main/test_harness.h"
#include "ui/key-roles.h"

namespace tc {
namespace {

class FlowTest : public TcMainTest {
 protected:
  FlowTest() {
    set_default_key_roles(ho);
    ho.DELMARK = '~';
    ho.PUNCTUATION = ".-";
    const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10, 4}});
    mem.put("/data/PEOPLE.HDR", format_header(ft));
    ho.DATAPATH = "C:";
    ho.DBNAME = "PEOPLE";
    rebuild_file_names(ho);
    ho.FT = ft;
    ho.DBOPEN = true;
  }
};

TEST_F(FlowTest, FindKeyWhileAddingBrowsesEveryRecordFromTheLast) {
  con.type("2");
  for (const char* name : {"Adams", "Baker", "Clark"}) {
    con.type(name);
    con.press(key::F10);
  }
  con.press(ho.KEY_FIND1);
  run();
  // The record on screen is the last one added, with the F/B commands of an all-records browse.
  EXPECT_TRUE(on_row(1, "Record #        3")) << row(1);
  EXPECT_TRUE(on_row(25, "<F>wrd")) << row(25);
  EXPECT_NE(con.screen().row_text(3).find("Clark"), std::string::npos) << row(3);
  EXPECT_FALSE(ho.FINDREQ);
  EXPECT_EQ(mem.get("/data/PEOPLE.DTA").substr(0, 33), "Adams     \rBaker     \rClark     \r");
}

TEST_F(FlowTest, BrowseBackFromTheLastRecordStopsBeforeTheStartEntry) {
  con.type("2");
  for (const char* name : {"Adams", "Baker", "Clark"}) {
    con.type(name);
    con.press(key::F10);
  }
  con.press(ho.KEY_FIND1);
  // Back to Baker, then the step onto entry 1, the start entry, ends the walk.
  con.type("bb");
  run();
  EXPECT_NE(con.screen().row_text(3).find("Baker"), std::string::npos) << row(3);
  EXPECT_TRUE(on_row(25, "There are NO MORE MATCHES in this Database")) << row(25);
}

}  // namespace
}  // namespace tc
