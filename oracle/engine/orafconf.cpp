// The driver's edge: the entry table that the database library binds slot by slot,
// and the work done when the library is loaded and unloaded.
#include <type_traits>

#include "clilog.h"
#include "incl_frm.h"
#include "oracli.h"

static const char kMod[] = "orafconf";

// What the driver serves: the library's table slot and the entry point filling it.
// The slot gives the function id; an entry point that does not fit its slot's type
// does not compile.
#define ORA_FUNC_MAP(X)                         \
    X(AllocStmt, ORAAllocStmt)                  \
    X(BindCol, ORABindCol)                      \
    X(Cancel, ORACancel)                        \
    X(ColAttribute, ORAColAttribute)            \
    X(Connect, ORAConnect)                      \
    X(DescribeCol, ORADescribeCol)              \
    X(Disconnect, ORADisconnect)                \
    X(Error, ORAError)                          \
    X(ExecDirect, ORAExecDirect)                \
    X(Execute, ORAExecute)                      \
    X(Fetch, ORAFetch)                          \
    X(FreeStmt, ORAFreeStmt)                    \
    X(GetCursorName, ORAGetCursorName)          \
    X(NumResultCols, ORANumResultCols)          \
    X(Prepare, ORAPrepare)                      \
    X(RowCount, ORARowCount)                    \
    X(SetCursorName, ORASetCursorName)          \
    X(BindParam, ORABindParam)                  \
    X(Transact, ORATransact)                    \
    X(Columns, ORAColumns)                      \
    X(GetConnectOption, ORAGetConnectOption)    \
    X(GetData, ORAGetData)                      \
    X(GetInfo, ORAGetInfo)                      \
    X(GetStmtOption, ORAGetStmtOption)          \
    X(SetConnectOption, ORASetConnectOption)    \
    X(SetStmtOption, ORASetStmtOption)          \
    X(Tables, ORATables)                        \
    X(CloseCursor, ORACloseCursor)              \
    X(GetStmtAttr, ORAGetStmtAttr)              \
    X(SetStmtAttr, ORASetStmtAttr)              \
    X(SetConnInfo, ORASetConnInfo)              \
    X(ChkConnInfo, ORAChkConnInfo)

static_assert(std::is_same_v<decltype(&SetupDBmsFunction), CLISetupDBmsFunction>);

namespace {

CLI_DRIVER_FUNC_MAP(kFuncMap, ORA_FUNC_MAP);

__attribute__((constructor)) void ProcessAttach()
{
    // Not guarded by the switches: these are the writers' first calls, which settle
    // both switches when the library is loaded.
    const char* vcLine = ORAGetProfile()->vcAttachLine;
    if (vcLine != nullptr) {
        CLIWriteTrace("| %s:%06d | %s", kMod, __LINE__, vcLine);
        CLIWriteSQLLog("| %s", vcLine);
    }
    ORAInitDbcInfoHandle();
    if (ORAGetEngine()->pfnAttach != nullptr) ORAGetEngine()->pfnAttach();
}

__attribute__((destructor)) void ProcessDetach()
{
    ORATermDbcInfoHandle();
    if (ORAGetEngine()->pfnDetach != nullptr) ORAGetEngine()->pfnDetach();
}

}  // namespace

extern "C" void* SetupDBmsFunction(int32_t fFuncId)
{
    CLI_CALLED(kMod, "SetupDBmsFunction");
    CLI_TRACE_L(kMod, "fFName", fFuncId);
    if (void* pFunc = CLIFindFunc(kFuncMap, fFuncId)) return pFunc;
    CLI_TRACE(kMod, "NOT_FOUND_FUNCTION");
    return nullptr;
}
