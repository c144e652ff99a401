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
SQLRETURN ORATransact(CLIDbc* pDbc, SQLSMALLINT)
{
    ORA_ENTRY(kMod, "ORATransact");
    return NotImplemented(pDbc);
}

// ---- statements -----------------------------------------------------------------------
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

}  // extern "C"
