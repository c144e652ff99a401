// Result columns: binding application buffers to described columns, and reading what
// the engine described (count, name, type, size, attributes, row count).
#include <cstring>

#include "clilog.h"
#include "clidiag.h"
#include "obind.h"
#include "ogetdata.h"
#include "oracli.h"
#include "orasqlda.h"
#include "pf.h"

static const char kMod[] = "obindcol";

namespace {

// SQL types 2 to 8: NUMERIC, DECIMAL, INTEGER, SMALLINT, FLOAT, REAL, DOUBLE.
bool IsNumericSqlType(int16_t f) { return f >= SQL_NUMERIC && f <= SQL_DOUBLE; }

bool HasResult(const CLIStmtRec* pStmt)
{
    return pStmt->kind == CLI_KIND_SELECT || pStmt->kind == CLI_KIND_TABLES || pStmt->kind == CLI_KIND_COLUMNS;
}

// Column iCol (from 1) of impRow, or null with the row raised.
inline const CLIDescItem* DescribedColumn(CLIStmtRec* pStmt, SQLSMALLINT iCol)
{
    if (iCol < 1) {
        CLISetErrorMsg(pStmt, cli::ERR_COLUMN_NUMBER, nullptr);
        return nullptr;
    }
    if (iCol > pStmt->impRow.cDesc || iCol > pStmt->impRow.cDescMax || pStmt->impRow.pDescItem == nullptr) {
        CLISetErrorMsg(pStmt, cli::ERR_COLUMN_RANGE, nullptr);
        return nullptr;
    }
    return &pStmt->impRow.pDescItem[iCol - 1];
}

// A name into a caller's buffer of cbMax bytes: whole and 0, or cut to cbMax-1
// characters, terminated, row 3 and 1.
SQLRETURN CopyName(CLIStmtRec* pStmt, const char* vcName, size_t cbName, char* vcBuf, SQLSMALLINT cbMax)
{
    if (cbName < static_cast<size_t>(cbMax)) {
        std::memcpy(vcBuf, vcName, cbName);
        vcBuf[cbName] = '\0';
        return SQL_SUCCESS;
    }
    const size_t n = static_cast<size_t>(cbMax) - 1;
    std::memcpy(vcBuf, vcName, n);
    vcBuf[n] = '\0';
    CLISetErrorMsg(pStmt, cli::ERR_TRUNCATED, nullptr);
    return SQL_SUCCESS_WITH_INFO;
}

const char* NameOf(const CLIDescItem* pItem)
{
    return pItem->vcColName != nullptr ? pItem->vcColName : "";
}

// Numeric answers of ORAColAttribute are 32-bit words for the caller, so a 16-bit
// value is widened with its sign rather than written into half of the word.
void PutNumber(SQLINTEGER* pfDesc, int32_t value)
{
    if (pfDesc != nullptr) *pfDesc = value;
}

// Column iCol is in use and bound exactly as ORABindCol would bind it.
[[gnu::always_inline]] inline bool SameBinding(const CLIDesc& appRow, SQLSMALLINT iCol, int16_t fType,
                                               SQLPOINTER rgbValue, int32_t cbRoom, SQLINTEGER* pcbValue)
{
    if (appRow.pDescItem == nullptr || iCol < 1 || iCol > appRow.cDesc || iCol > appRow.cDescMax) return false;
    const CLIDescItem& app = appRow.pDescItem[iCol - 1];
    return app.fType == fType && app.rgbValue == rgbValue && app.pcbValue == pcbValue &&
           app.pIndicator == pcbValue && app.cbOctedLen == cbRoom && app.cbIndWidth == 4 && app.cbLenWidth == 4;
}

// ORAColSqlType, where a call would cost more than it.
[[gnu::always_inline]] inline int16_t SqlTypeOf(const CLIDescItem& imp)
{
    return imp.fType == SQL_DATETIME ? imp.fDateType : imp.fType;
}

// Column iCol is described, its binding memo answers for these arguments, and the column
// is bound as that answer binds it: ORABindCol would change nothing (trace off).
[[gnu::always_inline]] inline bool BoundAsBefore(const CLIStmtRec* pStmt, SQLSMALLINT iCol, SQLSMALLINT fBufType,
                                                 SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    const ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (iCol < 1 || iCol > pStmt->impRow.cDesc || iCol > pStmt->impRow.cDescMax || pStmt->impRow.pDescItem == nullptr ||
        pOStmt == nullptr || iCol > ORA_ROW_STEPS || pOStmt->fExecLongWay != 0)
        return false;
    const OBindMemo& m = pOStmt->aBindMemo[iCol - 1];
    return m.fValid != 0 && m.fColData == SqlTypeOf(pStmt->impRow.pDescItem[iCol - 1]) &&
           m.fBufType == fBufType && m.cbValueMax == cbValueMax &&
           SameBinding(pStmt->appRow, iCol, m.fType, rgbValue, m.cbRoom, pcbValue);
}

// ORABindCol after its entry.
SQLRETURN BindColumn(CLIStmtRec* pStmt, SQLSMALLINT iCol, SQLSMALLINT fBufType, SQLPOINTER rgbValue,
                     SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    // One test of the trace switch per group of lines: a loop binds again after every execute.
    if (fTraceOn) {
        CLI_TRACE_L(kMod, "iCol", iCol);
        CLI_TRACE_L(kMod, "fBufType", fBufType);
        CLI_TRACE_L(kMod, "cbValueMax", cbValueMax);
        CLI_TRACE_L(kMod, "pStmt->impRow.cDesc", pStmt->impRow.cDesc);
    }

    const CLIDescItem* pImp = DescribedColumn(pStmt, iCol);
    if (pImp == nullptr) return SQL_ERROR;
    const int16_t fColData = ORAColSqlType(pImp);
    int16_t fType = 0;
    int32_t cbRoom = 0;
    // ORAColBindType depends on its arguments alone: the answer for the same ones is kept.
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    OBindMemo* pMemo = pOStmt != nullptr && iCol <= ORA_ROW_STEPS && pOStmt->fExecLongWay == 0
                           ? &pOStmt->aBindMemo[iCol - 1]
                           : nullptr;
    if (pMemo != nullptr && pMemo->fValid != 0 && pMemo->fColData == fColData && pMemo->fBufType == fBufType &&
        pMemo->cbValueMax == cbValueMax) {
        fType = pMemo->fType;
        cbRoom = pMemo->cbRoom;
    } else if (int32_t row = ORAColBindType(fColData, fBufType, cbValueMax, &fType, &cbRoom); row != cli::ERR_NONE) {
        return cli::Fail(pStmt, row);
    } else if (pMemo != nullptr) {
        *pMemo = OBindMemo{fColData, fBufType, cbValueMax, fType, cbRoom, 1};
    }
    // The same binding again (a loop binding after every execute) keeps what the fetch
    // and the execute worked out, and the element already holds it; any other drops it.
    const bool fSame = SameBinding(pStmt->appRow, iCol, fType, rgbValue, cbRoom, pcbValue);
    if (fSame && !fTraceOn && (pOStmt == nullptr || pOStmt->fExecLongWay == 0)) return SQL_SUCCESS;
    if (!fSame) ORADropRowSteps(ORAStmtOf(pStmt));
    // appRow is sized with impRow; should that sizing have failed, make the room here
    // rather than write past the set.
    if (pStmt->appRow.cDescMax < iCol && ORAGrowDesc(&pStmt->appRow, pStmt->impRow.cDesc) != 0)
        return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
    // The highest bound column counts as in use, also after an unbind emptied the set.
    if (pStmt->appRow.cDesc < iCol) pStmt->appRow.cDesc = iCol;

    const int16_t i = static_cast<int16_t>(iCol - 1);
    CLIDescItem& app = pStmt->appRow.pDescItem[i];
    ORASetAppTarget(&app, fType, rgbValue, cbRoom, pcbValue);
    if (fTraceOn) {
        CLI_TRACE_L(kMod, "fColData", fColData);
        CLI_TRACE_L(kMod, "iCol", i);
        CLI_TRACE_L(kMod, "pAppRDsc[iCol].fType", app.fType);
        CLI_TRACE_L(kMod, "pAppRDsc[iCol].cbOctedLen", app.cbOctedLen);
    }
    return SQL_SUCCESS;
}

// ORABindCol's entry and binding.
[[gnu::noinline]] SQLRETURN BindColEntry(CLIStmt* pHead, SQLSMALLINT iCol, SQLSMALLINT fBufType, SQLPOINTER rgbValue,
                                         SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "ORABindCol");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    return BindColumn(StmtRec(pHead), iCol, fBufType, rgbValue, cbValueMax, pcbValue);
}

}  // namespace

extern "C" {

int16_t ORAColSqlType(const CLIDescItem* pItem)
{
    return SqlTypeOf(*pItem);
}

int32_t ORAColBindType(int16_t fSqlType, int16_t fBufType, int32_t cbValueMax, int16_t* pfBufType,
                       int32_t* pcbRoom)
{
    int16_t fType = fBufType;
    int32_t cbRoom = cbValueMax;
    bool fChar = false;
    switch (fBufType) {
    case SQL_C_CHAR:
    case SQL_C_VARCHAR:
        cbRoom = cbValueMax - 1;
        fChar = true;
        break;
    case SQL_C_LONG:
        if (!IsNumericSqlType(fSqlType)) return cli::ERR_BUFFER_ATTR;
        break;
    case SQL_C_SHORT:
        if (!IsNumericSqlType(fSqlType) || fSqlType == SQL_INTEGER) return cli::ERR_BUFFER_ATTR;
        break;
    case SQL_C_SQLFLOAT:
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
        if (!IsNumericSqlType(fSqlType) || fSqlType == SQL_INTEGER || fSqlType == SQL_SMALLINT)
            return cli::ERR_BUFFER_ATTR;
        break;
    case SQL_C_DEFAULT:
        switch (fSqlType) {
        case SQL_CHAR: case SQL_NUMERIC: case SQL_DECIMAL: case SQL_CLI_TEXT:
        case SQL_DATE: case SQL_TIME: case SQL_TIMESTAMP:
            fType = SQL_C_CHAR;
            cbRoom = cbValueMax - 2;
            fChar = true;
            break;
        case SQL_VARCHAR:
            fType = SQL_C_VARCHAR;
            cbRoom = cbValueMax - 2;
            fChar = true;
            break;
        case SQL_INTEGER: case SQL_SMALLINT: case SQL_REAL:
            fType = fSqlType;  // SQL_C_LONG, SQL_C_SHORT, SQL_C_FLOAT
            cbRoom = cbValueMax - 1;
            break;
        case SQL_FLOAT: case SQL_DOUBLE:
            fType = SQL_C_DOUBLE;
            cbRoom = cbValueMax - 1;
            break;
        default:
            cbRoom = cbValueMax - 1;
            break;
        }
        break;
    default:
        return cli::ERR_BUFFER_TYPE;
    }
    // A character buffer needs room for the terminator at least; a negative room would
    // become a negative copy at delivery.
    if (fChar && cbRoom < 0) return cli::ERR_BUFFER_LENGTH;
    *pfBufType = fType;
    *pcbRoom = cbRoom;
    return cli::ERR_NONE;
}

PF_HOT SQLRETURN ORABindCol(CLIStmt* pHead, SQLSMALLINT iCol, SQLSMALLINT fBufType, SQLPOINTER rgbValue,
                            SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    // A loop binds the same column the same way after every execute: answered first, with
    // no frame to set up (trace off: the entry lines write nothing; the same tests as
    // BindColumn's own).
    if (!fTraceOn && pHead != nullptr &&
        BoundAsBefore(StmtRec(pHead), iCol, fBufType, rgbValue, cbValueMax, pcbValue))
        return SQL_SUCCESS;
    return BindColEntry(pHead, iCol, fBufType, rgbValue, cbValueMax, pcbValue);
}

SQLRETURN ORANumResultCols(CLIStmt* pHead, SQLSMALLINT* pccol)
{
    CLI_ENTRY(kMod, "ORANumResultCols");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    CLIStmtRec* pStmt = StmtRec(pHead);
    CLI_TRACE_L(kMod, "pStmt->impRow.cDesc", pStmt->impRow.cDesc);
    if (pccol == nullptr) return cli::Fail(pStmt, cli::ERR_NULL_POINTER);
    // A statement that has no result set counts none, whatever a query before it left.
    *pccol = HasResult(pStmt) ? pStmt->impRow.cDesc : 0;
    return SQL_SUCCESS;
}

SQLRETURN ORARowCount(CLIStmt* pHead, SQLINTEGER* pcrow)
{
    CLI_ENTRY(kMod, "ORARowCount");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    CLI_TRACE_L(kMod, "pStmt->sqlca.count", pHead->sqlca.count);
    if (pcrow == nullptr) return cli::Fail(pHead, cli::ERR_NULL_POINTER);
    *pcrow = pHead->sqlca.count;
    return SQL_SUCCESS;
}

SQLRETURN ORAGetColDesc(CLIStmtRec* pStmt, SQLSMALLINT iCol, SQLCHAR* vcColName, SQLSMALLINT cbColNameMax,
                        SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLUINTEGER* pcbColDef,
                        SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
{
    if (!HasResult(pStmt)) return cli::Fail(pStmt, cli::ERR_CALL_ORDER);
    const CLIDescItem* pImp = DescribedColumn(pStmt, iCol);
    if (pImp == nullptr) return SQL_ERROR;
    // The library refuses these too; checked here before anything is written.
    if (vcColName == nullptr) return cli::Fail(pStmt, cli::ERR_NULL_POINTER);
    if (cbColNameMax < 1) return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);

    const int16_t fSqlType = ORAColSqlType(pImp);
    if (pfSqlType != nullptr) *pfSqlType = fSqlType;
    if (pcbColDef != nullptr)
        *pcbColDef = static_cast<SQLUINTEGER>(IsNumericSqlType(pImp->fType) ? pImp->cbPrec : pImp->cbLen);
    if (pibScale != nullptr) *pibScale = pImp->cbScale;
    if (pfNullable != nullptr) *pfNullable = pImp->fNullAble;

    const char* vcName = NameOf(pImp);
    const size_t cbName = std::strlen(vcName);
    if (pcbColName != nullptr) *pcbColName = static_cast<SQLSMALLINT>(cbName);
    return CopyName(pStmt, vcName, cbName, reinterpret_cast<char*>(vcColName), cbColNameMax);
}

SQLRETURN ORADescribeCol(CLIStmt* pHead, SQLSMALLINT iCol, SQLCHAR* vcColName, SQLSMALLINT cbColNameMax,
                         SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLUINTEGER* pcbColDef,
                         SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
{
    CLI_ENTRY(kMod, "ORADescribeCol");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    CLI_TRACE_L(kMod, "iCol", iCol);
    CLI_TRACE_L(kMod, "cbColNameMax", cbColNameMax);
    return ORAGetColDesc(StmtRec(pHead), iCol, vcColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef,
                         pibScale, pfNullable);
}

SQLRETURN ORAGetColAttr(CLIStmtRec* pStmt, SQLSMALLINT iCol, SQLSMALLINT fDescType, SQLPOINTER rgbDesc,
                        SQLSMALLINT cbChaDescMax, SQLSMALLINT* pcbDesc, SQLINTEGER* pfDesc)
{
    if (!HasResult(pStmt)) return cli::Fail(pStmt, cli::ERR_CALL_ORDER);
    if (fDescType == 1) {
        PutNumber(pfDesc, pStmt->impRow.cDesc);
        return SQL_SUCCESS;
    }
    const CLIDescItem* pImp = DescribedColumn(pStmt, iCol);
    if (pImp == nullptr) return SQL_ERROR;

    switch (fDescType) {
    case 2: PutNumber(pfDesc, ORAColSqlType(pImp)); break;
    case 3: PutNumber(pfDesc, pImp->cbLen); break;
    case 5: PutNumber(pfDesc, pImp->cbPrec); break;
    case 6: PutNumber(pfDesc, pImp->cbScale); break;
    case 8: PutNumber(pfDesc, pImp->fNullAble); break;
    case 11: {
        if (rgbDesc == nullptr) return cli::Fail(pStmt, cli::ERR_NULL_POINTER);
        if (cbChaDescMax < 1) return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
        const char* vcName = NameOf(pImp);
        const size_t cbName = std::strlen(vcName);
        if (pcbDesc != nullptr) *pcbDesc = static_cast<SQLSMALLINT>(cbName);
        return CopyName(pStmt, vcName, cbName, static_cast<char*>(rgbDesc), cbChaDescMax);
    }
    case 12: PutNumber(pfDesc, 1); break;
    case 13: PutNumber(pfDesc, pImp->cbOctedLen); break;
    default: break;
    }
    return SQL_SUCCESS;
}

SQLRETURN ORAColAttribute(CLIStmt* pHead, SQLSMALLINT iCol, SQLSMALLINT fDescType, SQLPOINTER rgbDesc,
                          SQLSMALLINT cbChaDescMax, SQLSMALLINT* pcbDesc, SQLINTEGER* pfDesc)
{
    CLI_ENTRY(kMod, "ORAColAttribute");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    CLI_TRACE_L(kMod, "iCol", iCol);
    CLI_TRACE_L(kMod, "fDescType", fDescType);
    CLI_TRACE_L(kMod, "cbChaDescMax", cbChaDescMax);
    return ORAGetColAttr(StmtRec(pHead), iCol, fDescType, rgbDesc, cbChaDescMax, pcbDesc, pfDesc);
}

}  // extern "C"
