// Connection pooling: sessions kept at disconnect and handed to later connections of
// the same connect string, user and password.
#include <algorithm>
#include <string>
#include <vector>

#include "conn_fixture.h"
#include "seams.h"

namespace {

using conn::ConnTest;
using conn::Diag;
using conn::Entry;
using conn::Rec;

struct EndTranLog {
    int rc = 0;
    std::vector<std::pair<CLIDbc*, DbcInfo*>> calls;
};
EndTranLog g_endTran;

int EndTran(CLIDbc* pDbc, DbcInfo* pOraDbc)
{
    g_endTran.calls.emplace_back(pDbc, pOraDbc);
    return g_endTran.rc;
}

orart_context* Ctx(int n) { return reinterpret_cast<orart_context*>(static_cast<intptr_t>(0x1000 + n)); }

class Pool : public ConnTest {
protected:
    void SetUp() override
    {
        ConnTest::SetUp();
        seam::Reset();
        g_endTran = EndTranLog{};
    }
    void TearDown() override
    {
        fEventLogOn = true;
        ConnTest::TearDown();
    }
    // Connects as far as this layer goes; the session gets a stand-in context when the
    // record did not come from the pool with its own.
    int16_t Connect(CLIDbc* p, Entry& e, const char* user = "scott", const char* auth = "tiger")
    {
        EXPECT_EQ(Set(p, e, user, auth), 0) << Diag(p);
        DbcInfo* r = Rec(p);
        if (r == nullptr) return -99;
        if ((r->fOpt & ORA_OPT_POOLED) == 0) r->context = Ctx(r->iConId);
        return r->iConId;
    }
    // The engine's disconnect, as far as the pool is concerned. True when pooled.
    bool Disconnect(CLIDbc* p, ORAPoolEndTran pfn = EndTran)
    {
        DbcInfo* r = Rec(p);
        r->fOpt &= ~ORA_OPT_POOLED;
        if (r->poolingMax >= 1) setConnectionPooling(p, r, pfn);
        if (r->poolingMax >= 1 && (r->fOpt & ORA_OPT_POOLED) != 0) {
            p->dbcinfo = nullptr;
            return true;
        }
        r->context = nullptr;  // COMMIT WORK RELEASE and CONTEXT FREE
        ORAResetDbcId(p);
        return false;
    }
    std::vector<std::string> Events() { return tsup::Lines(tsup::Log::kEvent); }
    seam::EngineCalls engine_{seam::EngineCalls::kStandIn, seam::EngineCalls::kFreeContext};
};

TEST_F(Pool, CreateKeepUpToTheSizeThenOverflow)
{
    Entry e{{"connectstring", "orcl", 1}, {"pooling", "2", 2}};
    CLIDbc* a = NewDbc();
    CLIDbc* b = NewDbc();
    CLIDbc* c = NewDbc();
    EXPECT_EQ(Connect(a, e), 1);
    EXPECT_EQ(Connect(b, e), 2);
    EXPECT_EQ(Connect(c, e), 3);
    DbcInfo* ra = Rec(a);
    DbcInfo* rb = Rec(b);

    EXPECT_TRUE(Disconnect(a));
    EXPECT_EQ(Events(), std::vector<std::string>{"[ORCL@SCOTT] connection pool create. max(2)"});
    EXPECT_TRUE(ra->fOpt & ORA_OPT_POOLED);
    EXPECT_EQ(CLI_ListGetData(pDbcInfoList, 1), ra);  // the id stays reserved
    EXPECT_TRUE(Disconnect(b));
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_FALSE(Disconnect(c));
    EXPECT_EQ(Events().back(), "[ORCL@SCOTT] connection pool overflow!!! max(2)");
    EXPECT_EQ(CLI_ListGetData(pDbcInfoList, 3), nullptr);
    // The transaction was ended for each session the pool kept, and only for those.
    ASSERT_EQ(g_endTran.calls.size(), 2u);
    EXPECT_EQ(g_endTran.calls[0], std::make_pair(a, ra));
    EXPECT_EQ(g_endTran.calls[1], std::make_pair(b, rb));

    // Later connections take the sessions in place order, then log on anew.
    CLIDbc* d = NewDbc();
    CLIDbc* f = NewDbc();
    CLIDbc* g = NewDbc();
    EXPECT_EQ(Connect(d, e), 1);
    EXPECT_EQ(Rec(d), ra);
    EXPECT_STREQ(ra->dbname, "TMB00001");
    EXPECT_EQ(ra->context, Ctx(1));
    EXPECT_TRUE(ra->fOpt & ORA_OPT_POOLED);  // the engine skips CONNECT
    for (uint8_t m : ra->fCurMap) EXPECT_EQ(m, ORA_CUR_FREE);
    EXPECT_EQ(Connect(f, e), 2);
    EXPECT_EQ(Connect(g, e), 3);
    EXPECT_FALSE(Rec(g)->fOpt & ORA_OPT_POOLED);

    // Back into the pool at the next disconnect; no event without the switch.
    EXPECT_TRUE(Disconnect(d));
    fEventLogOn = false;
    EXPECT_TRUE(Disconnect(f));
    EXPECT_FALSE(Disconnect(g));
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(Pool, AnotherPasswordLogsOnItself)
{
    Entry e{{"connectstring", "orcl", 1}, {"pooling", "1", 2}};
    CLIDbc* a = NewDbc();
    EXPECT_EQ(Connect(a, e, "scott", "tiger"), 1);
    EXPECT_TRUE(Disconnect(a));

    CLIDbc* b = NewDbc();
    EXPECT_EQ(Connect(b, e, "scott", "lion"), 2);
    CLIDbc* c = NewDbc();
    EXPECT_EQ(Connect(c, e, "scott", "tigers"), 3);
    CLIDbc* d = NewDbc();
    EXPECT_EQ(Connect(d, e, "scott", "TIGER"), 1);  // plain passwords are upper-cased

    // A coded password is compared as given.
    Entry coded{{"connectstring", "orcl", 1}, {"pooling", "1", 2}, {"pwinput", "DECODE", 3}};
    EXPECT_TRUE(Disconnect(d));
    CLIDbc* x = NewDbc();
    EXPECT_EQ(Connect(x, coded, "scott", "tiger"), 4);
    CLIDbc* y = NewDbc();
    EXPECT_EQ(Connect(y, coded, "scott", "TIGER"), 1);
}

TEST_F(Pool, NoConnectStringNoPool)
{
    Entry e{{"remotedbmsname", "srv", 1}, {"pooling", "2", 2}};
    CLIDbc* a = NewDbc();
    EXPECT_EQ(Connect(a, e), 1);
    EXPECT_EQ(makeConnectionPoolingKey(a, Rec(a)), nullptr);
    EXPECT_FALSE(Disconnect(a));
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(g_endTran.calls.empty());
    EXPECT_EQ(pPoolList, nullptr);
    CLIDbc* b = NewDbc();
    EXPECT_EQ(Connect(b, e), 1);
    EXPECT_FALSE(Rec(b)->fOpt & ORA_OPT_POOLED);
}

TEST_F(Pool, KeyIsUpperCasedConnectStringAndUser)
{
    Entry lower{{"connectstring", "orcl.world", 1}, {"pooling", "1", 2}};
    Entry upper{{"connectstring", "ORCL.World", 1}, {"pooling", "1", 2}};
    CLIDbc* a = NewDbc();
    EXPECT_EQ(Connect(a, lower, "scott"), 1);
    char* vcKey = makeConnectionPoolingKey(a, Rec(a));
    ASSERT_NE(vcKey, nullptr);
    EXPECT_STREQ(vcKey, "ORCL.WORLD@SCOTT");
    CLIFreeMemory(vcKey);
    EXPECT_TRUE(Disconnect(a));
    CLIDbc* b = NewDbc();
    EXPECT_EQ(Connect(b, upper, "Scott"), 1);
    CLIDbc* c = NewDbc();
    EXPECT_EQ(Connect(c, upper, "adams"), 2);  // another user, another key
}

TEST_F(Pool, SizeIsThatOfTheFirstToDisconnect)
{
    Entry five{{"connectstring", "orcl", 1}, {"pooling", "5", 2}};
    Entry two{{"connectstring", "orcl", 1}, {"pooling", "2", 2}};
    CLIDbc* a = NewDbc();
    CLIDbc* b = NewDbc();
    CLIDbc* c = NewDbc();
    Connect(a, five);
    Connect(b, five);
    Connect(c, two);
    EXPECT_TRUE(Disconnect(c));
    EXPECT_TRUE(Disconnect(a));
    EXPECT_FALSE(Disconnect(b));
    EXPECT_EQ(Events(), (std::vector<std::string>{"[ORCL@SCOTT] connection pool create. max(2)",
                                                  "[ORCL@SCOTT] connection pool overflow!!! max(2)"}));
}

TEST_F(Pool, OpenWorkThatCannotBeEndedIsNotPooled)
{
    Entry e{{"connectstring", "orcl", 1}, {"pooling", "2", 2}};
    CLIDbc* a = NewDbc();
    CLIDbc* b = NewDbc();
    Connect(a, e);
    Connect(b, e);
    g_endTran.rc = -1;
    EXPECT_FALSE(Disconnect(a));
    EXPECT_EQ(g_endTran.calls.size(), 1u);
    EXPECT_FALSE(Disconnect(b, nullptr));  // nobody to end the transaction
    CLIDbc* c = NewDbc();
    EXPECT_EQ(Connect(c, e), 1);
    EXPECT_FALSE(Rec(c)->fOpt & ORA_OPT_POOLED);
}

TEST_F(Pool, NextHolderGetsTheOptionsOfItsOwnEntry)
{
    Entry first{{"connectstring", "orcl", 1}, {"pooling", "1", 2}, {"version", "6", 3}, {"DBCSProtect", "on", 4}};
    CLIDbc* a = NewDbc();
    Connect(a, first);
    DbcInfo* r = Rec(a);
    EXPECT_EQ(r->fOpt, ORA_OPT_DBCS);
    // What the first holder switched on while connected.
    r->fOpt |= ORA_OPT_AUTOCOMMIT | ORA_OPT_NUMBER_DOUBLE | ORA_OPT_VARCHAR;
    EXPECT_TRUE(Disconnect(a));

    Entry second{{"connectstring", "orcl", 1}, {"pooling", "1", 2}};
    CLIDbc* b = NewDbc();
    EXPECT_EQ(Connect(b, second), 1);
    ASSERT_EQ(Rec(b), r);
    EXPECT_EQ(r->fOpt, ORA_OPT_POOLED);
    EXPECT_EQ(r->fVersion, 2);
    EXPECT_EQ(r->context, Ctx(1));
}

TEST_F(Pool, PoolKeepsNoPasswordText)
{
    Entry e{{"connectstring", "orcl", 1}, {"pooling", "3", 2}};
    CLIDbc* a = NewDbc();
    Connect(a, e, "scott", "Secret-Word");
    EXPECT_TRUE(Disconnect(a));
    auto* pPool = static_cast<const uint8_t*>(CLI_ListGetData(pPoolList, 0));
    ASSERT_NE(pPool, nullptr);
    int16_t cPlace;
    std::memcpy(&cPlace, pPool, sizeof cPlace);
    ASSERT_EQ(cPlace, 3);
    // The block: the count, then per place a record pointer and a 32-byte hash.
    const size_t cb = alignof(void*) + static_cast<size_t>(cPlace) * (sizeof(void*) + 32);
    const std::string block(reinterpret_cast<const char*>(pPool), cb);
    EXPECT_EQ(block.find("SECRET"), std::string::npos);
    EXPECT_EQ(block.find("Secret"), std::string::npos);
    const std::string key(static_cast<const char*>(CLI_ListGetKey(pPoolList, 0)), pPoolList->cbKey);
    EXPECT_EQ(key, "ORCL@SCOTT");
}

TEST_F(Pool, ProcessDetachEndsEveryPooledSession)
{
    Entry one{{"connectstring", "one", 1}, {"pooling", "2", 2}};
    Entry two{{"connectstring", "two", 1}, {"pooling", "2", 2}};
    CLIDbc* a = NewDbc();
    CLIDbc* b = NewDbc();
    CLIDbc* c = NewDbc();
    CLIDbc* open = NewDbc();
    Connect(a, one);
    Connect(b, two);
    Connect(c, two);
    Connect(open, one);
    EXPECT_TRUE(Disconnect(a));
    EXPECT_TRUE(Disconnect(b));
    EXPECT_TRUE(Disconnect(c));

    TermConnectionPooling();
    std::vector<int16_t> freed;
    for (const seam::FreeCall& c : seam::FreedContexts()) freed.push_back(c.iConId);
    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, (std::vector<int16_t>{1, 2, 3}));
    for (int16_t id : {1, 2, 3}) EXPECT_EQ(CLI_ListGetData(pDbcInfoList, id), nullptr) << id;
    EXPECT_EQ(CLI_ListGetData(pDbcInfoList, 4), Rec(open));  // an open connection is not the pool's
    EXPECT_EQ(CLI_ListGetData(pPoolList, 0), nullptr);
    EXPECT_EQ(CLI_ListGetData(pPoolList, 1), nullptr);

    // The ids are free again and a pool can be made anew.
    CLIDbc* d = NewDbc();
    EXPECT_EQ(Connect(d, one), 1);
    EXPECT_TRUE(Disconnect(d));
    EXPECT_EQ(Events().back(), "[ONE@SCOTT] connection pool create. max(2)");
}

// Every id the build has held, one by an idle pooled session: the next connection ends
// that session for good, its context released through the engine, and takes its id.
TEST_F(Pool, AnIdlePooledSessionGivesItsIdUpWhenNoOtherIsFree)
{
    Entry pooled{{"connectstring", "one", 1}, {"pooling", "2", 2}};
    CLIDbc* a = NewDbc();
    ASSERT_EQ(Connect(a, pooled), 1);
    ASSERT_TRUE(Disconnect(a));
    // Positions 2 to the build's last id taken by stand-in records.
    std::vector<DbcInfo> store(static_cast<size_t>(ORAGetProfile()->iMaxConId) + 1);
    listClass* pTail = pDbcInfoList;
    while (pTail->pNext != nullptr) pTail = pTail->pNext;
    for (int i = 2; i <= ORAGetProfile()->iMaxConId; ++i) {
        auto* n = static_cast<listClass*>(CLIGetMemory(sizeof(listClass)));
        *n = listClass{nullptr, 0, nullptr, &store[static_cast<size_t>(i)]};
        pTail->pNext = n;
        pTail = n;
    }

    Entry other{{"connectstring", "two", 1}};
    CLIDbc* p = NewDbc();
    EXPECT_EQ(Connect(p, other), 1);
    ASSERT_EQ(seam::FreedContexts().size(), 1u);
    EXPECT_EQ(seam::FreedContexts()[0].iConId, 1);
    ORAResetDbcId(p);
    for (listClass* n = pDbcInfoList; n != nullptr; n = n->pNext) n->pValue = nullptr;
}

}  // namespace
