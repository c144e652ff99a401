// The Oracle driver libraries as the database library sees them: exactly the exported
// names, the one looked-up entry, the function table it fills, and statements
// allocated, closed and freed through that table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "dbgate/clirec.h"
#include "export_util.h"
#include "pf.h"
#include "test_util.h"

namespace {

const char* const kBuilds[] = {"oralink92_m",    "oralink90_m",  "oralink92_m256", "oralink81_m", "oralink81_m256", "oralink81_s",
                               "oralink90_m256", "oralink92_s", "oralink90_s"};

std::string LibDir()
{
    const char* dir = std::getenv("DBGATE_TEST_LIBDIR");
    return dir != nullptr ? dir : "";
}

std::map<int, std::string> ExportTable()
{
    std::map<int, std::string> table;
    for (const auto& [ordinal, name] : ExportLines(ORALINK_EXPORTS_FILE))
        EXPECT_TRUE(table.emplace(ordinal, name).second) << "ordinal twice: " << ordinal;
    return table;
}

TEST(OralinkExports, ThirtyThreeNamesAtOrdinalsTwoToThirtyFour)
{
    std::map<int, std::string> table = ExportTable();
    ASSERT_EQ(table.size(), 33u);
    EXPECT_EQ(table.begin()->first, 2);
    EXPECT_EQ(table.rbegin()->first, 34);
    EXPECT_EQ(table[14], "SetupDBmsFunction");
    std::set<std::string> expected;
    for (const auto& [ordinal, name] : table) expected.insert(name);
    ASSERT_EQ(expected.size(), 33u);
    for (const char* build : kBuilds)
        EXPECT_EQ(DefinedDynamicSymbols(LibDir() + "/lib" + build + ".so"), expected) << build;
}

// The function table as the library fills it: one SetupDBmsFunction call per slot.
struct BoundDriver {
    CLIFunc f{};
    int cServed = 0;
};

BoundDriver Bind(const char* build)
{
    BoundDriver d;
    void* lib = pf::LoadLibrary(pf::DriverPath(build, LibDir()), true);
    EXPECT_NE(lib, nullptr) << build;
    if (lib == nullptr) return d;
    auto setup = reinterpret_cast<CLISetupDBmsFunction>(pf::GetProcAddress(lib, "SetupDBmsFunction"));
    EXPECT_NE(setup, nullptr) << build;
    if (setup == nullptr) return d;
    static_assert(sizeof(CLIFunc) == CLI_FUNC_SLOTS * sizeof(void*), "one pointer per slot");
    const int32_t ids[CLI_FUNC_SLOTS] = CLI_FUNC_IDS;
    void* slots[CLI_FUNC_SLOTS];
    for (int i = 0; i < CLI_FUNC_SLOTS; ++i) {
        slots[i] = setup(ids[i]);
        d.cServed += slots[i] != nullptr;
    }
    std::memcpy(&d.f, slots, sizeof slots);
    return d;
}

TEST(OralinkLoad, EveryBuildLoadsAndFillsItsSlots)
{
    for (const char* build : kBuilds) {
        BoundDriver d = Bind(build);
        EXPECT_EQ(d.cServed, 32) << build;
        EXPECT_NE(d.f.AllocStmt, nullptr) << build;
        EXPECT_EQ(d.f.FetchScroll, nullptr) << build;
        EXPECT_EQ(d.f.SetConnectAttr, nullptr) << build;
    }
}

TEST(OralinkLoad, StatementsThroughTheTable)
{
    BoundDriver d = Bind("oralink92_m");
    ASSERT_NE(d.f.AllocStmt, nullptr);
    CLIDbc dbc{};
    dbc.state = CLI_DBC_CONNECTED;
    SQLHSTMT h[9] = {};
    for (auto& hstmt : h) ASSERT_EQ(d.f.AllocStmt(&dbc, &hstmt), 0);
    EXPECT_EQ(dbc.cStmt, 16);
    auto* s = static_cast<CLIStmt*>(h[0]);
    EXPECT_EQ(s->parent, &dbc);
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(s->kind, 1);
    EXPECT_EQ(s->curstate, 2);

    s->state = CLI_STMT_EXECUTED;
    EXPECT_EQ(d.f.CloseCursor(s), 0);
    EXPECT_EQ(s->state, 2);
    s->state = CLI_STMT_FETCHING;
    EXPECT_EQ(d.f.FreeStmt(s, SQL_CLOSE), 0);
    EXPECT_EQ(s->state, 2);
    for (auto hstmt : h) EXPECT_EQ(d.f.FreeStmt(static_cast<CLIStmt*>(hstmt), SQL_DROP), 0);
    for (int i = 0; i < dbc.cStmt; ++i) EXPECT_EQ(dbc.pStmtLst[i], nullptr) << i;
    std::free(dbc.pStmtLst);  // the connection's table; the engine frees it at disconnect
}

// Without the entry that SetConnInfo takes there is nothing to connect, and a
// statement of such a connection has no session to prepare in.
TEST(OralinkLoad, ConnectionWithoutItsEntryIsRefused)
{
    BoundDriver d = Bind("oralink92_m");
    ASSERT_NE(d.f.Connect, nullptr);
    CLIDbc dbc{};
    dbc.state = CLI_DBC_UNCONNECTED;
    EXPECT_EQ(d.f.Connect(&dbc, nullptr), -1);
    EXPECT_STREQ(dbc.sqlca.sqlerr, "HY010");
    EXPECT_EQ(dbc.state, 2);

    SQLHSTMT h = nullptr;
    dbc.state = CLI_DBC_CONNECTED;
    ASSERT_EQ(d.f.AllocStmt(&dbc, &h), 0);
    auto* s = static_cast<CLIStmt*>(h);
    SQLCHAR sql[] = "select 1 from dual";
    EXPECT_EQ(d.f.Prepare(s, sql, SQL_NTS), -1);
    EXPECT_STREQ(s->sqlca.sqlerr, "08003");
    EXPECT_EQ(s->state, 1);
    EXPECT_EQ(d.f.FreeStmt(s, SQL_DROP), 0);
    std::free(dbc.pStmtLst);
}

// The database library finds the driver through DBGATE_S.INI and binds it. The
// connect reaches the run time, which finds no database for the default connection in
// the empty data folder: its ORA-01034 shows that the library was loaded and its slots
// filled (a library that cannot be loaded gives another row).
TEST(OralinkLoad, ThroughTheDatabaseLibraryIni)
{
    char tmpl[] = "/tmp/oralink-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    {
        std::ofstream(dir + "/DBGATE_S.INI") << "[ORACLE]\nCLIDRIVER=oralink92_m\n";
        std::ofstream(dir + "/DBINITRC") << "ORADB\ndbtype ORACLE\n&\n";
    }
    std::filesystem::permissions(dir + "/DBINITRC", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    ScopedEnv config("DBGATE_CONFIG_DIR", dir.c_str());
    ScopedEnv rc("DBINITRC", (dir + "/DBINITRC").c_str());
    ScopedEnv data("XDG_DATA_HOME", (dir + "/data").c_str());

    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    ASSERT_EQ(SQLAllocEnv(&henv), 0);
    ASSERT_EQ(SQLAllocConnect(henv, &hdbc), 0);
    SQLCHAR server[] = "ORADB", user[] = "scott", passwd[] = "tiger";
    EXPECT_EQ(SQLConnect(hdbc, server, SQL_NTS, user, SQL_NTS, passwd, SQL_NTS), -1);
    DiagRow d = ReadDiag(nullptr, hdbc, nullptr);
    EXPECT_EQ(d.native, -1034) << d.message;
    EXPECT_EQ(static_cast<CLIDbc*>(hdbc)->state, 2);
    EXPECT_EQ(SQLFreeConnect(hdbc), 0);
    EXPECT_EQ(SQLFreeEnv(henv), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
