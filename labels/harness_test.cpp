/*
 * Checks that the LblTest fixture's two-record PEOPLE database opens, and its index and data files
 * read back record 2.
 */
#include "labels/test_harness.h"

namespace tc {
namespace {

TEST_F(LblTest, SmallDatabaseOpensForReading) {
  make_db("PEOPLE", {{"FIRST", TYPE_C, 10, 4}, {"LAST", TYPE_C, 12, 4}},
          {{"JOHN", "SMITH"}, {"MARY", "JONES"}});
  open_files();
  EXPECT_EQ(st.idx->read_entry(2).record(), 2);
  st.dta->read_record(2);
  EXPECT_EQ(st.dta->field(2).substr(0, 5), "JONES");
}

}  // namespace
}  // namespace tc
