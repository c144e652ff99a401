// Entry points whose work is not written yet. Each reports "Function is not
// implemented." (HYC00) on its handle and fails, so the driver never answers as if
// the work were done. Delete each one here when its real form arrives.
#include "clitrace.h"
#include "errmsg.h"
#include "oracli.h"

static const char kMod[] = "placeholder";

namespace {

SQLRETURN NotImplemented(void* handle)
{
    CLISetErrorMsg(handle, cli::ERR_NOT_IMPLEMENTED, nullptr);
    return SQL_ERROR;
}

}  // namespace

extern "C" {

// ---- connections ----------------------------------------------------------------------
SQLRETURN ORAConnect(CLIDbc* pDbc, CLIPasswdDecode)
{
    ORA_ENTRY(kMod, "ORAConnect");
    // As a failed connect does: the record that SetConnInfo made gives its id back.
    ORAResetDbcId(pDbc);
    return NotImplemented(pDbc);
}

SQLRETURN ORADisconnect(CLIDbc* pDbc)
{
    ORA_ENTRY(kMod, "ORADisconnect");
    return NotImplemented(pDbc);
}

SQLRETURN ORATransact(CLIDbc* pDbc, SQLSMALLINT)
{
    ORA_ENTRY(kMod, "ORATransact");
    return NotImplemented(pDbc);
}

SQLRETURN ORAGetConnectOption(CLIDbc* pDbc, SQLSMALLINT, SQLPOINTER)
{
    ORA_ENTRY(kMod, "ORAGetConnectOption");
    return NotImplemented(pDbc);
}

SQLRETURN ORASetConnectOption(CLIDbc* pDbc, SQLSMALLINT, SQLPOINTER)
{
    ORA_ENTRY(kMod, "ORASetConnectOption");
    return NotImplemented(pDbc);
}

SQLRETURN ORAGetInfo(CLIDbc* pDbc, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*)
{
    ORA_ENTRY(kMod, "ORAGetInfo");
    return NotImplemented(pDbc);
}

SQLRETURN ORAError(void*, CLIDbc* pDbc, CLIStmt* pStmt, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                   SQLSMALLINT*)
{
    ORA_ENTRY(kMod, "ORAError");
    return NotImplemented(pStmt != nullptr ? static_cast<void*>(pStmt) : static_cast<void*>(pDbc));
}

// ---- statements -----------------------------------------------------------------------
SQLRETURN ORAPrepare(CLIStmt* pStmt, SQLCHAR*, SQLINTEGER)
{
    ORA_ENTRY(kMod, "ORAPrepare");
    return NotImplemented(pStmt);
}

SQLRETURN ORAExecute(CLIStmt* pStmt)
{
    ORA_ENTRY(kMod, "ORAExecute");
    return NotImplemented(pStmt);
}

SQLRETURN ORAExecDirect(CLIStmt* pStmt, SQLCHAR*, SQLINTEGER)
{
    ORA_ENTRY(kMod, "ORAExecDirect");
    return NotImplemented(pStmt);
}

SQLRETURN ORAFetch(CLIStmt* pStmt)
{
    ORA_ENTRY(kMod, "ORAFetch");
    return NotImplemented(pStmt);
}

SQLRETURN ORACancel(CLIStmt* pStmt)
{
    ORA_ENTRY(kMod, "ORACancel");
    return NotImplemented(pStmt);
}

SQLRETURN ORAGetCursorName(CLIStmt* pStmt, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*)
{
    ORA_ENTRY(kMod, "ORAGetCursorName");
    return NotImplemented(pStmt);
}

SQLRETURN ORASetCursorName(CLIStmt* pStmt, SQLCHAR*, SQLSMALLINT)
{
    ORA_ENTRY(kMod, "ORASetCursorName");
    return NotImplemented(pStmt);
}

SQLRETURN ORAGetStmtAttr(CLIStmt* pStmt, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
{
    ORA_ENTRY(kMod, "ORAGetStmtAttr");
    return NotImplemented(pStmt);
}

SQLRETURN ORASetStmtAttr(CLIStmt* pStmt, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    ORA_ENTRY(kMod, "ORASetStmtAttr");
    return NotImplemented(pStmt);
}

SQLRETURN ORAGetStmtOption(CLIStmt* pStmt, SQLSMALLINT, SQLPOINTER)
{
    ORA_ENTRY(kMod, "ORAGetStmtOption");
    return NotImplemented(pStmt);
}

SQLRETURN ORASetStmtOption(CLIStmt* pStmt, SQLSMALLINT, SQLPOINTER)
{
    ORA_ENTRY(kMod, "ORASetStmtOption");
    return NotImplemented(pStmt);
}

SQLRETURN ORAColumns(CLIStmt* pStmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                     SQLCHAR*, SQLSMALLINT)
{
    ORA_ENTRY(kMod, "ORAColumns");
    return NotImplemented(pStmt);
}

SQLRETURN ORATables(CLIStmt* pStmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                    SQLCHAR*, SQLSMALLINT)
{
    ORA_ENTRY(kMod, "ORATables");
    return NotImplemented(pStmt);
}

// ---- internal services the statement records call -----------------------------------
// Without a prepare nothing holds a cursor slot; a statement without one has nothing
// to close. A statement that claims a slot cannot be closed until the engine exists.
int ORACloseCur(CLIStmtRec* pStmt)
{
    ORA_CALLED(kMod, "ORACloseCur");
    ORA_TRACE_P(kMod, "pStmt", pStmt);
    if (pStmt == nullptr || pStmt->pORAStmt == nullptr || pStmt->pORAStmt->iCurId < 0) return 0;
    return NotImplemented(pStmt);
}

// Contexts are allocated only by connect, which is not written yet: nothing to free.
void ORAFreeContext(DbcInfo* pOraDbc)
{
    ORA_CALLED(kMod, "ORAFreeContext");
    if (pOraDbc != nullptr) pOraDbc->context = nullptr;
}

}  // extern "C"
