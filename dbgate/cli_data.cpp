// Scrolling fetch, data at execution and the diagnostic-record exports.
#include "cli_internal.h"

// Passes scrolling fetches and data-at-execution calls to the driver behind the statement. The
// three forwarding exports enter the statement first, which takes its connection's lock, then test
// state or pointers, and reach the driver through CallDriver; the lock is left when the local
// entry is destroyed, after the driver has returned. The two diagnostic exports look nothing up
// and answer SQL_INVALID_HANDLE.
static const char kMod[] = "cli_data";

using namespace cli;

extern "C" {

SQLRETURN SQLFetchScroll(SQLHSTMT hstmt, SQLSMALLINT fOrientation, SQLINTEGER iOffset)
{
    CLI_ENTRY(kMod, "SQLFetchScroll");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "fOrientation", fOrientation);
    CLI_TRACE_L(kMod, "iOffset", iOffset);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (stmt->state == CLI_STMT_ALLOCATED || stmt->state == CLI_STMT_PREPARED) return Fail(stmt, ERR_CALL_ORDER);
    // Having left the two early states does not prove there is a result set, so a statement
    // without an open cursor is refused here with its own error.
    if (stmt->curstate != CLI_CUR_OPEN) return Fail(stmt, ERR_NOT_SELECT);
    return CallDriver(stmt, stmt->parent, &CLIFunc::FetchScroll, stmt, fOrientation, iOffset);
}

SQLRETURN SQLParamData(SQLHSTMT hstmt, SQLPOINTER* prgbValue)
{
    CLI_ENTRY(kMod, "SQLParamData");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Statement state is not tested, so a call out of sequence still reaches the driver.
    if (prgbValue == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    return CallDriver(stmt, stmt->parent, &CLIFunc::ParamData, stmt, prgbValue);
}

SQLRETURN SQLPutData(SQLHSTMT hstmt, SQLPOINTER rgbValue, SQLINTEGER cbValue)
{
    CLI_ENTRY(kMod, "SQLPutData");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "cbValue", cbValue);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // A null rgbValue is refused whatever cbValue says; cbValue itself goes on untested.
    if (rgbValue == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    return CallDriver(stmt, stmt->parent, &CLIFunc::PutData, stmt, rgbValue, cbValue);
}

// Not served: no argument is looked at.
SQLRETURN SQLGetDiagField(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                          SQLSMALLINT*)
{
    CLI_ENTRY(kMod, "SQLGetDiagField");
    return SQL_INVALID_HANDLE;
}

SQLRETURN SQLGetDiagRec(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*,
                        SQLSMALLINT, SQLSMALLINT*)
{
    CLI_ENTRY(kMod, "SQLGetDiagRec");
    return SQL_INVALID_HANDLE;
}

}  // extern "C"
