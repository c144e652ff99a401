// Each library exports exactly the names of its interface, and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/exports.h"
#include "support/libdir.h"

namespace {

std::set<std::string> ExpectedNames()
{
    std::set<std::string> names;
    for (const auto& line : ExportLines(DBGATE_EXPORTS_FILE)) names.insert(line.second);
    return names;
}

TEST(Exports, ExactlyTheInterfaceNames)
{
    std::set<std::string> expected = ExpectedNames();
    ASSERT_EQ(expected.size(), 67u);
    for (const char* lib : {"dbgate_s", "dbgate_m"}) {
        EXPECT_EQ(DefinedDynamicSymbols(tsup::LibPath(lib)), expected) << lib;
    }
}

// The platform library that applications link exports its release call and nothing else.
TEST(Exports, GlobalMemoryLibrary)
{
    std::set<std::string> expected;
    for (const auto& line : ExportLines(GLOBALMEM_EXPORTS_FILE)) expected.insert(line.second);
    EXPECT_EQ(expected, std::set<std::string>{"GlobalFree"});
    EXPECT_EQ(DefinedDynamicSymbols(tsup::LibPath("globalmem")), expected);
}

}  // namespace
