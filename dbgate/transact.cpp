// Commit, roll back and cancel.
#include "cli_internal.h"

static const char kMod[] = "transact";

using namespace cli;

namespace {

// Severity for the environment-wide result: an error outranks information, which
// outranks no data, which outranks success.
int Severity(SQLRETURN rc)
{
    if (rc < 0) return 3;
    if (rc == SQL_SUCCESS) return 0;
    return rc == SQL_NO_DATA_FOUND ? 1 : 2;
}

SQLRETURN TransactEnv(SQLPENV env, SQLSMALLINT fType)
{
    // Under the global lock no connection of the list can be allocated, grown or freed
    // while we walk it; each connection's own lock is taken inside, one at a time.
    pf::Lock global(GlobalLock());
    SQLRETURN worst = SQL_SUCCESS;
    for (int16_t i = 0; i < env->cChld; ++i) {
        CLIDbc* dbc = env->pChldLst[i];
        if (dbc == nullptr || dbc->dbmsid < 0) continue;
        if (dbc->pCliFunc == nullptr || dbc->pCliFunc->Transact == nullptr)
            return Fail(env, ERR_NOT_IMPLEMENTED);
        SQLRETURN rc;
        {
            pf::Lock lock(ConnLock(dbc));
            rc = dbc->pCliFunc->Transact(dbc, fType);
        }
        if (Severity(rc) > Severity(worst)) {
            worst = rc;
            env->sqlca = dbc->sqlca;
        }
        // An error ends the walk; information or no data must not leave the
        // remaining connections neither committed nor rolled back.
        if (rc < 0) break;
    }
    return worst;
}

}  // namespace

extern "C" {

SQLRETURN SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLSMALLINT fType)
{
    CLI_ENTRY(kMod, "SQLTransact");
    CLI_TRACE_H(kMod, "henv", henv);
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLI_TRACE_L(kMod, "fType", fType);
    auto* env = static_cast<SQLPENV>(henv);
    auto* dbc = static_cast<CLIDbc*>(hdbc);
    if (env == nullptr && dbc == nullptr) return SQL_INVALID_HANDLE;
    void* target = dbc != nullptr ? static_cast<void*>(dbc) : static_cast<void*>(env);
    CLIClearError(target);
    if (fType < SQL_COMMIT || fType > SQL_ROLLBACK_KEEP) return Fail(target, ERR_ARGUMENT_VALUE);
    if (dbc == nullptr) return TransactEnv(env, fType);
    if (dbc->dbmsid < 0) return SQL_SUCCESS;
    return CallDriver(dbc, dbc, &CLIFunc::Transact, dbc, fType);
}

SQLRETURN SQLCancel(SQLHSTMT hstmt)
{
    CLI_ENTRY(kMod, "SQLCancel");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    auto* stmt = static_cast<CLIStmt*>(hstmt);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    CLIFunc* fn = stmt->parent != nullptr ? stmt->parent->pCliFunc : nullptr;
    if (fn == nullptr || fn->Cancel == nullptr) return Fail(stmt, ERR_NOT_IMPLEMENTED);
    // The pending row is left alone: it may belong to the call being cancelled.
    pf::Lock lock(ConnLock(stmt->parent));
    return fn->Cancel(stmt);
}

}  // extern "C"
