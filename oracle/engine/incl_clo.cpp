// Close: the cursor of a statement's slot. Its callers (statement release, the end of
// a transaction, the pool's hand-over) change the statement's cursor state themselves.
#include "cliom.h"
#include "oraerr.h"

extern "C" {

int ORACloseCur(CLIStmtRec* pStmt)
{
    ORA_CALLED(ORAEngMod(), "ORACloseCur");
    ORA_TRACE_P(ORAEngMod(), "pStmt", pStmt);
    // A statement without a slot has no cursor to close.
    if (pStmt == nullptr || pStmt->parent == nullptr || pStmt->parent->dbcinfo == nullptr) return 0;
    const int16_t iCurId = ORAGetCurId(pStmt);
    if (!ORASlotDeclared(iCurId)) return 0;
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_CLOSE);
    struct sqlca ca;
    ORAClearCa(&ca);
    ORATraceSlotSql(&f, ORA_TXT_CLOSE, iCurId);
    orart_close(f.pCtx, &ca, ORAAtName(&f), iCurId);
    if (ca.sqlcode < 0) {
        ORASetErrorInfo(pStmt->parent, pStmt, f.a_sbiDbId, &ca);
        return -1;
    }
    return 0;
}

}  // extern "C"
