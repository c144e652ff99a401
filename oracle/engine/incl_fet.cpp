// Fetch: the next row of a query or catalogue result. Rows come from Oracle in batches
// of cSelDim into the statement's row buffer and are served one per call; a query with
// a row-set size fetches whole sets straight into the application's arrays.
#include <algorithm>
#include <cstring>

#include "incl_frm.h"
#include "clidiag.h"
#include "ocatalog.h"
#include "oraerr.h"
#include "orasqlda.h"
#include "pf.h"

namespace {

constexpr int32_t kNotFound = 1403;

SQLRETURN Result(int rc)
{
    return rc < 0 ? SQL_ERROR : rc > 0 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// The end of the rows. The mark stays until the cursor is opened again: a FETCH after
// the end brings no rows, and the buffer still holds the last batch.
SQLRETURN NoData(ORowBuf& v)
{
    CLI_TRACE(ORAEngMod(), "SQL_NO_DATA");
    v.fNoData = 1;
    v.iFetPos = -1;
    return SQL_NO_DATA_FOUND;
}

// Catalogue results fetch every item into its row-buffer element.
void PointAtRowBuffer(ORowBuf& v, SQLDA* sdp, int16_t cItem)
{
    for (int16_t cRow = 0; cRow < cItem; ++cRow) {
        const ORowData& r = v.pORowData[cRow];
        sdp->V[cRow] = static_cast<char*>(r.pData);
        sdp->L[cRow] = r.cbLen;
        sdp->I[cRow] = r.pInd;
        sdp->T[cRow] = r.fBuffType;
        CLI_TRACE_L(ORAEngMod(), "cRow", cRow);
        CLI_TRACE_L(ORAEngMod(), "sdp->L[cRow]", sdp->L[cRow]);
        CLI_TRACE_L(ORAEngMod(), "sdp->T[cRow]", sdp->T[cRow]);
    }
    sdp->N = cItem;
}

// VARCHAR2 values are written without padding or terminator: the buffers are cleared
// before each FETCH, or a shorter value would keep the end of an earlier one.
void ClearTextBuffers(ORowBuf& v, int16_t cItem)
{
    const auto cRows = static_cast<size_t>(std::max<int16_t>(v.cSelDim, 1));
    for (int16_t i = 0; i < cItem; ++i) {
        ORowData& r = v.pORowData[i];
        if (r.fBuffType == ORART_VARCHAR2 && r.pData != nullptr && r.cbLen > 0)
            std::memset(r.pData, 0, static_cast<size_t>(r.cbLen) * cRows);
    }
}

// The columns a served row marks: every column of the result, also after the bindings
// were dropped.
int16_t MarkCount(const CLIStmtRec* pStmt)
{
    const CLIDesc& app = pStmt->appRow;
    return app.pDescItem != nullptr ? std::min(app.cDescMax, pStmt->impRow.cDesc) : 0;
}

// The served-row mark of columns iFrom..cMark-1: 1 for an unbound one.
void MarkColumns(CLIStmtRec* pStmt, int16_t iFrom, int16_t cMark)
{
    CLIDescItem* pItem = pStmt->appRow.pDescItem;
    for (int16_t i = iFrom; i < cMark; ++i) pItem[i].cbColName = pItem[i].rgbValue == nullptr ? 1 : 0;
}

// The delivery of a row by its kind of result, the marks set.
int ServeRowLongWay(CLIStmtRec* pStmt)
{
    switch (pStmt->kind) {
    case CLI_KIND_SELECT: return ORASetSelectAppRow(pStmt);
    case CLI_KIND_TABLES: return ORASetTablesAppRow(pStmt);
    case CLI_KIND_COLUMNS: return ORASetColumnsAppRow(pStmt);
    default: return 0;
    }
}

// Delivers the buffered row at iSelPos and moves on to the next one. Inline: each row of
// a batch passes here. fTrace: the trace switch as the call read it; k: the batch steps
// ORAPointBatchDA answered in this call.
[[gnu::always_inline]] inline int ServeRow(CLIStmtRec* pStmt, ORowBuf& v, bool fTrace, const ORowSteps* k = nullptr)
{
    const int16_t cMark = MarkCount(pStmt);
    // A row of a batch goes by the kept plan when the plan takes it (marks included).
    int rc = pStmt->kind != CLI_KIND_SELECT || v.cSelDim <= 1 ? ORA_ROW_DECLINED
             : k != nullptr                                   ? ORAServeBatchRowPointed(pStmt, cMark, k)
                                                              : ORASetSelectBatchRow(pStmt, cMark);
    if (rc == ORA_ROW_DECLINED) {
        MarkColumns(pStmt, 0, cMark);
        rc = ServeRowLongWay(pStmt);
    }
    v.iFetPos = v.iSelPos;

    if (v.cSelDim > 1) {
        ++v.iSelPos;
        if (v.iSelPos >= v.cSelData) {
            v.iSelPos = 0;
            if (v.cSelData == v.cSelDim) v.cSelData = 0;  // a full batch: the next call fetches
        }
    }
    if (fTrace) {
        CLI_TRACE_L(ORAEngMod(), "pOStmt->vRow.iSelPos", v.iSelPos);
        CLI_TRACE_L(ORAEngMod(), "pOStmt->vRow.cSelData", v.cSelData);
    }
    return rc;
}

// What the FETCH of a call did.
enum FetchRun { kFetched, kNoSlot, kFailed };

// FOR :cSelSiz FETCH in slot iCurId of frame f; a negative sqlcode is on the statement.
// got: the run time's answer to a planned row that was not delivered (its end or error
// is already in pCa), ORART_INTO_DECLINED when none was asked or it declined.
[[gnu::always_inline]] inline FetchRun FetchIn(const OraFrame& f, int iCurId, CLIStmtRec* pStmt, SQLDA* sdp,
                                               uint32_t cSelSiz, struct sqlca* pCa, int got = ORART_INTO_DECLINED)
{
    if (iCurId == ORA_SLOT_REFUSED) return kFailed;
    if (iCurId < 0) return kNoSlot;
    if (got == ORART_INTO_DECLINED) g_oraRtCalls.fetch(f.pCtx, pCa, ORAAtName(&f), iCurId, cSelSiz, sdp);
    if (pCa->sqlcode < 0) {
        ORASetErrorInfo(pStmt->parent, pStmt, f.a_sbiDbId, pCa);
        return kFailed;
    }
    return kFetched;
}

// The FETCH of a call in the statement's slot; inline in each of its two callers.
// fTraceOff: the call read the trace switch off; pOraDbc: the connection's record the call read.
[[gnu::always_inline]] inline FetchRun FetchCur(CLIStmtRec* pStmt, SQLDA* sdp, uint32_t cSelSiz, struct sqlca* pCa,
                                                bool fTraceOff, DbcInfo* pOraDbc)
{
    OraFrame f;
    const int iCurId = ORAEnterSlot(&f, pStmt, ORA_TXT_SCC_FETCH, ORA_TXT_FETCH, fTraceOff, pOraDbc);
    // The run time clears the sqlca itself on every answer: cleared here only without its call.
    if (iCurId < 0) ORAClearCa(pCa);
    return FetchIn(f, iCurId, pStmt, sdp, cSelSiz, pCa);
}

// What a call does once its FETCH ran (run; its sqlca ca): the row counts, the end, and
// the row served (fTrace, k: as for ServeRow). Inline: the new batch road drops its row-set
// branch.
[[gnu::always_inline]] inline SQLRETURN AfterFetch(CLIStmtRec* pStmt, ORowBuf& v, const struct sqlca& ca, FetchRun run,
                                                   uint32_t cSelSiz, bool fRowSet, bool fTrace,
                                                   const ORowSteps* k = nullptr)
{
    if (run == kFailed) {
        // The rows the failed FETCH counted are gone with it: the next batch is counted
        // from here.
        v.cFetTotal = std::max(v.cFetTotal, ca.sqlerrd[2]);
        return SQL_ERROR;
    }
    pStmt->state = CLI_STMT_FETCHING;
    pStmt->curstate = CLI_CUR_FETCHING;
    // A statement without a slot has no cursor: it never serves rows it did not fetch.
    if (run == kNoSlot) {
        if (!fRowSet && v.cSelDim <= 1 && pStmt->kind == CLI_KIND_SELECT) ORAPutBackClearedBytes(pStmt);
        return NoData(v);
    }
    // The rows this FETCH brought: the cursor's running total is counted from its open.
    const int32_t cNew = std::clamp(ca.sqlerrd[2] - v.cFetTotal, 0, static_cast<int32_t>(cSelSiz));
    v.cFetTotal = ca.sqlerrd[2];
    const bool fEnd = ca.sqlcode == kNotFound;

    if (fRowSet) {
        v.iFetPos = -1;  // a row set leaves no current row for ORAGetData
        SQLUINTEGER* pRowsFetched = ORAStmtOf(pStmt)->pRowsFetched;
        if (pRowsFetched != nullptr) *pRowsFetched = static_cast<SQLUINTEGER>(ca.sqlerrd[2]);
        const int rc = ORASetSelectAppDimRow(pStmt, cNew);
        if (fEnd) return NoData(v);
        return Result(rc);
    }
    if (v.cSelDim > 1) {
        v.cSelData = fEnd ? static_cast<int16_t>(cNew) : v.cSelDim;
        if (v.cSelData == 0) return NoData(v);
        v.iSelPos = 0;
    } else if (fEnd || cNew == 0) {
        // The one-row FETCH of a query cleared what it writes into within this call.
        if (pStmt->kind == CLI_KIND_SELECT) ORAPutBackClearedBytes(pStmt);
        return NoData(v);
    }
    return Result(ServeRow(pStmt, v, fTrace, k));
}

// The one-row road: a query served one row a FETCH (the call read the trace off) whose
// kept steps hold a plan (pPlan). The run time writes the row straight into the bound
// buffers; what AfterFetch and ServeRow do for it is only what a row of one leaves. A row
// the run time does not deliver goes the long way from its FETCH on. pOraDbc: the
// connection's record the call read.
SQLRETURN FetchPlanned(CLIStmtRec* pStmt, ORowBuf& v, SQLDA* sdp, const ORowSteps* pPlan, DbcInfo* pOraDbc)
{
    struct sqlca ca;
    OraFrame f;
    const int iCurId = ORAEnterSlot(&f, pStmt, ORA_TXT_SCC_FETCH, ORA_TXT_FETCH, true, pOraDbc);
    int32_t aOut[ORART_INTO_MAX];
    int got = ORART_INTO_DECLINED;
    // The run time clears the sqlca itself on every answer.
    if (iCurId >= 0)
        got = g_oraRtCalls.fetch_into(f.pCtx, &ca, ORAAtName(&f), iCurId, pPlan->aInto, pPlan->cItem, v.cFetTotal, aOut);
    else
        ORAClearCa(&ca);
    if (got != ORART_INTO_DELIVERED) {
        // Nothing was written: what the long way does before its FETCH, then its FETCH.
        ORASetSelectRowDA(pStmt, sdp);
        return AfterFetch(pStmt, v, ca, FetchIn(f, iCurId, pStmt, sdp, 1, &ca, got), 1, false, false);
    }
    pStmt->state = CLI_STMT_FETCHING;
    pStmt->curstate = CLI_CUR_FETCHING;
    const int32_t cNew = ca.sqlerrd[2] - v.cFetTotal;
    v.cFetTotal = ca.sqlerrd[2];
    if (ca.sqlcode == kNotFound || cNew <= 0) return NoData(v);
    // The plan's items are marked in its own pass over them; the rest here.
    const int16_t cMark = MarkCount(pStmt);
    MarkColumns(pStmt, pPlan->cItem, cMark);
    const int rc = ORASetSelectPlannedRow(pStmt, pPlan, aOut, cMark);
    v.iFetPos = v.iSelPos;
    return Result(rc);
}

}  // namespace

extern "C" {

PF_HOT SQLRETURN ORAFetch(CLIStmt* pHead)
{
    struct sqlca ca;
    // One read of the trace switch for the call's own tests: a loop fetches every row.
    const bool fTrace = fTraceOn;
    if (fTrace) {
        CLI_ENTRY(ORAEngMod(), "ORAFetch");
        CLI_TRACE_P(ORAEngMod(), "pStmt", pHead);
    }
    if (pHead == nullptr) return SQL_ERROR;
    CLIStmtRec* pStmt = StmtRec(pHead);
    if (fTrace) {
        CLI_TRACE_L(ORAEngMod(), "pStmt->curstate", pStmt->curstate);
        CLI_TRACE_L(ORAEngMod(), "pStmt->kind", pStmt->kind);
    }
    if ((pStmt->curstate != CLI_CUR_OPEN && pStmt->curstate != CLI_CUR_FETCHING) || pStmt->kind < CLI_KIND_SELECT ||
        pStmt->kind > CLI_KIND_COLUMNS) {
        return cli::Fail(pStmt, cli::ERR_NOT_SELECT);
    }
    auto* pOraDbc = pStmt->parent != nullptr ? static_cast<DbcInfo*>(pStmt->parent->dbcinfo) : nullptr;
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pOraDbc == nullptr || pOraDbc->sdp == nullptr || pOStmt == nullptr)
        return cli::Fail(pStmt, cli::ERR_NOT_CONNECTED);
    ORowBuf& v = pOStmt->vRow;
    if (v.fNoData != 0) return NoData(v);
    if (v.cDa > 0 && v.pORowData == nullptr) return cli::Fail(pStmt, cli::ERR_CALL_ORDER);
    // The roads of a query's batches (the batch size first: one test on the one-row road).
    if (v.cSelDim > 1 && !fTrace && pStmt->kind == CLI_KIND_SELECT && pOStmt->iRowNum <= 0) {
        // The next buffered row of a batch: the SQLDA is left alone and nothing is
        // fetched, so straight to serving it.
        if (v.iSelPos > 0 && v.iSelPos < v.cSelData) return Result(ServeRow(pStmt, v, false));
        // A new batch by the kept batch plan: what follows below for it, with the steps
        // checked once for the SQLDA and the batch's first row.
        if (v.iSelPos == 0 && v.cSelData == 0) {
            if (const ORowSteps* k = ORAPointBatchDA(pStmt, pOraDbc, pOraDbc->sdp); k != nullptr) {
                const auto cSelSiz = static_cast<uint32_t>(v.cSelDim);
                return AfterFetch(pStmt, v, ca, FetchCur(pStmt, pOraDbc->sdp, cSelSiz, &ca, true, pOraDbc), cSelSiz, false,
                                  false, k);
            }
        }
    }
    // One row a FETCH into buffers the run time can write straight into: the SQLDA is
    // pointed only should the run time decline the row.
    if (!fTrace && pStmt->kind == CLI_KIND_SELECT && pOStmt->iRowNum <= 0 && v.cSelDim <= 1 && v.iSelPos == 0 &&
        v.cSelData == 0) {
        v.cSelDim = 1;
        if (const ORowSteps* pPlan = ORAPlannedSteps(pStmt, pOraDbc); pPlan != nullptr)
            return FetchPlanned(pStmt, v, pOraDbc->sdp, pPlan, pOraDbc);
    }
    SQLDA* sdp = pOraDbc->sdp;
    // The items a catalogue result points the SQLDA at and clears (a query's are the steps').
    const auto CatalogueItems = [&] {
        return std::max<int16_t>(std::min(std::min(v.cDa, v.cDaMax), pOraDbc->cPrmMax), 0);
    };
    // Row sets are a query's: a catalogue result is served from its row buffer, whose
    // rows are all a FETCH may bring.
    const bool fRowSet = pStmt->kind == CLI_KIND_SELECT && pOStmt->iRowNum > 0;
    if (v.cSelDim < 1) v.cSelDim = 1;

    if (pStmt->kind == CLI_KIND_SELECT) {
        ORASetSelectRowDA(pStmt, sdp);
    } else if (v.cSelData < 1 || v.iSelPos < v.cSelData) {
        PointAtRowBuffer(v, sdp, CatalogueItems());
    }
    if (fTrace) {
        CLI_TRACE_L(ORAEngMod(), "pOStmt->iRowNum", pOStmt->iRowNum);
        CLI_TRACE_L(ORAEngMod(), "pOStmt->vRow.iSelPos", v.iSelPos);
        CLI_TRACE_L(ORAEngMod(), "pOStmt->vRow.cSelDim", v.cSelDim);
        CLI_TRACE_L(ORAEngMod(), "pOStmt->vRow.cSelData", v.cSelData);
        CLI_TRACE_L(ORAEngMod(), "pOStmt->vRow.iFetPos", v.iFetPos);
    }

    if (v.iSelPos != 0 && !fRowSet) return Result(ServeRow(pStmt, v, fTrace));
    if (v.cSelData != 0 && v.cSelData != v.cSelDim) {
        // The short last batch is served whole.
        v.cSelData = 0;
        CLI_TRACE(ORAEngMod(), "goto sqlnotfound;");
        return NoData(v);
    }

    const uint32_t cSelSiz = fRowSet ? static_cast<uint32_t>(pOStmt->iRowNum) : static_cast<uint32_t>(v.cSelDim);
    CLI_TRACE_L(ORAEngMod(), "cSelSiz", cSelSiz);
    if (pStmt->kind != CLI_KIND_SELECT) ClearTextBuffers(v, CatalogueItems());
    return AfterFetch(pStmt, v, ca, FetchCur(pStmt, sdp, cSelSiz, &ca, !fTrace, pOraDbc), cSelSiz, fRowSet, fTrace);
}

}  // extern "C"
