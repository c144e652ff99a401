// Eight threads, each on its own connection of one environment, fetch at the same time:
// their own rows in arrays, committed with SQLTransact. Also run under ThreadSanitizer.
#include "thread_util.h"

using namespace eng;

namespace {

constexpr int kThreads = 8;
constexpr int kRows = 30;

struct Fetched {
    std::string failure;  // empty: every step worked
    std::vector<int32_t> values;
    SQLRETURN rcEnd = 0;
};

void Work(SQLHDBC hdbc, int th, std::latch* start, Fetched* out)
{
    auto fail = [&](const char* what, void* handle) { out->failure = std::string(what) + ": " + Show(handle); };
    start->arrive_and_wait();
    if (SQLConnect(hdbc, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) return fail("connect", hdbc);
    SQLHSTMT h = nullptr;
    if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) return fail("alloc", hdbc);
    if (SQLPrepare(h, Sql("insert into ft values (?, ?)"), SQL_NTS) != SQL_SUCCESS) return fail("prepare", h);
    int32_t vTh = th, v = 0;
    SQLINTEGER cb0 = 0, cb1 = 0;
    SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 2, 0, &vTh, &cb0);
    SQLBindParam(h, 2, SQL_C_LONG, SQL_INTEGER, 8, 0, &v, &cb1);
    for (int i = 0; i < kRows; ++i) {
        v = th * 1000 + i;
        if (SQLExecute(h) != SQL_SUCCESS) return fail("insert", h);
    }
    if (SQLTransact(nullptr, hdbc, SQL_COMMIT) != SQL_SUCCESS) return fail("commit", hdbc);
    if (SQLFreeStmt(h, SQL_RESET_PARAMS) != SQL_SUCCESS) return fail("reset", h);
    if (SQLPrepare(h, Sql("select v from ft where th = ? order by v"), SQL_NTS) != SQL_SUCCESS) return fail("prepare", h);
    SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 2, 0, &vTh, &cb0);
    if (SQLExecute(h) != SQL_SUCCESS) return fail("query", h);
    SQLINTEGER cbV = 0;
    SQLBindCol(h, 1, SQL_C_LONG, &v, 4, &cbV);
    SQLRETURN rc;
    while ((rc = SQLFetch(h)) == SQL_SUCCESS) out->values.push_back(v);
    out->rcEnd = rc;
    if (rc != SQL_NO_DATA_FOUND) return fail("fetch", h);
    if (SQLDisconnect(hdbc) != SQL_SUCCESS) return fail("disconnect", hdbc);
}

TEST(EngineThreads, EightConnectionsFetchAtOnce)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.DriverIni("SelectSize=7\n");
    Session s;
    std::vector<Fetched> outcomes(kThreads);
    RunOnConnections(s, "create table ft (th number(2), v number(8))", &outcomes, Work);
    ASSERT_FALSE(HasFatalFailure());
    for (int th = 0; th < kThreads; ++th) {
        const Fetched& o = outcomes[th];
        EXPECT_EQ(o.failure, "") << "thread " << th;
        std::vector<int32_t> want;
        for (int i = 0; i < kRows; ++i) want.push_back(th * 1000 + i);
        EXPECT_EQ(o.values, want) << "thread " << th;
        EXPECT_EQ(o.rcEnd, SQL_NO_DATA_FOUND) << "thread " << th;
    }
}

}  // namespace
