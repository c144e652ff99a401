// The database library linked into the test, its SQL names global in the process. The
// driver manager loaded with RTLD_DEEPBIND still reaches its own names; the sanitizer
// builds cannot load that way, and there the loader refuses rather than let the
// manager's calls of its own names land in the library.
#include <gtest/gtest.h>

#include <filesystem>

#include "pf_deepbind.h"
#include "support/diag.h"
#include "support/env.h"
#include "support/files.h"

namespace {

constexpr bool kDeepBind = !PF_NO_DEEPBIND;

SQLCHAR* Sql(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }

TEST(OdbcDeepBind, LinkedLibraryAndTheManager)
{
    TempDir dir;
    WriteFile(dir / "odbcinst.ini", std::string("[SQLite3]\nDriver=") + ODBC_SQLITE_DRIVER + "\nDontDLClose=1\n", 0644);
    WriteFile(dir / "odbc.ini", "[LITE]\nDriver=SQLite3\nDatabase=" + (dir / "lite.db") + "\n");
    WriteFile(dir / "DBINITRC", "LITE\ndbtype ODBC\ndbname LITE\n&\n");
    std::filesystem::create_directories(dir / "cfg");
    ScopedEnv config("DBGATE_CONFIG_DIR", (dir / "cfg").c_str());
    ScopedEnv rc("DBINITRC", (dir / "DBINITRC").c_str());
    ScopedEnv home("XDG_CONFIG_HOME", (dir / "home").c_str());
    ScopedEnv sysini("ODBCSYSINI", dir.path().c_str());
    ScopedEnv ini("ODBCINI", (dir / "odbc.ini").c_str());
    ScopedEnv lang("LC_ALL", "C");
    ScopedEnv dm("DBGATE_ODBC_DM", nullptr);

    SQLHENV henv = nullptr;
    SQLHDBC h = nullptr;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv, &h), SQL_SUCCESS);
    SQLRETURN r = SQLConnect(h, Sql("LITE"), SQL_NTS, nullptr, 0, nullptr, 0);
    if (kDeepBind) {
        ASSERT_EQ(r, SQL_SUCCESS) << ReadDiag(nullptr, h, nullptr).message;
        char name[64] = {};
        EXPECT_EQ(SQLGetInfo(h, 17, name, sizeof name, nullptr), SQL_SUCCESS);
        EXPECT_STREQ(name, "ODBC/SQLite");
        SQLHSTMT st = nullptr;
        EXPECT_EQ(SQLAllocStmt(h, &st), SQL_SUCCESS);
        EXPECT_EQ(SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS);
        EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    } else {
        EXPECT_EQ(r, SQL_ERROR);
        DiagRow d = ReadDiag(nullptr, h, nullptr);
        EXPECT_EQ(d.state, "08001");
        EXPECT_NE(d.message.find("SQLAllocEnv already bound globally"), std::string::npos) << d.message;
    }
    SQLFreeConnect(h);
    SQLFreeEnv(henv);
}

}  // namespace
