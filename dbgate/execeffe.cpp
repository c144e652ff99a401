// Fetch and statement release.
#include "cli_internal.h"

static const char kMod[] = "execeffe";

using namespace cli;

extern "C" {

PF_HOT SQLRETURN SQLFetch(SQLHSTMT hstmt)
{
    if (fTraceOn) {  // one check of the switch for the entry lines of a row
        CLI_ENTRY(kMod, "SQLFetch");
        CLI_TRACE_H(kMod, "hstmt", hstmt);
    }
    auto* stmt = static_cast<CLIStmt*>(hstmt);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (stmt->state == CLI_STMT_ALLOCATED || stmt->state == CLI_STMT_PREPARED) return Fail(stmt, ERR_CALL_ORDER);
    return CallDriver(stmt, stmt->parent, &CLIFunc::Fetch, stmt);
}

PF_HOT SQLRETURN SQLFreeStmt(SQLHSTMT hstmt, SQLSMALLINT fOption)
{
    if (fTraceOn) {  // one check of the switch: a loop closes its cursor after every fetch
        CLI_ENTRY(kMod, "SQLFreeStmt");
        CLI_TRACE_H(kMod, "hstmt", hstmt);
        CLI_TRACE_L(kMod, "fOption", fOption);
    }
    auto* stmt = static_cast<CLIStmt*>(hstmt);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (fOption < SQL_CLOSE || fOption > SQL_RESET_PARAMS) return Fail(stmt, ERR_ARGUMENT_VALUE);
    SQLRETURN rc = CallDriver(stmt, stmt->parent, &CLIFunc::FreeStmt, stmt, fOption);
    // After a drop the record belongs to nobody: the driver has freed it.
    if (rc == SQL_SUCCESS && fOption == SQL_CLOSE) stmt->vcCurName[0] = '\0';
    return rc;
}

}  // extern "C"
