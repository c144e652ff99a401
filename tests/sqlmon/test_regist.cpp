// Transactions and registered requests end to end through sqlmon_s and sqlmon_m, on the
// embedded database and, where a driver must answer otherwise, on the test driver.
#include <dlfcn.h>

#include <cstdio>

#include "request_util.h"

namespace {

using smon::Err;
using smon::Request;

// The compiler joins the two adjacent literals into one string, which is compared whole with the
// reported message in CursorBehaviourAndFailingTransact, so the break in mid-sentence adds no
// character.
constexpr char kMsgM2041[] =
    "ご利用のDBMSではカーソルを保持したCOMMIT、またはROLLBACKはサポートされていません。COMMIT、"
    "またはROLLBACKをせず処理を終了しました。";

// Runs each test on a table t with five uncommitted rows, n from 0 to 4 and s from row0 to row4.
// The expected sums and counts below rest on these rows: sum(n) starts at 0+1+2+3+4 = 10.
class Regist : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on the
        // connection without checking it.
        ASSERT_TRUE(c.scene.Ready());
        ASSERT_EQ(c.Connect("ORADB"), SMON_SUCCESS) << smon::Show(c.E());
        c.Run("create table t (n number(5), s varchar2(20))");
        // The inserts stay in the open transaction. Tests use this: a second look through
        // eng::Peek finds 0 rows until a commit and 5 after it.
        for (int i = 0; i < 5; ++i) c.Run("insert into t values (" + std::to_string(i) + ", 'row" + std::to_string(i) + "')");
    }
    // Ends the transaction through a request with empty text, where the statement type alone
    // selects the action. The tests show 15 committing, 16 rolling back, 19 committing with open
    // cursors kept and 20 rolling back with open cursors kept.
    int16_t Transact(int32_t type)
    {
        Request req(c.ctx, "", type);
        return c.api._SqxTransact(&req);
    }
    // Queries on the test's own connection, so it sees uncommitted changes that eng::Peek does
    // not.
    std::string Sum()
    {
        // A value the rows of these tests never sum to, so a query that stores nothing shows up as
        // "-1" in the caller's comparison.
        int32_t v = -1;
        Request q(c.ctx, "select sum(n) from t", 9);
        q.Out(SMON_HOST_LONG, 4, &v);
        EXPECT_EQ(c.api._SqxDirectExec(&q), SMON_SUCCESS) << smon::Show(c.E());
        return std::to_string(v);
    }

    smon::Connected c{GetParam()};
};

TEST_P(Regist, CommitReleasesEveryStatement)
{
    // The delete is prepared but not executed, so the commit still finds five rows. It is there to
    // show that a statement which never ran is released as well.
    const int32_t ids[] = {c.Prepare("select n from t"), c.Prepare("select s from t"), c.Prepare("delete from t")};
    EXPECT_EQ(eng::Peek().One("select count(*) from t"), "0");
    ASSERT_EQ(Transact(15), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_EQ(eng::Peek().One("select count(*) from t"), "5");
    for (int32_t id : ids) {
        // The record is still found by its id after the commit; what has gone is its statement
        // handle, and that is why executing it reports M2038.
        EXPECT_EQ(c.Stmt(id)->hstmt, nullptr);
        EXPECT_EQ(c.api._SqxExecute(c.Head(id)), SMON_ERROR);
        EXPECT_EQ(c.E().state, "M2038");
    }
    // Other statement types end nothing.
    c.Run("insert into t values (9, 'nine')");
    // The row with n = 9 is pending during these refusals. Peek must still count 5, so none of
    // them committed, and the rollback by type 16 then brings the sum from 19 back to 10.
    for (int32_t type : {17, 18, 0}) {
        EXPECT_EQ(Transact(type), SMON_ERROR);
        EXPECT_EQ(c.E().state, "MZ005");
    }
    EXPECT_EQ(eng::Peek().One("select count(*) from t"), "5");
    ASSERT_EQ(Transact(16), SMON_SUCCESS);
    EXPECT_EQ(Sum(), "10");
}

TEST_P(Regist, CommitKeepingCursors)
{
    // The ordering makes the fetched value a measure of the cursor's position: 0 before the
    // commit, 1 after it and 2 after the rollback. A cursor that had been reopened would give 0
    // again.
    const int32_t id = c.Prepare("select n from t order by n");
    ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS);
    int16_t n = -1;
    // Bound once for all three fetches, so the output binding has to survive the commit and the
    // rollback too.
    ASSERT_EQ(c.api._SqxOBind(c.Head(id), SMON_HOST_SHORT, 1, 1, 2, 0, &n), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_SUCCESS);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(Transact(19), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_EQ(eng::Peek().One("select count(*) from t"), "5");
    ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
    EXPECT_EQ(n, 1);
    // Gives the rollback something to undo. If the delete survived, the closing sum would be 6
    // instead of 10.
    c.Run("delete from t where n = 4");
    ASSERT_EQ(Transact(20), SMON_SUCCESS) << smon::Show(c.E());
    ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Sum(), "10");
}

TEST_P(Regist, RegisteredRequests)
{
    int16_t n = -1;
    char s[21] = {}, extra[8] = {};
    Request q(c.ctx, "select n, s from t order by n", 0, SMON_KIND_SQLDAT);
    q.Name("CUR1");
    ASSERT_EQ(c.api._SqxSqlRegist(&q), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_GT(q.r.iSqlId, 0);
    EXPECT_EQ(c.Stmt(q.r.iSqlId)->fSqlType, 0);  // registration marks no query
    EXPECT_EQ(c.api._SqxSqlRegist(&q), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2024");
    // Shares nothing but the name with the first request and has another text, so the refusal
    // comes from the name being taken.
    Request same(c.ctx, "select 1 from dual", 0, SMON_KIND_SQLDAT);
    same.Name("CUR1");
    EXPECT_EQ(c.api._SqxSqlRegist(&same), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2024");
    // Three variables on two columns.
    Request three(c.ctx, "", 0, SMON_KIND_SQLDAT);
    three.Name("CUR1");
    // With the name and the identifier of the first request, this one reaches the same registered
    // statement and differs only in its list of output variables.
    three.r.pSqlIdent = q.r.pSqlIdent;
    three.Out(SMON_HOST_SHORT, 2, &n).Out(SMON_HOST_TEXT, 20, s).Out(SMON_HOST_TEXT, 7, extra);
    EXPECT_EQ(c.api._SqxFetch(&three), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2036");
    // The variables are attached after registration, so the fetch has to take them from the
    // request it is given. The loop starts at n = 0, which also shows that the refused fetch above
    // consumed no row.
    q.Out(SMON_HOST_SHORT, 2, &n).Out(SMON_HOST_TEXT, 20, s);
    for (int r = 0; r < 5; ++r) {
        ASSERT_EQ(c.api._SqxFetch(&q), SMON_SUCCESS) << smon::Show(c.E());
        EXPECT_EQ(n, r);
        EXPECT_EQ(std::string(s), "row" + std::to_string(r));
    }
    EXPECT_EQ(c.api._SqxFetch(&q), SMON_NO_DATA);
    EXPECT_EQ(c.E().state, "02000");
    // Released, then registered again.
    ASSERT_EQ(c.api._SqxSqlFree(&q, SQL_DROP), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxSqlRegist(&q), SMON_SUCCESS) << smon::Show(c.E());
    // A commit releases it: the name is gone, and it registers again.
    ASSERT_EQ(Transact(15), SMON_SUCCESS);
    EXPECT_EQ(c.api._SqxFetch(&q), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2012");
    ASSERT_EQ(c.api._SqxSqlRegist(&q), SMON_SUCCESS) << smon::Show(c.E());
    ASSERT_EQ(c.api._SqxFetch(&q), SMON_SUCCESS);
    // The loop left n at 4, so 0 means the newly registered statement starts again at the first
    // row.
    EXPECT_EQ(n, 0);
    // A request without a registered statement is released with every status cleared.
    Request none(c.ctx, "", 0, SMON_KIND_SQLDAT);
    none.Name("NOSUCH");
    EXPECT_EQ(c.api._SqxSqlFree(&none, SQL_DROP), SMON_SUCCESS);
    EXPECT_EQ(c.E().state, "00000");
    // A name the record cannot hold with its zero byte.
    Request longName(c.ctx, "select 1 from dual", 0, SMON_KIND_SQLDAT);
    // 32 characters need 33 bytes with the terminator and are refused with M1017; 31 need 32 bytes
    // and are accepted below.
    longName.Name(std::string(32, 'N'));
    EXPECT_EQ(c.api._SqxSqlRegist(&longName), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M1017");
    longName.Name(std::string(31, 'N'));
    EXPECT_EQ(c.api._SqxSqlRegist(&longName), SMON_SUCCESS) << smon::Show(c.E());
}

TEST_P(Regist, RegisteredUpdateRunsAtOnceAndAgain)
{
    int16_t below = 3;
    Request u(c.ctx, "update t set n = n + 10 where n < ?", 0, SMON_KIND_SQLDAT);
    u.In(SMON_HOST_SHORT, 2, &below);
    ASSERT_EQ(c.api._SqxSqlRegist(&u), SMON_SUCCESS) << smon::Show(c.E());
    // Registration has already run the update: rows 0, 1 and 2 became 10, 11 and 12, and with 3
    // and 4 untouched the sum is 40.
    EXPECT_EQ(Sum(), "40");
    int32_t count = -1;
    SMONREQHEAD head = c.Head(u.r.iSqlId);
    // The statement was registered by a request of this kind, so the header that asks for its row
    // count carries the same kind.
    head.sKind = SMON_KIND_SQLDAT;
    ASSERT_EQ(c.api._SqxRowCount(head, &count), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_EQ(count, 3);
    below = 4;  // the input is converted again at each execution
    ASSERT_EQ(c.api._SqxSqlExec(&u), SMON_SUCCESS) << smon::Show(c.E());
    // With the limit now 4, the row 3 alone still qualifies and becomes 13: 10+11+12+13+4 = 50. A
    // value kept from the first execution would match nothing and leave 40.
    EXPECT_EQ(Sum(), "50");
}

TEST_P(Regist, FetchTakesANarrowedColumnBack)
{
    char small[4] = {}, big[51] = {};
    Request q(c.ctx, "select s from t order by n", 0, SMON_KIND_SQLDAT);
    ASSERT_EQ(c.api._SqxSqlRegist(&q), SMON_SUCCESS) << smon::Show(c.E());
    q.Out(SMON_HOST_FIXED_TEXT, 3, small);
    ASSERT_EQ(c.api._SqxFetch(&q), SMON_SUCCESS);
    // Compared by length because a fixed text of three bytes fills its variable without a
    // terminator; "row0" is cut to "row".
    EXPECT_EQ(std::string(small, 3), "row");
    // A variable wider than the column's buffer: the column is no longer narrowed.
    q.out.clear();
    // At 50 bytes this is wider than the varchar2(20) column. Had the column stayed cut to three
    // bytes from the first fetch, the second row would arrive as "row".
    q.Out(SMON_HOST_TEXT, 50, big);
    ASSERT_EQ(c.api._SqxFetch(&q), SMON_SUCCESS);
    EXPECT_STREQ(big, "row1");
}

TEST_P(Regist, ConditionAppended)
{
    Request u(c.ctx, "update t set s = 'y'");
    const int32_t cb = u.r.cbSqlText;
    // Without a condition the text runs as it stands and updates all five rows; the caller's
    // length must be unchanged afterwards.
    ASSERT_EQ(c.api._SqxDynamicExec(&u, 0, nullptr), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_EQ(u.r.cbSqlText, cb);
    int32_t count = -1;
    // The row count of a request executed directly is read under statement id 0.
    ASSERT_EQ(c.api._SqxRowCount(c.Head(0), &count), SMON_SUCCESS);
    EXPECT_EQ(count, 5);
    // A condition with a value through a marker, bound from the request's input list.
    int16_t key = 2;
    char cond[] = "n >= ?";
    Request d(c.ctx, "delete from t");
    d.In(SMON_HOST_SHORT, 2, &key);
    d.r.cbSqlText = 0;  // measured
    // The condition is passed without a WHERE and with its length, 6 bytes. It removes rows 2, 3
    // and 4, which leaves 0+1 = 1.
    ASSERT_EQ(c.api._SqxDynamicExec(&d, 6, cond), SMON_SUCCESS) << smon::Show(c.E());
    // The request must still point at the caller's own text, and the measured length is that of
    // "delete from t", 13, without the condition.
    EXPECT_EQ(d.r.vcSqlText, d.text.data());
    EXPECT_EQ(d.r.cbSqlText, 13);
    ASSERT_EQ(c.api._SqxRowCount(c.Head(0), &count), SMON_SUCCESS);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Sum(), "1");
    // Kind 2: registered with its condition, fetched.
    int16_t n = -1;
    char q1[] = "n = ?";
    // The same variable serves again, since the delete that was bound to it has already run. One
    // row matches, so the second fetch finds no data.
    key = 1;
    Request q(c.ctx, "select n from t", 0, SMON_KIND_SQLDAT);
    q.In(SMON_HOST_SHORT, 2, &key).Out(SMON_HOST_SHORT, 2, &n);
    ASSERT_EQ(c.api._SqxDynamicExec(&q, 5, q1), SMON_SUCCESS) << smon::Show(c.E());
    ASSERT_EQ(c.api._SqxFetch(&q), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_EQ(n, 1);
    EXPECT_EQ(c.api._SqxFetch(&q), SMON_NO_DATA);
    // Lengths that would size copies wrongly.
    Request bad(c.ctx, "select n from t");
    bad.r.cbSqlText = -4;
    EXPECT_EQ(c.api._SqxDynamicExec(&bad, 0, nullptr), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M1017");
}

INSTANTIATE_TEST_SUITE_P(Builds, Regist, ::testing::Values("sqlmon_s", "sqlmon_m"));

// The test driver: the exact attribute calls, refusals and cursor behaviours.
class RegistDrv : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c.scene.Ready());
        ASSERT_EQ(c.Connect("MONDB"), SMON_SUCCESS) << smon::Show(c.E());
        TakeLines(log, "");
    }
    // Lines returned by one call are gone for the next, so a test that asks again sees what the
    // driver was called with since then.
    std::vector<std::string> Log(const std::string& prefix) { return TakeLines(log, prefix); }
    int16_t Transact(int32_t type)
    {
        Request req(c.ctx, "", type);
        return c.api._SqxTransact(&req);
    }

    // Members are initialised in the order of declaration: the log path needs the scene inside c,
    // and logEnv needs the path. Keep this order when adding members.
    smon::Connected c{GetParam()};
    std::string log = c.scene.dir() + "/testdrv.log";
    ScopedEnv logEnv{"TESTDRV_LOG", log.c_str()};
    // Tests that need another cursor behaviour or a refusal lay a local ScopedEnv for the same
    // variable over these two.
    ScopedEnv cursor{"TESTDRV_CURSOR", nullptr};
    ScopedEnv failEnv{"TESTDRV_FAIL", nullptr};
};

TEST_P(RegistDrv, ArrayAttributes)
{
    int32_t rows = 0;
    const int32_t q = c.Prepare("  select x from t");
    const int32_t i = c.Prepare("insert into t values (?)");
    // The driver is handed the address of a field in the statement's own record, not that of the
    // caller's counter, so the expected log line can be built before the call.
    const std::string rowsAddr = std::to_string(reinterpret_cast<uintptr_t>(&c.Stmt(q)->err.dwInfo[2]));
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, q, 10, &rows), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_EQ(Log("SetStmtAttr"), (std::vector<std::string>{"SetStmtAttr attr=27 value=10 cb=-6",
                                                            "SetStmtAttr attr=26 value=" + rowsAddr + " cb=-4"}));
    // The insert gets its array size through attribute 22 where the query used 27. With no counter
    // given, the size is the sole call.
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, i, 10, nullptr), SMON_SUCCESS);
    EXPECT_EQ(Log("SetStmtAttr"), (std::vector<std::string>{"SetStmtAttr attr=22 value=10 cb=-6"}));
    // What the library holds already is not set again.
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, i, 10, &rows), SMON_SUCCESS);
    // The size 10 is already set, so the one call left is for the counter, which is new.
    EXPECT_EQ(Log("SetStmtAttr").size(), 1u);
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, i, 10, &rows), SMON_SUCCESS);
    EXPECT_TRUE(Log("SetStmtAttr").empty());
    // A driver that refuses arrays: its row, and the statement stays on single rows.
    ScopedEnv fail("TESTDRV_FAIL", "SetStmtAttr");
    // The size must differ from the 10 already held; otherwise no call would reach the driver to
    // be refused. Afterwards the earlier size and counter are given up as well.
    EXPECT_EQ(c.api._SqxParamOptions(c.ctx, q, 20, &rows), SMON_ERROR);
    const Err e = c.E(q);
    EXPECT_EQ(e.state, "HY000");
    EXPECT_EQ(e.msg, "testdrv: SetStmtAttr refused");
    EXPECT_EQ(c.Stmt(q)->cArraySize, 0);
    EXPECT_EQ(c.Stmt(q)->pRowsProcessed, nullptr);
}

// The column count is asked only of a statement that may have columns, once.
TEST_P(RegistDrv, NoColumnCountForNonQueries)
{
    // Leading blanks and mixed case must not hide the first word. A statement recognised as an
    // insert is not asked for columns, while "lock" is not recognised and is asked on its first
    // execution: one call in six executions.
    const int32_t ins = c.Prepare("  Insert into t values (1)");
    const int32_t other = c.Prepare("lock table t in exclusive mode");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_SUCCESS) << smon::Show(c.E(ins));
        ASSERT_EQ(c.api._SqxExecute(c.Head(other)), SMON_SUCCESS) << smon::Show(c.E(other));
    }
    EXPECT_EQ(Log("NumResultCols").size(), 1u);  // the second statement's first execution
    // Registered: asked at registration only.
    Request reg(c.ctx, "update t set x = 1", 0, smon::kKind);
    ASSERT_EQ(c.api._SqxSqlRegist(&reg), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_EQ(Log("NumResultCols").size(), 1u);
    ASSERT_EQ(c.api._SqxSqlExec(&reg), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_TRUE(Log("NumResultCols").empty());
}

TEST_P(RegistDrv, CursorBehaviourAndFailingTransact)
{
    c.Prepare("select x from t");
    c.Prepare("insert into t values (1)");
    ScopedEnv closes("TESTDRV_CURSOR", "1");
    for (int32_t type : {19, 20}) {
        EXPECT_EQ(Transact(type), SMON_ERROR);
        const Err e = c.E();
        EXPECT_EQ(e.state, "M2041");
        EXPECT_EQ(e.msg, kMsgM2041);
    }
    // Type 19 asks the driver for information 23 and type 20 for 24, so commit and rollback are
    // judged by separate answers.
    EXPECT_EQ(Log("GetInfo"), (std::vector<std::string>{"GetInfo type=23", "GetInfo type=24"}));
    EXPECT_TRUE(Log("Transact").empty());  // nothing committed or rolled back
    // A connection's answers are asked once.
    EXPECT_EQ(Transact(19), SMON_ERROR);
    EXPECT_TRUE(Log("GetInfo").empty());
    // A connection to a DBMS that keeps cursors.
    ScopedEnv preserves("TESTDRV_CURSOR", "2");
    smon::Req free("MONDB", SMON_KIND_SQLDAT, c.ctx);
    // The answers are held per connection, so the new setting takes effect only after this
    // connection is ended and another is made.
    ASSERT_EQ(c.api._SqxConnectFree(&free), SMON_SUCCESS);
    ASSERT_EQ(c.Connect("MONDB"), SMON_SUCCESS) << smon::Show(c.E());
    // The statements went with the old connection. These two are the ones counted after the
    // failing commit below.
    c.Prepare("select x from t");
    c.Prepare("insert into t values (1)");
    // Clears the calls made while connecting and preparing, so the comparisons that follow see
    // those of the commits.
    Log("");
    EXPECT_EQ(Transact(19), SMON_SUCCESS);
    EXPECT_EQ(Log("GetInfo"), (std::vector<std::string>{"GetInfo type=23"}));
    EXPECT_EQ(Transact(19), SMON_SUCCESS);
    EXPECT_EQ(Log(""), (std::vector<std::string>{"Transact 2"}));  // no GetInfo
    // A failing commit leaves every statement.
    ScopedEnv fail("TESTDRV_FAIL", "Transact");
    EXPECT_EQ(Transact(15), SMON_ERROR);
    EXPECT_EQ(c.E().state, "HY000");
    int cHandles = 0;
    // Adds one for each statement that still has its handle. A successful commit of type 15 would
    // have cleared them all, as CommitReleasesEveryStatement shows.
    for (SMONSTMT* s = c.Conn()->pStmtList; s != nullptr; s = s->pNextStmt) cHandles += s->hstmt != nullptr;
    EXPECT_EQ(cHandles, 2);
    EXPECT_TRUE(Log("FreeStmt").empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, RegistDrv, ::testing::Values("sqlmon_s", "sqlmon_m"));

// sqlmon_a: the environment gone under a live connection.
TEST(RegistA, TransactWithoutEnvironment)
{
    // The build's library, the same instance the build loads: the environment is the
    // test's own, handed in before _SqxCreateRM and freed by _SqxDropRM.
    const smon::Api& api = smon::Build("sqlmon_a");
    void* lib = dlopen(tsup::LibPath("dbgate_m").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // The function must come from the very library the monitor calls, because an environment
    // handle means nothing to another one.
    auto alloc = reinterpret_cast<decltype(&SQLAllocEnv)>(dlsym(lib, "SQLAllocEnv"));
    SQLHENV none = nullptr, own = nullptr;
    ASSERT_EQ(alloc(&own), SQL_SUCCESS);
    api._SqxSetHENV(&own);
    {
        // Lives in an inner block so that the connection is destroyed before dlclose below.
        smon::Connected c("sqlmon_a");
        ASSERT_TRUE(c.scene.Ready());
        ASSERT_EQ(c.Connect("ORADB"), SMON_SUCCESS) << smon::Show(c.E());
        api._SqxSetHENV(&none);
        Request req(c.ctx, "", 15);
        EXPECT_EQ(api._SqxTransact(&req), SMON_ERROR);
        EXPECT_EQ(c.E().state, "M1008");
        // The same request succeeds once the environment is back, so the refused commit left the
        // connection usable.
        api._SqxSetHENV(&own);
        EXPECT_EQ(api._SqxTransact(&req), SMON_SUCCESS) << smon::Show(c.E());
    }
    dlclose(lib);
}

}  // namespace
