// The Oracle drivers' part of a statement record: the row buffer of array fetches
// and the statement attributes the Oracle drivers keep.
#pragma once

#include <cstdint>

#include "clistmt.h"

extern "C" {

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
    uint8_t fNumTyped; // 1: the batch in pData holds a NUMBER item's values as doubles (8 bytes a row)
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
    int16_t iTrnId;                  // entry of the statement's transaction in the XA builds' slot table, -1 none
    const void* pPrepCtx;            // XA builds: the service context the statement was prepared under
} ORAStmt;

constexpr int32_t ORA_STMT_OPT_PRIVILEGE = 1;  // statement option 102: privilege form of the table catalogue

}  // extern "C"
