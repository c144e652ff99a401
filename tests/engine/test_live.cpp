// Statement handles after their connection is released: the driver freed the records,
// so every call on them answers -2 and reads nothing, and the connection connects and
// serves again. Each case runs over both engines.
#include <functional>
#include <string>
#include <vector>

#include "engine_util.h"

using namespace eng;

namespace {

// Output areas shared by the calls in the table below, whose contents are never checked: only the
// return codes matter. The test makes three statements in different states, disconnects, runs
// every table entry on each of them, then connects the same handle again and fetches a row.
SQLCHAR kBuf[64];
SQLSMALLINT s16;
SQLINTEGER i32;

// Supplies the output arguments, so a table entry passes only handles. state holds five characters
// and the terminator.
SQLRETURN Error(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt)
{
    SQLCHAR state[6];
    SQLCHAR msg[64];
    return SQLError(henv, hdbc, hstmt, state, &i32, msg, sizeof msg, &s16);
}

// Gives calls with different arguments one signature; name identifies the entry when a check
// fails.
struct StaleCall {
    const char* name;
    std::function<SQLRETURN(SQLHSTMT)> call;
};

// The other arguments are well formed, so the handle is what each call has to refuse.
const StaleCall kCalls[] = {
    {"SQLFetch", [](SQLHSTMT h) { return SQLFetch(h); }},
    {"SQLExecute", [](SQLHSTMT h) { return SQLExecute(h); }},
    {"SQLExecDirect", [](SQLHSTMT h) { return SQLExecDirect(h, Sql("select 1 from dual"), SQL_NTS); }},
    {"SQLPrepare", [](SQLHSTMT h) { return SQLPrepare(h, Sql("select 1 from dual"), SQL_NTS); }},
    {"SQLNumResultCols", [](SQLHSTMT h) { return SQLNumResultCols(h, &s16); }},
    {"SQLBindCol", [](SQLHSTMT h) { return SQLBindCol(h, 1, SQL_C_CHAR, kBuf, 64, &i32); }},
    {"SQLError", [](SQLHSTMT h) { return Error(nullptr, nullptr, h); }},
    {"SQLFreeStmtClose", [](SQLHSTMT h) { return SQLFreeStmt(h, SQL_CLOSE); }},
    {"SQLFreeStmtDrop", [](SQLHSTMT h) { return SQLFreeStmt(h, SQL_DROP); }},
};

// scene is declared before s, so it is built first and destroyed after the session.
class EngineLive : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(scene.Ready()); }
    Scene scene{GetParam()};
    Session s;
};

TEST_P(EngineLive, StatementsAfterDisconnect)
{
    SQLHDBC hdbc = nullptr;
    ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
    // One statement fetching, one prepared, one only allocated.
    SQLHSTMT fetching = s.Stmt(hdbc), prepared = s.Stmt(hdbc), fresh = s.Stmt(hdbc);
    // Leaves a query open and undrained when the connection goes away.
    Exec(fetching, "select 'x' from dual");
    ASSERT_EQ(SQLBindCol(fetching, 1, SQL_C_CHAR, kBuf, sizeof kBuf, &i32), SQL_SUCCESS);
    ASSERT_EQ(SQLPrepare(prepared, Sql("select 2 from dual"), SQL_NTS), SQL_SUCCESS) << Show(prepared);
    ASSERT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS) << Show(hdbc);

    // Nine calls on three handles. EXPECT rather than ASSERT lets all 27 run after a mismatch.
    for (SQLHSTMT h : {fetching, prepared, fresh})
        for (const StaleCall& c : kCalls) EXPECT_EQ(c.call(h), SQL_INVALID_HANDLE) << c.name;

    // Disconnecting ended the connection but not hdbc, which is used again without a new
    // allocation.
    ASSERT_EQ(SQLConnect(hdbc, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << Show(hdbc);
    SQLHSTMT h = s.Stmt(hdbc);
    int32_t v = 0;
    SQLINTEGER cb = 0;
    Exec(h, "select 42 from dual");
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &v, 4, &cb), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(SQLFetch(h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
    // The same drop that answered -2 on the stale handles has to succeed on a live one.
    EXPECT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
}

ENGINE_OVER_BUILDS(EngineLive);

}  // namespace
