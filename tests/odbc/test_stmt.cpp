// Statements through the fake driver manager: their table, the extra connections of
// sources that limit active statements, their release, and the end of transactions
// by the source's cursor behaviour.
#include "odbc_util.h"

using namespace odbct;

namespace {

using OdbcStmt = FakeTest;

// Where a statement runs: the block of the slot table that holds it ("block0" is the
// connection's own handle), or "own" when the connection keeps no slot table.
std::string ConnOf(const FakeDm&, SQLHSTMT h)
{
    TdbcEntry* e = SEntry(h)->pDbcEntry;
    for (int32_t k = 0; e->phmo != nullptr && k < e->cmho * e->AS; ++k)
        if (e->phmo[k].HOS == SEntry(h)->HO) return "block" + std::to_string(k / e->AS);
    return SEntry(h)->hConn == e->HO ? "own" : "other";
}

TEST_F(OdbcStmt, ExtraConnectionsOneStatementEach)
{
    Session s;
    SQLHDBC h = s.Connect("OFF1");
    TdbcEntry* e = Entry(h);
    ASSERT_EQ(e->AS, 1);
    ASSERT_EQ(e->cmho, 1);
    ASSERT_EQ(e->phmo[0].HOC, e->HO);
    SQLHSTMT s1 = s.Stmt(h), s2 = s.Stmt(h), s3 = s.Stmt(h);
    EXPECT_EQ(ConnOf(dm, s1), "block0");
    EXPECT_EQ(ConnOf(dm, s2), "block1");
    EXPECT_EQ(ConnOf(dm, s3), "block2");
    EXPECT_EQ(e->cmho, 3);
    EXPECT_EQ(SEntry(s1)->hConn, e->HO);
    EXPECT_NE(SEntry(s2)->hConn, e->HO);
    // Extra connections get the entry's user and no option.
    EXPECT_EQ(dm.Lines("SQLConnect").size(), 3u);
    EXPECT_EQ(dm.Lines("SQLConnect").back(), "SQLConnect dbc3 AS1 scott");
    EXPECT_TRUE(dm.Lines("SQLSetConnectOption").empty());

    // The last statement of block 1 closes its connection; the next one reuses block 1.
    EXPECT_EQ(Lib().SQLFreeStmt(s2, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(dm.Lines("SQLDisconnect").back(), "SQLDisconnect dbc2");
    EXPECT_EQ(e->phmo[1].HOC, nullptr);
    SQLHSTMT s4 = s.Stmt(h);
    EXPECT_EQ(ConnOf(dm, s4), "block1");
    EXPECT_EQ(e->cmho, 3);
    // A statement on the connection's own handle closes nothing.
    const size_t cDisc = dm.Lines("SQLDisconnect").size();
    EXPECT_EQ(Lib().SQLFreeStmt(s1, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(dm.Lines("SQLDisconnect").size(), cDisc);
    EXPECT_EQ(e->phmo[0].HOC, e->HO);
    // Its slot is free again, and taken first.
    SQLHSTMT s5 = s.Stmt(h);
    EXPECT_EQ(ConnOf(dm, s5), "block0");
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(dm.live(), 0);
    (void)s3;
}

TEST_F(OdbcStmt, ExtraConnectionsTwoStatementsEach)
{
    Session s;
    SQLHDBC h = s.Connect("OFF2");
    std::vector<std::string> got;
    for (int i = 0; i < 5; ++i) got.push_back(ConnOf(dm, s.Stmt(h)));
    EXPECT_EQ(got, (std::vector<std::string>{"block0", "block0", "block1", "block1", "block2"}));
    EXPECT_EQ(dm.Lines("SQLAllocConnect").size(), 3u);
}

TEST_F(OdbcStmt, TransactionOnKeepsOneConnection)
{
    Session s;
    SQLHDBC h = s.Connect("ON1");
    EXPECT_EQ(Entry(h)->AS, 1);
    EXPECT_EQ(Entry(h)->phmo, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SEntry(s.Stmt(h))->hConn, Entry(h)->HO);
    EXPECT_EQ(dm.Lines("SQLAllocConnect").size(), 1u);
}

TEST_F(OdbcStmt, StatementTableGrowsAndGoes)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    std::vector<SQLHSTMT> st;
    for (int i = 0; i < 17; ++i) st.push_back(s.Stmt(h));
    TdbcEntry* e = Entry(h);
    ASSERT_NE(e->phTstmt, nullptr);
    EXPECT_EQ(e->phTstmt->Capacity(), 32);
    EXPECT_EQ(e->cstmt, 1);
    EXPECT_EQ(SEntry(st[16])->iEntry, 16);
    for (SQLHSTMT x : st) EXPECT_EQ(Lib().SQLFreeStmt(x, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(e->phTstmt, nullptr);
    SQLHSTMT again = s.Stmt(h);
    EXPECT_EQ(e->phTstmt->Capacity(), 16);
    EXPECT_EQ(SEntry(again)->iEntry, 0);
}

// Success with information from the manager allocates and frees all the same.
TEST_F(OdbcStmt, AnswersWithInformationSucceed)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    dm.fail("SQLAllocStmt", 1, SQL_SUCCESS_WITH_INFO, "01000", "[fake] note");
    SQLHSTMT st = s.Stmt(h);
    ASSERT_NE(st, nullptr);
    dm.fail("SQLFreeStmt", 1, SQL_SUCCESS_WITH_INFO, "01000", "[fake] note");
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(Entry(h)->phTstmt, nullptr);
    EXPECT_EQ(dm.live(), 2);  // environment and connection
}

TEST_F(OdbcStmt, AllocationFailures)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT st = reinterpret_cast<SQLHSTMT>(1);
    dm.fail("SQLAllocStmt", 1, SQL_ERROR, "S1001", "[fake] no memory");
    EXPECT_EQ(Lib().SQLAllocStmt(h, &st), SQL_ERROR);
    EXPECT_EQ(st, nullptr);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "HY001");
    EXPECT_EQ(d.message, "[fake] no memory");
    EXPECT_EQ(Entry(h)->phTstmt, nullptr);
    EXPECT_EQ(Dbc(h)->pStmtLst[0], nullptr);

    // An extra connection that cannot be made: HY001, nothing of it left.
    SQLHDBC off = s.Connect("OFF1");
    s.Stmt(off);
    const int live = dm.live();
    dm.fail("SQLConnect", 1, SQL_ERROR, "08001", "[fake] too many connections");
    EXPECT_EQ(Lib().SQLAllocStmt(off, &st), SQL_ERROR);
    EXPECT_EQ(Diag(off).state, "HY001");
    EXPECT_EQ(dm.live(), live);
    EXPECT_EQ(Entry(off)->cmho, 1);
    // Its statement cannot be allocated on the new connection: the connection goes.
    dm.fail("SQLAllocStmt", 1, SQL_ERROR, "S1001", "[fake] no memory");
    EXPECT_EQ(Lib().SQLAllocStmt(off, &st), SQL_ERROR);
    EXPECT_EQ(Diag(off).state, "S1001");
    EXPECT_EQ(dm.live(), live);
    EXPECT_EQ(Entry(off)->phmo[1].HOC, nullptr);
    SQLHSTMT ok = s.Stmt(off);
    EXPECT_EQ(ConnOf(dm, ok), "block1");
}

TEST_F(OdbcStmt, FreeStmtOptions)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT st = s.Stmt(h);
    auto* rec = static_cast<CLIStmt*>(st);
    rec->state = CLI_STMT_FETCHING;
    std::strcpy(rec->vcCurName, "SQL_CUR1");
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(rec->state, CLI_STMT_PREPARED);
    EXPECT_STREQ(rec->vcCurName, "");
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_UNBIND), SQL_SUCCESS);
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_RESET_PARAMS), SQL_SUCCESS);
    // The manager refuses: nothing is released, the statement stays usable.
    dm.fail("SQLFreeStmt", 1, SQL_ERROR, "S1010", "[fake] sequence");
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_DROP), SQL_ERROR);
    EXPECT_EQ(Diag(h, st).state, "HY010");
    ASSERT_NE(SEntry(st), nullptr);
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(dm.Lines("SQLFreeStmt").size(), 5u);
}

// An extra connection that cannot be closed: the statement goes, the connection stays;
// a warning with the row on the connection, as the statement is no more.
TEST_F(OdbcStmt, DropWhoseExtraConnectionStays)
{
    Session s;
    SQLHDBC h = s.Connect("OFF1");
    s.Stmt(h);
    SQLHSTMT s2 = s.Stmt(h);
    dm.fail("SQLDisconnect", 1, SQL_ERROR, "25000", "[fake] busy");
    EXPECT_EQ(Lib().SQLFreeStmt(s2, SQL_DROP), SQL_SUCCESS_WITH_INFO);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "25000");
    EXPECT_EQ(d.message, "[fake] busy");
    EXPECT_NE(Entry(h)->phmo[1].HOC, nullptr);
    EXPECT_EQ(Entry(h)->phmo[1].HOS, nullptr);
    // The free slot serves the next statement on the same connection.
    SQLHSTMT s3 = s.Stmt(h);
    EXPECT_EQ(ConnOf(dm, s3), "block1");
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(dm.live(), 0);
}

// Commit and rollback by the source's cursor behaviour and the caller's wish to keep
// cursors (fType 2 and 3).
TEST_F(OdbcStmt, TransactByCursorBehaviour)
{
    const struct {
        int behaviour;
        SQLSMALLINT fType;
        SQLRETURN rc;
        size_t cClosed;
        int32_t state;  // of both statements afterwards
        const char* row;
    } cases[] = {
        {1, 0, SQL_SUCCESS, 0, CLI_STMT_ALLOCATED, ""},
        {1, 1, SQL_SUCCESS, 0, CLI_STMT_ALLOCATED, ""},
        {2, 0, SQL_SUCCESS, 2, CLI_STMT_ALLOCATED, ""},
        {2, 1, SQL_SUCCESS, 2, CLI_STMT_ALLOCATED, ""},
        {2, 2, SQL_SUCCESS, 0, CLI_STMT_EXECUTED, ""},
        {2, 3, SQL_SUCCESS, 0, CLI_STMT_EXECUTED, ""},
        {1, 2, SQL_SUCCESS_WITH_INFO, 0, CLI_STMT_ALLOCATED, "HYZ00"},
        {0, 3, SQL_SUCCESS_WITH_INFO, 0, CLI_STMT_ALLOCATED, "HYZ00"},
    };
    for (const auto& c : cases) {
        dm.reset();
        dm.source("FAKE", "FakeBase", "fakedrv.so", 0, c.behaviour, c.behaviour, kPassword);
        Session s;
        SQLHDBC h = s.Connect("FAKE1");
        SQLHSTMT a = s.Stmt(h), b = s.Stmt(h);
        static_cast<CLIStmt*>(a)->state = CLI_STMT_EXECUTED;
        static_cast<CLIStmt*>(b)->state = CLI_STMT_EXECUTED;
        const std::string what = std::to_string(c.behaviour) + "/" + std::to_string(c.fType);
        EXPECT_EQ(Lib().SQLTransact(nullptr, h, c.fType), c.rc) << what;
        EXPECT_EQ(dm.Lines("SQLTransact env1 dbc1 " + std::to_string(c.fType % 2)).size(), 1u) << what;
        size_t cClosed = 0;
        for (const std::string& l : dm.Lines("SQLFreeStmt")) cClosed += l.substr(l.size() - 2) == " 0" ? 1 : 0;
        EXPECT_EQ(cClosed, c.cClosed) << what;
        EXPECT_EQ(static_cast<CLIStmt*>(a)->state, c.state) << what;
        EXPECT_EQ(static_cast<CLIStmt*>(b)->state, c.state) << what;
        DiagRow d = Diag(h);
        EXPECT_EQ(d.state, c.row[0] != '\0' ? c.row : "00000") << what;
        if (c.row[0] != '\0') {
            EXPECT_EQ(d.message, "Cursor is closed") << what;
        }
    }
}

// Statements spread over extra connections in autocommit: no rollback; a commit ends
// the own connection's work and closes the cursors of the extra ones too.
TEST_F(OdbcStmt, TransactInExtraConnectionMode)
{
    Session s;
    SQLHDBC h = s.Connect("OFF1");
    SQLHSTMT a = s.Stmt(h), b = s.Stmt(h);
    static_cast<CLIStmt*>(a)->state = CLI_STMT_FETCHING;
    static_cast<CLIStmt*>(b)->state = CLI_STMT_FETCHING;
    EXPECT_EQ(Lib().SQLTransact(nullptr, h, SQL_ROLLBACK), SQL_ERROR);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "HY012");
    EXPECT_TRUE(dm.Lines("SQLTransact").empty());
    EXPECT_EQ(static_cast<CLIStmt*>(a)->state, CLI_STMT_FETCHING);

    EXPECT_EQ(Lib().SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(dm.Lines("SQLTransact"), (std::vector<std::string>{"SQLTransact env1 dbc1 0"}));
    EXPECT_EQ(dm.Lines("SQLFreeStmt"), (std::vector<std::string>{"SQLFreeStmt stmt2 0"}));
    EXPECT_EQ(static_cast<CLIStmt*>(a)->state, CLI_STMT_ALLOCATED);
    EXPECT_EQ(static_cast<CLIStmt*>(b)->state, CLI_STMT_ALLOCATED);
}

TEST_F(OdbcStmt, TransactFailureKeepsStates)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT a = s.Stmt(h);
    static_cast<CLIStmt*>(a)->state = CLI_STMT_EXECUTED;
    dm.fail("SQLTransact", 1, SQL_ERROR, "08S01", "[fake] link down");
    EXPECT_EQ(Lib().SQLTransact(nullptr, h, SQL_COMMIT), SQL_ERROR);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "0A001");
    EXPECT_EQ(d.message, "[fake] link down");
    EXPECT_EQ(static_cast<CLIStmt*>(a)->state, CLI_STMT_EXECUTED);
}

// The manager's SQLSTATEs as the library reports them.
TEST_F(OdbcStmt, StatesRewritten)
{
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"S1T00", "HY100"}, {"S1000", "HY000"}, {"S1009", "HY009"}, {"S1C00", "HYC00"}, {"S0002", "42S02"},
        {"S0022", "42S22"}, {"01S02", "01000"}, {"IM002", "08001"}, {"IM001", "HYC00"}, {"08S01", "0A001"},
        {"22008", "22007"}, {"37000", "42000"}, {"70100", "HY008"}, {"23000", "23000"}, {"24000", "24000"},
    };
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    uint32_t v = 1;
    for (const auto& c : cases) {
        dm.fail("SQLSetConnectOption", 1, SQL_ERROR, c.from, "[fake] refused");
        EXPECT_EQ(Lib().SQLSetConnectOption(h, 113, &v), SQL_ERROR);
        EXPECT_EQ(Diag(h).state, c.to) << c.from;
    }
}

// Statements the driver freed with their connection, by a disconnect it then refused
// too, answer -2 through the library and reach no freed record; those a refused
// disconnect kept (its commit failed first) stay usable, and the connection serves on.
TEST_F(OdbcStmt, StatementsAfterTheirConnectionIsReleased)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT kept = s.Stmt(h);
    dm.fail("SQLTransact", 1, SQL_ERROR, "08S01", "[fake] link down");
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_ERROR);
    EXPECT_EQ(Lib().SQLFreeStmt(kept, SQL_CLOSE), SQL_SUCCESS);

    SQLHSTMT freed = s.Stmt(h);
    dm.fail("SQLDisconnect", 1, SQL_ERROR, "25000", "[fake] invalid transaction state");
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_ERROR);
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_CONNECTED);
    const size_t cLines = dm.Log().size();
    for (SQLHSTMT st : {kept, freed}) {
        EXPECT_EQ(Lib().SQLFetch(st), SQL_INVALID_HANDLE);
        EXPECT_EQ(Lib().SQLExecDirect(st, Sql("select 1"), SQL_NTS), SQL_INVALID_HANDLE);
        EXPECT_EQ(Diag(h, st).rc, SQL_INVALID_HANDLE);
        EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_DROP), SQL_INVALID_HANDLE);
    }
    EXPECT_EQ(dm.Log().size(), cLines);

    SQLHSTMT last = s.Stmt(h);
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(Lib().SQLFreeStmt(last, SQL_DROP), SQL_INVALID_HANDLE);
    ASSERT_EQ(Lib().SQLConnect(h, Sql("FAKE1"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << Show(Diag(h));
    EXPECT_EQ(Lib().SQLFreeStmt(s.Stmt(h), SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(dm.live(), 0);
}

// A prepare or a direct execution the manager refuses leaves nothing for SQLExecute:
// the text prepared before never runs again until a prepare succeeds.
TEST_F(OdbcStmt, RefusedPrepareLeavesNothingToExecute)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT st = s.Stmt(h);
    SQLCHAR vcInsert[] = "insert into t values (1)";
    SQLCHAR vcBad[] = "insert into t values (";
    for (const char* call : {"SQLPrepare", "SQLExecDirect"}) {
        SCOPED_TRACE(call);
        ASSERT_EQ(Lib().SQLPrepare(st, vcInsert, SQL_NTS), SQL_SUCCESS);
        ASSERT_EQ(Lib().SQLExecute(st), SQL_SUCCESS);
        const size_t cRuns = dm.Lines("SQLExecute").size();
        dm.fail(call, 1, SQL_ERROR, "37000", "[fake] syntax error");
        EXPECT_EQ(std::string(call) == "SQLPrepare" ? Lib().SQLPrepare(st, vcBad, SQL_NTS)
                                                    : Lib().SQLExecDirect(st, vcBad, SQL_NTS),
                  SQL_ERROR);
        EXPECT_EQ(Lib().SQLExecute(st), SQL_ERROR);
        EXPECT_EQ(Diag(h, st).state, "HY010");
        EXPECT_EQ(dm.Lines("SQLExecute").size(), cRuns);
    }
    ASSERT_EQ(Lib().SQLPrepare(st, vcInsert, SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(Lib().SQLExecute(st), SQL_SUCCESS);
}

// The fetch that answers the end leaves the bound buffers and their length words as the
// last row left them.
TEST_F(OdbcStmt, TheEndLeavesTheLastRowInTheBuffers)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT st = s.Stmt(h);
    dm.result("exec", "K:4:10,V:12:10\n1|one\n2|~\n3|three\n");
    SQLCHAR vcSql[] = "select k, v from t";
    ASSERT_EQ(Lib().SQLExecDirect(st, vcSql, SQL_NTS), SQL_SUCCESS);
    int32_t k = 0;
    char v[12] = {};
    SQLINTEGER cbK = 0, cbV = 0;
    ASSERT_EQ(Lib().SQLBindCol(st, 1, SQL_C_LONG, &k, 4, &cbK), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLBindCol(st, 2, SQL_C_CHAR, v, sizeof v, &cbV), SQL_SUCCESS);
    int cRows = 0;
    SQLRETURN rc;
    while ((rc = Lib().SQLFetch(st)) == SQL_SUCCESS) ++cRows;
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(cRows, 3);
    EXPECT_EQ(k, 3);
    EXPECT_EQ(cbK, 4);
    EXPECT_STREQ(v, "three");
    EXPECT_EQ(cbV, 5);
}

}  // namespace
