// Open: the cursor of a statement's slot over its prepared query. The run time writes
// its outcome straight into the caller's area, which it clears first. Inline: every
// execute of a query opens (incl_exe.cpp); ORAOpenCur is the call.
#pragma once

#include "incl_frm.h"
#include "oraerr.h"

// The build's engine has no statement-context step, asked once: it is the profile's.
inline bool ORAOpenStamps()
{
    static const bool s_fStamps = ORAGetEngine()->pfnStmtContext == nullptr;
    return s_fStamps;
}

// pOStmt: the statement's Oracle part, as the caller read it.
[[gnu::always_inline]] inline int ORAOpenCursor(CLIStmtRec* pStmt, ORAStmt* pOStmt, struct SQLDA* bdp, struct sqlca* pCa,
                                                int* pfSame)
{
    if (pfSame != nullptr) *pfSame = 0;
    if (pOStmt != nullptr) pOStmt->uOpenStamp = 0;
    OraFrame f;
    const bool fDesc = pStmt->appParam.cDesc != 0;
    const OraTextId iLine = fDesc ? ORA_TXT_OPEN_DESC : ORA_TXT_OPEN;
    int16_t iCurId;
    const bool fTrace = fTraceOn;
    if (fTrace) {  // the parameter count's line goes between the frame's and the slot's
        ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_OPEN);
        CLI_TRACE_L(ORAEngMod(), "pStmt->appParam.cDesc", pStmt->appParam.cDesc);
        iCurId = ORASelectSlot(&f, pStmt, iLine);
    } else {
        iCurId = ORAEnterSlot(&f, pStmt, ORA_TXT_SCC_OPEN, iLine);  // one call: every execute of a query
    }
    if (iCurId == ORA_SLOT_REFUSED) return -1;
    if (iCurId < 0) {
        ORAClearCa(pCa);
        return 0;
    }
    // Read before the open, so that a CLOSE finding it unchanged knows the session stood
    // from this open on (ORACloseEnded). Engines with a statement-context step never skip.
    const uint64_t uStamp =
        pOStmt != nullptr && !fTrace && ORAOpenStamps() ? orart_session_stamp(f.pCtx) : 0;
    if (pfSame != nullptr)
        orart_open_described(f.pCtx, pCa, ORAAtName(&f), iCurId, fDesc ? bdp : nullptr, pfSame);
    else
        orart_open(f.pCtx, pCa, ORAAtName(&f), iCurId, fDesc ? bdp : nullptr);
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
