// The handles a build has handed out and not yet taken back, by kind: an open-addressing
// table of addresses. Adding and removing take a lock of the table's own; looking up
// takes none, so that every call can check its handles for a few loads. A table that
// grows is kept until the process ends: a lookup may still be reading it.
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "smon.h"

namespace {

constexpr uintptr_t kEmpty = 0;
constexpr uintptr_t kGone = 1;  // a removed address: lookups walk on past it
constexpr uint32_t kFirstSlots = 256;

struct LiveTable {
    uint32_t cSlots;  // a power of two
    std::atomic<uintptr_t>* slots;
};

// What the writers share; the lookups read only the published tables.
struct LiveSet {
    std::mutex lock;
    uint32_t cUsed = 0;  // live and removed slots of the table
    std::vector<LiveTable*> old;
};

std::atomic<LiveTable*> g_tables[SMON_LIVE_KINDS];
LiveSet* g_pSets = nullptr;

// Not destroyed with the process: handles are still taken back by the exit handlers of
// the dispatcher (ReleaseLiveSets below frees them only once none is live).
LiveSet& Set(SmonLiveKind kind)
{
    static LiveSet* const sets = g_pSets = new LiveSet[SMON_LIVE_KINDS];
    return sets[kind];
}

uint32_t Hash(uintptr_t p, uint32_t cSlots)
{
    return static_cast<uint32_t>(((p >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & (cSlots - 1);
}

LiveTable* NewTable(uint32_t cSlots)
{
    auto* t = new LiveTable{cSlots, new std::atomic<uintptr_t>[cSlots]};
    for (uint32_t i = 0; i < cSlots; ++i) t->slots[i].store(kEmpty, std::memory_order_relaxed);
    return t;
}

void Put(LiveTable* t, uintptr_t p)
{
    for (uint32_t i = Hash(p, t->cSlots);; i = (i + 1) & (t->cSlots - 1)) {
        const uintptr_t v = t->slots[i].load(std::memory_order_relaxed);
        if (v == kEmpty || v == kGone) {
            t->slots[i].store(p, std::memory_order_release);
            return;
        }
    }
}

// A table of twice the live addresses' room, published whole.
void Grow(SmonLiveKind kind, LiveSet& s, LiveTable* t)
{
    uint32_t cLive = 0;
    for (uint32_t i = 0; t != nullptr && i < t->cSlots; ++i)
        cLive += t->slots[i].load(std::memory_order_relaxed) > kGone ? 1 : 0;
    uint32_t cSlots = kFirstSlots;
    while (cSlots < 4 * (cLive + 1)) cSlots *= 2;
    LiveTable* n = NewTable(cSlots);
    for (uint32_t i = 0; t != nullptr && i < t->cSlots; ++i)
        if (const uintptr_t v = t->slots[i].load(std::memory_order_relaxed); v > kGone) Put(n, v);
    g_tables[kind].store(n, std::memory_order_release);
    if (t != nullptr) s.old.push_back(t);
    s.cUsed = cLive;
}

void FreeTable(LiveTable* t)
{
    if (t == nullptr) return;
    delete[] t->slots;
    delete t;
}

bool AnyLive()
{
    for (const auto& slot : g_tables) {
        const LiveTable* t = slot.load(std::memory_order_acquire);
        for (uint32_t i = 0; t != nullptr && i < t->cSlots; ++i)
            if (t->slots[i].load(std::memory_order_relaxed) > kGone) return true;
    }
    return false;
}

// The dispatcher unloads a build when it switches to another: with no handle of it live,
// its tables go back with it. A handle still live may yet be looked up, so then all stays.
__attribute__((destructor)) void ReleaseLiveSets()
{
    if (g_pSets == nullptr || AnyLive()) return;
    for (int kind = 0; kind < SMON_LIVE_KINDS; ++kind) {
        FreeTable(g_tables[kind].exchange(nullptr, std::memory_order_acq_rel));
        for (LiveTable* t : g_pSets[kind].old) FreeTable(t);
    }
    delete[] g_pSets;
    g_pSets = nullptr;
}

}  // namespace

std::atomic<const void*> g_smonLiveLast[SMON_LIVE_KINDS];

void SmonLiveAdd(SmonLiveKind kind, const void* p)
{
    if (p == nullptr) return;
    LiveSet& s = Set(kind);
    std::lock_guard<std::mutex> g(s.lock);
    LiveTable* t = g_tables[kind].load(std::memory_order_relaxed);
    if (t == nullptr || 2 * (s.cUsed + 1) > t->cSlots) {
        Grow(kind, s, t);
        t = g_tables[kind].load(std::memory_order_relaxed);
    }
    Put(t, reinterpret_cast<uintptr_t>(p));
    ++s.cUsed;
    // Only changed under the lock, by an add or a remove: never left naming a handle gone.
    g_smonLiveLast[kind].store(p, std::memory_order_release);
}

void SmonLiveRemove(SmonLiveKind kind, const void* p)
{
    if (p == nullptr) return;
    LiveSet& s = Set(kind);
    std::lock_guard<std::mutex> g(s.lock);
    LiveTable* t = g_tables[kind].load(std::memory_order_relaxed);
    if (t == nullptr) return;
    const auto key = reinterpret_cast<uintptr_t>(p);
    for (uint32_t i = Hash(key, t->cSlots);; i = (i + 1) & (t->cSlots - 1)) {
        const uintptr_t v = t->slots[i].load(std::memory_order_relaxed);
        if (v == kEmpty) return;
        if (v == key) {
            t->slots[i].store(kGone, std::memory_order_release);
            if (g_smonLiveLast[kind].load(std::memory_order_relaxed) == p)
                g_smonLiveLast[kind].store(nullptr, std::memory_order_relaxed);
            return;
        }
    }
}

bool SmonLiveLookup(SmonLiveKind kind, const void* p)
{
    if (p == nullptr) return false;
    const LiveTable* t = g_tables[kind].load(std::memory_order_acquire);
    if (t == nullptr) return false;
    const auto key = reinterpret_cast<uintptr_t>(p);
    for (uint32_t i = Hash(key, t->cSlots), n = 0; n < t->cSlots; i = (i + 1) & (t->cSlots - 1), ++n) {
        const uintptr_t v = t->slots[i].load(std::memory_order_acquire);
        if (v == key) return true;
        if (v == kEmpty) return false;
    }
    return false;
}
