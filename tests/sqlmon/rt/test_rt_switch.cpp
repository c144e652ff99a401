// The dispatcher's mode switch, as sequences of calls each run in a process of its own:
// what each call answers and which implementations are loaded after it. Then the
// single-thread contexts the dispatcher keeps, and the calling thread's context that
// sqlmon_m serves whatever a request names.
#include <vector>

#include "appplt.h"
#include "rt_scene.h"
#include "rt_util.h"

namespace {

using smonrt::Req;

enum class Op { Mode, ModeNull, Mode2, Create, Drop, ConnectSystem, FreeSystem };
enum Loaded : unsigned { S = 1, M = 2, A = 4 };

struct Step {
    Op op;
    int32_t arg;
    int32_t want;
    unsigned loaded;  // the implementations mapped after the step
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

const Sequence kSequences[] = {
    {"BadModesChangeNothing",
     {{Op::Mode, 5, SMON_NO_CONTEXT, S}, {Op::Mode, -1, SMON_NO_CONTEXT, S}, {Op::ModeNull, 0, SMON_NO_CONTEXT, S},
      {Op::Mode2, 0, SMON_NO_CONTEXT, S}, {Op::Mode2, 3, SMON_NO_CONTEXT, S}, {Op::Drop, 0, SMON_SUCCESS, S},
      {Op::Create, 5, SMON_SUCCESS, M}}},
    {"ModeZeroThenCreate",
     {{Op::Mode, SMON_MTRMODE_MULTI, SMON_SUCCESS, S}, {Op::Create, 5, SMON_SUCCESS, M},
      {Op::Create, 5, SMON_SUCCESS, M}, {Op::Mode, SMON_MTRMODE_PERREQ, SMON_NO_CONTEXT, M},
      {Op::Mode2, SMON_MTRMODE2_MULTI, SMON_NOTICE, M}, {Op::Drop, 0, SMON_SUCCESS, S},
      {Op::Create, 0, SMON_SUCCESS, M}, {Op::Drop, 0, SMON_SUCCESS, S}}},
    {"CreateWithoutChoice", {{Op::Create, 2, SMON_SUCCESS, M}, {Op::Mode2, SMON_MTRMODE2_PERREQ, SMON_NO_CONTEXT, M}}},
    {"PerRequestAndBack",
     {{Op::Mode2, SMON_MTRMODE2_PERREQ, SMON_SUCCESS, S}, {Op::Mode2, SMON_MTRMODE2_MULTI, SMON_SUCCESS, S},
      {Op::Mode, SMON_MTRMODE_PERREQ, SMON_SUCCESS, S}, {Op::Create, 3, SMON_SUCCESS, A},
      {Op::Mode2, SMON_MTRMODE2_PERREQ, SMON_NOTICE, A}, {Op::Drop, 0, SMON_SUCCESS, S},
      {Op::Create, 3, SMON_SUCCESS, A}, {Op::Drop, 0, SMON_SUCCESS, S}, {Op::Mode2, SMON_MTRMODE2_MULTI, SMON_SUCCESS, S},
      {Op::Create, 3, SMON_SUCCESS, M}}},
    {"SystemConnectionKeepsSingleThread",
     {{Op::ConnectSystem, 0, SMON_SUCCESS, S}, {Op::Create, 5, SMON_ERROR, S}, {Op::Create, 5, SMON_ERROR, S},
      {Op::FreeSystem, 0, SMON_SUCCESS, S}, {Op::Create, 5, SMON_SUCCESS, M}}},
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class SqlmonRtSwitch : public ::testing::TestWithParam<Sequence> {};

TEST_P(SqlmonRtSwitch, Sequence)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    ASSERT_TRUE(smonrt::Loaded("sqlmon_s"));
    SMONDAT* ctx = nullptr;
    int i = 0;
    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        int32_t rc = 0;
        int32_t mode = s.arg;
        switch (s.op) {
        case Op::Mode: rc = _SqxMTRMode(&mode); break;
        case Op::ModeNull: rc = _SqxMTRMode(nullptr); break;
        case Op::Mode2: rc = _SqxMTRMode2(s.arg); break;
        case Op::Create: rc = _SqxCreateRM(s.arg); break;
        case Op::Drop: rc = _SqxDropRM(); break;
        case Op::ConnectSystem: {
            Req req("ORADB", SMON_KIND_SYSTEM);
            rc = _SqxDbmsConnect(&req);
            ctx = req.r.pSmonDat;
            break;
        }
        case Op::FreeSystem: rc = _SqxConnectFree(&Req("ORADB", SMON_KIND_SYSTEM, ctx)); break;
        }
        EXPECT_EQ(rc, s.want) << smonrt::Show(ctx);
        EXPECT_EQ(smonrt::Loaded("sqlmon_s"), (s.loaded & S) != 0);
        EXPECT_EQ(smonrt::Loaded("sqlmon_m"), (s.loaded & M) != 0);
        EXPECT_EQ(smonrt::Loaded("sqlmon_a"), (s.loaded & A) != 0);
    }
    EXPECT_FALSE(smonrt::Loaded("sqlmon_sd"));
}

INSTANTIATE_TEST_SUITE_P(Sequences, SqlmonRtSwitch, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& i) { return std::string(i.param.name); });

// Pools of the platform's run time in use: contexts and connections hold them.
int32_t LivePools()
{
    int32_t pools = 0, blocks = 0;
    appplt_test_counts(&pools, &blocks);
    return pools;
}

TEST(SqlmonRtContexts, EachSingleThreadContextEndsItsOwnConnections)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    const int32_t before = LivePools();
    // Two contexts: the second keeps a connection only requests of kind 3 may end.
    Req a("ORADB"), b("SALESDB", SMON_KIND_SYSTEM);
    ASSERT_EQ(_SqxDbmsConnect(&a), SMON_SUCCESS) << smonrt::Show(a.r.pSmonDat);
    ASSERT_EQ(_SqxDbmsConnect(&b), SMON_SUCCESS) << smonrt::Show(b.r.pSmonDat);
    SMONDAT* ctxB = b.r.pSmonDat;
    ASSERT_NE(a.r.pSmonDat, ctxB);
    Req termA("", SMON_KIND_ANY, a.r.pSmonDat);
    EXPECT_EQ(_SqxTerm(&termA), SMON_SUCCESS);
    // The other context is still known: its end is passed on and reports what stays.
    Req termB("", SMON_KIND_ANY, ctxB);
    EXPECT_EQ(_SqxTerm(&termB), SMON_NOTICE);
    EXPECT_EQ(termB.r.pSmonDat, ctxB);
    // An ended context named again ends nothing and reads no freed record.
    Req stale("", SMON_KIND_ANY, a.r.pSmonDat);
    EXPECT_EQ(_SqxTerm(&stale), SMON_SUCCESS);
    EXPECT_EQ(stale.r.pSmonDat, nullptr);
    EXPECT_EQ(_SqxCreateRM(1), SMON_ERROR);
    Req termSys("", SMON_KIND_SYSTEM, ctxB);
    EXPECT_EQ(_SqxTerm(&termSys), SMON_SUCCESS);
    EXPECT_EQ(LivePools(), before);
    EXPECT_EQ(_SqxCreateRM(1), SMON_SUCCESS);
    EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);
}

TEST(SqlmonRtContexts, ContextOfAJoinedHandleIsEndedBySwitch)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    const int32_t before = LivePools();
    SMONHANDLE* h = nullptr;
    ASSERT_EQ(_SqxCreateHANDLE(&h), SMON_SUCCESS);
    char name[] = "ORADB";
    ASSERT_EQ(_SqxSQLConnect(h, 5, name, 0, nullptr, 0, nullptr), SMON_SUCCESS);
    SMONDAT* ctx = nullptr;
    ASSERT_EQ(_SqxSetSMONTblPtr(&ctx, h), SMON_SUCCESS);
    ASSERT_NE(ctx, nullptr);
    // The switch ends the context the handle joined, and the handle with it.
    EXPECT_EQ(_SqxCreateRM(1), SMON_SUCCESS);
    EXPECT_TRUE(smonrt::Loaded("sqlmon_m"));
    EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);
    EXPECT_EQ(LivePools(), before);
}

TEST(SqlmonRtContexts, MultiThreadServesTheThreadsContext)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    ASSERT_EQ(_SqxCreateRM(1), SMON_SUCCESS);
    Req conn("ORADB");
    ASSERT_EQ(_SqxDbmsConnect(&conn), SMON_SUCCESS) << smonrt::Show(nullptr);
    SMONDAT* mine = conn.r.pSmonDat;
    ASSERT_NE(mine, nullptr);
    // A request naming a context long gone gets the thread's own written into it.
    SMONDAT* stale = reinterpret_cast<SMONDAT*>(alignof(SMONDAT) * 0x1000);
    Req change("ORADB", SMON_KIND_SQLDAT, stale);
    EXPECT_EQ(_SqxChangeConnection(&change), SMON_SUCCESS);
    EXPECT_EQ(change.r.pSmonDat, mine);
    SMONERR err{};
    Req errReq("", SMON_KIND_SQLDAT, stale);
    EXPECT_EQ(_SqxError(&errReq, &err), SMON_SUCCESS);
    EXPECT_EQ(errReq.r.pSmonDat, mine);
    // The other families take it in place of their argument.
    int32_t n = 0, cb = 0;
    EXPECT_EQ(_SqxDBInformation(stale, SMON_INFO_CONNECTIONS, 4, &n, &cb), SMON_SUCCESS);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(_SqxSetConnectOption(stale, SMON_OPT_AUTOCOMMIT, 1), SMON_SUCCESS);
    Req term("", SMON_KIND_ANY, stale);
    EXPECT_EQ(_SqxTerm(&term), SMON_SUCCESS);
    EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);
}

}  // namespace
