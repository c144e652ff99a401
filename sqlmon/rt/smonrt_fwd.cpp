// The dispatcher's forwarders: every _Sqx entry point passes its call to the current
// implementation, or to the table of the caller's current connection (the DB bridge's
// for "_DB_RVM" connections). One frame, generated from one list of (family, entry,
// parameters); connects and connection frees choose between implementation and bridge.
#include <cstring>
#include <tuple>
#include <type_traits>

#include "pf.h"
#include "smonrt.h"

namespace {

// Where a forwarder finds the caller's context.
enum class Family {
    Request,    // pSmonDat of the request, the first argument
    Head,       // the head's context (the fourth head word)
    CtxFirst,   // the first argument
    CtxSecond,  // the second argument
    Direct,     // none: always the current implementation
};

template <class Fn>
struct Ret;
template <class R, class... A>
struct Ret<R (*)(A...)> {
    using type = R;
};
template <class Fn>
using RetOf = typename Ret<Fn>::type;

// What an entry point without an implementation answers.
template <class R>
R Refuse()
{
    if constexpr (!std::is_void_v<R>) return static_cast<R>(SMON_NO_CONTEXT);
}

constexpr int kHeadCtxArg = 3;  // _SqxPrepare spells the head out: its context is the fourth

// The address of the caller's context among the arguments; null when there is none.
template <Family F, class... A>
SMONDAT** ContextOf(std::tuple<A&...> args)
{
    using First = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
    if constexpr (F == Family::Request) {
        SMONREQ* req = std::get<0>(args);
        return req != nullptr ? &req->pSmonDat : nullptr;
    } else if constexpr (F == Family::Head) {
        if constexpr (std::is_same_v<First, SMONREQHEAD>)
            return &std::get<0>(args).pSmonDat;
        else
            return &std::get<kHeadCtxArg>(args);
    } else if constexpr (F == Family::CtxFirst) {
        return &std::get<0>(args);
    } else if constexpr (F == Family::CtxSecond) {
        return &std::get<1>(args);
    } else {
        return nullptr;
    }
}

// The caller's context when the implementation knows it alive (sqlmon_m: the calling
// thread's, written back as the request's); null otherwise, and then it is never read.
SMONDAT* LiveContext(SmonRtState& rt, SMONDAT** ctx)
{
    auto own = SmonRtPair<decltype(&::_SqxGet_SMONDAT)>(&rt.tbl, SMON_PAIR_SqxGet_SMONDAT);
    if (own == nullptr) return nullptr;
    if (rt.current == SMON_LIB_MULTI) return *ctx = own(*ctx);
    return *ctx != nullptr ? own(*ctx) : nullptr;
}

SMONDAT* LiveContext(SMONDAT** ctx) { return LiveContext(SmonRt(), ctx); }

// The table a call goes through: that of the context's current connection when it has
// one, else the dispatcher's.
const SMONFUNCTBL* TableOf(SmonRtState& rt, const SMONDAT* ctx)
{
    if (ctx != nullptr && ctx->pConnList != nullptr && ctx->pConnList->pFuncTbl != nullptr)
        return ctx->pConnList->pFuncTbl;
    return &rt.tbl;
}

template <int Pair, Family F, class Fn>
struct Frame;
template <int Pair, Family F, class R, class... A>
struct Frame<Pair, F, R (*)(A...)> {
    static R Call(A... a)
    {
        SmonRtCall call;
        SmonRtState& rt = SmonRt();
        if (rt.fInert) return Refuse<R>();
        const SMONFUNCTBL* tbl = &rt.tbl;
        if constexpr (F != Family::Direct) {
            // sqlmon_m serves the calling thread's context whatever the caller names; a
            // context no implementation knows is passed on unread, to be refused there.
            // Until a bridge connection is made, every connection's table is this one.
            SMONDAT** ctx = ContextOf<F, A...>(std::tuple<A&...>(a...));
            if (ctx != nullptr && (rt.current == SMON_LIB_MULTI || rt.pBridgeTbl.load(std::memory_order_relaxed) != nullptr))
                tbl = TableOf(rt, LiveContext(rt, ctx));
        }
        auto fn = SmonRtPair<R (*)(A...)>(tbl, Pair);
        if (fn == nullptr) return Refuse<R>();
        return fn(a...);
    }
};

// The forwarded entry points: family, name, parameters, arguments.
#define SMONRT_FORWARDERS(X)                                                                     \
    X(Request, _SqxDirectExec, (SMONREQ* r), (r))                                              \
    X(Request, _SqxSqlRegist, (SMONREQ* r), (r))                                               \
    X(Request, _SqxSqlFree, (SMONREQ* r, int16_t f), (r, f))                                   \
    X(Request, _SqxSqlExec, (SMONREQ* r), (r))                                                 \
    X(Request, _SqxFetch, (SMONREQ* r), (r))                                                   \
    X(Request, _SqxTransact, (SMONREQ* r), (r))                                                \
    X(Request, _SqxError, (SMONREQ* r, SMONERR* e), (r, e))                                    \
    X(Request, _SqxDynamicExec, (SMONREQ* r, int32_t cb, char* c), (r, cb, c))                 \
    X(Request, _SqxChangeConnection, (SMONREQ* r), (r))                                        \
    X(Head, _SqxPrepare,                                                                        \
      (const void* id, int16_t k, uint32_t w, SMONDAT* ctx, int32_t cb, char* t, int32_t* pid), \
      (id, k, w, ctx, cb, t, pid))                                                              \
    X(Head, _SqxExecute, (SMONREQHEAD h), (h))                                                  \
    X(Head, _SqxDynFetch, (SMONREQHEAD h), (h))                                                 \
    X(Head, _SqxIBind,                                                                          \
      (SMONREQHEAD h, int16_t t, int16_t d, int16_t d2, int32_t cb, int32_t s, void* p, int16_t q), \
      (h, t, d, d2, cb, s, p, q))                                                               \
    X(Head, _SqxOBind, (SMONREQHEAD h, int16_t t, int16_t d, int16_t d2, int32_t cb, int32_t s, void* p), \
      (h, t, d, d2, cb, s, p))                                                                  \
    X(Head, _SqxUnBind, (SMONREQHEAD h, int16_t f), (h, f))                                     \
    X(Head, _SqxSetNull, (SMONREQHEAD h, int32_t n), (h, n))                                    \
    X(Head, _SqxUnsetNull, (SMONREQHEAD h, int32_t n), (h, n))                                  \
    X(Head, _SqxIsNull, (SMONREQHEAD h, int32_t n, int32_t* p), (h, n, p))                      \
    X(Head, _SqxRowCount, (SMONREQHEAD h, int32_t* p), (h, p))                                  \
    X(Head, _SqxSetNull2, (SMONREQHEAD h, int32_t n, void* p, int16_t t, int32_t c), (h, n, p, t, c)) \
    X(Head, _SqxIsNull2, (SMONREQHEAD h, int32_t n, void* p, int16_t t, int32_t c), (h, n, p, t, c))  \
    X(CtxFirst, _SqxDBInformation, (SMONDAT* c, int16_t k, int32_t cb, void* p, int32_t* pcb), \
      (c, k, cb, p, pcb))                                                                       \
    X(CtxFirst, _SqxSetConnectOption, (SMONDAT* c, int16_t o, int16_t v), (c, o, v))           \
    X(CtxFirst, _SqxGetConnectOption, (SMONDAT* c, int16_t o, int16_t* v), (c, o, v))          \
    X(CtxFirst, _SqxParamOptions, (SMONDAT* c, int32_t id, int32_t n, int32_t* p), (c, id, n, p)) \
    X(CtxFirst, _SqxRepConnect, (SMONDAT* c, void* a1, int16_t a2, void* a3, void* a4, void* a5), \
      (c, a1, a2, a3, a4, a5))                                                                  \
    X(CtxFirst, _SqxRepDisconnect, (SMONDAT* c, void* a1, int16_t a2), (c, a1, a2))            \
    X(CtxFirst, _SqxRepProc, (SMONDAT* c, void* a1, int16_t a2, void* a3), (c, a1, a2, a3))    \
    X(CtxFirst, _SqxRepSend, (SMONDAT* c, void* a1, int16_t a2, void* a3, void* a4), (c, a1, a2, a3, a4)) \
    X(CtxFirst, _SqxRepReceive, (SMONDAT* c, void* a1, int16_t a2, void* a3, void* a4),       \
      (c, a1, a2, a3, a4))                                                                      \
    X(CtxFirst, _SqxRepPeek, (SMONDAT* c, void* a1, int16_t a2), (c, a1, a2))                  \
    X(CtxFirst, _SqxSeparateChar, (SMONDAT* c, void* a1, int16_t a2, void* a3), (c, a1, a2, a3)) \
    X(CtxFirst, _SqxSetOption, (SMONDAT* c, void* a1, int16_t a2, void* a3, void* a4), (c, a1, a2, a3, a4)) \
    X(CtxSecond, _SqxChangeInVar, (uint32_t w, SMONDAT* c, int32_t id), (w, c, id))             \
    X(Direct, _SqxChangeSqlDat, (SMONSQLDAT* d, SMONREQ** pp, SMONPOOLNODE** pc), (d, pp, pc)) \
    X(Direct, _SqxFreeSqlDat, (SMONPOOLNODE* c), (c))                                          \
    X(Direct, _SqxEncode, (char* t, char* b), (t, b))                                           \
    X(Direct, _SqxDecode, (char* t, char* b), (t, b))                                           \
    X(Direct, _SqxCreateHANDLE, (SMONHANDLE** pp), (pp))                                       \
    X(Direct, _SqxSetDBNAME, (SMONHANDLE* h, char* n), (h, n))                                 \
    X(Direct, _SqxDestroyHANDLE, (SMONHANDLE* h), (h))                                         \
    X(Direct, _SqxGetErrorCode, (SMONHANDLE* h, char* s, char* m), (h, s, m))                  \
    X(Direct, _SqxSetHENV, (SQLHENV * p), (p))                                                  \
    X(Direct, _SqxGetConnectInf, (SMONDAT* c, int16_t k, void** pp), (c, k, pp))

template <int Pair, class Fn>
using Direct = Frame<Pair, Family::Direct, Fn>;

bool IsBridgeName(const SMONREQ* req)
{
    constexpr char kPrefix[] = "_DB_RVM";
    constexpr int32_t kPrefixLen = sizeof kPrefix - 1;
    return req->vcDbName != nullptr && req->cbDbName > kPrefixLen &&
           std::memcmp(req->vcDbName, kPrefix, kPrefixLen) == 0;
}

using ConnectFn = decltype(&_SqxDbmsConnect);

// The bridge route: the bridge loaded at its first use, a context made first by a
// "_DB_USED" connect through the implementation when the request names none.
int16_t BridgeConnect(SMONREQ* pReq, ConnectFn implConnect)
{
    void* bridge = SmonRtLoad(SMON_LIB_BRIDGE);
    if (bridge == nullptr) return SMON_NO_CONTEXT;
    // sqlmon_m ignores the context a request names: the bridge gets the thread's. A
    // context the implementation does not know never reaches the bridge.
    SMONDAT* named = pReq->pSmonDat;
    if (LiveContext(&pReq->pSmonDat) == nullptr && named != nullptr && !SmonRtMultiCurrent())
        return SMON_NO_CONTEXT;
    if (pReq->pSmonDat == nullptr) {
        static char kDbUsed[] = "_DB_USED";
        char* const name = pReq->vcDbName;
        const int32_t cb = pReq->cbDbName;
        pReq->vcDbName = kDbUsed;
        pReq->cbDbName = sizeof kDbUsed - 1;
        const int16_t rc = implConnect(pReq);
        pReq->vcDbName = name;
        pReq->cbDbName = cb;
        SmonRtKeepCtx(rc, pReq->pSmonDat);
        if (rc != SMON_SUCCESS) return rc;
    }
    auto bridgeConnect = reinterpret_cast<ConnectFn>(pf::GetProcAddress(bridge, "_SqxDbmsConnect"));
    if (bridgeConnect == nullptr) return SMON_NO_CONTEXT;
    const int16_t rc = bridgeConnect(pReq);
    SmonRtKeepCtx(rc, pReq->pSmonDat);
    if (rc != SMON_SUCCESS) return rc;
    SMONDAT* ctx = pReq->pSmonDat;
    SMONHANDLE* conn = ctx != nullptr ? ctx->pConnList : nullptr;
    if (conn == nullptr || conn->pFuncTbl == nullptr) return SMON_NO_CONTEXT;
    SmonRtBridgeTable(conn->pFuncTbl);
    return SMON_SUCCESS;
}

}  // namespace

extern "C" {

#define SMONRT_DEFINE(family, name, params, args)                                           \
    RetOf<decltype(&::name)> name params                                                    \
    {                                                                                       \
        return Frame<SMON_PAIR##name, Family::family, decltype(&::name)>::Call args;        \
    }
SMONRT_FORWARDERS(SMONRT_DEFINE)
#undef SMONRT_DEFINE

int16_t _SqxDbmsConnect(SMONREQ* pReq)
{
    SmonRtCall call;
    if (SmonRt().fInert) return SMON_NO_CONTEXT;
    auto implConnect = SMONRT_IMPL(_SqxDbmsConnect);
    if (implConnect == nullptr) return SMON_NO_CONTEXT;
    if (pReq == nullptr) return implConnect(pReq);
    if (IsBridgeName(pReq)) {
        const int16_t rc = BridgeConnect(pReq, implConnect);
        SmonRtArmExit();
        return rc;
    }
    const int16_t rc = implConnect(pReq);
    SmonRtKeepCtx(rc, pReq->pSmonDat);
    SmonRtArmExit();
    if (rc != SMON_SUCCESS) return rc;
    // Only a connection the implementation has just made takes the dispatcher's table:
    // a "_DB_USED" connect leaves a bridge connection at the head as it is.
    SMONDAT* ctx = pReq->pSmonDat;
    if (ctx != nullptr && ctx->pConnList != nullptr && ctx->pConnList->pFuncTbl == nullptr)
        ctx->pConnList->pFuncTbl = &SmonRt().tbl;
    return SMON_SUCCESS;
}

int16_t _SqxConnectFree(SMONREQ* pReq)
{
    SmonRtCall call;
    SmonRtState& rt = SmonRt();
    if (rt.fInert) return SMON_NO_CONTEXT;
    const SMONFUNCTBL* tbl = &rt.tbl;
    if (SMONFUNCTBL* bridge = rt.pBridgeTbl.load(); bridge != nullptr && pReq != nullptr && IsBridgeName(pReq))
        tbl = bridge;
    auto fn = SmonRtPair<decltype(&::_SqxConnectFree)>(tbl, SMON_PAIR_SqxConnectFree);
    return fn != nullptr ? fn(pReq) : SMON_NO_CONTEXT;
}

int32_t _SqxSQLConnect(SMONHANDLE* pHandle, int16_t cbName, char* vcName, int16_t cbUser, char* vcUser,
                       int16_t cbPasswd, char* vcPasswd)
{
    SmonRtCall call;
    const int32_t rc = Direct<SMON_PAIR_SqxSQLConnect, decltype(&::_SqxSQLConnect)>::Call(
        pHandle, cbName, vcName, cbUser, vcUser, cbPasswd, vcPasswd);
    SmonRtArmExit();
    return rc;
}

int32_t _SqxSetSMONTblPtr(SMONDAT** ppSmonDat, SMONHANDLE* pHandle)
{
    SmonRtCall call;
    const int32_t rc =
        Direct<SMON_PAIR_SqxSetSMONTblPtr, decltype(&::_SqxSetSMONTblPtr)>::Call(ppSmonDat, pHandle);
    if (ppSmonDat != nullptr) SmonRtKeepCtx(rc, *ppSmonDat);
    return rc;
}

}  // extern "C"
