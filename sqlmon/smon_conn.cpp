// Connections of a monitor context: connect, change the current connection, end one
// connection, and end the context with its connections.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "smon.h"

namespace {

// SQLError of a failed connection-level call into the context: status 99 with the row,
// or 6 when the library cannot report it.
void KeepCtxDbmsRow(SMONDAT* ctx, SQLHDBC hdbc)
{
    SQLSMALLINT cb = 0;
    // The state goes through a zeroed local buffer, so a call that writes nothing leaves an empty
    // state in the context and not the one of an earlier error.
    char state[SMON_STATE_SIZE] = {};
    // The null statement handle asks for the row of the connection; with a null hdbc too, as after
    // a failed handle allocation, it is the row of the environment.
    const SQLRETURN rc = SmonCall(SmonLib().SQLError, SmonProc().henv, hdbc, static_cast<SQLHSTMT>(nullptr),
                                  reinterpret_cast<SQLCHAR*>(state), &ctx->fNativeError,
                                  reinterpret_cast<SQLCHAR*>(ctx->vcErrorMsg), SQLSMALLINT{SMON_MSG_SIZE}, &cb);
    ctx->vcErrorMsg[SMON_MSG_SIZE - 1] = '\0';
    std::memcpy(ctx->vcSqlState, state, SMON_STATE_SIZE);
    ctx->vcSqlState[SMON_STATE_SIZE - 1] = '\0';
    // SQL_SUCCESS_WITH_INFO, a message cut to the buffer, still counts as a row.
    const bool fNoRow = rc == SQL_ERROR || rc == SQL_INVALID_HANDLE || rc == SQL_NO_DATA_FOUND;
    SmonSetCtxStatus(ctx, fNoRow ? SMON_CTX_DBMS_LOST : SMON_CTX_DBMS_ROW);
}

// Walks the addresses of the links, so the head needs no case of its own. Only the list changes:
// conn stays allocated and keeps its old pNext, and a connection not in the list changes nothing.
void Unlink(SMONDAT* ctx, SMONHANDLE* conn)
{
    for (SMONHANDLE** pp = &ctx->pConnList; *pp != nullptr; pp = &(*pp)->pNext) {
        if (*pp == conn) {
            *pp = conn->pNext;
            return;
        }
    }
}

// Drops the statement handles of a connection; each drop in its own lock section.
void DropStatements(SMONHANDLE* conn)
{
    for (SMONSTMT* s = conn->pStmtList; s != nullptr; s = s->pNextStmt) {
        if (s->hstmt == nullptr) continue;
        SmonCall(SmonLib().SQLFreeStmt, s->hstmt, SQLSMALLINT{SQL_DROP});
        // The record stays in the list with a null handle, so a second pass over the same
        // connection, which _SqxTerm can make, skips it.
        s->hstmt = nullptr;
    }
}

// Disconnects and frees a connection, its pools with it; it leaves the list.
void EndConnection(SMONDAT* ctx, SMONHANDLE* conn)
{
    SmonFreeDbc(conn->hDbc);
    Unlink(ctx, conn);
    SmonLiveRemove(SMON_LIVE_HANDLE, conn);
    // The handle record lies in its own pool chain, so this comes last; conn is dangling
    // afterwards and a caller must have read pNext before.
    SmonFreePoolChain(conn->pPoolChain);
}

using ConnectFreeFn = decltype(&_SqxConnectFree);

}  // namespace

extern "C" {

// Finds or creates the context, then gathers a connection handle, a pool chain, the handle record
// and a name copy before it connects. Each failure releases what was gathered so far, and the
// record enters the list only once the library has accepted the connection.
int16_t _SqxDbmsConnect(SMONREQ* pReq)
{
    if (pReq == nullptr) return SMON_NO_CONTEXT;
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pReq->pSmonDat, &ctx) != SMON_SUCCESS) return SMON_NO_CONTEXT;
    if (ctx == nullptr) {
        const int rc = SmonNewCtx(&ctx);
        if (rc != SMON_SUCCESS) return static_cast<int16_t>(rc);
    }
    // Set before the checks, so the caller holds the context, and with it the status, even when
    // the connect is refused.
    pReq->pSmonDat = ctx;
    SmonResetCtxStatus(ctx);
    const int32_t cb = pReq->cbDbName;
    const char* name = pReq->vcDbName;
    // A name longer than SQLConnect's 16-bit length would reach another database.
    if (cb < 1 || name == nullptr || cb > kSmonNameMax) {
        SmonSetCtxStatus(ctx, SMON_CTX_BAD_NAME);
        return SMON_ERROR;
    }
    // Such a name gets no connection record here: the system kind is refused, other kinds succeed
    // at once.
    if (SmonIsDbUsed(name, cb)) {
        if (pReq->sKind != SMON_KIND_SYSTEM) return SMON_SUCCESS;
        SmonSetCtxStatus(ctx, SMON_CTX_RESERVED_NAME);
        return SMON_ERROR;
    }
    // Connections are looked up by name alone, so a name may be in the list once.
    if (SmonFindConn(ctx, name, cb) != nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_DUPLICATE);
        return SMON_ERROR;
    }
    if (const int16_t st = SmonNeedEnv(); st != SMON_CTX_OK) {
        SmonSetCtxStatus(ctx, st);
        return SMON_ERROR;
    }
    SQLHDBC hdbc = nullptr;
    if (SmonAllocDbc(&hdbc, true) != SQL_SUCCESS) {
        KeepCtxDbmsRow(ctx, nullptr);
        return SMON_ERROR;
    }
    SMONPOOLNODE* chain = nullptr;
    void* block = nullptr;
    if (SmonNewPool(ctx, &chain) != SMON_SUCCESS) {
        SmonFreeDbc(hdbc);
        return SMON_ERROR;
    }
    if (appplt_alloc(chain->hPool, sizeof(SMONHANDLE), &block) != 0) {
        SmonFreePoolChain(chain);
        SmonFreeDbc(hdbc);
        SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
        return SMON_ERROR;
    }
    auto* conn = new (block) SMONHANDLE{};
    // From here the chain is released through the record, which lies inside it.
    conn->pPoolChain = chain;
    void* nameCopy = nullptr;
    // The copy has exactly cb bytes and no terminator: "SALES" takes 5. Each use must pass the
    // length along.
    if (SmonPoolAlloc(ctx, conn, static_cast<uint32_t>(cb), &nameCopy) != SMON_SUCCESS) {
        SmonFreePoolChain(conn->pPoolChain);
        SmonFreeDbc(hdbc);
        return SMON_ERROR;
    }
    std::memcpy(nameCopy, name, cb);
    // Kind 98: the request's own user and password go to the library only.
    SQLRETURN rc;
    if (pReq->sKind == SMON_KIND_OWNUSER) {
        // The owner kind stored below is taken from here, so a connection with its own user can be
        // ended by a request of another kind.
        pReq->sKind = SMON_KIND_ANY;
        rc = SmonCall(SmonLib().SQLConnect, hdbc, reinterpret_cast<SQLCHAR*>(nameCopy), static_cast<SQLSMALLINT>(cb),
                      reinterpret_cast<SQLCHAR*>(pReq->vcUser), pReq->cbUser,
                      reinterpret_cast<SQLCHAR*>(pReq->vcPasswd), pReq->cbPasswd);
    } else {
        rc = SmonCall(SmonLib().SQLConnect, hdbc, reinterpret_cast<SQLCHAR*>(nameCopy), static_cast<SQLSMALLINT>(cb),
                      static_cast<SQLCHAR*>(nullptr), SQLSMALLINT{SQL_NTS}, static_cast<SQLCHAR*>(nullptr),
                      SQLSMALLINT{SQL_NTS});
    }
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        // The error row belongs to the handle, so it is read before the handle is freed.
        KeepCtxDbmsRow(ctx, hdbc);
        SmonFreePoolChain(conn->pPoolChain);
        SmonFreeDbc(hdbc);
        return SMON_ERROR;
    }
    conn->pSmonDat = ctx;
    conn->hDbc = hdbc;
    conn->cbDbName = cb;
    conn->vcDbName = static_cast<char*>(nameCopy);
    conn->sOwnerKind = pReq->sKind;
    std::memcpy(conn->err.vcSqlState, kSmonStateOk, sizeof kSmonStateOk);
    // The new connection becomes the head of the list, the place _SqxChangeConnection gives to the
    // current one.
    conn->pNext = ctx->pConnList;
    ctx->pConnList = conn;
    return SMON_SUCCESS;
}

int16_t _SqxConnectFree(SMONREQ* pReq)
{
    if (pReq == nullptr) return SMON_ERROR;
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pReq->pSmonDat, &ctx) != SMON_SUCCESS) return SMON_NO_CONTEXT;
    if (ctx == nullptr) return SMON_ERROR;
    SmonResetCtxStatus(ctx);
    const int32_t cb = pReq->cbDbName;
    if (cb < 1 || pReq->vcDbName == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_DISCONNECT_INFO);
        return SMON_ERROR;
    }
    // _SqxDbmsConnect made no connection for such a name, so there is nothing to end.
    if (SmonIsDbUsed(pReq->vcDbName, cb)) return SMON_SUCCESS;
    SMONHANDLE* conn = SmonFindConn(ctx, pReq->vcDbName, cb);
    if (conn == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_NO_CONNECTION);
        return SMON_ERROR;
    }
    // Only the kind that connected may end a connection, unless it was stored as SMON_KIND_ANY.
    if (conn->sOwnerKind != pReq->sKind && conn->sOwnerKind != SMON_KIND_ANY) {
        SmonSetCtxStatus(ctx, SMON_CTX_SYSTEM_CONNECTION);
        return SMON_ERROR;
    }
    {
        // Statement drops, disconnect and free of one connection: one lock section.
        SmonSection s;
        // Statements go first, since disconnecting invalidates their handles.
        DropStatements(conn);
        SmonFreeDbc(conn->hDbc);
    }
    Unlink(ctx, conn);
    SmonLiveRemove(SMON_LIVE_HANDLE, conn);
    SmonFreePoolChain(conn->pPoolChain);
    return SMON_SUCCESS;
}

// Makes a connection current by moving its record to the head of the list; nothing is sent to the
// library, and no context is created when none is found.
int16_t _SqxChangeConnection(SMONREQ* pReq)
{
    if (pReq == nullptr) return SMON_NO_CONTEXT;
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pReq->pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SmonResetCtxStatus(ctx);
    const int32_t cb = pReq->cbDbName;
    if (cb < 1 || pReq->vcDbName == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_BAD_NAME);
        return SMON_ERROR;
    }
    if (SmonIsDbUsed(pReq->vcDbName, cb)) {
        SmonSetCtxStatus(ctx, SMON_CTX_RESERVED_NAME);
        return SMON_ERROR;
    }
    SMONHANDLE* conn = SmonFindConn(ctx, pReq->vcDbName, cb);
    if (conn == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_NO_CONNECTION);
        return SMON_ERROR;
    }
    if (conn != ctx->pConnList) {
        Unlink(ctx, conn);
        // Unlink left the old successor in pNext, so it is set anew before the head changes.
        conn->pNext = ctx->pConnList;
        ctx->pConnList = conn;
    }
    return SMON_SUCCESS;
}

// Ends the connections this request may end, then the context if its list is empty. Otherwise the
// context stays usable and the answer is SMON_NOTICE.
int16_t _SqxTerm(SMONREQ* pReq)
{
    if (pReq == nullptr) return SMON_SUCCESS;
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pReq->pSmonDat, &ctx) != SMON_SUCCESS) return SMON_NO_CONTEXT;
    if (ctx == nullptr) return SMON_SUCCESS;
    // Bridge connections are ended through the bridge, once each; the walk starts again
    // after each such call, since the bridge changes the list.
    std::vector<SMONHANDLE*> asked;
    for (SMONHANDLE* conn = ctx->pConnList; conn != nullptr;) {
        // Only addresses are compared, because an entry may already have been freed by its bridge
        // call. A bridge connection still listed after its call is passed over, which keeps the
        // walk finite.
        const bool fAsked = std::find(asked.begin(), asked.end(), conn) != asked.end();
        if (fAsked) {
            conn = conn->pNext;
            continue;
        }
        auto bridgeFree = conn->pFuncTbl != nullptr
                              ? reinterpret_cast<ConnectFreeFn>(conn->pFuncTbl->pair[SMON_PAIR_SqxConnectFree].pfn)
                              : nullptr;
        if (SmonIsBridgeName(conn->vcDbName, conn->cbDbName) && bridgeFree != nullptr) {
            // A copy names the connection: the caller's request never points into freed pools.
            SMONREQ req = *pReq;
            req.pSmonDat = ctx;
            req.vcDbName = conn->vcDbName;
            req.cbDbName = conn->cbDbName;
            asked.push_back(conn);
            bridgeFree(&req);
            conn = ctx->pConnList;
            continue;
        }
        // Read now, because EndConnection may free conn.
        SMONHANDLE* next = conn->pNext;
        DropStatements(conn);
        // A system connection survives a request of another kind, though its statements are
        // dropped. With one system and one other connection, such a request ends the other and
        // returns SMON_NOTICE below.
        if (conn->sOwnerKind != SMON_KIND_SYSTEM || pReq->sKind == SMON_KIND_SYSTEM) EndConnection(ctx, conn);
        conn = next;
    }
    if (ctx->pConnList != nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_LEFT_OVER);
        return SMON_NOTICE;
    }
    // The thread key is read from the context, so the slot goes before the pool is destroyed.
    if (SmonIsMulti()) SmonFreeSlot(ctx->dwThreadKey);
    if (SmonIsSingle()) SmonReleaseEnv();
    SmonLiveRemove(SMON_LIVE_CONTEXT, ctx);
    appplt_pool_destroy(ctx->hPool);
    // The request must not keep the address of the ended context.
    pReq->pSmonDat = nullptr;
    return SMON_SUCCESS;
}

}  // extern "C"
