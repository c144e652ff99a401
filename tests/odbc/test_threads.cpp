// Eight threads connect, allocate, drop and disconnect at once through the fake driver
// manager: each holds three connections (the connection table grows past 16 entries)
// with twenty statements each (each statement table past 16), with encoded passwords
// and extra connections. Half the threads go through the multi-thread library, which
// shares the driver and its tables under a global lock of its own. Run under
// ThreadSanitizer as well.
#include <atomic>
#include <latch>
#include <thread>

#include "odbc_util.h"

using namespace odbct;

namespace {

using OdbcThreads = FakeTest;

TEST_F(OdbcThreads, ConnectAllocateDropDisconnect)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 12;
    constexpr int kConns = 3;
    constexpr int kStmts = 20;
    SQLHENV envs[2] = {};
    ASSERT_EQ(Lib().SQLAllocEnv(&envs[0]), SQL_SUCCESS);
    ASSERT_NE(LibM().lib, nullptr);
    ASSERT_EQ(LibM().SQLAllocEnv(&envs[1]), SQL_SUCCESS);
    std::atomic<int> failures{0};
    std::atomic<int> maxEntry{0};
    // The first round holds every thread's connections at once.
    std::latch allConnected(kThreads);
    auto work = [&](int t) {
        const Cli& cli = t % 2 == 0 ? Lib() : LibM();
        SQLHENV henv = envs[t % 2];
        const char* entries[] = {"DECODE", "OFF2", "FAKE1"};
        for (int round = 0; round < kRounds; ++round) {
            SQLHDBC h[kConns] = {};
            for (int c = 0; c < kConns; ++c) {
                if (cli.SQLAllocConnect(henv, &h[c]) != SQL_SUCCESS ||
                    cli.SQLConnect(h[c], Sql(entries[(t + c) % 3]), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) {
                    ++failures;
                    continue;
                }
                int e = Entry(h[c])->iEntry;
                for (int m = maxEntry.load(); e > m && !maxEntry.compare_exchange_weak(m, e);) {
                }
            }
            if (round == 0) allConnected.arrive_and_wait();
            for (int c = 0; c < kConns; ++c) {
                if (h[c] == nullptr || Dbc(h[c])->state != CLI_DBC_CONNECTED) continue;
                SQLHSTMT st[kStmts] = {};
                for (SQLHSTMT& x : st)
                    if (cli.SQLAllocStmt(h[c], &x) != SQL_SUCCESS) ++failures;
                for (int i = 0; i < kStmts; i += 2)
                    if (st[i] != nullptr && cli.SQLFreeStmt(st[i], SQL_DROP) != SQL_SUCCESS) ++failures;
                if (cli.SQLTransact(nullptr, h[c], SQL_COMMIT) != SQL_SUCCESS) ++failures;
            }
            for (SQLHDBC x : h) {
                if (x == nullptr) continue;
                if (Dbc(x)->state == CLI_DBC_CONNECTED && cli.SQLDisconnect(x) != SQL_SUCCESS) ++failures;
                cli.SQLFreeConnect(x);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(maxEntry.load(), 16);
    EXPECT_EQ(dm.live(), 0);
    Lib().SQLFreeEnv(envs[0]);
    LibM().SQLFreeEnv(envs[1]);
}

}  // namespace
