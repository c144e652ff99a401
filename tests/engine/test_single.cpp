// The single-thread build through the database library: 17 connections at once in the
// run time's default context, and its limits from its own registry key and INI file.
#include <cstdio>

#include "engine_util.h"

using namespace eng;

namespace {

class SingleThread : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.Ready()); }
    Scene scene{"oralink92_s"};
    Session s;
};

TEST_F(SingleThread, SeventeenConnectionsThenHY014)
{
    std::vector<SQLHDBC> h(18);
    ASSERT_EQ(s.Connect("ORADB", &h[0]), SQL_SUCCESS) << Show(h[0]);
    EXPECT_EQ(Info(h[0])->iConId, 0);
    for (int i = 1; i <= 16; ++i) {
        ASSERT_EQ(s.Connect("SALESDB", &h[i]), SQL_SUCCESS) << i << ": " << Show(h[i]);
        EXPECT_EQ(Info(h[i])->iConId, i);
        char name[16];
        std::snprintf(name, sizeof name, "TMB%05d", i);
        EXPECT_STREQ(Info(h[i])->dbname, name);
    }
    // Every connection works beside the others.
    SQLHSTMT st = s.Stmt(h[16]);
    Exec(st, "create table seen (n number)");
    for (int i = 0; i <= 16; ++i) Exec(s.Stmt(h[i]), "select count(*) from dual");
    EXPECT_EQ(s.Connect("SALESDB", &h[17]), SQL_ERROR);
    DiagRow d = ReadDiag(nullptr, h[17], nullptr);
    EXPECT_EQ(d.state, "HY014");
    EXPECT_EQ(d.message, "Exceeded the number of connection against [ORACLE].");
    // A named one goes; the next connect takes its id.
    ASSERT_EQ(SQLDisconnect(h[7]), SQL_SUCCESS) << Show(h[7]);
    ASSERT_EQ(SQLConnect(h[17], Sql("SALESDB"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << Show(h[17]);
    EXPECT_EQ(Info(h[17])->iConId, 7);
}

// Limits come from the build's own key and file: what the multi-thread builds read is
// not looked at. 70000 keeps its low 16 bits; 100 rows of a VARCHAR2(4000) are 7.
TEST_F(SingleThread, LimitsFromItsOwnRegistryKeyAndIniFile)
{
    WriteFile(scene.UserRegistry(),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Korvane\\TAMBER/QUILLAM\\6.00\\ORACLE]\n"
              "\"MaxParam\"=dword:00000005\n\"SelectSize\"=dword:00000002\n"
              "[HKEY_CURRENT_USER\\" + scene.RegKey() + "]\n"
              "\"MaxParam\"=dword:00011170\n");
    WriteFile(scene.Cfg("DBGATE_M.INI"), "[ORACLE]\nSelectSize=3\n", 0644);
    scene.DriverIni("SelectSize=100\n");
    SQLHDBC hdbc;
    ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
    EXPECT_EQ(Info(hdbc)->cPrmMax, 4464);
    EXPECT_EQ(Info(hdbc)->cDimMax, 100);
    SQLHSTMT h = s.Stmt(hdbc);
    Exec(h, "create table wide (t varchar2(4000))");
    Exec(h, "insert into wide values ('x')");
    Exec(h, "select t from wide");
    EXPECT_EQ(Rec(h)->pORAStmt->vRow.cSelDim, 7);
}

}  // namespace
