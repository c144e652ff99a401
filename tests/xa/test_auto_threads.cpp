// Eight threads through the multi-thread database library and the automatic-connection
// build, each with its own context connected under the same server name and its own
// connection of one environment: each inserts, reads back its own work and commits or
// rolls back. Exactly the committed rows remain. Also run under ThreadSanitizer.
#include <thread>

#include "engine/engine_util.h"
#include "xatm.h"

using namespace eng;

namespace {

// The thread number picks the outcome: the four even threads commit and the four odd ones roll
// back, so an even count splits the load equally.
constexpr int kThreads = 8;
// Six is above the SelectSize=4 written in SetUp, so one thread's rows do not fit in a single
// batch of that size.
constexpr int kRows = 6;
constexpr SQLSMALLINT kOptServerText = 201;

class AutoThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        WriteFile(scene.Cfg("DBGATE_M.INI"), "[ORACLE]\nCLIDRIVER=oralink81_w\nSelectSize=4\n", 0644);
        scene.Entries("AUTO\ndbtype ORACLE\n&\n");
        // The user and password are given only here; SQLConnect below passes null for both, so
        // this context has to exist first and under the name set as the connection option.
        ASSERT_EQ(xatm_auto_connect("FRGSALES", "SALES", kUser, kPassword), XATM_OK);
        SQLHDBC h = nullptr;
        char server[] = "FRGSALES";
        ASSERT_EQ(SQLAllocConnect(s.henv, &h), SQL_SUCCESS);
        ASSERT_EQ(SQLSetConnectOption(h, kOptServerText, server), SQL_SUCCESS);
        ASSERT_EQ(SQLConnect(h, Sql("AUTO"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << Show(h);
        Exec(s.Stmt(h), "create table work (t number, n number)");
        // The table is committed and this thread's own context ended before the workers start,
        // each of which connects for itself.
        ASSERT_EQ(SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS);
        ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
        xatm_auto_end();
    }
    // Members are built in this order and destroyed in reverse, so the scene outlasts the session
    // that uses it.
    Scene scene{"oralink81_w"};
    Session s;
};

TEST_F(AutoThreads, EachThreadKeepsWhatItCommits)
{
    // One list per thread, written only by its owner and read after the joins, so no lock is
    // needed.
    std::vector<std::string> failures[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; the rest is captured by reference and
        // outlives the threads, which are joined in this function.
        threads.emplace_back([&, t] {
            auto fail = [&](const std::string& what) { failures[t].push_back(what); };
            if (xatm_auto_connect("FRGSALES", "SALES", kUser, kPassword) != XATM_OK) return fail("server connect");
            SQLHDBC h = nullptr;
            char server[] = "FRGSALES";
            if (SQLAllocConnect(s.henv, &h) != SQL_SUCCESS || SQLSetConnectOption(h, kOptServerText, server) != SQL_SUCCESS ||
                SQLConnect(h, Sql("AUTO"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) {
                // The server context is already connected here, so the early return has to end it
                // too.
                xatm_auto_end();
                return fail("connect");
            }
            SQLHSTMT ins = nullptr, sel = nullptr;
            SQLAllocStmt(h, &ins);
            SQLAllocStmt(h, &sel);
            int32_t tv = t, n = 0;
            SQLINTEGER cb = 4;
            if (SQLPrepare(ins, Sql("insert into work values (?, ?)"), SQL_NTS) != SQL_SUCCESS) fail("prepare " + Show(ins));
            SQLBindParam(ins, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &tv, &cb);
            // The binding keeps the address of n, so each SQLExecute in the loop sends its current
            // value, 1 to 6, without binding again.
            SQLBindParam(ins, 2, SQL_C_LONG, SQL_INTEGER, 10, 0, &n, &cb);
            for (n = 1; n <= kRows; ++n)
                if (SQLExecute(ins) != SQL_SUCCESS) fail("insert " + Show(ins));
            // Its own uncommitted rows are visible to its own session.
            if (SQLPrepare(sel, Sql("select n from work where t = ? order by n"), SQL_NTS) != SQL_SUCCESS)
                fail("prepare select " + Show(sel));
            SQLBindParam(sel, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &tv, &cb);
            if (SQLExecute(sel) != SQL_SUCCESS) fail("select " + Show(sel));
            int32_t got = 0;
            SQLINTEGER cbGot = 0;
            SQLBindCol(sel, 1, SQL_C_LONG, &got, 4, &cbGot);
            int cSeen = 0;
            // Any code but SQL_SUCCESS ends the loop, so a fetch that breaks off early shows up as
            // a short count below.
            for (SQLRETURN rc; (rc = SQLFetch(sel)) == SQL_SUCCESS;)
                if (got != ++cSeen) fail("row " + std::to_string(got));
            if (cSeen != kRows) fail("rows read back " + std::to_string(cSeen));
            if (SQLTransact(nullptr, h, t % 2 == 0 ? SQL_COMMIT : SQL_ROLLBACK) != SQL_SUCCESS) fail("transact " + Show(h));
            // Teardown runs inwards out: statements, connection, then the context beneath them.
            SQLFreeStmt(ins, SQL_DROP);
            SQLFreeStmt(sel, SQL_DROP);
            if (SQLDisconnect(h) != SQL_SUCCESS) fail("disconnect");
            SQLFreeConnect(h);
            xatm_auto_end();
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], std::vector<std::string>{}) << "thread " << t;
    std::vector<std::string> want;
    // Gives 0|6, 2|6, 4|6 and 6|6; a row left by an odd thread would add a group and break the
    // match.
    for (int t = 0; t < kThreads; t += 2) want.push_back(std::to_string(t) + "|" + std::to_string(kRows));
    EXPECT_EQ(Peek("SALES").Rows("select t, count(*) from work group by t order by t"), want);
}

}  // namespace
