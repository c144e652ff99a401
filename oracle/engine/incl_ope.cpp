// Open: the cursor of a statement's slot over its prepared query (incl_ope.h).
#include "incl_ope.h"

extern "C" {

int ORAOpenCur(CLIStmtRec* pStmt, struct SQLDA* bdp, struct sqlca* pCa, int* pfSame)
{
    return ORAOpenCursor(pStmt, ORAStmtOf(pStmt), bdp, pCa, pfSame);
}

}  // extern "C"
