// Connect and disconnect: the run-time context of a connection, its logon and session
// settings, its limits and descriptors, the hand-over to and from the pool, and the
// release of everything a connection owns.
#include <atomic>
#include <cstring>
#include <string>

#include "incl_frm.h"
#include "clilog.h"
#include "clidiag.h"
#include "oraerr.h"
#include "orasqlda.h"
#include "pf.h"

namespace {

// Room of the CONNECT texts: the user text with its password, and the connect text of
// a named connection. What does not fit is refused, never cut.
constexpr size_t kUsrPassMax = 62;
constexpr size_t kDbStringMax = 65;
constexpr char kAltSession[] = "alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'";

// Off until the first connect of the process switches the run time's thread support on.
// Connects run outside any lock: two first connects may both switch it on, which the
// run time takes as once.
std::atomic<bool> g_fThreadsOff{true};

// Password text of a connect, wiped when it goes.
struct Secret {
    char vcText[sizeof CLIDbc::passwd + 128];
    Secret() { vcText[0] = '\0'; }
    ~Secret() { pf::SecureZero(vcText, sizeof vcText); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

void TraceRelease(const OraFrame* f, bool fCommit)
{
    if (fCommit)
        CLI_TRACE(ORAEngMod(), f->a_sbiDbId == 0 ? "*** EXEC SQL COMMIT WORK RELEASE; ***"
                                          : "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK RELEASE; ***");
    else
        CLI_TRACE(ORAEngMod(), f->a_sbiDbId == 0 ? "*** EXEC SQL ROLLBACK WORK RELEASE; ***"
                                          : "*** EXEC SQL AT :a_sb1PDbName ROLLBACK WORK RELEASE; ***");
}

// Ends the session (the connection's steps: COMMIT or ROLLBACK WORK RELEASE, headed by
// the build's text iHead) and frees the context (CONTEXT FREE). The first negative
// result stays in *pCa. A connection whose context was never made has no session to
// end; releasing in its place would end the default context's session.
void EndSession(OraFrame* f, bool fCommit, struct sqlca* pCa, OraTextId iHead)
{
    const bool fContexts = ORAGetEngine()->fContexts;
    ORAClearCa(pCa);
    if (fContexts && f->pCtx == nullptr) return;
    if (const OraSession* pSes = ORASessionOf(f->pOraDbc); pSes->pfnRelease != nullptr)
        pSes->pfnRelease(f, fCommit, pCa, iHead);
    if (fContexts) {
        struct sqlca caFree;
        ORAClearCa(&caFree);
        CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONTEXT FREE :pCtx; ***");
        g_oraRtCalls.context_free(&caFree, &f->pCtx);
        if (pCa->sqlcode >= 0 && caFree.sqlcode < 0) *pCa = caFree;
        ORASetContext(f->pDbc, nullptr);
        f->pCtx = nullptr;
    }
}

// Failures A (logon, fCommit) and B (session statement, rollback), and a connect that
// cannot make its descriptors (pCa null: its row is set already).
SQLRETURN FailConnect(OraFrame* f, struct sqlca* pCa, bool fCommit)
{
    if (pCa != nullptr) ORASetErrorInfo(f->pDbc, f->pDbc, f->a_sbiDbId, pCa);
    struct sqlca caEnd;
    // Its result is not examined: the first error stays.
    EndSession(f, fCommit, &caEnd, fCommit ? ORA_TXT_SCC_CONNECT_END : ORA_TXT_SCC_SESSION_END);
    ORASetContext(f->pDbc, nullptr);
    ORAResetDbcId(f->pDbc);
    return SQL_ERROR;
}

// Refused before anything runs: the record the entry made gives its id back (a
// session it took from the pool is ended with it, also where sessions have no
// context of their own).
SQLRETURN RefuseConnect(CLIDbc* pDbc, int32_t row, const char* arg)
{
    CLISetErrorMsg(pDbc, row, arg);
    const auto* pOraDbc = static_cast<const DbcInfo*>(pDbc->dbcinfo);
    if (ORAGetContext(pDbc) != nullptr || (pOraDbc != nullptr && (pOraDbc->fOpt & ORA_OPT_POOLED) != 0)) {
        OraFrame f;
        ORAEnterFrame(&f, pDbc, ORA_TXT_SCC_CONNECT);
        return FailConnect(&f, nullptr, false);
    }
    ORAResetDbcId(pDbc);
    return SQL_ERROR;
}

// The connect text of a named connection.
std::string DbString(const DbcInfo* p)
{
    if (p->vcConStr != nullptr) return p->vcConStr;
    if (p->vcServer != nullptr && p->vcSID == nullptr) return std::string("t:") + p->vcServer;
    if (p->vcServer == nullptr && p->vcSID == nullptr) return std::string();
    return std::string("t:") + (p->vcServer != nullptr ? p->vcServer : "") + ":" + p->vcSID;
}

void FreeDescriptors(DbcInfo* pOraDbc, sql_context pCtx)
{
    if (pOraDbc->bdp != nullptr) g_oraRtCalls.sqlclut(pCtx, pOraDbc->bdp);
    if (pOraDbc->sdp != nullptr) g_oraRtCalls.sqlclut(pCtx, pOraDbc->sdp);
    pOraDbc->bdp = nullptr;
    pOraDbc->sdp = nullptr;
}

void FreeStmts(CLIDbc* pDbc)
{
    for (int16_t cCnt = 0; pDbc->pStmtLst != nullptr && cCnt < pDbc->cStmt; ++cCnt) {
        CLIStmt* p = pDbc->pStmtLst[cCnt];
        if (p == nullptr) continue;
        CLI_TRACE_L(ORAEngMod(), "cCnt", cCnt);
        ORAFreeStmtRec(StmtRec(p));
    }
    CLIFreeMemory(pDbc->pStmtLst);
    pDbc->pStmtLst = nullptr;
    pDbc->cStmt = 0;
}

// The pool keeps only sessions without open work: the cursors the statements left
// open are closed and the transaction is committed, as a disconnect would.
int EndTranForPool(CLIDbc* pDbc, DbcInfo* pOraDbc)
{
    CLI_CALLED(ORAEngMod(), "ORAEndTranForPool");
    if (pDbc == nullptr || pDbc->dbcinfo != pOraDbc) return -1;
    for (int16_t cCnt = 0; pDbc->pStmtLst != nullptr && cCnt < pDbc->cStmt; ++cCnt) {
        CLIStmt* p = pDbc->pStmtLst[cCnt];
        if (p == nullptr || (p->curstate != CLI_CUR_OPEN && p->curstate != CLI_CUR_FETCHING)) continue;
        if (g_oraEngineCalls.pfnCloseCur(StmtRec(p)) != 0) return -1;
        p->curstate = CLI_CUR_CLOSED;
    }
    OraFrame f;
    ORAEnterFrame(&f, pDbc, ORA_TXT_SCC_POOL);
    CLI_TRACE(ORAEngMod(), f.a_sbiDbId == 0 ? "*** EXEC SQL COMMIT WORK; ***"
                                     : "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK; ***");
    struct sqlca ca;
    ORAClearCa(&ca);
    g_oraRtCalls.commit(f.pCtx, &ca, ORAAtName(&f), 0);
    if (ca.sqlcode < 0) return -1;
    // Once pooled the record may pass to another connection at once: nothing of this
    // one may touch it afterwards, so its statements go first (they give their slots
    // back in it) and its limits are cleared.
    FreeStmts(pDbc);
    pf::Lock lock(ORATablesLock());
    pOraDbc->cDimMax = 0;
    pOraDbc->cPrmMax = 0;
    return 0;
}

// The texts of a connect: the user and the password stay two texts (the run time
// never splits them), the password wiped when they go.
struct ConnectTexts {
    const char* vcUser = "";
    Secret vPass;
    std::string dbstring;
    std::string shown;   // the login as a trace shows it: the password never
    size_t cbUser = 0;
    size_t cbPass = 0;
    OraLogon Logon() const
    {
        return OraLogon{cbUser == 0 && cbPass == 0 ? "/" : vcUser, vPass.vcText, dbstring.c_str(), shown.c_str()};
    }
};

// The password through the decode function into t; 0, or the row that refuses the connect.
int32_t TakePassword(CLIDbc* pDbc, CLIPasswdDecode pDecode, ConnectTexts* t)
{
    char* p = pDecode != nullptr ? pDecode(pDbc->passwd) : pDbc->passwd;
    if (p == nullptr) return cli::ERR_ENTRY_INVALID;
    const size_t cb = strnlen(p, sizeof t->vPass.vcText);
    const bool fFits = cb < sizeof t->vPass.vcText;
    if (fFits) std::memcpy(t->vPass.vcText, p, cb + 1);
    // The decoder's area is the library's; what it held is no longer needed.
    if (p != pDbc->passwd) pf::SecureZero(p, cb);
    return fFits ? 0 : cli::ERR_BUFFER_LENGTH;
}

// The texts of the connect; 0, or the row that refuses it (nothing traced yet).
int32_t MakeTexts(CLIDbc* pDbc, const DbcInfo* pOraDbc, CLIPasswdDecode pDecode, const OraSession* pSes,
                  ConnectTexts* t)
{
    if (int32_t row = TakePassword(pDbc, pDecode, t); row != 0) return row;
    t->vcUser = pDbc->usrname;
    t->cbUser = std::strlen(t->vcUser);
    t->cbPass = std::strlen(t->vPass.vcText);
    const size_t cbUsrPass = t->cbPass != 0 ? t->cbUser + 1 + t->cbPass : t->cbUser != 0 ? t->cbUser : 1;
    t->dbstring = DbString(pOraDbc);
    if (pSes->fLogonRoom && (cbUsrPass > kUsrPassMax || t->dbstring.size() > kDbStringMax))
        return cli::ERR_BUFFER_LENGTH;
    t->shown = t->cbPass != 0 ? std::string(t->vcUser) + "/" + cli::kPasswordMask : std::string(t->Logon().vcLogin);
    return 0;
}

void TraceTexts(const ConnectTexts& t, bool fLoginLines)
{
    CLI_TRACE_S(ORAEngMod(), "alt_session.arr", kAltSession);
    CLI_TRACE_S(ORAEngMod(), "usrname.arr", t.vcUser);
    if (fLoginLines) {
        CLI_TRACE_S(ORAEngMod(), "passwd.arr", cli::kPasswordMask);
        CLI_TRACE_S(ORAEngMod(), "usr_pass.arr", t.shown.c_str());
    }
    CLI_TRACE_S(ORAEngMod(), "dbstring.arr", t.dbstring.c_str());
}

// The connection's own run-time context, the run time's thread support switched on
// first; false when the connect failed (its row set, everything given back).
bool MakeContext(OraFrame* f, struct sqlca* pCa, SQLRETURN* pRc)
{
    if (g_fThreadsOff) {
        CLI_TRACE(ORAEngMod(), "*** EXEC SQL ENABLE THREADS; ***");
        g_oraRtCalls.enable_threads(pCa);
        if (pCa->sqlcode < 0) {
            *pRc = FailConnect(f, pCa, true);
            return false;
        }
        g_fThreadsOff = false;
    }
    CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONTEXT ALLOCATE :pCtx; ***");
    sql_context pCtx = nullptr;
    g_oraRtCalls.context_allocate(pCa, &pCtx);
    if (pCa->sqlcode < 0) {
        *pRc = FailConnect(f, pCa, true);
        return false;
    }
    ORASetContext(f->pDbc, pCtx);
    f->pCtx = pCtx;
    return true;
}

// The session statement: dates as the driver reads and writes them. A connection the
// entry gave the XA option, or whose session is its owner's (the application server's),
// keeps its session when the statement fails.
bool SetSessionDates(OraFrame* f, struct sqlca* pCa, bool fLoginLines, SQLRETURN* pRc)
{
    if (fLoginLines) {
        if (f->a_sbiDbId != 0) CLI_TRACE_S(ORAEngMod(), "a_sb1PDbName", f->a_sb1PDbName);
        CLI_TRACE_S(ORAEngMod(), "alt_session.arr", kAltSession);
    }
    CLI_TRACE(ORAEngMod(), f->a_sbiDbId == 0 ? "*** EXEC SQL EXECUTE IMMEDIATE :alt_session; ***"
                                      : "*** EXEC SQL AT :a_sb1PDbName EXECUTE IMMEDIATE :alt_session; ***");
    g_oraRtCalls.execute_immediate(f->pCtx, pCa, ORAAtName(f), kAltSession);
    if (pCa->sqlcode < 0 && (f->pOraDbc->fOpt & ORA_OPT_XA) == 0 && !ORASessionOf(f->pOraDbc)->fKeepsSession) {
        *pRc = FailConnect(f, pCa, false);
        return false;
    }
    return true;
}

// The names of the connection's slots: one by one, or once as patterns.
void TraceSlotNames(const OraFrame* f)
{
    if (!fTraceOn) return;
    const int cDeclared = ORAGetEngine()->fSlotNames ? ORAGetProfile()->cCurSlots : 1;
    for (int iCur = 0; iCur < cDeclared; ++iCur) {
        ORATraceSlotSql(f, ORA_TXT_DECLARE_ST, iCur);
        ORATraceSlotSql(f, ORA_TXT_DECLARE_CUR, iCur);
    }
}

// A session of the connection's own (not one taken from the pool): its context, its
// logon and its session statement. SQL_SUCCESS, or the failed connect's answer.
SQLRETURN StartSession(OraFrame* f, const OraSession* pSes, const ConnectTexts& t)
{
    const OraEngine* pEng = ORAGetEngine();
    struct sqlca ca;
    ORAClearCa(&ca);
    SQLRETURN rc = SQL_SUCCESS;
    if (pEng->fContexts && !MakeContext(f, &ca, &rc)) return rc;
    if (pSes->pfnLogon != nullptr) {
        const OraLogon logon = t.Logon();
        pSes->pfnLogon(f, &logon, &ca);
        if (ca.sqlcode < 0) return FailConnect(f, &ca, true);
    }
    if (!SetSessionDates(f, &ca, pEng->fLoginLines, &rc)) return rc;
    TraceSlotNames(f);
    return SQL_SUCCESS;
}

// The connection's limits and descriptors once its session stands.
SQLRETURN FinishConnect(OraFrame* f)
{
    CLIDbc* pDbc = f->pDbc;
    DbcInfo* pOraDbc = f->pOraDbc;
    // The limits were set with the entry (ORASetLimits).
    CLI_TRACE(ORAEngMod(), "Call. SQLSQLDAAlloc()");
    pOraDbc->bdp = g_oraRtCalls.sqlaldt(f->pCtx, pOraDbc->cPrmMax, 128, 8);
    pOraDbc->sdp = g_oraRtCalls.sqlaldt(f->pCtx, pOraDbc->cPrmMax, 128, 0);
    pOraDbc->uSdpNames = 0;  // new descriptors hold no statement's fill
    pOraDbc->uBdpParams = 0;
    if (pOraDbc->bdp == nullptr || pOraDbc->sdp == nullptr) {
        // Without its descriptors the connection could run nothing.
        FreeDescriptors(pOraDbc, f->pCtx);
        CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
        return FailConnect(f, nullptr, false);
    }
    // Atomic: another connect may read this flag word (ORASetLimits).
    std::atomic_ref<uint32_t> opt(pOraDbc->fOpt);
    if (CLIGetEnv("CLI_VARCHAR") != nullptr)
        opt.fetch_or(ORA_OPT_VARCHAR, std::memory_order_relaxed);
    else
        opt.fetch_and(~ORA_OPT_VARCHAR, std::memory_order_relaxed);
    std::memset(pOraDbc->fCurMap, ORA_CUR_FREE, sizeof pOraDbc->fCurMap);
    pDbc->state = CLI_DBC_CONNECTED;
    return SQL_SUCCESS;
}

}  // namespace

extern "C" {

SQLRETURN ORAConnect(CLIDbc* pDbc, CLIPasswdDecode pDecode)
{
    CLI_ENTRY(ORAEngMod(), "ORAConnect");
    CLI_TRACE_P(ORAEngMod(), "pDbc", pDbc);
    if (pDbc == nullptr) return SQL_ERROR;
    auto* pOraDbc = static_cast<DbcInfo*>(pDbc->dbcinfo);
    if (pOraDbc == nullptr) {
        // No entry was taken for this connection (SetConnInfo comes first).
        return cli::Fail(pDbc, cli::ERR_CALL_ORDER);
    }
    const OraSession* pSes = ORASessionOf(pOraDbc);
    ConnectTexts t;
    if (int32_t row = MakeTexts(pDbc, pOraDbc, pDecode, pSes, &t); row != 0)
        return RefuseConnect(pDbc, row, row == cli::ERR_ENTRY_INVALID ? "password" : nullptr);
    TraceTexts(t, ORAGetEngine()->fLoginLines);
    if (pSes->pfnName != nullptr) {
        if (int32_t row = pSes->pfnName(pDbc, pOraDbc); row != 0) return RefuseConnect(pDbc, row, nullptr);
    }

    const bool fPooled = pOraDbc->poolingMax >= 1 && (pOraDbc->fOpt & ORA_OPT_POOLED) != 0;
    OraFrame f;
    // A record taken from the pool runs no statement here: no identification lines.
    ORAEnterFrame(&f, pDbc, ORA_TXT_SCC_CONNECT, true, !fPooled);
    if (pSes->pfnAccount != nullptr && !pSes->pfnAccount(&f, t.vcUser, t.vPass.vcText)) return SQL_ERROR;
    if (!fPooled) {
        if (const SQLRETURN rc = StartSession(&f, pSes, t); rc != SQL_SUCCESS) return rc;
    }
    return FinishConnect(&f);
}

void ORALogon(OraFrame* f, const OraLogon* l, struct sqlca* pCa)
{
    const bool fLoginLines = ORAGetEngine()->fLoginLines;
    if (fLoginLines) CLI_TRACE_S(ORAEngMod(), "usr_pass.arr", l->vcShown);
    if (f->a_sbiDbId == 0 && l->vcDbString[0] == '\0') {
        CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONNECT :usr_pass; ***");
        g_oraRtCalls.connect(f->pCtx, pCa, l->vcLogin, l->vcPass, nullptr, nullptr);
    } else if (f->a_sbiDbId == 0) {
        // The default connection of an entry with only a system id: without its text it
        // would reach whatever database the default one is.
        if (fLoginLines) CLI_TRACE_S(ORAEngMod(), "dbstring.arr", l->vcDbString);
        CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONNECT :usr_pass USING :dbstring; ***");
        g_oraRtCalls.connect(f->pCtx, pCa, l->vcLogin, l->vcPass, nullptr, l->vcDbString);
    } else {
        if (fLoginLines) {
            CLI_TRACE_S(ORAEngMod(), "a_sb1PDbName", f->a_sb1PDbName);
            CLI_TRACE_S(ORAEngMod(), "dbstring.arr", l->vcDbString);
        }
        CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONNECT :usr_pass AT :a_sb1PDbName USING :dbstring; ***");
        g_oraRtCalls.connect(f->pCtx, pCa, l->vcLogin, l->vcPass, ORAAtName(f), l->vcDbString);
    }
}

void ORAReleaseSession(OraFrame* f, bool fCommit, struct sqlca* pCa, OraTextId iHead)
{
    ORATraceHead(f, iHead);
    TraceRelease(f, fCommit);
    if (fCommit)
        g_oraRtCalls.commit(f->pCtx, pCa, ORAAtName(f), 1);
    else
        g_oraRtCalls.rollback(f->pCtx, pCa, ORAAtName(f), 1);
}

const OraSession kSessionOwn = {
    .fLogonRoom = true,
    .fKeepsSession = false,
    .pfnName = nullptr,
    .pfnAccount = nullptr,
    .pfnLogon = ORALogon,
    .pfnRelease = ORAReleaseSession,
    .pfnEndWork = ORAEndWork,
    .pfnAutoCommit = ORAAutoCommit,
};

const OraSession* ORAOwnSession(const DbcInfo*)
{
    return &kSessionOwn;
}

SQLRETURN ORADisconnect(CLIDbc* pDbc)
{
    CLI_ENTRY(ORAEngMod(), "ORADisconnect");
    CLI_TRACE_P(ORAEngMod(), "pDbc", pDbc);
    if (pDbc == nullptr) return SQL_ERROR;
    auto* pOraDbc = static_cast<DbcInfo*>(pDbc->dbcinfo);
    SQLRETURN rc = SQL_SUCCESS;
    bool fKept = false;
    if (pOraDbc != nullptr) {
        OraFrame f;
        ORAEnterFrame(&f, pDbc, ORA_TXT_SCC_DISCONNECT);
        CLI_TRACE(ORAEngMod(), "Call. SQLSQLDAFree()");
        FreeDescriptors(pOraDbc, f.pCtx);
        {
            pf::Lock lock(ORATablesLock());
            pOraDbc->fOpt &= ~ORA_OPT_POOLED;
        }

        // A record the pool took is no longer this connection's (dbcinfo cleared).
        if (pOraDbc->poolingMax >= 1) setConnectionPooling(pDbc, pOraDbc, EndTranForPool);
        fKept = pDbc->dbcinfo == nullptr;
        if (fKept) ORAWatchProcessExit();
        if (!fKept) {
            struct sqlca ca;
            EndSession(&f, true, &ca, ORA_TXT_SCC_RELEASE);
            ORASetContext(pDbc, nullptr);
            // The release's own error, not only the context's, is reported.
            if (ca.sqlcode < 0) {
                ORASetErrorInfo(pDbc, pDbc, -1, &ca);
                rc = SQL_SUCCESS_WITH_INFO;
            }
        }
    }

    FreeStmts(pDbc);
    if (pOraDbc != nullptr && !fKept) {
        {
            pf::Lock lock(ORATablesLock());
            pOraDbc->cDimMax = 0;
            pOraDbc->cPrmMax = 0;
        }
        ORAResetDbcId(pDbc);
    }
    pDbc->state = CLI_DBC_UNCONNECTED;
    return rc;
}

void ORAFreeContext(DbcInfo* pOraDbc)
{
    CLI_CALLED(ORAEngMod(), "ORAFreeContext");
    if (pOraDbc == nullptr || pOraDbc->context == nullptr) return;
    if (ORAProcessExiting()) {
        // Past the exit handler the run time's objects may be gone; the end of the
        // process ends the session, without a commit, as the pool's detach asks.
        pOraDbc->context = nullptr;
        return;
    }
    struct sqlca ca;
    ORAClearCa(&ca);
    CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONTEXT FREE :pCtx; ***");
    sql_context pCtx = pOraDbc->context;
    g_oraRtCalls.context_free(&ca, &pCtx);
    pOraDbc->context = nullptr;
}

void ORAEndPooledSession(DbcInfo* pOraDbc)
{
    CLI_CALLED(ORAEngMod(), "ORAEndPooledSession");
    if (pOraDbc == nullptr) return;
    if (ORAGetEngine()->fContexts) {
        g_oraEngineCalls.pfnFreeContext(pOraDbc);
        return;
    }
    if (ORAProcessExiting()) return;
    // Sessions share one context here: the session goes by its name, and its id is
    // free for the next connection only once the name is.
    struct sqlca ca;
    ORAClearCa(&ca);
    CLI_TRACE_L(ORAEngMod(), "a_sbiDbId", pOraDbc->iConId);
    CLI_TRACE(ORAEngMod(), pOraDbc->iConId == 0 ? "*** EXEC SQL ROLLBACK WORK RELEASE; ***"
                                              : "*** EXEC SQL AT :a_sb1PDbName ROLLBACK WORK RELEASE; ***");
    g_oraRtCalls.rollback(pOraDbc->context, &ca, pOraDbc->iConId > 0 ? pOraDbc->dbname : nullptr, 1);
}

void ORAFreeStmtRec(CLIStmtRec* pStmt)
{
    CLI_TRACE_P(ORAEngMod(), "pStmt", pStmt);
    if (pStmt == nullptr) return;
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    CLI_TRACE_P(ORAEngMod(), "pORAStmt", pOStmt);
    if (pOStmt != nullptr) {
        ORowBuf& v = pOStmt->vRow;
        for (int16_t cRow = 0; v.pORowData != nullptr && cRow < v.cDaMax; ++cRow) {
            if (v.pORowData[cRow].fFree == ORA_ROW_FREE) continue;
            CLI_TRACE(ORAEngMod(), "Call. CLIFreeMemory");
            CLI_TRACE_L(ORAEngMod(), "cRow", cRow);
            ORAFreeRowData(&v.pORowData[cRow]);
        }
        CLIFreeMemory(v.pORowData);
        v.pORowData = nullptr;
        ORAFreeEndKeep(pOStmt);
        g_oraEngineCalls.pfnGiveSlotBack(pStmt);
        CLIFreeMemory(pOStmt);
        pStmt->pDrvStmt = nullptr;
    }
    CLIFreeMemory(pStmt->appParam.pDescItem);
    CLIFreeMemory(pStmt->appRow.pDescItem);
    if (pStmt->impParam.pDescItem != nullptr) {
        for (int16_t i = 0; i < pStmt->impParam.cDescMax; ++i) CLIFreeMemory(pStmt->impParam.pDescItem[i].pIndicator);
    }
    CLIFreeMemory(pStmt->impParam.pDescItem);
    if (pStmt->impRow.pDescItem != nullptr) {
        for (int16_t i = 0; i < pStmt->impRow.cDescMax; ++i) CLIFreeMemory(pStmt->impRow.pDescItem[i].vcColName);
    }
    CLIFreeMemory(pStmt->impRow.pDescItem);
    if (fTraceOn) CLI_TRACE_S(ORAEngMod(), "pStmt->vcSqlStmt", cli::SqlTraceText(pStmt->vcSqlStmt).c_str());
    CLIFreeMemory(pStmt->vcSqlStmt);

    CLIDbc* pDbc = pStmt->parent;
    if (pDbc != nullptr && pDbc->pStmtLst != nullptr && pStmt->iStmt >= 0 && pStmt->iStmt < pDbc->cStmt &&
        pDbc->pStmtLst[pStmt->iStmt] == pStmt)
        pDbc->pStmtLst[pStmt->iStmt] = nullptr;
    std::memset(pStmt, 0, sizeof *pStmt);
    CLIFreeMemory(pStmt);
}

}  // extern "C"
