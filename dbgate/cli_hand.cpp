// Handle exports of the newer interface: only SQLCloseCursor is served.
#include "cli_internal.h"

// Closes a cursor through the driver, under the lock of the statement's connection. The other
// exports look at no argument and answer SQL_INVALID_HANDLE.
static const char kMod[] = "cli_hand";

using namespace cli;

extern "C" {

SQLRETURN SQLCloseCursor(SQLHSTMT hstmt)
{
    CLI_ENTRY(kMod, "SQLCloseCursor");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Cursor state is not tested here, so closing a statement with no open cursor is left to the
    // driver to answer.
    return CallDriver(stmt, stmt->parent, &CLIFunc::CloseCursor, stmt);
}

SQLRETURN SQLAllocHandle(SQLSMALLINT, SQLHANDLE, SQLHANDLE*)
{
    CLI_ENTRY(kMod, "SQLAllocHandle");
    return SQL_INVALID_HANDLE;
}

SQLRETURN SQLFreeHandle(SQLSMALLINT, SQLHANDLE)
{
    CLI_ENTRY(kMod, "SQLFreeHandle");
    return SQL_INVALID_HANDLE;
}

SQLRETURN SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT)
{
    CLI_ENTRY(kMod, "SQLEndTran");
    return SQL_INVALID_HANDLE;
}

SQLRETURN SQLReleaseEnv(SQLHENV)
{
    CLI_ENTRY(kMod, "SQLReleaseEnv");
    return SQL_INVALID_HANDLE;
}

}  // extern "C"
