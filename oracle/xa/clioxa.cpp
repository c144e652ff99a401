// The XA engine: the fragments of the other engines, run in the run time's default
// context, with the transaction manager's service context taken before each group
// of statements of an XA connection and the cursor slots of its statements taken
// from their global transaction. Other connections connect, commit and take slots
// as in the single-thread engine.
#include <cstring>
#include <iterator>

#include "clidiag.h"
#include "oraerr.h"
#include "oraxa.h"
#include "pf.h"
#include "xatm.h"

namespace {

// A connection whose entry gave it the XA option ("oltpname", "connection EXTEND")
// belongs to the transaction manager: the driver never logs it on, commits, rolls it
// back or releases it.
bool XaOwned(const DbcInfo* pOraDbc)
{
    return pOraDbc != nullptr && (pOraDbc->fOpt & ORA_OPT_XA) != 0;
}

// The context step: an XA connection's service context is fetched anew and kept
// as the connection's context; others keep none. Statements run in the default
// context, at the connection's name.
sql_context XaContext(CLIDbc* pDbc)
{
    const auto* pOraDbc = pDbc != nullptr ? static_cast<const DbcInfo*>(pDbc->dbcinfo) : nullptr;
    if (XaOwned(pOraDbc)) {
        CLI_TRACE(ORAEngMod(), "Call. xaoSvcCtx(a_sb1PDbName);");
        ORASetContext(pDbc, static_cast<sql_context>(xaoSvcCtx(pOraDbc->dbname)));
    } else {
        ORASetContext(pDbc, nullptr);
    }
    return nullptr;
}

const DbcInfo* OraDbcOf(const CLIStmtRec* pStmt)
{
    return pStmt != nullptr && pStmt->parent != nullptr ? static_cast<const DbcInfo*>(pStmt->parent->dbcinfo)
                                                        : nullptr;
}

// A statement prepared again gives its slot back to its transaction, where another
// statement may take it: an open cursor is closed first, as a close of the statement
// would; a close that fails fails the prepare, the slot kept.
int16_t XaCurId(CLIStmtRec* pStmt)
{
    if (!XaOwned(OraDbcOf(pStmt))) return ORASetCurId(pStmt);
    if (pStmt->curstate == CLI_CUR_OPEN || pStmt->curstate == CLI_CUR_FETCHING) {
        if (g_oraEngineCalls.pfnCloseCur(pStmt) != 0) return ORA_SLOT_REFUSED;
        pStmt->curstate = CLI_CUR_CLOSED;
        if (pStmt->state == CLI_STMT_EXECUTED || pStmt->state == CLI_STMT_FETCHING) pStmt->state = CLI_STMT_PREPARED;
    }
    return ORASetCurByTrn(pStmt);
}

// A statement's slot names a statement of the transaction it was prepared in: in a
// later transaction the same slot holds whatever that transaction prepared there. The
// service context of the prepare is kept, and a statement whose connection's context
// has changed since runs nothing: prepare again. Its close answers success, so that
// it can always be freed.
bool XaStmtContext(CLIStmtRec* pStmt, OraTextId iLine)
{
    if (!XaOwned(OraDbcOf(pStmt)) || ORAStmtOf(pStmt) == nullptr) return true;
    const void* pCtx = ORAGetContext(pStmt->parent);
    if (iLine == ORA_TXT_PREPARE) {
        ORAStmtOf(pStmt)->pPrepCtx = pCtx;
        return true;
    }
    if (ORAStmtOf(pStmt)->pPrepCtx == pCtx) return true;
    if (iLine != ORA_TXT_CLOSE) CLISetErrorMsg(pStmt, cli::ERR_CALL_ORDER, nullptr);
    return false;
}

// A statement that holds a slot of the transaction table gives it back there.
void XaResetCur(CLIStmtRec* pStmt)
{
    if (pStmt != nullptr && ORAStmtOf(pStmt) != nullptr && ORAStmtOf(pStmt)->iTrnId != -1)
        ORAResetCurByTrn(pStmt);
    else
        ORAResetCurId(pStmt);
}

// A query that ran on a transaction manager's connection is closed when it is released
// or closed, open or not; what the close answers does not count.
void XaCloseIdle(CLIStmtRec* pStmt)
{
    if (pStmt->kind == CLI_KIND_SELECT && pStmt->state != CLI_STMT_ALLOCATED && XaOwned(OraDbcOf(pStmt)))
        g_oraEngineCalls.pfnCloseCur(pStmt);
}

// ---- the session steps of a transaction manager's connection -------------------------------

// The manager commits: the auto-commit's frame is traced, nothing runs.
int XaAutoCommit(CLIStmtRec* pStmt)
{
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_AUTOCOMMIT, false);
    return 0;
}

const OraSession kSessionXa = {
    .fLogonRoom = false,
    .fKeepsSession = true,
    .pfnName = ORANameByServer,
    .pfnAccount = ORACheckServerAccount,
    .pfnLogon = nullptr,
    .pfnRelease = nullptr,
    .pfnEndWork = nullptr,
    .pfnAutoCommit = XaAutoCommit,
};

const OraSession* XaSessionOf(const DbcInfo* pOraDbc)
{
    return XaOwned(pOraDbc) ? &kSessionXa : &kSessionOwn;
}

}  // namespace

extern "C" {

// Its name is the server text, whole: a cut name could reach another resource.
int32_t ORANameByServer(CLIDbc* pDbc, DbcInfo* pOraDbc)
{
    const char* vcServer = pDbc->vcServer != nullptr ? pDbc->vcServer : "";
    const size_t cbServer = std::strlen(vcServer);
    if (cbServer >= sizeof pOraDbc->dbname) {
        pf::SecureZero(pDbc->passwd, sizeof pDbc->passwd);
        return cli::ERR_BUFFER_LENGTH;
    }
    std::memcpy(pOraDbc->dbname, vcServer, cbServer + 1);
    return 0;
}

// The owner's account serves the connection: a caller naming an account must name
// that one and pass its login check; nothing is kept otherwise.
bool ORACheckServerAccount(OraFrame* f, const char* vcUser, const char* vcPass)
{
    CLI_TRACE_S(ORAEngMod(), "a_sb1PDbName", f->a_sb1PDbName);
    if (vcUser[0] == '\0' && vcPass[0] == '\0') return true;
    struct sqlca ca;
    ORAClearCa(&ca);
    g_oraRtCalls.check_login(ORAGetContext(f->pDbc), &ca, f->a_sb1PDbName, vcUser, vcPass);
    if (ca.sqlcode >= 0) return true;
    pf::SecureZero(f->pDbc->passwd, sizeof f->pDbc->passwd);
    ORASetErrorInfo(f->pDbc, f->pDbc, f->a_sbiDbId, &ca);
    ORASetContext(f->pDbc, nullptr);
    ORAResetDbcId(f->pDbc);
    return false;
}

}  // extern "C"

extern "C" const OraEngine kEngineXa = {
    .vcName = "clioxa",
    .fContexts = false,
    .fSlotNames = false,
    .fLoginLines = false,
    .fConnectionStmts = false,
    .pfnContext = XaContext,
    .pfnCurId = XaCurId,
    .pfnResetCur = XaResetCur,
    .pfnStmtContext = XaStmtContext,
    .pfnCloseIdle = XaCloseIdle,
    .pfnSessionOf = XaSessionOf,
    .pfnAttach = ORAInitCurByTrnHandle,
    .pfnDetach = ORATermCurByTrnHandle,
    .pfnErrorTexts = nullptr,
    .pCalls = &g_oraEngineCalls,
};

extern "C" const OraTextRow kTextXa[] = {
    /* ORA_TXT_SCC_CONNECT */ {"@(#) incl_con 02/03/19 [Xa]", nullptr},
    /* ORA_TXT_SCC_CONNECT_END */ {"@(#) incl_ce 01/09/24", nullptr},
    /* ORA_TXT_SCC_SESSION_END */ {"@(#) incl_re 01/09/24", nullptr},
    /* ORA_TXT_SCC_DISCONNECT */ {"@(#) incl_con 02/03/19 [Xa]", nullptr},
    /* ORA_TXT_SCC_RELEASE */ {"@(#) incl_ce 01/09/24", nullptr},
    /* ORA_TXT_SCC_PREPARE */ {"@(#) incl_pre 02/12/12", nullptr},
    /* ORA_TXT_SCC_EXECUTE */ {"@(#) incl_exe 02/12/12", nullptr},
    /* ORA_TXT_SCC_AUTOCOMMIT */ {"@(#) incl_com 01/09/24", nullptr},
    /* ORA_TXT_SCC_OPEN */ {"@(#) incl_ope 02/12/12", nullptr},
    /* ORA_TXT_SCC_DESCRIBE */ {"@(#) incl_des 02/12/12", nullptr},
    /* ORA_TXT_SCC_FETCH */ {"@(#) incl_fet 02/12/12", nullptr},
    /* ORA_TXT_SCC_CLOSE */ {"@(#) incl_clo 02/12/12", nullptr},
    /* ORA_TXT_SCC_COMMIT */ {"@(#) incl_cw 01/09/24", nullptr},
    /* ORA_TXT_SCC_ROLLBACK */ {"@(#) incl_rw 01/09/24", nullptr},
    /* ORA_TXT_SCC_POOL */ {nullptr, nullptr},
    ORA_XA_SLOT_TEXTS
};
static_assert(std::size(kTextXa) == ORA_TXT_COUNT, "one row per text id");
