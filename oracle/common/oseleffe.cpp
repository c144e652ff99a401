// Row buffer and fetch serving: the select SQLDA pointed before each FETCH, the buffered
// row delivered into the bound columns, and a fetched row set completed in the
// application's arrays. Traces as part of the descriptor module.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "clilog.h"
#include "clidiag.h"
#include "ogetdata.h"
#include "orart.h"
#include "orasqlda.h"

static const char kMod[] = "orasqlda";

// The batch road of a query's fetch: the select descriptor pointed by the kept steps
// before the FETCH of a new batch, and a row of the batch served by the kept plan.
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
// needs no look at its bindings.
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

using namespace orow;

namespace {

bool IsCharType(int16_t fType)
{
    // SQL_C_DEFAULT stays only on binary columns, whose values go out as their bytes.
    return fType == SQL_C_CHAR || fType == SQL_C_VARCHAR || fType == SQL_C_DEFAULT;
}

bool IsNumberType(int16_t fType)
{
    return fType == SQL_C_LONG || fType == SQL_C_SHORT || fType == SQL_C_FLOAT || fType == SQL_C_DOUBLE;
}

// Width and Oracle type of a numeric buffer type; false for any other type.
bool NumberItem(int16_t fType, int32_t* pL, int16_t* pT)
{
    switch (fType) {
    case SQL_C_LONG: *pL = 4; *pT = ORART_INTEGER; return true;
    case SQL_C_SHORT: *pL = 2; *pT = ORART_INTEGER; return true;
    case SQL_C_FLOAT: *pL = 4; *pT = ORART_FLOAT; return true;
    case SQL_C_SQLFLOAT:
    case SQL_C_DOUBLE: *pL = 8; *pT = ORART_FLOAT; return true;
    default: return false;
    }
}

// Oracle type that character and default buffers fetch a column as: its bytes for
// RAW and LONG RAW, else fText.
int16_t CharItemType(const ORowData* pRow, int16_t fText)
{
    if (pRow != nullptr && pRow->fOraType == ORART_RAW) return ORART_RAW;
    if (pRow != nullptr && pRow->fOraType == ORART_LONGRAW) return ORART_LONGRAW;
    return fText;
}

const DbcInfo* DbcInfoOf(const CLIStmtRec* pStmt)
{
    return pStmt->parent != nullptr ? static_cast<const DbcInfo*>(pStmt->parent->dbcinfo) : nullptr;
}

// Items of the select list that have a row-buffer element, never more than the SQLDA
// was allocated for.
int16_t ItemCount(const CLIStmtRec* pStmt)
{
    const ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    int16_t n = v.pORowData != nullptr ? std::min(v.cDa, v.cDaMax) : 0;
    if (const DbcInfo* p = DbcInfoOf(pStmt); p != nullptr && p->cPrmMax > 0) n = std::min(n, p->cPrmMax);
    return std::max<int16_t>(n, 0);
}

ORowData* ItemOf(const CLIStmtRec* pStmt, int16_t i)
{
    const ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    return v.pORowData != nullptr && i >= 0 && i < v.cDa && i < v.cDaMax ? &v.pORowData[i] : nullptr;
}

bool HasBuffer(const ORowData* pRow)
{
    return pRow != nullptr && pRow->fFree != ORA_ROW_FREE && pRow->pData != nullptr;
}

// The bound application element of column i, or null.
CLIDescItem* BoundColumn(const CLIStmtRec* pStmt, int16_t i)
{
    const CLIDesc& d = pStmt->appRow;
    if (d.pDescItem == nullptr || i < 0 || i >= d.cDesc || i >= d.cDescMax) return nullptr;
    return d.pDescItem[i].rgbValue != nullptr ? &d.pDescItem[i] : nullptr;
}

int16_t SqlTypeOf(const CLIStmtRec* pStmt, int16_t i)
{
    const CLIDesc& d = pStmt->impRow;
    return d.pDescItem != nullptr && i >= 0 && i < d.cDesc && i < d.cDescMax ? d.pDescItem[i].fType : 0;
}

void SetRowWithColumn(CLIStmtRec* pStmt, int32_t row, int iCol)
{
    char arg[16];
    std::snprintf(arg, sizeof arg, "%d", iCol);
    CLISetErrorMsg(pStmt, row, arg);
}

// One delivery problem of a row: the result becomes the worse of the two, and the row
// goes on the statement unless a worse problem of the row holds it already.
void Raise(CLIStmtRec* pStmt, int32_t row, int iCol, int rcNew, int* pRc)
{
    if (rcNew < 0 || *pRc >= 0) SetRowWithColumn(pStmt, row, iCol);
    *pRc = rcNew < 0 || *pRc < 0 ? -1 : std::max(*pRc, rcNew);
}


inline int32_t GetWord(const void* p, uint8_t cbWidth)
{
    if (cbWidth == 2) {
        int16_t w;
        std::memcpy(&w, p, 2);
        return w;
    }
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}


void TraceEntry(const SQLDA* sdp, int16_t i, int16_t fType)
{
    if (!fTraceOn) return;
    CLI_TRACE_L(kMod, "cCnt", i);
    CLI_TRACE_L(kMod, "pAppDsc[cCnt].fType", fType);
    CLI_TRACE_L(kMod, "pDA->L[cCnt]", sdp->L[i]);
    CLI_TRACE_L(kMod, "pDA->T[cCnt]", sdp->T[i]);
}

// Row sets: Oracle fetches into the application's column arrays. Character elements
// are the room plus the terminator wide.
void PointRowSetEntry(CLIStmtRec* pStmt, SQLDA* sdp, int16_t i, int32_t cRowNum)
{
    CLIDescItem* pApp = BoundColumn(pStmt, i);
    if (pApp == nullptr) {
        PointEntry(sdp, i, nullptr, 0, ORART_VARCHAR2, nullptr);  // not fetched
        TraceEntry(sdp, i, 0);
        return;
    }
    const ORowData* pRow = ItemOf(pStmt, i);
    auto* I = static_cast<int16_t*>(pApp->pIndicator);
    int32_t L = 0;
    int16_t T = 0;
    if (IsCharType(pApp->fType)) {
        L = std::max(pApp->cbOctedLen + 1, 0);
        T = CharItemType(pRow, ORART_STRING);
        // Bytes come without a terminator: cleared first, a shorter value never shows
        // the end of an earlier one, and its length ends where its bytes end.
        if (T != ORART_STRING && L > 0)
            std::memset(pApp->rgbValue, 0, static_cast<size_t>(L) * static_cast<size_t>(cRowNum));
        PointEntry(sdp, i, pApp->rgbValue, L, T, I);
    } else if (NumberItem(pApp->fType, &L, &T)) {
        PointEntry(sdp, i, pApp->rgbValue, L, T, I);
    } else {
        PointEntry(sdp, i, nullptr, 0, ORART_VARCHAR2, nullptr);
    }
    TraceEntry(sdp, i, pApp->fType);
}

// ORASelectFromRowBuffer with the element and the binding of the item at hand.
bool FromRowBuffer(const CLIStmtRec* pStmt, const ORowData* pRow, const CLIDescItem* pApp, int16_t i)
{
    if (!HasBuffer(pRow)) return false;
    if (ORAStmtOf(pStmt)->vRow.cSelDim > 1) return true;
    if (pApp == nullptr) return true;  // kept for ORAGetData
    if (pRow->fBuffType == ORART_VARCHAR || pRow->fBuffType == ORART_VARRAW) return true;
    // A NUMERIC column bound without a length pointer is converted from its text too.
    return pApp->pcbValue == nullptr && SqlTypeOf(pStmt, i) == SQL_NUMERIC;
}

// One row: the row buffer, or straight into the bound buffer (its indicator is the
// element's fNullAble), or nothing for an unbound column without a buffer. Worked out
// as a step; ApplyStep does it.
ORowStep RowStepOf(CLIStmtRec* pStmt, int16_t i)
{
    ORowStep s{};
    ORowData* pRow = ItemOf(pStmt, i);
    CLIDescItem* pApp = BoundColumn(pStmt, i);
    const int16_t fType = pApp != nullptr ? pApp->fType : 0;
    s.pRow = pRow;
    s.pApp = pApp;
    s.T = ORART_VARCHAR2;
    s.fAppType = fType;
    s.fPlainText = pApp != nullptr && IsCharType(fType) && pApp->cbOctedLen >= 0 &&
                   !(pRow != nullptr && pRow->fOraType == ORART_NUMBER && fType != SQL_C_DEFAULT) &&
                   SqlTypeOf(pStmt, i) != SQL_CLI_BINARY;
    if (FromRowBuffer(pStmt, pRow, pApp, i)) {
        s.fFromBuffer = 1;
        // A NUMBER bound as a number comes as a double, never through its text.
        s.fNumTyped = pApp != nullptr && IsNumberType(fType) && pRow->fOraType == ORART_NUMBER &&
                      pRow->fBuffType == ORART_VARCHAR2;
        s.V = static_cast<char*>(pRow->pData);
        s.I = pRow->pInd;
        if (pApp != nullptr) s.fConvert = ORAConvertKind(pRow, s.fNumTyped, fType);
        if (s.fNumTyped != 0) {
            s.L = sizeof(double);
            s.T = ORART_FLOAT;
        } else {
            s.L = pRow->cbLen;
            s.T = pRow->fBuffType;
        }
        // VARCHAR2 values come without padding or terminator.
        if (s.fNumTyped == 0 && pRow->fBuffType == ORART_VARCHAR2) {
            s.pClear = pRow->pData;
            s.cbClear = static_cast<size_t>(std::max(pRow->cbLen, 0)) *
                        static_cast<size_t>(std::max<int16_t>(ORAStmtOf(pStmt)->vRow.cSelDim, 1));
        }
    } else if (pApp != nullptr) {
        // Without an indicator pointer the element still tells the delivery "not NULL".
        s.pNullAble = pApp;
        int16_t* I = pApp->pIndicator != nullptr ? &pApp->fNullAble : nullptr;
        int32_t L = 0;
        int16_t T = 0;
        if (IsCharType(fType) && pApp->cbOctedLen >= 0) {
            L = pApp->cbOctedLen;
            T = CharItemType(pRow, ORART_VARCHAR2);
            // The terminator's byte too: a value as long as the room ends inside the buffer.
            s.pClear = pApp->rgbValue;
            s.cbClear = static_cast<size_t>(L) + 1;
            s.V = static_cast<char*>(pApp->rgbValue);
            s.L = L;
            s.T = T;
            s.I = I;
        } else if (NumberItem(fType, &L, &T)) {
            // The type's own width, whatever length the binding gave.
            s.pClear = pApp->rgbValue;
            s.cbClear = static_cast<size_t>(L);
            s.V = static_cast<char*>(pApp->rgbValue);
            s.L = L;
            s.T = T;
            s.I = I;
        }
    } else {
        // LONG and LONG RAW items have no buffer: unbound, they are not fetched.
        s.T = pRow != nullptr ? pRow->fBuffType : int16_t{ORART_VARCHAR2};
    }
    return s;
}


void ApplySteps(SQLDA* sdp, const ORowStep* pStep, int16_t cItem)
{
    PointSteps(sdp, pStep, cItem);
    if (!fTraceOn) return;
    for (int16_t i = 0; i < cItem; ++i) TraceEntry(sdp, i, pStep[i].pApp != nullptr ? pStep[i].pApp->fType : 0);
}

// A plan entry for a number into the bound buffer of pApp: 4- or 2-byte integers and
// doubles only.
bool NumberEntry(const CLIDescItem* pApp, orart_into* e)
{
    switch (pApp->fType) {
    case SQL_C_LONG: e->kind = ORART_INTO_LONG; break;
    case SQL_C_SHORT: e->kind = ORART_INTO_SHORT; break;
    case SQL_C_DOUBLE: e->kind = ORART_INTO_DOUBLE; break;
    default: return false;
    }
    e->cbWord = pApp->cbOctedLen;
    return true;
}

// The run time's plan entry for item i, when its step is one the plan takes: a NUMBER
// fetched straight into a 4- or 2-byte integer or a double, or text fetched as VARCHAR
// into the row buffer and delivered whole or cut into a character buffer (what
// ORA_CONVERT_PIECES and FinishText do with plain text). The bound length word must
// also be the indicator, both 4 bytes wide, as SQLBindCol binds them.
// fBatch: the rows come in batches into the row buffer, where a NUMBER bound as one of
// those numbers is held as a double (ORA_CONVERT_TYPED_NUMBER).
bool IntoEntry(const ORowStep& s, orart_into* e, bool fBatch)
{
    const CLIDescItem* pApp = s.pApp;
    const ORowData* pRow = s.pRow;
    if (pApp == nullptr || pRow == nullptr || pApp->rgbValue == nullptr || pApp->pIndicator != pApp->pcbValue ||
        (pApp->pcbValue != nullptr && (pApp->cbLenWidth != 4 || pApp->cbIndWidth != 4)) || s.fAppType != pApp->fType)
        return false;
    *e = orart_into{};
    e->pValue = pApp->rgbValue;
    e->pLenInd = static_cast<int32_t*>(pApp->pcbValue);
    if (s.fFromBuffer == 0) {
        int32_t L = 0;
        int16_t T = 0;
        if (!NumberItem(pApp->fType, &L, &T) || s.L != L || s.T != T || s.V != pApp->rgbValue) return false;
        return NumberEntry(pApp, e);
    }
    if (s.fNumTyped != 0) {
        if (!fBatch || s.fConvert != ORA_CONVERT_TYPED_NUMBER || pRow->pInd == nullptr || pRow->pData == nullptr)
            return false;
        return NumberEntry(pApp, e);
    }
    // The element's length word is 16 bits: never a longer value.
    if (pApp->fType != SQL_C_CHAR || s.fConvert != ORA_CONVERT_PIECES || s.fPlainText == 0 || s.fNumTyped != 0 ||
        pRow->fBuffType != ORART_VARCHAR || pRow->pInd == nullptr || pRow->pData == nullptr || pRow->cbLen < 2 ||
        pRow->cbLen - 2 > UINT16_MAX || pApp->cbOctedLen < 0)
        return false;
    e->kind = ORART_INTO_TEXT;
    e->room = pApp->cbOctedLen;
    e->cbItem = pRow->cbLen - 2;
    return true;
}

// The plan of a row, when every item is bound one-row-at-a-time as the plan takes
// (fBatch: rows of batches of more than one).
bool IntoPlan(ORowSteps* k, bool fBatch)
{
    if (k->cItem < 1 || k->cItem > ORART_INTO_MAX || (fBatch ? k->cSelDim < 2 : k->cSelDim != 1) || k->iRowNum != 0)
        return false;
    for (int16_t i = 0; i < k->cItem; ++i)
        if (!IntoEntry(k->aStep[i], &k->aInto[i], fBatch)) return false;
    return true;
}



// Character delivery after the value is in the buffer (steps for NUMBER text, the
// length and CLI_VARCHAR). e: the length the conversion left, or the full length of a
// value the FETCH cut; fExact: the conversion copied the whole value and e is its
// length (the text ends there).
// fPlain: a kept step found the column plain text (ORowStep::fPlainText).
void FinishText(CLIStmtRec* pStmt, int16_t b, const ORowData* pRow, CLIDescItem* pApp, int32_t e, bool fExact,
                int* pRc, bool fPlain)
{
    auto* buf = static_cast<char*>(pApp->rgbValue);
    const int32_t cbStored = pApp->cbOctedLen;
    if (cbStored < 0) return;
    if (!fPlain && pRow != nullptr && pRow->fOraType == ORART_NUMBER && pApp->fType != SQL_C_DEFAULT) {
        const auto cbText = static_cast<int32_t>(strnlen(buf, static_cast<size_t>(cbStored)));
        int32_t k = 0;
        if (static_cast<uint32_t>(e) <= static_cast<uint32_t>(cbStored) && cbText > 0 && buf[0] == ' ') {
            while (k < cbText && buf[k] == ' ') ++k;
            e = cbText - k;
        }
        if (k < cbStored && buf[k] == '#') Raise(pStmt, cli::ERR_NUMBER_SHOWN, b + 1, -1, pRc);
        if (k > 0) {
            std::memmove(buf, buf + k, static_cast<size_t>(e));
            buf[e] = '\0';
        }
    }
    if (pApp->pcbValue == nullptr) return;
    int32_t cbLen;
    if (!fPlain && SqlTypeOf(pStmt, b) == SQL_CLI_BINARY) {
        // A LONG RAW fetched whole into the buffer has no length of its own.
        cbLen = pRow != nullptr && pRow->fOraType == ORART_LONGRAW && e <= 0 ? cbStored : e;
    } else {
        buf[cbStored] = '\0';
        cbLen = fExact && e >= 0 && e <= cbStored
                    ? e
                    : std::max(e, static_cast<int32_t>(strnlen(buf, static_cast<size_t>(cbStored))));
        const DbcInfo* pODbc = DbcInfoOf(pStmt);
        // Only blanks inside the buffer are looked at; a cut value keeps its full length.
        if (pODbc != nullptr && (pODbc->fOpt & ORA_OPT_VARCHAR) != 0 && cbLen <= cbStored)
            while (cbLen > 0 && buf[cbLen - 1] == ' ') --cbLen;
        if (cbLen < cbStored) buf[cbLen] = '\0';
    }
    PutWord(pApp->pcbValue, pApp->cbLenWidth, cbLen);
}



// A bound buffer a one-row FETCH writes straight into is cleared before it (ApplyStep);
// its bytes are kept first, each as its address, its size and the bytes.
struct EndKeepHead {
    void* p;
    size_t cb;
};

// False when no memory: the end then leaves the buffer cleared.
bool KeepBytes(ORAStmt* pOStmt, void* p, size_t cb)
{
    const size_t cbNeed = pOStmt->cbEndKeep + sizeof(EndKeepHead) + cb;
    if (cbNeed > UINT32_MAX) return false;
    if (cbNeed > pOStmt->cbEndKeepMax) {
        const size_t cbNew = std::min<size_t>(std::max<size_t>(cbNeed * 2, 256), UINT32_MAX);
        auto* pNew = static_cast<char*>(CLIGetMemory(cbNew));
        if (pNew == nullptr) return false;
        if (pOStmt->cbEndKeep != 0) std::memcpy(pNew, pOStmt->pEndKeep, pOStmt->cbEndKeep);
        CLIFreeMemory(pOStmt->pEndKeep);
        pOStmt->pEndKeep = pNew;
        pOStmt->cbEndKeepMax = static_cast<uint32_t>(cbNew);
    }
    const EndKeepHead head{p, cb};
    std::memcpy(pOStmt->pEndKeep + pOStmt->cbEndKeep, &head, sizeof head);
    std::memcpy(pOStmt->pEndKeep + pOStmt->cbEndKeep + sizeof head, p, cb);
    pOStmt->cbEndKeep = static_cast<uint32_t>(cbNeed);
    return true;
}

// The bytes step s clears in a bound buffer, kept.
inline void KeepCleared(ORAStmt* pOStmt, const ORowStep& s)
{
    if (s.pNullAble != nullptr && s.pClear != nullptr && s.cbClear > 0) KeepBytes(pOStmt, s.pClear, s.cbClear);
}

}  // namespace

[[gnu::noinline]] const ORowSteps* orow::MakeRowSteps(CLIStmtRec* pStmt)
{
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    ORowSteps& k = pOStmt->vSteps;
    k.fValid = 0;
    const int16_t cItem = ItemCount(pStmt);
    if (cItem > ORA_ROW_STEPS || pOStmt->iRowNum > 0) return nullptr;
    for (int16_t i = 0; i < cItem; ++i) k.aStep[i] = RowStepOf(pStmt, i);
    k.cItem = cItem;
    k.cSelDim = pOStmt->vRow.cSelDim;
    k.cDa = pOStmt->vRow.cDa;
    k.cDaMax = pOStmt->vRow.cDaMax;
    k.pDbc = pStmt->parent;
    k.cDesc = pStmt->appRow.cDesc;
    k.iRowNum = pOStmt->iRowNum;
    k.pAppItems = pStmt->appRow.pDescItem;
    k.pImpItems = pStmt->impRow.pDescItem;
    k.pRowData = pOStmt->vRow.pORowData;
    const bool fBatch = k.cSelDim > 1;
    const bool fPlan = IntoPlan(&k, fBatch);
    k.fInto = fPlan && !fBatch ? 1 : 0;
    k.fBatch = fPlan && fBatch ? 1 : 0;
    k.fValid = 1;
    return &k;
}

// Out of line, so the row's loop stays short.
[[gnu::cold, gnu::noinline]] void orow::RaiseCut(CLIStmtRec* pStmt, ORowData* pRow, int32_t room, int16_t b, int* pRc)
{
    pRow->iDataPos = room;
    Raise(pStmt, cli::ERR_TRUNCATED, b + 1, 1, pRc);
}

extern "C" {

bool ORASelectFromRowBuffer(const CLIStmtRec* pStmt, int16_t i)
{
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return false;
    return FromRowBuffer(pStmt, ItemOf(pStmt, i), BoundColumn(pStmt, i), i);
}

int ORASetSelectRowDA(CLIStmtRec* pStmt, SQLDA* sdp)
{
    if (fTraceOn) {  // one check of the switch for the lines of a row
        CLI_CALLED(kMod, "ORASetSelectRowDA");
        CLI_TRACE_P(kMod, "pStmt", pStmt);
    }
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr || sdp == nullptr) return 0;
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    // Kept bytes serve the FETCH that follows this call only.
    pOStmt->cbEndKeep = 0;
    CLI_TRACE_L(kMod, "pOStmt->iRowNum", pOStmt->iRowNum);
    if (pOStmt->iRowNum > 0) {
        const int16_t cItem = ItemCount(pStmt);
        for (int16_t i = 0; i < cItem; ++i) PointRowSetEntry(pStmt, sdp, i, pOStmt->iRowNum);
        sdp->N = cItem;
        return 0;
    }
    const ORowBuf& v = pOStmt->vRow;
    if (fTraceOn) {
        CLI_TRACE_L(kMod, "pOStmt->vRow.cSelData", v.cSelData);
        CLI_TRACE_L(kMod, "pOStmt->vRow.iSelPos", v.iSelPos);
    }
    if (v.iSelPos < v.cSelData) return 0;  // buffered rows remain
    // Only a FETCH of one row writes into bound buffers.
    const bool fKeep = v.cSelDim <= 1;
    // The steps are worked out once while the bindings stay: the same entries and
    // clearing on every row, without deciding them again.
    if (const ORowSteps* k = RowSteps(pStmt); k != nullptr) {
        if (fKeep)
            for (int16_t i = 0; i < k->cItem; ++i) KeepCleared(pOStmt, k->aStep[i]);
        ApplySteps(sdp, k->aStep, k->cItem);
        return 0;
    }
    const int16_t cItem = ItemCount(pStmt);
    for (int16_t i = 0; i < cItem; ++i) {
        const ORowStep st = RowStepOf(pStmt, i);
        if (fKeep) KeepCleared(pOStmt, st);
        ApplyStep(sdp, i, st);
        TraceEntry(sdp, i, st.pApp != nullptr ? st.pApp->fType : 0);
    }
    sdp->N = cItem;
    return 0;
}

void ORAPutBackClearedBytes(CLIStmtRec* pStmt)
{
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pOStmt == nullptr || pOStmt->cbEndKeep == 0) return;
    for (uint32_t at = 0; at + sizeof(EndKeepHead) <= pOStmt->cbEndKeep;) {
        EndKeepHead head;
        std::memcpy(&head, pOStmt->pEndKeep + at, sizeof head);
        std::memcpy(head.p, pOStmt->pEndKeep + at + sizeof head, head.cb);
        at += static_cast<uint32_t>(sizeof head + head.cb);
    }
    pOStmt->cbEndKeep = 0;
}

void ORAFreeEndKeep(ORAStmt* pOStmt)
{
    CLIFreeMemory(pOStmt->pEndKeep);
    pOStmt->pEndKeep = nullptr;
    pOStmt->cbEndKeep = 0;
    pOStmt->cbEndKeepMax = 0;
}

int ORASetSelectAppRow(CLIStmtRec* pStmt)
{
    if (fTraceOn) {
        CLI_CALLED(kMod, "ORASetSelectAppRow");
        CLI_TRACE_P(kMod, "pStmt", pStmt);
    }
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return 0;
    const ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    CLI_TRACE_L(kMod, "(pOStmt->vRow).cDa", v.cDa);
    // The kept steps tell which columns are bound and which come from the row buffer.
    const ORowSteps* k = RowSteps(pStmt);
    const int16_t cItem = k != nullptr ? k->cItem : ItemCount(pStmt);
    const int32_t iRow = v.iSelPos;
    const bool fRowInBuffer = iRow >= 0 && iRow < std::max<int16_t>(v.cSelDim, 1);
    int rc = 0;
    for (int16_t b = 0; b < cItem; ++b) {
        ORowData* pRow = &v.pORowData[b];
        pRow->iDataPos = 0;
        CLIDescItem* pApp = k != nullptr ? k->aStep[b].pApp : BoundColumn(pStmt, b);
        if (pApp == nullptr) continue;
        int32_t e = 0;
        bool fExact = false;
        // With more than one row a batch, every item with a buffer comes from it.
        if (k != nullptr ? k->aStep[b].fFromBuffer != 0 : FromRowBuffer(pStmt, pRow, pApp, b)) {
            pApp->fNullAble = fRowInBuffer && pRow->pInd != nullptr ? pRow->pInd[iRow] : 0;
            // The step named the conversion: straight to it while the element and the
            // binding are still as they were when it was chosen.
            const uint8_t fKind = k != nullptr && k->fLongWay == 0 && fRowInBuffer && pRow->pData != nullptr &&
                                          pApp->rgbValue != nullptr && pApp->fType == k->aStep[b].fAppType &&
                                          pRow->fNumTyped == k->aStep[b].fNumTyped
                                      ? k->aStep[b].fConvert
                                      : ORA_CONVERT_ANY;
            const int rcConvert =
                fKind != ORA_CONVERT_ANY ? ORAConvertKnown(fKind, pRow, iRow, pApp) : ORAConvertData(pStmt, pRow, pApp);
            if (rcConvert < 0 || (rcConvert > 0 && IsNumberType(pApp->fType)))
                Raise(pStmt, cli::ERR_OVERFLOW, b + 1, -1, &rc);
            else if (rcConvert > 0)
                Raise(pStmt, cli::ERR_TRUNCATED, b + 1, 1, &rc);
            e = pApp->pcbValue != nullptr ? GetWord(pApp->pcbValue, pApp->cbLenWidth) : 0;
            fExact = rcConvert == 0 && pApp->pcbValue != nullptr;
        } else if (pApp->fNullAble > 0) {
            // The FETCH cut the value; the indicator holds its full length.
            e = pApp->fNullAble;
            Raise(pStmt, cli::ERR_TRUNCATED, b + 1, 1, &rc);
        }
        if (pApp->pIndicator != nullptr) PutWord(pApp->pIndicator, pApp->cbIndWidth, pApp->fNullAble);
        if (pApp->fNullAble == -1) continue;
        if (IsCharType(pApp->fType))
            FinishText(pStmt, b, pRow, pApp, e, fExact, &rc,
                       k != nullptr && k->fLongWay == 0 && k->aStep[b].fPlainText != 0 &&
                           pApp->fType == k->aStep[b].fAppType);
        else if (pApp->pcbValue != nullptr)
            PutWord(pApp->pcbValue, pApp->cbLenWidth, pApp->cbOctedLen);
    }
    return rc;
}

const ORowSteps* ORAPlannedSteps(CLIStmtRec* pStmt, const DbcInfo* pODbc)
{
    // CLI_VARCHAR trims the blanks of text: FinishText's own way.
    if ((pODbc->fOpt & ORA_OPT_VARCHAR) != 0) return nullptr;
    const ORowSteps* k = RowSteps(pStmt);
    // The plan's buffers are still the bound ones without a look at each element: every
    // change of a bound element drops the steps (SQLBindCol unless bound the same again,
    // SQL_UNBIND), SQLGetData only lends an unbound element for its call, and a moved
    // element array fails RowSteps' own check.
    return k != nullptr && k->fInto != 0 && k->fLongWay == 0 ? k : nullptr;
}

int ORASetSelectPlannedRow(CLIStmtRec* pStmt, const ORowSteps* k, const int32_t* out, int16_t cMark)
{
    int rc = 0;
    // Read once: the writes below could otherwise be taken to change the steps.
    const int16_t cItem = k->cItem;
    const ORowStep* pStep = k->aStep;
    const orart_into* pInto = k->aInto;
    for (int16_t b = 0; b < cItem; ++b) {
        ORowData* pRow = pStep[b].pRow;
        CLIDescItem* pApp = pStep[b].pApp;  // the column's own element (the steps were made from appRow)
        const int32_t got = out[b];
        const int16_t fNull = got < 0 ? int16_t{-1} : int16_t{0};
        // Bound: the plan's buffer (never null) is the element's while the steps stand.
        if (b < cMark) pApp->cbColName = 0;
        pRow->iDataPos = 0;
        pApp->fNullAble = fNull;
        if (pInto[b].kind != ORART_INTO_TEXT) continue;
        // What the FETCH into the row buffer (its one row) and the delivery from it leave there.
        pRow->fNumTyped = 0;
        pRow->pInd[0] = fNull;
        if (got > pInto[b].room) RaiseCut(pStmt, pRow, pInto[b].room, b, &rc);
    }
    return rc;
}



int ORASetSelectBatchRow(CLIStmtRec* pStmt, int16_t cMark)
{
    // The trace lines and CLI_VARCHAR's trimming are the long way's.
    if (fTraceOn || pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return ORA_ROW_DECLINED;
    const ORowSteps* k = RowSteps(pStmt);
    if (k == nullptr || k->fBatch == 0 || k->fLongWay != 0) return ORA_ROW_DECLINED;
    const DbcInfo* pODbc = DbcInfoOf(pStmt);
    if (pODbc == nullptr || (pODbc->fOpt & ORA_OPT_VARCHAR) != 0) return ORA_ROW_DECLINED;
    return ServeBatchRow(pStmt, ORAStmtOf(pStmt)->vRow, cMark, k, false);
}

const ORowSteps* ORAPointBatchDA(CLIStmtRec* pStmt, const DbcInfo* pODbc, SQLDA* sdp)
{
    return PointBatchDA(pStmt, pODbc, sdp);
}

int ORAServeBatchRowPointed(CLIStmtRec* pStmt, int16_t cMark, const ORowSteps* k)
{
    return ServeBatchRow(pStmt, ORAStmtOf(pStmt)->vRow, cMark, k, true);
}

int ORASetSelectAppDimRow(CLIStmtRec* pStmt, int32_t cRows)
{
    CLI_CALLED(kMod, "ORASetSelectAppDimRow");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr) return 0;
    CLI_TRACE_L(kMod, "pStmt->appRow.cDesc", pStmt->appRow.cDesc);
    CLI_TRACE_L(kMod, "pOStmt->iRowNum", ORAStmtOf(pStmt)->iRowNum);
    cRows = std::clamp(cRows, 0, std::max(ORAStmtOf(pStmt)->iRowNum, 0));
    const int16_t cItem = ItemCount(pStmt);
    int rc = 0;
    for (int16_t j = 0; j < cItem; ++j) {
        CLIDescItem* pApp = BoundColumn(pStmt, j);
        if (pApp == nullptr) continue;
        const bool fChar = IsCharType(pApp->fType);
        int32_t cbNumber = 0;
        int16_t tNumber = 0;
        const bool fNumber = NumberItem(pApp->fType, &cbNumber, &tNumber);
        if (!fChar && !fNumber) continue;  // never fetched
        const int32_t cbElem = fChar ? pApp->cbOctedLen + 1 : cbNumber;
        auto* V = static_cast<char*>(pApp->rgbValue);
        // Last row first: a 4-byte indicator array is widened in place from the 16-bit
        // indicators Oracle wrote into its first half.
        for (int32_t i = cRows - 1; i >= 0; --i) {
            int16_t ind = 0;
            if (pApp->pIndicator != nullptr) {
                std::memcpy(&ind, static_cast<const char*>(pApp->pIndicator) + static_cast<size_t>(i) * 2, 2);
                PutWord(pApp->pIndicator, pApp->cbIndWidth, ind, i);
            }
            char* pElem = V + static_cast<size_t>(i) * static_cast<size_t>(std::max(cbElem, 0));
            if (ind == -1) {
                if (cbElem > 0) std::memset(pElem, 0, fChar ? 1 : static_cast<size_t>(cbElem));
                continue;
            }
            int32_t cbLen;
            if (ind > 0) {
                SetRowWithColumn(pStmt, IsNumberType(pApp->fType) ? cli::ERR_OVERFLOW : cli::ERR_TRUNCATED, j + 1);
                rc = 1;
                cbLen = ind;
            } else {
                cbLen = fChar ? static_cast<int32_t>(strnlen(pElem, static_cast<size_t>(std::max(cbElem, 0))))
                              : cbNumber;
            }
            if (pApp->pcbValue != nullptr) PutWord(pApp->pcbValue, pApp->cbLenWidth, cbLen, i);
        }
    }
    return rc;
}

}  // extern "C"
