// The system ODBC driver manager, reached only through dlopen/dlsym: its names are
// also the database library's, so it is never linked. One table of the ODBC 2 entry
// points that the ODBC driver and the SQL monitor call, typed as the manager's 64-bit
// build declares them (SQLLEN and SQLULEN are 64-bit), without its headers.
#pragma once

#include <string>

namespace odbcdm {

using Ret = short;
using Handle = void*;
using SmallInt = short;
using USmallInt = unsigned short;
using Integer = int;
using Len = long;
using ULen = unsigned long;
using Char = unsigned char;
using Ptr = void*;

// Name, result and argument list of every entry point of the table.
#define ODBCDM_ENTRIES(X)                                                                     \
    X(SQLAllocEnv, (Handle*))                                                                 \
    X(SQLAllocConnect, (Handle, Handle*))                                                     \
    X(SQLConnect, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt))                \
    X(SQLDisconnect, (Handle))                                                                \
    X(SQLFreeConnect, (Handle))                                                               \
    X(SQLFreeEnv, (Handle))                                                                   \
    X(SQLGetInfo, (Handle, USmallInt, Ptr, SmallInt, SmallInt*))                              \
    X(SQLSetConnectOption, (Handle, USmallInt, ULen))                                         \
    X(SQLGetConnectOption, (Handle, USmallInt, Ptr))                                          \
    X(SQLTransact, (Handle, Handle, USmallInt))                                               \
    X(SQLError, (Handle, Handle, Handle, Char*, Integer*, Char*, SmallInt, SmallInt*))        \
    X(SQLAllocStmt, (Handle, Handle*))                                                        \
    X(SQLFreeStmt, (Handle, USmallInt))                                                       \
    X(SQLPrepare, (Handle, Char*, Integer))                                                   \
    X(SQLExecute, (Handle))                                                                   \
    X(SQLExecDirect, (Handle, Char*, Integer))                                                \
    X(SQLBindParameter, (Handle, USmallInt, SmallInt, SmallInt, SmallInt, ULen, SmallInt, Ptr, \
                         Len, Len*))                                                          \
    X(SQLSetParam, (Handle, USmallInt, SmallInt, SmallInt, ULen, SmallInt, Ptr, Len*))        \
    X(SQLSetCursorName, (Handle, Char*, SmallInt))                                            \
    X(SQLGetCursorName, (Handle, Char*, SmallInt, SmallInt*))                                 \
    X(SQLNumResultCols, (Handle, SmallInt*))                                                  \
    X(SQLDescribeCol, (Handle, USmallInt, Char*, SmallInt, SmallInt*, SmallInt*, ULen*,       \
                       SmallInt*, SmallInt*))                                                 \
    X(SQLColAttributes, (Handle, USmallInt, USmallInt, Ptr, SmallInt, SmallInt*, Len*))       \
    X(SQLBindCol, (Handle, USmallInt, SmallInt, Ptr, Len, Len*))                              \
    X(SQLFetch, (Handle))                                                                     \
    X(SQLGetData, (Handle, USmallInt, SmallInt, Ptr, Len, Len*))                              \
    X(SQLRowCount, (Handle, Len*))                                                            \
    X(SQLCancel, (Handle))                                                                    \
    X(SQLTables, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt)) \
    X(SQLColumns, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt)) \
    X(SQLTablePrivileges, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt))        \
    X(SQLPrimaryKeys, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt))            \
    X(SQLSpecialColumns, (Handle, USmallInt, Char*, SmallInt, Char*, SmallInt, Char*,         \
                          SmallInt, USmallInt, USmallInt))

struct Table {
#define ODBCDM_MEMBER(name, args) Ret(*name) args;
    ODBCDM_ENTRIES(ODBCDM_MEMBER)
#undef ODBCDM_MEMBER
};

// Environment variable naming the manager by absolute path (tests put their own
// there); otherwise the system's libodbc.so.2 is loaded by its soname.
inline constexpr char kDmEnv[] = "DBGATE_ODBC_DM";
inline constexpr char kDmSoname[] = "libodbc.so.2";

// The table, loaded once for the process and kept to its end. Null when the manager or
// one of its entry points is missing (or, without RTLD_DEEPBIND, when another module
// already exports the manager's names globally): *missing then names what failed.
const Table* Load(std::string* missing);

}  // namespace odbcdm
