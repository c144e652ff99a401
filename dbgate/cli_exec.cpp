// Statement allocation, parameter binding and cursor names.
#include <cstring>

#include "cli_internal.h"

// Creates statements, binds parameters and sets or reads cursor names, testing arguments before
// the driver sees them. A statement is made by the driver under its connection's lock and becomes
// usable once AddLive has noted it; the other exports find it through EnterStmt, which takes the
// same lock. Binding runs each type pair through CLIChkSQLandDATA, which uses RuleOf to choose the
// rule and the trace text.
static const char kMod[] = "cli_exec";

using namespace cli;

namespace {

// Outcome of the SQL-type against buffer-type test of a parameter.
struct ParamTypeRule {
    const char* vcTrace;  // trace text when the test fails
    bool fNumeric;        // numeric SQL type: buffer types 4, 5, 7, 8 are accepted too
};

// SQL_C_CHAR and SQL_C_DEFAULT are left out because CLIChkSQLandDATA accepts them for every known
// SQL type before asking this.
bool IsNumericBuffer(SQLSMALLINT f) { return f == SQL_C_LONG || f == SQL_C_SHORT || f == SQL_C_FLOAT || f == SQL_C_DOUBLE; }

// The rows are static, so the returned pointer stays valid; null means the SQL type is not
// supported at all.
const ParamTypeRule* RuleOf(SQLSMALLINT fSqlType)
{
    static const ParamTypeRule kChar{"ERROR!!! SQL_CHAR", false};
    static const ParamTypeRule kNumeric{"ERROR!!! SQL_NUMERIC/DECIMAL", true};
    static const ParamTypeRule kInteger{"ERROR!!! SQL_INTEGER", true};
    static const ParamTypeRule kSmallint{"ERROR!!! SQL_SMALLINT", true};
    static const ParamTypeRule kFloat{"ERROR!!! SQL_FLOAT", true};
    static const ParamTypeRule kReal{"ERROR!!! SQL_REAL", true};
    static const ParamTypeRule kDouble{"ERROR!!! SQL_DOUBLE", true};
    static const ParamTypeRule kBinary{"ERROR!!! SQL_BINARY", false};
    switch (fSqlType) {
    case SQL_CHAR: return &kChar;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return &kNumeric;
    case SQL_INTEGER: return &kInteger;
    case SQL_SMALLINT: return &kSmallint;
    case SQL_FLOAT: return &kFloat;
    case SQL_REAL: return &kReal;
    case SQL_DOUBLE: return &kDouble;
    // These types share one row, so a refused SQL_VARCHAR or SQL_DATE is also traced as "ERROR!!!
    // SQL_BINARY".
    case SQL_VARCHAR: case SQL_CLI_TEXT: case SQL_CLI_BINARY: case SQL_DATE: case SQL_TIME: case SQL_TIMESTAMP: return &kBinary;
    default: return nullptr;
    }
}

}  // namespace

// SQL type against buffer type of a parameter: 0 when the pair is accepted, else the
// row that refuses it.
int32_t CLIChkSQLandDATA(SQLSMALLINT fSqlType, SQLSMALLINT fCType)
{
    // The SQL type is judged first, so an unknown one gives ERR_SQL_TYPE even with a character
    // buffer. SQL_INTEGER with SQL_C_SHORT is accepted, SQL_CHAR with SQL_C_SHORT gives
    // ERR_BUFFER_ATTR, and a buffer type outside the known ones gives ERR_BUFFER_TYPE.
    const ParamTypeRule* rule = RuleOf(fSqlType);
    int32_t row;
    if (rule == nullptr)
        row = ERR_SQL_TYPE;
    else if (fCType == SQL_C_CHAR || fCType == SQL_C_DEFAULT)
        row = ERR_NONE;
    else if (IsNumericBuffer(fCType))
        row = rule->fNumeric ? ERR_NONE : ERR_BUFFER_ATTR;
    else
        row = ERR_BUFFER_TYPE;
    if (row == ERR_NONE)
        CLI_TRACE(kMod, "OK.");
    else
        CLI_TRACE(kMod, rule != nullptr ? rule->vcTrace : "ERROR!!! default");
    return row;
}

extern "C" {

SQLRETURN SQLAllocStmt(SQLHDBC hdbc, SQLHSTMT* phstmt)
{
    CLI_ENTRY(kMod, "SQLAllocStmt");
    CLI_TRACE_H(kMod, "hdbc", hdbc);
    ConnEntry entry;
    CLIDbc* dbc = EnterDbc(hdbc, &entry);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    if (phstmt == nullptr) return Fail(dbc, ERR_NULL_POINTER);
    if (dbc->state == CLI_DBC_UNCONNECTED) return Fail(dbc, ERR_NOT_CONNECTED);
    *phstmt = nullptr;  // only a record the driver stores here becomes live
    SQLRETURN rc = CallDriver(dbc, dbc, &CLIFunc::AllocStmt, dbc, phstmt);
    // The statement is noted under entry.pRec, the lock of this connection, which is still held
    // here as AddLive requires.
    if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && *phstmt != nullptr &&
        !AddLive(LIVE_STMT, *phstmt, entry.pRec)) {
        // A statement nobody could use: given back to the driver at once.
        CLIFunc* fn = dbc->pCliFunc;
        // fn cannot be null, since CallDriver reports success only after calling through this
        // table, but the FreeStmt slot may be empty.
        if (fn->FreeStmt != nullptr) fn->FreeStmt(static_cast<CLIStmt*>(*phstmt), SQL_DROP);
        *phstmt = nullptr;
        rc = Fail(dbc, ERR_NO_MEMORY);
    }
    CLI_TRACE_H(kMod, "hstmt", *phstmt);
    return rc;
}

SQLRETURN SQLBindParam(SQLHSTMT hstmt, SQLSMALLINT ipar, SQLSMALLINT fCType, SQLSMALLINT fSqlType,
                       SQLUINTEGER cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                       SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "SQLBindParam");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "ipar", ipar);
    CLI_TRACE_L(kMod, "fCType", fCType);
    CLI_TRACE_L(kMod, "fSqlType", fSqlType);
    CLI_TRACE_L(kMod, "cbColDef", cbColDef);
    CLI_TRACE_L(kMod, "ibScale", ibScale);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (ipar < 1) return Fail(stmt, ERR_COLUMN_NUMBER);
    // Needed even for plain values: *pcbValue is read below to recognise a null value.
    if (pcbValue == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    if (int32_t row = CLIChkSQLandDATA(fSqlType, fCType); row != ERR_NONE) {
        // Recorded before the null test, so a refused bind already has its reason. When the bind
        // goes on, CallDriver clears the error again before calling the slot.
        CLISetErrorMsg(stmt, row, nullptr);
        // A null value has no type to disagree with: bind it as character data.
        if (*pcbValue != SQL_NULL_DATA) return SQL_ERROR;
        // For example, SQL_CHAR with SQL_C_LONG and *pcbValue equal to SQL_NULL_DATA is bound as
        // SQL_C_CHAR to SQL_CHAR instead of failing.
        fCType = SQL_C_CHAR;
        fSqlType = SQL_CHAR;
    }
    return CallDriver(stmt, stmt->parent, &CLIFunc::BindParam, stmt, ipar, fCType, fSqlType, cbColDef,
                      ibScale, rgbValue, pcbValue);
}

SQLRETURN SQLSetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursor)
{
    CLI_ENTRY(kMod, "SQLSetCursorName");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_S(kMod, "szCursor", reinterpret_cast<const char*>(szCursor));
    CLI_TRACE_L(kMod, "cbCursor", cbCursor);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    // A cursor name can be set only while the statement is allocated or prepared.
    if (stmt->state != CLI_STMT_ALLOCATED && stmt->state != CLI_STMT_PREPARED) return Fail(stmt, ERR_CALL_ORDER);
    if (szCursor == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    if (cbCursor == SQL_NTS) {
        size_t n = std::strlen(reinterpret_cast<const char*>(szCursor));
        // Capped so that the cast cannot wrap. A length of 40000 becomes 32767 and is refused
        // below as too long; uncapped it would turn into -25536 and report the wrong error.
        cbCursor = n > 0x7fff ? 0x7fff : static_cast<SQLSMALLINT>(n);
    }
    // Catches an empty name and any negative length other than SQL_NTS, which has been replaced by
    // now.
    if (cbCursor < 1) return Fail(stmt, ERR_BUFFER_LENGTH);
    // The longest name accepted is 18 bytes.
    if (cbCursor >= 19) return Fail(stmt, ERR_TRUNCATED);
    // The length test keeps memcmp inside a shorter name. The comparison is case-sensitive:
    // "SQLCUR" is refused, "sqlcur" passes.
    if (cbCursor >= 3 && std::memcmp(szCursor, "SQL", 3) == 0) return Fail(stmt, ERR_CURSOR_SQL_PREFIX);
    return CallDriver(stmt, stmt->parent, &CLIFunc::SetCursorName, stmt, szCursor, cbCursor);
}

SQLRETURN SQLGetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax,
                           SQLSMALLINT* pcbCursor)
{
    CLI_ENTRY(kMod, "SQLGetCursorName");
    CLI_TRACE_H(kMod, "hstmt", hstmt);
    CLI_TRACE_L(kMod, "cbCursorMax", cbCursorMax);
    ConnEntry entry;
    CLIStmt* stmt = EnterStmt(hstmt, &entry);
    if (stmt == nullptr) return SQL_INVALID_HANDLE;
    if (cbCursorMax < 1) return Fail(stmt, ERR_BUFFER_LENGTH);
    // Without a name in the record the driver is not asked, so it gets no chance to supply one
    // here.
    if (stmt->vcCurName[0] == '\0') return Fail(stmt, ERR_CURSOR_NAME);
    if (szCursor == nullptr) return Fail(stmt, ERR_NULL_POINTER);
    return CallDriver(stmt, stmt->parent, &CLIFunc::GetCursorName, stmt, szCursor, cbCursorMax,
                      pcbCursor);
}

}  // extern "C"
