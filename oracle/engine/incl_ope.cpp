// Open: the cursor of a statement's slot over its prepared query.
#include "cliom.h"

extern "C" {

int ORAOpenCur(CLIStmtRec* pStmt, struct SQLDA* bdp, struct sqlca* pCa, int* pfSame)
{
    if (pfSame != nullptr) *pfSame = 0;
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_OPEN);
    ORA_TRACE_L(ORAEngMod(), "pStmt->appParam.cDesc", pStmt->appParam.cDesc);
    const bool fDesc = pStmt->appParam.cDesc != 0;
    const int16_t iCurId = ORASelectSlot(&f, pStmt, fDesc ? ORA_TXT_OPEN_DESC : ORA_TXT_OPEN);
    if (iCurId == ORA_SLOT_REFUSED) return -1;
    if (iCurId < 0) return 0;
    struct sqlca ca = *pCa;
    if (pfSame != nullptr)
        orart_open_described(f.pCtx, &ca, ORAAtName(&f), iCurId, fDesc ? bdp : nullptr, pfSame);
    else
        orart_open(f.pCtx, &ca, ORAAtName(&f), iCurId, fDesc ? bdp : nullptr);
    return ORAEndSlotSql(&f, pStmt, &ca, pCa);
}

}  // extern "C"
