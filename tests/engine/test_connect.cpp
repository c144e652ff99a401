// Connect and disconnect through the database library and each Oracle driver build,
// on embedded databases of the test's own.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine_util.h"

using namespace eng;

namespace {

class EngineConnect : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(scene.Ready()); }
    // A PL/SQL block that hands back one text.
    std::string Text(SQLHDBC hdbc, const char* block)
    {
        SQLHSTMT h = s.Stmt(hdbc);
        char out[40] = {};
        SQLINTEGER cb = sizeof out - 1;
        EXPECT_EQ(SQLBindParam(h, 1, SQL_C_CHAR, SQL_CHAR, 39, 0, out, &cb), SQL_SUCCESS);
        EXPECT_EQ(SQLExecDirect(h, Sql(block), SQL_NTS), SQL_SUCCESS) << Show(h);
        SQLFreeStmt(h, SQL_DROP);
        return out;
    }

    Scene scene{GetParam()};
    Session s;
};

TEST_P(EngineConnect, DefaultAndNamedConnectionsReachTheirDatabases)
{
    SQLHDBC hMain, hSales;
    ASSERT_EQ(s.Connect("ORADB", &hMain), SQL_SUCCESS) << Show(hMain);
    ASSERT_EQ(s.Connect("SALESDB", &hSales), SQL_SUCCESS) << Show(hSales);
    EXPECT_EQ(static_cast<CLIDbc*>(hMain)->state, 1);
    EXPECT_EQ(Info(hMain)->iConId, 0);
    // A named id is 1 or above (a pooled session of an earlier test may hold one).
    const int16_t iSales = Info(hSales)->iConId;
    EXPECT_GE(iSales, 1);
    char vcName[16];
    std::snprintf(vcName, sizeof vcName, "TMB%05d", iSales);
    EXPECT_STREQ(Info(hSales)->dbname, vcName);
    if (scene.MultiThread()) {
        ASSERT_NE(Info(hMain)->context, nullptr);
        EXPECT_NE(Info(hMain)->context, Info(hSales)->context);
    } else {
        // Every connection runs in the run time's default context.
        EXPECT_EQ(Info(hMain)->context, nullptr);
        EXPECT_EQ(Info(hSales)->context, nullptr);
    }
    for (SQLHDBC h : {hMain, hSales}) {
        EXPECT_NE(Info(h)->bdp, nullptr);
        EXPECT_NE(Info(h)->sdp, nullptr);
        EXPECT_EQ(Info(h)->cPrmMax, 256);
        EXPECT_EQ(Info(h)->cDimMax, 1);
        EXPECT_EQ(Info(h)->fCurMap[0], ORA_CUR_FREE);
    }
    SQLHSTMT a = s.Stmt(hMain), b = s.Stmt(hSales);
    Exec(a, "create table place (name varchar2(10))");
    Exec(a, "insert into place values ('main')");
    Exec(b, "create table place (name varchar2(10))");
    Exec(b, "insert into place values ('sales')");
    // The session statement of the connect set the date format.
    EXPECT_EQ(Text(hSales, "begin ? := to_char(to_date('2001-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS')); end;"),
              "2001-02-03 04:05:06");

    // Disconnect commits; afterwards the ids are free again.
    EXPECT_EQ(SQLDisconnect(hSales), SQL_SUCCESS) << Show(hSales);
    EXPECT_EQ(SQLDisconnect(hMain), SQL_SUCCESS) << Show(hMain);
    EXPECT_EQ(static_cast<CLIDbc*>(hMain)->state, 2);
    EXPECT_EQ(static_cast<CLIDbc*>(hMain)->dbcinfo, nullptr);
    EXPECT_EQ(static_cast<CLIDbc*>(hMain)->pStmtLst, nullptr);
    EXPECT_EQ(Peek().One("select name from place"), "main");
    EXPECT_EQ(Peek("SALES").One("select name from place"), "sales");
    SQLHDBC hAgain;
    ASSERT_EQ(s.Connect("SALESDB", &hAgain), SQL_SUCCESS) << Show(hAgain);
    EXPECT_EQ(Info(hAgain)->iConId, iSales);
}

TEST_P(EngineConnect, WrongPasswordGivesTheOracleRow)
{
    SQLHDBC h;
    ASSERT_EQ(s.Connect("BADPW", &h), SQL_ERROR);
    Row r = RowOf(h);
    EXPECT_EQ(r.native, -1017);
    EXPECT_EQ(r.state, "HYZZZ");
    EXPECT_EQ(r.message.rfind("ORA-01017", 0), 0u) << r.message;
    EXPECT_EQ(static_cast<CLIDbc*>(h)->state, 2);
    EXPECT_EQ(static_cast<CLIDbc*>(h)->dbcinfo, nullptr);
    DiagRow d = ReadDiag(nullptr, h, nullptr);
    EXPECT_EQ(d.native, -1017);
    // The failed connect gave its id back: the next default connection is id 0.
    ASSERT_EQ(SQLConnect(h, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Info(h)->iConId, 0);
}

// Texts that do not fit the CONNECT texts are refused before anything runs; the
// longest that fit reach the run time whole.
TEST_P(EngineConnect, OverlongConnectTextsAreRefusedNeverCut)
{
    const std::string user30(30, 'U'), pass31(31, 'p');
    char msg[256] = {};
    ASSERT_EQ(orart_add_account((scene.dir() + "/main.db").c_str(), user30.c_str(), pass31.c_str(), 0, msg,
                                sizeof msg),
              0)
        << msg;
    scene.Entries("LONGCON\ndbtype ORACLE\nusername scott\nconnectstring " + std::string(66, 'c') +
                  "\n&\n"
                  "FITCON\ndbtype ORACLE\nusername scott\nconnectstring " + std::string(65, 'c') +
                  "\n&\n"
                  "CODED\ndbtype ORACLE\nusername scott\npassword AB\npwinput decode\n&\n");
    struct Case {
        const char* vcEntry;
        std::string user, pass;
        SQLRETURN rc;
        std::string state;
        int32_t native;
    } cases[] = {
        {"ORADB", user30, pass31, SQL_SUCCESS, "", 0},               // 62 characters: fits
        {"ORADB", user30 + "V", pass31, SQL_ERROR, "HY090", 0},      // 63
        {"ORADB", std::string(62, 'U'), "", SQL_ERROR, "HYZZZ", -1017},  // a user alone fits
        {"LONGCON", "", "", SQL_ERROR, "HY090", 0},                  // connect text of 66
        {"FITCON", "", "", SQL_ERROR, "HYZZZ", -12154},              // 65: reaches the run time
        {"CODED", "", "", SQL_ERROR, "08001", 0},                    // cannot be decoded
    };
    for (const Case& c : cases) {
        SQLHDBC h;
        const bool fArgs = !c.user.empty();
        SQLRETURN rc = s.Connect(c.vcEntry, &h, fArgs ? c.user.c_str() : nullptr, fArgs ? c.pass.c_str() : nullptr);
        EXPECT_EQ(rc, c.rc) << c.vcEntry << " " << c.user.size() << ": " << Show(h);
        if (rc == SQL_SUCCESS) {
            EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
            continue;
        }
        EXPECT_EQ(RowOf(h).state, c.state) << c.vcEntry << " " << c.user.size() << ": " << Show(h);
        EXPECT_EQ(RowOf(h).native, c.native) << c.vcEntry;
        EXPECT_EQ(static_cast<CLIDbc*>(h)->dbcinfo, nullptr);
    }
    SQLHDBC h;
    ASSERT_EQ(s.Connect("CODED", &h), SQL_ERROR);
    EXPECT_EQ(RowOf(h).message, "password:The content of the entry is invalid.");
}

TEST_P(EngineConnect, SecondConnectionOfTheSlotCopiesTheFirstsLimits)
{
    const std::string reg = scene.UserRegistry();
    WriteFile(reg,
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\" + scene.RegKey() + "]\n"
              "\"NUMBER_2_DOUBLE\"=dword:00000001\n");
    scene.DriverIni("MaxParam=8\nSelectSize=5\n");
    SQLHDBC hA, hB, hC;
    ASSERT_EQ(s.Connect("ORADB", &hA), SQL_SUCCESS) << Show(hA);
    EXPECT_EQ(Info(hA)->cPrmMax, 8);
    EXPECT_EQ(Info(hA)->cDimMax, 5);
    EXPECT_NE(Info(hA)->fOpt & ORA_OPT_NUMBER_DOUBLE, 0u);

    // The configuration changes; the second connection does not read it.
    std::filesystem::remove(reg);
    scene.DriverIni("MaxParam=100\nSelectSize=-3\n");
    ASSERT_EQ(s.Connect("SALESDB", &hB), SQL_SUCCESS) << Show(hB);
    EXPECT_EQ(Info(hB)->cPrmMax, 8);
    EXPECT_EQ(Info(hB)->cDimMax, 5);
    EXPECT_NE(Info(hB)->fOpt & ORA_OPT_NUMBER_DOUBLE, 0u);
    EXPECT_EQ(Info(hB)->bdp->N, 8);
    SQLHSTMT h = s.Stmt(hB);
    EXPECT_EQ(SQLPrepare(h, Sql("select ?,?,?,?,?,?,?,?,? from dual"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(h).message, "Too many parameter host variable. Must be less than 8.");

    // Alone again, a connection reads the configuration: a negative SelectSize is 1.
    ASSERT_EQ(SQLDisconnect(hA), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(hB), SQL_SUCCESS);
    ASSERT_EQ(s.Connect("ORADB", &hC), SQL_SUCCESS) << Show(hC);
    EXPECT_EQ(Info(hC)->cPrmMax, 100);
    EXPECT_EQ(Info(hC)->cDimMax, 1);
    EXPECT_EQ(Info(hC)->fOpt & ORA_OPT_NUMBER_DOUBLE, 0u);
}

// A connection alone on its slot takes its limits from the files as they are at its
// connect: user registry, machine registry, then the INI file; every change made
// between two connects is seen by the second.
TEST_P(EngineConnect, EachConnectReadsTheFilesAsTheyAreThen)
{
    const std::string key = "[HKEY_CURRENT_USER\\" + scene.RegKey() + "]\n";
    const std::string machineKey = "[HKEY_LOCAL_MACHINE\\" + scene.RegKey() + "]\n";
    struct Case {
        const char* vcWhat;
        std::optional<std::string> user, machine;   // nullopt: no file
        std::string ini;
        int16_t cPrmMax, cDimMax;
        bool fDouble;
    } cases[] = {
        {"the INI file alone", {}, {}, "MaxParam=8\nSelectSize=5\n", 8, 5, false},
        {"the user registry over the INI file", key + "\"MaxParam\"=dword:0000000c\n\"NUMBER_2_DOUBLE\"=dword:1\n", {},
         "MaxParam=8\nSelectSize=5\n", 12, 5, true},
        {"the machine registry over the INI file", {}, machineKey + "\"SelectSize\"=dword:00000007\n",
         "MaxParam=8\nSelectSize=9\n", 8, 7, false},
        {"the user registry over the machine's", key + "\"SelectSize\"=dword:00000003\n",
         machineKey + "\"SelectSize\"=dword:00000007\n\"NUMBER_2_DOUBLE\"=dword:1\n", "", 256, 3, true},
        {"no files", {}, {}, "", 256, 1, false},
        {"the INI file rewritten with the same size", {}, {}, "MaxParam=9\nSelectSize=6\n", 9, 6, false},
        {"and again", {}, {}, "MaxParam=7\nSelectSize=4\n", 7, 4, false},
    };
    const std::string machineReg = scene.Cfg("registry.reg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vcWhat);
        std::filesystem::remove(scene.UserRegistry());
        std::filesystem::remove(machineReg);
        if (c.user) WriteFile(scene.UserRegistry(), *c.user);
        if (c.machine) WriteFile(machineReg, *c.machine);
        scene.DriverIni(c.ini);
        SQLHDBC h;
        ASSERT_EQ(s.Connect("ORADB", &h), SQL_SUCCESS) << Show(h);
        EXPECT_EQ(Info(h)->cPrmMax, c.cPrmMax);
        EXPECT_EQ(Info(h)->cDimMax, c.cDimMax);
        EXPECT_EQ(Info(h)->fOpt & ORA_OPT_NUMBER_DOUBLE, c.fDouble ? ORA_OPT_NUMBER_DOUBLE : 0u);
        ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    }
}

TEST_P(EngineConnect, PooledSessionIsTakenOverWithoutConnect)
{
    SQLHDBC hA;
    ASSERT_EQ(s.Connect("POOLDB", &hA), SQL_SUCCESS) << Show(hA);
    const sql_context ctx = Info(hA)->context;
    const int16_t iConId = Info(hA)->iConId;
    SQLHSTMT h = s.Stmt(hA);
    Exec(h, "create table pooled (n number)");
    Exec(h, "insert into pooled values (1)");
    Exec(h, "alter session set nls_date_format = 'DD/MM/YYYY'");
    Exec(h, "select n from pooled");  // a cursor left open
    ASSERT_EQ(SQLDisconnect(hA), SQL_SUCCESS) << Show(hA);
    EXPECT_EQ(static_cast<CLIDbc*>(hA)->dbcinfo, nullptr);
    // The pool takes no open work: the insert was committed.
    EXPECT_EQ(Peek("SALES").One("select count(*) from pooled"), "1");

    // Another password never gets the pooled session: it logs on itself and fails.
    SQLHDBC hOther;
    ASSERT_EQ(s.Connect("POOLDB", &hOther, "scott", "Other1"), SQL_ERROR);
    EXPECT_EQ(RowOf(hOther).native, -1017);

    SQLHDBC hB;
    ASSERT_EQ(s.Connect("POOLDB", &hB), SQL_SUCCESS) << Show(hB);
    EXPECT_EQ(Info(hB)->context, ctx);
    EXPECT_EQ(Info(hB)->iConId, iConId);
    EXPECT_NE(Info(hB)->fOpt & ORA_OPT_POOLED, 0u);
    EXPECT_NE(Info(hB)->bdp, nullptr);
    // The session of the first holder, with its own date format: no new logon, and the
    // connect's session statement did not run again.
    EXPECT_EQ(Text(hB, "begin ? := to_char(to_date('2001-02-03', 'YYYY-MM-DD')); end;"), "03/02/2001");
    h = s.Stmt(hB);
    Exec(h, "insert into pooled values (2)");
    ASSERT_EQ(SQLDisconnect(hB), SQL_SUCCESS) << Show(hB);
    EXPECT_EQ(Peek("SALES").One("select count(*) from pooled"), "2");
}

ENGINE_OVER_BUILDS(EngineConnect);

}  // namespace
