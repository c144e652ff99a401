// Close: the cursor of a statement's slot. Its callers (statement release, the end of
// a transaction, the pool's hand-over) change the statement's cursor state themselves.
#include "incl_frm.h"
#include "oraerr.h"

extern "C" {

int ORACloseCur(CLIStmtRec* pStmt)
{
    // The area starts clean, before the first line, whatever runs after it.
    struct sqlca ca;
    ORAClearCa(&ca);
    CLI_CALLED(ORAEngMod(), "ORACloseCur");
    CLI_TRACE_P(ORAEngMod(), "pStmt", pStmt);
    if (pStmt == nullptr) return 0;
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_CLOSE);
    // A statement without a slot has no cursor to close.
    const int iCurId = ORASelectSlot(&f, pStmt, ORA_TXT_CLOSE);
    if (iCurId < 0) return 0;
    g_oraRtCalls.close(f.pCtx, &ca, ORAAtName(&f), iCurId);
    if (ca.sqlcode < 0) {
        ORASetErrorInfo(pStmt->parent, pStmt, f.a_sbiDbId, &ca);
        return -1;
    }
    return 0;
}

}  // extern "C"
