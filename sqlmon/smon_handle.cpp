// Stand-alone connection handles: made, named and connected step by step, then joined
// to a context or destroyed. Until it joins, a handle carries its result itself.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "pf.h"
#include "smon.h"

namespace {

constexpr uint32_t kHandleMsgSize = 513;                // the handle's message buffer
constexpr size_t kHandleMsgMax = kHandleMsgSize - 1;
constexpr size_t kDbmsCopyMax = 515;                    // a DBMS copy after joining

// The handle's result: an id of the catalogue and its text in the user's code set.
void SetResult(SMONHANDLE* h, int16_t ctxCode)
{
    // The success text comes from the connection messages, all others from the context messages.
    // The code must be in its catalogue, since the row is used without a test.
    const SMONMSG* row = ctxCode == SMON_CTX_OK ? SmonFindMsg(kSmonConnMsgs, SMON_CONN_OK)
                                                : SmonFindMsg(kSmonCtxMsgs, ctxCode);
    // Zeroed in full and filled up to the last byte but one, so the state keeps its terminator.
    std::memset(h->err.vcSqlState, 0, SMON_STATE_SIZE);
    std::memcpy(h->err.vcSqlState, row->vcId, SMON_STATE_SIZE - 1);
    if (h->err.pErrorMsg == nullptr) return;
    const std::string text = pf::ToLocale(row->vcText, pf::LocaleCodeSet());
    // Cut after the conversion, which can change the length: a text of 600 bytes is stored as 512
    // and a terminator.
    const size_t cb = std::min(text.size(), kHandleMsgMax);
    std::memcpy(h->err.pErrorMsg, text.data(), cb);
    h->err.pErrorMsg[cb] = '\0';
    h->err.cbErrorMsg = static_cast<int32_t>(cb);
}

// SQLError of the handle's connection into its own status record.
void KeepHandleDbmsRow(SMONHANDLE* h)
{
    // Starting from zeros, both texts are empty if SQLError has nothing to tell.
    char state[SMON_STATE_SIZE] = {};
    char msg[kHandleMsgSize] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT cb = 0;
    // Without a statement handle the library reports the error of the connection.
    SmonCall(SmonLib().SQLError, SmonProc().henv, h->hDbc, static_cast<SQLHSTMT>(nullptr),
             reinterpret_cast<SQLCHAR*>(state), &native, reinterpret_cast<SQLCHAR*>(msg),
             static_cast<SQLSMALLINT>(kHandleMsgMax), &cb);
    std::memcpy(h->err.vcSqlState, state, SMON_STATE_SIZE - 1);
    h->err.vcSqlState[SMON_STATE_SIZE - 1] = '\0';
    h->err.fNativeError = native;
    // Measured in the buffer and not taken from cb, because the library may report the full length
    // of a message it had to cut.
    const size_t len = strnlen(msg, kHandleMsgMax);
    if (h->err.pErrorMsg != nullptr) {
        // At most 512 bytes and the terminator, which just fills the 513 bytes of the handle's
        // buffer.
        std::memcpy(h->err.pErrorMsg, msg, len + 1);
        h->err.cbErrorMsg = static_cast<int32_t>(len);
    }
    h->lStatus = SMON_CONN_DBMS_ROW;
}

void CountStandAlone(int32_t delta)
{
    SmonSection s;
    int32_t& c = SmonProc().cStandAlone;
    // The count is changed under the lock and never falls below zero.
    c = std::max(0, c + delta);
}

}  // namespace

extern "C" {

// Makes a handle with its own pool. Once *ppHandle is set, the handle exists even when the call
// answers an error: the caller reads the reason with _SqxGetErrorCode and still has to destroy it.
int32_t _SqxCreateHANDLE(SMONHANDLE** ppHandle)
{
    if (ppHandle == nullptr) return SMON_NO_CONTEXT;
    *ppHandle = nullptr;
    APPPOOL pool = nullptr;
    void *node = nullptr, *rec = nullptr, *msg = nullptr;
    if (appplt_pool_create(&pool) != 0) return SMON_NO_CONTEXT;
    // Without its message buffer a handle could not report: no handle then.
    if (appplt_alloc(pool, sizeof(SMONPOOLNODE), &node) != 0 || appplt_alloc(pool, sizeof(SMONHANDLE), &rec) != 0 ||
        appplt_alloc(pool, kHandleMsgSize, &msg) != 0) {
        // Destroying the pool gives back whichever of the three pieces were allocated.
        appplt_pool_destroy(pool);
        return SMON_NO_CONTEXT;
    }
    auto* h = new (rec) SMONHANDLE{};
    // The handle lies in the pool it names here, so freeing this chain also ends the handle.
    h->pPoolChain = new (node) SMONPOOLNODE{nullptr, pool};
    h->sOwnerKind = SMON_KIND_ANY;
    h->err.pErrorMsg = static_cast<char*>(msg);
    std::memset(msg, 0, kHandleMsgSize);
    SetResult(h, SMON_CTX_OK);
    *ppHandle = h;
    // The other handle calls look the pointer up in this register first and refuse one that is not
    // in it.
    SmonLiveAdd(SMON_LIVE_HANDLE, h);
    CountStandAlone(+1);
    // The environment comes before the connection handle, which is allocated from it.
    if (const int16_t st = SmonNeedEnv(); st != SMON_CTX_OK) {
        SetResult(h, st);
        return SMON_ERROR;
    }
    if (SmonAllocDbc(&h->hDbc, false) != SQL_SUCCESS) {
        SetResult(h, SMON_CTX_MEMORY_GET);
        return SMON_ERROR;
    }
    return SMON_SUCCESS;
}

int32_t _SqxSetDBNAME(SMONHANDLE* pHandle, char* vcName)
{
    if (!SmonLiveHas(SMON_LIVE_HANDLE, pHandle)) return SMON_NO_CONTEXT;
    SetResult(pHandle, SMON_CTX_OK);
    // Only SQL_ERROR is a failure here, so a success with information passes.
    if (SmonCall(SmonLib().SQLSetConnectOption, pHandle->hDbc, kSmonOptServerText, static_cast<SQLPOINTER>(vcName)) ==
        SQL_ERROR) {
        KeepHandleDbmsRow(pHandle);
        return SMON_ERROR;
    }
    return SMON_SUCCESS;
}

// Connects the handle and keeps the database name, which _SqxSetSMONTblPtr needs to join it to a
// context.
int32_t _SqxSQLConnect(SMONHANDLE* pHandle, int16_t cbName, char* vcName, int16_t cbUser, char* vcUser,
                       int16_t cbPasswd, char* vcPasswd)
{
    if (!SmonLiveHas(SMON_LIVE_HANDLE, pHandle)) return SMON_NO_CONTEXT;
    SetResult(pHandle, SMON_CTX_OK);
    if (vcName == nullptr || cbName <= 0) {
        SetResult(pHandle, SMON_CTX_BAD_NAME);
        return SMON_ERROR;
    }
    if (SmonIsDbUsed(vcName, cbName)) {
        SetResult(pHandle, SMON_CTX_RESERVED_NAME);
        return SMON_ERROR;
    }
    const SQLRETURN rc = SmonCall(SmonLib().SQLConnect, pHandle->hDbc, reinterpret_cast<SQLCHAR*>(vcName), cbName,
                                  reinterpret_cast<SQLCHAR*>(vcUser), cbUser, reinterpret_cast<SQLCHAR*>(vcPasswd),
                                  cbPasswd);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        KeepHandleDbmsRow(pHandle);
        return SMON_ERROR;
    }
    void* copy = nullptr;
    // The copy comes from the handle's own pool and so lives exactly as long as the handle.
    if (appplt_alloc(pHandle->pPoolChain->hPool, static_cast<uint32_t>(cbName) + 1, &copy) != 0) {
        // Without its name the handle can never join: it stays unconnected.
        SmonCall(SmonLib().SQLDisconnect, pHandle->hDbc);
        SetResult(pHandle, SMON_CTX_MEMORY_GET);
        return SMON_ERROR;
    }
    // The name comes with a length and need not end with a zero byte. A name of 4 bytes takes 5,
    // and the last one stays zero.
    std::memset(copy, 0, static_cast<size_t>(cbName) + 1);
    std::memcpy(copy, vcName, cbName);
    pHandle->cbDbName = cbName;
    pHandle->vcDbName = static_cast<char*>(copy);
    return SMON_SUCCESS;
}

// Joins a connected handle to a context, creating the context if there is none yet. From then on
// the handle is one of the context's connections.
int32_t _SqxSetSMONTblPtr(SMONDAT** ppSmonDat, SMONHANDLE* pHandle)
{
    if (!SmonLiveHas(SMON_LIVE_HANDLE, pHandle)) return SMON_NO_CONTEXT;
    SetResult(pHandle, SMON_CTX_OK);
    SMONDAT* ctx = nullptr;
    // In multi mode the context is found by the monitor; otherwise it comes from the caller's
    // pointer, which must be null or a registered context.
    if (SmonIsMulti()) {
        if (SmonFindCtx(&ctx) != SMON_SUCCESS) return SMON_NO_CONTEXT;
    } else {
        if (ppSmonDat == nullptr) return SMON_NO_CONTEXT;
        ctx = *ppSmonDat;
        if (ctx != nullptr && !SmonLiveHas(SMON_LIVE_CONTEXT, ctx)) return SMON_NO_CONTEXT;
    }
    if (ctx == nullptr) {
        const int rc = SmonNewCtx(&ctx);
        if (rc != SMON_SUCCESS) return rc;
        // Stored before the checks below, so a new context stays with the caller even if the
        // handle cannot join.
        if (ppSmonDat != nullptr) *ppSmonDat = ctx;
    }
    SmonResetCtxStatus(ctx);
    if (SmonProc().henv == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_NOT_READY);
        return SMON_ERROR;
    }
    // The name is set only by a successful _SqxSQLConnect, so a handle that was never connected
    // stops here.
    if (pHandle->cbDbName <= 0 || pHandle->vcDbName == nullptr || pHandle->hDbc == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_MEMORY_BAD);
        return SMON_ERROR;
    }
    // A name may occur once in a context, because connections are found by it.
    if (SmonFindConn(ctx, pHandle->vcDbName, pHandle->cbDbName) != nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_DUPLICATE);
        return SMON_ERROR;
    }
    // A set pSmonDat marks the handle as joined; _SqxDestroyHANDLE and _SqxGetErrorCode decide by
    // it.
    pHandle->pSmonDat = ctx;
    pHandle->pNext = ctx->pConnList;
    ctx->pConnList = pHandle;
    CountStandAlone(-1);
    return SMON_SUCCESS;
}

int32_t _SqxDestroyHANDLE(SMONHANDLE* pHandle)
{
    if (!SmonLiveHas(SMON_LIVE_HANDLE, pHandle)) return SMON_NO_CONTEXT;
    // A joined handle is in its context's list, so it is released by name through _SqxConnectFree
    // and not freed directly here.
    if (pHandle->pSmonDat != nullptr) {
        SMONREQ req{};
        req.sKind = SMON_KIND_ANY;
        req.pSmonDat = pHandle->pSmonDat;
        req.cbDbName = pHandle->cbDbName;
        req.vcDbName = pHandle->vcDbName;
        return _SqxConnectFree(&req);
    }
    // Taken out of the register before its memory goes, so that no later call accepts the pointer.
    // The connection is freed before the pool, because hDbc is read from the handle inside that
    // pool.
    SmonLiveRemove(SMON_LIVE_HANDLE, pHandle);
    SmonFreeDbc(pHandle->hDbc);
    SmonFreePoolChain(pHandle->pPoolChain);
    CountStandAlone(-1);
    return SMON_SUCCESS;
}

// Copies out the result of the last call on the handle. Either area may be null; vcMsg needs room
// for 513 bytes before joining and 516 after it.
int32_t _SqxGetErrorCode(SMONHANDLE* pHandle, char* vcState, char* vcMsg)
{
    if (!SmonLiveHas(SMON_LIVE_HANDLE, pHandle)) return SMON_NO_CONTEXT;
    if (vcState != nullptr) {
        std::memcpy(vcState, pHandle->err.vcSqlState, SMON_STATE_SIZE - 1);
        vcState[SMON_STATE_SIZE - 1] = '\0';
    }
    if (vcMsg != nullptr) {
        // Bounded by the text really there, never by the length word alone.
        const char* msg = pHandle->err.pErrorMsg;
        const size_t bound = pHandle->pSmonDat == nullptr ? kHandleMsgMax : kDbmsCopyMax;
        // A missing message gives length 0, and the caller then gets an empty string.
        const size_t cb = msg != nullptr ? strnlen(msg, bound) : 0;
        if (cb > 0) std::memcpy(vcMsg, msg, cb);
        vcMsg[cb] = '\0';
    }
    return SMON_SUCCESS;
}

int16_t _SqxGetConnectInf(SMONDAT* pSmonDat, int16_t fKind, void** ppValue)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    if (SmonFindCtxFor(pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    SmonResetConnStatus(conn);
    SmonResetCtxStatus(ctx);
    // Tested after the resets, so the error set here is not wiped out again.
    if (ppValue == nullptr) {
        SmonSetConnStatus(conn, SMON_CONN_ANSWER_AREA);
        return SMON_ERROR;
    }
    SQLSMALLINT option;
    if (fKind == SMON_CONNINF_CONTEXT)
        option = kSmonOptContext;
    else if (fKind == SMON_CONNINF_SERVER)
        option = kSmonOptServerText;
    else {
        SmonSetConnStatus(conn, SMON_CONN_OPTION);
        return SMON_ERROR;
    }
    // Read into a local first, so the caller's area stays unchanged when the call fails.
    void* value = nullptr;
    if (SmonCall(SmonLib().SQLGetConnectOption, conn->hDbc, option, static_cast<SQLPOINTER>(&value)) != SQL_SUCCESS) {
        SmonSetConnStatus(conn, SMON_CONN_CALL_FAILED);
        return SMON_ERROR;
    }
    *ppValue = value;
    return SMON_SUCCESS;
}

}  // extern "C"
