// Each library exports exactly the names of its interface, and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "export_util.h"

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
    const char* dir = std::getenv("DBGATE_TEST_LIBDIR");
    ASSERT_NE(dir, nullptr);
    for (const char* lib : {"libdbgate_s.so", "libdbgate_m.so"}) {
        EXPECT_EQ(DefinedDynamicSymbols(std::string(dir) + "/" + lib), expected) << lib;
    }
}

// The platform library that applications link exports its release call and nothing else.
TEST(Exports, GlobalMemoryLibrary)
{
    std::set<std::string> expected;
    for (const auto& line : ExportLines(GLOBALMEM_EXPORTS_FILE)) expected.insert(line.second);
    EXPECT_EQ(expected, std::set<std::string>{"GlobalFree"});
    const char* dir = std::getenv("DBGATE_TEST_LIBDIR");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(DefinedDynamicSymbols(std::string(dir) + "/libglobalmem.so"), expected);
}

}  // namespace
