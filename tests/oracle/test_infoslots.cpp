// The statement slots of a connection that ORAGetInfo reports in the 256-slot builds.
#include <gtest/gtest.h>

#include "oracli.h"

TEST(InfoSlots, Type1AnswersTheBuildsSlots)
{
    CLIDbc dbc{};
    int16_t value = 0;
    ASSERT_EQ(ORAGetInfo(&dbc, 1, &value, 0, nullptr), 0);
    EXPECT_EQ(value, 256);
}
