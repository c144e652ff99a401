// Commit and rollback of a connection's work; a plain commit or rollback also takes
// every statement of the connection back to its allocated state. Cancel is refused.
#include "incl_frm.h"
#include "clidiag.h"
#include "oraerr.h"

namespace {


// Types 0 and 1: cursors closed, row-set and parameter-set settings dropped; the
// statements keep their slots, texts and descriptors but must be prepared again.
void ResetStatements(CLIDbc* pDbc)
{
    for (int16_t cCnt = 0; pDbc->pStmtLst != nullptr && cCnt < pDbc->cStmt; ++cCnt) {
        CLIStmt* p = pDbc->pStmtLst[cCnt];
        if (p == nullptr) continue;
        CLI_TRACE_L(ORAEngMod(), "cCnt", cCnt);
        CLIStmtRec* pStmt = StmtRec(p);
        if (ORAStmt* pOStmt = ORAStmtOf(pStmt); pOStmt != nullptr) {
            pOStmt->pRowsFetched = nullptr;
            pOStmt->pParamsProcessed = nullptr;
            pOStmt->iRowNum = 0;
            pOStmt->cParamSet = 0;
            ORADropRowSteps(pOStmt);
        }
        // An error of the close stays in the statement's own diagnostic area.
        g_oraEngineCalls.pfnCloseCur(pStmt);
        pStmt->state = CLI_STMT_ALLOCATED;
        pStmt->curstate = CLI_CUR_CLOSED;
        pStmt->vcCurName[0] = '\0';
    }
}

}  // namespace

extern "C" {

SQLRETURN ORATransact(CLIDbc* pDbc, SQLSMALLINT fType)
{
    CLI_ENTRY(ORAEngMod(), "ORATransact");
    CLI_TRACE_P(ORAEngMod(), "pDbc", pDbc);
    CLI_TRACE_L(ORAEngMod(), "fType", fType);
    if (pDbc == nullptr) return SQL_ERROR;
    const auto uType = static_cast<uint16_t>(fType);
    if (uType > SQL_ROLLBACK_KEEP) return SQL_SUCCESS;

    OraFrame f;
    ORAEnterFrame(&f, pDbc, uType == 1 || uType == 3 ? ORA_TXT_SCC_ROLLBACK : ORA_TXT_SCC_COMMIT);
    // Without its own context the statement would end the default connection's work.
    if (f.pOraDbc == nullptr || (ORAGetEngine()->fContexts && f.pCtx == nullptr))
        return cli::Fail(pDbc, cli::ERR_NOT_CONNECTED);
    struct sqlca ca;
    ORAClearCa(&ca);
    const bool fCommit = uType != SQL_ROLLBACK && uType != SQL_ROLLBACK_KEEP;
    if (fCommit)
        CLI_TRACE(ORAEngMod(), f.a_sbiDbId == 0 ? "*** EXEC SQL COMMIT WORK; ***"
                                         : "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK; ***");
    else
        CLI_TRACE(ORAEngMod(), f.a_sbiDbId == 0 ? "*** EXEC SQL ROLLBACK WORK; ***"
                                         : "*** EXEC SQL AT :a_sb1PDbName ROLLBACK WORK; ***");
    // Another owner of the connection's work (the transaction manager) ends it alone.
    if (const OraSession* pSes = ORASessionOf(f.pOraDbc); pSes->pfnEndWork != nullptr)
        pSes->pfnEndWork(&f, fCommit, &ca);
    if (ca.sqlcode < 0) {
        ORASetErrorInfo(pDbc, pDbc, f.a_sbiDbId, &ca);
        return SQL_ERROR;
    }
    if (uType == SQL_COMMIT || uType == SQL_ROLLBACK) ResetStatements(pDbc);
    return SQL_SUCCESS;
}

void ORAEndWork(OraFrame* f, bool fCommit, struct sqlca* pCa)
{
    if (fCommit)
        g_oraRtCalls.commit(f->pCtx, pCa, ORAAtName(f), 0);
    else
        g_oraRtCalls.rollback(f->pCtx, pCa, ORAAtName(f), 0);
}

SQLRETURN ORACancel(CLIStmt* pStmt)
{
    CLI_ENTRY(ORAEngMod(), "ORACancel");
    if (pStmt == nullptr) return SQL_ERROR;
    return cli::Fail(pStmt, cli::ERR_CANCEL_DENIED);
}

}  // extern "C"
