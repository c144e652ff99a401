// Contexts of the monitor and what a build keeps for the whole process: the lock, the
// thread registry of sqlmon_m, the environment, pools and pool chains, and the entry
// points that prepare a build for contexts.
#include <cstdlib>
#include <cstring>
#include <new>

#include "pf.h"
#include "smon.h"

namespace {

// Creates and finds the contexts that calls work on, and keeps the process-wide state behind them
// in one SmonProcess. The single build allocates its environment on first need in SmonNeedEnv;
// other builds must first get one through _SqxCreateRM or _SqxSetHENV. In the multi build
// SmonNewCtx also enters each context in a slot list under its thread id, where SmonFindCtx looks
// it up. Memory hangs on pools: a context lives inside its own pool, and a connection gathers
// pools in a chain that SmonPoolAlloc extends.
pf::CriticalSection g_lock;

constexpr size_t kLangMax = 32;  // ZEBSQLLANG counts only below this length
constexpr char kLangDbms[] = "DBMS";

// Deletes the slots but not the contexts they point to, which live in their own pools. Clearing
// fRegistry makes SmonFindCtx and SmonRegisterCtx refuse until the list is built again.
void FreeSlots(SmonProcess& p)
{
    for (SMONSLOT* s = p.pFirst; s != nullptr;) {
        SMONSLOT* next = s->pNext;
        delete s;
        s = next;
    }
    p.pFirst = p.pLast = nullptr;
    p.fRegistry = false;
}

}  // namespace

SmonProcess& SmonProc()
{
    // A function-local static is constructed on the first call, so callers need no set-up step.
    static SmonProcess p;
    return p;
}

void SmonLock()
{
    // The single build skips the lock. SmonUnlock has to test the same condition, or enter and
    // leave would no longer pair up.
    if (!SmonIsSingle()) pf::EnterCriticalSection(&g_lock);
}

void SmonUnlock()
{
    if (!SmonIsSingle()) pf::LeaveCriticalSection(&g_lock);
}

// ---- statuses of a context ---------------------------------------------------------------------

void SmonSetCtxStatus(SMONDAT* ctx, int16_t code)
{
    if (ctx != nullptr) ctx->sStatus = code;
}

void SmonResetCtxStatus(SMONDAT* ctx)
{
    // Unlike SmonSetCtxStatus, this needs a non-null ctx. The texts are emptied by their first
    // byte alone.
    ctx->sStatus = SMON_CTX_OK;
    ctx->fNativeError = 0;
    ctx->vcSqlState[0] = '\0';
    ctx->vcErrorMsg[0] = '\0';
}

// ---- registry (sqlmon_m) -----------------------------------------------------------------------

int SmonFindCtx(SMONDAT** out)
{
    SmonSection s;
    SmonProcess& p = SmonProc();
    *out = nullptr;
    if (!p.fRegistry) return SMON_NO_CONTEXT;
    const uint32_t id = pf::ThreadId();
    for (SMONSLOT* slot = p.pFirst; slot != nullptr; slot = slot->pNext) {
        // A released slot keeps its old thread id, so the id counts only while pSmonDat is set.
        if (slot->pSmonDat != nullptr && slot->dwThreadId == id) {
            *out = slot->pSmonDat;
            break;
        }
    }
    return SMON_SUCCESS;
}

// Takes the first slot without a context before growing the list, so slots given up through
// SmonFreeSlot are used again.
int SmonRegisterCtx(SMONDAT* ctx)
{
    SmonSection s;
    SmonProcess& p = SmonProc();
    if (!p.fRegistry) {
        SmonSetCtxStatus(ctx, SMON_CTX_NOT_READY);
        return SMON_ERROR;
    }
    SMONSLOT* slot = p.pFirst;
    while (slot != nullptr && slot->pSmonDat != nullptr) slot = slot->pNext;
    if (slot == nullptr) {
        // The registry grows by one slot for each thread beyond those made at the start.
        slot = new (std::nothrow) SMONSLOT{0, nullptr, nullptr};
        if (slot == nullptr) {
            SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
            return SMON_ERROR;
        }
        // pLast is non-null here because _SqxCreateRM makes at least one slot before it sets
        // fRegistry.
        p.pLast->pNext = slot;
        p.pLast = slot;
    }
    slot->dwThreadId = pf::ThreadId();
    slot->pSmonDat = ctx;
    ctx->dwThreadKey = slot->dwThreadId;
    return SMON_SUCCESS;
}

void SmonFreeSlot(uint32_t dwThreadId)
{
    // The slot stays linked for the next SmonRegisterCtx; just its context pointer is cleared.
    SmonSection s;
    for (SMONSLOT* slot = SmonProc().pFirst; slot != nullptr; slot = slot->pNext)
        if (slot->dwThreadId == dwThreadId) slot->pSmonDat = nullptr;
}

// ---- contexts -----------------------------------------------------------------------------------

char* SmonStrUpper(char* text)
{
    // Converts ASCII letters in place, whatever the locale, so the text must be writable.
    for (char* p = text; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return text;
}

void SmonReadEnvOpt(SMONDAT* ctx, int16_t /*sKind*/)
{
    // Presence alone sets this option, even with an empty value; the same holds for the trace and
    // length options below.
    if (std::getenv("ZEBSQLNULL") != nullptr) ctx->fSmonOpt |= SMON_OPT_NULL;
    // secure_getenv returns null in a process running with raised privileges, such as a
    // set-user-ID program, so the trace variable has no effect there.
    if (secure_getenv("ZEBSQLTRACE") != nullptr) ctx->fSmonOpt |= SMON_OPT_TRACE;
    if (std::getenv("ZEBSQLCHKLEN") != nullptr) ctx->fSmonOpt |= SMON_OPT_CHKLEN;
    if (const char* lang = std::getenv("ZEBSQLLANG"); lang != nullptr && std::strlen(lang) < kLangMax) {
        // The upper-casing needs a copy, since the string from getenv must not be changed. The
        // longest value accepted has 31 characters, which with its terminator fills the 32 bytes;
        // "dbms" becomes "DBMS" and matches.
        char buf[kLangMax];
        std::strcpy(buf, lang);
        if (std::strcmp(SmonStrUpper(buf), kLangDbms) == 0) ctx->fSmonOpt |= SMON_OPT_LANG_DBMS;
    }
}

int SmonNewCtx(SMONDAT** out)
{
    APPPOOL pool = nullptr;
    void* block = nullptr;
    if (appplt_pool_create(&pool) != 0) return SMON_NO_CONTEXT;
    if (appplt_alloc(pool, sizeof(SMONDAT), &block) != 0) {
        appplt_pool_destroy(pool);
        return SMON_NO_CONTEXT;
    }
    // The context is built inside the pool it then records in hPool, so destroying that pool also
    // takes the context's memory.
    auto* ctx = new (block) SMONDAT{};
    ctx->hPool = pool;
    SmonReadEnvOpt(ctx, 0);
    if (SmonIsMulti() && SmonRegisterCtx(ctx) != SMON_SUCCESS) {
        // Not registered, the context could never be found again.
        appplt_pool_destroy(pool);
        return SMON_ERROR;
    }
    SmonLiveAdd(SMON_LIVE_CONTEXT, ctx);
    *out = ctx;
    return SMON_SUCCESS;
}

// The head of pConnList is the current connection. With no connection the status goes to the
// context; with one that lacks a hDbc it goes to the connection.
int SmonGetCurConn(SMONDAT* ctx, SMONHANDLE** out)
{
    SMONHANDLE* conn = ctx->pConnList;
    if (conn == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_NO_CONNECTION);
        return SMON_ERROR;
    }
    if (conn->hDbc == nullptr) {
        SmonSetConnStatus(conn, SMON_CONN_NOT_CONNECTED);
        return SMON_ERROR;
    }
    *out = conn;
    return SMON_SUCCESS;
}

// ---- pools ----------------------------------------------------------------------------------------

int SmonNewPool(SMONDAT* ctx, SMONPOOLNODE** out)
{
    APPPOOL pool = nullptr;
    void* block = nullptr;
    if (appplt_pool_create(&pool) != 0) {
        SmonSetCtxStatus(ctx, SMON_CTX_POOL_CREATE);
        return SMON_ERROR;
    }
    if (appplt_alloc(pool, sizeof(SMONPOOLNODE), &block) != 0) {
        SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
        appplt_pool_destroy(pool);
        return SMON_ERROR;
    }
    *out = new (block) SMONPOOLNODE{nullptr, pool};
    return SMON_SUCCESS;
}

// Puts a whole chain, which must not be null, in front of the connection's pools: A, B linked to a
// connection holding C gives A, B, C.
void SmonLinkPoolChain(SMONHANDLE* conn, SMONPOOLNODE* chain)
{
    SMONPOOLNODE* last = chain;
    while (last->pNext != nullptr) last = last->pNext;
    last->pNext = conn->pPoolChain;
    conn->pPoolChain = chain;
}

// Tries each pool of the connection in turn and makes a new one when none can serve cb bytes.
int SmonPoolAlloc(SMONDAT* ctx, SMONHANDLE* conn, uint32_t cb, void** out)
{
    for (SMONPOOLNODE* n = conn->pPoolChain; n != nullptr; n = n->pNext)
        if (appplt_alloc(n->hPool, cb, out) == 0) return SMON_SUCCESS;
    SMONPOOLNODE* fresh = nullptr;
    if (SmonNewPool(ctx, &fresh) != SMON_SUCCESS) return SMON_ERROR;
    // Linking comes before the allocation, so the connection already holds the new pool if that
    // allocation fails.
    SmonLinkPoolChain(conn, fresh);
    if (appplt_alloc(fresh->hPool, cb, out) != 0) {
        SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
        return SMON_ERROR;
    }
    return SMON_SUCCESS;
}

int SmonFreePoolChain(SMONPOOLNODE* chain)
{
    int rc = SMON_SUCCESS;
    while (chain != nullptr) {
        SMONPOOLNODE* next = chain->pNext;  // the node goes with its pool
        // A failed destroy is remembered in rc, but the walk goes on so the remaining pools are
        // still released.
        if (appplt_pool_destroy(chain->hPool) != 0) rc = SMON_ERROR;
        chain = next;
    }
    return rc;
}

// ---- environment and library connections ------------------------------------------------------------

int16_t SmonNeedEnv()
{
    SmonProcess& p = SmonProc();
    if (p.henv != nullptr) return SMON_CTX_OK;
    if (!SmonIsSingle()) return SMON_CTX_NOT_READY;
    if (SmonLib().SQLAllocEnv(&p.henv) != SQL_SUCCESS) {
        // Reset to null, or the next call would take a failed allocation for a ready environment.
        p.henv = nullptr;
        return SMON_CTX_FATAL;
    }
    return SMON_CTX_OK;
}

void SmonReleaseEnv()
{
    SmonProcess& p = SmonProc();
    // Another context or handle may still use the environment: the last one frees it.
    if (p.henv == nullptr || p.cLiveDbc > 0) return;
    SmonLib().SQLFreeEnv(p.henv);
    p.henv = nullptr;
}

SQLRETURN SmonAllocDbc(SQLHDBC* phdbc, bool fLocked)
{
    SmonProcess& p = SmonProc();
    *phdbc = nullptr;
    const SQLRETURN rc = fLocked ? SmonCall(SmonLib().SQLAllocConnect, p.henv, phdbc)
                                 : SmonLib().SQLAllocConnect(p.henv, phdbc);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        SmonSection s;
        // This count keeps SmonReleaseEnv from freeing the environment under a live handle, so
        // handles made here should be given back through SmonFreeDbc.
        ++p.cLiveDbc;
    } else {
        *phdbc = nullptr;
    }
    return rc;
}

void SmonFreeDbc(SQLHDBC hdbc)
{
    if (hdbc == nullptr) return;
    SmonSection s;
    // ODBC requires the disconnect before the connection handle can be freed.
    SmonLib().SQLDisconnect(hdbc);
    SmonLib().SQLFreeConnect(hdbc);
    --SmonProc().cLiveDbc;
}

// ---- names --------------------------------------------------------------------------------------------

bool SmonIsDbUsed(const char* name, int32_t cb)
{
    // The bounds on cb are tested before memcmp, where a negative length would turn into a huge
    // count.
    return name != nullptr && cb >= 1 && cb <= kSmonDbUsedLen && std::memcmp(name, kSmonDbUsed, cb) == 0;
}

bool SmonIsBridgeName(const char* name, int32_t cb)
{
    // The length must exceed the prefix, so the bare prefix with no name after it does not match.
    return name != nullptr && cb > kSmonBridgePrefixLen && std::memcmp(name, kSmonBridgePrefix, kSmonBridgePrefixLen) == 0;
}

SMONHANDLE* SmonFindConn(SMONDAT* ctx, const char* name, int32_t cb)
{
    // Lengths are compared first, so memcmp runs only on names of equal length; the match is
    // case-sensitive.
    for (SMONHANDLE* c = ctx->pConnList; c != nullptr; c = c->pNext)
        if (c->cbDbName == cb && c->vcDbName != nullptr && std::memcmp(c->vcDbName, name, cb) == 0) return c;
    return nullptr;
}

// ---- entry points ---------------------------------------------------------------------------------------

extern "C" {

int32_t _SqxCreateRM(int32_t cSlot)
{
    if (SmonIsSingle()) return SMON_UNSUPPORTED;
    SmonProcess& p = SmonProc();
    // An environment already in place, whether allocated here or set by _SqxSetHENV, ends the call
    // with SMON_NOTICE and leaves the slots as they are.
    if (p.henv != nullptr) return SMON_NOTICE;
    if (cSlot < 0) return SMON_NO_CONTEXT;
    SmonSection s;
    if (SmonIsMulti()) {
        // Zero still yields one slot, because SmonRegisterCtx appends through pLast; cSlot 3
        // yields three.
        const int32_t n = cSlot == 0 ? 1 : cSlot;
        for (int32_t i = 0; i < n; ++i) {
            auto* slot = new (std::nothrow) SMONSLOT{0, nullptr, nullptr};
            if (slot == nullptr) {
                FreeSlots(p);
                return SMON_NO_CONTEXT;
            }
            if (p.pLast != nullptr)
                p.pLast->pNext = slot;
            else
                p.pFirst = slot;
            p.pLast = slot;
        }
        p.fRegistry = true;
    }
    if (SmonLib().SQLAllocEnv(&p.henv) != SQL_SUCCESS) {
        p.henv = nullptr;
        // Dropping the slots also clears fRegistry, so a repeated call starts from an empty list.
        FreeSlots(p);
        return SMON_NO_CONTEXT;
    }
    return SMON_SUCCESS;
}

int32_t _SqxDropRM(void)
{
    if (SmonIsSingle()) return SMON_UNSUPPORTED;
    SmonProcess& p = SmonProc();
    if (SmonIsMulti()) {
        // _SqxTerm works on the calling thread's context: only the first call ends one.
        for (SMONSLOT* slot = p.pFirst; slot != nullptr; slot = slot->pNext) {
            if (slot->pSmonDat == nullptr) continue;
            SMONREQ req{};
            req.sKind = SMON_KIND_ANY;
            req.pSmonDat = slot->pSmonDat;
            _SqxTerm(&req);
        }
    }
    SmonSection s;
    FreeSlots(p);
    if (p.henv != nullptr) SmonLib().SQLFreeEnv(p.henv);
    // With the handle null again, _SqxCreateRM can prepare the process anew instead of answering
    // SMON_NOTICE.
    p.henv = nullptr;
    return SMON_SUCCESS;
}

void _SqxSetHENV(SQLHENV* phenv)
{
    if (phenv == nullptr) return;
    SmonSection s;
    SmonProc().henv = *phenv;
}

SMONDAT* _SqxGet_SMONDAT(SMONDAT* pSmonDat)
{
    // The context itself while it lives; none for one ended or not this build's.
    if (!SmonIsMulti()) return SmonLiveHas(SMON_LIVE_CONTEXT, pSmonDat) ? pSmonDat : nullptr;
    SMONDAT* ctx = nullptr;
    // The result can be ignored because SmonFindCtx nulls ctx before any return. In this build the
    // argument plays no part: the calling thread decides which context comes back.
    SmonFindCtx(&ctx);
    return ctx;
}

}  // extern "C"
