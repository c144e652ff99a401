// Records shared by the run time's modules. Not for the drivers: they use orart.h.
#pragma once

#include "orart.h"

#include <sqlite3.h>

#include "pf.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace orart {

// ---- diagnostics ------------------------------------------------------------------------
struct Diag {
    int32_t iCode = 0;          // 0, 1403, or a negative ORA number
    std::string vcMsg;          // full text "ORA-nnnnn: ..."
};
// Error with Oracle's standard text for the code, plus an optional detail.
Diag MakeError(int32_t iCode, const std::string& vcDetail = std::string());
// Standard text of an Oracle code ("table or view does not exist").
const char* OraText(int32_t iCode);

// ---- column types ---------------------------------------------------------------------
// An Oracle column type as DESCRIBE reports it.
struct OraType {
    int16_t fType = 1;      // internal type code: 1, 2, 8, 11, 12, 23, 24, 96
    int32_t cbLen = 4000;   // length; for NUMBER the precision/scale word
    int iPrec = 0;          // NUMBER precision (0 unconstrained), FLOAT binary precision
    int iScale = 0;         // NUMBER scale, -127 for floating
    bool fInteger = false;  // declared INTEGER/INT/SMALLINT (dictionary shows scale 0)
    bool fFloat = false;    // FLOAT/REAL/DOUBLE
    const char* pszName = "VARCHAR2";   // dictionary DATA_TYPE
};
// From a declared column type ("VARCHAR2(30)", "NUMBER(10,2)", "DATE", ...).
OraType TypeFromDecl(const char* pszDecl);
// A NUMBER with a scale (NUMBER(p), NUMBER(p,s), INTEGER): Oracle rounds what it stores
// or casts to it to that scale.
bool HasScale(const OraType& ot);
int32_t NumberLenWord(int iPrec, int iScale);

// A bind item written to no NUMBER column with a scale (Stmt::vBindScale).
constexpr int16_t kNoScale = INT16_MIN;

// ---- sessions and statements --------------------------------------------------------------
enum class StmtKind {
    Query,        // SELECT / WITH
    Dml,          // INSERT, UPDATE, DELETE, other statements run inside a transaction
    Ddl,          // CREATE, DROP, ALTER TABLE ...: implicit commit before, own transaction
    Session,      // ALTER SESSION
    Commit,       // COMMIT [WORK] given as text
    Rollback,     // ROLLBACK [WORK] given as text
    Plsql,        // BEGIN ... END / DECLARE ... BEGIN ... END
    PlsqlUnit,    // CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE/TRIGGER/TYPE
    Grant,        // GRANT / REVOKE on a table
    SetTxn,       // SET TRANSACTION
    LockTable,    // LOCK TABLE ... IN ... MODE
    NoOp          // statements without effect here (COMMENT ON, ANALYZE)
};

// The table and event of an INSERT, UPDATE or DELETE: which statement triggers it fires.
constexpr char kEventNone = 0;
constexpr char kEventInsert = 'I';
constexpr char kEventUpdate = 'U';
constexpr char kEventDelete = 'D';
struct DmlTarget {
    char cEvent = kEventNone;
    std::string vcTable;                // upper-case
    std::vector<std::string> vSetCols;  // UPDATE: the columns its SET names, upper-case
};

// Object recorded when a DDL statement runs (owner bookkeeping).
struct DdlNote {
    bool fCreate = true;
    std::string vcType;     // TABLE, VIEW, INDEX
    std::string vcName;
    std::string vcTable;    // for an index
};

struct ColDesc {
    OraType ot;
    bool fNullable = true;
    bool fDate = false;     // value is a date text: deliver through the date format
    int32_t cbCharPad = 0;  // CHAR(n): values are delivered blank-padded to n
    std::string vcName;
};

struct PlBlock;   // orart_plsql.cpp

// Stmt::iForUpdateWaitMs of a statement without FOR UPDATE (else -1: as any write waits,
// 0: NOWAIT, n: WAIT n seconds in ms).
constexpr int kNotForUpdate = INT_MIN;

// The rows an open cursor had still to give, read ahead before its session wrote: the
// cursor goes on giving them as they were at its OPEN (orart_core.cpp).
struct Spool {
    std::vector<sqlite3_value*> vVals;  // row after row, cCols values each
    size_t cCols = 0;
    size_t cRows = 0;
    size_t iNext = 0;                   // the row the next step makes ready
    bool fFailed = false;               // the read ended in dEnd, not at the end of the rows
    Diag dEnd;
    Spool() = default;
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    ~Spool();
};

// A text binding SQLite holds from an item's copy (SQLITE_STATIC, length by terminator).
struct BoundCopy {
    const char* p = nullptr;        // null: the item holds no such binding
    size_t n = 0;
};

// Terminated copies of the texts a DML run bound, one per item, kept until the next run.
struct BindCopies {
    std::vector<std::vector<char>> vText;   // terminated; each only grows
    // What the statement holds from the copies, per item: a reset keeps bindings, and SQLite
    // reads a static text at step time, so the same room with the same length needs no new bind.
    std::vector<BoundCopy> vBound;
    sqlite3_stmt* pBound = nullptr; // the statement vBound describes; null: nothing known
    bool fSteady = false;           // the statement's plan does not depend on the values bound
    bool fForeign = false;          // some binding points into the caller's buffers
};

// Whatever cleared or bound the statement's items outside a DML run: vBound no longer holds.
inline void ForgetBound(BindCopies* pc)
{
    pc->pBound = nullptr;
}

// Stmt::eRowEnd. A proof costs about what a prepare does and saves a little on each run
// after it: a statement is first proven at its kRowEndOpensFirst-th OPEN, so one run a
// few times never pays for it.
constexpr uint16_t kRowEndOpensFirst = 64;
constexpr uint8_t kRowEndFresh = 0;     // opened fewer times than that
constexpr uint8_t kRowEndUnknown = 1;   // to be proven at the next OPEN
constexpr uint8_t kRowEndProven = 2;
constexpr uint8_t kRowEndNot = 3;       // not proven, or proven too often in vain

struct Stmt {
    StmtKind kind = StmtKind::Dml;
    std::string vcText;             // as the caller gave it
    uint64_t idText = 0;            // this text's number: no other statement text ever has it
    std::string vcSql;              // as SQLite runs it
    sqlite3_stmt* pStmt = nullptr;
    int cBind = 0;                  // bind items the statement takes
    std::vector<std::string> vBindNames;   // upper-case names, one per item
    std::vector<int16_t> vBindScale;    // per item: the scale its value is rounded to, or kNoScale (empty: none)
    std::vector<bool> vKeepCase;    // select items named by a quoted alias
    std::vector<DdlNote> vDdl;
    bool fAlterTable = false;       // ALTER TABLE: SQLite runs its own functions on the schema
    bool fTruncate = false;         // TRUNCATE TABLE, run as a DELETE that fires no trigger
    int iForUpdateWaitMs = kNotForUpdate;  // SELECT ... FOR UPDATE: how long OPEN waits for the lock
    DmlTarget target;               // INSERT, UPDATE, DELETE: what statement triggers see
    std::shared_ptr<PlBlock> pBlock;
    std::string vcSessName, vcSessValue;    // ALTER SESSION SET name = value
    std::string vcAux;              // GRANT/REVOKE and PL/SQL unit texts
    // cursor state
    bool fOpen = false;
    bool fRowReady = false;         // a row has been stepped and not yet delivered
    bool fDone = false;
    int32_t cRows = 0;              // rows fetched since OPEN
    bool fDescribed = false;
    int cDescPrepares = 0;          // SQLite's re-prepare count when vCols was made
    bool fDescHanded = false;       // vCols went out through DESCRIBE since they were made
    std::vector<ColDesc> vCols;
    BindCopies binds;               // what a DML run bound from its own copies
    // Whether a step after a row can only end the run (EndsAfterEveryRow), proven for the
    // program SQLite held at its re-prepare count cRowEndPrepares.
    uint8_t eRowEnd = kRowEndFresh;
    uint8_t cRowEndProofs = 0;      // proofs made since one last served
    uint16_t cRowEndOpens = 0;      // OPENs while fresh
    int cRowEndPrepares = 0;
    // OPEN's step left the proven program in place (the count read after it): no step runs
    // between it and the run's EndAfterRow, so that count still stands there.
    bool fRowEndSure = false;
    bool fEndReset = false;         // reset by EndAfterRow, not stepped since
    // The cursor's rows read ahead (its statement reset); pSpoolRow: the row made ready,
    // null whenever pSpool is.
    std::unique_ptr<Spool> pSpool;
    sqlite3_value* const* pSpoolRow = nullptr;
    ~Stmt();
};

struct DbFile;
struct Session;

// A SQLite connection with what the run time installs on it. Its functions, dictionary
// views, authorizer and busy handler reach the session through ps, so that a handle kept
// idle after a disconnect can serve the next connect of the same file.
struct DbHandle {
    sqlite3* db = nullptr;
    Session* ps = nullptr;          // the session using it; null while idle
    std::string vcPath;
    dev_t dev = 0;                  // the file it was opened on
    ino_t ino = 0;
    bool fInstalled = false;        // functions, views, authorizer and switches in place
    bool fTemp = false;             // a caller made a temporary object: never kept idle
    bool fWrote = false;            // a write transaction ran since it was taken
    sqlite3_stmt* pLogin = nullptr; // the account lookup, kept prepared
    sqlite3_stmt* pSchemaVer = nullptr; // PRAGMA schema_version, kept prepared
    // Statements by text that sessions left (Session::idle), while the handle is idle.
    std::unordered_map<std::string, std::unique_ptr<Stmt>> idle;
    std::chrono::steady_clock::time_point tIdle;
    ~DbHandle();
};

// Session::iFoundSlot while FindStmt has found none (no slot number a call can bring).
const int kNoFoundSlot = INT_MIN;

struct StmtTrigger;   // orart_trigger.cpp
// The database's statement triggers as a session last read them, and the parsed bodies of
// the row triggers it fired.
struct TriggerCache {
    bool fChecked = false;      // the schema version was read in this write transaction
    int iSchema = -1;           // the schema version the list was read at
    std::vector<std::shared_ptr<const StmtTrigger>> vStmt;
    std::unordered_map<std::string, std::shared_ptr<PlBlock>> bodies;   // by body text
};

struct Session {
    const orart_context* pOwner = nullptr;  // the context the session belongs to
    pf::LeanMutex mx;           // taken by every statement call: a lean lock
    sqlite3* db = nullptr;      // pHandle->db while connected
    DbHandle* pHandle = nullptr;
    int cIdleKeep = 0;          // idle handles kept per file after a disconnect (0: none)
    std::string vcName;         // AT name, "" for the default connection
    std::string vcUser;         // upper-case account name
    std::string vcDbPath;
    std::string vcDateFmt = "DD-MON-RR";
    bool fIsoDateFmt = false;   // vcDateFmt is "yyyy-mm-dd hh24:mi:ss": stored dates go out as they are
    std::string vcOwnerDefault; // owner of objects that no account created
    bool fInTxn = false;
    bool fReadOnlyTxn = false;  // SET TRANSACTION READ ONLY: a read transaction until COMMIT/ROLLBACK
    int iLockWaitMs = -1;       // >= 0: how long the write lock taken now may wait (LOCK TABLE)
    // A query was opened since the session's cursors were last read ahead: a write reads
    // the rest of every open one first (SpoolCursors).
    bool fLiveCursors = false;
    int cFireDepth = 0;         // triggers firing (nested)
    int cRowFiring = 0;         // row triggers firing: a statement of SQLite is in progress
    bool fNoFire = false;       // a TRUNCATE runs: its DELETE fires no trigger
    TriggerCache trg;
    bool fBeginPending = false; // a COMMIT or ROLLBACK in a block ended the work: its next write begins anew
    int cInternal = 0;          // >0: the layer's own statements are being prepared
    int cAlter = 0;             // >0: an ALTER TABLE is prepared or run (SQLite's rename machinery)
    int iBusyMs = 10000;
    std::vector<DdlNote>* pDdlSink = nullptr;   // collects DDL seen by the authorizer
    std::shared_ptr<DbFile> pFile;
    std::map<int, std::unique_ptr<Stmt>> stmts;
    // The slot FindStmt found last and its statement: a fetch loop asks for the same one on
    // every row. Emptied by every change of stmts (under the session's lock, as they are).
    int iFoundSlot = kNoFoundSlot;
    Stmt* pFoundStmt = nullptr;
    // Queries and DML whose slot was prepared again, by their text: a later prepare of the
    // same text takes one back. DDL of this session empties it; SQLite itself prepares a
    // parked statement again when another session changed the schema.
    std::unordered_map<std::string, std::unique_ptr<Stmt>> idle;
    bool fClosed = false;
    // A FETCH's error, written only when one fails (under mx): no Diag made for every call.
    Diag dFetch;
};

// One per database file in the process: who holds its write transaction, so that a
// thread never waits on its own other session.
struct DbFile {
    std::mutex mx;
    const Session* pWriter = nullptr;
    std::thread::id idWriter;
    const orart_context* pWriterCtx = nullptr;
};
std::shared_ptr<DbFile> DbFileFor(const std::string& path);

// ---- idle database handles (orart_handles.cpp) -----------------------------------------------
const int kIdleKeepDefault = 4;   // idle handles per file unless orart.conf says otherwise
const int kIdleKeepMax = 16;
// An idle handle of the file at path that is still the file st describes, or null.
DbHandle* TakeIdleHandle(const std::string& path, const struct stat& st);
// A handle whose session ended: kept idle (at most cKeep for its file) or closed.
void ParkHandle(DbHandle* h, int cKeep);
// Closes a handle that is not idle.
void CloseHandle(DbHandle* h);
// Closes every idle handle of this process.
void DropIdleHandles();
// Connects served by an idle handle, and handles now idle (white-box tests).
uint64_t IdleHandleReuses();
size_t IdleHandleCount();

// ---- module entry points ------------------------------------------------------------------
// orart_login.cpp
// pIdleKeep (optional): the IDLE_HANDLES setting.
int ResolveConnect(const char* pszText, std::string* pPath, int* pBusyMs, Diag* pd, int* pIdleKeep = nullptr);
// ppKeep (optional): the lookup statement kept on the handle between calls. pOwner
// (optional): the schema owner recorded in the database, "" when none.
bool CheckLogin(sqlite3* db, const std::string& user, const std::string& password, bool fOs,
                std::string* pUser, Diag* pd, sqlite3_stmt** ppKeep = nullptr, std::string* pOwner = nullptr);
std::string NormalizeUser(const char* psz);
// orart_dict.cpp
// Functions, views, authorizer and switches on the session's handle, once per handle.
bool InstallSession(Session* ps, Diag* pd);
// A name with the layer's reserved prefix (its own tables), any case.
bool IsOwnTable(const char* name);
std::string TableOwner(Session* ps, const std::string& table);
bool RunGrant(Session* ps, Stmt* pst, Diag* pd);
// orart_sql.cpp
bool BuildStmt(Session* ps, const std::string& text, Stmt* pst, Diag* pd);
// Whether every parameter of the prepared statement is one the layer made: ?1 .. ?cMade.
// Any other would be bound by nobody and read as NULL.
bool OwnParamsOnly(sqlite3_stmt* p, int cMade);
// SET TRANSACTION: *pfReadOnly for READ ONLY; what cannot be built here is refused.
bool ParseSetTransaction(const std::string& text, bool* pfReadOnly, Diag* pd);
// LOCK TABLE names IN mode MODE [NOWAIT | WAIT n]: the names as SQL, and how long the lock
// may be waited for (-1: as long as any write waits).
bool ParseLockTable(const std::string& text, std::vector<std::string>* pvTables, int* piWaitMs, Diag* pd);
Diag SqliteError(Session* ps, int rc, const Stmt* pst);
int FunctionCode(const std::string& text);
std::string UpperAscii(std::string s);
bool EqNoCase(const std::string& a, const char* b);
// orart_conv.cpp
// fCopy false: texts and bytes are bound where they are, for a statement run to its end
// before the call returns (the caller clears bindings into its buffers then).
// pCopies: the statement's own copies of bound texts, bound terminated; fForeign is set
// when a binding points into the caller's buffers.
// pScale (optional): per item, the scale of the NUMBER column it is written to (kNoScale:
// none); a number, or a text that writes one, is bound rounded to it as Oracle stores it.
bool BindRow(Session* ps, sqlite3_stmt* pStmt, int cBind, const SQLDA* da, uint32_t iRow, Diag* pd,
             bool fCopy = true, BindCopies* pCopies = nullptr, const int16_t* pScale = nullptr);
// The null bit DESCRIBE sets in a nullable item's type code, and the code under it.
constexpr int kNullBit = 0x8000;
constexpr int16_t kTypeBits = 0x7FFF;
// A cursor's binds at OPEN when every item is a present INTEGER of 4 or 8 bytes or an
// 8-byte FLOAT: bound as BindRow binds them, without its general set-up. False when an
// item is any other or SQLite refused one: BindRow then binds them all (again) or reports.
inline bool BindNumbers(sqlite3_stmt* pStmt, int cBind, const SQLDA* da)
{
    const int16_t* const pT = da->T;
    const int32_t* const pL = da->L;
    int16_t* const* const pI = da->I;
    char* const* const pV = da->V;
    if (!pT || !pL || !pV)
        return false;
    for (int k = 0; k < cBind; ++k) {
        const char* e = pV[k];
        const int16_t* ind = pI ? pI[k] : nullptr;
        if (!e || (ind && *ind < 0))
            return false;
        const int16_t t = static_cast<int16_t>(pT[k] & kTypeBits);
        const int32_t L = pL[k];
        int rc;
        if (t == ORART_INTEGER && L == static_cast<int32_t>(sizeof(int32_t))) {
            int32_t x;
            memcpy(&x, e, sizeof x);
            rc = sqlite3_bind_int64(pStmt, k + 1, x);
        } else if (t == ORART_INTEGER && L == static_cast<int32_t>(sizeof(int64_t))) {
            int64_t x;
            memcpy(&x, e, sizeof x);
            rc = sqlite3_bind_int64(pStmt, k + 1, x);
        } else if (t == ORART_FLOAT && L == static_cast<int32_t>(sizeof(double))) {
            double x;
            memcpy(&x, e, sizeof x);
            rc = sqlite3_bind_double(pStmt, k + 1, x);
        } else {
            return false;
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}
// Tests: the long way of a DML run: texts bound by their length alone, the statement
// reset before its first row and its bindings cleared after every run.
void SetBindLongWay(bool fOn);
bool BindLongWay();
void DescribeColumns(Session* ps, Stmt* pst);
// The types DESCRIBE gives the columns of the prepared query p of SQLite text sql that
// SQLite declares no type for, from their expressions (orart_types.cpp): the declared
// types of the columns they read, the operators and functions over them; never a value.
std::vector<OraType> ExpressionTypes(Session* ps, const std::string& sql, sqlite3_stmt* p);
// Delivers column values of the current row into element iRow of the descriptor.
// Answers false with pd set on an error; sets *pfCut when a value was cut.
bool FetchRow(Session* ps, Stmt* pst, SQLDA* da, uint32_t iRow, bool* pfCut, Diag* pd);
// What FetchRow works out of a descriptor item before its values: the same for every
// row of a FETCH, so worked out once for them (FetchItems, da->N items).
constexpr uint8_t kQuickNone = 0;     // the general conversion only
constexpr uint8_t kQuickVarchar = 1;  // VARCHAR of 2 bytes or more
constexpr uint8_t kQuickString = 2;   // STRING of 1 byte or more
constexpr uint8_t kQuickFloat8 = 3;   // 8-byte FLOAT
constexpr uint8_t kQuickInt8 = 4;     // 8-byte INTEGER
constexpr uint8_t kQuickInt4 = 5;     // 4-byte INTEGER
struct FetchItem {
    char* V;        // element 0; null: the item is not fetched
    int16_t* I;     // indicator 0, or null
    int32_t L;
    int16_t t;      // the type, null bit cleared
    uint8_t quick;  // the quick delivery the buffer allows (kQuickNone under g_fLongWay)
};
// orart_core.cpp
// Test switch: the per-call shortcuts (a thread's remembered session, the quick column
// deliveries of a fetch) are passed by and every call takes the long way.
extern std::atomic<bool> g_fLongWay;
// orart_sql.cpp
// Runs EndAfterRow ended without a step, on the calling thread.
[[gnu::tls_model("initial-exec")]] extern thread_local constinit uint64_t t_cRowEnds;
// EndAfterRow in full, out of line: where the proof may not stand for this run, under the
// long way, and for callers that keep the end off their way.
int EndAfterRowAgain(Stmt* pst);
// The step after a row of an open query: when proven for the program it runs, the
// reset that ends its run as that step would (SQLITE_DONE, or the reset's error).
// Inline: the end of every run of a proven query.
inline int EndAfterRow(Stmt* pst)
{
    if (!pst->fRowEndSure || g_fLongWay.load(std::memory_order_relaxed))
        return EndAfterRowAgain(pst);
    pst->cRowEndProofs = 0;
    ++t_cRowEnds;
    int rc = sqlite3_reset(pst->pStmt);
    pst->fEndReset = true;
    return rc == SQLITE_OK ? SQLITE_DONE : rc;
}
// StepToRow of a cursor read ahead: the next of its rows, or its end.
int SpoolStep(Stmt* pst);
// The next row of an open query made ready (fRowReady): SQLITE_ROW, else the answer
// of the step that found none (SQLITE_DONE at the end of its rows). kEndInline: the
// proven end in place, for a FETCH's loop, which ends every run of a one-row query.
template <bool kEndInline = false>
inline int StepToRow(Stmt* pst)
{
    if (pst->fRowReady)
        return SQLITE_ROW;
    if (pst->fDone)
        return SQLITE_DONE;
    if (pst->pSpool) [[unlikely]]
        return SpoolStep(pst);
    // open, neither done nor ready: SQLite's last step gave a row, now delivered
    int rc = pst->eRowEnd != kRowEndProven ? sqlite3_step(pst->pStmt)
             : kEndInline                  ? EndAfterRow(pst)
                                           : EndAfterRowAgain(pst);
    if (rc == SQLITE_ROW)
        pst->fRowReady = true;
    else
        pst->fDone = true;
    return rc;
}
// *pd := SqliteError(ps, rc, pst), out of the way of the rows.
void SetSqliteError(Session* ps, int rc, const Stmt* pst, Diag* pd);
// StepToRow as true or false, with *pd set when SQLite failed on the way.
inline bool ReadyRow(Session* ps, Stmt* pst, Diag* pd)
{
    int rc = StepToRow<true>(pst);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        SetSqliteError(ps, rc, pst, pd);
    return false;
}
// Up to forCount rows of an open query into elements 0.. of the descriptor, counted in
// pst->cRows; answers the rows delivered, with *pd set when one failed.
uint32_t FetchRows(Session* ps, Stmt* pst, const SQLDA* sel, uint32_t forCount, bool* pfCut, Diag* pd);
// The current row straight into the buffers of a plan (orart_fetch_into), each value
// as FetchRow makes it. Answers false, having written nothing, when a value is one the
// plan does not take (a NULL number without an indicator, a number out of its range or
// not an integer or double, a text longer than its item): FetchRow then delivers it.
bool FetchInto(Session* ps, Stmt* pst, const orart_into* plan, int cItem, int32_t* out);
// Date text "YYYY-MM-DD HH:MM:SS" (or a prefix of it) to parts, and formatting by an
// Oracle date format.
bool ParseIsoDate(const char* p, int n, int part[6]);
std::string FormatDate(const int part[6], const std::string& fmt);
bool ParseDateByFormat(const std::string& text, const std::string& fmt, int part[6]);
std::string NumberText(sqlite3_value* v);
// Oracle's rounding to a scale (digits after the point; negative: before it), half away
// from zero, of the decimal number the double stands for.
double RoundToScale(double d, int iScale);
// The same for a whole number; false when the result leaves the 64-bit range.
bool RoundWholeToScale(int64_t v, int iScale, int64_t* pOut);
// A decimal number written out (blanks around it allowed); false for any other text.
bool NumberFromText(const char* p, int n, double* pd, int64_t* pi, bool* pfInt);
std::string DoubleText(double d);
// orart_plsql.cpp
bool ParseBlock(Session* ps, const std::string& text, std::shared_ptr<PlBlock>* pp, Diag* pd);
bool RunBlock(Session* ps, Stmt* pst, SQLDA* bind, Diag* pd);
// CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE/TYPE/TRIGGER, DROP and ALTER TRIGGER.
bool CompileUnit(Session* ps, const std::string& text, bool* pfValid, Diag* pd);
// A trigger's body (binds :NEW$COL and :OLD$COL only), parsed as a block.
bool ParseTriggerBody(const std::string& text, std::shared_ptr<PlBlock>* pp, Diag* pd);
// Runs a trigger's body with its binds; *piLine: the body's line that failed.
bool RunTriggerBody(Session* ps, const PlBlock& blk, std::map<std::string, sqlite3_value*>& binds, int* piLine,
                    Diag* pd);
// Whether a parsed trigger body assigns a value to one of its binds (:NEW and :OLD).
bool AssignsBind(const PlBlock& blk);
// orart_trigger.cpp
bool CreateTrigger(Session* ps, const std::string& text, bool* pfValid, Diag* pd);
bool DropTrigger(Session* ps, const std::string& text, Diag* pd);
bool AlterTrigger(Session* ps, const std::string& text, Diag* pd);
// After a DROP TABLE: the triggers that went with it leave the catalogue.
void ForgetOrphanTriggers(Session* ps);
// The function the native parts of row triggers call (installed per handle).
bool InstallTriggerFunction(sqlite3* db, DbHandle* h);
bool IsTriggerFunction(const char* name);
// A name of the native parts the run time makes for a trigger.
bool IsTriggerPart(const char* name);
// Statement triggers around a DML statement. MayHaveStmtTriggers is false when none can
// fire: all a plain DML pays. BeginStmtTriggers fires the BEFORE ones inside a savepoint
// (*pfFiring: some trigger matches, EndStmtTriggers must follow); EndStmtTriggers fires the
// AFTER ones when the statement ran (fOk) and ends the savepoint, going back to it when a
// trigger failed or fUndo asks.
inline bool MayHaveStmtTriggers(const Session* ps, const DmlTarget& tg)
{
    return tg.cEvent != kEventNone && (!ps->trg.fChecked || !ps->trg.vStmt.empty());
}
bool BeginStmtTriggers(Session* ps, const DmlTarget& tg, bool* pfFiring, Diag* pd);
bool EndStmtTriggers(Session* ps, const DmlTarget& tg, bool fOk, bool fUndo, Diag* pd);
// orart_core.cpp
// Reads ahead the rest of every open cursor of the session (before it writes).
void SpoolCursors(Session* ps);
inline void SpoolCursorsIfLive(Session* ps)
{
    if (ps->fLiveCursors)
        SpoolCursors(ps);
}
// orart_core.cpp
bool BeginWrite(Session* ps, Diag* pd);
// The session's work has ended: it no longer holds the file's write lock.
void EndWrite(Session* ps);
// The SQLite switches of every connection the layer opens.
bool HardenConnection(sqlite3* db);
bool ExecInternal(Session* ps, const char* sql, Diag* pd);
// A number for a statement's text that no earlier text had (BuildStmt).
uint64_t NewTextId();
// orart_sql.cpp
// Whether every row of sql's program, as SQLite prepares it on db now, is followed at
// once by the program's end (a read-only statement; read from its EXPLAIN listing).
bool EndsAfterEveryRow(sqlite3* db, const std::string& sql);
// At OPEN of a query, before its step: proves the statement when its state asks for it.
void NoteRowEnd(Stmt* pst, sqlite3* db);
// Runs EndAfterRow ended without a step, on the calling thread (white-box tests).
uint64_t RowEndsWithoutStep();

}  // namespace orart
