// The engine's call tables as a test reaches them (oracalls.h): the run time's calls
// and the shared modules' calls into the engine are read from the tables at every call,
// so an entry a test replaces sees, or steers, every such call, and the real function
// is back once the entry is.
#include <cstring>
#include <vector>

#include "engine_util.h"
#include "incl_frm.h"
#include "oracle/conn_fixture.h"
#include "oracle/seams.h"
#include "rt_seams.h"

using namespace eng;

namespace {

char* SameText(char* text) { return text; }

int NoOpenWork(CLIDbc*, DbcInfo*) { return 0; }

class Seams : public conn::ConnTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        ConnTest::SetUp();
    }
    void TearDown() override
    {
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

size_t Fetches()
{
    size_t n = 0;
    for (const rtseam::SlotCall& c : rtseam::g_slotCalls) n += c.what == "fetch" ? 1 : 0;
    return n;
}

TEST_F(Seams, RunTimeCallsGoThroughTheirTable)
{
    CLIDbc* p = Connected();
    CLIStmtRec* q = nullptr;
    {
        rtseam::RunTimeCalls rt;
        q = Query(p);
        ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);
        EXPECT_EQ(ORAFetch(q), SQL_SUCCESS) << Show(q);
        EXPECT_EQ(ORAFetch(q), SQL_NO_DATA_FOUND) << Show(q);
        EXPECT_EQ(Fetches(), 2u);

        // A COMMIT the entry fails reaches the caller as the run time's own failure would.
        rtseam::g_failCommit = 1;
        EXPECT_EQ(ORATransact(p, SQL_COMMIT), SQL_ERROR);
        EXPECT_EQ(RowOf(p).native, -54);
    }
    // The real entries back: the commit runs, and nothing is seen.
    EXPECT_EQ(ORATransact(p, SQL_COMMIT), SQL_SUCCESS) << Show(p);
    ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);
    EXPECT_EQ(ORAFetch(q), SQL_SUCCESS) << Show(q);
    EXPECT_TRUE(rtseam::g_slotCalls.empty());
    EXPECT_EQ(ORAFreeStmt(q, SQL_DROP), SQL_SUCCESS);
}

TEST_F(Seams, ClosesAndSlotGiveBacksOfTheSharedModulesGoThroughTheEngineTable)
{
    CLIDbc* p = Connected();
    seam::EngineCalls engine(seam::EngineCalls::kPassOn,
                             seam::EngineCalls::kCloseCur | seam::EngineCalls::kGiveSlotBack);
    CLIStmtRec* q = Query(p);
    ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);

    // A close that fails fails the release; the statement stays whole.
    seam::CloseCurResult() = -1;
    EXPECT_EQ(ORAFreeStmt(q, SQL_DROP), SQL_ERROR);
    ASSERT_EQ(seam::CloseCurCalls().size(), 1u);
    EXPECT_EQ(seam::CloseCurCalls()[0], q);
    EXPECT_TRUE(seam::ResetCurIdCalls().empty());
    EXPECT_NE(ORAStmtOf(q), nullptr);

    // Closed, the slot is given back while the statement still holds its Oracle part.
    seam::CloseCurResult() = 0;
    EXPECT_EQ(ORAFreeStmt(q, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(seam::CloseCurCalls().size(), 2u);
    ASSERT_EQ(seam::ResetCurIdCalls().size(), 1u);
    EXPECT_EQ(seam::ResetCurIdCalls()[0].pStmt, q);
    EXPECT_TRUE(seam::ResetCurIdCalls()[0].fHadORAStmt);
}

TEST_F(Seams, PoolsFreeTheirContextsThroughTheEngineTable)
{
    seam::EngineCalls engine(seam::EngineCalls::kStandIn, seam::EngineCalls::kFreeContext);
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
    ASSERT_EQ(seam::FreedContexts().size(), 1u);
    EXPECT_EQ(seam::FreedContexts()[0].pOraDbc, pRec);

    // A pooled session ended for good, so that its id can be given again, releases its
    // context through the table too (an engine with a context per connection).
    ASSERT_TRUE(ORAGetEngine()->fContexts);
    DbcInfo idle{};
    idle.iConId = 7;
    idle.context = reinterpret_cast<orart_context*>(&stand);
    g_oraEngineCalls.pfnEndPooledSession(&idle);
    ASSERT_EQ(seam::FreedContexts().size(), 2u);
    EXPECT_EQ(seam::FreedContexts()[1].pOraDbc, &idle);
    EXPECT_EQ(idle.context, nullptr);
}

}  // namespace
