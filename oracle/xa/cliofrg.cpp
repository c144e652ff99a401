// The automatic-connection engine: the fragments of the other engines, each run in the
// calling thread's run-time context, which the application server connected under the
// connection's server text. The driver never connects, allocates or frees a context,
// commits on its own behalf or releases: the session and its context are the server's.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "clidiag.h"
#include "oraerr.h"
#include "oraxa.h"
#include "pf.h"
#include "xatm.h"

namespace {

// The calling thread's context, asked of the server on every entry. A thread without a
// record has none: context 0 is the run time's default context, where sessions of other
// drivers and of global transactions live, so nothing of such a thread may run there.
sql_context ThreadContext()
{
    const FerriganAutoRecord* r = ferrigan_auto_thread_record();
    return r != nullptr ? static_cast<sql_context>(r->context) : nullptr;
}

// The answer of a thread without a context: "not logged on", in the area ca.
void NotLoggedOn(struct sqlca* ca)
{
    ORAClearCa(ca);
    ca->sqlcode = -1012;
    const int n = std::snprintf(ca->sqlerrm.sqlerrmc, sizeof ca->sqlerrm.sqlerrmc, "ORA-01012: not logged on");
    ca->sqlerrm.sqlerrml = static_cast<uint16_t>(n);
}

// Its row on a handle; the text is the area's own.
void RefuseOn(CLIDbc* pDbc, void* handle)
{
    struct sqlca ca;
    NotLoggedOn(&ca);
    ORASetErrorInfo(pDbc, handle, 0, &ca);
}

// The context step: the thread's context, kept as the connection's.
sql_context AutoContext(CLIDbc* pDbc)
{
    sql_context ctx = ThreadContext();
    ORASetContext(pDbc, ctx);
    return ctx;
}

// A statement takes a slot of its connection's own map; a thread without a context
// prepares nothing.
int16_t AutoCurId(CLIStmtRec* pStmt)
{
    if (ThreadContext() == nullptr) {
        RefuseOn(pStmt->parent, pStmt);
        return ORA_SLOT_REFUSED;
    }
    return ORASetCurId(pStmt);
}

// After the context step: nothing runs without a context (its close answers success, so
// that the statement can always be freed).
bool AutoStmtContext(CLIStmtRec* pStmt, OraTextId iLine)
{
    if (ORAGetContext(pStmt->parent) != nullptr) return true;
    if (iLine != ORA_TXT_CLOSE) RefuseOn(pStmt->parent, pStmt);
    return false;
}

// The error translation asks the server first, as every entry does. The stored context
// is the calling thread's (every step stores it): without one the run time's texts are
// the default context's, never this error's.
bool AutoErrorTexts(CLIDbc* pDbc)
{
    (void)ferrigan_auto_thread_record();
    return pDbc != nullptr && ORAGetContext(pDbc) != nullptr;
}

// ---- the session steps: the server's session, at the server text ---------------------------

// A thread without a context connects to nothing; else the account check of any
// connection whose session another owner opened.
bool AutoAccount(OraFrame* f, const char* vcUser, const char* vcPass)
{
    if (f->pCtx != nullptr) return ORACheckServerAccount(f, vcUser, vcPass);
    pf::SecureZero(f->pDbc->passwd, sizeof f->pDbc->passwd);
    RefuseOn(f->pDbc, f->pDbc);
    ORAResetDbcId(f->pDbc);
    return false;
}

// COMMIT or ROLLBACK WORK in the thread's context.
void AutoEndWork(OraFrame* f, bool fCommit, struct sqlca* pCa)
{
    if (f->pCtx == nullptr)
        NotLoggedOn(pCa);
    else
        ORAEndWork(f, fCommit, pCa);
}

// The COMMIT after an execute, in the thread's context (the execute ran there, so there
// is one).
int AutoAutoCommit(CLIStmtRec* pStmt)
{
    return ORAGetContext(pStmt->parent) != nullptr ? ORAAutoCommit(pStmt) : 0;
}

const OraSession kSessionAuto = {
    .fLogonRoom = false,
    .fKeepsSession = true,
    .pfnName = ORANameByServer,
    .pfnAccount = AutoAccount,
    .pfnLogon = nullptr,
    .pfnRelease = nullptr,
    .pfnEndWork = AutoEndWork,
    .pfnAutoCommit = AutoAutoCommit,
};

const OraSession* AutoSessionOf(const DbcInfo*)
{
    return &kSessionAuto;
}

}  // namespace

extern "C" const OraEngine kEngineAuto = {
    .vcName = "cliofrg",
    .fContexts = false,
    .fSlotNames = false,
    .fLoginLines = false,
    .fConnectionStmts = true,
    .pfnContext = AutoContext,
    .pfnCurId = AutoCurId,
    .pfnResetCur = ORAResetCurId,
    .pfnStmtContext = AutoStmtContext,
    .pfnCloseIdle = nullptr,
    .pfnSessionOf = AutoSessionOf,
    .pfnAttach = nullptr,
    .pfnDetach = nullptr,
    .pfnErrorTexts = AutoErrorTexts,
    .pCalls = &g_oraEngineCalls,
};

extern "C" const OraTextRow kTextAuto[] = {
    /* ORA_TXT_SCC_CONNECT */ {"@(#) incl_con 02/03/19 [Frg]", nullptr},
    /* ORA_TXT_SCC_CONNECT_END */ {nullptr, nullptr},
    /* ORA_TXT_SCC_SESSION_END */ {nullptr, nullptr},
    /* ORA_TXT_SCC_DISCONNECT */ {"@(#) incl_ce 01/09/24", nullptr},
    /* ORA_TXT_SCC_RELEASE */ {nullptr, nullptr},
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
static_assert(std::size(kTextAuto) == ORA_TXT_COUNT, "one row per text id");
