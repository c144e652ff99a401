#include "seams.h"

#include "clidiag.h"

namespace seam {

namespace {

OraEngineCalls g_real;
bool g_fPassOn = false;

int SeenClose(CLIStmtRec* pStmt)
{
    CloseCurCalls().push_back(pStmt);
    if (CloseCurResult() != 0) {
        CLISetErrorMsg(pStmt, cli::ERR_NOT_IMPLEMENTED, nullptr);
        return CloseCurResult();
    }
    return g_fPassOn ? g_real.pfnCloseCur(pStmt) : 0;
}

void SeenGiveBack(CLIStmtRec* pStmt)
{
    ResetCurIdCalls().push_back({pStmt, ORAStmtOf(pStmt) != nullptr});
    if (g_fPassOn) g_real.pfnGiveSlotBack(pStmt);
}

void SeenFreeContext(DbcInfo* pOraDbc)
{
    FreedContexts().push_back({pOraDbc, pOraDbc->iConId});
    if (g_fPassOn)
        g_real.pfnFreeContext(pOraDbc);
    else
        pOraDbc->context = nullptr;
}

}  // namespace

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
std::vector<FreeCall>& FreedContexts()
{
    static std::vector<FreeCall> v;
    return v;
}
void Reset()
{
    tsup::Clear(tsup::Log::kEvent);
    CloseCurResult() = 0;
    CloseCurCalls().clear();
    ResetCurIdCalls().clear();
    FreedContexts().clear();
}

EngineCalls::EngineCalls(Mode mode, unsigned entries)
{
    Reset();
    g_real = g_oraEngineCalls;
    g_fPassOn = mode == kPassOn;
    if ((entries & kCloseCur) != 0) g_oraEngineCalls.pfnCloseCur = SeenClose;
    if ((entries & kGiveSlotBack) != 0) g_oraEngineCalls.pfnGiveSlotBack = SeenGiveBack;
    if ((entries & kFreeContext) != 0) g_oraEngineCalls.pfnFreeContext = SeenFreeContext;
}

EngineCalls::~EngineCalls()
{
    g_oraEngineCalls = g_real;
    Reset();
}

}  // namespace seam
