// Column and table catalogues of the Oracle drivers: the caller's patterns made into
// quoted name lists, the owner exclusion list, the SELECT texts over the dictionary
// views, and the result values computed from each fetched row.
//
// Calling order: ORAColumns / ORATables prepare and execute their statement (kind 4 /
// kind 3); the fetch delivers each row into the bound columns with
// ORASetColumnsAppRow / ORASetTablesAppRow, and ORAGetData reads single values through
// ORAGetColumnsData / ORAGetTablesData (ogetdata.h).
#pragma once

#include <cstdint>

#include "oracli.h"

extern "C" {

// Room of one name list and of the conditions and statement texts, in characters
// (a terminator follows).
constexpr int32_t ORA_CAT_LIST_MAX = 1023;
constexpr int32_t ORA_CAT_SQL_MAX = 4095;

// Results of ORAMakeNameList besides 0.
constexpr int ORA_CAT_UNMATCHED = -1;  // an apostrophe without its partner
constexpr int ORA_CAT_TOO_LONG = -2;   // the list does not fit the output

// A statement or condition text of checked size. Once something did not fit, fOver
// stays set, the text stays as it was before, and nothing more is added.
typedef struct ORASqlText {
    int32_t cbText;
    int32_t fOver;
    char vcText[ORA_CAT_SQL_MAX + 1];
} ORASqlText;

void ORASqlInit(ORASqlText* pText);
void ORASqlAppend(ORASqlText* pText, const char* vcAdd);
// Appends vcFmt with each "%s" replaced in turn by the next of cArgs texts (the
// inserted texts are not scanned again).
void ORASqlFormat(ORASqlText* pText, const char* vcFmt, const char* const* ppArgs, int cArgs);

// The name list of a pattern: names are separated by white space or commas; each
// becomes an apostrophe-quoted literal, joined by commas. Outside apostrophes ASCII
// letters are upper-cased; a part in apostrophes is taken unchanged, two apostrophes
// inside it standing for one. Inside each literal every apostrophe is doubled, so a
// name can never end its literal. cbPattern is a byte count or SQL_NTS; a null byte
// ends the pattern. cbOut is the room with the terminator (at most ORA_CAT_LIST_MAX
// characters are written). 0, or ORA_CAT_UNMATCHED / ORA_CAT_TOO_LONG with an empty
// output.
int ORAMakeNameList(const char* vcPattern, int32_t cbPattern, char* vcOut, int32_t cbOut);

// Appends " AND " (when the conditions are not empty) and vcFmt formatted with the
// alias and the list, when the list is not empty.
void ORAAppendCond(ORASqlText* pCond, const char* vcFmt, const char* vcAlias, const char* vcList);

// The owner exclusion list of a user on a DBMS kind (null or "" reads as "ORACLE"),
// from the registry values "USE SYS TABLE" ... "USE ORDSYS TABLE". Empty for SYS and
// SYSTEM. The list is at most 64 characters; a smaller output gets an empty text.
void ORAOwnerFilterOf(const char* vcUser, const char* vcDbType, char* vcOut, int32_t cbOut);
// The same for the connection of a statement.
void ORAGetOwnerFilter(CLIStmtRec* pStmt, char* vcOut, int32_t cbOut);

// The three name lists of a catalogue call.
typedef struct ORACatLists {
    int32_t fOwnerIn;                      // 1 a schema list (IN), 0 the exclusion list (NOT IN)
    char vcOwner[ORA_CAT_LIST_MAX + 1];
    char vcTable[ORA_CAT_LIST_MAX + 1];
    char vcThird[ORA_CAT_LIST_MAX + 1];    // columns, or table types
} ORACatLists;

// Checks the four lengths (below 0 and not SQL_NTS: row 94) and makes the lists;
// vcThirdDefault (SQL_NTS) stands for a missing third pattern when not null. 0, or -1
// with the row on the statement: 96 (HY092) for an apostrophe without its partner,
// 94 (HY090) for a list longer than ORA_CAT_LIST_MAX.
int ORACatMakeLists(CLIStmtRec* pStmt, SQLSMALLINT cbCatalog, const SQLCHAR* vcSchema,
                    SQLSMALLINT cbSchema, const SQLCHAR* vcTable, SQLSMALLINT cbTable,
                    const SQLCHAR* vcThird, SQLSMALLINT cbThird, const char* vcThirdDefault,
                    ORACatLists* pLists);

// The statement texts. 0, or -1 when a text would pass ORA_CAT_SQL_MAX (then the
// output must not be used).
int ORAColumnsText(const ORACatLists* pLists, int fPlain, ORASqlText* pOut);
enum { ORA_TABLES_PRIV = 0, ORA_TABLES_PRIV_FALLBACK = 1, ORA_TABLES_PLAIN = 2 };
int ORATablesText(const ORACatLists* pLists, int iForm, ORASqlText* pOut);

// Writes a result column's description into an impRow element; the name buffer is
// replaced by one of length + 1 bytes when the name does not fit. 0, or -1 when no
// memory (the element keeps its old name buffer).
int ORASetDescItem(CLIDescItem* pItem, int16_t fType, int32_t cbLen, int32_t cbOctedLen, int16_t cbPrec,
                   int16_t cbScale, int16_t fDateType, int16_t fNullAble, const char* vcName);

// A temporary application element (both widths 4) for reading a selected column.
void ORAInitAppItem(CLIDescItem* pItem, int16_t fType, void* rgbValue, int32_t cbRoom, SQLINTEGER* pcbValue);
// A one-row element that carries a computed value; pInd is its indicator.
void ORASetTempRowData(ORowData* pRow, int16_t fBuffType, int16_t fOraType, char* vcText, int32_t cbLen,
                       int32_t fChkFrac, int16_t* pInd);
// Converts a one-row element into pApp (row 0 is read; the statement's position is
// restored afterwards). The result of ORAConvertData.
int ORAConvertTempRow(CLIStmtRec* pStmt, ORowData* pRow, CLIDescItem* pApp);

// Text of row iRow of a row-buffer element, at most cbOut - 1 bytes, terminated, the
// element left as it is; false for NULL (or an element without data).
bool ORARowText(const ORowData* pRow, int32_t iRow, char* vcOut, int32_t cbOut, int32_t* pcbText);

// Result of one delivery into a bound column, as the select fetch reports it: a cut
// value raises row 3 and gives 1, a value that cannot be delivered raises row 39 with
// the column number and gives -1. The worse of rcSoFar and the new result.
int ORACatDeliveryResult(CLIStmtRec* pStmt, int rcSoFar, int rcConvert, int iCol);

// Delivers result column iCol (from 0) of a catalogue row into pApp.
typedef int (*ORACatDeliverFunc)(CLIStmtRec* pStmt, int16_t iCol, CLIDescItem* pApp);

// Rewinds the read positions of the row buffer, then delivers every bound column of the
// application row (at most cResult) with pfnDeliver; the worst delivery result.
int ORACatSetAppRow(CLIStmtRec* pStmt, int16_t cResult, ORACatDeliverFunc pfnDeliver);

// After a catalogue statement is prepared: sizes the row descriptors for cResult columns,
// describes them with pfnDescribe, marks the statement as catalogue kind and opens it.
SQLRETURN ORACatOpen(CLIStmtRec* pStmt, int16_t cResult, int (*pfnDescribe)(CLIStmtRec*), int32_t kind);

// ---- column catalogue (ocolumns.cpp) ------------------------------------------------------
constexpr int16_t ORA_COLS_SELECTED = 10;  // OWNER ... KEY
constexpr int16_t ORA_COLS_RESULT = 17;

typedef int (*ORAColsFunc)(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);

int ORAColsTypeIndex(CLIStmtRec* pStmt, ORowData* pRows);
int ORAColsDataType(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsTypeName(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsLengthPrec(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsBufferLength(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsPrecRadix(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsNullable(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsRemarks(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsDatetimeCode(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsOctetLength(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);
int ORAColsIsNullable(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp);

// Describes the 17 result columns in impRow (sized by the caller). 0, or -1 with row 69.
int ORAColsDescribe(CLIStmtRec* pStmt);
// The 17 values of the current row (iSelPos) into the bound columns: 0, 1 (a value was
// cut, row 3) or -1 (a value could not be delivered, row 39).
int ORASetColumnsAppRow(CLIStmtRec* pStmt);

// ---- table catalogue (otables.cpp) ----------------------------------------------------------
constexpr int16_t ORA_TABLES_RESULT = 5;

int ORATablesDescribe(CLIStmtRec* pStmt);
// REMARKS of the current row into appRow element 4: the conversion's result, 0 for NULL.
int ORAGetTablePriv(CLIStmtRec* pStmt);
int ORASetTablesAppRow(CLIStmtRec* pStmt);

}  // extern "C"
