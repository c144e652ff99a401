#include "seams.h"

#include "clidiag.h"

namespace seam {

int& CloseCurResult()
{
    static int rc = 0;
    return rc;
}
std::vector<CLIStmtRec*>& CloseCurCalls()
{
    static std::vector<CLIStmtRec*> v;
    return v;
}
std::vector<ResetCall>& ResetCurIdCalls()
{
    static std::vector<ResetCall> v;
    return v;
}
void Reset()
{
    tsup::Clear(tsup::Log::kEvent);
    CloseCurResult() = 0;
    CloseCurCalls().clear();
    ResetCurIdCalls().clear();
}

}  // namespace seam

extern "C" int __wrap_ORACloseCur(CLIStmtRec* pStmt)
{
    seam::CloseCurCalls().push_back(pStmt);
    if (seam::CloseCurResult() != 0) CLISetErrorMsg(pStmt, cli::ERR_NOT_IMPLEMENTED, nullptr);
    return seam::CloseCurResult();
}

extern "C" void __wrap_ORAResetCurId(CLIStmtRec* pStmt)
{
    seam::ResetCurIdCalls().push_back({pStmt, ORAStmtOf(pStmt) != nullptr});
}
