// Execute: a prepared statement runs as often as its parameter set asks and is
// committed in auto-commit mode; a PL/SQL block hands its character outputs back with
// their lengths; a query gets its cursor opened and described and its row buffer made.
// Prepare and execute in one call.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "incl_frm.h"
#include "clidiag.h"
#include "oraerr.h"
#include "orasqlda.h"
#include "pf.h"

namespace {

constexpr int32_t kPrefixMax = UINT16_MAX - 2;  // longest value a 16-bit length prefix can carry

// One character parameter of a PL/SQL block, passed with a length prefix for one
// execution.
struct SaveRec {
    char* pBuf;       // the prefix and the value
    int32_t cbInLen;  // the input length
};

// FOR count of an EXECUTE: a PL/SQL block runs once.
uint32_t ExeSize(const CLIStmtRec* pStmt)
{
    if (pStmt->kind == CLI_KIND_PLSQL || ORAStmtOf(pStmt) == nullptr) return 1;
    return ORAStmtOf(pStmt)->cParamSet > 0 ? static_cast<uint32_t>(ORAStmtOf(pStmt)->cParamSet) : 1;
}

void StoreProcessed(CLIStmtRec* pStmt, int32_t cRow)
{
    if (ORAStmtOf(pStmt) != nullptr && ORAStmtOf(pStmt)->pParamsProcessed != nullptr)
        *ORAStmtOf(pStmt)->pParamsProcessed = static_cast<SQLUINTEGER>(cRow < 0 ? 0 : cRow);
}

// Character parameters of a PL/SQL block go as VARCHAR (VARRAW), so that the block's
// output comes back with its length. Null when the records cannot be made: the block
// then runs with the parameters as they are.
SaveRec* MakeSaveRecs(SQLDA* bdp)
{
    const int32_t cPar = bdp->F;
    if (cPar <= 0) return nullptr;
    auto* pSave = static_cast<SaveRec*>(CLIGetMemory(static_cast<size_t>(cPar) * sizeof(SaveRec)));
    if (pSave == nullptr) return nullptr;
    std::memset(pSave, 0, static_cast<size_t>(cPar) * sizeof(SaveRec));
    for (int32_t cCnt = 0; cCnt < cPar; ++cCnt) {
        const int16_t T = bdp->T[cCnt];
        const int32_t L = bdp->L[cCnt];
        if (bdp->I[cCnt] == nullptr || bdp->I[cCnt][0] == -1 || L <= 0 || bdp->V[cCnt] == nullptr) continue;
        if (T != ORART_VARCHAR2 && T != ORART_CHAR && T != ORART_RAW) continue;
        if (L > kPrefixMax) continue;
        CLI_TRACE_L(ORAEngMod(), "cCnt", cCnt);
        CLI_TRACE_L(ORAEngMod(), "bdp->T[cCnt]", T);
        auto* pBuf = static_cast<char*>(CLIGetMemory(static_cast<size_t>(L) + 2));
        if (pBuf == nullptr) break;  // the rest keep their types
        const auto cbPrefix = static_cast<uint16_t>(L);
        std::memcpy(pBuf, &cbPrefix, 2);
        std::memcpy(pBuf + 2, bdp->V[cCnt], static_cast<size_t>(L));
        pSave[cCnt] = SaveRec{pBuf, L};
        bdp->L[cCnt] = L + 2;
        bdp->V[cCnt] = pBuf;
        bdp->T[cCnt] = static_cast<int16_t>(T == ORART_RAW ? ORART_VARRAW : ORART_VARCHAR);
        CLI_TRACE_L(ORAEngMod(), "cCnt", cCnt);
        CLI_TRACE_L(ORAEngMod(), "bdp->T[cCnt]", bdp->T[cCnt]);
    }
    return pSave;
}

void FreeSaveRecs(SaveRec* pSave, int32_t cPar)
{
    if (pSave == nullptr) return;
    for (int32_t i = 0; i < cPar; ++i) CLIFreeMemory(pSave[i].pBuf);
    CLIFreeMemory(pSave);
}

// The block's outputs into the application's buffers: the values of the prefixed
// parameters with their lengths, and -1 into the indicator of every NULL.
void CopyBack(CLIStmtRec* pStmt, SQLDA* bdp, SaveRec* pSave)
{
    const int32_t cPar = std::min<int32_t>(bdp->F, pStmt->appParam.cDesc);
    for (int32_t cCnt = 0; cCnt < cPar; ++cCnt) {
        CLIDescItem& app = pStmt->appParam.pDescItem[cCnt];
        const int16_t T = bdp->T[cCnt];
        CLI_TRACE_L(ORAEngMod(), "cCnt", cCnt);
        CLI_TRACE_L(ORAEngMod(), "bdp->T[cCnt]", T);
        const bool fNull = bdp->I[cCnt] != nullptr && bdp->I[cCnt][0] == -1;
        if ((T == ORART_VARCHAR || T == ORART_VARRAW) && pSave != nullptr && pSave[cCnt].pBuf != nullptr) {
            uint16_t cbOut = 0;
            if (!fNull) std::memcpy(&cbOut, pSave[cCnt].pBuf, 2);
            // Never more than the room the value came in.
            if (cbOut > pSave[cCnt].cbInLen) cbOut = static_cast<uint16_t>(pSave[cCnt].cbInLen);
            auto* V = static_cast<char*>(app.rgbValue);
            V[0] = '\0';
            std::memcpy(V, pSave[cCnt].pBuf + 2, cbOut);
            if (!fNull && app.pcbValue != nullptr) {
                ORAStoreWord(app.pcbValue, app.cbLenWidth, cbOut);
                if (cbOut < pSave[cCnt].cbInLen) V[cbOut] = '\0';
            }
            CLIFreeMemory(pSave[cCnt].pBuf);
            pSave[cCnt].pBuf = nullptr;
        }
        if (fNull && app.pIndicator != nullptr) ORAStoreWord(app.pIndicator, app.cbIndWidth, SQL_NULL_DATA);
    }
}

// "SQLCUR<id>", as "SQLCUR%d" formats it: written on every execute of a query (SQL_CLOSE
// clears the name), so it is put together without printf.
void DefaultCurName(char* pBuf, size_t cbBuf, int iId)
{
    static const char kPrefix[] = "SQLCUR";
    char vcText[sizeof kPrefix + 12];
    std::memcpy(vcText, kPrefix, sizeof kPrefix - 1);
    size_t n = sizeof kPrefix - 1;
    unsigned int uId = iId < 0 ? 0U - static_cast<unsigned int>(iId) : static_cast<unsigned int>(iId);
    if (iId < 0) vcText[n++] = '-';
    char vcDigits[12];
    size_t cDigits = 0;
    do {
        vcDigits[cDigits++] = static_cast<char>('0' + uId % 10);
        uId /= 10;
    } while (uId != 0);
    while (cDigits > 0) vcText[n++] = vcDigits[--cDigits];
    if (cbBuf == 0) return;
    if (n > cbBuf - 1) n = cbBuf - 1;
    std::memcpy(pBuf, vcText, n);
    pBuf[n] = '\0';
}

// The default name into vcCurName: the one made last when the slot is the same (an
// execute after every SQL_CLOSE, which clears the name), else made afresh. Where the rest
// of it still stands (only its first byte is ever cleared) that byte alone is put back.
void PutDefaultCurName(CLIStmtRec* pStmt, ORAStmt* pOStmt)
{
    const int iId = pOStmt->iCurId;  // ORAGetCurId, the statement's part at hand
    if (pOStmt->cbCurNameMade != 0 && pOStmt->iCurNameId == iId && pOStmt->fExecLongWay == 0) {
        if (pOStmt->fCurNameIn != 0)
            pStmt->vcCurName[0] = pOStmt->vcCurNameMade[0];
        else
            std::memcpy(pStmt->vcCurName, pOStmt->vcCurNameMade, pOStmt->cbCurNameMade);
        pOStmt->fCurNameIn = 1;
        return;
    }
    DefaultCurName(pStmt->vcCurName, sizeof pStmt->vcCurName, iId);
    static_assert(sizeof pOStmt->vcCurNameMade == sizeof pStmt->vcCurName);
    const size_t cb = std::strlen(pStmt->vcCurName) + 1;
    std::memcpy(pOStmt->vcCurNameMade, pStmt->vcCurName, cb);
    pOStmt->cbCurNameMade = static_cast<uint8_t>(cb);
    pOStmt->iCurNameId = static_cast<int16_t>(iId);
    pOStmt->fCurNameIn = 1;
}

// What an execute of a query that succeeded whole leaves: the row buffer's end marks are
// this open's from then on.
SQLRETURN Executed(CLIStmtRec* pStmt, uint64_t uStamp)
{
    pStmt->state = CLI_STMT_EXECUTED;
    ORAStmtOf(pStmt)->vRow.iFetPos = -1;
    ORAStmtOf(pStmt)->uOpenStamp = uStamp;
    return SQL_SUCCESS;
}

// Statements without a result set (kinds 1 and 5).
SQLRETURN ExecuteNoResult(CLIStmtRec* pStmt, DbcInfo* pOraDbc, SQLDA* bdp)
{
    CLI_TRACE_L(ORAEngMod(), "pStmt->kind", pStmt->kind);
    CLI_TRACE_L(ORAEngMod(), "pStmt->appParam.cDesc", pStmt->appParam.cDesc);
    const int32_t cPar = bdp->F;
    SaveRec* pSave = pStmt->kind == CLI_KIND_PLSQL && pStmt->appParam.cDesc > 0 ? MakeSaveRecs(bdp) : nullptr;

    struct sqlca ca;
    ORAClearCa(&ca);
    if (ORAExecuteCur(pStmt, bdp, &ca) != 0) {
        StoreProcessed(pStmt, ca.sqlerrd[2]);
        FreeSaveRecs(pSave, cPar);
        return SQL_ERROR;
    }
    const char fCompileWarn = ca.sqlwarn[5];
    if (pStmt->kind == CLI_KIND_PLSQL) CopyBack(pStmt, bdp, pSave);
    FreeSaveRecs(pSave, cPar);

    // The count is the EXECUTE's; a COMMIT that follows has its own result.
    const int32_t cRow = ca.sqlerrd[2];
    bool fCommitFailed = false;
    if ((pOraDbc->fOpt & ORA_OPT_AUTOCOMMIT) != 0) {
        const OraSession* pSes = ORASessionOf(pOraDbc);
        fCommitFailed = pSes->pfnAutoCommit != nullptr && pSes->pfnAutoCommit(pStmt) != 0;
    }
    pStmt->vcCurName[0] = '\0';
    pStmt->curstate = CLI_CUR_NO_RESULT;
    pStmt->sqlca.count = cRow;
    pStmt->state = CLI_STMT_EXECUTED;
    StoreProcessed(pStmt, cRow);
    if (fCommitFailed) return SQL_ERROR;
    if (fCompileWarn == 'W') {
        ORASetCompileWarning(pStmt);
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// Statements with a result set (kinds 2, 3 and 4).
SQLRETURN ExecuteResultSet(CLIStmtRec* pStmt, DbcInfo* pOraDbc, SQLDA* bdp)
{
    struct sqlca ca;  // the open clears it: every execute of a query passes here
    // A statement that keeps its select list asks at OPEN whether DESCRIBE would give the
    // same answer: then the kept one stands in for DESCRIBE.
    int fSame = 0;
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    const bool fAsk = ORAAsksDescribed(pStmt) != 0;
    pOStmt->fDescribeKept = 0;
    if (ORAOpenCur(pStmt, bdp, &ca, fAsk ? &fSame : nullptr) != 0) return SQL_ERROR;
    // Kept only once the execute succeeds whole: the row buffer's end marks are this
    // open's from then on.
    const uint64_t uStamp = pOStmt->uOpenStamp;
    pOStmt->uOpenStamp = 0;
    pStmt->sqlca.count = 0;
    pStmt->curstate = CLI_CUR_OPEN;
    if (pStmt->vcCurName[0] == '\0') PutDefaultCurName(pStmt, pOStmt);

    SQLDA* sdp = pOraDbc->sdp;
    sdp->N = pOraDbc->cPrmMax;
    if (fTraceOn) {  // one test of the switch for both lines
        CLI_TRACE_S(ORAEngMod(), "pStmt->vcCurName", pStmt->vcCurName);
        CLI_TRACE_L(ORAEngMod(), "sdp->N", sdp->N);
    }
    if (fSame != 0 && pOStmt->fExecLongWay == 0) {
        // The kept list and the row buffer made of it in one pass (trace off: no lines between).
        const int kept = ORAReuseKept(pStmt, pOraDbc);
        if (kept != ORA_KEPT_NONE) pOStmt->fDescribeKept = 1;
        if (kept == ORA_KEPT_REUSED) return Executed(pStmt, uStamp);
    } else if (fSame != 0 && ORADescribeKept(pStmt, sdp) != 0) {
        pOStmt->fDescribeKept = 1;
    }
    // The cursor is open but its row buffer not made: the next execute makes it the long
    // way (the buffer's count of rows written since it was cleared no longer holds).
    if (pOStmt->fDescribeKept == 0 && ORADescribeCur(pStmt, sdp, &ca) != 0) {
        ORADropRowSteps(pOStmt);
        return SQL_ERROR;
    }
    CLI_TRACE_L(ORAEngMod(), "sdp->F", sdp->F);
    if (sdp->F < 0) {
        ORADropRowSteps(pOStmt);
        char arg[16];
        std::snprintf(arg, sizeof arg, "%d", static_cast<int>(pOraDbc->cPrmMax));
        return cli::Fail(pStmt, cli::ERR_TOO_MANY_ITEMS, arg);
    }
    sdp->N = sdp->F;
    const auto cItem = static_cast<int16_t>(sdp->F);
    // The same query described the same: its row buffer and impRow are made already.
    if (ORAReuseRowDesc(pStmt, sdp, pOStmt->fDescribeKept) != 0) return Executed(pStmt, uStamp);
    ORANoteRowDesc(pStmt, sdp);
    if (pStmt->kind == CLI_KIND_SELECT) {
        if (ORASetDescSiz(cItem, &pStmt->impRow, pStmt) != 0) return SQL_ERROR;
        if (ORASetDescSiz(cItem, &pStmt->appRow, pStmt) != 0) return SQL_ERROR;
    }
    if (ORASetLocalDescSiz(pStmt, sdp) != 0) return SQL_ERROR;
    ORASetDimSiz(sdp, pOraDbc, ORAStmtOf(pStmt));
    // The column catalogue is fetched one row at a time.
    if (pStmt->kind == CLI_KIND_COLUMNS) ORAStmtOf(pStmt)->vRow.cSelDim = 1;
    if (ORASetRowDesc(pStmt, sdp) != 0) return SQL_ERROR;
    ORAKeepRowDesc(pStmt, sdp);
    return Executed(pStmt, uStamp);
}

}  // namespace

extern "C" {

int ORAExecuteCur(CLIStmtRec* pStmt, struct SQLDA* bdp, struct sqlca* pCa)
{
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_EXECUTE);
    CLI_TRACE_L(ORAEngMod(), "pStmt->appParam.cDesc", pStmt->appParam.cDesc);
    const bool fDesc = pStmt->appParam.cDesc != 0;
    const int iCurId = ORASelectSlot(&f, pStmt, fDesc ? ORA_TXT_EXECUTE_DESC : ORA_TXT_EXECUTE);
    if (iCurId == ORA_SLOT_REFUSED) return -1;
    if (iCurId < 0) return 0;
    const uint32_t cExeSiz = ExeSize(pStmt);
    // The run time clears the area before it writes its outcome: no copy in and out.
    g_oraRtCalls.execute(f.pCtx, pCa, ORAAtName(&f), iCurId, cExeSiz, fDesc ? bdp : nullptr);
    if (pCa->sqlcode < 0) {
        ORASetErrorInfo(pStmt->parent, pStmt, f.a_sbiDbId, pCa);
        return -1;
    }
    return 0;
}

int ORAAutoCommit(CLIStmtRec* pStmt)
{
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_AUTOCOMMIT);
    CLI_TRACE(ORAEngMod(), f.a_sbiDbId == 0 ? "*** EXEC SQL COMMIT; ***" : "*** EXEC SQL AT :a_sb1PDbName COMMIT; ***");
    struct sqlca ca;
    ORAClearCa(&ca);
    g_oraRtCalls.commit(f.pCtx, &ca, ORAAtName(&f), 0);
    if (ca.sqlcode >= 0) return 0;
    ORASetErrorInfo(pStmt->parent, pStmt, f.a_sbiDbId, &ca);
    return -1;
}

PF_HOT SQLRETURN ORAExecute(CLIStmt* pHead)
{
    if (fTraceOn) {  // one test of the switch for both lines
        CLI_ENTRY(ORAEngMod(), "ORAExecute");
        CLI_TRACE_P(ORAEngMod(), "pStmt", pHead);
    }
    if (pHead == nullptr) return SQL_ERROR;
    CLIStmtRec* pStmt = StmtRec(pHead);
    auto* pOraDbc = pStmt->parent != nullptr ? static_cast<DbcInfo*>(pStmt->parent->dbcinfo) : nullptr;
    if (pOraDbc == nullptr || pOraDbc->bdp == nullptr || pOraDbc->sdp == nullptr || ORAStmtOf(pStmt) == nullptr)
        return cli::Fail(pStmt, cli::ERR_NOT_CONNECTED);
    SQLDA* bdp = pOraDbc->bdp;
    if (ORASetParamDA(pStmt, bdp) != 0) return SQL_ERROR;
    if (pStmt->kind == CLI_KIND_ORDINARY || pStmt->kind == CLI_KIND_PLSQL) return ExecuteNoResult(pStmt, pOraDbc, bdp);
    return ExecuteResultSet(pStmt, pOraDbc, bdp);
}

SQLRETURN ORAExecDirect(CLIStmt* pHead, SQLCHAR* vcSqlStr, SQLINTEGER cbSqlStr)
{
    CLI_ENTRY(ORAEngMod(), "ORAExecDirect");
    CLI_TRACE_P(ORAEngMod(), "pStmt", pHead);
    if (fTraceOn) CLI_TRACE_S(ORAEngMod(), "vcSqlStr", cli::SqlTraceText(reinterpret_cast<const char*>(vcSqlStr), cbSqlStr).c_str());
    CLI_TRACE_L(ORAEngMod(), "cbSqlStr", cbSqlStr);
    if (pHead == nullptr) return SQL_ERROR;
    const SQLRETURN rcPrepare = ORAPrepare(pHead, vcSqlStr, cbSqlStr);
    if (rcPrepare == SQL_ERROR) return SQL_ERROR;
    CLISqlCa vWarn;
    if (rcPrepare == SQL_SUCCESS_WITH_INFO) vWarn = pHead->sqlca;
    const SQLRETURN rc = ORAExecute(pHead);
    if (rc == SQL_SUCCESS && rcPrepare == SQL_SUCCESS_WITH_INFO) {
        // The prepare's warning comes back; the row count stays the execute's.
        const int32_t cRow = pHead->sqlca.count;
        pHead->sqlca = vWarn;
        pHead->sqlca.count = cRow;
        return SQL_SUCCESS_WITH_INFO;
    }
    return rc;
}

}  // extern "C"
