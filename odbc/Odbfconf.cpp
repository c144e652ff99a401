// The driver's entry table: which entry point serves which function id of the
// database library's driver function table.
#include <type_traits>

#include "odbcint.h"

// Function id, the library's table slot it fills, and the entry point serving it.
#define ODBC_FUNC_MAP(X)                          \
    X(3, AllocStmt, ODBCAllocStmt)                \
    X(4, BindCol, ODBCBindCol)                    \
    X(5, Cancel, ODBCCancel)                      \
    X(6, ColAttribute, ODBCColAttribute)          \
    X(7, Connect, ODBCConnect)                    \
    X(8, DescribeCol, ODBCDescribeCol)            \
    X(9, Disconnect, ODBCDisconnect)              \
    X(10, Error, ODBCError)                       \
    X(11, ExecDirect, ODBCExecDirect)             \
    X(12, Execute, ODBCExecute)                   \
    X(13, Fetch, ODBCFetch)                       \
    X(16, FreeStmt, ODBCFreeStmt)                 \
    X(17, GetCursorName, ODBCGetCursorName)       \
    X(18, NumResultCols, ODBCNumResultCols)       \
    X(19, Prepare, ODBCPrepare)                   \
    X(20, RowCount, ODBCRowCount)                 \
    X(21, SetCursorName, ODBCSetCursorName)       \
    X(22, BindParam, ODBCBindParam)               \
    X(23, Transact, ODBCTransact)                 \
    X(40, Columns, ODBCColumns)                   \
    X(42, GetConnectOption, ODBCGetConnectOption) \
    X(43, GetData, ODBCGetData)                   \
    X(45, GetInfo, ODBCGetInfo)                   \
    X(46, GetStmtOption, ODBCGetStmtOption)       \
    X(50, SetConnectOption, ODBCSetConnectOption) \
    X(51, SetStmtOption, ODBCSetStmtOption)       \
    X(54, Tables, ODBCTables)                     \
    X(0x10000, SetConnInfo, ODBCSetConnInfo)      \
    X(0x20000, ChkConnInfo, ODBCChkConnInfo)

// The library calls each entry through its slot's type: a signature that drifts from
// the slot must not compile.
#define ODBC_SLOT_CHECK(id, slot, fn) \
    static_assert(std::is_same_v<decltype(&fn), decltype(CLIFunc::slot)>, #fn " does not fit slot " #slot);
ODBC_FUNC_MAP(ODBC_SLOT_CHECK)
static_assert(std::is_same_v<decltype(&SetupDBmsFunction), CLISetupDBmsFunction>);
// ODBCSetParamValue is exported beside the table; it has the BindParam slot's shape.
static_assert(std::is_same_v<decltype(&ODBCSetParamValue), decltype(CLIFunc::BindParam)>);

namespace {

struct FuncEntry {
    int32_t fFuncId;
    void* pFunc;
};

#define ODBC_FUNC_ENTRY(id, slot, fn) {id, reinterpret_cast<void*>(&fn)},
const FuncEntry kFuncMap[] = {ODBC_FUNC_MAP(ODBC_FUNC_ENTRY)};

}  // namespace

extern "C" void* SetupDBmsFunction(int32_t fFName)
{
    ORA_ENTRY(kModConf, "SetupDBmsFunction");
    ORA_TRACE_L(kModConf, "fFName", fFName);
    for (const FuncEntry& e : kFuncMap)
        if (e.fFuncId == fFName) return e.pFunc;
    ORA_TRACE(kModConf, "NOT_FOUND !!!");
    return nullptr;
}
