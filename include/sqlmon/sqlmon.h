/* The _Sqx request interface of the SQL monitor (libsqlmon_s.so, libsqlmon_m.so,
 * libsqlmon_a.so): the application's records and the 52 entry points.
 * 64-bit: every pointer is pointer-sized; the request head is a struct passed by value. */
#ifndef SQLMON_SQLMON_H
#define SQLMON_SQLMON_H

#include <stddef.h>
#include <stdint.h>

#include "dbgate/sqlcli.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef SQLMON_API
#define SQLMON_API __attribute__((visibility("default")))
#endif

/* Results of the entry points. */
#define SMON_SUCCESS 0
#define SMON_NOTICE 1       /* done with a notice (status 18 of _SqxTerm) */
#define SMON_UNSUPPORTED 2  /* not served by this build */
#define SMON_NO_DATA 100
#define SMON_ERROR (-1)
#define SMON_NO_CONTEXT (-99) /* no context, a missing argument, or nothing could be kept */

/* Request kinds (sKind). */
#define SMON_KIND_SQLDAT 2   /* built by _SqxChangeSqlDat */
#define SMON_KIND_SYSTEM 3   /* connections only requests of this kind may end */
#define SMON_KIND_OWNUSER 98 /* connect with the request's own user and password */
#define SMON_KIND_ANY 99     /* owner kind any request may end; stand-alone handles */

/* Information kinds of _SqxDBInformation. */
#define SMON_INFO_CONNECTIONS 1
#define SMON_INFO_STATEMENTS 2
#define SMON_INFO_DATA_SOURCE 3
#define SMON_INFO_DRIVER 4
#define SMON_INFO_SERVER 5
#define SMON_INFO_DATABASE 6
#define SMON_INFO_DBMS 7
#define SMON_INFO_USER 8
#define SMON_INFO_FIND_NAME 9
#define SMON_INFO_ROWS 10

#define SMON_OPT_AUTOCOMMIT 1         /* _SqxSetConnectOption / _SqxGetConnectOption */
#define SMON_CONNINF_CONTEXT 1        /* _SqxGetConnectInf: connection option 202 */
#define SMON_CONNINF_SERVER 2         /* _SqxGetConnectInf: connection option 201 */

/* Buffer sizes the caller provides. */
#define SMON_STATE_SIZE 6             /* message id or SQLSTATE and its terminator */
#define SMON_HANDLE_MSG_SIZE 516      /* _SqxGetErrorCode's message buffer */
/* _SqxEncode / _SqxDecode: the library's longest result and its terminator. The coding
 * keeps a password out of plain sight; it is an encoding, not a protection. */
#define SMON_PASSWD_CODE_SIZE 173

#define SMON_NAME_SIZE 32             /* statement and database names of the records */
#define SMON_INFO_WORDS 14

typedef struct appplt_pool* APPPOOL;
typedef struct SMONDAT SMONDAT;
typedef struct SMONHANDLE SMONHANDLE;
typedef struct SMONPOOLNODE SMONPOOLNODE;

/* Status record: the caller's error record of _SqxError, and the status part of
 * connections and statements. */
typedef struct SMONERR {
    char vcSqlState[SMON_STATE_SIZE];
    int32_t fNativeError;
    int32_t cbErrorMsg;  /* caller's record: size of its message buffer (0 or less: none) */
    char* pErrorMsg;
    uint32_t dwInfo[SMON_INFO_WORDS];  /* the third counts rows processed */
} SMONERR;

/* Indicator and name descriptors of a host variable. */
typedef struct SMONINDICATOR {
    int16_t fIndType;
    int16_t cIndDim;
    int16_t wIndRsv;
    uint32_t dwIndRsv1;
    uint32_t dwIndRsv2;
    void* pInd;
} SMONINDICATOR;

typedef struct SMONHOSTNAME {
    int16_t wAttr;
    int16_t wRsv;
    uint32_t dwAttr2;
    uint32_t dwScale;
    char* vcName;
} SMONHOSTNAME;

/* One host variable of a request's input or output list. */
typedef struct SMONHOSTVAR {
    int16_t fHostType;
    int16_t cHostDim;
    int16_t cHostDim2;
    int32_t cbHost;
    int32_t iScale;
    void* pHost;
    void* pRsv;
    SMONINDICATOR* pIndicator;
    SMONHOSTNAME* pName;
    struct SMONHOSTVAR* pNext;
} SMONHOSTVAR;

/* Host-variable type codes. */
#define SMON_HOST_SHORT 1
#define SMON_HOST_LONG 2
#define SMON_HOST_FIXED_TEXT 11
#define SMON_HOST_TEXT 12
#define SMON_HOST_TEXT16 13
#define SMON_HOST_TEXT32 14
#define SMON_HOST_DECIMAL 21
#define SMON_HOSTDIM_SQLDAT 99  /* array counts of nodes built from an SQL data area */

/* The request head: the first five fields of every request, taken by value by the
 * statement-level entry points. */
typedef struct SMONREQHEAD {
    const void* pSqlIdent;
    int16_t sKind;
    uint32_t dwReserved;
    SMONDAT* pSmonDat;
    int32_t iSqlId;
} SMONREQHEAD;

/* A request. It begins with the fields of the head, at the same offsets. */
typedef struct SMONREQ {
    const void* pSqlIdent;
    int16_t sKind;
    uint32_t dwReserved;
    SMONDAT* pSmonDat;
    int32_t iSqlId;
    int32_t fSqlType;
    int32_t cbSqlText;
    char* vcSqlText;
    int16_t cInVar;
    SMONHOSTVAR* pInVar;
    int16_t cOutVar;
    SMONHOSTVAR* pOutVar;
    int32_t cbStmtName;
    char vcStmtName[SMON_NAME_SIZE];
    int32_t cbDbName;
    char* vcDbName;          /* not terminated: cbDbName bytes */
    uint32_t dwRsv1, dwRsv2;
    int16_t cbUser;          /* kind 98 only */
    char* vcUser;
    int16_t cbPasswd;
    char* vcPasswd;
} SMONREQ;

/* One item of an application's SQL data area; items lie one after the other. */
typedef struct SMONSQLITEM {
    int16_t fType;
    int16_t cbLength;
    int16_t wAttr;     /* > 0 with a name: the item gets a name descriptor */
    int16_t sScale;
    uint16_t wAttr2;
    void* pValue;
    char* vcName;      /* terminated, or null */
} SMONSQLITEM;

/* An application's SQL data area, as _SqxChangeSqlDat reads it. */
typedef struct SMONSQLDAT {
    uint32_t dwReserved;
    SMONDAT* pSmonDat;
    int32_t iSqlId;
    int32_t fSqlType;
    int32_t cbSqlText;
    char* vcSqlText;
    int32_t cInItem1;
    int32_t cInItem2;
    int32_t cOutItem;
    uint32_t dwRsv;
    SMONSQLITEM* pItem;
    char vcStmtName[SMON_NAME_SIZE];
    char vcDbName[SMON_NAME_SIZE];
    int32_t cbDbName;  /* 0 to 32 */
} SMONSQLDAT;

/* ---- entry points, by ordinal ---- */
SQLMON_API int16_t _SqxTerm(SMONREQ* pReq);                                        /* 2 */
SQLMON_API int16_t _SqxDbmsConnect(SMONREQ* pReq);                                 /* 3 */
SQLMON_API int16_t _SqxConnectFree(SMONREQ* pReq);                                 /* 4 */
SQLMON_API int16_t _SqxDirectExec(SMONREQ* pReq);                                  /* 5 */
SQLMON_API int16_t _SqxSqlRegist(SMONREQ* pReq);                                   /* 6 */
SQLMON_API int16_t _SqxSqlFree(SMONREQ* pReq, int16_t fOption);                    /* 7 */
SQLMON_API int16_t _SqxSqlExec(SMONREQ* pReq);                                     /* 8 */
SQLMON_API int16_t _SqxFetch(SMONREQ* pReq);                                       /* 9 */
SQLMON_API int16_t _SqxTransact(SMONREQ* pReq);                                    /* 10 */
SQLMON_API int16_t _SqxError(SMONREQ* pReq, SMONERR* pErr);                        /* 11 */
SQLMON_API int16_t _SqxPrepare(const void* pSqlIdent, int16_t sKind, uint32_t dwReserved, SMONDAT* pSmonDat,
                               int32_t cbSqlText, char* vcSqlText, int32_t* piSqlId); /* 12 */
SQLMON_API int16_t _SqxExecute(SMONREQHEAD head);                                  /* 13 */
SQLMON_API int16_t _SqxDynFetch(SMONREQHEAD head);                                 /* 14 */
SQLMON_API int16_t _SqxIBind(SMONREQHEAD head, int16_t fHostType, int16_t cHostDim, int16_t cHostDim2,
                             int32_t cbHost, int32_t iScale, void* pHost, int16_t fSqlType); /* 15 */
SQLMON_API int16_t _SqxOBind(SMONREQHEAD head, int16_t fHostType, int16_t cHostDim, int16_t cHostDim2,
                             int32_t cbHost, int32_t iScale, void* pHost);         /* 16 */
SQLMON_API int16_t _SqxUnBind(SMONREQHEAD head, int16_t fOption);                  /* 17 */
/* 18: appends " WHERE " and the condition to the request's SQL text, then registers the
 * request (kind 2) or executes it directly. The condition is SQL text, not a value: it
 * can change what the statement does, and nothing here cleans it. Never build it from
 * outside input; pass values through ? markers in the condition, bound from the
 * request's input list. */
SQLMON_API int16_t _SqxDynamicExec(SMONREQ* pReq, int32_t cbCond, char* vcCond);
SQLMON_API int16_t _SqxSetNull(SMONREQHEAD head, int32_t iNo);                     /* 19 */
SQLMON_API int16_t _SqxUnsetNull(SMONREQHEAD head, int32_t iNo);                   /* 20 */
SQLMON_API int16_t _SqxIsNull(SMONREQHEAD head, int32_t iNo, int32_t* pfNull);     /* 21 */
SQLMON_API int16_t _SqxRowCount(SMONREQHEAD head, int32_t* pcRow);                 /* 22 */
SQLMON_API int16_t _SqxChangeConnection(SMONREQ* pReq);                            /* 23 */
SQLMON_API int16_t _SqxDBInformation(SMONDAT* pSmonDat, int16_t fKind, int32_t cbBuf, void* pBuf,
                                     int32_t* pcbLen);                             /* 24 */
SQLMON_API int16_t _SqxChangeSqlDat(SMONSQLDAT* pSqlDat, SMONREQ** ppReq, SMONPOOLNODE** ppChain); /* 25 */
SQLMON_API void _SqxFreeSqlDat(SMONPOOLNODE* pChain);                              /* 26 */
SQLMON_API int16_t _SqxSetConnectOption(SMONDAT* pSmonDat, int16_t fOption, int16_t sValue); /* 27 */
SQLMON_API int16_t _SqxGetConnectOption(SMONDAT* pSmonDat, int16_t fOption, int16_t* psValue); /* 28 */
SQLMON_API int16_t _SqxChangeInVar(uint32_t dwReserved, SMONDAT* pSmonDat, int32_t iSqlId); /* 29 */
SQLMON_API int16_t _SqxEncode(char* vcText, char* vcBuf);                          /* 30 */
SQLMON_API int16_t _SqxDecode(char* vcText, char* vcBuf);                          /* 31 */
SQLMON_API int32_t _SqxCreateRM(int32_t cSlot);                                    /* 32 */
SQLMON_API int32_t _SqxDropRM(void);                                               /* 33 */
SQLMON_API int32_t _SqxCreateHANDLE(SMONHANDLE** ppHandle);                        /* 34 */
SQLMON_API int32_t _SqxSQLConnect(SMONHANDLE* pHandle, int16_t cbName, char* vcName, int16_t cbUser,
                                  char* vcUser, int16_t cbPasswd, char* vcPasswd); /* 35 */
SQLMON_API int32_t _SqxSetDBNAME(SMONHANDLE* pHandle, char* vcName);               /* 36 */
SQLMON_API int32_t _SqxParamOptions(SMONDAT* pSmonDat, int32_t iSqlId, int32_t cArraySize,
                                    int32_t* pcRowsProcessed);                     /* 37 */
SQLMON_API int32_t _SqxSetSMONTblPtr(SMONDAT** ppSmonDat, SMONHANDLE* pHandle);    /* 39 */
SQLMON_API int32_t _SqxDestroyHANDLE(SMONHANDLE* pHandle);                         /* 40 */
SQLMON_API int32_t _SqxGetErrorCode(SMONHANDLE* pHandle, char* vcState, char* vcMsg); /* 41 */
SQLMON_API void _SqxSetHENV(SQLHENV* phenv);                                       /* 42 */
/* 43-50: served only by connections of the DB bridge; their further arguments are not read. */
SQLMON_API int32_t _SqxRepConnect(SMONDAT* pSmonDat, void* a1, int16_t a2, void* a3, void* a4, void* a5); /* 43 */
SQLMON_API int32_t _SqxRepDisconnect(SMONDAT* pSmonDat, void* a1, int16_t a2);    /* 44 */
SQLMON_API int32_t _SqxRepProc(SMONDAT* pSmonDat, void* a1, int16_t a2, void* a3); /* 45 */
SQLMON_API int32_t _SqxRepSend(SMONDAT* pSmonDat, void* a1, int16_t a2, void* a3, void* a4); /* 46 */
SQLMON_API int32_t _SqxRepReceive(SMONDAT* pSmonDat, void* a1, int16_t a2, void* a3, void* a4); /* 47 */
SQLMON_API int32_t _SqxRepPeek(SMONDAT* pSmonDat, void* a1, int16_t a2);          /* 48 */
SQLMON_API int32_t _SqxSeparateChar(SMONDAT* pSmonDat, void* a1, int16_t a2, void* a3); /* 49 */
SQLMON_API int32_t _SqxSetOption(SMONDAT* pSmonDat, void* a1, int16_t a2, void* a3, void* a4); /* 50 */
SQLMON_API int16_t _SqxSetNull2(SMONREQHEAD head, int32_t iNo, void* pInd, int16_t fIndType,
                                int32_t cInd);                                     /* 51 */
SQLMON_API int16_t _SqxIsNull2(SMONREQHEAD head, int32_t iNo, void* pBuf, int16_t fIndType,
                               int32_t cItem);                                     /* 52 */
/* 53: the value of connection option 202 (kind 1) or 201 (kind 2): pointers both. */
SQLMON_API int16_t _SqxGetConnectInf(SMONDAT* pSmonDat, int16_t fKind, void** ppValue); /* 53 */
SQLMON_API SMONDAT* _SqxGet_SMONDAT(SMONDAT* pSmonDat);                            /* 54 */

/* The entry points with their ordinals, for tables built over them. */
#define SQLMON_ENTRIES(X) \
    X(2, _SqxTerm) X(3, _SqxDbmsConnect) X(4, _SqxConnectFree) X(5, _SqxDirectExec) \
    X(6, _SqxSqlRegist) X(7, _SqxSqlFree) X(8, _SqxSqlExec) X(9, _SqxFetch) X(10, _SqxTransact) \
    X(11, _SqxError) X(12, _SqxPrepare) X(13, _SqxExecute) X(14, _SqxDynFetch) X(15, _SqxIBind) \
    X(16, _SqxOBind) X(17, _SqxUnBind) X(18, _SqxDynamicExec) X(19, _SqxSetNull) \
    X(20, _SqxUnsetNull) X(21, _SqxIsNull) X(22, _SqxRowCount) X(23, _SqxChangeConnection) \
    X(24, _SqxDBInformation) X(25, _SqxChangeSqlDat) X(26, _SqxFreeSqlDat) \
    X(27, _SqxSetConnectOption) X(28, _SqxGetConnectOption) X(29, _SqxChangeInVar) \
    X(30, _SqxEncode) X(31, _SqxDecode) X(32, _SqxCreateRM) X(33, _SqxDropRM) \
    X(34, _SqxCreateHANDLE) X(35, _SqxSQLConnect) X(36, _SqxSetDBNAME) X(37, _SqxParamOptions) \
    X(39, _SqxSetSMONTblPtr) X(40, _SqxDestroyHANDLE) X(41, _SqxGetErrorCode) X(42, _SqxSetHENV) \
    X(43, _SqxRepConnect) X(44, _SqxRepDisconnect) X(45, _SqxRepProc) X(46, _SqxRepSend) \
    X(47, _SqxRepReceive) X(48, _SqxRepPeek) X(49, _SqxSeparateChar) X(50, _SqxSetOption) \
    X(51, _SqxSetNull2) X(52, _SqxIsNull2) X(53, _SqxGetConnectInf) X(54, _SqxGet_SMONDAT)

#ifdef __cplusplus
}
#endif

#endif
