// A session through the database library and the ODBC driver over the fake driver
// manager, run by the trace test in a folder of its own beside the trace and SQL-log
// switch files (a writer settles its switches once per process from that folder).
// The test's scene is passed on in the environment.
#include <unistd.h>

#include <cstdio>

#include "odbc_util.h"

using namespace odbct;

namespace {

bool Ok(SQLRETURN rc, const char* what)
{
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return true;
    std::printf("FAILED %s: %d\n", what, rc);
    return false;
}

SQLRETURN Connect(SQLHDBC h, const char* entry)
{
    return Lib().SQLConnect(h, Sql(entry), SQL_NTS, nullptr, 0, nullptr, 0);
}

}  // namespace

int main()
{
    alarm(60);
    setenv("DBGATE_ODBC_DM", FAKEDM_PATH, 1);
    const Cli& cli = Lib();
    if (cli.lib == nullptr) return 1;
    Fake().source("FAKE", "FakeBase", "fakedrv.so", 1, 1, 1, kPassword);
    SQLHENV henv = nullptr;
    SQLHDBC h = nullptr;
    SQLHSTMT a = nullptr, b = nullptr;
    if (!Ok(cli.SQLAllocEnv(&henv), "env") || !Ok(cli.SQLAllocConnect(henv, &h), "dbc")) return 1;
    // An encoded password, then a statement on the connection and one on an extra one.
    if (!Ok(Connect(h, "DECODE"), "connect DECODE") || !Ok(cli.SQLAllocStmt(h, &a), "stmt") ||
        !Ok(cli.SQLAllocStmt(h, &b), "stmt") || !Ok(cli.SQLFreeStmt(b, SQL_DROP), "drop") ||
        !Ok(cli.SQLTransact(nullptr, h, SQL_COMMIT), "commit") || !Ok(cli.SQLDisconnect(h), "disconnect"))
        return 1;
    // A plain password with an unknown key beside it; a wrong password.
    if (!Ok(Connect(h, "PLAIN"), "connect PLAIN") || !Ok(cli.SQLDisconnect(h), "disconnect")) return 1;
    if (Connect(h, "BADPW") != SQL_ERROR) return 1;
    cli.SQLFreeConnect(h);
    cli.SQLFreeEnv(henv);
    std::printf("OK\n");
    return 0;
}
