// Bind and select descriptors: the statement's parameters into the connection's bind
// SQLDA, the described select list into the row buffer and impRow, and the sizes of
// both (descriptor sets, row-buffer elements, rows per array fetch).
#include "orasqlda.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "clilog.h"
#include "clidiag.h"
#include "orart.h"
#include "pf.h"

static const char kMod[] = "orasqlda";

namespace {

constexpr int16_t kNameRoom = 32;         // smallest column-name buffer

// Oracle external types.
constexpr int16_t kVarchar2 = ORART_VARCHAR2, kNumber = ORART_NUMBER, kInteger = ORART_INTEGER,
                  kFloat = ORART_FLOAT, kString = ORART_STRING, kLong = ORART_LONG,
                  kVarchar = ORART_VARCHAR, kRowid = ORART_ROWID, kDate = ORART_DATE,
                  kVarraw = ORART_VARRAW, kRaw = ORART_RAW, kLongRaw = ORART_LONGRAW,
                  kChar = ORART_CHAR, kRowidDesc = 104, kMlslabel = 106;

sql_context ContextOf(const DbcInfo* pODbc)
{
    return pODbc != nullptr ? pODbc->context : nullptr;
}

DbcInfo* DbcInfoOf(const CLIStmtRec* pStmt)
{
    return pStmt->parent != nullptr ? static_cast<DbcInfo*>(pStmt->parent->dbcinfo) : nullptr;
}

void SetRowWithNumber(CLIStmtRec* pStmt, int32_t row, long n)
{
    char arg[24];
    std::snprintf(arg, sizeof arg, "%ld", n);
    CLISetErrorMsg(pStmt, row, arg);
}

// Common start of both bind fillers: the parameter count, checked against the items
// that bdp was allocated with (cPrmMax of the connection), and an impParam element
// for every parameter. The count, or -1 with the row raised.
[[gnu::always_inline]] inline int16_t BindCount(CLIStmtRec* pStmt, SQLDA* bdp)
{
    const int16_t cPar = std::max<int16_t>(pStmt->appParam.cDesc, 0);
    const DbcInfo* pODbc = DbcInfoOf(pStmt);
    // A parameter bound past the markers raises cDesc; bdp holds no more than its items.
    const int32_t cCap = pODbc != nullptr ? pODbc->cPrmMax : bdp->N;
    if (cPar > cCap) {
        SetRowWithNumber(pStmt, cli::ERR_TOO_MANY_PARAMS, cCap);
        return -1;
    }
    if (cPar > 0 && (pStmt->appParam.pDescItem == nullptr || pStmt->appParam.cDescMax < cPar))
        return cli::Fail(pStmt, cli::ERR_CALL_ORDER);
    if (pStmt->impParam.cDescMax < cPar && ORAGrowDesc(&pStmt->impParam, cPar) != 0)
        return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
    return cPar;
}

// L and T of the numeric application types; false for any other type.
bool NumericItem(int16_t fType, int32_t* pL, int16_t* pT)
{
    switch (fType) {
    case SQL_C_LONG: *pL = 4; *pT = kInteger; return true;
    case SQL_C_SHORT: *pL = 2; *pT = kInteger; return true;
    case SQL_C_FLOAT: *pL = 4; *pT = kFloat; return true;
    case SQL_C_DOUBLE: *pL = 8; *pT = kFloat; return true;
    default: return false;
    }
}

// Items of a fill that ORASetParamDA can tell apart as written from their binding alone.
constexpr int16_t kFixedParams = 64;

[[gnu::always_inline]] inline bool FixedParam(uint64_t uFixed, int16_t i)
{
    return i < kFixedParams && ((uFixed >> i) & 1U) != 0;
}

// fNullAble of a parameter from its indicator word.
[[gnu::always_inline]] inline int16_t NullMark(int32_t ind)
{
    return static_cast<int16_t>(ind == SQL_NULL_DATA ? -1 : 0);
}

// bdp holds whole the statement's last one-row fill (bdp is written by fills alone, each
// noting itself in uBdpParams) and the bindings it was made from stand: every change of
// a binding or a set forgets it (fParamsIn); SQL_RESET_PARAMS empties the set (cDesc).
// A PL/SQL block's fill is never noted (its texts are rewritten in bdp after it).
// The caller has found the trace switch off.
[[gnu::always_inline]] inline bool ParamsIn(const CLIStmtRec* pStmt, const ORAStmt* pOStmt, const SQLDA* bdp)
{
    const DbcInfo* pODbc = DbcInfoOf(pStmt);
    return pOStmt->fParamsIn != 0 && pODbc != nullptr && pODbc->uBdpParams == pOStmt->uParamsId &&
           pODbc->bdp == bdp && pStmt->appParam.cDesc == pOStmt->cParamsIn && pOStmt->fExecLongWay == 0;
}

// A whole fill of bdp: what the next execute of the statement can keep. A PL/SQL
// block's character parameters are rewritten in bdp after the fill (incl_exe.cpp).
void NoteParams(CLIStmtRec* pStmt, DbcInfo* pODbc, const SQLDA* bdp, int16_t cPar, uint64_t uFixed)
{
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pOStmt == nullptr || pODbc == nullptr || pODbc->bdp != bdp || pStmt->kind == CLI_KIND_PLSQL) return;
    static std::atomic<uint64_t> s_uParamsIds{0};
    if (pOStmt->uParamsId == 0) pOStmt->uParamsId = s_uParamsIds.fetch_add(1, std::memory_order_relaxed) + 1;
    pOStmt->fParamsIn = 1;
    pOStmt->cParamsIn = cPar;
    pOStmt->uParamsFixed = uFixed;
    const uint64_t uAll = cPar >= kFixedParams ? ~uint64_t{0} : (uint64_t{1} << cPar) - 1;
    pOStmt->fParamsFixed = cPar <= kFixedParams && uFixed == uAll ? 1 : 0;
    pODbc->uBdpParams = pOStmt->uParamsId;
}

void TraceItem(int16_t i, const CLIDescItem& app, const CLIDescItem& imp)
{
    CLI_TRACE_L(kMod, "cCnt", i);
    CLI_TRACE_L(kMod, "pAppDsc[cCnt].fType", app.fType);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].fType", imp.fType);
}

// Bytes one row takes in a row-buffer element.
size_t RowBytes(int16_t t, int16_t fBuffType, int32_t cbLen)
{
    // A NUMBER's text element may also hold the batch as doubles (bound as a number).
    if (t == kNumber && fBuffType == kVarchar2) return static_cast<size_t>(std::max<int32_t>(cbLen, sizeof(double)));
    return static_cast<size_t>(std::max<int32_t>(cbLen, 0));
}

// Bytes of a row-buffer element's data for cSelDim rows.
size_t RowDataBytes(int16_t t, int16_t fBuffType, int32_t cbLen, int16_t cSelDim)
{
    size_t cbData = RowBytes(t, fBuffType, cbLen) * static_cast<size_t>(cSelDim);
    if (fBuffType == kVarchar2 || fBuffType == kChar) cbData += 1;
    return cbData;
}

// Length of item i's name as FillImpRow takes it from sdp.
int32_t NameLength(const SQLDA* sdp, int16_t i)
{
    int32_t cbName = sdp->C != nullptr ? std::max<int32_t>(sdp->C[i], 0) : 0;
    if (sdp->M != nullptr) cbName = std::min<int32_t>(cbName, std::max<int16_t>(sdp->M[i], 0));
    if (sdp->S == nullptr || sdp->S[i] == nullptr) cbName = 0;
    return cbName;
}

bool KeepsShape(const CLIStmtRec* pStmt, const SQLDA* sdp)
{
    return pStmt->kind == CLI_KIND_SELECT && sdp->F > 0 && sdp->F <= ORA_ROW_STEPS && !fTraceOn;
}

// impRow element i from the item: types, sizes and the column name.
int FillImpRow(CLIStmtRec* pStmt, SQLDA* sdp, int16_t i, const ORAItemForm& f, int32_t L, int fNull)
{
    CLIDescItem& imp = pStmt->impRow.pDescItem[i];
    const int32_t cbName = NameLength(sdp, i);
    const char* vcName = sdp->S != nullptr ? sdp->S[i] : nullptr;
    if (imp.cbColName <= cbName || imp.vcColName == nullptr) {
        const int32_t cbRoom = cbName >= kNameRoom ? cbName + 1 : kNameRoom;
        auto* p = static_cast<char*>(CLIGetMemory(static_cast<size_t>(cbRoom)));
        if (p == nullptr) return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
        CLIFreeMemory(imp.vcColName);
        imp.vcColName = p;
        imp.cbColName = static_cast<int16_t>(cbRoom);
    }
    if (cbName > 0) std::memcpy(imp.vcColName, vcName, static_cast<size_t>(cbName));
    imp.vcColName[cbName] = '\0';

    imp.fType = f.fSqlType;
    imp.cbLen = f.cbImpLen;
    imp.cbOctedLen = L;
    imp.cbPrec = f.cbPrec;
    imp.cbScale = f.cbScale;
    imp.fDateType = f.fDateType;
    imp.fNullAble = static_cast<int16_t>(fNull ? 1 : 0);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].fType", imp.fType);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].cbLen", imp.cbLen);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].cbOctedLen", imp.cbOctedLen);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].cbPrec", imp.cbPrec);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].cbScale", imp.cbScale);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].fDateType", imp.fDateType);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].fNullAble", imp.fNullAble);
    CLI_TRACE_S(kMod, "pImpDsc[cCnt].vcColName", imp.vcColName);
    CLI_TRACE_L(kMod, "pImpDsc[cCnt].cbColName", imp.cbColName);
    return 0;
}

// Buffers of a row-buffer element for cSelDim rows; LONG and LONG RAW items get none.
// The old buffers go only once the new ones are there.
int FillRowData(CLIStmtRec* pStmt, ORowData* pRow, int16_t t, const ORAItemForm& f, int16_t cSelDim)
{
    if (t == kLong || t == kLongRaw) {
        ORAFreeRowData(pRow);
        pRow->fBuffType = f.fBuffType;
        pRow->fOraType = t;
        pRow->iDataPos = 0;
        pRow->fChkFrac = 0;
        return 0;
    }
    const size_t cbInd = static_cast<size_t>(cSelDim) * sizeof(int16_t);
    const size_t cbData = RowDataBytes(t, f.fBuffType, f.cbLen, cSelDim);
    auto* pInd = static_cast<int16_t*>(CLIGetMemory(cbInd));
    void* pData = CLIGetMemory(cbData);
    if (pInd == nullptr || pData == nullptr) {
        CLIFreeMemory(pInd);
        CLIFreeMemory(pData);
        return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
    }
    std::memset(pInd, 0, cbInd);
    std::memset(pData, 0, cbData);
    ORAFreeRowData(pRow);
    pRow->pData = pData;
    pRow->pInd = pInd;
    pRow->iDataPos = 0;
    pRow->cbLen = f.cbLen;
    pRow->fChkFrac = 0;
    pRow->fBuffType = f.fBuffType;
    pRow->fOraType = t;
    pRow->fFree = 0;
    pRow->fNumTyped = 0;
    return 0;
}

// One parameter into bdp's item i: 0, or -1 with the row raised. *pfFixed: the item was
// written from its binding alone (a number type with a buffer: V, L, T and I).
[[gnu::always_inline]] inline int FillParam(CLIStmtRec* pStmt, CLIDescItem& app, const CLIDescItem& imp, int16_t i,
                                            char** pV, int32_t* pL, int16_t* pT, int16_t** pI, bool* pfFixed)
{
    // One test of the trace switch per item: this runs for every row inserted.
    const bool fTrace = fTraceOn;
    if (fTrace) TraceItem(i, app, imp);
    char* V = static_cast<char*>(app.rgbValue);
    const int32_t cbDataLen = app.pcbValue != nullptr ? ORAReadWord(app.pcbValue, app.cbLenWidth) : 0;
    int16_t* I = nullptr;
    if (app.pIndicator != nullptr) {
        // SQLBindParam's indicator is its length word: read once.
        const int32_t ind = app.pIndicator == app.pcbValue && app.cbIndWidth == app.cbLenWidth
            ? cbDataLen
            : ORAReadWord(app.pIndicator, app.cbIndWidth);
        app.fNullAble = NullMark(ind);
        I = &app.fNullAble;
    }
    const bool fNull = I != nullptr && *I == -1;
    int32_t L = 0;
    int16_t T = kChar;
    if (app.fType == SQL_C_CHAR) {
        if (cbDataLen >= 0) {
            L = cbDataLen;
        } else if (cbDataLen == SQL_NTS) {
            if (V == nullptr) return cli::Fail(pStmt, cli::ERR_NULL_POINTER);
            L = static_cast<int32_t>(std::strlen(V));
        } else if (cbDataLen == SQL_NULL_DATA) {
            L = 0;
        } else {
            return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
        }
        T = imp.fType == SQL_CLI_BINARY ? kLongRaw : kChar;
    } else if (NumericItem(app.fType, &L, &T)) {
        *pfFixed = V != nullptr;
    } else {
        if (!fNull) {
            SetRowWithNumber(pStmt, cli::ERR_NO_VALUE, i + 1);
            return -1;
        }
        V = nullptr;
        L = 0;
        T = kChar;
    }
    // Oracle would read the value from a null buffer.
    if (V == nullptr && !fNull && L > 0) return cli::Fail(pStmt, cli::ERR_NULL_POINTER);
    pV[i] = V;
    pL[i] = L;
    pT[i] = T;
    pI[i] = I;
    if (fTrace) {
        CLI_TRACE_L(kMod, "cbDataLen", cbDataLen);
        CLI_TRACE_L(kMod, "pDA->L[cCnt]", L);
        CLI_TRACE_L(kMod, "pDA->T[cCnt]", T);
    }
    return 0;
}

// FillParam for an item a kept fill does not hold (ORASetParamDA's short road).
[[gnu::noinline]] int FillParamAgain(CLIStmtRec* pStmt, SQLDA* bdp, int16_t i)
{
    bool fFixed = false;
    return FillParam(pStmt, pStmt->appParam.pDescItem[i], pStmt->impParam.pDescItem[i], i, bdp->V, bdp->L, bdp->T,
                     bdp->I, &fFixed);
}

// ORASetParamDA's whole fill of bdp, one row, noted for the statement's next execute.
[[gnu::noinline]] int FillParams(CLIStmtRec* pStmt, SQLDA* bdp)
{
    DbcInfo* const pODbc = DbcInfoOf(pStmt);
    if (pODbc != nullptr) pODbc->uBdpParams = 0;  // written below, maybe in part
    const int16_t cPar = BindCount(pStmt, bdp);
    if (cPar < 0) return -1;
    bdp->N = cPar;
    bdp->F = cPar;

    // The arrays once: the stores into bdp below would make the compiler read them again.
    CLIDescItem* const pApp = pStmt->appParam.pDescItem;
    const CLIDescItem* const pImp = pStmt->impParam.pDescItem;
    char** const pV = bdp->V;
    int32_t* const pL = bdp->L;
    int16_t* const pT = bdp->T;
    int16_t** const pI = bdp->I;
    uint64_t uFixed = 0;
    for (int16_t i = 0; i < cPar; ++i) {
        bool fFixed = false;
        if (FillParam(pStmt, pApp[i], pImp[i], i, pV, pL, pT, pI, &fFixed) != 0) return -1;
        if (fFixed && i < kFixedParams) uFixed |= uint64_t{1} << i;
    }
    NoteParams(pStmt, pODbc, bdp, cPar, uFixed);
    return 0;
}

// ORASetParamDA after its trace lines.
[[gnu::always_inline]] inline int SetParamDA(CLIStmtRec* pStmt, SQLDA* bdp, bool fTrace)
{
    ORAStmt* const pOStmt = ORAStmtOf(pStmt);
    if (pStmt->kind != CLI_KIND_PLSQL && pOStmt != nullptr) {
        // A negative set size would read as some four thousand million rows.
        if (pOStmt->cParamSet < 0) return cli::Fail(pStmt, cli::ERR_ARGUMENT_VALUE);
        if (pOStmt->cParamSet > 1) return ORASetDimParamDA(pStmt, bdp);
        // bdp holds whole what this statement's last fill wrote, from bindings that
        // stand: items written from their binding alone stay as they are and only their
        // indicators are read again, the others are filled again (a loop executes the
        // same statement with new values).
        if (!fTrace && ParamsIn(pStmt, pOStmt, bdp)) {
            CLIDescItem* const pApp = pStmt->appParam.pDescItem;
            // Every item as it stands but for its indicator: a loop that calls nothing.
            if (pOStmt->fParamsFixed != 0) {
                for (int16_t i = 0; i < pOStmt->cParamsIn; ++i) {
                    CLIDescItem& app = pApp[i];
                    if (app.pIndicator != nullptr)
                        app.fNullAble = NullMark(ORAReadWord(app.pIndicator, app.cbIndWidth));
                }
                return 0;
            }
            const uint64_t uFixed = pOStmt->uParamsFixed;
            for (int16_t i = 0; i < pOStmt->cParamsIn; ++i) {
                CLIDescItem& app = pApp[i];
                if (!FixedParam(uFixed, i)) {
                    if (FillParamAgain(pStmt, bdp, i) != 0) return -1;
                } else if (app.pIndicator != nullptr) {
                    app.fNullAble = NullMark(ORAReadWord(app.pIndicator, app.cbIndWidth));
                }
            }
            return 0;
        }
    }
    return FillParams(pStmt, bdp);
}

[[gnu::noinline]] int SetParamDATraced(CLIStmtRec* pStmt, SQLDA* bdp)
{
    CLI_CALLED(kMod, "ORASetParamDA");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    return SetParamDA(pStmt, bdp, true);
}

}  // namespace

extern "C" {

int ORAGrowDesc(CLIDesc* pDesc, int16_t cNew)
{
    const int16_t cOld = pDesc->pDescItem != nullptr ? std::max<int16_t>(pDesc->cDescMax, 0) : 0;
    if (cNew <= cOld && pDesc->pDescItem != nullptr) return 0;
    if (cNew <= 0) return 0;
    auto* pNew = static_cast<CLIDescItem*>(CLIGetMemory(static_cast<size_t>(cNew) * sizeof(CLIDescItem)));
    if (pNew == nullptr) return -1;
    std::memset(pNew, 0, static_cast<size_t>(cNew) * sizeof(CLIDescItem));
    if (cOld > 0) std::memcpy(pNew, pDesc->pDescItem, static_cast<size_t>(cOld) * sizeof(CLIDescItem));
    CLIFreeMemory(pDesc->pDescItem);
    pDesc->pDescItem = pNew;
    pDesc->cDescMax = cNew;
    return 0;
}

int ORASetDescSiz(int16_t cCount, CLIDesc* pDesc, CLIStmtRec* pStmt)
{
    CLI_CALLED(kMod, "ORASetDescSiz");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    CLI_TRACE_L(kMod, "pParam", cCount);
    CLI_TRACE_L(kMod, "pDesc->cDescMax", pDesc->cDescMax);
    if (cCount < 0) cCount = 0;
    if (pStmt != nullptr) {
        ORADropRowSteps(ORAStmtOf(pStmt));
        ORAForgetParams(ORAStmtOf(pStmt));
    }
    if (ORAGrowDesc(pDesc, cCount) != 0) return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
    pDesc->cDesc = cCount;
    return 0;
}

PF_HOT int ORASetParamDA(CLIStmtRec* pStmt, SQLDA* bdp)
{
    // One test of the switch: every execute passes here. The traced road is a call of its
    // own, so that the other calls nothing but in its last step.
    if (fTraceOn) return SetParamDATraced(pStmt, bdp);
    return SetParamDA(pStmt, bdp, false);
}

int ORASetDimParamDA(CLIStmtRec* pStmt, SQLDA* bdp)
{
    CLI_CALLED(kMod, "ORASetDimParamDA");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    if (DbcInfo* pODbc = DbcInfoOf(pStmt); pODbc != nullptr) pODbc->uBdpParams = 0;  // no one-row fill stands
    CLI_TRACE_L(kMod, "pStmt->appParam.cDesc", pStmt->appParam.cDesc);
    const int32_t cSet = ORAStmtOf(pStmt) != nullptr ? ORAStmtOf(pStmt)->cParamSet : 0;
    if (cSet < 1) return cli::Fail(pStmt, cli::ERR_ARGUMENT_VALUE);
    const int16_t cPar = BindCount(pStmt, bdp);
    if (cPar < 0) return -1;
    bdp->N = cPar;
    bdp->F = cPar;

    for (int16_t i = 0; i < cPar; ++i) {
        const CLIDescItem& app = pStmt->appParam.pDescItem[i];
        CLIDescItem& imp = pStmt->impParam.pDescItem[i];
        TraceItem(i, app, imp);
        char* V = static_cast<char*>(app.rgbValue);
        int16_t* I = nullptr;
        bool fAnyValue = true;
        if (app.pIndicator != nullptr) {
            CLIFreeMemory(imp.pIndicator);
            imp.pIndicator = nullptr;
            const size_t cb = static_cast<size_t>(cSet) * sizeof(int16_t);
            auto* pInd = static_cast<int16_t*>(CLIGetMemory(cb));
            if (pInd == nullptr) return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
            fAnyValue = false;
            for (int32_t j = 0; j < cSet; ++j) {
                pInd[j] =
                    static_cast<int16_t>(ORAReadWord(app.pIndicator, app.cbIndWidth, j) == SQL_NULL_DATA ? -1 : 0);
                if (pInd[j] == 0) fAnyValue = true;
            }
            imp.pIndicator = pInd;
            I = pInd;
        }
        int32_t L = 0;
        int16_t T = kChar;
        if (app.fType == SQL_C_CHAR) {
            // Every element is the column size wide; the application's lengths are not read.
            // Text goes as STRING, which ends at a terminator within the element: as CHAR
            // the bytes after a shorter value would be stored with it.
            L = imp.cbOctedLen;
            if (L < 0) return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
            T = imp.fType == SQL_CLI_BINARY ? kLongRaw : kString;
        } else if (!NumericItem(app.fType, &L, &T)) {
            SetRowWithNumber(pStmt, cli::ERR_NO_VALUE, i + 1);
            return -1;
        }
        if (V == nullptr && fAnyValue && L > 0) return cli::Fail(pStmt, cli::ERR_NULL_POINTER);
        bdp->V[i] = V;
        bdp->L[i] = L;
        bdp->T[i] = T;
        bdp->I[i] = I;
        CLI_TRACE_L(kMod, "pDA->L[cCnt]", bdp->L[i]);
        CLI_TRACE_L(kMod, "pDA->T[cCnt]", bdp->T[i]);
    }
    return 0;
}

int ORASetLocalDescSiz(CLIStmtRec* pStmt, SQLDA* sdp)
{
    CLI_CALLED(kMod, "ORASetLocalDescSiz");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    CLI_TRACE_P(kMod, "pOStmt", pOStmt);
    if (pOStmt != nullptr) {
        ORADropRowSteps(pOStmt);
        ORowBuf& v = pOStmt->vRow;
        for (int16_t i = 0; v.pORowData != nullptr && i < v.cDaMax; ++i)
            if (v.pORowData[i].fFree != ORA_ROW_FREE) ORAFreeRowData(&v.pORowData[i]);
    } else {
        pOStmt = static_cast<ORAStmt*>(CLIGetMemory(sizeof(ORAStmt)));
        if (pOStmt == nullptr) return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
        std::memset(pOStmt, 0, sizeof *pOStmt);
        pOStmt->iCurId = -1;
        pOStmt->iTrnId = -1;
        pStmt->pDrvStmt = pOStmt;
    }

    const int16_t cRow = std::max<int16_t>(static_cast<int16_t>(sdp->F), 0);
    CLI_TRACE_L(kMod, "cRow", cRow);
    ORowBuf& v = pOStmt->vRow;
    if (cRow > 0 && (v.cDaMax < cRow || v.pORowData == nullptr)) {
        const size_t cb = static_cast<size_t>(cRow) * sizeof(ORowData);
        auto* pNew = static_cast<ORowData*>(CLIGetMemory(cb));
        if (pNew == nullptr) return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
        std::memset(pNew, 0, cb);
        for (int16_t i = 0; i < cRow; ++i) pNew[i].fFree = ORA_ROW_FREE;
        if (v.pORowData != nullptr && v.cDaMax > 0)
            std::memcpy(pNew, v.pORowData, static_cast<size_t>(v.cDaMax) * sizeof(ORowData));
        CLIFreeMemory(v.pORowData);
        v.pORowData = pNew;
        v.cDaMax = cRow;
    }
    v.cDa = cRow;
    return 0;
}

void ORASetDimSiz(SQLDA* sdp, DbcInfo* pODbc, ORAStmt* pOStmt)
{
    CLI_CALLED(kMod, "ORASetDimSiz");
    CLI_TRACE_P(kMod, "pODbc", pODbc);
    CLI_TRACE_P(kMod, "pOStmt", pOStmt);
    if (pOStmt == nullptr) return;
    ORADropRowSteps(pOStmt);
    const int16_t cDimMax = pODbc != nullptr ? pODbc->cDimMax : 1;
    CLI_TRACE_L(kMod, "pODbc->cDimMax", cDimMax);
    ORowBuf& v = pOStmt->vRow;
    v.cSelDim = 0;
    v.cSelData = 0;
    v.iSelPos = 0;
    // A cursor opened again has rows to give again.
    v.fNoData = 0;
    v.cFetTotal = 0;
    if (cDimMax <= 1) {
        v.cSelDim = 1;
        return;
    }

    const sql_context ctx = ContextOf(pODbc);
    const OraSelectRule* pRule = ORAGetProfile()->pSelectRule;
    const int32_t cItem = std::max<int32_t>(sdp->F, 0);
    int64_t cbDataLen = 0;
    int64_t cbDataLenMax = 0;
    bool fLong = false;
    for (int32_t i = 0; i < cItem && !fLong; ++i) {
        int16_t fSqlType = sdp->T[i];
        int fNull = 0;
        orart_sqlnult(ctx, &fSqlType, &fSqlType, &fNull);
        const int32_t cbSqlDataLen = sdp->L[i];
        CLI_TRACE_L(kMod, "cCnt", i);
        CLI_TRACE_L(kMod, "fSqlType", fSqlType);
        CLI_TRACE_L(kMod, "cbSqlDataLen", cbSqlDataLen);
        const int64_t cbRow = pRule->pfnRowBytes(ctx, fSqlType, cbSqlDataLen);
        if (cbRow == ORA_ROW_BYTES_LONG) fLong = true;
        if (cbRow <= 0) continue;  // a LONG stops the count; other items without bytes do not count
        cbDataLen = cbRow;
        cbDataLenMax = std::max(cbDataLenMax, cbDataLen);
    }
    CLI_TRACE_L(kMod, "cbDataLen", cbDataLen);
    CLI_TRACE_L(kMod, "cbDataLenMax", cbDataLenMax);
    if (fLong || cbDataLenMax <= 0) {
        // A LONG is fetched row by row; a list without a counted item gets one row,
        // since its items are refused when the row buffer is made.
        v.cSelDim = 1;
    } else {
        // An item wider than the whole budget still needs its one row.
        const int64_t cRows = std::max<int64_t>(ORA_FETCH_BYTES / cbDataLenMax, 1);
        v.cSelDim = static_cast<int16_t>(std::min<int64_t>(cDimMax, cRows));
    }
    CLI_TRACE_L(kMod, "pODbc->cDimMax", cDimMax);
    CLI_TRACE_L(kMod, "pOStmt->vRow.cSelDim", v.cSelDim);
    v.cSelData = 0;
    v.iSelPos = 0;
}

int ORASetRowDesc(CLIStmtRec* pStmt, SQLDA* sdp)
{
    CLI_CALLED(kMod, "ORASetRowDesc");
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    ORADropRowSteps(pOStmt);
    if (pOStmt == nullptr || (pOStmt->vRow.cDa > 0 && pOStmt->vRow.pORowData == nullptr))
        return cli::Fail(pStmt, cli::ERR_CALL_ORDER);
    ORowBuf& v = pOStmt->vRow;
    const DbcInfo* pODbc = DbcInfoOf(pStmt);
    const sql_context ctx = ContextOf(pODbc);
    const bool fNumberDouble = pODbc != nullptr && (pODbc->fOpt & ORA_OPT_NUMBER_DOUBLE) != 0;
    const OraSelectRule* pRule = ORAGetProfile()->pSelectRule;
    // The FETCH writes at least one row whatever the count says.
    if (v.cSelDim < 1) v.cSelDim = 1;
    const bool fQuery = pStmt->kind == CLI_KIND_SELECT;
    if (fQuery && pStmt->impRow.cDescMax < v.cDa && ORAGrowDesc(&pStmt->impRow, v.cDa) != 0)
        return cli::Fail(pStmt, cli::ERR_NO_MEMORY);

    for (int16_t i = 0; i < v.cDa; ++i) {
        int fNull = 0;
        orart_sqlnult(ctx, &sdp->T[i], &sdp->T[i], &fNull);
        CLI_TRACE_L(kMod, "pDA->T[cCnt]", sdp->T[i]);
        const int16_t t = sdp->T[i];
        const int32_t L = sdp->L[i];
        ORAItemForm f{};
        if (!pRule->pfnItemForm(ctx, t, L, fNumberDouble, &f)) return cli::Fail(pStmt, cli::ERR_UNSUPPORTED_TYPE);
        if (f.cbLen == 2 && (f.fBuffType == kVarchar || f.fBuffType == kVarraw)) f.cbLen = 4;
        CLI_TRACE_L(kMod, "cCnt", i);
        CLI_TRACE_L(kMod, "fType", t);
        CLI_TRACE_L(kMod, "pORowData[cCnt].fBuffType", f.fBuffType);
        CLI_TRACE_L(kMod, "pORowData[cCnt].cbLen", f.cbLen);
        if (fQuery && FillImpRow(pStmt, sdp, i, f, L, fNull) != 0) return -1;
        if (FillRowData(pStmt, &v.pORowData[i], t, f, v.cSelDim) != 0) return -1;
    }
    return 0;
}

// The fields of an impRow element that describing fills; the name and the bound
// buffers stay where they are.
static void CopyDescribed(CLIDescItem* to, const CLIDescItem& from)
{
    to->fType = from.fType;
    to->cbLen = from.cbLen;
    to->cbOctedLen = from.cbOctedLen;
    to->cbPrec = from.cbPrec;
    to->cbScale = from.cbScale;
    to->fDateType = from.fDateType;
    to->fNullAble = from.fNullAble;
}

// Item i of sdp as DESCRIBE gave it when the kept list was made, and its name in impRow.
static bool SameItem(const SQLDA* sdp, int16_t i, const ORowShapeItem& it, const CLIDescItem& imp)
{
    if (sdp->T[i] != it.tDescribed || sdp->L[i] != it.cbDescribed) return false;
    const int32_t cbName = NameLength(sdp, i);
    return imp.vcColName != nullptr && imp.cbColName > cbName && imp.vcColName[cbName] == '\0' &&
           (cbName == 0 || std::memcmp(imp.vcColName, sdp->S[i], static_cast<size_t>(cbName)) == 0);
}

// The steps below are written into both the long way (ORADescribeKept,
// ORAReuseRowDesc) and the one pass (ORAReuseKept), where calls cost about a fifth of it.
#define ORA_INLINE_STEP [[gnu::always_inline]] static inline

// memcpy, written out for the few bytes of a name or a row (a call costs more).
ORA_INLINE_STEP void CopyBytes(void* to, const void* from, size_t cb)
{
    auto* d = static_cast<char*>(to);
    const auto* s = static_cast<const char*>(from);
    if (cb >= 16 && cb <= 32) {
        std::memcpy(d, s, 16);
        std::memcpy(d + cb - 16, s + cb - 16, 16);
    } else if (cb >= 8 && cb < 16) {
        std::memcpy(d, s, 8);
        std::memcpy(d + cb - 8, s + cb - 8, 8);
    } else if (cb >= 4 && cb < 8) {
        std::memcpy(d, s, 4);
        std::memcpy(d + cb - 4, s + cb - 4, 4);
    } else if (cb >= 1 && cb < 4) {
        d[0] = s[0];
        d[cb / 2] = s[cb / 2];
        d[cb - 1] = s[cb - 1];
    } else if (cb > 32) {
        std::memcpy(d, s, cb);
    }
}

// As CopyBytes, storing zeros (no source to address: the renewal's loop keeps no
// pointers into one).
ORA_INLINE_STEP void ZeroBytes(void* p, size_t cb)
{
    auto* d = static_cast<char*>(p);
    if (cb >= 16 && cb <= 32) {
        std::memset(d, 0, 16);
        std::memset(d + cb - 16, 0, 16);
    } else if (cb >= 8 && cb < 16) {
        std::memset(d, 0, 8);
        std::memset(d + cb - 8, 0, 8);
    } else if (cb >= 4 && cb < 8) {
        std::memset(d, 0, 4);
        std::memset(d + cb - 4, 0, 4);
    } else if (cb >= 1 && cb < 4) {
        d[0] = 0;
        d[cb / 2] = 0;
        d[cb - 1] = 0;
    } else if (cb > 32) {
        std::memset(d, 0, cb);
    }
}

// More than two indicators: a call of its own, so that a renewal's loop works out no
// sizes for them.
[[gnu::noinline]] static void ZeroIndRows(int16_t* pInd, int64_t cRows)
{
    ZeroBytes(pInd, static_cast<size_t>(cRows) * sizeof(int16_t));
}

// The first cRows indicators. A one-row result used one or two (the row, and the end
// the FETCH found after it): stored straight.
ORA_INLINE_STEP void ZeroInds(int16_t* pInd, int64_t cRows)
{
    if (cRows == 1) {
        pInd[0] = 0;
    } else if (cRows == 2) {
        pInd[0] = 0;
        pInd[1] = 0;
    } else {
        ZeroIndRows(pInd, cRows);
    }
}

// The kept list can be written into sdp as DESCRIBE writes it: the same select
// descriptor, room for the items, and each name's room as when it was described.
ORA_INLINE_STEP bool ListRoom(const ORowShape& k, const SQLDA* sdp)
{
    return k.pSdp == sdp && k.cItem <= sdp->N && sdp->T != nullptr && sdp->L != nullptr && sdp->S != nullptr &&
           sdp->M != nullptr && sdp->C != nullptr;
}

ORA_INLINE_STEP bool NameRoom(const ORowShape& k, const SQLDA* sdp, int16_t i)
{
    return sdp->S[i] != nullptr && sdp->M[i] == k.aItem[i].cbNameRoom;
}

ORA_INLINE_STEP bool KeptListFits(const ORowShape& k, const SQLDA* sdp)
{
    if (!ListRoom(k, sdp)) return false;
    for (int16_t i = 0; i < k.cItem; ++i)
        if (!NameRoom(k, sdp, i)) return false;
    return true;
}

// An item's length and type as DESCRIBE writes them.
ORA_INLINE_STEP void WriteKeptTypes(const ORowShape& k, SQLDA* sdp, int16_t i)
{
    const ORowShapeItem& it = k.aItem[i];
    sdp->L[i] = it.cbDescribed;
    sdp->T[i] = it.tDescribed;
}

// An item's name and name length as DESCRIBE writes them.
ORA_INLINE_STEP void WriteKeptName(const ORowShape& k, SQLDA* sdp, int16_t i)
{
    const ORowShapeItem& it = k.aItem[i];
    if (it.cbName > 0) CopyBytes(sdp->S[i], k.vcNames + it.iName, static_cast<size_t>(it.cbName));
    sdp->C[i] = it.cbName;
}

// What the run time's DESCRIBE writes of an item: its length, type, name and name length.
ORA_INLINE_STEP void WriteKeptItem(const ORowShape& k, SQLDA* sdp, int16_t i)
{
    WriteKeptTypes(k, sdp, i);
    WriteKeptName(k, sdp, i);
}

// The count, then each item.
ORA_INLINE_STEP void WriteKeptList(const ORowShape& k, SQLDA* sdp)
{
    sdp->F = k.cItem;
    for (int16_t i = 0; i < k.cItem; ++i) WriteKeptItem(k, sdp, i);
}

// sdp holds the kept list's names as the list wrote them (DbcInfo::uSdpNames): ListRoom
// and NameRoom held then, and nothing but a new descriptor changes what they test.
ORA_INLINE_STEP bool NamesIn(const DbcInfo* pODbc, const ORowShape& k, const SQLDA* sdp)
{
    return pODbc != nullptr && k.uNamesId != 0 && pODbc->uSdpNames == k.uNamesId && pODbc->sdp == sdp &&
           k.pSdp == sdp && k.cItem <= sdp->N;
}

// The kept list just wrote its names into sdp.
ORA_INLINE_STEP void NoteNamesIn(const CLIStmtRec* pStmt, const ORowShape& k, const SQLDA* sdp)
{
    if (DbcInfo* pODbc = DbcInfoOf(pStmt); pODbc != nullptr && pODbc->sdp == sdp) pODbc->uSdpNames = k.uNamesId;
}

// Every item's name, noted (a call of its own: a loop executing the same query finds
// them in sdp already).
[[gnu::noinline]] static void WriteKeptNames(const CLIStmtRec* pStmt, const ORowShape& k, SQLDA* sdp)
{
    for (int16_t i = 0; i < k.cItem; ++i) WriteKeptName(k, sdp, i);
    NoteNamesIn(pStmt, k, sdp);
}

// The connection's settings are those the kept row buffer and impRow were made on.
ORA_INLINE_STEP bool SettingsStand(const DbcInfo* pODbc, const ORowShape& k)
{
    return pODbc != nullptr && k.cDimMax == pODbc->cDimMax &&
           k.fNumberDouble == ((pODbc->fOpt & ORA_OPT_NUMBER_DOUBLE) != 0) && k.pSelectRule == ORAGetProfile()->pSelectRule;
}

// The kept row buffer and impRow were made for cItem items on these settings and still
// stand as made.
ORA_INLINE_STEP bool ShapeHead(const CLIStmtRec* pStmt, const ORAStmt* pOStmt, int32_t cItem)
{
    const ORowShape& k = pOStmt->vShape;
    const ORowBuf& v = pOStmt->vRow;
    const CLIDesc& impRow = pStmt->impRow;
    const CLIDesc& appRow = pStmt->appRow;
    return k.cItem == cItem && SettingsStand(DbcInfoOf(pStmt), k) && v.pORowData == k.pRowData &&
           v.cDa == k.cItem && v.cDaMax >= k.cItem && impRow.pDescItem == k.pImpItems && impRow.cDesc == k.cItem &&
           impRow.cDescMax >= k.cItem && appRow.pDescItem != nullptr && appRow.cDesc == k.cItem &&
           appRow.cDescMax >= k.cItem;
}

// Item i's row-buffer element is the one made.
ORA_INLINE_STEP bool ItemBuffers(const ORAStmt* pOStmt, int16_t i)
{
    const ORowShapeItem& it = pOStmt->vShape.aItem[i];
    const ORowData& r = pOStmt->vRow.pORowData[i];
    return r.fFree == 0 && r.pData == it.pData && r.pInd == it.pInd && r.cbLen == it.cbLen &&
           r.fBuffType == it.fBuffType && r.fOraType == it.tItem;
}

// The same items (fKept: just written from the kept list, so those already), names,
// buffers and settings as what sdp now holds.
ORA_INLINE_STEP bool ShapeStands(const CLIStmtRec* pStmt, const ORAStmt* pOStmt, const SQLDA* sdp, bool fKept)
{
    if (!ShapeHead(pStmt, pOStmt, sdp->F)) return false;
    const ORowShape& k = pOStmt->vShape;
    for (int16_t i = 0; i < k.cItem; ++i) {
        if (!fKept && !SameItem(sdp, i, k.aItem[i], pStmt->impRow.pDescItem[i])) return false;
        if (!ItemBuffers(pOStmt, i)) return false;
    }
    return true;
}

// Rows of the buffer to clear. Only the rows the FETCHes since the buffers were last
// cleared can have written are not zero: the rows they counted, and the one a failing
// FETCH stopped in (each FETCH of a batch starts at the first row). Clearing the whole
// buffer cost some 1.5 KB of stores (SelectSize 100) for a row or two.
ORA_INLINE_STEP int64_t UsedRows(const ORAStmt* pOStmt)
{
    const int16_t cSelDim = pOStmt->vShape.cSelDim;
    if (pOStmt->fExecLongWay != 0) return cSelDim;
    return std::min<int64_t>(cSelDim, std::max(pOStmt->vRow.cFetTotal, 0) + int64_t{1});
}

// What the long way leaves of item i: typed, impRow filled, its buffers as new (cUsed
// rows of them cleared). fImpIn: impRow holds the kept fields already (ORAReuseKept).
ORA_INLINE_STEP void RenewItem(CLIStmtRec* pStmt, ORAStmt* pOStmt, SQLDA* sdp, int16_t i, int64_t cUsed, bool fImpIn)
{
    const ORowShape& k = pOStmt->vShape;
    const ORowShapeItem& it = k.aItem[i];
    sdp->T[i] = it.tItem;
    if (!fImpIn) CopyDescribed(&pStmt->impRow.pDescItem[i], it.imp);
    ORowData& r = pOStmt->vRow.pORowData[i];
    // The tail past the rows (a text element's extra byte) goes with them; cUsed is
    // never above cSelDim, where this is the whole buffer.
    const size_t cbUsed = static_cast<size_t>(cUsed) * it.cbRow + it.cbTail;
    ZeroBytes(r.pData, cbUsed);
    ZeroInds(r.pInd, cUsed);
    r.iDataPos = 0;
    r.fChkFrac = 0;
    r.fNumTyped = 0;
}

// The counters of a cursor just opened.
ORA_INLINE_STEP void RenewCounters(ORAStmt* pOStmt)
{
    ORowBuf& v = pOStmt->vRow;
    v.cSelDim = pOStmt->vShape.cSelDim;
    v.cSelData = 0;
    v.iSelPos = 0;
    v.fNoData = 0;
    v.cFetTotal = 0;
}

ORA_INLINE_STEP void RenewShape(CLIStmtRec* pStmt, ORAStmt* pOStmt, SQLDA* sdp)
{
    const int64_t cUsed = UsedRows(pOStmt);
    for (int16_t i = 0; i < pOStmt->vShape.cItem; ++i) RenewItem(pStmt, pOStmt, sdp, i, cUsed, false);
    RenewCounters(pOStmt);
}

#undef ORA_INLINE_STEP

void ORANoteRowDesc(CLIStmtRec* pStmt, const SQLDA* sdp)
{
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pOStmt == nullptr) return;
    ORowShape& k = pOStmt->vShape;
    k.fValid = 0;
    k.cItem = 0;
    if (!KeepsShape(pStmt, sdp) || sdp->S == nullptr || sdp->M == nullptr || sdp->C == nullptr) return;
    const auto cItem = static_cast<int16_t>(sdp->F);
    size_t cbNames = 0;
    for (int16_t i = 0; i < cItem; ++i) {
        ORowShapeItem& it = k.aItem[i];
        const int32_t cbName = NameLength(sdp, i);
        if (sdp->S[i] == nullptr || sdp->C[i] != cbName || cbNames + static_cast<size_t>(cbName) > ORA_SHAPE_NAMES)
            return;
        it.tDescribed = sdp->T[i];
        it.cbDescribed = sdp->L[i];
        it.cbName = sdp->C[i];
        it.cbNameRoom = sdp->M[i];
        it.iName = static_cast<uint16_t>(cbNames);
        if (cbName > 0) std::memcpy(k.vcNames + cbNames, sdp->S[i], static_cast<size_t>(cbName));
        cbNames += static_cast<size_t>(cbName);
    }
    k.pSdp = sdp;
    k.cItem = cItem;
    // sdp holds these names now, with the rooms just noted.
    static std::atomic<uint64_t> s_uNamesIds{0};
    k.uNamesId = s_uNamesIds.fetch_add(1, std::memory_order_relaxed) + 1;
    if (DbcInfo* pODbc = DbcInfoOf(pStmt); pODbc != nullptr && pODbc->sdp == sdp) pODbc->uSdpNames = k.uNamesId;
}

void ORAKeepRowDesc(CLIStmtRec* pStmt, const SQLDA* sdp)
{
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pOStmt == nullptr) return;
    ORowShape& k = pOStmt->vShape;
    const ORowBuf& v = pOStmt->vRow;
    const DbcInfo* pODbc = DbcInfoOf(pStmt);
    if (pODbc == nullptr || !KeepsShape(pStmt, sdp) || k.cItem != sdp->F || v.cDa != k.cItem ||
        v.pORowData == nullptr || pStmt->impRow.pDescItem == nullptr)
        return;
    for (int16_t i = 0; i < k.cItem; ++i) {
        const ORowData& r = v.pORowData[i];
        // LONG items have no buffer and are made afresh.
        if (r.fFree != 0 || r.pData == nullptr || r.pInd == nullptr) return;
        const CLIDescItem& imp = pStmt->impRow.pDescItem[i];
        ORowShapeItem& it = k.aItem[i];
        it.tItem = sdp->T[i];
        it.pData = r.pData;
        it.pInd = r.pInd;
        it.cbLen = r.cbLen;
        it.fBuffType = r.fBuffType;
        it.cbRow = RowBytes(r.fOraType, r.fBuffType, r.cbLen);
        it.cbTail = RowDataBytes(r.fOraType, r.fBuffType, r.cbLen, v.cSelDim) - it.cbRow * static_cast<size_t>(v.cSelDim);
        CopyDescribed(&it.imp, imp);
    }
    k.fNumberDouble = (pODbc->fOpt & ORA_OPT_NUMBER_DOUBLE) != 0;
    k.pSelectRule = ORAGetProfile()->pSelectRule;
    k.cDimMax = pODbc->cDimMax;
    k.cSelDim = v.cSelDim;
    k.pRowData = v.pORowData;
    k.pImpItems = pStmt->impRow.pDescItem;
    k.fValid = 1;
}

int ORAAsksDescribed(const CLIStmtRec* pStmt)
{
    const ORAStmt* pOStmt = ORAStmtOf(pStmt);
    return pOStmt != nullptr && pOStmt->vShape.fValid != 0 && pOStmt->fDescribeEach == 0 && !fTraceOn ? 1 : 0;
}

int ORADescribeKept(CLIStmtRec* pStmt, SQLDA* sdp)
{
    if (ORAAsksDescribed(pStmt) == 0 || pStmt->kind != CLI_KIND_SELECT) return 0;
    const ORowShape& k = ORAStmtOf(pStmt)->vShape;
    if (!KeptListFits(k, sdp)) return 0;
    WriteKeptList(k, sdp);
    NoteNamesIn(pStmt, k, sdp);
    return 1;
}

int ORAReuseRowDesc(CLIStmtRec* pStmt, SQLDA* sdp, int fKept)
{
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pOStmt == nullptr || pOStmt->vShape.fValid == 0 || !KeepsShape(pStmt, sdp) ||
        !ShapeStands(pStmt, pOStmt, sdp, fKept != 0))
        return 0;
    RenewShape(pStmt, pOStmt, sdp);
    return 1;
}

PF_HOT int ORAReuseKept(CLIStmtRec* pStmt, DbcInfo* pODbc)
{
    SQLDA* const sdp = pODbc->sdp;
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    // ORADescribeKept's and ORAReuseRowDesc's tests of the switches and the statement, once.
    if (pOStmt == nullptr || pOStmt->vShape.fValid == 0 || pOStmt->fDescribeEach != 0 || fTraceOn ||
        pStmt->kind != CLI_KIND_SELECT)
        return ORA_KEPT_NONE;
    const ORowShape& k = pOStmt->vShape;
    // This list wrote the names sdp holds, in rooms it checked, and no DESCRIBE or other
    // list wrote names since: those rooms and names stand (only a new sdp changes rooms).
    const bool fNamesIn = NamesIn(pODbc, k, sdp);
    if (!fNamesIn) {
        if (!ListRoom(k, sdp)) return ORA_KEPT_NONE;
        for (int16_t i = 0; i < k.cItem; ++i)
            if (!NameRoom(k, sdp, i)) return ORA_KEPT_NONE;
    }
    // The row buffer, impRow and appRow stand as the long way made them for the list
    // (ShapeHead and ItemBuffers hold): every writer of them drops the list first
    // (ORADropRowSteps). The connection's settings have writers of their own.
    if (!SettingsStand(pODbc, k)) {
        WriteKeptList(k, sdp);
        sdp->N = sdp->F;
        NoteNamesIn(pStmt, k, sdp);
        return ORA_KEPT_DESCRIBED;
    }
    // Both sets of writes in one pass. impRow's described fields hold the kept ones: only
    // the long way (ORASetRowDesc, after which ORAKeepRowDesc copies them) or this
    // renewal writes them while the list is kept, and its set is the one kept.
    if (!fNamesIn) WriteKeptNames(pStmt, k, sdp);
    sdp->F = k.cItem;
    sdp->N = k.cItem;
    const int64_t cUsed = UsedRows(pOStmt);
    for (int16_t i = 0; i < k.cItem; ++i) {
        // The type is the renewal's (a FETCH rewrote length and type).
        sdp->L[i] = k.aItem[i].cbDescribed;
        RenewItem(pStmt, pOStmt, sdp, i, cUsed, true);
    }
    RenewCounters(pOStmt);
    return ORA_KEPT_REUSED;
}

int32_t ORAReadWord(const void* p, uint8_t cbWidth, int32_t j)
{
    if (cbWidth == 2) {
        int16_t v;
        std::memcpy(&v, static_cast<const char*>(p) + static_cast<size_t>(j) * 2, 2);
        return v;
    }
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(p) + static_cast<size_t>(j) * 4, 4);
    return v;
}

void ORAStoreWord(void* p, uint8_t cbWidth, int32_t v, int32_t j)
{
    if (cbWidth == 2) {
        const auto w = static_cast<int16_t>(v);
        std::memcpy(static_cast<char*>(p) + static_cast<size_t>(j) * 2, &w, 2);
    } else {
        std::memcpy(static_cast<char*>(p) + static_cast<size_t>(j) * 4, &v, 4);
    }
}

}  // extern "C"
