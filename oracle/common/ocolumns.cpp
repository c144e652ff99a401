// Column catalogue: one SELECT over ALL_TAB_COLUMNS with the key flags from
// ALL_CONS_COLUMNS and ALL_CONSTRAINTS, and the 17 result values computed from the
// ten selected columns of each fetched row.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clilog.h"
#include "clidiag.h"
#include "ocatalog.h"
#include "ogetdata.h"
#include "oraengine.h"
#include "orart.h"
#include "orasqlda.h"

// Turns a column listing request into a query on the dictionary views, then makes the result
// columns of each fetched row. ORAColumns builds the name lists, prepares the key statement or,
// when that fails, the plain one, and opens the statement with the descriptions from
// ORAColsDescribe. After a fetch the statement's row buffer holds the selected columns, and
// DeliverColumn looks up in kColsResult whether a result column is copied, computed or NULL. The
// computing functions start from a ColsRow filled by LoadRow, so the buffer and its current
// position must be set before a value is asked for.
static const char kMod[] = "ocolumns";

namespace {

// The key statement: ALL_TAB_COLUMNS with "U|" (primary and unique key), "D|" (primary
// key) or " |" per column. Its three "%s" take the conditions followed by " AND ".
const char kColsKey[] =
    "SELECT\n"
    "  O.OWNER,\n"
    "  O.TABLE_NAME,\n"
    "  O.COLUMN_NAME,\n"
    "  O.DATA_TYPE,\n"
    "  O.DATA_PRECISION,\n"
    "  O.DATA_LENGTH,\n"
    "  O.DATA_SCALE,\n"
    "  O.NULLABLE,\n"
    "  O.COLUMN_ID,\n"
    "  DECODE(F_KEY, NULL, ' |', F_KEY) KEY\n"
    "FROM\n"
    "  ALL_TAB_COLUMNS O,\n"
    "  (\n"
    "   SELECT\n"
    "     O.OWNER,\n"
    "     O.TABLE_NAME,\n"
    "     O.COLUMN_NAME,\n"
    "     DECODE (F_UNIQUE, NULL, 'D|', F_UNIQUE) AS F_KEY\n"
    "   FROM\n"
    "     ALL_CONS_COLUMNS O,\n"
    "     ALL_CONSTRAINTS AC,\n"
    "     (\n"
    "      SELECT\n"
    "        O.OWNER,\n"
    "        O.TABLE_NAME,\n"
    "        O.COLUMN_NAME,\n"
    "        'U|' AS F_UNIQUE\n"
    "      FROM\n"
    "        ALL_CONS_COLUMNS O,\n"
    "        ALL_CONSTRAINTS AC1\n"
    "      WHERE\n"
    "        %s         O.OWNER = AC1.OWNER\n"
    "        AND O.TABLE_NAME = AC1.TABLE_NAME\n"
    "        AND O.CONSTRAINT_NAME = AC1.CONSTRAINT_NAME\n"
    "        AND AC1.CONSTRAINT_TYPE IN ('U')\n"
    "     ) V1\n"
    "   WHERE\n"
    "     %s      O.OWNER = AC.OWNER\n"
    "     AND O.TABLE_NAME = AC.TABLE_NAME\n"
    "     AND O.CONSTRAINT_NAME = AC.CONSTRAINT_NAME\n"
    "     AND AC.CONSTRAINT_TYPE IN ('P')\n"
    "     AND O.OWNER = V1.OWNER(+)\n"
    "     AND O.TABLE_NAME = V1.TABLE_NAME(+)\n"
    "     AND O.COLUMN_NAME = V1.COLUMN_NAME(+)\n"
    "  ) V2\n"
    "WHERE\n"
    "  %s   O.OWNER = V2.OWNER(+)\n"
    "  AND O.TABLE_NAME = V2.TABLE_NAME(+)\n"
    "  AND O.COLUMN_NAME = V2.COLUMN_NAME(+)\n"
    "  ORDER BY OWNER, TABLE_NAME, COLUMN_ID";

// The plain statement, for a dictionary without the constraint views: KEY is " |".
const char kColsPlain[] =
    "SELECT\n"
    "  O.OWNER,\n"
    "  O.TABLE_NAME,\n"
    "  O.COLUMN_NAME,\n"
    "  O.DATA_TYPE,\n"
    "  O.DATA_PRECISION,\n"
    "  O.DATA_LENGTH,\n"
    "  O.DATA_SCALE,\n"
    "  O.NULLABLE,\n"
    "  O.COLUMN_ID,\n"
    "  ' |' KEY \n"
    "FROM\n"
    "  ALL_TAB_COLUMNS O   %s %s   ORDER BY OWNER, TABLE_NAME, COLUMN_ID";

// Used by the plain statement alone, and only with conditions; the key statement has its own WHERE
// at each level because its join conditions are always there.
const char kWhere[] = " WHERE \n";

// Selected columns.
enum : int16_t {
    // The values index the row buffer, so their order must stay that of the select lists in both
    // kColsKey and kColsPlain.
    SEL_OWNER, SEL_TABLE, SEL_COLUMN, SEL_TYPE, SEL_PREC, SEL_LENGTH, SEL_SCALE, SEL_NULLABLE, SEL_ID, SEL_KEY
};

// Oracle type names and what they become; a name not in the table takes the last row.
struct ColsType {
    // Compared exactly, case included; the first null entry ends the search in ORAColsTypeIndex.
    const char* vcOraType;
    const char* vcTypeName;
    int16_t fSqlType;
};
// Positions in kColsTypes, counted from 0. Inserting or moving a row there means changing these
// too, or the special cases for FLOAT and NUMBER apply to the wrong type.
constexpr int kTypeFloat = 3, kTypeNumber = 1, kTypeOther = 12;
const ColsType kColsTypes[] = {
    {"VARCHAR2", "CHARACTER VARYING", SQL_VARCHAR},
    {"NUMBER", "DECIMAL", SQL_DECIMAL},
    {"INTEGER", "INTEGER", SQL_INTEGER},
    {"FLOAT", "FLOAT", SQL_FLOAT},
    {"REAL", "REAL", SQL_REAL},
    {"LONG", "CHARACTER VARYING", SQL_VARCHAR},
    {"ROWID", "CHARACTER VARYING", SQL_VARCHAR},
    {"DATE", "TIMESTAMP", SQL_DATETIME},
    {"RAW", "BINARY", SQL_CLI_BINARY},
    {"LONG RAW", "BINARY", SQL_CLI_BINARY},
    {"CHAR", "CHARACTER", SQL_CHAR},
    {nullptr, "CHARACTER VARYING", SQL_VARCHAR},
    {nullptr, "CHARACTER VARYING", SQL_VARCHAR},
};
// A longer type name is cut to 47 characters. It then matches no entry, as the longest name in the
// table has 8, and takes the last row like any other unknown name.
constexpr int32_t kTypeTextMax = 47;

// The result columns: description, and where the value comes from (a selected column
// as it is, a computed value, or always NULL).
struct ColsResult {
    const char* vcName;
    int16_t fType;
    int32_t cbLen;
    int32_t cbOctedLen;
    int16_t cbPrec;
    int16_t fNullAble;
    // Looked at only when pfn is null; with -1 as well the column is always NULL, as for TABLE_CAT
    // and COLUMN_DEF.
    int16_t iSel;       // selected column delivered as it is, -1 none
    ORAColsFunc pfn;    // computed value, null none
};
// The index is the result column number from 0, used for describing and for delivering, so a row's
// position here is what the application sees as its column number less one.
const ColsResult kColsResult[ORA_COLS_RESULT] = {
    {"TABLE_CAT", SQL_VARCHAR, 128, 128, 0, 1, -1, nullptr},
    {"TABLE_SCHEM", SQL_VARCHAR, 128, 128, 0, 0, SEL_OWNER, nullptr},
    {"TABLE_NAME", SQL_VARCHAR, 128, 128, 0, 0, SEL_TABLE, nullptr},
    {"COLUMN_NAME", SQL_VARCHAR, 128, 128, 0, 0, SEL_COLUMN, nullptr},
    {"DATA_TYPE", SQL_SMALLINT, 0, 2, 2, 0, -1, ORAColsDataType},
    {"TYPE_NAME", SQL_VARCHAR, 128, 128, 0, 0, -1, ORAColsTypeName},
    {"LENGTH_PRECISION", SQL_INTEGER, 0, 4, 4, 1, -1, ORAColsLengthPrec},
    {"BUFFER_LENGTH", SQL_INTEGER, 0, 4, 4, 1, -1, ORAColsBufferLength},
    {"NUM_SCALE", SQL_INTEGER, 0, 4, 4, 1, SEL_SCALE, nullptr},
    {"NUM_PREC_RADIX", SQL_INTEGER, 0, 4, 4, 1, -1, ORAColsPrecRadix},
    {"NULLABLE", SQL_SMALLINT, 0, 2, 2, 0, -1, ORAColsNullable},
    {"REMARKS", SQL_VARCHAR, 254, 254, 0, 1, -1, ORAColsRemarks},
    {"COLUMN_DEF", SQL_VARCHAR, 254, 254, 0, 1, -1, nullptr},
    {"DATETIME_CODE", SQL_INTEGER, 0, 4, 4, 1, -1, ORAColsDatetimeCode},
    {"CHAR_OCTET_LENGTH", SQL_INTEGER, 0, 4, 4, 1, -1, ORAColsOctetLength},
    {"ORDINAL_POSITION", SQL_INTEGER, 0, 4, 4, 0, SEL_ID, nullptr},
    {"IS_NULLABLE", SQL_VARCHAR, 254, 254, 0, 1, -1, ORAColsIsNullable},
};

// The buffered row being served, or -1 when there is none (or no column-catalogue row).
int32_t CurrentRow(const CLIStmtRec* pStmt, const ORowData* pRows)
{
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr || pRows == nullptr) return -1;
    const ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    // The caller's rows must be this statement's own buffer and have at least the ten selected
    // columns, because SEL_KEY indexes the tenth without a further check.
    if (v.pORowData != pRows || v.cDa < ORA_COLS_SELECTED) return -1;
    // A cSelDim of 0 or 1 counts as one row, so only position 0 passes then; with 20 rows,
    // positions 0 to 19 do.
    if (v.iSelPos < 0 || v.iSelPos >= (v.cSelDim > 1 ? v.cSelDim : 1)) return -1;
    return v.iSelPos;
}

// A selected column as a 32-bit number; false (and 0) for NULL or a value that does
// not fit.
bool SelNumber(CLIStmtRec* pStmt, ORowData* pRows, int16_t iSel, int32_t* pl)
{
    *pl = 0;
    int32_t l = 0;
    SQLINTEGER cb = 0;
    CLIDescItem tmp;
    ORAInitAppItem(&tmp, SQL_C_LONG, &l, sizeof l, &cb);
    // The conversion writes into the local l, so a failed or NULL read leaves the caller's number
    // at the 0 set above.
    if (ORAConvertData(pStmt, &pRows[iSel], &tmp) < 0 || cb == SQL_NULL_DATA) return false;
    *pl = l;
    return true;
}

// A selected column as text (whole, the element left as it is); empty for NULL.
std::string SelText(const ORowData* pRows, int16_t iSel, int32_t iRow)
{
    const ORowData& r = pRows[iSel];
    // One byte more than the element's width, since ORARowText gives at most the room less one; a
    // column of width 30 gets 31 bytes and is never cut.
    std::vector<char> buf(static_cast<size_t>(r.cbLen > 0 ? r.cbLen : 0) + 1);
    int32_t cb = 0;
    if (!ORARowText(&r, iRow, buf.data(), static_cast<int32_t>(buf.size()), &cb)) return std::string();
    return std::string(buf.data(), static_cast<size_t>(cb));
}

// What the computed columns of one row are made from.
struct ColsRow {
    int iType;           // index in kColsTypes
    int16_t fSqlType;    // SQL type of DATA_TYPE
    int32_t lPrec;       // DATA_PRECISION, 0 for NULL
    bool fPrecNull;
    bool fNumberOpt;     // NUMBER described as DOUBLE
    int16_t* pTypeInd;   // indicator of DATA_TYPE in this row: every computed value takes it
    int32_t iRow;
};

// Collects what the computing functions need from the current row; false when there is no such
// row, which they answer with -1. A NULL precision is no failure: it gives lPrec 0 with fPrecNull
// set.
bool LoadRow(CLIStmtRec* pStmt, ORowData* pRows, ColsRow* r)
{
    r->iRow = CurrentRow(pStmt, pRows);
    if (r->iRow < 0) return false;
    r->iType = ORAColsTypeIndex(pStmt, pRows);
    if (r->iType < 0) return false;
    // The type as the table has it. ORAColsDataType may deliver another one for FLOAT and NUMBER,
    // but the functions that switch on fSqlType still see SQL_FLOAT and SQL_DECIMAL.
    r->fSqlType = kColsTypes[r->iType].fSqlType;
    r->fPrecNull = !SelNumber(pStmt, pRows, SEL_PREC, &r->lPrec);
    const CLIDbc* pDbc = pStmt->parent;
    const auto* pODbc = pDbc != nullptr ? static_cast<const DbcInfo*>(pDbc->dbcinfo) : nullptr;
    // Without connection information the option counts as off, and NUMBER stays DECIMAL.
    r->fNumberOpt = pODbc != nullptr && (pODbc->fOpt & ORA_OPT_NUMBER_DOUBLE) != 0;
    // Points into the row buffer rather than holding a copy, so a ColsRow is good only while that
    // buffer and row are current.
    r->pTypeInd = pRows[SEL_TYPE].pInd != nullptr ? &pRows[SEL_TYPE].pInd[r->iRow] : nullptr;
    return true;
}

// A computed number: right-aligned text of 38 characters that converts as a NUMBER.
int PutNumber(CLIStmtRec* pStmt, const ColsRow& r, CLIDescItem* pApp, long lValue)
{
    char vcText[48];
    // The padding makes the text 38 characters for any long, which is the length given to
    // ORASetTempRowData below; 10 becomes 36 blanks and "10".
    std::snprintf(vcText, sizeof vcText, "%38ld", lValue);
    ORowData tmp;
    ORASetTempRowData(&tmp, ORART_CHAR, ORART_NUMBER, vcText, 38, 0, r.pTypeInd);
    return ORAConvertTempRow(pStmt, &tmp, pApp);
}

// A computed text, of its own width.
int PutText(CLIStmtRec* pStmt, const ColsRow& r, CLIDescItem* pApp, const std::string& text)
{
    // A writable copy, as the element takes a char pointer. The terminator is added for safety of
    // reading but not counted in the length, and keeps the buffer non-empty for an empty text.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    ORowData tmp;
    ORASetTempRowData(&tmp, ORART_CHAR, ORART_CHAR, buf.data(), static_cast<int32_t>(text.size()), 0, r.pTypeInd);
    return ORAConvertTempRow(pStmt, &tmp, pApp);
}

// Sets NULL directly, without the DATA_TYPE indicator that PutNumber and PutText pass on.
int PutNull(CLIDescItem* pApp)
{
    ORASetNullData(pApp);
    return 0;
}

// Only a first letter 'Y' counts as yes; NULL or empty text reads as not nullable.
bool NullableYes(const ORowData* pRows, int32_t iRow)
{
    const std::string s = SelText(pRows, SEL_NULLABLE, iRow);
    return !s.empty() && s[0] == 'Y';
}

// One result column (from 0) into pApp.
int DeliverColumn(CLIStmtRec* pStmt, int16_t iCol, CLIDescItem* pApp)
{
    // Takes the statement and its row buffer as present: callers test HasColumnsRow and the range
    // of iCol first.
    ORowData* pRows = ORAStmtOf(pStmt)->vRow.pORowData;
    const ColsResult& c = kColsResult[iCol];
    if (c.pfn != nullptr) return c.pfn(pStmt, pRows, pApp);
    if (c.iSel >= 0) return ORAConvertData(pStmt, &pRows[c.iSel], pApp);
    return PutNull(pApp);
}

// A statement that holds a column-catalogue row buffer.
bool HasColumnsRow(const CLIStmtRec* pStmt)
{
    // Tells only that the buffer exists and is wide enough; whether iSelPos lies on a row is left
    // to CurrentRow.
    return pStmt != nullptr && ORAStmtOf(pStmt) != nullptr && ORAStmtOf(pStmt)->vRow.pORowData != nullptr &&
           ORAStmtOf(pStmt)->vRow.cDa >= ORA_COLS_SELECTED;
}

// Runs before the lengths are checked, so it must cope with bad ones: a length of 0 or below,
// other than SQL_NTS, gives an empty text, and a positive one bounds the search for the
// terminator.
std::string TraceArg(const SQLCHAR* vc, SQLSMALLINT cb)
{
    if (vc == nullptr) return "<NULL>";
    const auto* p = reinterpret_cast<const char*>(vc);
    return cb == SQL_NTS ? std::string(p) : std::string(p, cb > 0 ? strnlen(p, static_cast<size_t>(cb)) : 0);
}

}  // namespace

extern "C" {

// The conditions are gathered once in w and then put into either statement. Schema scott and table
// emp give O.OWNER IN('SCOTT') AND O.TABLE_NAME IN('EMP'); an empty list adds no condition.
int ORAColumnsText(const ORACatLists* pLists, int fPlain, ORASqlText* pOut)
{
    ORASqlInit(pOut);
    ORASqlText w;
    ORASqlInit(&w);
    // Every level of both statements calls its column source O, which is what lets one condition
    // text serve in all places.
    ORAAppendCond(&w, pLists->fOwnerIn != 0 ? " %s.OWNER IN(%s) " : " %s.OWNER NOT IN (%s) ", "O",
                  pLists->vcOwner);
    ORAAppendCond(&w, " %s.TABLE_NAME IN(%s) ", "O", pLists->vcTable);
    ORAAppendCond(&w, " %s.COLUMN_NAME IN(%s)", "O", pLists->vcThird);
    if (w.fOver != 0) return -1;
    if (fPlain != 0) {
        // With no conditions both inserts are empty and the statement goes straight on to ORDER
        // BY.
        const char* args[] = {w.cbText > 0 ? kWhere : "", w.vcText};
        ORASqlFormat(pOut, kColsPlain, args, 2);
    } else {
        ORASqlText wAnd = w;
        // The fixed join conditions follow each insert, so the text must end in AND, but only when
        // it has conditions; otherwise WHERE would be followed by a bare AND.
        if (wAnd.cbText > 0) ORASqlAppend(&wAnd, " AND ");
        if (wAnd.fOver != 0) return -1;
        // One copy for each level. Repeating the conditions inside the subqueries narrows them
        // too, not just the outer result, at the price of three times the room.
        const char* args[] = {wAnd.vcText, wAnd.vcText, wAnd.vcText};
        ORASqlFormat(pOut, kColsKey, args, 3);
    }
    return pOut->fOver != 0 ? -1 : 0;
}

// Position of the current row's type in kColsTypes, or -1 without a current row. An unknown type
// is no error: TIMESTAMP(6), for example, gives kTypeOther and is shown as CHARACTER VARYING.
int ORAColsTypeIndex(CLIStmtRec* pStmt, ORowData* pRows)
{
    const int32_t iRow = CurrentRow(pStmt, pRows);
    if (iRow < 0) return -1;
    char vcType[kTypeTextMax + 1];
    int32_t cb = 0;
    ORARowText(&pRows[SEL_TYPE], iRow, vcType, sizeof vcType, &cb);
    for (int i = 0; kColsTypes[i].vcOraType != nullptr; ++i)
        if (std::strcmp(vcType, kColsTypes[i].vcOraType) == 0) return i;
    return kTypeOther;
}

// SQL type number, with two exceptions to the table: FLOAT of precision 63 becomes REAL, and
// NUMBER without a precision becomes FLOAT when the connection has the double option. NUMBER(10)
// stays DECIMAL either way.
int ORAColsDataType(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    long lType = r.fSqlType;
    if (r.iType == kTypeFloat && r.lPrec == 63)
        lType = SQL_REAL;
    else if (r.iType == kTypeNumber && r.fNumberOpt && r.lPrec == 0)
        lType = SQL_FLOAT;
    return PutNumber(pStmt, r, pApp, lType);
}

// Must keep the same two exceptions as ORAColsDataType, or type name and type number of a column
// would disagree.
int ORAColsTypeName(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    const char* vcName = kColsTypes[r.iType].vcTypeName;
    if (r.iType == kTypeFloat && r.lPrec == 63)
        vcName = "REAL";
    else if (r.iType == kTypeNumber && r.fNumberOpt && r.lPrec == 0)
        vcName = "FLOAT";
    return PutText(pStmt, r, pApp, vcName);
}

// Only DECIMAL has a precision here: NUMBER(10,2) gives 10, and NUMBER without one gives 38, or
// NULL when it is shown as FLOAT. Date columns give 0 and all other types NULL, character lengths
// included.
int ORAColsLengthPrec(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    switch (r.fSqlType) {
    case SQL_DATETIME:
        return PutNumber(pStmt, r, pApp, 0);
    case SQL_DECIMAL:
        if (!r.fPrecNull) return PutNumber(pStmt, r, pApp, r.lPrec);
        return r.fNumberOpt ? PutNull(pApp) : PutNumber(pStmt, r, pApp, 38);
    default:
        return PutNull(pApp);
    }
}

// Bytes for a value. Character and binary types take DATA_LENGTH, which stays 0 when it is NULL.
int ORAColsBufferLength(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    int32_t lLength = 0;
    switch (r.fSqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_CLI_BINARY:
        SelNumber(pStmt, pRows, SEL_LENGTH, &lLength);
        return PutNumber(pStmt, r, pApp, lLength);
    case SQL_DECIMAL:
        // A NUMBER without precision is sized as a double of 8 bytes under the option, else as the
        // full 38 digits plus 2.
        if (r.lPrec == 0) return PutNumber(pStmt, r, pApp, r.fNumberOpt ? 8 : 40);
        // Two more than the digits, so NUMBER(10,2) gives 12.
        return PutNumber(pStmt, r, pApp, static_cast<long>(r.lPrec) + 2);
    case SQL_FLOAT:
        // The same test on 63 as in ORAColsDataType, so a FLOAT shown as REAL gets 4 bytes and any
        // other 8.
        return PutNumber(pStmt, r, pApp, r.lPrec == 63 ? 4 : 8);
    case SQL_DATETIME:
        return PutNumber(pStmt, r, pApp, 19);
    default:
        return PutNumber(pStmt, r, pApp, 0);
    }
}

// Numeric types give 10, including a FLOAT or a NUMBER shown as FLOAT; character, binary and date
// types have no radix and give NULL.
int ORAColsPrecRadix(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    switch (r.fSqlType) {
    case SQL_CHAR:
    case SQL_DATETIME:
    case SQL_VARCHAR:
    case SQL_CLI_BINARY:
        return PutNull(pApp);
    default:
        return PutNumber(pStmt, r, pApp, 10);
    }
}

// Uses the same test as ORAColsIsNullable, so the number and the YES or NO text cannot disagree.
int ORAColsNullable(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    return PutNumber(pStmt, r, pApp, NullableYes(pRows, r.iRow) ? 1 : 0);
}

// The key flag followed by the Oracle type name, which TYPE_NAME no longer shows: a primary key
// column of type NUMBER gives "D|NUMBER", a column without key "  |" with one blank less, then its
// type.
int ORAColsRemarks(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    return PutText(pStmt, r, pApp, SelText(pRows, SEL_KEY, r.iRow) + SelText(pRows, SEL_TYPE, r.iRow));
}

int ORAColsDatetimeCode(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    return r.fSqlType == SQL_DATETIME ? PutNumber(pStmt, r, pApp, 3) : PutNull(pApp);
}

// Follows ORAColsBufferLength for character, binary and date types, but gives NULL for DECIMAL and
// FLOAT; INTEGER and REAL fall to the default and give 0.
int ORAColsOctetLength(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    int32_t lLength = 0;
    switch (r.fSqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_CLI_BINARY:
        SelNumber(pStmt, pRows, SEL_LENGTH, &lLength);
        return PutNumber(pStmt, r, pApp, lLength);
    case SQL_DECIMAL:
    case SQL_FLOAT:
        return PutNull(pApp);
    case SQL_DATETIME:
        return PutNumber(pStmt, r, pApp, 19);
    default:
        return PutNumber(pStmt, r, pApp, 0);
    }
}

int ORAColsIsNullable(CLIStmtRec* pStmt, ORowData* pRows, CLIDescItem* pApp)
{
    ColsRow r;
    if (!LoadRow(pStmt, pRows, &r)) return -1;
    return PutText(pStmt, r, pApp, NullableYes(pRows, r.iRow) ? "YES" : "NO");
}

int ORAColsDescribe(CLIStmtRec* pStmt)
{
    // Does not size the descriptor itself: ORACatOpen must have made room for all 17 items before
    // calling this.
    if (pStmt->impRow.pDescItem == nullptr || pStmt->impRow.cDescMax < ORA_COLS_RESULT)
        return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
    for (int16_t i = 0; i < ORA_COLS_RESULT; ++i) {
        const ColsResult& c = kColsResult[i];
        if (ORASetDescItem(&pStmt->impRow.pDescItem[i], c.fType, c.cbLen, c.cbOctedLen, c.cbPrec, 0, 0,
                           c.fNullAble, c.vcName) != 0) {
            // Items described before the failure keep their new content, so the descriptor is
            // usable only after a result of 0.
            return cli::Fail(pStmt, cli::ERR_NO_MEMORY);
        }
    }
    return 0;
}

int ORASetColumnsAppRow(CLIStmtRec* pStmt)
{
    CLI_CALLED(kMod, "ORASetColumnsAppRow");
    // No catalogue row to deliver counts as success here, while ORAGetColumnsData gives -1 for the
    // same state.
    if (!HasColumnsRow(pStmt)) return 0;
    return ORACatSetAppRow(pStmt, ORA_COLS_RESULT, DeliverColumn);
}

// Serves a single column through the same DeliverColumn as the whole row, but does not rewind the
// read positions as ORACatSetAppRow does. A column number out of range, or without an application
// item, gives 0 and delivers nothing.
int ORAGetColumnsData(CLIStmtRec* pStmt, int16_t iCol)
{
    CLI_CALLED(kMod, "ORAGetColumnsData");
    CLI_TRACE_L(kMod, "iCol", iCol);
    if (iCol < 0 || iCol >= ORA_COLS_RESULT || pStmt == nullptr) return 0;
    if (!HasColumnsRow(pStmt)) return -1;
    if (pStmt->appRow.pDescItem == nullptr || iCol >= pStmt->appRow.cDescMax) return 0;
    return DeliverColumn(pStmt, iCol, &pStmt->appRow.pDescItem[iCol]);
}

SQLRETURN ORAColumns(CLIStmt* pHead, SQLCHAR* vcCatalog, SQLSMALLINT cbCatalog, SQLCHAR* vcSchema,
                     SQLSMALLINT cbSchema, SQLCHAR* vcTable, SQLSMALLINT cbTable, SQLCHAR* vcColumn,
                     SQLSMALLINT cbColumn)
{
    CLI_ENTRY(kMod, "ORAColumns");
    CLI_TRACE_P(kMod, "pStmt", pHead);
    if (pHead == nullptr) return SQL_ERROR;
    CLIStmtRec* pStmt = StmtRec(pHead);
    // TraceArg builds a string for each argument, so this is done only while tracing.
    if (fTraceOn) {
        CLI_TRACE_S(kMod, "vcCatalog", TraceArg(vcCatalog, cbCatalog).c_str());
        CLI_TRACE_S(kMod, "vcSchema", TraceArg(vcSchema, cbSchema).c_str());
        CLI_TRACE_S(kMod, "vcTable", TraceArg(vcTable, cbTable).c_str());
        CLI_TRACE_S(kMod, "vcColumn", TraceArg(vcColumn, cbColumn).c_str());
    }
    ORACatLists lists;
    // The null default means that a missing column pattern sets no condition on the column name.
    // Of the catalogue argument only the length is passed on for checking.
    if (ORACatMakeLists(pStmt, cbCatalog, vcSchema, cbSchema, vcTable, cbTable, vcColumn, cbColumn, nullptr,
                        &lists) != 0)
        return SQL_ERROR;

    ORASqlText sql;
    // The key statement holds the conditions three times; what does not fit is refused
    // whole rather than cut.
    if (ORAColumnsText(&lists, 0, &sql) != 0) {
        CLI_TRACE(kMod, "statement too long");
        return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
    }
    // Any SQL_ERROR leads to the second attempt, whatever its cause; a prepare that only warns is
    // kept.
    if (ORAEngineCalls()->pfnPrepare(pHead, reinterpret_cast<SQLCHAR*>(sql.vcText), SQL_NTS) == SQL_ERROR) {
        // A dictionary without the constraint views: the plain statement.
        if (ORAColumnsText(&lists, 1, &sql) != 0) return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
        // Drops the errors of the first attempt, so that a successful plain statement leaves none
        // behind and a failing one reports only its own.
        CLIClearError(pStmt);
        if (ORAEngineCalls()->pfnPrepare(pHead, reinterpret_cast<SQLCHAR*>(sql.vcText), SQL_NTS) == SQL_ERROR) return SQL_ERROR;
    }
    // Kind 4 marks the statement as a column catalogue, so that its fetched rows are delivered by
    // ORASetColumnsAppRow.
    return ORACatOpen(pStmt, ORA_COLS_RESULT, ORAColsDescribe, 4);
}

}  // extern "C"
