// Tests of the field table's derived values.
#include "common/fieldtable.h"

#include <gtest/gtest.h>

namespace tc {
namespace {

TEST(NumericPattern, BuildsTheFieldListPattern) {
  struct Case {
    int16_t flen, fdec;
    const char* pattern;
  } cases[] = {
      {8, 2, "#####.##"}, {5, 0, "#####"}, {2, 1, ".#"},    {14, 13, ".#############"},
      {3, 5, "###"},      {3, 3, "###"},   {4, -1, "####"}, {1, 0, "#"},
      {0, 0, ""},         {-3, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numeric_pattern(c.flen, c.fdec), c.pattern) << c.flen << "," << c.fdec;
}

TEST(ComputeNlistpages, CountsTwentyFieldGroups) {
  // The pairs sit on each side of a 20-field boundary, 20 and 21, 100 and 101; 120 stays at 6.
  const std::pair<int, int16_t> cases[] = {{0, 1},  {1, 1},   {20, 1},  {21, 2},
                                           {45, 3}, {100, 5}, {101, 6}, {120, 6}};
  for (const auto& [nfields, pages] : cases)
    EXPECT_EQ(compute_nlistpages(nfields), pages) << nfields;
}

TEST(ComputeNpages, FindsTheFirstPageThatCoversTheFields) {
  FIELDTABLE ft;
  // Index 0 is unused, so pages 1, 2 and 3 hold 20, 20 and 5 fields.
  ft.PAGEFIELDS = {0, 20, 20, 5, 0, 0, 0};
  ft.NFIELDS = 45;
  EXPECT_EQ(compute_npages(ft), 3);
  ft.NFIELDS = 40;
  EXPECT_EQ(compute_npages(ft), 2);
  ft.NFIELDS = 0;
  EXPECT_EQ(compute_npages(ft), 1);
  ft.NFIELDS = 50;  // counts that never cover the fields
  // 20+20+5 reaches only 45, below 50, so every page is summed and the result is the last page, 6.
  EXPECT_EQ(compute_npages(ft), 6);
}

TEST(ComputeFinitial, TakesTheFirstNonBlankUpperCased) {
  EXPECT_EQ(compute_finitial("name        "), 'N');
  EXPECT_EQ(compute_finitial("   zip"), 'Z');
  EXPECT_EQ(compute_finitial("#1"), '#');
  EXPECT_EQ(compute_finitial("            "), ' ');
  EXPECT_EQ(compute_finitial(""), ' ');
  // Only ASCII letters change case; the byte 0x82 comes back unchanged.
  EXPECT_EQ(compute_finitial("\x82t"), 0x82);  // code page 437 letters stay as they are
}

TEST(DeriveFieldValues, ComputesEveryDerivedValue) {
  FIELDTABLE ft;
  ft.NFIELDS = 3;
  ft.IDXPTRSIZE = 4;
  ft.PAGEFIELDS = {0, 3, 0, 0, 0, 0, 0};
  const int16_t flen[] = {10, 5, 8}, fidx[] = {2, 0, 5};
  for (int f = 1; f <= 3; ++f) {
    ft.FNAME[f] = " f" + std::to_string(f);
    ft.FLEN[f] = flen[f - 1];
    ft.FIDXLEN[f] = fidx[f - 1];
  }
  // Traced: RECLEN is 10+5+8+1 = 24, IDXENTRYLEN is 2+0+5 plus the pointer size 4 = 11, and key
  // positions are 1, 1+2 = 3, then 3 again because field 2 has index length 0.
  derive_field_values(ft);
  EXPECT_EQ(ft.RECLEN, 24);
  EXPECT_EQ(ft.IDXENTRYLEN, 11);
  EXPECT_EQ(ft.FKEYPOS[1], 1);
  EXPECT_EQ(ft.FKEYPOS[2], 3);
  EXPECT_EQ(ft.FKEYPOS[3], 3);
  // The name " f2" starts with a blank, which is skipped before upper-casing.
  EXPECT_EQ(ft.FINITIAL[2], 'F');
  EXPECT_EQ(ft.NPAGES, 1);
  EXPECT_EQ(ft.NLISTPAGES, 1);
  EXPECT_FALSE(ft.HASMASKS);
  ft.FMASK[3] = "  -  -  ";
  // Derivation sets HASMASKS anew on each call, so one non-empty mask turns it on.
  derive_field_values(ft);
  EXPECT_TRUE(ft.HASMASKS);
}

TEST(DeriveFieldValues, StaysInsideTheSlotsForAnyFieldCount) {
  FIELDTABLE ft;
  ft.NFIELDS = 30000;
  // The clamp limits the loop to slots 1..140, all empty, so RECLEN is the bare 1; a negative
  // count runs no iteration.
  derive_field_values(ft);
  EXPECT_EQ(ft.RECLEN, 1);
  ft.NFIELDS = -5;
  derive_field_values(ft);
  EXPECT_EQ(ft.RECLEN, 1);
}

TEST(MakeFieldTable, DealsFieldsToPagesOfTwentyAsAnUnpaintedScreen) {
  FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10, 3}, {"PRICE", TYPE_N, 8, 0, 2}});
  EXPECT_EQ(ft.FNAME[1], "NAME        ");
  // 10+8+1 = 19; index lengths 3+0 plus the default pointer size 2 give 5.
  EXPECT_EQ(ft.RECLEN, 19);
  EXPECT_EQ(ft.IDXENTRYLEN, 5);
  EXPECT_EQ(ft.FDEC[2], 2);
  EXPECT_EQ(ft.FROW[2], 4);

  FIELDTABLE wide = make_field_table(
      {{"A", TYPE_C, 1}, {"B", TYPE_C, 1}, {"C", TYPE_C, 1}, {"D", TYPE_C, 1}, {"E", TYPE_C, 1},
       {"F", TYPE_C, 1}, {"G", TYPE_C, 1}, {"H", TYPE_C, 1}, {"I", TYPE_C, 1}, {"J", TYPE_C, 1},
       {"K", TYPE_C, 1}, {"L", TYPE_C, 1}, {"M", TYPE_C, 1}, {"N", TYPE_C, 1}, {"O", TYPE_C, 1},
       {"P", TYPE_C, 1}, {"Q", TYPE_C, 1}, {"R", TYPE_C, 1}, {"S", TYPE_C, 1}, {"T", TYPE_C, 1},
       {"U", TYPE_C, 1}, {"V", TYPE_C, 1}});
  // Of 22 fields the first 20 fill page 1, and fields 21 and 22 go to page 2 at rows 3 and 4.
  EXPECT_EQ(wide.PAGEFIELDS[1], 20);
  EXPECT_EQ(wide.PAGEFIELDS[2], 2);
  EXPECT_EQ(wide.FROW[21], 3);
  EXPECT_EQ(wide.FROW[22], 4);
  EXPECT_EQ(wide.NPAGES, 2);
}

}  // namespace
}  // namespace tc
