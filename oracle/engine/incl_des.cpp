// Describe: the select list of a statement's prepared query into the select descriptor.
#include "cliom.h"

extern "C" {

int ORADescribeCur(CLIStmtRec* pStmt, struct SQLDA* sdp, struct sqlca* pCa)
{
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, ORA_TXT_SCC_DESCRIBE);
    const int16_t iCurId = ORAGetCurId(pStmt);
    if (!ORASlotDeclared(iCurId)) return 0;
    struct sqlca ca = *pCa;
    ORATraceSlotSql(&f, ORA_TXT_DESCRIBE, iCurId);
    orart_describe_select(f.pCtx, &ca, ORAAtName(&f), iCurId, sdp);
    return ORAEndSlotSql(&f, pStmt, &ca, pCa);
}

}  // extern "C"
