// Eight threads through the multi-thread database library and an XA build, each in a
// global transaction of its own but two, which work as branches of one: each thread
// inserts and reads back through two XA connections to one server and ends its
// transaction by commit or rollback. Exactly the committed rows remain, and no two
// live statements of one transaction ever hold the same slot. Also run under
// ThreadSanitizer.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "engine/engine_util.h"
#include "xatm.h"

using namespace eng;

namespace {

constexpr int kThreads = 8;
constexpr int kRows = 6;

class XaThreads : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        WriteFile(scene.Cfg("DBGATE_M.INI"), std::string("[ORACLE]\nCLIDRIVER=") + GetParam() + "\n", 0644);
        scene.Entries(std::string("XAEXT\ndbtype ORACLE\nconnection extend\n&\n") +
                      "ORDEXT\ndbtype ORACLE\nusername scott\npassword " + kPassword + "\nconnectstring SALES\n&\n");
        xatm_reset();
        ASSERT_EQ(xatm_resource_add("FRGSALES", "SALES", kUser, kPassword), XATM_OK);
        SQLHDBC h;
        ASSERT_EQ(s.Connect("ORDEXT", &h), SQL_SUCCESS);
        Exec(s.Stmt(h), "create table work (t number, n number)");
        ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    }
    void TearDown() override { xatm_resource_remove("FRGSALES"); }

    // Slots held by live statements, by transaction: a second holder is a fault.
    bool Take(int64_t txn, int16_t slot)
    {
        std::lock_guard<std::mutex> lk(mx_);
        return held_.insert({txn, slot}).second;
    }
    void Give(int64_t txn, int16_t slot)
    {
        std::lock_guard<std::mutex> lk(mx_);
        held_.erase({txn, slot});
    }

    Scene scene{GetParam()};
    Session s;
    std::mutex mx_;
    std::set<std::pair<int64_t, int16_t>> held_;
};

TEST_P(XaThreads, EachTransactionKeepsWhatItCommits)
{
    // Threads 0 and 1 are branches of one transaction, which thread 0 ends after
    // thread 1 has done its work.
    std::mutex mxPair;
    std::condition_variable cv;
    int64_t pairTxn = 0;
    bool pairDone = false;
    std::vector<std::string> failures(kThreads);
    // Connects and disconnects hold the library's process-wide lock: they all happen
    // while no transaction holds the database's write lock, as a server would open
    // its connections before the work and close them after it.
    std::mutex mxPhase;
    std::condition_variable cvPhase;
    int cConnected = 0, cEnded = 0;
    auto meet = [&](int* pc) {
        std::unique_lock<std::mutex> lk(mxPhase);
        ++*pc;
        cvPhase.notify_all();
        cvPhase.wait(lk, [&] { return *pc == kThreads; });
    };

    auto work = [&](int t) {
        std::string& fail = failures[t];
        int64_t txn = 0;
        if (t == 1) {
            std::unique_lock<std::mutex> lk(mxPair);
            cv.wait(lk, [&] { return pairTxn != 0; });
            txn = pairTxn;
            if (xatm_join(txn) != XATM_OK) fail += "join;";
        } else {
            txn = xatm_begin();
            if (txn <= 0) fail += "begin;";
            if (t == 0) {
                std::lock_guard<std::mutex> lk(mxPair);
                pairTxn = txn;
                cv.notify_all();
            }
        }
        SQLHDBC hdbc[2] = {};
        for (SQLHDBC& h : hdbc) {
            if (SQLAllocConnect(s.henv, &h) != SQL_SUCCESS) fail += "alloc;";
            char server[] = "FRGSALES";
            SQLSetConnectOption(h, 201, server);
            if (SQLConnect(h, Sql("XAEXT"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) fail += "connect " + Show(h) + ";";
        }
        meet(&cConnected);
        for (int i = 0; i < kRows; ++i) {
            SQLHSTMT h = nullptr;
            SQLAllocStmt(hdbc[i % 2], &h);
            const std::string sql = "insert into work values (" + std::to_string(t) + ", " + std::to_string(i) + ")";
            if (SQLPrepare(h, Sql(sql.c_str()), SQL_NTS) != SQL_SUCCESS) fail += "prepare " + Show(h) + ";";
            const int16_t slot = ORAStmtOf(Rec(h))->iCurId;
            if (!Take(txn, slot)) fail += "slot " + std::to_string(slot) + " shared;";
            if (SQLExecute(h) != SQL_SUCCESS) fail += "insert " + Show(h) + ";";
            Give(txn, slot);
            SQLFreeStmt(h, SQL_DROP);
        }
        // Read back through the other connection, in the same transaction.
        SQLHSTMT q = nullptr;
        SQLAllocStmt(hdbc[1], &q);
        const std::string sql = "select count(*) from work where t = " + std::to_string(t);
        int32_t count = -1;
        SQLINTEGER cb = 0;
        if (SQLExecDirect(q, Sql(sql.c_str()), SQL_NTS) != SQL_SUCCESS) fail += "query " + Show(q) + ";";
        const int16_t slot = ORAStmtOf(Rec(q))->iCurId;
        if (!Take(txn, slot)) fail += "slot " + std::to_string(slot) + " shared;";
        SQLBindCol(q, 1, SQL_C_LONG, &count, 4, &cb);
        if (SQLFetch(q) != SQL_SUCCESS || count != kRows) fail += "count " + std::to_string(count) + ";";
        Give(txn, slot);
        SQLFreeStmt(q, SQL_DROP);
        if (t == 1) {
            xatm_leave();
            std::lock_guard<std::mutex> lk(mxPair);
            pairDone = true;
            cv.notify_all();
        } else {
            if (t == 0) {
                std::unique_lock<std::mutex> lk(mxPair);
                cv.wait(lk, [&] { return pairDone; });
            }
            // Even threads commit (the pair with thread 0), odd ones roll back.
            if ((t % 2 == 0 ? xatm_commit() : xatm_rollback()) != XATM_OK) fail += "end;";
        }
        meet(&cEnded);
        for (SQLHDBC h : hdbc) {
            SQLDisconnect(h);
            SQLFreeConnect(h);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;

    std::vector<std::string> want;
    for (int t = 0; t < kThreads; ++t)
        if (t % 2 == 0 || t == 1) want.push_back(std::to_string(t) + "|" + std::to_string(kRows));
    EXPECT_EQ(Peek("SALES").Rows("select t, count(*) from work group by t order by t"), want);
}

INSTANTIATE_TEST_SUITE_P(Builds, XaThreads, ::testing::Values("oralink92_xf", "oralink92_xt", "oralink81_x"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
