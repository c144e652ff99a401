// The 256-slot builds link the same records with a profile of 256 cursor slots.
#include <gtest/gtest.h>

#include "oracli.h"

TEST(Variant, CursorMapOfTheTwoHundredFiftySixSlotBuild)
{
    EXPECT_EQ(ORAGetProfile()->cCurSlots, 256);
    EXPECT_STREQ(ORAGetProfile()->vcBuild, "oralink92_m256");
    EXPECT_GE(sizeof(DbcInfo::fCurMap), 256u);
}
