// Each library exports exactly the names of its interface, and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> ExpectedNames()
{
    std::set<std::string> names;
    std::ifstream in(DBGATE_EXPORTS_FILE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int ordinal;
        std::string name;
        fields >> ordinal >> name;
        names.insert(name);
    }
    return names;
}

std::set<std::string> DefinedDynamicSymbols(const std::string& lib)
{
    std::set<std::string> names;
    std::string cmd = "nm -D --defined-only " + lib;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return names;
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) {
        std::istringstream fields(buf);
        std::string addr, type, name;
        fields >> addr >> type >> name;
        if (type == "T" || type == "W" || type == "D" || type == "B" || type == "i") names.insert(name);
    }
    pclose(p);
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

}  // namespace
