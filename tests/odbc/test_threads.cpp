// Eight threads connect, allocate, drop and disconnect at once through the fake driver
// manager: each holds three connections (the connection table grows past 16 entries)
// with twenty statements each (each statement table past 16), with encoded passwords
// and extra connections. Half the threads go through the multi-thread library, which
// shares the driver and its tables under a global lock of its own. Run under
// ThreadSanitizer as well.
#include <atomic>
#include <string>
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
    // Highest connection-table index seen. Eight threads times three connections makes 24 entries
    // held at once in the first round, so the final check for at least 16 shows that the table
    // grew under load.
    std::atomic<int> maxEntry{0};
    // The first round holds every thread's connections at once.
    std::latch allConnected(kThreads);
    auto work = [&](int t) {
        // The parity of t picks the library and the environment together, because handles
        // allocated through one library have to go back through the same one. The environment is
        // shared by four threads.
        const Cli& cli = t % 2 == 0 ? Lib() : LibM();
        SQLHENV henv = envs[t % 2];
        const char* entries[] = {"DECODE", "OFF2", "FAKE1"};
        for (int round = 0; round < kRounds; ++round) {
            SQLHDBC h[kConns] = {};
            for (int c = 0; c < kConns; ++c) {
                // The source rotates with the thread: thread 0 connects to DECODE, OFF2, FAKE1,
                // thread 1 to OFF2, FAKE1, DECODE, so different kinds of connect run side by side.
                if (cli.SQLAllocConnect(henv, &h[c]) != SQL_SUCCESS ||
                    cli.SQLConnect(h[c], Sql(entries[(t + c) % 3]), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) {
                    ++failures;
                    // Carry on rather than return: a thread that left here in the first round
                    // would not arrive at the latch, and the others would wait forever.
                    continue;
                }
                int e = Entry(h[c])->iEntry;
                // Atomic maximum. A failed exchange reloads m: with e = 9 and m = 5, if another
                // thread stores 12 first, m becomes 12 and the loop ends without overwriting it.
                for (int m = maxEntry.load(); e > m && !maxEntry.compare_exchange_weak(m, e);) {
                }
            }
            // A latch counts down once and cannot be reset, so only the first round may arrive at
            // it.
            if (round == 0) allConnected.arrive_and_wait();
            for (int c = 0; c < kConns; ++c) {
                if (h[c] == nullptr || Dbc(h[c])->state != CLI_DBC_CONNECTED) continue;
                SQLHSTMT st[kStmts] = {};
                for (SQLHSTMT& x : st)
                    if (cli.SQLAllocStmt(h[c], &x) != SQL_SUCCESS) ++failures;
                // Drops every other statement. On OFF2, which puts two statements on each
                // connection, one of each pair remains, so the extra connections stay open. The
                // ten left over are for SQLDisconnect to release.
                for (int i = 0; i < kStmts; i += 2)
                    if (st[i] != nullptr && cli.SQLFreeStmt(st[i], SQL_DROP) != SQL_SUCCESS) ++failures;
                // A commit, since a connection whose statements are spread over extra ones refuses
                // a rollback.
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
    // The count includes the manager's environment, so zero before the SQLFreeEnv calls means that
    // it went with the last connection.
    EXPECT_EQ(dm.live(), 0);
    Lib().SQLFreeEnv(envs[0]);
    LibM().SQLFreeEnv(envs[1]);
}

// Eight threads, each on its own connection, run statements and catalogues at once:
// bound columns and parameters with their length words, pieces of data, table and
// column catalogues with their auxiliary statements, and own rows read back.
TEST_F(OdbcThreads, StatementsAndCatalogues)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    // The canned results are shared by all threads, so they are set before the first one starts.
    dm.result("exec", "A:4:10,B:12:20\n1|one\n2|two\n3|three hundred and three\n");
    dm.result("SQLTables", "Q,O,TABLE_NAME,TABLE_TYPE,REMARKS\n~|~|T1|TABLE|~\n~|~|T2|VIEW|~\n");
    dm.result("SQLTablePrivileges", "Q,O,T,GRANTOR,GRANTEE,PRIVILEGE,G\n~|~|T1|dba|scott|SELECT|NO\n");
    dm.result("SQLColumns", "Q,O,T,COLUMN_NAME,DATA_TYPE,TYPE_NAME,P,L,S,R,N,RE,D,SD,SS,OC,ORD\n"
                            "~|~|T1|ID|4|int|10|4|0|10|0|~|~|4|~|~|1\n~|~|T1|WHEN|11|timestamp|19|16|~|~|1|~|~|9|3|~|2\n");
    dm.result("SQLPrimaryKeys", "A,B,C,COLUMN_NAME\n~|~|T1|ID\n");
    dm.result("SQLSpecialColumns", "SCOPE,COLUMN_NAME\n0|ID\n");
    SQLHENV envs[2] = {};
    ASSERT_EQ(Lib().SQLAllocEnv(&envs[0]), SQL_SUCCESS);
    ASSERT_EQ(LibM().SQLAllocEnv(&envs[1]), SQL_SUCCESS);
    std::atomic<int> failures{0};
    auto check = [&](bool f) {
        if (!f) ++failures;
    };
    auto work = [&](int t) {
        const Cli& cli = t % 2 == 0 ? Lib() : LibM();
        SQLHDBC h = nullptr;
        if (cli.SQLAllocConnect(envs[t % 2], &h) != SQL_SUCCESS ||
            cli.SQLConnect(h, Sql("FAKE1"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) {
            ++failures;
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            SQLHSTMT st = nullptr;
            check(cli.SQLAllocStmt(h, &st) == SQL_SUCCESS);
            check(cli.SQLPrepare(st, Sql("SELECT a, b FROM t WHERE c = ?"), SQL_NTS) == SQL_SUCCESS);
            // Parameters and columns are bound by address, and SQL_CLOSE keeps the bindings. These
            // variables therefore have to outlive every execute and fetch up to the drop at the
            // end of the round.
            SQLINTEGER key = t, cbKey = 4, a = 0, cbA = 0, cbB = 0;
            char b[8] = {};
            check(cli.SQLBindParam(st, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &key, &cbKey) == SQL_SUCCESS);
            check(cli.SQLExecute(st) == SQL_SUCCESS);
            check(cli.SQLBindCol(st, 1, SQL_C_LONG, &a, 4, &cbA) == SQL_SUCCESS);
            int rows = 0;
            SQLRETURN rc;
            while ((rc = cli.SQLFetch(st)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
                ++rows;
                // Reads column 2 in pieces of seven characters and a terminator. The 23 characters
                // of the third row take four calls: three answer with information, the last with
                // plain success.
                while ((rc = cli.SQLGetData(st, 2, SQL_C_CHAR, b, sizeof b, &cbB)) == SQL_SUCCESS_WITH_INFO) {
                }
                check(rc == SQL_SUCCESS);
            }
            // The fetch that answers the end leaves the buffers alone, so a and cbA still hold the
            // third row.
            check(rows == 3 && a == 3 && cbA == 4);
            check(cli.SQLFreeStmt(st, SQL_CLOSE) == SQL_SUCCESS);
            SQLSMALLINT n = 0;
            check(cli.SQLExecDirect(st, Sql("SELECT a, b FROM t"), SQL_NTS) == SQL_SUCCESS);
            cli.SQLFreeStmt(st, SQL_CLOSE);
            check(cli.SQLTables(st, nullptr, 0, nullptr, 0, Sql("T%"), SQL_NTS, nullptr, 0) == SQL_SUCCESS);
            char priv[8] = {};
            SQLINTEGER cbPriv = 0;
            check(cli.SQLBindCol(st, 5, SQL_C_CHAR, priv, sizeof priv, &cbPriv) == SQL_SUCCESS);
            rows = 0;
            while (cli.SQLFetch(st) == SQL_SUCCESS) ++rows;
            // The length is the last row's; seven characters and the terminator just fill priv.
            check(rows == 2 && cbPriv == 7);
            cli.SQLFreeStmt(st, SQL_CLOSE);
            check(cli.SQLColumns(st, nullptr, 0, nullptr, 0, Sql("T1"), SQL_NTS, nullptr, 0) == SQL_SUCCESS);
            check(cli.SQLNumResultCols(st, &n) == SQL_SUCCESS && n == 17);
            rows = 0;
            char remarks[32] = {};
            SQLINTEGER cb = 0;
            while (cli.SQLFetch(st) == SQL_SUCCESS) {
                ++rows;
                check(cli.SQLGetData(st, 12, SQL_C_CHAR, remarks, sizeof remarks, &cb) == SQL_SUCCESS);
            }
            // Column 12 is ~ in both canned rows, so this text is made on the way to the caller;
            // its end matches the TYPE_NAME of the second row, the last one read.
            check(rows == 2 && std::string(remarks) == " |timestamp");
            check(cli.SQLFreeStmt(st, SQL_DROP) == SQL_SUCCESS);
        }
        check(cli.SQLDisconnect(h) == SQL_SUCCESS);
        cli.SQLFreeConnect(h);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(dm.live(), 0);
    Lib().SQLFreeEnv(envs[0]);
    LibM().SQLFreeEnv(envs[1]);
}

}  // namespace
