// Bind and select descriptors of the Oracle engines: the connection's bind SQLDA filled
// from a statement's parameters, the descriptor sets and the row buffer sized, the rows
// per array fetch chosen, and the described select list turned into the row buffer and
// the implementation row descriptors.
//
// Order of calls in the engine:
//   prepare:  ORASetDescSiz(n, &impParam), ORASetDescSiz(n, &appParam)
//   execute:  ORASetParamDA(stmt, bdp)
//   result set, after DESCRIBE and N := F:
//             queries only: ORASetDescSiz(F, &impRow), ORASetDescSiz(F, &appRow);
//             ORASetLocalDescSiz(stmt, sdp), ORASetDimSiz(sdp, dbcinfo, ORAStmt),
//             ORASetRowDesc(stmt, sdp)
#pragma once

#include <cstdint>

#include "clilog.h"
#include "oracli.h"

extern "C" {

// Element j of an application's length or indicator array, 2 or 4 bytes wide (a
// 16-bit value keeps its sign when widened).
int32_t ORAReadWord(const void* p, uint8_t cbWidth, int32_t j = 0);
void ORAStoreWord(void* p, uint8_t cbWidth, int32_t v, int32_t j = 0);

// Bytes of buffered row data that one array fetch may bring.
constexpr int32_t ORA_FETCH_BYTES = 29900;

// Grows a set to cNew zeroed elements, keeping the old ones; a set that holds as many
// already is left alone. 0, or -1 when no memory (no row raised, nothing changed).
int ORAGrowDesc(CLIDesc* pDesc, int16_t cNew);

// Room for cCount elements, and cDesc := cCount. 0, or -1 with row 69 on pStmt.
int ORASetDescSiz(int16_t cCount, CLIDesc* pDesc, CLIStmtRec* pStmt);

// Fills bdp from the statement's parameter descriptors, one row (array binds go to
// ORASetDimParamDA). 0, or -1 with row 8, 69, 74, 79, 94 or 96 on the statement.
int ORASetParamDA(CLIStmtRec* pStmt, struct SQLDA* bdp);
// Fills bdp for cParamSet rows of column-wise parameter arrays.
int ORASetDimParamDA(CLIStmtRec* pStmt, struct SQLDA* bdp);

// ---- the select-list rule of a build (OraProfile::pSelectRule) ----------------------------
// What one described item becomes: its row-buffer element (fBuffType, cbLen) and the
// impRow fields.
typedef struct ORAItemForm {
    int16_t fBuffType;
    int32_t cbLen;
    int16_t fSqlType;
    int32_t cbImpLen;
    int16_t cbPrec;
    int16_t cbScale;
    int16_t fDateType;
} ORAItemForm;

// A row of such an item ends the count: the query is fetched one row at a time.
constexpr int64_t ORA_ROW_BYTES_LONG = -1;

typedef struct OraSelectRule {
    // Bytes one row of an item of type t (null bit cleared) and described length L
    // counts towards the rows of an array fetch; 0: it does not count;
    // ORA_ROW_BYTES_LONG: one row a fetch.
    int64_t (*pfnRowBytes)(sql_context ctx, int16_t t, int32_t L);
    // The form of such an item; false for a type the driver does not serve.
    // fNumberDouble: the connection reads an unconstrained NUMBER as a double.
    bool (*pfnItemForm)(sql_context ctx, int16_t t, int32_t L, bool fNumberDouble, ORAItemForm* f);
} OraSelectRule;

// The Oracle 9.x rule and the Oracle 8.1 one (oselrule.cpp).
extern const OraSelectRule kSelectRule9x;
extern const OraSelectRule kSelectRule81;

// Frees the row buffers of the statement and sizes its element array to F of sdp.
int ORASetLocalDescSiz(CLIStmtRec* pStmt, struct SQLDA* sdp);
// Rows per array fetch (vRow.cSelDim) from the described items of sdp; the buffer's
// counters and the end-of-rows mark start over, as for a cursor just opened.
void ORASetDimSiz(struct SQLDA* sdp, DbcInfo* pODbc, ORAStmt* pOStmt);
// Types and allocates the row buffer and, for queries, fills impRow.
int ORASetRowDesc(CLIStmtRec* pStmt, struct SQLDA* sdp);

// A query executed again keeps its row buffer and impRow while DESCRIBE gives the same
// items: ORANoteRowDesc before the long way above notes the described items,
// ORAKeepRowDesc after it succeeded keeps what was made of them, and ORAReuseRowDesc
// on a later execute leaves sdp, impRow and the row buffer as the long way would and
// answers 1, or answers 0 (nothing changed) when anything differs.
// When the run time says at OPEN that the statement's select list is the one last
// described (ORAAsksDescribed: worth asking), ORADescribeKept fills sdp from the kept
// list as DESCRIBE would and answers 1 (0: sdp untouched, describe the long way), and
// ORAReuseRowDesc is told so (fKept) and does not look at the items again.
void ORANoteRowDesc(CLIStmtRec* pStmt, const struct SQLDA* sdp);
void ORAKeepRowDesc(CLIStmtRec* pStmt, const struct SQLDA* sdp);
int ORAAsksDescribed(const CLIStmtRec* pStmt);
int ORADescribeKept(CLIStmtRec* pStmt, struct SQLDA* sdp);
int ORAReuseRowDesc(CLIStmtRec* pStmt, struct SQLDA* sdp, int fKept);
// Both of those in one pass once OPEN said the select list is the one last described:
// ORA_KEPT_NONE (sdp untouched: describe the long way), ORA_KEPT_DESCRIBED (sdp filled
// as DESCRIBE would, N := F; the row buffer and impRow are made the long way) or
// ORA_KEPT_REUSED (left as ORAReuseRowDesc leaves them). pODbc: the statement's
// connection, whose sdp is the one written.
constexpr int ORA_KEPT_NONE = 0;
constexpr int ORA_KEPT_DESCRIBED = 1;
constexpr int ORA_KEPT_REUSED = 2;
int ORAReuseKept(CLIStmtRec* pStmt, DbcInfo* pODbc);

// ---- row buffer and fetch serving (oseleffe.cpp) ------------------------------------------
// A query's rows reach the bound columns as row sets (ORAStmt::iRowNum above 0: Oracle
// fetches straight into the application's column arrays), from the row buffer (array
// fetches of vRow.cSelDim rows, one row delivered per fetch), or one row at a time,
// straight into the bound buffers where the buffer allows it.
//
// Points the select SQLDA before a FETCH: every described item gets its entry (N is the
// item count), so nothing of another statement's use of sdp is left in it. While
// buffered rows remain the SQLDA is left alone. Answers 0.
int ORASetSelectRowDA(CLIStmtRec* pStmt, struct SQLDA* sdp);
// Delivers the buffered row at vRow.iSelPos into the bound columns: 0, 1 (a value was
// cut, row 3) or -1 (a value could not be delivered: row 39, or 36 for a number shown
// as '#'); a later problem of the row replaces the row of an earlier one of the same
// weight, never that of a worse one.
int ORASetSelectAppRow(CLIStmtRec* pStmt);
// The kept steps of a query whose rows the run time writes straight into the bound
// buffers (their plan, aInto), or null: a row set, a batch of more than one row, an item
// unbound or bound as the plan does not take, CLI_VARCHAR set, a binding moved since.
// pODbc: the statement's connection record, never null (the caller checked it).
const ORowSteps* ORAPlannedSteps(CLIStmtRec* pStmt, const DbcInfo* pODbc);
// ORASetSelectAppRow for a row orart_fetch_into delivered by the plan of k (out: its
// answer per item): the element states and the rows to raise, as the long way leaves them.
// The first cMark items are also given the served-row mark of a bound column.
int ORASetSelectPlannedRow(CLIStmtRec* pStmt, const ORowSteps* k, const int32_t* out, int16_t cMark);
// ORASetSelectAppRow for a buffered row of a batch whose kept steps hold a plan
// (ORowSteps::fBatch): the row is checked whole in the row buffer, then written into the
// bound buffers and finished as the long way leaves it. ORA_ROW_DECLINED, with nothing
// written, for a row the plan does not take (trace or CLI_VARCHAR on, a binding moved, a
// number the long way reads back from its text, out of an integer's range or with a
// fraction it reports); the long way serves that row. The first cMark columns are given
// the served-row mark (more columns than items: declined).
constexpr int ORA_ROW_DECLINED = 2;
int ORASetSelectBatchRow(CLIStmtRec* pStmt, int16_t cMark);
// ORASetSelectRowDA before the FETCH of a new batch (trace off, no row set, no buffered
// row left) of a query whose kept steps hold a batch plan: the SQLDA pointed by them and
// the steps answered. Null, with nothing done, when the steps hold no batch plan or
// CLI_VARCHAR is on.
const ORowSteps* ORAPointBatchDA(CLIStmtRec* pStmt, const DbcInfo* pODbc, struct SQLDA* sdp);
// ORASetSelectBatchRow for the batch's first row, with the steps k that ORAPointBatchDA
// answered within the same call: nothing since could change what they were made from.
int ORAServeBatchRowPointed(CLIStmtRec* pStmt, int16_t cMark, const ORowSteps* k);
// Completes a row set of cRows fetched rows (indicators widened, NULLs cleared,
// lengths stored); the arrays' elements past cRows are left as they are. 0 or 1.
int ORASetSelectAppDimRow(CLIStmtRec* pStmt, int32_t cRows);
// True when item i of a query is fetched into the row buffer and converted from there;
// false when it goes straight into its bound buffer (or, unbound, is not fetched).
bool ORASelectFromRowBuffer(const CLIStmtRec* pStmt, int16_t i);

}  // extern "C"
