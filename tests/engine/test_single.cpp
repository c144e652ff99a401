// The single-thread build through the database library: 17 connections at once in the
// run time's default context, each statement in its own slot, and its limits from its
// own registry key and INI file.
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
    EXPECT_EQ(ORAStmtOf(Rec(h))->vRow.cSelDim, 7);
}

// A query of slot (k, c): five rows, n * 1000 + the tag.
std::string SlotQuery(int iTag)
{
    return "select n * 1000 + " + std::to_string(iTag) + " from five order by n";
}

void MakeFive(SQLHDBC hdbc)
{
    SQLHSTMT h = nullptr;
    ASSERT_EQ(SQLAllocStmt(hdbc, &h), SQL_SUCCESS);
    Exec(h, "create table five (n number(2))");
    Exec(h, "insert into five select 1 from dual union all select 2 from dual union all select 3 from dual "
            "union all select 4 from dual union all select 5 from dual");
    ASSERT_EQ(SQLTransact(nullptr, hdbc, SQL_COMMIT), SQL_SUCCESS) << Show(hdbc);
    ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
}

// 17 connections with 16 open queries each: the 272 cursors, fetched in interleaved
// order in arrays of 2, each deliver their own rows. Connection 3 goes in the middle;
// the next connection gets id 3, prepares in the same slots and sees only its own
// statements, while every other cursor goes on where it stood.
TEST_F(SingleThread, EverySlotKeepsItsOwnStatementAndCursor)
{
    scene.DriverIni("SelectSize=2\n");
    constexpr int kCons = 17, kCurs = 16, kRows = 5, kNewTag = 900;
    std::vector<SQLHDBC> h(kCons);
    ASSERT_EQ(s.Connect("ORADB", &h[0]), SQL_SUCCESS) << Show(h[0]);
    for (int k = 1; k < kCons; ++k) ASSERT_EQ(s.Connect("SALESDB", &h[k]), SQL_SUCCESS) << k << ": " << Show(h[k]);
    MakeFive(h[0]);
    MakeFive(h[1]);
    ASSERT_FALSE(HasFatalFailure());

    struct Cur {
        SQLHSTMT h = nullptr;
        int iTag = 0;
        int32_t v = 0;
        SQLINTEGER cb = 0;
        int cServed = 0;
    };
    std::vector<std::vector<Cur>> cur(kCons, std::vector<Cur>(kCurs));
    auto open = [&](int k, int iTagBase) {
        for (int c = 0; c < kCurs; ++c) {
            Cur& u = cur[k][c];
            u = Cur{s.Stmt(h[k]), iTagBase + c};
            ASSERT_EQ(SQLExecDirect(u.h, Sql(SlotQuery(u.iTag).c_str()), SQL_NTS), SQL_SUCCESS) << Show(u.h);
            ASSERT_EQ(Info(h[k])->iConId, k);
            ASSERT_EQ(ORAStmtOf(Rec(u.h))->iCurId, c);
            ASSERT_EQ(SQLBindCol(u.h, 1, SQL_C_LONG, &u.v, 4, &u.cb), SQL_SUCCESS) << Show(u.h);
        }
    };
    auto fetch = [&](Cur& u, const std::string& where) {
        const SQLRETURN rc = SQLFetch(u.h);
        if (u.cServed == kRows) {
            EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << where << Show(u.h);
            return;
        }
        ASSERT_EQ(rc, SQL_SUCCESS) << where << Show(u.h);
        ++u.cServed;
        EXPECT_EQ(u.v, u.cServed * 1000 + u.iTag) << where;
    };
    for (int k = 0; k < kCons; ++k) open(k, k * kCurs);
    ASSERT_FALSE(HasFatalFailure());

    for (int round = 0; round <= kRows; ++round) {
        if (round == 2) {
            ASSERT_EQ(s.Disconnect(h[3]), SQL_SUCCESS) << Show(h[3]);
            ASSERT_EQ(s.Connect("SALESDB", &h[3]), SQL_SUCCESS) << Show(h[3]);
            open(3, kNewTag);
            ASSERT_FALSE(HasFatalFailure());
        }
        // Cursor by cursor across the connections, the other way round every other round.
        for (int i = 0; i < kCons * kCurs; ++i) {
            const int j = round % 2 == 0 ? i : kCons * kCurs - 1 - i;
            const int k = j % kCons, c = j / kCons;
            fetch(cur[k][c], "round " + std::to_string(round) + ", slot (" + std::to_string(k) + ", " +
                                 std::to_string(c) + "): ");
        }
    }
    // The new connection 3 still has rows; then every cursor is at its end.
    for (int r = 0; r < 3; ++r)
        for (Cur& u : cur[3]) fetch(u, "new connection 3: ");
    for (const std::vector<Cur>& con : cur)
        for (const Cur& u : con) EXPECT_EQ(SQLFetch(u.h), SQL_NO_DATA_FOUND);
}

}  // namespace
