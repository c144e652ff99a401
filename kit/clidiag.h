// Diagnostic area, message table and error setter, and the small services (environment
// reader, memory wrappers, folder and ids) shared by the database library and every
// driver library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbgate/clirec.h"

namespace cli {

constexpr int ERRMSG_ROWS = 105;  // rows 0..104; one closing row of nulls follows

struct ErrMsgRow {
    const char* vcState;    // SQLSTATE
    const char* vcEnglish;  // UTF-8
    const char* vcJapanese; // UTF-8
};

extern const ErrMsgRow ErrMsgTable[ERRMSG_ROWS + 1];

// Every row the code raises, each named once; the numbers are part of every library's
// interface. ERR_NONE answers "no row" where a check returns a row (row 0 itself is
// never raised).
enum ErrRow : int32_t {
    ERR_NONE = 0,
    ERR_DISCONNECT_FAILED = 2,  // 01002: the DBMS's own error while the connection is lost
    ERR_TRUNCATED = 3,
    ERR_NO_VALUE = 8,
    ERR_BUFFER_ATTR = 11,
    ERR_COLUMN_NUMBER = 14,
    ERR_BOUND_COLUMN = 15,
    ERR_COLUMN_RANGE = 17,
    ERR_INVALID_LDBNAME = 18,
    ERR_CANNOT_OPEN = 19,
    ERR_DQUOTE_UNMATCHED = 20,
    ERR_SQUOTE_UNMATCHED = 21,
    ERR_SYNTAX = 22,
    ERR_DBMS_TYPE = 23,
    ERR_ENTRY_TWICE = 24,
    ERR_ENTRY_INVALID = 25,
    ERR_UNDEFINED = 26,
    ERR_OPEN_DLL = 27,
    ERR_ALREADY_CONNECTED = 28,
    ERR_NOT_CONNECTED = 29,
    ERR_NUMBER_SHOWN = 36,
    ERR_OVERFLOW = 39,
    ERR_CURSOR_OPEN = 45,
    ERR_NOT_SELECT = 46,
    ERR_UNSUPPORTED_TYPE = 47,
    ERR_CURSOR_SQL_PREFIX = 56,
    ERR_NAME_IN_USE = 57,
    ERR_NO_MEMORY = 69,
    ERR_BUFFER_TYPE = 70,
    ERR_SQL_TYPE = 71,
    ERR_NULL_POINTER = 74,
    ERR_AFTER_DISCONNECT = 75,
    ERR_FREE_CHILDREN = 76,
    ERR_CALL_ORDER = 77,
    ERR_NO_CURRENT_ROW = 78,
    ERR_TOO_MANY_PARAMS = 79,
    ERR_TOO_MANY_ITEMS = 80,
    ERR_TRANSACTION_CODE = 81,  // HY012 "Invalid transaction completion code."
    ERR_TOO_MANY_CONNECTIONS = 84,
    ERR_NO_CURSOR = 85,
    ERR_CURSOR_NAME = 86,
    ERR_HY016 = 87,
    ERR_CANCEL_DENIED = 89,
    ERR_BUFFER_LENGTH = 94,
    ERR_DESC_TYPE = 95,
    ERR_ARGUMENT_VALUE = 96,
    ERR_NOT_IMPLEMENTED = 101,
    ERR_CURSOR_CLOSED = 103,    // HYZ00 "Cursor is closed"
    ERR_NO_RESULT_SET = 104,    // HYZZZ: a statement without a result set (ODBC driver)
};

// Language of the next message: 0x411 Japanese (also when the locale cannot be
// read), anything else English. Asked anew at every call.
bool UseJapanese();

}  // namespace cli

// Writes a row of the message table into the diagnostic area at the head of a handle
// record: SQLSTATE, native error 0, and the text in the user's language with arg in
// place of its "%s" (without arg the "%s" stays). count and fNatErrType are kept.
void CLISetErrorMsg(void* handle, int32_t row, const char* arg);

namespace cli {
// Raises a row on a handle and answers -1: the shape of every failed check.
inline SQLRETURN Fail(void* handle, int32_t row, const char* arg = nullptr)
{
    CLISetErrorMsg(handle, row, arg);
    return SQL_ERROR;
}
}  // namespace cli

// cb bytes of vcText into the caller's buffer of cbOutMax (> 0) bytes, terminated, with
// cb into *pcbOut when given. When the text does not fit, it is cut to the room left
// and row cutRow goes on handle: SQL_SUCCESS_WITH_INFO; otherwise SQL_SUCCESS.
SQLRETURN CLIPutText(void* handle, const char* vcText, size_t cb, SQLCHAR* vcOut, SQLSMALLINT cbOutMax,
                     SQLSMALLINT* pcbOut, int32_t cutRow);

// Empties the pending SQLSTATE of a handle.
inline void CLIClearError(void* handle) { static_cast<CLISqlCa*>(handle)->sqlerr[0] = '\0'; }

// ---- services ----------------------------------------------------------------------
// Value of an environment variable, or null.
const char* CLIGetEnv(const char* name);
void* CLIGetMemory(size_t cb);
void CLIFreeMemory(void* p);
// Folder of the executable, without a trailing '/'; buf holds at least 256 bytes.
void CLIGetModuleDir(char* buf, size_t cbBuf);
uint16_t CLIGetProcessId();
uint16_t CLIGetThreadId();

namespace cli {
const char* TraceText(const char* s);  // "<NULL>" for null, "\0" for empty
}
