// What the modules of the SQL monitor share: the build profile, the database library's
// functions bound by name, the process-wide state, statuses and the internal operations.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "appplt.h"
#include "apprt.h"
#include "sqlmon/smonrec.h"

// ---- the three builds -------------------------------------------------------------------

enum class SmonBuild { Single, Multi, PerRequest };

struct SmonProfile {
    const char* vcBuild;     // "sqlmon_s" ...
    const char* vcDbgate;    // the database library it loads from its own folder
    SmonBuild build;
};

// Defined by the build's own file (builds/<build>.cpp).
const SmonProfile& SmonGetProfile();
extern const SmonBuild g_smonBuild;  // the same build, read without a call
inline bool SmonIsMulti() { return g_smonBuild == SmonBuild::Multi; }
inline bool SmonIsSingle() { return g_smonBuild == SmonBuild::Single; }

// ---- the database library ---------------------------------------------------------------

// The 25 functions the monitor calls, with the ordinals they are known by.
#define SMON_DBGATE_FUNCS(X) \
    X(2, SQLDisconnect) X(3, SQLConnect) X(4, SQLAllocEnv) X(5, SQLAllocConnect) X(6, SQLFreeConnect) \
    X(7, SQLFreeEnv) X(8, SQLPrepare) X(9, SQLExecute) X(10, SQLExecDirect) X(11, SQLAllocStmt) \
    X(12, SQLFetch) X(13, SQLFreeStmt) X(17, SQLBindCol) X(18, SQLNumResultCols) X(19, SQLTransact) \
    X(20, SQLDescribeCol) X(21, SQLError) X(22, SQLRowCount) X(25, SQLBindParam) \
    X(28, SQLPasswdEncode) X(30, DBrcPasswdDecode) X(50, SQLGetConnectOption) X(57, SQLGetInfo) \
    X(67, SQLSetConnectOption) X(71, SQLSetStmtAttr)

// Typed by the library's own declarations: a slot can only hold the function it names.
struct SmonLibFuncs {
#define SMON_LIB_SLOT(ord, name) decltype(&::name) name;
    SMON_DBGATE_FUNCS(SMON_LIB_SLOT)
#undef SMON_LIB_SLOT
};

// The library of this build, loaded once from the folder of this library. A function
// that cannot be bound answers as a failing call (-1, or null for the password texts).
void SmonLibBind();
extern SmonLibFuncs g_smonLib;
extern std::atomic<bool> g_fSmonLibBound;
inline const SmonLibFuncs& SmonLib()
{
    if (!g_fSmonLibBound.load(std::memory_order_acquire)) SmonLibBind();
    return g_smonLib;
}
bool SmonLibLoaded();

// ---- process-wide state -------------------------------------------------------------------

struct SMONSLOT {
    uint32_t dwThreadId;
    SMONDAT* pSmonDat;  // null: the slot is free
    SMONSLOT* pNext;
};

struct SmonProcess {
    SQLHENV henv = nullptr;
    bool fRegistry = false;       // sqlmon_m: between _SqxCreateRM and _SqxDropRM
    SMONSLOT* pFirst = nullptr;
    SMONSLOT* pLast = nullptr;
    int32_t cStandAlone = 0;      // handles that joined no context
    int32_t cLiveDbc = 0;         // library connections allocated and not freed
};
SmonProcess& SmonProc();

// The process-wide lock (sqlmon_m, sqlmon_a): lives as long as the library.
void SmonLock();
void SmonUnlock();
class SmonSection {
public:
    SmonSection() { SmonLock(); }
    ~SmonSection() { SmonUnlock(); }
    SmonSection(const SmonSection&) = delete;
    SmonSection& operator=(const SmonSection&) = delete;
};
// One library call inside the lock: the monitor's call frame.
template <class Fn, class... Args>
auto SmonCall(Fn fn, Args... args)
{
    SmonSection s;
    return fn(args...);
}

// ---- statuses -----------------------------------------------------------------------------

// Codes of the context table (sStatus).
enum SmonCtxStatus : int16_t {
    SMON_CTX_OK = 0,
    SMON_CTX_POOL_CREATE = 1,       // M1001
    SMON_CTX_POOL_ALLOC = 2,        // M1002
    SMON_CTX_MEMORY_BAD = 3,        // M1003
    SMON_CTX_MEMORY_GET = 4,        // M1004
    SMON_CTX_DISCONNECT_INFO = 5,   // M1005
    SMON_CTX_DBMS_LOST = 6,         // M1006
    SMON_CTX_FATAL = 8,             // M1008
    SMON_CTX_NO_CONNECTION = 9,     // M1009
    SMON_CTX_SYSTEM_CONNECTION = 10,// M1010
    SMON_CTX_DUPLICATE = 11,        // M1011
    SMON_CTX_NOT_READY = 12,        // M1012
    SMON_CTX_BAD_NAME = 15,         // M1015
    SMON_CTX_RESERVED_NAME = 16,    // M1016
    SMON_CTX_BAD_ARGUMENT = 17,     // M1017
    SMON_CTX_LEFT_OVER = 18,        // M1018
    SMON_CTX_DBMS_ROW = 99,         // the DBMS row held in the context
};

// Codes of the connection table (lStatus of connections and statements).
enum SmonConnStatus : int32_t {
    SMON_CONN_OK = 0,               // 00000
    SMON_CONN_NO_DATA = 1,          // 02000
    SMON_CONN_NO_COLUMN = 2,        // M2001
    SMON_CONN_NO_COLUMN_LEFT = 3,   // M2002
    SMON_CONN_BAD_FREE_OPTION = 4,  // M2003
    SMON_CONN_NOTHING_TO_FREE = 5,  // M2004
    SMON_CONN_BAD_SQL_TYPE = 6,     // M2005
    SMON_CONN_NO_RESULT_AREA = 7,   // M2006
    SMON_CONN_BAD_COLUMN_NO = 8,    // M2007
    SMON_CONN_COLUMN_UNBOUND = 9,   // M2008
    SMON_CONN_NEGATIVE_SQLID = 10,  // M2009
    SMON_CONN_NO_COUNT_AREA = 11,   // M2010
    SMON_CONN_NOT_CONNECTED = 12,   // M2011
    SMON_CONN_NO_STMT_NAME = 13,    // M2012
    SMON_CONN_SQLID_USED = 15,      // M2014
    SMON_CONN_BAD_PARAM_NO = 16,    // M2015
    SMON_CONN_BAD_NULL = 17,        // M2016
    SMON_CONN_NO_CONVERSION = 18,   // M2017
    SMON_CONN_BAD_SQLID = 19,       // M2018
    SMON_CONN_CONVERT_FAILED = 21,  // M2020
    SMON_CONN_BINARY_TEXT = 22,     // M2021
    SMON_CONN_BRIDGE_ONLY = 23,     // M1023
    SMON_CONN_REGISTERED = 25,      // M2024
    SMON_CONN_NO_SQLID = 26,        // M2025
    SMON_CONN_NO_INFO = 27,         // M2026
    SMON_CONN_NO_OUT_VAR = 28,      // M2027
    SMON_CONN_NO_PARAM = 29,        // M2028
    SMON_CONN_ARRAY_MISMATCH = 30,  // M2029
    SMON_CONN_OPTION = 31,          // M2030
    SMON_CONN_OPTION_VALUE = 32,    // M2031
    SMON_CONN_CALL_FAILED = 33,     // M2032
    SMON_CONN_ANSWER_AREA = 34,     // M2033
    SMON_CONN_ARRAY_ON_QUERY = 35,  // M2034
    SMON_CONN_INFO_KIND = 36,       // M2035
    SMON_CONN_TOO_MANY_OUT = 37,    // M2036
    SMON_CONN_BAD_INDICATOR = 38,   // M2037
    SMON_CONN_NO_STATEMENT = 39,    // M2038
    SMON_CONN_TYPE_MISMATCH = 40,   // M2039
    SMON_CONN_ARRAY_UNBOUND = 41,   // M2040
    SMON_CONN_NO_CURSOR_KEEP = 42,  // M2041
    SMON_CONN_ARRAY_SHORT = 43,     // M2042
    SMON_CONN_ARRAY_TOO_BIG = 44,   // M2043
    SMON_CONN_DESCRIBE = 52,        // MZ002
    SMON_CONN_BAD_TRANSACT = 55,    // MZ005
    SMON_CONN_SQL_TOO_LONG = 60,    // S1013
    SMON_CONN_DBMS_ROW = -1,        // the DBMS row held in the status record
};

// Connection options of the library the monitor uses.
constexpr SQLSMALLINT kSmonOptAutoCommit = 102;
constexpr SQLSMALLINT kSmonOptServerText = 201;
constexpr SQLSMALLINT kSmonOptContext = 202;

constexpr char kSmonStateOk[] = "00000";
constexpr char kSmonStateNoData[] = "02000";
constexpr int32_t kSmonNativeNoData = 100;

// A row of the message catalogue (UTF-8 texts).
struct SMONMSG {
    int32_t code;
    const char* vcId;
    const char* vcText;
};
extern const SMONMSG kSmonCtxMsgs[];
extern const SMONMSG kSmonConnMsgs[];
constexpr int32_t kSmonMsgEnd = 999;  // closes each table and answers unknown codes
// The first row with the code, else the closing row.
const SMONMSG* SmonFindMsg(const SMONMSG* table, int32_t code);
// Copies a message (UTF-8) into the caller's record in the user's code set: CP932 under
// a Shift-JIS locale, else UTF-8; cut at a byte count to fit cbErrorMsg with its zero.
void SmonCopyMsg(SMONERR* pErr, const char* vcText, bool fCatalogue);

void SmonSetCtxStatus(SMONDAT* ctx, int16_t code);
void SmonResetCtxStatus(SMONDAT* ctx);
void SmonSetConnStatus(SMONHANDLE* conn, int32_t code);
void SmonResetConnStatus(SMONHANDLE* conn);
void SmonResetStmtStatus(SMONSTMT* stmt);
int SmonGetDbmsError(SMONDAT* ctx);
int SmonGetStmtDbmsError(SMONDAT* ctx, SQLHSTMT hstmt);

// ---- handles handed out ------------------------------------------------------------------------

// What a build hands its callers and takes back: contexts, stand-alone connection handles
// and the request chains of _SqxChangeSqlDat. A handle not in its set (released, or never
// this build's) is refused before anything reads it.
enum SmonLiveKind { SMON_LIVE_CONTEXT, SMON_LIVE_HANDLE, SMON_LIVE_CHAIN, SMON_LIVE_KINDS };
void SmonLiveAdd(SmonLiveKind kind, const void* p);
void SmonLiveRemove(SmonLiveKind kind, const void* p);
bool SmonLiveLookup(SmonLiveKind kind, const void* p);
// The handle added last of each kind, while it lives: a program works on one context
// most of the time.
extern std::atomic<const void*> g_smonLiveLast[SMON_LIVE_KINDS];
inline bool SmonLiveHas(SmonLiveKind kind, const void* p)
{
    return p != nullptr && (p == g_smonLiveLast[kind].load(std::memory_order_relaxed) || SmonLiveLookup(kind, p));
}

// ---- contexts, pools, registry ----------------------------------------------------------------

int SmonFindCtx(SMONDAT** out);
// The context of a call: sqlmon_m the calling thread's (-99 without a registry), the
// others the one given, when this build handed it out and has not ended it (-99 for one
// it did not). 0 with *out possibly null.
inline int SmonFindCtxFor(SMONDAT* given, SMONDAT** out)
{
    if (SmonIsMulti()) return SmonFindCtx(out);
    *out = nullptr;
    if (given != nullptr && !SmonLiveHas(SMON_LIVE_CONTEXT, given)) return SMON_NO_CONTEXT;
    *out = given;
    return SMON_SUCCESS;
}
int SmonRegisterCtx(SMONDAT* ctx);
void SmonFreeSlot(uint32_t dwThreadId);
// A new context in a pool of its own, options read, registered in sqlmon_m.
// -99: pool or block refused; -1: registration failed (nothing left behind).
int SmonNewCtx(SMONDAT** out);
void SmonReadEnvOpt(SMONDAT* ctx, int16_t sKind);
char* SmonStrUpper(char* text);
int SmonGetCurConn(SMONDAT* ctx, SMONHANDLE** out);

int SmonNewPool(SMONDAT* ctx, SMONPOOLNODE** out);
int SmonPoolAlloc(SMONDAT* ctx, SMONHANDLE* conn, uint32_t cb, void** out);
void SmonLinkPoolChain(SMONHANDLE* conn, SMONPOOLNODE* chain);
int SmonFreePoolChain(SMONPOOLNODE* chain);

// The environment: sqlmon_s makes it when first needed. 0, or the status to leave.
int16_t SmonNeedEnv();
// sqlmon_s: frees the environment once no library connection is left.
void SmonReleaseEnv();
// Library connections: counted so the environment is freed with the last of them.
SQLRETURN SmonAllocDbc(SQLHDBC* phdbc, bool fLocked);
void SmonFreeDbc(SQLHDBC hdbc);  // disconnect and free, in one lock section

// ---- names and statements ---------------------------------------------------------------------

constexpr char kSmonDbUsed[] = "_DB_USED";
constexpr int32_t kSmonDbUsedLen = 8;
constexpr char kSmonBridgePrefix[] = "_DB_RVM";
constexpr int32_t kSmonBridgePrefixLen = 7;
constexpr int32_t kSmonNameMax = 32767;  // SQLConnect's 16-bit length
bool SmonIsDbUsed(const char* name, int32_t cb);
bool SmonIsBridgeName(const char* name, int32_t cb);
SMONHANDLE* SmonFindConn(SMONDAT* ctx, const char* name, int32_t cb);

int SmonFindStmtById(SMONHANDLE* conn, int32_t iSqlId);

// Host-variable node from an SQL data area item, for _SqxChangeSqlDat.
int SmonCopyHostVar(const SMONSQLITEM* item, SMONHOSTVAR** out, SMONPOOLNODE** ppChain);

// ---- statement records ------------------------------------------------------------------------

constexpr int16_t kSmonSqlTypeQuery = 9;  // fSqlType of a query
int SmonNewStmt(SMONDAT* ctx, SMONHANDLE* conn, const void* pSqlIdent, int16_t sKind, SMONSTMT** out);
int SmonFindFreeStmt(SMONHANDLE* conn);
int SmonFindStmtByName(SMONREQ* req, SMONHANDLE* conn);
int SmonGetStmtHandle(SMONHANDLE* conn, SMONSTMT* stmt, SQLHSTMT* out);
int SmonChkStmtText(SMONHANDLE* conn, SMONSTMT* stmt, const void* pSqlIdent);
int SmonChkStmtKind(SMONHANDLE* conn, SMONSTMT* stmt, int16_t sKind);
int SmonCopySqlText(SMONDAT* ctx, const char* text, int32_t cb, char** out, int32_t* pcbOut);
void SmonChkSelect(SMONSTMT* stmt);
// Marks a statement whose text says it gives no result columns (INSERT, UPDATE, DELETE).
void SmonChkNoResult(SMONSTMT* stmt);
// The statement lookup of a request: by its statement name when it carries one, else by
// its SQL id; the record found is the head of the list.
int SmonFindReqStmt(SMONREQ* req, SMONHANDLE* conn);
// The checks every statement-level entry point makes on a request head: current
// connection, the statement (moved to the front), its handle, text identity and kind;
// no status is cleared.
int SmonHeadFind(SMONDAT* ctx, const SMONREQHEAD& head, SMONHANDLE** pconn, SMONSTMT** pstmt);
// SmonHeadFind, then the statuses of context, connection and statement are cleared.
int SmonHeadStmt(SMONDAT* ctx, const SMONREQHEAD& head, SMONHANDLE** pconn, SMONSTMT** pstmt);
// A status on the connection and the statement.
void SmonSetBothStatus(SMONHANDLE* conn, SMONSTMT* stmt, int32_t code);
// A pool block of a size computed in 64 bits; beyond a 32-bit block: status 2.
int SmonPoolAlloc64(SMONDAT* ctx, SMONHANDLE* conn, uint64_t cb, void** out);
void SmonPoolFree(void** block);

// ---- bindings ---------------------------------------------------------------------------------

constexpr int16_t kSmonListColumns = 2;     // SmonFileBind's selector of the column list
constexpr int32_t kSmonBindsPerBucket = 8;
constexpr int32_t kSmonBucketsUsed = 32;
constexpr int16_t kSmonSqlTypeNone = 99;    // no SQL type requested
// Library buffer and SQL types the monitor uses.
enum SmonCType : int16_t { SMON_C_CHAR = 1, SMON_C_LONG = 4, SMON_C_SHORT = 5 };
enum SmonSqlType : int16_t {
    SMON_SQL_CHAR = 1, SMON_SQL_NUMERIC = 2, SMON_SQL_DECIMAL = 3, SMON_SQL_INTEGER = 4,
    SMON_SQL_SMALLINT = 5, SMON_SQL_FLOAT = 6, SMON_SQL_REAL = 7, SMON_SQL_DOUBLE = 8,
    SMON_SQL_DATETIME_REQ = 9, SMON_SQL_VARCHAR = 12, SMON_SQL_BIGINT_REQ = 20,
    SMON_SQL_BINARY_REQ = 21, SMON_SQL_BINARY = 22, SMON_SQL_DATE = 91, SMON_SQL_TIME = 92,
    SMON_SQL_TIMESTAMP = 93,
};
// Indicator item types.
enum SmonIndType : int16_t { SMON_IND_SHORT = 1, SMON_IND_LONG = 2, SMON_IND_BYTE = 11 };

// How the rows of an array fetch reach a column's host array (fRoute of the column).
enum SmonColRoute : int16_t {
    SMON_ROUTE_TEXT = 0,       // as text into the column buffer, moved after each fetch
    SMON_ROUTE_TEXT_HOST = 1,  // terminated text straight into the host array
    SMON_ROUTE_NUMBER = 2,     // as doubles into the column buffer, checked into integers
};
// The route of a column with arrays for a host variable: decided here alone, from the
// column's describe and the host type and length, so that each route gives the values,
// indicators and statuses of the text route.
int16_t SmonChooseRoute(const SMONSTMT* stmt, const SMONBIND* col, int16_t fHostType, int32_t cbHost,
                        const void* pHost);
// Test seam: false keeps every column on the text route (the default is true).
void SmonSetStraightRoutes(bool fOn);
// Before and after an array fetch of a statement with columns on the text-host route:
// what the library may write into elements that the move would leave alone is kept
// and put back (rows from iFrom on).
void SmonSaveStraight(SMONSTMT* stmt);
void SmonRestoreStraight(SMONSTMT* stmt, int32_t iFrom);
// The delivered rows of a text-host column finished as the text route's move leaves them.
void SmonFinishTextHost(SMONBIND* col, int32_t rows, bool fNullOpt);
// A host variable whose length and scale the monitor can size and describe: texts of a
// length whose derived sizes fit 32 bits, decimals the run time can describe.
bool SmonHostShapeOk(int16_t fHostType, int32_t cbHost, int32_t iScale);

void SmonFileBind(SMONSTMT* stmt, SMONBIND* bind, int16_t fList);
// The binding in use of an ordinal, by its bucket; null when the ordinal is not bound.
SMONBIND* SmonFindBind(SMONSTMT* stmt, int32_t iNo, int16_t fList);
int SmonHostVarType(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* bind);
void SmonParamSqlType(SMONBIND* bind);
int SmonBindInVars(SMONREQ* req, SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt);
void SmonReleaseParamBind(SMONBIND* bind);
// Bytes of one element of a host variable in an array.
int64_t SmonHostElemSize(int16_t fHostType, int32_t cbHost, int32_t iScale);
int SmonDescribeBindCol(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt, SQLHSTMT hstmt);
int SmonBindColumn(SMONDAT* ctx, SMONSTMT* stmt, SMONBIND* col, int16_t fHostType, int32_t cbHost, void* pHost);
void SmonResetColBind(SMONBIND* col);

// ---- values -------------------------------------------------------------------------------------

// A decimal host variable of length L and scale S as the run time sees it: the decimal
// it describes, the room its text takes with the terminator, the zeros a negative scale
// stands for, the bytes of one element. A negative scale (Oracle's -84 to -1) holds the
// value divided by 10^-S in a decimal of L digits. false: no decimal of the run time has
// that form.
struct SmonDecimal {
    uint32_t dDec;    // the decimal descriptor
    uint32_t dText;   // the text descriptor of the run time's text of that decimal
    int32_t cbText;   // room of the text with the zeros of a negative scale and the terminator
    int32_t cZeros;
    int64_t cbElem;
};
bool SmonDecimalOf(int32_t cbHost, int32_t iScale, SmonDecimal* out);
// A number's text with its point moved cZeros places to the left, for a decimal of a
// negative scale; a text that is not a plain number is given back unchanged.
std::string SmonShiftPoint(const char* text, size_t cb, int32_t cZeros);
// cb bytes of text into a decimal of that form (rounded half away from zero); 0 or the
// run time's failure.
int32_t SmonDecimalFromText(const char* text, size_t cb, const SmonDecimal& dec, void* elem);
void SmonConvDesc(int16_t fKind, int32_t cbHost, int32_t iScale, uint32_t* pDesc);
int SmonConvInVars(SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* bind);
int SmonMoveOutVars(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt);
// Before an execution: convert every parameter in use and apply null flags and
// indicators. 0 or -1 with the status kept.
int SmonPrepareParams(SMONHANDLE* conn, SMONSTMT* stmt);
// A binding, null flag, indicator or array size of the statement's parameters changed:
// the next execution goes through every parameter again.
inline void SmonParamsChanged(SMONSTMT* stmt) { stmt->fPlainParams = 0; }
int SmonSetIndicator(const void* pSqlIdent, int16_t sKind, SMONDAT* ctx, int32_t iSqlId, int32_t iNo,
                     int16_t fFlag, void* pInd, int16_t fIndType, int32_t cInd);

// ---- executing statements ------------------------------------------------------------------------

constexpr int32_t kSmonSqlTextMax = 65535;  // without ZEBSQLCHKLEN
constexpr int32_t kSmonArrayMax = 32767;
// Makes a statement record free: its handle dropped, its text, name, flags and
// bindings emptied; the SQL id, status and row counters stay.
void SmonResetStmt(SMONSTMT* stmt);
// The steps of _SqxExecute and _SqxUnBind on a context already found.
int SmonExecute(SMONDAT* ctx, const SMONREQHEAD& head);
int SmonUnBind(SMONDAT* ctx, const SMONREQHEAD& head, int16_t fOption);
int SmonDirectExec(SMONDAT* ctx, SMONREQ* req);
// A request's output node attached to a column record.
void SmonAttachNode(SMONBIND* col, const SMONHOSTVAR* node);
// The rows the library counted for a statement (the third word of its status record).
inline uint32_t* SmonRowsWord(SMONSTMT* stmt) { return &stmt->err.dwInfo[2]; }
inline uint32_t* SmonConnRowsWord(SMONHANDLE* conn) { return &conn->err.dwInfo[2]; }

// Test seam: the library slots, for white-box tests that stand in for the library.
SmonLibFuncs& SmonLibSlots();
