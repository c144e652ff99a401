// Describe: the select list of a statement's prepared query into the select descriptor.
#include "incl_frm.h"

extern "C" {

int ORADescribeCur(CLIStmtRec* pStmt, struct SQLDA* sdp, struct sqlca* pCa)
{
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_DESCRIBE);
    const int iCurId = ORASelectSlot(&f, pStmt, ORA_TXT_DESCRIBE);
    if (iCurId == ORA_SLOT_REFUSED) return -1;
    if (iCurId < 0) return 0;
    struct sqlca ca = *pCa;
    // The names DESCRIBE writes are no kept list's (ORAReuseKept writes them again).
    if (pStmt->parent != nullptr && pStmt->parent->dbcinfo != nullptr)
        static_cast<DbcInfo*>(pStmt->parent->dbcinfo)->uSdpNames = 0;
    g_oraRtCalls.describe_select(f.pCtx, &ca, ORAAtName(&f), iCurId, sdp);
    return ORAEndSlotSql(&f, pStmt, &ca, pCa);
}

}  // extern "C"
