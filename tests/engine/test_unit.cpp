// The engine linked straight into the test, with the run time's calls seen and, where a
// case needs it, failed at link time (--wrap): the texts the CONNECT gets, the failure
// paths of connect and disconnect, and a failing auto-commit COMMIT. Built once with
// each engine's build (engine_unit_tests, engine_unit_s_tests); the cases of one
// engine only are skipped in the other.
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>

#include "cliom.h"
#include "engine_util.h"
#include "oracle/conn_fixture.h"

using namespace eng;

namespace {

// ---- what the wrapped calls do --------------------------------------------------------------
struct ConnectCall {
    std::string user, pass, at, usingText;
};

// The driver's objects trace from the library's load on, before main, and at its
// unload after the test's statics are gone: the trace store is never destroyed.
std::mutex& g_mx = *new std::mutex;
std::vector<std::string>& Trace()
{
    static auto* p = new std::vector<std::string>;
    return *p;
}
std::vector<std::string>& SqlLog()
{
    static auto* p = new std::vector<std::string>;
    return *p;
}
std::vector<ConnectCall> g_connects;
int g_enableThreads = 0;
int g_failCommit = 0;      // 1: the next COMMIT without RELEASE fails; 2: the next RELEASE reports an error
int g_failAlloc = 0;       // n: the n-th descriptor allocation from now fails
bool g_failSession = false;

std::string Text(const char* s) { return s != nullptr ? s : "<null>"; }

void SetError(sqlca* ca, int32_t code, const char* msg)
{
    ca->sqlcode = code;
    const size_t n = std::min(std::strlen(msg), sizeof ca->sqlerrm.sqlerrmc);
    std::memcpy(ca->sqlerrm.sqlerrmc, msg, n);
    ca->sqlerrm.sqlerrml = static_cast<uint16_t>(n);
}

}  // namespace

extern "C" {
void __real_orart_commit(sql_context ctx, sqlca* ca, const char* at, int release);
SQLDA* __real_orart_sqlaldt(sql_context ctx, int maxVars, size_t maxName, size_t maxIndName);
void __real_orart_execute_immediate(sql_context ctx, sqlca* ca, const char* at, const char* sql);
void __real_orart_connect(sql_context ctx, sqlca* ca, const char* user, const char* password, const char* at,
                          const char* usingText);
void __real_orart_enable_threads(sqlca* ca);

void __wrap_orart_commit(sql_context ctx, sqlca* ca, const char* at, int release)
{
    if (g_failCommit == 1 && release == 0) {
        g_failCommit = 0;
        std::memset(ca, 0, sizeof *ca);
        SetError(ca, -54, "ORA-00054: resource busy and acquire with NOWAIT specified");
        return;
    }
    __real_orart_commit(ctx, ca, at, release);
    if (g_failCommit == 2 && release != 0) {
        g_failCommit = 0;
        SetError(ca, -3113, "ORA-03113: end-of-file on communication channel");
    }
}

SQLDA* __wrap_orart_sqlaldt(sql_context ctx, int maxVars, size_t maxName, size_t maxIndName)
{
    if (g_failAlloc > 0 && --g_failAlloc == 0) return nullptr;
    return __real_orart_sqlaldt(ctx, maxVars, maxName, maxIndName);
}

void __wrap_orart_execute_immediate(sql_context ctx, sqlca* ca, const char* at, const char* sql)
{
    if (g_failSession && std::strncmp(sql, "alter session", 13) == 0) {
        std::memset(ca, 0, sizeof *ca);
        SetError(ca, -2248, "ORA-02248: invalid option for ALTER SESSION");
        return;
    }
    __real_orart_execute_immediate(ctx, ca, at, sql);
}

void __wrap_orart_connect(sql_context ctx, sqlca* ca, const char* user, const char* password, const char* at,
                          const char* usingText)
{
    {
        std::lock_guard<std::mutex> lk(g_mx);
        g_connects.push_back({Text(user), Text(password), Text(at), Text(usingText)});
    }
    __real_orart_connect(ctx, ca, user, password, at, usingText);
}

void __wrap_orart_enable_threads(sqlca* ca)
{
    ++g_enableThreads;
    __real_orart_enable_threads(ca);
}

// CLIWriteTrace has a C++ name.
void __wrap_CLIWriteTrace(const char* fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lk(g_mx);
    Trace().emplace_back(line);
}

void __wrap_CLIWriteSQLLog(const char* fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lk(g_mx);
    SqlLog().emplace_back(line);
}
}  // extern "C"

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
    std::lock_guard<std::mutex> lk(g_mx);
    std::vector<std::string> out;
    for (; i < Trace().size(); ++i) {
        const std::string& l = Trace()[i];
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
bool MultiThread() { return (ORAGetEngine()->fFlags & ORA_ENG_CONTEXTS) != 0; }

class EngineUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        g_failCommit = g_failAlloc = 0;
        g_failSession = false;
        g_connects.clear();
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
    const size_t iTrace = Trace().size();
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

TEST_F(EngineUnit, FailedSessionStatementRollsBackUnlessXA)
{
    if (!MultiThread()) GTEST_SKIP() << "no XA entries in this build";
    g_failSession = true;
    conn::Entry plain{{"username", "scott", 1}, {"password", kPassword, 2}};
    CLIDbc* p = NewDbc();
    const size_t iTrace = Trace().size();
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
        const size_t iTrace = Trace().size();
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
    const size_t iTrace = Trace().size();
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
    pIns->pORAStmt->pParamsProcessed = &processed;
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
    const size_t iTrace = Trace().size();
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
};

TEST_F(SingleThreadUnit, LoadLineGoesToTraceAndSqlLog)
{
    EXPECT_TRUE(Has(TraceFrom(0), "load... Single Thread Dll."));
    std::lock_guard<std::mutex> lk(g_mx);
    EXPECT_TRUE(Has(SqlLog(), "| load... Single Thread Dll."));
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
    const size_t iTrace = Trace().size();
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
    const size_t iUpdate = Trace().size();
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

}  // namespace
