// Result columns: counts, descriptions, binding, data and row counts.
#include "cli_internal.h"

// Reports on a statement's result and delivers its column data. Each call resolves the handle with
// EnterStmt, tests what it can without the driver, and passes the rest through CallDriver to the
// driver of the parent connection. The statement's state decides what is allowed: counts and
// descriptions need one past CLI_STMT_ALLOCATED, SQLGetData needs an open fetch, and SQLBindCol
// does not look at the state. Column numbers start at 1.
static const char kMod[] = "cli_sele";

using namespace cli;

extern "C" {

SQLRETURN SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT* pccol)
{
    CLI_ENTRY(kMod, "SQLNumResultCols");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    // Lives to the end of the function, so the connection's lock that EnterStmt takes covers the
    // state test, the driver call and the error row.
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Only the freshly allocated state is refused; a statement that is already fetching may still
    // ask for its column count.
    if (stmt->state == CLI_STMT_ALLOCATED) return Fail(stmt, ERR_CALL_ORDER);
    if (pccol == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    SQLRETURN rc = CallDriver(stmt, stmt->parent, &CLIFunc::NumResultCols, stmt, pccol);
    CLI_TRACE_L(kMod, "pccol", *pccol);
    return rc;
}

SQLRETURN SQLDescribeCol(SQLHSTMT hstmt, SQLSMALLINT icol, SQLCHAR* szColName,
                         SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                         SQLUINTEGER* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
{
    CLI_ENTRY(kMod, "SQLDescribeCol");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "icol", icol);
    CLI_TRACE_L(kMod, "cbColNameMax", cbColNameMax);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (stmt->state == CLI_STMT_ALLOCATED) return Fail(stmt, ERR_CALL_ORDER);
    if (icol < 1) return Fail(stmt, ERR_COLUMN_NUMBER);
    // pcbColName is missing from this test because it is optional: the driver receives the null as
    // it is, and the trace below checks it before reading.
    if (szColName == nullptr || pfSqlType == nullptr || pcbColDef == nullptr || pibScale == nullptr ||
        pfNullable == nullptr)
        return Fail(stmt, ERR_NULL_POINTER);
    // A length of 1 is the smallest accepted, just enough for the terminator of an empty name.
    if (cbColNameMax < 1) return Fail(stmt, ERR_BUFFER_LENGTH);
    SQLRETURN rc = CallDriver(stmt, stmt->parent, &CLIFunc::DescribeCol, stmt, icol, szColName,
                              cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale, pfNullable);
    CLI_TRACE_L(kMod, "rc", rc);
    // The outputs are traced only after a plain SQL_SUCCESS; with any other code,
    // SQL_SUCCESS_WITH_INFO included, just rc is logged and the caller's variables are not read.
    if (rc == SQL_SUCCESS) {
        CLI_TRACE_S(kMod, "szColName", reinterpret_cast<const char*>(szColName));
        if (pcbColName != nullptr) CLI_TRACE_L(kMod, "pcbColName", *pcbColName);
        CLI_TRACE_L(kMod, "pfSqlType", *pfSqlType);
        CLI_TRACE_L(kMod, "pcbColDef", *pcbColDef);
        CLI_TRACE_L(kMod, "pibScale", *pibScale);
        CLI_TRACE_L(kMod, "pfNullable", *pfNullable);
    }
    return rc;
}

SQLRETURN SQLColAttribute(SQLHSTMT hstmt, SQLSMALLINT icol, SQLSMALLINT fDescType,
                          SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                          SQLINTEGER* pfDesc)
{
    CLI_ENTRY(kMod, "SQLColAttribute");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "icol", icol);
    CLI_TRACE_L(kMod, "fDescType", fDescType);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (stmt->state == CLI_STMT_ALLOCATED) return Fail(stmt, ERR_CALL_ORDER);
    // Descriptor type 1 is the one request that needs no valid column: icol 0 with type 1 passes,
    // while icol 0 with type 2 raises ERR_COLUMN_NUMBER.
    if (icol < 1 && fDescType != 1) return Fail(stmt, ERR_COLUMN_NUMBER);
    // Leaves 1, 2, 3, 5, 6, 8, 11, 12 and 13 as the types a driver can be asked for.
    if (fDescType < 1 || fDescType > 13 || fDescType == 4 || fDescType == 7 || fDescType == 9 ||
        fDescType == 10)
        return Fail(stmt, ERR_DESC_TYPE);
    // Type 11 is answered as text in rgbDesc, the others as a number in pfDesc. Only the output in
    // use is tested, so a caller may pass null for the other one; the trace after the call follows
    // the same split.
    const bool fText = fDescType == 11;
    if (fText) {
        if (rgbDesc == nullptr) return Fail(stmt, ERR_NULL_POINTER);
        if (cbDescMax < 1) return Fail(stmt, ERR_BUFFER_LENGTH);
    } else if (pfDesc == nullptr) {
        return Fail(stmt, ERR_NULL_POINTER);
    }
    SQLRETURN rc = CallDriver(stmt, stmt->parent, &CLIFunc::ColAttribute, stmt, icol, fDescType, rgbDesc,
                              cbDescMax, pcbDesc, pfDesc);
    CLI_TRACE_L(kMod, "rc", rc);
    if (rc == SQL_SUCCESS) {
        if (fText) {
            CLI_TRACE_S(kMod, "rgbDesc", static_cast<const char*>(rgbDesc));
            if (pcbDesc != nullptr) CLI_TRACE_L(kMod, "pcbDesc", *pcbDesc);
        } else {
            CLI_TRACE_L(kMod, "pfDesc", *pfDesc);
        }
    }
    return rc;
}

// Its call frame inline: a loop binds again after every execute.
[[gnu::flatten]] PF_HOT SQLRETURN SQLBindCol(SQLHSTMT hstmt, SQLSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                                             SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    if (fTraceOn) {  // one check of the switch: a loop binds again after every execute
        CLI_ENTRY(kMod, "SQLBindCol");
        CLI_TRACE_H(kMod, "hstmt", hstmt);
        CLI_TRACE_L(kMod, "icol", icol);
        CLI_TRACE_L(kMod, "fCType", fCType);
        CLI_TRACE_L(kMod, "cbValueMax", cbValueMax);
    }
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // No state test comes before this, so columns can be bound ahead of the execute as well as
    // between fetches.
    if (icol < 1) return Fail(stmt, ERR_COLUMN_NUMBER);
    if (rgbValue == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    return CallDriver(stmt, stmt->parent, &CLIFunc::BindCol, stmt, icol, fCType, rgbValue, cbValueMax,
                      pcbValue);
}

SQLRETURN SQLGetData(SQLHSTMT hstmt, SQLSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                     SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "SQLGetData");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "icol", icol);
    CLI_TRACE_L(kMod, "fCType", fCType);
    CLI_TRACE_L(kMod, "cbValueMax", cbValueMax);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Tested ahead of the state, so column 0 on a statement that is not fetching reports the
    // column number, not the call order.
    if (icol < 1) return Fail(stmt, ERR_COLUMN_NUMBER);
    // Data is read from the current row, which exists only while the statement is fetching. Bound
    // columns do not matter here.
    if (stmt->state != CLI_STMT_FETCHING) return Fail(stmt, ERR_CALL_ORDER);
    if (rgbValue == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    SQLRETURN rc = CallDriver(stmt, stmt->parent, &CLIFunc::GetData, stmt, icol, fCType, rgbValue,
                              cbValueMax, pcbValue);
    if (pcbValue != nullptr) CLI_TRACE_L(kMod, "pcbValue", *pcbValue);
    return rc;
}

SQLRETURN SQLRowCount(SQLHSTMT hstmt, SQLINTEGER* pcrow)
{
    CLI_ENTRY(kMod, "SQLRowCount");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // Any state past allocated will do, so the count can be asked for without an open cursor.
    if (stmt->state == CLI_STMT_ALLOCATED) return Fail(stmt, ERR_CALL_ORDER);
    if (pcrow == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    SQLRETURN rc = CallDriver(stmt, stmt->parent, &CLIFunc::RowCount, stmt, pcrow);
    CLI_TRACE_L(kMod, "pcrow", *pcrow);
    return rc;
}

}  // extern "C"
