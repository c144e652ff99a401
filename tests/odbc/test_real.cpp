// Real sources through unixODBC: a SQLite source and a psqlODBC (ANSI) source on the
// PostgreSQL server this test run started, both named in generated odbcinst.ini and
// odbc.ini files.

#include "odbc_util.h"
#include "real_util.h"

using namespace odbct;

namespace {

class OdbcReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Lib().lib, nullptr);
        RealSources(scene);
        scene.Entries(OdbcEntry("LITE", "LITE", "", "") +
                      OdbcEntry("LITEOFF", "LITE", "", "", "transaction off\n") +
                      OdbcEntry("PG", "PG", "dbgate", Pg().password) +
                      OdbcEntry("PGBAD", "PG", "dbgate", Pg().password + "x"));
    }
    Scene scene;
};

// Commit and rollback, and a commit that asks to keep cursors: kept only where the
// source preserves them, else HYZ00.
void CheckTransactions(SQLHDBC h)
{
    EXPECT_EQ(Lib().SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS) << Show(Diag(h));
    EXPECT_EQ(Lib().SQLTransact(nullptr, h, SQL_ROLLBACK), SQL_SUCCESS) << Show(Diag(h));
    uint16_t behaviour = 0;
    ASSERT_EQ(Lib().SQLGetInfo(h, 23, &behaviour, sizeof behaviour, nullptr), SQL_SUCCESS);
    const SQLRETURN rc = Lib().SQLTransact(nullptr, h, 2);
    if (behaviour == 2) {
        EXPECT_EQ(rc, SQL_SUCCESS);
    } else {
        EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(Diag(h).state, "HYZ00");
    }
}

TEST_F(OdbcReal, SqliteSource)
{
    Session s;
    SQLHDBC h = s.Connect("LITE");
    SQLRETURN rc = 0;
    SQLSMALLINT cb = 0;
    EXPECT_EQ(InfoText(h, 17, 100, &rc, &cb), "ODBC/SQLite");
    EXPECT_EQ(InfoText(h, 6, 14, &rc, &cb), "libodbcdrv.so");
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(cb, 13);
    EXPECT_EQ(InfoText(h, 6, 13, &rc, &cb), "libodbcdrv.s");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(cb, 13);
    EXPECT_EQ(Diag(h).state, "01004");
    // Autocommit is off in transaction mode, and reads back in 16 bits.
    struct {
        uint16_t v;
        uint16_t canary;
    } ac{0xAAAA, 0xBEEF};
    EXPECT_EQ(Lib().SQLGetConnectOption(h, 102, &ac), SQL_SUCCESS);
    EXPECT_EQ(ac.v, 0);
    EXPECT_EQ(ac.canary, 0xBEEF);
    CheckTransactions(h);
    // Statements still allocated do not stop the disconnect.
    for (int i = 0; i < 3; ++i) s.Stmt(h);
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS) << Show(Diag(h));
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED);
}

TEST_F(OdbcReal, SqliteUnderARegistryName)
{
    scene.RegistryDbmsName("ODBC/KOVA2V1");
    Session s;
    SQLHDBC h = s.Connect("LITEOFF");
    SQLRETURN rc = 0;
    SQLSMALLINT cb = 0;
    EXPECT_EQ(InfoText(h, 17, 100, &rc, &cb), "ODBC/KOVA2V1");
    EXPECT_EQ(Entry(h)->dbmskind, DBMS_KOVA2V1);
    uint16_t off = 0;
    EXPECT_EQ(Lib().SQLSetConnectOption(h, 102, &off), SQL_ERROR);
    EXPECT_EQ(Diag(h).state, "HY012");
}

TEST_F(OdbcReal, PostgresqlSource)
{
    ASSERT_TRUE(Pg().ready) << "no server state in " << ODBC_PG_STATE;
    Session s;
    SQLHDBC h = s.Connect("PG");
    SQLRETURN rc = 0;
    SQLSMALLINT cb = 0;
    EXPECT_EQ(InfoText(h, 17, 100, &rc, &cb), "ODBC/PostgreSQL");
    EXPECT_EQ(InfoText(h, 2, 100, &rc, &cb), "PG");
    CheckTransactions(h);
    s.Stmt(h);
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS) << Show(Diag(h));
}

TEST_F(OdbcReal, PostgresqlWrongPassword)
{
    ASSERT_TRUE(Pg().ready);
    Session s;
    SQLRETURN rc = 0;
    SQLHDBC h = s.Connect("PGBAD", &rc);
    EXPECT_EQ(rc, SQL_ERROR);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "08001");
    EXPECT_NE(d.message.find("password authentication failed"), std::string::npos) << d.message;
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED);
    EXPECT_EQ(Info(h), nullptr);
    // The right one on the same handle.
    EXPECT_EQ(Lib().SQLConnect(h, Sql("PG"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << Show(Diag(h));
}

// A user or password too long for the entry ends the connect with the entry's row:
// the server is never asked with the process's own account or without a password.
TEST_F(OdbcReal, PostgresqlOverlongEntryCredential)
{
    ASSERT_TRUE(Pg().ready);
    // Lines 1-6 and 7-12.
    scene.Entries(OdbcEntry("PGLONGUSER", "PG", std::string(64, 'u'), Pg().password) +
                  OdbcEntry("PGLONGPW", "PG", "dbgate", std::string(32, 'p')));
    const struct {
        const char* entry;
        const char* message;
    } cases[] = {
        {"PGLONGUSER", "4:The content of the entry is invalid."},
        {"PGLONGPW", "11:The content of the entry is invalid."},
    };
    for (const auto& c : cases) {
        Session s;
        SQLRETURN rc = 0;
        SQLHDBC h = s.Connect(c.entry, &rc);
        EXPECT_EQ(rc, SQL_ERROR) << c.entry;
        const DiagRow d = Diag(h);
        EXPECT_EQ(d.state, "08001") << c.entry;
        EXPECT_EQ(d.message, c.message) << c.entry;
        EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED) << c.entry;
    }
}

}  // namespace
