// White-box on the embedded database through the Oracle driver: every host type goes in
// as a parameter and comes back as a result column, with guard bytes around each host
// variable to show that nothing is written outside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_util.h"
#include "smon.h"

namespace {

constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

// A host variable with guard bytes on both sides.
struct Guarded {
    std::vector<unsigned char> bytes;
    explicit Guarded(size_t cb) : bytes(cb + 2 * kGuard, kGuardByte) { std::memset(var(), 0, cb); }
    char* var() { return reinterpret_cast<char*>(bytes.data() + kGuard); }
    bool Intact() const
    {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != kGuardByte || bytes[bytes.size() - 1 - i] != kGuardByte) return false;
        return true;
    }
};

void UseLinkedLibrary()
{
    SmonLibFuncs& lib = SmonLibSlots();
#define SMON_TEST_LINKED(ord, name) lib.name = &::name;
    SMON_DBGATE_FUNCS(SMON_TEST_LINKED)
#undef SMON_TEST_LINKED
}

struct HostCase {
    int16_t host;
    int32_t L, S;
    size_t cb;  // bytes of the variable
};

const HostCase kHosts[] = {
    {SMON_HOST_SHORT, 2, 0, 2},      {SMON_HOST_LONG, 4, 0, 4},       {SMON_HOST_FIXED_TEXT, 8, 0, 8},
    {SMON_HOST_TEXT, 20, 0, 21},     {SMON_HOST_TEXT16, 10, 0, 12},   {SMON_HOST_TEXT32, 10, 0, 16},
    {SMON_HOST_DECIMAL, 7, 2, APPRT_DECIMAL_BYTES(7, 2)},
};

// Fills variable i with the test's value.
void Fill(size_t i, char* v)
{
    const int16_t s = -12;
    const int32_t l = 123456;
    const int64_t d = -1234567;
    switch (i) {
    case 0: std::memcpy(v, &s, 2); break;
    case 1: std::memcpy(v, &l, 4); break;
    case 2: std::memcpy(v, "abc     ", 8); break;
    case 3: std::strcpy(v, "hello"); break;
    case 4: v[0] = 4, std::memcpy(v + 2, "wxyz", 4); break;
    case 5: v[0] = 3, std::memcpy(v + 4, "pqr", 3); break;
    case 6: std::memcpy(v, &d, sizeof d); break;
    }
}

class SmonOraStmt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        UseLinkedLibrary();
        ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS);
        eng::Exec(s.Stmt(hdbc),
                  "create table rt (s number(5), l number(10), f char(8), t varchar2(20), c16 varchar2(20), "
                  "c32 varchar2(20), d number(7,2))");
        ctx.pConnList = &conn;
        conn.pSmonDat = &ctx;
        conn.hDbc = hdbc;
        ASSERT_EQ(SmonNewPool(&ctx, &conn.pPoolChain), SMON_SUCCESS);
    }
    void TearDown() override { SmonFreePoolChain(conn.pPoolChain); }
    SMONSTMT* Statement(const char* sql)
    {
        SMONSTMT* st = nullptr;
        EXPECT_EQ(SmonNewStmt(&ctx, &conn, nullptr, 1, &st), SMON_SUCCESS);
        st->hstmt = s.Stmt(hdbc);
        EXPECT_EQ(SQLPrepare(st->hstmt, eng::Sql(sql), SQL_NTS), SQL_SUCCESS) << eng::Show(st->hstmt);
        return st;
    }
    SMONREQHEAD Head(SMONSTMT* st) { return {nullptr, 1, 0, &ctx, st->iSqlId}; }

    eng::Scene scene;
    eng::Session s;
    SQLHDBC hdbc = nullptr;
    SMONDAT ctx{};
    SMONHANDLE conn{};
};

TEST_F(SmonOraStmt, EveryHostTypeRoundTrips)
{
    std::vector<Guarded> in, out;
    for (const HostCase& h : kHosts) {
        in.emplace_back(h.cb);
        out.emplace_back(h.cb);
    }
    SMONSTMT* ins = Statement("insert into rt values (?, ?, ?, ?, ?, ?, ?)");
    for (size_t i = 0; i < std::size(kHosts); ++i) {
        Fill(i, in[i].var());
        ASSERT_EQ(_SqxIBind(Head(ins), kHosts[i].host, 1, 1, kHosts[i].L, kHosts[i].S, in[i].var(), 99), SMON_SUCCESS)
            << i;
    }
    ASSERT_EQ(SmonPrepareParams(&conn, ins), SMON_SUCCESS);
    ASSERT_EQ(SQLExecute(ins->hstmt), SQL_SUCCESS) << eng::Show(ins->hstmt);
    // A second row with every parameter null.
    for (int32_t i = 1; i <= 7; ++i) ASSERT_EQ(_SqxSetNull(Head(ins), i), SMON_SUCCESS);
    ASSERT_EQ(SmonPrepareParams(&conn, ins), SMON_SUCCESS);
    ASSERT_EQ(SQLExecute(ins->hstmt), SQL_SUCCESS) << eng::Show(ins->hstmt);

    SMONSTMT* sel = Statement("select s, l, f, t, c16, c32, d from rt order by s");
    ASSERT_EQ(SQLExecute(sel->hstmt), SQL_SUCCESS) << eng::Show(sel->hstmt);
    for (size_t i = 0; i < std::size(kHosts); ++i) {
        ASSERT_EQ(SmonDescribeBindCol(&ctx, &conn, sel, sel->hstmt), SMON_SUCCESS) << i;
        sel->pColCur = sel->pColCur->pNext;
    }
    EXPECT_EQ(sel->pColHead->fColType, SMON_SQL_NUMERIC);  // NUMBER describes as 2
    sel->pColCur = sel->pColHead;
    sel->cResultCols = sel->cUnboundCols = static_cast<int32_t>(std::size(kHosts));
    std::vector<int32_t> ind(std::size(kHosts), 9);
    for (size_t i = 0; i < std::size(kHosts); ++i) {
        SMONBIND* c = sel->pColCur;
        ASSERT_EQ(_SqxOBind(Head(sel), kHosts[i].host, 1, 1, kHosts[i].L, kHosts[i].S, out[i].var()), SMON_SUCCESS);
        ASSERT_EQ(SmonBindColumn(&ctx, sel, c, kHosts[i].host, kHosts[i].L, out[i].var()), SMON_SUCCESS);
        c->fIndType = SMON_IND_LONG;
        c->pInd = &ind[i];
    }
    // This database sorts nulls first: the null row leaves the variables as they were
    // and sets the indicators to -1.
    ASSERT_EQ(SQLFetch(sel->hstmt), SQL_SUCCESS) << eng::Show(sel->hstmt);
    ASSERT_EQ(SmonMoveOutVars(&ctx, &conn, sel), SMON_SUCCESS);
    for (size_t i = 0; i < std::size(kHosts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ind[i], -1);
        EXPECT_EQ(std::string(out[i].var(), kHosts[i].cb), std::string(kHosts[i].cb, '\0'));
        int32_t isNull = 0;
        EXPECT_EQ(_SqxIsNull(Head(sel), static_cast<int32_t>(i + 1), &isNull), SMON_SUCCESS);
        EXPECT_EQ(isNull, -1);
        EXPECT_TRUE(out[i].Intact());
    }
    ASSERT_EQ(SQLFetch(sel->hstmt), SQL_SUCCESS) << eng::Show(sel->hstmt);
    ASSERT_EQ(SmonMoveOutVars(&ctx, &conn, sel), SMON_SUCCESS);
    for (size_t i = 0; i < std::size(kHosts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(in[i].var(), out[i].var(), kHosts[i].cb), 0);
        EXPECT_EQ(ind[i], 0);
        EXPECT_TRUE(out[i].Intact());
        EXPECT_TRUE(in[i].Intact());
    }
    EXPECT_EQ(SQLFetch(sel->hstmt), SQL_NO_DATA_FOUND);
}

}  // namespace
