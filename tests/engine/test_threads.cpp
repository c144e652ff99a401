// Eight threads, each on its own connection of one environment, insert and read back
// their own rows at the same time. Also run under ThreadSanitizer.
#include <atomic>

#include "thread_util.h"

using namespace eng;

namespace {

// Runs the engine from several threads at once at three levels: a connection per thread, one
// connection shared by the threads, and one environment in which connections come and go. In the
// first, Work inserts and reads back on its own connection and leaves its results in its own
// Outcome, which the test compares once the threads are through. Latches line the threads up so
// that their first calls compete. Failures inside threads are mostly kept as text and checked
// afterwards by the main thread.
constexpr int kThreads = 8;
constexpr int kRows = 40;

// The numbers start at -1, which no count, sum or column number here can be, so a step that never
// ran cannot pass for a result.
struct Outcome {
    std::string failure;  // empty: every step worked
    int32_t count = -1;
    int32_t sum = -1;
    int16_t cCol = -1;
};

// Thread ranges do not overlap, as kRows is far below 1000: thread 1 writes 1000 to 1039, thread 2
// starts at 2000.
int32_t Value(int th, int i) { return th * 1000 + i; }

void Work(SQLHDBC hdbc, int th, std::latch* start, Outcome* out)
{
    auto fail = [&](const char* what, void* handle) { out->failure = std::string(what) + ": " + Show(handle); };
    // Holds each thread until all have arrived, so that the connects start together.
    start->arrive_and_wait();
    if (SQLConnect(hdbc, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) return fail("connect", hdbc);
    int16_t on = 1;
    // Where the option call does not succeed, the flag is set directly in the connection's record;
    // Work itself never calls SQLTransact.
    if (SQLSetConnectOption(hdbc, 102, &on) != SQL_SUCCESS) Info(hdbc)->fOpt |= ORA_OPT_AUTOCOMMIT;

    SQLHSTMT h = nullptr;
    if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) return fail("alloc", hdbc);
    if (SQLPrepare(h, Sql("insert into tt values (?, ?)"), SQL_NTS) != SQL_SUCCESS) return fail("prepare", h);
    int32_t vTh = th, v = 0;
    SQLINTEGER cb0 = 0, cb1 = 0;
    SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 2, 0, &vTh, &cb0);
    SQLBindParam(h, 2, SQL_C_LONG, SQL_INTEGER, 8, 0, &v, &cb1);
    for (int i = 0; i < kRows; ++i) {
        // v is bound by address, so it must be set before each execute; vTh keeps the same value
        // throughout.
        v = Value(th, i);
        if (SQLExecute(h) != SQL_SUCCESS) return fail("insert", h);
    }

    // Read back through the engine: a block's outputs, and a query opened and described.
    SQLHSTMT hRead = nullptr;
    SQLAllocStmt(hdbc, &hRead);
    SQLINTEGER cbCount = 0, cbSum = 0, cbTh = 0;
    // The markers are numbered as they stand in the block: two outputs that land straight in the
    // Outcome, then the thread number as input.
    SQLBindParam(hRead, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &out->count, &cbCount);
    SQLBindParam(hRead, 2, SQL_C_LONG, SQL_INTEGER, 10, 0, &out->sum, &cbSum);
    SQLBindParam(hRead, 3, SQL_C_LONG, SQL_INTEGER, 2, 0, &vTh, &cbTh);
    if (SQLExecDirect(hRead, Sql("begin select count(*), sum(v) into ?, ? from tt where th = ?; end;"), SQL_NTS) !=
        SQL_SUCCESS)
        return fail("read back", hRead);
    // Reuses the insert's handle for a query without markers. How many rows threads 0 and 1 have
    // written by now depends on timing, so only the column count is checked.
    if (SQLExecDirect(h, Sql("select th, v from tt where th = 0 or th = 1"), SQL_NTS) != SQL_SUCCESS)
        return fail("query", h);
    SQLNumResultCols(h, &out->cCol);
    if (SQLDisconnect(hdbc) != SQL_SUCCESS) return fail("disconnect", hdbc);
}

TEST(EngineThreads, EightConnectionsInsertAndReadBackAtOnce)
{
    for (const char* build : {"oralink92_m", "oralink81_m"}) {
        SCOPED_TRACE(build);
        Scene scene{build};
        ASSERT_TRUE(scene.Ready());
        Session s;
        std::vector<Outcome> outcomes(kThreads);
        RunOnConnections(s, "create table tt (th number(2), v number(8))", &outcomes, Work);
        // A fatal failure inside the helper returns from the helper alone, so the test has to ask
        // for it here.
        ASSERT_FALSE(HasFatalFailure());
        for (int th = 0; th < kThreads; ++th) {
            const Outcome& o = outcomes[th];
            EXPECT_EQ(o.failure, "") << "thread " << th;
            int32_t sum = 0;
            // The expected sum for thread 1 is 40 * 1000 + 780 = 40780, where 780 is 0 + 1 + ... +
            // 39.
            for (int i = 0; i < kRows; ++i) sum += Value(th, i);
            EXPECT_EQ(o.count, kRows) << "thread " << th;
            EXPECT_EQ(o.sum, sum) << "thread " << th;
            EXPECT_EQ(o.cCol, 2) << "thread " << th;
        }
        // One row per thread, "0|40" to "7|40", shows that no insert was lost or stored under
        // another thread's number.
        std::vector<std::string> want;
        for (int th = 0; th < kThreads; ++th) want.push_back(std::to_string(th) + "|" + std::to_string(kRows));
        EXPECT_EQ(Peek().Rows("select th, count(*) from tt group by th order by th"), want);
    }
}

}  // namespace

namespace {

// Many threads on one connection: the frame empties the connection's pending row under
// the connection's lock, where the driver writes it.
TEST(EngineThreads, EightThreadsAllocateStatementsOnOneConnection)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    Session s;
    SQLHDBC hdbc = nullptr;
    ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
    // Each thread writes only its own element and the vector is not resized, so no lock is needed.
    std::vector<std::string> failures(kThreads);
    std::latch start(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int th = 0; th < kThreads; ++th)
            threads.emplace_back([&, th] {
                start.arrive_and_wait();
                // Each thread drops its statement before allocating the next, so at most eight
                // exist at once and the cursor slots do not run out.
                for (int i = 0; i < 20 && failures[th].empty(); ++i) {
                    SQLHSTMT h = nullptr;
                    if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) {
                        failures[th] = "alloc";
                        break;
                    }
                    if (SQLPrepare(h, Sql("select 1 from dual"), SQL_NTS) != SQL_SUCCESS) failures[th] = "prepare";
                    // Runs after a failed prepare too, so the handle is given back either way.
                    if (SQLFreeStmt(h, SQL_DROP) != SQL_SUCCESS) failures[th] = "drop";
                }
            });
    }
    for (int th = 0; th < kThreads; ++th) EXPECT_EQ(failures[th], "") << "thread " << th;
    EXPECT_EQ(s.Disconnect(hdbc), SQL_SUCCESS) << Show(hdbc);
}

// The environment's row is read by SQLError while other threads allocate and free
// connections in it: both sides under the global lock.
TEST(EngineThreads, EnvironmentDiagnosticsWhileConnectionsComeAndGo)
{
    Session s;
    // Declared before the reader, and so destroyed after it: the reader is joined while the flag
    // and the environment still exist.
    std::atomic<bool> stop{false};
    std::jthread reader([&] {
        SQLCHAR state[6];
        SQLINTEGER native = 0;
        SQLCHAR msg[64];
        SQLSMALLINT cb = 0;
        while (!stop.load()) {
            const SQLRETURN rc = SQLError(s.henv, nullptr, nullptr, state, &native, msg, sizeof msg, &cb);
            // Either answer is right, depending on whether a row is pending at that moment;
            // anything else ends the reader.
            ASSERT_TRUE(rc == SQL_NO_DATA_FOUND || rc == SQL_SUCCESS) << rc;
        }
    });
    std::vector<std::jthread> writers;
    for (int th = 0; th < 4; ++th)
        writers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                SQLHDBC h = nullptr;
                ASSERT_EQ(SQLAllocConnect(s.henv, &h), SQL_SUCCESS);
                ASSERT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
            }
        });
    // Destroying the jthreads joins the writers, so the reader keeps running until the last
    // connection is freed. The flag must be set after that, or the reader's own join would never
    // return.
    writers.clear();
    stop = true;
}

}  // namespace
