// Open: the cursor of a statement's slot over its prepared query. The run time writes
// its outcome straight into the caller's area, which it clears first.
#include "incl_frm.h"
#include "oraerr.h"

namespace {

// An open reads the session stamp for ORACloseEnded unless the engine has a
// statement-context step: asked once, the engine never changes.
bool OpenStamps()
{
    static const bool s_fStamps = ORAGetEngine()->pfnStmtContext == nullptr;
    return s_fStamps;
}

// The slot of the open, its lines written: the parameter count's line goes between the
// frame's and the slot's.
int OpenSlot(OraFrame* f, CLIStmtRec* pStmt, OraTextId iLine, bool fTrace)
{
    if (!fTrace) return ORAEnterSlot(f, pStmt, ORA_TXT_SCC_OPEN, iLine, true);
    ORAEnterFrame(f, pStmt->parent, ORA_TXT_SCC_OPEN);
    CLI_TRACE_L(ORAEngMod(), "pStmt->appParam.cDesc", pStmt->appParam.cDesc);
    return ORASelectSlot(f, pStmt, iLine);
}

}  // namespace

extern "C" {

int ORAOpenCur(CLIStmtRec* pStmt, struct SQLDA* bdp, struct sqlca* pCa, int* pfSame)
{
    ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pfSame != nullptr) *pfSame = 0;
    if (pOStmt != nullptr) pOStmt->uOpenStamp = 0;
    OraFrame f;
    const bool fDesc = pStmt->appParam.cDesc != 0;
    const bool fTrace = fTraceOn;
    const int16_t iCurId = OpenSlot(&f, pStmt, fDesc ? ORA_TXT_OPEN_DESC : ORA_TXT_OPEN, fTrace);
    if (iCurId == ORA_SLOT_REFUSED) return -1;
    if (iCurId < 0) {
        ORAClearCa(pCa);
        return 0;
    }
    // Read before the open, so that a CLOSE finding it unchanged knows the session stood
    // from this open on (ORACloseEnded). Engines with a statement-context step never skip.
    const uint64_t uStamp = pOStmt != nullptr && !fTrace && OpenStamps() ? g_oraRtCalls.session_stamp(f.pCtx) : 0;
    if (pfSame != nullptr)
        g_oraRtCalls.open_described(f.pCtx, pCa, ORAAtName(&f), iCurId, fDesc ? bdp : nullptr, pfSame);
    else
        g_oraRtCalls.open(f.pCtx, pCa, ORAAtName(&f), iCurId, fDesc ? bdp : nullptr);
    if (pCa->sqlcode < 0) {
        ORASetErrorInfo(pStmt->parent, pStmt, f.a_sbiDbId, pCa);
        return -1;
    }
    if (uStamp != 0) {
        pOStmt->uOpenStamp = uStamp;
        pOStmt->pOpenCtx = f.pCtx;
    }
    return 0;
}

}  // extern "C"
