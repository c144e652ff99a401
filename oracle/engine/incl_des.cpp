// Describe: the select list of a statement's prepared query into the select descriptor.
#include "cliom.h"

static const char kSccsId[] = "@(#)incl_des.cpp 1.1";

extern "C" {

int ORADescribeCur(CLIStmtRec* pStmt, struct SQLDA* sdp, struct sqlca* pCa)
{
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, kSccsId);
    const int16_t iCurId = ORAGetCurId(pStmt);
    if (!ORASlotDeclared(iCurId)) return 0;
    struct sqlca ca = *pCa;
    ORATraceSlotSql(&f, "*** EXEC SQL DESCRIBE SELECT LIST FOR st%c%02d INTO sdp; ***", iCurId);
    orart_describe_select(f.pCtx, &ca, ORAAtName(&f), iCurId, sdp);
    return ORAEndSlotSql(&f, pStmt, &ca, pCa);
}

}  // extern "C"
