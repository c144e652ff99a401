// The automatic-connection build end to end through the multi-thread database library,
// the test playing the application server: the thread's context connected under a
// server name, the driver's statements, commits and rollbacks in that context's session,
// a thread without a record, accounts named at connect, and connections that share the
// thread's session at one name.
#include <cstring>
#include <thread>

#include "engine/engine_util.h"
#include "xatm.h"

using namespace eng;

namespace {

// TryConnect sets this option after allocating the handle and before SQLConnect, because the
// connect is what takes the server text into the connection.
constexpr SQLSMALLINT kOptServerText = 201;
// Used both to build the Scene and as the CLIDRIVER value in the settings file, so the two cannot
// drift apart.
constexpr char kBuild[] = "oralink81_w";
// The thread's context is registered under this name and the connections pass it as their server
// text. The two must agree for statements to reach the thread's session.
constexpr char kServer[] = "FRGSALES";

// Each test starts with the thread's context connected, the entries written and an empty acct
// table already committed, but with no open connection. TryConnect records the handles it
// allocates in dbcs_, so TearDown can release them whether or not the connect succeeded.
class Auto : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        Ini("");
        // AUTO names no account, AUTOSCOTT the session's own, AUTOBADPW the same user with a wrong
        // password, and AUTOOTHER a different user. AUTOPOOL and AUTODBCS each add one key to a
        // plain entry.
        scene.Entries(std::string("AUTO\ndbtype ORACLE\n&\n") + "AUTOSCOTT\ndbtype ORACLE\nusername scott\npassword " +
                      kPassword + "\n&\n" + "AUTOBADPW\ndbtype ORACLE\nusername scott\npassword Wr0ngPass9\n&\n" +
                      "AUTOOTHER\ndbtype ORACLE\nusername system\npassword " + kPassword + "\n&\n" +
                      "AUTOPOOL\ndbtype ORACLE\npooling 2\n&\nAUTODBCS\ndbtype ORACLE\nDBCSProtect ON\n&\n");
        // This has to come before the first Connect, since a connect on a thread without a record
        // fails with -1012.
        ASSERT_EQ(xatm_auto_connect(kServer, "SALES", kUser, kPassword), XATM_OK) << xatm_last_sqlcode();
        SQLHDBC h = Connect("AUTO");
        Exec(s.Stmt(h), "create table acct (n number, note varchar2(20))");
        ASSERT_EQ(SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS) << Show(h);
        // The setup connection is closed so that tests open their own. Its handle stays in dbcs_
        // in state 2, and TearDown then only frees it.
        ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    }
    void TearDown() override
    {
        // State 2 marks a handle that was disconnected or whose connect was refused, so only the
        // others need SQLDisconnect before being freed. The thread's context ends last, after the
        // connections that use it.
        for (SQLHDBC h : dbcs_) {
            if (static_cast<CLIDbc*>(h)->state != 2) SQLDisconnect(h);
            SQLFreeConnect(h);
        }
        xatm_auto_end();
    }
    // Replaces the whole file, so the given lines are the only settings besides CLIDRIVER. They
    // land in the [ORACLE] section and each must end with a newline.
    void Ini(const std::string& lines)
    {
        WriteFile(scene.Cfg("DBGATE_M.INI"), std::string("[ORACLE]\nCLIDRIVER=") + kBuild + "\n" + lines, 0644);
    }
    // A connection of the entry under the server text; the connect's result.
    SQLRETURN TryConnect(const char* entry, SQLHDBC* ph, const char* vcServer = kServer)
    {
        // The checks here are EXPECT because ASSERT cannot be used in a function that returns a
        // value. The handle is recorded before the connect, so a refused one is released too.
        EXPECT_EQ(SQLAllocConnect(s.henv, ph), SQL_SUCCESS);
        dbcs_.push_back(*ph);
        // A null server text leaves the option unset, which is a different case from setting an
        // empty one.
        if (vcServer != nullptr) {
            EXPECT_EQ(SQLSetConnectOption(*ph, kOptServerText, const_cast<char*>(vcServer)), SQL_SUCCESS);
        }
        // No user or password is passed, so any account comes from the entry alone.
        return SQLConnect(*ph, Sql(entry), SQL_NTS, nullptr, 0, nullptr, 0);
    }
    // A failed connect is reported but the handle is still returned; a test that needs to look at
    // a refusal calls TryConnect instead.
    SQLHDBC Connect(const char* entry = "AUTO")
    {
        SQLHDBC h = nullptr;
        EXPECT_EQ(TryConnect(entry, &h), SQL_SUCCESS) << Show(h);
        return h;
    }
    // Reads through Peek rather than the connection under test, so it shows committed rows only:
    // an insert appears here after its commit and not before.
    std::vector<std::string> Rows() { return Peek("SALES").Rows("select n from acct order by n"); }
    // Inserts 1 to n without committing, so the rows are visible in the thread's session but not
    // to Rows. Its statement is dropped at the end, which leaves the connection's statement slots
    // as they were.
    void Fill(SQLHDBC h, int n)
    {
        SQLHSTMT st = s.Stmt(h);
        ASSERT_EQ(SQLPrepare(st, Sql("insert into acct values (?, 'row')"), SQL_NTS), SQL_SUCCESS) << Show(st);
        int32_t v = 0;
        SQLINTEGER cb = 4;
        ASSERT_EQ(SQLBindParam(st, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &v, &cb), SQL_SUCCESS);
        // The loop variable is itself the bound buffer: SQLBindParam got its address once, and
        // each execute sends the value it holds at that moment.
        for (v = 1; v <= n; ++v) ASSERT_EQ(SQLExecute(st), SQL_SUCCESS) << Show(st);
        ASSERT_EQ(SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
    }
    // Null when the thread has no record, so callers can compare the result without a check of
    // their own.
    static void* ThreadContext()
    {
        const FerriganAutoRecord* r = ferrigan_auto_thread_record();
        return r != nullptr ? r->context : nullptr;
    }

    Scene scene{kBuild};
    Session s;
    // TearDown runs before the members are destroyed, so these handles are freed while the
    // environment in s still exists.
    std::vector<SQLHDBC> dbcs_;
};

TEST_F(Auto, ConnectTakesTheServerTextAndTheThreadsContext)
{
    SQLHDBC h = Connect();
    EXPECT_STREQ(Info(h)->dbname, kServer);
    EXPECT_GE(Info(h)->iConId, 1);
    // Pointer identity matters here: the connection must use the context from the thread's record,
    // not one of its own.
    EXPECT_EQ(static_cast<void*>(Info(h)->context), ThreadContext());
    EXPECT_EQ(static_cast<CLIDbc*>(h)->state, 1);
}

TEST_F(Auto, TransactEndsTheWorkOfTheThreadsSession)
{
    SQLHDBC h = Connect();
    Exec(s.Stmt(h), "insert into acct values (1, 'kept')");
    EXPECT_EQ(Rows(), std::vector<std::string>{}) << "not committed yet";
    ASSERT_EQ(SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Rows(), std::vector<std::string>{"1"});
    Exec(s.Stmt(h), "insert into acct values (2, 'undone')");
    ASSERT_EQ(SQLTransact(nullptr, h, SQL_ROLLBACK), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Rows(), std::vector<std::string>{"1"});
    // The work was the server's session's: its own view agrees.
    ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    // The new connection works in the same session, where row 2 would still be counted if it were
    // merely uncommitted. A count of 1 therefore shows that the rollback removed it and that the
    // commit of row 1 held.
    h = Connect();
    SQLHSTMT st = s.Stmt(h);
    ASSERT_EQ(SQLExecDirect(st, Sql("select count(*) from acct"), SQL_NTS), SQL_SUCCESS) << Show(st);
    int32_t n = -1;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindCol(st, 1, SQL_C_LONG, &n, 4, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(st), SQL_SUCCESS) << Show(st);
    EXPECT_EQ(n, 1);
}

TEST_F(Auto, AutoCommitCommitsAfterEachExecute)
{
    SQLHDBC h = Connect();
    AutoCommit(h, true);
    SQLHSTMT st = s.Stmt(h);
    Exec(st, "insert into acct values (3, 'auto')");
    // The count is read after the execute has also committed, so the commit must leave the
    // statement's row count in place.
    EXPECT_EQ(static_cast<CLIStmt*>(st)->sqlca.count, 1);
    EXPECT_EQ(Rows(), std::vector<std::string>{"3"});
}

// Buffered fetches: SelectSize 10 over 25 rows runs three FETCHes, each asking the
// server for the thread's context; the rows served from the buffer ask nothing.
TEST_F(Auto, SelectSizeTenOverTwentyFiveRowsFetchesThreeTimes)
{
    // Written before the connect so that the new connection picks it up; the cSelDim check below
    // confirms that it did.
    Ini("SelectSize=10\n");
    SQLHDBC h = Connect();
    Fill(h, 25);
    SQLHSTMT st = s.Stmt(h);
    ASSERT_EQ(SQLExecDirect(st, Sql("select n from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(st);
    ASSERT_EQ(ORAStmtOf(Rec(st))->vRow.cSelDim, 10);
    int32_t n = 0;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindCol(st, 1, SQL_C_LONG, &n, 4, &cb), SQL_SUCCESS);
    std::vector<int> fetched;
    // Call 1 brings rows 1-10, call 11 rows 11-20 and call 21 rows 21-25. Call 26 reports the end
    // without asking the server, since the third fetch already came back short. Index call - 1
    // gives the marks at 0, 10 and 20.
    for (int call = 1; call <= 26; ++call) {
        // Only whether the counter moved is kept, so a fetch that asks for the context more than
        // once still counts as one.
        const int64_t before = xatm_auto_calls();
        const SQLRETURN rc = SQLFetch(st);
        fetched.push_back(xatm_auto_calls() != before ? 1 : 0);
        if (call <= 25) {
            EXPECT_EQ(rc, SQL_SUCCESS) << call << ": " << Show(st);
            EXPECT_EQ(n, call);
        } else {
            EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
        }
    }
    std::vector<int> want(26, 0);
    want[0] = want[10] = want[20] = 1;
    EXPECT_EQ(fetched, want);
}

TEST_F(Auto, RowSetsComeInArrays)
{
    SQLHDBC h = Connect();
    Fill(h, 25);
    SQLHSTMT st = s.Stmt(h);
    ASSERT_EQ(SQLExecDirect(st, Sql("select n from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(st);
    int32_t ids[10];
    SQLINTEGER ind[10];
    SQLUINTEGER fetched = 0;
    ASSERT_EQ(SQLBindCol(st, 1, SQL_C_LONG, ids, 4, ind), SQL_SUCCESS);
    // The attribute's value travels in the pointer argument itself, hence the cast of 10; the next
    // call passes a real address, where the row count is written.
    ASSERT_EQ(SQLSetStmtAttr(st, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(10)), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(st, 26, &fetched, -4), SQL_SUCCESS);
    std::vector<SQLUINTEGER> totals;
    for (int call = 0; call < 3; ++call) {
        // The sets start at rows 1, 11 and 21. The third holds only five rows and answers
        // SQL_NO_DATA_FOUND although it delivered them, so a caller must look at the count before
        // discarding the set.
        EXPECT_EQ(SQLFetch(st), call < 2 ? SQL_SUCCESS : SQL_NO_DATA_FOUND) << Show(st);
        totals.push_back(fetched);
        EXPECT_EQ(ids[0], call * 10 + 1);
    }
    // Row 25 is the fifth of the last set. The count is a running total over the fetches (10, 20,
    // 25), not the size of each set.
    EXPECT_EQ(ids[4], 25);
    EXPECT_EQ(totals, (std::vector<SQLUINTEGER>{10, 20, 25}));
}

TEST_F(Auto, PlsqlBlockHandsBackItsOutput)
{
    SQLHDBC h = Connect();
    SQLHSTMT st = s.Stmt(h);
    // The first and third markers are outputs and the second is an input; the third comes back
    // null.
    ASSERT_EQ(SQLPrepare(st, Sql("begin ? := upper(?) || 'xyz'; ? := null; end;"), SQL_NTS), SQL_SUCCESS) << Show(st);
    EXPECT_EQ(Rec(st)->kind, CLI_KIND_PLSQL);
    char out[21];
    std::memset(out, '#', sizeof out);
    SQLINTEGER cbOut = 20;
    char in[] = "abc";
    SQLINTEGER cbIn = SQL_NTS;
    char gone[11] = "old value";
    SQLINTEGER cbGone = 10;
    ASSERT_EQ(SQLBindParam(st, 1, SQL_C_CHAR, SQL_CHAR, 20, 0, out, &cbOut), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(st, 2, SQL_C_CHAR, SQL_CHAR, 3, 0, in, &cbIn), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(st, 3, SQL_C_CHAR, SQL_CHAR, 10, 0, gone, &cbGone), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(st), SQL_SUCCESS) << Show(st);
    EXPECT_STREQ(out, "ABCxyz");
    EXPECT_EQ(cbOut, 6);
    // The result takes six characters and a terminator at index 6. The '#' left at index 7 shows
    // that the value is not padded to the declared length of 20.
    EXPECT_EQ(out[7], '#');
    EXPECT_EQ(cbGone, SQL_NULL_DATA);
    EXPECT_EQ(gone[0], '\0');
}

TEST_F(Auto, SeventeenthStatementOfAConnectionFindsNoSlot)
{
    SQLHDBC h = Connect();
    // None of these statements is dropped, so each keeps its slot. The limit shows at the
    // seventeenth prepare, not when the statement is obtained.
    for (int i = 0; i < 16; ++i) {
        SQLHSTMT st = s.Stmt(h);
        ASSERT_EQ(SQLPrepare(st, Sql("select n from acct"), SQL_NTS), SQL_SUCCESS) << i << ": " << Show(st);
    }
    SQLHSTMT st17 = s.Stmt(h);
    EXPECT_EQ(SQLPrepare(st17, Sql("select n from acct"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(st17).state, "HY014");
    EXPECT_NE(RowOf(st17).message.find("Exceeded the number of usable cursor."), std::string::npos) << Show(st17);
}

TEST_F(Auto, MissingTableGivesTheRunTimesMessage)
{
    SQLHDBC h = Connect();
    SQLHSTMT st = s.Stmt(h);
    // The error already comes from the prepare; no execute is needed to find the missing table.
    EXPECT_EQ(SQLPrepare(st, Sql("select * from no_such_table"), SQL_NTS), SQL_ERROR);
    const Row r = RowOf(st);
    EXPECT_EQ(r.state, "42S02");
    EXPECT_EQ(r.native, -942);
    // rfind with position 0 tests for a prefix, so the message may carry more text after it.
    EXPECT_EQ(r.message.rfind("ORA-00942: table or view does not exist", 0), 0u) << r.message;
}

// Two connections of one thread at one server name reach the same session; each keeps
// its own statements in its own slots.
TEST_F(Auto, TwoConnectionsAtOneServerKeepTheirStatementsApart)
{
    SQLHDBC a = Connect();
    SQLHDBC b = Connect();
    // The rows are never committed, yet b's query sees them, which it can only do in the same
    // session.
    Fill(a, 3);
    SQLHSTMT sa = s.Stmt(a);
    SQLHSTMT sb = s.Stmt(b);
    ASSERT_EQ(SQLPrepare(sa, Sql("select n * 10 from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(sa);
    ASSERT_EQ(SQLPrepare(sb, Sql("select n * 100 from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(sb);
    // Equal ids are the point: with one map shared by the session, the second prepare would
    // collide with the first. The factors 10 and 100 then tell whose rows each fetch returns.
    ASSERT_EQ(ORACurIdOf(Rec(sa)), ORACurIdOf(Rec(sb))) << "both in slot 0 of their own maps";
    ASSERT_EQ(SQLExecute(sa), SQL_SUCCESS) << Show(sa);
    ASSERT_EQ(SQLExecute(sb), SQL_SUCCESS) << Show(sb);
    int32_t va = 0, vb = 0;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindCol(sa, 1, SQL_C_LONG, &va, 4, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(sb, 1, SQL_C_LONG, &vb, 4, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(sa), SQL_SUCCESS) << Show(sa);
    ASSERT_EQ(SQLFetch(sb), SQL_SUCCESS) << Show(sb);
    EXPECT_EQ(va, 10);
    EXPECT_EQ(vb, 100);
    // The first one's slot is given back and taken again: still its own statement.
    ASSERT_EQ(SQLFreeStmt(sa, SQL_DROP), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(sb), SQL_SUCCESS) << Show(sb);
    // The second row, 2 * 100: dropping a's statement neither closed nor rewound b's cursor.
    EXPECT_EQ(vb, 200);
}

// "pooling" and "DBCSProtect" are not keys of this build: each is an unknown entry
// line, and the connect goes on.
TEST_F(Auto, PoolingAndDbcsProtectAreUnknownKeys)
{
    for (const char* entry : {"AUTOPOOL", "AUTODBCS"}) {
        SCOPED_TRACE(entry);
        SQLHDBC h = nullptr;
        EXPECT_EQ(TryConnect(entry, &h), SQL_SUCCESS) << Show(h);
        // The connect answers SQL_SUCCESS and still leaves a pending row about the entry, so the
        // return code alone does not reveal the ignored key.
        EXPECT_NE(RowOf(h).message.find(":The content of the entry is invalid."), std::string::npos) << Show(h);
        EXPECT_EQ(static_cast<CLIDbc*>(h)->state, 1);
        // The entry asks for pooling 2; the value staying 0 shows that the key was not applied.
        EXPECT_EQ(Info(h)->poolingMax, 0);
        EXPECT_EQ(Info(h)->fOpt & ORA_OPT_DBCS, 0u);
        Exec(s.Stmt(h), "insert into acct values (1, 'keys')");
    }
}

// The 8.1 row description: an unconstrained NUMBER is a DOUBLE, whatever its value.
TEST_F(Auto, UnconstrainedNumberIsADouble)
{
    SQLHDBC h = Connect();
    Exec(s.Stmt(h), "create table nums (u number, d number(10,2))");
    Exec(s.Stmt(h), "insert into nums values (12345.678, 12.5)");
    SQLHSTMT st = s.Stmt(h);
    ASSERT_EQ(SQLExecDirect(st, Sql("select u, d from nums"), SQL_NTS), SQL_SUCCESS) << Show(st);
    struct Want {
        SQLSMALLINT type;
        SQLUINTEGER prec;
        SQLSMALLINT scale;
    } want[] = {{SQL_DOUBLE, 15, 0}, {SQL_NUMERIC, 10, 2}};
    for (SQLUSMALLINT i = 1; i <= 2; ++i) {
        SQLCHAR name[32];
        SQLSMALLINT cbName = 0, type = 0, scale = 0, nullable = 0;
        SQLUINTEGER prec = 0;
        ASSERT_EQ(SQLDescribeCol(st, i, name, sizeof name, &cbName, &type, &prec, &scale, &nullable), SQL_SUCCESS);
        EXPECT_EQ(type, want[i - 1].type) << i;
        // Precision is compared for the NUMERIC column only; type and scale are compared for both.
        if (type == SQL_NUMERIC) EXPECT_EQ(prec, want[i - 1].prec);
        EXPECT_EQ(scale, want[i - 1].scale) << i;
    }
    double u = 0;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindCol(st, 1, SQL_C_DOUBLE, &u, 8, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(st), SQL_SUCCESS) << Show(st);
    EXPECT_EQ(u, 12345.678);
}

// Accounts named at connect: none, or the session's own with its password; anything
// else is refused with nothing kept.
TEST_F(Auto, AConnectNamingAnAccountMustNameTheSessionsOwn)
{
    struct Case {
        const char* entry;
        SQLRETURN rc;
    } cases[] = {{"AUTO", SQL_SUCCESS}, {"AUTOSCOTT", SQL_SUCCESS}, {"AUTOBADPW", SQL_ERROR},
                 {"AUTOOTHER", SQL_ERROR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SQLHDBC h = nullptr;
        // The refusal must come from the connect itself, leaving state 2 and no connection record,
        // so the handle looks as if it had never connected.
        EXPECT_EQ(TryConnect(c.entry, &h), c.rc) << Show(h);
        if (c.rc == SQL_SUCCESS) continue;
        EXPECT_EQ(RowOf(h).native, -1017) << Show(h);
        EXPECT_EQ(static_cast<CLIDbc*>(h)->state, 2);
        EXPECT_EQ(Info(h), nullptr) << "nothing kept";
    }
}

TEST_F(Auto, ServerTextLongerThanANameTakesIsRefused)
{
    const std::string longName(256, 'S');
    SQLHDBC h = nullptr;
    // TryConnect expects setting the option to succeed even with 256 characters; the length is
    // refused at the connect.
    EXPECT_EQ(TryConnect("AUTO", &h, longName.c_str()), SQL_ERROR);
    EXPECT_EQ(RowOf(h).state, "HY090") << Show(h);
    EXPECT_EQ(Info(h), nullptr);
    // A connection without a server text connects and reaches no session.
    SQLHDBC e = nullptr;
    ASSERT_EQ(TryConnect("AUTO", &e, nullptr), SQL_SUCCESS) << Show(e);
    EXPECT_STREQ(Info(e)->dbname, "");
    SQLHSTMT st = s.Stmt(e);
    EXPECT_EQ(SQLPrepare(st, Sql("select n from acct"), SQL_NTS), SQL_ERROR);
    // Without a server text the lack of a session shows only at the first prepare, not at the
    // connect.
    EXPECT_EQ(RowOf(st).native, -1012) << Show(st);
}

// A thread without a record has no context of its own: nothing of it runs, and in
// particular nothing in the run time's default context.
TEST_F(Auto, ThreadWithoutARecordRunsNothing)
{
    SQLHDBC h = Connect();
    SQLHSTMT q = s.Stmt(h);
    Fill(h, 2);
    // The open cursor and the prepared insert are made while the record is still there, so that
    // fetch and execute can be tried later without it.
    ASSERT_EQ(SQLExecDirect(q, Sql("select n from acct order by n"), SQL_NTS), SQL_SUCCESS) << Show(q);
    SQLHSTMT ins = s.Stmt(h);
    ASSERT_EQ(SQLPrepare(ins, Sql("insert into acct values (9, 'x')"), SQL_NTS), SQL_SUCCESS) << Show(ins);

    // From here to the matching call with 0 the thread appears to have no record; each operation
    // must fail with -1012 instead of falling back on another context.
    xatm_auto_hide_record(1);
    SQLHSTMT st = s.Stmt(h);
    EXPECT_EQ(SQLPrepare(st, Sql("select n from acct"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(st).native, -1012);
    EXPECT_EQ(RowOf(st).state, "08003");
    EXPECT_EQ(RowOf(st).message.rfind("ORA-01012", 0), 0u) << Show(st);
    EXPECT_EQ(SQLExecute(ins), SQL_ERROR);
    EXPECT_EQ(RowOf(ins).native, -1012);
    EXPECT_EQ(SQLFetch(q), SQL_ERROR);
    EXPECT_EQ(RowOf(q).native, -1012);
    EXPECT_EQ(SQLTransact(nullptr, h, SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(RowOf(h).native, -1012);
    SQLHDBC h2 = nullptr;
    EXPECT_EQ(TryConnect("AUTO", &h2), SQL_ERROR);
    EXPECT_EQ(RowOf(h2).native, -1012);
    EXPECT_EQ(Info(h2), nullptr);
    // Its statements can still be freed.
    EXPECT_EQ(SQLFreeStmt(q, SQL_DROP), SQL_SUCCESS) << Show(q);

    xatm_auto_hide_record(0);
    // The refused commit left the two rows from Fill pending. This rollback removes them, which is
    // why only row 9 is expected at the end.
    ASSERT_EQ(SQLTransact(nullptr, h, SQL_ROLLBACK), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLPrepare(ins, Sql("insert into acct values (9, 'x')"), SQL_NTS), SQL_SUCCESS) << Show(ins);
    ASSERT_EQ(SQLExecute(ins), SQL_SUCCESS) << Show(ins);
    ASSERT_EQ(SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Rows(), std::vector<std::string>{"9"});
}

// A connection used from another thread runs there in that thread's own context.
TEST_F(Auto, EachCallRunsInTheCallingThreadsContext)
{
    SQLHDBC h = Connect();
    // The same statement handle fails before this thread has a context and works after, so the
    // context is looked up at each call rather than fixed at connect. An ASSERT in here leaves
    // only the lambda; the thread is joined either way.
    std::thread([&] {
        SQLHSTMT st = s.Stmt(h);
        EXPECT_EQ(SQLExecDirect(st, Sql("insert into acct values (5, 'other')"), SQL_NTS), SQL_ERROR)
            << "that thread has no record";
        EXPECT_EQ(RowOf(st).native, -1012);
        ASSERT_EQ(xatm_auto_connect(kServer, "SALES", kUser, kPassword), XATM_OK);
        EXPECT_EQ(SQLExecDirect(st, Sql("insert into acct values (5, 'other')"), SQL_NTS), SQL_SUCCESS) << Show(st);
        EXPECT_EQ(SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
        // Ended on the thread that connected it, because the context belongs to that thread's
        // record.
        xatm_auto_end();
    }).join();
    EXPECT_EQ(Rows(), std::vector<std::string>{"5"});
    SQLHSTMT st = s.Stmt(h);
    Exec(st, "insert into acct values (6, 'back')");
    // After the other thread's calls, one execute here is enough to bring the connection back to
    // this thread's context.
    EXPECT_EQ(static_cast<void*>(Info(h)->context), ThreadContext());
}

}  // namespace
