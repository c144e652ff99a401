// Prepare and execute.
#include "cli_internal.h"

// Turns the application's prepare and execute calls into calls of the driver's own entries. Each
// entry point resolves the handle with EnterStmt, refuses arguments or statement states that do
// not fit, and passes the rest to CallDriver with the member of CLIFunc to run. What ties the
// calls together is stmt->state: the checks read it, and a failed prepare sets it back so that
// SQLExecute refuses the statement.
static const char kMod[] = "execute";

using namespace cli;

namespace {

// Checks shared by SQLPrepare and SQLExecDirect.
SQLRETURN CheckSqlText(CLIStmt* stmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    if (szSqlStr == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    // SQL_NTS, which is -3, is the one length below 1 let through: 0 and -1 are both refused.
    if (cbSqlStr <= 0 && cbSqlStr != SQL_NTS) return Fail(stmt, ERR_BUFFER_LENGTH);
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    return SQL_SUCCESS;
}

}  // namespace

extern "C" {

SQLRETURN SQLPrepare(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    CLI_ENTRY(kMod, "SQLPrepare");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "cbSqlStr", cbSqlStr);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (SQLRETURN rc = CheckSqlText(stmt, szSqlStr, cbSqlStr); rc != SQL_SUCCESS) return rc;
    // Only SQL_ERROR sets the state back below; after SQL_SUCCESS_WITH_INFO the statement stays as
    // the driver left it.
    const SQLRETURN rc = CallDriver(stmt, stmt->parent, &CLIFunc::Prepare, stmt, szSqlStr, cbSqlStr);
    // Whatever the driver left, a statement whose prepare failed is not run again by
    // SQLExecute until a prepare succeeds.
    if (rc == SQL_ERROR) stmt->state = CLI_STMT_ALLOCATED;
    return rc;
}

SQLRETURN SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    CLI_ENTRY(kMod, "SQLExecDirect");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "cbSqlStr", cbSqlStr);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (SQLRETURN rc = CheckSqlText(stmt, szSqlStr, cbSqlStr); rc != SQL_SUCCESS) return rc;
    return CallDriver(stmt, stmt->parent, &CLIFunc::ExecDirect, stmt, szSqlStr, cbSqlStr);
}

PF_HOT SQLRETURN SQLExecute(SQLHSTMT hstmt)
{
    if (fTraceOn) {  // one check of the switch: runs once a row inserted
        CLI_ENTRY(kMod, "SQLExecute");
        CLI_TRACE_H(kMod, "hstmt", hstmt);
    }
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (stmt->state == CLI_STMT_ALLOCATED) return Fail(stmt, ERR_CALL_ORDER);
    if (stmt->state == CLI_STMT_FETCHING) return Fail(stmt, ERR_CURSOR_OPEN);
    // These kinds are refused whatever their state, with the same error as a statement that has
    // nothing prepared.
    if (stmt->kind == CLI_KIND_TABLES || stmt->kind == CLI_KIND_COLUMNS) return Fail(stmt, ERR_CALL_ORDER);
    return CallDriver(stmt, stmt->parent, &CLIFunc::Execute, stmt);
}

}  // extern "C"
