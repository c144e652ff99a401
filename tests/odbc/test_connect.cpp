// Connections through the fake driver manager: the handle tables, DBMS recognition,
// connection options set at connect and by the caller, the driver's own information
// answers, password decoding, failed connects and disconnects.
#include "odbc_util.h"

using namespace odbct;

namespace {

using OdbcConnect = FakeTest;

TEST_F(OdbcConnect, TablesAndEnvironments)
{
    {
        Session s;
        std::vector<SQLHDBC> h;
        for (int i = 0; i < 9; ++i) h.push_back(s.Connect("FAKE1"));
        ASSERT_NE(Entry(h[0]), nullptr);
        // One block of 8 connections, then a second block; one ODBC environment.
        EXPECT_EQ(Entry(h[0])->iEntry, 0);
        EXPECT_EQ(Entry(h[8])->iEntry, 8);
        for (SQLHDBC d : h) EXPECT_EQ(Entry(d)->pEnv, Entry(h[0])->pEnv);
        EXPECT_EQ(dm.Lines("SQLAllocEnv").size(), 1u);
        // A second library environment has an ODBC environment of its own.
        {
            Session other;
            SQLHDBC o = other.Connect("FAKE1");
            EXPECT_NE(Entry(o)->pEnv, Entry(h[0])->pEnv);
            EXPECT_EQ(dm.Lines("SQLAllocEnv").size(), 2u);
        }
        EXPECT_EQ(dm.Lines("SQLFreeEnv").size(), 1u);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Lib().SQLDisconnect(h[i]), SQL_SUCCESS);
        EXPECT_EQ(dm.Lines("SQLFreeEnv").size(), 1u);
        EXPECT_EQ(Lib().SQLDisconnect(h[8]), SQL_SUCCESS);
        EXPECT_EQ(dm.Lines("SQLFreeEnv").size(), 2u);
        EXPECT_EQ(Info(h[8]), nullptr);
        EXPECT_EQ(Dbc(h[8])->state, CLI_DBC_UNCONNECTED);
        // The tables went with the last connection: the next connect starts again.
        SQLHDBC again = s.Connect("FAKE1");
        EXPECT_EQ(Entry(again)->iEntry, 0);
    }
    EXPECT_EQ(dm.live(), 0);
}

TEST_F(OdbcConnect, FreedEntriesAreTakenAgain)
{
    Session s;
    std::vector<SQLHDBC> h;
    for (int i = 0; i < 9; ++i) h.push_back(s.Connect("FAKE1"));
    ASSERT_EQ(Lib().SQLDisconnect(h[2]), SQL_SUCCESS);
    SQLHDBC next = s.Connect("FAKE1");
    EXPECT_EQ(Entry(next)->iEntry, 2);
}

// The DBMS name: the registry's word when there is one, else the source's answer.
TEST_F(OdbcConnect, DbmsNames)
{
    const struct {
        const char* registry;
        const char* dbms;
        const char* driver;
        const char* name;
        int32_t kind;
    } cases[] = {
        {"", "Microsoft SQL Server", "sqlsrv.so", "ODBC/SQL Server", DBMS_SQLSERVER},
        {"", "Oracle9", "ora.so", "ODBC/ORACLE", DBMS_ORACLE},
        {"", "TAMBER-ISAM", "isam.so", "ODBC/TAMBER-ISAM", DBMS_TAMBER_ISAM},
        {"", "SQL Server", "SYSYBNT.DLL", "ODBC/Sybase", DBMS_SYBASE},
        {"", "SQL Server", "sqlsrv.so", "ODBC/SQL Server", DBMS_SQLSERVER},
        {"", "DB2/NT", "db2.so", "ODBC/DB2/NT", DBMS_OTHER},
        {"", "oracle", "ora.so", "ODBC/oracle", DBMS_OTHER},
        {"", "", "none.so", "ODBC/", DBMS_OTHER},
        {"ODBC/KOVA2V1", "PostgreSQL", "pg.so", "ODBC/KOVA2V1", DBMS_KOVA2V1},
        {"ODBC/KOVA2V2", "PostgreSQL", "pg.so", "ODBC/KOVA2V2", DBMS_KOVA2V2},
        {"Custom Base", "Oracle9", "ora.so", "Custom Base", DBMS_OTHER},
    };
    for (const auto& c : cases) {
        dm.reset();
        dm.source("FAKE", c.dbms, c.driver, 0, 1, 1, kPassword);
        scene.RegistryDbmsName(c.registry);
        Session s;
        SQLHDBC h = s.Connect("FAKE1");
        ASSERT_NE(Entry(h), nullptr) << c.dbms;
        SQLRETURN rc = 0;
        SQLSMALLINT cb = 0;
        EXPECT_EQ(InfoText(h, 17, 100, &rc, &cb), c.name) << c.dbms;
        EXPECT_EQ(rc, SQL_SUCCESS);
        EXPECT_EQ(Entry(h)->dbmskind, c.kind) << c.dbms;
        const bool fDateFormat = !dm.Lines("SQLExecDirect").empty();
        EXPECT_EQ(fDateFormat, c.kind == DBMS_ORACLE) << c.dbms;
        if (fDateFormat) {
            EXPECT_NE(dm.Lines("SQLExecDirect")[0].find("alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'"),
                      std::string::npos);
        }
    }
    scene.RegistryDbmsName("");
}

TEST_F(OdbcConnect, OwnInformationAnswers)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLRETURN rc = 0;
    SQLSMALLINT cb = 0;
    EXPECT_EQ(InfoText(h, 6, 14, &rc, &cb), "libodbcdrv.so");
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(cb, 13);
    EXPECT_EQ(InfoText(h, 6, 13, &rc, &cb), "libodbcdrv.s");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(cb, 13);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "01004");
    EXPECT_EQ(d.message, "The string buffer is full. Truncating the string.");
    EXPECT_EQ(InfoText(h, 2, 50, &rc, &cb), "FAKE1");
    EXPECT_EQ(InfoText(h, 17, 50, &rc, &cb), "ODBC/FakeBase");
    EXPECT_EQ(cb, 13);
    // Everything else is the manager's.
    EXPECT_EQ(InfoText(h, 13, 50, &rc, &cb), "fakeserver");
    EXPECT_EQ(rc, SQL_SUCCESS);
    // SQL_ACTIVE_STATEMENTS goes with room for 16 bits whatever the caller gave.
    uint32_t v = 0xFFFFFFFF;
    EXPECT_EQ(Lib().SQLGetInfo(h, 1, &v, 40, nullptr), SQL_SUCCESS);
    EXPECT_EQ(v, 0xFFFF0000u);
    EXPECT_EQ(dm.Lines("SQLGetInfo dbc1 1 ").back(), "SQLGetInfo dbc1 1 2");
    // A type the manager refuses: its diagnostic, rewritten (S1096 -> HY096).
    EXPECT_EQ(Lib().SQLGetInfo(h, 9999, &v, 4, nullptr), SQL_ERROR);
    d = Diag(h);
    EXPECT_EQ(d.state, "HY096");
    EXPECT_EQ(d.message, "[fake] Information type out of range");
    EXPECT_EQ(d.native, 4711);
}

// Options the connect sets on the connection's own handle, by entry.
TEST_F(OdbcConnect, OptionsAtConnect)
{
    const struct {
        const char* entry;
        std::vector<std::string> options;  // "<option> <value>" in order
    } cases[] = {
        {"FAKE1", {"102 0"}},
        {"XA", {"1208 1"}},
        {"CURS", {"102 0", "6 1", "7 2"}},
        {"BADCURS", {"102 0", "6 -1", "7 -1"}},
        {"OFF1", {}},
        {"XAOFF", {}},
    };
    for (const auto& c : cases) {
        dm.reset();
        dm.source("FAKE", "FakeBase", "fakedrv.so", 0, 1, 1, kPassword);
        dm.source("AS1", "FakeBase", "fakedrv.so", 1, 1, 1, kPassword);
        Session s;
        SQLHDBC h = s.Connect(c.entry);
        ASSERT_NE(Entry(h), nullptr) << c.entry;
        std::vector<std::string> got;
        for (const std::string& l : dm.Lines("SQLSetConnectOption")) got.push_back(l.substr(l.find(' ', 20) + 1));
        EXPECT_EQ(got, c.options) << c.entry;
    }
}

// DTC enlistment needs a transaction object there is none of: the connect fails.
TEST_F(OdbcConnect, DtcRefused)
{
    Session s;
    SQLRETURN rc = 0;
    SQLHDBC h = s.Connect("DTC", &rc);
    EXPECT_EQ(rc, SQL_ERROR);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "HYC00");
    EXPECT_EQ(d.message, "Function is not implemented.");
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED);
    EXPECT_EQ(Info(h), nullptr);
    EXPECT_TRUE(dm.Lines("SQLSetConnectOption").empty());
    EXPECT_EQ(dm.live(), 0);
}

TEST_F(OdbcConnect, AutocommitSwitch)
{
    Session s;
    SQLHDBC off = s.Connect("OFF1");
    SQLHDBC on = s.Connect("ON1");
    // 16 bits are read: what follows them must not count.
    struct {
        uint16_t v;
        uint16_t junk;
    } value{0, 0x5555};
    EXPECT_EQ(Lib().SQLSetConnectOption(off, 102, &value), SQL_ERROR);
    DiagRow d = Diag(off);
    EXPECT_EQ(d.state, "HY012");
    EXPECT_EQ(d.message, "Invalid transaction completion code.");
    EXPECT_TRUE(dm.Lines("SQLSetConnectOption dbc1").empty());
    value.v = 1;
    EXPECT_EQ(Lib().SQLSetConnectOption(off, 102, &value), SQL_SUCCESS);
    EXPECT_EQ(dm.Lines("SQLSetConnectOption dbc1").back(), "SQLSetConnectOption dbc1 102 1");
    uint32_t timeout = 30;
    EXPECT_EQ(Lib().SQLSetConnectOption(off, 113, &timeout), SQL_SUCCESS);
    EXPECT_EQ(dm.Lines("SQLSetConnectOption dbc1").back(), "SQLSetConnectOption dbc1 113 30");
    // Transaction on: switching autocommit on is passed on.
    EXPECT_EQ(Lib().SQLSetConnectOption(on, 102, &value), SQL_SUCCESS);
    EXPECT_EQ(dm.Lines("SQLSetConnectOption dbc2").back(), "SQLSetConnectOption dbc2 102 1");
    value.v = 0;
    EXPECT_EQ(Lib().SQLSetConnectOption(on, 102, &value), SQL_SUCCESS);
    // A refusal of the manager stays pending there and comes back rewritten.
    dm.fail("SQLSetConnectOption", 1, SQL_ERROR, "S1092", "[fake] option out of range");
    EXPECT_EQ(Lib().SQLSetConnectOption(on, 999, &timeout), SQL_ERROR);
    d = Diag(on);
    EXPECT_EQ(d.state, "HY092");
    EXPECT_EQ(d.message, "[fake] option out of range");
    EXPECT_EQ(Diag(on).rc, SQL_NO_DATA_FOUND);
}

TEST_F(OdbcConnect, ConnectOptionWidths)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    // Autocommit comes back in 16 bits, an integer option in 32, a text as text; the
    // manager's 64-bit word never reaches the caller's smaller one.
    struct {
        uint16_t v;
        uint16_t canary;
    } ac{0xAAAA, 0xBEEF};
    EXPECT_EQ(Lib().SQLGetConnectOption(h, 102, &ac), SQL_SUCCESS);
    EXPECT_EQ(ac.v, 0);
    EXPECT_EQ(ac.canary, 0xBEEF);
    struct {
        uint32_t v;
        uint32_t canary;
    } opt{0, 0xCAFEBABE};
    EXPECT_EQ(Lib().SQLGetConnectOption(h, 113, &opt), SQL_SUCCESS);
    EXPECT_EQ(opt.v, 0x77777777u);
    EXPECT_EQ(opt.canary, 0xCAFEBABEu);
    char catalog[300] = {};
    EXPECT_EQ(Lib().SQLGetConnectOption(h, 109, catalog), SQL_SUCCESS);
    EXPECT_STREQ(catalog, "fakecatalog");
}

TEST_F(OdbcConnect, Passwords)
{
    Session s;
    SQLHDBC h = s.Connect("DECODE");
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_CONNECTED);

    SQLRETURN rc = 0;
    h = s.Connect("UNDECODABLE", &rc);
    EXPECT_EQ(rc, SQL_ERROR);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "08001");
    EXPECT_EQ(d.message, "password:The content of the entry is invalid.");
    EXPECT_EQ(Info(h), nullptr);

    // The manager's own row, as it gave it; nothing of the connection stays.
    h = s.Connect("BADPW", &rc);
    EXPECT_EQ(rc, SQL_ERROR);
    d = Diag(h);
    EXPECT_EQ(d.state, "28000");
    EXPECT_EQ(d.native, 4711);
    EXPECT_EQ(d.message, "[fake] password authentication failed");
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED);
    EXPECT_EQ(Info(h), nullptr);

    // The caller's user and password win over the entry's.
    h = s.Connect("BADPW", &rc, "adams", kPassword);
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(dm.Lines("SQLConnect").back(), "SQLConnect dbc4 FAKE adams");
}

// An entry's user or password too long to keep is refused, and the connect ends with
// that row: the source never sees the connection with the field left empty (it would
// take the process's own account, or no password). Neither is the manager loaded.
TEST_F(OdbcConnect, OverlongEntryCredentialEndsTheConnect)
{
    const std::string user64(64, 'u'), pw32(32, 'p');
    // Lines 1-6 and 7-12.
    scene.Entries(OdbcEntry("LONGUSER", "FAKE", user64, kPassword) + OdbcEntry("LONGPW", "FAKE", "scott", pw32) +
                  OdbcEntry("FAKE1", "FAKE", "scott", kPassword));
    const struct {
        const char* entry;
        const char* message;
    } cases[] = {
        {"LONGUSER", "4:The content of the entry is invalid."},
        {"LONGPW", "11:The content of the entry is invalid."},
    };
    for (const auto& c : cases) {
        dm.reset();
        dm.source("FAKE", "FakeBase", "fakedrv.so", 0, 1, 1, kPassword);
        Session s;
        SQLRETURN rc = 0;
        SQLHDBC h = s.Connect(c.entry, &rc);
        EXPECT_EQ(rc, SQL_ERROR) << c.entry;
        const DiagRow d = Diag(h);
        EXPECT_EQ(d.state, "08001") << c.entry;
        EXPECT_EQ(d.message, c.message) << c.entry;
        EXPECT_EQ(dm.Log(), "") << c.entry;
        EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED) << c.entry;
        EXPECT_EQ(Info(h), nullptr) << c.entry;
        // Nothing of the refusal stays with the handle.
        EXPECT_EQ(Lib().SQLConnect(h, Sql("FAKE1"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << c.entry;
    }
}

// Each failing step of a connect: its row, and nothing left behind.
TEST_F(OdbcConnect, ConnectFailures)
{
    const struct {
        const char* call;
        int nth;
        const char* state;  // what the manager leaves; null: nothing
        const char* want;
    } cases[] = {
        {"SQLAllocEnv", 1, nullptr, "HY001"},
        {"SQLAllocConnect", 1, nullptr, "HY001"},
        {"SQLConnect", 1, "08001", "08001"},
        {"SQLGetInfo", 2, "S1000", "S1000"},  // after the DBMS name: SQL_ACTIVE_STATEMENTS
        {"SQLSetConnectOption", 1, "S1092", "S1092"},
        {"SQLSetConnectOption", 1, nullptr, "HY001"},
    };
    for (const auto& c : cases) {
        dm.reset();
        dm.source("FAKE", "FakeBase", "fakedrv.so", 0, 1, 1, kPassword);
        dm.fail(c.call, c.nth, SQL_ERROR, c.state, "[fake] refused");
        {
            Session s;
            SQLRETURN rc = 0;
            SQLHDBC h = s.Connect("FAKE1", &rc);
            EXPECT_EQ(rc, SQL_ERROR) << c.call;
            EXPECT_EQ(Diag(h).state, c.want) << c.call;
            EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED);
            EXPECT_EQ(Info(h), nullptr);
            EXPECT_EQ(dm.live(), 0) << c.call;
            // The same handle connects once the manager answers again.
            EXPECT_EQ(Lib().SQLConnect(h, Sql("FAKE1"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << c.call;
        }
        EXPECT_EQ(dm.live(), 0) << c.call;
    }
}

TEST_F(OdbcConnect, DisconnectCommitsInTransactionModeOnly)
{
    const struct {
        const char* entry;
        bool fCommit;
    } cases[] = {{"FAKE1", true}, {"XA", false}, {"OFF1", false}};
    for (const auto& c : cases) {
        dm.reset();
        dm.source("FAKE", "FakeBase", "fakedrv.so", 0, 1, 1, kPassword);
        dm.source("AS1", "FakeBase", "fakedrv.so", 1, 1, 1, kPassword);
        Session s;
        SQLHDBC h = s.Connect(c.entry);
        EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS);
        EXPECT_EQ(dm.Lines("SQLTransact").size(), c.fCommit ? 1u : 0u) << c.entry;
    }
}

// A failing commit at disconnect keeps everything: the connection stays usable.
TEST_F(OdbcConnect, DisconnectWhoseCommitFails)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT st = s.Stmt(h);
    dm.fail("SQLTransact", 1, SQL_ERROR, "08S01", "[fake] link down");
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_ERROR);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "08S01");
    EXPECT_EQ(d.message, "[fake] link down");
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_CONNECTED);
    EXPECT_TRUE(dm.Lines("SQLDisconnect").empty());
    EXPECT_TRUE(dm.Lines("SQLFreeStmt").empty());
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(dm.live(), 0);
}

// Statements go before the connection (a source may refuse to disconnect otherwise);
// a refused disconnect answers -1 and keeps the connection; a warning is kept.
TEST_F(OdbcConnect, DisconnectOrderAndAnswers)
{
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    s.Stmt(h);
    s.Stmt(h);
    dm.fail("SQLDisconnect", 1, SQL_ERROR, "25000", "[fake] invalid transaction state");
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_ERROR);
    DiagRow d = Diag(h);
    EXPECT_EQ(d.state, "25000");
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_CONNECTED);
    ASSERT_NE(Entry(h), nullptr);
    const std::string log = dm.Log();
    EXPECT_LT(log.find("SQLFreeStmt stmt2 1"), log.find("SQLDisconnect dbc1"));
    EXPECT_EQ(Dbc(h)->pStmtLst, nullptr);
    // Still connected: a statement, then a disconnect with a warning.
    s.Stmt(h);
    dm.fail("SQLDisconnect", 1, SQL_SUCCESS_WITH_INFO, "01002", "[fake] disconnect error");
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS_WITH_INFO);
    d = Diag(h);
    EXPECT_EQ(d.state, "01002");
    EXPECT_EQ(d.message, "[fake] disconnect error");
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_UNCONNECTED);
    EXPECT_EQ(dm.live(), 0);
}

}  // namespace
