// The driver's edge: exactly its exported names, the entry it serves for each function
// id of the library's table, and the connect refused when the driver manager or one of
// its entry points is missing.
#include <set>

#include "odbc_util.h"
#include "support/exports.h"
#include "support/libdir.h"

using namespace odbct;

namespace {

std::string DriverPath() { return tsup::LibPath("odbcdrv"); }

TEST(OdbcExports, ExactlyTheListedNames)
{
    std::set<std::string> listed;
    std::set<int> ordinals;
    for (const auto& [ordinal, name] : ExportLines(ODBC_EXPORTS_FILE)) {
        listed.insert(name);
        ordinals.insert(ordinal);
    }
    EXPECT_EQ(listed.size(), 31u);
    EXPECT_EQ(ordinals.count(23) + ordinals.count(24), 0u);
    EXPECT_EQ(DefinedDynamicSymbols(DriverPath()), listed);
}

TEST(OdbcExports, SetupServesTwentyNineIds)
{
    void* lib = dlopen(DriverPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto setup = reinterpret_cast<CLISetupDBmsFunction>(dlsym(lib, "SetupDBmsFunction"));
    ASSERT_NE(setup, nullptr);
    const int32_t ids[] = CLI_FUNC_IDS;
    int served = 0;
    for (int32_t id : ids) served += setup(id) != nullptr ? 1 : 0;
    EXPECT_EQ(served, 29);
    EXPECT_EQ(setup(1021), nullptr);
    EXPECT_EQ(setup(1003), nullptr);
    EXPECT_EQ(setup(0x10000), dlsym(lib, "ODBCSetConnInfo"));
    EXPECT_EQ(setup(0x20000), dlsym(lib, "ODBCChkConnInfo"));
    EXPECT_EQ(setup(7), dlsym(lib, "ODBCConnect"));
    EXPECT_EQ(setup(45), dlsym(lib, "ODBCGetInfo"));
    // Exported, but served to no slot.
    EXPECT_NE(dlsym(lib, "ODBCSetParamValue"), nullptr);
    dlclose(lib);
}

// A connect through a manager that cannot be used: row 19 naming what is missing, the
// connection left unconnected. Not loaded, so the next connect tries again.
TEST(OdbcLoader, MissingManagerOrEntryRefusesTheConnect)
{
    Scene scene;
    scene.Entries(OdbcEntry("FAKE1", "FAKE", "scott", "Pw0rd"));
    const struct {
        const char* dm;
        std::string message;
    } cases[] = {
        {"/nonexistent/libodbc.so.2", "Can't open \"/nonexistent/libodbc.so.2\"."},
        {FAKEDM_SHORT_PATH, "Can't open \"SQLSpecialColumns\"."},
    };
    for (const auto& c : cases) {
        ScopedEnv dm("DBGATE_ODBC_DM", c.dm);
        Session s;
        SQLRETURN rc = 0;
        SQLHDBC h = s.Connect("FAKE1", &rc);
        EXPECT_EQ(rc, SQL_ERROR) << c.dm;
        DiagRow d = Diag(h);
        EXPECT_EQ(d.state, "08001");
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED);
        EXPECT_EQ(Dbc(h)->dbcinfo, nullptr);
    }
}

}  // namespace
