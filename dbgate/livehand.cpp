// The live handles of each kind, and entering a handle found among them.
//
// One open-addressing table per kind maps a handle to the lock that guards it (for an
// environment, to nothing). Every call of the library looks a handle up, so lookups
// take no lock and write nothing shared: a writer (handles come and go under one
// mutex per kind) makes its change inside an odd count of the table's sequence, and a
// reader that saw the count move tries again. Removal shifts the following entries
// back instead of leaving markers, so a table that sees many handles come and go never
// fills up. A table that grows is replaced and kept: a reader may still be probing it.
//
// Entering a connection or statement is: look it up, enter the lock found, and see
// that nothing the lock guards has left the table meanwhile (the lock's count of
// departures, read together with the lookup). A handle leaves only inside its lock,
// so while the caller stays inside, the record cannot be freed.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "cli_internal.h"

namespace cli {

namespace {

struct Slot {
    std::atomic<uintptr_t> key{0};   // the handle; 0: free
    std::atomic<uintptr_t> value{0}; // the ConnLockRec guarding it, or 0
};

struct Table {
    uintptr_t mask;      // capacity - 1 (a power of two)
    int shift;           // 64 - log2(capacity)
    Table* pRetired;     // the table this one replaced
    Slot slots[1];       // capacity entries
};

constexpr uintptr_t kFirstCapacity = 64;

// Records come from malloc: the low bits say nothing.
inline uintptr_t Home(const Table* t, uintptr_t key)
{
    return static_cast<uintptr_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> t->shift);
}

struct alignas(64) Registry {
    // Read by every call: kept apart from what the writers change.
    std::atomic<uint64_t> seq{0};
    std::atomic<Table*> table{nullptr};
    alignas(64) std::mutex writer;
    uintptr_t count = 0;
};

Registry g_live[3];

// A change is made between two steps of seq; readers retry around it.
class WriteSection {
public:
    explicit WriteSection(Registry& r) : r_(r)
    {
        s_ = r_.seq.load(std::memory_order_relaxed);
        r_.seq.store(s_ + 1, std::memory_order_relaxed);
    }
    ~WriteSection() { r_.seq.store(s_ + 2, std::memory_order_release); }

private:
    Registry& r_;
    uint64_t s_;
};

Table* NewTable(uintptr_t capacity)
{
    const size_t cb = sizeof(Table) + (capacity - 1) * sizeof(Slot);
    void* p = std::calloc(1, cb);
    if (p == nullptr) return nullptr;
    auto* t = static_cast<Table*>(p);
    t->mask = capacity - 1;
    int bits = 0;
    while ((uintptr_t{1} << bits) < capacity) ++bits;
    t->shift = 64 - bits;
    return t;
}

// Probes for key; the slot index, or the free slot where it would go when absent.
uintptr_t Probe(const Table* t, uintptr_t key, bool* pFound)
{
    uintptr_t i = Home(t, key);
    for (;;) {
        const uintptr_t k = t->slots[i].key.load(std::memory_order_relaxed);
        if (k == key || k == 0) {
            *pFound = k == key;
            return i;
        }
        i = (i + 1) & t->mask;
    }
}

void Put(Table* t, uintptr_t i, uintptr_t key, uintptr_t value)
{
    t->slots[i].value.store(value, std::memory_order_release);
    t->slots[i].key.store(key, std::memory_order_release);
}

// A table of twice the capacity with every entry; the old one is kept for readers.
bool Grow(Registry& r)
{
    Table* old = r.table.load(std::memory_order_relaxed);
    const uintptr_t capacity = old == nullptr ? kFirstCapacity : (old->mask + 1) * 2;
    Table* t = NewTable(capacity);
    if (t == nullptr) return false;
    for (uintptr_t i = 0; old != nullptr && i <= old->mask; ++i) {
        const uintptr_t key = old->slots[i].key.load(std::memory_order_relaxed);
        if (key == 0) continue;
        bool found;
        Put(t, Probe(t, key, &found), key, old->slots[i].value.load(std::memory_order_relaxed));
    }
    t->pRetired = old;
    WriteSection w(r);
    r.table.store(t, std::memory_order_release);
    return true;
}

// Empties slot i and moves the entries after it back so no probe stops short.
void Erase(Table* t, uintptr_t i)
{
    uintptr_t j = i;
    for (;;) {
        j = (j + 1) & t->mask;
        const uintptr_t key = t->slots[j].key.load(std::memory_order_relaxed);
        if (key == 0) break;
        const uintptr_t home = Home(t, key);
        // The entry at j may fill the hole at i unless its home lies cyclically in (i, j].
        const bool fStays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (fStays) continue;
        Put(t, i, key, t->slots[j].value.load(std::memory_order_relaxed));
        i = j;
    }
    t->slots[i].key.store(0, std::memory_order_release);
    t->slots[i].value.store(0, std::memory_order_release);
}

// The lock's departures move on inside the same section as the removal, so a reader
// sees either the handle with the old count or no handle.
void Depart(uintptr_t value)
{
    if (value != 0) reinterpret_cast<ConnLockRec*>(value)->gen.fetch_add(1, std::memory_order_release);
}

struct Found {
    bool fLive;
    ConnLockRec* owner;
    uint64_t gen;   // the owner's departures when the handle was seen
};

[[gnu::always_inline]] inline Found Find(const Registry& r, uintptr_t key)
{
    for (;;) {
        const uint64_t s = r.seq.load(std::memory_order_acquire);
        if ((s & 1) != 0) {
            std::this_thread::yield();
            continue;
        }
        Found f{false, nullptr, 0};
        if (const Table* t = r.table.load(std::memory_order_acquire); t != nullptr) {
            uintptr_t i = Home(t, key);
            // A reader racing a writer may see anything: bounded, and the count decides.
            for (uintptr_t n = 0; n <= t->mask; ++n, i = (i + 1) & t->mask) {
                const uintptr_t k = t->slots[i].key.load(std::memory_order_acquire);
                if (k == 0) break;
                if (k != key) continue;
                f.fLive = true;
                f.owner = reinterpret_cast<ConnLockRec*>(t->slots[i].value.load(std::memory_order_acquire));
                if (f.owner != nullptr) f.gen = f.owner->gen.load(std::memory_order_acquire);
                break;
            }
        }
        if (r.seq.load(std::memory_order_acquire) == s) return f;
    }
}

// Enters the lock guarding a live handle of kind; null when h is not one.
[[gnu::always_inline]] inline ConnLockRec* Enter(LiveKind kind, const void* h)
{
    if (h == nullptr) return nullptr;
    for (;;) {
        const Found f = Find(g_live[kind], reinterpret_cast<uintptr_t>(h));
        if (!f.fLive || f.owner == nullptr) return nullptr;
        pf::EnterCriticalSection(&f.owner->cs);
        if (f.owner->gen.load(std::memory_order_acquire) == f.gen) return f.owner;
        // Something the lock guards left meanwhile, perhaps this handle: look again.
        pf::LeaveCriticalSection(&f.owner->cs);
    }
}

// Lock records of freed connections, for the next ones; under the global lock.
ConnLockRec* g_pFreeLocks = nullptr;

}  // namespace

bool AddLive(LiveKind kind, const void* h, ConnLockRec* owner)
{
    Registry& r = g_live[kind];
    const auto key = reinterpret_cast<uintptr_t>(h);
    std::lock_guard<std::mutex> lock(r.writer);
    Table* t = r.table.load(std::memory_order_relaxed);
    if (t == nullptr || (r.count + 1) * 2 > t->mask + 1) {
        if (!Grow(r)) return false;
        t = r.table.load(std::memory_order_relaxed);
    }
    bool found;
    const uintptr_t i = Probe(t, key, &found);
    WriteSection w(r);
    if (found) {
        // The address came back before its old entry left (a record freed behind the
        // library's back): the new owner's departures move on as for a removal.
        Depart(t->slots[i].value.load(std::memory_order_relaxed));
    } else {
        ++r.count;
    }
    Put(t, i, key, reinterpret_cast<uintptr_t>(owner));
    return true;
}

void DropLive(LiveKind kind, const void* h)
{
    Registry& r = g_live[kind];
    std::lock_guard<std::mutex> lock(r.writer);
    Table* t = r.table.load(std::memory_order_relaxed);
    if (t == nullptr) return;
    bool found;
    const uintptr_t i = Probe(t, reinterpret_cast<uintptr_t>(h), &found);
    if (!found) return;
    WriteSection w(r);
    Depart(t->slots[i].value.load(std::memory_order_relaxed));
    Erase(t, i);
    --r.count;
}

void DropLiveStmts(ConnLockRec* owner)
{
    Registry& r = g_live[LIVE_STMT];
    std::lock_guard<std::mutex> lock(r.writer);
    Table* t = r.table.load(std::memory_order_relaxed);
    if (t == nullptr) return;
    WriteSection w(r);
    Depart(reinterpret_cast<uintptr_t>(owner));
    // Erasing shifts later entries back into the slot: look at it again. An entry moved
    // from the wrapped start of a run to the end was looked at already and is not ours.
    for (uintptr_t i = 0; i <= t->mask;) {
        if (t->slots[i].key.load(std::memory_order_relaxed) != 0 &&
            t->slots[i].value.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(owner)) {
            Erase(t, i);
            --r.count;
        } else {
            ++i;
        }
    }
}

bool IsLiveEnv(const void* h)
{
    return h != nullptr && Find(g_live[LIVE_ENV], reinterpret_cast<uintptr_t>(h)).fLive;
}

bool IsLiveDbc(const void* h)
{
    return h != nullptr && Find(g_live[LIVE_DBC], reinterpret_cast<uintptr_t>(h)).fLive;
}

PF_HOT CLIStmt* EnterStmt(SQLHSTMT h, ConnEntry* e)
{
    e->pRec = Enter(LIVE_STMT, h);
    return e->pRec != nullptr ? static_cast<CLIStmt*>(h) : nullptr;
}

PF_HOT CLIDbc* EnterDbc(SQLHDBC h, ConnEntry* e)
{
    e->pRec = Enter(LIVE_DBC, h);
    return e->pRec != nullptr ? static_cast<CLIDbc*>(h) : nullptr;
}

void KeepListedStmts(CLIDbc* dbc, ConnLockRec* rec)
{
    for (int16_t i = 0; dbc->pStmtLst != nullptr && i < dbc->cStmt; ++i)
        if (dbc->pStmtLst[i] != nullptr) AddLive(LIVE_STMT, dbc->pStmtLst[i], rec);
}

ConnLockRec* NewConnLock()
{
    ConnLockRec* p = g_pFreeLocks;
    if (p != nullptr) {
        g_pFreeLocks = p->pNextFree;
        p->pNextFree = nullptr;
        return p;
    }
    return new (std::nothrow) ConnLockRec;
}

void FreeConnLock(ConnLockRec* p)
{
    p->pNextFree = g_pFreeLocks;
    g_pFreeLocks = p;
}

}  // namespace cli

namespace {

// The SQL monitor unloads and loads the library again: once no handle is live, what the
// registry holds goes back with the library. While one is, a thread may still call in
// (the process is exiting), so everything stays.
__attribute__((destructor)) void ReleaseRegistry()
{
    for (const cli::Registry& r : cli::g_live)
        if (r.count != 0) return;
    for (cli::Registry& r : cli::g_live) {
        cli::Table* t = r.table.exchange(nullptr, std::memory_order_acq_rel);
        while (t != nullptr) {
            cli::Table* older = t->pRetired;
            std::free(t);
            t = older;
        }
    }
    while (cli::ConnLockRec* p = cli::g_pFreeLocks) {
        cli::g_pFreeLocks = p->pNextFree;
        delete p;
    }
}

}  // namespace
