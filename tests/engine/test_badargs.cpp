// Bad arguments through the public interface, against the Oracle driver on an embedded
// database: null handles and pointers, negative and huge lengths, tiny buffers and calls
// in the wrong state. Each answers an error code with a diagnostic row (or, for a null
// handle, the invalid-handle code, which has no handle to carry a row); none crashes,
// hangs or changes the data.
#include <climits>
#include <functional>

#include "engine_util.h"

using namespace eng;

namespace {

// What a case works on: a connected connection, a spare one that is not connected,
// and statements in the states the cases need.
struct Fixture {
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;   // connected to ORADB
    SQLHDBC idle = nullptr;   // allocated, never connected
    SQLHSTMT fresh = nullptr; // allocated
    SQLHSTMT prepared = nullptr;
    SQLHSTMT open = nullptr;  // a query executed, before its first fetch
    SQLHSTMT fetched = nullptr;  // a query on its first row
};

enum class On { Env, Dbc, Idle, Fresh, Prepared, Open, Fetched, None };

struct BadCase {
    const char* what;
    std::function<SQLRETURN(Fixture&)> call;
    On on;              // the handle that carries the row
    SQLRETURN rc;
    const char* state;  // SQLSTATE of the row; "" for none
};

SQLCHAR* S(const char* s) { return Sql(s); }

// The pending row of a handle, read through SQLError as an application reads it.
std::string StateOf(const Fixture& f, On on)
{
    SQLCHAR state[6] = "";
    SQLINTEGER native = 0;
    SQLCHAR msg[600] = "";
    SQLSMALLINT cb = 0;
    SQLHSTMT hs = nullptr;
    SQLHDBC hd = nullptr;
    switch (on) {
    case On::Env: break;
    case On::Dbc: hd = f.hdbc; break;
    case On::Idle: hd = f.idle; break;
    case On::Fresh: hs = f.fresh; break;
    case On::Prepared: hs = f.prepared; break;
    case On::Open: hs = f.open; break;
    case On::Fetched: hs = f.fetched; break;
    case On::None: return "";
    }
    const SQLRETURN rc = SQLError(f.henv, hd, hs, state, &native, msg, sizeof msg, &cb);
    if (rc == SQL_NO_DATA_FOUND) return "";
    if (rc != SQL_SUCCESS) return "<SQLError " + std::to_string(rc) + ">";
    if (cb <= 0 || msg[0] == '\0') return std::string(reinterpret_cast<char*>(state)) + " <no message>";
    return reinterpret_cast<char*>(state);
}

class EngineBadArgs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        f.henv = s.henv;
        ASSERT_EQ(s.Connect("ORADB", &f.hdbc), SQL_SUCCESS) << Show(f.hdbc);
        ASSERT_EQ(SQLAllocConnect(s.henv, &f.idle), SQL_SUCCESS);
        SQLHSTMT h = s.Stmt(f.hdbc);
        Exec(h, "create table bad (id number(4) primary key, name varchar2(20))");
        Exec(h, "insert into bad values (1, 'one')");
        Exec(h, "insert into bad values (2, 'two')");
        ASSERT_EQ(SQLTransact(nullptr, f.hdbc, SQL_COMMIT), SQL_SUCCESS) << Show(f.hdbc);
        ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
        Reset();
    }
    void TearDown() override
    {
        for (SQLHSTMT h : {f.fresh, f.prepared, f.open, f.fetched})
            if (h != nullptr) SQLFreeStmt(h, SQL_DROP);
        SQLFreeConnect(f.idle);
    }
    // Statements in their states afresh, so that each case finds them as it expects.
    void Reset()
    {
        for (SQLHSTMT* p : {&f.fresh, &f.prepared, &f.open, &f.fetched}) {
            if (*p != nullptr) SQLFreeStmt(*p, SQL_DROP);
            *p = s.Stmt(f.hdbc);
        }
        ASSERT_EQ(SQLPrepare(f.prepared, S("select id, name from bad order by id"), SQL_NTS), SQL_SUCCESS)
            << Show(f.prepared);
        ASSERT_EQ(SQLExecDirect(f.open, S("select id, name from bad order by id"), SQL_NTS), SQL_SUCCESS)
            << Show(f.open);
        ASSERT_EQ(SQLExecDirect(f.fetched, S("select id, name from bad order by id"), SQL_NTS), SQL_SUCCESS)
            << Show(f.fetched);
        ASSERT_EQ(SQLFetch(f.fetched), SQL_SUCCESS) << Show(f.fetched);
    }

    Scene scene;
    Session s;
    Fixture f;
};

TEST_F(EngineBadArgs, EachAnswersAnErrorWithARow)
{
    static char buf[256];
    static SQLINTEGER cb = 0;
    static SQLSMALLINT cbs = 0, st = 0;
    static SQLUINTEGER def = 0;
    static int32_t value = 0;
    static const char kText[] = "select id from bad";
    const BadCase cases[] = {
        // null handles: no handle to carry a row
        {"AllocStmt, null connection", [](Fixture&) { SQLHSTMT h; return SQLAllocStmt(nullptr, &h); }, On::None,
         SQL_INVALID_HANDLE, ""},
        {"Prepare, null statement", [](Fixture&) { return SQLPrepare(nullptr, S(kText), SQL_NTS); }, On::None,
         SQL_INVALID_HANDLE, ""},
        {"Fetch, null statement", [](Fixture&) { return SQLFetch(nullptr); }, On::None, SQL_INVALID_HANDLE, ""},
        {"AllocConnect, null environment", [](Fixture&) { SQLHDBC h; return SQLAllocConnect(nullptr, &h); },
         On::None, SQL_INVALID_HANDLE, ""},
        {"Error, no handle",
         [](Fixture&) { return SQLError(nullptr, nullptr, nullptr, S(buf), &value, S(buf), 10, &cbs); },
         On::None, SQL_INVALID_HANDLE, ""},
        // null output pointers
        {"AllocConnect, null output", [](Fixture& x) { return SQLAllocConnect(x.henv, nullptr); }, On::Env,
         SQL_ERROR, "HY009"},
        {"AllocStmt, null output", [](Fixture& x) { return SQLAllocStmt(x.hdbc, nullptr); }, On::Dbc, SQL_ERROR,
         "HY009"},
        {"Prepare, null text", [](Fixture& x) { return SQLPrepare(x.fresh, nullptr, SQL_NTS); }, On::Fresh,
         SQL_ERROR, "HY009"},
        {"ExecDirect, null text", [](Fixture& x) { return SQLExecDirect(x.fresh, nullptr, 5); }, On::Fresh,
         SQL_ERROR, "HY009"},
        {"NumResultCols, null output", [](Fixture& x) { return SQLNumResultCols(x.open, nullptr); }, On::Open,
         SQL_ERROR, "HY009"},
        {"RowCount, null output", [](Fixture& x) { return SQLRowCount(x.open, nullptr); }, On::Open, SQL_ERROR,
         "HY009"},
        // negative and huge lengths
        {"Prepare, negative length", [](Fixture& x) { return SQLPrepare(x.fresh, S(kText), -5); }, On::Fresh,
         SQL_ERROR, "HY090"},
        {"Prepare, smallest length", [](Fixture& x) { return SQLPrepare(x.fresh, S(kText), INT_MIN); }, On::Fresh,
         SQL_ERROR, "HY090"},
        {"Prepare, length 0", [](Fixture& x) { return SQLPrepare(x.fresh, S(kText), 0); }, On::Fresh, SQL_ERROR,
         "HY090"},
        {"SetCursorName, negative length", [](Fixture& x) { return SQLSetCursorName(x.fresh, S("c1"), -7); },
         On::Fresh, SQL_ERROR, "HY090"},
        {"Connect, negative server length",
         [](Fixture& x) { return SQLConnect(x.idle, S("ORADB"), -7, nullptr, 0, nullptr, 0); }, On::Idle, SQL_ERROR,
         "HY090"},
        {"BindCol, negative buffer length",
         [](Fixture& x) { return SQLBindCol(x.open, 2, SQL_C_CHAR, buf, -1, &cb); }, On::Open, SQL_ERROR, "HY090"},
        {"GetData, negative buffer length",
         [](Fixture& x) { return SQLGetData(x.fetched, 2, SQL_C_CHAR, buf, -1, &cb); }, On::Fetched, SQL_ERROR,
         "HY090"},
        {"DescribeCol, negative name length",
         [](Fixture& x) { return SQLDescribeCol(x.open, 1, S(buf), -1, &cbs, &st, &def, &st, &st); }, On::Open,
         SQL_ERROR, "HY090"},
        {"Columns, negative pattern length",
         [](Fixture& x) { return SQLColumns(x.fresh, nullptr, 0, nullptr, 0, S("BAD"), -7, nullptr, 0); },
         On::Fresh, SQL_ERROR, "HY090"},
        // SQL that the run time refuses: a marker left inside a comment by the rewriting,
        // SQLite's own parameter forms, a function outside the dialect
        {"ExecDirect, a marker after a quote in a comment",
         [](Fixture& x) {
             return SQLExecDirect(x.fresh, S("update bad set /* it's */ name = ? where id = 1"), SQL_NTS);
         },
         On::Fresh, SQL_ERROR, "23000"},
        {"ExecDirect, an SQLite parameter",
         [](Fixture& x) { return SQLExecDirect(x.fresh, S("update bad set name = nvl(@x, 'was NULL')"), SQL_NTS); },
         On::Fresh, SQL_ERROR, "23000"},
        {"ExecDirect, a function outside the dialect",
         [](Fixture& x) {
             return SQLExecDirect(x.fresh, S("select hex(fts3_tokenizer('simple')) from dual"), SQL_NTS);
         },
         On::Fresh, SQL_ERROR, "HYZZZ"},
        // column and parameter numbers out of range
        {"BindParam, number 0",
         [](Fixture& x) { return SQLBindParam(x.prepared, 0, SQL_C_LONG, SQL_INTEGER, 4, 0, &value, &cb); },
         On::Prepared, SQL_ERROR, "07008"},
        {"BindParam, negative number",
         [](Fixture& x) { return SQLBindParam(x.prepared, -3, SQL_C_LONG, SQL_INTEGER, 4, 0, &value, &cb); },
         On::Prepared, SQL_ERROR, "07008"},
        {"BindCol, column 0", [](Fixture& x) { return SQLBindCol(x.open, 0, SQL_C_CHAR, buf, 10, &cb); }, On::Open,
         SQL_ERROR, "07008"},
        {"GetData, column past the last",
         [](Fixture& x) { return SQLGetData(x.fetched, 99, SQL_C_CHAR, buf, 10, &cb); }, On::Fetched, SQL_ERROR,
         "07009"},
        {"DescribeCol, negative column",
         [](Fixture& x) { return SQLDescribeCol(x.open, -1, S(buf), 10, &cbs, &st, &def, &st, &st); }, On::Open,
         SQL_ERROR, "07008"},
        {"ColAttribute, column past the last",
         [](Fixture& x) { return SQLColAttribute(x.open, 300, 2, buf, 10, &cbs, &cb); }, On::Open, SQL_ERROR,
         "07009"},
        // tiny buffers: cut with a warning row
        {"GetData, one byte", [](Fixture& x) { return SQLGetData(x.fetched, 2, SQL_C_CHAR, buf, 1, &cb); },
         On::Fetched, SQL_SUCCESS_WITH_INFO, "01004"},
        {"DescribeCol, one byte of name",
         [](Fixture& x) { return SQLDescribeCol(x.open, 2, S(buf), 1, &cbs, &st, &def, &st, &st); }, On::Open,
         SQL_SUCCESS_WITH_INFO, "01004"},
        {"GetCursorName, one byte", [](Fixture& x) { return SQLGetCursorName(x.open, S(buf), 1, &cbs); }, On::Open,
         SQL_SUCCESS_WITH_INFO, "01004"},
        {"GetInfo, one byte", [](Fixture& x) { return SQLGetInfo(x.hdbc, 17, buf, 1, &cbs); }, On::Dbc,
         SQL_SUCCESS_WITH_INFO, "01004"},
        // calls in the wrong state
        {"Execute before a prepare", [](Fixture& x) { return SQLExecute(x.fresh); }, On::Fresh, SQL_ERROR, "HY010"},
        {"Fetch before an execute", [](Fixture& x) { return SQLFetch(x.prepared); }, On::Prepared, SQL_ERROR,
         "HY010"},
        {"GetData before a fetch", [](Fixture& x) { return SQLGetData(x.open, 1, SQL_C_CHAR, buf, 10, &cb); },
         On::Open, SQL_ERROR, "HY010"},
        {"NumResultCols before a prepare", [](Fixture& x) { return SQLNumResultCols(x.fresh, &st); }, On::Fresh,
         SQL_ERROR, "HY010"},
        {"AllocStmt without a connection", [](Fixture& x) { SQLHSTMT h; return SQLAllocStmt(x.idle, &h); }, On::Idle,
         SQL_ERROR, "08003"},
        {"Connect twice",
         [](Fixture& x) { return SQLConnect(x.hdbc, S("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0); }, On::Dbc,
         SQL_ERROR, "08002"},
        {"FreeConnect while connected", [](Fixture& x) { return SQLFreeConnect(x.hdbc); }, On::Dbc, SQL_ERROR,
         "HY010"},
        {"FreeEnv with connections", [](Fixture& x) { return SQLFreeEnv(x.henv); }, On::Env, SQL_ERROR, "HY010"},
        {"Transact, unknown type", [](Fixture& x) { return SQLTransact(nullptr, x.hdbc, 7); }, On::Dbc, SQL_ERROR,
         "HY092"},
        {"FreeStmt, unknown option", [](Fixture& x) { return SQLFreeStmt(x.open, 9); }, On::Open, SQL_ERROR,
         "HY092"},
        {"SetConnectOption, unknown option",
         [](Fixture& x) { return SQLSetConnectOption(x.hdbc, 9999, &value); }, On::Dbc, SQL_ERROR, "HY090"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        if (HasFatalFailure()) return;
        Fixture& x = f;
        EXPECT_EQ(c.call(x), c.rc);
        EXPECT_EQ(StateOf(x, c.on), c.state);
    }
    // A length past a terminated text reads up to the terminator, and a connection
    // that is not connected disconnects at once: both succeed without a row.
    Reset();
    EXPECT_EQ(SQLExecDirect(f.fresh, S(kText), INT_MAX), SQL_SUCCESS) << Show(f.fresh);
    EXPECT_EQ(SQLDisconnect(f.idle), SQL_SUCCESS);
    EXPECT_EQ(StateOf(f, On::Idle), "");
    // Nothing changed the data.
    Reset();
    EXPECT_EQ(Peek().Rows("select id || name from bad order by id"), (std::vector<std::string>{"1one", "2two"}));
}

// A statement or connection freed and allocated again carries nothing of the old one,
// whether or not it comes back at the same address.
TEST_F(EngineBadArgs, ReallocatedHandlesStartAfresh)
{
    ASSERT_EQ(SQLFreeStmt(f.open, SQL_DROP), SQL_SUCCESS);
    f.open = s.Stmt(f.hdbc);
    EXPECT_EQ(SQLFetch(f.open), SQL_ERROR);
    EXPECT_EQ(StateOf(f, On::Open), "HY010");
    SQLSMALLINT n = -1;
    EXPECT_EQ(SQLNumResultCols(f.open, &n), SQL_ERROR);
    EXPECT_EQ(n, -1);

    ASSERT_EQ(SQLFreeConnect(f.idle), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(s.henv, &f.idle), SQL_SUCCESS);
    SQLHSTMT h = nullptr;
    EXPECT_EQ(SQLAllocStmt(f.idle, &h), SQL_ERROR);
    EXPECT_EQ(StateOf(f, On::Idle), "08003");
}

}  // namespace
