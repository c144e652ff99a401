// Sixteen threads in four global transactions (one thread begins each, three join
// it) take and give back cursor slots at once: no transaction ever hands one id to
// two statements, and the table is empty at the end.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "xa_util.h"
#include "xatm.h"

namespace {

constexpr int kTxns = 4;
constexpr int kThreadsPerTxn = 4;
constexpr int kStmtsPerThread = 12;  // 4 x 12 = the 48 slots of a transaction
constexpr int kRounds = 200;

TEST(CurByTrnThreads, SixteenThreadsFourTransactions)
{
    ORATermCurByTrnHandle();
    ORAInitCurByTrnHandle();
    xatm_reset();

    std::atomic<int64_t> ids[kTxns];
    for (auto& id : ids) id = 0;
    std::mutex mx;
    std::set<int> held[kTxns];  // ids held per transaction, as the statements report them
    std::atomic<int> cDuplicate{0}, cFailed{0}, cMixed{0};
    std::atomic<int> cBegun{0}, cDone{0};

    auto work = [&](int iTxn, bool fBegin) {
        if (fBegin) {
            ids[iTxn] = xatm_begin();
            ++cBegun;
        } else {
            while (ids[iTxn].load() == 0) std::this_thread::yield();
            if (xatm_join(ids[iTxn]) != XATM_OK) ++cFailed;
        }
        std::vector<std::unique_ptr<xa::Stmt>> stmts;
        for (int i = 0; i < kStmtsPerThread; ++i) stmts.push_back(std::make_unique<xa::Stmt>());
        int16_t iTrnId = -1;
        for (int r = 0; r < kRounds; ++r) {
            xa::Stmt& s = *stmts[static_cast<size_t>(r % kStmtsPerThread)];
            if (s.ora.iCurId != -1 && r % 3 == 0) {
                {
                    std::lock_guard<std::mutex> lk(mx);
                    held[iTxn].erase(s.ora.iCurId);
                }
                ORAResetCurByTrn(s.get());
                continue;
            }
            if (s.ora.iCurId != -1) {
                std::lock_guard<std::mutex> lk(mx);
                held[iTxn].erase(s.ora.iCurId);
            }
            const int16_t iCur = ORASetCurByTrn(s.get());
            if (iCur < 0) {
                ++cFailed;
                continue;
            }
            if (iTrnId == -1) iTrnId = s.ora.iTrnId;
            if (s.ora.iTrnId != iTrnId) ++cMixed;
            std::lock_guard<std::mutex> lk(mx);
            if (!held[iTxn].insert(iCur).second) ++cDuplicate;
        }
        for (auto& s : stmts) {
            if (s->ora.iCurId != -1) {
                std::lock_guard<std::mutex> lk(mx);
                held[iTxn].erase(s->ora.iCurId);
            }
            ORAResetCurByTrn(s->get());
        }
        ++cDone;
        // The transaction ends once all its threads are through.
        if (fBegin) {
            while (cDone.load() < kTxns * kThreadsPerTxn) std::this_thread::yield();
            xatm_commit();
        } else {
            xatm_leave();
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kTxns * kThreadsPerTxn; ++t)
        threads.emplace_back(work, t % kTxns, t < kTxns);
    for (auto& th : threads) th.join();

    EXPECT_EQ(cBegun.load(), kTxns);
    EXPECT_EQ(cFailed.load(), 0);
    EXPECT_EQ(cDuplicate.load(), 0);
    EXPECT_EQ(cMixed.load(), 0);
    for (auto& h : held) EXPECT_TRUE(h.empty());
    EXPECT_EQ(xa::HeldEntries(), 0);
    XatmCounters k{};
    xatm_counters(&k);
    EXPECT_EQ(k.cCurrentCreated, k.cCurrentReleased);
    EXPECT_EQ(k.cBufferAllocated, k.cBufferFreed);
    ORATermCurByTrnHandle();
}

}  // namespace
