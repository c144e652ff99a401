// Execute, open and describe through the database library: parameters of every
// buffer type, arrays of parameter sets, PL/SQL outputs, auto-commit, result sets.
#include <cstdio>

#include "engine_util.h"

using namespace eng;

namespace {

// Drives the driver's prepare, bind, execute and describe calls against a live scene, with a new
// scene, connection and statement for each test. A test makes its own tables through the statement
// handle h, then checks return codes and diagnostic rows, the driver's internal statement record,
// or the stored data. Stored data is read through peek, which sees only committed work, so a test
// commits with a PL/SQL block, auto-commit or a disconnect before it expects its rows there. A
// count read before that shows the transaction is still open.
class EngineExecute : public ::testing::TestWithParam<const char*> {
protected:
    // The fatal assertions matter here: when one fails, GoogleTest skips the test body, so no test
    // runs with a null hdbc or h.
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
        h = s.Stmt(hdbc);
    }
    SQLRETURN Prepare(const std::string& sql) { return SQLPrepare(h, Sql(sql.c_str()), SQL_NTS); }
    // The count starts at -1 so that a call which leaves it untouched cannot pass for 0, the count
    // expected after a query is opened.
    int32_t RowCount()
    {
        SQLINTEGER n = -1;
        EXPECT_EQ(SQLRowCount(h, &n), SQL_SUCCESS);
        return n;
    }

    // Members are destroyed in reverse order, so peek and the session go before the scene they
    // were opened in. Keep scene first.
    Scene scene{GetParam()};
    Session s;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT h = nullptr;
    Peek peek;
};

// One row goes in through seven bindings, then a second through the same bindings with other
// buffer contents, which shows that execute reads the buffers anew each time.
TEST_P(EngineExecute, ParametersOfEveryBufferType)
{
    Exec(h, "create table vals (c varchar2(20), l number(10), s number(5), f number, d number, "
            "n varchar2(5), r raw(8))");
    ASSERT_EQ(Prepare("insert into vals values (?, ?, ?, ?, ?, ?, ?)"), SQL_SUCCESS) << Show(h);
    char c[21] = "hello";
    int32_t l = 123456;
    int16_t sh = -12;
    float f = 1.5f;
    double d = 2.25;
    char n[6] = "";
    // The middle byte is zero, so the value can only arrive whole if its length is taken from cbR,
    // which is 3, and not from a terminator.
    char r[3] = {1, 0, 2};
    SQLINTEGER cbC = SQL_NTS, cbL = 0, cbS = 0, cbF = 0, cbD = 0, cbN = SQL_NULL_DATA, cbR = 3;
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_CHAR, SQL_CHAR, 20, 0, c, &cbC), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLBindParam(h, 2, SQL_C_LONG, SQL_INTEGER, 10, 0, &l, &cbL), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLBindParam(h, 3, SQL_C_SHORT, SQL_SMALLINT, 5, 0, &sh, &cbS), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLBindParam(h, 4, SQL_C_FLOAT, SQL_REAL, 7, 0, &f, &cbF), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLBindParam(h, 5, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &d, &cbD), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLBindParam(h, 6, SQL_C_CHAR, SQL_VARCHAR, 5, 0, n, &cbN), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLBindParam(h, 7, SQL_C_CHAR, 22, 8, 0, r, &cbR), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(RowCount(), 1);
    // In these tests state is 3 after an execute that succeeds, even with a warning, and 2 after
    // one that Oracle refuses. The cursor name stays empty because an insert opens no cursor; the
    // query test gets SQLCUR0.
    EXPECT_EQ(Rec(h)->state, 3);
    EXPECT_EQ(Rec(h)->curstate, 3);
    EXPECT_STREQ(Rec(h)->vcCurName, "");

    // The same statement again with other values, and a length instead of a terminator.
    std::snprintf(c, sizeof c, "abcdefgh");
    // The bindings hold the addresses of these variables, so no new SQLBindParam is needed. A
    // count of 3 takes only "abc" from "abcdefgh".
    cbC = 3;
    l = -7;
    sh = 32000;
    f = -0.25f;
    d = 1e10;
    std::snprintf(n, sizeof n, "xy");
    cbN = SQL_NTS;
    cbR = SQL_NULL_DATA;
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    Exec(h, "begin commit; end;");
    // Descending l puts 123456 before -7, which fixes the order of the two rows. A null reads back
    // as "~", as n does in the first row.
    EXPECT_EQ(peek.Rows("select c, l, s, f, d, n from vals order by l desc"),
              (std::vector<std::string>{"hello|123456|-12|1.5|2.25|~", "abc|-7|32000|-.25|10000000000|xy"}));
    // The raw column is left out of the row text above, so its null from the second execute and
    // its three bytes from the first are checked apart.
    EXPECT_EQ(peek.Rows("select count(*) from vals where r is null"), std::vector<std::string>{"1"});
    EXPECT_EQ(peek.One("select length(r) from vals where r is not null"), "3");
}

// Element widths are the column size given at binding; character values shorter than
// the width must arrive without the bytes after them.
TEST_P(EngineExecute, ArrayInsertOf25Rows)
{
    Exec(h, "create table arr (id number(5), name varchar2(12), code varchar2(4), score number)");
    ASSERT_EQ(Prepare("insert into arr values (?, ?, ?, ?)"), SQL_SUCCESS) << Show(h);
    constexpr int kRows = 25;
    int32_t ids[kRows];
    // Each array is bound by its first element, and the column size given at binding is the step
    // between elements: 12 here and 4 for codes. The inner dimensions must equal those sizes, or
    // later rows would be read from the wrong offset.
    char names[kRows][12] = {};
    SQLINTEGER nameLen[kRows];
    char codes[kRows][4] = {};
    SQLINTEGER codeLen[kRows];
    double scores[kRows];
    SQLINTEGER scoreInd[kRows];
    for (int i = 0; i < kRows; ++i) {
        ids[i] = i + 1;
        // The precision runs from 1 to 10, so the lengths vary: i = 0 gives "n0", i = 10 gives
        // "n10" and i = 9 gives "n0000000009". That longest one has 11 characters and still fits
        // its 12 bytes with the terminator.
        std::snprintf(names[i], sizeof names[i], "n%.*d", i % 10 + 1, i);
        nameLen[i] = SQL_NTS;
        // "WXYZ" fills its element with no terminator, although its length is SQL_NTS. The driver
        // has to stop at the column size, or it would run on into the next element.
        std::memcpy(codes[i], i % 2 == 0 ? "AB\0\0" : "WXYZ", 4);
        codeLen[i] = SQL_NTS;
        scores[i] = i * 0.5;
        scoreInd[i] = i % 5 == 0 ? SQL_NULL_DATA : 0;
    }
    SQLINTEGER idInd[kRows] = {};
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, ids, idInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 2, SQL_C_CHAR, SQL_CHAR, 12, 0, names, nameLen), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 3, SQL_C_CHAR, SQL_CHAR, 4, 0, codes, codeLen), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 4, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, scores, scoreInd), SQL_SUCCESS);
    SQLUINTEGER processed = 0;
    ParamSet(h, kRows, &processed);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(processed, 25u);
    EXPECT_EQ(RowCount(), 25);
    Exec(h, "begin commit; end;");

    std::vector<std::string> want;
    for (int i = 0; i < kRows; ++i) {
        std::string name = names[i];
        // Oracle prints no zero before the decimal point, so i = 1 gives ".5", while i = 2 gives
        // "1" and i = 3 gives "1.5". Every fifth row, from i = 0, was bound as null and reads "~".
        std::string score = i % 5 == 0 ? "~" : (i < 2 ? "" : std::to_string(i / 2)) + (i % 2 != 0 ? ".5" : "");
        // The length is compared as well as the text, so stray bytes behind a short name would
        // show even if they did not print.
        want.push_back(std::to_string(i + 1) + "|" + name + "|" + std::to_string(name.size()) + "|" +
                       (i % 2 == 0 ? "AB" : "WXYZ") + "|" + score);
    }
    EXPECT_EQ(peek.Rows("select id, name, length(name), code, score from arr order by id"), want);
}

// An array execute stops at the first set that fails, but the sets before it stay done in the
// transaction.
TEST_P(EngineExecute, FailingRowInAnArrayReportsTheRowsDone)
{
    Exec(h, "create table uniq (id number(5) primary key)");
    ASSERT_EQ(Prepare("insert into uniq values (?)"), SQL_SUCCESS) << Show(h);
    // The second 2 breaks the primary key, so sets one and two are done, and 4 and 5 are never
    // inserted.
    int32_t ids[5] = {1, 2, 2, 4, 5};
    SQLINTEGER ind[5] = {};
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, ids, ind), SQL_SUCCESS);
    // The odd starting value shows that the 2 expected below was written by the driver.
    SQLUINTEGER processed = 99;
    ParamSet(h, 5, &processed);
    EXPECT_EQ(SQLExecute(h), SQL_ERROR);
    EXPECT_EQ(processed, 2u);
    Row r = RowOf(h);
    // The native code is the Oracle error number negated, so ORA-00001 gives -1.
    EXPECT_EQ(r.native, -1);
    EXPECT_EQ(r.state, "23000");
    EXPECT_EQ(r.message.rfind("ORA-00001", 0), 0u) << r.message;
    EXPECT_EQ(Rec(h)->state, 2);
    // The rows before the failing one stand in the open transaction.
    EXPECT_EQ(peek.One("select count(*) from uniq"), "0");
    // Disconnecting commits the open transaction, which is why peek counts no rows before it and
    // finds 1 and 2 after it.
    ASSERT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
    EXPECT_EQ(peek.Rows("select id from uniq order by id"), (std::vector<std::string>{"1", "2"}));
}

// The markers are numbered from left to right: 1 is assigned from 2, the only pure input, and 3, 4
// and 5 are outputs. The length variable of a character output gives its room on the way in and
// its length, or SQL_NULL_DATA, on the way out.
TEST_P(EngineExecute, PlsqlBlockHandsBackItsOutputs)
{
    Exec(h, "create table once_t (n number)");
    ASSERT_EQ(Prepare("begin ? := upper(?) || 'xyz'; ? := 41 + 1; ? := null; ? := 'ab'; "
                      "insert into once_t values (1); end;"),
              SQL_SUCCESS)
        << Show(h);
    EXPECT_EQ(Rec(h)->kind, 5);
    char out[21];
    // The fill makes an overrun visible: "ABCxyz" takes bytes 0 to 5 and its terminator byte 6, so
    // byte 7 must still be '#'.
    std::memset(out, '#', sizeof out);
    SQLINTEGER cbOut = 20;
    char in[] = "abc";
    SQLINTEGER cbIn = SQL_NTS;
    int32_t num = 0;
    SQLINTEGER cbNum = 0;
    char gone[11] = "old value";
    SQLINTEGER cbGone = 10;
    // The buffer has one byte more than the bound size of 2, so a terminator written after "ab"
    // would replace the '#'.
    char exact[3] = {'?', '?', '#'};
    SQLINTEGER cbExact = 2;
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_CHAR, SQL_CHAR, 20, 0, out, &cbOut), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 2, SQL_C_CHAR, SQL_CHAR, 3, 0, in, &cbIn), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 3, SQL_C_LONG, SQL_INTEGER, 10, 0, &num, &cbNum), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 4, SQL_C_CHAR, SQL_CHAR, 10, 0, gone, &cbGone), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 5, SQL_C_CHAR, SQL_CHAR, 2, 0, exact, &cbExact), SQL_SUCCESS);
    // A PL/SQL block runs once whatever the parameter-set size says.
    SQLUINTEGER processed = 0;
    ParamSet(h, 3, &processed);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    EXPECT_STREQ(out, "ABCxyz");
    EXPECT_EQ(cbOut, 6);
    EXPECT_EQ(out[7], '#') << "nothing written past the value and its terminator";
    EXPECT_EQ(num, 42);
    EXPECT_EQ(cbGone, SQL_NULL_DATA);
    // A value as long as its input length gets its length but no terminator.
    EXPECT_EQ(std::string(exact, 3), "ab#");
    EXPECT_EQ(cbExact, 2);
    // The commit runs on another statement of the same connection, which is enough because the
    // transaction belongs to the connection.
    Exec(s.Stmt(hdbc), "begin commit; end;");
    EXPECT_EQ(peek.One("select count(*) from once_t"), "1");
}

// Three inserts, with auto-commit off, on and off again, tell apart what each execute commits.
TEST_P(EngineExecute, AutoCommitOnAndOff)
{
    Exec(h, "create table ac (n number)");
    ASSERT_EQ(Prepare("insert into ac values (?)"), SQL_SUCCESS) << Show(h);
    int32_t v = 0;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &v, &cb), SQL_SUCCESS);
    v = 1;
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(peek.One("select count(*) from ac"), "0") << "off: nothing committed";
    AutoCommit(hdbc, true);
    // The commit after this execute covers the whole transaction, so the row with 1, left open
    // before, is committed too and the count goes from 0 to 2.
    v = 2;
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(RowCount(), 1) << "the count of the EXECUTE, not of the COMMIT";
    EXPECT_EQ(peek.One("select count(*) from ac"), "2") << "on: the transaction is committed";
    AutoCommit(hdbc, false);
    v = 3;
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(peek.One("select count(*) from ac"), "2");
    // The third row was inserted with auto-commit off, so only the commit made by disconnecting
    // brings the count to 3.
    ASSERT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
    EXPECT_EQ(peek.One("select count(*) from ac"), "3");
}

// Executing a query opens its cursor without fetching, so the row count is 0 and the fetch
// position is -1, while the columns can already be described.
TEST_P(EngineExecute, QueryIsOpenedAndDescribed)
{
    Exec(h, "create table q (id number(5) not null, name varchar2(10), born date)");
    Exec(h, "insert into q values (1, 'one', sysdate)");
    ASSERT_EQ(Prepare("select id, name, born from q where id > ?"), SQL_SUCCESS) << Show(h);
    int32_t floor = 0;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, &floor, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Rec(h)->state, 3);
    EXPECT_EQ(Rec(h)->curstate, 0);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_STREQ(Rec(h)->vcCurName, "SQLCUR0");
    EXPECT_EQ(ORAStmtOf(Rec(h))->vRow.iFetPos, -1);
    EXPECT_EQ(ORAStmtOf(Rec(h))->vRow.cDa, 3);
    EXPECT_EQ(ORAStmtOf(Rec(h))->vRow.cSelDim, 1);
    SQLSMALLINT cCol = 0;
    ASSERT_EQ(SQLNumResultCols(h, &cCol), SQL_SUCCESS);
    EXPECT_EQ(cCol, 3);
    SQLCHAR name[32] = {};
    SQLSMALLINT cbName = 0, fType = 0, ibScale = 0, fNullable = 0;
    SQLUINTEGER cbDef = 0;
    ASSERT_EQ(SQLDescribeCol(h, 2, name, sizeof name, &cbName, &fType, &cbDef, &ibScale, &fNullable), SQL_SUCCESS)
        << Show(h);
    // Oracle folds unquoted names to upper case, so the column created as name comes back as NAME.
    EXPECT_STREQ(reinterpret_cast<char*>(name), "NAME");
    EXPECT_EQ(fType, SQL_VARCHAR);
    EXPECT_EQ(cbDef, 10u);
    EXPECT_EQ(fNullable, 1);
    ASSERT_EQ(SQLDescribeCol(h, 1, name, sizeof name, &cbName, &fType, &cbDef, &ibScale, &fNullable), SQL_SUCCESS);
    // The id column was declared not null. The earlier call left 1 in this variable, so the 0 is a
    // fresh answer.
    EXPECT_EQ(fNullable, 0);

    // Closed and executed again; then dropped with its cursor open.
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS) << Show(h);
    // Closing ends the cursor but keeps the prepared text and the binding of floor, so the next
    // execute needs neither again.
    EXPECT_EQ(Rec(h)->curstate, 2);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    // The drop frees the handle, so nothing may use h after this.
    ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS) << Show(h);
}

TEST_P(EngineExecute, MoreSelectedItemsThanTheLimit)
{
    // Alone on its DBMS slot, a connection reads the configuration.
    ASSERT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
    // The setting must be written after the disconnect and before the next connect, since it is
    // read when the connection is made.
    scene.DriverIni("MaxParam=3\n");
    SQLHDBC hSmall;
    ASSERT_EQ(s.Connect("SALESDB", &hSmall), SQL_SUCCESS) << Show(hSmall);
    SQLHSTMT hs = s.Stmt(hSmall);
    ASSERT_EQ(SQLExecDirect(hs, Sql("select 1, 2, 3 from dual"), SQL_NTS), SQL_SUCCESS) << Show(hs);
    // The limit itself is allowed: with MaxParam=3 three items pass and the fourth is refused.
    EXPECT_EQ(SQLExecDirect(hs, Sql("select 1, 2, 3, 4 from dual"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(hs).state, "HY011");
    EXPECT_EQ(RowOf(hs).message, "Too many selected rows. Must be less than 3.");
    EXPECT_EQ(Rec(hs)->curstate, 0) << "the cursor stays open";
}

// A procedure that compiles with errors is a warning and not a failure: the call returns
// SQL_SUCCESS_WITH_INFO with a diagnostic row whose native code is 0. The handle stays usable, as
// the statements after it show.
TEST_P(EngineExecute, CompileWarningComesBackWithItsRow)
{
    EXPECT_EQ(SQLExecDirect(h, Sql("create or replace procedure broken is begin if 1 = 1 then null; end if; end;"),
                            SQL_NTS),
              SQL_SUCCESS_WITH_INFO);
    Row r = RowOf(h);
    EXPECT_EQ(r.state, "HYZZZ");
    EXPECT_EQ(r.native, 0);
    EXPECT_EQ(r.message, "PL/SQLコンパイルエラーが発生しました");
    EXPECT_EQ(Rec(h)->state, 3);

    Exec(h, "create table calls (n number)");
    Exec(h, "create or replace procedure good (p in number) is begin insert into calls values (p); end;");
    ASSERT_EQ(Prepare("begin good(?); end;"), SQL_SUCCESS) << Show(h);
    int32_t v = 9;
    SQLINTEGER cb = 0;
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &v, &cb), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    Exec(h, "begin commit; end;");
    EXPECT_EQ(peek.One("select n from calls"), "9");
}

// The trigger of the report, through the driver: it compiles, fires, drops, and goes with
// its table.
TEST_P(EngineExecute, TriggerCompilesFiresAndGoesWithItsTable)
{
    Exec(h, "create table t9 (id number(4), v number(4))");
    Exec(h, "create table t9_log (id number(4), old_v number(4), new_v number(4))");
    Exec(h, "insert into t9 values (1, 10)");
    // The :OLD and :NEW names are part of the trigger's text. The statement runs with nothing
    // bound, so they must not be taken for parameters.
    const char* create = "CREATE TRIGGER trg1 BEFORE UPDATE ON t9 FOR EACH ROW BEGIN "
                         "INSERT INTO t9_log VALUES (:OLD.id, :OLD.v, :NEW.v); END;";
    EXPECT_EQ(SQLExecDirect(h, Sql(create), SQL_NTS), SQL_SUCCESS) << Show(h);
    // This moves v from 10 to 11, and the trigger logs both values as 1|10|11.
    Exec(h, "update t9 set v = v + 1");
    Exec(h, "begin commit; end;");
    EXPECT_EQ(peek.One("select id, old_v, new_v from t9_log"), "1|10|11");
    EXPECT_EQ(peek.One("select status from all_objects where object_name = 'TRG1'"), "VALID");
    Exec(h, "drop trigger trg1");
    Exec(h, "update t9 set v = v + 1");
    Exec(h, "begin commit; end;");
    // The second update ran after the drop, so the log still holds only the first update's row.
    EXPECT_EQ(peek.One("select count(*) from t9_log"), "1");
    EXPECT_EQ(SQLExecDirect(h, Sql("drop trigger trg1"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(h).native, -4080);
    Exec(h, create);
    // Dropping the table takes the trigger with it, which also frees the name: the same create
    // text succeeds again below once the table is back.
    Exec(h, "drop table t9");
    EXPECT_EQ(peek.One("select count(*) from all_objects where object_name = 'TRG1'"), "0");
    Exec(h, "create table t9 (id number(4), v number(4))");
    EXPECT_EQ(SQLExecDirect(h, Sql(create), SQL_NTS), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(SQLExecDirect(h, Sql("create trigger trg2 instead of insert on t9 for each row begin null; end;"),
                            SQL_NTS),
              SQL_ERROR);
    EXPECT_EQ(RowOf(h).native, -3001);
}

// A statement handle used for a query and then for other statements counts no result
// columns for them, as a fresh handle does.
TEST_P(EngineExecute, NoResultColumnsAfterAQueryOnTheSameHandle)
{
    Exec(h, "create table rc (a number, b varchar2(4), c date)");
    // The order and the single pass matter: the last entry creates rc2, which is dropped after the
    // loop, so a second run of it would fail.
    const char* const others[] = {
        "insert into rc values (1, 'x', sysdate)",
        "update rc set a = 2",
        "begin null; end;",
        "create table rc2 (n number)",
    };
    SQLHSTMT hFresh = s.Stmt(hdbc);
    for (const char* sql : others) {
        SCOPED_TRACE(sql);
        ASSERT_EQ(SQLExecDirect(h, Sql("select a, b, c from rc"), SQL_NTS), SQL_SUCCESS) << Show(h);
        SQLSMALLINT n = -1;
        ASSERT_EQ(SQLNumResultCols(h, &n), SQL_SUCCESS);
        EXPECT_EQ(n, 3);
        ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
        ASSERT_EQ(Prepare(sql), SQL_SUCCESS) << Show(h);
        // The variable still holds 3 from the query, so it is reset to keep a call that writes
        // nothing from passing.
        n = -1;
        ASSERT_EQ(SQLNumResultCols(h, &n), SQL_SUCCESS);
        EXPECT_EQ(n, 0) << "prepared";
        ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
        n = -1;
        ASSERT_EQ(SQLNumResultCols(h, &n), SQL_SUCCESS);
        EXPECT_EQ(n, 0) << "executed";
        EXPECT_EQ(SQLDescribeCol(h, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);
    }
    // This drops the table left by the loop and also gives the fresh handle a statement of its own
    // to compare with.
    Exec(hFresh, "drop table rc2");
    SQLSMALLINT n = -1;
    ASSERT_EQ(SQLNumResultCols(hFresh, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 0) << "a fresh handle";
}

// Errors raised while executing come back from SQLExecDirect itself, with the negated Oracle
// number and a matching SQLSTATE. The division by zero needs no fetch to show.
TEST_P(EngineExecute, OracleRefusalOfTheExecute)
{
    Exec(h, "create table short_t (s varchar2(3))");
    Exec(h, "insert into short_t values ('abc')");
    EXPECT_EQ(SQLExecDirect(h, Sql("insert into short_t values ('abcd')"), SQL_NTS), SQL_ERROR);
    Row r = RowOf(h);
    EXPECT_EQ(r.native, -1401);
    EXPECT_EQ(r.state, "23000");
    EXPECT_EQ(Rec(h)->state, 2);
    EXPECT_EQ(SQLExecDirect(h, Sql("select 1 / 0 from dual"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(h).native, -1476);
    EXPECT_EQ(RowOf(h).state, "22012");
}

// A parameterized suite runs only when it is instantiated; this supplies the build strings that
// GetParam() hands to the scene.
ENGINE_OVER_BUILDS(EngineExecute);

}  // namespace
