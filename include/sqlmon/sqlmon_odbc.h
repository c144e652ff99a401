/* The ODBC pass-through of the monitor's dispatcher (libsqlmon_rt.so): _SqxODBCSupport
 * and the 59 _SqxODBC<name> entry points, each the ODBC 3 function SQL<name> of the
 * system's driver manager (SetScrollOptions the ODBC 2 one), with its arguments and
 * result. The types follow unixODBC's 64-bit build (SQLLEN and SQLULEN are 64-bit)
 * under names of their own, so this header can sit beside the database library's.
 * Ask _SqxODBCSupport first: an entry the manager lacks answers -1 (SQL_ERROR). */
#ifndef SQLMON_SQLMON_ODBC_H
#define SQLMON_SQLMON_ODBC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef SQLMON_API
/* sqlmon.h defines the same macro under the same guard, so the two headers can be included in
   either order and whichever comes first supplies the definition. A build may also define it
   beforehand, for instance as empty, and that definition then holds in both. Default visibility
   keeps a marked function exported from the shared library even when the rest is compiled with
   -fvisibility=hidden; without it such a build would leave callers with unresolved symbols. */
#define SQLMON_API __attribute__((visibility("default")))
#endif

/* Must stay signed and 16 bits wide, as the driver manager's own SQLRETURN is: failures are
   negative (-1 error, -2 invalid handle), while 0, 1 and 100 stand for success, success with
   information and no data. Held in an unsigned short, -1 would read as 65535 and a test for a
   result below zero would miss it. _SqxODBCSupport does not use this type; it answers in an
   int32_t. */
typedef short SQX_RETURN;
/* Carries text lengths as well as type codes and counts, and the sign matters for lengths: ODBC
   lets a caller pass -3 (SQL_NTS) for a terminated string, so Connect with cbDsn -3 makes the
   manager look for the terminator itself. A buffer size given in this type can be at most 32767.
   Where a parameter is a pointer to it, as pcbOut of DriverConnect, two bytes are written, so a
   wider variable passed by cast would keep stale upper bytes. */
typedef short SQX_SMALLINT;
/* Used where no negative value has a meaning, such as column and parameter numbers, information
   types and options, with a range of 0 to 65535. The pointer form in GetFunctions needs care: for
   a single function id one element is written, but the ODBC ids that ask for all functions at once
   fill an array, 100 elements for the ODBC 2 form and 250 for the ODBC 3 form, so a single
   variable is too small there. */
typedef unsigned short SQX_USMALLINT;
/* Has to be int and not long, because long has 64 bits in the 64-bit Linux model and this type
   must have 32. SQL text lengths use it (Prepare, ExecDirect, NativeSql), so a statement can be
   longer than the 32767 bytes that the 16-bit lengths of catalog and table names allow. GetDiagRec
   stores the native error through a pointer to it and writes four bytes. */
typedef int SQX_INTEGER;
/* Eight bytes wide in the 64-bit model, and signed because a length word also carries indicators
   such as -1 for NULL. With column-wise binding of 10 rows, pcbValue of BindCol must point to 10 *
   8 = 80 bytes; an int32_t array like pcbValues of the monitor's own SMONBIND would be only 40.
   BindCol and BindParameter keep the address for later fetches and executions, so the words must
   live until they are unbound or bound anew. */
typedef long SQX_LEN;
/* The unsigned partner of SQX_LEN, used for column and parameter sizes. DescribeCol and
   DescribeParam store eight bytes through their pointers to it, so passing the address of a 32-bit
   variable by cast overwrites whatever lies beside it. The same holds for integer statement
   attributes read by GetStmtAttr: the row array size, for example, comes back as a full value of
   this width although the parameter is only an untyped pointer. */
typedef unsigned long SQX_ULEN;
/* Serves one parameter, iRow of SetPos. ODBC gives it a type of its own because its width depends
   on the platform: 16 bits in 32-bit builds, 64 bits here. Rows count from 1 within the current
   rowset, and 0 applies the operation to every row of it, so an index that starts at 0 has to be
   raised by one: array element 4 is row 5. */
typedef unsigned long SQX_SETPOSIROW;
/* Text passes as unsigned bytes, whereas the _Sqx request interface takes plain char. A C++ caller
   therefore needs a cast for a char buffer, and for a string literal one that also drops const,
   since input text such as vcSql is declared without const in the list. Bytes above 127 keep their
   values 128 to 255 instead of turning negative when widened. */
typedef unsigned char SQX_CHAR;
/* Does not always hold an address. For integer attributes of SetStmtAttr, SetConnectAttr and
   SetEnvAttr the number itself travels in the pointer, so a row array size of 10 is passed as 10
   cast through a pointer-sized integer, not as the address of a variable holding 10. ParamData
   uses it the other way round: it hands back the value that was given as pValue to BindParameter,
   by which the caller knows which parameter wants data. */
typedef void* SQX_POINTER;
/* Environments, connections, statements and descriptors share this one type, so the compiler
   accepts a connection where a statement is expected, and only the parameter names (henv, hdbc,
   hstmt, hdesc) tell them apart. Functions that work on several kinds, such as AllocHandle,
   FreeHandle, EndTran and GetDiagRec, take the kind in fType, and it must match the handle passed
   with it. An environment is allocated with a null hIn, as it has no parent. */
typedef void* SQX_HANDLE;
/* Occurs only in DriverConnect, as the parent window for a driver's dialog. Being an untyped
   pointer, it needs no window-system header. A program without windows passes null together with
   completion 0 (SQL_DRIVER_NOPROMPT), which asks for a connection from the string alone. */
typedef void* SQX_HWND;

/* The same number as the manager's own SQL_ERROR, so the result of a call cannot show whether the
   function failed or the manager lacks it; the answer of _SqxODBCSupport separates the two cases.
   The parentheses keep the minus sign bound to the 1 wherever the macro is expanded. */
#define SQX_ODBC_ERROR (-1)

/* _SqxODBCSupport (name of an ODBC function, "SQLConnect"): 0 when it is one of the 59
 * and the driver manager serves it, else -1. The name compares exactly. */
SQLMON_API int32_t _SqxODBCSupport(const char* vcName);

/* One list: ordinal, the part after "SQL", parameters, and their names as arguments. */
#define SQLMON_ODBC_ENTRIES(X)                                                                       \
    X(101, AllocHandle, (SQX_SMALLINT fType, SQX_HANDLE hIn, SQX_HANDLE* phOut), (fType, hIn, phOut)) \
    X(102, Connect,                                                                                  \
      (SQX_HANDLE hdbc, SQX_CHAR* vcDsn, SQX_SMALLINT cbDsn, SQX_CHAR* vcUser, SQX_SMALLINT cbUser,  \
       SQX_CHAR* vcAuth, SQX_SMALLINT cbAuth),                                                       \
      (hdbc, vcDsn, cbDsn, vcUser, cbUser, vcAuth, cbAuth))                                          \
    X(103, DriverConnect,                                                                            \
      (SQX_HANDLE hdbc, SQX_HWND hwnd, SQX_CHAR* vcIn, SQX_SMALLINT cbIn, SQX_CHAR* vcOut,           \
       SQX_SMALLINT cbOutMax, SQX_SMALLINT* pcbOut, SQX_USMALLINT fCompletion),                      \
      (hdbc, hwnd, vcIn, cbIn, vcOut, cbOutMax, pcbOut, fCompletion))                                \
    X(104, BrowseConnect,                                                                            \
      (SQX_HANDLE hdbc, SQX_CHAR* vcIn, SQX_SMALLINT cbIn, SQX_CHAR* vcOut, SQX_SMALLINT cbOutMax,   \
       SQX_SMALLINT* pcbOut),                                                                        \
      (hdbc, vcIn, cbIn, vcOut, cbOutMax, pcbOut))                                                   \
    X(105, DataSources,                                                                              \
      (SQX_HANDLE henv, SQX_USMALLINT fDir, SQX_CHAR* vcDsn, SQX_SMALLINT cbDsnMax,                  \
       SQX_SMALLINT* pcbDsn, SQX_CHAR* vcDesc, SQX_SMALLINT cbDescMax, SQX_SMALLINT* pcbDesc),       \
      (henv, fDir, vcDsn, cbDsnMax, pcbDsn, vcDesc, cbDescMax, pcbDesc))                             \
    X(106, Drivers,                                                                                  \
      (SQX_HANDLE henv, SQX_USMALLINT fDir, SQX_CHAR* vcDesc, SQX_SMALLINT cbDescMax,                \
       SQX_SMALLINT* pcbDesc, SQX_CHAR* vcAttr, SQX_SMALLINT cbAttrMax, SQX_SMALLINT* pcbAttr),      \
      (henv, fDir, vcDesc, cbDescMax, pcbDesc, vcAttr, cbAttrMax, pcbAttr))                          \
    X(107, GetInfo,                                                                                  \
      (SQX_HANDLE hdbc, SQX_USMALLINT fType, SQX_POINTER pValue, SQX_SMALLINT cbMax,                 \
       SQX_SMALLINT* pcb),                                                                           \
      (hdbc, fType, pValue, cbMax, pcb))                                                             \
    X(108, GetFunctions, (SQX_HANDLE hdbc, SQX_USMALLINT fId, SQX_USMALLINT* pfExists),              \
      (hdbc, fId, pfExists))                                                                         \
    X(109, GetTypeInfo, (SQX_HANDLE hstmt, SQX_SMALLINT fType), (hstmt, fType))                      \
    X(110, SetConnectAttr, (SQX_HANDLE hdbc, SQX_INTEGER fAttr, SQX_POINTER pValue, SQX_INTEGER cb), \
      (hdbc, fAttr, pValue, cb))                                                                     \
    X(111, GetConnectAttr,                                                                           \
      (SQX_HANDLE hdbc, SQX_INTEGER fAttr, SQX_POINTER pValue, SQX_INTEGER cbMax, SQX_INTEGER* pcb), \
      (hdbc, fAttr, pValue, cbMax, pcb))                                                             \
    X(112, SetEnvAttr, (SQX_HANDLE henv, SQX_INTEGER fAttr, SQX_POINTER pValue, SQX_INTEGER cb),     \
      (henv, fAttr, pValue, cb))                                                                     \
    X(113, GetEnvAttr,                                                                               \
      (SQX_HANDLE henv, SQX_INTEGER fAttr, SQX_POINTER pValue, SQX_INTEGER cbMax, SQX_INTEGER* pcb), \
      (henv, fAttr, pValue, cbMax, pcb))                                                             \
    X(114, SetStmtAttr, (SQX_HANDLE hstmt, SQX_INTEGER fAttr, SQX_POINTER pValue, SQX_INTEGER cb),   \
      (hstmt, fAttr, pValue, cb))                                                                    \
    X(115, GetStmtAttr,                                                                              \
      (SQX_HANDLE hstmt, SQX_INTEGER fAttr, SQX_POINTER pValue, SQX_INTEGER cbMax,                   \
       SQX_INTEGER* pcb),                                                                            \
      (hstmt, fAttr, pValue, cbMax, pcb))                                                            \
    X(116, GetDescField,                                                                             \
      (SQX_HANDLE hdesc, SQX_SMALLINT iRec, SQX_SMALLINT fField, SQX_POINTER pValue,                 \
       SQX_INTEGER cbMax, SQX_INTEGER* pcb),                                                         \
      (hdesc, iRec, fField, pValue, cbMax, pcb))                                                     \
    X(117, GetDescRec,                                                                               \
      (SQX_HANDLE hdesc, SQX_SMALLINT iRec, SQX_CHAR* vcName, SQX_SMALLINT cbNameMax,                \
       SQX_SMALLINT* pcbName, SQX_SMALLINT* pfType, SQX_SMALLINT* pfSubType, SQX_LEN* pcbLength,     \
       SQX_SMALLINT* pibPrecision, SQX_SMALLINT* pibScale, SQX_SMALLINT* pfNullable),                \
      (hdesc, iRec, vcName, cbNameMax, pcbName, pfType, pfSubType, pcbLength, pibPrecision,          \
       pibScale, pfNullable))                                                                        \
    X(118, SetDescField,                                                                             \
      (SQX_HANDLE hdesc, SQX_SMALLINT iRec, SQX_SMALLINT fField, SQX_POINTER pValue,                 \
       SQX_INTEGER cb),                                                                              \
      (hdesc, iRec, fField, pValue, cb))                                                             \
    X(119, SetDescRec,                                                                               \
      (SQX_HANDLE hdesc, SQX_SMALLINT iRec, SQX_SMALLINT fType, SQX_SMALLINT fSubType,               \
       SQX_LEN cbLength, SQX_SMALLINT ibPrecision, SQX_SMALLINT ibScale, SQX_POINTER pData,          \
       SQX_LEN* pcbString, SQX_LEN* pcbIndicator),                                                   \
      (hdesc, iRec, fType, fSubType, cbLength, ibPrecision, ibScale, pData, pcbString, pcbIndicator)) \
    X(120, Prepare, (SQX_HANDLE hstmt, SQX_CHAR* vcSql, SQX_INTEGER cbSql), (hstmt, vcSql, cbSql))   \
    X(121, BindParameter,                                                                            \
      (SQX_HANDLE hstmt, SQX_USMALLINT iPar, SQX_SMALLINT fParamType, SQX_SMALLINT fCType,           \
       SQX_SMALLINT fSqlType, SQX_ULEN cbColDef, SQX_SMALLINT ibScale, SQX_POINTER pValue,           \
       SQX_LEN cbValueMax, SQX_LEN* pcbValue),                                                       \
      (hstmt, iPar, fParamType, fCType, fSqlType, cbColDef, ibScale, pValue, cbValueMax, pcbValue))  \
    X(122, GetCursorName,                                                                            \
      (SQX_HANDLE hstmt, SQX_CHAR* vcCursor, SQX_SMALLINT cbMax, SQX_SMALLINT* pcb),                 \
      (hstmt, vcCursor, cbMax, pcb))                                                                 \
    X(123, SetCursorName, (SQX_HANDLE hstmt, SQX_CHAR* vcCursor, SQX_SMALLINT cb),                   \
      (hstmt, vcCursor, cb))                                                                         \
    X(124, SetScrollOptions,                                                                         \
      (SQX_HANDLE hstmt, SQX_USMALLINT fConcurrency, SQX_LEN crowKeyset, SQX_USMALLINT crowRowset),  \
      (hstmt, fConcurrency, crowKeyset, crowRowset))                                                 \
    X(125, Execute, (SQX_HANDLE hstmt), (hstmt))                                                     \
    X(126, ExecDirect, (SQX_HANDLE hstmt, SQX_CHAR* vcSql, SQX_INTEGER cbSql), (hstmt, vcSql, cbSql)) \
    X(127, NativeSql,                                                                                \
      (SQX_HANDLE hdbc, SQX_CHAR* vcIn, SQX_INTEGER cbIn, SQX_CHAR* vcOut, SQX_INTEGER cbOutMax,     \
       SQX_INTEGER* pcbOut),                                                                         \
      (hdbc, vcIn, cbIn, vcOut, cbOutMax, pcbOut))                                                   \
    X(128, DescribeParam,                                                                            \
      (SQX_HANDLE hstmt, SQX_USMALLINT iPar, SQX_SMALLINT* pfSqlType, SQX_ULEN* pcbParamDef,         \
       SQX_SMALLINT* pibScale, SQX_SMALLINT* pfNullable),                                            \
      (hstmt, iPar, pfSqlType, pcbParamDef, pibScale, pfNullable))                                   \
    X(129, NumParams, (SQX_HANDLE hstmt, SQX_SMALLINT* pcPar), (hstmt, pcPar))                       \
    X(130, ParamData, (SQX_HANDLE hstmt, SQX_POINTER* ppValue), (hstmt, ppValue))                    \
    X(131, PutData, (SQX_HANDLE hstmt, SQX_POINTER pData, SQX_LEN cb), (hstmt, pData, cb))           \
    X(132, RowCount, (SQX_HANDLE hstmt, SQX_LEN* pcRow), (hstmt, pcRow))                             \
    X(133, NumResultCols, (SQX_HANDLE hstmt, SQX_SMALLINT* pcCol), (hstmt, pcCol))                   \
    X(134, DescribeCol,                                                                              \
      (SQX_HANDLE hstmt, SQX_USMALLINT iCol, SQX_CHAR* vcName, SQX_SMALLINT cbNameMax,               \
       SQX_SMALLINT* pcbName, SQX_SMALLINT* pfSqlType, SQX_ULEN* pcbColDef, SQX_SMALLINT* pibScale,  \
       SQX_SMALLINT* pfNullable),                                                                    \
      (hstmt, iCol, vcName, cbNameMax, pcbName, pfSqlType, pcbColDef, pibScale, pfNullable))         \
    X(135, ColAttribute,                                                                             \
      (SQX_HANDLE hstmt, SQX_USMALLINT iCol, SQX_USMALLINT fField, SQX_POINTER pText,                \
       SQX_SMALLINT cbMax, SQX_SMALLINT* pcb, SQX_LEN* pNumber),                                     \
      (hstmt, iCol, fField, pText, cbMax, pcb, pNumber))                                             \
    X(136, BindCol,                                                                                  \
      (SQX_HANDLE hstmt, SQX_USMALLINT iCol, SQX_SMALLINT fCType, SQX_POINTER pValue,                \
       SQX_LEN cbValueMax, SQX_LEN* pcbValue),                                                       \
      (hstmt, iCol, fCType, pValue, cbValueMax, pcbValue))                                           \
    X(137, Fetch, (SQX_HANDLE hstmt), (hstmt))                                                       \
    X(138, FetchScroll, (SQX_HANDLE hstmt, SQX_SMALLINT fOrient, SQX_LEN iOffset),                   \
      (hstmt, fOrient, iOffset))                                                                     \
    X(139, GetData,                                                                                  \
      (SQX_HANDLE hstmt, SQX_USMALLINT iCol, SQX_SMALLINT fCType, SQX_POINTER pValue,                \
       SQX_LEN cbValueMax, SQX_LEN* pcbValue),                                                       \
      (hstmt, iCol, fCType, pValue, cbValueMax, pcbValue))                                           \
    X(140, SetPos, (SQX_HANDLE hstmt, SQX_SETPOSIROW iRow, SQX_USMALLINT fOption, SQX_USMALLINT fLock), \
      (hstmt, iRow, fOption, fLock))                                                                 \
    X(141, BulkOperations, (SQX_HANDLE hstmt, SQX_SMALLINT fOperation), (hstmt, fOperation))         \
    X(142, MoreResults, (SQX_HANDLE hstmt), (hstmt))                                                 \
    X(143, GetDiagField,                                                                             \
      (SQX_SMALLINT fType, SQX_HANDLE h, SQX_SMALLINT iRec, SQX_SMALLINT fField, SQX_POINTER pValue, \
       SQX_SMALLINT cbMax, SQX_SMALLINT* pcb),                                                       \
      (fType, h, iRec, fField, pValue, cbMax, pcb))                                                  \
    X(144, GetDiagRec,                                                                               \
      (SQX_SMALLINT fType, SQX_HANDLE h, SQX_SMALLINT iRec, SQX_CHAR* vcState,                       \
       SQX_INTEGER* pfNative, SQX_CHAR* vcMsg, SQX_SMALLINT cbMsgMax, SQX_SMALLINT* pcbMsg),         \
      (fType, h, iRec, vcState, pfNative, vcMsg, cbMsgMax, pcbMsg))                                  \
    X(145, ColumnPrivileges,                                                                         \
      (SQX_HANDLE hstmt, SQX_CHAR* vcCat, SQX_SMALLINT cbCat, SQX_CHAR* vcSchema,                    \
       SQX_SMALLINT cbSchema, SQX_CHAR* vcTable, SQX_SMALLINT cbTable, SQX_CHAR* vcColumn,           \
       SQX_SMALLINT cbColumn),                                                                       \
      (hstmt, vcCat, cbCat, vcSchema, cbSchema, vcTable, cbTable, vcColumn, cbColumn))               \
    X(146, Columns,                                                                                  \
      (SQX_HANDLE hstmt, SQX_CHAR* vcCat, SQX_SMALLINT cbCat, SQX_CHAR* vcSchema,                    \
       SQX_SMALLINT cbSchema, SQX_CHAR* vcTable, SQX_SMALLINT cbTable, SQX_CHAR* vcColumn,           \
       SQX_SMALLINT cbColumn),                                                                       \
      (hstmt, vcCat, cbCat, vcSchema, cbSchema, vcTable, cbTable, vcColumn, cbColumn))               \
    X(147, ForeignKeys,                                                                              \
      (SQX_HANDLE hstmt, SQX_CHAR* vcPkCat, SQX_SMALLINT cbPkCat, SQX_CHAR* vcPkSchema,              \
       SQX_SMALLINT cbPkSchema, SQX_CHAR* vcPkTable, SQX_SMALLINT cbPkTable, SQX_CHAR* vcFkCat,      \
       SQX_SMALLINT cbFkCat, SQX_CHAR* vcFkSchema, SQX_SMALLINT cbFkSchema, SQX_CHAR* vcFkTable,     \
       SQX_SMALLINT cbFkTable),                                                                      \
      (hstmt, vcPkCat, cbPkCat, vcPkSchema, cbPkSchema, vcPkTable, cbPkTable, vcFkCat, cbFkCat,      \
       vcFkSchema, cbFkSchema, vcFkTable, cbFkTable))                                                \
    X(148, PrimaryKeys,                                                                              \
      (SQX_HANDLE hstmt, SQX_CHAR* vcCat, SQX_SMALLINT cbCat, SQX_CHAR* vcSchema,                    \
       SQX_SMALLINT cbSchema, SQX_CHAR* vcTable, SQX_SMALLINT cbTable),                              \
      (hstmt, vcCat, cbCat, vcSchema, cbSchema, vcTable, cbTable))                                   \
    X(149, Procedures,                                                                               \
      (SQX_HANDLE hstmt, SQX_CHAR* vcCat, SQX_SMALLINT cbCat, SQX_CHAR* vcSchema,                    \
       SQX_SMALLINT cbSchema, SQX_CHAR* vcProc, SQX_SMALLINT cbProc),                                \
      (hstmt, vcCat, cbCat, vcSchema, cbSchema, vcProc, cbProc))                                     \
    X(150, SpecialColumns,                                                                           \
      (SQX_HANDLE hstmt, SQX_USMALLINT fColType, SQX_CHAR* vcCat, SQX_SMALLINT cbCat,                \
       SQX_CHAR* vcSchema, SQX_SMALLINT cbSchema, SQX_CHAR* vcTable, SQX_SMALLINT cbTable,           \
       SQX_USMALLINT fScope, SQX_USMALLINT fNullable),                                               \
      (hstmt, fColType, vcCat, cbCat, vcSchema, cbSchema, vcTable, cbTable, fScope, fNullable))      \
    X(151, Statistics,                                                                               \
      (SQX_HANDLE hstmt, SQX_CHAR* vcCat, SQX_SMALLINT cbCat, SQX_CHAR* vcSchema,                    \
       SQX_SMALLINT cbSchema, SQX_CHAR* vcTable, SQX_SMALLINT cbTable, SQX_USMALLINT fUnique,        \
       SQX_USMALLINT fAccuracy),                                                                     \
      (hstmt, vcCat, cbCat, vcSchema, cbSchema, vcTable, cbTable, fUnique, fAccuracy))               \
    X(152, TablePrivileges,                                                                          \
      (SQX_HANDLE hstmt, SQX_CHAR* vcCat, SQX_SMALLINT cbCat, SQX_CHAR* vcSchema,                    \
       SQX_SMALLINT cbSchema, SQX_CHAR* vcTable, SQX_SMALLINT cbTable),                              \
      (hstmt, vcCat, cbCat, vcSchema, cbSchema, vcTable, cbTable))                                   \
    X(153, Tables,                                                                                   \
      (SQX_HANDLE hstmt, SQX_CHAR* vcCat, SQX_SMALLINT cbCat, SQX_CHAR* vcSchema,                    \
       SQX_SMALLINT cbSchema, SQX_CHAR* vcTable, SQX_SMALLINT cbTable, SQX_CHAR* vcType,             \
       SQX_SMALLINT cbType),                                                                         \
      (hstmt, vcCat, cbCat, vcSchema, cbSchema, vcTable, cbTable, vcType, cbType))                   \
    X(154, FreeStmt, (SQX_HANDLE hstmt, SQX_USMALLINT fOption), (hstmt, fOption))                    \
    X(155, CloseCursor, (SQX_HANDLE hstmt), (hstmt))                                                 \
    X(156, Cancel, (SQX_HANDLE hstmt), (hstmt))                                                      \
    X(157, EndTran, (SQX_SMALLINT fType, SQX_HANDLE h, SQX_SMALLINT fCompletion),                    \
      (fType, h, fCompletion))                                                                       \
    X(158, Disconnect, (SQX_HANDLE hdbc), (hdbc))                                                    \
    X(159, FreeHandle, (SQX_SMALLINT fType, SQX_HANDLE h), (fType, h))

/* Takes all four items of a list row but uses only name and params; ord and args are there for
   other expansions, args being the bare names that a forwarding call needs. Row 125 becomes
   SQLMON_API SQX_RETURN _SqxODBCExecute(SQX_HANDLE hstmt); with the parentheses coming from the
   list itself. These also shield the commas inside, so that a long parameter list still counts as
   one macro argument. The semicolon belongs here because the list puts nothing between its rows. */
#define SQLMON_ODBC_PROTOTYPE(ord, name, params, args) SQLMON_API SQX_RETURN _SqxODBC##name params;
/* Declares 59 functions, ordinals 101 to 159 without a gap, inside extern "C" so that their symbol
   names are not mangled. The function table in smonrec.h depends on that count and order: the pair
   index is the ordinal minus 48, so AllocHandle (101) is pair 53 and FreeHandle (159) is pair 111.
   A row added or moved here must be matched by the 59 in SMON_PAIR_COUNT. The helper macro is
   dropped afterwards, while the list stays available for other expansions. */
SQLMON_ODBC_ENTRIES(SQLMON_ODBC_PROTOTYPE)
#undef SQLMON_ODBC_PROTOTYPE

#ifdef __cplusplus
}
#endif

#endif
