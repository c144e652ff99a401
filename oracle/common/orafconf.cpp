// The driver's edge: the entry table that the database library binds slot by slot,
// and the work done when the library is loaded and unloaded.
#include <type_traits>

#include "clilog.h"
#include "cliom.h"
#include "oracli.h"

static const char kMod[] = "orafconf";

// Function id, the library's table slot it fills, and the entry point serving it.
#define ORA_FUNC_MAP(X)                                 \
    X(3, AllocStmt, ORAAllocStmt)                       \
    X(4, BindCol, ORABindCol)                           \
    X(5, Cancel, ORACancel)                             \
    X(6, ColAttribute, ORAColAttribute)                 \
    X(7, Connect, ORAConnect)                           \
    X(8, DescribeCol, ORADescribeCol)                   \
    X(9, Disconnect, ORADisconnect)                     \
    X(10, Error, ORAError)                              \
    X(11, ExecDirect, ORAExecDirect)                    \
    X(12, Execute, ORAExecute)                          \
    X(13, Fetch, ORAFetch)                              \
    X(16, FreeStmt, ORAFreeStmt)                        \
    X(17, GetCursorName, ORAGetCursorName)              \
    X(18, NumResultCols, ORANumResultCols)              \
    X(19, Prepare, ORAPrepare)                          \
    X(20, RowCount, ORARowCount)                        \
    X(21, SetCursorName, ORASetCursorName)              \
    X(22, BindParam, ORABindParam)                      \
    X(23, Transact, ORATransact)                        \
    X(40, Columns, ORAColumns)                          \
    X(42, GetConnectOption, ORAGetConnectOption)        \
    X(43, GetData, ORAGetData)                          \
    X(45, GetInfo, ORAGetInfo)                          \
    X(46, GetStmtOption, ORAGetStmtOption)              \
    X(50, SetConnectOption, ORASetConnectOption)        \
    X(51, SetStmtOption, ORASetStmtOption)              \
    X(54, Tables, ORATables)                            \
    X(1003, CloseCursor, ORACloseCursor)                \
    X(1014, GetStmtAttr, ORAGetStmtAttr)                \
    X(1020, SetStmtAttr, ORASetStmtAttr)                \
    X(0x10000, SetConnInfo, ORASetConnInfo)             \
    X(0x20000, ChkConnInfo, ORAChkConnInfo)

// The library calls each entry through its slot's type: a signature that drifts from
// the slot must not compile.
#define ORA_SLOT_CHECK(id, slot, fn)                                                   \
    static_assert(std::is_same_v<decltype(&fn), decltype(CLIFunc::slot)>, #fn " does not fit slot " #slot);
ORA_FUNC_MAP(ORA_SLOT_CHECK)
static_assert(std::is_same_v<decltype(&SetupDBmsFunction), CLISetupDBmsFunction>);

namespace {

struct FuncEntry {
    int32_t fFuncId;
    void* pFunc;
};

#define ORA_FUNC_ENTRY(id, slot, fn) {id, reinterpret_cast<void*>(&fn)},
const FuncEntry kFuncMap[] = {ORA_FUNC_MAP(ORA_FUNC_ENTRY)};

__attribute__((constructor)) void ProcessAttach()
{
    // Not guarded by the switches: these are the writers' first calls, which settle
    // both switches when the library is loaded.
    const char* vcLoad = ORAGetProfile()->vcLoadText;
    if (vcLoad != nullptr) {
        CLIWriteTrace("| %s:%06d | %s", kMod, __LINE__, vcLoad);
        CLIWriteSQLLog("| %s", vcLoad);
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
    ORA_CALLED(kMod, "SetupDBmsFunction");
    ORA_TRACE_L(kMod, "fFName", fFuncId);
    for (const FuncEntry& e : kFuncMap)
        if (e.fFuncId == fFuncId) return e.pFunc;
    ORA_TRACE(kMod, "NOT_FOUND_FUNCTION");
    return nullptr;
}
