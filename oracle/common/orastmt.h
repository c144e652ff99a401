// The Oracle drivers' part of a statement record: the row buffer of array fetches
// and the statement attributes the Oracle drivers keep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clistmt.h"
#include "orart.h"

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

// What serving one item of a query does, worked out from its binding and its row-buffer
// element (oseleffe.cpp): the SQLDA entry of the FETCH, the bytes cleared before it,
// and how the fetched value reaches the bound buffer.
typedef struct ORowStep {
    char* V;               // SQLDA entry
    int16_t* I;
    int32_t L;
    int16_t T;
    uint8_t fNumTyped;     // the element's fNumTyped for the FETCH (row-buffer items)
    uint8_t fFromBuffer;   // fetched into the row buffer and converted from there
    uint8_t fConvert;      // ORA_CONVERT_* of that conversion, chosen once (ogetdata.h)
    int16_t fAppType;      // the bound buffer type fConvert was chosen for
    uint8_t fPlainText;    // bound as text that is neither NUMBER text nor binary
    void* pClear;          // cleared before the FETCH, or null
    size_t cbClear;
    ORowData* pRow;
    CLIDescItem* pApp;     // bound element, or null
    CLIDescItem* pNullAble;  // its fNullAble starts at 0 (straight into the bound buffer)
} ORowStep;

// Items a statement keeps its steps for; a longer select list is worked out on every row.
constexpr int16_t ORA_ROW_STEPS = 16;

// The steps of a one-row-at-a-time query, kept while nothing they were made from
// changes: every change of a column binding, of the row buffer or of the row-set size
// drops them (ORADropRowSteps), and the counts and pointers they were made from are
// checked again on every use.
typedef struct ORowSteps {
    uint8_t fValid;
    uint8_t fLongWay;      // tests: every row converted the long way (kept across drops)
    int16_t cItem;
    int16_t cSelDim;
    int16_t cDa;
    int16_t cDaMax;
    int16_t cDesc;
    int32_t iRowNum;
    const void* pDbc;
    const CLIDescItem* pAppItems;
    const CLIDescItem* pImpItems;
    const ORowData* pRowData;
    ORowStep aStep[ORA_ROW_STEPS];
    uint8_t fInto;         // every item is bound as the run time writes straight into (aInto)
    orart_into aInto[ORA_ROW_STEPS];  // the delivery plan of a row (orart_fetch_into)
    uint8_t fBatch;        // as fInto, for rows of a batch served from the row buffer (aInto)
    uint32_t cBatchRows;   // tests: rows served by that plan (kept across drops)
} ORowSteps;

// One item of a kept select list: what DESCRIBE gave, what the row buffer and impRow
// were made of it (orasqlda.cpp).
typedef struct ORowShapeItem {
    int16_t tDescribed;   // sdp->T as described (null bit set)
    int32_t cbDescribed;  // sdp->L as described
    int16_t tItem;        // sdp->T with the null bit cleared
    void* pData;          // the row-buffer element as made
    int16_t* pInd;
    int32_t cbLen;
    int16_t fBuffType;
    size_t cbRow;         // bytes of pData one row of a batch takes
    size_t cbTail;        // bytes of pData past its cSelDim rows (cleared with the rows used)
    CLIDescItem imp;      // impRow element as filled (its described fields)
    int16_t cbName;       // sdp->C as described; the name is at ORowShape::vcNames + iName
    int16_t cbNameRoom;   // sdp->M the name was described into
    uint16_t iName;
} ORowShapeItem;

// Bytes of the names a kept select list holds; a list with longer names is not kept.
constexpr uint16_t ORA_SHAPE_NAMES = 512;

// A query's described select list with the row buffer and impRow made of it, kept
// across executes: an execute whose DESCRIBE gives the same items on the same
// connection settings reuses them instead of making them again. Every change of the
// statement, its bindings, descriptor sets or row buffer drops it (ORADropRowSteps): an
// execute that takes the list in one pass (ORAReuseKept) checks again only the
// settings a description depends on (the connection's and the build's select-list
// rule), the long way all it was made from.
typedef struct ORowShape {
    uint8_t fValid;
    uint8_t fNumberDouble;           // the connection's NUMBER_2_DOUBLE it was made on
    const struct OraSelectRule* pSelectRule;  // the build's rule it was made by
    int16_t cItem;
    int16_t cDimMax;
    int16_t cSelDim;
    const ORowData* pRowData;
    const CLIDescItem* pImpItems;
    const void* pSdp;                // the select descriptor DESCRIBE filled
    uint64_t uNamesId;               // these names in a select descriptor (DbcInfo::uSdpNames); unique in the process
    ORowShapeItem aItem[ORA_ROW_STEPS];
    char vcNames[ORA_SHAPE_NAMES];   // the described names, one after another
} ORowShape;

// What ORAColBindType answered last for a column: a loop binds the same column the same
// way after every execute.
typedef struct OBindMemo {
    int16_t fColData;   // the column's SQL type, the buffer type and length asked
    int16_t fBufType;
    int32_t cbValueMax;
    int16_t fType;      // the answer
    int32_t cbRoom;
    uint8_t fValid;
} OBindMemo;

// The Oracle part of a statement.
typedef struct ORAStmt : CLIDrvStmt {
    int16_t iCurId;                  // cursor slot of the connection, -1 none
    int32_t fOpt;                    // ORA_STMT_OPT_* flags
    SQLUINTEGER* pParamsProcessed;   // statement attribute 21
    int32_t cParamSet;               // statement attribute 22
    SQLUINTEGER* pRowsFetched;       // statement attribute 26
    int32_t iRowNum;                 // statement attribute 27; 0 serves one row per fetch
    ORowBuf vRow;
    int16_t iTrnId;                  // entry of the statement's transaction in the XA builds' slot table, -1 none
    const void* pPrepCtx;            // XA builds: the service context the statement was prepared under
    ORowSteps vSteps;                // what serving a row does, while its bindings stay
    ORowShape vShape;                // the select list and the row buffer made of it, while they stay
    uint8_t fDescribeKept;           // the last execute took DESCRIBE's answer from vShape
    uint8_t fDescribeEach;           // tests: DESCRIBE on every execute, whatever OPEN says
    uint8_t fCloseEach;              // tests: every CLOSE reaches the run time
    uint8_t fClosedEnded;            // tests read it: the last CLOSE left an ended cursor to the next OPEN
    uint64_t uOpenStamp;             // the run time's session stamp read before the open of the
                                     // last execute that succeeded whole; 0: none
    const void* pOpenCtx;            // the context that open ran in
    uint8_t fExecLongWay;            // tests: an execute again clears the whole row buffer and makes
                                     // its kept select list and cursor name the long way (kept across drops)
    int16_t iCurNameId;              // the slot vcCurNameMade was made for
    uint8_t cbCurNameMade;           // its bytes with the terminator; 0: none made
    char vcCurNameMade[sizeof(CLIStmt::vcCurName)];  // the default cursor name last made
    uint8_t fCurNameIn;              // vcCurName holds vcCurNameMade but for its first byte, which
                                     // only a close or an execute clears (ORASetCursorName clears this)
    OBindMemo aBindMemo[ORA_ROW_STEPS];  // per column (from 1); a column past them asks every time
    uint64_t uParamsId;              // this statement's parameters in a bind descriptor (DbcInfo::uBdpParams);
                                     // unique in the process, 0 none yet
    uint8_t fParamsIn;               // the bindings of its last fill of bdp stand (a binding or set change clears it)
    int16_t cParamsIn;               // parameters of that fill
    uint64_t uParamsFixed;           // bit i (i < 64): item i was written from its binding alone
    uint8_t fParamsFixed;            // every item of that fill was (at most 64 of them)
    char* pEndKeep;                  // the bound bytes the last one-row FETCH cleared, as the row before
    uint32_t cbEndKeep;              // left them (oseleffe.cpp); bytes in use, 0 none
    uint32_t cbEndKeepMax;           // bytes allocated
} ORAStmt;

// The Oracle part of a statement record.
inline ORAStmt* ORAStmtOf(const CLIStmtRec* pStmt) { return static_cast<ORAStmt*>(pStmt->pDrvStmt); }

// Called wherever a statement's column bindings, row buffer or row-set size change.
inline void ORADropRowSteps(ORAStmt* pOStmt)
{
    if (pOStmt != nullptr) {
        pOStmt->vSteps.fValid = 0;
        pOStmt->vShape.fValid = 0;
    }
}

// Called wherever a statement's parameter bindings or descriptor sets change: its next
// execute fills bdp whole.
inline void ORAForgetParams(ORAStmt* pOStmt)
{
    if (pOStmt != nullptr) pOStmt->fParamsIn = 0;
}

constexpr int32_t ORA_STMT_OPT_PRIVILEGE = 1;  // statement option 102: privilege form of the table catalogue

}  // extern "C"
