// The dialect the drivers send: functions, outer joins, the dictionary views behind
// the exact catalogue statements, GRANT, and the PL/SQL subset.
#include "oracle/cat_texts.h"
#include "orart_test_util.h"

#include <algorithm>

using namespace orart_test;
using namespace cattext;   // the catalogue statements exactly as the driver sends them

namespace {

// Sends SQL and PL/SQL through the run time as SCOTT, and as ADAMS on the connection named A, and
// compares the rows, error codes and warning flags that come back. And joins the non-empty
// conditions, and Fmt puts the result into the catalogue texts, so the statements run in the shape
// the driver gives them. The catalogue tests need Seed first, because the two expected lists
// describe exactly the tables it makes. The other tests create their own small tables, and the
// PL/SQL ones pass values in and out through a Desc whose entries match the placeholders in order.
std::string And(std::vector<std::string> conds)
{
    std::string w;
    for (const std::string& c : conds) {
        if (c.empty())
            continue;
        if (!w.empty())
            w += " AND ";
        w += c;
    }
    return w;
}

class OraDialect : public TwoOwners {
protected:
    void Seed()
    {
        SeedScott();
        SeedAdams();
    }
};

// One row per column, with the fields joined by bars and ~ standing for NULL. The order is owner,
// table, then the column's position, which is the ninth field. The last field is KEY, and its
// value ends in a bar of its own: "U|", "D|" or " |".
const std::vector<std::string> kAllColumns = {
    "ADAMS|BONUS|ENAME|VARCHAR2|~|10|~|Y|1| |",  "ADAMS|BONUS|AMOUNT|FLOAT|126|22|~|Y|2| |",
    "ADAMS|HIDDEN|Y|NUMBER|~|22|0|Y|1| |",       "ADAMS|PRIV2|X|NUMBER|~|22|~|Y|1| |",
    "SCOTT|DEPT|DEPTNO|NUMBER|2|22|0|N|1|D|",    "SCOTT|DEPT|DNAME|VARCHAR2|~|14|~|Y|2| |",
    "SCOTT|DEPT|LOC|VARCHAR2|~|13|~|Y|3| |",     "SCOTT|EMP|EMPNO|NUMBER|4|22|0|N|1|U|",
    "SCOTT|EMP|ENAME|VARCHAR2|~|10|~|Y|2| |",    "SCOTT|EMP|HIREDATE|DATE|~|7|~|Y|3| |",
    "SCOTT|EMP|SAL|NUMBER|7|22|2|Y|4| |",        "SCOTT|EMP|DEPTNO|NUMBER|2|22|0|Y|5| |",
    "SCOTT|EMP|CODE|CHAR|~|3|~|N|6|D|",          "SCOTT|EMPV|EMPNO|NUMBER|4|22|0|Y|1| |",
    "SCOTT|EMPV|ENAME|VARCHAR2|~|10|~|Y|2| |",
};

// ADAMS.HIDDEN has no grant, so it is still listed but with NULL in each privilege and in the
// grantee. The view must stay last, since the type pattern test takes it with back().
const std::vector<std::string> kAllTables = {
    "ADAMS|BONUS|TABLE|Y|N|N|N|N|N|N|PUBLIC", "ADAMS|HIDDEN|TABLE|~|~|~|~|~|~|~|~",
    "ADAMS|PRIV2|TABLE|Y|N|Y|N|N|N|N|SCOTT",  "SCOTT|DEPT|TABLE|Y|Y|Y|Y|Y|Y|Y|PUBLIC",
    "SCOTT|EMP|TABLE|Y|Y|Y|Y|Y|Y|Y|PUBLIC",   "SCOTT|EMPV|VIEW|Y|Y|Y|Y|Y|Y|Y|PUBLIC",
};

}  // namespace

TEST_F(OraDialect, ColumnCatalogueStatements)
{
    Seed();
    std::string w = And({kNotOwners});
    // The text has three places for the filter, and each needs its own trailing AND because more
    // conditions follow it. Passing an empty string instead must leave a valid statement, which
    // the SYSTEM case further down checks.
    EXPECT_EQ(Select(Fmt(kColumnsKey, {w + " AND ", w + " AND ", w + " AND "}).c_str()), kAllColumns);
    // schema, table and column patterns
    std::string w2 = And({" O.OWNER IN('SCOTT') ", " O.TABLE_NAME IN('EMP','DEPT') ",
                          " O.COLUMN_NAME IN('EMPNO','CODE','LOC')"});
    // The rows come in catalogue order, not in the order of the IN lists: DEPT before EMP, and
    // EMPNO at position 1 before CODE at position 6. EMPV also has an EMPNO column, but the table
    // condition drops it.
    std::vector<std::string> want = {"SCOTT|DEPT|LOC|VARCHAR2|~|13|~|Y|3| |", "SCOTT|EMP|EMPNO|NUMBER|4|22|0|N|1|U|",
                                     "SCOTT|EMP|CODE|CHAR|~|3|~|N|6|D|"};
    EXPECT_EQ(Select(Fmt(kColumnsKey, {w2 + " AND ", w2 + " AND ", w2 + " AND "}).c_str()), want);
    // the plain fallback: KEY is always " |"
    std::vector<std::string> plain;
    // Cuts the two characters of KEY and puts the constant in their place, so a row ending in
    // "1|U|" becomes one ending in "1| |".
    for (std::string r : kAllColumns)
        plain.push_back(r.substr(0, r.size() - 2) + " |");
    // Here WHERE is an argument of its own and the condition goes in bare, without a trailing AND,
    // unlike in the key statement.
    EXPECT_EQ(Select(Fmt(kColumnsPlain, {" WHERE \n", w}).c_str()), plain);
    // user SYSTEM: no condition at all
    EXPECT_EQ(Select(Fmt(kColumnsPlain, {"", ""}).c_str()).size(), kAllColumns.size());
    EXPECT_EQ(Select(Fmt(kColumnsKey, {"", "", ""}).c_str()), kAllColumns);
}

TEST_F(OraDialect, TableCatalogueStatements)
{
    Seed();
    std::string w1 = And({kNotOwners});
    // Three places again, but of different kinds: the WHERE of the inner query, its bare
    // condition, and the outer condition, which needs a trailing AND.
    std::string priv = Fmt(kTablesPriv, {" WHERE \n", w1, w1 + " AND "});
    EXPECT_EQ(Select(priv.c_str()), kAllTables);
    // a type pattern reaches only the outer WHERE
    std::string w2 = And({w1, " O.TABLE_TYPE IN('VIEW') "}) + " AND ";
    priv = Fmt(kTablesPriv, {" WHERE \n", w1, w2});
    EXPECT_EQ(Select(priv.c_str()), std::vector<std::string>{kAllTables.back()});
    // user SYSTEM: the inner query has no WHERE, the outer one only blanks
    priv = Fmt(kTablesPriv, {"", "", ""});
    EXPECT_EQ(Select(priv.c_str()), kAllTables);
    // the fallback privilege statement has no ORDER BY
    auto rows = Select(Fmt(kTablesFallback, {w1 + " AND "}).c_str());
    // Without ORDER BY the row order is not promised, so both sides are sorted before they are
    // compared.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> sorted = kAllTables;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(rows, sorted);
    // the plain form over ALL_OBJECTS
    std::string w3 = And({w1, " O.OBJECT_TYPE IN('SYNONYM','TABLE','VIEW') "});
    rows = Select(Fmt(kTablesPlain, {" WHERE \n", w3}).c_str());
    // This sorts whole joined strings, not fields. A bar sorts after the letter V, so SCOTT|EMPV
    // comes before SCOTT|EMP in the expected list.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"ADAMS|BONUS|TABLE", "ADAMS|HIDDEN|TABLE", "ADAMS|PRIV2|TABLE",
                                              "SCOTT|DEPT|TABLE", "SCOTT|EMPV|VIEW", "SCOTT|EMP|TABLE"}));
    // ADAMS sees his own tables with every privilege
    EXPECT_EQ(Select("select table_name, select_priv, grantee from table_privileges order by 1, 3", nullptr, "A"),
              (std::vector<std::string>{"BONUS|Y|PUBLIC", "PRIV2|Y|SCOTT"}));
    // only the owner grants; a dropped table loses its grants
    EXPECT_EQ(Exec("grant select on emp to adams", nullptr, "A"), -1031);
    Ok("drop table bonus", nullptr, "A");
    // Asked from SCOTT's session, so the drop made on ADAMS's connection must already be visible
    // to others.
    EXPECT_EQ(One("select count(*) from table_privileges where table_name = 'BONUS'"), "0");
    EXPECT_EQ(One("select count(*) from all_objects where object_name = 'BONUS'"), "0");
}

TEST_F(OraDialect, FunctionsAndJoins)
{
    // Row 2 of a has a NULL v and no partner in b, so the same two rows serve the outer joins and
    // the NULL functions.
    Ok("create table a (id number, v varchar2(10))");
    Ok("create table b (id number, w varchar2(10))");
    Ok("insert into a values (1, 'x')");
    Ok("insert into a values (2, null)");
    Ok("insert into b values (1, 'y')");
    // Several cases pin down where Oracle differs from plain SQLite. Division of whole numbers
    // keeps its fraction, so 7 / 2 is 3.5 and 10 / 4 * 2 is 5, not 4. An empty string counts as
    // NULL, so v = '' matches nothing. SUBSTR from position 0 starts at the first character. A (+)
    // on the constant condition makes it part of the join, so both rows of a survive with a NULL
    // w.
    struct Case {
        const char* sql;
        std::vector<std::string> rows;
    } cases[] = {
        {"select a.id, b.w from a, b where a.id = b.id(+) order by a.id", {"1|y", "2|~"}},
        {"select a.id, b.w from a, b where b.id(+) = a.id and b.w(+) = 'zz' order by 1", {"1|~", "2|~"}},
        {"select decode(v, null, 'none', 'x', 'ex', 'other') from a order by id", {"ex", "none"}},
        {"select decode(id, 1, 'one') from a order by id", {"one", "~"}},
        {"select nvl(v, '-'), nvl2(v, 'set', 'unset') from a order by id", {"x|set", "-|unset"}},
        {"select count(*) from a where v = ''", {"0"}},
        {"select id from a minus select id from b", {"2"}},
        {"select 7 / 2, mod(7, 3), ceil(1.2), floor(-1.2), trunc(2.78, 1) from dual", {"3.5|1|2|-2|2.7"}},
        {"select 10 / 4 * 2, 2 * 3 / 4, (1 + 2) / 2, -6 / 3 from dual", {"5|1.5|1.5|-2"}},
        {"select case when id = 1 then 7 end / 2, 7 / case id when 1 then 2 end, abs(-7) / 2 from a where id = 1",
         {"3.5|3.5|3.5"}},
        {"select substr('abcdef', 0, 2), substr('abcdef', -2), instr('abcabc', 'b', 1, 2) from dual",
         {"ab|ef|5"}},
        {"select lpad('7', 3, '0'), rpad('a', 3, '.'), greatest(1, 5, 3), least('b', 'a') from dual",
         {"007|a..|5|a"}},
        {"select to_char(1234.5, '99999.99'), to_char(to_date('05.03.2024', 'dd.mm.yyyy'), 'yyyymmdd') from dual",
         {"  1234.50|20240305"}},
        {"select user, length(to_char(sysdate)) from dual", {"SCOTT|19"}},
        {"select id from a where id = 1 for update", {"1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Select(c.sql), c.rows) << c.sql;
}

TEST_F(OraDialect, PlsqlBlocksWithBinds)
{
    Ok("create table r (id number, name varchar2(20))");
    Ok("insert into r values (1, 'one')");
    // an IN OUT character parameter as the engine sends it: VARCHAR with its length
    orart_prepare(nullptr, &ca, nullptr, 5, "BEGIN :A0 := UPPER(:A1) || '!'; SELECT COUNT(*) INTO :A2 FROM r; END;");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    Desc b;
    // A VARCHAR buffer starts with a two-byte length and the text follows at offset 2, so 22 bytes
    // leave room for 20 characters. The input below stores length 3 and then "abc".
    b.Set(0, ORART_VARCHAR, 22);
    b.Set(1, ORART_VARCHAR, 22);
    b.At(1)[0] = 3;
    memcpy(b.At(1) + 2, "abc", 3);
    b.Set(2, ORART_INTEGER, 4);
    orart_execute(nullptr, &ca, nullptr, 5, 10, b.da);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    EXPECT_EQ(b.Varchar(0), "ABC!");
    // The input bind must come back unchanged, although the block read it and wrote to its
    // neighbour.
    EXPECT_EQ(b.Varchar(1), "abc");
    EXPECT_EQ(b.Num<int32_t>(2), 1);
    // NULL comes back through the indicator
    orart_prepare(nullptr, &ca, nullptr, 5, "begin :x := null; end;");
    Desc n;
    n.Set(0, ORART_VARCHAR, 10);
    orart_execute(nullptr, &ca, nullptr, 5, 1, n.da);
    EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);
    // An indicator of -1 marks NULL, so the caller must look at it before using the buffer.
    EXPECT_EQ(n.inds[0][0], -1);
    // declarations, DML and a failing statement: the block's work is undone, earlier work stays
    Ok("insert into r values (2, 'two')");
    // The first INSERT is valid and runs before the one that fails. Had its row stayed, the count
    // below would be 3, not 2.
    EXPECT_EQ(Exec("DECLARE v NUMBER := 20; BEGIN INSERT INTO r VALUES (v, 'blk'); "
                   "INSERT INTO missing VALUES (1); END;"),
              -942);
    EXPECT_EQ(One("select count(*) from r"), "2");
    Ok("DECLARE v NUMBER := 20; BEGIN INSERT INTO r VALUES (v + 1, 'blk'); END;");
    EXPECT_EQ(One("select name from r where id = 21"), "blk");
    // By now r holds ids 1, 2 and 21, so a SELECT INTO without a condition finds too many rows
    // (-1422) and id 99 finds none (-1403). The handler turns the latter into success. IF, a
    // missing last semicolon and an undeclared variable are refused with -6550, while a closing
    // slash line is accepted.
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"BEGIN SELECT id INTO :a FROM r WHERE id = 99; END;", -1403},
        {"BEGIN SELECT id INTO :a FROM r; END;", -1422},
        {"BEGIN SELECT id INTO :a FROM r WHERE id = 99; EXCEPTION WHEN OTHERS THEN NULL; END;", 0},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", -6550},
        {"BEGIN NULL; END", -6550},
        {"BEGIN x := 1; END;", -6550},
        {"BEGIN NULL; END;\n/", 0},
    };
    for (const Case& c : cases) {
        orart_prepare(nullptr, &ca, nullptr, 6, c.sql);
        // A block may be refused at prepare or fail at execute. Executing only after a good
        // prepare keeps the first error in ca for the check below.
        if (ca.sqlcode == 0) {
            Desc one;
            one.Set(0, ORART_INTEGER, 4);
            orart_execute(nullptr, &ca, nullptr, 6, 1, one.da);
        }
        EXPECT_EQ(ca.sqlcode, c.code) << c.sql << ": " << Msg(ca);
    }
}

TEST_F(OraDialect, StoredProceduresAndCompileWarnings)
{
    Ok("create table r (id number, name varchar2(20))");
    orart_prepare(nullptr, &ca, nullptr, 0,
                  "CREATE OR REPLACE PROCEDURE add_row (p_id IN NUMBER, p_name IN VARCHAR2, p_count OUT NUMBER) IS\n"
                  "  v_double NUMBER;\n"
                  "BEGIN\n"
                  "  v_double := p_id * 2;\n"
                  "  INSERT INTO r VALUES (v_double, p_name);\n"
                  "  SELECT COUNT(*) INTO p_count FROM r;\n"
                  "END add_row;");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    orart_execute(nullptr, &ca, nullptr, 0, 1, nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    EXPECT_EQ(ca.sqlwarn[5], 0);
    orart_prepare(nullptr, &ca, nullptr, 1, "BEGIN add_row(:A0, :A1, :A2); END;");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    Desc b;
    // The procedure doubles its first argument, so 21 is stored as 42. The third bind is the OUT
    // parameter and receives the row count, 1.
    b.Int(0, 21);
    b.Text(1, "proc");
    b.Set(2, ORART_INTEGER, 4);
    orart_execute(nullptr, &ca, nullptr, 1, 1, b.da);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    EXPECT_EQ(b.Num<int32_t>(2), 1);
    EXPECT_EQ(One("select id, name from r"), "42|proc");
    // a unit outside the subset is kept, marked invalid, and reported as a compile warning
    orart_prepare(nullptr, &ca, nullptr, 2, "CREATE PROCEDURE bad IS BEGIN IF 1 = 1 THEN NULL; END IF; END;");
    ASSERT_EQ(ca.sqlcode, 0);
    orart_execute(nullptr, &ca, nullptr, 2, 1, nullptr);
    EXPECT_EQ(ca.sqlcode, 0);
    // The statement itself succeeds with sqlcode 0, so this flag is the only sign that the unit
    // did not compile.
    EXPECT_EQ(ca.sqlwarn[5], 'W');
    EXPECT_EQ(Exec("CREATE OR REPLACE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END;"), 0);
    EXPECT_EQ(ca.sqlwarn[5], 'W');
    // An invalid unit still occupies its name. Without OR REPLACE the new body is refused, though
    // it would compile, and the list below still shows BAD as INVALID.
    EXPECT_EQ(Exec("CREATE PROCEDURE bad IS BEGIN NULL; END;"), -955);
    EXPECT_EQ(Select("select object_name, object_type, status from all_objects where object_type <> 'TABLE' "
                     "order by 1"),
              (std::vector<std::string>{"ADD_ROW|PROCEDURE|VALID", "BAD|PROCEDURE|INVALID", "F|FUNCTION|INVALID"}));
    // Calling a unit that was kept as invalid gives the same error as calling one that does not
    // exist.
    EXPECT_EQ(Exec("BEGIN bad; END;"), -6550);
    EXPECT_EQ(Exec("BEGIN nosuch(1); END;"), -6550);
}
