// The lean locks under several threads: exclusion at every depth of a recursive hold,
// hand-off between threads, sleepers woken after a long hold, try_lock, and a leave by
// a thread that does not hold the lock. Also run under ThreadSanitizer: the counters
// guarded here are plain, so a lock that lets two holders in shows there as a race.
#include "pf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Generous: the ThreadSanitizer build runs many times slower. A lost wake leaves a
// waiter asleep for good; the watchdog turns that into a failure instead of a hang.
constexpr auto kDeadline = std::chrono::seconds(90);
constexpr int kNobody = -1;

// Runs body(i) for i in [0, n) on n threads started together, and meanwhile() on the
// calling thread once they are started. A thread not back by the deadline cannot be
// joined, so the test process ends with a failure.
template <class Body, class Meanwhile>
void RunThreads(int n, Body body, Meanwhile meanwhile)
{
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            body(i);
            done.fetch_add(1, std::memory_order_release);
        });
    go.store(true, std::memory_order_release);
    meanwhile();
    const auto until = Clock::now() + kDeadline;
    while (done.load(std::memory_order_acquire) < n) {
        if (Clock::now() > until) {
            std::fprintf(stderr, "FAILED: %d of %d threads still waiting for a lock at the deadline\n",
                         n - done.load(), n);
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : threads)
        t.join();
}

template <class Body>
void RunThreads(int n, Body body)
{
    RunThreads(n, body, [] {});
}

enum class Kind { Lean, Critical };

// One lock of either kind; depth counts only for the recursive one.
struct AnyLock {
    Kind kind;
    pf::LeanMutex lean;
    pf::CriticalSection cs;

    explicit AnyLock(Kind k) : kind(k) {}
    void Take() { kind == Kind::Lean ? lean.lock() : pf::EnterCriticalSection(&cs); }
    void Give() { kind == Kind::Lean ? lean.unlock() : pf::LeaveCriticalSection(&cs); }
    // Whether another thread could take it now (taken and given back at once when so).
    bool FreeForOthers()
    {
        if (!(kind == Kind::Lean ? lean.try_lock() : cs.m.try_lock()))
            return false;
        kind == Kind::Lean ? lean.unlock() : cs.m.unlock();
        return true;
    }
};

const char* KindName(Kind k) { return k == Kind::Lean ? "lean" : "critical section"; }

void Spin(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        asm volatile("" ::: "memory");   // kept: the compiler may not drop the loop
}

TEST(PfLock, ExcludesAtEveryDepthUnderContention)
{
    struct Case {
        const char* name;
        Kind kind;
        int cThreads;
        int depth;      // nested takes a round (1 for the lean lock)
        int cRounds;
        int holdSpin;   // work done while held, to keep waiters waiting
    };
    const Case cases[] = {
        {"two threads, short holds", Kind::Lean, 2, 1, 20000, 0},
        {"eight threads, longer holds", Kind::Lean, 8, 1, 3000, 300},
        {"recursive at depth 1", Kind::Critical, 4, 1, 10000, 0},
        {"recursive at depth 3", Kind::Critical, 8, 3, 3000, 50},
        {"recursive at depth 6, longer holds", Kind::Critical, 4, 6, 1000, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyLock lock(c.kind);
        std::atomic<int> holder{kNobody};   // who is inside, checked at every level
        std::atomic<int> cIntruded{0};
        long cSteps = 0;                    // plain: guarded by the lock alone
        RunThreads(c.cThreads, [&](int me) {
            for (int r = 0; r < c.cRounds; ++r) {
                lock.Take();
                if (holder.exchange(me) != kNobody)
                    cIntruded.fetch_add(1);
                ++cSteps;
                for (int d = 1; d < c.depth; ++d) {   // deeper, then back out, still holding
                    lock.Take();
                    ++cSteps;
                    Spin(c.holdSpin);
                    if (holder.load() != me)
                        cIntruded.fetch_add(1);
                }
                for (int d = 1; d < c.depth; ++d) {
                    lock.Give();
                    ++cSteps;
                    if (holder.load() != me)
                        cIntruded.fetch_add(1);
                }
                Spin(c.holdSpin);
                holder.store(kNobody);
                lock.Give();
            }
        });
        EXPECT_EQ(cIntruded.load(), 0);
        EXPECT_EQ(cSteps, static_cast<long>(c.cThreads) * c.cRounds * (2 * c.depth - 1));
        EXPECT_TRUE(lock.FreeForOthers());
    }
}

// Two threads take turns strictly: each waits for its turn by taking and giving the
// lock, so the lock changes hands on every turn, often to a thread asleep on it.
TEST(PfLock, HandsOffBetweenThreadsInTurn)
{
    constexpr int kTurns = 4000;
    for (Kind kind : {Kind::Lean, Kind::Critical}) {
        SCOPED_TRACE(KindName(kind));
        AnyLock lock(kind);
        int turn = 0;        // guarded by the lock
        int sequence[2] = {0, 0};
        bool fInOrder = true;
        RunThreads(2, [&](int me) {
            for (int done = 0; done < kTurns;) {
                lock.Take();
                if (turn % 2 == me) {
                    fInOrder = fInOrder && turn == 2 * done + me;
                    ++turn;
                    ++sequence[me];
                    ++done;
                }
                lock.Give();
            }
        });
        EXPECT_TRUE(fInOrder);
        EXPECT_EQ(turn, 2 * kTurns);
        EXPECT_EQ(sequence[0], kTurns);
        EXPECT_EQ(sequence[1], kTurns);
    }
}

// Waiters that went to sleep on a lock held far longer than any spin all get it once
// it is given back: each needs the holder's (or the previous waiter's) wake.
TEST(PfLock, WakesSleepersAfterALongHold)
{
    constexpr int kWaiters = 6;
    for (Kind kind : {Kind::Lean, Kind::Critical}) {
        SCOPED_TRACE(KindName(kind));
        AnyLock lock(kind);
        int cGot = 0;   // guarded by the lock
        std::atomic<int> cStarted{0};
        lock.Take();
        RunThreads(
            kWaiters,
            [&](int) {
                cStarted.fetch_add(1);
                lock.Take();
                ++cGot;
                lock.Give();
            },
            [&] {
                while (cStarted.load() < kWaiters)
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                EXPECT_EQ(cGot, 0);
                lock.Give();
            });
        EXPECT_EQ(cGot, kWaiters);
        EXPECT_TRUE(lock.FreeForOthers());
    }
}

TEST(PfLock, TryLockAndTheStandardGuards)
{
    pf::LeanMutex m;
    EXPECT_TRUE(m.try_lock());
    EXPECT_FALSE(m.try_lock());   // not recursive
    bool fOther = true;
    std::thread([&] { fOther = m.try_lock(); }).join();
    EXPECT_FALSE(fOther);
    m.unlock();
    std::thread([&] {
        fOther = m.try_lock();
        if (fOther)
            m.unlock();
    }).join();
    EXPECT_TRUE(fOther);
    {
        std::unique_lock<pf::LeanMutex> lk(m);
        EXPECT_FALSE(m.try_lock());
        lk.unlock();
        EXPECT_TRUE(lk.try_lock());
    }
    {
        std::lock_guard<pf::LeanMutex> lk(m);
        EXPECT_FALSE(m.try_lock());
    }
    EXPECT_TRUE(m.try_lock());
    m.unlock();
}

// As with the recursive mutex it replaces: leaving a critical section this thread does
// not hold changes nothing, whether another thread holds it or nobody does.
TEST(PfLock, LeavingASectionNotHeldChangesNothing)
{
    pf::CriticalSection cs;
    pf::LeaveCriticalSection(&cs);   // free: stays free and usable
    pf::EnterCriticalSection(&cs);
    pf::EnterCriticalSection(&cs);
    std::thread([&] {
        pf::LeaveCriticalSection(&cs);
        pf::LeaveCriticalSection(&cs);
        EXPECT_FALSE(cs.m.try_lock());
    }).join();
    pf::LeaveCriticalSection(&cs);
    std::thread([&] { EXPECT_FALSE(cs.m.try_lock()); }).join();   // still held at depth 1
    pf::LeaveCriticalSection(&cs);
    bool fFree = false;
    std::thread([&] {
        fFree = cs.m.try_lock();
        if (fFree)
            cs.m.unlock();
    }).join();
    EXPECT_TRUE(fFree);
}

}  // namespace
