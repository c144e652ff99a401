// Eight threads, each on its own connection of one environment, fetch at the same time:
// their own rows in arrays, committed with SQLTransact; and each moves the keys of the rows
// it fetches on its own connection. Also run under ThreadSanitizer.
#include "thread_util.h"

using namespace eng;

namespace {

// Each worker inserts its own rows or keys, reads them back with a second query on the same
// connection, and records the outcome in a Fetched of its own. gtest checks run only in the test
// bodies, after the workers are done, so a worker reports trouble as text instead of asserting.
// Values are built from the thread number and kRows, and the tests rebuild the same lists to
// compare.
constexpr int kThreads = 8;
constexpr int kRows = 30;

// One per thread, written by that thread alone, so it needs no lock. rcEnd holds the return code
// of the fetch that ended the loop.
struct Fetched {
    std::string failure;  // empty: every step worked
    std::vector<int32_t> values;
    SQLRETURN rcEnd = 0;
};

// The latch comes before the first step that can fail, so a thread that gives up early has already
// been counted and can't leave the others waiting.
void Work(SQLHDBC hdbc, int th, std::latch* start, Fetched* out)
{
    auto fail = [&](const char* what, void* handle) { out->failure = std::string(what) + ": " + Show(handle); };
    start->arrive_and_wait();
    if (SQLConnect(hdbc, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) return fail("connect", hdbc);
    SQLHSTMT h = nullptr;
    if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) return fail("alloc", hdbc);
    if (SQLPrepare(h, Sql("insert into ft values (?, ?)"), SQL_NTS) != SQL_SUCCESS) return fail("prepare", h);
    // Both variables are bound by address and read at each SQLExecute, so they must stay in scope
    // and be set before the call.
    int32_t vTh = th, v = 0;
    SQLINTEGER cb0 = 0, cb1 = 0;
    SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 2, 0, &vTh, &cb0);
    SQLBindParam(h, 2, SQL_C_LONG, SQL_INTEGER, 8, 0, &v, &cb1);
    for (int i = 0; i < kRows; ++i) {
        // The ranges of two threads never overlap: thread 3 writes 3000 to 3029, so a row from
        // another connection would show up in the comparison.
        v = th * 1000 + i;
        if (SQLExecute(h) != SQL_SUCCESS) return fail("insert", h);
    }
    if (SQLTransact(nullptr, hdbc, SQL_COMMIT) != SQL_SUCCESS) return fail("commit", hdbc);
    // Drops both insert bindings before the handle is prepared again: the query has one parameter,
    // and v is about to become the fetch target.
    if (SQLFreeStmt(h, SQL_RESET_PARAMS) != SQL_SUCCESS) return fail("reset", h);
    if (SQLPrepare(h, Sql("select v from ft where th = ? order by v"), SQL_NTS) != SQL_SUCCESS) return fail("prepare", h);
    SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 2, 0, &vTh, &cb0);
    if (SQLExecute(h) != SQL_SUCCESS) return fail("query", h);
    SQLINTEGER cbV = 0;
    SQLBindCol(h, 1, SQL_C_LONG, &v, 4, &cbV);
    SQLRETURN rc;
    while ((rc = SQLFetch(h)) == SQL_SUCCESS) out->values.push_back(v);
    // Stored before the check, so the test sees the code even when the loop ended in an error.
    out->rcEnd = rc;
    if (rc != SQL_NO_DATA_FOUND) return fail("fetch", h);
    if (SQLDisconnect(hdbc) != SQL_SUCCESS) return fail("disconnect", hdbc);
}

TEST(EngineThreads, EightConnectionsFetchAtOnce)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    // 30 rows in arrays of 7 make four full arrays and a last one of 2, so the end comes inside an
    // array.
    scene.DriverIni("SelectSize=7\n");
    Session s;
    std::vector<Fetched> outcomes(kThreads);
    RunOnConnections(s, "create table ft (th number(2), v number(8))", &outcomes, Work);
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // here itself.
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

// Each thread fetches its rows in key order and moves each fetched key up by 1000 on the
// same connection, every change committed at once: each sees its rows once, as they were
// when its cursor opened, while the others write.
void MoveKeys(SQLHDBC hdbc, int th, std::latch* start, Fetched* out)
{
    auto fail = [&](const char* what, void* handle) { out->failure = std::string(what) + ": " + Show(handle); };
    start->arrive_and_wait();
    if (SQLConnect(hdbc, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) return fail("connect", hdbc);
    AutoCommit(hdbc, true);
    SQLHSTMT q = nullptr, w = nullptr;
    if (SQLAllocStmt(hdbc, &q) != SQL_SUCCESS || SQLAllocStmt(hdbc, &w) != SQL_SUCCESS) return fail("alloc", hdbc);
    for (int i = 1; i <= kRows; ++i) {
        // The key is (th, id), so every thread can use ids 1 to 30 without a clash.
        std::string ins = "insert into mt values (" + std::to_string(th) + ", " + std::to_string(i) + ")";
        if (SQLExecDirect(w, Sql(ins.c_str()), SQL_NTS) != SQL_SUCCESS) return fail("insert", w);
    }
    int32_t vTh = th, id = 0, key = 0;
    SQLINTEGER cbTh = 0, cbId = 0, cbKey = 0;
    if (SQLPrepare(q, Sql("select id from mt where th = ? order by id"), SQL_NTS) != SQL_SUCCESS) return fail("prepare", q);
    SQLBindParam(q, 1, SQL_C_LONG, SQL_INTEGER, 2, 0, &vTh, &cbTh);
    if (SQLPrepare(w, Sql("update mt set id = id + 1000 where th = ? and id = ?"), SQL_NTS) != SQL_SUCCESS)
        return fail("prepare", w);
    SQLBindParam(w, 1, SQL_C_LONG, SQL_INTEGER, 2, 0, &vTh, &cbTh);
    SQLBindParam(w, 2, SQL_C_LONG, SQL_INTEGER, 8, 0, &key, &cbKey);
    if (SQLExecute(q) != SQL_SUCCESS) return fail("query", q);
    SQLBindCol(q, 1, SQL_C_LONG, &id, 4, &cbId);
    SQLRETURN rc;
    // A cursor that saw the moved keys would meet 1 again as 1001, then as 2001, and so on. The
    // cap of 120 values ends such a run; rc is then still SQL_SUCCESS, which the check below
    // reports as a failed fetch.
    while ((rc = SQLFetch(q)) == SQL_SUCCESS && out->values.size() < 4 * kRows) {
        out->values.push_back(id);
        // The update reads key when it executes, so the copy has to come first.
        key = id;
        if (SQLExecute(w) != SQL_SUCCESS) return fail("update", w);
    }
    out->rcEnd = rc;
    if (rc != SQL_NO_DATA_FOUND) return fail("fetch", q);
    if (SQLDisconnect(hdbc) != SQL_SUCCESS) return fail("disconnect", hdbc);
}

TEST(EngineThreads, EachMovesTheRowsItFetches)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    // With arrays of 6, the first six keys are moved and committed before the second array is
    // fetched.
    scene.DriverIni("SelectSize=6\n");
    Session s;
    std::vector<Fetched> outcomes(4);
    RunOnConnections(s, "create table mt (th number(2), id number(8), primary key (th, id))", &outcomes, MoveKeys);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<int32_t> want;
    for (int i = 1; i <= kRows; ++i) want.push_back(i);
    for (size_t th = 0; th < outcomes.size(); ++th) {
        EXPECT_EQ(outcomes[th].failure, "") << "thread " << th;
        EXPECT_EQ(outcomes[th].values, want) << "thread " << th;
    }
    Peek peek;
    // Four threads with 30 rows give 120. An update that matched no row would leave this count
    // short.
    EXPECT_EQ(peek.One("select count(*) from mt where id > 1000"), std::to_string(kRows * outcomes.size()));
}

}  // namespace
