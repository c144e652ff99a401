// Statement calls through the fake driver manager: what reaches it (translated types,
// protected texts, the 64-bit length words it reads and writes) and what comes back
// (results, described types, diagnostics with their SQLSTATEs rewritten).
#include <functional>

#include "odbc_util.h"

using namespace odbct;

namespace {

using OdbcForward = FakeTest;

// A caller's 32-bit length word with a neighbour that a 64-bit write would overwrite.
struct Word32 {
    SQLINTEGER v;
    SQLINTEGER canary;
};
// Below 0x7fffffff, so it fits the signed 32-bit word and brace initialisation of a Word32 does
// not narrow.
constexpr SQLINTEGER kCanary = 0x7eadbeef;

// Gives the statement back even when the connect or prepare has gone wrong: ASSERT_ macros need a
// void function, so a failure is only recorded here and the test runs on. Pass ph when the test
// reads diagnostics, since Diag wants the connection as well.
SQLHSTMT Prepared(Session& s, const char* entry, const char* sql = "SELECT 1", SQLHDBC* ph = nullptr)
{
    SQLHDBC h = s.Connect(entry);
    if (ph != nullptr) *ph = h;
    SQLHSTMT st = s.Stmt(h);
    EXPECT_EQ(Lib().SQLPrepare(st, Sql(sql), SQL_NTS), SQL_SUCCESS) << Show(Diag(h, st));
    return st;
}

// Binds one parameter per row and compares the line the manager logged. The same pair of types can
// leave differently by entry: SQL_DOUBLE goes out as t6 under ORA1 but as t8 under MSS1, and
// SQL_NUMERIC as t2 under FAKE1 but t3 under MSS1.
TEST_F(OdbcForward, ParameterTypesByDataSource)
{
    struct Case {
        const char* entry;
        SQLSMALLINT fCType, fSqlType;
        SQLINTEGER ind;
        const char* expect;  // the manager's log line after the statement handle
    } cases[] = {
        {"FAKE1", SQL_C_CHAR, SQL_NUMERIC, 3, "SQLSetParam 1 c1 t2 10 0"},
        {"MSS1", SQL_C_CHAR, SQL_NUMERIC, 3, "SQLSetParam 1 c1 t3 10 0"},
        {"ORA1", SQL_C_CHAR, SQL_DECIMAL, 3, "SQLSetParam 1 c1 t2 10 0"},
        {"ORA1", SQL_C_DOUBLE, SQL_DOUBLE, 8, "SQLSetParam 1 c8 t6 10 0"},
        {"MSS1", SQL_C_DOUBLE, SQL_DOUBLE, 8, "SQLSetParam 1 c8 t8 10 0"},
        {"FAKE1", SQL_C_CHAR, SQL_CLI_TEXT, 3, "SQLSetParam 1 c1 t1 10 0"},
        {"FAKE1", SQL_C_CHAR, SQL_CLI_BINARY, 3, "SQLSetParam 1 c1 t-2 10 0"},
        // A date with a length goes as text; a null one as SQL_DATE.
        {"FAKE1", SQL_C_CHAR, SQL_DATE, 10, "SQLSetParam 1 c1 t1 10 0"},
        {"FAKE1", SQL_C_CHAR, SQL_DATE, SQL_NULL_DATA, "SQLSetParam 1 c1 t9 10 0"},
        {"FAKE1", SQL_C_CHAR, SQL_TIMESTAMP, SQL_NULL_DATA, "SQLSetParam 1 c1 t11 10 0"},
        // "usesetparam no": text through SQLBindParameter with the size as buffer length.
        {"NOSETPARAM", SQL_C_CHAR, SQL_VARCHAR, 3, "SQLBindParameter 1 io1 c1 t12 10 0 max10"},
        {"NOSETPARAM", SQL_C_LONG, SQL_INTEGER, 4, "SQLSetParam 1 c4 t4 10 0"},
    };
    // A new session for each row, because the entry, and with it the translation, changes from row
    // to row.
    for (const Case& c : cases) {
        Session s;
        SQLHSTMT st = Prepared(s, c.entry);
        char buf[16] = "abc";
        // A copy, since the row is const and the call takes the address of a writable length word.
        SQLINTEGER ind = c.ind;
        EXPECT_EQ(Lib().SQLBindParam(st, 1, c.fCType, c.fSqlType, 10, 0, buf, &ind), SQL_SUCCESS) << c.entry;
        // The fifth character tells the two expected calls apart: 'e' in SQLSetParam, whose name
        // is 11 characters long, 'i' in SQLBindParameter with 16. The last matching line is the
        // one this row caused.
        std::string line = dm.Lines(std::string(c.expect).substr(0, c.expect[4] == 'e' ? 11 : 16)).back();
        // Drop the manager's handle name.
        const size_t sp = line.find(' '), sp2 = line.find(' ', sp + 1);
        // The second part starts at the space after the handle, so name and arguments join with a
        // single space, as the expected text has them.
        EXPECT_EQ(line.substr(0, sp) + line.substr(sp2), c.expect) << c.entry << " " << c.fSqlType;
    }
}

// Follows one bound parameter and one bound column through execute and fetch, then checks the
// calls that return a single number. Each output word sits before a canary, which a 64-bit store
// through the caller's pointer would change.
TEST_F(OdbcForward, LengthWordsAreTheDriversOwn)
{
    Session s;
    SQLHDBC h = nullptr;
    SQLHSTMT st = Prepared(s, "FAKE1", "SELECT a FROM t WHERE b = ?", &h);
    // Has to be in place before the execute that uses it. Column A is given type 12 and size 20,
    // the size the describe calls below must return, followed by two rows.
    dm.result("exec", "A:12:20\nhello\nlonger value\n");
    char param[8] = "xyz";
    Word32 plen{3, kCanary};
    ASSERT_EQ(Lib().SQLBindParam(st, 1, SQL_C_CHAR, SQL_VARCHAR, 7, 0, param, &plen.v), SQL_SUCCESS);
    char col[32] = {};
    // No fetch here yields -99, so a 5 afterwards proves that the word was written.
    Word32 clen{-99, kCanary};
    ASSERT_EQ(Lib().SQLBindCol(st, 1, SQL_C_CHAR, col, sizeof col, &clen.v), SQL_SUCCESS);
    // The manager reads the whole 64-bit word at execute: the caller's value, widened then.
    ASSERT_EQ(Lib().SQLExecute(st), SQL_SUCCESS) << Show(Diag(h, st));
    EXPECT_NE(dm.Log().find(" p1=3\n"), std::string::npos) << dm.Log();
    // Changed without binding again: a length copied at bind time would still log 3. The log is
    // searched from its start, but the first execute logged p1=3 and cannot satisfy the second
    // search.
    plen.v = 2;
    ASSERT_EQ(Lib().SQLExecute(st), SQL_SUCCESS);
    EXPECT_NE(dm.Log().find(" p1=2\n"), std::string::npos) << dm.Log();
    // It writes 64 bits at each fetch: the caller's word gets the value, its neighbour stays.
    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS);
    EXPECT_STREQ(col, "hello");
    EXPECT_EQ(clen.v, 5);
    EXPECT_EQ(clen.canary, kCanary);
    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS);
    // "longer value" has 12 characters.
    EXPECT_EQ(clen.v, 12);
    EXPECT_EQ(Lib().SQLFetch(st), SQL_NO_DATA_FOUND);
    // The fetch that finds no row must leave the caller's word alone, so the 12 of the last row is
    // still there.
    EXPECT_EQ(clen.v, 12);

    Word32 rows{0, kCanary};
    EXPECT_EQ(Lib().SQLRowCount(st, &rows.v), SQL_SUCCESS);
    EXPECT_EQ(rows.v, 3);
    EXPECT_EQ(rows.canary, kCanary);
    // The same layout as Word32, but unsigned, as SQLDescribeCol wants a SQLUINTEGER for the
    // column size.
    struct {
        SQLUINTEGER v;
        SQLUINTEGER canary;
    } coldef{0, 0x7eadbeef};
    SQLCHAR name[32];
    SQLSMALLINT cbName = 0, type = 0, scale = 0, nullable = 0;
    EXPECT_EQ(Lib().SQLDescribeCol(st, 1, name, sizeof name, &cbName, &type, &coldef.v, &scale, &nullable), SQL_SUCCESS);
    EXPECT_EQ(coldef.v, 20u);
    EXPECT_EQ(coldef.canary, 0x7eadbeefu);
    // A null name-length pointer is allowed.
    EXPECT_EQ(Lib().SQLDescribeCol(st, 1, name, sizeof name, nullptr, &type, &coldef.v, &scale, &nullable), SQL_SUCCESS);
    // Attribute 3 gives the same 20 as the described size, through another call with its own
    // output word.
    Word32 attr{0, kCanary};
    EXPECT_EQ(Lib().SQLColAttribute(st, 1, 3, nullptr, 0, nullptr, &attr.v), SQL_SUCCESS);
    EXPECT_EQ(attr.v, 20);
    EXPECT_EQ(attr.canary, kCanary);
}

// A buffer of 4 holds three characters and the terminator, so the ten letters arrive as ABC, DEF,
// GHI and J: three cut pieces and a last one that fits.
TEST_F(OdbcForward, GetDataPiecesThenNoData)
{
    Session s;
    SQLHDBC h = nullptr;
    SQLHSTMT st = Prepared(s, "FAKE1", "SELECT a FROM t", &h);
    dm.result("exec", "A:12:20\nABCDEFGHIJ\n");
    ASSERT_EQ(Lib().SQLExecute(st), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS);
    std::string got;
    char buf[4];
    Word32 len{0, kCanary};
    SQLRETURN rc;
    int cuts = 0;
    // Only a cut piece returns SQL_SUCCESS_WITH_INFO. The loop therefore stops at the last piece,
    // which is in buf but not yet in got, and is appended after it.
    while ((rc = Lib().SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &len.v)) == SQL_SUCCESS_WITH_INFO) {
        got += buf;
        ++cuts;
        EXPECT_EQ(Diag(h, st).state, "01004");
    }
    ASSERT_EQ(rc, SQL_SUCCESS);
    got += buf;
    EXPECT_EQ(got, "ABCDEFGHIJ");
    EXPECT_EQ(cuts, 3);
    // The length is that of the last piece, the single J, not of the whole value.
    EXPECT_EQ(len.v, 1);
    EXPECT_EQ(len.canary, kCanary);
    // A value read to its end gives no data on the next call, which is how a caller reading in
    // pieces knows it has everything.
    EXPECT_EQ(Lib().SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &len.v), SQL_NO_DATA_FOUND);
}

// The types the manager describes are turned into the ones the library's callers know, and
// SQLDescribeCol and SQLColAttribute must agree on them.
TEST_F(OdbcForward, DescribedTypes)
{
    Session s;
    SQLHSTMT st = Prepared(s, "FAKE1");
    // Eight columns as name, type and size, with no rows, because describing needs no fetch. Only
    // A changes its size on the way: type -5 with 19 comes back as SQL_CHAR with 20.
    dm.result("exec", "A:-5:19,B:-7:1,C:-1:65535,D:9:10,E:11:26,F:-6:3,G:-4:100,H:4:10");
    ASSERT_EQ(Lib().SQLExecute(st), SQL_SUCCESS);
    const struct {
        SQLSMALLINT type;
        SQLUINTEGER coldef;
    } expect[] = {{SQL_CHAR, 20}, {SQL_CHAR, 1}, {SQL_VARCHAR, 65535}, {SQL_DATE, 10},
                  {SQL_TIMESTAMP, 26}, {SQL_SMALLINT, 3}, {SQL_CLI_BINARY, 100}, {SQL_INTEGER, 10}};
    // Columns count from 1 and the table from 0, hence the i - 1 below.
    for (SQLSMALLINT i = 1; i <= 8; ++i) {
        SQLCHAR name[8];
        SQLSMALLINT cb = 0, type = 0, scale = 0, nullable = 0;
        SQLUINTEGER coldef = 0;
        ASSERT_EQ(Lib().SQLDescribeCol(st, i, name, sizeof name, &cb, &type, &coldef, &scale, &nullable), SQL_SUCCESS);
        EXPECT_EQ(type, expect[i - 1].type) << i;
        EXPECT_EQ(coldef, expect[i - 1].coldef) << i;
        SQLINTEGER n = 0;
        ASSERT_EQ(Lib().SQLColAttribute(st, i, 2, nullptr, 0, nullptr, &n), SQL_SUCCESS);
        EXPECT_EQ(n, expect[i - 1].type) << i;
    }
    SQLINTEGER n = 0;
    EXPECT_EQ(Lib().SQLColAttribute(st, 2, 5, nullptr, 0, nullptr, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 1);  // BIT precision
    EXPECT_EQ(Lib().SQLColAttribute(st, 1, 1, nullptr, 0, nullptr, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 8);  // count
    // Unnamed: answered without the manager.
    const size_t cCalls = dm.Lines("SQLColAttributes").size();
    // Cleared because n still holds the 8 of the call before; the 1 that follows must have been
    // written by this call.
    n = 0;
    EXPECT_EQ(Lib().SQLColAttribute(st, 1, 12, nullptr, 0, nullptr, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(dm.Lines("SQLColAttributes").size(), cCalls);
    char name[16] = {};
    SQLSMALLINT cb = 0;
    // An attribute that is text comes back through the buffer and its length word, so the number
    // pointer may be null.
    EXPECT_EQ(Lib().SQLColAttribute(st, 3, 11, name, sizeof name, &cb, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(name, "C");
    EXPECT_EQ(cb, 1);
}

// An UPDATE has no result columns, and the library reports that as an error with a row of its own
// instead of a count of zero. That row must not appear when the manager itself has failed.
TEST_F(OdbcForward, NumResultColsWithoutResultSet)
{
    Session s;
    SQLHDBC h = nullptr;
    SQLHSTMT st = Prepared(s, "FAKE1", "UPDATE t SET a = 1", &h);
    ASSERT_EQ(Lib().SQLExecute(st), SQL_SUCCESS);
    SQLSMALLINT n = -5;
    EXPECT_EQ(Lib().SQLNumResultCols(st, &n), SQL_ERROR);
    DiagRow d = Diag(h, st);
    // rc is what the reading of the diagnostic returned, not the result of the call that failed.
    EXPECT_EQ(d.rc, SQL_SUCCESS);
    EXPECT_EQ(d.state, "HYZZZ");
    EXPECT_EQ(d.native, 0);
    EXPECT_EQ(d.message, "Define implementer");
    // Handed out once: ODBC 2 callers read until 100.
    EXPECT_EQ(Diag(h, st).rc, SQL_NO_DATA_FOUND);
    // A failing count keeps the manager's own row.
    dm.fail("SQLNumResultCols", 1, SQL_ERROR, "S1010", "sequence");
    EXPECT_EQ(Lib().SQLNumResultCols(st, &n), SQL_ERROR);
    d = Diag(h, st);
    // S1010 arrives rewritten as HY010, and the next read finds nothing: the library has not added
    // its HYZZZ row to the manager's.
    EXPECT_EQ(d.state, "HY010");
    EXPECT_EQ(d.message, "sequence");
    EXPECT_EQ(Diag(h, st).rc, SQL_NO_DATA_FOUND);
}

// Prepare and execute turn SQL_SUCCESS_WITH_INFO into plain SQL_SUCCESS, while the other calls
// hand it on. The table runs in order on one statement, so preparing has to come before executing.
TEST_F(OdbcForward, SuccessWithInformationIsSuccess)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT st = s.Stmt(h);
    struct Case {
        // The manager's function, which is not always the library's: SQLBindParam arrives there as
        // SQLSetParam.
        const char* call;
        // The lambdas hold st, buf, ind and rows by reference, so these must live as long as the
        // table.
        std::function<SQLRETURN()> run;
        SQLRETURN expect;
    };
    char buf[8] = {};
    SQLINTEGER ind = 0, rows = 0;
    SQLSMALLINT n = 0;
    const Case cases[] = {
        {"SQLPrepare", [&] { return Lib().SQLPrepare(st, Sql("SELECT 1"), SQL_NTS); }, SQL_SUCCESS},
        {"SQLSetCursorName", [&] { return Lib().SQLSetCursorName(st, Sql("CUR1"), SQL_NTS); }, SQL_SUCCESS_WITH_INFO},
        {"SQLSetParam", [&] { return Lib().SQLBindParam(st, 1, SQL_C_CHAR, SQL_CHAR, 4, 0, buf, &ind); },
         SQL_SUCCESS_WITH_INFO},
        {"SQLExecute", [&] { return Lib().SQLExecute(st); }, SQL_SUCCESS},
        {"SQLExecDirect", [&] { return Lib().SQLExecDirect(st, Sql("SELECT 1"), SQL_NTS); }, SQL_SUCCESS_WITH_INFO},
        {"SQLBindCol", [&] { return Lib().SQLBindCol(st, 1, SQL_C_CHAR, buf, sizeof buf, &ind); },
         SQL_SUCCESS_WITH_INFO},
        {"SQLRowCount", [&] { return Lib().SQLRowCount(st, &rows); }, SQL_SUCCESS_WITH_INFO},
        {"SQLCancel", [&] { return Lib().SQLCancel(st); }, SQL_SUCCESS_WITH_INFO},
    };
    dm.result("exec", "A:1:4\nx\n");
    for (const Case& c : cases) {
        dm.fail(c.call, 1, SQL_SUCCESS_WITH_INFO, "01S02", "changed");
        EXPECT_EQ(c.run(), c.expect) << c.call;
        if (c.expect == SQL_SUCCESS_WITH_INFO) {
            DiagRow d = Diag(h, st);
            EXPECT_EQ(d.state, "01000") << c.call;
            EXPECT_EQ(d.message, "changed") << c.call;
        }
        // Empties the statement's diagnostics, including those of prepare and execute that are not
        // checked, so that the next row does not read an old one.
        while (Diag(h, st).rc != SQL_NO_DATA_FOUND) {
        }
    }
    // The name is stored although the manager answered with information rather than plain success.
    EXPECT_STREQ(static_cast<CLIStmt*>(st)->vcCurName, "CUR1");
    dm.fail("SQLNumResultCols", 1, SQL_SUCCESS_WITH_INFO, "01S02", "changed");
    EXPECT_EQ(Lib().SQLNumResultCols(st, &n), SQL_SUCCESS_WITH_INFO);
    // The count of 1 is column A, set up before the loop; with a column to count, the information
    // is passed on and no error is made of it.
    EXPECT_EQ(n, 1);
    // A shorter second name leaves exactly that name.
    ASSERT_EQ(Lib().SQLFreeStmt(st, SQL_CLOSE), SQL_SUCCESS);
    // Written over "CUR1" without a terminator, the two characters would read as "C2R1".
    EXPECT_EQ(Lib().SQLSetCursorName(st, Sql("C2"), SQL_NTS), SQL_SUCCESS);
    EXPECT_STREQ(static_cast<CLIStmt*>(st)->vcCurName, "C2");
    char cur[32] = {};
    SQLSMALLINT cb = 0;
    EXPECT_EQ(Lib().SQLGetCursorName(st, Sql(cur), sizeof cur, &cb), SQL_SUCCESS);
    EXPECT_STREQ(cur, "C2");
}

// One failing prepare per state, all on the same statement. States such as 23000, 24000 and 42P01
// must come through unchanged, while both S1 and S0 classes are mapped to their newer forms.
TEST_F(OdbcForward, StateRewrites)
{
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"S1T00", "HY100"}, {"S1000", "HY000"}, {"S0002", "42S02"}, {"01S02", "01000"},
                 {"IM002", "08001"}, {"IM001", "HYC00"}, {"08S01", "0A001"}, {"22008", "22007"},
                 {"70100", "HY008"}, {"37000", "42000"}, {"23000", "23000"}, {"24000", "24000"},
                 {"42P01", "42P01"}, {"S1C00", "HYC00"}, {"S0022", "42S22"}};
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT st = s.Stmt(h);
    for (const auto& c : cases) {
        dm.fail("SQLPrepare", 1, SQL_ERROR, c.from, "the source's text");
        EXPECT_EQ(Lib().SQLPrepare(st, Sql("SELEC 1"), SQL_NTS), SQL_ERROR);
        DiagRow d = Diag(h, st);
        EXPECT_EQ(d.rc, SQL_SUCCESS);
        EXPECT_EQ(d.state, c.to) << c.from;
        // Only the state is rewritten; the native code and the text pass through as the manager
        // gave them.
        EXPECT_EQ(d.native, 4711);
        EXPECT_EQ(d.message, "the source's text");
        d = Diag(h, st);
        EXPECT_EQ(d.rc, SQL_NO_DATA_FOUND);
        // A read that finds no row still sets the state, to 00000, so the caller is not left with
        // the one before.
        EXPECT_EQ(d.state, "00000");
    }
    // The state stays as it was after a failed prepare.
    EXPECT_EQ(static_cast<CLIStmt*>(st)->state, CLI_STMT_ALLOCATED);
}

TEST_F(OdbcForward, OwnRowCutAndNullPointers)
{
    Session s;
    SQLHDBC h = nullptr;
    SQLHSTMT st = Prepared(s, "FAKE1", "UPDATE t SET a = 1", &h);
    ASSERT_EQ(Lib().SQLExecute(st), SQL_SUCCESS);
    SQLSMALLINT n = 0;
    ASSERT_EQ(Lib().SQLNumResultCols(st, &n), SQL_ERROR);
    // Cut to the buffer with a terminator, never past it.
    char msg[8];
    std::memset(msg, 'Z', sizeof msg);
    SQLCHAR state[6] = {};
    SQLINTEGER native = -1;
    SQLSMALLINT cb = 0;
    EXPECT_EQ(Lib().SQLError(nullptr, nullptr, st, state, &native, Sql(msg), 5, &cb), SQL_SUCCESS_WITH_INFO);
    // A size of 5 leaves room for four characters and the terminator. The first byte beyond it,
    // msg[5], must keep its Z, and the length reports all 18 characters of "Define implementer".
    EXPECT_STREQ(msg, "Defi");
    EXPECT_EQ(msg[5], 'Z');
    EXPECT_EQ(cb, 18);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "HYZZZ");
    // Then the cut's own row, then nothing: the loop ends.
    EXPECT_EQ(Lib().SQLError(nullptr, nullptr, st, state, &native, Sql(msg), 5, &cb), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "HY090");
    EXPECT_EQ(Lib().SQLError(nullptr, nullptr, st, state, &native, Sql(msg), 5, &cb), SQL_NO_DATA_FOUND);
    // Null pointers are skipped, on both paths.
    ASSERT_EQ(Lib().SQLNumResultCols(st, &n), SQL_ERROR);
    // With a size of 0 the library's own text counts as cut, hence the information. The manager's
    // row, read the same way further down, gives plain success.
    EXPECT_EQ(Lib().SQLError(nullptr, nullptr, st, nullptr, nullptr, nullptr, 0, nullptr), SQL_SUCCESS_WITH_INFO);
    // The cut has left its own row, which has to be read before the next part starts.
    while (Diag(h, st).rc != SQL_NO_DATA_FOUND) {
    }
    dm.fail("SQLPrepare", 1, SQL_ERROR, "S1000", "general");
    EXPECT_EQ(Lib().SQLPrepare(st, Sql("x"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(Lib().SQLError(nullptr, nullptr, st, nullptr, nullptr, nullptr, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(Diag(h, st).rc, SQL_NO_DATA_FOUND);
    // A connection's call reports only the connection's diagnostics.
    dm.fail("SQLPrepare", 1, SQL_ERROR, "37000", "syntax");
    EXPECT_EQ(Lib().SQLPrepare(st, Sql("x"), SQL_NTS), SQL_ERROR);
    // Asking with the connection alone finds nothing and must not use up the statement's row,
    // which is read next.
    EXPECT_EQ(Diag(h).rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(Diag(h, st).state, "42000");
}

// Only the name with double-byte characters gets quotes; the rest of the statement stays as
// written.
TEST_F(OdbcForward, DoubleByteNamesReachTheSourceQuoted)
{
    Session s;
    SQLHDBC h = s.Connect("DBCS");
    SQLHSTMT st = s.Stmt(h);
    ASSERT_EQ(Lib().SQLPrepare(st, Sql("SELECT * FROM 社員 WHERE a = 1"), SQL_NTS), SQL_SUCCESS);
    EXPECT_NE(dm.Log().find("SELECT * FROM \"社員\" WHERE a = 1"), std::string::npos) << dm.Log();
    // Without the key the text goes as it is.
    SQLHSTMT st2 = s.Stmt(s.Connect("FAKE1"));
    ASSERT_EQ(Lib().SQLExecDirect(st2, Sql("SELECT * FROM 社員"), SQL_NTS), SQL_SUCCESS);
    // The line end in the search shows that nothing was added after the name. The first statement
    // cannot match, as its name has a quote in front.
    EXPECT_NE(dm.Log().find("SELECT * FROM 社員\n"), std::string::npos) << dm.Log();
}

TEST_F(OdbcForward, StatementOptionIsSixteenBits)
{
    Session s;
    SQLHSTMT st = s.Stmt(s.Connect("FAKE1"));
    // Two 16-bit halves, so a 32-bit write through the option pointer would change the canary.
    struct {
        uint16_t v;
        uint16_t canary;
    } opt{0, 0xBEEF};
    EXPECT_EQ(Lib().SQLGetStmtOption(st, 102, &opt), SQL_SUCCESS);
    EXPECT_EQ(opt.v, 1);
    EXPECT_EQ(opt.canary, 0xBEEF);
    opt.v = 0;
    EXPECT_EQ(Lib().SQLSetStmtOption(st, 102, &opt), SQL_SUCCESS);
    // The value set is kept in the statement's own record, not only passed along.
    EXPECT_EQ(SEntry(st)->sOpt, 0);
    // Any other option is accepted and left alone.
    uint32_t other = 0x12345678;
    EXPECT_EQ(Lib().SQLSetStmtOption(st, 0, &other), SQL_SUCCESS);
    EXPECT_EQ(Lib().SQLGetStmtOption(st, 0, &other), SQL_SUCCESS);
    // A get of such an option writes nothing, so the caller's variable keeps all 32 bits.
    EXPECT_EQ(other, 0x12345678u);
    EXPECT_EQ(SEntry(st)->sOpt, 0);
}

}  // namespace
