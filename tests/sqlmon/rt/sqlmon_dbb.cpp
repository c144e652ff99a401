// A stand-in for the DB bridge: _SqxDbmsConnect puts a connection of its own at the head
// of the context's list with a table of its own; every pair of that table logs its
// number and answers kDbbAnswer; pair 2 ends a connection. Test controls: dbb_*.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "dbb_control.h"
#include "sqlmon/smonrec.h"

namespace {

// Held while g_calls is appended to or drained, so calls from several threads land in one order.
std::mutex g_lock;
std::vector<int> g_calls;
int g_loads = 0;
int16_t g_connectAnswer = SMON_SUCCESS;
bool g_keepOnFree = false;
// Shared by all connections made here; its address is also how ConnectFree tells them from others
// in the same list.
SMONFUNCTBL g_tbl;

void Log(int pair)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_calls.push_back(pair);
}

template <int Pair, class Fn>
struct Logger;
// Splitting the entry's function type into R and A gives Call the same signature, so a call
// through the table passes its arguments correctly though they are ignored.
template <int Pair, class R, class... A>
struct Logger<Pair, R (*)(A...)> {
    static R Call(A...)
    {
        Log(Pair);
        if constexpr (std::is_pointer_v<R>)
            return nullptr;
        else if constexpr (!std::is_void_v<R>)
            return static_cast<R>(kDbbAnswer);
    }
};

// Names are counted, not terminated; comparing lengths first keeps memcmp inside both buffers.
bool Named(const SMONHANDLE* c, const SMONREQ* req)
{
    return c->cbDbName == req->cbDbName && std::memcmp(c->vcDbName, req->vcDbName, c->cbDbName) == 0;
}

int16_t ConnectFree(SMONREQ* req)
{
    Log(SMON_PAIR_SqxConnectFree);
    if (req == nullptr || req->pSmonDat == nullptr) return SMON_ERROR;
    if (g_keepOnFree) return SMON_SUCCESS;
    // pp addresses the link itself, so the head is unlinked the same way as a later node.
    for (SMONHANDLE** pp = &req->pSmonDat->pConnList; *pp != nullptr; pp = &(*pp)->pNext) {
        SMONHANDLE* c = *pp;
        if (c->pFuncTbl != &g_tbl || !Named(c, req)) continue;
        *pp = c->pNext;
        std::free(c->vcDbName);
        std::free(c);
        return SMON_SUCCESS;
    }
    return SMON_ERROR;
}

// Runs when the library is mapped, not on a repeated dlopen, so g_loads counts real loads.
// ConnectFree is set after the macro pass, which would otherwise overwrite it with a Logger.
__attribute__((constructor)) void Loaded()
{
    ++g_loads;
#define DBB_PAIR(name) \
    g_tbl.pair[SMON_PAIR##name] = {reinterpret_cast<void*>(&Logger<SMON_PAIR##name, decltype(&::name)>::Call), #name};
    SMON_FUNCTBL_PAIRS(DBB_PAIR)
#undef DBB_PAIR
    g_tbl.pair[SMON_PAIR_SqxConnectFree].pfn = reinterpret_cast<void*>(&ConnectFree);
}

}  // namespace

extern "C" {

int16_t _SqxDbmsConnect(SMONREQ* req)
{
    Log(SMON_PAIR_SqxDbmsConnect);
    if (req == nullptr || req->pSmonDat == nullptr) return SMON_NO_CONTEXT;
    if (g_connectAnswer != SMON_SUCCESS) return g_connectAnswer;
    // Zeroed C allocations, matching the std::free calls in ConnectFree.
    auto* c = static_cast<SMONHANDLE*>(std::calloc(1, sizeof(SMONHANDLE)));
    c->vcDbName = static_cast<char*>(std::malloc(req->cbDbName));
    std::memcpy(c->vcDbName, req->vcDbName, req->cbDbName);
    c->cbDbName = req->cbDbName;
    c->pSmonDat = req->pSmonDat;
    c->sOwnerKind = req->sKind;
    c->pFuncTbl = &g_tbl;
    c->pNext = req->pSmonDat->pConnList;
    req->pSmonDat->pConnList = c;
    return SMON_SUCCESS;
}

int dbb_loads() { return g_loads; }

int dbb_calls(int* out, int max)
{
    std::lock_guard<std::mutex> guard(g_lock);
    int n = 0;
    // With three calls logged and max 2, the first two are returned and the third is dropped by
    // the clear.
    for (int pair : g_calls)
        if (n < max) out[n++] = pair;
    g_calls.clear();
    return n;
}

void dbb_set_connect_answer(int16_t rc) { g_connectAnswer = rc; }
void dbb_keep_on_free(bool keep) { g_keepOnFree = keep; }

}  // extern "C"
