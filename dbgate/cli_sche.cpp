// Table and column catalogues.
#include "cli_internal.h"

// Hands catalogue queries to the driver behind the statement's connection. Both calls take the
// same path: trace the arguments, turn the handle into a statement with EnterStmt, refuse one that
// is being fetched from, then go through CallDriver with the matching member of the driver's
// function table. Names and lengths are passed on untested, so a null name is left to the driver.
static const char kMod[] = "cli_sche";

using namespace cli;

extern "C" {

SQLRETURN SQLTables(SQLHSTMT hstmt, SQLCHAR* szCatalog, SQLSMALLINT cbCatalog, SQLCHAR* szSchema,
                    SQLSMALLINT cbSchema, SQLCHAR* szTable, SQLSMALLINT cbTable,
                    SQLCHAR* szTableType, SQLSMALLINT cbTableType)
{
    CLI_ENTRY(kMod, "SQLTables");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_S(kMod, "szSchema", reinterpret_cast<const char*>(szSchema));
    CLI_TRACE_S(kMod, "szTable", reinterpret_cast<const char*>(szTable));
    CLI_TRACE_S(kMod, "szTableType", reinterpret_cast<const char*>(szTableType));
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Refused before the driver sees the call, so a cursor still being read is not disturbed by a
    // new catalogue result.
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    return CallDriver(stmt, stmt->parent, &CLIFunc::Tables, stmt, szCatalog, cbCatalog, szSchema, cbSchema,
                      szTable, cbTable, szTableType, cbTableType);
}

SQLRETURN SQLColumns(SQLHSTMT hstmt, SQLCHAR* szCatalog, SQLSMALLINT cbCatalog, SQLCHAR* szSchema,
                     SQLSMALLINT cbSchema, SQLCHAR* szTable, SQLSMALLINT cbTable,
                     SQLCHAR* szColumn, SQLSMALLINT cbColumn)
{
    CLI_ENTRY(kMod, "SQLColumns");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_S(kMod, "szSchema", reinterpret_cast<const char*>(szSchema));
    CLI_TRACE_S(kMod, "szTable", reinterpret_cast<const char*>(szTable));
    CLI_TRACE_S(kMod, "szColumn", reinterpret_cast<const char*>(szColumn));
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Must follow the null test: Fail puts its error row on the statement.
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    return CallDriver(stmt, stmt->parent, &CLIFunc::Columns, stmt, szCatalog, cbCatalog, szSchema, cbSchema,
                      szTable, cbTable, szColumn, cbColumn);
}

}  // extern "C"
