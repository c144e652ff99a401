// The monitor end to end through libsqlmon_s.so on the embedded database: connections
// of a context, owner kinds, information, autocommit, password coding and _SqxError.
// The test program links libdbgate_s.so itself; the monitor finds the same library.
#include "appplt.h"
#include "engine/engine_util.h"
#include "sqlmon_util.h"

namespace {

using smon::Err;
using smon::Req;

// Carries one context through a test: Connect passes ctx in and stores what comes back, the checks
// read it, and TearDown ends it. A test that ends the context itself must set ctx to null.
class SqlmonS : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.Ready()); }
    // Ends the context with the system kind, since SMON_KIND_SQLDAT would leave connections owned
    // by the system kind and answer with a notice. Runs after a failed assertion as well, so no
    // context leaks into the next test.
    void TearDown() override
    {
        if (ctx != nullptr) {
            Req term("", SMON_KIND_SYSTEM, ctx);
            EXPECT_EQ(api._SqxTerm(&term), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
        }
    }
    int16_t Connect(const char* db, int16_t kind = SMON_KIND_SQLDAT)
    {
        Req req(db, kind, ctx);
        const int16_t rc = api._SqxDbmsConnect(&req);
        // Stored on failure too: a refused first connect still leaves a context, and the error is
        // read from it.
        ctx = req.r.pSmonDat;
        return rc;
    }
    // For the information kinds that answer a number. The start value -1 cannot be mistaken for a
    // count when the call fails and writes nothing.
    int32_t Count(int16_t kind)
    {
        int32_t n = -1, cb = 0;
        EXPECT_EQ(api._SqxDBInformation(ctx, kind, sizeof n, &n, &cb), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
        return n;
    }
    // The head of the list is the current connection. The list must not be empty, and the name is
    // taken by its stored length.
    std::string Current() const { return std::string(ctx->pConnList->vcDbName, ctx->pConnList->cbDbName); }

    eng::Scene scene;
    const smon::Api& api = smon::Build("sqlmon_s");
    SMONDAT* ctx = nullptr;
};

TEST_F(SqlmonS, TwoConnectionsAndADuplicate)
{
    ASSERT_EQ(Connect("ORADB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(Connect("SALESDB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    EXPECT_EQ(Current(), "SALESDB");
    // ORADB is already in this context, though no longer current, so the whole list counts for
    // duplicates. The refusal leaves both connections in place, as the count of 2 shows.
    EXPECT_EQ(Connect("ORADB"), SMON_ERROR);
    Err e = smon::Error(api, ctx);
    EXPECT_EQ(e.state, "M1011");
    EXPECT_EQ(Count(SMON_INFO_CONNECTIONS), 2);
    // The same name in another context connects.
    Req other("SALESDB", SMON_KIND_SQLDAT);
    ASSERT_EQ(api._SqxDbmsConnect(&other), SMON_SUCCESS) << smon::Show(smon::Error(api, other.r.pSmonDat));
    EXPECT_NE(other.r.pSmonDat, ctx);
    EXPECT_EQ(api._SqxTerm(&other), SMON_SUCCESS);
    // Ending the last connection ends the context, and the request's pointer is cleared so that it
    // cannot be used again.
    EXPECT_EQ(other.r.pSmonDat, nullptr);
    // A success leaves "00000" at context level.
    ASSERT_EQ(Connect("BADPW"), SMON_ERROR);
    ASSERT_EQ(Connect("ORADB"), SMON_ERROR);
    // Two failures were left on the context just before, so the "00000" read next can only come
    // from this successful change. The temporary request lives until the call has returned.
    ASSERT_EQ(api._SqxChangeConnection(&Req("ORADB", SMON_KIND_SQLDAT, ctx)), SMON_SUCCESS);
    e = smon::Error(api, ctx);
    EXPECT_EQ(e.state, "00000");
    EXPECT_EQ(e.msg, smon::kMsgOk);
}

TEST_F(SqlmonS, RefusedConnectGivesTheLibrarysRow)
{
    // The row the library itself gives for the same connect.
    eng::Session s;
    SQLHDBC hdbc = nullptr;
    // The same refused connect is made directly first, so the expected state, native code and
    // message come from the library at run time and need not be written down here.
    ASSERT_EQ(s.Connect("BADPW", &hdbc), SQL_ERROR);
    const DiagRow lib = ReadDiag(s.henv, hdbc, nullptr);
    ASSERT_EQ(Connect("BADPW"), SMON_ERROR);
    const Err e = smon::Error(api, ctx);
    EXPECT_EQ(e.state, lib.state);
    EXPECT_EQ(e.native, lib.native);
    EXPECT_EQ(e.msg, lib.message);
    // The failed connection is taken out of the list again, while the context stays and keeps the
    // error.
    EXPECT_EQ(ctx->pConnList, nullptr);
    EXPECT_EQ(Count(SMON_INFO_CONNECTIONS), 0);
    // An unknown logical database: the library's entry row.
    ASSERT_EQ(Connect("NOSUCHDB"), SMON_ERROR);
    EXPECT_NE(smon::Error(api, ctx).state, "M1006");
}

TEST_F(SqlmonS, ReservedAndBadNames)
{
    // The rows run in order on one context. A reserved name with the first three rows' kinds
    // succeeds but still leaves M1009 as the status, so return code and state are checked
    // separately.
    struct Case {
        const char* name;
        int16_t kind;
        int16_t rc;
        const char* state;
    } cases[] = {
        {"_DB_USED", SMON_KIND_SQLDAT, SMON_SUCCESS, "M1009"},  // a context, no connection
        {"_DB", SMON_KIND_SQLDAT, SMON_SUCCESS, "M1009"},
        {"_DB_USED", SMON_KIND_ANY, SMON_SUCCESS, "M1009"},
        {"_DB_USED", SMON_KIND_SYSTEM, SMON_ERROR, "M1016"},
        {"_DB", SMON_KIND_SYSTEM, SMON_ERROR, "M1016"},
        {"", SMON_KIND_SQLDAT, SMON_ERROR, "M1015"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(Connect(c.name, c.kind), c.rc);
        ASSERT_NE(ctx, nullptr);  // made by the first call, kept by the others
        EXPECT_EQ(ctx->pConnList, nullptr);
        SMONREQ req{};
        req.pSmonDat = ctx;
        SMONERR e{};
        // The zeroed SMONERR has no message buffer and a size of 0; the state is filled in all the
        // same.
        api._SqxError(&req, &e);
        EXPECT_STREQ(e.vcSqlState, c.state);
    }
    int32_t n = -1, cb = 0;
    EXPECT_EQ(api._SqxDBInformation(ctx, SMON_INFO_CONNECTIONS, 4, &n, &cb), SMON_SUCCESS);
    EXPECT_EQ(n, 0);
    // Names the library's 16-bit length would cut: refused before anything connects.
    std::string longName(40000, 'A');
    // The name has 40000 characters, more than the 32767 a signed 16-bit length can hold. A valid
    // name is placed at offset 32768, and the null list below shows that nothing was connected
    // through it.
    std::memcpy(longName.data() + 32768, "ORADB", 5);
    Req huge(longName, SMON_KIND_SQLDAT, ctx);
    EXPECT_EQ(api._SqxDbmsConnect(&huge), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1015");
    EXPECT_EQ(ctx->pConnList, nullptr);
    // Changing to or freeing the reserved name.
    EXPECT_EQ(api._SqxChangeConnection(&Req("_DB_USED", SMON_KIND_SQLDAT, ctx)), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1016");
    // Freeing the reserved name succeeds although nothing is connected, unlike changing to it. An
    // empty name is refused with M1005 here, but with M1015 on connect.
    EXPECT_EQ(api._SqxConnectFree(&Req("_DB_USED", SMON_KIND_SQLDAT, ctx)), SMON_SUCCESS);
    EXPECT_EQ(api._SqxConnectFree(&Req("", SMON_KIND_SQLDAT, ctx)), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1005");
}

TEST_F(SqlmonS, ChangeFreeAndTerminateByOwnerKind)
{
    // Adds a third logical database, so that the list has a middle element and a move to the front
    // can be told from a swap of two.
    scene.Entries("THIRD\ndbtype ORACLE\nusername scott\npassword " + std::string(eng::kPassword) +
                  "\nconnectstring SALES\n&\n");
    ASSERT_EQ(Connect("ORADB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    ASSERT_EQ(Connect("SALESDB", SMON_KIND_SYSTEM), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    ASSERT_EQ(Connect("THIRD"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    // Lists the names from the current connection onwards, following pNext, each with a trailing
    // blank.
    auto order = [&] {
        std::string s;
        for (SMONHANDLE* c = ctx->pConnList; c != nullptr; c = c->pNext) s += std::string(c->vcDbName, c->cbDbName) + " ";
        return s;
    };
    // Each connect puts its connection at the head, so the list runs from the newest to the
    // oldest.
    EXPECT_EQ(order(), "THIRD SALESDB ORADB ");
    EXPECT_EQ(api._SqxChangeConnection(&Req("THIRD", SMON_KIND_SQLDAT, ctx)), SMON_SUCCESS);
    EXPECT_EQ(order(), "THIRD SALESDB ORADB ");
    EXPECT_EQ(api._SqxChangeConnection(&Req("ORADB", SMON_KIND_SQLDAT, ctx)), SMON_SUCCESS);
    // The chosen connection moves to the front and the others keep their order: THIRD SALESDB
    // ORADB becomes ORADB THIRD SALESDB.
    EXPECT_EQ(order(), "ORADB THIRD SALESDB ");
    EXPECT_EQ(api._SqxChangeConnection(&Req("NOPE", SMON_KIND_SQLDAT, ctx)), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1009");

    // Kind 3 owns SALESDB: a kind-2 request cannot end it.
    EXPECT_EQ(api._SqxConnectFree(&Req("SALESDB", SMON_KIND_SQLDAT, ctx)), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1010");
    EXPECT_EQ(api._SqxConnectFree(&Req("NOPE", SMON_KIND_SQLDAT, ctx)), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1009");
    // Freeing the current one makes the next current.
    EXPECT_EQ(api._SqxConnectFree(&Req("ORADB", SMON_KIND_SQLDAT, ctx)), SMON_SUCCESS);
    EXPECT_EQ(order(), "THIRD SALESDB ");
    // A kind-2 _SqxTerm leaves the kind-3 connection, answers 1 with M1018.
    Req term2("", SMON_KIND_SQLDAT, ctx);
    // THIRD belongs to kind 2 and is ended. SALESDB belongs to kind 3 and stays, so the context
    // lives on and the request keeps its pointer.
    EXPECT_EQ(api._SqxTerm(&term2), SMON_NOTICE);
    EXPECT_EQ(order(), "SALESDB ");
    EXPECT_EQ(smon::Error(api, ctx).state, "M1018");
    EXPECT_EQ(term2.r.pSmonDat, ctx);
    Req term3("", SMON_KIND_SYSTEM, ctx);
    EXPECT_EQ(api._SqxTerm(&term3), SMON_SUCCESS);
    EXPECT_EQ(term3.r.pSmonDat, nullptr);
    // The context no longer exists. Without this the next Connect would pass a dead pointer, and
    // so would TearDown.
    ctx = nullptr;
    // The environment went with the last context: the next connect makes a new one.
    ASSERT_EQ(Connect("ORADB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
}

TEST_F(SqlmonS, OwnUserConnectsAsKind99)
{
    std::string user = "scott", pw = eng::kPassword;
    // The user and password travel in the request as pointers with lengths, so the strings must
    // outlive the call.
    Req req("SALESDB", SMON_KIND_OWNUSER);
    req.r.cbUser = static_cast<int16_t>(user.size());
    req.r.vcUser = user.data();
    req.r.cbPasswd = static_cast<int16_t>(pw.size());
    req.r.vcPasswd = pw.data();
    ASSERT_EQ(api._SqxDbmsConnect(&req), SMON_SUCCESS) << smon::Show(smon::Error(api, req.r.pSmonDat));
    ctx = req.r.pSmonDat;
    // The monitor rewrites the kind in the caller's request, and the connection is stored under
    // the same kind. A request that is used again therefore no longer asks for a user of its own.
    EXPECT_EQ(req.r.sKind, SMON_KIND_ANY);
    EXPECT_EQ(ctx->pConnList->sOwnerKind, SMON_KIND_ANY);
    // Any kind ends a kind-99 connection.
    EXPECT_EQ(api._SqxConnectFree(&Req("SALESDB", SMON_KIND_SYSTEM, ctx)), SMON_SUCCESS);
    // A wrong password of its own: the DBMS row.
    std::string bad = "Wr0ngPass9";
    // A new request is needed because the first one now holds SMON_KIND_ANY. It passes the
    // existing context, which was kept although its only connection has been freed.
    Req badReq("SALESDB", SMON_KIND_OWNUSER, ctx);
    badReq.r.cbUser = static_cast<int16_t>(user.size());
    badReq.r.vcUser = user.data();
    badReq.r.cbPasswd = static_cast<int16_t>(bad.size());
    badReq.r.vcPasswd = bad.data();
    EXPECT_EQ(api._SqxDbmsConnect(&badReq), SMON_ERROR);
    EXPECT_EQ(ctx->sStatus, 99);
}

TEST_F(SqlmonS, InformationKinds)
{
    int32_t n = -1, cb = -1;
    char buf[256] = {};
    // Kind 1 without a context's connections; any other kind gives M1009.
    ASSERT_EQ(Connect("_DB_USED"), SMON_SUCCESS);
    EXPECT_EQ(Count(SMON_INFO_CONNECTIONS), 0);
    EXPECT_EQ(api._SqxDBInformation(ctx, SMON_INFO_STATEMENTS, 4, &n, &cb), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1009");
    ASSERT_EQ(Connect("ORADB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    ASSERT_EQ(Connect("SALESDB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    EXPECT_EQ(Count(SMON_INFO_CONNECTIONS), 2);
    EXPECT_EQ(Count(SMON_INFO_STATEMENTS), 0);
    // Kinds 3 to 8 ask the driver; each answers a text and its length.
    for (int16_t kind = SMON_INFO_DATA_SOURCE; kind <= SMON_INFO_USER; ++kind) {
        SCOPED_TRACE(kind);
        // Buffer and length are reset for each kind, so an answer left over from the previous kind
        // cannot pass.
        std::memset(buf, 0, sizeof buf);
        cb = -1;
        EXPECT_EQ(api._SqxDBInformation(ctx, kind, sizeof buf, buf, &cb), SMON_SUCCESS)
            << smon::Show(smon::Error(api, ctx));
        EXPECT_EQ(cb, static_cast<int32_t>(std::strlen(buf)));
    }
    // Kind 9 finds a connection that is not the current one; an unknown name gives 0.
    std::strcpy(buf, "ORADB");
    EXPECT_EQ(api._SqxDBInformation(ctx, SMON_INFO_FIND_NAME, sizeof buf, buf, &cb), SMON_SUCCESS);
    // A hit is reported through the length alone: 5 for ORADB, although SALESDB is current. A miss
    // is still a success, with length 0.
    EXPECT_EQ(cb, 5);
    std::strcpy(buf, "ORADBX");
    EXPECT_EQ(api._SqxDBInformation(ctx, SMON_INFO_FIND_NAME, sizeof buf, buf, &cb), SMON_SUCCESS);
    EXPECT_EQ(cb, 0);
    // Kind 9 reads at most the buffer's size: "ORADBX" seen through 5 bytes is ORADB.
    EXPECT_EQ(api._SqxDBInformation(ctx, SMON_INFO_FIND_NAME, 5, buf, &cb), SMON_SUCCESS);
    EXPECT_EQ(cb, 5);
    // fBuf and fLen choose between a real address and null. The two small sizes, 3 and 2, are
    // below the four bytes of an int32_t count.
    struct Case {
        int16_t kind;
        int32_t size;
        bool fBuf, fLen;
        const char* state;
    } failing[] = {
        {SMON_INFO_ROWS, 4, true, true, "M2026"},   // no statement
        {11, 4, true, true, "M2035"},
        {0, 4, true, true, "M2035"},
        {SMON_INFO_CONNECTIONS, 4, false, true, "M1017"},
        {SMON_INFO_CONNECTIONS, 4, true, false, "M1017"},
        {SMON_INFO_CONNECTIONS, 3, true, true, "M1017"},  // no room for the count
        {SMON_INFO_STATEMENTS, 2, true, true, "M1017"},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.size));
        EXPECT_EQ(api._SqxDBInformation(ctx, c.kind, c.size, c.fBuf ? buf : nullptr, c.fLen ? &cb : nullptr),
                  SMON_ERROR);
        EXPECT_EQ(smon::Error(api, ctx).state, c.state);
    }
    // A size beyond 16 bits is held to what the library takes; the length arrives whole.
    std::vector<char> big(70000, 'x');
    cb = -1;
    // 70000 cut to 16 bits would be 4464, so a size passed on unchecked would arrive as another
    // number.
    EXPECT_EQ(api._SqxDBInformation(ctx, SMON_INFO_DBMS, static_cast<int32_t>(big.size()), big.data(), &cb),
              SMON_SUCCESS);
    // The buffer was filled with 'x' and holds no zero byte, so strlen finds an end only because
    // the call wrote one.
    EXPECT_EQ(cb, static_cast<int32_t>(std::strlen(big.data())));
    EXPECT_EQ(api._SqxDBInformation(nullptr, SMON_INFO_CONNECTIONS, 4, &n, &cb), SMON_NO_CONTEXT);
}

TEST_F(SqlmonS, AutocommitOption)
{
    int16_t v = -1;
    // ctx is still null here, which answers SMON_NO_CONTEXT. Once there is a context but no
    // connection, the answer is SMON_ERROR with M1009.
    EXPECT_EQ(api._SqxSetConnectOption(ctx, SMON_OPT_AUTOCOMMIT, 1), SMON_NO_CONTEXT);
    ASSERT_EQ(Connect("_DB_USED"), SMON_SUCCESS);
    EXPECT_EQ(api._SqxGetConnectOption(ctx, SMON_OPT_AUTOCOMMIT, &v), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M1009");
    ASSERT_EQ(Connect("ORADB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    // Going 1, 0, 1 sets the option in both directions, so a getter that always gave the same
    // value would fail.
    for (int16_t want : {1, 0, 1}) {
        EXPECT_EQ(api._SqxSetConnectOption(ctx, SMON_OPT_AUTOCOMMIT, want), SMON_SUCCESS)
            << smon::Show(smon::Error(api, ctx));
        EXPECT_EQ(api._SqxGetConnectOption(ctx, SMON_OPT_AUTOCOMMIT, &v), SMON_SUCCESS);
        EXPECT_EQ(v, want);
    }
    // One table drives both the setter and the getter: value is used only when setting,
    // fNullAddress only when getting.
    struct Case {
        int16_t option, value;
        bool fGet, fNullAddress;
        const char* state;
    } failing[] = {
        {SMON_OPT_AUTOCOMMIT, 2, false, false, "M2031"},
        {2, 1, false, false, "M2030"},
        {2, 0, true, false, "M2030"},
        {SMON_OPT_AUTOCOMMIT, 0, true, true, "M2033"},
    };
    for (const Case& c : failing) {
        const int16_t rc = c.fGet ? api._SqxGetConnectOption(ctx, c.option, c.fNullAddress ? nullptr : &v)
                                  : api._SqxSetConnectOption(ctx, c.option, c.value);
        EXPECT_EQ(rc, SMON_ERROR);
        EXPECT_EQ(smon::Error(api, ctx).state, c.state);
    }
    // Neither resets an earlier status of the connection.
    EXPECT_EQ(api._SqxSetConnectOption(ctx, SMON_OPT_AUTOCOMMIT, 1), SMON_SUCCESS);
    // M2033 comes from the last row of the table. It survives the successful set just made,
    // whereas a successful _SqxChangeConnection puts "00000" at context level.
    EXPECT_EQ(smon::Error(api, ctx).state, "M2033");
}

TEST_F(SqlmonS, PasswordCoding)
{
    char coded[SMON_PASSWD_CODE_SIZE] = {}, clear[SMON_PASSWD_CODE_SIZE] = {};
    char pw[] = "Tiger7Wren";
    ASSERT_EQ(api._SqxEncode(pw, coded), SMON_SUCCESS);
    // Coding must change the text. Its exact form is not fixed here, only that decoding gives the
    // password back.
    EXPECT_STRNE(coded, pw);
    ASSERT_EQ(api._SqxDecode(coded, clear), SMON_SUCCESS);
    EXPECT_STREQ(clear, pw);
    // The longest password and its coding fit the documented buffer.
    std::string longest(127, 'p');
    ASSERT_EQ(api._SqxEncode(longest.data(), coded), SMON_SUCCESS);
    // 127 characters fill the coding buffer except for one byte, which is left for the terminating
    // zero.
    EXPECT_EQ(std::strlen(coded), SMON_PASSWD_CODE_SIZE - 1u);
    ASSERT_EQ(api._SqxDecode(coded, clear), SMON_SUCCESS);
    EXPECT_EQ(clear, longest);
    char bad[] = "not#coded";
    // Text that is no valid coding gets the same return code as a null address. No context takes
    // part, so there is no status to read afterwards.
    EXPECT_EQ(api._SqxDecode(bad, clear), SMON_NO_CONTEXT);
    EXPECT_EQ(api._SqxEncode(nullptr, coded), SMON_NO_CONTEXT);
    EXPECT_EQ(api._SqxDecode(pw, nullptr), SMON_NO_CONTEXT);
}

TEST_F(SqlmonS, ConnectInfAndBridgeEntries)
{
    void* value = nullptr;
    ASSERT_EQ(Connect("SALESDB"), SMON_SUCCESS) << smon::Show(smon::Error(api, ctx));
    EXPECT_EQ(api._SqxGetConnectInf(ctx, SMON_CONNINF_CONTEXT, &value), SMON_SUCCESS);
    EXPECT_NE(value, nullptr);
    // Cleared so that the pointer from the previous query cannot satisfy the check below.
    value = nullptr;
    EXPECT_EQ(api._SqxGetConnectInf(ctx, SMON_CONNINF_SERVER, &value), SMON_SUCCESS);
    ASSERT_NE(value, nullptr);
    // rfind with position 0 can match only at the very start, so this tests for a prefix without
    // searching the rest.
    EXPECT_EQ(std::string(static_cast<char*>(value)).rfind("TMB", 0), 0u);
    EXPECT_EQ(api._SqxGetConnectInf(ctx, 3, &value), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M2030");
    EXPECT_EQ(api._SqxGetConnectInf(ctx, SMON_CONNINF_CONTEXT, nullptr), SMON_ERROR);
    EXPECT_EQ(smon::Error(api, ctx).state, "M2033");

    // The rows must stand in the order of the calls in got, because the two arrays are compared by
    // index. The expected codes differ between entries, so one common value would not do.
    struct Case {
        const char* name;
        int32_t rc;
    } bridge[] = {{"_SqxRepConnect", -1}, {"_SqxRepDisconnect", 1}, {"_SqxRepProc", 1}, {"_SqxRepSend", 1},
                  {"_SqxRepReceive", -4}, {"_SqxRepPeek", -1},      {"_SqxSeparateChar", -1}, {"_SqxSetOption", -1}};
    const int32_t got[] = {api._SqxRepConnect(ctx, nullptr, 0, nullptr, nullptr, nullptr),
                           api._SqxRepDisconnect(ctx, nullptr, 0),
                           api._SqxRepProc(ctx, nullptr, 0, nullptr),
                           api._SqxRepSend(ctx, nullptr, 0, nullptr, nullptr),
                           api._SqxRepReceive(ctx, nullptr, 0, nullptr, nullptr),
                           api._SqxRepPeek(ctx, nullptr, 0),
                           api._SqxSeparateChar(ctx, nullptr, 0, nullptr),
                           api._SqxSetOption(ctx, nullptr, 0, nullptr, nullptr)};
    for (size_t i = 0; i < std::size(bridge); ++i) EXPECT_EQ(got[i], bridge[i].rc) << bridge[i].name;
    EXPECT_EQ(smon::Error(api, ctx).state, "M1023");
    // With a context the same call answered -4; without one, the missing context is reported
    // first.
    EXPECT_EQ(api._SqxRepReceive(nullptr, nullptr, 0, nullptr, nullptr), SMON_NO_CONTEXT);
}

TEST_F(SqlmonS, StatementEntriesWithoutAContext)
{
    SMONREQHEAD head{};
    SMONREQ req{};
    int32_t id = 0, n = 0;
    char text[] = "select 1 from dual";
    // Each call gets a null context, a zeroed request or no request at all. The other arguments
    // are often null or zero too, so the common answer shows that the context is checked before
    // them.
    const int32_t got[] = {api._SqxDirectExec(&req), api._SqxExecute(head), api._SqxParamOptions(nullptr, 1, 1, nullptr),
                           api._SqxPrepare(nullptr, 1, 0, nullptr, 0, text, &id), api._SqxDynFetch(head),
                           api._SqxUnBind(head, 0), api._SqxRowCount(head, &n), api._SqxSqlRegist(&req),
                           api._SqxSqlExec(&req), api._SqxFetch(&req), api._SqxSqlFree(&req, 1),
                           api._SqxTransact(&req), api._SqxDynamicExec(&req, 0, nullptr),
                           api._SqxIBind(head, 1, 1, 1, 2, 0, nullptr, 99), api._SqxIsNull2(head, 1, nullptr, 11, 1),
                           api._SqxChangeInVar(0, nullptr, 1), api._SqxDirectExec(nullptr)};
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], SMON_NO_CONTEXT) << i;
    // sqlmon_s prepares nothing for contexts.
    EXPECT_EQ(api._SqxCreateRM(2), SMON_UNSUPPORTED);
    EXPECT_EQ(api._SqxDropRM(), SMON_UNSUPPORTED);
    // A context it made answers itself; any other word none.
    auto* x = reinterpret_cast<SMONDAT*>(0x1234);
    // The made-up address is not among the contexts this build created, so the answer is null; a
    // real context below comes back unchanged.
    EXPECT_EQ(api._SqxGet_SMONDAT(x), nullptr);
    smon::Req req2("_DB_USED", SMON_KIND_SQLDAT);
    ASSERT_EQ(api._SqxDbmsConnect(&req2), SMON_SUCCESS);
    EXPECT_EQ(api._SqxGet_SMONDAT(req2.r.pSmonDat), req2.r.pSmonDat);
    // This context was never stored in the fixture's ctx, so TearDown does not know it and the
    // test has to end it.
    smon::Req term("", SMON_KIND_SQLDAT, req2.r.pSmonDat);
    EXPECT_EQ(api._SqxTerm(&term), SMON_SUCCESS);
}

}  // namespace
