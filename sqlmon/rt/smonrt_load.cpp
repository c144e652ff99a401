// The dispatcher's loading and mode switch: the implementation in use (sqlmon_s, then
// sqlmon_m or sqlmon_a after _SqxCreateRM, sqlmon_s again after _SqxDropRM), loaded by
// absolute path from the dispatcher's own folder and bound by name into its table.
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pf.h"
#include "smonrt.h"

namespace {

constexpr char kEventSource[] = "sqlmon_rt";
constexpr char kCaption[] = "Runtime Error";
constexpr char kTraceEnv[] = "ZEBSQLTRACE";

// The two fixed sets of files; ZEBSQLTRACE set (any value) picks the second.
constexpr const char* kNormalNames[SMON_LIB_COUNT] = {"sqlmon_s.DLL", "sqlmon_m.DLL", "sqlmon_a.DLL",
                                                      "sqlmon_dbb.DLL"};
constexpr const char* kTraceNames[SMON_LIB_COUNT] = {"sqlmon_sd.DLL", "sqlmon_md.DLL", "sqlmon_ad.DLL",
                                                     "sqlmon_dbb.DLL"};

// The six pairs a bridge connection's table takes from the implementation.
constexpr int kBridgeOwnPairs[] = {SMON_PAIR_SqxError, SMON_PAIR_SqxChangeConnection, SMON_PAIR_SqxChangeSqlDat,
                                   SMON_PAIR_SqxFreeSqlDat, SMON_PAIR_SqxEncode, SMON_PAIR_SqxDecode};

constexpr const char* kPairNames[] = {
#define SMONRT_PAIR_NAME(name) #name,
    SMON_FUNCTBL_PAIRS(SMONRT_PAIR_NAME)
#undef SMONRT_PAIR_NAME
};
static_assert(std::size(kPairNames) == SMON_PAIR_ODBC_DM);

bool g_fAttached = false;  // an implementation was loaded at attach
bool g_fDetached = false;

std::string LibPath(int entry)
{
    const std::string dir = pf::ModuleDirOf(reinterpret_cast<const void*>(&LibPath));
    return pf::DriverPath(SmonRt().libs.ent[entry].vcName, dir);
}

void Report(const std::string& path)
{
    const std::string text = std::string(kCaption) + ": " + path + " not found.";
    pf::ReportEvent(kEventSource, text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Pairs 0 to 51 from a library; a name it lacks leaves its pair null.
void BindPairs(void* lib)
{
    SmonRtState& rt = SmonRt();
    for (int i = 0; i < SMON_PAIR_ODBC_DM; ++i) rt.tbl.pair[i].pfn = pf::GetProcAddress(lib, kPairNames[i]);
    // The bridge's table keeps serving its six pairs from the implementation in use,
    // never from one that has been unloaded.
    if (SMONFUNCTBL* bridge = rt.pBridgeTbl.load())
        for (int p : kBridgeOwnPairs) bridge->pair[p].pfn = rt.tbl.pair[p].pfn;
}

void Unload(int entry)
{
    SMONLIBENT& e = SmonRt().libs.ent[entry];
    pf::FreeLibrary(e.hModule);
    e.hModule = nullptr;
}

bool MultiLoaded()
{
    const SMONLIBTBL& libs = SmonRt().libs;
    return libs.ent[SMON_LIB_MULTI].hModule != nullptr || libs.ent[SMON_LIB_PERREQ].hModule != nullptr;
}

// Makes a loaded library the current implementation, unloading the one before.
void SwitchTo(int entry)
{
    SmonRtState& rt = SmonRt();
    const int before = rt.current;
    BindPairs(rt.libs.ent[entry].hModule);
    rt.current = entry;
    Unload(before);
}

// The switch held while fn runs: -1 from a thread inside a call, which it would wait for.
template <class Fn>
int32_t Switching(Fn fn)
{
    if (!SmonRtSwitchBegin()) return SMON_ERROR;
    const int32_t rc = fn();
    SmonRtSwitchEnd();
    return rc;
}

int32_t ChooseMode(int64_t m)
{
    SmonRtState& rt = SmonRt();
    if (rt.fInert) return SMON_NO_CONTEXT;
    if (m != SMON_LIB_MULTI && m != SMON_LIB_PERREQ) return SMON_NO_CONTEXT;
    if (m == rt.current) return SMON_NOTICE;
    if (MultiLoaded()) return SMON_NO_CONTEXT;
    rt.chosen = static_cast<int>(m);
    return SMON_SUCCESS;
}

// Detach: the multi-thread implementation is dropped once, every library freed once;
// the ODBC driver manager stays. Also run from exit(), before the loader finalises the
// libraries the dispatcher loaded.
void Detach()
{
    if (g_fDetached || !g_fAttached) return;
    g_fDetached = true;
    SmonRtState& rt = SmonRt();
    if (MultiLoaded())
        if (auto drop = SMONRT_IMPL(_SqxDropRM)) drop();
    for (int e = 0; e < SMON_LIB_COUNT; ++e) Unload(e);
    rt.pBridgeTbl = nullptr;
    std::fill(std::begin(rt.tbl.pair), std::begin(rt.tbl.pair) + SMON_PAIR_ODBC_DM, SMONFUNCPAIR{});
}

// Objects the loader has loaded so far, counting reloads.
unsigned long long LoadCount()
{
    unsigned long long adds = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            *static_cast<unsigned long long*>(out) = info->dlpi_adds;
            return 1;
        },
        &adds);
    return adds;
}

__attribute__((constructor)) void Attach()
{
    SmonRtState& rt = SmonRt();
    const auto* names = secure_getenv(kTraceEnv) != nullptr ? kTraceNames : kNormalNames;
    for (int e = 0; e < SMON_LIB_COUNT; ++e) rt.libs.ent[e] = {nullptr, names[e]};
    for (int i = 0; i < SMON_PAIR_ODBC_DM; ++i) rt.tbl.pair[i] = {nullptr, kPairNames[i]};
    SmonRtNameOdbcPairs(&rt.tbl);
    // A constructor cannot make the load fail: without an implementation the
    // dispatcher stays inert and every entry point refuses.
    if (SmonRtLoad(SMON_LIB_SINGLE) == nullptr) return;
    rt.fInert = false;
    g_fAttached = true;
    rt.current = SMON_LIB_SINGLE;
    BindPairs(rt.libs.ent[SMON_LIB_SINGLE].hModule);
    SmonRtLoadOdbc(&rt.tbl);
    std::atexit(Detach);
}

__attribute__((destructor)) void AtUnload() { Detach(); }

}  // namespace

SmonRtState* g_smonRt = nullptr;

SmonRtState& SmonRtMake()
{
    static SmonRtState s_state;
    g_smonRt = &s_state;
    return s_state;
}

void* SmonRtLoad(int entry)
{
    SMONLIBENT& e = SmonRt().libs.ent[entry];
    if (e.hModule != nullptr) return e.hModule;
    const std::string path = LibPath(entry);
    e.hModule = pf::LoadLibrary(path, false);
    if (e.hModule == nullptr) Report(path);
    return e.hModule;
}

void SmonRtKeepCtx(int rc, SMONDAT* ctx)
{
    SmonRtState& rt = SmonRt();
    if (!SmonRtSingleCurrent() || rc == SMON_NO_CONTEXT || ctx == nullptr) return;
    if (std::find(rt.singleCtx.begin(), rt.singleCtx.end(), ctx) == rt.singleCtx.end()) rt.singleCtx.push_back(ctx);
}

void SmonRtArmExit()
{
    // Exit handlers run last registered first: libraries the implementation loaded
    // (the database library, drivers, their run times) register their own static
    // destructors as they load and first run. Registered again after them, the
    // detach still finds them intact. Once per growth of the loaded objects.
    static std::atomic<unsigned long long> s_armedAt{0};
    if (SmonRt().fInert || !MultiLoaded()) return;
    unsigned long long seen = s_armedAt.load();
    const unsigned long long now = LoadCount();
    if (now == seen || !s_armedAt.compare_exchange_strong(seen, now)) return;
    std::atexit(Detach);
}

void SmonRtBridgeTable(SMONFUNCTBL* tbl)
{
    SmonRtState& rt = SmonRt();
    rt.pBridgeTbl = tbl;
    for (int p : kBridgeOwnPairs) tbl->pair[p].pfn = rt.tbl.pair[p].pfn;
}

namespace {

int16_t Term(SMONREQ* pReq)
{
    SmonRtState& rt = SmonRt();
    if (rt.fInert) return SMON_NO_CONTEXT;
    auto term = SMONRT_IMPL(_SqxTerm);
    if (term == nullptr) return SMON_NO_CONTEXT;
    if (!SmonRtSingleCurrent() || pReq == nullptr) return term(pReq);
    // sqlmon_s trusts the context it is handed: one it did not make or join through
    // here (ended, or never ours) is not passed on, and the request ends nothing.
    SMONDAT* ctx = pReq->pSmonDat;
    const bool fOurs = std::find(rt.singleCtx.begin(), rt.singleCtx.end(), ctx) != rt.singleCtx.end();
    if (ctx != nullptr && !fOurs) pReq->pSmonDat = nullptr;
    const int16_t rc = term(pReq);
    if (rc == SMON_SUCCESS && fOurs) std::erase(rt.singleCtx, ctx);
    return rc;
}

int32_t CreateRM(int32_t cSlot)
{
    SmonRtState& rt = SmonRt();
    if (rt.fInert) return SMON_NO_CONTEXT;
    if (!SmonRtSingleCurrent()) return SMON_SUCCESS;
    // The single-thread contexts end first; one that keeps a connection stops the switch.
    bool fLeft = false;
    for (SMONDAT* ctx : std::vector<SMONDAT*>(rt.singleCtx)) {
        SMONREQ req{};
        req.sKind = SMON_KIND_ANY;
        req.pSmonDat = ctx;
        if (Term(&req) != SMON_SUCCESS) fLeft = true;
    }
    if (fLeft) return SMON_ERROR;
    const int entry = rt.chosen == SMON_LIB_NONE ? SMON_LIB_MULTI : rt.chosen;
    if (SmonRtLoad(entry) == nullptr) return SMON_NO_CONTEXT;
    rt.chosen = entry;
    SwitchTo(entry);
    auto create = SMONRT_IMPL(_SqxCreateRM);
    const int32_t rc = create != nullptr ? create(cSlot) : SMON_NO_CONTEXT;
    SmonRtArmExit();
    return rc;
}

int32_t DropRM()
{
    SmonRtState& rt = SmonRt();
    if (rt.fInert) return SMON_NO_CONTEXT;
    if (!MultiLoaded()) return SMON_SUCCESS;
    auto drop = SMONRT_IMPL(_SqxDropRM);
    const int32_t rc = drop != nullptr ? drop() : SMON_NO_CONTEXT;
    if (SmonRtLoad(SMON_LIB_SINGLE) == nullptr) return SMON_NO_CONTEXT;
    SwitchTo(SMON_LIB_SINGLE);
    return rc;
}

}  // namespace

extern "C" {

int32_t _SqxMTRMode(int32_t* pMode)
{
    if (pMode == nullptr) return SMON_NO_CONTEXT;
    const int64_t m = int64_t{*pMode} + 1;
    return Switching([m] { return ChooseMode(m); });
}

int32_t _SqxMTRMode2(int32_t iMode)
{
    return Switching([iMode] { return ChooseMode(iMode); });
}

// Mode switches wait for the calls in flight; calls arriving meanwhile wait for the new
// mode. Called from inside a call (a bridge serving one, say), a switch answers -1.
int32_t _SqxCreateRM(int32_t cSlot)
{
    return Switching([cSlot] { return CreateRM(cSlot); });
}

int32_t _SqxDropRM(void) { return Switching([] { return DropRM(); }); }

int16_t _SqxTerm(SMONREQ* pReq)
{
    SmonRtCall call;
    return Term(pReq);
}

}  // extern "C"
