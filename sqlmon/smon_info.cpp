// Information about a context and its current connection, autocommit, password coding,
// request records built from an application's SQL data area, and the entries that only
// connections of the DB bridge serve.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "smon.h"

namespace {

// Answers questions about a context's connections, switches autocommit, codes passwords and turns
// an SQL data area into a request. The connection entries share one path: find the context, take a
// connection, note a refusal as a status on one of them, then return a code. Building a request
// looks up no context: the request, its names and its host variables go into one chain of pools,
// whose head is entered among the live handles. That entry is what lets the matching free accept
// the chain once and ignore it afterwards.
constexpr int32_t kCountBytes = 4;          // kinds 1 and 2 answer a 32-bit count
// The caller's size is clamped to this before it is cast to SQLSMALLINT; 40000 would otherwise
// wrap to -25536.
constexpr int32_t kInfoSizeMax = 32767;     // SQLGetInfo's 16-bit buffer size
constexpr int16_t kRowsWord = 2;            // dwInfo word that counts rows processed
// One byte of the caller's buffer is kept for the zero byte, so this is the longest result that
// can be handed over.
constexpr size_t kPasswdCodeMax = SMON_PASSWD_CODE_SIZE - 1;

// Information kinds 3 to 8 and the library's information types they ask for.
struct InfoType {
    int16_t fKind;
    SQLUSMALLINT fInfoType;
};
// Kinds answered from the records themselves are not listed here; a kind found neither in the
// switch nor in this table ends as SMON_CONN_INFO_KIND.
constexpr InfoType kInfoTypes[] = {
    {SMON_INFO_DATA_SOURCE, 2}, {SMON_INFO_DRIVER, 6}, {SMON_INFO_SERVER, 13},
    {SMON_INFO_DATABASE, 16},   {SMON_INFO_DBMS, 17},  {SMON_INFO_USER, 47},
};

// Bridge entries on an ordinary connection: status 23 and their fixed answers.
int32_t BridgeOnly(SMONDAT* pSmonDat, int32_t answer)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    if (SmonFindCtxFor(pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    // The status needs a connection to be recorded on, so without one the entry's fixed answer is
    // not reached.
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    SmonSetConnStatus(conn, SMON_CONN_BRIDGE_ONLY);
    return answer;
}
constexpr int32_t kRepReceiveAnswer = -4;

// A block from the pool at the head of a request's chain; when it refuses, a new pool
// goes to the head of the chain.
int ChainAlloc(SMONPOOLNODE** ppChain, uint32_t cb, void** out)
{
    // Only the head pool is tried. Older pools keep their blocks until the whole chain is freed,
    // but serve no further requests.
    if (*ppChain != nullptr && appplt_alloc((*ppChain)->hPool, cb, out) == 0) return SMON_SUCCESS;
    APPPOOL pool = nullptr;
    void* node = nullptr;
    if (appplt_pool_create(&pool) != 0) return SMON_NO_CONTEXT;
    // The node lives inside the pool it describes, so whoever frees the chain must read the link
    // and the pool out of the node before destroying that pool.
    if (appplt_alloc(pool, sizeof(SMONPOOLNODE), &node) != 0) {
        // The pool is not linked in yet, so nothing else would ever destroy it.
        appplt_pool_destroy(pool);
        return SMON_NO_CONTEXT;
    }
    *ppChain = new (node) SMONPOOLNODE{*ppChain, pool};
    // If even the new pool refuses, it stays at the head of the chain and goes when the chain is
    // freed. A failed call may therefore still have changed *ppChain.
    return appplt_alloc(pool, cb, out) == 0 ? SMON_SUCCESS : SMON_NO_CONTEXT;
}

// Walking the links rather than the nodes makes the empty list and the tail the same case. The
// node must arrive with a null pNext, or the list would not end at it.
void Append(SMONHOSTVAR** ppHead, SMONHOSTVAR* node)
{
    while (*ppHead != nullptr) ppHead = &(*ppHead)->pNext;
    *ppHead = node;
}

}  // namespace

// On failure *out is untouched, but blocks already taken remain in *ppChain, so the caller has to
// free the chain.
int SmonCopyHostVar(const SMONSQLITEM* item, SMONHOSTVAR** out, SMONPOOLNODE** ppChain)
{
    void* block = nullptr;
    if (ChainAlloc(ppChain, sizeof(SMONHOSTVAR), &block) != SMON_SUCCESS) return SMON_NO_CONTEXT;
    auto* v = new (block) SMONHOSTVAR{};
    v->fHostType = item->fType;
    v->cHostDim = SMON_HOSTDIM_SQLDAT;
    v->cHostDim2 = SMON_HOSTDIM_SQLDAT;
    v->cbHost = item->cbLength;
    v->iScale = item->sScale;
    // Only the pointer is taken: the application's variable must outlive the request that refers
    // to it.
    v->pHost = item->pValue;
    if (item->vcName != nullptr && item->wAttr > 0) {
        void *desc = nullptr, *name = nullptr;
        const size_t cb = std::strlen(item->vcName) + 1;
        if (ChainAlloc(ppChain, sizeof(SMONHOSTNAME), &desc) != SMON_SUCCESS ||
            ChainAlloc(ppChain, static_cast<uint32_t>(cb), &name) != SMON_SUCCESS)
            return SMON_NO_CONTEXT;
        std::memcpy(name, item->vcName, cb);
        // The scale is stored unsigned in the name record, so a scale of -1 is kept there as
        // 65535.
        v->pName = new (desc) SMONHOSTNAME{item->wAttr, 0, item->wAttr2, static_cast<uint16_t>(item->sScale),
                                           static_cast<char*>(name)};
    }
    *out = v;
    return SMON_SUCCESS;
}

extern "C" {

// pBuf is an input for SMON_INFO_FIND_NAME and an output for the counts and the library's texts.
// SMON_INFO_ROWS leaves it alone and answers through pcbLen.
int16_t _SqxDBInformation(SMONDAT* pSmonDat, int16_t fKind, int32_t cbBuf, void* pBuf, int32_t* pcbLen)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    // The list head is read directly because having no connection is not yet an error: the
    // connection count must still be answered then.
    SMONHANDLE* conn = ctx->pConnList;
    if (conn != nullptr) SmonResetConnStatus(conn);
    SmonResetCtxStatus(ctx);
    const bool fCount = fKind == SMON_INFO_CONNECTIONS || fKind == SMON_INFO_STATEMENTS;
    // Both pointers are demanded for every kind, even where one of them is not written. The size
    // is checked for the counts alone, as those copy four bytes regardless of cbBuf.
    if (pBuf == nullptr || pcbLen == nullptr || (fCount && cbBuf < kCountBytes)) {
        SmonSetCtxStatus(ctx, SMON_CTX_BAD_ARGUMENT);
        return SMON_ERROR;
    }
    if (conn == nullptr && fKind != SMON_INFO_CONNECTIONS) {
        SmonSetCtxStatus(ctx, SMON_CTX_NO_CONNECTION);
        return SMON_ERROR;
    }
    SmonSection s;
    int32_t count = 0;
    switch (fKind) {
    case SMON_INFO_CONNECTIONS:
        for (SMONHANDLE* c = ctx->pConnList; c != nullptr; c = c->pNext) ++count;
        // Connections counted in cStandAlone are not in the context's list: two listed and one
        // standing alone answer 3.
        count += SmonProc().cStandAlone;
        std::memcpy(pBuf, &count, kCountBytes);
        *pcbLen = kCountBytes;
        return SMON_SUCCESS;
    case SMON_INFO_STATEMENTS:
        // A record can outlast its statement handle, so records with a null hstmt are passed over.
        for (SMONSTMT* st = conn->pStmtList; st != nullptr; st = st->pNextStmt)
            if (st->hstmt != nullptr) ++count;
        std::memcpy(pBuf, &count, kCountBytes);
        *pcbLen = kCountBytes;
        return SMON_SUCCESS;
    case SMON_INFO_FIND_NAME: {
        const auto* name = static_cast<const char*>(pBuf);
        // The name may fill all cbBuf bytes without a zero byte; a size of 0 or less reads
        // nothing. The answer is the name's length if a connection has it, otherwise 0.
        const auto cb = static_cast<int32_t>(strnlen(name, cbBuf > 0 ? static_cast<size_t>(cbBuf) : 0));
        *pcbLen = SmonFindConn(ctx, name, cb) != nullptr ? cb : 0;
        return SMON_SUCCESS;
    }
    case SMON_INFO_ROWS:
        // The figure comes from the record at the head of the list, which is where the statement
        // lookups leave the statement they find.
        if (conn->pStmtList == nullptr) {
            SmonSetConnStatus(conn, SMON_CONN_NO_INFO);
            return SMON_ERROR;
        }
        *pcbLen = static_cast<int32_t>(conn->pStmtList->err.dwInfo[kRowsWord]);
        return SMON_SUCCESS;
    default:
        break;
    }
    const InfoType* type = std::find_if(std::begin(kInfoTypes), std::end(kInfoTypes),
                                        [fKind](const InfoType& t) { return t.fKind == fKind; });
    if (type == std::end(kInfoTypes)) {
        SmonSetConnStatus(conn, SMON_CONN_INFO_KIND);
        return SMON_ERROR;
    }
    // The library takes a 16-bit size and answers a 16-bit length.
    const auto cbInfo = static_cast<SQLSMALLINT>(std::clamp(cbBuf, 0, kInfoSizeMax));
    SQLSMALLINT cbOut = 0;
    // Anything but SQL_SUCCESS is refused, including SQL_SUCCESS_WITH_INFO, which ODBC gives when
    // text was cut to fit. *pcbLen then keeps its old value.
    if (SmonLib().SQLGetInfo(conn->hDbc, type->fInfoType, pBuf, cbInfo, &cbOut) != SQL_SUCCESS) {
        SmonSetConnStatus(conn, SMON_CONN_CALL_FAILED);
        return SMON_ERROR;
    }
    *pcbLen = cbOut;
    return SMON_SUCCESS;
}

int16_t _SqxSetConnectOption(SMONDAT* pSmonDat, int16_t fOption, int16_t sValue)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    if (SmonFindCtxFor(pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    if (fOption != SMON_OPT_AUTOCOMMIT) {
        SmonSetConnStatus(conn, SMON_CONN_OPTION);
        return SMON_ERROR;
    }
    if (sValue != 0 && sValue != 1) {
        SmonSetConnStatus(conn, SMON_CONN_OPTION_VALUE);
        return SMON_ERROR;
    }
    // The library is passed the address of a 16-bit value, not the value itself inside the
    // pointer.
    int16_t v = sValue;
    if (SmonCall(SmonLib().SQLSetConnectOption, conn->hDbc, kSmonOptAutoCommit, static_cast<SQLPOINTER>(&v)) !=
        SQL_SUCCESS) {
        SmonSetConnStatus(conn, SMON_CONN_CALL_FAILED);
        return SMON_ERROR;
    }
    return SMON_SUCCESS;
}

int16_t _SqxGetConnectOption(SMONDAT* pSmonDat, int16_t fOption, int16_t* psValue)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    if (SmonFindCtxFor(pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    // Tested before the option, so a call with both wrong reports the answer area.
    if (psValue == nullptr) {
        SmonSetConnStatus(conn, SMON_CONN_ANSWER_AREA);
        return SMON_ERROR;
    }
    if (fOption != SMON_OPT_AUTOCOMMIT) {
        SmonSetConnStatus(conn, SMON_CONN_OPTION);
        return SMON_ERROR;
    }
    // Read into a local first, so that *psValue changes only when the call succeeds.
    int16_t v = 0;
    if (SmonCall(SmonLib().SQLGetConnectOption, conn->hDbc, kSmonOptAutoCommit, static_cast<SQLPOINTER>(&v)) !=
        SQL_SUCCESS) {
        SmonSetConnStatus(conn, SMON_CONN_CALL_FAILED);
        return SMON_ERROR;
    }
    *psValue = v;
    return SMON_SUCCESS;
}

// The library's result lives until its next call: copied before the lock is left.
static int16_t CodePassword(decltype(&SQLPasswdEncode) fn, char* vcText, char* vcBuf)
{
    if (vcText == nullptr || vcBuf == nullptr) return SMON_NO_CONTEXT;
    SmonSection s;
    const char* result = fn(vcText);
    if (result == nullptr) return SMON_NO_CONTEXT;
    // Looking one byte past the limit tells an exact fit from a longer result: with a limit of 7,
    // a length of 8 means no zero byte was found in time, and the result is refused, not cut.
    const size_t cb = strnlen(result, kPasswdCodeMax + 1);
    if (cb > kPasswdCodeMax) return SMON_NO_CONTEXT;
    std::memcpy(vcBuf, result, cb + 1);
    return SMON_SUCCESS;
}

int16_t _SqxEncode(char* vcText, char* vcBuf) { return CodePassword(SmonLib().SQLPasswdEncode, vcText, vcBuf); }

int16_t _SqxDecode(char* vcText, char* vcBuf) { return CodePassword(SmonLib().DBrcPasswdDecode, vcText, vcBuf); }

// *ppReq and *ppChain are written only at the end, so a refused call leaves both as they were.
int16_t _SqxChangeSqlDat(SMONSQLDAT* pSqlDat, SMONREQ** ppReq, SMONPOOLNODE** ppChain)
{
    if (pSqlDat == nullptr || ppReq == nullptr || ppChain == nullptr) return SMON_NO_CONTEXT;
    if (pSqlDat->cbDbName < 0 || pSqlDat->cbDbName > SMON_NAME_SIZE) return SMON_NO_CONTEXT;
    // Negative counts are taken as 0, and the sums are made in 64 bits, where two counts of
    // 2147483647 cannot overflow.
    const int64_t cIn1 = std::max(pSqlDat->cInItem1, 0), cIn2 = std::max(pSqlDat->cInItem2, 0);
    const int64_t cOut = std::max(pSqlDat->cOutItem, 0);
    // The request counts its lists in 16 bits: longer lists are no request.
    if (cIn1 + cIn2 > INT16_MAX || cOut > INT16_MAX) return SMON_NO_CONTEXT;
    SMONPOOLNODE* chain = nullptr;
    void *block = nullptr, *name = nullptr;
    // Everything built so far, the request included, lies in the chain, so freeing the chain
    // undoes it all.
    auto fail = [&chain] {
        SmonFreePoolChain(chain);
        return static_cast<int16_t>(SMON_NO_CONTEXT);
    };
    if (ChainAlloc(&chain, sizeof(SMONREQ), &block) != SMON_SUCCESS) return fail();
    auto* req = new (block) SMONREQ{};
    req->sKind = SMON_KIND_SQLDAT;
    req->dwReserved = pSqlDat->dwReserved;
    req->pSmonDat = pSqlDat->pSmonDat;
    req->iSqlId = pSqlDat->iSqlId;
    req->fSqlType = pSqlDat->fSqlType;
    req->cbSqlText = pSqlDat->cbSqlText;
    // The SQL text is not copied, unlike the database name below; it must stay valid as long as
    // the request is used.
    req->vcSqlText = pSqlDat->vcSqlText;
    req->cInVar = static_cast<int16_t>(cIn1 + cIn2);
    req->cOutVar = static_cast<int16_t>(cOut);
    // A name that fills the whole field gives SMON_NAME_SIZE here, a length that Register in
    // smon_regist.cpp refuses.
    req->cbStmtName = static_cast<int32_t>(strnlen(pSqlDat->vcStmtName, SMON_NAME_SIZE));
    std::memcpy(req->vcStmtName, pSqlDat->vcStmtName, SMON_NAME_SIZE);
    req->cbDbName = pSqlDat->cbDbName;
    if (ChainAlloc(&chain, static_cast<uint32_t>(pSqlDat->cbDbName), &name) != SMON_SUCCESS) return fail();
    // Copied without a zero byte: readers have to go by cbDbName.
    std::memcpy(name, pSqlDat->vcDbName, pSqlDat->cbDbName);
    req->vcDbName = static_cast<char*>(name);
    const int64_t cAll = cIn1 + cOut + cIn2;
    for (int64_t i = 0; i < cAll && pSqlDat->pItem != nullptr; ++i) {
        SMONHOSTVAR* v = nullptr;
        if (SmonCopyHostVar(&pSqlDat->pItem[i], &v, &chain) != SMON_SUCCESS) return fail();
        // The items lie as first inputs, outputs, second inputs. With counts 2, 1 and 1, items 0,
        // 1 and 3 join the input list in that order and item 2 the output list.
        Append(i >= cIn1 && i < cIn1 + cOut ? &req->pOutVar : &req->pInVar, v);
    }
    *ppReq = req;
    *ppChain = chain;
    // Entered by its final head, since newer pools may have been put in front while the request
    // was built. The free must be given this same head.
    SmonLiveAdd(SMON_LIVE_CHAIN, chain);
    return SMON_SUCCESS;
}

void _SqxFreeSqlDat(SMONPOOLNODE* pChain)
{
    // Only a chain made here and not yet freed: a second free or a foreign one is ignored.
    if (!SmonLiveHas(SMON_LIVE_CHAIN, pChain)) return;
    // Taken out before the pools go: once they are freed, a new chain may receive the same
    // address.
    SmonLiveRemove(SMON_LIVE_CHAIN, pChain);
    SmonFreePoolChain(pChain);
}

int32_t _SqxRepConnect(SMONDAT* c, void*, int16_t, void*, void*, void*) { return BridgeOnly(c, SMON_ERROR); }
int32_t _SqxRepDisconnect(SMONDAT* c, void*, int16_t) { return BridgeOnly(c, SMON_NOTICE); }
int32_t _SqxRepProc(SMONDAT* c, void*, int16_t, void*) { return BridgeOnly(c, SMON_NOTICE); }
int32_t _SqxRepSend(SMONDAT* c, void*, int16_t, void*, void*) { return BridgeOnly(c, SMON_NOTICE); }
int32_t _SqxRepReceive(SMONDAT* c, void*, int16_t, void*, void*) { return BridgeOnly(c, kRepReceiveAnswer); }
int32_t _SqxRepPeek(SMONDAT* c, void*, int16_t) { return BridgeOnly(c, SMON_ERROR); }
int32_t _SqxSeparateChar(SMONDAT* c, void*, int16_t, void*) { return BridgeOnly(c, SMON_ERROR); }
int32_t _SqxSetOption(SMONDAT* c, void*, int16_t, void*, void*) { return BridgeOnly(c, SMON_ERROR); }

}  // extern "C"
