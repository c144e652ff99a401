/* Records of the SQL monitor that the dispatcher and the DB bridge share with it: the
 * context, connections, pool chains, statements, bindings and the 112-pair function
 * table. Applications treat SMONDAT and SMONHANDLE as opaque. */
#ifndef SQLMON_SMONREC_H
#define SQLMON_SMONREC_H

#include "sqlmon/sqlmon.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMON_MSG_SIZE 512
#define SMON_NULL_FLAGS 4096
#define SMON_BUCKETS 512

/* fSmonOpt of a context: environment variables read when it was made. */
#define SMON_OPT_NULL 1u      /* ZEBSQLNULL set */
#define SMON_OPT_TRACE 2u     /* ZEBSQLTRACE set */
#define SMON_OPT_LANG_DBMS 4u /* ZEBSQLLANG is "DBMS" */
#define SMON_OPT_CHKLEN 8u    /* ZEBSQLCHKLEN set */

/* A node of a pool chain, taken from the pool it names. */
struct SMONPOOLNODE {
    struct SMONPOOLNODE* pNext;
    APPPOOL hPool;
};

typedef struct SMONFUNCTBL SMONFUNCTBL;
typedef struct SMONSTMT SMONSTMT;

/* The monitor context of a caller. */
struct SMONDAT {
    uint32_t dwThreadKey;  /* sqlmon_m: the thread whose registry slot holds it */
    int16_t sStatus;       /* context-table code; 99: the DBMS row below */
    uint32_t fSmonOpt;
    char vcSqlState[SMON_STATE_SIZE];
    int32_t fNativeError;
    char vcErrorMsg[SMON_MSG_SIZE];
    uint32_t dwReserved;
    APPPOOL hPool;         /* holds this record */
    SMONHANDLE* pConnList; /* the first is the current connection */
};

/* A connection of a context, or a stand-alone handle. */
struct SMONHANDLE {
    SMONDAT* pSmonDat;
    SMONHANDLE* pNext;
    SMONPOOLNODE* pPoolChain;  /* the record lives in the chain's first pool */
    SQLHDBC hDbc;
    int32_t cbDbName;
    char* vcDbName;
    int16_t sRsv1;
    int32_t lRsv2;
    int16_t sRsv3;
    int32_t lRsv4;
    int16_t sRsv5;
    int32_t lRsv6;
    int16_t cStmt;
    int16_t sOwnerKind;
    SMONSTMT* pStmtList;
    int32_t lStatus;           /* connection-table code; -1: the DBMS row in err */
    SMONERR err;
    SMONFUNCTBL* pFuncTbl;     /* stored by the dispatcher after a connect */
    uint32_t dwReserved;
    /* Kept by the monitor: the library's answers on cursors across commit and rollback
     * (0 until asked). */
    int16_t fCursorCommit;
    int16_t fCursorRollback;
};

/* One parameter or result-column binding of a statement. */
typedef struct SMONBIND {
    struct SMONBIND* pNext;
    int16_t fUse;
    int16_t fDirect;
    int16_t iNo;
    int16_t fSQLType;
    int16_t fBufType;
    int32_t cbColDef;
    void* pValue;
    int32_t cbValue;
    int16_t fHostType;
    int16_t cHostDim;
    int16_t cHostDim2;
    int32_t cbHost;
    int32_t iScale;
    void* pHost;
    void* pWork;
    int16_t fIndType;
    int16_t cIndDim;
    int16_t wIndRsv;
    uint32_t dwIndRsv1;
    uint32_t dwIndRsv2;
    void* pInd;
    int32_t* pcbValues;
    int16_t fColType;
    int32_t cbColSize;
    int32_t iColScale;
    char* vcColName;
    /* Rows and element bytes the array buffers (pValue of a column, pcbValues) were made
     * for, so that the same shape is bound again without new blocks; 0: none. */
    int32_t cArrayRows;
    int32_t cbArrayElem;
    /* Columns with arrays: how the fetched rows reach the host array (a SMON_ROUTE_ of
     * the monitor), and for a column the library writes straight into the host array,
     * the first byte of each element as it was before the fetch. */
    int16_t fRoute;
    unsigned char* pSave;
} SMONBIND;

/* A statement of a connection. */
struct SMONSTMT {
    SMONHANDLE* pConn;
    SMONSTMT* pNextStmt;
    int32_t iSqlId;
    int32_t cbStmtName;
    char vcStmtName[SMON_NAME_SIZE];
    const void* pSqlIdent;
    int16_t sKind;
    int16_t fSqlType;
    int16_t fTypeErr;
    SQLHSTMT hstmt;            /* null while the record is free */
    int32_t cbSqlText;
    char* vcSqlText;
    int16_t fNullFlag[SMON_NULL_FLAGS];
    int32_t cArraySize;
    int32_t* pRowsProcessed;
    SMONBIND* pParamCur;
    SMONBIND* pParamTail;
    SMONBIND* pParamHead;
    SMONBIND* pParamBucket[SMON_BUCKETS];
    SMONBIND* pColCur;
    SMONBIND* pColTail;
    SMONBIND* pColHead;
    SMONBIND* pColBucket[SMON_BUCKETS];
    int32_t lStatus;
    SMONERR err;
    int32_t cResultCols;
    int32_t cUnboundCols;
    int32_t cRowsMoved;
    /* Kept by the monitor beside the records above: the statement has no result columns
     * (it is not a query, or its execution described none); the array size and rows
     * word the library holds for its handle; every parameter a single value whose length
     * word the last execution set and nothing changed since. */
    int16_t fNoResultCols;
    int32_t cLibArraySize;
    void* pLibRows;
    int16_t fPlainParams;
};

/* The function table of the dispatcher and of a connection: 112 pairs {entry, name}. */
typedef struct SMONFUNCPAIR {
    void* pfn;
    const char* vcName;
} SMONFUNCPAIR;

/* Pairs 0 to 51: the implementation's entry points, in this order. */
#define SMON_FUNCTBL_PAIRS(X) \
    X(_SqxTerm) X(_SqxDbmsConnect) X(_SqxConnectFree) X(_SqxDirectExec) X(_SqxSqlRegist) \
    X(_SqxSqlFree) X(_SqxSqlExec) X(_SqxFetch) X(_SqxTransact) X(_SqxError) X(_SqxPrepare) \
    X(_SqxExecute) X(_SqxDynFetch) X(_SqxIBind) X(_SqxOBind) X(_SqxUnBind) X(_SqxDynamicExec) \
    X(_SqxSetNull) X(_SqxUnsetNull) X(_SqxIsNull) X(_SqxRowCount) X(_SqxChangeConnection) \
    X(_SqxDBInformation) X(_SqxChangeSqlDat) X(_SqxFreeSqlDat) X(_SqxSetConnectOption) \
    X(_SqxGetConnectOption) X(_SqxChangeInVar) X(_SqxEncode) X(_SqxDecode) X(_SqxParamOptions) \
    X(_SqxCreateRM) X(_SqxDropRM) X(_SqxCreateHANDLE) X(_SqxSQLConnect) X(_SqxSetDBNAME) \
    X(_SqxSetSMONTblPtr) X(_SqxDestroyHANDLE) X(_SqxGetErrorCode) X(_SqxSetHENV) \
    X(_SqxRepConnect) X(_SqxRepDisconnect) X(_SqxRepProc) X(_SqxRepSend) X(_SqxRepReceive) \
    X(_SqxRepPeek) X(_SqxSeparateChar) X(_SqxSetOption) X(_SqxSetNull2) X(_SqxIsNull2) \
    X(_SqxGetConnectInf) X(_SqxGet_SMONDAT)

enum SmonPair {
#define SMON_PAIR_ENUM(name) SMON_PAIR##name,
    SMON_FUNCTBL_PAIRS(SMON_PAIR_ENUM)
#undef SMON_PAIR_ENUM
    SMON_PAIR_ODBC_DM,              /* 52: the ODBC driver manager and "ODBC32.DLL" */
    SMON_PAIR_ODBC_FIRST,           /* 53 to 111: the ODBC functions, ordinals 101 to 159 */
    SMON_PAIR_COUNT = SMON_PAIR_ODBC_FIRST + 59
};

struct SMONFUNCTBL {
    SMONFUNCPAIR pair[SMON_PAIR_COUNT];
};

#ifdef __cplusplus
}
#endif

#endif
