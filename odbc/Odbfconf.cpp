// The driver's entry table: which entry point serves which function id of the
// database library's driver function table.
#include <type_traits>

#include "odbcint.h"

// What the driver serves: the library's table slot and the entry point filling it.
// The slot gives the function id; an entry point that does not fit its slot's type
// does not compile.
#define ODBC_FUNC_MAP(X)                          \
    X(AllocStmt, ODBCAllocStmt)               \
    X(BindCol, ODBCBindCol)                   \
    X(Cancel, ODBCCancel)                     \
    X(ColAttribute, ODBCColAttribute)         \
    X(Connect, ODBCConnect)                   \
    X(DescribeCol, ODBCDescribeCol)           \
    X(Disconnect, ODBCDisconnect)             \
    X(Error, ODBCError)                       \
    X(ExecDirect, ODBCExecDirect)             \
    X(Execute, ODBCExecute)                   \
    X(Fetch, ODBCFetch)                       \
    X(FreeStmt, ODBCFreeStmt)                 \
    X(GetCursorName, ODBCGetCursorName)       \
    X(NumResultCols, ODBCNumResultCols)       \
    X(Prepare, ODBCPrepare)                   \
    X(RowCount, ODBCRowCount)                 \
    X(SetCursorName, ODBCSetCursorName)       \
    X(BindParam, ODBCBindParam)               \
    X(Transact, ODBCTransact)                 \
    X(Columns, ODBCColumns)                   \
    X(GetConnectOption, ODBCGetConnectOption) \
    X(GetData, ODBCGetData)                   \
    X(GetInfo, ODBCGetInfo)                   \
    X(GetStmtOption, ODBCGetStmtOption)       \
    X(SetConnectOption, ODBCSetConnectOption) \
    X(SetStmtOption, ODBCSetStmtOption)       \
    X(Tables, ODBCTables)                     \
    X(SetConnInfo, ODBCSetConnInfo)           \
    X(ChkConnInfo, ODBCChkConnInfo)

static_assert(std::is_same_v<decltype(&SetupDBmsFunction), CLISetupDBmsFunction>);
// ODBCSetParamValue is exported beside the table; it has the BindParam slot's shape.
static_assert(std::is_same_v<decltype(&ODBCSetParamValue), CLIFnBindParam>);

namespace {

CLI_DRIVER_FUNC_MAP(kFuncMap, ODBC_FUNC_MAP);

}  // namespace

extern "C" void* SetupDBmsFunction(int32_t fFName)
{
    CLI_ENTRY(kModConf, "SetupDBmsFunction");
    CLI_TRACE_L(kModConf, "fFName", fFName);
    if (void* pFunc = CLIFindFunc(kFuncMap, fFName)) return pFunc;
    CLI_TRACE(kModConf, "NOT_FOUND !!!");
    return nullptr;
}
