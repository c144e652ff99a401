// _SqxError as a table of statuses, the caller's buffers and code sets; stand-alone
// handles and their failure table; pool failures injected into the platform's pools.
#include <fstream>

#include "appplt.h"
#include "engine/engine_util.h"
#include "sqlmon_util.h"

namespace {

using smon::Req;

class SqlmonErr : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        appplt_test_counts(&cPools, &cBlocks);
    }
    void TearDown() override
    {
        appplt_test_fail_create(0);
        appplt_test_fail_alloc(0);
        if (ctx != nullptr) {
            Req term("", SMON_KIND_SYSTEM, ctx);
            EXPECT_EQ(api._SqxTerm(&term), SMON_SUCCESS);
        }
        // Everything the monitor took from the pools went back.
        int32_t p = 0, b = 0;
        appplt_test_counts(&p, &b);
        EXPECT_EQ(p, cPools);
        EXPECT_EQ(b, cBlocks);
    }
    int16_t Connect(const char* db, int16_t kind = SMON_KIND_SQLDAT)
    {
        Req req(db, kind, ctx);
        const int16_t rc = api._SqxDbmsConnect(&req);
        ctx = req.r.pSmonDat;
        return rc;
    }

    eng::Scene scene;
    const smon::Api& api = smon::Build("sqlmon_s");
    SMONDAT* ctx = nullptr;
    int32_t cPools = 0, cBlocks = 0;
};

TEST_F(SqlmonErr, StatusTable)
{
    smon::Err e = smon::Error(api, nullptr);
    EXPECT_EQ(e.rc, SMON_SUCCESS);
    EXPECT_EQ(e.state, "M1009");
    EXPECT_EQ(e.native, 0);
    EXPECT_EQ(e.msg, smon::kMsgM1009);
    ASSERT_EQ(Connect("ORADB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    SMONHANDLE* conn = ctx->pConnList;
    struct Case {
        int16_t ctxStatus;
        int32_t connStatus;
        int32_t iSqlId;
        const char* state;
        int32_t native;
        const char* msg;
    } cases[] = {
        {0, 0, 0, "00000", 0, smon::kMsgOk},
        {0, 0, -1, "M2018", 0, nullptr},
        {9, 0, -1, "M2018", 0, nullptr},   // whatever the statuses are
        {0, 1, 0, "02000", 100, smon::kMsgNoData},
        {0, 901, 0, "02000", 100, smon::kMsgNoData},
        {0, 98, 0, "M1ZZZ", 0, nullptr},
        {98, 0, 0, "M1ZZZ", 0, nullptr},
        {12, 0, 0, "M1012", 0, smon::kMsgM1012},
        {0, 12, 0, "M2011", 0, nullptr},
        {0, 60, 0, "S1013", 0, "指定した SQL 文が長すぎます"},
        {0, 0, 5, "M2025", 0, nullptr},   // no statement of that id ...
        {0, -2, 0, "M2038", 0, nullptr},  // ... leaves M2038 on the connection (-2: keep it)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ctxStatus) + "/" + std::to_string(c.connStatus) + "/" + std::to_string(c.iSqlId));
        ctx->sStatus = c.ctxStatus;
        if (c.connStatus != -2) conn->lStatus = c.connStatus;
        e = smon::Error(api, ctx, c.iSqlId);
        EXPECT_EQ(e.rc, SMON_SUCCESS);
        EXPECT_EQ(e.state, c.state);
        EXPECT_EQ(e.native, c.native);
        if (c.msg != nullptr) {
            EXPECT_EQ(e.msg, c.msg);
        }
    }
    ctx->sStatus = 0;
    conn->lStatus = 0;
}

TEST_F(SqlmonErr, CallersBuffers)
{
    const std::string text = smon::kMsgM1009;
    struct Case {
        int32_t cb;
        bool fBuffer;
        std::string want;  // what the buffer holds; 'Z' where it was left alone
    } cases[] = {
        {64, true, text.substr(0, 63) + std::string(1, '\0')},
        {10, true, text.substr(0, 9) + std::string(1, '\0')},  // cut at a byte count
        {1, true, std::string(1, '\0')},
        {0, true, ""},
        {-5, true, ""},  // a negative size is no buffer: nothing cleared
        {64, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cb);
        char buf[128];
        std::memset(buf, 'Z', sizeof buf);
        SMONREQ req{};
        SMONERR e{};
        e.fNativeError = 7;
        e.dwInfo[3] = 9;
        e.cbErrorMsg = c.cb;
        e.pErrorMsg = c.fBuffer ? buf : nullptr;
        ASSERT_EQ(api._SqxError(&req, &e), SMON_SUCCESS);
        EXPECT_STREQ(e.vcSqlState, "M1009");
        EXPECT_EQ(e.fNativeError, 0);
        EXPECT_EQ(e.dwInfo[3], 0u);
        const size_t room = c.fBuffer && c.cb > 0 ? static_cast<size_t>(c.cb) : 0;
        if (room > 0 && room <= sizeof buf) {
            std::string got(buf, room);
            EXPECT_EQ(got.substr(0, c.want.size()), c.want);
            for (size_t i = c.want.size(); i < room; ++i) EXPECT_EQ(buf[i], '\0');
        }
        for (size_t i = room; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 'Z') << i;
    }
    EXPECT_EQ(api._SqxError(nullptr, nullptr), SMON_NO_CONTEXT);
}

TEST_F(SqlmonErr, CodeSets)
{
    struct Case {
        const char* locale;
        const char* want;
    } cases[] = {
        {"C", "\xe6\xad\xa3\xe5\xb8\xb8\xe3\x80\x82"},
        {"ja_JP.UTF-8", "\xe6\xad\xa3\xe5\xb8\xb8\xe3\x80\x82"},
        {"en_US.UTF-8", "\xe6\xad\xa3\xe5\xb8\xb8\xe3\x80\x82"},  // always Japanese
        {"ja_JP.SJIS", "\x90\xb3\x8f\xed\x81\x42"},
        {"ja_JP.CP932", "\x90\xb3\x8f\xed\x81\x42"},
    };
    ASSERT_EQ(Connect("ORADB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ScopedEnv lang("LC_ALL", c.locale);
        EXPECT_EQ(smon::Error(api, ctx).msg, c.want);
    }
    // A stand-alone handle's result follows the same rule.
    ScopedEnv lang("LC_ALL", "ja_JP.SJIS");
    SMONHANDLE* h = nullptr;
    ASSERT_EQ(api._SqxCreateHANDLE(&h), SMON_SUCCESS);
    char id[SMON_STATE_SIZE], msg[SMON_HANDLE_MSG_SIZE];
    ASSERT_EQ(api._SqxGetErrorCode(h, id, msg), SMON_SUCCESS);
    EXPECT_STREQ(msg, "\x90\xb3\x8f\xed\x81\x42");
    EXPECT_EQ(api._SqxDestroyHANDLE(h), SMON_SUCCESS);
}

// The handle's id and message as _SqxGetErrorCode gives them.
std::pair<std::string, std::string> Code(const smon::Api& api, SMONHANDLE* h)
{
    char id[SMON_STATE_SIZE] = {}, msg[SMON_HANDLE_MSG_SIZE] = {};
    EXPECT_EQ(api._SqxGetErrorCode(h, id, msg), SMON_SUCCESS);
    return {id, msg};
}

char* Text(const char* s) { return const_cast<char*>(s); }

TEST_F(SqlmonErr, StandAloneHandles)
{
    SMONHANDLE *h = nullptr, *dup = nullptr, *idle = nullptr;
    ASSERT_EQ(api._SqxCreateHANDLE(&h), SMON_SUCCESS);
    EXPECT_EQ(Code(api, h), std::make_pair(std::string("00000"), std::string(smon::kMsgOk)));
    EXPECT_EQ(h->sOwnerKind, SMON_KIND_ANY);
    struct Case {
        int16_t cb;
        const char* name;
        const char* state;
    } refused[] = {
        {8, "_DB_USED", "M1016"},
        {3, "_DB", "M1016"},
        {0, "ORADB", "M1015"},
        {-1, "ORADB", "M1015"},
        {5, nullptr, "M1015"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(api._SqxSQLConnect(h, c.cb, Text(c.name), 0, nullptr, 0, nullptr), SMON_ERROR);
        EXPECT_EQ(Code(api, h).first, c.state);
        EXPECT_EQ(h->vcDbName, nullptr);
    }
    EXPECT_EQ(Code(api, h).second, "論理データベース名が不正です。");
    // A refused login: the library's row on the handle.
    EXPECT_EQ(api._SqxSQLConnect(h, 5, Text("BADPW"), 0, nullptr, 0, nullptr), SMON_ERROR);
    EXPECT_NE(Code(api, h).first, "00000");
    EXPECT_EQ(h->lStatus, -1);  // the DBMS row is held
    ASSERT_EQ(api._SqxSQLConnect(h, 5, Text("ORADBxx"), 0, nullptr, 0, nullptr), SMON_SUCCESS)
        << Code(api, h).first << " " << Code(api, h).second;
    EXPECT_STREQ(h->vcDbName, "ORADB");

    // A context to join; before joining the handle counts as stand-alone.
    ASSERT_EQ(Connect("_DB_USED"), SMON_SUCCESS);
    int32_t n = 0, cb = 0;
    auto count = [&] {
        EXPECT_EQ(api._SqxDBInformation(ctx, SMON_INFO_CONNECTIONS, 4, &n, &cb), SMON_SUCCESS);
        return n;
    };
    EXPECT_EQ(count(), 1);
    ASSERT_EQ(api._SqxSetSMONTblPtr(&ctx, h), SMON_SUCCESS);
    EXPECT_EQ(ctx->pConnList, h);
    EXPECT_EQ(count(), 1);  // once, as a connection

    // Another handle of the same name stays stand-alone with status 11 on the context.
    ASSERT_EQ(api._SqxCreateHANDLE(&dup), SMON_SUCCESS);
    ASSERT_EQ(api._SqxSQLConnect(dup, 5, Text("ORADB"), 0, nullptr, 0, nullptr), SMON_SUCCESS);
    EXPECT_EQ(api._SqxSetSMONTblPtr(&ctx, dup), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1011");
    EXPECT_EQ(dup->pSmonDat, nullptr);
    EXPECT_EQ(count(), 2);
    // A handle that never connected cannot join.
    ASSERT_EQ(api._SqxCreateHANDLE(&idle), SMON_SUCCESS);
    EXPECT_EQ(api._SqxSetDBNAME(idle, Text("SALESDB")), SMON_SUCCESS);
    EXPECT_EQ(api._SqxSetSMONTblPtr(&ctx, idle), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1003");
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(api._SqxDestroyHANDLE(idle), SMON_SUCCESS);
    EXPECT_EQ(api._SqxDestroyHANDLE(dup), SMON_SUCCESS);
    EXPECT_EQ(count(), 1);
    // The joined handle is a connection of the context: destroying it ends it there.
    EXPECT_EQ(api._SqxDestroyHANDLE(h), SMON_SUCCESS);
    EXPECT_EQ(ctx->pConnList, nullptr);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(api._SqxDestroyHANDLE(nullptr), SMON_NO_CONTEXT);
    EXPECT_EQ(api._SqxGetErrorCode(nullptr, nullptr, nullptr), SMON_NO_CONTEXT);
    EXPECT_EQ(api._SqxCreateHANDLE(nullptr), SMON_NO_CONTEXT);
}

TEST_F(SqlmonErr, HandleJoinsANewContext)
{
    SMONHANDLE* h = nullptr;
    ASSERT_EQ(api._SqxCreateHANDLE(&h), SMON_SUCCESS);
    ASSERT_EQ(api._SqxSQLConnect(h, 7, Text("SALESDB"), 0, nullptr, 0, nullptr), SMON_SUCCESS);
    ASSERT_EQ(api._SqxSetSMONTblPtr(&ctx, h), SMON_SUCCESS);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(smon::Error(api, ctx).state, "00000");
    // Owner kind 99: any request ends it.
    EXPECT_EQ(api._SqxConnectFree(&Req("SALESDB", SMON_KIND_SYSTEM, ctx)), SMON_SUCCESS);
}

TEST_F(SqlmonErr, InjectedPoolFailures)
{
    struct Case {
        int32_t failCreate, failAlloc;
        int16_t rc;
        const char* state;  // on the context, when one is there
    } cases[] = {
        {1, 0, SMON_NO_CONTEXT, nullptr},  // the context's pool
        {0, 1, SMON_NO_CONTEXT, nullptr},  // the context's block
    };
    for (const Case& c : cases) {
        appplt_test_fail_create(c.failCreate);
        appplt_test_fail_alloc(c.failAlloc);
        EXPECT_EQ(Connect("ORADB"), c.rc);
        EXPECT_EQ(ctx, nullptr);
    }
    ASSERT_EQ(Connect("_DB_USED"), SMON_SUCCESS);
    const Case onCtx[] = {
        {1, 0, SMON_ERROR, "M1001"},  // the connection's pool
        {0, 1, SMON_ERROR, "M1002"},  // its chain node
        {0, 2, SMON_ERROR, "M1002"},  // its record
    };
    for (const Case& c : onCtx) {
        SCOPED_TRACE(std::to_string(c.failCreate) + "/" + std::to_string(c.failAlloc));
        appplt_test_fail_create(c.failCreate);
        appplt_test_fail_alloc(c.failAlloc);
        EXPECT_EQ(Connect("ORADB"), c.rc);
        EXPECT_EQ(smon::Error(api, ctx).state, c.state);
        EXPECT_EQ(ctx->pConnList, nullptr);
    }
    // The name copy refused by the first pool: the chain grows a pool at its head.
    appplt_test_fail_alloc(3);
    ASSERT_EQ(Connect("ORADB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    SMONPOOLNODE* chain = ctx->pConnList->pPoolChain;
    ASSERT_NE(chain->pNext, nullptr);
    EXPECT_EQ(chain->pNext->pNext, nullptr);
    // Nothing was left behind by the failures: the connection ends normally.
    EXPECT_EQ(api._SqxConnectFree(&Req("ORADB", SMON_KIND_SQLDAT, ctx)), SMON_SUCCESS);

    // Stand-alone handles: no handle at all when the pool or a block is refused.
    for (int32_t n : {1, 2, 3}) {
        SMONHANDLE* h = reinterpret_cast<SMONHANDLE*>(0x1);
        appplt_test_fail_alloc(n);
        EXPECT_EQ(api._SqxCreateHANDLE(&h), SMON_NO_CONTEXT);
        EXPECT_EQ(h, nullptr);
    }
    appplt_test_fail_create(1);
    SMONHANDLE* h = nullptr;
    EXPECT_EQ(api._SqxCreateHANDLE(&h), SMON_NO_CONTEXT);
    int32_t n = -1, cb = 0;
    EXPECT_EQ(api._SqxDBInformation(ctx, SMON_INFO_CONNECTIONS, 4, &n, &cb), SMON_SUCCESS);
    EXPECT_EQ(n, 0);
}

TEST_F(SqlmonErr, ChangeSqlDat)
{
    int16_t vals[5] = {};
    char name1[] = "ITEM_A", name3[] = "OUT_C";
    SMONSQLITEM items[5] = {
        {SMON_HOST_SHORT, 2, 1, 0, 7, &vals[0], name1},
        {SMON_HOST_TEXT, 20, 0, 0, 0, &vals[1], nullptr},
        {SMON_HOST_DECIMAL, 7, 3, -2, 0xFFFF, &vals[2], name3},  // scale read both ways
        {SMON_HOST_LONG, 4, 0, 0, 0, &vals[3], name1},          // a name without attribute: none
        {SMON_HOST_LONG, 4, 0, 0, 0, &vals[4], nullptr},        // beyond the counts
    };
    SMONSQLDAT d{};
    d.dwReserved = 77;
    d.iSqlId = 4;
    d.fSqlType = 9;
    char sql[] = "SELECT 1 FROM DUAL";
    d.cbSqlText = static_cast<int32_t>(std::strlen(sql));
    d.vcSqlText = sql;
    d.cInItem1 = 2;
    d.cOutItem = 1;
    d.cInItem2 = 1;
    d.pItem = items;
    std::memset(d.vcStmtName, 'N', sizeof d.vcStmtName);  // no terminator within 32 bytes
    std::memcpy(d.vcDbName, "ORADB", 5);
    d.cbDbName = 5;
    SMONREQ* req = nullptr;
    SMONPOOLNODE* chain = nullptr;
    ASSERT_EQ(api._SqxChangeSqlDat(&d, &req, &chain), SMON_SUCCESS);
    EXPECT_EQ(req->sKind, SMON_KIND_SQLDAT);
    EXPECT_EQ(req->pSqlIdent, nullptr);
    EXPECT_EQ(req->dwReserved, 77u);
    EXPECT_EQ(req->iSqlId, 4);
    EXPECT_EQ(req->vcSqlText, sql);
    EXPECT_EQ(req->cInVar, 3);
    EXPECT_EQ(req->cOutVar, 1);
    EXPECT_EQ(req->cbStmtName, 32);
    EXPECT_EQ(std::string(req->vcDbName, req->cbDbName), "ORADB");
    std::vector<void*> in, out;
    for (SMONHOSTVAR* v = req->pInVar; v != nullptr; v = v->pNext) in.push_back(v->pHost);
    for (SMONHOSTVAR* v = req->pOutVar; v != nullptr; v = v->pNext) out.push_back(v->pHost);
    EXPECT_EQ(in, (std::vector<void*>{&vals[0], &vals[1], &vals[3]}));
    EXPECT_EQ(out, (std::vector<void*>{&vals[2]}));
    const SMONHOSTVAR* first = req->pInVar;
    EXPECT_EQ(first->cHostDim, SMON_HOSTDIM_SQLDAT);
    ASSERT_NE(first->pName, nullptr);
    EXPECT_STREQ(first->pName->vcName, "ITEM_A");
    EXPECT_NE(first->pName->vcName, name1);
    EXPECT_EQ(first->pName->dwAttr2, 7u);
    const SMONHOSTVAR* dec = req->pOutVar;
    EXPECT_EQ(dec->iScale, -2);
    EXPECT_EQ(dec->pName->dwScale, 0xFFFEu);
    EXPECT_EQ(dec->pName->dwAttr2, 0xFFFFu);
    EXPECT_EQ(req->pInVar->pNext->pNext->pName, nullptr);
    api._SqxFreeSqlDat(chain);

    // A name length outside the 32-byte field is refused.
    for (int32_t bad : {-1, 33}) {
        d.cbDbName = bad;
        EXPECT_EQ(api._SqxChangeSqlDat(&d, &req, &chain), SMON_NO_CONTEXT);
    }
    d.cbDbName = 5;
    // Counts whose lists a request cannot count in 16 bits are refused, nothing made.
    for (auto [in1, out1, in2] : {std::tuple{INT32_MAX, 1, 1}, {1, INT32_MAX, 1}, {INT32_MAX, 0, INT32_MAX},
                                  {20000, 0, 20000}}) {
        d.cInItem1 = in1, d.cOutItem = out1, d.cInItem2 = in2;
        int32_t p0 = 0, b0 = 0, p1 = 0, b1 = 0;
        appplt_test_counts(&p0, &b0);
        EXPECT_EQ(api._SqxChangeSqlDat(&d, &req, &chain), SMON_NO_CONTEXT);
        appplt_test_counts(&p1, &b1);
        EXPECT_EQ(p1, p0);
    }
    d.cInItem1 = 2, d.cOutItem = 1, d.cInItem2 = 1;
    // Pools refused at any step: -99 and nothing kept.
    for (auto [fCreate, n] : {std::pair{true, 1}, {false, 1}, {false, 2}}) {
        (fCreate ? appplt_test_fail_create : appplt_test_fail_alloc)(n);
        EXPECT_EQ(api._SqxChangeSqlDat(&d, &req, &chain), SMON_NO_CONTEXT);
    }
    // A block refused later is served by a new pool at the chain's head.
    appplt_test_fail_alloc(3);
    ASSERT_EQ(api._SqxChangeSqlDat(&d, &req, &chain), SMON_SUCCESS);
    ASSERT_NE(chain->pNext, nullptr);
    api._SqxFreeSqlDat(chain);
    // A small budget: the request's chain grows at its head, item by item.
    appplt_test_fail_alloc(0);
    appplt_test_set_budget(sizeof(SMONREQ) + 64);
    ASSERT_EQ(api._SqxChangeSqlDat(&d, &req, &chain), SMON_SUCCESS);
    appplt_test_set_budget(0);
    int cNodes = 0;
    for (SMONPOOLNODE* p = chain; p != nullptr; p = p->pNext) ++cNodes;
    EXPECT_GE(cNodes, 3);
    api._SqxFreeSqlDat(chain);
}

}  // namespace
