// White-box on the embedded database through the Oracle driver: every host type goes in
// as a parameter and comes back as a result column, with guard bytes around each host
// variable to show that nothing is written outside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_util.h"
#include "smon.h"
#include "stmt_util.h"

namespace {

constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

// A host variable with guard bytes on both sides.
struct Guarded {
    // The vector holds guard, variable, guard in one heap block. When a Guarded is moved, as in a
    // growing std::vector, the block moves along unchanged, so an address taken from var() and
    // already bound stays valid.
    std::vector<unsigned char> bytes;
    // Everything starts as guard bytes, then the middle cb bytes are zeroed. Fill relies on these
    // zeros for the bytes it does not set.
    explicit Guarded(size_t cb) : bytes(cb + 2 * kGuard, kGuardByte) { std::memset(var(), 0, cb); }
    char* var() { return reinterpret_cast<char*>(bytes.data() + kGuard); }
    bool Intact() const
    {
        // Checks both guards in one pass, byte i from the front and byte i from the back.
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

// L and S are what the bind call is told, while cb is the whole storage and also the distance
// between elements in the array tests. TEXT adds a terminator (20 gives 21), TEXT16 a 2-byte
// length (10 gives 12), and TEXT32 a 4-byte length, with 14 rounded up to 16.
struct HostCase {
    int16_t host;
    int32_t L, S;
    size_t cb;  // bytes of the variable
};

// The index into this table is used as the case number in Fill and FillRow, by NullRow for the
// fixed text, and as the column order of the tables and selects. A change of order has to be made
// in all of them.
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
    // A decimal is stored as an integer scaled by S: with two places this is -12345.67, which uses
    // all seven digits of number(7,2).
    const int64_t d = -1234567;
    switch (i) {
    case 0: std::memcpy(v, &s, 2); break;
    case 1: std::memcpy(v, &l, 4); break;
    // Exactly 8 bytes without a terminator, padded with blanks because a char(8) column comes back
    // padded.
    case 2: std::memcpy(v, "abc     ", 8); break;
    case 3: std::strcpy(v, "hello"); break;
    // Sets only the low byte of the 16-bit length. The high byte is already zero from the
    // constructor of Guarded.
    case 4: v[0] = 4, std::memcpy(v + 2, "wxyz", 4); break;
    case 5: v[0] = 3, std::memcpy(v + 4, "pqr", 3); break;
    case 6: std::memcpy(v, &d, sizeof d); break;
    }
}

// Supplies a scene, a session on ORADB with the table rt, and a hand-made monitor context over the
// session's connection. Members are destroyed in reverse order, so the session ends before the
// scene it runs in.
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
        SmonLiveAdd(SMON_LIVE_CONTEXT, &ctx);  // handed out, as a connect would
        ASSERT_EQ(SmonNewPool(&ctx, &conn.pPoolChain), SMON_SUCCESS);
    }
    void TearDown() override
    {
        // The context leaves the live list before its connection's pool is freed.
        SmonLiveRemove(SMON_LIVE_CONTEXT, &ctx);
        SmonFreePoolChain(conn.pPoolChain);
    }
    // Joins a monitor statement to a library handle and prepares the text directly on that handle,
    // bypassing _SqxPrepare. It returns a value, so it can use only EXPECT, which records a
    // failure and goes on.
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
        // Parameters are numbered by the order of the calls, so the loop order must match the
        // columns of rt.
        ASSERT_EQ(_SqxIBind(Head(ins), kHosts[i].host, 1, 1, kHosts[i].L, kHosts[i].S, in[i].var(), 99), SMON_SUCCESS)
            << i;
    }
    // Has to run before each SQLExecute: it carries the present values and null marks over to what
    // the driver reads. Without the second call below, the nulls set by _SqxSetNull would not
    // reach the second insert.
    ASSERT_EQ(SmonPrepareParams(&conn, ins), SMON_SUCCESS);
    ASSERT_EQ(SQLExecute(ins->hstmt), SQL_SUCCESS) << eng::Show(ins->hstmt);
    // A second row with every parameter null.
    for (int32_t i = 1; i <= 7; ++i) ASSERT_EQ(_SqxSetNull(Head(ins), i), SMON_SUCCESS);
    ASSERT_EQ(SmonPrepareParams(&conn, ins), SMON_SUCCESS);
    ASSERT_EQ(SQLExecute(ins->hstmt), SQL_SUCCESS) << eng::Show(ins->hstmt);

    // Only the second row has a null s, so nulls first fixes the order: the null row, then the one
    // with values.
    SMONSTMT* sel = Statement("select s, l, f, t, c16, c32, d from rt order by s nulls first");
    ASSERT_EQ(SQLExecute(sel->hstmt), SQL_SUCCESS) << eng::Show(sel->hstmt);
    smontest::DescribeColumns(&ctx, &conn, sel, sel->hstmt, static_cast<int>(std::size(kHosts)));
    EXPECT_EQ(sel->pColHead->fColType, SMON_SQL_NUMERIC);  // NUMBER describes as 2
    std::vector<int32_t> ind(std::size(kHosts), 9);
    for (size_t i = 0; i < std::size(kHosts); ++i) {
        // Taken before _SqxOBind, which moves pColCur on to the next column. Read afterwards, it
        // would be the wrong record for the bind and the indicator below.
        SMONBIND* c = sel->pColCur;
        ASSERT_EQ(_SqxOBind(Head(sel), kHosts[i].host, 1, 1, kHosts[i].L, kHosts[i].S, out[i].var()), SMON_SUCCESS);
        // This test fetches with SQLFetch instead of _SqxDynFetch, so it binds the column at the
        // driver itself.
        ASSERT_EQ(SmonBindColumn(&ctx, sel, c, kHosts[i].host, kHosts[i].L, out[i].var()), SMON_SUCCESS);
        c->fIndType = SMON_IND_LONG;
        c->pInd = &ind[i];
    }
    // The null row first: it leaves the variables as they were and sets the indicators
    // to -1.
    ASSERT_EQ(SQLFetch(sel->hstmt), SQL_SUCCESS) << eng::Show(sel->hstmt);
    ASSERT_EQ(SmonMoveOutVars(&ctx, &conn, sel), SMON_SUCCESS);
    for (size_t i = 0; i < std::size(kHosts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ind[i], -1);
        // The output variables were zeroed when constructed, so untouched means all zeros here.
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
        // Compares the whole storage, including bytes behind the value. Those are zero on both
        // sides, so a stray write after a short text would fail as well.
        EXPECT_EQ(std::memcmp(in[i].var(), out[i].var(), kHosts[i].cb), 0);
        EXPECT_EQ(ind[i], 0);
        EXPECT_TRUE(out[i].Intact());
        EXPECT_TRUE(in[i].Intact());
    }
    EXPECT_EQ(SQLFetch(sel->hstmt), SQL_NO_DATA_FOUND);
}

}  // namespace

namespace {

// Row r of variable i of the array test.
void FillRow(size_t i, int r, char* v)
{
    // Row 0 gives -12, 7 and -43.21; row 24 gives 12, 24007 and -24043.21. All of them fit the
    // column sizes of ra.
    const int16_t s = static_cast<int16_t>(r - 12);
    const int32_t l = 1000 * r + 7;
    const int64_t d = -(100000LL * r + 4321);  // scaled by 100
    char text[24];
    switch (i) {
    case 0: std::memcpy(v, &s, 2); break;
    case 1: std::memcpy(v, &l, 4); break;
    // One letter and a number padded to seven places make 8 characters. The copy leaves out the
    // terminator, as a fixed text has none.
    case 2: std::snprintf(text, sizeof text, "f%-7d", r), std::memcpy(v, text, 8); break;
    case 3: std::snprintf(v, 21, "t%d", r); break;
    case 4: {
        const int n = std::snprintf(text, sizeof text, "w%d", r);
        const auto c16 = static_cast<uint16_t>(n);
        std::memcpy(v, &c16, 2), std::memcpy(v + 2, text, static_cast<size_t>(n));
        break;
    }
    case 5: {
        const int32_t n = std::snprintf(text, sizeof text, "p%d", r);
        std::memcpy(v, &n, 4), std::memcpy(v + 4, text, static_cast<size_t>(n));
        break;
    }
    case 6: std::memcpy(v, &d, sizeof d); break;
    }
}

// The value of variable i the same in both elements (text types up to their length).
bool SameValue(size_t i, const char* a, const char* b)
{
    // Variable-length types are compared only up to their length, because the bytes behind it
    // differ: zeros on the input side, the kUntouched filling on the output side.
    switch (kHosts[i].host) {
    case SMON_HOST_TEXT: return std::strcmp(a, b) == 0;
    case SMON_HOST_TEXT16: {
        uint16_t na = 0, nb = 0;
        std::memcpy(&na, a, 2), std::memcpy(&nb, b, 2);
        // The lengths are compared first, so the contents are looked at only when one length holds
        // for both.
        return na == nb && std::memcmp(a + 2, b + 2, na) == 0;
    }
    case SMON_HOST_TEXT32: {
        int32_t na = 0, nb = 0;
        std::memcpy(&na, a, 4), std::memcpy(&nb, b, 4);
        return na == nb && std::memcmp(a + 4, b + 4, static_cast<size_t>(na)) == 0;
    }
    default: return std::memcmp(a, b, kHosts[i].cb) == 0;
    }
}

// Not a multiple of the batch of 10, so the last array is only partly filled: 10, 10, 5.
constexpr int kRows = 25;
// Differs from the guard byte and from the first byte of the values, so a byte that was not
// written can be told from either.
constexpr unsigned char kUntouched = 0x5A;

// True for rows 3, 10, 17 and 24, which puts nulls into full batches and into the last partial
// one.
bool NullRow(size_t i, int r) { return r % 7 == 3 && i != 2; }

// Adds the route through the exported entries, from _SqxPrepare to _SqxDynFetch, with arrays. The
// test parameter is the batch size, 0 meaning single rows without _SqxParamOptions.
class SmonOraEntries : public SmonOraStmt, public ::testing::WithParamInterface<int> {
protected:
    // 25 rows of every host type go in as arrays, one null in seven (the fixed text never).
    void Insert()
    {
        eng::Exec(s.Stmt(hdbc), "create table ra (k number(5), s number(5), l number(10), f char(8), "
                                "t varchar2(20), c16 varchar2(20), c32 varchar2(20), d number(7,2))");
        char text[] = "insert into ra values (?, ?, ?, ?, ?, ?, ?, ?)";
        int32_t id = 0;
        ASSERT_EQ(_SqxPrepare(nullptr, 1, 0, &ctx, 0, text, &id), SMON_SUCCESS);
        const SMONREQHEAD h{nullptr, 1, 0, &ctx, id};
        for (int r = 0; r < kRows; ++r) keys[r] = static_cast<int16_t>(r);
        // The key takes position 1 and gives the later select its order. It shifts host type i to
        // position i + 2, as used for the null indicators.
        ASSERT_EQ(_SqxIBind(h, SMON_HOST_SHORT, kRows, 1, 2, 0, keys, 99), SMON_SUCCESS);
        for (size_t i = 0; i < std::size(kHosts); ++i) {
            // Growing these vectors while earlier elements are already bound is possible because a
            // moved element keeps its heap block.
            in.emplace_back(kHosts[i].cb * kRows);
            inInd.emplace_back(kRows, 0);
            for (int r = 0; r < kRows; ++r) {
                FillRow(i, r, in[i].var() + kHosts[i].cb * r);
                if (NullRow(i, r)) inInd[i][r] = -1;
            }
            ASSERT_EQ(_SqxIBind(h, kHosts[i].host, kRows, 1, kHosts[i].L, kHosts[i].S, in[i].var(), 99), SMON_SUCCESS);
            ASSERT_EQ(_SqxSetNull2(h, static_cast<int32_t>(i + 2), inInd[i].data(), SMON_IND_LONG, kRows), SMON_SUCCESS);
        }
        int32_t rows = 0;
        // Stores the address of rows, which _SqxExecute then fills, so the variable must still
        // exist at that call.
        ASSERT_EQ(_SqxParamOptions(&ctx, id, kRows, &rows), SMON_SUCCESS);
        ASSERT_EQ(_SqxExecute(h), SMON_SUCCESS) << eng::Show(ins());
        EXPECT_EQ(rows, kRows);
        for (const Guarded& g : in) EXPECT_TRUE(g.Intact());
    }
    // The newest statement is at the head of the list, so this is the insert only until the next
    // _SqxPrepare.
    SQLHSTMT ins() { return conn.pStmtList->hstmt; }

    int16_t keys[kRows] = {};
    std::vector<Guarded> in;
    std::vector<std::vector<int32_t>> inInd;
};

// Arrays of 10 over 25 rows, or single rows (0), fetched through the entries into
// guarded variables and indicators.
TEST_P(SmonOraEntries, EveryHostTypeRoundTrips)
{
    const int batch = GetParam();
    const int per = batch > 0 ? batch : 1;
    Insert();
    char text[] = "select s, l, f, t, c16, c32, d from ra order by k";
    int32_t id = 0;
    ASSERT_EQ(_SqxPrepare(nullptr, 1, 0, &ctx, 0, text, &id), SMON_SUCCESS);
    const SMONREQHEAD h{nullptr, 1, 0, &ctx, id};
    ASSERT_EQ(_SqxExecute(h), SMON_SUCCESS);
    std::vector<Guarded> out, ind;
    for (size_t i = 0; i < std::size(kHosts); ++i) {
        out.emplace_back(kHosts[i].cb * per);
        ind.emplace_back(sizeof(int32_t) * per);
        // The select was prepared last and is therefore at the head. Its column record is taken
        // before _SqxOBind moves on.
        SMONBIND* c = conn.pStmtList->pColCur;
        ASSERT_EQ(_SqxOBind(h, kHosts[i].host, static_cast<int16_t>(per), 1, kHosts[i].L, kHosts[i].S, out[i].var()),
                  SMON_SUCCESS);
        c->fIndType = SMON_IND_LONG;
        // One indicator per array element, matching the size of the indicator block.
        c->cIndDim = static_cast<int16_t>(per);
        c->pInd = ind[i].var();
    }
    int32_t rows = 0;
    if (batch > 0) {
        ASSERT_EQ(_SqxParamOptions(&ctx, id, batch, &rows), SMON_SUCCESS);
    }
    int next = 0;
    for (int call = 0;; ++call) {
        // Filled again before every fetch, so that what an earlier call left behind cannot pass
        // for a fresh value.
        for (size_t i = 0; i < std::size(kHosts); ++i) {
            std::memset(out[i].var(), kUntouched, kHosts[i].cb * per);
            std::memset(ind[i].var(), kUntouched, sizeof(int32_t) * per);
        }
        const int16_t rc = _SqxDynFetch(h);
        ASSERT_TRUE(rc == SMON_SUCCESS || rc == SMON_NO_DATA) << call;
        // With batches the calls move 10, 10 and 5 rows, and the last 5 may arrive together with
        // SMON_NO_DATA. A single-row call moves one row on success and none at the end.
        const int moved = batch > 0 ? std::min(batch, kRows - next) : (rc == SMON_SUCCESS ? 1 : 0);
        if (batch > 0) {
            // The count is a running total over the calls (10, 20, 25), not the size of the last
            // batch.
            EXPECT_EQ(rows, next + moved);
        }
        for (size_t i = 0; i < std::size(kHosts); ++i) {
            SCOPED_TRACE("call " + std::to_string(call) + " variable " + std::to_string(i));
            for (int r = 0; r < per; ++r) {
                const char* got = out[i].var() + kHosts[i].cb * r;
                int32_t gotInd = 0;
                std::memcpy(&gotInd, ind[i].var() + 4 * r, 4);
                // Elements past the end of a partial batch must not be written; in the third batch
                // these are elements 5 to 9.
                if (r >= moved) {
                    EXPECT_EQ(static_cast<unsigned char>(got[0]), kUntouched) << r;
                    continue;
                }
                const int row = next + r;
                if (NullRow(i, row)) {
                    EXPECT_EQ(gotInd, -1) << row;
                    EXPECT_EQ(static_cast<unsigned char>(got[0]), kUntouched) << row;
                } else {
                    EXPECT_EQ(gotInd, 0) << row;
                    EXPECT_TRUE(SameValue(i, in[i].var() + kHosts[i].cb * row, got)) << row;
                }
            }
            EXPECT_TRUE(out[i].Intact());
            EXPECT_TRUE(ind[i].Intact());
        }
        next += moved;
        if (rc == SMON_NO_DATA) break;
        // Ends the loop if the end of data is never reported. Single rows need 26 calls, the last
        // being number 25, which leaves the loop before this check.
        ASSERT_LT(call, kRows + 1);
    }
    EXPECT_EQ(next, kRows);
    EXPECT_EQ(conn.lStatus, SMON_CONN_NO_DATA);
}

INSTANTIATE_TEST_SUITE_P(ArraysAndSingles, SmonOraEntries, ::testing::Values(10, 0));

}  // namespace
