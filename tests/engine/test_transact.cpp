// Commit, rollback and cancel through the database library, and the connection's
// information and options.
#include "engine_util.h"

using namespace eng;

namespace {

// Fixture for these tests: SetUp leaves one open connection and a table tx with the committed rows
// 1 to 6, OpenWork adds a half-read query and an uncommitted insert of 100, and peek then counts
// rows from outside that session to tell a commit from a rollback.
class EngineTransact : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        scene.DriverIni("SelectSize=4\n");
        ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
        h = s.Stmt(hdbc);
        Exec(h, "create table tx (id number(5))");
        for (int i = 1; i <= 6; ++i) Exec(h, "insert into tx values (" + std::to_string(i) + ")");
        // Commits the six rows through a block sent as a statement, not through SQLTransact, so a
        // rollback in a test cannot take them away.
        Exec(h, "begin commit; end;");
    }
    // A query with its first row fetched, and an insert prepared.
    void OpenWork(SQLHSTMT* phQuery, SQLHSTMT* phInsert)
    {
        *phQuery = s.Stmt(hdbc);
        ASSERT_EQ(SQLExecDirect(*phQuery, Sql("select id from tx order by id"), SQL_NTS), SQL_SUCCESS) << Show(*phQuery);
        // The bound addresses are fixture members because later fetches write to them after
        // OpenWork has returned.
        ASSERT_EQ(SQLBindCol(*phQuery, 1, SQL_C_LONG, &id, 4, &cbId), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(*phQuery), SQL_SUCCESS) << Show(*phQuery);
        ASSERT_EQ(id, 1);
        *phInsert = s.Stmt(hdbc);
        ASSERT_EQ(SQLPrepare(*phInsert, Sql("insert into tx values (100)"), SQL_NTS), SQL_SUCCESS);
        ASSERT_EQ(SQLExecute(*phInsert), SQL_SUCCESS) << Show(*phInsert);
    }

    // Members are destroyed in reverse order, so the scene declared first outlives the session and
    // the peek.
    Scene scene{GetParam()};
    Session s;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT h = nullptr;
    Peek peek;
    int32_t id = 0;
    SQLINTEGER cbId = 0;
};

// Types 0 and 1 end the work and take every statement back to its allocated state.
TEST_P(EngineTransact, CommitAndRollbackResetTheStatements)
{
    for (SQLSMALLINT fType : {0, 1}) {
        SCOPED_TRACE("completion type " + std::to_string(fType));
        SQLHSTMT q = nullptr, ins = nullptr;
        OpenWork(&q, &ins);
        SQLUINTEGER fetched = 0;
        // Gives the query an address that the reset has to drop; the pRowsFetched check below
        // looks for exactly that.
        ASSERT_EQ(SQLSetStmtAttr(q, 26, &fetched, -4), SQL_SUCCESS);
        // A row-set size waits until the rows of the batch are served.
        while (ORAStmtOf(Rec(q))->vRow.iSelPos != 0) ASSERT_EQ(SQLFetch(q), SQL_SUCCESS) << Show(q);
        // This attribute takes the number itself in the pointer argument, so 3 is widened to
        // pointer size before the cast.
        ASSERT_EQ(SQLSetStmtAttr(q, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(3)), 0), SQL_SUCCESS);
        ASSERT_EQ(SQLTransact(nullptr, hdbc, fType), SQL_SUCCESS) << Show(hdbc);
        // Each round deletes row 100 at its end, so type 1 starts without it and a count of 0 is
        // the rollback's doing.
        EXPECT_EQ(peek.One("select count(*) from tx where id = 100"), fType == 0 ? "1" : "0");
        for (SQLHSTMT st : {q, ins}) {
            EXPECT_EQ(Rec(st)->state, 1);
            // An executed cursor stands at 0 and a fetched one at 1; 2 is the value after the
            // reset, here for the insert as well.
            EXPECT_EQ(Rec(st)->curstate, 2);
            EXPECT_STREQ(Rec(st)->vcCurName, "");
            EXPECT_EQ(ORAStmtOf(Rec(st))->iRowNum, 0);
            EXPECT_EQ(ORAStmtOf(Rec(st))->pRowsFetched, nullptr);
        }
        EXPECT_EQ(SQLFetch(q), SQL_ERROR);
        EXPECT_EQ(RowOf(q).state, "HY010");
        // The reset also drops the prepared text, so the insert cannot run again without a new
        // SQLPrepare.
        EXPECT_EQ(SQLExecute(ins), SQL_ERROR);
        EXPECT_EQ(RowOf(ins).state, "HY010");
        // Prepared again, the statement runs.
        ASSERT_EQ(SQLPrepare(ins, Sql("delete from tx where id = 100"), SQL_NTS), SQL_SUCCESS) << Show(ins);
        // After the rollback round there is no row 100 left, and a delete that matches nothing
        // must still answer SQL_SUCCESS.
        ASSERT_EQ(SQLExecute(ins), SQL_SUCCESS) << Show(ins);
        ASSERT_EQ(SQLTransact(nullptr, hdbc, SQL_COMMIT), SQL_SUCCESS);
        ASSERT_EQ(SQLFreeStmt(q, SQL_DROP), SQL_SUCCESS);
        ASSERT_EQ(SQLFreeStmt(ins, SQL_DROP), SQL_SUCCESS);
    }
}

// Types 2 and 3 end the work and leave open cursors fetching.
TEST_P(EngineTransact, CommitAndRollbackKeepingCursors)
{
    for (SQLSMALLINT fType : {2, 3}) {
        SCOPED_TRACE("completion type " + std::to_string(fType));
        SQLHSTMT q = nullptr, ins = nullptr;
        OpenWork(&q, &ins);
        ASSERT_EQ(SQLTransact(nullptr, hdbc, fType), SQL_SUCCESS) << Show(hdbc);
        EXPECT_EQ(peek.One("select count(*) from tx where id = 100"), fType == 2 ? "1" : "0");
        // State 4 with cursor state 1 is that of a query in mid-fetch: the completion has left
        // both as they were.
        EXPECT_EQ(Rec(q)->state, 4);
        EXPECT_EQ(Rec(q)->curstate, 1);
        std::vector<int> rest;
        SQLRETURN rc;
        while ((rc = SQLFetch(q)) == SQL_SUCCESS) rest.push_back(id);
        EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << Show(q);
        // The cursor's rows are those of its open.
        EXPECT_EQ(rest, (std::vector<int>{2, 3, 4, 5, 6}));
        // Unlike types 0 and 1, the prepared text survives. In the commit round this adds a second
        // row 100 beside the committed one.
        EXPECT_EQ(SQLExecute(ins), SQL_SUCCESS) << "still prepared: " << Show(ins);
        // Removes every row 100, two after type 2 and one after type 3; the commit that follows
        // lets the next round count from zero.
        ASSERT_EQ(SQLExecDirect(ins, Sql("delete from tx where id = 100"), SQL_NTS), SQL_SUCCESS);
        ASSERT_EQ(SQLTransact(nullptr, hdbc, 2), SQL_SUCCESS);
        ASSERT_EQ(SQLFreeStmt(q, SQL_DROP), SQL_SUCCESS);
        ASSERT_EQ(SQLFreeStmt(ins, SQL_DROP), SQL_SUCCESS);
    }
}

// A commit of the environment reaches every connection, the named one in its own form.
TEST_P(EngineTransact, EnvironmentCommitReachesEveryConnection)
{
    SQLHDBC hSales = nullptr;
    ASSERT_EQ(s.Connect("SALESDB", &hSales), SQL_SUCCESS) << Show(hSales);
    SQLHSTMT hs = s.Stmt(hSales);
    // The create stands before the insert because DDL commits open work; the other way round the
    // row would be committed too early.
    Exec(hs, "create table sx (n number)");
    Exec(hs, "insert into sx values (1)");
    Exec(h, "insert into tx values (7)");
    Peek sales("SALES");
    // Zero here proves the insert is still pending, so the later 1 can only come from the
    // environment's commit.
    EXPECT_EQ(sales.One("select count(*) from sx"), "0");
    ASSERT_EQ(SQLTransact(s.henv, nullptr, SQL_COMMIT), SQL_SUCCESS) << Show(s.henv);
    EXPECT_EQ(sales.One("select count(*) from sx"), "1");
    // Six rows from SetUp and the 7 inserted above.
    EXPECT_EQ(peek.One("select count(*) from tx"), "7");
    EXPECT_EQ(Rec(hs)->state, 1);
}

// A refused cancel must report its own diagnostic and leave the cursor where it was: OpenWork read
// row 1, so the next fetch brings 2.
TEST_P(EngineTransact, CancelIsRefused)
{
    SQLHSTMT q = nullptr, ins = nullptr;
    OpenWork(&q, &ins);
    EXPECT_EQ(SQLCancel(q), SQL_ERROR);
    const DiagRow d = ReadDiag(s.henv, nullptr, q);
    EXPECT_EQ(d.state, "HY018");
    EXPECT_EQ(d.message, "Denied CANCEL request.");
    // The statement goes on as before.
    EXPECT_EQ(SQLFetch(q), SQL_SUCCESS) << Show(q);
    EXPECT_EQ(id, 2);
}

// LOCK TABLE ... NOWAIT and SET TRANSACTION READ ONLY through the driver: built, not
// accepted and ignored.
TEST_P(EngineTransact, LockTableAndReadOnlyTransaction)
{
    SQLHDBC h2 = nullptr;
    ASSERT_EQ(s.Connect("ORADB", &h2), SQL_SUCCESS) << Show(h2);
    SQLHSTMT hs2 = s.Stmt(h2);
    Exec(h, "insert into tx values (50)");   // not committed
    // The pending insert of 50 blocks the exclusive lock. NOWAIT matters, since this same thread
    // has to commit later and could not do so while waiting here.
    EXPECT_EQ(SQLExecDirect(hs2, Sql("lock table tx in exclusive mode nowait"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(hs2).native, -54) << Show(hs2);
    ASSERT_EQ(SQLTransact(nullptr, hdbc, SQL_COMMIT), SQL_SUCCESS) << Show(hdbc);
    Exec(hs2, "lock table tx in exclusive mode nowait");
    EXPECT_EQ(SQLExecDirect(h, Sql("insert into tx values (51)"), SQL_NTS), SQL_ERROR) << "the lock is held";
    EXPECT_EQ(RowOf(h).native, -54) << Show(h);
    // Releases the table lock and also ends the transaction, as SET TRANSACTION has to be the
    // first statement of a new one.
    ASSERT_EQ(SQLTransact(nullptr, h2, SQL_ROLLBACK), SQL_SUCCESS) << Show(h2);
    Exec(hs2, "set transaction read only");
    EXPECT_EQ(SQLExecDirect(hs2, Sql("insert into tx values (52)"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(hs2).native, -1456) << Show(hs2);
    // Committed by the other connection after the read-only transaction began, so that its count
    // can show whether it sees later work.
    Exec(h, "insert into tx values (53)");
    ASSERT_EQ(SQLTransact(nullptr, hdbc, SQL_COMMIT), SQL_SUCCESS) << Show(hdbc);
    int32_t n = 0;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLExecDirect(hs2, Sql("select count(*) from tx"), SQL_NTS), SQL_SUCCESS) << Show(hs2);
    ASSERT_EQ(SQLBindCol(hs2, 1, SQL_C_LONG, &n, 4, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(hs2), SQL_SUCCESS) << Show(hs2);
    // Six rows and the committed 50 make 7; 51 and 52 were refused, and 53 came too late for this
    // transaction.
    EXPECT_EQ(n, 7) << "the transaction sees the database as it was when it began";
    ASSERT_EQ(SQLFreeStmt(hs2, SQL_CLOSE), SQL_SUCCESS);
    // Ends the read-only transaction; the insert of 52 refused before is now accepted.
    ASSERT_EQ(SQLTransact(nullptr, h2, SQL_COMMIT), SQL_SUCCESS) << Show(h2);
    Exec(hs2, "insert into tx values (52)");
    ASSERT_EQ(SQLTransact(nullptr, h2, SQL_COMMIT), SQL_SUCCESS) << Show(h2);
    // The six first rows with 50, 53 and 52 make 9.
    EXPECT_EQ(peek.One("select count(*) from tx"), "9");
}

// The connection name behind option 201 and information answers, through the library.
TEST_P(EngineTransact, InformationAndConnectionName)
{
    // The option hands back a pointer to the name, not a copy in a caller's buffer, so the address
    // of the pointer is passed.
    const char* vcName = nullptr;
    ASSERT_EQ(SQLGetConnectOption(hdbc, 201, &vcName), SQL_SUCCESS) << Show(hdbc);
    ASSERT_NE(vcName, nullptr);
    EXPECT_STREQ(vcName, "TMB00000");
    SQLHDBC hSales = nullptr;
    ASSERT_EQ(s.Connect("SALESDB", &hSales), SQL_SUCCESS) << Show(hSales);
    ASSERT_EQ(SQLGetConnectOption(hSales, 201, &vcName), SQL_SUCCESS) << Show(hSales);
    ASSERT_NE(vcName, nullptr);
    char want[16];
    // The id is padded to five digits, so id 3 would give TMB00003.
    std::snprintf(want, sizeof want, "TMB%05d", Info(hSales)->iConId);
    EXPECT_STREQ(vcName, want);
    // Id 0 belongs to the first connection, still open, so the second must have another.
    EXPECT_GT(Info(hSales)->iConId, 0);

    struct Text {
        SQLUSMALLINT fInfo;
        const char* value;
    } texts[] = {{2, "SALESDB"}, {17, "ORACLE"}, {13, "SALES"}, {16, ""}};
    for (const Text& t : texts) {
        char buf[64];
        // Starts at -1 so that the length 0 of the empty text is seen to be written.
        SQLSMALLINT cb = -1;
        ASSERT_EQ(SQLGetInfo(hSales, t.fInfo, buf, sizeof buf, &cb), SQL_SUCCESS) << t.fInfo << Show(hSales);
        EXPECT_STREQ(buf, t.value) << t.fInfo;
        EXPECT_EQ(cb, static_cast<SQLSMALLINT>(std::strlen(t.value))) << t.fInfo;
    }
    int16_t n = 0;
    ASSERT_EQ(SQLGetInfo(hdbc, 1, &n, sizeof n, nullptr), SQL_SUCCESS);
    EXPECT_EQ(n, 16);
    // Room for three characters and the terminator: ORACLE is cut to ORA, with a warning and state
    // 01004 instead of an error.
    char cut[4];
    SQLSMALLINT cb = 0;
    EXPECT_EQ(SQLGetInfo(hdbc, 17, cut, sizeof cut, &cb), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(cut, "ORA");
    EXPECT_EQ(RowOf(hdbc).state, "01004");
    EXPECT_EQ(SQLGetInfo(hdbc, 9999, cut, sizeof cut, &cb), SQL_ERROR);
    EXPECT_EQ(RowOf(hdbc).state, "HY090");
}

// Supplies the builds that GetParam() hands to the scene; the TEST_P bodies above run only once
// the suite is instantiated.
ENGINE_OVER_BUILDS(EngineTransact);

}  // namespace
