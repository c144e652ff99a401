// Statement entry points of the ODBC driver: preparing and executing, parameters and
// columns, descriptions, fetching, cursor names, row counts, cancel and the statement
// option. The manager's lengths are 64-bit where the library's are 32-bit: every
// length it keeps a pointer to is a word of the driver's (ODBCLenWord), and every
// length it writes during the call goes to a local.
#include <algorithm>
#include <climits>
#include <cstring>

#include "DBCSPro.h"
#include "odbcint.h"

namespace {

// The same bytes under the manager's character type: nothing is copied, and null stays null.
inline odbcdm::Char* Text(SQLCHAR* s) { return reinterpret_cast<odbcdm::Char*>(s); }
inline const odbcdm::Table* Dm() { return ODBCDm(); }

// A 64-bit length as the caller's 32-bit word: lengths beyond its range read as the
// largest, negative codes (null data, no total) stay.
inline SQLINTEGER Narrow(odbcdm::Len n)
{
    // For example 5000000000 reads as 2147483647, while -1 (null data) comes through as -1. The
    // range is tested before the cast, because a bare cast would keep just the low 32 bits and
    // could turn a large length into a negative code.
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<SQLINTEGER>(n);
}

// The trace head and the lookup frame every statement entry point shares. Null when
// the record is not one of the driver's (-2).
ODBCStmt* Lookup(CLIStmt* hstmt, const char* vcEntry)
{
    // hstmt must not be null here: the parent handle is read from it below, so the entry points
    // test for null before they come in.
    CLIClearError(hstmt);
    CLI_TRACE(kModDrv, vcEntry);
    CLI_TRACE_P(kModDrv, "hstmt", hstmt);
    ODBCStmt* s = StmtEntry(hstmt);
    // The callers pass s->HO to the manager and read s->pDbcEntry with no test of their own, so a
    // record lacking either is refused here, before any call is made with it.
    if (s == nullptr || s->HO == nullptr || s->pDbcEntry == nullptr) return nullptr;
    CLI_TRACE_P(kModDrv, "cdbc", hstmt->parent);
    CLI_TRACE_L(kModDrv, "ldbcCn", s->pDbcEntry->iEntry);
    CLI_TRACE_P(kModDrv, "lphTdbc[ldbcCn].HC", s->pDbcEntry->HC);
    return s;
}

// Records the manager's answer and the handle it was given. It changes neither, so it can stand
// between a call and the handling of r.
void TraceCheck(const char* vcCall, odbcdm::Ret r, const ODBCStmt* s)
{
    if (!fTraceOn) return;
    CLIWriteTrace("| %s:%06d | check. %s", kModDrv, __LINE__, vcCall);
    CLI_TRACE_L(kModDrv, "rtval", r);
    CLI_TRACE_L(kModDrv, "stmtCn", s->iEntry);
    CLI_TRACE_P(kModDrv, "phTstmt[stmtCn].HO", s->HO);
}

// An error the driver raises itself: the row is set on the statement and the origin says so, in
// contrast to Plain, which marks a diagnostic as still pending. It returns SQL_ERROR so that a
// caller can leave with it in one step.
SQLRETURN Own(CLIStmt* hstmt, int32_t row)
{
    CLISetErrorMsg(hstmt, row, nullptr);
    fErrOrigin = ERRORIGIN_STMT;
    return SQL_ERROR;
}

ODBCBinds* Binds(ODBCStmt* s)
{
    // Made at the first binding, so a statement that binds nothing carries no record. A failed
    // allocation gives null here rather than an exception, and LenWord turns that into the error
    // row. ODBCFreeBinds deletes the record.
    if (s->pBinds == nullptr) s->pBinds = new (std::nothrow) ODBCBinds();
    return s->pBinds;
}

// The word the manager gets for a caller's length pointer (null for null), or null
// with row 69 when there is no memory for it.
odbcdm::Len* LenWord(CLIStmt* hstmt, ODBCStmt* s, bool fParam, int n, SQLINTEGER* pcbCaller, bool* pfFail)
{
    *pfFail = false;
    ODBCBinds* b = Binds(s);
    if (b == nullptr) {
        *pfFail = true;
        Own(hstmt, cli::ERR_NO_MEMORY);
        return nullptr;
    }
    // A word is never dropped while the statement lives: the manager may still hold its
    // address from an earlier binding of the same number when this one fails.
    auto& m = fParam ? b->params : b->cols;
    // The lookup may have to allocate an element. An exception from it is stopped here, since the
    // callers are C entry points.
    try {
        // Binding the same number again finds the same word, so an address given out earlier keeps
        // its meaning. This relies on the container leaving its elements in place while others are
        // added.
        ODBCLenWord& w = m[n];
        w.pcbCaller = pcbCaller;
        // The null is stored in the word first, so that WidenParams and NarrowCols skip this
        // number from now on. *pfFail is still false, which is how the caller tells this null from
        // a failure.
        if (pcbCaller == nullptr) return nullptr;
        // The word starts with the caller's present value, so a code such as -1 is already there
        // if the manager reads it while binding. The sign is kept in the wider type.
        w.len = *pcbCaller;
        return &w.len;
    } catch (...) {
        *pfFail = true;
        Own(hstmt, cli::ERR_NO_MEMORY);
        return nullptr;
    }
}

// Parameters' lengths as the caller holds them now, before the manager reads them.
void WidenParams(ODBCStmt* s)
{
    // Must run before SQLExecute or SQLExecDirect. The pointers given at binding are read again
    // here, so the caller's length variables must still exist at execution.
    if (s->pBinds == nullptr) return;
    // A parameter bound while its length was 10 and set to -1 afterwards is sent as null because
    // of this copy; without it the manager would still read 10. Numbers bound with a null pointer
    // have nothing to copy.
    for (auto& [n, w] : s->pBinds->params)
        if (w.pcbCaller != nullptr) w.len = *w.pcbCaller;
}

// Columns' lengths as the manager wrote them at the fetch, into the caller's words.
void NarrowCols(ODBCStmt* s)
{
    // The opposite direction to WidenParams, and it must follow a fetch that succeeded: before
    // that the words hold the values from binding time or from an earlier row.
    if (s->pBinds == nullptr) return;
    for (auto& [n, w] : s->pBinds->cols)
        if (w.pcbCaller != nullptr) *w.pcbCaller = Narrow(w.len);
}

bool IsCatalogue(const CLIStmt* hstmt)
{
    return hstmt->kind == CLI_KIND_TABLES || hstmt->kind == CLI_KIND_COLUMNS;
}

// Success with information passes as 1 (the diagnostic stays pending in ODBC).
SQLRETURN Plain(odbcdm::Ret r)
{
    // The pending origin is set just for answers that leave a diagnostic with the manager. Other
    // codes, among them 100 (no more data) and an invalid handle, become a bare error, so a caller
    // for which 100 is a normal end has to test for it before coming here.
    switch (r) {
    case SQL_SUCCESS:
        return SQL_SUCCESS;
    case SQL_SUCCESS_WITH_INFO:
    case SQL_ERROR:
    case ODBC_STILL_EXECUTING:
        fErrOrigin = ERRORIGIN_PENDING;
        return r == SQL_SUCCESS_WITH_INFO ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
    default:
        return SQL_ERROR;
    }
}

// The library's code for an ODBC SQL type in a description.
int16_t DescribedType(int16_t t, odbcdm::ULen* pcbColDef)
{
    // pcbColDef may be null when the caller wants the type alone. Where a number is described as
    // characters, the width has to change with the type, or the caller would size its buffer from
    // the numeric precision.
    switch (t) {
    case ODBC_BIT:
        if (pcbColDef != nullptr) *pcbColDef = 1;
        return SQL_CHAR;
    case ODBC_BIGINT:
        // The longest 64-bit value as text, -9223372036854775808, takes 20 characters with its
        // sign.
        if (pcbColDef != nullptr) *pcbColDef = 20;
        return SQL_CHAR;
    case ODBC_TINYINT:
        return SQL_SMALLINT;
    case ODBC_LONGVARBINARY:
    case ODBC_VARBINARY:
    case ODBC_BINARY:
        return SQL_CLI_BINARY;
    case ODBC_LONGVARCHAR:
        return SQL_VARCHAR;
    case ODBC_DATE:
        return SQL_DATE;
    case ODBC_TIME:
        return SQL_TIME;
    case ODBC_TIMESTAMP:
        return SQL_TIMESTAMP;
    default:
        return t;
    }
}

// A date, time or timestamp parameter goes as text unless it is null at binding time
// (a null indicator pointer means not null).
int16_t DateParamType(int16_t t, const SQLINTEGER* pcbValue)
{
    // With pcbValue pointing to -1 a date is bound as ODBC_DATE; with a length of 10, or with no
    // pointer, it is bound as SQL_CHAR. The choice is made once, at binding: a length that turns
    // to null later does not alter the type already given to the manager.
    if (pcbValue == nullptr || *pcbValue != SQL_NULL_DATA) return SQL_CHAR;
    // Whatever is neither a date nor a time counts as a timestamp, so callers must pass one of
    // these three types.
    return t == SQL_DATE ? ODBC_DATE : t == SQL_TIME ? ODBC_TIME : ODBC_TIMESTAMP;
}

// The type for ODBCBindParam, which depends on the server: a decimal goes to Oracle as
// SQL_NUMERIC, while a numeric goes to SQL Server as SQL_DECIMAL. With other servers both keep
// their own code.
int16_t BindParamType(int16_t t, int32_t dbmskind, const SQLINTEGER* pcbValue)
{
    switch (t) {
    case SQL_NUMERIC:
        return dbmskind == DBMS_SQLSERVER ? SQL_DECIMAL : t;
    case SQL_DECIMAL:
        return dbmskind == DBMS_ORACLE ? SQL_NUMERIC : t;
    case SQL_DOUBLE:
        return dbmskind == DBMS_ORACLE ? SQL_FLOAT : t;
    case SQL_CLI_TEXT:
        return SQL_CHAR;
    case SQL_CLI_BINARY:
        return ODBC_BINARY;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
        return DateParamType(t, pcbValue);
    default:
        return t;
    }
}

// The type for ODBCSetParamValue. Unlike BindParamType it does not look at the server, so numeric
// types pass unchanged, and it sends SQL_VARCHAR as SQL_CHAR, which BindParamType leaves as it is.
int16_t SetParamType(int16_t t, const SQLINTEGER* pcbValue)
{
    switch (t) {
    case SQL_VARCHAR:
    case SQL_CLI_TEXT:
        return SQL_CHAR;
    case SQL_CLI_BINARY:
        return ODBC_BINARY;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
        return DateParamType(t, pcbValue);
    default:
        return t;
    }
}

SQLRETURN PrepareAnswer(odbcdm::Ret r, bool fExec);

// Prepare and direct execution: the text (protected when the connection asks for it)
// to the manager; on success the statement is an ordinary one again.
SQLRETURN PrepareOrExec(CLIStmt* hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr, bool fExec)
{
    ODBCStmt* s = Lookup(hstmt, fExec ? "----- ODBCExecDirect" : "----- ODBCPrepare");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_S(kModDrv, "szSqlStr", cli::SqlTraceText(reinterpret_cast<const char*>(szSqlStr), cbSqlStr).c_str());
    CLI_TRACE_L(kModDrv, "cbSqlStr", cbSqlStr);
    // Stays null unless a protected copy is made below; the copy belongs to this function until it
    // is freed after the manager's call.
    char* vcProtected = nullptr;
    const ODBCDbcInfo* pInfo = DbcInfo(s->HPA);
    // A connection with no information record counts as unprotected. For a text given by length
    // the copy ends at the first zero byte: a length of 10 with a zero at offset 4 gives four
    // characters. A length of zero, or a negative one other than SQL_NTS, gives an empty text.
    if (pInfo != nullptr && pInfo->fDBCSProtect == 1 && szSqlStr != nullptr) {
        // The protection reads a terminated text: a text given by length is copied first.
        std::string text = cbSqlStr == SQL_NTS ? std::string(reinterpret_cast<char*>(szSqlStr))
                           : cbSqlStr > 0      ? std::string(reinterpret_cast<char*>(szSqlStr),
                                                        strnlen(reinterpret_cast<char*>(szSqlStr),
                                                                static_cast<size_t>(cbSqlStr)))
                                               : std::string();
        const int32_t cb = ORASetDBCSProtect(text.c_str(), &vcProtected);
        if (vcProtected == nullptr) return Own(hstmt, cli::ERR_NO_MEMORY);
        // From here on the log and the manager see the protected text with its own length. The
        // caller's buffer is not changed, since only the local pointer moves.
        szSqlStr = reinterpret_cast<SQLCHAR*>(vcProtected);
        cbSqlStr = cb;
        CLI_TRACE_S(kModDrv, "szSqlStr", cli::SqlTraceText(vcProtected, cb).c_str());
        CLI_TRACE_L(kModDrv, "cbSqlStr", cbSqlStr);
    }
    // Logged after the protection step, so the log shows the text as it is sent.
    if (fSqlLogOn) CLIWriteSQLLog("| %s", cli::SqlTraceText(reinterpret_cast<const char*>(szSqlStr), cbSqlStr).c_str());
    odbcdm::Ret r;
    if (fExec) {
        // Direct execution reads the parameters within this call, so their lengths must be brought
        // up to date first. A prepare does not send them, and ODBCExecute does this later.
        WidenParams(s);
        r = Dm()->SQLExecDirect(s->HO, Text(szSqlStr), cbSqlStr);
    } else {
        r = Dm()->SQLPrepare(s->HO, Text(szSqlStr), cbSqlStr);
    }
    // szSqlStr may point into this buffer, so it can be released only after the manager has
    // answered, and the text must not be read below this point.
    CLIFreeMemory(vcProtected);
    TraceCheck(fExec ? "SQLExecDirect" : "SQLPrepare", r, s);
    // A statement that last served a catalogue call gives up that data here. The kind must change
    // too, or the describe and fetch entry points would go on treating it as a catalogue.
    if (ODBCOk(r)) {
        hstmt->state = fExec ? CLI_STMT_EXECUTED : CLI_STMT_PREPARED;
        ODBCFreeCatalog(s, true);
        hstmt->kind = CLI_KIND_ORDINARY;
    }
    // The answer is worked out before the state is settled, because some codes count differently
    // for the two calls: 100 is an error for direct execution and resets the state below, but a
    // success for a prepare.
    const SQLRETURN rc = PrepareAnswer(r, fExec);
    // The manager's statement may still hold the text prepared before: nothing runs
    // until a prepare succeeds.
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) hstmt->state = CLI_STMT_ALLOCATED;
    return rc;
}

// What ODBCPrepare and ODBCExecDirect answer for the manager's answer r.
SQLRETURN PrepareAnswer(odbcdm::Ret r, bool fExec)
{
    // A prepare answers plain success for information, for a need of data and for 100. Direct
    // execution passes the first two on and makes an error of the third.
    switch (r) {
    case SQL_SUCCESS:
        return SQL_SUCCESS;
    case SQL_SUCCESS_WITH_INFO:
        if (!fExec) return SQL_SUCCESS;
        // Marked only for direct execution, whose caller sees the 1 and may ask for the message.
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_SUCCESS_WITH_INFO;
    case SQL_ERROR:
    case ODBC_STILL_EXECUTING:
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_ERROR;
    case SQL_INVALID_HANDLE:
        // An invalid handle from the manager is passed on as such by a prepare alone.
        // PrepareOrExec treats both answers alike and puts the statement back to allocated.
        return fExec ? SQL_ERROR : SQL_INVALID_HANDLE;
    case SQL_NEED_DATA:
        return fExec ? SQL_NEED_DATA : SQL_SUCCESS;
    case SQL_NO_DATA_FOUND:
        return fExec ? SQL_ERROR : SQL_SUCCESS;
    default:
        return SQL_ERROR;
    }
}

// Shared by ODBCBindParam and ODBCSetParamValue. fSetParamValue picks the table that translates
// the SQL type and, with the buffer type and the connection's setting, the manager's function that
// is called.
SQLRETURN BindParameter(CLIStmt* hstmt, SQLSMALLINT ipar, SQLSMALLINT fBufType, SQLSMALLINT fSqlType,
                        SQLUINTEGER cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLINTEGER* pcbValue,
                        bool fSetParamValue)
{
    ODBCStmt* s = Lookup(hstmt, fSetParamValue ? "----- ODBCSetParamValue" : "----- ODBCBindParam");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "ipar", ipar);
    CLI_TRACE_L(kModDrv, "fSqlType", fSqlType);
    CLI_TRACE_L(kModDrv, "cbColDef", cbColDef);
    CLI_TRACE_L(kModDrv, "ibScale", ibScale);
    CLI_TRACE_P(kModDrv, "rgbValue", rgbValue);
    CLI_TRACE_P(kModDrv, "pcbValue", pcbValue);
    CLI_TRACE_L(kModDrv, "dbcCn", s->pDbcEntry->iEntry);
    // The caller's length is read here for date types, so *pcbValue must already hold its value,
    // or the null code, when the parameter is bound.
    const int16_t fType = fSetParamValue ? SetParamType(fSqlType, pcbValue)
                                         : BindParamType(fSqlType, s->pDbcEntry->dbmskind, pcbValue);
    const ODBCDbcInfo* pInfo = DbcInfo(s->HPA);
    // The newer call is used only for character buffers in ODBCBindParam, and only when the
    // connection's record says 0. With no record the older SQLSetParam is taken.
    const bool fBindParameter = !fSetParamValue && fBufType == SQL_C_CHAR && pInfo != nullptr && pInfo->fUsesetparam == 0;
    CLI_TRACE_L(kModDrv, "fBufType", fBufType);
    CLI_TRACE_L(kModDrv, "pDbcInfo->fUsesetparam", pInfo != nullptr ? pInfo->fUsesetparam : 1);
    bool fFail = false;
    odbcdm::Len* pLen = LenWord(hstmt, s, true, ipar, pcbValue, &fFail);
    // A null pLen alone is no failure, as it is also the answer for a null pcbValue, so the flag
    // decides. LenWord has set the error row by then.
    if (fFail) return SQL_ERROR;
    odbcdm::Ret r;
    if (fBindParameter) {
        // cbColDef is passed twice, as the column size and as the length of the buffer: a size of
        // 20 also tells the manager that the buffer holds 20 bytes. SQLSetParam has no argument
        // for the buffer's length or for the direction.
        r = Dm()->SQLBindParameter(s->HO, static_cast<odbcdm::USmallInt>(ipar), ODBC_PARAM_INPUT, SQL_C_CHAR, fType,
                                   cbColDef, ibScale, rgbValue, static_cast<odbcdm::Len>(cbColDef), pLen);
        TraceCheck("SQLBindParameter", r, s);
    } else {
        r = Dm()->SQLSetParam(s->HO, static_cast<odbcdm::USmallInt>(ipar), fBufType, fType, cbColDef, ibScale,
                              rgbValue, pLen);
        TraceCheck("SQLSetParam", r, s);
    }
    return Plain(r);
}

}  // namespace

// Makes Plain, which is local to this source, available to the rest of the driver, so that the
// answers are translated by one rule.
SQLRETURN ODBCStmtResult(odbcdm::Ret r) { return Plain(r); }

// The manager may keep the addresses of these words from its bindings, so a set may be cleared
// only once the manager will no longer use the bindings of that kind.
void ODBCFreeBinds(ODBCStmt* s, bool fCols, bool fParams)
{
    if (s->pBinds == nullptr) return;
    if (fCols) s->pBinds->cols.clear();
    if (fParams) s->pBinds->params.clear();
    // The record goes when both sets are empty. If the columns are cleared while two parameters
    // remain bound, it stays, and so do the words of those parameters. A later binding makes a new
    // record through Binds.
    if (s->pBinds->cols.empty() && s->pBinds->params.empty()) {
        delete s->pBinds;
        s->pBinds = nullptr;
    }
}

extern "C" {

SQLRETURN ODBCPrepare(CLIStmt* hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    // Tested before anything else, because the shared part starts by using the handle and an error
    // row could not be stored on a null one.
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    return PrepareOrExec(hstmt, szSqlStr, cbSqlStr, false);
}

SQLRETURN ODBCExecDirect(CLIStmt* hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    return PrepareOrExec(hstmt, szSqlStr, cbSqlStr, true);
}

SQLRETURN ODBCExecute(CLIStmt* hstmt)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCExecute");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    // The lengths may have changed since the binding or since the last execution, so they are
    // copied before each run of the prepared statement.
    WidenParams(s);
    odbcdm::Ret r = Dm()->SQLExecute(s->HO);
    TraceCheck("SQLExecute", r, s);
    // Information is answered here as plain success and is not marked as pending, unlike in
    // ODBCExecDirect, which answers 1. The codes that reach the default, such as 100, are errors
    // without a pending mark.
    switch (r) {
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
        hstmt->state = CLI_STMT_EXECUTED;
        hstmt->kind = CLI_KIND_ORDINARY;
        return SQL_SUCCESS;
    case SQL_ERROR:
    case ODBC_STILL_EXECUTING:
        fErrOrigin = ERRORIGIN_PENDING;
        return SQL_ERROR;
    // The execution is not finished, so the state and the kind stay as they were.
    case SQL_NEED_DATA:
        return SQL_NEED_DATA;
    default:
        return SQL_ERROR;
    }
}

SQLRETURN ODBCBindParam(CLIStmt* hstmt, SQLSMALLINT ipar, SQLSMALLINT fBufType, SQLSMALLINT fSqlType,
                        SQLUINTEGER cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLINTEGER* pcbValue)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    // False selects the types that depend on the server and allows SQLBindParameter for character
    // buffers.
    return BindParameter(hstmt, ipar, fBufType, fSqlType, cbColDef, ibScale, rgbValue, pcbValue, false);
}

SQLRETURN ODBCSetParamValue(CLIStmt* hstmt, SQLSMALLINT ipar, SQLSMALLINT fBufType, SQLSMALLINT fSqlType,
                            SQLUINTEGER cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLINTEGER* pcbValue)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    // True selects the types that do not depend on the server, and SQLSetParam for every buffer
    // type.
    return BindParameter(hstmt, ipar, fBufType, fSqlType, cbColDef, ibScale, rgbValue, pcbValue, true);
}

SQLRETURN ODBCSetCursorName(CLIStmt* hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursor)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCSetCursorName");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_S(kModDrv, "szCursor", reinterpret_cast<const char*>(szCursor));
    CLI_TRACE_L(kModDrv, "cbCursor", cbCursor);
    odbcdm::Ret r = Dm()->SQLSetCursorName(s->HO, Text(szCursor), cbCursor);
    TraceCheck("SQLSetCursorName", r, s);
    // The handle's own copy follows only a name the manager has accepted, so a refused name leaves
    // the earlier copy in place.
    if (ODBCOk(r) && szCursor != nullptr) {
        // A name given by length need not end in a zero, so its length is taken from the argument
        // and strlen is used for SQL_NTS alone. Any other value that is not positive stores an
        // empty name.
        const size_t cb = cbCursor == SQL_NTS ? std::strlen(reinterpret_cast<char*>(szCursor))
                          : cbCursor > 0      ? static_cast<size_t>(cbCursor)
                                              : 0;
        // One byte is kept back for the terminator. A longer name is cut in this copy, though the
        // manager has received it whole.
        const size_t n = std::min(cb, sizeof hstmt->vcCurName - 1);
        std::memcpy(hstmt->vcCurName, szCursor, n);
        hstmt->vcCurName[n] = '\0';
    }
    return Plain(r);
}

SQLRETURN ODBCGetCursorName(CLIStmt* hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCGetCursorName");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "cbCursorMax", cbCursorMax);
    // The length is 16-bit on both sides, so the caller's pointer goes straight to the manager
    // with no local between. The name comes from the manager, not from the copy in vcCurName.
    odbcdm::Ret r = Dm()->SQLGetCursorName(s->HO, Text(szCursor), cbCursorMax, pcbCursor);
    TraceCheck("SQLGetCursorName", r, s);
    return Plain(r);
}

SQLRETURN ODBCNumResultCols(CLIStmt* hstmt, SQLSMALLINT* pccol)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCNumResultCols");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    if (pccol == nullptr) return Own(hstmt, cli::ERR_NULL_POINTER);
    // The column catalogue has a fixed count and is answered without the manager. The table
    // catalogue goes on to the manager's count below.
    if (hstmt->kind == CLI_KIND_COLUMNS) {
        *pccol = 17;
        return SQL_SUCCESS;
    }
    odbcdm::SmallInt n = 0;
    odbcdm::Ret r = Dm()->SQLNumResultCols(s->HO, &n);
    TraceCheck("SQLNumResultCols", r, s);
    // On a failure *pccol is left untouched. When the call succeeds with a count of 0 the caller
    // gets both the 0 and the error.
    if (!ODBCOk(r)) return Plain(r);
    *pccol = n;
    // A statement without a result set answers an error.
    if (n == 0) return Own(hstmt, cli::ERR_NO_RESULT_SET);
    return Plain(r);
}

SQLRETURN ODBCDescribeCol(CLIStmt* hstmt, SQLSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                          SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLUINTEGER* pcbColDef,
                          SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCDescribeCol");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "icol", icol);
    CLI_TRACE_L(kModDrv, "cbColNameMax", cbColNameMax);
    // The name length may be left out, as the library allows.
    if (szColName == nullptr || pfSqlType == nullptr || pcbColDef == nullptr || pibScale == nullptr ||
        pfNullable == nullptr)
        return Own(hstmt, cli::ERR_NULL_POINTER);
    // Locals take the name length, which the caller may have left out, and the size, which is
    // wider than the caller's. The remaining results go directly into the caller's variables.
    odbcdm::SmallInt cbName = 0;
    odbcdm::ULen cbColDef = 0;
    odbcdm::Ret r = Dm()->SQLDescribeCol(s->HO, static_cast<odbcdm::USmallInt>(icol), Text(szColName),
                                         cbColNameMax, &cbName, pfSqlType, &cbColDef, pibScale, pfNullable);
    TraceCheck("SQLDescribeCol", r, s);
    SQLRETURN rc = Plain(r);
    // The manager's answer is not returned at once, because the catalogue's part receives it along
    // with the values and gives the final answer.
    if (IsCatalogue(hstmt))
        rc = ODBCCatDescribeCol(hstmt, s, icol, szColName, cbColNameMax, &cbName, pfSqlType, &cbColDef, pibScale,
                                pfNullable, rc);
    // The type is translated first, since that may change the size: a BIGINT leaves with 20. Only
    // then is the size cut to 32 bits, so that 5000000000 is reported as 4294967295.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        *pfSqlType = DescribedType(*pfSqlType, &cbColDef);
        *pcbColDef = static_cast<SQLUINTEGER>(std::min<odbcdm::ULen>(cbColDef, UINT32_MAX));
        if (pcbColName != nullptr) *pcbColName = cbName;
    }
    return rc;
}

SQLRETURN ODBCColAttribute(CLIStmt* hstmt, SQLSMALLINT icol, SQLSMALLINT fDescType, SQLPOINTER rgbDesc,
                           SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLINTEGER* pfDesc)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCColAttribute");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "icol", icol);
    CLI_TRACE_L(kModDrv, "fDescType", fDescType);
    CLI_TRACE_L(kModDrv, "cbDescMax", cbDescMax);
    // The name needs its buffer, every other field its number.
    if (fDescType == DESC_NAME ? rgbDesc == nullptr : pfDesc == nullptr) return Own(hstmt, cli::ERR_NULL_POINTER);
    // Lets the manager have a real buffer even when the caller asks for a number and passes none.
    // The name never lands here, because a null buffer was refused for it above.
    char vcScratch[8];
    if (rgbDesc == nullptr) {
        rgbDesc = vcScratch;
        cbDescMax = sizeof vcScratch;
    }
    uint16_t attr;
    switch (fDescType) {
    case DESC_COUNT:
        attr = ODBC_COLUMN_COUNT;
        break;
    case DESC_TYPE:
        attr = ODBC_COLUMN_TYPE;
        break;
    // Both lengths ask the manager for the same attribute, so they give the same number.
    case DESC_LENGTH:
    case DESC_OCTET_LENGTH:
        attr = ODBC_COLUMN_LENGTH;
        break;
    case DESC_PRECISION:
        attr = ODBC_COLUMN_PRECISION;
        break;
    case DESC_SCALE:
        attr = ODBC_COLUMN_SCALE;
        break;
    case DESC_NULLABLE:
        attr = ODBC_COLUMN_NULLABLE;
        break;
    case DESC_NAME:
        attr = ODBC_COLUMN_NAME;
        break;
    // Answered without asking the manager, and so without checking the column number. pfDesc was
    // tested above and can be written.
    case DESC_UNNAMED:
        *pfDesc = 1;
        return SQL_SUCCESS;
    // A field not listed goes to the manager under its own number.
    default:
        attr = static_cast<uint16_t>(fDescType);
        break;
    }
    odbcdm::SmallInt cbDesc = 0;
    odbcdm::Len n = 0;
    odbcdm::Ret r = Dm()->SQLColAttributes(s->HO, static_cast<odbcdm::USmallInt>(icol), attr, rgbDesc, cbDescMax,
                                           &cbDesc, &n);
    TraceCheck("SQLColAttributes", r, s);
    SQLRETURN rc = Plain(r);
    // The catalogue's part gets the translated attribute rather than the caller's field, and works
    // on the locals, so its values pass through the same narrowing below.
    if (IsCatalogue(hstmt)) rc = ODBCCatColAttribute(hstmt, s, icol, attr, rgbDesc, cbDescMax, &cbDesc, &n, rc);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
    if (attr == ODBC_COLUMN_TYPE) {
        // No size is passed, as only the type was asked for. The matching width is given when the
        // caller asks for the length or the precision.
        n = DescribedType(static_cast<int16_t>(n), nullptr);
    } else if ((attr == ODBC_COLUMN_LENGTH || attr == ODBC_COLUMN_PRECISION) && !IsCatalogue(hstmt)) {
        odbcdm::Len t = 0;
        odbcdm::SmallInt cbIgnored = 0;
        char vcIgnored[8];
        // A second call is needed to learn the type, because the first gave only the length or
        // precision. It keeps the figures in step with ODBCDescribeCol, where BIT is one character
        // and BIGINT is 20. If it fails, n stays as the first call gave it.
        if (ODBCOk(Dm()->SQLColAttributes(s->HO, static_cast<odbcdm::USmallInt>(icol), ODBC_COLUMN_TYPE, vcIgnored,
                                          sizeof vcIgnored, &cbIgnored, &t))) {
            if (t == ODBC_BIT) n = 1;
            if (t == ODBC_BIGINT) n = 20;
        }
    }
    // For a name the result is in the buffer, so *pfDesc is left as the caller had it.
    if (attr != ODBC_COLUMN_NAME && pfDesc != nullptr) *pfDesc = Narrow(n);
    if (pcbDesc != nullptr) *pcbDesc = cbDesc;
    return rc;
}

SQLRETURN ODBCBindCol(CLIStmt* hstmt, SQLSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                      SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCBindCol");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "icol", icol);
    CLI_TRACE_L(kModDrv, "fCType", fCType);
    CLI_TRACE_L(kModDrv, "cbValueMax", cbValueMax);
    // Catalogue columns are bound by the catalogue's part with the caller's own pointers, so no
    // length word is made for them here.
    if (IsCatalogue(hstmt)) return ODBCCatBindCol(hstmt, s, icol, rgbValue, cbValueMax, pcbValue);
    bool fFail = false;
    odbcdm::Len* pLen = LenWord(hstmt, s, false, icol, pcbValue, &fFail);
    if (fFail) return SQL_ERROR;
    // The data itself goes straight into the caller's buffer at the fetch; only the length takes
    // the way through the driver's word. When a column is unbound with null pointers its word
    // remains, but NarrowCols skips it.
    odbcdm::Ret r = Dm()->SQLBindCol(s->HO, static_cast<odbcdm::USmallInt>(icol), fCType, rgbValue, cbValueMax, pLen);
    TraceCheck("SQLBindCol", r, s);
    return Plain(r);
}

SQLRETURN ODBCFetch(CLIStmt* hstmt)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCFetch");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    // Both conditions are needed: a catalogue statement without HSC is fetched from the manager
    // like an ordinary one.
    if (IsCatalogue(hstmt) && s->HSC != nullptr) return ODBCCatFetch(hstmt, s);
    odbcdm::Ret r = Dm()->SQLFetch(s->HO);
    TraceCheck("SQLFetch", r, s);
    // After a fetch that gives no row the caller's length variables are not written, and the state
    // does not change.
    if (ODBCOk(r)) {
        hstmt->state = CLI_STMT_FETCHING;
        NarrowCols(s);
    }
    // The end of the rows is tested first, because Plain would turn it into an error.
    return r == SQL_NO_DATA_FOUND ? SQL_NO_DATA_FOUND : Plain(r);
}

SQLRETURN ODBCGetData(CLIStmt* hstmt, SQLSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                      SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCGetData");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "icol", icol);
    CLI_TRACE_L(kModDrv, "fCType", fCType);
    CLI_TRACE_L(kModDrv, "cbValueMax", cbValueMax);
    if (IsCatalogue(hstmt) && s->HSC != nullptr) return ODBCCatGetData(hstmt, s, icol, rgbValue, cbValueMax, pcbValue);
    // A local is enough here, unlike in ODBCBindCol: the manager uses this address during the call
    // and not at a later fetch. A null pointer from the caller stays null for the manager.
    odbcdm::Len cb = 0;
    odbcdm::Ret r = Dm()->SQLGetData(s->HO, static_cast<odbcdm::USmallInt>(icol), fCType, rgbValue, cbValueMax,
                                     pcbValue != nullptr ? &cb : nullptr);
    TraceCheck("SQLGetData", r, s);
    // Also written for a cut value, so the caller learns the length the manager reported. The code
    // for an unknown total, -4, passes through Narrow unchanged.
    if (ODBCOk(r) && pcbValue != nullptr) *pcbValue = Narrow(cb);
    // A cut value answers 1 and the end of the pieces 100, as the Oracle drivers do.
    return r == SQL_NO_DATA_FOUND ? SQL_NO_DATA_FOUND : Plain(r);
}

SQLRETURN ODBCRowCount(CLIStmt* hstmt, SQLINTEGER* pcrow)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCRowCount");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    if (pcrow == nullptr) return Own(hstmt, cli::ERR_NULL_POINTER);
    odbcdm::Len n = 0;
    odbcdm::Ret r = Dm()->SQLRowCount(s->HO, &n);
    TraceCheck("SQLRowCount", r, s);
    // A count of 3000000000 is reported as 2147483647, and -1, for an unknown count, stays. After
    // a failed call *pcrow is not written.
    if (ODBCOk(r)) *pcrow = Narrow(n);
    return Plain(r);
}

SQLRETURN ODBCCancel(CLIStmt* hstmt)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCCancel");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    // Neither the state, the kind nor the bindings are changed by a cancel.
    odbcdm::Ret r = Dm()->SQLCancel(s->HO);
    TraceCheck("SQLCancel", r, s);
    return Plain(r);
}

// Option 102 asks for the privilege column of the table catalogue; 16-bit in and out,
// as the callers pass it. Every other option is accepted and left alone.
SQLRETURN ODBCSetStmtOption(CLIStmt* hstmt, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCSetStmtOption");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "fOption", fOption);
    // Decided before the pointer is tested, so a null pvParam is accepted with the other options.
    if (fOption != ODBC_STMT_OPT_PRIVILEGES) return SQL_SUCCESS;
    if (pvParam == nullptr) return Own(hstmt, cli::ERR_NULL_POINTER);
    // pvParam is the address of the value, not the value itself. Just two bytes are read, because
    // a wider read would take in memory beyond the caller's 16-bit variable.
    s->sOpt = *static_cast<const uint16_t*>(pvParam);
    CLI_TRACE_L(kModDrv, "phTstmt[stmtCn].sOpt", s->sOpt);
    return SQL_SUCCESS;
}

SQLRETURN ODBCGetStmtOption(CLIStmt* hstmt, SQLSMALLINT fOption, SQLPOINTER pvParam)
{
    if (hstmt == nullptr) return SQL_INVALID_HANDLE;
    ODBCStmt* s = Lookup(hstmt, "----- ODBCGetStmtOption");
    if (s == nullptr) return SQL_INVALID_HANDLE;
    CLI_TRACE_L(kModDrv, "fOption", fOption);
    // For the other options success is returned with nothing written, so the caller's variable
    // keeps what it held.
    if (fOption != ODBC_STMT_OPT_PRIVILEGES) return SQL_SUCCESS;
    if (pvParam == nullptr) return Own(hstmt, cli::ERR_NULL_POINTER);
    *static_cast<uint16_t*>(pvParam) = static_cast<uint16_t>(s->sOpt);
    return SQL_SUCCESS;
}

}  // extern "C"
