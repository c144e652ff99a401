// ORAError: hands out the pending diagnostic row of a statement, connection or
// environment and empties it.
#include <cstring>

#include "clilog.h"
#include "clidiag.h"
#include "oracli.h"

// Serves one diagnostic row per call from the first non-null handle, tried in the order statement,
// connection, environment. The chosen handle is read as a CLISqlCa, where a zero first byte in
// sqlerr means that no row is pending. Delivering a row sets that byte to zero, so the same row is
// not handed out twice.
static const char kMod[] = "oradiag";

extern "C" {

SQLRETURN ORAError(void* pEnv, CLIDbc* pDbc, CLIStmt* pStmt, SQLCHAR* vcSqlState, SQLINTEGER* pfNativeError,
                   SQLCHAR* vcErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg)
{
    CLI_ENTRY(kMod, "ORAError");
    CLI_TRACE_P(kMod, "pEnv", pEnv);
    CLI_TRACE_P(kMod, "pDbc", pDbc);
    CLI_TRACE_P(kMod, "pStmt", pStmt);
    CLI_TRACE_L(kMod, "cbErrorMsgMax", cbErrorMsgMax);
    void* handle = pStmt != nullptr ? static_cast<void*>(pStmt)
                   : pDbc != nullptr ? static_cast<void*>(pDbc)
                                     : pEnv;
    if (handle == nullptr) return SQL_INVALID_HANDLE;
    if (vcSqlState == nullptr || pfNativeError == nullptr || vcErrorMsg == nullptr)
        return cli::Fail(handle, cli::ERR_NULL_POINTER);
    if (cbErrorMsgMax <= 0) return cli::Fail(handle, cli::ERR_BUFFER_LENGTH);

    // The caller's state buffer needs six bytes: at most five are copied in below, so the sixth
    // stays zero and terminates the text.
    std::memset(vcSqlState, 0, 6);
    *pfNativeError = 0;
    std::memset(vcErrorMsg, 0, static_cast<size_t>(cbErrorMsgMax));
    if (pcbErrorMsg != nullptr) *pcbErrorMsg = 0;

    auto* pSqlCa = static_cast<CLISqlCa*>(handle);
    if (pSqlCa->sqlerr[0] == '\0') {
        std::memcpy(vcSqlState, "00000", 6);
        return SQL_NO_DATA_FOUND;
    }
    CLI_TRACE_S(kMod, "pSqlCa->sqlerr", pSqlCa->sqlerr);
    CLI_TRACE_L(kMod, "pSqlCa->naterr.err_i", pSqlCa->naterr.err_i);
    CLI_TRACE_S(kMod, "pSqlCa->sqlerrm", pSqlCa->sqlerrm);

    // Five characters and a terminator, whatever the area holds.
    std::memcpy(vcSqlState, pSqlCa->sqlerr, strnlen(pSqlCa->sqlerr, 5));
    *pfNativeError = pSqlCa->naterr.err_i;
    // The row is emptied before CLIPutText runs, because a cut is reported on this same handle and
    // clearing afterwards would wipe that new row. sqlerrm is left alone, as it is still read
    // below.
    pSqlCa->sqlerr[0] = '\0';
    pSqlCa->fNatErrType = CLI_NATERR_NUMBER;

    const size_t cbMsg = strnlen(pSqlCa->sqlerrm, sizeof pSqlCa->sqlerrm - 1);
    // The next call reports a cut.
    return CLIPutText(handle, pSqlCa->sqlerrm, cbMsg, vcErrorMsg, cbErrorMsgMax, pcbErrorMsg,
                      cli::ERR_BUFFER_LENGTH);
}

}  // extern "C"
