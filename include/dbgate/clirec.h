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

/* Form of the native error of a diagnostic area (CLISqlCa.fNatErrType). */
enum CLINatErrType {
    CLI_NATERR_NUMBER = 0,  /* naterr.err_i */
    CLI_NATERR_TEXT = 1     /* naterr.err_c */
};

/* How the password of a connection is stored (CLIDbc.pwinput). */
enum CLIPwInput {
    CLI_PW_ENCODED = 0,
    CLI_PW_CLEAR = 1
};

/* Descriptor kind (CLIDescHead.fKind). */
enum CLIDescKind {
    CLI_DESC_NO_COPY_TARGET = 1  /* may not be the target of a copy */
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
    int32_t fNatErrType;   /* CLINatErrType */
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
    uint8_t pwinput;         /* CLIPwInput */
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
    int16_t fKind;     /* CLIDescKind */
    CLIStmt* pStmt;    /* owning statement */
} CLIDescHead;

#ifdef __cplusplus
}
#endif

#include "dbgate/clifunc.h"

#endif
