// Statement-level entry points that are exported and bound but not forwarded to the
// driver manager yet: each answers HYC00 on its statement.
#include "odbcint.h"

namespace {

SQLRETURN NotYet(CLIStmt* hstmt, const char* vcName)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    CLIClearError(hstmt);
    ORA_TRACE_S(kModDrv, "-----", vcName);
    CLISetErrorMsg(hstmt, cli::ERR_NOT_IMPLEMENTED, nullptr);
    fErrOrigin = ERRORIGIN_STMT;
    return SQL_ERROR;
}

}  // namespace

extern "C" {

SQLRETURN ODBCPrepare(CLIStmt* h, SQLCHAR*, SQLINTEGER) { return NotYet(h, "ODBCPrepare"); }
SQLRETURN ODBCExecDirect(CLIStmt* h, SQLCHAR*, SQLINTEGER) { return NotYet(h, "ODBCExecDirect"); }
SQLRETURN ODBCExecute(CLIStmt* h) { return NotYet(h, "ODBCExecute"); }
SQLRETURN ODBCBindParam(CLIStmt* h, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLUINTEGER, SQLSMALLINT, SQLPOINTER,
                        SQLINTEGER*)
{
    return NotYet(h, "ODBCBindParam");
}
SQLRETURN ODBCSetParamValue(CLIStmt* h, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLUINTEGER, SQLSMALLINT,
                            SQLPOINTER, SQLINTEGER*)
{
    return NotYet(h, "ODBCSetParamValue");
}
SQLRETURN ODBCSetCursorName(CLIStmt* h, SQLCHAR*, SQLSMALLINT) { return NotYet(h, "ODBCSetCursorName"); }
SQLRETURN ODBCGetCursorName(CLIStmt* h, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) { return NotYet(h, "ODBCGetCursorName"); }
SQLRETURN ODBCNumResultCols(CLIStmt* h, SQLSMALLINT*) { return NotYet(h, "ODBCNumResultCols"); }
SQLRETURN ODBCDescribeCol(CLIStmt* h, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLUINTEGER*,
                          SQLSMALLINT*, SQLSMALLINT*)
{
    return NotYet(h, "ODBCDescribeCol");
}
SQLRETURN ODBCColAttribute(CLIStmt* h, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLINTEGER*)
{
    return NotYet(h, "ODBCColAttribute");
}
SQLRETURN ODBCBindCol(CLIStmt* h, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
{
    return NotYet(h, "ODBCBindCol");
}
SQLRETURN ODBCFetch(CLIStmt* h) { return NotYet(h, "ODBCFetch"); }
SQLRETURN ODBCGetData(CLIStmt* h, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
{
    return NotYet(h, "ODBCGetData");
}
SQLRETURN ODBCRowCount(CLIStmt* h, SQLINTEGER*) { return NotYet(h, "ODBCRowCount"); }
SQLRETURN ODBCCancel(CLIStmt* h) { return NotYet(h, "ODBCCancel"); }
SQLRETURN ODBCTables(CLIStmt* h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                     SQLSMALLINT)
{
    return NotYet(h, "ODBCTables");
}
SQLRETURN ODBCColumns(CLIStmt* h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                      SQLSMALLINT)
{
    return NotYet(h, "ODBCColumns");
}
SQLRETURN ODBCSetStmtOption(CLIStmt* h, SQLSMALLINT, SQLPOINTER) { return NotYet(h, "ODBCSetStmtOption"); }
SQLRETURN ODBCGetStmtOption(CLIStmt* h, SQLSMALLINT, SQLPOINTER) { return NotYet(h, "ODBCGetStmtOption"); }

}  // extern "C"
