// Prepare: a cursor slot for the statement, its markers rewritten as numbered host
// variables, double-byte words protected, the text logged and prepared in the slot's
// statement, and the statement classified for execute.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DBCSPro.h"
#include "incl_frm.h"
#include "clilog.h"
#include "clidiag.h"
#include "oraerr.h"
#include "orasqlda.h"

namespace {

constexpr size_t kSqlBufMin = 2048;
constexpr size_t kClassifyLen = 15;

bool IsLeadingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first word decides: a query (2) or a PL/SQL block (5), anything else 1.
int32_t KindOf(const char* vcSql)
{
    while (IsLeadingSpace(*vcSql)) ++vcSql;
    char vcHead[kClassifyLen + 1] = {};
    for (size_t i = 0; i < kClassifyLen && vcSql[i] != '\0'; ++i)
        vcHead[i] = vcSql[i] >= 'a' && vcSql[i] <= 'z' ? static_cast<char>(vcSql[i] - 'a' + 'A') : vcSql[i];
    if (std::strncmp(vcHead, "SELECT", 6) == 0) return 2;
    if (std::strncmp(vcHead, "BEGIN", 5) == 0) return 5;
    return 1;
}

// The statement's text buffer for a text of the given size: kept when it is larger,
// else a new zeroed one. False (row 69) when no memory.
bool SizeBuffer(CLIStmtRec* pStmt, size_t cbNeed)
{
    if (pStmt->vcSqlStmt != nullptr && pStmt->cbSqlStmt > cbNeed) return true;
    auto* p = static_cast<char*>(CLIGetMemory(cbNeed + 1));
    if (p == nullptr) {
        CLISetErrorMsg(pStmt, cli::ERR_NO_MEMORY, nullptr);
        return false;
    }
    std::memset(p, 0, cbNeed + 1);
    CLIFreeMemory(pStmt->vcSqlStmt);
    pStmt->vcSqlStmt = p;
    // The capacity is kept in 16 bits; a larger buffer counts as the largest, which
    // only makes the next prepare allocate sooner.
    pStmt->cbSqlStmt = static_cast<uint16_t>(std::min<size_t>(cbNeed + 1, UINT16_MAX));
    return true;
}

// ORAPrepare's work on a statement record.
SQLRETURN PrepareText(CLIStmtRec* pStmt, SQLCHAR* vcSqlStr, SQLINTEGER cbSqlStr)
{
    const char* vcSql = reinterpret_cast<const char*>(vcSqlStr);
    if (fTraceOn) CLI_TRACE_S(ORAEngMod(), "vcSqlStr", cli::SqlTraceText(vcSql, cbSqlStr).c_str());
    CLI_TRACE_L(ORAEngMod(), "cbSqlStr", cbSqlStr);
    CLIDbc* pDbc = pStmt->parent;
    auto* pOraDbc = pDbc != nullptr ? static_cast<DbcInfo*>(pDbc->dbcinfo) : nullptr;
    if (pOraDbc == nullptr || ORAStmtOf(pStmt) == nullptr) return cli::Fail(pStmt, cli::ERR_NOT_CONNECTED);
    if (vcSql == nullptr) return cli::Fail(pStmt, cli::ERR_NULL_POINTER);
    if (cbSqlStr < 0 && cbSqlStr != SQL_NTS) return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);

    const int16_t iCurId = ORAGetEngine()->pfnCurId(pStmt);
    if (iCurId == ORA_SLOT_REFUSED) return SQL_ERROR;
    if (iCurId < 0) {
        CLISetErrorMsg(pStmt,
                       iCurId == ORA_SLOT_NO_MEMORY  ? cli::ERR_NO_MEMORY
                       : iCurId == ORA_SLOT_NO_ENTRY ? cli::ERR_CURSOR_NAME
                                                     : cli::ERR_NO_CURSOR,
                       nullptr);
        return SQL_ERROR;
    }
    // A text given with its length ends at the length or at a terminator before it.
    const int32_t cbSql = cbSqlStr == SQL_NTS ? static_cast<int32_t>(std::strlen(vcSql))
                                              : static_cast<int32_t>(strnlen(vcSql, static_cast<size_t>(cbSqlStr)));

    const int16_t cParam = ORACntHostParam(vcSql, cbSql);
    if (cParam < 0 || cParam > pOraDbc->cPrmMax) {
        char arg[16];
        std::snprintf(arg, sizeof arg, "%d", cParam < 0 ? INT16_MAX : static_cast<int>(pOraDbc->cPrmMax));
        return cli::Fail(pStmt, cli::ERR_TOO_MANY_PARAMS, arg);
    }
    if (ORASetDescSiz(cParam, &pStmt->impParam, pStmt) != 0) return SQL_ERROR;
    if (ORASetDescSiz(cParam, &pStmt->appParam, pStmt) != 0) return SQL_ERROR;

    const size_t cbNeed = std::max(static_cast<size_t>(cbSql) + 4 * static_cast<size_t>(cParam), kSqlBufMin);
    if (!SizeBuffer(pStmt, cbNeed)) return SQL_ERROR;
    if (cParam > 0) {
        ORAConvertHostParam(pStmt->vcSqlStmt, vcSql, cbSql);
    } else {
        std::memcpy(pStmt->vcSqlStmt, vcSql, static_cast<size_t>(cbSql));
        pStmt->vcSqlStmt[cbSql] = '\0';
    }
    const OraProfile* pProfile = ORAGetProfile();
    if (fTraceOn && pProfile->fPrepareTextLine)
        CLI_TRACE_S(ORAEngMod(), "pStmt->vcSqlStmt", cli::SqlTraceText(pStmt->vcSqlStmt).c_str());

    if (pProfile->fPrepareDbcs && (pOraDbc->fOpt & ORA_OPT_DBCS) != 0) {
        char* vcProtected = nullptr;
        const int32_t cbProtected = ORASetDBCSProtect(pStmt->vcSqlStmt, &vcProtected);
        if (vcProtected == nullptr) return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
        CLIFreeMemory(pStmt->vcSqlStmt);
        pStmt->vcSqlStmt = vcProtected;
        pStmt->cbSqlStmt = static_cast<uint16_t>(std::min<int32_t>(cbProtected + 1, UINT16_MAX));
    }

    if (pProfile->fPrepareSqlLog && fSqlLogOn) CLIWriteSQLLog("| %s", cli::SqlTraceText(pStmt->vcSqlStmt).c_str());
    if (fTraceOn) CLI_TRACE_S(ORAEngMod(), "sqlstr", cli::SqlTraceText(pStmt->vcSqlStmt).c_str());

    OraFrame f;
    ORAEnterFrame(&f, pDbc, ORA_TXT_SCC_PREPARE);
    struct sqlca ca;
    ORAClearCa(&ca);
    // A prepare the engine refuses in the present context has its row set already.
    const int iSlot = ORASelectSlot(&f, pStmt, ORA_TXT_PREPARE);
    if (iSlot == ORA_SLOT_REFUSED) return SQL_ERROR;
    if (iSlot >= 0) {
        g_oraRtCalls.prepare(f.pCtx, &ca, ORAAtName(&f), iSlot, pStmt->vcSqlStmt);
        if (ca.sqlcode < 0) {
            ORASetErrorInfo(pDbc, pStmt, f.a_sbiDbId, &ca);
            return SQL_ERROR;
        }
    }
    pStmt->state = CLI_STMT_PREPARED;
    pStmt->kind = KindOf(pStmt->vcSqlStmt);
    CLI_TRACE_L(ORAEngMod(), "pStmt->kind", pStmt->kind);
    if (pStmt->kind == CLI_KIND_ORDINARY && ca.sqlwarn[5] == 'W') {
        ORASetCompileWarning(pStmt);
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

}  // namespace

extern "C" {

SQLRETURN ORAPrepare(CLIStmt* pHead, SQLCHAR* vcSqlStr, SQLINTEGER cbSqlStr)
{
    CLI_ENTRY(ORAEngMod(), "ORAPrepare");
    CLI_TRACE_P(ORAEngMod(), "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    CLIStmtRec* pStmt = StmtRec(pHead);
    const SQLRETURN rc = PrepareText(pStmt, vcSqlStr, cbSqlStr);
    // The slot may still hold the text prepared before: nothing runs until a prepare
    // succeeds.
    if (rc == SQL_ERROR) pStmt->state = CLI_STMT_ALLOCATED;
    return rc;
}

}  // extern "C"
