// The record cursor: what an entry's pointer makes of it, and a record reached by its number.
#include "main/cursor.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

struct PointerCase {
  float pointer;
  int64_t record;
  bool live;
  double seen;  // the pointer the criteria see
};

TEST(RecordCursor, AnEntryNamesItsRecordLiveOrNot) {
  for (const PointerCase& c : {PointerCase{7, 7, true, 7}, PointerCase{-7, 7, false, -7},
                               PointerCase{0, 0, false, 0}, PointerCase{1, 1, true, 1}}) {
    RecordCursor cur;
    IndexEntry ie;
    ie.pointer = c.pointer;
    cur.to_entry(12, ie);
    EXPECT_EQ(cur.entry, 12) << c.pointer;
    EXPECT_TRUE(cur.entry_known) << c.pointer;
    EXPECT_EQ(cur.record, c.record) << c.pointer;
    EXPECT_EQ(cur.entry_live, c.live) << c.pointer;
    EXPECT_EQ(cur.entry_deleted(), !c.live) << c.pointer;
    EXPECT_EQ(cur.pointer(), c.seen) << c.pointer;
  }
}

TEST(RecordCursor, ARecordByItsNumberForgetsTheEntry) {
  RecordCursor cur;
  IndexEntry ie;
  ie.pointer = -3;
  cur.to_entry(5, ie);
  cur.to_record(16777216);
  EXPECT_EQ(cur.record, 16777216);
  EXPECT_FALSE(cur.entry_known);
  EXPECT_FALSE(cur.entry_deleted());  // the deleted entry was another record's
  EXPECT_EQ(cur.number_text(), "16777216");
}

}  // namespace
}  // namespace tc
