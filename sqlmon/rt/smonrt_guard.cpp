// Calls in flight and the mode switch. Every call that reaches an implementation counts
// itself in a slot of its own thread; a switch (_SqxCreateRM, _SqxDropRM, the choice of
// mode) waits until no slot counts a call, and calls arriving meanwhile wait until the
// switch is done. A call and the switch order their store before their load (one marks
// the call, the other raises the flag) so that at least one sees the other. Where the
// kernel offers membarrier, the switch alone pays for that order: it makes every thread
// of the process pass a full barrier, and a call costs two plain stores and a load on a
// line no other thread writes. Otherwise each call stores with a full barrier.
#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "smonrt.h"

namespace {

struct Slot {
    std::atomic<int32_t> depth{0};   // calls of the thread in flight, nested ones too
    std::atomic<bool> fTaken{true};  // a thread holds the slot
    Slot* pNext = nullptr;
};

std::atomic<Slot*> g_slots{nullptr};

// Whether the switch can make every thread pass a full barrier (decided once, at load).
bool Asymmetric()
{
    static const bool fAsym =
        syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return fAsym;
}
const bool g_fAsym = Asymmetric();
std::atomic<bool> g_fSwitching{false};
std::mutex g_waitLock;
std::condition_variable g_waitCv;
std::mutex g_switchLock;  // one switch at a time
constexpr std::chrono::milliseconds kRecheck{1};

// A free slot of a thread that ended, or a new one; slots are never freed.
Slot* TakeSlot()
{
    for (Slot* s = g_slots.load(std::memory_order_acquire); s != nullptr; s = s->pNext) {
        bool fFree = false;
        if (s->fTaken.compare_exchange_strong(fFree, true, std::memory_order_acquire)) return s;
    }
    auto* s = new Slot;
    s->pNext = g_slots.load(std::memory_order_relaxed);
    while (!g_slots.compare_exchange_weak(s->pNext, s, std::memory_order_release, std::memory_order_relaxed)) {
    }
    return s;
}

// The thread's slot: a plain thread-local word, so that the dispatcher can still be
// unloaded; a key gives the slot back when the thread ends.
// Initial-exec: a call finds its slot without asking the loader.
__attribute__((tls_model("initial-exec"))) thread_local Slot* t_slot = nullptr;
pthread_key_t g_key;
std::once_flag g_keyOnce;
bool g_fKey = false;

void GiveBack(void* slot) { static_cast<Slot*>(slot)->fTaken.store(false, std::memory_order_release); }

Slot* Mine()
{
    if (t_slot != nullptr) return t_slot;
    t_slot = TakeSlot();
    std::call_once(g_keyOnce, [] { g_fKey = pthread_key_create(&g_key, GiveBack) == 0; });
    if (g_fKey) pthread_setspecific(g_key, t_slot);
    return t_slot;
}

// Threads that end after an unload must find no destructor of ours.
__attribute__((destructor)) void DeleteKey()
{
    if (g_fKey) pthread_key_delete(g_key);
}

bool NoneInFlight()
{
    for (Slot* s = g_slots.load(std::memory_order_acquire); s != nullptr; s = s->pNext)
        if (s->depth.load(std::memory_order_seq_cst) != 0) return false;
    return true;
}

}  // namespace

SmonRtCall::SmonRtCall()
{
    Slot* s = Mine();
    const int32_t d = s->depth.load(std::memory_order_relaxed);
    if (d > 0) {  // a call made inside a call: already counted, never held back
        s->depth.store(d + 1, std::memory_order_relaxed);
        return;
    }
    for (;;) {
        // Ordered against the switch's flag: either the switch sees this call, or the
        // call sees the switch.
        if (g_fAsym) {
            s->depth.store(1, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            // Acquire: what the last switch changed is seen.
            if (!g_fSwitching.load(std::memory_order_acquire)) return;
        } else {
            s->depth.store(1, std::memory_order_seq_cst);
            if (!g_fSwitching.load(std::memory_order_seq_cst)) return;
        }
        s->depth.store(0, std::memory_order_seq_cst);
        std::unique_lock<std::mutex> lk(g_waitLock);
        g_waitCv.notify_all();
        g_waitCv.wait(lk, [] { return !g_fSwitching.load(std::memory_order_seq_cst); });
    }
}

SmonRtCall::~SmonRtCall()
{
    Slot* s = t_slot;
    const int32_t d = s->depth.load(std::memory_order_relaxed) - 1;
    s->depth.store(d, std::memory_order_release);
    if (d == 0 && g_fSwitching.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lk(g_waitLock);
        g_waitCv.notify_all();
    }
}

bool SmonRtSwitchBegin()
{
    // A switch from inside a call would wait for itself.
    if (Mine()->depth.load(std::memory_order_relaxed) != 0) return false;
    g_switchLock.lock();
    g_fSwitching.store(true, std::memory_order_seq_cst);
    // Every thread passes a barrier: a call marked before it is seen below, a call after
    // it sees the flag.
    if (g_fAsym) syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    std::unique_lock<std::mutex> lk(g_waitLock);
    // A call that leaves without seeing the flag sends no word: looked at again soon.
    while (!NoneInFlight()) g_waitCv.wait_for(lk, kRecheck);
    return true;
}

void SmonRtSwitchEnd()
{
    {
        std::lock_guard<std::mutex> lk(g_waitLock);
        g_fSwitching.store(false, std::memory_order_seq_cst);
    }
    g_waitCv.notify_all();
    g_switchLock.unlock();
}
