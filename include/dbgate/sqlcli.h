/* Call-level interface of the database library (libdbgate_s.so / libdbgate_m.so).
 * Our own declarations: lengths and indicators are 32-bit words, handles are
 * pointer-sized. Do not mix with another ODBC header in one translation unit. */
#ifndef DBGATE_SQLCLI_H
#define DBGATE_SQLCLI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef DBGATE_API
/* The surrounding #ifndef lets a build supply its own definition. Default visibility keeps a
   function exported even when the library is compiled with -fvisibility=hidden. */
#define DBGATE_API __attribute__((visibility("default")))
#endif

typedef int16_t SQLSMALLINT;
typedef uint16_t SQLUSMALLINT;
/* Indicator variables must have exactly this width. Passing the address of a narrower variable
   would let a 32-bit write run past it. */
typedef int32_t SQLINTEGER;
typedef uint32_t SQLUINTEGER;
typedef int16_t SQLRETURN;
/* Being unsigned, this type makes string literals need a cast in C++ and avoids a pointer-sign
   warning in C, hence the (SQLCHAR*) casts in the demo. */
typedef unsigned char SQLCHAR;
typedef void* SQLPOINTER;
/* The handle types below are all the same void*, so the compiler accepts a statement where a
   connection is expected. The order of handle arguments has to be checked by eye. */
typedef void* SQLHANDLE;
typedef SQLHANDLE SQLHENV;
typedef SQLHANDLE SQLHDBC;
typedef SQLHANDLE SQLHSTMT;
typedef SQLHANDLE SQLHDESC;

/* Password callback handed to a driver's Connect: clear text for the stored text. */
typedef char* (*CLIPasswdDecode)(char* text);

#define SQL_SUCCESS 0
/* Also a success, with a diagnostic to read. A test for SQL_SUCCESS alone treats it as a failure,
   so code that tolerates warnings checks both values, as Run in the demo does. */
#define SQL_SUCCESS_WITH_INFO 1
/* The normal end of a fetch loop. Positive codes are not errors and negative ones are, so after
   the loop a comparison with this value tells a complete result from a broken one. */
#define SQL_NO_DATA_FOUND 100
#define SQL_NEED_DATA 99
#define SQL_ERROR (-1)
#define SQL_INVALID_HANDLE (-2)
/* Stands in place of a length for null-terminated text. It also serves as the indicator of a text
   parameter, as cbName does in the demo. */
#define SQL_NTS (-3)
/* Has the same value as SQL_ERROR but belongs in an indicator, not in a return code. Check the
   indicator before using the buffer, since a null column has no value to read there. */
#define SQL_NULL_DATA (-1)

/* Buffer (C) types */
#define SQL_C_CHAR 1
/* Buffer and SQL codes overlap in number (4 is both SQL_C_LONG and SQL_INTEGER) and share one C
   type, so swapping the two type arguments of SQLBindParam still compiles. */
#define SQL_C_LONG 4
#define SQL_C_SHORT 5
#define SQL_C_SQLFLOAT 6    /* the SQL FLOAT code as a buffer type: a double */
#define SQL_C_FLOAT 7
#define SQL_C_DOUBLE 8
#define SQL_C_VARCHAR 12
#define SQL_C_DATE 91
#define SQL_C_TIME 92
#define SQL_C_TIMESTAMP 93
#define SQL_C_DEFAULT 99    /* chosen from the column's SQL type */

/* SQL types */
#define SQL_CHAR 1
#define SQL_NUMERIC 2
/* Neither NUMERIC nor DECIMAL has a buffer code of its own above. Reading such a column as
   SQL_C_CHAR avoids the rounding that a double can bring. */
#define SQL_DECIMAL 3
#define SQL_INTEGER 4
#define SQL_SMALLINT 5
#define SQL_FLOAT 6
#define SQL_REAL 7
#define SQL_DOUBLE 8
#define SQL_DATETIME 9      /* date and time; the sub-code (91, 92, 93) says which */
#define SQL_VARCHAR 12
#define SQL_CLI_TEXT 20     /* the library's own text code, served as CHAR */
#define SQL_CLI_BINARY 22   /* the library's own code for binary data */
#define SQL_DATE 91
#define SQL_TIME 92
#define SQL_TIMESTAMP 93

/* SQLFreeStmt options */
#define SQL_CLOSE 0
/* Ends the life of the handle itself, whereas the other three options leave the statement usable.
   It therefore comes last. */
#define SQL_DROP 1
/* Bound columns refer to the caller's variables. Unbind before those go out of scope, or a later
   fetch on the same statement could write to dead stack memory. */
#define SQL_UNBIND 2
/* The counterpart of SQL_UNBIND for parameters: it drops the addresses given to SQLBindParam,
   which a later execution would otherwise read. */
#define SQL_RESET_PARAMS 3

/* SQLTransact completion types */
#define SQL_COMMIT 0
#define SQL_ROLLBACK 1
#define SQL_COMMIT_KEEP 2    /* statements and cursors stay as they are */
/* The value combines the two choices: 3 is SQL_ROLLBACK (1) plus the step of 2 that separates a
   KEEP form from its plain one. */
#define SQL_ROLLBACK_KEEP 3

/* Handles */
DBGATE_API SQLRETURN SQLAllocEnv(SQLHENV* phenv);
/* Handles are built from the top down: environment, connection, then statement once connected. The
   demo releases them in the reverse order, disconnecting before SQLFreeConnect. */
DBGATE_API SQLRETURN SQLAllocConnect(SQLHENV henv, SQLHDBC* phdbc);
DBGATE_API SQLRETURN SQLFreeConnect(SQLHDBC hdbc);
DBGATE_API SQLRETURN SQLFreeEnv(SQLHENV henv);

/* Connections, transactions, diagnostics */
DBGATE_API SQLRETURN SQLConnect(SQLHDBC hdbc, SQLCHAR* szServer, SQLSMALLINT cbServer, SQLCHAR* szUser,
                     SQLSMALLINT cbUser, SQLCHAR* szPasswd, SQLSMALLINT cbPasswd);
DBGATE_API SQLRETURN SQLDisconnect(SQLHDBC hdbc);
DBGATE_API SQLRETURN SQLSetConnectOption(SQLHDBC hdbc, SQLSMALLINT fOption, SQLPOINTER pvParam);
DBGATE_API SQLRETURN SQLGetConnectOption(SQLHDBC hdbc, SQLSMALLINT fOption, SQLPOINTER pvParam);
/* The driver's Transact slot takes a connection and a completion type but no environment, so a
   driver ends transactions one connection at a time. */
DBGATE_API SQLRETURN SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLSMALLINT fType);
DBGATE_API SQLRETURN SQLCancel(SQLHSTMT hstmt);
/* Each SQL_SUCCESS hands out one diagnostic, so callers loop until another code comes back.
   szSqlState needs 6 bytes, five characters and the terminator; a 516-byte message buffer matches
   the sqlerrm field of the record. */
DBGATE_API SQLRETURN SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                   SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                   SQLSMALLINT* pcbErrorMsg);

/* Connection-level forwarders */
DBGATE_API SQLRETURN SQLAllocStmt(SQLHDBC hdbc, SQLHSTMT* phstmt);
DBGATE_API SQLRETURN SQLGetConnectAttr(SQLHDBC hdbc, SQLINTEGER fAttr, SQLPOINTER pvValue,
                            SQLINTEGER cbValueMax, SQLINTEGER* pcbValue);
/* Reaches a different driver slot (1016) from SQLSetConnectOption (50). A driver may fill one and
   leave the other null. */
DBGATE_API SQLRETURN SQLSetConnectAttr(SQLHDBC hdbc, SQLINTEGER fAttr, SQLPOINTER pvValue,
                            SQLINTEGER cbValue);
/* fFunction has 16 bits, so the ids 0x10000 and 0x20000 of the SetConnInfo and ChkConnInfo slots
   cannot be expressed here. */
DBGATE_API SQLRETURN SQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists);
DBGATE_API SQLRETURN SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER pvInfo,
                     SQLSMALLINT cbInfoMax, SQLSMALLINT* pcbInfo);

/* Statement-level forwarders */
DBGATE_API SQLRETURN SQLPrepare(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
DBGATE_API SQLRETURN SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
/* Parameter values are taken from the bound variables at this call, not at binding. One prepared
   statement can thus insert many rows by changing the variables between executions. */
DBGATE_API SQLRETURN SQLExecute(SQLHSTMT hstmt);
DBGATE_API SQLRETURN SQLFetch(SQLHSTMT hstmt);
DBGATE_API SQLRETURN SQLFetchScroll(SQLHSTMT hstmt, SQLSMALLINT fOrientation, SQLINTEGER iOffset);
DBGATE_API SQLRETURN SQLFreeStmt(SQLHSTMT hstmt, SQLSMALLINT fOption);
DBGATE_API SQLRETURN SQLCloseCursor(SQLHSTMT hstmt);
DBGATE_API SQLRETURN SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT* pccol);
DBGATE_API SQLRETURN SQLDescribeCol(SQLHSTMT hstmt, SQLSMALLINT icol, SQLCHAR* szColName,
                         SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                         SQLUINTEGER* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
DBGATE_API SQLRETURN SQLColAttribute(SQLHSTMT hstmt, SQLSMALLINT icol, SQLSMALLINT fDescType,
                          SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                          SQLINTEGER* pfDesc);
/* rgbValue and pcbValue must stay valid for as long as rows are fetched. For text, cbValueMax
   counts the terminator: a varchar(30) column needs 31 bytes. */
DBGATE_API SQLRETURN SQLBindCol(SQLHSTMT hstmt, SQLSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                     SQLINTEGER cbValueMax, SQLINTEGER* pcbValue);
DBGATE_API SQLRETURN SQLGetData(SQLHSTMT hstmt, SQLSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                     SQLINTEGER cbValueMax, SQLINTEGER* pcbValue);
DBGATE_API SQLRETURN SQLRowCount(SQLHSTMT hstmt, SQLINTEGER* pcrow);
/* Unlike SQLBindCol there is no buffer size, so text sent with SQL_NTS must be terminated.
   cbColDef describes the SQL side: 10 for a date such as 2024-01-15, 30 for varchar(30). */
DBGATE_API SQLRETURN SQLBindParam(SQLHSTMT hstmt, SQLSMALLINT ipar, SQLSMALLINT fCType, SQLSMALLINT fSqlType,
                       SQLUINTEGER cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                       SQLINTEGER* pcbValue);
/* The statement record keeps the name in a 32-byte field, which has room for 31 characters and a
   terminator. */
DBGATE_API SQLRETURN SQLSetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursor);
DBGATE_API SQLRETURN SQLGetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax,
                           SQLSMALLINT* pcbCursor);
DBGATE_API SQLRETURN SQLGetStmtAttr(SQLHSTMT hstmt, SQLINTEGER fAttr, SQLPOINTER pvValue,
                         SQLINTEGER cbValueMax, SQLINTEGER* pcbValue);
DBGATE_API SQLRETURN SQLSetStmtAttr(SQLHSTMT hstmt, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValue);
DBGATE_API SQLRETURN SQLGetStmtOption(SQLHSTMT hstmt, SQLSMALLINT fOption, SQLPOINTER pvParam);
DBGATE_API SQLRETURN SQLSetStmtOption(SQLHSTMT hstmt, SQLSMALLINT fOption, SQLPOINTER pvParam);
DBGATE_API SQLRETURN SQLParamData(SQLHSTMT hstmt, SQLPOINTER* prgbValue);
/* Supplies a value in pieces after an execution has answered SQL_NEED_DATA. SQLParamData names the
   parameter wanted and is called again once its data is complete. */
DBGATE_API SQLRETURN SQLPutData(SQLHSTMT hstmt, SQLPOINTER rgbValue, SQLINTEGER cbValue);
DBGATE_API SQLRETURN SQLTables(SQLHSTMT hstmt, SQLCHAR* szCatalog, SQLSMALLINT cbCatalog, SQLCHAR* szSchema,
                    SQLSMALLINT cbSchema, SQLCHAR* szTable, SQLSMALLINT cbTable,
                    SQLCHAR* szTableType, SQLSMALLINT cbTableType);
/* The answer is a result set, read with SQLFetch and closed like that of a query. The demo takes
   the column name from position 4, the type name from 6, the remarks from 12 and the ordinal from
   16. */
DBGATE_API SQLRETURN SQLColumns(SQLHSTMT hstmt, SQLCHAR* szCatalog, SQLSMALLINT cbCatalog, SQLCHAR* szSchema,
                     SQLSMALLINT cbSchema, SQLCHAR* szTable, SQLSMALLINT cbTable,
                     SQLCHAR* szColumn, SQLSMALLINT cbColumn);
DBGATE_API SQLRETURN SQLStatistics(SQLHSTMT hstmt, SQLCHAR* szCatalog, SQLSMALLINT cbCatalog,
                        SQLCHAR* szSchema, SQLSMALLINT cbSchema, SQLCHAR* szTable,
                        SQLSMALLINT cbTable, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy);
DBGATE_API SQLRETURN SQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLCHAR* szCatalog,
                            SQLSMALLINT cbCatalog, SQLCHAR* szSchema, SQLSMALLINT cbSchema,
                            SQLCHAR* szTable, SQLSMALLINT cbTable, SQLUSMALLINT fScope,
                            SQLUSMALLINT fNullable);
DBGATE_API SQLRETURN SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType);
DBGATE_API SQLRETURN SQLLanguages(SQLHSTMT hstmt);
DBGATE_API SQLRETURN SQLServerInfo(SQLHSTMT hstmt, SQLCHAR* szBuffer, SQLSMALLINT cbBuffer);

/* Descriptor-level forwarders */
DBGATE_API SQLRETURN SQLGetDescField(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT fField,
                          SQLPOINTER pvValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue);
DBGATE_API SQLRETURN SQLGetDescRec(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLCHAR* szName,
                        SQLSMALLINT cbNameMax, SQLSMALLINT* pcbName, SQLSMALLINT* pfType,
                        SQLSMALLINT* pfSubType, SQLINTEGER* pLength, SQLSMALLINT* pPrecision,
                        SQLSMALLINT* pScale, SQLSMALLINT* pNullable);
DBGATE_API SQLRETURN SQLSetDescField(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT fField,
                          SQLPOINTER pvValue, SQLINTEGER cbValue);
/* Length and null indicator have separate pointers here, whereas SQLBindCol uses one variable for
   both. */
DBGATE_API SQLRETURN SQLSetDescRec(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT fType,
                        SQLSMALLINT fSubType, SQLINTEGER cbLength, SQLSMALLINT iPrecision,
                        SQLSMALLINT iScale, SQLPOINTER pData, SQLINTEGER* pcbString,
                        SQLINTEGER* pIndicator);

/* Exports that answer by themselves */
DBGATE_API SQLRETURN SQLAllocHandle(SQLSMALLINT fHandleType, SQLHANDLE hInput, SQLHANDLE* phOutput);
DBGATE_API SQLRETURN SQLFreeHandle(SQLSMALLINT fHandleType, SQLHANDLE handle);
DBGATE_API SQLRETURN SQLDataSources(SQLHENV henv, SQLUSMALLINT fDirection, SQLCHAR* szDSN,
                         SQLSMALLINT cbDSNMax, SQLSMALLINT* pcbDSN, SQLCHAR* szDescription,
                         SQLSMALLINT cbDescriptionMax, SQLSMALLINT* pcbDescription);
/* The handle type comes first and the completion type last, unlike SQLTransact. The driver slot
   EndTran is reserved, so this call is not forwarded under its own id. */
DBGATE_API SQLRETURN SQLEndTran(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT fType);
DBGATE_API SQLRETURN SQLGetDiagField(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                          SQLSMALLINT fDiagId, SQLPOINTER pvInfo, SQLSMALLINT cbInfoMax,
                          SQLSMALLINT* pcbInfo);
DBGATE_API SQLRETURN SQLGetDiagRec(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                        SQLCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg,
                        SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg);
DBGATE_API SQLRETURN SQLReleaseEnv(SQLHENV henv);
DBGATE_API SQLRETURN SQLGetEnvAttr(SQLHENV henv, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValueMax,
                        SQLINTEGER* pcbValue);
DBGATE_API SQLRETURN SQLSetEnvAttr(SQLHENV henv, SQLINTEGER fAttr, SQLPOINTER pvValue, SQLINTEGER cbValue);
/* The source comes first. A descriptor whose fKind is CLI_DESC_NO_COPY_TARGET may not stand
   second. */
DBGATE_API SQLRETURN SQLCopyDesc(SQLHDESC hdescSource, SQLHDESC hdescTarget);

/* Password text coding: an encoding that keeps a password out of plain sight, not a protection. */
DBGATE_API char* SQLPasswdEncode(char* text);
DBGATE_API char* DBrcPasswdDecode(char* text);
DBGATE_API char* DBrcPasswdNothing(char* text);
/* Answers a function of the type that a driver's Connect slot takes as its second argument;
   DBrcPasswdDecode and DBrcPasswdNothing both have that signature. */
DBGATE_API CLIPasswdDecode SQLGetPasswdDecodeFunc(int32_t flag);

/* Information exports. Text blocks handed out come from the platform layer's GlobalAlloc;
 * release each with GlobalFree (dbgate/globalmem.h, libglobalmem.so), which wipes the
 * block first: a block may hold a password. */
DBGATE_API int32_t getdbinfo(SQLHDBC hdbc, int32_t* pKind, char** pUser, char** pPasswd, char** pServer);
/* pKind points to 16 bits here but to 32 in getdbinfo, so one variable cannot serve both calls.
   szName comes without a size. */
DBGATE_API int32_t check_connection(SQLHDBC hdbc, char* szName, int16_t* pKind);
/* The user and the password come back through separate pointers, so each needs its own GlobalFree. */
DBGATE_API int32_t getdefname(char* szName, char** pUser, char** pPasswd);
/* Not the driver slot of the same name, which takes a connection and two texts. This export takes
   the environment and a pointer to a connection handle. */
DBGATE_API int32_t ChkConnInfo(SQLHENV henv, SQLHDBC* phdbc, char* szName, char* szUser, char* szPasswd);

#ifdef __cplusplus
}
#endif

#endif
