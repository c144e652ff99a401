/* Records shared by the database library and every driver library. A handle is the
 * address of its record; every record begins with a CLISqlCa. */
#ifndef DBGATE_CLIREC_H
#define DBGATE_CLIREC_H

#include <stddef.h>
#include <stdint.h>

#include "dbgate/sqlcli.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CLI_MAX_DBMS 64      /* DBMS slots of an environment */
#define CLI_MAX_CHILD 32767  /* connections of an environment, statements of a connection */
#define CLI_FUNC_SLOTS 54    /* entries of the driver function table */

/* Connection state (CLIDbc.state). */
enum CLIDbcState {
    CLI_DBC_CONNECTED = 1,
    CLI_DBC_UNCONNECTED = 2
};

/* Statement state (CLIStmt.state). */
enum CLIStmtState {
    CLI_STMT_ALLOCATED = 1,
    CLI_STMT_PREPARED = 2,
    CLI_STMT_EXECUTED = 3,
    CLI_STMT_FETCHING = 4
};

/* Statement kind (CLIStmt.kind). */
enum CLIStmtKind {
    CLI_KIND_ORDINARY = 1,
    CLI_KIND_SELECT = 2,
    CLI_KIND_TABLES = 3,   /* table-catalogue result */
    CLI_KIND_COLUMNS = 4,  /* column-catalogue result */
    CLI_KIND_PLSQL = 5
};

/* Cursor state (CLIStmt.curstate). */
enum CLICursorState {
    CLI_CUR_OPEN = 0,
    CLI_CUR_FETCHING = 1,
    CLI_CUR_CLOSED = 2,
    CLI_CUR_NO_RESULT = 3  /* executed without a result set */
};

/* Diagnostic area at the head of every handle record. */
typedef struct CLISqlCa {
    int32_t count;         /* rows processed by the last execution */
    char sqlerr[8];        /* pending SQLSTATE; empty: nothing pending */
    union {
        int32_t err_i;     /* native error number */
        char err_c[8];     /* native error text (fNatErrType 1) */
    } naterr;
    char sqlerrm[516];     /* message text */
    int32_t fNatErrType;   /* 1: naterr.err_c, else naterr.err_i */
} CLISqlCa;

/* One logical name of a DBINITRC entry. */
typedef struct CLILDBName {
    char* vcName;
    struct CLILDBName* plNext;
} CLILDBName;

/* One parameter line of a DBINITRC entry. */
typedef struct CLIDBParam {
    char* vcEntName;   /* lower case */
    char* vcEntValue;  /* null when the line holds no value */
    int32_t iLine;     /* line number from 1 */
    struct CLIDBParam* plNext;
} CLIDBParam;

/* One DBMS slot of an environment. */
typedef struct CLIDbInfo {
    char vcDbName[64];      /* DBMS kind in upper case; empty: slot free */
    char vcDllName[258];    /* driver library file name */
    uint16_t cInitFuncCall; /* opens not yet closed */
    void* hLibrary;         /* loaded driver library or null */
} CLIDbInfo;

struct CLIDbc;
struct CLIStmt;
struct CLIFunc;

/* Environment record. */
typedef struct SQLENVREC {
    CLISqlCa sqlca;
    int16_t cChld;             /* capacity of pChldLst */
    struct CLIDbc** pChldLst;  /* index = connection number; null entry: free */
    CLIDbInfo pDbInfo[CLI_MAX_DBMS];
} SQLENVREC, *SQLPENV;

/* Connection record, allocated zeroed by the library. */
typedef struct CLIDbc {
    CLISqlCa sqlca;
    CLILDBName* dblist;
    char usrname[64];
    char passwd[32];
    char* vcServer;
    char account[32];
    uint8_t pwinput;         /* 0: the stored password is encoded */
    int16_t dbmsid;          /* DBMS slot, -1 when none */
    int16_t cStmt;           /* capacity of pStmtLst (driver) */
    int16_t id;              /* connection number */
    int32_t state;           /* CLIDbcState */
    SQLPENV parent;
    struct CLIStmt** pStmtLst; /* statement table (driver) */
    void* dbcinfo;           /* driver's per-connection record */
    struct CLIFunc* pCliFunc;/* driver function table or null */
    /* The library's lock of this connection. It lives with the connection, so no
     * growth of a list can move it and two environments never share one. */
    void* pLock;
} CLIDbc;

/* Head of the statement record that the driver allocates; a driver's own statement
 * record begins with this. */
typedef struct CLIStmt {
    CLISqlCa sqlca;
    char vcCurName[32];
    CLIDbc* parent;
    int32_t state;     /* CLIStmtState */
    int32_t kind;      /* CLIStmtKind */
    int32_t curstate;  /* CLICursorState */
} CLIStmt;

/* Head of a descriptor record that a driver hands out. */
typedef struct CLIDescHead {
    CLISqlCa sqlca;
    int16_t fKind;     /* 1: may not be the target of a copy */
    CLIStmt* pStmt;    /* owning statement */
} CLIDescHead;

/* Driver function table: one entry point per slot, null when the driver does not
 * serve the slot's function id. The slot order is fixed. */
typedef SQLRETURN (*CLIFnConnect)(CLIDbc*, CLIPasswdDecode);
typedef SQLRETURN (*CLIFnSetConnInfo)(CLIDbc*, CLILDBName*, CLIDBParam*, char*, SQLSMALLINT,
                                      char*, SQLSMALLINT, int32_t, int32_t);
typedef SQLRETURN (*CLIFnChkConnInfo)(CLIDbc*, char*, char*);
typedef SQLRETURN (*CLIFnError)(void*, CLIDbc*, CLIStmt*, SQLCHAR*, SQLINTEGER*, SQLCHAR*,
                                SQLSMALLINT, SQLSMALLINT*);
typedef SQLRETURN (*CLIFnTransact)(CLIDbc*, SQLSMALLINT);

typedef struct CLIFunc {
    CLIFnConnect Connect;                                                         /* 0  id 7 */
    SQLRETURN (*Disconnect)(CLIDbc*);                                             /* 1  id 9 */
    SQLRETURN (*AllocStmt)(CLIDbc*, SQLHSTMT*);                                   /* 2  id 3 */
    SQLRETURN (*FreeStmt)(CLIStmt*, SQLSMALLINT);                                 /* 3  id 16 */
    SQLRETURN (*Prepare)(CLIStmt*, SQLCHAR*, SQLINTEGER);                         /* 4  id 19 */
    SQLRETURN (*BindParam)(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLUINTEGER,
                           SQLSMALLINT, SQLPOINTER, SQLINTEGER*);                 /* 5  id 22 */
    SQLRETURN (*Execute)(CLIStmt*);                                               /* 6  id 12 */
    SQLRETURN (*ExecDirect)(CLIStmt*, SQLCHAR*, SQLINTEGER);                      /* 7  id 11 */
    SQLRETURN (*ColAttribute)(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                              SQLSMALLINT*, SQLINTEGER*);                         /* 8  id 6 */
    SQLRETURN (*DescribeCol)(CLIStmt*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                             SQLSMALLINT*, SQLUINTEGER*, SQLSMALLINT*, SQLSMALLINT*); /* 9 id 8 */
    SQLRETURN (*BindCol)(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER,
                         SQLINTEGER*);                                            /* 10 id 4 */
    SQLRETURN (*Fetch)(CLIStmt*);                                                 /* 11 id 13 */
    SQLRETURN (*FetchScroll)(CLIStmt*, SQLSMALLINT, SQLINTEGER);                  /* 12 id 1021 */
    SQLRETURN (*GetData)(CLIStmt*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER,
                         SQLINTEGER*);                                            /* 13 id 43 */
    SQLRETURN (*CloseCursor)(CLIStmt*);                                           /* 14 id 1003 */
    SQLRETURN (*NumResultCols)(CLIStmt*, SQLSMALLINT*);                           /* 15 id 18 */
    SQLRETURN (*RowCount)(CLIStmt*, SQLINTEGER*);                                 /* 16 id 20 */
    CLIFnTransact Transact;                                                       /* 17 id 23 */
    SQLRETURN (*Cancel)(CLIStmt*);                                                /* 18 id 5 */
    SQLRETURN (*GetCursorName)(CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);    /* 19 id 17 */
    SQLRETURN (*SetCursorName)(CLIStmt*, SQLCHAR*, SQLSMALLINT);                  /* 20 id 21 */
    CLIFnError Error;                                                             /* 21 id 10 */
    void* GetEnvAttr;                                                             /* 22 id 1012 */
    void* SetEnvAttr;                                                             /* 23 id 1019 */
    SQLRETURN (*GetConnectAttr)(CLIDbc*, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*); /* 24 */
    SQLRETURN (*GetConnectOption)(CLIDbc*, SQLSMALLINT, SQLPOINTER);              /* 25 id 42 */
    SQLRETURN (*SetConnectAttr)(CLIDbc*, SQLINTEGER, SQLPOINTER, SQLINTEGER);     /* 26 id 1016 */
    SQLRETURN (*SetConnectOption)(CLIDbc*, SQLSMALLINT, SQLPOINTER);              /* 27 id 50 */
    SQLRETURN (*GetStmtAttr)(CLIStmt*, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*); /* 28 */
    SQLRETURN (*GetStmtOption)(CLIStmt*, SQLSMALLINT, SQLPOINTER);                /* 29 id 46 */
    SQLRETURN (*SetStmtAttr)(CLIStmt*, SQLINTEGER, SQLPOINTER, SQLINTEGER);       /* 30 id 1020 */
    SQLRETURN (*SetStmtOption)(CLIStmt*, SQLSMALLINT, SQLPOINTER);                /* 31 id 51 */
    SQLRETURN (*GetDescField)(CLIDescHead*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER,
                              SQLINTEGER*);                                       /* 32 id 1008 */
    SQLRETURN (*GetDescRec)(CLIDescHead*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                            SQLSMALLINT*, SQLSMALLINT*, SQLINTEGER*, SQLSMALLINT*, SQLSMALLINT*,
                            SQLSMALLINT*);                                        /* 33 id 1009 */
    SQLRETURN (*SetDescField)(CLIDescHead*, SQLSMALLINT, SQLSMALLINT, SQLPOINTER,
                              SQLINTEGER);                                        /* 34 id 1017 */
    SQLRETURN (*SetDescRec)(CLIDescHead*, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLINTEGER,
                            SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER*,
                            SQLINTEGER*);                                         /* 35 id 1018 */
    void* GetDiagField;                                                           /* 36 id 1010 */
    void* GetDiagRec;                                                             /* 37 id 1011 */
    void* CopyDesc;                                                               /* 38 id 1004 */
    void* DataSources;                                                            /* 39 id 57 */
    void* EndTran;                                                                /* 40 id 1005 */
    SQLRETURN (*GetFunctions)(CLIDbc*, SQLUSMALLINT, SQLUSMALLINT*);              /* 41 id 44 */
    SQLRETURN (*GetInfo)(CLIDbc*, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*); /* 42 */
    SQLRETURN (*GetTypeInfo)(CLIStmt*, SQLSMALLINT);                              /* 43 id 47 */
    SQLRETURN (*Languages)(CLIStmt*);                                             /* 44 id 2001 */
    SQLRETURN (*ParamData)(CLIStmt*, SQLPOINTER*);                                /* 45 id 48 */
    SQLRETURN (*PutData)(CLIStmt*, SQLPOINTER, SQLINTEGER);                       /* 46 id 49 */
    SQLRETURN (*ServerInfo)(CLIStmt*, SQLCHAR*, SQLSMALLINT);                     /* 47 id 2002 */
    SQLRETURN (*SpecialColumns)(CLIStmt*, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLUSMALLINT,
                                SQLUSMALLINT);                                    /* 48 id 52 */
    SQLRETURN (*Statistics)(CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                            SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT);             /* 49 id 53 */
    SQLRETURN (*Columns)(CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                         SQLSMALLINT, SQLCHAR*, SQLSMALLINT);                     /* 50 id 40 */
    SQLRETURN (*Tables)(CLIStmt*, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                        SQLSMALLINT, SQLCHAR*, SQLSMALLINT);                      /* 51 id 54 */
    CLIFnSetConnInfo SetConnInfo;                                                 /* 52 id 0x10000 */
    CLIFnChkConnInfo ChkConnInfo;                                                 /* 53 id 0x20000 */
} CLIFunc;

/* A driver's one looked-up export: the entry point serving a function id, or null. */
typedef void* (*CLISetupDBmsFunction)(int32_t fFuncId);

/* Function ids of the table's slots, in slot order. */
#define CLI_FUNC_IDS                                                                    \
    { 7, 9, 3, 16, 19, 22, 12, 11, 6, 8, 4, 13, 1021, 43, 1003, 18, 20, 23, 5, 17, 21,   \
      10, 1012, 1019, 1007, 42, 1016, 50, 1014, 46, 1020, 51, 1008, 1009, 1017, 1018,    \
      1010, 1011, 1004, 57, 1005, 44, 45, 47, 2001, 48, 49, 2002, 52, 53, 40, 54,        \
      0x10000, 0x20000 }

#ifdef __cplusplus
}
#endif

#endif
