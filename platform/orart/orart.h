// Embedded-SQL run time of the Oracle drivers, served by an embedded SQLite
// database. One plain call per embedded statement kind; every call reports into
// the caller's own sqlca. See README.md beside this file for the dialect, the
// configuration file and the administration calls.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- communication area ------------------------------------------------------------
// The published 136-byte layout. Every statement call clears it first and fills it.
struct sqlca {
    char sqlcaid[8];           // "SQLCA   "
    int32_t sqlabc;            // 136
    int32_t sqlcode;           // 0 success, 1403 no (further) row, below 0 error (-ORA number)
    struct {
        uint16_t sqlerrml;     // length of sqlerrmc
        char sqlerrmc[70];     // "ORA-%05d: ...", cut to 70, not terminated when full
    } sqlerrm;
    char sqlerrp[8];
    int32_t sqlerrd[6];        // [2] rows processed / running fetch total, [4] parse offset
    char sqlwarn[8];           // [0] any warning, [1] value cut, [5] PL/SQL compilation error
    char sqlext[8];
};
static_assert(sizeof(struct sqlca) == 136, "sqlca must keep its published size");

// ---- descriptor ----------------------------------------------------------------------
// Published SQLDA field names. Items are indexed 0..N-1; F is the count found by
// DESCRIBE (negative when N was too small) or the count of items supplied for binds.
struct SQLDA {
    int32_t N;      // items allocated
    char** V;       // value buffers (arrays of FOR-count elements of L bytes)
    int32_t* L;     // element lengths
    int16_t* T;     // external type codes; DESCRIBE sets 0x8000 for a nullable item
    int16_t** I;    // indicator arrays (16-bit), or null
    int32_t F;      // items found / supplied
    char** S;       // item names (DESCRIBE)
    int16_t* M;     // room of each name buffer
    int16_t* C;     // length of each name
    char** X;       // indicator names
    int16_t* Y;     // room of each indicator-name buffer
    int16_t* Z;     // length of each indicator name
};

// External type codes.
enum {
    ORART_VARCHAR2 = 1, ORART_NUMBER = 2, ORART_INTEGER = 3, ORART_FLOAT = 4,
    ORART_STRING = 5, ORART_LONG = 8, ORART_VARCHAR = 9, ORART_ROWID = 11,
    ORART_DATE = 12, ORART_VARRAW = 15, ORART_RAW = 23, ORART_LONGRAW = 24,
    ORART_CHAR = 96
};

// A run-time context. A null context is the process's default context, which
// any number of threads may use at once (each statement runs under the lock of
// its session).
typedef struct orart_context* sql_context;

// ---- statements ------------------------------------------------------------------------
// atName: the AT connection name, or null/"" for the context's default connection.
// slot: the statement slot; statements are named by (context, connection name, slot).

// EXEC SQL ENABLE THREADS
void orart_enable_threads(struct sqlca* ca);
// EXEC SQL CONTEXT ALLOCATE :ctx
void orart_context_allocate(struct sqlca* ca, sql_context* pctx);
// EXEC SQL CONTEXT FREE :ctx. Sessions still open are rolled back; *pctx becomes null.
void orart_context_free(struct sqlca* ca, sql_context* pctx);
// A context driven one call at a time (on != 0): its caller never runs two calls at
// once, so a session that would wait for the write lock another session of the same
// context holds answers ORA-00054 at once, from whichever thread it is called. Null
// ctx: the default context. Answers 0, or -2134 for a handle that is no context.
int orart_context_one_call(sql_context ctx, int on);

// EXEC SQL CONNECT :user IDENTIFIED BY :password [AT :atName] [USING :usingText]
// user and password are separate texts and never split. An empty user with an
// empty password (or the user "/") is an operating-system login.
void orart_connect(sql_context ctx, struct sqlca* ca, const char* user, const char* password,
                   const char* atName, const char* usingText);

// EXEC SQL [AT :atName] EXECUTE IMMEDIATE :sql
void orart_execute_immediate(sql_context ctx, struct sqlca* ca, const char* atName,
                             const char* sql);
// EXEC SQL [AT :atName] PREPARE st<slot> FROM :sql
void orart_prepare(sql_context ctx, struct sqlca* ca, const char* atName, int slot,
                   const char* sql);
// EXEC SQL FOR :forCount EXECUTE st<slot> [USING DESCRIPTOR bind]
// forCount 0 counts as 1; bind may be null. A PL/SQL block always runs once.
void orart_execute(sql_context ctx, struct sqlca* ca, const char* atName, int slot,
                   uint32_t forCount, struct SQLDA* bind);
// EXEC SQL OPEN cur<slot> [USING DESCRIPTOR bind]
void orart_open(sql_context ctx, struct sqlca* ca, const char* atName, int slot,
                struct SQLDA* bind);
// OPEN as orart_open; *pfSame (when pfSame is not null) is 1 when the cursor opened and its
// select list cannot differ from what the statement's last DESCRIBE gave (the same prepared
// statement, not re-prepared since, no column typed from its value), else 0.
void orart_open_described(sql_context ctx, struct sqlca* ca, const char* atName, int slot,
                          struct SQLDA* bind, int* pfSame);
// A number that changes whenever any context is freed or any context's sessions change
// (connect, disconnect, release); 0 when calls in ctx find their session otherwise (the
// default context while a transaction manager is registered). A statement call that
// found its session after the number was read finds it again while the number stays.
uint64_t orart_session_stamp(sql_context ctx);
// EXEC SQL DESCRIBE SELECT LIST FOR st<slot> INTO sel
void orart_describe_select(sql_context ctx, struct sqlca* ca, const char* atName, int slot,
                           struct SQLDA* sel);
// EXEC SQL FOR :forCount FETCH cur<slot> USING DESCRIPTOR sel
// forCount 0 counts as 1. Fewer rows than asked: sqlcode 1403 with those rows in place.
void orart_fetch(sql_context ctx, struct sqlca* ca, const char* atName, int slot,
                 uint32_t forCount, struct SQLDA* sel);
// One row of a query straight into the caller's buffers, as FOR 1 FETCH into items
// pointed at them would leave them after the caller's own delivery (below). plan: one
// entry per select item, cItem of them. cSeen: the rows the caller has counted since
// the open; a cursor that counted fewer declines. Answers ORART_INTO_DELIVERED (sqlcode
// 0, the row in the buffers, out[i] -1 for a NULL, else the value's full length for
// ORART_INTO_TEXT and 0 for a number), ORART_INTO_DONE (the ca holds the end of the rows
// or an error exactly as orart_fetch would, nothing written) or ORART_INTO_DECLINED
// (nothing written, the row waits for orart_fetch: a value the plan does not take).
enum { ORART_INTO_LONG = 1, ORART_INTO_SHORT = 2, ORART_INTO_DOUBLE = 3, ORART_INTO_TEXT = 4 };
enum { ORART_INTO_DECLINED = -1, ORART_INTO_DONE = 0, ORART_INTO_DELIVERED = 1 };
enum { ORART_INTO_MAX = 16 };   // items a plan may have; a longer one declines
typedef struct orart_into {
    int32_t kind;       // ORART_INTO_*
    int32_t room;       // TEXT: bytes before the terminator; a longer value is cut there
    int32_t cbItem;     // TEXT: the longest value the item takes (a longer one declines)
    int32_t cbWord;     // numbers: what the length word receives
    void* pValue;       // the buffer
    int32_t* pLenInd;   // the length word, also the indicator; null: none (a NULL number declines)
} orart_into;
int orart_fetch_into(sql_context ctx, struct sqlca* ca, const char* atName, int slot,
                     const orart_into* plan, int cItem, int32_t cSeen, int32_t* out);
// EXEC SQL CLOSE cur<slot>
void orart_close(sql_context ctx, struct sqlca* ca, const char* atName, int slot);
// EXEC SQL [AT :atName] COMMIT [WORK] [RELEASE] / ROLLBACK [WORK] [RELEASE]
// Open cursors stay open across COMMIT and ROLLBACK; RELEASE ends the session.
void orart_commit(sql_context ctx, struct sqlca* ca, const char* atName, int release);
void orart_rollback(sql_context ctx, struct sqlca* ca, const char* atName, int release);

// ---- explicit calls ---------------------------------------------------------------------
// A descriptor of maxVars items with name buffers of maxName bytes and indicator-name
// buffers of maxIndName bytes; value and indicator pointers start null. Null on failure.
struct SQLDA* orart_sqlaldt(sql_context ctx, int maxVars, size_t maxName, size_t maxIndName);
void orart_sqlclut(sql_context ctx, struct SQLDA* da);
// Text of the last error of the context on this thread (not terminated):
// *bufSize in is the room, *msgLen out the length copied.
void orart_sqlglmt(sql_context ctx, char* buf, size_t* bufSize, size_t* msgLen);
// Text of the last statement of the context on this thread: *stmLen in is the room,
// out the length copied; *funcCode the statement's function code. Answers 0, or 1
// when there is no statement text.
int orart_sqlglst(sql_context ctx, char* buf, size_t* stmLen, size_t* funcCode);
// Clears the null bit that DESCRIBE sets: *typeOut := *typeIn & 0x7FFF,
// *nullOk := 1 when the bit was set. typeIn and typeOut may be the same address.
void orart_sqlnult(sql_context ctx, int16_t* typeIn, int16_t* typeOut, int* nullOk);
// Precision and scale of a NUMBER item from its described length.
// Unconstrained NUMBER: precision 0, scale -127; FLOAT(b): precision b, scale -127.
void orart_sqlpr2t(sql_context ctx, int32_t* length, int* precision, int* scale);
void orart_sqlpr2(int32_t* length, int* precision, int* scale);

// ---- transaction manager ------------------------------------------------------------------
// Registers the transaction manager's answer to "which context holds the calling
// thread's global transaction" (null: none). A statement of the default context then
// runs first in that context's session of the same AT name, when there is one. Null
// pfn: no transaction manager.
void orart_set_thread_transaction(sql_context (*pfn)(void));
// Marks ctx as a service context handed to drivers whose statements run in the
// default context: sqlglmt and sqlglst given it read the default context's texts.
// Answers 0, or -2134 for a handle that is no context.
int orart_context_service(sql_context ctx);
// The manager's first pass of a commit over several sessions: sqlcode 0 when the COMMIT
// of the session at atName of ctx can start (the session is there and ctx may end its
// work; work it holds keeps its write lock from its first write), else what the COMMIT
// would answer (-1012, -2089). Changes nothing.
void orart_commit_ready(sql_context ctx, struct sqlca* ca, const char* atName);
// Checks user and password against the session at atName of ctx without opening a
// session: the user must be the session's account and the password that account's.
// sqlcode 0, or -1017 (also without such a context or session).
void orart_check_login(sql_context ctx, struct sqlca* ca, const char* atName, const char* user,
                       const char* password);

// ---- administration ------------------------------------------------------------------
enum { ORART_ACCOUNT_OS_LOGIN = 1 };
// The database file that a connect text reaches (null or "" for the default
// connection), by the configuration file; 0, or -12154 for an unknown text.
int orart_database_path(const char* connectText, char* buf, size_t cbBuf);
// Creates the database file (owner-only, parent folders made as needed) when it does
// not exist, makes its dictionary, and adds the account. dbPath null or "" means the
// default connection's file. With ORART_ACCOUNT_OS_LOGIN the account also accepts the
// "/" login of the operating-system user of that name; password may then be null.
// Answers 0 or a negative ORA number with its message in msg.
int orart_create_database(const char* dbPath, const char* user, const char* password,
                          int flags, char* msg, size_t cbMsg);
// Adds an account to an existing database (-1920 when the name is taken).
int orart_add_account(const char* dbPath, const char* user, const char* password, int flags,
                      char* msg, size_t cbMsg);

// ---- test switch ---------------------------------------------------------------------
// While on, a connect to the database file dbPath stops with the file open, before the
// login, until the switch is turned off (on 0; dbPath is then not read): a connect that
// waits for its database, for tests of what other connects do meanwhile. Answers the
// number of connects held at the call.
int orart_hold_connects(const char* dbPath, int on);

}  // extern "C"
