// Oracle error translation. An engine function, so it traces under the engine's
// module name.
#include "oraerr.h"

#include <cstring>

#include "clilog.h"
#include "oraengine.h"
#include "orart.h"

// Its lines name the engine that translates the error.
static const char* EngMod() { return ORAGetEngine()->vcName; }

extern "C" {

// Rows must stay in ascending order, since ORAGetErrState halves the range by comparing codes.
// Which of the two -955 rows answers depends on the probes: with 140 as the top index they run 70,
// 105, 87, 96, 100, 98, and 98 is the 42S01 row. Adding or removing a row shifts these midpoints,
// so recheck that code after a change.
const OraErrState OraErrStateTable[ORA_ERR_ROWS + 1] = {
    {-1797, "42000"}, {-1795, "23000"}, {-1794, "23000"}, {-1793, "23000"},
    {-1792, "23000"}, {-1788, "42000"}, {-1787, "42000"}, {-1780, "42000"},
    {-1778, "23000"}, {-1777, "42000"}, {-1769, "42000"}, {-1768, "23000"},
    {-1766, "23000"}, {-1758, "23000"}, {-1756, "42000"}, {-1754, "23000"},
    {-1745, "42000"}, {-1737, "42000"}, {-1735, "42000"}, {-1733, "23000"},
    {-1732, "23000"}, {-1731, "21S02"}, {-1729, "42000"}, {-1728, "23000"},
    {-1727, "23000"}, {-1723, "23000"}, {-1716, "23000"}, {-1710, "42000"},
    {-1708, "42000"}, {-1707, "42000"}, {-1706, "23000"}, {-1705, "23000"},
    {-1704, "23000"}, {-1703, "42000"}, {-1702, "23000"}, {-1701, "23000"},
    {-1700, "23000"}, {-1483, "23000"}, {-1476, "22012"}, {-1469, "42000"},
    {-1467, "23000"}, {-1463, "23000"}, {-1462, "23000"}, {-1461, "23000"},
    {-1460, "07006"}, {-1455, "22003"}, {-1454, "07006"}, {-1452, "23000"},
    {-1450, "23000"}, {-1449, "23000"}, {-1448, "23000"}, {-1447, "23000"},
    {-1446, "23000"}, {-1445, "23000"}, {-1441, "23000"}, {-1440, "23000"},
    {-1439, "23000"}, {-1430, "42S21"}, {-1418, "42S12"}, {-1417, "23000"},
    {-1416, "23000"}, {-1409, "23000"}, {-1407, "23000"}, {-1406, "22001"},
    {-1404, "23000"}, {-1403, "02000"}, {-1401, "23000"}, {-1400, "23000"},
    {-1037, "23000"}, {-1021, "23000"}, {-1012, "08003"}, {-1000, "23000"},
    {-997, "23000"}, {-996, "42000"}, {-994, "42000"}, {-993, "42000"},
    {-992, "42000"}, {-991, "42000"}, {-984, "42000"}, {-983, "23000"},
    {-982, "42000"}, {-981, "42000"}, {-979, "42000"}, {-978, "42000"},
    {-977, "42000"}, {-976, "42000"}, {-975, "23000"}, {-972, "23000"},
    {-971, "42000"}, {-970, "42000"}, {-969, "42000"}, {-968, "42000"},
    {-967, "42000"}, {-966, "42000"}, {-965, "23000"}, {-958, "42000"},
    {-957, "42S21"}, {-956, "42000"}, {-955, "42S01"}, {-955, "42S11"},
    {-954, "42000"}, {-953, "42S12"}, {-950, "42000"}, {-948, "42000"},
    {-947, "42000"}, {-946, "42000"}, {-942, "42S02"}, {-941, "42000"},
    {-940, "42000"}, {-939, "42000"}, {-938, "42000"}, {-937, "42000"},
    {-936, "42000"}, {-934, "23000"}, {-933, "42000"}, {-932, "23000"},
    {-928, "42000"}, {-927, "42000"}, {-926, "42000"}, {-925, "42000"},
    {-924, "42000"}, {-923, "42000"}, {-922, "42000"}, {-921, "42000"},
    {-920, "42000"}, {-919, "42000"}, {-917, "42000"}, {-914, "42000"},
    {-911, "23000"}, {-910, "23000"}, {-909, "42000"}, {-908, "42000"},
    {-907, "42000"}, {-906, "42000"}, {-905, "42000"}, {-903, "42S02"},
    {-902, "42000"}, {-901, "42000"}, {-900, "42000"}, {-1, "23000"},
    {0, nullptr},
};

const char* ORAGetErrState(int32_t iCode)
{
    // The search runs over the closing row too; its code 0 sits above every error.
    int low = 0;
    int high = ORA_ERR_ROWS;
    int mid = high / 2;
    while (low <= high) {
        const OraErrState& r = OraErrStateTable[mid];
        // The closing row has a null state, so a lookup of 0 answers HYZZZ too. The caller copies
        // six bytes from the result and could not take a null.
        if (r.iCode == iCode) return r.vcState != nullptr ? r.vcState : "HYZZZ";
        if (r.iCode < iCode)
            low = mid + 1;
        else
            high = mid - 1;
        mid = (low + high) / 2;
    }
    return "HYZZZ";
}

void ORASetErrorInfo(CLIDbc* pDbc, void* handle, int32_t iContext, struct sqlca* pSqlCa)
{
    // The engine's hook runs before anything else here, even when handle turns out to be null. An
    // engine without a hook counts as having usable run-time texts.
    const auto pfnTexts = ORAGetEngine()->pfnErrorTexts;
    const bool fTexts = pfnTexts == nullptr || pfnTexts(pDbc);
    CLI_CALLED(EngMod(), "ORASetErrorInfo");
    CLI_TRACE_L(EngMod(), "iContext", iContext);
    auto* pCa = static_cast<CLISqlCa*>(handle);
    if (pCa == nullptr) return;

    struct sqlca cleared;
    // A null sqlca is replaced by a zeroed local one, so the steps below see code 0 and an empty
    // short message instead of needing their own null checks.
    if (pSqlCa == nullptr) {
        std::memset(&cleared, 0, sizeof cleared);
        pSqlCa = &cleared;
    }
    pCa->naterr.err_i = pSqlCa->sqlcode;
    // The code has been saved in the handle's area by now. Callers must not test sqlcode after
    // this call, because it reads 0.
    pSqlCa->sqlcode = 0;

    size_t m = 0;
    if (iContext > 0 && fTexts) {
        sql_context ctx = pDbc != nullptr ? ORAGetContext(pDbc) : nullptr;
        size_t cbBuf = 512;
        orart_sqlglmt(ctx, pCa->sqlerrm, &cbBuf, &m);
        // m becomes the index of the terminator, so it is capped at the 512 bytes offered to the
        // run time. sqlerrm therefore needs room for 513.
        if (m > 512) m = 512;
        if (fEventLogOn && m != 0) {
            pCa->sqlerrm[m] = '\0';
            CLIReportEvent(pCa->sqlerrm);
            char vcStmt[256];
            // One byte less than the array is offered, which leaves room for the terminator
            // written at vcStmt[cbStmt].
            size_t cbStmt = 255;
            size_t fFunc = 0;
            orart_sqlglst(ctx, vcStmt, &cbStmt, &fFunc);
            if (cbStmt > 255) cbStmt = 255;
            if (cbStmt != 0) {
                vcStmt[cbStmt] = '\0';
                CLIReportEvent(vcStmt);
            }
        }
    }
    // The short text is also the fallback when the run time was asked but gave an empty message,
    // so m == 0 is tested besides the two conditions that skip the request.
    if (iContext <= 0 || !fTexts || m == 0) {
        // The short message holds at most its 70 characters, whatever its length says.
        m = pSqlCa->sqlerrm.sqlerrml;
        if (m > sizeof pSqlCa->sqlerrm.sqlerrmc) m = sizeof pSqlCa->sqlerrm.sqlerrmc;
        std::memcpy(pCa->sqlerrm, pSqlCa->sqlerrm.sqlerrmc, m);
        pCa->sqlerrm[m] = '\0';
        if (fEventLogOn) CLIReportEvent(pCa->sqlerrm);
    }
    // With the event log off, a full message has not been terminated yet; this line does it for
    // that path.
    pCa->sqlerrm[m] = '\0';
    CLI_TRACE_L(EngMod(), "ORAerrnum", ORA_ERR_ROWS);
    CLI_TRACE_L(EngMod(), "pSqlCa->naterr.err_i", pCa->naterr.err_i);

    // Code 0 leaves sqlerr as it was, so a successful result does not make a row pending for
    // ORAError, although the native code and message have already been overwritten.
    if (pCa->naterr.err_i == 0) return;
    // Six bytes are the five characters of a state and its terminator; each state in the table,
    // and HYZZZ, has exactly that length.
    std::memcpy(pCa->sqlerr, ORAGetErrState(pCa->naterr.err_i), 6);
}

}  // extern "C"
