// What the dispatcher's modules share: its library table, its function table and the
// process-wide state of the mode switch.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "sqlmon/smonrec.h"
#include "sqlmon/sqlmon_rt.h"

// Entries of the library table.
enum SmonLibEntry : int {
    SMON_LIB_SINGLE = 0,   // sqlmon_s
    SMON_LIB_MULTI = 1,    // sqlmon_m
    SMON_LIB_PERREQ = 2,   // sqlmon_a
    SMON_LIB_BRIDGE = 3,   // sqlmon_dbb
    SMON_LIB_COUNT = 4,
    SMON_LIB_NONE = -1,    // no multi-thread implementation chosen yet
};

struct SMONLIBENT {
    void* hModule;         // null while not loaded
    const char* vcName;
};

struct SMONLIBTBL {
    SMONLIBENT ent[SMON_LIB_COUNT];
};

struct SmonRtState {
    bool fInert = true;             // the first implementation could not be loaded
    SMONLIBTBL libs{};
    int current = SMON_LIB_SINGLE;
    int chosen = SMON_LIB_NONE;
    SMONFUNCTBL tbl{};              // the dispatcher's own table
    std::atomic<SMONFUNCTBL*> pBridgeTbl{nullptr};  // read by every call, set by a bridge connect
    // Contexts sqlmon_s made or joined through the dispatcher.
    std::vector<SMONDAT*> singleCtx;
};
// The state, made at the first use (the load's constructor); read by every call.
extern SmonRtState* g_smonRt;
SmonRtState& SmonRtMake();
inline SmonRtState& SmonRt() { return g_smonRt != nullptr ? *g_smonRt : SmonRtMake(); }

inline bool SmonRtMultiCurrent() { return SmonRt().current == SMON_LIB_MULTI; }
inline bool SmonRtSingleCurrent() { return SmonRt().current == SMON_LIB_SINGLE; }

// The current implementation's entry point of a pair, typed as its declaration.
template <class Fn>
Fn SmonRtPair(const SMONFUNCTBL* tbl, int pair)
{
    return reinterpret_cast<Fn>(tbl->pair[pair].pfn);
}
#define SMONRT_IMPL(name) SmonRtPair<decltype(&::name)>(&SmonRt().tbl, SMON_PAIR##name)

// Loads an entry of the library table from the dispatcher's folder; a failure is
// reported ("<path> not found.") and answers null.
void* SmonRtLoad(int entry);
// A context made or joined by sqlmon_s through the dispatcher.
void SmonRtKeepCtx(int rc, SMONDAT* ctx);

// Registers the detach at exit again when libraries were loaded since it last was.
void SmonRtArmExit();
// Remembers a bridge connection's table and gives it the implementation's six pairs.
void SmonRtBridgeTable(SMONFUNCTBL* tbl);

// A call that reaches an implementation: counted while it runs, held back while the
// mode switches. Calls made inside a call pass straight through.
class SmonRtCall {
public:
    SmonRtCall();
    ~SmonRtCall();
    SmonRtCall(const SmonRtCall&) = delete;
    SmonRtCall& operator=(const SmonRtCall&) = delete;
};
// The mode switch: waits until no call is in flight and holds new ones back until
// SmonRtSwitchEnd. false, with nothing held, when the calling thread is inside a call.
bool SmonRtSwitchBegin();
void SmonRtSwitchEnd();

// The ODBC driver manager into pairs 52 to 111 (no error when it is missing).
void SmonRtNameOdbcPairs(SMONFUNCTBL* tbl);
void SmonRtLoadOdbc(SMONFUNCTBL* tbl);
