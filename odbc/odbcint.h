// Records of the ODBC driver: the process-wide tables that pair the database library's
// records with the ODBC handles serving them, the per-connection record, and the
// helpers the driver's modules share.
#pragma once

#include <atomic>
#include <map>
#include <new>
#include <cstdint>
#include <vector>

#include "clidiag.h"
#include "clilog.h"
#include "clistmt.h"
#include "dbgate/clirec.h"
#include "odbcdm.h"

// Entries per block of each table.
constexpr int kEnvBlock = 4;
constexpr int kDbcBlock = 8;
constexpr int kStmtBlock = 16;

// Where the diagnostic of the last failing call lies (fErrOrigin).
enum ODBCErrOrigin : int16_t {
    ERRORIGIN_NONE = 0,
    ERRORIGIN_DBC = 1,      // a row in the connection's CLISqlCa
    ERRORIGIN_STMT = 2,     // a row in the statement's CLISqlCa
    ERRORIGIN_PENDING = 3,  // still pending in the ODBC handle
};
extern std::atomic<int16_t> fErrOrigin;

// DBMS kinds recognised behind a data source (dbmskind).
enum ODBCDbmsKind : int32_t {
    DBMS_OTHER = 0,
    DBMS_SQLSERVER = 1,
    DBMS_ORACLE = 2,
    DBMS_KOVA2V1 = 3,
    DBMS_KOVA2V2 = 4,
    DBMS_SYBASE = 5,
    DBMS_TAMBER_ISAM = 6,
};

// ODBC 2 codes this driver sends or answers by name.
enum ODBCCode : int32_t {
    ODBC_ACTIVE_STATEMENTS = 1,
    ODBC_DATA_SOURCE_NAME = 2,
    ODBC_DRIVER_NAME = 6,
    ODBC_DBMS_NAME = 17,
    ODBC_CURSOR_COMMIT_BEHAVIOR = 23,
    ODBC_CURSOR_ROLLBACK_BEHAVIOR = 24,
    ODBC_CB_CLOSE = 1,
    ODBC_CB_PRESERVE = 2,
    ODBC_OPT_CURSOR_TYPE = 6,
    ODBC_OPT_CONCURRENCY = 7,
    ODBC_OPT_AUTOCOMMIT = 102,
    ODBC_OPT_TRACEFILE = 105,
    ODBC_OPT_TRANSLATE_DLL = 106,
    ODBC_OPT_CURRENT_QUALIFIER = 109,
    ODBC_AUTOCOMMIT_OFF = 0,
    ODBC_OPT_ENLIST_IN_DTC = 1207,
    ODBC_OPT_ENLIST_IN_XA = 1208,
    ODBC_STILL_EXECUTING = 2,
    ODBC_MAX_OPTION_STRING = 256,
    ODBC_SEARCH_PATTERN_ESCAPE = 14,
    ODBC_PARAM_INPUT = 1,
    ODBC_BEST_ROWID = 1,
    ODBC_SCOPE_CURROW = 0,
    ODBC_NULLABLE = 1,
    ODBC_STMT_OPT_PRIVILEGES = 102,  // statement option: privileges in the table catalogue
};

// ODBC 2 SQL types that differ from the library's codes.
enum ODBCSqlType : int16_t {
    ODBC_BIT = -7,
    ODBC_TINYINT = -6,
    ODBC_BIGINT = -5,
    ODBC_LONGVARBINARY = -4,
    ODBC_VARBINARY = -3,
    ODBC_BINARY = -2,
    ODBC_LONGVARCHAR = -1,
    ODBC_DATE = 9,
    ODBC_TIME = 10,
    ODBC_TIMESTAMP = 11,
};

// ODBC 2 column attributes (SQLColAttributes).
enum ODBCColAttr : uint16_t {
    ODBC_COLUMN_COUNT = 0,
    ODBC_COLUMN_NAME = 1,
    ODBC_COLUMN_TYPE = 2,
    ODBC_COLUMN_LENGTH = 3,
    ODBC_COLUMN_PRECISION = 4,
    ODBC_COLUMN_SCALE = 5,
    ODBC_COLUMN_NULLABLE = 7,
};

// The library's descriptor field codes that ODBCColAttribute translates.
enum CLIDescField : int16_t {
    DESC_COUNT = 1,
    DESC_TYPE = 2,
    DESC_LENGTH = 3,
    DESC_PRECISION = 5,
    DESC_SCALE = 6,
    DESC_NULLABLE = 8,
    DESC_NAME = 11,
    DESC_UNNAMED = 12,
    DESC_OCTET_LENGTH = 13,
};

// Values of ODBCDbcInfo.fEnlist.
enum ODBCEnlist : int16_t { ENLIST_NONE = 0, ENLIST_DTC = 1, ENLIST_XA = 2 };

struct TdbcEntry;

// phTenv: one ODBC environment per library environment.
struct TenvEntry {
    void* HO;      // ODBC environment; null: entry free
    SQLPENV HC;
    int32_t cRef;    // connections on it, connected or being connected
    int32_t iEntry;  // index, for the trace
};

// phmo: statement slots of the connection's own and extra ODBC connections.
struct MoEntry {
    void* HOC;  // ODBC connection of the slot's block
    void* HOS;  // ODBC statement in the slot; null: slot free
};

// phTstmt entry; the statement record's driver part (ODBCStmtOf) points at it.
struct ODBCStmt : CLIDrvStmt {
    void* HO;        // ODBC statement; null: entry free
    CLIStmt* HC;
    CLIDbc* HPA;
    void* HSC;       // catalogue result record
    int32_t sOpt;
    void* ihc;       // ODBC connection owned by the statement
    void* hConn;     // ODBC connection the statement runs on
    TdbcEntry* pDbcEntry;
    struct ODBCBinds* pBinds;  // the 64-bit length words of bound columns and parameters
    int32_t iEntry;
};

// The ODBC part of a statement record.
inline ODBCStmt* ODBCStmtOf(const CLIStmtRec* pStmt) { return static_cast<ODBCStmt*>(pStmt->pDrvStmt); }

// A length word the manager reads and writes in 64 bits, paired with the caller's
// 32-bit word: copied out after each fetch (columns), widened before each execute
// (parameters). Map nodes never move, so the manager may keep their address.
struct ODBCLenWord {
    odbcdm::Len len = 0;
    SQLINTEGER* pcbCaller = nullptr;
};
struct ODBCBinds {
    std::map<int, ODBCLenWord> cols;
    std::map<int, ODBCLenWord> params;
};

// A table that grows by whole blocks. Blocks never move and are freed only with the
// whole table, so a pointer to an entry stays valid while the entry is in use.
template <class Entry, int N>
struct BlockTable {
    std::vector<Entry*> blocks;
    // cenv/cdbc/cstmt: number of blocks minus one.
    uint16_t LastBlock() const { return static_cast<uint16_t>(blocks.empty() ? 0 : blocks.size() - 1); }
    int32_t Capacity() const { return static_cast<int32_t>(blocks.size()) * N; }
    Entry* At(int32_t i) const { return &blocks[static_cast<size_t>(i / N)][i % N]; }
};
using EnvTable = BlockTable<TenvEntry, kEnvBlock>;
using StmtTable = BlockTable<ODBCStmt, kStmtBlock>;

// phTdbc entry.
struct TdbcEntry {
    void* HO;        // ODBC connection; null: entry free
    CLIDbc* HC;
    uint16_t AS;     // active statements the source serves, 0: no limit
    MoEntry* phmo;   // cmho blocks of AS slots
    uint16_t cmho;
    CLIPasswdDecode pfnDecode;
    int32_t dbmskind;
    char dbms[256];
    StmtTable* phTstmt;
    uint16_t cstmt;
    TenvEntry* pEnv;
    int32_t iEntry;
};
using DbcTable = BlockTable<TdbcEntry, kDbcBlock>;

// The driver's per-connection record, hung on CLIDbc.dbcinfo.
struct ODBCDbcInfo {
    char* vcDataSource;
    int16_t fTransaction;
    int16_t fUsesetparam;
    int16_t fEnlist;
    int32_t cursor_type;
    int32_t concurrency;
    int16_t fDBCSProtect;
    TdbcEntry* pEntry;  // set by the connect, null before
    int32_t iRefusedLine;  // line of an entry value refused (a user or password too long), 0: none
};

// Process-wide tables, shared by every library that loads this driver; created, grown,
// freed and their entries taken and given back only under the driver's tables lock
// (odbcdrv.cpp), which is never held across a call of the driver manager.
extern EnvTable* phTenv;
extern DbcTable* phTdbc;

inline ODBCDbcInfo* DbcInfo(CLIDbc* pDbc) { return static_cast<ODBCDbcInfo*>(pDbc->dbcinfo); }
// The connection's entry, or null for a record this driver never connected.
inline TdbcEntry* DbcEntry(CLIDbc* pDbc)
{
    ODBCDbcInfo* p = pDbc != nullptr ? DbcInfo(pDbc) : nullptr;
    return p != nullptr ? p->pEntry : nullptr;
}
inline ODBCStmt* StmtEntry(CLIStmt* pStmt) { return ODBCStmtOf(StmtRec(pStmt)); }

// The manager's table, loaded at the first connect; null before.
extern const odbcdm::Table* pDm;

// Takes a free entry of a table, growing it by one block when every entry is taken.
// Null when no memory.
template <class Entry, int N>
Entry* TakeEntry(BlockTable<Entry, N>* t)
{
    for (int32_t i = 0; i < t->Capacity(); ++i)
        if (t->At(i)->HO == nullptr) return t->At(i);
    auto* block = new (std::nothrow) Entry[N]();
    if (block == nullptr) return nullptr;
    try {
        t->blocks.push_back(block);
    } catch (...) {
        delete[] block;
        return nullptr;
    }
    for (int k = 0; k < N; ++k) block[k].iEntry = static_cast<int32_t>((t->blocks.size() - 1) * N + k);
    return block;
}

template <class Entry, int N>
bool TableEmpty(const BlockTable<Entry, N>* t)
{
    for (int32_t i = 0; i < t->Capacity(); ++i)
        if (t->At(i)->HO != nullptr) return false;
    return true;
}

template <class Entry, int N>
void FreeTable(BlockTable<Entry, N>* t)
{
    if (t == nullptr) return;
    for (Entry* b : t->blocks) delete[] b;
    delete t;
}

// The manager's table (set by the first connect).
const odbcdm::Table* ODBCDm();
inline bool ODBCOk(odbcdm::Ret r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// Column and parameter length words of a statement: the column words go with
// SQL_UNBIND, the parameter words with SQL_RESET_PARAMS, both with the statement.
void ODBCFreeBinds(ODBCStmt* s, bool fCols, bool fParams);
// The catalogue record; HSC null afterwards. fUnbind: the ODBC statement lives on, so
// its columns are unbound first (they may point into the record).
void ODBCFreeCatalog(ODBCStmt* s, bool fUnbind);
// What a statement entry owns besides its ODBC handle, once that handle is dropped.
inline void ODBCFreeStmtParts(ODBCStmt* s)
{
    ODBCFreeCatalog(s, false);
    ODBCFreeBinds(s, true, true);
}
// Opens the statement's own ODBC connection (ihc) with the connection's user and
// password; the manager's answer.
odbcdm::Ret ODBCOpenOwnConnection(ODBCStmt* s);

// After SQL_UNBIND: the catalogue's columns the caller bound are the driver's again.
void ODBCCatUnbound(ODBCStmt* s);
// Catalogue branches of the statement entry points (kind 3 and 4).
SQLRETURN ODBCCatDescribeCol(CLIStmt* hstmt, ODBCStmt* s, SQLSMALLINT icol, SQLCHAR* szColName,
                             SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                             odbcdm::ULen* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable, SQLRETURN rc);
SQLRETURN ODBCCatColAttribute(CLIStmt* hstmt, ODBCStmt* s, SQLSMALLINT icol, uint16_t attr, SQLPOINTER rgbDesc,
                              SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, odbcdm::Len* pn, SQLRETURN rc);
SQLRETURN ODBCCatBindCol(CLIStmt* hstmt, ODBCStmt* s, SQLSMALLINT icol, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
                         SQLINTEGER* pcbValue);
SQLRETURN ODBCCatFetch(CLIStmt* hstmt, ODBCStmt* s);
SQLRETURN ODBCCatGetData(CLIStmt* hstmt, ODBCStmt* s, SQLSMALLINT icol, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
                         SQLINTEGER* pcbValue);
// Result translation shared by the statement entry points.
SQLRETURN ODBCStmtResult(odbcdm::Ret r);

// Copies the diagnostic pending in an ODBC handle into a record's CLISqlCa, as it is.
// False when the manager supplies none.
bool ODBCCopyError(void* handle, void* hOdbcDbc, void* hOdbcStmt);

// Defaults of a connection, then the entry's keys applied in order.
void ODBCSetDefConnInfo(CLIDbc* pDbc, ODBCDbcInfo* pInfo, CLIDBParam* plPrm);

// Rewrites an ODBC 2 SQLSTATE in place into the library's set.
void ODBCRewriteState(char* vcState);

// 1 when no entry of phTdbc is in use.
int ODBCChkTdbcEmpty();
int ODBCChkTstmtEmpty(const StmtTable* phTstmt, uint16_t cstmt);

// Trace source names of the modules.
inline constexpr char kModDrv[] = "odbcdrv";
inline constexpr char kModInfo[] = "Odbinfo";
inline constexpr char kModConf[] = "Odbfconf";

// The driver's exports.
#define ODBC_API __attribute__((visibility("default")))
extern "C" {
ODBC_API SQLRETURN ODBCConnect(CLIDbc* pDbc, CLIPasswdDecode SQLPasswdDecode);
ODBC_API SQLRETURN ODBCDisconnect(CLIDbc* pDbc);
ODBC_API SQLRETURN ODBCAllocStmt(CLIDbc* pDbc, SQLHSTMT* phstmt);
ODBC_API SQLRETURN ODBCFreeStmt(CLIStmt* hstmt, SQLSMALLINT fOption);
ODBC_API SQLRETURN ODBCTransact(CLIDbc* hdbc, SQLSMALLINT fType);
ODBC_API SQLRETURN ODBCError(void* henv, CLIDbc* hdbc, CLIStmt* hstmt, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                    SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg);
ODBC_API SQLRETURN ODBCSetConnectOption(CLIDbc* pDbc, SQLSMALLINT fOption, SQLPOINTER vParam);
ODBC_API SQLRETURN ODBCGetConnectOption(CLIDbc* pDbc, SQLSMALLINT fOption, SQLPOINTER pvParam);
ODBC_API SQLRETURN ODBCGetInfo(CLIDbc* pDbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax,
                      SQLSMALLINT* pcbInfoValue);
ODBC_API SQLRETURN ODBCSetConnInfo(CLIDbc* pDbc, CLILDBName* dblist, CLIDBParam* plPrm, char* vcUser, SQLSMALLINT cbUser,
                          char* vcAuth, SQLSMALLINT cbAuth, int32_t iFirst, int32_t iLast);
ODBC_API SQLRETURN ODBCChkConnInfo(CLIDbc* pDbc, char* vcUser, char* vcAuth);
ODBC_API void* SetupDBmsFunction(int32_t fFName);

ODBC_API SQLRETURN ODBCPrepare(CLIStmt*, SQLCHAR*, SQLINTEGER);
ODBC_API SQLRETURN ODBCBindParam(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLUINTEGER, SQLSMALLINT, SQLPOINTER,
                        SQLINTEGER*);
ODBC_API SQLRETURN ODBCSetParamValue(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLUINTEGER, SQLSMALLINT, SQLPOINTER,
                            SQLINTEGER*);
ODBC_API SQLRETURN ODBCSetCursorName(CLIStmt*, SQLCHAR*, SQLSMALLINT);
ODBC_API SQLRETURN ODBCGetCursorName(CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);
ODBC_API SQLRETURN ODBCExecute(CLIStmt*);
ODBC_API SQLRETURN ODBCExecDirect(CLIStmt*, SQLCHAR*, SQLINTEGER);
ODBC_API SQLRETURN ODBCNumResultCols(CLIStmt*, SQLSMALLINT*);
ODBC_API SQLRETURN ODBCDescribeCol(CLIStmt*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLUINTEGER*,
                          SQLSMALLINT*, SQLSMALLINT*);
ODBC_API SQLRETURN ODBCColAttribute(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLINTEGER*);
ODBC_API SQLRETURN ODBCBindCol(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*);
ODBC_API SQLRETURN ODBCFetch(CLIStmt*);
ODBC_API SQLRETURN ODBCGetData(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER*);
ODBC_API SQLRETURN ODBCRowCount(CLIStmt*, SQLINTEGER*);
ODBC_API SQLRETURN ODBCCancel(CLIStmt*);
ODBC_API SQLRETURN ODBCTables(CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                     SQLSMALLINT);
ODBC_API SQLRETURN ODBCColumns(CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                      SQLSMALLINT);
ODBC_API SQLRETURN ODBCSetStmtOption(CLIStmt*, SQLSMALLINT, SQLPOINTER);
ODBC_API SQLRETURN ODBCGetStmtOption(CLIStmt*, SQLSMALLINT, SQLPOINTER);
}
