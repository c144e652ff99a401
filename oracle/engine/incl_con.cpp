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
#include "pf.h"

namespace {

// Room of the CONNECT texts: the user text with its password, and the connect text of
// a named connection. What does not fit is refused, never cut.
constexpr size_t kUsrPassMax = 62;
constexpr size_t kDbStringMax = 65;
constexpr char kAltSession[] = "alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'";

// Off until the first connect of the process switches the run time's thread support on.
// Connects run under the library's global lock; atomic all the same, so that no
// caller outside that lock can tear it.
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

// Ends the session and frees the context: COMMIT or ROLLBACK WORK RELEASE (headed by
// the build's text iHead), then CONTEXT FREE. The first negative result stays in
// *pCa. A connection whose context was never made has no session to end; releasing
// in its place would end the default context's session.
void EndSession(OraFrame* f, bool fCommit, struct sqlca* pCa, OraTextId iHead)
{
    const uint32_t fFlags = ORAGetEngine()->fFlags;
    ORAClearCa(pCa);
    if ((fFlags & ORA_ENG_CONTEXTS) != 0 && f->pCtx == nullptr) return;
    if ((fFlags & ORA_ENG_CONNECT) != 0 && !ORAIsXaConn(f->pOraDbc)) {
        ORATraceHead(f, iHead);
        TraceRelease(f, fCommit);
        if (fCommit)
            orart_commit(f->pCtx, pCa, ORAAtName(f), 1);
        else
            orart_rollback(f->pCtx, pCa, ORAAtName(f), 1);
    }
    if ((fFlags & ORA_ENG_CONTEXTS) != 0) {
        struct sqlca caFree;
        ORAClearCa(&caFree);
        CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONTEXT FREE :pCtx; ***");
        orart_context_free(&caFree, &f->pCtx);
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

// Limits of the connection: those of another connection of the same DBMS slot, else
// the configuration of the slot's DBMS kind.
void SetLimits(CLIDbc* pDbc, DbcInfo* pOraDbc)
{
    SQLPENV pWrkEnv = pDbc->parent;
    DbcInfo* pFound = nullptr;
    int16_t cCnt = 0;
    if (pWrkEnv != nullptr && pWrkEnv->pChldLst != nullptr) {
        for (; cCnt < pWrkEnv->cChld; ++cCnt) {
            CLIDbc* p = pWrkEnv->pChldLst[cCnt];
            if (cCnt == pDbc->id || p == nullptr || p == pDbc || p->dbcinfo == nullptr || p->dbmsid != pDbc->dbmsid)
                continue;
            pFound = static_cast<DbcInfo*>(p->dbcinfo);
            break;
        }
        CLI_TRACE_L(ORAEngMod(), "pWrkEnv->cChld", pWrkEnv->cChld);
    }
    CLI_TRACE_L(ORAEngMod(), "cCnt", cCnt);
    if (pFound != nullptr) {
        pOraDbc->cDimMax = pFound->cDimMax;
        pOraDbc->cPrmMax = pFound->cPrmMax;
        // Its thread may be setting an option of its own meanwhile (SetFlag).
        pOraDbc->fOpt |= std::atomic_ref<uint32_t>(pFound->fOpt).load(std::memory_order_relaxed) & ORA_OPT_NUMBER_DOUBLE;
    } else {
        const char* vcDbType = "";
        if (pWrkEnv != nullptr && pDbc->dbmsid >= 0 && pDbc->dbmsid < CLI_MAX_DBMS)
            vcDbType = pWrkEnv->pDbInfo[pDbc->dbmsid].vcDbName;
        CLI_TRACE_S(ORAEngMod(), "vcDbType", vcDbType);
        // Three settings from the same registry and INI files: each file is read once.
        pf::FileSnapshot files;
        pOraDbc->cDimMax = GetSelectSiz(vcDbType, &files);
        pOraDbc->cPrmMax = GetParamSiz(vcDbType, &files);
        ORASetDbcOpt(pOraDbc, vcDbType, &files);
        if (pOraDbc->cDimMax < 0) pOraDbc->cDimMax = 1;
    }
    CLI_TRACE_L(ORAEngMod(), "pOraDbc->cDimMax", pOraDbc->cDimMax);
    CLI_TRACE_L(ORAEngMod(), "pOraDbc->cPrmMax", pOraDbc->cPrmMax);
}

void FreeDescriptors(DbcInfo* pOraDbc, sql_context pCtx)
{
    if (pOraDbc->bdp != nullptr) orart_sqlclut(pCtx, pOraDbc->bdp);
    if (pOraDbc->sdp != nullptr) orart_sqlclut(pCtx, pOraDbc->sdp);
    pOraDbc->bdp = nullptr;
    pOraDbc->sdp = nullptr;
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
        if (ORACloseCur(StmtRec(p)) != 0) return -1;
        p->curstate = CLI_CUR_CLOSED;
    }
    OraFrame f;
    ORAEnterFrame(&f, pDbc, ORA_TXT_SCC_POOL);
    CLI_TRACE(ORAEngMod(), f.a_sbiDbId == 0 ? "*** EXEC SQL COMMIT WORK; ***"
                                     : "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK; ***");
    struct sqlca ca;
    ORAClearCa(&ca);
    orart_commit(f.pCtx, &ca, ORAAtName(&f), 0);
    return ca.sqlcode < 0 ? -1 : 0;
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
    const OraEngine* pEng = ORAGetEngine();

    // The user and the password stay two texts: the run time never splits them.
    const char* vcUser = pDbc->usrname;
    Secret vPass;
    {
        char* p = pDecode != nullptr ? pDecode(pDbc->passwd) : pDbc->passwd;
        if (p == nullptr) return RefuseConnect(pDbc, cli::ERR_ENTRY_INVALID, "password");
        const size_t cb = strnlen(p, sizeof vPass.vcText);
        const bool fFits = cb < sizeof vPass.vcText;
        if (fFits) std::memcpy(vPass.vcText, p, cb + 1);
        // The decoder's area is the library's; what it held is no longer needed.
        if (p != pDbc->passwd) pf::SecureZero(p, cb);
        if (!fFits) return RefuseConnect(pDbc, cli::ERR_BUFFER_LENGTH, nullptr);
    }
    const size_t cbUser = std::strlen(vcUser);
    const size_t cbPass = std::strlen(vPass.vcText);
    const size_t cbUsrPass = cbPass != 0 ? cbUser + 1 + cbPass : cbUser != 0 ? cbUser : 1;
    // An XA connection runs no CONNECT: its texts have no room to fit.
    const bool fXa = ORAIsXaConn(pOraDbc);
    if (cbUsrPass > kUsrPassMax && !fXa) return RefuseConnect(pDbc, cli::ERR_BUFFER_LENGTH, nullptr);
    const std::string dbstring = DbString(pOraDbc);
    if (dbstring.size() > kDbStringMax && !fXa) return RefuseConnect(pDbc, cli::ERR_BUFFER_LENGTH, nullptr);
    // An empty user with an empty password is the operating-system login "/".
    const char* vcLogin = cbUser == 0 && cbPass == 0 ? "/" : vcUser;
    // The login text as a trace shows it: the password never.
    const std::string shownLogin =
        cbPass != 0 ? std::string(vcUser) + "/" + cli::kPasswordMask : std::string(vcLogin);
    const bool fLoginLines = (pEng->fFlags & ORA_ENG_LOGIN_LINES) != 0;

    CLI_TRACE_S(ORAEngMod(), "alt_session.arr", kAltSession);
    CLI_TRACE_S(ORAEngMod(), "usrname.arr", vcUser);
    if (fLoginLines) {
        CLI_TRACE_S(ORAEngMod(), "passwd.arr", cli::kPasswordMask);
        CLI_TRACE_S(ORAEngMod(), "usr_pass.arr", shownLogin.c_str());
    }
    CLI_TRACE_S(ORAEngMod(), "dbstring.arr", dbstring.c_str());

    // An XA connection is the transaction manager's connection of the server text:
    // the text names it, whole (a cut name could reach another resource).
    if (fXa) {
        const char* vcServer = pDbc->vcServer != nullptr ? pDbc->vcServer : "";
        const size_t cbServer = std::strlen(vcServer);
        if (cbServer >= sizeof pOraDbc->dbname) {
            pf::SecureZero(pDbc->passwd, sizeof pDbc->passwd);
            return RefuseConnect(pDbc, cli::ERR_BUFFER_LENGTH, nullptr);
        }
        std::memcpy(pOraDbc->dbname, vcServer, cbServer + 1);
    }

    OraFrame f;
    ORAEnterFrame(&f, pDbc, ORA_TXT_SCC_CONNECT);
    struct sqlca ca;
    ORAClearCa(&ca);
    if (fXa) {
        CLI_TRACE_S(ORAEngMod(), "a_sb1PDbName", f.a_sb1PDbName);
        // The manager's account serves the connection: a caller naming an account
        // must name that one and pass its login check; nothing is kept otherwise.
        if (cbUser != 0 || cbPass != 0) {
            orart_check_login(ORAGetContext(pDbc), &ca, f.a_sb1PDbName, vcUser, vPass.vcText);
            if (ca.sqlcode < 0) {
                pf::SecureZero(pDbc->passwd, sizeof pDbc->passwd);
                ORASetErrorInfo(pDbc, pDbc, f.a_sbiDbId, &ca);
                ORASetContext(pDbc, nullptr);
                ORAResetDbcId(pDbc);
                return SQL_ERROR;
            }
        }
    }
    const bool fPooled = pOraDbc->poolingMax >= 1 && (pOraDbc->fOpt & ORA_OPT_POOLED) != 0;
    if (!fPooled) {
        if ((pEng->fFlags & ORA_ENG_CONTEXTS) != 0) {
            if (g_fThreadsOff) {
                CLI_TRACE(ORAEngMod(), "*** EXEC SQL ENABLE THREADS; ***");
                orart_enable_threads(&ca);
                if (ca.sqlcode < 0) return FailConnect(&f, &ca, true);
                g_fThreadsOff = false;
            }
            CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONTEXT ALLOCATE :pCtx; ***");
            sql_context pCtx = nullptr;
            orart_context_allocate(&ca, &pCtx);
            if (ca.sqlcode < 0) return FailConnect(&f, &ca, true);
            ORASetContext(pDbc, pCtx);
            f.pCtx = pCtx;
        }
        if ((pEng->fFlags & ORA_ENG_CONNECT) != 0 && !fXa) {
            if (fLoginLines) CLI_TRACE_S(ORAEngMod(), "usr_pass.arr", shownLogin.c_str());
            if (f.a_sbiDbId == 0 && dbstring.empty()) {
                CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONNECT :usr_pass; ***");
                orart_connect(f.pCtx, &ca, vcLogin, vPass.vcText, nullptr, nullptr);
            } else if (f.a_sbiDbId == 0) {
                // The default connection of an entry with only a system id: without its
                // text it would reach whatever database the default one is.
                if (fLoginLines) CLI_TRACE_S(ORAEngMod(), "dbstring.arr", dbstring.c_str());
                CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONNECT :usr_pass USING :dbstring; ***");
                orart_connect(f.pCtx, &ca, vcLogin, vPass.vcText, nullptr, dbstring.c_str());
            } else {
                if (fLoginLines) {
                    CLI_TRACE_S(ORAEngMod(), "a_sb1PDbName", f.a_sb1PDbName);
                    CLI_TRACE_S(ORAEngMod(), "dbstring.arr", dbstring.c_str());
                }
                CLI_TRACE(ORAEngMod(), "*** EXEC SQL CONNECT :usr_pass AT :a_sb1PDbName USING :dbstring; ***");
                orart_connect(f.pCtx, &ca, vcLogin, vPass.vcText, ORAAtName(&f), dbstring.c_str());
            }
            if (ca.sqlcode < 0) return FailConnect(&f, &ca, true);
        }
        if ((pEng->fFlags & ORA_ENG_CONNECT) != 0) {
            if (fLoginLines) {
                if (f.a_sbiDbId != 0) CLI_TRACE_S(ORAEngMod(), "a_sb1PDbName", f.a_sb1PDbName);
                CLI_TRACE_S(ORAEngMod(), "alt_session.arr", kAltSession);
            }
            CLI_TRACE(ORAEngMod(), f.a_sbiDbId == 0 ? "*** EXEC SQL EXECUTE IMMEDIATE :alt_session; ***"
                                             : "*** EXEC SQL AT :a_sb1PDbName EXECUTE IMMEDIATE :alt_session; ***");
            orart_execute_immediate(f.pCtx, &ca, ORAAtName(&f), kAltSession);
            if (ca.sqlcode < 0 && (pOraDbc->fOpt & ORA_OPT_XA) == 0) return FailConnect(&f, &ca, false);
        }
        if (fTraceOn) {
            // The names of the connection's slots: one by one, or once as patterns.
            const int cDeclared = (pEng->fFlags & ORA_ENG_SLOT_NAMES) != 0 ? ORAGetProfile()->cCurSlots : 1;
            for (int iCur = 0; iCur < cDeclared; ++iCur) {
                ORATraceSlotSql(&f, ORA_TXT_DECLARE_ST, iCur);
                ORATraceSlotSql(&f, ORA_TXT_DECLARE_CUR, iCur);
            }
        }
    }

    SetLimits(pDbc, pOraDbc);
    CLI_TRACE(ORAEngMod(), "Call. SQLSQLDAAlloc()");
    pOraDbc->bdp = orart_sqlaldt(f.pCtx, pOraDbc->cPrmMax, 128, 8);
    pOraDbc->sdp = orart_sqlaldt(f.pCtx, pOraDbc->cPrmMax, 128, 0);
    pOraDbc->uSdpNames = 0;  // new descriptors hold no statement's fill
    pOraDbc->uBdpParams = 0;
    if (pOraDbc->bdp == nullptr || pOraDbc->sdp == nullptr) {
        // Without its descriptors the connection could run nothing.
        FreeDescriptors(pOraDbc, f.pCtx);
        CLISetErrorMsg(pDbc, cli::ERR_NO_MEMORY, nullptr);
        return FailConnect(&f, nullptr, false);
    }
    if (CLIGetEnv("CLI_VARCHAR") != nullptr)
        pOraDbc->fOpt |= ORA_OPT_VARCHAR;
    else
        pOraDbc->fOpt &= ~ORA_OPT_VARCHAR;
    std::memset(pOraDbc->fCurMap, ORA_CUR_FREE, sizeof pOraDbc->fCurMap);
    pDbc->state = CLI_DBC_CONNECTED;
    return SQL_SUCCESS;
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
        const uint32_t fFlags = ORAGetEngine()->fFlags;
        OraFrame f;
        ORAEnterFrame(&f, pDbc, ORA_TXT_SCC_DISCONNECT);
        CLI_TRACE(ORAEngMod(), "Call. SQLSQLDAFree()");
        FreeDescriptors(pOraDbc, f.pCtx);
        pOraDbc->fOpt &= ~ORA_OPT_POOLED;

        if (pOraDbc->poolingMax >= 1 && (fFlags & ORA_ENG_CONNECT) != 0)
            setConnectionPooling(pDbc, pOraDbc, EndTranForPool);
        fKept = pOraDbc->poolingMax >= 1 && (pOraDbc->fOpt & ORA_OPT_POOLED) != 0;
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

    for (int16_t cCnt = 0; pDbc->pStmtLst != nullptr && cCnt < pDbc->cStmt; ++cCnt) {
        CLIStmt* p = pDbc->pStmtLst[cCnt];
        if (p == nullptr) continue;
        CLI_TRACE_L(ORAEngMod(), "cCnt", cCnt);
        ORAFreeStmtRec(StmtRec(p));
    }
    CLIFreeMemory(pDbc->pStmtLst);
    pDbc->pStmtLst = nullptr;
    pDbc->cStmt = 0;

    if (pOraDbc != nullptr) {
        pOraDbc->cDimMax = 0;
        pOraDbc->cPrmMax = 0;
        if (fKept)
            pDbc->dbcinfo = nullptr;
        else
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
    orart_context_free(&ca, &pCtx);
    pOraDbc->context = nullptr;
}

void ORAEndPooledSession(DbcInfo* pOraDbc)
{
    CLI_CALLED(ORAEngMod(), "ORAEndPooledSession");
    if (pOraDbc == nullptr) return;
    const uint32_t fFlags = ORAGetEngine()->fFlags;
    if ((fFlags & ORA_ENG_CONTEXTS) != 0) {
        ORAFreeContext(pOraDbc);
        return;
    }
    if ((fFlags & ORA_ENG_CONNECT) == 0 || ORAProcessExiting()) return;
    // Sessions share one context here: the session goes by its name, and its id is
    // free for the next connection only once the name is.
    struct sqlca ca;
    ORAClearCa(&ca);
    CLI_TRACE_L(ORAEngMod(), "a_sbiDbId", pOraDbc->iConId);
    CLI_TRACE(ORAEngMod(), pOraDbc->iConId == 0 ? "*** EXEC SQL ROLLBACK WORK RELEASE; ***"
                                              : "*** EXEC SQL AT :a_sb1PDbName ROLLBACK WORK RELEASE; ***");
    orart_rollback(pOraDbc->context, &ca, pOraDbc->iConId > 0 ? pOraDbc->dbname : nullptr, 1);
}

void ORAFreeStmtRec(CLIStmtRec* pStmt)
{
    CLI_TRACE_P(ORAEngMod(), "pStmt", pStmt);
    if (pStmt == nullptr) return;
    ORAStmt* pOStmt = pStmt->pORAStmt;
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
        ORAGiveSlotBack(pStmt);
        CLIFreeMemory(pOStmt);
        pStmt->pORAStmt = nullptr;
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
