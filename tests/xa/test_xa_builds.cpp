// The XA deliverables: each exports exactly the Oracle drivers' 33 names, loads and
// fills its function table, and carries the attach line and the provider of its kind
// (the application server's transaction service or TUXEDO's tx_info) and no other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "dbgate/clirec.h"
#include "pf.h"
#include "support/exports.h"
#include "support/libdir.h"

namespace {

enum Provider { kOts, kTux, kOci, kNone };
struct Build {
    const char* name;
    Provider provider;
};
const Build kBuilds[] = {{"oralink92_xf", kOts},   {"oralink92_xf70", kOts}, {"oralink90_xf", kOts},
                         {"oralink90_xf71", kOts}, {"oralink92_xt", kTux},   {"oralink90_xt", kTux},
                         {"oralink81_x", kOci},    {"oralink81_w", kNone}};

bool Contains(const std::string& file, const std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

TEST(XaBuilds, ThirtyThreeExportsAndTheirTable)
{
    std::set<std::string> expected;
    for (const auto& line : ExportLines(ORALINK_EXPORTS_FILE)) expected.insert(line.second);
    ASSERT_EQ(expected.size(), 33u);
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(DefinedDynamicSymbols(tsup::LibPath(b.name)), expected);
        void* lib = pf::LoadLibrary(tsup::LibPath(b.name), true);
        ASSERT_NE(lib, nullptr);
        auto setup = reinterpret_cast<CLISetupDBmsFunction>(pf::GetProcAddress(lib, "SetupDBmsFunction"));
        ASSERT_NE(setup, nullptr);
        const int32_t ids[CLI_FUNC_SLOTS] = CLI_FUNC_IDS;
        int cServed = 0;
        for (int32_t id : ids) cServed += setup(id) != nullptr;
        EXPECT_EQ(cServed, 32);
    }
}

TEST(XaBuilds, EachCarriesItsProviderAndAttachLine)
{
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.name);
        const std::string lib = tsup::LibPath(b.name);
        EXPECT_TRUE(Contains(lib, std::string(b.name) + '\0'));
        // The Oracle 8.1 builds have no attach line.
        EXPECT_EQ(Contains(lib, "load... XA(TUXEDO) Interface Dll."), b.provider == kTux);
        EXPECT_EQ(Contains(lib, "load... XA(Ferrigan) Interface Dll."), b.provider == kOts);
        EXPECT_EQ(Contains(lib, "tx_info error!"), b.provider == kTux);
        EXPECT_EQ(Contains(lib, "CosTransactions_Current_create error!"), b.provider == kOts);
        EXPECT_EQ(Contains(lib, "OCIAttrGet( OCI_ATTR_TRANS ) error."), b.provider == kOci);
    }
}

// The automatic-connection build is its own engine, and writes no load line.
TEST(XaBuilds, AutomaticConnectionBuildIsItsOwnEngine)
{
    const std::string lib = tsup::LibPath("oralink81_w");
    EXPECT_TRUE(Contains(lib, std::string("cliofrg") + '\0'));
    EXPECT_FALSE(Contains(lib, "load... Multi Thread Dll."));
}

}  // namespace
