// Answers of the embedded database as Oracle gives them, through the database library
// and the driver: arithmetic that follows the expression's grammar whatever the runs of
// signs, a zero divisor refused in every shape, expression columns named as written and
// typed by their expression, NULLs where Oracle orders them, and numbers rounded half
// away from zero to the scale of a cast or a column.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_util.h"

using namespace eng;

namespace {

// Each test gets a scene, a connection to ORADB and one statement handle of its own, and runs once
// for each driver build. The handle is shared by the helpers and the test bodies, so whoever opens
// a cursor or binds a local closes and unbinds it before the next statement.
class EngineAnswers : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can rely
        // on a connected handle.
        ASSERT_TRUE(scene.Ready());
        ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
        h = s.Stmt(hdbc);
    }

    // Every row of a query, columns fetched as text ("|" between them, "~" for NULL);
    // a failure as "error" and the native code, in place of the row it stopped at.
    std::vector<std::string> Rows(const std::string& sql)
    {
        // An execute that fails returns before anything is bound and gives the error as the single
        // element. A failure during the fetch adds it behind the rows already read, so in both
        // cases the error is the last element.
        std::vector<std::string> rows;
        if (SQLExecDirect(h, Sql(sql.c_str()), SQL_NTS) != SQL_SUCCESS)
            return {"error " + std::to_string(RowOf(h).native)};
        SQLSMALLINT n = 0;
        EXPECT_EQ(SQLNumResultCols(h, &n), SQL_SUCCESS) << Show(h);
        // Sized once, before the binding: the driver keeps the addresses of these elements for
        // every fetch, so the vectors must not grow afterwards. A column has room for 63
        // characters and the terminator.
        std::vector<std::array<char, 64>> v(static_cast<size_t>(n));
        std::vector<SQLINTEGER> len(static_cast<size_t>(n));
        for (SQLSMALLINT i = 0; i < n; ++i)
            EXPECT_EQ(SQLBindCol(h, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, v[i].data(), 64, &len[i]),
                      SQL_SUCCESS);
        SQLRETURN rc;
        while ((rc = SQLFetch(h)) == SQL_SUCCESS) {
            std::string r;
            for (size_t i = 0; i < v.size(); ++i)
                r += (i ? "|" : "") + (len[i] == SQL_NULL_DATA ? std::string("~") : std::string(v[i].data()));
            rows.push_back(r);
        }
        if (rc != SQL_NO_DATA_FOUND)
            rows.push_back("error " + std::to_string(RowOf(h).native));
        // The bound buffers are locals, so they must be unbound before the return; a later fetch
        // on the same handle would write into dead storage.
        SQLFreeStmt(h, SQL_CLOSE);
        SQLFreeStmt(h, SQL_UNBIND);
        return rows;
    }
    std::string One(const std::string& sql)
    {
        // An error is a single element as well, so One hands back "error -1438" like a value, and
        // a table of cases can expect it. Any other count shows up as "<2 rows>" in the failure
        // message.
        std::vector<std::string> r = Rows(sql);
        return r.size() == 1 ? r[0] : "<" + std::to_string(r.size()) + " rows>";
    }
    // The numbers of a one-column query, fetched as doubles (NAN for NULL).
    std::vector<double> Numbers(const std::string& sql)
    {
        std::vector<double> out;
        EXPECT_EQ(SQLExecDirect(h, Sql(sql.c_str()), SQL_NTS), SQL_SUCCESS) << sql << ": " << Show(h);
        double d = 0;
        SQLINTEGER len = 0;
        EXPECT_EQ(SQLBindCol(h, 1, SQL_C_DOUBLE, &d, 8, &len), SQL_SUCCESS);
        // A failed fetch ends the loop just as the end of the rows does, so callers compare the
        // number of values with what they expect.
        while (SQLFetch(h) == SQL_SUCCESS)
            out.push_back(len == SQL_NULL_DATA ? NAN : d);
        SQLFreeStmt(h, SQL_CLOSE);
        SQLFreeStmt(h, SQL_UNBIND);
        return out;
    }
    // Not in col0 order on purpose of the queries that sort: ordered by col0 the rows are 15, 87
    // and 97.
    void Table0()
    {
        Exec(h, "create table tab0 (col0 number, col1 number, col2 number)");
        Exec(h, "insert into tab0 values (97, 1, 99)");
        Exec(h, "insert into tab0 values (15, 81, 47)");
        Exec(h, "insert into tab0 values (87, 21, 10)");
    }

    // The order matters. The scene sets the environment variables and makes the databases before
    // the session allocates its handles, and on the way out the peek and the session are gone
    // before the scene takes its folder away.
    Scene scene{GetParam()};
    Session s;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT h = nullptr;
    Peek peek;
};

// Two minus signs cancel and bind to the operand beside them, not to the rest of the expression.
// So 100 / - - 10 * 2 / 4 runs left to right as 10, 20, 5; were the signs to take in everything
// after them, it would be 100 / 5 = 20.
TEST_P(EngineAnswers, ArithmeticFollowsTheGrammarWhateverTheSigns)
{
    Table0();
    const struct {
        const char* expr;
        const char* value;
    } cases[] = {
        {"100 / - - 10 * 2 / 4", "5"},
        {"7 / - - 2", "3.5"},
        {"7 / + - 2", "-3.5"},
        {"- - 7 / 2 * - 2", "-7"},
        {"10 / 4", "2.5"},
        {"(1 + 2) / - (3 - 7)", ".75"},
        {"1 || 2 * 3", "16"},      // || after *, as + and - come after it
        {"2 * 3 || 4", "64"},
        {"1 + 2 || 'x'", "3x"},    // || and + side by side, left to right
        {"- 2 || 'x'", "-2x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(One(std::string("select ") + c.expr + " from dual"), c.value);
    }
    // Here the operands are columns, so the value differs by row. Times 10 / 5 doubles each
    // quotient: about 3.45 for 81 / 47, 4.2 for 21 / 10 and 0.02 for 1 / 99. The condition "> 1"
    // below therefore keeps 15 and 87 and drops 97.
    const std::vector<double> per = Numbers("select col1 / - - col2 * 10 / 5 from tab0 order by col0");
    ASSERT_EQ(per.size(), 3u);
    EXPECT_NEAR(per[0], 81.0 / 47 * 10 / 5, 1e-12);
    EXPECT_NEAR(per[1], 21.0 / 10 * 10 / 5, 1e-12);
    EXPECT_NEAR(per[2], 1.0 / 99 * 10 / 5, 1e-12);
    EXPECT_EQ(Rows("select col0 from tab0 where col1 / - - col2 * 10 / 5 > 1 order by col0"),
              (std::vector<std::string>{"15", "87"}));
}

TEST_P(EngineAnswers, ZeroDivisorRefusedInEveryShape)
{
    Table0();
    // The zero comes as a literal, behind signs, as a decimal, as text, from a calculation, a
    // CASE, a function and a subquery, and the division stands in the select list, the WHERE, the
    // ORDER BY and the GROUP BY.
    const char* const shapes[] = {
        "select 1 / 0 from dual",
        "select 1 / - - 0 from dual",
        "select 1 / + - 0 from dual",
        "select 1 / -0.0 from dual",
        "select 1 / (1 - 1) from dual",
        "select 0 / 0 from dual",
        "select 5 * 2 / 0 from dual",
        "select - - 5 / 0 * 3 from dual",
        "select 1 / 0 / 2 from dual",
        "select 1 / (0) from dual",
        "select 1 / '0' from dual",
        "select 1 / case when 1 = 1 then 0 end from dual",
        "select 1 / nvl(null, 0) from dual",
        "select 1 / (select 0 from dual) from dual",
        "select (1 / 0) || 'x' from dual",
        "select abs(1 / - - 0) from dual",
        "select col0 / 0 from tab0",
        "select col1 / - - (col2 - col2) * 10 / 5 from tab0",
        "select col0 from tab0 where col1 / - - 0 > 1",
        "select col0 from tab0 order by col0 / - - 0",
        "select count(*) from tab0 group by col0 / - - 0",
    };
    for (const char* sql : shapes) {
        SCOPED_TRACE(sql);
        // The error may come from the execute or from a fetch, after some rows. The last element
        // holds it in both cases, and the check for an empty result guards back().
        std::vector<std::string> r = Rows(sql);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.back(), "error -1476");
    }
    // A NULL operand gives NULL, zero divisor or not.
    EXPECT_EQ(One("select null / 0, 0 / null from dual"), "~|~");
}

TEST_P(EngineAnswers, ExpressionColumnsNamedAsWritten)
{
    ASSERT_EQ(SQLExecDirect(h,
                            Sql("select 100 / - - 10 * 2 / 4, user, sysdate, cast(2.5 as integer), "
                                "7/2 half, ''  from dual"),
                            SQL_NTS),
              SQL_SUCCESS)
        << Show(h);
    const char* const names[] = {"100 / - - 10 * 2 / 4", "USER", "SYSDATE", "CAST(2.5 AS INTEGER)", "HALF", "''"};
    for (int i = 0; i < 6; ++i) {
        SQLCHAR name[64] = {};
        SQLSMALLINT cbName = 0, fType = 0, ibScale = 0, fNullable = 0;
        SQLUINTEGER cbDef = 0;
        ASSERT_EQ(SQLDescribeCol(h, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &cbName, &fType, &cbDef,
                                 &ibScale, &fNullable),
                  SQL_SUCCESS)
            << Show(h);
        // The string is built with the length the driver returned, so a wrong cbName fails the
        // comparison as much as a wrong name.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name), static_cast<size_t>(cbName)), names[i]);
    }
    SQLFreeStmt(h, SQL_CLOSE);
}

// A column's type has to come from the expression, not from the first value: the table holds an
// all-NULL row, and a varchar2 whose text reads like a date.
TEST_P(EngineAnswers, ExpressionColumnsTypedByTheirExpression)
{
    Exec(h, "create table tn (a number, v varchar2(20), d date)");
    Exec(h, "insert into tn values (null, null, null)");
    Exec(h, "insert into tn values (1, '2001-02-03 04:05:06', '2024-01-02 03:04:05')");
    Exec(h, "insert into tn values (2, 'b', null)");
    struct Col {
        SQLSMALLINT fType;
        SQLUINTEGER cbDef;   // 0: not looked at
    };
    // These statements are described and closed without a fetch. That lets 'x' || 3 - 1 stand
    // here: || and - go left to right, so it is the text x3 minus 1, which has the type of a
    // number although no value could come of it.
    const struct {
        const char* sql;
        std::vector<Col> cols;
    } cases[] = {
        // the first row's value is NULL, in either order
        {"select a * 2 from tn order by a", {{SQL_NUMERIC, 0}}},
        {"select a * 2 from tn order by a desc", {{SQL_NUMERIC, 0}}},
        // a text that looks like a date stays text; a date stays a date when NULL comes first
        {"select nvl(v, 'x'), max(d), upper(v) from tn", {{SQL_VARCHAR, 20}, {SQL_TIMESTAMP, 0}, {SQL_VARCHAR, 20}}},
        {"select d, nvl(d, d) from tn order by d nulls first", {{SQL_TIMESTAMP, 0}, {SQL_TIMESTAMP, 0}}},
        {"select count(*), sum(a) / 2, 'abc' from tn", {{SQL_NUMERIC, 0}, {SQL_NUMERIC, 0}, {SQL_CHAR, 3}}},
        {"select 'x' || 3 - 1, 2 * 3 || 4, a || v from tn", {{SQL_NUMERIC, 0}, {SQL_VARCHAR, 4000}, {SQL_VARCHAR, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        ASSERT_EQ(SQLExecDirect(h, Sql(c.sql), SQL_NTS), SQL_SUCCESS) << Show(h);
        for (size_t i = 0; i < c.cols.size(); ++i) {
            SCOPED_TRACE(i);
            SQLCHAR name[64];
            SQLSMALLINT cbName = 0, fType = 0, ibScale = 0, fNullable = 0;
            SQLUINTEGER cbDef = 0;
            ASSERT_EQ(SQLDescribeCol(h, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &cbName, &fType,
                                     &cbDef, &ibScale, &fNullable),
                      SQL_SUCCESS)
                << Show(h);
            // A computed number is an unconstrained NUMBER: a double in 8.1.
            const bool fDouble = c.cols[i].fType == SQL_NUMERIC && Is81(GetParam());
            EXPECT_EQ(fType, fDouble ? SQL_DOUBLE : c.cols[i].fType);
            if (c.cols[i].cbDef != 0)
                EXPECT_EQ(cbDef, c.cols[i].cbDef);
        }
        SQLFreeStmt(h, SQL_CLOSE);
    }
    // Oracle's NULL is a VARCHAR2 of no length, and fetches as NULL
    EXPECT_EQ(Rows("select null, '', nvl(null, null) from tn where a = 1"), (std::vector<std::string>{"~|~|~"}));
    // Every row fetches into integer and double buffers, the NULL one too.
    for (const char* order : {"a", "a desc"}) {
        SCOPED_TRACE(order);
        ASSERT_EQ(SQLExecDirect(h, Sql((std::string("select a * 2, a / 4 from tn order by ") + order).c_str()),
                                SQL_NTS),
                  SQL_SUCCESS)
            << Show(h);
        // Both columns are calculated from a, so they are NULL in the same row and testing l1 is
        // enough.
        int32_t twice = 0;
        double quarter = 0;
        SQLINTEGER l1 = 0, l2 = 0;
        ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &twice, 4, &l1), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(h, 2, SQL_C_DOUBLE, &quarter, 8, &l2), SQL_SUCCESS);
        std::vector<std::string> got;
        SQLRETURN rc;
        while ((rc = SQLFetch(h)) == SQL_SUCCESS)
            got.push_back(l1 == SQL_NULL_DATA ? "~" : std::to_string(twice) + " " + std::to_string(quarter));
        EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << Show(h);
        // std::to_string writes six decimals, hence 0.250000. NULL sorts last ascending and first
        // descending, so the second pass expects exactly the reverse list.
        const std::vector<std::string> up = {"2 0.250000", "4 0.500000", "~"};
        EXPECT_EQ(got, std::string(order) == "a" ? up : std::vector<std::string>(up.rbegin(), up.rend()));
        SQLFreeStmt(h, SQL_CLOSE);
        SQLFreeStmt(h, SQL_UNBIND);
    }
}

// NULL ranks above every value: last in ascending order, first in descending, unless NULLS FIRST
// or NULLS LAST says otherwise. The running count at the end shows the same inside a window:
// ordered by a, row 3 counts 1, row 1 counts 2, and the two NULL rows come after them and add
// nothing, so both stay at 2.
TEST_P(EngineAnswers, NullsWhereOracleOrdersThem)
{
    Exec(h, "create table tn (k number, a number, s varchar2(4))");
    Exec(h, "insert into tn values (1, 2, 'b')");
    Exec(h, "insert into tn values (2, null, null)");
    Exec(h, "insert into tn values (3, 1, 'a')");
    Exec(h, "insert into tn values (4, null, 'c')");
    // "<any>" marks a place where two NULL rows tie and either may come. "2, 1" sorts by column
    // position, so by a and then k. With nvl(s, 'bb') row 2 takes its place as bb, between b of
    // row 1 and c of row 4.
    const struct {
        const char* order;
        std::vector<std::string> keys;
    } cases[] = {
        {"a", {"3", "1", "2", "4"}},
        {"a asc, k desc", {"3", "1", "4", "2"}},
        {"a desc, k", {"2", "4", "1", "3"}},
        {"a nulls first, k", {"2", "4", "3", "1"}},
        {"a desc nulls last", {"1", "3", "<any>", "<any>"}},
        {"2, 1", {"3", "1", "2", "4"}},
        {"s desc", {"2", "4", "1", "3"}},
        {"nvl(s, 'bb')", {"3", "1", "2", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        // The key is the first column, so the text in front of the first "|" is what gets
        // compared.
        std::vector<std::string> got = Rows(std::string("select k, a from tn order by ") + c.order);
        ASSERT_EQ(got.size(), c.keys.size());
        for (size_t i = 0; i < got.size(); ++i)
            if (c.keys[i] != "<any>")
                EXPECT_EQ(got[i].substr(0, got[i].find('|')), c.keys[i]) << i;
    }
    // the order of a window as well
    EXPECT_EQ(Rows("select k, count(a) over (order by a rows unbounded preceding) from tn order by k"),
              (std::vector<std::string>{"1|2", "2|2", "3|1", "4|2"}));
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. The rule is tried on
// casts first, then on each way a value enters a column: literals, a column list, a select, an
// update and bound parameters.
TEST_P(EngineAnswers, NumbersRoundedToTheirScale)
{
    // The rounding has to be decimal: 2.675 as a binary double lies just below the half and would
    // give 2.67. A scale of -2 rounds to hundreds, so 1250 becomes 1300. The precision is checked
    // after the rounding: 99999.5 turns into 100000, six digits, and number(5) refuses it.
    const struct {
        const char* expr;
        const char* value;
    } casts[] = {
        {"cast(2.5 as integer)", "3"},        {"cast(-2.5 as integer)", "-3"},
        {"cast(2.4 as int)", "2"},            {"cast(2.675 as number(5,2))", "2.68"},
        {"cast(-1.005 as number(6,2))", "-1.01"}, {"cast(1250 as number(6,-2))", "1300"},
        {"cast('7.5' as number(3))", "8"},    {"cast(99999.5 as number(5))", "error -1438"},
        {"cast('x' as integer)", "error -1722"}, {"cast(null as integer)", "~"},
    };
    for (const auto& c : casts) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(One(std::string("select ") + c.expr + " from dual"), c.value);
    }

    Exec(h, "create table r (k number(2), n0 number(5), n2 number(6,2), i integer, h number(6,-2), f float, u number)");
    Exec(h, "insert into r values (1, 2.5, 1.005, -2.5, 1250, 2.5, 2.5)");
    // The column list runs in another order than the table and leaves out f, so values must be
    // matched by name and f ends up NULL.
    Exec(h, "insert into r (u, h, i, n2, n0, k) values (-0.5, -1250, 3.5, -2.675, -2.5, 2)");
    // Calculated from what row 1 stored, not from what was written to it: n0 is 3 + 0.5, rounded
    // to 4; n2 is 1.01 / 4 = 0.2525, so .25; i is -3 / 4, so -1; h is 1349, so 1300. The columns f
    // and u have no scale and keep 2.5.
    Exec(h, "insert into r select 3, n0 + 0.5, n2 / 4, i / 4, h + 49, f, u from r where k = 1");
    Exec(h, "insert into r values (4, null, '2.345', '7.5', null, null, null)");
    // The update rounds again from the stored 2.35: 2.354 goes back to 2.35, and 7.5 becomes 8.
    Exec(h, "update r set n2 = n2 + 0.004, n0 = 7.5 where k = 4");
    ASSERT_EQ(SQLPrepare(h, Sql("insert into r (k, n0, n2, i) values (?, ?, ?, ?)"), SQL_NTS), SQL_SUCCESS)
        << Show(h);
    // The parameters are bound without a scale, so the rounding is the column's work: -7.5 is
    // stored as -8, 0.125 as .13, and the text with its leading blank as 8.
    int32_t k = 5;
    double n0 = -7.5, n2 = 0.125;
    char i[8] = " 7.5";
    SQLINTEGER lk = 0, l0 = 0, l2 = 0, li = SQL_NTS;
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 2, 0, &k, &lk), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 2, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &n0, &l0), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 3, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &n2, &l2), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 4, SQL_C_CHAR, SQL_CHAR, 8, 0, i, &li), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(h), SQL_SUCCESS) << Show(h);
    // a text that is no number is left to the column's check
    std::snprintf(i, sizeof i, "7.5x");
    // The buffers are read anew at each execute, so changing them is enough and nothing is
    // prepared or bound again. This execute fails, so the rows expected below end with 5.
    k = 6;
    EXPECT_EQ(SQLExecute(h), SQL_ERROR);
    EXPECT_EQ(RowOf(h).native, -1722);
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    // The peek reads through a session of its own and sees committed rows only, so the commit has
    // to come first.
    ASSERT_EQ(SQLTransact(s.henv, hdbc, 0), SQL_SUCCESS) << Show(hdbc);
    EXPECT_EQ(peek.Rows("select k, n0, n2, i, h, f, u from r order by k"),
              (std::vector<std::string>{"1|3|1.01|-3|1300|2.5|2.5", "2|-3|-2.68|4|-1300|~|-.5",
                                        "3|4|.25|-1|1300|2.5|2.5", "4|8|2.35|8|~|~|~", "5|-8|.13|8|~|~|~"}));
    // a rounded value still beyond the precision is refused
    Exec(h, "create table p (n number(3,1))");
    // 99.96 rounds to 100.0, four digits where number(3,1) has three. 99.94 rounds to 99.9 and
    // fits.
    EXPECT_EQ(SQLExecDirect(h, Sql("insert into p values (99.96)"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(h).native, -1438);
    EXPECT_EQ(SQLExecDirect(h, Sql("insert into p values (99.94)"), SQL_NTS), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLTransact(s.henv, hdbc, 0), SQL_SUCCESS) << Show(hdbc);
    EXPECT_EQ(peek.One("select n from p"), "99.9");
}

ENGINE_OVER_BUILDS(EngineAnswers);

}  // namespace
