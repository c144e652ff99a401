// The batch road of a query's fetch, inline for ORAFetch: the select descriptor pointed
// by the kept steps before the FETCH of a new batch, and a row of the batch served by the
// kept plan (oseleffe.cpp holds the rest of the serving).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "ogetdata.h"
#include "orart.h"
#include "orasqlda.h"

namespace orow {

// The steps worked out afresh; out of line, so the check before them stays short.
const ORowSteps* MakeRowSteps(CLIStmtRec* pStmt);

// A planned text item cut at its room: its rest left for SQLGetData, the row raised.
void RaiseCut(CLIStmtRec* pStmt, ORowData* pRow, int32_t room, int16_t b, int* pRc);

// ORAStoreWord, inline: several per row and column.
inline void PutWord(void* p, uint8_t cbWidth, int32_t v, int32_t j = 0)
{
    if (cbWidth == 2) {
        const auto w = static_cast<int16_t>(v);
        std::memcpy(static_cast<char*>(p) + static_cast<size_t>(j) * 2, &w, 2);
    } else {
        std::memcpy(static_cast<char*>(p) + static_cast<size_t>(j) * 4, &v, 4);
    }
}

inline void PointEntry(SQLDA* sdp, int16_t i, void* V, int32_t L, int16_t T, int16_t* I)
{
    sdp->V[i] = static_cast<char*>(V);
    sdp->L[i] = L;
    sdp->T[i] = T;
    sdp->I[i] = I;
}

// memset, with the widths of numeric buffers written inline (a call per number a row).
inline void ClearBytes(void* p, size_t cb)
{
    const uint64_t zero = 0;
    switch (cb) {
    case 2: std::memcpy(p, &zero, 2); break;
    case 4: std::memcpy(p, &zero, 4); break;
    case 8: std::memcpy(p, &zero, 8); break;
    default: std::memset(p, 0, cb); break;
    }
}

inline void ApplyStep(SQLDA* sdp, int16_t i, const ORowStep& s)
{
    if (s.fFromBuffer != 0) s.pRow->fNumTyped = s.fNumTyped;
    if (s.pNullAble != nullptr) s.pNullAble->fNullAble = 0;
    if (s.pClear != nullptr) ClearBytes(s.pClear, s.cbClear);
    PointEntry(sdp, i, s.V, s.L, s.T, s.I);
}

// ApplySteps without the trace lines, for callers that run with the trace off.
[[gnu::always_inline]] inline void PointSteps(SQLDA* sdp, const ORowStep* pStep, int16_t cItem)
{
    for (int16_t i = 0; i < cItem; ++i) ApplyStep(sdp, i, pStep[i]);
    sdp->N = cItem;
}

// The kept steps of a one-row-at-a-time query, made afresh when they were dropped or
// what they were made from moved; null for a list too long to keep.
inline const ORowSteps* RowSteps(CLIStmtRec* pStmt)
{
    const ORAStmt* pOStmt = ORAStmtOf(pStmt);
    const ORowSteps& k = pOStmt->vSteps;
    // The counts and pointers are checked as well: a change that forgot to drop the
    // steps still never serves through stale ones.
    if (k.fValid != 0 && k.cSelDim == pOStmt->vRow.cSelDim && k.cDa == pOStmt->vRow.cDa &&
        k.cDaMax == pOStmt->vRow.cDaMax && k.cDesc == pStmt->appRow.cDesc && k.iRowNum == pOStmt->iRowNum &&
        k.pAppItems == pStmt->appRow.pDescItem && k.pImpItems == pStmt->impRow.pDescItem &&
        k.pRowData == pOStmt->vRow.pORowData && k.pDbc == pStmt->parent)
        return &k;
    return MakeRowSteps(pStmt);
}

// The value of row iRow of a typed NUMBER element, as the long way would deliver it into
// a buffer of plan kind (false: the long way would read it back from its text or raise
// a row).
inline bool PlannedNumber(const ORowData* pRow, int32_t iRow, int32_t kind, double* pd)
{
    std::memcpy(pd, static_cast<const char*>(pRow->pData) + static_cast<size_t>(iRow) * sizeof(double),
                sizeof(double));
    // The common whole number also fits an int32 whole: ORAIntegerFit<int32_t> would answer 0.
    if (ORAQuickWhole(*pd, pRow->cbLen))
        return kind != ORART_INTO_SHORT || ORAIntegerFit<int16_t>(*pd, pRow->fChkFrac) == 0;
    if (!ORATypedNumberAsIs(pd, pRow->cbLen)) return false;
    switch (kind) {
    case ORART_INTO_LONG: return ORAIntegerFit<int32_t>(*pd, pRow->fChkFrac) == 0;
    case ORART_INTO_SHORT: return ORAIntegerFit<int16_t>(*pd, pRow->fChkFrac) == 0;
    default: return true;
    }
}

// ORASetSelectRowDA before the FETCH of a new batch (trace off, no row set, no buffered
// row left) of a query whose kept steps hold a batch plan: the SQLDA pointed by them and
// the steps answered, for ServeBatchRow to serve the batch's first row with (fFresh).
// Null, with nothing done, when the steps hold no batch plan or CLI_VARCHAR is on.
// Inline: every new batch passes here.
inline const ORowSteps* PointBatchDA(CLIStmtRec* pStmt, const DbcInfo* pODbc, SQLDA* sdp)
{
    // CLI_VARCHAR's trimming is the long way's.
    if ((pODbc->fOpt & ORA_OPT_VARCHAR) != 0) return nullptr;
    const ORowSteps* k = RowSteps(pStmt);
    if (k == nullptr || k->fBatch == 0 || k->fLongWay != 0) return nullptr;
    PointSteps(sdp, k->aStep, k->cItem);  // the caller runs with the trace off
    return k;
}

// ORASetSelectBatchRow with its batch plan k at hand (checked: fBatch set, not the long
// way, trace and CLI_VARCHAR off). fFresh: k was checked by PointBatchDA within this
// call, nothing since could change what it was made from. Its buffers are then also
// still the bound ones, as ORAPlannedSteps finds them (every change of a bound element
// drops the steps), and the elements' forms are the ones its pointing wrote: the row
// needs no look at its bindings. Inline: the FETCH of a new batch serves its first row
// here.
// v: the statement's row buffer (the caller's own reference: a caller that has just
// set the batch's first row lets the compiler see it).
[[gnu::always_inline]] inline int ServeBatchRow(CLIStmtRec* pStmt, const ORowBuf& v, int16_t cMark, const ORowSteps* k,
                                                bool fFresh)
{
    const int32_t iRow = v.iSelPos;
    if (iRow < 0 || iRow >= v.cSelDim) return ORA_ROW_DECLINED;
    const int16_t cItem = k->cItem;
    // Columns past the items are marked by the long way.
    if (cMark > cItem) return ORA_ROW_DECLINED;
    const ORowStep* pStep = k->aStep;
    const orart_into* pInto = k->aInto;
    // The whole row is checked before anything is written: a declined row finds the row
    // buffer and the elements as the FETCH left them.
    double aNumber[ORA_ROW_STEPS];
    for (int16_t b = 0; b < cItem; ++b) {
        const CLIDescItem* pApp = pStep[b].pApp;
        const ORowData* pRow = pStep[b].pRow;
        // The buffers are still the plan's (SQLBindCol and SQLGetData set the length
        // word and the indicator as one, 4 bytes wide), and the batch holds the value in
        // the form the step was made for.
        if (!fFresh && (pApp->rgbValue != pInto[b].pValue || pApp->pcbValue != pInto[b].pLenInd ||
                        pApp->fType != pStep[b].fAppType || pRow->fNumTyped != pStep[b].fNumTyped))
            return ORA_ROW_DECLINED;
        const int16_t ind = pRow->pInd[iRow];
        if (ind == -1) continue;
        if (ind != 0) return ORA_ROW_DECLINED;
        if (pInto[b].kind == ORART_INTO_TEXT ? pApp->cbOctedLen != pInto[b].room
                                             : !PlannedNumber(pRow, iRow, pInto[b].kind, &aNumber[b]))
            return ORA_ROW_DECLINED;
    }
    int rc = 0;
    for (int16_t b = 0; b < cItem; ++b) {
        ORowData* pRow = pStep[b].pRow;
        CLIDescItem* pApp = pStep[b].pApp;
        const int32_t kind = pInto[b].kind;
        char* out = static_cast<char*>(pApp->rgbValue);
        int32_t* pWord = static_cast<int32_t*>(pApp->pcbValue);  // also the indicator
        const int16_t ind = pRow->pInd[iRow];
        if (b < cMark) pApp->cbColName = 0;  // bound: the served-row mark
        pRow->iDataPos = 0;
        pApp->fNullAble = ind;
        if (ind == -1) {
            // ORAConvertKnown's NULL: the buffer cleared, the length word -1.
            ORAClearForNull(pApp);
            if (pWord != nullptr) PutWord(pWord, 4, SQL_NULL_DATA);
            continue;
        }
        if (kind != ORART_INTO_TEXT) {
            const double d = aNumber[b];
            if (kind == ORART_INTO_LONG) {
                const auto l = static_cast<int32_t>(static_cast<int64_t>(d));
                std::memcpy(out, &l, sizeof l);
            } else if (kind == ORART_INTO_SHORT) {
                const auto h = static_cast<int16_t>(static_cast<int64_t>(d));
                std::memcpy(out, &h, sizeof h);
            } else {
                std::memcpy(out, &d, sizeof d);
            }
            if (pWord != nullptr) PutWord(pWord, 4, pApp->cbOctedLen);
            continue;
        }
        // PiecesIntoChar from the start of the value, then FinishText of plain text, written
        // out for the one case they meet here (a call to the general pair costs about 85 a
        // row); BatchRowsServeAsTheLongWay compares the two byte for byte.
        char* pValue = static_cast<char*>(pRow->pData) + static_cast<ptrdiff_t>(iRow) * pRow->cbLen;
        uint16_t cbLeft16 = 0;
        std::memcpy(&cbLeft16, pValue, sizeof cbLeft16);
        const int32_t cbLeft = std::min<int32_t>(cbLeft16, pRow->cbLen - 2);
        const int32_t room = pApp->cbOctedLen;
        if (cbLeft <= room) {
            std::memcpy(out, pValue + 2, static_cast<size_t>(cbLeft));
            out[cbLeft] = '\0';
            if (pWord != nullptr) out[room] = '\0';
        } else {
            // Cut: the rest waits in the row buffer for SQLGetData, as the long way leaves it.
            std::memcpy(out, pValue + 2, static_cast<size_t>(room));
            out[room] = '\0';
            const auto cbNowLeft = static_cast<uint16_t>(cbLeft - room);
            std::memcpy(pValue, &cbNowLeft, sizeof cbNowLeft);
            RaiseCut(pStmt, pRow, room, b, &rc);
        }
        if (pWord != nullptr) PutWord(pWord, 4, cbLeft);
    }
    ++ORAStmtOf(pStmt)->vSteps.cBatchRows;
    return rc;
}

}  // namespace orow
