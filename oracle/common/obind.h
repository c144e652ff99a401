// Parameter and column binding of the Oracle drivers, and the reading of described
// columns. The entry points themselves are declared in oracli.h.
#pragma once

#include <cstdint>

#include "orastmt.h"

extern "C" {

// Records one parameter binding in appParam and impParam, growing both as needed;
// 0, or -1 with the row on the statement.
int ORABindParamDesc(CLIStmtRec* pStmt, int16_t iPar, int16_t fBufType, int16_t fSQLType,
                     uint32_t cbParDef, int16_t ibScale, void* rgbValue, int32_t* pcbValue);

// SQL type of a described column: the date/time sub-code when fType is 9.
int16_t ORAColSqlType(const CLIDescItem* pItem);

// Column binding matrix (also used by the value delivery of ORAGetData). Checks buffer
// type fBufType against a column of SQL type fSqlType and gives the buffer type after
// the default mapping and the room for the value. 0, or the message row to raise:
// 70 an unknown buffer type, 11 a pair the matrix refuses, 94 a character buffer
// without room for the terminator.
int32_t ORAColBindType(int16_t fSqlType, int16_t fBufType, int32_t cbValueMax,
                       int16_t* pfBufType, int32_t* pcbRoom);

// The work of ORADescribeCol and ORAColAttribute: 0, 1 (a name was cut) or -1.
SQLRETURN ORAGetColDesc(CLIStmtRec* pStmt, SQLSMALLINT iCol, SQLCHAR* vcColName,
                        SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                        SQLUINTEGER* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
SQLRETURN ORAGetColAttr(CLIStmtRec* pStmt, SQLSMALLINT iCol, SQLSMALLINT fDescType,
                        SQLPOINTER rgbDesc, SQLSMALLINT cbChaDescMax, SQLSMALLINT* pcbDesc,
                        SQLINTEGER* pfDesc);

}  // extern "C"
