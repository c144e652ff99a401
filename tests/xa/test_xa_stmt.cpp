// XA statements end to end through the multi-thread database library, for a build of
// each provider (the application server's and TUXEDO's), the test playing the
// application server: what stays is what the manager commits, slots per transaction,
// fetches that ask for the service context only when they fetch, row sets, PL/SQL
// outputs, statements prepared again while open or run in a later transaction, and
// the work only the manager may end.
#include <cstring>
#include <thread>

#include "engine/engine_util.h"
#include "xatm.h"

using namespace eng;

namespace {

constexpr SQLSMALLINT kOptServerText = 201;

int64_t SvcCtxCalls()
{
    XatmCounters k{};
    xatm_counters(&k);
    return k.cSvcCtxCalls;
}

class XaStmt : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        Ini("");
        scene.Entries(std::string("XAEXT\ndbtype ORACLE\nconnection extend\n&\n") +
                      "ORDEXT\ndbtype ORACLE\nusername scott\npassword " + kPassword +
                      "\nconnectstring SALES\n&\n");
        xatm_reset();
        ASSERT_EQ(xatm_resource_add("FRGSALES", "SALES", kUser, kPassword), XATM_OK);
        SQLHDBC hOrd = Connect("ORDEXT", nullptr);
        Exec(s.Stmt(hOrd), "create table acct (n number, note varchar2(20))");
        // Connections take the limits of a connected sibling: none is left.
        ASSERT_EQ(SQLDisconnect(hOrd), SQL_SUCCESS);
    }
    void TearDown() override
    {
        for (SQLHDBC h : dbcs_) {
            if (static_cast<CLIDbc*>(h)->state != 2) SQLDisconnect(h);
            SQLFreeConnect(h);
        }
        if (xatm_current() != 0) xatm_rollback();
        xatm_resource_remove("FRGSALES");
    }
    void Ini(const std::string& lines)
    {
        WriteFile(scene.Cfg("DBGATE_M.INI"), std::string("[ORACLE]\nCLIDRIVER=") + GetParam() + "\n" + lines, 0644);
    }
    SQLHDBC Connect(const char* entry, const char* vcServer)
    {
        SQLHDBC h = nullptr;
        EXPECT_EQ(SQLAllocConnect(s.henv, &h), SQL_SUCCESS);
        dbcs_.push_back(h);
        if (vcServer != nullptr) {
            EXPECT_EQ(SQLSetConnectOption(h, kOptServerText, const_cast<char*>(vcServer)), SQL_SUCCESS);
        }
        EXPECT_EQ(SQLConnect(h, Sql(entry), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << Show(h);
        return h;
    }
    SQLHDBC Xa() { return Connect("XAEXT", "FRGSALES"); }
    std::string Count() { return Peek("SALES").One("select count(*) from acct"); }
    // Rows 1..n of acct, inserted in the calling thread's transaction.
    void Fill(SQLHDBC hXa, int n)
    {
        SQLHSTMT h = s.Stmt(hXa);
        ASSERT_EQ(SQLPrepare(h, Sql("insert into acct values (?, 'row')"), SQL_NTS), SQL_SUCCESS) << Show(h);
        int32_t v = 0;
        SQLINTEGER cb = 4;
        ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &v, &cb), SQL_SUCCESS);
        for (v = 1; v <= n; ++v) ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
        ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
    }

    Scene scene{GetParam()};
    Session s;
    std::vector<SQLHDBC> dbcs_;
};

TEST_P(XaStmt, WhatStaysIsWhatTheManagerCommits)
{
    for (bool fCommit : {false, true}) {
        SCOPED_TRACE(fCommit ? "commit" : "rollback");
        ASSERT_GT(xatm_begin(), 0);
        SQLHDBC hXa = Xa();
        SQLHSTMT h = s.Stmt(hXa);
        ASSERT_EQ(SQLPrepare(h, Sql("insert into acct values (?, 'in')"), SQL_NTS), SQL_SUCCESS) << Show(h);
        int32_t v = fCommit ? 2 : 1;
        SQLINTEGER cb = 4;
        ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &v, &cb), SQL_SUCCESS);
        ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(static_cast<CLIStmt*>(h)->sqlca.count, 1);
        EXPECT_EQ(Count(), "0") << "nothing committed before the manager ends the transaction";
        ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
        EXPECT_EQ(fCommit ? xatm_commit() : xatm_rollback(), XATM_OK);
        EXPECT_EQ(Peek("SALES").Rows("select n from acct"), fCommit ? std::vector<std::string>{"2"}
                                                                      : std::vector<std::string>{});
    }
}

TEST_P(XaStmt, AutoCommitCommitsOnlyOnOrdinaryConnections)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    AutoCommit(hXa, true);
    Exec(s.Stmt(hXa), "insert into acct values (1, 'xa')");
    EXPECT_EQ(Count(), "0");
    ASSERT_EQ(xatm_rollback(), XATM_OK);
    EXPECT_EQ(Count(), "0");
    // The transaction's write lock is gone: the ordinary connection writes and commits.
    SQLHDBC hOrd = Connect("ORDEXT", nullptr);
    AutoCommit(hOrd, true);
    Exec(s.Stmt(hOrd), "insert into acct values (2, 'ordinary')");
    EXPECT_EQ(Peek("SALES").Rows("select n from acct"), std::vector<std::string>{"2"});
}

TEST_P(XaStmt, FortyEightSlotsPerTransactionSixteenPerOrdinaryConnection)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    for (int i = 0; i < 48; ++i) {
        SQLHSTMT h = s.Stmt(hXa);
        ASSERT_EQ(SQLPrepare(h, Sql("select n from acct"), SQL_NTS), SQL_SUCCESS) << i << ": " << Show(h);
    }
    SQLHSTMT h49 = s.Stmt(hXa);
    EXPECT_EQ(SQLPrepare(h49, Sql("select n from acct"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(h49).state, "HY014");
    EXPECT_NE(RowOf(h49).message.find("Exceeded the number of usable cursor."), std::string::npos) << Show(h49);
    std::thread([&] {
        ASSERT_GT(xatm_begin(), 0);
        SQLHSTMT h = nullptr;
        ASSERT_EQ(SQLAllocStmt(hXa, &h), SQL_SUCCESS);
        EXPECT_EQ(SQLPrepare(h, Sql("select n from acct"), SQL_NTS), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
        xatm_rollback();
    }).join();

    SQLHDBC hOrd = Connect("ORDEXT", nullptr);
    for (int i = 0; i < 16; ++i) {
        SQLHSTMT h = s.Stmt(hOrd);
        ASSERT_EQ(SQLPrepare(h, Sql("select n from acct"), SQL_NTS), SQL_SUCCESS) << i << ": " << Show(h);
    }
    SQLHSTMT h17 = s.Stmt(hOrd);
    EXPECT_EQ(SQLPrepare(h17, Sql("select n from acct"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(h17).state, "HY014") << Show(h17);
}

// The application server's allocator gives no buffer, not even for the fallback
// name: the prepare fails with the memory row and holds no slot.
TEST_P(XaStmt, NoBufferForTheNameFailsThePrepare)
{
    if (std::string(GetParam()) != "oralink92_xf") GTEST_SKIP() << "TUXEDO's name buffer comes from the heap";
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    SQLHSTMT h = s.Stmt(hXa);
    xatm_fail(XATM_FAIL_NO_BUFFER);
    EXPECT_EQ(SQLPrepare(h, Sql("select n from acct"), SQL_NTS), SQL_ERROR);
    xatm_fail(0);
    EXPECT_EQ(RowOf(h).state, "HY001") << Show(h);
    EXPECT_EQ(ORAStmtOf(Rec(h))->iCurId, -1);
    EXPECT_EQ(SQLPrepare(h, Sql("select n from acct"), SQL_NTS), SQL_SUCCESS) << Show(h);
}

// SelectSize 10 over 25 rows: calls 1, 11 and 21 fetch, each asking the manager for
// the service context once; the calls served from the buffer ask nothing.
TEST_P(XaStmt, OnlyFetchesThatFetchAskForTheServiceContext)
{
    Ini("SelectSize=10\n");
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    Fill(hXa, 25);
    SQLHSTMT h = s.Stmt(hXa);
    ASSERT_EQ(SQLExecDirect(h, Sql("select n from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(ORAStmtOf(Rec(h))->vRow.cSelDim, 10);
    int32_t n = 0;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &n, 4, &cb), SQL_SUCCESS);
    std::vector<int> asked;
    for (int call = 1; call <= 26; ++call) {
        const int64_t before = SvcCtxCalls();
        const SQLRETURN rc = SQLFetch(h);
        asked.push_back(static_cast<int>(SvcCtxCalls() - before));
        if (call <= 25) {
            EXPECT_EQ(rc, SQL_SUCCESS) << call << ": " << Show(h);
            EXPECT_EQ(n, call);
        } else {
            EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
        }
    }
    std::vector<int> want(26, 0);
    want[0] = want[10] = want[20] = 1;
    EXPECT_EQ(asked, want);
}

TEST_P(XaStmt, RowSetsComeInArrays)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    Fill(hXa, 25);
    SQLHSTMT h = s.Stmt(hXa);
    ASSERT_EQ(SQLExecDirect(h, Sql("select n from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(h);
    int32_t ids[10];
    SQLINTEGER ind[10];
    SQLUINTEGER fetched = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, ids, 4, ind), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(h, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(10)), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(h, 26, &fetched, -4), SQL_SUCCESS);
    std::vector<SQLUINTEGER> totals;
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(SQLFetch(h), call < 2 ? SQL_SUCCESS : SQL_NO_DATA_FOUND) << Show(h);
        totals.push_back(fetched);
        EXPECT_EQ(ids[0], call * 10 + 1);
    }
    EXPECT_EQ(ids[4], 25);
    EXPECT_EQ(totals, (std::vector<SQLUINTEGER>{10, 20, 25}));
}

TEST_P(XaStmt, PlsqlBlockHandsBackItsOutput)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    SQLHSTMT h = s.Stmt(hXa);
    ASSERT_EQ(SQLPrepare(h, Sql("begin ? := upper(?) || 'xyz'; ? := null; end;"), SQL_NTS), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Rec(h)->kind, CLI_KIND_PLSQL);
    char out[21];
    std::memset(out, '#', sizeof out);
    SQLINTEGER cbOut = 20;
    char in[] = "abc";
    SQLINTEGER cbIn = SQL_NTS;
    char gone[11] = "old value";
    SQLINTEGER cbGone = 10;
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_CHAR, SQL_CHAR, 20, 0, out, &cbOut), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 2, SQL_C_CHAR, SQL_CHAR, 3, 0, in, &cbIn), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 3, SQL_C_CHAR, SQL_CHAR, 10, 0, gone, &cbGone), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    EXPECT_STREQ(out, "ABCxyz");
    EXPECT_EQ(cbOut, 6);
    EXPECT_EQ(out[7], '#');
    EXPECT_EQ(cbGone, SQL_NULL_DATA);
    EXPECT_EQ(gone[0], '\0');
}

// A statement prepared again gives its slot back to the transaction; its open cursor
// is closed first, so no other statement inherits it and the statement itself never
// fetches from a slot it did not open.
TEST_P(XaStmt, PreparedAgainWhileOpenItsCursorIsClosedFirst)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    Fill(hXa, 3);
    SQLHSTMT a = s.Stmt(hXa);
    ASSERT_EQ(SQLExecDirect(a, Sql("select n from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(a);
    ASSERT_EQ(Rec(a)->curstate, CLI_CUR_OPEN);
    const int64_t before = SvcCtxCalls();
    ASSERT_EQ(SQLPrepare(a, Sql("select n * 10 from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(a);
    // The OCI provider reads the service context to name the transaction too.
    const int64_t cProvider = std::string(GetParam()) == "oralink81_x" ? 1 : 0;
    EXPECT_EQ(SvcCtxCalls() - before, 2 + cProvider) << "the close and the prepare";
    EXPECT_EQ(Rec(a)->curstate, CLI_CUR_CLOSED);

    // A prepare that fails after the close: the statement keeps no open cursor.
    ASSERT_EQ(SQLExecute(a), SQL_SUCCESS) << Show(a);
    EXPECT_EQ(SQLPrepare(a, Sql("select from where"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(Rec(a)->curstate, CLI_CUR_CLOSED);
    EXPECT_EQ(Rec(a)->state, CLI_STMT_PREPARED) << "closed as a close of the statement leaves it";
    EXPECT_EQ(SQLFetch(a), SQL_ERROR);
    EXPECT_EQ(RowOf(a).state, "HY010") << Show(a);

    // Prepared again, it runs its own statement beside another one.
    ASSERT_EQ(SQLPrepare(a, Sql("select n * 10 from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(a);
    SQLHSTMT b = s.Stmt(hXa);
    ASSERT_EQ(SQLExecDirect(b, Sql("select n * 100 from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(b);
    ASSERT_EQ(SQLExecute(a), SQL_SUCCESS) << Show(a);
    int32_t va = 0, vb = 0;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindCol(a, 1, SQL_C_LONG, &va, 4, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(b, 1, SQL_C_LONG, &vb, 4, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(a), SQL_SUCCESS) << Show(a);
    ASSERT_EQ(SQLFetch(b), SQL_SUCCESS) << Show(b);
    EXPECT_EQ(va, 10);
    EXPECT_EQ(vb, 100);
}

// A statement kept past its transaction: in the next transaction its slot holds what
// that transaction prepared there, so it runs nothing until it is prepared again, and
// can always be closed and freed.
TEST_P(XaStmt, StatementOfAnEndedTransactionRunsNothing)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    Fill(hXa, 3);
    SQLHSTMT ins = s.Stmt(hXa);
    ASSERT_EQ(SQLPrepare(ins, Sql("insert into acct values (99, 'old')"), SQL_NTS), SQL_SUCCESS) << Show(ins);
    SQLHSTMT q = s.Stmt(hXa);
    ASSERT_EQ(SQLExecDirect(q, Sql("select n from acct"), SQL_NTS), SQL_SUCCESS) << Show(q);
    ASSERT_EQ(xatm_commit(), XATM_OK);

    ASSERT_GT(xatm_begin(), 0);
    // The new transaction's statements take the same slots.
    SQLHSTMT del = s.Stmt(hXa);
    ASSERT_EQ(SQLPrepare(del, Sql("delete from acct"), SQL_NTS), SQL_SUCCESS) << Show(del);
    SQLHSTMT q2 = s.Stmt(hXa);
    ASSERT_EQ(SQLPrepare(q2, Sql("select note from acct"), SQL_NTS), SQL_SUCCESS) << Show(q2);
    EXPECT_EQ(ORAStmtOf(Rec(del))->iCurId, ORAStmtOf(Rec(ins))->iCurId);

    EXPECT_EQ(SQLExecute(ins), SQL_ERROR);
    EXPECT_EQ(RowOf(ins).state, "HY010") << Show(ins);
    EXPECT_NE(RowOf(ins).message.find("Error in the order of function calling."), std::string::npos);
    const int32_t cFetched = ORAStmtOf(Rec(q))->vRow.cFetTotal;
    EXPECT_EQ(SQLFetch(q), SQL_ERROR);
    EXPECT_EQ(RowOf(q).state, "HY010") << Show(q);
    EXPECT_EQ(ORAStmtOf(Rec(q))->vRow.cFetTotal, cFetched) << "a refused FETCH counts no rows";
    EXPECT_EQ(SQLFreeStmt(q, SQL_CLOSE), SQL_SUCCESS) << Show(q);
    ASSERT_EQ(xatm_commit(), XATM_OK);
    EXPECT_EQ(Count(), "3") << "nothing deleted, nothing inserted";

    ASSERT_GT(xatm_begin(), 0);
    ASSERT_EQ(SQLPrepare(ins, Sql("insert into acct values (99, 'new')"), SQL_NTS), SQL_SUCCESS) << Show(ins);
    EXPECT_EQ(SQLExecute(ins), SQL_SUCCESS) << Show(ins);
    for (SQLHSTMT h : {ins, q, del, q2}) EXPECT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
    ASSERT_EQ(xatm_commit(), XATM_OK);
    EXPECT_EQ(Count(), "4");
}

// A query that ran is closed again on release, a CLOSE for each; a statement only
// allocated runs none.
TEST_P(XaStmt, ReleaseClosesAQueryThatRan)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    SQLHSTMT h = s.Stmt(hXa);
    ASSERT_EQ(SQLExecDirect(h, Sql("select n from acct"), SQL_NTS), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
    int64_t before = SvcCtxCalls();
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SvcCtxCalls() - before, 2);
    SQLHSTMT fresh = s.Stmt(hXa);
    before = SvcCtxCalls();
    ASSERT_EQ(SQLFreeStmt(fresh, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SvcCtxCalls() - before, 0);
}

// Only the manager ends a global transaction's work: COMMIT, ROLLBACK and DDL (which
// commits) are refused in its session; an ordinary connection runs them.
TEST_P(XaStmt, TheTransactionsSessionRefusesToEndItsWork)
{
    ASSERT_GT(xatm_begin(), 0);
    SQLHDBC hXa = Xa();
    Exec(s.Stmt(hXa), "insert into acct values (1, 'kept')");
    for (const char* sql : {"commit", "rollback", "create table other (n number)", "drop table acct"}) {
        SCOPED_TRACE(sql);
        SQLHSTMT h = s.Stmt(hXa);
        EXPECT_EQ(SQLExecDirect(h, Sql(sql), SQL_NTS), SQL_ERROR);
        EXPECT_EQ(RowOf(h).native, -2089) << Show(h);
        EXPECT_NE(RowOf(h).message.find("ORA-02089"), std::string::npos) << Show(h);
    }
    EXPECT_EQ(Count(), "0");
    ASSERT_EQ(xatm_commit(), XATM_OK);
    EXPECT_EQ(Count(), "1");
    SQLHDBC hOrd = Connect("ORDEXT", nullptr);
    Exec(s.Stmt(hOrd), "create table other (n number)");
    Exec(s.Stmt(hOrd), "commit");
}

INSTANTIATE_TEST_SUITE_P(Builds, XaStmt, ::testing::Values("oralink92_xf", "oralink92_xt", "oralink81_x"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
