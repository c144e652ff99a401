// The engine's call tables as a test reaches them (oracalls.h): the run time's calls
// and the shared modules' calls into the engine are read from the tables at every call,
// so an entry a test replaces sees, or steers, every such call, and the real function
// is back once the entry is.
#include <cstring>
#include <vector>

#include "engine_util.h"
#include "incl_frm.h"
#include "oracle/conn_fixture.h"

using namespace eng;

namespace {

char* SameText(char* text) { return text; }

// What the replaced entries saw, and what the next call of each is to answer.
struct Seen {
    int cFetch = 0;          // orart_fetch and orart_fetch_into calls
    bool fFailCommit = false;
    int rcClose = 0;
    std::vector<CLIStmtRec*> closed;
    std::vector<CLIStmtRec*> givenBack;
    std::vector<bool> givenBackWithPart;
    std::vector<DbcInfo*> freed;
};
Seen g_seen;

OraRtCalls g_realRt;
OraEngineCalls g_realEngine;

void CountFetch(sql_context ctx, sqlca* ca, const char* at, int slot, uint32_t forCount, SQLDA* sel)
{
    ++g_seen.cFetch;
    g_realRt.fetch(ctx, ca, at, slot, forCount, sel);
}

int CountFetchInto(sql_context ctx, sqlca* ca, const char* at, int slot, const orart_into* plan, int cItem,
                   int32_t cSeen, int32_t* out)
{
    ++g_seen.cFetch;
    return g_realRt.fetch_into(ctx, ca, at, slot, plan, cItem, cSeen, out);
}

void FailingCommit(sql_context ctx, sqlca* ca, const char* at, int release)
{
    if (!g_seen.fFailCommit || release != 0) return g_realRt.commit(ctx, ca, at, release);
    g_seen.fFailCommit = false;
    std::memset(ca, 0, sizeof *ca);
    ca->sqlcode = -54;
    static const char kMsg[] = "ORA-00054: resource busy and acquire with NOWAIT specified";
    std::memcpy(ca->sqlerrm.sqlerrmc, kMsg, sizeof kMsg - 1);
    ca->sqlerrm.sqlerrml = sizeof kMsg - 1;
}

int SeenClose(CLIStmtRec* pStmt)
{
    g_seen.closed.push_back(pStmt);
    if (g_seen.rcClose != 0) {
        CLISetErrorMsg(pStmt, cli::ERR_NOT_IMPLEMENTED, nullptr);
        return g_seen.rcClose;
    }
    return g_realEngine.pfnCloseCur(pStmt);
}

void SeenGiveBack(CLIStmtRec* pStmt)
{
    g_seen.givenBack.push_back(pStmt);
    g_seen.givenBackWithPart.push_back(ORAStmtOf(pStmt) != nullptr);
    g_realEngine.pfnGiveSlotBack(pStmt);
}

// The pooled record's context is the test's stand-in: nothing of the run time to free.
void SeenFreeContext(DbcInfo* pOraDbc)
{
    g_seen.freed.push_back(pOraDbc);
    pOraDbc->context = nullptr;
}

int NoOpenWork(CLIDbc*, DbcInfo*) { return 0; }

class Seams : public conn::ConnTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        ConnTest::SetUp();
        g_seen = Seen{};
        g_realRt = g_oraRtCalls;
        g_realEngine = g_oraEngineCalls;
    }
    void TearDown() override
    {
        g_oraRtCalls = g_realRt;
        g_oraEngineCalls = g_realEngine;
        for (CLIDbc& d : dbcs_) {
            if (d.state == CLI_DBC_CONNECTED) {
                EXPECT_EQ(ORADisconnect(&d), SQL_SUCCESS) << Show(&d);
            }
        }
        ConnTest::TearDown();
    }
    CLIDbc* Connected()
    {
        CLIDbc* p = NewDbc();
        conn::Entry e{{"username", "scott", 1}, {"password", kPassword, 2}};
        EXPECT_EQ(Set(p, e), SQL_SUCCESS) << Show(p);
        EXPECT_EQ(ORAConnect(p, SameText), SQL_SUCCESS) << Show(p);
        return p;
    }
    // A query of the connection, prepared.
    static CLIStmtRec* Query(CLIDbc* p)
    {
        SQLHSTMT h = nullptr;
        EXPECT_EQ(ORAAllocStmt(p, &h), SQL_SUCCESS);
        CLIStmtRec* q = Rec(h);
        EXPECT_EQ(ORAPrepare(q, Sql("select 1 from dual"), SQL_NTS), SQL_SUCCESS) << Show(q);
        return q;
    }

    Scene scene;
};

TEST_F(Seams, RunTimeCallsGoThroughTheirTable)
{
    CLIDbc* p = Connected();
    g_oraRtCalls.fetch = CountFetch;
    g_oraRtCalls.fetch_into = CountFetchInto;
    g_oraRtCalls.commit = FailingCommit;
    CLIStmtRec* q = Query(p);
    ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);
    EXPECT_EQ(ORAFetch(q), SQL_SUCCESS) << Show(q);
    EXPECT_EQ(ORAFetch(q), SQL_NO_DATA_FOUND) << Show(q);
    EXPECT_EQ(g_seen.cFetch, 2);

    // A COMMIT the entry fails reaches the caller as the run time's own failure would.
    g_seen.fFailCommit = true;
    EXPECT_EQ(ORATransact(p, SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(RowOf(p).native, -54);
    // The real entry back: the commit runs.
    g_oraRtCalls = g_realRt;
    EXPECT_EQ(ORATransact(p, SQL_COMMIT), SQL_SUCCESS) << Show(p);
    EXPECT_EQ(ORAFreeStmt(q, SQL_DROP), SQL_SUCCESS);
}

TEST_F(Seams, ClosesAndSlotGiveBacksOfTheSharedModulesGoThroughTheEngineTable)
{
    CLIDbc* p = Connected();
    g_oraEngineCalls.pfnCloseCur = SeenClose;
    g_oraEngineCalls.pfnGiveSlotBack = SeenGiveBack;
    CLIStmtRec* q = Query(p);
    ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);

    // A close that fails fails the release; the statement stays whole.
    g_seen.rcClose = -1;
    EXPECT_EQ(ORAFreeStmt(q, SQL_DROP), SQL_ERROR);
    ASSERT_EQ(g_seen.closed.size(), 1u);
    EXPECT_EQ(g_seen.closed[0], q);
    EXPECT_TRUE(g_seen.givenBack.empty());
    EXPECT_NE(ORAStmtOf(q), nullptr);

    // Closed, the slot is given back while the statement still holds its Oracle part.
    g_seen.rcClose = 0;
    EXPECT_EQ(ORAFreeStmt(q, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(g_seen.closed.size(), 2u);
    ASSERT_EQ(g_seen.givenBack.size(), 1u);
    EXPECT_EQ(g_seen.givenBack[0], q);
    EXPECT_TRUE(g_seen.givenBackWithPart[0]);
}

TEST_F(Seams, PoolsFreeTheirContextsThroughTheEngineTable)
{
    g_oraEngineCalls.pfnFreeContext = SeenFreeContext;
    CLIDbc* p = NewDbc();
    conn::Entry e{{"username", "scott", 1}, {"password", kPassword, 2}, {"connectstring", "POOLSEAM", 3},
                  {"pooling", "2", 4}};
    ASSERT_EQ(Set(p, e), SQL_SUCCESS) << Show(p);
    auto* pRec = static_cast<DbcInfo*>(p->dbcinfo);
    ASSERT_NE(pRec, nullptr);
    static char stand;
    pRec->context = reinterpret_cast<orart_context*>(&stand);
    setConnectionPooling(p, pRec, NoOpenWork);
    ASSERT_NE(pRec->fOpt & ORA_OPT_POOLED, 0u);
    p->dbcinfo = nullptr;
    TermConnectionPooling();
    ASSERT_EQ(g_seen.freed.size(), 1u);
    EXPECT_EQ(g_seen.freed[0], pRec);
}

}  // namespace
