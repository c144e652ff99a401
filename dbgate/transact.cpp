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

// The environment's connections one after another, each inside its own lock; the global
// lock is held only to read the list and to write the environment's area, so a slow
// commit of one connection holds up no connect or release elsewhere.
SQLRETURN TransactEnv(SQLPENV env, SQLSMALLINT fType)
{
    SQLRETURN worst = SQL_SUCCESS;
    for (int16_t i = 0;; ++i) {
        CLIDbc* dbc;
        {
            pf::Lock global(GlobalLock());
            if (!IsLiveEnv(env) || i >= env->cChld) break;
            dbc = env->pChldLst[i];
            if (dbc == nullptr || dbc->dbmsid < 0) continue;
        }
        ConnEntry entry;
        // Freed or given to another environment meanwhile: not this walk's.
        if (EnterDbc(dbc, &entry) == nullptr || dbc->parent != env || dbc->dbmsid < 0) continue;
        if (dbc->pCliFunc == nullptr || dbc->pCliFunc->Transact == nullptr) {
            pf::Lock global(GlobalLock());
            if (IsLiveEnv(env)) return Fail(env, ERR_NOT_IMPLEMENTED);
            break;
        }
        const SQLRETURN rc = dbc->pCliFunc->Transact(dbc, fType);
        if (Severity(rc) > Severity(worst)) {
            worst = rc;
            pf::Lock global(GlobalLock());
            if (IsLiveEnv(env)) env->sqlca = dbc->sqlca;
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
    if (hdbc == nullptr) {
        auto* env = static_cast<SQLPENV>(henv);
        {
            pf::Lock global(GlobalLock());
            if (!IsLiveEnv(env)) return SQL_INVALID_HANDLE;
            CLIClearError(env);
            if (fType < SQL_COMMIT || fType > SQL_ROLLBACK_KEEP) return Fail(env, ERR_ARGUMENT_VALUE);
        }
        return TransactEnv(env, fType);
    }
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(dbc);
    if (fType < SQL_COMMIT || fType > SQL_ROLLBACK_KEEP) return Fail(dbc, ERR_ARGUMENT_VALUE);
    if (dbc->dbmsid < 0) return SQL_SUCCESS;
    return CallDriver(dbc, dbc, &CLIFunc::Transact, dbc, fType);
}

SQLRETURN SQLCancel(SQLHSTMT hstmt)
{
    CLI_ENTRY(kMod, "SQLCancel");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    CLIFunc* fn = stmt->parent != nullptr ? stmt->parent->pCliFunc : nullptr;
    if (fn == nullptr || fn->Cancel == nullptr) return Fail(stmt, ERR_NOT_IMPLEMENTED);
    // The pending row is left alone: it may belong to the call being cancelled.
    return fn->Cancel(stmt);
}

}  // extern "C"
