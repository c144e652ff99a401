// Records and entry points of the Oracle drivers. What differs between builds is in
// the build's profile (oraprofile.h).
#pragma once

#include <cstdint>

#include "orastmt.h"
#include "listClass.h"
#include "oraprofile.h"

#define ORA_API __attribute__((visibility("default")))

namespace pf { class FileSnapshot; struct CriticalSection; }

struct SQLDA;          // the run time's bind and select descriptor
struct orart_context;  // the run time's context (sql_context)

extern "C" {

// Connection-info record of one connection, kept in the connection-info table at the
// position of its id and hung off CLIDbc::dbcinfo. The four texts are CLIGetMemory
// blocks owned by the record; a copy of the record takes them over.
typedef struct DbcInfo {
    int16_t iConId;                    // 0 process default connection, 1..31999 named
    struct orart_context* context;     // run-time context; null until connected
    char dbname[256];                  // "TMB%05d" of the id
    uint8_t fCurMap[ORA_MAX_CURSOR_SLOTS]; // per cursor slot of the build: 0xFF free, 0 in use
    int32_t fVersion;                  // 1 version 6, 2 otherwise
    uint32_t fOpt;                     // ORA_OPT_* flags
    char* vcServer;                    // remote DBMS name
    char* vcSID;                       // Oracle system id
    char* vcConStr;                    // Oracle connect string
    char* vcXAMng;                     // XA manager name
    struct SQLDA* bdp;                 // bind descriptor of the connection
    uint64_t uBdpParams;               // ORAStmt::uParamsId of the statement whose fill bdp holds whole; 0: not known
    struct SQLDA* sdp;                 // select descriptor of the connection
    uint64_t uSdpNames;                // ORowShape::uNamesId of the names sdp holds as that list wrote
                                       // them (rooms checked); 0: not known
    int16_t cDimMax;                   // select array size
    int16_t cPrmMax;                   // parameter limit
    int16_t poolingMax;                // pool size of the entry, 0 no pooling
} DbcInfo;

constexpr uint32_t ORA_OPT_AUTOCOMMIT = 0x01;
constexpr uint32_t ORA_OPT_VARCHAR = 0x02;        // trailing blanks of fetched text removed (CLI_VARCHAR)
constexpr uint32_t ORA_OPT_NUMBER_DOUBLE = 0x04;  // unconstrained NUMBER described as DOUBLE
constexpr uint32_t ORA_OPT_XA = 0x08;
constexpr uint32_t ORA_OPT_POOLED = 0x10;         // holds a live session of the pool
constexpr uint32_t ORA_OPT_DBCS = 0x20;           // double-byte protection of SQL text

constexpr uint8_t ORA_CUR_FREE = 0xFF;
constexpr uint8_t ORA_CUR_USED = 0x00;

// ---- process tables (changed only under ORATablesLock) ----------------------------------
extern listClass* pDbcInfoList;  // DbcInfo by connection id; created on first use
extern listClass* pPoolList;     // connection pools by key; created on first use

// The lock of the two tables, of every connection's dbcinfo pointer and of the limits
// that a later connect copies from another connection of its slot. The library calls
// Connect and Disconnect outside its global lock, so that a connect that waits for its
// database holds up no other: the driver guards its tables itself. Held for table work
// only, never while a database is reached. Lock order: the library's connection lock,
// then its global lock, then this one; nothing of the library is taken under it.
pf::CriticalSection* ORATablesLock();

// Process attach and detach work.
void ORAInitDbcInfoHandle();
void ORATermDbcInfoHandle();

// ---- connection entries and ids ------------------------------------------------------
// Reads the entry's parameter lines into a zeroed record and the connection's user
// fields; rows 24/25/69 it raises stay on the connection. Answers 0.
int ORASetDefConnInfo(CLIDbc* pDbc, DbcInfo* pNew, CLIDBParam* plPrm);
// Enters the connection's record in the table (or takes a pooled one) and hangs it off
// pDbc->dbcinfo; the id, or -1 when no record can be made. The texts of pNew are taken
// over (its text fields are cleared); what is left in pNew belongs to the caller.
int ORASetDbcId(CLIDbc* pDbc, DbcInfo* pNew);
// Releases the connection's record and its id (the context must be freed before).
void ORAResetDbcId(CLIDbc* pDbc);
int ORAGetDbcId(CLIDbc* pDbc);  // -1 without a record
struct orart_context* ORAGetContext(CLIDbc* pDbc);
// The same two answers from the record at hand (null: none), for callers that hold it.
inline int ORADbcIdOf(const DbcInfo* pRec) { return pRec != nullptr ? pRec->iConId : -1; }
inline struct orart_context* ORAContextOf(const DbcInfo* pRec) { return pRec != nullptr ? pRec->context : nullptr; }
void ORASetContext(CLIDbc* pDbc, struct orart_context* context);

// ---- driver configuration, cursor ids and host parameters ---------------------------
// Limits of a DBMS kind (null or "" reads as "ORACLE"): registry HKCU, HKLM, then the
// INI file, then the default, taken in 16 bits. The files are read from disk, or once
// through pFiles when a connect reads several settings.
int16_t GetParamSiz(const char* vcDbType, pf::FileSnapshot* pFiles = nullptr);   // never below 1
int16_t GetSelectSiz(const char* vcDbType, pf::FileSnapshot* pFiles = nullptr);
// Sets ORA_OPT_NUMBER_DOUBLE when the registry says so; never clears it.
void ORASetDbcOpt(DbcInfo* pOraDbc, const char* vcDbType, pf::FileSnapshot* pFiles = nullptr);
// The array size, the parameter limit and the NUMBER option of a connection whose record
// was just entered: copied from another connection of the same environment and DBMS
// slot, else read for the slot's DBMS kind. Inside the library's global lock (from
// SetConnInfo), which guards the environment's connection list.
void ORASetLimits(CLIDbc* pDbc, DbcInfo* pOraDbc);
// The statement's cursor slot, taken when it has none; -1 when every slot is in use.
int16_t ORASetCurId(CLIStmtRec* pStmt);
int16_t ORAGetCurId(CLIStmtRec* pStmt);
inline int16_t ORACurIdOf(const CLIStmtRec* pStmt)  // ORAGetCurId, inline
{
    return pStmt != nullptr && ORAStmtOf(pStmt) != nullptr ? ORAStmtOf(pStmt)->iCurId : int16_t{-1};
}
// Parameter markers outside quotes; a count past 32767 answers negative.
int16_t ORACntHostParam(const char* vcSqlStr, int32_t cbSqlStr);
// Copies the text with the n-th marker as ":" 'A'+n/1000, n%1000. The output needs
// cbSqlStr + 4 bytes per marker + 1.
void ORAConvertHostParam(char* vcOut, const char* vcSqlStr, int32_t cbSqlStr);

// ---- connection pooling -----------------------------------------------------------------
// Ends the open transaction of a session the pool is about to keep, in the record's
// context and under its connection name (the engine runs COMMIT WORK, without
// RELEASE, as a disconnect would, and closes the cursors it left open). 0 when the
// session holds no open work afterwards; anything else keeps it out of the pool.
typedef int (*ORAPoolEndTran)(CLIDbc* pDbc, DbcInfo* pOraDbc);
// Key "<connect string>@<user>" upper-cased, a CLIGetMemory block; null without a
// connect string or memory.
char* makeConnectionPoolingKey(CLIDbc* pDbc, DbcInfo* pOraDbc);
// Takes a pooled record of the connection's key and login out of its pool, or null.
// Under the tables lock.
DbcInfo* getConnectionPooling(CLIDbc* pDbc, DbcInfo* pOraDbc);
// Offers a disconnecting record to the pool of its key. A free place is taken only after
// pfnEndTran answered 0 (a null pfnEndTran pools nothing); then ORA_OPT_POOLED is set and
// pDbc->dbcinfo cleared, as the record may pass to another connection at once. With the
// bit clear afterwards the caller ends the session itself. Called without the tables
// lock: pfnEndTran runs outside it.
void setConnectionPooling(CLIDbc* pDbc, DbcInfo* pOraDbc, ORAPoolEndTran pfnEndTran);
// Takes some pooled record out of its pool, or null when every pool is empty. Under the
// tables lock.
DbcInfo* ORATakeIdlePooled();

// ---- exports: the driver's entry points of the common modules (the engine's are in
// oracle/engine/oralink.h), named by SetupDBmsFunction -----------------------------------
ORA_API SQLRETURN ORAAllocStmt(CLIDbc* pDbc, SQLHSTMT* phstmt);
ORA_API SQLRETURN ORAFreeStmt(CLIStmt* pStmt, SQLSMALLINT fOption);
ORA_API SQLRETURN ORACloseCursor(CLIStmt* pStmt);
ORA_API SQLRETURN ORABindParam(CLIStmt* pStmt, SQLSMALLINT iPar, SQLSMALLINT fBufType,
                               SQLSMALLINT fSQLType, SQLUINTEGER cbParDef, SQLSMALLINT ibScale,
                               SQLPOINTER rgbValue, SQLINTEGER* pcbValue);
ORA_API SQLRETURN ORABindCol(CLIStmt* pStmt, SQLSMALLINT iCol, SQLSMALLINT fBufType,
                             SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue);
ORA_API SQLRETURN ORAColAttribute(CLIStmt* pStmt, SQLSMALLINT iCol, SQLSMALLINT fDescType,
                                  SQLPOINTER rgbDesc, SQLSMALLINT cbChaDescMax,
                                  SQLSMALLINT* pcbDesc, SQLINTEGER* pfDesc);
ORA_API SQLRETURN ORADescribeCol(CLIStmt* pStmt, SQLSMALLINT iCol, SQLCHAR* vcColName,
                                 SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
                                 SQLSMALLINT* pfSqlType, SQLUINTEGER* pcbColDef,
                                 SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
ORA_API SQLRETURN ORAGetData(CLIStmt* pStmt, SQLSMALLINT iCol, SQLSMALLINT fCType,
                             SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue);
ORA_API SQLRETURN ORANumResultCols(CLIStmt* pStmt, SQLSMALLINT* pccol);
ORA_API SQLRETURN ORARowCount(CLIStmt* pStmt, SQLINTEGER* pcrow);
ORA_API SQLRETURN ORAGetCursorName(CLIStmt* pStmt, SQLCHAR* vcCursor, SQLSMALLINT cbCursorMax,
                                   SQLSMALLINT* pcbCursor);
ORA_API SQLRETURN ORASetCursorName(CLIStmt* pStmt, SQLCHAR* vcCursor, SQLSMALLINT cbCursor);
ORA_API SQLRETURN ORAError(void* pEnv, CLIDbc* pDbc, CLIStmt* pStmt, SQLCHAR* vcSqlState,
                           SQLINTEGER* pfNativeError, SQLCHAR* vcErrorMsg,
                           SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg);
ORA_API SQLRETURN ORAGetConnectOption(CLIDbc* pDbc, SQLSMALLINT fOption, SQLPOINTER pvParam);
ORA_API SQLRETURN ORASetConnectOption(CLIDbc* pDbc, SQLSMALLINT fOption, SQLPOINTER pvParam);
ORA_API SQLRETURN ORAGetStmtAttr(CLIStmt* pStmt, SQLINTEGER fAttr, SQLPOINTER pvValue,
                                 SQLINTEGER cbValueMax, SQLINTEGER* pcbValue);
ORA_API SQLRETURN ORASetStmtAttr(CLIStmt* pStmt, SQLINTEGER fAttr, SQLPOINTER pvValue,
                                 SQLINTEGER cbValue);
ORA_API SQLRETURN ORAGetStmtOption(CLIStmt* pStmt, SQLSMALLINT fOption, SQLPOINTER pvParam);
ORA_API SQLRETURN ORASetStmtOption(CLIStmt* pStmt, SQLSMALLINT fOption, SQLPOINTER pvParam);
ORA_API SQLRETURN ORAGetInfo(CLIDbc* pDbc, SQLUSMALLINT fInfoType, SQLPOINTER pvInfo,
                             SQLSMALLINT cbInfoMax, SQLSMALLINT* pcbInfo);
ORA_API SQLRETURN ORAColumns(CLIStmt* pStmt, SQLCHAR* vcCatalog, SQLSMALLINT cbCatalog,
                             SQLCHAR* vcSchema, SQLSMALLINT cbSchema, SQLCHAR* vcTable,
                             SQLSMALLINT cbTable, SQLCHAR* vcColumn, SQLSMALLINT cbColumn);
ORA_API SQLRETURN ORATables(CLIStmt* pStmt, SQLCHAR* vcCatalog, SQLSMALLINT cbCatalog,
                            SQLCHAR* vcSchema, SQLSMALLINT cbSchema, SQLCHAR* vcTable,
                            SQLSMALLINT cbTable, SQLCHAR* vcTableType, SQLSMALLINT cbTableType);
ORA_API SQLRETURN ORASetConnInfo(CLIDbc* pDbc, CLILDBName* plName, CLIDBParam* plPrm, char* vcUser,
                                 SQLSMALLINT cbUser, char* vcAuth, SQLSMALLINT cbAuth,
                                 int32_t iFirstLine, int32_t iLastLine);
ORA_API SQLRETURN ORAChkConnInfo(CLIDbc* pDbc, char* vcUser, char* vcAuth);

// ---- internal functions the statement records rely on ---------------------------------
// Gives the statement's cursor slot back to its connection's map.
void ORAResetCurId(CLIStmtRec* pStmt);
// 1 when the CLOSE of a query's cursor may leave it to the next OPEN: the run time
// answered the end of its rows to a FETCH, and its CLOSE could answer nothing but
// success (the session stood since the open, no trace, no statement-context step).
// fTrace: the trace switch as the caller read it for its call.
int ORACloseEnded(CLIStmtRec* pStmt, bool fTrace);
// Ends every pooled session and empties the pools (process detach).
void TermConnectionPooling();
// Frees the buffers of one row-buffer element in use and marks it free (cbLen 0).
void ORAFreeRowData(ORowData* pRow);

}  // extern "C"
