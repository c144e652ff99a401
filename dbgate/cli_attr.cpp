// Connection, environment and statement attributes and statement options.
#include "cli_internal.h"

// Checks the arguments of the attribute and option calls and hands the connection and statement
// ones to the driver. Those functions trace the handle and the attribute, enter the handle, refuse
// null pointers and finish in CallDriver with a member of CLIFunc naming the driver function.
// Failures found here are recorded on the handle the caller passed, except that a handle which
// cannot be entered gives SQL_INVALID_HANDLE with nothing recorded. The environment pair calls no
// driver and works under the global lock.
static const char kMod[] = "cli_attr";

using namespace cli;

extern "C" {

SQLRETURN SQLGetConnectAttr(SQLHDBC hdbc, SQLINTEGER fAttr, SQLPOINTER pvValue,
                            SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "SQLGetConnectAttr");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_L(kMod, "fAttr", fAttr);
    // Declared at function scope so that it outlives the driver call in the return statement.
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    // Both pointers are required, even for an attribute of fixed size. This test comes before the
    // state test, so a null pointer on an unconnected handle reports ERR_NULL_POINTER.
    if (pvValue == nullptr || pcbValue == nullptr) return Fail(dbc, ERR_NULL_POINTER);
    if (dbc->state == CLI_DBC_UNCONNECTED) return Fail(dbc, ERR_NOT_CONNECTED);
    // cbValueMax goes on unchecked, zero or negative included.
    return CallDriver(dbc, dbc, &CLIFunc::GetConnectAttr, dbc, fAttr, pvValue, cbValueMax, pcbValue);
}

SQLRETURN SQLSetConnectAttr(SQLHDBC hdbc, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValue)
{
    CLI_ENTRY(kMod, "SQLSetConnectAttr");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_L(kMod, "fAttr", fAttr);
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    if (pvValue == nullptr) return Fail(dbc, ERR_NULL_POINTER);
    if (dbc->state == CLI_DBC_UNCONNECTED) return Fail(dbc, ERR_NOT_CONNECTED);
    return CallDriver(dbc, dbc, &CLIFunc::SetConnectAttr, dbc, fAttr, pvValue, cbValue);
}

SQLRETURN SQLGetEnvAttr(SQLHENV henv, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValueMax,
                        SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "SQLGetEnvAttr");
    auto* env = static_cast<SQLPENV>(henv);
    pf::Lock global(GlobalLock());
    // The cast above proves nothing, so env must not be used before this test. The lock is taken
    // first and held to the return, which keeps the test and the error update under one hold.
    if (!IsLiveEnv(env)) return SQL_INVALID_HANDLE;
    if (pvValue == nullptr || pcbValue == nullptr) return Fail(env, ERR_NULL_POINTER);
    CLIClearError(env);
    return SQL_INVALID_HANDLE;
}

SQLRETURN SQLSetEnvAttr(SQLHENV henv, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValue)
{
    CLI_ENTRY(kMod, "SQLSetEnvAttr");
    auto* env = static_cast<SQLPENV>(henv);
    pf::Lock global(GlobalLock());
    if (!IsLiveEnv(env)) return SQL_INVALID_HANDLE;
    if (pvValue == nullptr) return Fail(env, ERR_NULL_POINTER);
    CLIClearError(env);
    return SQL_INVALID_HANDLE;
}

SQLRETURN SQLGetStmtAttr(SQLHSTMT hstmt, SQLINTEGER fAttr, SQLPOINTER pvValue,
                         SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "SQLGetStmtAttr");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "fAttr", fAttr);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (pvValue == nullptr || pcbValue == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    // The statement takes the error and its parent supplies the connection; no connection state is
    // tested here.
    return CallDriver(stmt, stmt->parent, &CLIFunc::GetStmtAttr, stmt, fAttr, pvValue, cbValueMax,
                      pcbValue);
}

SQLRETURN SQLSetStmtAttr(SQLHSTMT hstmt, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValue)
{
    CLI_ENTRY(kMod, "SQLSetStmtAttr");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "fAttr", fAttr);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // An integer may travel in the pointer itself: an array size of 100 arrives as address 100 and
    // passes, while a value of 0 arrives as null and is refused. So pvValue must not be
    // dereferenced here.
    if (pvValue == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    return CallDriver(stmt, stmt->parent, &CLIFunc::SetStmtAttr, stmt, fAttr, pvValue, cbValue);
}

SQLRETURN SQLGetStmtOption(SQLHSTMT hstmt, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    CLI_ENTRY(kMod, "SQLGetStmtOption");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "fOption", fOption);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (pvParam == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    // Options carry no length, so the room behind pvParam cannot be checked here.
    return CallDriver(stmt, stmt->parent, &CLIFunc::GetStmtOption, stmt, fOption, pvParam);
}

SQLRETURN SQLSetStmtOption(SQLHSTMT hstmt, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    CLI_ENTRY(kMod, "SQLSetStmtOption");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "fOption", fOption);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (pvParam == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    return CallDriver(stmt, stmt->parent, &CLIFunc::SetStmtOption, stmt, fOption, pvParam);
}

}  // extern "C"
