// The driver's entry points that the engine defines, and the engine's own services
// the fragments and the XA tables call. The common modules' entry points are in
// oracli.h; together they are the 33 exports (oralink.exports).
#pragma once

#include "oracli.h"

extern "C" {

// The entry table the database library binds slot by slot (orafconf.cpp).
ORA_API void* SetupDBmsFunction(int32_t fFuncId);

ORA_API SQLRETURN ORAConnect(CLIDbc* pDbc, CLIPasswdDecode pDecode);
ORA_API SQLRETURN ORADisconnect(CLIDbc* pDbc);
ORA_API SQLRETURN ORAPrepare(CLIStmt* pStmt, SQLCHAR* vcSqlStr, SQLINTEGER cbSqlStr);
ORA_API SQLRETURN ORAExecute(CLIStmt* pStmt);
ORA_API SQLRETURN ORAExecDirect(CLIStmt* pStmt, SQLCHAR* vcSqlStr, SQLINTEGER cbSqlStr);
ORA_API SQLRETURN ORAFetch(CLIStmt* pStmt);
ORA_API SQLRETURN ORATransact(CLIDbc* pDbc, SQLSMALLINT fType);
ORA_API SQLRETURN ORACancel(CLIStmt* pStmt);

// Closes the cursor of the statement's slot; 0, or -1 with the error on the statement.
// Changes neither curstate nor state.
int ORACloseCur(CLIStmtRec* pStmt);
// Frees the run-time context of a pooled record without COMMIT or RELEASE.
void ORAFreeContext(DbcInfo* pOraDbc);
// Ends the session of a record taken out of its pool for good, so that its id can be
// given again: its context freed, or its named session released.
void ORAEndPooledSession(DbcInfo* pOraDbc);

}  // extern "C"
