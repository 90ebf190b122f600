/*
 * Checks that DefTest builds a database and reads its field table back.
 */
#include "define/test_harness.h"

namespace tc {

TEST_F(DefTest, HarnessBuilds) {
  make_db("ADDRESS", {{"NAME", TYPE_C, 10, 4}}, {{"SMITH"}});
  change_existing("ADDRESS", 1);
  EXPECT_EQ(ho.FT.NFIELDS, 1);
}

}  // namespace tc
