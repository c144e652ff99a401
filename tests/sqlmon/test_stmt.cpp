// White-box: statement records, binding, value conversion and nulls of the monitor, with
// the library's binding and describe functions standing in so each call is checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "smon.h"
#include "stmt_util.h"

namespace {

// One recorded parameter binding. value and pcb are the pointers the monitor passed, not copies,
// so a test can read through them after SmonPrepareParams has filled the buffers, as long as its
// fixture lives.
struct ParamCall {
    SQLSMALLINT ipar, fCType, fSqlType;
    SQLUINTEGER cbColDef;
    SQLPOINTER value;
    SQLINTEGER* pcb;
};
// One recorded column binding. cb is the width of one row's element, so with an array the buffer
// behind buf holds several elements of cb bytes.
struct ColCall {
    SQLSMALLINT icol;
    SQLSMALLINT fC;
    SQLPOINTER buf;
    SQLINTEGER cb;
    SQLINTEGER* pcb;
};
// What FakeDescribeCol reports for one column: SQL type, size and scale.
struct Column {
    SQLSMALLINT type;
    SQLUINTEGER size;
    SQLSMALLINT scale;
};

// The fakes are plain functions without a context, so they share these lists with the tests. The
// Fx constructor empties them, and a second fixture in the same test therefore wipes what the
// first one recorded.
std::vector<ParamCall> g_params;
std::vector<ColCall> g_cols;
std::vector<Column> g_describe;

// Records the call before answering, so a refused binding shows up in g_params as well.
SQLRETURN FakeBindParam(SQLHSTMT, SQLSMALLINT ipar, SQLSMALLINT fC, SQLSMALLINT fSql, SQLUINTEGER cb, SQLSMALLINT,
                        SQLPOINTER v, SQLINTEGER* pcb)
{
    g_params.push_back({ipar, fC, fSql, cb, v, pcb});
    return fC == 0 ? SQL_ERROR : SQL_SUCCESS;  // the library refuses buffer type 0
}

// Accepts whatever it gets. Tests empty g_cols just before attaching a variable, so what is left
// in it afterwards is the rebinding alone and not the binding made at describe time.
SQLRETURN FakeBindCol(SQLHSTMT, SQLSMALLINT icol, SQLSMALLINT fC, SQLPOINTER buf, SQLINTEGER cb, SQLINTEGER* pcb)
{
    g_cols.push_back({icol, fC, buf, cb, pcb});
    return SQL_SUCCESS;
}

SQLRETURN FakeDescribeCol(SQLHSTMT, SQLSMALLINT icol, SQLCHAR* name, SQLSMALLINT cbMax, SQLSMALLINT* pcb,
                          SQLSMALLINT* type, SQLUINTEGER* size, SQLSMALLINT* scale, SQLSMALLINT* nullable)
{
    // Columns count from 1. A number past the configured list is an error, as it would be for a
    // result set with fewer columns.
    if (icol < 1 || static_cast<size_t>(icol) > g_describe.size()) return SQL_ERROR;
    const Column& c = g_describe[icol - 1];
    // Names follow the position, C1 for the first column, which lets a test tell whose name landed
    // in a record.
    std::snprintf(reinterpret_cast<char*>(name), static_cast<size_t>(cbMax), "C%d", icol);
    *pcb = static_cast<SQLSMALLINT>(std::strlen(reinterpret_cast<char*>(name)));
    *type = c.type;
    *size = c.size;
    *scale = c.scale;
    *nullable = 1;
    return SQL_SUCCESS;
}

// Gives one fixed diagnosis for any handle: the general error state HY000 with native code 0 and
// an empty message.
SQLRETURN FakeError(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR* state, SQLINTEGER* native, SQLCHAR* msg, SQLSMALLINT,
                    SQLSMALLINT* pcb)
{
    // Six bytes: the five characters of the state and its terminator.
    std::memcpy(state, "HY000", 6);
    *native = 0;
    msg[0] = '\0';
    *pcb = 0;
    return SQL_SUCCESS;
}

// A context with one connected connection and one statement with a handle.
struct Fx {
    SMONDAT ctx{};
    SMONHANDLE conn{};
    SMONSTMT* stmt = nullptr;
    // Wires context, connection and statement together by hand, without a real connect. The fakes
    // go into the shared function slots and stay there after the fixture is gone. opt is stored
    // before the statement is made, so the options hold for all that a test does with it.
    explicit Fx(uint32_t opt = 0)
    {
        SmonLibFuncs& lib = SmonLibSlots();
        lib.SQLBindParam = &FakeBindParam;
        lib.SQLBindCol = &FakeBindCol;
        lib.SQLDescribeCol = &FakeDescribeCol;
        lib.SQLError = &FakeError;
        // Clearing here gives each fixture empty records, also when one test builds several in a
        // loop.
        g_params.clear();
        g_cols.clear();
        g_describe.clear();
        ctx.fSmonOpt = opt;
        ctx.pConnList = &conn;
        conn.pSmonDat = &ctx;
        // The handle just has to be non-null; the fakes ignore the handles they are given.
        conn.hDbc = reinterpret_cast<SQLHDBC>(&conn);
        SmonLiveAdd(SMON_LIVE_CONTEXT, &ctx);  // handed out, as a connect would
        EXPECT_EQ(SmonNewPool(&ctx, &conn.pPoolChain), SMON_SUCCESS);
        stmt = New();
    }
    // The context is taken off the live list first, since the list was given the address of a
    // member that is about to vanish. Then the connection's pool chain is released; records and
    // buffers are not freed one by one.
    ~Fx()
    {
        SmonLiveRemove(SMON_LIVE_CONTEXT, &ctx);
        SmonFreePoolChain(conn.pPoolChain);
    }
    // Makes a further statement on the same connection. The record's own address serves as its
    // handle, which must not stay null: a record with a null handle counts as released, and the
    // next call would hand out the same one again.
    SMONSTMT* New()
    {
        SMONSTMT* s = nullptr;
        EXPECT_EQ(SmonNewStmt(&ctx, &conn, nullptr, 1, &s), SMON_SUCCESS);
        s->hstmt = reinterpret_cast<SQLHSTMT>(s);
        return s;
    }
    // Built anew from stmt at each call. A test can alter its copy, for example to another kind or
    // to no context, without touching the fixture. The cast is needed because a const method sees
    // ctx as const while the request head holds a plain pointer.
    SMONREQHEAD Head() const { return {nullptr, 1, 0, const_cast<SMONDAT*>(&ctx), stmt->iSqlId}; }
    // Describes the configured columns as an execution does.
    void Describe(std::vector<Column> cols)
    {
        // The list must be in place before the describe helper runs, since the fake answers from
        // it. Tests with arrays set cArraySize before they come here.
        g_describe = std::move(cols);
        smontest::DescribeColumns(&ctx, &conn, stmt, stmt->hstmt, static_cast<int>(g_describe.size()));
    }
    // Attaches a variable to the next column and adapts the binding as the first fetch does.
    int16_t Attach(int16_t h, int32_t L, void* host) { return smontest::AttachColumn(Head(), &ctx, stmt, h, L, host); }
    // What the library leaves in column i's buffer at a fetch of row r.
    void Fetched(int32_t i, const std::string& text, int32_t r = 0, int32_t w = -2)
    {
        // Column numbers count from 1 and rows from 0. The text goes into the record's buffer, and
        // the length into pcbValues[r] with an array or into cbValue without one.
        SMONBIND* c = SmonFindBind(stmt, i, kSmonListColumns);
        ASSERT_NE(c, nullptr);
        // -2 asks for the length of the text. SQL_NULL_DATA is -1 and so skips the copy below: a
        // null leaves the buffer alone and sets just the length.
        if (w == -2) w = static_cast<int32_t>(text.size());
        if (c->pValue != nullptr && w >= 0) {
            // Row r starts r elements of cbColDef bytes into the buffer. The product is formed in
            // 64 bits so that wide columns cannot overflow it.
            char* row = static_cast<char*>(c->pValue) + int64_t{c->cbColDef} * r;
            // Cuts the text to leave room for the terminator, while w keeps the full length, the
            // way a driver reports truncation. 70000 characters in an element of 65103 bytes leave
            // 65102 and a length of 70000. The max keeps a width of 0 from turning into a huge
            // unsigned size.
            const size_t n = std::min(text.size(), static_cast<size_t>(std::max(c->cbColDef - 1, 0)));
            std::memcpy(row, text.data(), n);
            row[n] = '\0';
        }
        (stmt->cArraySize > 0 ? c->pcbValues[r] : c->cbValue) = w;
    }
};

// Ids count up from 1 and new records go to the front of the list. A null handle frees a record
// for reuse with its old id.
TEST(SmonStmt, RecordsIdsAndReuse)
{
    Fx f;
    SMONSTMT* s2 = f.New();
    SMONSTMT* s3 = f.New();
    EXPECT_EQ(f.stmt->iSqlId, 1);
    EXPECT_EQ(s2->iSqlId, 2);
    EXPECT_EQ(s3->iSqlId, 3);
    EXPECT_EQ(f.conn.pStmtList, s3);
    s2->hstmt = nullptr;  // released
    SMONSTMT* again = f.New();
    // The released record comes back with id 2 and moves to the front; no fourth one is made, so
    // the count stays at 3.
    EXPECT_EQ(again, s2);
    EXPECT_EQ(again->iSqlId, 2);
    EXPECT_EQ(f.conn.pStmtList, s2);
    EXPECT_EQ(f.conn.cStmt, 3);
    // Lookups by id move the record to the front; ids 0 and unknown fail.
    EXPECT_EQ(SmonFindStmtById(&f.conn, 1), SMON_SUCCESS);
    EXPECT_EQ(f.conn.pStmtList, f.stmt);
    EXPECT_EQ(SmonFindStmtById(&f.conn, 0), SMON_ERROR);
    // The two failures differ: id 0 can belong to no statement, while 9 is merely not in the list.
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_BAD_SQLID);
    EXPECT_EQ(SmonFindStmtById(&f.conn, 9), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_NO_STATEMENT);
}

TEST(SmonStmt, NameLookupLeavesTheIdInTheRequest)
{
    Fx f;
    SMONSTMT* s2 = f.New();
    std::memcpy(f.stmt->vcStmtName, "DEEP", 5);
    f.stmt->cbStmtName = 4;
    std::memcpy(s2->vcStmtName, "HEAD", 5);
    s2->cbStmtName = 4;
    // HEAD is at the front, since s2 was made last. DEEP lies behind it and has to be reached by
    // walking the list; it is then moved to the front like a record found by id.
    for (const char* name : {"HEAD", "DEEP"}) {
        SMONREQ req{};
        std::memcpy(req.vcStmtName, name, 5);
        req.cbStmtName = 4;
        ASSERT_EQ(SmonFindStmtByName(&req, &f.conn), SMON_SUCCESS) << name;
        // Later steps address the statement by id, so the lookup has to write the id it found into
        // the request, which came in with 0.
        EXPECT_EQ(req.iSqlId, f.conn.pStmtList->iSqlId);
        EXPECT_STREQ(f.conn.pStmtList->vcStmtName, name);
    }
    SMONREQ none{};
    // DEE is the beginning of an existing name. It must not match, so the lengths have to agree as
    // well as the bytes.
    std::memcpy(none.vcStmtName, "DEE", 4);
    none.cbStmtName = 3;
    EXPECT_EQ(SmonFindStmtByName(&none, &f.conn), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_NO_STMT_NAME);
    none.cbStmtName = 40;  // never read past the 32-byte names
    EXPECT_EQ(SmonFindStmtByName(&none, &f.conn), SMON_ERROR);
}

TEST(SmonStmt, SqlTextCopyAndQueryMark)
{
    // Leading spaces are dropped from the copy but a tab is kept. As the query mark is set for a
    // text that starts with the keyword itself, a tab or a parenthesis in front prevents it, and
    // so does a shortened keyword.
    struct Case {
        const char* text;
        const char* copy;
        bool fQuery;
    } cases[] = {
        {"   select a from t", "select a from t", true},
        {"selec", "selec", false},
        {"\tSELECT 1", "\tSELECT 1", false},
        {"(SELECT 1)", "(SELECT 1)", false},
        {"   ", "", false},
    };
    for (const Case& c : cases) {
        Fx f;
        char* copy = nullptr;
        int32_t cb = -1;
        // A length of 0 makes the copy run up to the terminator. The length handed back is that of
        // the copy, after the leading spaces are gone.
        ASSERT_EQ(SmonCopySqlText(&f.ctx, c.text, 0, &copy, &cb), SMON_SUCCESS);
        EXPECT_STREQ(copy, c.copy);
        EXPECT_EQ(cb, static_cast<int32_t>(std::strlen(c.copy)));
        // The check reads the text from the record, so the copy has to be hung there first.
        f.stmt->vcSqlText = copy;
        SmonChkSelect(f.stmt);
        EXPECT_EQ(f.stmt->fSqlType, c.fQuery ? kSmonSqlTypeQuery : 0) << c.text;
    }
}

TEST(SmonBind, InputBindingTable)
{
    // One bind call and what the library should see. A req of 99 leaves the SQL type to the host
    // type; another value asks for that SQL type, which may be refused. For host type 12 the width
    // of 9 is 8 characters and a terminator. Types 13 and 14 are bound behind their count, at
    // offsets 2 and 4. Type 21 with 7 digits and scale 2 goes through a text buffer of 13 bytes.
    struct Case {
        int16_t host;
        int32_t L, S;
        int16_t req;
        int16_t rc;
        int32_t status;
        SQLSMALLINT fC, fSql;
        SQLUINTEGER cbColDef;
        int valueOffset;  // into the variable; -1: a buffer of the monitor
    } cases[] = {
        {1, 2, 0, 99, 0, 0, 5, 5, 2, 0},           {2, 4, 0, 99, 0, 0, 4, 4, 4, 0},
        {11, 8, 0, 99, 0, 0, 1, 1, 8, 0},          {12, 8, 0, 99, 0, 0, 1, 12, 9, 0},
        {13, 10, 0, 99, 0, 0, 1, 12, 10, 2},       {14, 10, 0, 99, 0, 0, 1, 12, 10, 4},
        {21, 7, 2, 99, 0, 0, 1, 12, 13, -1},       {11, 8, 0, 9, 0, 0, 1, 93, 8, 0},
        {11, 8, 0, 21, 0, 0, 1, 22, 8, 0},         {12, 8, 0, 21, -1, SMON_CONN_BINARY_TEXT, 0, 0, 0, 0},
        {11, 8, 0, 10, -1, SMON_CONN_BAD_SQL_TYPE, 0, 0, 0, 0},
        {2, 4, 0, 3, 0, 0, 4, 3, 4, 0},            {5, 4, 0, 99, -1, SMON_CONN_DBMS_ROW, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "host " << c.host << " requested " << c.req);
        Fx f;
        alignas(8) char var[64] = {};
        EXPECT_EQ(_SqxIBind(f.Head(), c.host, 1, 1, c.L, c.S, var, c.req), c.rc);
        EXPECT_EQ(f.conn.lStatus, c.status);
        // For refused rows the return code and the status are all there is to compare.
        if (c.rc != SMON_SUCCESS) continue;
        ASSERT_EQ(g_params.size(), 1u);
        const ParamCall& p = g_params[0];
        EXPECT_EQ(p.ipar, 1);
        EXPECT_EQ(p.fCType, c.fC);
        EXPECT_EQ(p.fSqlType, c.fSql);
        EXPECT_EQ(p.cbColDef, c.cbColDef);
        // Tells whether the library was given the caller's variable or a buffer of the monitor,
        // without knowing the address of the latter.
        const bool inVar = p.value >= static_cast<void*>(var) && p.value < static_cast<void*>(var + sizeof var);
        EXPECT_EQ(inVar, c.valueOffset >= 0);
        if (inVar) {
            EXPECT_EQ(p.value, static_cast<void*>(var + c.valueOffset));
        }
        // After the bind the length still says terminated text, also for numbers. The length of
        // the actual value is set later, by SmonPrepareParams.
        EXPECT_EQ(*p.pcb, SQL_NTS);
    }
}

// Positions are counted by the calls, not by their success. If a refusal gave its position back,
// the next variable would silently take the place of the refused one.
TEST(SmonBind, RefusedTypeKeepsThePositionAndResetReusesRecords)
{
    Fx f;
    int32_t v[4] = {};
    ASSERT_EQ(_SqxIBind(f.Head(), 2, 1, 1, 4, 0, &v[0], 99), SMON_SUCCESS);
    // SQL type 10 is refused, yet it uses up position 2, so the next bind is number 3.
    EXPECT_EQ(_SqxIBind(f.Head(), 2, 1, 1, 4, 0, &v[1], 10), SMON_ERROR);
    ASSERT_EQ(_SqxIBind(f.Head(), 2, 1, 1, 4, 0, &v[2], 99), SMON_SUCCESS);
    EXPECT_EQ(g_params.back().ipar, 3);
    // Remembered to show below that clearing pParamCur restarts at this record, with position 1
    // and the new variable's address, rather than adding a fourth record.
    SMONBIND* first = f.stmt->pParamHead;
    // A reset statement binds the same records again in the same order.
    f.stmt->pParamCur = nullptr;
    ASSERT_EQ(_SqxIBind(f.Head(), 2, 1, 1, 4, 0, &v[3], 99), SMON_SUCCESS);
    EXPECT_EQ(f.stmt->pParamCur, first);
    EXPECT_EQ(g_params.back().ipar, 1);
    EXPECT_EQ(g_params.back().value, &v[3]);
    // A statement that is not the request's: its kind differs.
    SMONREQHEAD other = f.Head();
    other.sKind = 7;
    EXPECT_EQ(_SqxIBind(other, 2, 1, 1, 4, 0, &v[0], 99), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_SQLID_USED);
    SMONREQHEAD noCtx = f.Head();
    // Without a context there is no connection to hold a status, so the failure is told by the
    // return code alone.
    noCtx.pSmonDat = nullptr;
    EXPECT_EQ(_SqxIBind(noCtx, 2, 1, 1, 4, 0, &v[0], 99), SMON_NO_CONTEXT);
}

// Each bucket points at every eighth parameter, so a lookup can start near its target. The 32
// buckets cover 256 parameters, and 300 checks that those beyond are still found through the list.
TEST(SmonBind, BucketsOfLongParameterLists)
{
    for (int count : {10, 300}) {
        SCOPED_TRACE(count);
        Fx f;
        std::vector<int32_t> vals(count);
        std::vector<SMONHOSTVAR> nodes(count);
        // The vector has its final size already, so the addresses of the next nodes stay valid.
        // The last node ends the chain with null.
        for (int i = 0; i < count; ++i)
            nodes[i] = {SMON_HOST_LONG, 1, 1, 4, 0, &vals[i], nullptr, nullptr, nullptr,
                        i + 1 < count ? &nodes[i + 1] : nullptr};
        SMONREQ req{};
        req.pInVar = nodes.data();
        ASSERT_EQ(SmonBindInVars(&req, &f.ctx, &f.conn, f.stmt), SMON_SUCCESS);
        EXPECT_EQ(static_cast<int>(g_params.size()), count);
        for (int k = 0; k < 32; ++k) {
            SMONBIND* b = f.stmt->pParamBucket[k];
            // Bucket k starts at parameter 8k + 1. With 10 parameters, buckets 0 and 1 hold
            // numbers 1 and 9; bucket 2 would start at 17 and must stay null.
            if (8 * k + 1 > count) {
                EXPECT_EQ(b, nullptr);
                continue;
            }
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->iNo, 8 * k + 1);
        }
        SMONBIND* last = SmonFindBind(f.stmt, count, 0);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->pHost, &vals[count - 1]);
        EXPECT_EQ(last, f.stmt->pParamTail);
        // One past the end is not found, rather than answered with the nearest record.
        EXPECT_EQ(SmonFindBind(f.stmt, count + 1, 0), nullptr);
    }
}

TEST(SmonBind, RequestIndicatorsOfTypeTwo)
{
    Fx f;
    int32_t a = 1, b = 2;
    // -1 marks a null. -2 is no valid indicator value.
    int32_t indNull = -1, indBad = -2;
    SMONINDICATOR i1{SMON_IND_LONG, 1, 0, 0, 0, &indNull};
    SMONINDICATOR i2{SMON_IND_LONG, 1, 0, 0, 0, &indBad};
    // Declared before n1 because n1 links to it; in the chain it is the second parameter.
    SMONHOSTVAR n2{SMON_HOST_LONG, 1, 1, 4, 0, &b, nullptr, &i2, nullptr, nullptr};
    SMONHOSTVAR n1{SMON_HOST_LONG, 1, 1, 4, 0, &a, nullptr, &i1, nullptr, &n2};
    SMONREQ req{};
    req.pInVar = &n1;
    // The bad indicator does not stop the bind. The call succeeds, the second value keeps its
    // length of 4 bytes as if it were not null, and the complaint is left in the status of both
    // connection and statement.
    EXPECT_EQ(SmonBindInVars(&req, &f.ctx, &f.conn, f.stmt), SMON_SUCCESS);
    EXPECT_EQ(f.stmt->pParamHead->cbValue, SQL_NULL_DATA);
    EXPECT_EQ(f.stmt->pParamTail->cbValue, 4);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_BAD_INDICATOR);
    EXPECT_EQ(f.stmt->lStatus, SMON_CONN_BAD_INDICATOR);
}

TEST(SmonColumns, DescribeBufferSizes)
{
    Fx f;
    f.Describe({{1, 10, 0}, {12, 65099, 0}, {12, 65100, 0}, {4, 10, 0}, {3, 9, 2}, {93, 19, 0}, {12, 0, 0}});
    // CHAR 10 gets 2 x 10 + 1 = 21 bytes. The VARCHAR rule changes at 65100: a size of 65099 is
    // doubled, 2 x 65099 + 3 = 130201, while 65100 gets 65100 + 3 = 65103.
    const SQLINTEGER want[] = {21, 130201, 65103, 12, 13, 25};
    ASSERT_EQ(g_cols.size(), 6u);  // the VARCHAR of size 0 gets no buffer
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(g_cols[i].cb, want[i]) << i;
        // The buffer has one byte more than the library was told, and it must be zero, so that a
        // value filling the whole width still ends in a terminator.
        EXPECT_EQ(static_cast<char*>(g_cols[i].buf)[want[i]], '\0');
    }
    SMONBIND* v0 = SmonFindBind(f.stmt, 7, kSmonListColumns);
    EXPECT_EQ(v0, nullptr);  // not in use before it has a variable
    EXPECT_STREQ(f.stmt->pColHead->vcColName, "C1");
    // A type without a buffer rule.
    Fx g;
    // SmonDescribeBindCol is called directly here because a failure is expected. The list is set
    // after g was built, since its constructor empties it.
    g_describe = {{-99, 4, 0}};
    EXPECT_EQ(SmonDescribeBindCol(&g.ctx, &g.conn, g.stmt, g.stmt->hstmt), SMON_ERROR);
    EXPECT_EQ(g.conn.lStatus, SMON_CONN_DESCRIBE);
}

TEST(SmonColumns, AttachingVariables)
{
    Fx f;
    f.Describe({{12, 0, 0}, {1, 50, 0}, {4, 10, 0}});
    int16_t s = 0;
    // A number cannot take a VARCHAR column. The refusal does not use the column up: the next
    // attach still gets column 1.
    EXPECT_EQ(_SqxOBind(f.Head(), SMON_HOST_SHORT, 1, 1, 2, 0, &s), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_TYPE_MISMATCH);
    char text30[31] = {};
    g_cols.clear();
    ASSERT_EQ(f.Attach(SMON_HOST_TEXT, 30, text30), SMON_SUCCESS);
    // 30 characters and a terminator. The column was described with size 0, so its width comes
    // from the variable alone.
    EXPECT_EQ(f.stmt->pColHead->cbColDef, 31);  // a buffer once it has a variable
    ASSERT_EQ(g_cols.size(), 1u);
    EXPECT_EQ(g_cols[0].cb, 31);
    char text10[10];
    g_cols.clear();
    ASSERT_EQ(f.Attach(SMON_HOST_FIXED_TEXT, 10, text10), SMON_SUCCESS);
    ASSERT_EQ(g_cols.size(), 1u);  // narrowed into its own buffer
    // The CHAR column of size 50 is bound again with 10 + 1 bytes, as the variable can take no
    // more. It stays on the column's buffer because text10 has no room for the terminator.
    EXPECT_EQ(g_cols[0].cb, 11);
    EXPECT_NE(g_cols[0].buf, static_cast<void*>(text10));
    int32_t l = 0;
    ASSERT_EQ(f.Attach(SMON_HOST_LONG, 4, &l), SMON_SUCCESS);
    // All three columns have their variable. A fourth bind gets another status than the one below,
    // where no column was described at all.
    EXPECT_EQ(_SqxOBind(f.Head(), SMON_HOST_LONG, 1, 1, 4, 0, &l), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_NO_COLUMN_LEFT);
    EXPECT_EQ(f.stmt->cUnboundCols, 0);
    Fx g;
    EXPECT_EQ(_SqxOBind(g.Head(), SMON_HOST_LONG, 1, 1, 4, 0, &l), SMON_ERROR);
    EXPECT_EQ(g.conn.lStatus, SMON_CONN_NO_COLUMN);
}

TEST(SmonColumns, ArraysAndDirectBinding)
{
    for (bool fStraight : {false, true}) {
        // Through text, an element of 12 bytes; as checked numbers, a double.
        SmonSetStraightRoutes(fStraight);
        Fx f;
        f.stmt->cArraySize = 5;
        f.Describe({{4, 10, 0}});
        int32_t v[5];
        g_cols.clear();
        ASSERT_EQ(f.Attach(SMON_HOST_LONG, 4, v), SMON_SUCCESS);
        // The route is a switch for the whole process, so it is put back before the checks that
        // could end the test early.
        SmonSetStraightRoutes(true);
        ASSERT_EQ(g_cols.size(), 1u);
        // An element is 12 bytes as text and 8 as a double. Five rows take 60 or 40 bytes, so the
        // zero byte behind them is at index 60 or 40.
        EXPECT_EQ(g_cols[0].cb, fStraight ? 8 : 12);
        EXPECT_EQ(g_cols[0].fC, fStraight ? SQL_C_DOUBLE : SQL_C_CHAR);
        EXPECT_EQ(static_cast<char*>(g_cols[0].buf)[fStraight ? 40 : 60], '\0');  // 5 x 12 + 1
        // With an array the library needs one length per row, so it gets the record's length array
        // instead of its single length field.
        EXPECT_EQ(g_cols[0].pcb, f.stmt->pColHead->pcbValues);
    }
    // When the library may write straight into the variable. With SMON_OPT_NULL a VARCHAR goes
    // directly into terminated text, 20 + 1 = 21 bytes, while a CHAR into fixed text stays on the
    // column buffer. Type 22 goes directly even without the option, with 21 bytes for terminated
    // text and 20 for fixed text.
    struct Case {
        uint32_t opt;
        SQLSMALLINT colType;
        int16_t host;
        int offset;  // -1: stays on the column buffer
        SQLINTEGER cb;
    } cases[] = {
        {SMON_OPT_NULL, 12, SMON_HOST_TEXT, 0, 21}, {SMON_OPT_NULL, 1, SMON_HOST_FIXED_TEXT, -1, 0},
        {0, 12, SMON_HOST_TEXT, -1, 0},             {0, 22, SMON_HOST_TEXT, 0, 21},
        {0, 22, SMON_HOST_FIXED_TEXT, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.opt << " " << c.colType << " " << c.host);
        Fx f(c.opt);
        f.Describe({{c.colType, 40, 0}});
        alignas(4) char var[32] = {};
        g_cols.clear();
        ASSERT_EQ(f.Attach(c.host, 20, var), SMON_SUCCESS);
        // Direct means that the last rebinding points into var. When nothing was bound again, the
        // column is still on its own buffer.
        const bool direct = !g_cols.empty() && g_cols.back().buf >= static_cast<void*>(var) &&
                            g_cols.back().buf < static_cast<void*>(var + sizeof var);
        EXPECT_EQ(direct, c.offset >= 0);
        // The record's flag must agree with the address the library got, as it is the monitor's
        // note of where the value lands.
        EXPECT_EQ(f.stmt->pColHead->fDirect, c.offset >= 0 ? 1 : 0);
        if (c.offset >= 0) {
            EXPECT_EQ(g_cols.back().buf, var + c.offset);
            EXPECT_EQ(g_cols.back().cb, c.cb);
        }
    }
}

TEST(SmonValues, OutputMoves)
{
    // Leading blanks of a numeric column are dropped, then fixed text is padded: "   42" becomes
    // 42 and two blanks. Terminated text of length 1 keeps just the 4, and the indicator reports
    // 2, the length that was needed. Counted text of 5 out of 7 has count 5 and indicator 7. A
    // null changes the indicator alone and leaves the z bytes.
    struct Case {
        SQLSMALLINT colType;
        int16_t host;
        int32_t L;
        const char* fetched;
        int32_t w;           // -2: the text's length
        std::string want;    // bytes of the variable (after the count for 13/14)
        int32_t count;       // types 13, 14
        int32_t ind;
    } cases[] = {
        {2, SMON_HOST_FIXED_TEXT, 4, "   42", -2, "42  ", 0, 0},
        {2, SMON_HOST_TEXT, 1, "   42", -2, std::string("4\0", 2), 0, 2},
        {12, SMON_HOST_TEXT32, 5, "abcdefg", -2, "abcde", 5, 7},
        {12, SMON_HOST_TEXT16, 10, "abc", -2, "abc", 3, 0},
        {2, SMON_HOST_LONG, 4, " -17", -2, "", 0, 0},
        {12, SMON_HOST_FIXED_TEXT, 4, "", -1, "zzzz", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.host << " " << c.fetched);
        Fx f;
        f.Describe({{c.colType, 10, 0}});
        alignas(4) char var[32];
        // The z filling makes any byte written past the expected end visible.
        std::memset(var, 'z', sizeof var);
        int32_t ind = 99;
        ASSERT_EQ(f.Attach(c.host, c.L, var), SMON_SUCCESS);
        // The indicator is put on the record by hand, since attaching a variable this way passes
        // none.
        f.stmt->pColHead->fIndType = SMON_IND_LONG;
        f.stmt->pColHead->pInd = &ind;
        f.Fetched(1, c.fetched, 0, c.w);
        ASSERT_EQ(SmonMoveOutVars(&f.ctx, &f.conn, f.stmt), SMON_SUCCESS);
        EXPECT_EQ(ind, c.ind);
        // A number has no text to compare, so the row's want is empty and the value is checked
        // here.
        if (c.host == SMON_HOST_LONG) {
            int32_t v;
            std::memcpy(&v, var, 4);
            EXPECT_EQ(v, -17);
            continue;
        }
        // Counted text starts behind its count: 2 bytes for TEXT16, 4 for TEXT32.
        const int prefix = c.host == SMON_HOST_TEXT16 ? 2 : c.host == SMON_HOST_TEXT32 ? 4 : 0;
        EXPECT_EQ(std::string(var + prefix, c.want.size()), c.want);
        // For counted text this also shows that no terminator is added, even where the variable
        // has room for one.
        EXPECT_EQ(var[prefix + c.want.size()], 'z');  // nothing written past it
        if (c.host == SMON_HOST_TEXT16) {
            uint16_t n;
            std::memcpy(&n, var, 2);
            EXPECT_EQ(n, c.count);
        } else if (c.host == SMON_HOST_TEXT32) {
            int32_t n;
            std::memcpy(&n, var, 4);
            EXPECT_EQ(n, c.count);
        }
    }
}

// Without the option a null leaves the variables as they were. With it they are cleared by type: 0
// for the number, blanks for fixed text and a count of 0 for counted text.
TEST(SmonValues, NullsWithAndWithoutZebsqlnull)
{
    for (uint32_t opt : {0u, SMON_OPT_NULL}) {
        SCOPED_TRACE(opt);
        Fx f(opt);
        f.Describe({{5, 5, 0}, {1, 8, 0}, {12, 8, 0}});
        int16_t s = 7;
        char fixed[4] = {'a', 'b', 'c', 'd'};
        // The first two bytes are the count, 3 with the low byte first, followed by xyz.
        alignas(2) char counted[12] = {3, 0, 'x', 'y', 'z'};
        ASSERT_EQ(f.Attach(SMON_HOST_SHORT, 2, &s), SMON_SUCCESS);
        ASSERT_EQ(f.Attach(SMON_HOST_FIXED_TEXT, 4, fixed), SMON_SUCCESS);
        ASSERT_EQ(f.Attach(SMON_HOST_TEXT16, 8, counted), SMON_SUCCESS);
        for (int i = 1; i <= 3; ++i) f.Fetched(i, "", 0, SQL_NULL_DATA);
        ASSERT_EQ(SmonMoveOutVars(&f.ctx, &f.conn, f.stmt), SMON_SUCCESS);
        EXPECT_EQ(s, opt ? 0 : 7);
        EXPECT_EQ(std::string(fixed, 4), opt ? "    " : "abcd");
        EXPECT_EQ(counted[0], opt ? 0 : 3);
        int32_t isNull = 0;
        EXPECT_EQ(_SqxIsNull(f.Head(), 2, &isNull), SMON_SUCCESS);
        // Null is reported as -1, not 1, the same value an indicator carries.
        EXPECT_EQ(isNull, -1);
    }
}

TEST(SmonValues, LongVarcharMovesOnlyWhatTheBufferHeld)
{
    Fx f;
    f.Describe({{12, 70000, 0}});
    // 70000 characters and a terminator, plus eight spare bytes behind them.
    std::vector<char> var(70001 + 8, 'z');
    int32_t ind = 0;
    ASSERT_EQ(f.Attach(SMON_HOST_TEXT, 70000, var.data()), SMON_SUCCESS);
    f.stmt->pColHead->fIndType = SMON_IND_LONG;
    f.stmt->pColHead->pInd = &ind;
    f.Fetched(1, std::string(70000, 'q'));
    ASSERT_EQ(SmonMoveOutVars(&f.ctx, &f.conn, f.stmt), SMON_SUCCESS);
    // The column buffer is 65103 bytes wide and its last byte is the terminator, which leaves
    // 65102 characters. Moving the reported 70000 would read past the buffer.
    const size_t held = 65102;
    EXPECT_EQ(var[held - 1], 'q');
    EXPECT_EQ(var[held], '\0');
    // The indicator still tells the full length, so the caller can see that the value was cut.
    EXPECT_EQ(ind, 70000);
}

TEST(SmonValues, ArrayMovesRowsNotYetMoved)
{
    SmonSetStraightRoutes(false);  // the text the fake driver leaves is moved
    Fx f;
    f.stmt->cArraySize = 10;
    f.Describe({{4, 10, 0}});
    int32_t v[10] = {};
    ASSERT_EQ(f.Attach(SMON_HOST_LONG, 4, v), SMON_SUCCESS);
    for (int r = 0; r < 10; ++r) f.Fetched(1, std::to_string(r + 1), r);
    // dwInfo[2] is the total of rows fetched so far. With none moved yet, four rows are moved, and
    // the fifth element stays 0 although the buffer has a value for it.
    f.stmt->err.dwInfo[2] = 4;
    ASSERT_EQ(SmonMoveOutVars(&f.ctx, &f.conn, f.stmt), SMON_SUCCESS);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(v[4], 0);
    // 10 fetched less 4 moved leaves 6 rows. They are taken from the start of the buffer and
    // written to the start of the variable, so v[0] to v[5] become 100 to 105 and v[6] is
    // untouched.
    f.stmt->cRowsMoved = 4;
    f.stmt->err.dwInfo[2] = 10;
    for (int r = 0; r < 10; ++r) f.Fetched(1, std::to_string(r + 100), r);
    ASSERT_EQ(SmonMoveOutVars(&f.ctx, &f.conn, f.stmt), SMON_SUCCESS);
    EXPECT_EQ(v[5], 105);
    EXPECT_EQ(v[6], 0);
    // A value the run time cannot convert.
    f.stmt->cRowsMoved = 0;
    // Resetting cRowsMoved makes row 0 due again, and its text is not a number.
    f.Fetched(1, "abc", 0);
    EXPECT_EQ(SmonMoveOutVars(&f.ctx, &f.conn, f.stmt), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_CONVERT_FAILED);
    // Column 1 without a variable.
    Fx g;
    g.Describe({{4, 10, 0}});
    EXPECT_EQ(SmonMoveOutVars(&g.ctx, &g.conn, g.stmt), SMON_ERROR);
    EXPECT_EQ(g.conn.lStatus, SMON_CONN_NO_OUT_VAR);
    // Puts back the process-wide setting that was switched off at the start, since later tests
    // expect the straight route.
    SmonSetStraightRoutes(true);
}

TEST(SmonValues, InputConversion)
{
    uint32_t d = 0;
    // A decimal's descriptor packs kind 4, 7 digits and scale 2 into separate bytes. For text the
    // low part is a byte count, 7 + 2 + 4 = 13, the width the decimal further down is bound with.
    SmonConvDesc(SMON_HOST_DECIMAL, 7, 2, &d);
    EXPECT_EQ(d, 0x40702u);
    SmonConvDesc(SMON_HOST_TEXT, 7, 2, &d);
    EXPECT_EQ(d, 0x30004u + 9);
    {   // counted text of 10 holding 4; a count above the length reads no further
        Fx f;
        alignas(2) char v[12] = {4, 0, 'a', 'b', 'c', 'd'};
        ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_TEXT16, 1, 1, 10, 0, v, 99), SMON_SUCCESS);
        ASSERT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
        EXPECT_EQ(f.stmt->pParamHead->cbValue, 4);
        // The count comes from the caller's memory and may exceed the declared 10. It is cut to
        // 10, so nothing behind the variable is sent.
        v[0] = 50;
        ASSERT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
        EXPECT_EQ(f.stmt->pParamHead->cbValue, 10);
    }
    {   // three counted texts of 5 (elements of 8 bytes)
        Fx f;
        f.stmt->cArraySize = 3;
        // An element is a 2-byte count and 5 characters, 7 bytes, rounded up to 8 to keep the next
        // count aligned. The third count, 9, is above the length and is cut to 5.
        alignas(2) char v[24] = {2, 0, 'a', 'b', 0, 0, 0, 0, 5, 0, 'c', 'd', 'e', 'f', 'g', 0, 9, 0, 'h'};
        ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_TEXT16, 3, 1, 5, 0, v, 99), SMON_SUCCESS);
        ASSERT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
        const ParamCall& p = g_params.back();
        // The values are repacked as terminated text of 5 + 1 bytes, so the elements start at 0, 6
        // and 12 instead of 0, 8 and 16.
        EXPECT_EQ(p.cbColDef, 6u);
        const char* w = static_cast<const char*>(p.value);
        EXPECT_STREQ(w, "ab");
        EXPECT_STREQ(w + 6, "cdefg");
        EXPECT_EQ(std::string(w + 12, 6), std::string("h\0\0\0\0\0", 6));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p.pcb[i], SQL_NTS);
    }
    {   // terminated text arrays
        Fx f;
        f.stmt->cArraySize = 2;
        char v[2][21] = {"one", "two"};
        ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_TEXT, 2, 1, 20, 0, v, 99), SMON_SUCCESS);
        ASSERT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
        // Each row is given the element width, 20 + 1, not the length of its own text.
        EXPECT_EQ(g_params.back().pcb[0], 21);
        EXPECT_EQ(g_params.back().pcb[1], 21);
    }
    {   // a decimal: its text with terminator fits, single and as an array
        // 0 runs without an array and 3 with one; the variable has room for three decimals in both
        // cases.
        for (int32_t n : {0, 3}) {
            Fx f;
            f.stmt->cArraySize = n;
            std::vector<char> dec(3 * APPRT_DECIMAL_BYTES(7, 2));
            const int64_t one = -1234567;  // -12345.67 scaled by 100, in 8 bytes
            std::memcpy(dec.data(), &one, sizeof one);
            ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_DECIMAL, 3, 1, 7, 2, dec.data(), 99), SMON_SUCCESS);
            EXPECT_EQ(g_params.back().cbColDef, 13u);
            ASSERT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
            EXPECT_STREQ(static_cast<char*>(f.stmt->pParamHead->pValue), "-12345.67");
            std::memset(dec.data(), 0x7f, sizeof one);  // not a decimal of that shape
            EXPECT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_ERROR);
            EXPECT_EQ(f.conn.lStatus, SMON_CONN_CONVERT_FAILED);
        }
    }
    {   // sizes beyond a 32-bit block
        Fx f;
        f.stmt->cArraySize = 4;
        char v[8] = {};
        // The bind passes, as nothing of that size is needed yet. Preparing would take four
        // elements of nearly 2 GB, which must be refused before the 8 bytes of v are read. The
        // failure counts as an allocation error and is set on the context, not on the connection.
        ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_TEXT32, 4, 1, INT32_MAX - 8, 0, v, 99), SMON_SUCCESS);
        EXPECT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_ERROR);
        EXPECT_EQ(f.ctx.sStatus, SMON_CTX_POOL_ALLOC);
    }
}

TEST(SmonNulls, FlagsAndIndicators)
{
    Fx f;
    int32_t v[3] = {1, 2, 3};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_LONG, 1, 1, 4, 0, &v[i], 99), SMON_SUCCESS);
    // Number 0 means the latest parameter, here the second. Its flag is at index 1, as the table
    // counts from 0.
    EXPECT_EQ(_SqxSetNull(f.Head(), 0), SMON_SUCCESS);  // the parameter just bound
    EXPECT_EQ(f.stmt->fNullFlag[1], 1);
    ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_LONG, 1, 1, 4, 0, &v[2], 99), SMON_SUCCESS);
    ASSERT_EQ(_SqxUnsetNull(f.Head(), 2), SMON_SUCCESS);
    ASSERT_EQ(_SqxSetNull(f.Head(), 3), SMON_SUCCESS);
    // Preparing twice shows that the flags are not used up: they hold for each execution until
    // _SqxUnsetNull takes them back.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
        EXPECT_EQ(SmonFindBind(f.stmt, 3, 0)->cbValue, SQL_NULL_DATA);
        EXPECT_EQ(SmonFindBind(f.stmt, 2, 0)->cbValue, 4);
    }
    ASSERT_EQ(_SqxUnsetNull(f.Head(), 3), SMON_SUCCESS);
    ASSERT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
    EXPECT_EQ(SmonFindBind(f.stmt, 3, 0)->cbValue, 4);
    // A row with fIndType 0 goes through _SqxSetNull, the others through _SqxSetNull2. Indicator
    // type 3 does not exist, and parameter 9 is not among the three that are bound.
    struct Bad {
        int32_t iNo;
        int16_t fIndType;
        int32_t status;
    } bad[] = {{4097, 0, SMON_CONN_BAD_NULL}, {-1, 0, SMON_CONN_BAD_PARAM_NO}, {1, 3, SMON_CONN_BAD_NULL},
               {9, 1, SMON_CONN_BAD_NULL}};
    int16_t items[1] = {0};
    for (const Bad& b : bad) {
        const int16_t rc = b.fIndType != 0 ? _SqxSetNull2(f.Head(), b.iNo, items, b.fIndType, 1)
                                           : _SqxSetNull(f.Head(), b.iNo);
        EXPECT_EQ(rc, SMON_ERROR) << b.iNo;
        EXPECT_EQ(f.conn.lStatus, b.status) << b.iNo;
        // The status has to be set on the connection and the statement alike.
        EXPECT_EQ(f.stmt->lStatus, b.status) << b.iNo;
    }
    EXPECT_EQ(f.stmt->fNullFlag[0], 1);  // the flag stays set after a bad indicator type
    // Ordinals above the flag table are never read.
    f.stmt->pParamTail->iNo = SMON_NULL_FLAGS + 5;
    EXPECT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
}

TEST(SmonNulls, ArrayIndicators)
{
    // Four indicators match the array of 4. Three are accepted by _SqxSetNull2 and refused when
    // the values are prepared, as that is where they are held against the array size.
    for (int32_t count : {4, 3}) {
        Fx f;
        f.stmt->cArraySize = 4;
        int16_t v[4] = {1, 2, 3, 4};
        ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_SHORT, 4, 1, 2, 0, v, 99), SMON_SUCCESS);
        int16_t items[4] = {0, -1, 0, -1};
        ASSERT_EQ(_SqxSetNull2(f.Head(), 1, items, SMON_IND_SHORT, count), SMON_SUCCESS);
        if (count == 3) {
            EXPECT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_ERROR);
            EXPECT_EQ(f.conn.lStatus, SMON_CONN_ARRAY_SHORT);
            continue;
        }
        ASSERT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_SUCCESS);
        const int32_t* w = g_params.back().pcb;
        // Rows that are not null get the size of the value, 2 bytes for a short.
        EXPECT_EQ(w[0], 2);
        EXPECT_EQ(w[1], SQL_NULL_DATA);
        EXPECT_EQ(w[2], 2);
        EXPECT_EQ(w[3], SQL_NULL_DATA);
    }
    // A variable shorter than the array: refused before anything reads it.
    Fx f;
    f.stmt->cArraySize = 4;
    int16_t v[2] = {};
    // Bound as two elements while the statement wants four rows. Preparing it must fail, since
    // rows 2 and 3 would be read from behind v.
    ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_SHORT, 2, 1, 2, 0, v, 99), SMON_SUCCESS);
    EXPECT_EQ(SmonPrepareParams(&f.conn, f.stmt), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_ARRAY_SHORT);
}

TEST(SmonNulls, ColumnTests)
{
    Fx f;
    f.stmt->cArraySize = 3;
    f.Describe({{4, 10, 0}, {4, 10, 0}});
    int32_t v[3];
    ASSERT_EQ(f.Attach(SMON_HOST_LONG, 4, v), SMON_SUCCESS);
    f.Fetched(1, "1", 0);
    f.Fetched(1, "", 1, SQL_NULL_DATA);
    f.Fetched(1, "3", 2);
    unsigned char bytes[4] = {9, 9, 9, 9};
    // One result per row, -1 for null, which is 0xFF in a byte. The fourth byte is beyond the
    // count of 3 and must keep its 9.
    ASSERT_EQ(_SqxIsNull2(f.Head(), 1, bytes, SMON_IND_BYTE, 3), SMON_SUCCESS);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 9);
    int32_t words[3] = {5, 5, 5};
    // A count of 0 skips the length check, and all three rows are written, so the caller has to
    // provide room for the whole array.
    ASSERT_EQ(_SqxIsNull2(f.Head(), 1, words, SMON_IND_LONG, 0), SMON_SUCCESS);
    EXPECT_EQ(words[1], -1);
    EXPECT_EQ(words[2], 0);
    // Two results cannot hold three rows, so the call is refused instead of answering for a part
    // of them.
    EXPECT_EQ(_SqxIsNull2(f.Head(), 1, words, SMON_IND_LONG, 2), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_ARRAY_SHORT);
    EXPECT_EQ(_SqxIsNull2(f.Head(), 1, words, 3, 3), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_BAD_NULL);
    int32_t r = 0;
    // Column 2 was described but never got a variable.
    EXPECT_EQ(_SqxIsNull(f.Head(), 2, &r), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_COLUMN_UNBOUND);
    EXPECT_EQ(_SqxIsNull(f.Head(), 0, &r), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_BAD_COLUMN_NO);
    EXPECT_EQ(_SqxIsNull(f.Head(), 1, nullptr), SMON_ERROR);
    EXPECT_EQ(f.conn.lStatus, SMON_CONN_NO_RESULT_AREA);
}

TEST(SmonNulls, ChangeInVar)
{
    Fx f;
    alignas(2) char counted[10] = {0, 0, 'a', 'b', 'c', 'd', 'e'};
    char fixed[6] = "xxxxx";
    int32_t l = 0;
    ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_TEXT16, 1, 1, 8, 0, counted, 99), SMON_SUCCESS);
    ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_FIXED_TEXT, 1, 1, 5, 0, fixed, 99), SMON_SUCCESS);
    ASSERT_EQ(_SqxIBind(f.Head(), SMON_HOST_LONG, 1, 1, 4, 0, &l, 99), SMON_SUCCESS);
    std::memcpy(fixed, "ab\0xx", 5);  // what a procedure left
    l = 42;
    // Brings the variables back into their host form after a procedure has written zero-terminated
    // text into them. The count of counted text is found from the text, 5 for abcde, and fixed
    // text is filled with blanks from its first zero byte on.
    ASSERT_EQ(_SqxChangeInVar(0, &f.ctx, f.stmt->iSqlId), SMON_SUCCESS);
    EXPECT_EQ(counted[0], 5);
    EXPECT_EQ(std::string(fixed, 5), "ab   ");
    // Released from the second on: stops there.
    SmonReleaseParamBind(f.stmt->pParamHead->pNext);
    // If the released parameter were still handled, the zero at the front would blank the whole
    // text and the b would be gone.
    fixed[0] = '\0';
    ASSERT_EQ(_SqxChangeInVar(0, &f.ctx, f.stmt->iSqlId), SMON_SUCCESS);
    EXPECT_EQ(fixed[1], 'b');
    // Counted text of 32 bits has no rule.
    Fx g;
    alignas(4) char c32[12] = {};
    // Binding such a variable works; it is the change afterwards that has no rule for it and
    // fails.
    ASSERT_EQ(_SqxIBind(g.Head(), SMON_HOST_TEXT32, 1, 1, 8, 0, c32, 99), SMON_SUCCESS);
    EXPECT_EQ(_SqxChangeInVar(0, &g.ctx, g.stmt->iSqlId), SMON_ERROR);
    EXPECT_EQ(g.conn.lStatus, SMON_CONN_NO_CONVERSION);
    Fx h;
    // A statement without parameters is an error of its own, distinct from the bad id 0 below.
    EXPECT_EQ(_SqxChangeInVar(0, &h.ctx, h.stmt->iSqlId), SMON_ERROR);
    EXPECT_EQ(h.conn.lStatus, SMON_CONN_NO_PARAM);
    EXPECT_EQ(_SqxChangeInVar(0, &h.ctx, 0), SMON_ERROR);
    EXPECT_EQ(h.conn.lStatus, SMON_CONN_BAD_SQLID);
}

}  // namespace
