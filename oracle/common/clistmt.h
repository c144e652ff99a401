// The driver's statement record, its descriptor sets and the statement-table
// allocation. Shared by the Oracle drivers and the ODBC driver; nothing here depends
// on a build constant of one driver.
#pragma once

#include <cstdint>

#include "dbgate/clirec.h"

extern "C" {

// One parameter or column of a descriptor set. Which fields a set uses:
//   appParam/appRow: fType (buffer type), cbOctedLen (appRow: room for the value),
//                    cbColName (appRow: 1 while an unbound column may still be read),
//                    rgbValue, pcbValue, pIndicator and both widths, fNullAble (the
//                    16-bit indicator handed to Oracle: appParam for the bind,
//                    appRow for the row being delivered);
//   impParam:        fType (SQL type, 9 date/time), cbOctedLen and cbPrec (length as
//                    bound), cbScale, fDateType, pIndicator (the 16-bit indicator
//                    array of an array bind, freed with the statement);
//   impRow:          fType, cbLen (column size), cbOctedLen, cbPrec, cbScale,
//                    fDateType, fNullAble, cbColName (room of vcColName), vcColName.
typedef struct CLIDescItem {
    int16_t fType;
    int32_t cbLen;
    int32_t cbOctedLen;
    int16_t cbPrec;
    int16_t cbScale;
    int16_t fDateType;     // 91, 92 or 93 when fType is 9
    int16_t fNullAble;     // impRow: 0 no, 1 yes; app sets: the indicator Oracle reads
    int16_t cbColName;
    char* vcColName;       // owned by the statement
    void* rgbValue;        // the application's value buffer
    void* pcbValue;        // length word of cbLenWidth bytes
    void* pIndicator;      // indicator word of cbIndWidth bytes (same as pcbValue here)
    uint8_t cbIndWidth;    // 2 or 4
    uint8_t cbLenWidth;    // 2 or 4
} CLIDescItem;

// A descriptor set of a statement. Its diagnostic area is never filled by the drivers.
typedef struct CLIDesc {
    CLISqlCa sqlca;
    int16_t cDescMax;          // elements allocated
    int16_t cDesc;             // elements in use
    CLIDescItem* pDescItem;    // cDescMax elements, owned by the statement
} CLIDesc;

// Row-buffer element of one select-list item.
typedef struct ORowData {
    void* pData;       // cSelDim rows of cbLen bytes (one byte more for types 1 and 96)
    int32_t iDataPos;  // bytes of the current value already delivered piecewise
    int32_t cbLen;     // bytes of one row's value
    int32_t fChkFrac;
    int16_t fBuffType; // external type of the buffer
    int16_t fOraType;  // described type, null bit cleared
    int16_t* pInd;     // cSelDim indicators
    uint8_t fFree;     // 0xFF: holds no buffers; 0: holds them
} ORowData;

constexpr uint8_t ORA_ROW_FREE = 0xFF;

// Row-buffer state of a statement.
typedef struct ORowBuf {
    int16_t cSelDim;      // rows fetched per array fetch
    int16_t cSelData;     // rows held in the buffer
    int16_t iSelPos;      // next buffered row to serve
    int16_t iFetPos;      // row served last (the current row for ORAGetData)
    int16_t cDa;          // elements in use
    int16_t cDaMax;       // elements allocated
    ORowData* pORowData;
    int16_t fNoData;      // 1 once a fetch answered the end of the rows, until the next open
    int32_t cFetTotal;    // rows the cursor has delivered since its open, as of the last FETCH
} ORowBuf;

// The Oracle part of a statement.
typedef struct ORAStmt {
    int16_t iCurId;                  // cursor slot of the connection, -1 none
    int32_t fOpt;                    // ORA_STMT_OPT_* flags
    SQLUINTEGER* pParamsProcessed;   // statement attribute 21
    int32_t cParamSet;               // statement attribute 22
    SQLUINTEGER* pRowsFetched;       // statement attribute 26
    int32_t iRowNum;                 // statement attribute 27; 0 serves one row per fetch
    ORowBuf vRow;
} ORAStmt;

constexpr int32_t ORA_STMT_OPT_PRIVILEGE = 1;  // statement option 102: privilege form of the table catalogue

// The statement record that a driver allocates: the head the database library reads
// (CLIStmt) followed by the driver's own part. A statement handle is its address, so
// the library's CLIStmt* and this record's address are the same.
struct CLIStmtRec : CLIStmt {
    int16_t iStmt;        // index in the parent's statement table
    uint16_t cbSqlStmt;   // capacity of vcSqlStmt in bytes
    char* vcSqlStmt;      // the SQL text as prepared, owned by the record
    ORAStmt* pORAStmt;    // owned by the record; null in the ODBC driver
    CLIDesc appParam;     // application parameter descriptors
    CLIDesc appRow;       // application row descriptors (bound result columns)
    CLIDesc impParam;     // implementation parameter descriptors
    CLIDesc impRow;       // implementation row descriptors (described result columns)
};

// The library hands the head; every driver statement is a CLIStmtRec.
inline CLIStmtRec* StmtRec(CLIStmt* p) { return static_cast<CLIStmtRec*>(p); }

// Allocates a zeroed statement record (state 1, kind 1, curstate 2), enters it at a
// free index of the connection's statement table and stores it in *phstmt. 0, or -1
// with row 69 (HY001) on the connection.
int CLINewStmt(CLIDbc* pDbc, SQLHSTMT* phstmt);
// First free index of the connection's statement table, growing the table by 8 (at
// most to 32767 entries) when every entry is in use; -1 when none can be made.
int16_t CLIGetStmtIndex(CLIDbc* pDbc);

}  // extern "C"
