// The 256-slot builds compile the same records with 256 cursor slots per connection.
#include <gtest/gtest.h>

#include "oracli.h"

TEST(Variant, CursorMapOfTheTwoHundredFiftySixSlotBuild)
{
    EXPECT_EQ(ORA_CURSOR_SLOTS, 256);
    EXPECT_EQ(sizeof(DbcInfo::fCurMap), 256u);
}
