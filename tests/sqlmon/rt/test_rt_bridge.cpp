// The DB bridge route through the dispatcher, with the bridge's stand-in: connects of
// "_DB_RVM..." names, the six pairs the bridge's table takes from the implementation,
// calls that follow the current connection, frees, and the end of a context.
#include <vector>

#include "dbb_control.h"
#include "rt_scene.h"
#include "rt_util.h"

namespace {

using smonrt::Req;

struct Bridge {
    decltype(&dbb_loads) loads = smonrt::Entry<decltype(&dbb_loads)>("sqlmon_dbb", "dbb_loads");
    decltype(&dbb_calls) calls = smonrt::Entry<decltype(&dbb_calls)>("sqlmon_dbb", "dbb_calls");
    decltype(&dbb_set_connect_answer) answer =
        smonrt::Entry<decltype(&dbb_set_connect_answer)>("sqlmon_dbb", "dbb_set_connect_answer");
    decltype(&dbb_keep_on_free) keep = smonrt::Entry<decltype(&dbb_keep_on_free)>("sqlmon_dbb", "dbb_keep_on_free");
    bool Ready() const { return loads && calls && answer && keep; }
    std::vector<int> Calls() const
    {
        int buf[64];
        const int n = calls(buf, 64);
        return std::vector<int>(buf, buf + n);
    }
};

using Pairs = std::vector<int>;

TEST(SqlmonRtBridge, ConnectThroughTheBridge)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    EXPECT_FALSE(smonrt::Loaded("sqlmon_dbb"));
    // Exactly "_DB_RVM" is no bridge name: the implementation connects it (and fails).
    Req seven("_DB_RVM");
    EXPECT_EQ(_SqxDbmsConnect(&seven), SMON_ERROR);
    EXPECT_FALSE(smonrt::Loaded("sqlmon_dbb"));
    EXPECT_EQ(_SqxTerm(&Req("", SMON_KIND_ANY, seven.r.pSmonDat)), SMON_SUCCESS);

    Req req("_DB_RVM01");
    ASSERT_EQ(_SqxDbmsConnect(&req), SMON_SUCCESS) << smonrt::Show(req.r.pSmonDat);
    Bridge dbb;
    ASSERT_TRUE(dbb.Ready());
    EXPECT_EQ(dbb.loads(), 1);
    EXPECT_EQ(dbb.Calls(), Pairs{SMON_PAIR_SqxDbmsConnect});
    // The context came from the implementation; the request keeps its own name.
    SMONDAT* ctx = req.r.pSmonDat;
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(std::string(req.r.vcDbName, req.r.cbDbName), "_DB_RVM01");
    SMONHANDLE* conn = ctx->pConnList;
    ASSERT_NE(conn, nullptr);
    ASSERT_NE(conn->pFuncTbl, nullptr);
    EXPECT_EQ(std::string(conn->vcDbName, conn->cbDbName), "_DB_RVM01");
    for (const char* name : {"_SqxError", "_SqxChangeConnection", "_SqxChangeSqlDat", "_SqxFreeSqlDat", "_SqxEncode",
                             "_SqxDecode"}) {
        int pair = -1;
        for (int p = 0; p < SMON_PAIR_ODBC_DM; ++p)
            if (std::string(conn->pFuncTbl->pair[p].vcName) == name) pair = p;
        ASSERT_GE(pair, 0) << name;
        EXPECT_EQ(conn->pFuncTbl->pair[pair].pfn, smonrt::Entry<void*>("sqlmon_s", name)) << name;
    }

    // Calls on the bridge's connection go to the bridge, _SqxError to the implementation.
    EXPECT_EQ(_SqxDirectExec(&req), kDbbAnswer);
    EXPECT_EQ(_SqxExecute(smonrt::Head(ctx)), kDbbAnswer);
    int32_t n = 0, cb = 0;
    EXPECT_EQ(_SqxDBInformation(ctx, SMON_INFO_CONNECTIONS, 4, &n, &cb), kDbbAnswer);
    EXPECT_EQ(_SqxChangeInVar(0, ctx, 1), kDbbAnswer);
    EXPECT_EQ(_SqxRepConnect(ctx, nullptr, 0, nullptr, nullptr, nullptr), kDbbAnswer);
    EXPECT_EQ(dbb.Calls(), (Pairs{SMON_PAIR_SqxDirectExec, SMON_PAIR_SqxExecute, SMON_PAIR_SqxDBInformation,
                                  SMON_PAIR_SqxChangeInVar, SMON_PAIR_SqxRepConnect}));
    EXPECT_EQ(smonrt::Error(ctx).rc, SMON_SUCCESS);
    EXPECT_TRUE(dbb.Calls().empty());

    // An ordinary connection in the same context becomes current: calls go back to the
    // implementation; the bridge's connection keeps its table.
    Req ora("ORADB", SMON_KIND_SQLDAT, ctx);
    ASSERT_EQ(_SqxDbmsConnect(&ora), SMON_SUCCESS) << smonrt::Show(ctx);
    EXPECT_EQ(_SqxRepConnect(ctx, nullptr, 0, nullptr, nullptr, nullptr), SMON_ERROR);
    // A "_DB_USED" connect leaves the current connection's table as it is.
    ASSERT_EQ(_SqxChangeConnection(&Req("_DB_RVM01", SMON_KIND_SQLDAT, ctx)), SMON_SUCCESS);
    Req used("_DB_USED", SMON_KIND_SQLDAT, ctx);
    ASSERT_EQ(_SqxDbmsConnect(&used), SMON_SUCCESS);
    EXPECT_EQ(_SqxRepPeek(ctx, nullptr, 0), kDbbAnswer);
    EXPECT_EQ(dbb.Calls(), Pairs{SMON_PAIR_SqxRepPeek});

    // A second bridge connection, in a context of its own: the bridge is not loaded again.
    Req other("_DB_RVM02");
    ASSERT_EQ(_SqxDbmsConnect(&other), SMON_SUCCESS);
    EXPECT_NE(other.r.pSmonDat, ctx);
    EXPECT_EQ(dbb.loads(), 1);
    dbb.Calls();

    // Frees: a bridge name goes to the bridge, any other to the implementation.
    EXPECT_EQ(_SqxConnectFree(&Req("_DB_RVM02", SMON_KIND_SQLDAT, other.r.pSmonDat)), SMON_SUCCESS);
    EXPECT_EQ(dbb.Calls(), Pairs{SMON_PAIR_SqxConnectFree});
    EXPECT_EQ(_SqxConnectFree(&Req("ORADB", SMON_KIND_SQLDAT, ctx)), SMON_SUCCESS);
    EXPECT_TRUE(dbb.Calls().empty());
    EXPECT_EQ(_SqxTerm(&Req("", SMON_KIND_ANY, other.r.pSmonDat)), SMON_SUCCESS);

    // The end of the context ends the bridge's connection through the bridge.
    Req term("", SMON_KIND_ANY, ctx);
    EXPECT_EQ(_SqxTerm(&term), SMON_SUCCESS);
    EXPECT_EQ(dbb.Calls(), Pairs{SMON_PAIR_SqxConnectFree});
    EXPECT_EQ(term.r.pSmonDat, nullptr);
}

TEST(SqlmonRtBridge, RefusalsAndConnectionsLeftOver)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    Req first("_DB_RVM01");
    ASSERT_EQ(_SqxDbmsConnect(&first), SMON_SUCCESS);
    Bridge dbb;
    ASSERT_TRUE(dbb.Ready());
    SMONDAT* ctx = first.r.pSmonDat;
    SMONFUNCTBL* bridgeTbl = ctx->pConnList->pFuncTbl;

    // A refused bridge connect answers the bridge's result; the context stays.
    dbb.answer(SMON_ERROR);
    Req refused("_DB_RVM02");
    EXPECT_EQ(_SqxDbmsConnect(&refused), SMON_ERROR);
    EXPECT_NE(refused.r.pSmonDat, nullptr);
    EXPECT_EQ(std::string(refused.r.vcDbName, refused.r.cbDbName), "_DB_RVM02");
    EXPECT_EQ(_SqxTerm(&Req("", SMON_KIND_ANY, refused.r.pSmonDat)), SMON_SUCCESS);
    dbb.answer(SMON_SUCCESS);

    // A connection the bridge does not take out of the list stops the end of the context.
    dbb.keep(true);
    dbb.Calls();
    Req term("", SMON_KIND_ANY, ctx);
    EXPECT_EQ(_SqxTerm(&term), SMON_NOTICE);
    EXPECT_EQ(dbb.Calls(), Pairs{SMON_PAIR_SqxConnectFree});
    EXPECT_EQ(_SqxCreateRM(1), SMON_ERROR);
    EXPECT_TRUE(smonrt::Loaded("sqlmon_s"));
    dbb.keep(false);
    EXPECT_EQ(_SqxTerm(&term), SMON_SUCCESS);

    // Across switches the bridge's table serves its six pairs from the implementation
    // in use, never from one unloaded.
    ASSERT_EQ(_SqxCreateRM(1), SMON_SUCCESS);
    EXPECT_EQ(bridgeTbl->pair[SMON_PAIR_SqxError].pfn, smonrt::Entry<void*>("sqlmon_m", "_SqxError"));
    Req multi("_DB_RVM03");
    ASSERT_EQ(_SqxDbmsConnect(&multi), SMON_SUCCESS) << smonrt::Show(nullptr);
    EXPECT_EQ(multi.r.pSmonDat->pConnList->pFuncTbl, bridgeTbl);
    EXPECT_EQ(_SqxTransact(&multi), kDbbAnswer);
    // A request naming a context long gone: the bridge gets the thread's context.
    Req stale("_DB_RVM04", SMON_KIND_SQLDAT, reinterpret_cast<SMONDAT*>(alignof(SMONDAT) * 0x1000));
    ASSERT_EQ(_SqxDbmsConnect(&stale), SMON_SUCCESS);
    EXPECT_EQ(stale.r.pSmonDat, multi.r.pSmonDat);
    dbb.Calls();
    EXPECT_EQ(_SqxTerm(&Req("", SMON_KIND_ANY, nullptr)), SMON_SUCCESS);
    EXPECT_EQ(dbb.Calls(), (Pairs{SMON_PAIR_SqxConnectFree, SMON_PAIR_SqxConnectFree}));
    EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);
    EXPECT_EQ(bridgeTbl->pair[SMON_PAIR_SqxDecode].pfn, smonrt::Entry<void*>("sqlmon_s", "_SqxDecode"));
}

}  // namespace
