// Parameter binding: what the application binds for parameter n goes to element n-1 of
// appParam (its buffer) and impParam (what the SQL side should receive).
#include <algorithm>

#include "clilog.h"
#include "clidiag.h"
#include "obind.h"
#include "oracli.h"
#include "orasqlda.h"

static const char kMod[] = "obindprm";

namespace {

constexpr int16_t kParamGrowth = 8;

// Elements for parameter iPar: the next multiple of 8 above it, never past the
// 16-bit count.
int16_t ParamCapacity(int16_t iPar)
{
    const int32_t c = (iPar / kParamGrowth) * kParamGrowth + kParamGrowth;
    return static_cast<int16_t>(std::min<int32_t>(c, CLI_MAX_CHILD));
}

}  // namespace

extern "C" {

int ORABindParamDesc(CLIStmtRec* pStmt, int16_t iPar, int16_t fBufType, int16_t fSQLType,
                     uint32_t cbParDef, int16_t ibScale, void* rgbValue, int32_t* pcbValue)
{
    // Grow both sets before touching either, so a failure leaves the binding as it was.
    const int16_t cNew = ParamCapacity(iPar);
    if ((pStmt->appParam.cDescMax < iPar && ORAGrowDesc(&pStmt->appParam, cNew) != 0) ||
        (pStmt->impParam.cDescMax < iPar && ORAGrowDesc(&pStmt->impParam, cNew) != 0)) {
        return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
    }
    if (pStmt->appParam.cDesc < iPar) pStmt->appParam.cDesc = iPar;
    if (pStmt->impParam.cDesc < iPar) pStmt->impParam.cDesc = iPar;

    ORAForgetParams(ORAStmtOf(pStmt));
    CLIDescItem& app = pStmt->appParam.pDescItem[iPar - 1];
    app.fType = fBufType;
    app.rgbValue = rgbValue;
    app.pcbValue = pcbValue;
    app.pIndicator = pcbValue;
    app.cbIndWidth = 4;
    app.cbLenWidth = 4;

    CLIDescItem& imp = pStmt->impParam.pDescItem[iPar - 1];
    if (fBufType == SQL_C_DATE || fBufType == SQL_C_TIME || fBufType == SQL_C_TIMESTAMP) {
        imp.fType = SQL_DATETIME;
        imp.fDateType = fBufType;
    } else {
        imp.fType = fSQLType;
        imp.fDateType = 0;
    }
    imp.cbOctedLen = static_cast<int32_t>(cbParDef);
    imp.cbPrec = static_cast<int16_t>(cbParDef);
    imp.cbScale = ibScale;

    // The next execute binds again.
    if (pStmt->state == CLI_STMT_EXECUTED) pStmt->state = CLI_STMT_PREPARED;
    return 0;
}

SQLRETURN ORABindParam(CLIStmt* pHead, SQLSMALLINT iPar, SQLSMALLINT fBufType, SQLSMALLINT fSQLType,
                       SQLUINTEGER cbParDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                       SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "ORABindParam");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    CLI_TRACE_L(kMod, "iPar", iPar);
    CLI_TRACE_L(kMod, "fBufType", fBufType);
    CLI_TRACE_L(kMod, "fSQLType", fSQLType);
    CLI_TRACE_L(kMod, "cbParDef", cbParDef);
    CLI_TRACE_L(kMod, "ibScale", ibScale);
    if (pcbValue != nullptr) CLI_TRACE_L(kMod, "*pcbValue", *pcbValue);

    // Element iPar-1 must exist: a number below 1 is refused as the library does.
    if (iPar < 1) return cli::Fail(pHead, cli::ERR_COLUMN_NUMBER);
    return static_cast<SQLRETURN>(ORABindParamDesc(StmtRec(pHead), iPar, fBufType, fSQLType, cbParDef,
                                                   ibScale, rgbValue, pcbValue));
}

}  // extern "C"
