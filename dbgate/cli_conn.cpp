// Environment and connection handles.
#include <cstdlib>
#include <cstring>
#include <new>

#include "cli_internal.h"

static const char kMod[] = "cli_conn";

namespace {

// Created when the library is loaded and never destroyed, as the process attach did:
// threads may still call in while the process exits. It lives in the library's own
// storage, so unloading the library (the SQL monitor switches libraries) leaks nothing.
alignas(pf::CriticalSection) unsigned char g_lockStore[sizeof(pf::CriticalSection)];
pf::CriticalSection* g_pGlobalLock;

__attribute__((constructor)) void LibraryAttach()
{
    g_pGlobalLock = new (g_lockStore) pf::CriticalSection;
    cli::SetTraceStyle(&cli::kLibraryTraceStyle);
}

}  // namespace

namespace cli {

pf::CriticalSection* GlobalLock()
{
    return g_pGlobalLock;
}

int16_t GetConnId(SQLPENV env)
{
    CLI_ENTRY(kMod, "GetConnId");
    for (int16_t i = 0; i < env->cChld; ++i)
        if (env->pChldLst[i] == nullptr) return i;
    if (env->cChld >= CLI_MAX_CHILD) return -1;
    int16_t cNew = env->cChld > CLI_MAX_CHILD - 4 ? CLI_MAX_CHILD : static_cast<int16_t>(env->cChld + 4);
    auto** pNew = static_cast<CLIDbc**>(std::calloc(static_cast<size_t>(cNew), sizeof(CLIDbc*)));
    if (pNew == nullptr) return -1;
    std::memcpy(pNew, env->pChldLst, static_cast<size_t>(env->cChld) * sizeof(CLIDbc*));
    std::free(env->pChldLst);
    env->pChldLst = pNew;
    int16_t iFirst = env->cChld;
    env->cChld = cNew;
    return iFirst;
}

}  // namespace cli

extern "C" {

SQLRETURN SQLAllocEnv(SQLHENV* phenv)
{
    CLI_ENTRY(kMod, "SQLAllocEnv");
    if (phenv == nullptr) return SQL_ERROR;
    auto* env = static_cast<SQLPENV>(std::calloc(1, sizeof(SQLENVREC)));
    if (env == nullptr) {
        *phenv = nullptr;
        return SQL_ERROR;
    }
    env->pChldLst = static_cast<CLIDbc**>(std::calloc(4, sizeof(CLIDbc*)));
    if (env->pChldLst == nullptr || !cli::AddLive(cli::LIVE_ENV, env, nullptr)) {
        std::free(env->pChldLst);
        std::free(env);
        return SQL_ERROR;
    }
    env->cChld = 4;
    *phenv = env;
    CLI_TRACE_H(kMod, "henv", env);
    return SQL_SUCCESS;
}

SQLRETURN SQLAllocConnect(SQLHENV henv, SQLHDBC* phdbc)
{
    CLI_ENTRY(kMod, "SQLAllocConnect");
    CLI_TRACE_H(kMod, "henv", henv);
    auto* env = static_cast<SQLPENV>(henv);
    CLIDbc* dbc = nullptr;
    {
        pf::Lock lock(cli::GlobalLock());
        if (!cli::IsLiveEnv(env)) return SQL_INVALID_HANDLE;
        if (phdbc == nullptr) return cli::Fail(env, cli::ERR_NULL_POINTER);
        *phdbc = nullptr;
        int16_t id = cli::GetConnId(env);
        if (id >= 0) dbc = static_cast<CLIDbc*>(std::calloc(1, sizeof(CLIDbc)));
        cli::ConnLockRec* rec = dbc != nullptr ? cli::NewConnLock() : nullptr;
        if (rec == nullptr || !cli::AddLive(cli::LIVE_DBC, dbc, rec)) {
            if (rec != nullptr) cli::FreeConnLock(rec);
            std::free(dbc);
            return cli::Fail(env, cli::ERR_NO_MEMORY);
        }
        dbc->pLock = rec;
        dbc->dbmsid = -1;
        dbc->id = id;
        dbc->state = CLI_DBC_UNCONNECTED;
        dbc->parent = env;
        env->pChldLst[id] = dbc;
        // Other threads may be allocating in the same environment.
        CLIClearError(env);
    }
    *phdbc = dbc;
    CLI_TRACE_H(kMod, "hdbc", dbc);
    CLI_TRACE_L(kMod, "id", dbc->id);
    return SQL_SUCCESS;
}

SQLRETURN SQLFreeConnect(SQLHDBC hdbc)
{
    CLI_ENTRY(kMod, "SQLFreeConnect");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    CLIDbc* dbc;
    {
        cli::ConnEntry entry;
        dbc = cli::EnterDbc(hdbc, &entry);
        if (dbc == nullptr) return SQL_INVALID_HANDLE;
        if (dbc->state != CLI_DBC_UNCONNECTED) return cli::Fail(dbc, cli::ERR_AFTER_DISCONNECT);
        pf::Lock lock(cli::GlobalLock());
        cli::DropLive(cli::LIVE_DBC, dbc);
        SQLPENV env = dbc->parent;
        if (env != nullptr && env->pChldLst != nullptr && dbc->id >= 0 && dbc->id < env->cChld)
            env->pChldLst[dbc->id] = nullptr;
        // Threads waiting for it find the handle gone; the next connection takes it over.
        cli::FreeConnLock(cli::LockRecOf(dbc));
        dbc->pLock = nullptr;
    }
    // A server text set by option 201 on a connection that never reached a DBMS slot
    // is still held here.
    std::free(dbc->vcServer);
    pf::SecureZero(dbc->passwd, sizeof dbc->passwd);
    std::free(dbc);
    return SQL_SUCCESS;
}

SQLRETURN SQLFreeEnv(SQLHENV henv)
{
    CLI_ENTRY(kMod, "SQLFreeEnv");
    CLI_TRACE_H(kMod, "henv", henv);
    auto* env = static_cast<SQLPENV>(henv);
    {
        pf::Lock lock(cli::GlobalLock());
        if (!cli::IsLiveEnv(env)) return SQL_INVALID_HANDLE;
        for (int16_t i = 0; i < env->cChld; ++i)
            if (env->pChldLst[i] != nullptr) return cli::Fail(env, cli::ERR_FREE_CHILDREN);
        cli::DropLive(cli::LIVE_ENV, env);
    }
    std::free(env->pChldLst);
    std::free(env);
    return SQL_SUCCESS;
}

}  // extern "C"
