// The contended half of LeanMutex: spinning briefly, sleeping on the lock word and
// waking a sleeper.
#include "pf.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>


namespace pf {

namespace {

// Rounds a waiter spins on a lock held without sleepers before it sleeps: a holder
// is usually out within a few hundred instructions, far less than a sleep and a wake.
constexpr int kSpinRounds = 100;

int* Word(std::atomic<int>* a)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
    return reinterpret_cast<int*>(a);
}

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

// The word goes to kLockedWaiters before this thread sleeps, so the holder's unlock
// wakes it; a thread that takes the lock this way keeps the mark (a waiter may still
// sleep), which costs at most one wake with nobody to wake.
void LeanMutex::LockSlow(int seen)
{
    for (int i = 0; i < kSpinRounds && seen == kLocked; ++i) {
        Relax();
        seen = state_.load(std::memory_order_relaxed);
        if (seen == kFree &&
            state_.compare_exchange_strong(seen, kLocked, std::memory_order_acquire,
                                           std::memory_order_relaxed))
            return;
    }
    if (seen != kLockedWaiters)
        seen = state_.exchange(kLockedWaiters, std::memory_order_acquire);
    while (seen != kFree) {
        // Returns at once when the word is no longer kLockedWaiters (EAGAIN), on a wake
        // and on a signal; the exchange decides in every case.
        syscall(SYS_futex, Word(&state_), FUTEX_WAIT_PRIVATE, kLockedWaiters, nullptr, nullptr, 0);
        seen = state_.exchange(kLockedWaiters, std::memory_order_acquire);
    }
}

void LeanMutex::WakeOne()
{
    syscall(SYS_futex, Word(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace pf
