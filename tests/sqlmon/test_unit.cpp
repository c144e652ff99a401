// White-box: the message catalogue against the system's own table, byte for byte, and
// the growth of a connection's pool chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "smon.h"

namespace {

struct Row {
    bool fCtx;
    int32_t code;
    const char* id;
    const char* text;
};

// The system's own rows, in table order.
const Row kRows[] = {
#include "catalogue_rows.inc"
};

TEST(SmonCatalogue, BothTablesByteForByte)
{
    const SMONMSG* ctx = kSmonCtxMsgs;
    const SMONMSG* conn = kSmonConnMsgs;
    int cCtx = 0, cConn = 0;
    for (const Row& r : kRows) {
        const SMONMSG*& p = r.fCtx ? ctx : conn;
        SCOPED_TRACE(r.id);
        EXPECT_EQ(p->code, r.code);
        EXPECT_STREQ(p->vcId, r.id);
        EXPECT_STREQ(p->vcText, r.text);
        ++p;
        ++(r.fCtx ? cCtx : cConn);
    }
    EXPECT_EQ(cCtx, 25);   // 24 rows and the closing row
    EXPECT_EQ(cConn, 94);  // 93 rows and the closing row
    EXPECT_EQ(ctx[-1].code, kSmonMsgEnd);
    EXPECT_EQ(conn[-1].code, kSmonMsgEnd);
}

TEST(SmonCatalogue, Lookup)
{
    struct Case {
        const SMONMSG* table;
        int32_t code;
        const char* id;
    } cases[] = {
        {kSmonConnMsgs, 0, "00000"},   {kSmonConnMsgs, 900, "00000"}, {kSmonConnMsgs, 1, "02000"},
        {kSmonConnMsgs, 20, "M2019"},  {kSmonConnMsgs, 21, "M2020"},  {kSmonConnMsgs, 98, "M1ZZZ"},
        {kSmonConnMsgs, -5, "M1ZZZ"},  {kSmonCtxMsgs, 9, "M1009"},    {kSmonCtxMsgs, 0, "M1ZZZ"},
        {kSmonCtxMsgs, 920, "MQ920"},  {kSmonCtxMsgs, 99, "M1ZZZ"},
    };
    for (const Case& c : cases) EXPECT_STREQ(SmonFindMsg(c.table, c.code)->vcId, c.id) << c.code;
    // The rows that bind by their blanks and half-width characters.
    EXPECT_EQ(std::string(SmonFindMsg(kSmonConnMsgs, 8)->vcText).substr(std::strlen(SmonFindMsg(kSmonConnMsgs, 8)->vcText) - 4),
              " \xe3\x80\x82");
    const std::string m2038 = SmonFindMsg(kSmonConnMsgs, 39)->vcText;
    EXPECT_EQ(m2038.back(), ' ');
    EXPECT_EQ(std::string(SmonFindMsg(kSmonConnMsgs, 22)->vcId), "M2021");
    EXPECT_NE(std::string(kSmonConnMsgs[90].vcText).find("DB\xef\xbe\x8c\xef\xbe\x9e"), std::string::npos);
}

TEST(SmonPools, ARefusingChainGrowsAtItsHead)
{
    SMONDAT ctx{};
    SMONHANDLE conn{};
    appplt_test_set_budget(100);
    ASSERT_EQ(SmonNewPool(&ctx, &conn.pPoolChain), SMON_SUCCESS);
    void* b = nullptr;
    ASSERT_EQ(SmonPoolAlloc(&ctx, &conn, 40, &b), SMON_SUCCESS);  // the node took 16 bytes
    SMONPOOLNODE* first = conn.pPoolChain;
    ASSERT_EQ(SmonPoolAlloc(&ctx, &conn, 60, &b), SMON_SUCCESS);
    SMONPOOLNODE* second = conn.pPoolChain;
    EXPECT_NE(second, first);
    EXPECT_EQ(second->pNext, first);
    // The next block comes from the new head (it has room, the old pool has too).
    ASSERT_EQ(SmonPoolAlloc(&ctx, &conn, 10, &b), SMON_SUCCESS);
    EXPECT_EQ(conn.pPoolChain, second);
    ASSERT_EQ(SmonPoolAlloc(&ctx, &conn, 70, &b), SMON_SUCCESS);  // beside its own node
    EXPECT_EQ(conn.pPoolChain->pNext, second);
    appplt_test_set_budget(0);
    // A new pool that refuses too: status 2 on the context.
    appplt_test_fail_alloc(2);
    EXPECT_EQ(SmonPoolAlloc(&ctx, &conn, 90000000, &b), SMON_ERROR);
    EXPECT_EQ(ctx.sStatus, SMON_CTX_POOL_ALLOC);
    appplt_test_fail_alloc(0);
    // The new pool holds only its node: a block beyond any budget has a home there.
    ASSERT_EQ(SmonPoolAlloc(&ctx, &conn, 90000000, &b), SMON_SUCCESS);
    appplt_test_fail_create(1);
    EXPECT_EQ(SmonPoolAlloc(&ctx, &conn, 90000000, &b), SMON_ERROR);
    EXPECT_EQ(ctx.sStatus, SMON_CTX_POOL_CREATE);
    EXPECT_EQ(SmonFreePoolChain(conn.pPoolChain), SMON_SUCCESS);
}

TEST(SmonEnv, Options)
{
    struct Case {
        const char* name;
        const char* value;
        uint32_t flags;
    } cases[] = {
        {"ZEBSQLNULL", "", SMON_OPT_NULL},       {"ZEBSQLTRACE", "1", SMON_OPT_TRACE},
        {"ZEBSQLCHKLEN", "", SMON_OPT_CHKLEN},   {"ZEBSQLLANG", "dbms", SMON_OPT_LANG_DBMS},
        {"ZEBSQLLANG", "DBMS", SMON_OPT_LANG_DBMS}, {"ZEBSQLLANG", "DBMSX", 0},
        {"ZEBSQLLANG", "dbms                            ", 0},  // 32 characters or more
    };
    for (const char* n : {"ZEBSQLNULL", "ZEBSQLTRACE", "ZEBSQLCHKLEN", "ZEBSQLLANG"}) unsetenv(n);
    for (const Case& c : cases) {
        setenv(c.name, c.value, 1);
        SMONDAT ctx{};
        SmonReadEnvOpt(&ctx, 0);
        EXPECT_EQ(ctx.fSmonOpt, c.flags) << c.name << "=" << c.value;
        unsetenv(c.name);
    }
}

}  // namespace
