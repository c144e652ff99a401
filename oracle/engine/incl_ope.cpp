// Open: the cursor of a statement's slot over its prepared query.
#include "cliom.h"

static const char kSccsId[] = "@(#)incl_ope.cpp 1.1";

extern "C" {

int ORAOpenCur(CLIStmtRec* pStmt, struct SQLDA* bdp, struct sqlca* pCa)
{
    OraFrame f;
    ORAEnterFrame(&f, pStmt->parent, kSccsId);
    ORA_TRACE_L(ORAEngMod(), "pStmt->appParam.cDesc", pStmt->appParam.cDesc);
    const int16_t iCurId = ORAGetCurId(pStmt);
    if (!ORASlotDeclared(iCurId)) return 0;
    struct sqlca ca = *pCa;
    const bool fDesc = pStmt->appParam.cDesc != 0;
    ORATraceSlotSql(&f,
                    fDesc ? "*** EXEC SQL OPEN cur%c%02d USING DESCRIPTOR bdp; ***"
                          : "*** EXEC SQL OPEN cur%c%02d; ***",
                    iCurId);
    orart_open(f.pCtx, &ca, ORAAtName(&f), iCurId, fDesc ? bdp : nullptr);
    return ORAEndSlotSql(&f, pStmt, &ca, pCa);
}

}  // extern "C"
