// A program linked to the dispatcher alone: requests on the embedded database through
// sqlmon_s, the switch to sqlmon_m and requests there, and back; and an exit while the
// multi-thread implementation is still loaded.
#include <iterator>

#include "rt_scene.h"
#include "rt_util.h"

namespace {

using smonrt::HostVar;
using smonrt::Req;

SMONDAT* Connect()
{
    Req conn("ORADB");
    const int16_t rc = _SqxDbmsConnect(&conn);
    EXPECT_EQ(rc, SMON_SUCCESS) << smonrt::Show(conn.r.pSmonDat);
    return rc == SMON_SUCCESS ? conn.r.pSmonDat : nullptr;
}

int16_t End(SMONDAT* ctx)
{
    Req term("", SMON_KIND_ANY, ctx);
    return _SqxTerm(&term);
}

TEST(SqlmonRtSession, SingleThenMultiThenSingle)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    SMONDAT* ctx = Connect();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(smonrt::Direct(ctx, "create table rt_items (id number(5), name varchar2(20))"), SMON_SUCCESS)
        << smonrt::Show(ctx);
    int32_t id = 0;
    char name[21] = {};
    SMONHOSTVAR inId = HostVar(SMON_HOST_LONG, 4, &id), inName = HostVar(SMON_HOST_TEXT, 20, name);
    for (const char* n : {"lamp", "chair", "table"}) {
        ++id;
        std::snprintf(name, sizeof name, "%s", n);
        ASSERT_EQ(smonrt::Direct(ctx, "insert into rt_items values (?, ?)", 0, {&inId, &inName}), SMON_SUCCESS)
            << smonrt::Show(ctx);
    }
    EXPECT_EQ(smonrt::List(ctx, "select id, name from rt_items order by id"), "1=lamp;2=chair;3=table;");
    ASSERT_EQ(smonrt::Commit(ctx), SMON_SUCCESS) << smonrt::Show(ctx);
    ASSERT_EQ(End(ctx), SMON_SUCCESS);

    // sqlmon_m: the thread's context reads what sqlmon_s committed and changes it.
    ASSERT_EQ(_SqxCreateRM(1), SMON_SUCCESS);
    ctx = Connect();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(smonrt::Count(ctx, "select count(*) from rt_items"), 3) << smonrt::Show(ctx);
    ASSERT_EQ(smonrt::Direct(ctx, "update rt_items set name = 'shelf' where id >= 2"), SMON_SUCCESS)
        << smonrt::Show(ctx);
    int32_t changed = 0;
    EXPECT_EQ(_SqxRowCount(smonrt::Head(ctx), &changed), SMON_SUCCESS);
    EXPECT_EQ(changed, 2);
    ASSERT_EQ(smonrt::Commit(ctx), SMON_SUCCESS) << smonrt::Show(ctx);
    ASSERT_EQ(End(ctx), SMON_SUCCESS);
    EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);

    // Back in sqlmon_s.
    EXPECT_TRUE(smonrt::Loaded("sqlmon_s"));
    ctx = Connect();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(smonrt::List(ctx, "select id, name from rt_items order by id"), "1=lamp;2=shelf;3=shelf;");
    EXPECT_EQ(End(ctx), SMON_SUCCESS);
}

// Every entry that takes a context, on one ended by _SqxTerm and on one never handed
// out: the answer of no context, nothing read or written. Stand-alone handles and request
// chains the same after their release.
void EveryEntryRefuses(SMONDAT* dead)
{
    char text[] = "select 1 from dual";
    Req req("ORADB", SMON_KIND_SQLDAT, dead);
    req.r.vcSqlText = text;
    req.r.cbSqlText = static_cast<int32_t>(sizeof text - 1);
    SMONREQHEAD head = smonrt::Head(dead, 1);
    int32_t n = 0, cb = 0, id = 7;
    int16_t v = 0;
    void* value = nullptr;
    const int32_t got[] = {
        _SqxDirectExec(&req), _SqxSqlRegist(&req), _SqxSqlExec(&req), _SqxFetch(&req), _SqxSqlFree(&req, 1),
        _SqxTransact(&req), _SqxDynamicExec(&req, 0, nullptr), _SqxChangeConnection(&req),
        _SqxDbmsConnect(&req), _SqxConnectFree(&req),
        _SqxPrepare(nullptr, 1, 0, dead, 0, text, &id), _SqxExecute(head), _SqxDynFetch(head),
        _SqxUnBind(head, 0), _SqxRowCount(head, &n), _SqxIBind(head, 2, 1, 1, 4, 0, &n, 99),
        _SqxOBind(head, 2, 1, 1, 4, 0, &n), _SqxSetNull(head, 1), _SqxIsNull(head, 1, &n),
        _SqxParamOptions(dead, 1, 2, nullptr), _SqxDBInformation(dead, SMON_INFO_CONNECTIONS, 4, &n, &cb),
        _SqxSetConnectOption(dead, SMON_OPT_AUTOCOMMIT, 1), _SqxGetConnectOption(dead, SMON_OPT_AUTOCOMMIT, &v),
        _SqxChangeInVar(0, dead, 1), _SqxGetConnectInf(dead, SMON_CONNINF_SERVER, &value)};
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], SMON_NO_CONTEXT) << "entry " << i;
    EXPECT_EQ(req.r.pSmonDat, dead);
    EXPECT_EQ(smonrt::Error(dead).state, "M1009");
    // _SqxTerm answers no context as 0 (through sqlmon_s) or -99, and ends nothing.
    const int16_t term = _SqxTerm(&req);
    EXPECT_TRUE(term == SMON_SUCCESS || term == SMON_NO_CONTEXT) << term;
}

TEST(SqlmonRtSession, ReleasedAndForeignHandlesRefused)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    for (int32_t mode : {0, SMON_MTRMODE2_PERREQ}) {
        SCOPED_TRACE(mode == 0 ? "sqlmon_s" : "sqlmon_a");
        if (mode != 0) {
            ASSERT_EQ(_SqxMTRMode2(mode), SMON_SUCCESS);
            ASSERT_EQ(_SqxCreateRM(1), SMON_SUCCESS);
        }
        SMONDAT* ctx = Connect();
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(End(ctx), SMON_SUCCESS);
        EveryEntryRefuses(ctx);
        SMONDAT foreign{};
        EveryEntryRefuses(&foreign);
        SMONDAT* pForeign = &foreign;
        SMONHANDLE* h = nullptr;
        ASSERT_EQ(_SqxCreateHANDLE(&h), SMON_SUCCESS);
        EXPECT_EQ(_SqxSetSMONTblPtr(&pForeign, h), SMON_NO_CONTEXT);
        ASSERT_EQ(_SqxDestroyHANDLE(h), SMON_SUCCESS);
        char state[SMON_STATE_SIZE] = {}, msg[SMON_HANDLE_MSG_SIZE] = {}, name[] = "ORADB";
        EXPECT_EQ(_SqxDestroyHANDLE(h), SMON_NO_CONTEXT);
        EXPECT_EQ(_SqxGetErrorCode(h, state, msg), SMON_NO_CONTEXT);
        EXPECT_EQ(_SqxSetDBNAME(h, name), SMON_NO_CONTEXT);
        EXPECT_EQ(_SqxSQLConnect(h, 5, name, 0, nullptr, 0, nullptr), SMON_NO_CONTEXT);
        EXPECT_EQ(_SqxSetSMONTblPtr(&pForeign, h), SMON_NO_CONTEXT);
        SMONHANDLE other{};
        EXPECT_EQ(_SqxGetErrorCode(&other, state, msg), SMON_NO_CONTEXT);
        // A request chain freed twice, and one never made.
        SMONSQLDAT d{};
        SMONREQ* made = nullptr;
        SMONPOOLNODE* chain = nullptr;
        ASSERT_EQ(_SqxChangeSqlDat(&d, &made, &chain), SMON_SUCCESS);
        _SqxFreeSqlDat(chain);
        _SqxFreeSqlDat(chain);
        SMONPOOLNODE stray{};
        _SqxFreeSqlDat(&stray);
        if (mode != 0) {
            EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);
        }
    }
}

// The exit handler drops the multi-thread implementation before the libraries it loaded
// run their own exit handlers.
TEST(SqlmonRtSession, ExitWhileMultiThreadIsLoaded)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    EXPECT_EXIT(
        {
            if (_SqxCreateRM(1) != SMON_SUCCESS) std::exit(2);
            Req conn("ORADB");
            if (_SqxDbmsConnect(&conn) != SMON_SUCCESS) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
