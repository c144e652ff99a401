// Fetch and statement release.
#include "cli_internal.h"

static const char kMod[] = "execeffe";

using namespace cli;

namespace {

// The handle goes before the driver frees the record. A drop that fails leaves the
// statement as it was (the drivers free nothing then), and the handle is live again;
// after one that worked the record belongs to nobody.
[[gnu::noinline]] SQLRETURN DropStmt(CLIStmt* stmt, ConnLockRec* rec)
{
    CLIDbc* dbc = stmt->parent;
    CLIFunc* fn = dbc != nullptr ? dbc->pCliFunc : nullptr;
    if (fn == nullptr || fn->FreeStmt == nullptr) return Fail(stmt, ERR_NOT_IMPLEMENTED);
    CLIClearError(stmt);
    DropLive(LIVE_STMT, stmt);
    const SQLRETURN rc = fn->FreeStmt(stmt, SQL_DROP);
    if (rc == SQL_ERROR) AddLive(LIVE_STMT, stmt, rec);
    return rc;
}

}  // namespace

extern "C" {

PF_HOT SQLRETURN SQLFetch(SQLHSTMT hstmt)
{
    if (fTraceOn) {  // one check of the switch for the entry lines of a row
        CLI_ENTRY(kMod, "SQLFetch");
        CLI_TRACE_H(kMod, "hstmt", hstmt);
    }
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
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
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (fOption < SQL_CLOSE || fOption > SQL_RESET_PARAMS) return Fail(stmt, ERR_ARGUMENT_VALUE);
    if (fOption == SQL_DROP) return DropStmt(stmt, entry.pRec);
    SQLRETURN rc = CallDriver(stmt, stmt->parent, &CLIFunc::FreeStmt, stmt, fOption);
    if (rc == SQL_SUCCESS && fOption == SQL_CLOSE) stmt->vcCurName[0] = '\0';
    return rc;
}

}  // extern "C"
