// The guard between caller SQL and SQLite: functions and virtual tables outside the
// dialect, parameters the layer did not make, the reserved prefix, the connection's
// SQLite switches, and the mode of a database file that create finds in place.
#include "orart_int.h"
#include "orart_test_util.h"

#include <sys/stat.h>
#include <fstream>
#include <unistd.h>

using namespace orart_test;

namespace {

struct CodeCase {
    const char* sql;
    int code;
};

class OraGuard : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        Connect();
        Ok("create table t (id number(4) primary key, name varchar2(20))");
        Ok("insert into t values (1, 'one')");
    }
    void TearDown() override
    {
        orart_rollback(nullptr, &ca, nullptr, 1);
        OraTest::TearDown();
    }
    std::string Accounts() const { return Stored("SELECT USERNAME || ':' || PWHASH FROM ORART$USERS ORDER BY 1"); }
    // Runs the statement as a query when it prepares, else as EXECUTE IMMEDIATE would.
    int Run(const char* sql)
    {
        Desc sel;
        orart_prepare(nullptr, &ca, nullptr, 1, sql);
        if (ca.sqlcode != 0)
            return ca.sqlcode;
        orart_execute(nullptr, &ca, nullptr, 1, 1, nullptr);
        return ca.sqlcode;
    }
};

}  // namespace

// SQLite functions and modules that the dialect does not use are refused: the FTS3
// tokenizer function hands out a library address and, given one, takes a pointer from
// the caller; load_extension runs a file.
TEST_F(OraGuard, FunctionsAndVirtualTablesOutsideTheDialectAreRefused)
{
    const CodeCase cases[] = {
        {"select hex(fts3_tokenizer('simple')) from dual", -1031},
        {"select fts3_tokenizer('evil', X'4141414141414141') from dual", -1031},
        {"create virtual table ft using fts3(x, tokenize=simple)", -1031},
        {"create virtual table ft4 using fts4(x)", -1031},
        {"create virtual table rt using rtree(id, a, b)", -1031},
        {"select load_extension('/nonexistent/lib') from dual", -1031},
        {"select sqlite_version() from dual", -1031},
        {"select randomblob(8) from dual", -1031},
        {"select * from t where name = hex(1)", -1031},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(Run(c.sql), c.code) << c.sql << ": " << Msg(ca);
        EXPECT_EQ(Msg(ca).substr(0, 11), "ORA-01031: ") << c.sql;
    }
    EXPECT_EQ(One("select count(*) from user_tables where table_name in ('FT', 'FT4', 'RT')"), "0");
    // A view is checked when it is used.
    Ok("create view hv as select hex(name) h from t");
    EXPECT_EQ(Run("select * from hv"), -1031);
}

// What the dialect does use still works, in statements and inside a view, a check and a
// view over a dictionary view (the schema is not trusted, so these must be harmless).
TEST_F(OraGuard, TheDialectsFunctionsStillWork)
{
    EXPECT_EQ(One("select upper('a') || lower('B') || length('abc') || abs(-2) || "
                  "replace('ab', 'a', 'c') || trim(' x ') || ltrim('  y') || rtrim('z  ') || "
                  "coalesce(null, 'w') || nullif(1, 2) || nvl(null, 'n') || decode(1, 1, 'd') || "
                  "substr('hello', 2, 2) || instr('hello', 'l') || mod(7, 4) || chr(65) from dual"),
              "Ab32cbxyzw1ndel33A");
    EXPECT_EQ(One("select count(*) || ',' || max(id) || ',' || min(id) || ',' || sum(id) "
                  "from t where name like 'o%' escape '\\'"),
              "1,1,1,1");
    EXPECT_EQ(One("select avg(id) + power(2, 10) + sqrt(16) + ln(1) + floor(exp(0)) + round(0.4) from dual, t"),
              "1030");
    Ok("create view tv as select id, decode(id, 1, 'uno', 'other') d, nvl(name, '-') n from t");
    EXPECT_EQ(One("select d || n from tv"), "unoone");
    Ok("create view mytabs as select table_name from user_tables");
    EXPECT_EQ(One("select count(*) from mytabs where table_name = 'T'"), "1");
    Ok("create table typed (d date, n number(3), s varchar2(3))");
    Ok("insert into typed values (sysdate, 12, 'abc')");
    EXPECT_EQ(Exec("insert into typed (n) values (1234)"), -1438);
    Ok("alter table typed rename to typed2");
    Ok("alter table typed2 add extra number");
    Ok("alter table typed2 add checked number check (checked > 0)");
    Ok("alter table typed2 rename column extra to extra2");
    Ok("alter table typed2 drop column extra2");
    EXPECT_EQ(One("select count(*) from typed2"), "1");
    Ok("drop table typed2");
}

// A parameter that the layer did not make would be bound by nobody and read as NULL:
// the statement is refused and nothing changes.
TEST_F(OraGuard, ParametersTheLayerDidNotMakeAreRefused)
{
    const CodeCase cases[] = {
        {"update t set /* it's */ name = ? where id = 1", -911},
        {"update t set name = ? where id = 1", -911},
        {"update t set name = ?7 where id = 1", -911},
        {"update t set name = ?1 where id = :a", -911},   // would alias the layer's own ?1
        {"update t set name = :a || ?2 where id = 1", -911},
        {"update t set name = @x where id = 1", -911},
        {"update t set name = $y where id = 1", -911},
        {"update t set name = nvl(#z, 'x') where id = 1", -911},
        {"select nvl(@x, 'was NULL') from dual", -911},
        {"select nvl($y, 'was NULL') from dual", -911},
        {"select nvl(?, 'was NULL') from dual", -911},
        {"begin update t set name = @x where id = 1; end;", -911},
        {"begin update t set name = ? where id = 1; end;", -911},
    };
    for (const CodeCase& c : cases) {
        EXPECT_EQ(Run(c.sql), c.code) << c.sql << ": " << Msg(ca);
        EXPECT_EQ(Msg(ca).substr(0, 30), "ORA-00911: invalid character") << c.sql;
    }
    EXPECT_EQ(One("select name from t where id = 1"), "one");
    // The layer's own binds are untouched.
    Desc bind;
    bind.Text(0, "uno");
    orart_prepare(nullptr, &ca, nullptr, 2, "update t set /* it's */ name = :a where id = 1");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    orart_execute(nullptr, &ca, nullptr, 2, 1, bind.da);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    EXPECT_EQ(One("select name from t where id = 1"), "uno");
}

// The reserved prefix holds for the new name of a rename and for temporary objects,
// which would otherwise hide or shadow the layer's own tables.
TEST_F(OraGuard, ReservedPrefixAlsoForRenamesAndTemporaryObjects)
{
    const std::string before = Accounts();
    ASSERT_NE(before.find("SCOTT:"), std::string::npos);
    const CodeCase cases[] = {
        {"alter table t rename to ORART$HIDDEN", -1031},
        {"alter table t rename to orart$users2", -1031},
        {"alter table t rename to \"ORART$Q\"", -1031},
        {"alter   table  t\n rename /* x */ to ORART$C", -1031},
        {"create temp table ORART$OBJECTS (x number)", -1031},
        {"create temp view ORART$V as select 1 x from dual", -1031},
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(Run(c.sql), c.code) << c.sql << ": " << Msg(ca);
    EXPECT_EQ(One("select name from t"), "one");
    EXPECT_EQ(One("select count(*) from user_tables where table_name = 'T'"), "1");
    EXPECT_EQ(Accounts(), before);
}

// Every session's SQLite connection: the FTS3 tokenizer function off, defensive on, the
// schema not trusted, extension loading off.
TEST(OraSwitches, HardenedConnection)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_TRUE(orart::HardenConnection(db));
    const struct {
        int op;
        int want;
    } cases[] = {
        {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
    };
    for (const auto& c : cases) {
        int v = -1;
        ASSERT_EQ(sqlite3_db_config(db, c.op, -1, &v), SQLITE_OK);
        EXPECT_EQ(v, c.want) << c.op;
    }
    // Without the authorizer, the two-argument tokenizer call itself is now refused.
    char* err = nullptr;
    EXPECT_NE(sqlite3_exec(db, "select fts3_tokenizer('evil', X'4141414141414141')", nullptr, nullptr, &err),
              SQLITE_OK);
    sqlite3_free(err);
    sqlite3_close(db);
}

// create on a file that is already there: made owner-only, and refused when the file
// belongs to someone else.
TEST_F(OraTest, CreateMakesAnExistingFileOwnerOnly)
{
    const std::string path = dir + "/open.db";
    { std::ofstream(path) << ""; }
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    char msg[256];
    ASSERT_EQ(orart_create_database(path.c_str(), "adams", "wood", 0, msg, sizeof msg), 0) << msg;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A second create of the same database keeps it owner-only.
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    ASSERT_EQ(orart_create_database(path.c_str(), "blake", "wood", 0, msg, sizeof msg), 0) << msg;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    if (geteuid() != 0)
        GTEST_SKIP() << "handing a file to another user needs root";
    const std::string theirs = dir + "/theirs.db";
    { std::ofstream(theirs) << ""; }
    ASSERT_EQ(chmod(theirs.c_str(), 0644), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_NE(orart_create_database(theirs.c_str(), "adams", "wood", 0, msg, sizeof msg), 0);
    EXPECT_NE(std::string(msg).find("owner"), std::string::npos) << msg;
    ASSERT_EQ(stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 0);
}
