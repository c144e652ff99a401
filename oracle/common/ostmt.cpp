// Statement records: the connection's statement table, allocation and release, and
// the statement entry points of the Oracle driver.
#include <algorithm>
#include <cstring>

#include "clilog.h"
#include "clidiag.h"
#include "oraengine.h"
#include "orasqlda.h"
#include "pf.h"

static const char kMod[] = "ostmt";

namespace {

void FreeRowBuffer(ORAStmt* pOStmt)
{
    ORADropRowSteps(pOStmt);
    ORAFreeEndKeep(pOStmt);
    ORowBuf& v = pOStmt->vRow;
    if (v.pORowData != nullptr) {
        for (int16_t i = 0; i < v.cDaMax; ++i)
            if (v.pORowData[i].fFree != ORA_ROW_FREE) ORAFreeRowData(&v.pORowData[i]);
    }
    CLIFreeMemory(v.pORowData);
    v.pORowData = nullptr;
    v.cDa = 0;
    v.cDaMax = 0;
}

// Elements of a set that are in use, never more than it holds.
int16_t InUse(const CLIDesc& d)
{
    return d.pDescItem == nullptr ? 0 : std::clamp<int16_t>(d.cDesc, 0, d.cDescMax);
}

// Close step of options 0 and 1: an open or fetching cursor is closed first; when
// that fails nothing else changes. The engine may close a cursor that is not open
// (the XA engine's queries on a transaction manager's connection).
int CloseStep(CLIStmtRec* pStmt)
{
    const OraEngine* pEngine = ORAGetEngine();
    if (pStmt->curstate == CLI_CUR_OPEN || pStmt->curstate == CLI_CUR_FETCHING) {
        if (pEngine->pCalls->pfnCloseCur(pStmt) != 0) return -1;
    } else if (pEngine->pfnCloseIdle != nullptr) {
        pEngine->pfnCloseIdle(pStmt);
    }
    if (pStmt->curstate != CLI_CUR_CLOSED) pStmt->curstate = CLI_CUR_CLOSED;
    return 0;
}

// Option 1 after its close step: everything the record owns, then the record.
void ReleaseStmt(CLIStmtRec* pStmt)
{
    pStmt->vcCurName[0] = '\0';
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pOStmt != nullptr) FreeRowBuffer(pOStmt);
    ORAEngineCalls()->pfnGiveSlotBack(pStmt);

    CLIFreeMemory(pStmt->appParam.pDescItem);
    CLIFreeMemory(pStmt->appRow.pDescItem);
    if (pStmt->impParam.pDescItem != nullptr) {
        for (int16_t i = 0; i < pStmt->impParam.cDescMax; ++i)
            CLIFreeMemory(pStmt->impParam.pDescItem[i].pIndicator);
    }
    CLIFreeMemory(pOStmt);
    pStmt->pDrvStmt = nullptr;
    CLIFreeMemory(pStmt->impParam.pDescItem);
    if (pStmt->impRow.pDescItem != nullptr) {
        for (int16_t i = 0; i < pStmt->impRow.cDescMax; ++i)
            CLIFreeMemory(pStmt->impRow.pDescItem[i].vcColName);
    }
    CLIFreeMemory(pStmt->impRow.pDescItem);
    CLIFreeMemory(pStmt->vcSqlStmt);

    // Only this record's own entry is cleared; a stale index never frees another's.
    CLIDbc* pDbc = pStmt->parent;
    if (pDbc != nullptr && pDbc->pStmtLst != nullptr && pStmt->iStmt >= 0 &&
        pStmt->iStmt < pDbc->cStmt && pDbc->pStmtLst[pStmt->iStmt] == pStmt)
        pDbc->pStmtLst[pStmt->iStmt] = nullptr;
    std::memset(pStmt, 0, sizeof *pStmt);
    CLIFreeMemory(pStmt);
}

// The context the close's frame takes: the record's own without a call when that is
// the engine's step.
[[gnu::always_inline]] inline sql_context CloseContext(const CLIStmtRec* pStmt)
{
    // Asked once: the engine never changes, and a loop closes its cursor after every fetch.
    static const auto pfnContext = ORAGetEngine()->pfnContext;
    if (pfnContext != ORAGetContext) return pfnContext(pStmt->parent);
    return ORAContextOf(pStmt->parent != nullptr ? static_cast<const DbcInfo*>(pStmt->parent->dbcinfo) : nullptr);
}

// ORACloseEnded, inline in the close of a loop.
[[gnu::always_inline]] inline int CloseEnded(CLIStmtRec* pStmt, bool fTrace)
{
    const ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (fTrace || pOStmt == nullptr || pOStmt->uOpenStamp == 0 || pOStmt->fCloseEach != 0 ||
        pStmt->kind != CLI_KIND_SELECT || (pStmt->curstate != CLI_CUR_OPEN && pStmt->curstate != CLI_CUR_FETCHING))
        return 0;
    // The end marks of the row buffer: a FETCH of this open answered 1403 (a short batch,
    // or the end itself); the run time's cursor is done and holds nothing.
    const ORowBuf& v = pOStmt->vRow;
    if (v.fNoData == 0 && (v.cSelData <= 0 || v.cSelData >= v.cSelDim)) return 0;
    const sql_context ctx = CloseContext(pStmt);
    return ctx == pOStmt->pOpenCtx && orart_session_stamp(ctx) == pOStmt->uOpenStamp ? 1 : 0;
}

// Option 0. A cursor that ran to its end is left to the next OPEN, which resets it anyway.
// fTrace: the trace switch as the call read it.
[[gnu::always_inline]] inline SQLRETURN CloseStmt(CLIStmtRec* pStmt, bool fTrace)
{
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    const int fEnded = CloseEnded(pStmt, fTrace);
    if (pOStmt != nullptr) pOStmt->fClosedEnded = fEnded != 0 ? 1 : 0;
    if (fEnded != 0) {
        pStmt->curstate = CLI_CUR_CLOSED;
    } else if (CloseStep(pStmt) != 0) {
        return SQL_ERROR;
    }
    if (pStmt->state == CLI_STMT_EXECUTED || pStmt->state == CLI_STMT_FETCHING) pStmt->state = CLI_STMT_PREPARED;
    return SQL_SUCCESS;
}

// The options with the trace lines; out of line, so the close of a loop keeps no
// registers for them.
[[gnu::noinline]] SQLRETURN FreeStmtAnyWay(CLIStmt* pHead, SQLSMALLINT fOption)
{
    // One read of the trace switch for both groups of lines.
    const bool fTrace = fTraceOn;
    if (fTrace) {
        CLI_ENTRY(kMod, "ORAFreeStmt");
        CLI_TRACE_P(kMod, "pStmt", pHead);
    }
    if (pHead == nullptr) return SQL_ERROR;
    CLIStmtRec* pStmt = StmtRec(pHead);
    if (fTrace) {
        CLI_TRACE_L(kMod, "fOption", fOption);
        CLI_TRACE_S(kMod, "pStmt->vcCurName", pStmt->vcCurName);
        CLI_TRACE_L(kMod, "pStmt->state", pStmt->state);
        CLI_TRACE_L(kMod, "pStmt->kind", pStmt->kind);
        CLI_TRACE_L(kMod, "pStmt->curstate", pStmt->curstate);
    }

    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    switch (fOption) {
    case SQL_CLOSE:
        return CloseStmt(pStmt, fTrace);
    case SQL_DROP:
        if (CloseStep(pStmt) != 0) return SQL_ERROR;
        ReleaseStmt(pStmt);
        return SQL_SUCCESS;
    case SQL_UNBIND:
        if (int16_t n = InUse(pStmt->appRow); n > 0)
            std::memset(pStmt->appRow.pDescItem, 0, static_cast<size_t>(n) * sizeof(CLIDescItem));
        pStmt->appRow.cDesc = 0;
        if (pOStmt != nullptr) {
            pOStmt->pRowsFetched = nullptr;
            pOStmt->iRowNum = 0;
            ORADropRowSteps(pOStmt);
        }
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        if (int16_t n = InUse(pStmt->appParam); n > 0)
            std::memset(pStmt->appParam.pDescItem, 0, static_cast<size_t>(n) * sizeof(CLIDescItem));
        pStmt->appParam.cDesc = 0;
        if (pOStmt != nullptr) {
            pOStmt->pParamsProcessed = nullptr;
            pOStmt->cParamSet = 0;
        }
        return SQL_SUCCESS;
    default:
        return SQL_SUCCESS;
    }
}

}  // namespace

extern "C" {

void ORAFreeRowData(ORowData* pRow)
{
    if (pRow == nullptr) return;
    CLIFreeMemory(pRow->pData);
    CLIFreeMemory(pRow->pInd);
    pRow->pData = nullptr;
    pRow->pInd = nullptr;
    pRow->cbLen = 0;
    pRow->fFree = ORA_ROW_FREE;
    pRow->fNumTyped = 0;
}

SQLRETURN ORAAllocStmt(CLIDbc* pDbc, SQLHSTMT* phstmt)
{
    CLI_ENTRY(kMod, "ORAAllocStmt");
    CLI_TRACE_P(kMod, "pDbc", pDbc);
    if (pDbc == nullptr) return SQL_ERROR;
    if (phstmt == nullptr) return cli::Fail(pDbc, cli::ERR_NULL_POINTER);
    auto* pOStmt = static_cast<ORAStmt*>(CLIGetMemory(sizeof(ORAStmt)));
    if (pOStmt == nullptr) return cli::Fail(pDbc, cli::ERR_NO_MEMORY);
    std::memset(pOStmt, 0, sizeof *pOStmt);
    pOStmt->iCurId = -1;
    pOStmt->iTrnId = -1;
    pOStmt->fOpt = ORA_STMT_OPT_PRIVILEGE;

    SQLHSTMT hstmt = nullptr;
    const int rc = CLINewStmt(pDbc, &hstmt);
    if (rc != 0) {
        CLIFreeMemory(pOStmt);
        return static_cast<SQLRETURN>(rc);
    }
    StmtRec(static_cast<CLIStmt*>(hstmt))->pDrvStmt = pOStmt;
    *phstmt = hstmt;
    return SQL_SUCCESS;
}

PF_HOT SQLRETURN ORAFreeStmt(CLIStmt* pHead, SQLSMALLINT fOption)
{
    // The close of a loop with the trace off: no lines, nothing but the close.
    if (fOption == SQL_CLOSE && pHead != nullptr && !fTraceOn) return CloseStmt(StmtRec(pHead), false);
    return FreeStmtAnyWay(pHead, fOption);
}

int ORACloseEnded(CLIStmtRec* pStmt, bool fTrace)
{
    return CloseEnded(pStmt, fTrace);
}

SQLRETURN ORACloseCursor(CLIStmt* pStmt)
{
    CLI_ENTRY(kMod, "ORACloseCursor");
    return ORAFreeStmt(pStmt, SQL_CLOSE);
}

}  // extern "C"
