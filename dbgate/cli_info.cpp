// Functions, type information, languages, server information, special columns and statistics.
#include "cli_internal.h"

// Forwards catalogue and capability queries to the driver. SQLGetFunctions works on a connection
// and needs it connected; the others that forward work on a statement and refuse one that is still
// fetching. Each of them enters its handle first, so the connection's lock is held through the
// tests and the driver call. SQLDataSources forwards nothing.
static const char kMod[] = "cli_info";

using namespace cli;

extern "C" {

SQLRETURN SQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists)
{
    CLI_ENTRY(kMod, "SQLGetFunctions");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_L(kMod, "fFunction", fFunction);
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    // Tested before the connection state, so a null pfExists on an unconnected handle reports the
    // pointer error.
    if (pfExists == nullptr) return Fail(dbc, ERR_NULL_POINTER);
    if (dbc->state == CLI_DBC_UNCONNECTED) return Fail(dbc, ERR_NOT_CONNECTED);
    // fFunction is not range-checked here; any value goes to the driver.
    return CallDriver(dbc, dbc, &CLIFunc::GetFunctions, dbc, fFunction, pfExists);
}

SQLRETURN SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType)
{
    CLI_ENTRY(kMod, "SQLGetTypeInfo");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "fSqlType", fSqlType);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Only the fetching state is refused. A statement that is allocated, prepared or in another
    // state goes on to the driver, and fSqlType is passed unchecked.
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    return CallDriver(stmt, stmt->parent, &CLIFunc::GetTypeInfo, stmt, fSqlType);
}

SQLRETURN SQLLanguages(SQLHSTMT hstmt)
{
    CLI_ENTRY(kMod, "SQLLanguages");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Keeps the driver from being asked for a new result while the rows of the current one are
    // still being fetched.
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    return CallDriver(stmt, stmt->parent, &CLIFunc::Languages, stmt);
}

SQLRETURN SQLServerInfo(SQLHSTMT hstmt, SQLCHAR* szBuffer, SQLSMALLINT cbBuffer)
{
    CLI_ENTRY(kMod, "SQLServerInfo");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (szBuffer == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    // cbBuffer is passed on untested, zero and negative values included, so the driver has to
    // respect it when filling szBuffer.
    return CallDriver(stmt, stmt->parent, &CLIFunc::ServerInfo, stmt, szBuffer, cbBuffer);
}

SQLRETURN SQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLCHAR* szCatalog,
                            SQLSMALLINT cbCatalog, SQLCHAR* szSchema, SQLSMALLINT cbSchema,
                            SQLCHAR* szTable, SQLSMALLINT cbTable, SQLUSMALLINT fScope,
                            SQLUSMALLINT fNullable)
{
    CLI_ENTRY(kMod, "SQLSpecialColumns");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Null does not mean "no restriction" here: catalogue, schema and table must all be given.
    // Their lengths are not examined, so how an empty name or SQL_NTS is treated depends on the
    // driver.
    if (szCatalog == nullptr || szSchema == nullptr || szTable == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    return CallDriver(stmt, stmt->parent, &CLIFunc::SpecialColumns, stmt, fColType, szCatalog, cbCatalog,
                      szSchema, cbSchema, szTable, cbTable, fScope, fNullable);
}

SQLRETURN SQLStatistics(SQLHSTMT hstmt, SQLCHAR* szCatalog, SQLSMALLINT cbCatalog,
                        SQLCHAR* szSchema, SQLSMALLINT cbSchema, SQLCHAR* szTable,
                        SQLSMALLINT cbTable, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy)
{
    CLI_ENTRY(kMod, "SQLStatistics");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (szCatalog == nullptr || szSchema == nullptr || szTable == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    // Comes after the pointer test, so a call with both faults reports ERR_NULL_POINTER.
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    return CallDriver(stmt, stmt->parent, &CLIFunc::Statistics, stmt, szCatalog, cbCatalog, szSchema,
                      cbSchema, szTable, cbTable, fUnique, fAccuracy);
}

// Not served: no argument is looked at.
SQLRETURN SQLDataSources(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*,
                         SQLSMALLINT, SQLSMALLINT*)
{
    CLI_ENTRY(kMod, "SQLDataSources");
    return SQL_INVALID_HANDLE;
}

}  // extern "C"
