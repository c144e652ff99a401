// The engine linked straight into the test, with the run time's calls seen and, where a
// case needs it, failed through the engine's call table (rt_seams.h): the texts the
// CONNECT gets, the failure paths of connect and disconnect, and a failing auto-commit
// COMMIT. Built once with
// each engine's build (engine_unit_tests, engine_unit_s_tests); the cases of one
// engine only are skipped in the other.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <regex>

#include "incl_frm.h"
#include "engine_util.h"
#include "oracle/conn_fixture.h"
#include "rt_seams.h"
#include "support/logcapture.h"

using namespace eng;
using namespace rtseam;

namespace {

char* SameText(char* text) { return text; }
char* NoText(char*) { return nullptr; }
// The decoder's own area, which the connect wipes after use.
char* GivePassword(char*)
{
    static char vcBuf[32];
    std::snprintf(vcBuf, sizeof vcBuf, "%s", kPassword);
    return vcBuf;
}

// The text of the trace lines from the given one on ("| module:line | " cut off).
std::vector<std::string> TraceFrom(size_t i)
{
    std::vector<std::string> out;
    for (const std::string& l : tsup::Lines(tsup::Log::kTrace, i)) {
        const size_t at = l.find(" | ");
        out.push_back(at == std::string::npos ? l : l.substr(at + 3));
    }
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& l)
{
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// The wanted lines appear in this order (others may stand between them).
bool InOrder(const std::vector<std::string>& lines, std::initializer_list<std::string> want)
{
    auto it = lines.begin();
    for (const std::string& w : want) {
        it = std::find(it, lines.end(), w);
        if (it == lines.end()) return false;
        ++it;
    }
    return true;
}

// Sessions with contexts of their own (multi-thread), or all in the default one.
bool MultiThread() { return ORAGetEngine()->fContexts; }

class EngineUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        env_.cChld = 16;
        env_.pChldLst = list_;
        std::strcpy(env_.pDbInfo[0].vcDbName, "ORACLE");
    }
    void TearDown() override
    {
        for (CLIDbc& d : dbcs_) {
            if (d.dbcinfo != nullptr) {
                EXPECT_EQ(ORADisconnect(&d), SQL_SUCCESS) << Show(&d);
            }
        }
    }
    CLIDbc* NewDbc()
    {
        dbcs_.emplace_back();
        CLIDbc* p = &dbcs_.back();
        std::memset(p, 0, sizeof *p);
        p->state = CLI_DBC_UNCONNECTED;
        p->parent = &env_;
        p->id = static_cast<int16_t>(dbcs_.size() - 1);
        p->dbmsid = 0;
        list_[p->id] = p;
        return p;
    }
    SQLRETURN Connect(CLIDbc* p, conn::Entry& e, CLIPasswdDecode fn = SameText)
    {
        EXPECT_EQ(ORASetConnInfo(p, nullptr, e.Head(), nullptr, 0, nullptr, 0, 1, 9), SQL_SUCCESS) << Show(p);
        return ORAConnect(p, fn);
    }
    // A statement of the connection prepared with the text.
    CLIStmtRec* Prepared(CLIDbc* p, const char* sql)
    {
        SQLHSTMT h = nullptr;
        EXPECT_EQ(ORAAllocStmt(p, &h), SQL_SUCCESS);
        EXPECT_EQ(ORAPrepare(static_cast<CLIStmt*>(h), Sql(sql), SQL_NTS), SQL_SUCCESS) << Show(h);
        return Rec(h);
    }

    RunTimeCalls rt_;
    Scene scene;
    SQLENVREC env_{};
    CLIDbc* list_[16] = {};
    std::deque<CLIDbc> dbcs_;
};

TEST_F(EngineUnit, ConnectTextsAsTheRunTimeGetsThem)
{
    struct Case {
        std::initializer_list<conn::Line> lines;
        ConnectCall want;
    };
    const Case local[] = {
        {{{"username", "scott", 1}, {"password", kPassword, 2}}, {"SCOTT", "TIGER7WREN", "<null>", "<null>"}},
        {{}, {"/", "", "<null>", "<null>"}},
        {{{"username", "scott", 1}}, {"SCOTT", "", "<null>", "<null>"}},
        // Only a system id: the default connection, which still reaches that database.
        {{{"systemid", "ORCL", 1}}, {"/", "", "<null>", "t::ORCL"}},
    };
    const Case named[] = {
        {{{"username", "scott", 1}, {"connectstring", "SALES", 2}}, {"SCOTT", "", "named", "SALES"}},
        {{{"remotedbmsname", "host", 1}}, {"/", "", "named", "t:host"}},
        {{{"systemid", "ORCL", 1}}, {"/", "", "named", "t::ORCL"}},
        {{{"remotedbmsname", "host", 1}, {"systemid", "ORCL", 2}}, {"/", "", "named", "t:host:ORCL"}},
        {{}, {"/", "", "named", ""}},
    };
    const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
    auto run = [&](const Case& c) {
        g_connects.clear();
        conn::Entry e(c.lines);
        CLIDbc* p = NewDbc();
        ASSERT_EQ(ORASetConnInfo(p, nullptr, e.Head(), nullptr, 0, nullptr, 0, 1, 9), SQL_SUCCESS) << Show(p);
        // A named connection connects at its own name.
        const std::string name = static_cast<DbcInfo*>(p->dbcinfo)->dbname;
        EXPECT_EQ(name == "TMB00000", c.want.at == "<null>") << name;
        if (ORAConnect(p, SameText) == SQL_SUCCESS) {
            EXPECT_EQ(ORADisconnect(p), SQL_SUCCESS);
        }
        ASSERT_EQ(g_connects.size(), 1u);
        const ConnectCall& got = g_connects[0];
        EXPECT_EQ(got.user, c.want.user);
        EXPECT_EQ(got.pass, c.want.pass);
        EXPECT_EQ(got.at, c.want.at == "named" ? name : c.want.at);
        EXPECT_EQ(got.usingText, c.want.usingText);
    };
    for (const Case& c : local) run(c);
    // With the default connection taken, an entry without a connect text is named too.
    conn::Entry holder{{"username", "scott", 1}, {"password", kPassword, 2}};
    ASSERT_EQ(Connect(NewDbc(), holder), SQL_SUCCESS);
    for (const Case& c : named) run(c);

    for (const std::string& l : TraceFrom(iTrace)) {
        EXPECT_EQ(l.find("TIGER7WREN"), std::string::npos) << l;
        EXPECT_EQ(l.find(kPassword), std::string::npos) << l;
    }
}

TEST_F(EngineUnit, ThreadSupportIsSwitchedOnOnce)
{
    if (!MultiThread()) GTEST_SKIP() << "no thread support in this engine";
    conn::Entry a{{"username", "scott", 1}, {"password", kPassword, 2}};
    conn::Entry b{{"username", "scott", 1}, {"password", kPassword, 2}, {"connectstring", "SALES", 3}};
    CLIDbc* pA = NewDbc();
    CLIDbc* pB = NewDbc();
    ASSERT_EQ(Connect(pA, a), SQL_SUCCESS) << Show(pA);
    const int n = g_enableThreads;
    EXPECT_LE(n, 1);
    ASSERT_EQ(Connect(pB, b), SQL_SUCCESS) << Show(pB);
    EXPECT_EQ(g_enableThreads, n);
    EXPECT_NE(ORAGetContext(pA), ORAGetContext(pB));
}

// The statement frame's road without a call (trace off) answers what the engine's own
// steps answer: its context step (run on the record as it was), the connection id and
// name, the slot; the trace on takes the long way. A record context the step would
// replace shows a frame that read the record instead.
TEST_F(EngineUnit, FrameAnswersAsTheEngineSteps)
{
    conn::Entry a{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, a), SQL_SUCCESS) << Show(p);
    CLIStmtRec* pStmt = Prepared(p, "select 1 from dual");
    auto* pRec = static_cast<DbcInfo*>(p->dbcinfo);
    orart_context* const kept = pRec->context;
    static char stand;
    auto* const planted = reinterpret_cast<orart_context*>(&stand);
    const bool fTraceWas = fTraceOn;
    for (const bool fTrace : {false, true}) {
        SCOPED_TRACE(fTrace ? "trace on" : "trace off");
        fTraceOn = fTrace;
        for (orart_context* const held : {kept, planted}) {
            pRec->context = held;
            sql_context want = ORAGetEngine()->pfnContext(p);
            orart_context* const wantHeld = pRec->context;
            pRec->context = held;
            OraFrame f{};
            ORAEnterFrame(&f, p, ORA_TXT_SCC_FETCH);
            EXPECT_EQ(f.pCtx, want);
            EXPECT_EQ(pRec->context, wantHeld);
            EXPECT_EQ(f.pDbc, p);
            EXPECT_EQ(f.pOraDbc, pRec);
            EXPECT_EQ(f.a_sbiDbId, ORAGetDbcId(p));
            EXPECT_EQ(f.a_sb1PDbName, pRec->dbname);
            const int16_t iSlot = ORASelectSlot(&f, pStmt, ORA_TXT_FETCH);
            EXPECT_EQ(iSlot, ORASlotDeclared(ORAGetCurId(pStmt)) ? ORAGetCurId(pStmt) : int16_t{-1});
            pRec->context = held;
            OraFrame g{};
            EXPECT_EQ(ORAEnterSlot(&g, pStmt, ORA_TXT_SCC_FETCH, ORA_TXT_FETCH), iSlot);
            EXPECT_EQ(std::memcmp(&f, &g, sizeof f), 0);
            EXPECT_EQ(pRec->context, wantHeld);
            if (!fTrace) {
                // A caller that read the trace off itself, or holds the record, gets the
                // same frame.
                for (DbcInfo* pHeld : {static_cast<DbcInfo*>(nullptr), pRec}) {
                    pRec->context = held;
                    OraFrame q{};
                    EXPECT_EQ(ORAEnterSlot(&q, pStmt, ORA_TXT_SCC_FETCH, ORA_TXT_FETCH, true, pHeld), iSlot);
                    EXPECT_EQ(std::memcmp(&f, &q, sizeof f), 0);
                    EXPECT_EQ(pRec->context, wantHeld);
                }
            }
        }
        // No record: no id, name or context from it.
        OraFrame f{};
        CLIDbc* pNone = NewDbc();
        ORAEnterFrame(&f, pNone, ORA_TXT_SCC_FETCH, false);
        EXPECT_EQ(f.a_sbiDbId, -1);
        EXPECT_EQ(f.a_sb1PDbName, nullptr);
        EXPECT_EQ(f.pCtx, nullptr);
    }
    fTraceOn = fTraceWas;
    pRec->context = kept;
    EXPECT_EQ(ORAFreeStmt(pStmt, SQL_DROP), SQL_SUCCESS);
}

// The close of an ended query looks at the context its frame would take: the engine's
// step, run on the record as it was. A record context the step would replace never lets
// the close leave the cursor to the next open.
TEST_F(EngineUnit, CloseOfAnEndedCursorTakesTheEngineContext)
{
    conn::Entry a{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, a), SQL_SUCCESS) << Show(p);
    const bool fTraceWas = fTraceOn;
    fTraceOn = false;
    CLIStmtRec* pStmt = Prepared(p, "select 1 from dual");
    ASSERT_EQ(ORAExecute(pStmt), SQL_SUCCESS) << Show(pStmt);
    EXPECT_EQ(ORAFetch(pStmt), SQL_SUCCESS) << Show(pStmt);
    EXPECT_EQ(ORAFetch(pStmt), SQL_NO_DATA_FOUND) << Show(pStmt);
    const ORAStmt* pOStmt = ORAStmtOf(pStmt);
    ASSERT_NE(pOStmt->uOpenStamp, 0u);
    auto* pRec = static_cast<DbcInfo*>(p->dbcinfo);
    orart_context* const kept = pRec->context;
    static char stand;
    auto* const planted = reinterpret_cast<orart_context*>(&stand);
    for (orart_context* const held : {kept, planted}) {
        SCOPED_TRACE(held == kept ? "the record's context" : "a planted context");
        pRec->context = held;
        const sql_context want = ORAGetEngine()->pfnContext(p);
        pRec->context = held;   // the step may have written the record
        // The stamp is asked only of the open's own context (a planted one is no context).
        const int fWant = want == pOStmt->pOpenCtx && orart_session_stamp(want) == pOStmt->uOpenStamp ? 1 : 0;
        if (held == kept) { EXPECT_EQ(fWant, 1); }
        EXPECT_EQ(ORACloseEnded(pStmt, false), fWant);
        // A call that read the trace on takes the long way.
        EXPECT_EQ(ORACloseEnded(pStmt, true), 0);
    }
    pRec->context = kept;
    fTraceOn = fTraceWas;
    EXPECT_EQ(ORAFreeStmt(pStmt, SQL_DROP), SQL_SUCCESS);
}

// Every option of a statement's release traces its entry and the statement as it
// finds it, the close of a query read to its end too (with the trace off that close
// has a road of its own).
TEST_F(EngineUnit, FreeStmtTracesEveryOption)
{
    conn::Entry a{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, a), SQL_SUCCESS) << Show(p);
    const bool fTraceWas = fTraceOn;
    for (const SQLSMALLINT fOption : {SQL_CLOSE, SQL_DROP, SQL_UNBIND, SQL_RESET_PARAMS}) {
        SCOPED_TRACE("option " + std::to_string(fOption));
        fTraceOn = false;
        CLIStmtRec* q = Prepared(p, "select 1 from dual");
        ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);
        EXPECT_EQ(ORAFetch(q), SQL_SUCCESS) << Show(q);
        EXPECT_EQ(ORAFetch(q), SQL_NO_DATA_FOUND) << Show(q);
        fTraceOn = true;
        const std::vector<std::string> want = {
            "----- ORAFreeStmt",
            "pStmt=" + std::to_string(reinterpret_cast<intptr_t>(q)) + "L",
            "fOption=" + std::to_string(fOption) + "L",
            std::string("pStmt->vcCurName=") + cli::TraceText(q->vcCurName),
            "pStmt->state=" + std::to_string(q->state) + "L",
            "pStmt->kind=" + std::to_string(q->kind) + "L",
            "pStmt->curstate=" + std::to_string(q->curstate) + "L",
        };
        const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
        EXPECT_EQ(ORAFreeStmt(q, fOption), SQL_SUCCESS);
        fTraceOn = false;
        std::vector<std::string> got = TraceFrom(iTrace);
        // Traced, the close of the ended cursor is not left to the next open: its CLOSE runs.
        if (fOption == SQL_CLOSE) {
            EXPECT_EQ(ORAStmtOf(q)->fClosedEnded, 0);
            EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const std::string& x) {
                return x.find("EXEC SQL CLOSE") != std::string::npos;
            }));
        }
        if (got.size() > want.size()) got.resize(want.size());
        EXPECT_EQ(got, want);
        if (fOption != SQL_DROP) { EXPECT_EQ(ORAFreeStmt(q, SQL_DROP), SQL_SUCCESS); }
    }
    fTraceOn = fTraceWas;
}

TEST_F(EngineUnit, FailedSessionStatementRollsBackUnlessXA)
{
    if (!MultiThread()) GTEST_SKIP() << "no XA entries in this build";
    g_failSession = true;
    conn::Entry plain{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
    EXPECT_EQ(Connect(p, plain), SQL_ERROR);
    EXPECT_EQ(RowOf(p).native, -2248);
    EXPECT_EQ(RowOf(p).message, "ORA-02248: invalid option for ALTER SESSION");
    EXPECT_EQ(p->dbcinfo, nullptr);
    EXPECT_EQ(p->state, 2);
    const std::vector<std::string> lines = TraceFrom(iTrace);
    EXPECT_TRUE(Has(lines, "*** EXEC SQL ROLLBACK WORK RELEASE; ***"));
    EXPECT_TRUE(Has(lines, "*** EXEC SQL CONTEXT FREE :pCtx; ***"));

    conn::Entry xa{{"username", "scott", 1}, {"password", kPassword, 2}, {"connection", "EXTEND", 3}};
    CLIDbc* pXA = NewDbc();
    ASSERT_EQ(Connect(pXA, xa), SQL_SUCCESS) << Show(pXA);
    EXPECT_NE(static_cast<DbcInfo*>(pXA->dbcinfo)->fOpt & ORA_OPT_XA, 0u);
    EXPECT_EQ(pXA->state, 1);
}

TEST_F(EngineUnit, DescriptorThatCannotBeMadeFailsTheConnect)
{
    conn::Entry e{{"username", "scott", 1}, {"password", kPassword, 2}};
    for (int iFail : {1, 2}) {
        g_failAlloc = iFail;
        CLIDbc* p = NewDbc();
        const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
        EXPECT_EQ(Connect(p, e), SQL_ERROR) << iFail;
        EXPECT_EQ(RowOf(p).state, "HY001") << iFail;
        EXPECT_EQ(p->dbcinfo, nullptr);
        EXPECT_EQ(p->state, 2);
        const std::vector<std::string> lines = TraceFrom(iTrace);
        EXPECT_TRUE(Has(lines, "*** EXEC SQL ROLLBACK WORK RELEASE; ***")) << iFail;
        EXPECT_EQ(Has(lines, "*** EXEC SQL CONTEXT FREE :pCtx; ***"), MultiThread()) << iFail;
    }
    // The id was given back and the session ended: the next connect is the default again.
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, e), SQL_SUCCESS) << Show(p);
    EXPECT_EQ(ORAGetDbcId(p), 0);
}

TEST_F(EngineUnit, UndecodablePasswordFailsWithoutRunningAnything)
{
    conn::Entry e{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
    EXPECT_EQ(Connect(p, e, NoText), SQL_ERROR);
    EXPECT_EQ(RowOf(p).state, "08001");
    EXPECT_EQ(RowOf(p).message, "password:The content of the entry is invalid.");
    EXPECT_EQ(p->dbcinfo, nullptr);
    EXPECT_TRUE(g_connects.empty());
    for (const std::string& l : TraceFrom(iTrace)) EXPECT_EQ(l.find("EXEC SQL"), std::string::npos) << l;
}

// The row count is the EXECUTE's, and a COMMIT that fails is the statement's error.
TEST_F(EngineUnit, FailedAutoCommitIsReported)
{
    conn::Entry e{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, e), SQL_SUCCESS) << Show(p);
    CLIStmtRec* pDdl = Prepared(p, "create table ac (n number)");
    ASSERT_EQ(ORAExecute(pDdl), SQL_SUCCESS) << Show(pDdl);
    static_cast<DbcInfo*>(p->dbcinfo)->fOpt |= ORA_OPT_AUTOCOMMIT;
    CLIStmtRec* pIns = Prepared(p, "insert into ac select 1 from dual union all select 2 from dual");
    SQLUINTEGER processed = 0;
    ORAStmtOf(pIns)->pParamsProcessed = &processed;
    g_failCommit = 1;
    EXPECT_EQ(ORAExecute(pIns), SQL_ERROR);
    EXPECT_EQ(RowOf(pIns).native, -54);
    EXPECT_EQ(RowOf(pIns).message.rfind("ORA-00054", 0), 0u);
    EXPECT_EQ(pIns->sqlca.count, 2);
    EXPECT_EQ(processed, 2u);
    EXPECT_EQ(pIns->state, 3);
    // The next COMMIT works and carries the rows.
    ASSERT_EQ(ORAExecute(pIns), SQL_SUCCESS) << Show(pIns);
    EXPECT_EQ(Peek().One("select count(*) from ac"), "4");
}

// A COMMIT WORK that fails is the connection's error and resets no statement; a
// completion type past 3 runs nothing.
TEST_F(EngineUnit, TransactFailureAndUnknownTypes)
{
    conn::Entry e{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, e), SQL_SUCCESS) << Show(p);
    CLIStmtRec* pQuery = Prepared(p, "select 1 from dual");
    ASSERT_EQ(ORAExecute(pQuery), SQL_SUCCESS) << Show(pQuery);
    g_failCommit = 1;
    EXPECT_EQ(ORATransact(p, 0), SQL_ERROR);
    EXPECT_EQ(RowOf(p).native, -54);
    EXPECT_EQ(RowOf(p).message.rfind("ORA-00054", 0), 0u) << Show(p);
    EXPECT_EQ(pQuery->state, 3);
    EXPECT_EQ(pQuery->curstate, 0);
    EXPECT_STREQ(pQuery->vcCurName, "SQLCUR0");
    for (SQLSMALLINT fType : {4, -1, 100}) {
        const size_t iTrace = TraceFrom(0).size();
        EXPECT_EQ(ORATransact(p, fType), SQL_SUCCESS);
        for (const std::string& l : TraceFrom(iTrace)) EXPECT_EQ(l.find("EXEC SQL"), std::string::npos) << l;
    }
    EXPECT_EQ(pQuery->curstate, 0);
}

TEST_F(EngineUnit, ReleaseErrorAtDisconnectIsResultOne)
{
    conn::Entry e{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, e), SQL_SUCCESS) << Show(p);
    Prepared(p, "select 1 from dual");
    g_failCommit = 2;
    EXPECT_EQ(ORADisconnect(p), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(RowOf(p).native, -3113);
    EXPECT_EQ(RowOf(p).message, "ORA-03113: end-of-file on communication channel");
    EXPECT_EQ(p->state, 2);
    EXPECT_EQ(p->dbcinfo, nullptr);
    EXPECT_EQ(p->pStmtLst, nullptr);
    EXPECT_EQ(p->cStmt, 0);
}

// A session whose work cannot be ended is not pooled: it is released, and the next
// connection of the key logs on anew.
TEST_F(EngineUnit, SessionWithUnendedWorkStaysOutOfThePool)
{
    const std::string alias = scene.PoolAlias() + "U";
    std::ofstream(scene.Cfg("orart.conf"), std::ios::app) << alias << " = " << scene.dir() << "/sales.db\n";
    conn::Entry e{{"username", "scott", 1}, {"password", kPassword, 2}, {"connectstring", alias.c_str(), 3},
                  {"pooling", "1", 4}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, e), SQL_SUCCESS) << Show(p);
    g_failCommit = 1;
    EXPECT_EQ(ORADisconnect(p), SQL_SUCCESS) << Show(p);
    g_connects.clear();
    ASSERT_EQ(Connect(p, e), SQL_SUCCESS) << Show(p);
    EXPECT_EQ(g_connects.size(), 1u) << "a new logon";
    // This one ends its work and is pooled; the next takes it without a logon.
    EXPECT_EQ(ORADisconnect(p), SQL_SUCCESS) << Show(p);
    ASSERT_EQ(Connect(p, e), SQL_SUCCESS) << Show(p);
    EXPECT_EQ(g_connects.size(), 1u) << "the pooled session";
}

// A pooled session whose new holder is refused before anything runs is ended with
// it: its id, and in the single-thread build its connection name, are free again.
TEST_F(EngineUnit, RefusedConnectOfAPooledRecordEndsItsSession)
{
    conn::Entry pooled{{"username", "scott", 1}, {"password", kPassword, 2},
                       {"connectstring", scene.PoolAlias().c_str(), 3}, {"pooling", "1", 4}};
    conn::Entry plain{{"username", "scott", 1}, {"password", kPassword, 2}, {"connectstring", "SALES", 3}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, pooled), SQL_SUCCESS) << Show(p);
    const int iId = ORAGetDbcId(p);
    ASSERT_EQ(ORADisconnect(p), SQL_SUCCESS) << Show(p);
    const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
    EXPECT_EQ(Connect(p, pooled, NoText), SQL_ERROR);
    EXPECT_EQ(RowOf(p).state, "08001");
    EXPECT_EQ(p->dbcinfo, nullptr);
    const std::vector<std::string> lines = TraceFrom(iTrace);
    EXPECT_TRUE(Has(lines, "*** EXEC SQL AT :a_sb1PDbName ROLLBACK WORK RELEASE; ***") ||
                Has(lines, "*** EXEC SQL CONTEXT FREE :pCtx; ***"));
    // The id comes back to the next connection, which logs on under it.
    CLIDbc* q = NewDbc();
    ASSERT_EQ(Connect(q, plain), SQL_SUCCESS) << Show(q);
    EXPECT_EQ(ORAGetDbcId(q), iId);
}

// ---- the single-thread build alone ------------------------------------------------------

class SingleThreadUnit : public EngineUnit {
protected:
    void SetUp() override
    {
        if (MultiThread()) GTEST_SKIP() << "single-thread build only";
        EngineUnit::SetUp();
    }
    // The connections 0 to 3 of the build, the last one returned: 3 is "TMB00003".
    CLIDbc* ConnectionThree()
    {
        conn::Entry local{{"username", "scott", 1}, {"password", kPassword, 2}};
        conn::Entry named{{"username", "scott", 1}, {"connectstring", "SALES", 2}};
        EXPECT_EQ(Connect(NewDbc(), local), SQL_SUCCESS);
        CLIDbc* p = nullptr;
        for (int i = 1; i <= 3; ++i) {
            p = NewDbc();
            EXPECT_EQ(Connect(p, named, GivePassword), SQL_SUCCESS) << Show(p);
        }
        EXPECT_EQ(ORAGetDbcId(p), 3);
        return p;
    }
};

TEST_F(SingleThreadUnit, LoadLineGoesToTraceAndSqlLog)
{
    EXPECT_TRUE(Has(TraceFrom(0), "load... Single Thread Dll."));
    EXPECT_TRUE(Has(tsup::Lines(tsup::Log::kSqlLog), "| load... Single Thread Dll."));
}

// Keywords of the XA builds are unknown here; pools hold at most 17.
TEST_F(SingleThreadUnit, EntryKeywordsAndPoolingCap)
{
    for (const char* vcKey : {"oltpname", "connection"}) {
        conn::Entry e{{"username", "scott", 1}, {"pooling", "99", 2}, {vcKey, "EXTEND", 3}};
        CLIDbc* p = NewDbc();
        ASSERT_EQ(ORASetConnInfo(p, nullptr, e.Head(), nullptr, 0, nullptr, 0, 1, 9), SQL_SUCCESS) << Show(p);
        EXPECT_EQ(RowOf(p).message, "3:The content of the entry is invalid.") << vcKey;
        EXPECT_EQ(conn::Rec(p)->fOpt & ORA_OPT_XA, 0u) << vcKey;
        EXPECT_EQ(conn::Rec(p)->poolingMax, 17);
        ORAResetDbcId(p);
    }
}

// Connection id 3 announces itself, its logon and its slot names as patterns; the
// auto-commit after an UPDATE is traced, the count is the UPDATE's, and a failing
// COMMIT is the statement's error. No line shows the password.
TEST_F(SingleThreadUnit, NamedConnectionTraceAndAutoCommit)
{
    conn::Entry local{{"username", "scott", 1}, {"password", kPassword, 2}};
    conn::Entry named{{"username", "scott", 1}, {"connectstring", "SALES", 2}};
    ASSERT_EQ(Connect(NewDbc(), local), SQL_SUCCESS);
    ASSERT_EQ(Connect(NewDbc(), named, GivePassword), SQL_SUCCESS);
    ASSERT_EQ(Connect(NewDbc(), named, GivePassword), SQL_SUCCESS);
    CLIDbc* p = NewDbc();
    const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
    char vcAuth[32];
    std::snprintf(vcAuth, sizeof vcAuth, "%s", kPassword);
    char vcUser[] = "scott";
    ASSERT_EQ(ORASetConnInfo(p, nullptr, named.Head(), vcUser, SQL_NTS, vcAuth, SQL_NTS, 1, 9), SQL_SUCCESS);
    ASSERT_EQ(ORAConnect(p, SameText), SQL_SUCCESS) << Show(p);
    ASSERT_EQ(ORAGetDbcId(p), 3);
    std::vector<std::string> lines = TraceFrom(iTrace);
    EXPECT_TRUE(Has(lines, "vcAuth=********"));
    EXPECT_TRUE(Has(lines, "passwd.arr=********"));
    EXPECT_TRUE(Has(lines, "usr_pass.arr=SCOTT/********"));
    EXPECT_TRUE(InOrder(lines, {"sccsid=@(#) cliora 03/07/02", "a_sbiDbId=3L", "a_sb1PDbName=TMB00003",
                                "*** EXEC SQL CONNECT :usr_pass AT :a_sb1PDbName USING :dbstring; ***",
                                "*** EXEC SQL DECLARE stXXYY STATEMENT; ***",
                                "*** EXEC SQL DECLARE curYYYY CURSOR FOR stXXYY; ***"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*** EXEC SQL DECLARE stXXYY STATEMENT; ***"), 1);

    ASSERT_EQ(ORAExecute(Prepared(p, "create table ac3 (n number)")), SQL_SUCCESS);
    ASSERT_EQ(ORAExecute(Prepared(p, "insert into ac3 select 1 from dual union all select 2 from dual "
                                     "union all select 3 from dual")),
              SQL_SUCCESS);
    conn::Rec(p)->fOpt |= ORA_OPT_AUTOCOMMIT;
    const size_t iUpdate = tsup::LineCount(tsup::Log::kTrace);
    CLIStmtRec* pUpd = Prepared(p, "update ac3 set n = n + 10");
    ASSERT_EQ(ORAExecute(pUpd), SQL_SUCCESS) << Show(pUpd);
    EXPECT_EQ(pUpd->sqlca.count, 3);
    lines = TraceFrom(iUpdate);
    EXPECT_TRUE(InOrder(lines, {"sccsid=@(#) incl_pre 02/12/12", "*** EXEC SQL PREPARE stXXYY FROM :sqlstr; ***",
                                "sccsid=@(#) incl_exe 02/12/12", "*** EXEC SQL FOR :cExeSiz EXECUTE stXXYY; ***",
                                "sccsid=@(#) incl_com 01/09/24", "a_sbiDbId=3L",
                                "*** EXEC SQL AT :a_sb1PDbName COMMIT; ***"}));
    EXPECT_EQ(Peek("SALES").One("select sum(n) from ac3"), "36");
    g_failCommit = 1;
    EXPECT_EQ(ORAExecute(pUpd), SQL_ERROR);
    EXPECT_EQ(RowOf(pUpd).native, -54);
    EXPECT_EQ(pUpd->sqlca.count, 3);

    for (const std::string& l : TraceFrom(0)) {
        EXPECT_EQ(l.find("TIGER7WREN"), std::string::npos) << l;
        EXPECT_EQ(l.find(kPassword), std::string::npos) << l;
    }
}

// Idle pooled sessions holding all 16 ids: the next connection ends one of them and
// takes its id instead of failing with row 84.
TEST_F(SingleThreadUnit, IdlePooledSessionsGiveTheirIdsUp)
{
    conn::Entry pooled{{"username", "scott", 1}, {"password", kPassword, 2},
                       {"connectstring", scene.PoolAlias().c_str(), 3}, {"pooling", "17", 4}};
    conn::Entry plain{{"username", "scott", 1}, {"password", kPassword, 2}, {"connectstring", "SALES", 3}};
    std::vector<CLIDbc*> held;
    for (int i = 0; i < 16; ++i) {
        held.push_back(NewDbc());
        ASSERT_EQ(Connect(held.back(), pooled), SQL_SUCCESS) << i << ": " << Show(held.back());
    }
    for (CLIDbc* p : held) ASSERT_EQ(ORADisconnect(p), SQL_SUCCESS) << Show(p);
    CLIDbc* p = held[0];
    ASSERT_EQ(Connect(p, plain), SQL_SUCCESS) << Show(p);
    EXPECT_GE(ORAGetDbcId(p), 1);
    EXPECT_LE(ORAGetDbcId(p), 16);
    SQLHSTMT h = nullptr;
    ASSERT_EQ(ORAAllocStmt(p, &h), SQL_SUCCESS);
    ASSERT_EQ(ORAExecDirect(static_cast<CLIStmt*>(h), Sql("select 1 from dual"), SQL_NTS), SQL_SUCCESS) << Show(h);
}

// ---- statement slots of the single-thread build ---------------------------------------

// "insert into <table>" of the numbers 1 to n, one row each.
std::string InsertNumbers(const char* table, int n)
{
    std::string sql = std::string("insert into ") + table + " ";
    for (int i = 1; i <= n; ++i) sql += (i > 1 ? " union all " : "") + ("select " + std::to_string(i) + " from dual");
    return sql;
}

// Calls served from the row buffer or by a FETCH, their values collected until the end.
std::vector<int32_t> FetchAll(CLIStmtRec* q, int32_t* pValue, int cMax)
{
    std::vector<int32_t> got;
    for (int i = 0; i < cMax && ORAFetch(q) == SQL_SUCCESS; ++i) got.push_back(*pValue);
    return got;
}

std::vector<int32_t> Range(int from, int to)
{
    std::vector<int32_t> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

size_t Calls(const char* what)
{
    return static_cast<size_t>(std::count_if(g_slotCalls.begin(), g_slotCalls.end(),
                                             [&](const SlotCall& c) { return c.what == what; }));
}

// With two bound parameters on connection id 3 the open traces its head, its count and
// the descriptor form in the connection's pattern, one after the other, then opens the
// cursor of slot (3, c) at the connection's name with the bind descriptor.
TEST_F(SingleThreadUnit, OpenWithParametersOnConnectionThree)
{
    CLIDbc* p = ConnectionThree();
    ASSERT_EQ(ORAExecute(Prepared(p, "create table op3 (n number)")), SQL_SUCCESS);
    ASSERT_EQ(ORAExecute(Prepared(p, InsertNumbers("op3", 4).c_str())), SQL_SUCCESS);
    ORAExecute(Prepared(p, "select n from op3"));  // another slot, opened before
    CLIStmtRec* q = Prepared(p, "select n from op3 where n > ? and n < ? order by n");
    int32_t lo = 1, hi = 4, n = 0;
    SQLINTEGER cbLo = 0, cbHi = 0, cbN = 0;
    ASSERT_EQ(ORABindParam(q, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, &lo, &cbLo), SQL_SUCCESS);
    ASSERT_EQ(ORABindParam(q, 2, SQL_C_LONG, SQL_INTEGER, 5, 0, &hi, &cbHi), SQL_SUCCESS);
    g_slotCalls.clear();
    const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
    ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);
    const std::vector<std::string> lines = TraceFrom(iTrace);
    const auto at = std::find(lines.begin(), lines.end(), "sccsid=@(#) incl_ope 02/12/12");
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, 5);
    EXPECT_EQ(std::vector<std::string>(at, at + 5),
              (std::vector<std::string>{"sccsid=@(#) incl_ope 02/12/12", "a_sbiDbId=3L", "a_sb1PDbName=TMB00003",
                                        "pStmt->appParam.cDesc=2L",
                                        "*** EXEC SQL OPEN curYYYY USING DESCRIPTOR bdp; ***"}));
    EXPECT_TRUE(InOrder(lines, {"sccsid=@(#) incl_des 02/12/12", "a_sbiDbId=3L",
                                "*** EXEC SQL DESCRIBE SELECT LIST FOR stXXYY INTO sdp; ***"}));
    ASSERT_EQ(g_slotCalls.size(), 2u);
    EXPECT_EQ(g_slotCalls[0].what, "open");
    EXPECT_EQ(g_slotCalls[0].at, "TMB00003");
    EXPECT_EQ(g_slotCalls[0].slot, ORAStmtOf(q)->iCurId);
    EXPECT_TRUE(g_slotCalls[0].fDesc);
    EXPECT_EQ(g_slotCalls[1].what, "describe");
    EXPECT_EQ(ORAStmtOf(q)->iCurId, 3);
    ASSERT_EQ(ORABindCol(q, 1, SQL_C_LONG, &n, 4, &cbN), SQL_SUCCESS);
    EXPECT_EQ(FetchAll(q, &n, 10), Range(2, 3));
}

// A statement that never took a slot, closed by a commit: the close announces itself
// up to its statement line and ends there, with no run-time call and no diagnostic.
TEST_F(SingleThreadUnit, StatementWithoutSlotClosedByACommit)
{
    conn::Entry local{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, local), SQL_SUCCESS) << Show(p);
    SQLHSTMT h = nullptr;
    ASSERT_EQ(ORAAllocStmt(p, &h), SQL_SUCCESS);
    const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
    ASSERT_EQ(ORATransact(p, SQL_COMMIT), SQL_SUCCESS) << Show(p);
    const std::vector<std::string> lines = TraceFrom(iTrace);
    const auto at = std::find(lines.begin(), lines.end(), "Called. ORACloseCur");
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, 6);
    EXPECT_EQ(std::vector<std::string>(at + 2, at + 6),
              (std::vector<std::string>{"sccsid=@(#) incl_clo 02/12/12", "a_sbiDbId=0L", "a_sb1PDbName=TMB00000",
                                        "*** EXEC SQL CLOSE cur0YY; ***"}));
    EXPECT_EQ(Calls("close"), 0u);
    EXPECT_EQ(ORACloseCur(Rec(h)), 0);
    EXPECT_EQ(Calls("close"), 0u);
    EXPECT_EQ(RowOf(h).state, "");
    EXPECT_EQ(Rec(h)->curstate, 2);
}

// Ids without a slot take the default arm in every slot function: the statement line
// in the form of the connection id, no run-time call, no diagnostic; execute, open,
// describe and close answer 0, fetch answers 100 and serves nothing.
TEST_F(SingleThreadUnit, IdsWithoutSlotRunNothing)
{
    conn::Entry local{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, local), SQL_SUCCESS) << Show(p);
    ASSERT_EQ(ORAExecute(Prepared(p, "create table da (n number)")), SQL_SUCCESS);
    ASSERT_EQ(ORAExecute(Prepared(p, InsertNumbers("da", 3).c_str())), SQL_SUCCESS);
    conn::Rec(p)->cDimMax = 10;  // rows come through the row buffer, never straight into n
    CLIStmtRec* q = Prepared(p, "select n from da order by n");
    ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);
    int32_t n = -7;
    SQLINTEGER cbN = 0;
    ASSERT_EQ(ORABindCol(q, 1, SQL_C_LONG, &n, 4, &cbN), SQL_SUCCESS);
    DbcInfo* pInfo = conn::Rec(p);
    const int16_t iCurId = ORAStmtOf(q)->iCurId;

    struct Call {
        const char* name;
        std::function<int()> fn;
        int rc;
        const char* line0;  // connection id 0
        const char* lineN;  // any other id
    };
    struct sqlca ca = {};
    const Call calls[] = {
        {"execute", [&] { return ORAExecuteCur(q, pInfo->bdp, &ca); }, 0, "*** EXEC SQL FOR :cExeSiz EXECUTE st0YY; ***",
         "*** EXEC SQL FOR :cExeSiz EXECUTE stXXYY; ***"},
        {"open", [&] { return ORAOpenCur(q, pInfo->bdp, &ca); }, 0, "*** EXEC SQL OPEN cur0YY; ***",
         "*** EXEC SQL OPEN curXXYY; ***"},
        {"describe", [&] { return ORADescribeCur(q, pInfo->sdp, &ca); }, 0,
         "*** EXEC SQL DESCRIBE SELECT LIST FOR st0YY INTO sdp; ***",
         "*** EXEC SQL DESCRIBE SELECT LIST FOR stXXYY INTO sdp; ***"},
        {"close", [&] { return ORACloseCur(q); }, 0, "*** EXEC SQL CLOSE cur0YY; ***", "*** EXEC SQL CLOSE curXXYY; ***"},
        {"fetch",
         [&] {
             ORAStmtOf(q)->vRow.fNoData = 0;
             return static_cast<int>(ORAFetch(q));
         },
         SQL_NO_DATA_FOUND, "*** EXEC SQL FOR :cSelSiz FETCH cur0YY USING DESCRIPTOR sdp; ***",
         "*** EXEC SQL FOR :cSelSiz FETCH curXXYY USING DESCRIPTOR sdp; ***"},
    };
    struct Ids {
        const char* name;
        int16_t iConId, iCurId;
        bool fNoRecord;
    } ids[] = {{"cursor id -1", 0, -1, false},
               {"cursor id 16", 0, 16, false},
               {"connection id 17", 17, iCurId, false},
               {"connection id -1", 0, iCurId, true}};
    const int32_t F = pInfo->sdp->F;
    for (const Ids& id : ids) {
        for (const Call& c : calls) {
            if (id.fNoRecord && std::string(c.name) == "fetch") continue;  // refused before any slot
            SCOPED_TRACE(std::string(id.name) + ", " + c.name);
            std::memset(&q->sqlca, 0, sizeof q->sqlca);
            g_slotCalls.clear();
            ORAStmtOf(q)->iCurId = id.iCurId;
            pInfo->iConId = id.iConId;
            if (id.fNoRecord) p->dbcinfo = nullptr;
            const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
            n = -7;
            EXPECT_EQ(c.fn(), c.rc);
            p->dbcinfo = pInfo;
            pInfo->iConId = 0;
            ORAStmtOf(q)->iCurId = iCurId;
            const std::vector<std::string> lines = TraceFrom(iTrace);
            EXPECT_TRUE(Has(lines, id.iConId == 0 && !id.fNoRecord ? c.line0 : c.lineN));
            if (id.fNoRecord) {
                EXPECT_TRUE(InOrder(lines, {"a_sbiDbId=-1L", "a_sb1PDbName=<NULL>"}));
            }
            if (id.iConId == 17) {
                EXPECT_TRUE(Has(lines, "a_sbiDbId=17L"));
            }
            EXPECT_TRUE(g_slotCalls.empty());
            EXPECT_EQ(RowOf(q).state, "");
            EXPECT_EQ(n, -7) << "no row served";
            EXPECT_EQ(pInfo->sdp->F, F);
        }
    }
    // The cursor itself was never touched: it still serves its rows.
    ORAStmtOf(q)->vRow.fNoData = 0;
    EXPECT_EQ(FetchAll(q, &n, 10), Range(1, 3));
}

// 23 rows in batches of 10: three FETCHes serve the rows in order; call 24 ends the
// held short batch without a FETCH, and so does call 25.
TEST_F(SingleThreadUnit, TwentyThreeRowsInBatchesOfTen)
{
    conn::Entry local{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, local), SQL_SUCCESS) << Show(p);
    conn::Rec(p)->cDimMax = 10;
    ASSERT_EQ(ORAExecute(Prepared(p, "create table t23 (n number)")), SQL_SUCCESS);
    ASSERT_EQ(ORAExecute(Prepared(p, InsertNumbers("t23", 23).c_str())), SQL_SUCCESS);
    CLIStmtRec* q = Prepared(p, "select n from t23 order by n");
    const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
    ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);
    ASSERT_EQ(ORAStmtOf(q)->vRow.cSelDim, 10);
    int32_t n = 0;
    SQLINTEGER cbN = 0;
    ASSERT_EQ(ORABindCol(q, 1, SQL_C_LONG, &n, 4, &cbN), SQL_SUCCESS);
    EXPECT_EQ(FetchAll(q, &n, 23), Range(1, 23));
    EXPECT_EQ(Calls("fetch"), 3u);
    const size_t iEnd = tsup::LineCount(tsup::Log::kTrace);
    EXPECT_EQ(ORAFetch(q), SQL_NO_DATA_FOUND);
    EXPECT_TRUE(InOrder(TraceFrom(iEnd), {"goto sqlnotfound;", "SQL_NO_DATA"}));
    EXPECT_EQ(ORAFetch(q), SQL_NO_DATA_FOUND);
    EXPECT_EQ(Calls("fetch"), 3u);
    const std::vector<std::string> lines = TraceFrom(iTrace);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*** EXEC SQL FOR :cSelSiz FETCH cur0YY USING DESCRIPTOR sdp; ***"),
              3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sccsid=@(#) incl_fet 02/12/12"), 3);
    // With the trace on every row is served the long way, which traces each one.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("ORASetSelectAppRow") != std::string::npos; }),
              23);
}

// A FETCH that fails in mid-result after its rows came: -1 with the Oracle error and
// the buffer's positions as they were; the next call fetches again and serves the
// rows of that FETCH only, never the ones the failed FETCH brought.
TEST_F(SingleThreadUnit, FetchErrorInMidResult)
{
    conn::Entry local{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, local), SQL_SUCCESS) << Show(p);
    conn::Rec(p)->cDimMax = 4;
    ASSERT_EQ(ORAExecute(Prepared(p, "create table fe (n number)")), SQL_SUCCESS);
    ASSERT_EQ(ORAExecute(Prepared(p, InsertNumbers("fe", 10).c_str())), SQL_SUCCESS);
    CLIStmtRec* q = Prepared(p, "select n from fe order by n");
    ASSERT_EQ(ORAExecute(q), SQL_SUCCESS) << Show(q);
    int32_t n = 0;
    SQLINTEGER cbN = 0;
    ASSERT_EQ(ORABindCol(q, 1, SQL_C_LONG, &n, 4, &cbN), SQL_SUCCESS);
    EXPECT_EQ(FetchAll(q, &n, 4), Range(1, 4));
    const ORowBuf before = ORAStmtOf(q)->vRow;
    g_failFetch = 1;
    n = -7;
    EXPECT_EQ(ORAFetch(q), SQL_ERROR);
    EXPECT_EQ(RowOf(q).native, -1476);
    EXPECT_EQ(RowOf(q).state, "22012");
    EXPECT_EQ(RowOf(q).message, "ORA-01476: divisor is equal to zero");
    EXPECT_EQ(n, -7);
    const ORowBuf& after = ORAStmtOf(q)->vRow;
    EXPECT_EQ(after.cSelData, before.cSelData);
    EXPECT_EQ(after.iSelPos, before.iSelPos);
    EXPECT_EQ(after.iFetPos, before.iFetPos);
    const size_t cFetches = Calls("fetch");
    EXPECT_EQ(FetchAll(q, &n, 10), Range(9, 10));
    EXPECT_EQ(Calls("fetch"), cFetches + 1);
    EXPECT_EQ(ORAFetch(q), SQL_NO_DATA_FOUND);
}

}  // namespace

namespace {

// What a cycle of the prepared-once loop leaves: answers, values, cursor name and the
// row buffer whole.
std::string CycleState(CLIStmtRec* q, SQLRETURN rc, const char* what)
{
    std::string t = std::string(what) + " " + std::to_string(rc) + " " + q->vcCurName;
    const ORowBuf& v = ORAStmtOf(q)->vRow;
    for (int16_t i = 0; v.pORowData != nullptr && i < v.cDa; ++i) {
        const ORowData& e = v.pORowData[i];
        if (e.pData == nullptr || e.fFree != 0) continue;
        const auto* b = static_cast<const unsigned char*>(e.pData);
        t += " [";
        for (int32_t j = 0; j < e.cbLen * v.cSelDim; ++j) t += std::to_string(b[j]) + ",";
        for (int16_t j = 0; j < v.cSelDim; ++j) t += std::to_string(e.pInd[j]) + ";";
        t += "]";
    }
    return t;
}

}  // namespace

// A query executed again, bound again and closed, with the trace on and off: the
// shortcuts of an execute again (ORAStmt::fExecLongWay off) leave the same answers, row
// buffer and trace lines as the long way (pointers left out: each way has its own
// statement record).
TEST_F(EngineUnit, QueryExecutedAgainTracesAsTheLongWay)
{
    conn::Entry local{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    ASSERT_EQ(Connect(p, local), SQL_SUCCESS) << Show(p);
    conn::Rec(p)->cDimMax = 4;  // batches of four rows through the row buffer
    ASSERT_EQ(ORAExecute(Prepared(p, "create table ea (n number(5), t varchar2(6))")), SQL_SUCCESS);
    ASSERT_EQ(ORAExecute(Prepared(p, "insert into ea select 1, 'one' from dual union all select 2, null from dual "
                                     "union all select 3, 'three' from dual union all select 4, 'four' from dual "
                                     "union all select 5, 'five' from dual")),
              SQL_SUCCESS);
    const bool fTraceWas = fTraceOn;
    auto run = [&](bool fLong, bool fTrace) {
        fTraceOn = fTrace;
        std::vector<std::string> out;
        CLIStmtRec* q = Prepared(p, "select n, t from ea where n >= ?");
        ORAStmtOf(q)->fExecLongWay = fLong ? 1 : 0;
        int32_t lo = 1, n = 0;
        char t[7];
        SQLINTEGER cbLo = 0, cbN = 0, cbT = 0;
        EXPECT_EQ(ORABindParam(q, 1, SQL_C_LONG, SQL_INTEGER, 5, 0, &lo, &cbLo), SQL_SUCCESS);
        const size_t iTrace = tsup::LineCount(tsup::Log::kTrace);
        CLIStmtRec* other = nullptr;
        for (int32_t from : {1, 5, 2, 9, 3}) {
            lo = from;
            if (from == 9) {
                // The statement moves to another slot (its old one taken by another
                // statement) and is prepared there again: its default name is the new slot's.
                ORAResetCurId(q);
                other = Prepared(p, "select n from ea");
                EXPECT_EQ(ORAPrepare(q, Sql("select n, t from ea where n >= ?"), SQL_NTS), SQL_SUCCESS) << Show(q);
            }
            out.push_back(CycleState(q, ORAExecute(q), "execute"));
            out.push_back(CycleState(q, ORABindCol(q, 1, SQL_C_LONG, &n, 4, &cbN), "bind"));
            // The third cycle binds the text shorter: its values are cut.
            out.push_back(
                CycleState(q, ORABindCol(q, 2, SQL_C_CHAR, t, from == 2 ? 3 : sizeof t, &cbT), "bind"));
            for (int r = 0; r < 6; ++r) {
                std::memset(t, 'Z', sizeof t);
                const SQLRETURN rc = ORAFetch(q);
                out.push_back(CycleState(q, rc, "fetch") + " " + std::to_string(n) + " " + std::to_string(cbN) + " " +
                              std::string(t, sizeof t) + " " + std::to_string(cbT));
                if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
            }
            out.push_back(CycleState(q, ORAFreeStmt(q, SQL_CLOSE), "close"));
            q->vcCurName[0] = '\0';  // as the library's SQLFreeStmt leaves it after a close
        }
        // A pointer is traced as a long number: left out.
        static const std::regex kPointer(".*=[0-9]{9,}L");
        for (const std::string& l : TraceFrom(iTrace))
            if (!std::regex_match(l, kPointer)) out.push_back(l);
        EXPECT_EQ(ORAFreeStmt(q, SQL_DROP), SQL_SUCCESS);
        EXPECT_EQ(ORAFreeStmt(other, SQL_DROP), SQL_SUCCESS);
        fTraceOn = fTraceWas;
        return out;
    };
    for (bool fTrace : {false, true}) {
        SCOPED_TRACE(fTrace ? "trace on" : "trace off");
        const std::vector<std::string> quick = run(false, fTrace);
        const std::vector<std::string> longWay = run(true, fTrace);
        ASSERT_EQ(quick.size(), longWay.size());
        for (size_t i = 0; i < quick.size(); ++i) EXPECT_EQ(quick[i], longWay[i]) << "line " << i;
        EXPECT_GT(quick.size(), 30u);
        if (getenv("SHOW_AGAIN_TRACE") != nullptr)
            for (const std::string& l : quick) std::printf("%s\n", l.c_str());
        const bool fOpenTraced = std::any_of(quick.begin(), quick.end(), [](const std::string& l) {
            return l.find("EXEC SQL OPEN cur") != std::string::npos && l.find("USING DESCRIPTOR bdp") != std::string::npos;
        });
        EXPECT_EQ(fOpenTraced, fTrace);
    }
}
