// SQLError: the pending diagnostic row of a handle.
#include <cstring>

#include "cli_internal.h"

static const char kMod[] = "cli_tran";

using namespace cli;

namespace {

SQLRETURN ErrorFromOwnArea(CLISqlCa* ca, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                           SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg)
{
    if (szSqlState == nullptr || pfNativeError == nullptr || szErrorMsg == nullptr)
        return Fail(ca, ERR_NULL_POINTER);
    if (cbErrorMsgMax < 1) return Fail(ca, ERR_BUFFER_LENGTH);
    szSqlState[0] = '\0';
    szErrorMsg[0] = '\0';
    *pfNativeError = 0;
    if (pcbErrorMsg != nullptr) *pcbErrorMsg = 0;
    if (ca->sqlerr[0] == '\0') {
        std::memcpy(szSqlState, "00000", 6);
        return SQL_NO_DATA_FOUND;
    }
    std::memcpy(szSqlState, ca->sqlerr, 5);
    szSqlState[5] = '\0';
    ca->sqlerr[0] = '\0';
    // Rows of this system always carry a number; the text form is never produced, so
    // it is delivered as the number it shares storage with rather than as 8 bytes
    // written into a 32-bit word.
    *pfNativeError = ca->naterr.err_i;
    ca->fNatErrType = CLI_NATERR_NUMBER;
    size_t n = strnlen(ca->sqlerrm, sizeof ca->sqlerrm);
    if (n == 0) return SQL_NO_DATA_FOUND;
    SQLSMALLINT cb = static_cast<SQLSMALLINT>(n);
    if (pcbErrorMsg != nullptr) *pcbErrorMsg = cb;
    if (cbErrorMsgMax > cb) {
        std::memcpy(szErrorMsg, ca->sqlerrm, n + 1);
        return SQL_SUCCESS;
    }
    std::memcpy(szErrorMsg, ca->sqlerrm, static_cast<size_t>(cbErrorMsgMax - 1));
    szErrorMsg[cbErrorMsgMax - 1] = '\0';
    CLISetErrorMsg(ca, ERR_BUFFER_LENGTH, nullptr);
    return SQL_SUCCESS_WITH_INFO;
}

}  // namespace

extern "C" {

SQLRETURN SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                   SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                   SQLSMALLINT* pcbErrorMsg)
{
    CLI_ENTRY(kMod, "SQLError");
    CLI_TRACE_H(kMod, "henv", henv);
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "cbErrorMsgMax", cbErrorMsgMax);
    // The handle whose row is wanted: the statement, else the connection, else the
    // environment. A statement's or connection's area is read inside its connection's
    // lock (the frame and the driver write there under it), an environment's inside
    // the global one (connection allocation writes there under it).
    ConnEntry entry;
    CLIStmt* stmt = nullptr;
    CLIDbc* dbc = nullptr;
    CLIFunc* fn = nullptr;
    if (hstmt != nullptr) {
        stmt = EnterStmt(hstmt, &entry);
        if (stmt == nullptr) return SQL_INVALID_HANDLE;
        if (stmt->parent != nullptr) fn = stmt->parent->pCliFunc;
    } else if (hdbc != nullptr) {
        dbc = EnterDbc(hdbc, &entry);
        if (dbc == nullptr) return SQL_INVALID_HANDLE;
        if (dbc->dbmsid >= 0) fn = dbc->pCliFunc;
    } else if (henv == nullptr) {
        return SQL_INVALID_HANDLE;
    }
    if (fn != nullptr && fn->Error != nullptr) {
        SQLRETURN rc;
        {
            pf::Lock global(GlobalLock());
            rc = fn->Error(nullptr, dbc, stmt, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg);
        }
        CLI_TRACE_S(kMod, "szSqlState", reinterpret_cast<const char*>(szSqlState));
        if (pfNativeError != nullptr) CLI_TRACE_L(kMod, "pfNativeError", *pfNativeError);
        CLI_TRACE_S(kMod, "szErrorMsg", reinterpret_cast<const char*>(szErrorMsg));
        return rc;
    }
    if (stmt != nullptr || dbc != nullptr)
        return ErrorFromOwnArea(stmt != nullptr ? &stmt->sqlca : &dbc->sqlca, szSqlState, pfNativeError, szErrorMsg,
                                cbErrorMsgMax, pcbErrorMsg);
    pf::Lock global(GlobalLock());
    if (!IsLiveEnv(henv)) return SQL_INVALID_HANDLE;
    CLISqlCa* ca = &static_cast<SQLPENV>(henv)->sqlca;
    return ErrorFromOwnArea(ca, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg);
}

}  // extern "C"
