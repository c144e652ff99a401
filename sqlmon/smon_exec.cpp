// Dynamic statements and direct execution: _SqxPrepare, _SqxParamOptions, _SqxExecute,
// _SqxDynFetch, _SqxRowCount, _SqxUnBind, _SqxDirectExec, and the statement release that
// makes a record free again.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "smon.h"

namespace {

// Statement attributes of the library that switch a statement to arrays.
constexpr SQLINTEGER kAttrParamsProcessed = 21;
// This value and the next numbers select what SizeAttr and RowsAttr hand to the library: 22 and 21
// for parameter arrays, 27 and 26 for row arrays.
constexpr SQLINTEGER kAttrParamSetSize = 22;
constexpr SQLINTEGER kAttrRowsFetched = 26;
constexpr SQLINTEGER kAttrRowArraySize = 27;
// Goes in the length argument of SQLSetStmtAttr to say that the value is a pointer; kIsInteger
// says that it is a number carried in the pointer argument.
constexpr SQLINTEGER kIsPointer = -4;
constexpr SQLINTEGER kIsInteger = -6;
// Pointer-sized, because an integer attribute travels in the SQLPOINTER argument itself and not
// through an address.
constexpr intptr_t kOneRow = 1;

// _SqxUnBind options beyond the library's four: close, unbind and reset at once; drop
// every statement of the connection.
constexpr int16_t kFreeUnbindReset = 4;
constexpr int16_t kFreeAll = 99;

// No data counts as success here, because an UPDATE or DELETE that touches no row may answer it
// and that is no error of the statement.
bool OkExecute(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA_FOUND; }

// Clears the results of the context, connection and statement before an operation. With fKeepRows
// the rows word is saved first and put back last, so its count outlives the resets.
void ResetStatuses(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt, bool fKeepRows)
{
    const uint32_t rows = *SmonRowsWord(stmt);
    SmonResetCtxStatus(ctx);
    SmonResetConnStatus(conn);
    SmonResetStmtStatus(stmt);
    if (fKeepRows) *SmonRowsWord(stmt) = rows;
}

// Lets a caller record the library's error and leave in one return. It has to run before the
// failing handle is dropped or used for another call.
int DbmsError(SMONDAT* ctx)
{
    SmonGetDbmsError(ctx);
    return SMON_ERROR;
}

// A variable or indicator with fewer rows than the array size.
bool ShortArray(const SMONBIND* b, int32_t n)
{
    // A dimension below 1 is not checked. With n = 10, a variable of dimension 5 is short, while
    // one of dimension 0 passes; without arrays (n = 0) nothing is short.
    return n > 0 && ((b->cHostDim >= 1 && b->cHostDim < n) ||
                     (b->pInd != nullptr && b->cIndDim >= 1 && b->cIndDim < n));
}

// Results are int inside the monitor, while most exported entries answer 16 bits.
int16_t Result(int rc) { return static_cast<int16_t>(rc); }

// A query takes its array on the fetch side and other statements on the parameter side.
// ResetLibArrays asks again later, so fSqlType must not change while an array size is set.
SQLINTEGER SizeAttr(const SMONSTMT* stmt)
{
    return stmt->fSqlType == kSmonSqlTypeQuery ? kAttrRowArraySize : kAttrParamSetSize;
}

// Pairs with SizeAttr: where the library writes the number of rows fetched or of parameter sets
// processed.
SQLINTEGER RowsAttr(const SMONSTMT* stmt)
{
    return stmt->fSqlType == kSmonSqlTypeQuery ? kAttrRowsFetched : kAttrParamsProcessed;
}

// The library's own array size and rows word of the statement back to one row and none,
// so that it never fills arrays into single buffers; results are not examined.
void ResetLibArrays(SMONSTMT* stmt)
{
    if (stmt->hstmt == nullptr) return;
    // A size of 0 or 1 means that the library already works on single rows, so the call is spared.
    if (stmt->cLibArraySize > 1)
        SmonCall(SmonLib().SQLSetStmtAttr, stmt->hstmt, SizeAttr(stmt), reinterpret_cast<SQLPOINTER>(kOneRow),
                 kIsInteger);
    if (stmt->pLibRows != nullptr)
        SmonCall(SmonLib().SQLSetStmtAttr, stmt->hstmt, RowsAttr(stmt), SQLPOINTER{nullptr}, kIsPointer);
    // Both fields mirror what the library holds. Cleared, they make the next _SqxParamOptions send
    // its values again: after a size of 50 and a reset, a new 50 differs from 0 and is set.
    stmt->cLibArraySize = 0;
    stmt->pLibRows = nullptr;
}

// Upper case is required here, since SmonChkNoResult converts only the statement text before it
// compares.
constexpr const char* kNonQueries[] = {"INSERT", "UPDATE", "DELETE"};

}  // namespace

// Marks a statement whose first word shows that it gives no columns, so SmonExecute can skip
// SQLNumResultCols. Words are matched from the first character; a text that matches none keeps 0
// and is simply asked about after its execution.
void SmonChkNoResult(SMONSTMT* stmt)
{
    const char* t = stmt->vcSqlText;
    stmt->fNoResultCols = 0;
    if (t == nullptr) return;
    for (const char* word : kNonQueries) {
        const size_t n = std::strlen(word);
        size_t i = 0;
        while (i < n && t[i] != '\0' && std::toupper(static_cast<unsigned char>(t[i])) == word[i]) ++i;
        // The loop stops at the terminator at the latest, so this read stays inside the text even
        // when it is shorter than the word.
        const unsigned char next = static_cast<unsigned char>(t[i]);
        // The word must end here: "DELETE FROM T" matches because a blank follows, "INSERTED" does
        // not because E follows the sixth letter. A text that is just the word matches too, as its
        // terminator is no name character.
        if (i == n && !std::isalnum(next) && next != '_' && next != '$' && next != '#') stmt->fNoResultCols = 1;
    }
}

// ---- internal operations ------------------------------------------------------------------

void SmonResetStmt(SMONSTMT* stmt)
{
    // Makes the record free for another statement. The record and its column nodes stay in their
    // lists; the library handle and the text copy go.
    stmt->cbStmtName = 0;
    std::memset(stmt->vcStmtName, 0, sizeof stmt->vcStmtName);
    stmt->pSqlIdent = nullptr;
    stmt->sKind = 0;
    // A caller that has dropped the handle itself must clear hstmt first, as SmonUnBind does, or
    // it would be dropped twice.
    if (stmt->hstmt != nullptr) {
        SmonCall(SmonLib().SQLFreeStmt, stmt->hstmt, SQLSMALLINT{SQL_DROP});
        stmt->hstmt = nullptr;
    }
    stmt->cbSqlText = 0;
    // The text is the copy made by _SqxPrepare and belongs to the record, so it ends with it.
    SmonPoolFree(reinterpret_cast<void**>(&stmt->vcSqlText));
    std::fill(std::begin(stmt->fNullFlag), std::end(stmt->fNullFlag), int16_t{0});
    stmt->fTypeErr = 0;
    stmt->pParamCur = nullptr;
    for (SMONBIND* b = stmt->pParamHead; b != nullptr; b = b->pNext) SmonReleaseParamBind(b);
    // Column nodes are reset in place and the cursor returns to the first one, ready for the next
    // describe loop.
    stmt->pColCur = stmt->pColHead;
    for (SMONBIND* c = stmt->pColHead; c != nullptr; c = c->pNext) SmonResetColBind(c);
    stmt->cArraySize = stmt->cResultCols = stmt->cUnboundCols = 0;
    stmt->fNoResultCols = 0;
    // The handle that held these settings is gone. Left in place, they would let _SqxParamOptions
    // take a new handle for one already switched to arrays and skip the call.
    stmt->cLibArraySize = 0;
    stmt->pLibRows = nullptr;
    SmonParamsChanged(stmt);
}

void SmonAttachNode(SMONBIND* c, const SMONHOSTVAR* v)
{
    // Marks the column as bound to a caller's variable; _SqxParamOptions binds only such nodes
    // again when the array size changes.
    c->fUse = 1;
    c->fHostType = v->fHostType;
    c->cHostDim = v->cHostDim;
    c->cHostDim2 = v->cHostDim2;
    c->cbHost = v->cbHost;
    c->iScale = v->iScale;
    // Only the address is kept, so the caller's variable must stay valid as long as rows are moved
    // into it. The same holds for the indicator below.
    c->pHost = v->pHost;
    // Without an indicator its fields are zeroed one by one, so nothing of an earlier variable
    // remains in a reused node.
    const SMONINDICATOR* ind = v->pIndicator;
    c->fIndType = ind != nullptr ? ind->fIndType : int16_t{0};
    c->cIndDim = ind != nullptr ? ind->cIndDim : int16_t{0};
    c->wIndRsv = ind != nullptr ? ind->wIndRsv : int16_t{0};
    c->dwIndRsv1 = ind != nullptr ? ind->dwIndRsv1 : 0u;
    c->dwIndRsv2 = ind != nullptr ? ind->dwIndRsv2 : 0u;
    c->pInd = ind != nullptr ? ind->pInd : nullptr;
}

// Runs a prepared statement: find the record, prepare the parameters, execute, and on the first
// run describe the result columns so that _SqxDynFetch can move rows.
int SmonExecute(SMONDAT* ctx, const SMONREQHEAD& head)
{
    SMONHANDLE* conn = nullptr;
    SMONSTMT* stmt = nullptr;
    if (SmonHeadFind(ctx, head, &conn, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    ResetStatuses(ctx, conn, stmt, false);
    stmt->fTypeErr = 0;
    if (SmonPrepareParams(conn, stmt) != SMON_SUCCESS) return SMON_ERROR;
    // For a query the array size belongs to the fetch, so it may be set only after the execution.
    // The order is execute, _SqxParamOptions, fetch; a size still set from before is refused here.
    if (stmt->fSqlType == kSmonSqlTypeQuery && stmt->cArraySize > 0) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_ARRAY_ON_QUERY);
        return SMON_ERROR;
    }
    const SQLHSTMT h = stmt->hstmt;
    // The one call that may wait on the DBMS runs outside the process-wide lock.
    const SQLRETURN rc = SmonLib().SQLExecute(h);
    // Handed over before the result is examined, so the caller gets the count of processed sets
    // even when the execution fails.
    if (stmt->pRowsProcessed != nullptr) *stmt->pRowsProcessed = static_cast<int32_t>(*SmonRowsWord(stmt));
    if (!OkExecute(rc)) return DbmsError(ctx);
    // A statement known to give no columns is not asked again.
    if ((stmt->pColHead == nullptr || stmt->pColHead->fUse == 0) && stmt->fNoResultCols == 0) {
        // Reached while the first column node is unused, so a repeated execution keeps the columns
        // described and bound before.
        SQLSMALLINT count = 0;
        // A failed question counts as no columns, and the statement is then not asked again.
        if (SmonCall(SmonLib().SQLNumResultCols, h, &count) != SQL_SUCCESS) count = 0;
        if (count <= 0) stmt->fNoResultCols = 1;
        stmt->pColCur = stmt->pColHead;
        for (int32_t i = 1; i <= count; ++i) {
            // The describe call works on the node at pColCur and must leave it on a node, since
            // the next line steps on from there.
            if (SmonDescribeBindCol(ctx, conn, stmt, h) != SMON_SUCCESS) return SMON_ERROR;
            stmt->pColCur = stmt->pColCur->pNext;
        }
        // At first no column has a variable, so all count as unbound; _SqxDynFetch refuses arrays
        // while any is left. With three columns both fields become 3.
        stmt->cResultCols = stmt->cUnboundCols = std::max<int32_t>(count, 0);
    }
    // Back to the first column, because the describe loop has run the cursor past the last one.
    stmt->pColCur = stmt->pColHead;
    *SmonRowsWord(stmt) = 0;
    return SMON_SUCCESS;
}

// Releases a statement or parts of it by fOption. The library's four options and kFreeUnbindReset
// work on the statement named by head; kFreeAll ignores the id and drops the whole list.
int SmonUnBind(SMONDAT* ctx, const SMONREQHEAD& head, int16_t fOption)
{
    SMONHANDLE* conn = nullptr;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    if (fOption == kFreeAll) {
        // Nothing to drop is a success, and there is no record whose status could be reset, so
        // only context and connection are cleared.
        if (conn->pStmtList == nullptr) {
            SmonResetCtxStatus(ctx);
            SmonResetConnStatus(conn);
            return SMON_SUCCESS;
        }
    } else if (SmonFindStmtById(conn, head.iSqlId) != SMON_SUCCESS) {
        return SMON_ERROR;
    }
    // The statement is taken from the head of the list, so SmonFindStmtById must leave the record
    // it found there. For kFreeAll the head merely carries the status.
    SMONSTMT* stmt = conn->pStmtList;
    ResetStatuses(ctx, conn, stmt, false);
    // Accepts 0 to 4 and 99; a value such as 5 or -1 is refused before anything of the statement
    // has changed.
    if ((fOption < SQL_CLOSE || fOption > kFreeUnbindReset) && fOption != kFreeAll) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_FREE_OPTION);
        return SMON_ERROR;
    }
    if (fOption != kFreeAll) {
        if (stmt->hstmt == nullptr) {
            if (fOption == SQL_DROP) return SMON_SUCCESS;  // already released
            SmonSetBothStatus(conn, stmt, SMON_CONN_NOTHING_TO_FREE);
            return SMON_ERROR;
        }
        // The identity and kind in the head must fit the record before it is touched, so a wrong
        // id does not release another statement.
        if (SmonChkStmtText(conn, stmt, head.pSqlIdent) != SMON_SUCCESS) return SMON_ERROR;
        if (SmonChkStmtKind(conn, stmt, head.sKind) != SMON_SUCCESS) return SMON_ERROR;
    }
    stmt->cArraySize = 0;
    stmt->pRowsProcessed = nullptr;
    *SmonRowsWord(stmt) = 0;
    stmt->cRowsMoved = 0;
    SmonParamsChanged(stmt);
    // A handle that lives on must go back to single rows, or a later fetch would still fill
    // arrays. Before a drop this is needless, as the settings end with the handle.
    if (fOption != kFreeAll && fOption != SQL_DROP) ResetLibArrays(stmt);
    if (fOption == kFreeAll) {
        int rc = SMON_SUCCESS;
        for (SMONSTMT* s = conn->pStmtList; s != nullptr; s = s->pNextStmt) {
            if (s->hstmt == nullptr) continue;
            // A failure does not stop the loop: the other statements are still dropped, the failed
            // one keeps its handle, and the final result is an error.
            if (SmonCall(SmonLib().SQLFreeStmt, s->hstmt, SQLSMALLINT{SQL_DROP}) != SQL_SUCCESS) {
                // The error is read from this statement's own handle, because it need not be the
                // one at the head of the list.
                SmonGetStmtDbmsError(ctx, s->hstmt);
                rc = SMON_ERROR;
                continue;
            }
            // Cleared before SmonResetStmt, which would otherwise drop the same handle again.
            s->hstmt = nullptr;
            SmonResetStmt(s);
        }
        return rc;
    }
    // One SQLFreeStmt call with the library's error recorded on failure, so the cases below only
    // have to test the result.
    auto free = [&](SQLSMALLINT opt) {
        return SmonCall(SmonLib().SQLFreeStmt, stmt->hstmt, opt) == SQL_SUCCESS ? SMON_SUCCESS : DbmsError(ctx);
    };
    // Takes the variables off the column nodes but keeps cResultCols.
    auto resetCols = [stmt] {
        for (SMONBIND* c = stmt->pColHead; c != nullptr; c = c->pNext) SmonResetColBind(c);
        stmt->pColCur = stmt->pColHead;
    };
    // The monitor's half of a parameter reset: null flags, bindings and cursor are cleared
    // together so that none points at a released parameter.
    auto releaseParams = [stmt] {
        std::fill(std::begin(stmt->fNullFlag), std::end(stmt->fNullFlag), int16_t{0});
        for (SMONBIND* b = stmt->pParamHead; b != nullptr; b = b->pNext) SmonReleaseParamBind(b);
        stmt->pParamCur = nullptr;
    };
    // In each case the library goes first and the monitor's nodes follow only after its success,
    // so a failed call leaves the nodes as they were.
    switch (fOption) {
    case SQL_CLOSE:
        return free(SQL_CLOSE);
    case SQL_DROP:
        if (free(SQL_DROP) != SMON_SUCCESS) return SMON_ERROR;
        stmt->hstmt = nullptr;
        SmonResetStmt(stmt);
        return SMON_SUCCESS;
    case SQL_UNBIND:
        // The cursor is closed before the columns are unbound, so no open result is left without
        // its variables.
        if (free(SQL_CLOSE) != SMON_SUCCESS || free(SQL_UNBIND) != SMON_SUCCESS) return SMON_ERROR;
        resetCols();
        return SMON_SUCCESS;
    case SQL_RESET_PARAMS:
        if (free(SQL_CLOSE) != SMON_SUCCESS || free(SQL_RESET_PARAMS) != SMON_SUCCESS) return SMON_ERROR;
        releaseParams();
        return SMON_SUCCESS;
    default:  // kFreeUnbindReset
        if (free(SQL_CLOSE) != SMON_SUCCESS || free(SQL_UNBIND) != SMON_SUCCESS) return SMON_ERROR;
        resetCols();
        // A failure here leaves the columns already unbound, while the parameters keep their
        // bindings.
        if (free(SQL_RESET_PARAMS) != SMON_SUCCESS) return SMON_ERROR;
        releaseParams();
        return SMON_SUCCESS;
    }
}

namespace {

// _SqxDirectExec after the statement was allocated; the caller releases the record.
int DirectRun(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt, SMONREQ* req)
{
    // Input variables must be bound before SQLExecDirect, which reads their values as it runs.
    if (SmonBindInVars(req, ctx, conn, stmt) != SMON_SUCCESS) return SMON_ERROR;
    const SQLHSTMT h = stmt->hstmt;
    // Called without SmonCall, as in SmonExecute, so that waiting for the DBMS does not hold up
    // other threads.
    const SQLRETURN rc = SmonLib().SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(req->vcSqlText), req->cbSqlText);
    if (!OkExecute(rc)) return DbmsError(ctx);
    // The count is stored with the connection because the statement record is released right after
    // this. _SqxRowCount reads it there when it is called with id 0.
    if (req->fSqlType != kSmonSqlTypeQuery) {
        SQLINTEGER count = 0;
        if (SmonCall(SmonLib().SQLRowCount, h, &count) != SQL_SUCCESS) return DbmsError(ctx);
        *SmonConnRowsWord(conn) = static_cast<uint32_t>(count);
        return SMON_SUCCESS;
    }
    SQLSMALLINT count = 0;
    if (SmonCall(SmonLib().SQLNumResultCols, h, &count) != SQL_SUCCESS) count = 0;
    // More variables than columns is an error, fewer is allowed: with three columns and two
    // variables the third column is described but gets no variable.
    if (count < req->cOutVar) {
        SmonSetConnStatus(conn, SMON_CONN_TOO_MANY_OUT);
        return SMON_ERROR;
    }
    stmt->pColCur = stmt->pColHead;
    // Cleared before the loop and tested after it, so a mismatch in any column is found before a
    // row is fetched.
    stmt->fTypeErr = 0;
    const SMONHOSTVAR* node = req->pOutVar;
    for (int32_t i = 1; i <= count; ++i) {
        if (SmonDescribeBindCol(ctx, conn, stmt, h) != SMON_SUCCESS) {
            SmonSetConnStatus(conn, SMON_CONN_TYPE_MISMATCH);
            return SMON_ERROR;
        }
        SMONBIND* c = stmt->pColCur;
        if (node != nullptr) {
            if (SmonBindColumn(ctx, stmt, c, node->fHostType, node->cbHost, node->pHost) != SMON_SUCCESS)
                return SMON_ERROR;
            // The node takes over the variable only after the library has accepted the binding;
            // SmonMoveOutVars then finds the target in the node.
            SmonAttachNode(c, node);
            node = node->pNext;
        }
        stmt->pColCur = c->pNext;
    }
    if (stmt->fTypeErr != 0) {
        SmonSetConnStatus(conn, stmt->cArraySize <= 0 ? SMON_CONN_TYPE_MISMATCH : SMON_CONN_ARRAY_MISMATCH);
        return SMON_ERROR;
    }
    // Fetches one row only. Further rows of the result are lost when the caller drops the
    // statement.
    const SQLRETURN frc = SmonCall(SmonLib().SQLFetch, h);
    if (frc == SQL_SUCCESS || frc == SQL_SUCCESS_WITH_INFO) return SmonMoveOutVars(ctx, conn, stmt);
    if (frc == SQL_NO_DATA_FOUND) {
        SmonSetConnStatus(conn, SMON_CONN_NO_DATA);
        return SMON_NO_DATA;
    }
    return DbmsError(ctx);
}

}  // namespace

// Runs a text once, without an id for the caller: a record is taken, given a handle, run by
// DirectRun and released again whether the run succeeded or not.
int SmonDirectExec(SMONDAT* ctx, SMONREQ* req)
{
    SMONHANDLE* conn = nullptr;
    SMONSTMT* stmt = nullptr;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonNewStmt(ctx, conn, req->pSqlIdent, req->sKind, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    ResetStatuses(ctx, conn, stmt, false);
    SQLHSTMT h = nullptr;
    if (SmonCall(SmonLib().SQLAllocStmt, conn->hDbc, &h) != SQL_SUCCESS) return DbmsError(ctx);
    stmt->hstmt = h;
    const int rc = DirectRun(ctx, conn, stmt, req);
    // Must follow DirectRun, which has read any library error from the handle and moved the row
    // out by then.
    SmonResetStmt(stmt);
    return rc;
}

extern "C" {

// Prepares a text and answers the id that the later calls take. A cbSqlText of 0 means a text that
// ends with a zero byte and is measured here.
int16_t _SqxPrepare(const void* pSqlIdent, int16_t sKind, uint32_t, SMONDAT* pSmonDat, int32_t cbSqlText,
                    char* vcSqlText, int32_t* piSqlId)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    // Until the prepare succeeds the caller's id names no statement: an execution with
    // it answers an error instead of running what the id named before.
    if (piSqlId != nullptr) *piSqlId = 0;
    SMONHANDLE* conn = nullptr;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    // A negative length would size the copy; no text or no place for the id is no request.
    if (cbSqlText < 0 || vcSqlText == nullptr || piSqlId == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_BAD_ARGUMENT);
        return SMON_ERROR;
    }
    SMONSTMT* stmt = nullptr;
    if (SmonNewStmt(ctx, conn, pSqlIdent, sKind, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    ResetStatuses(ctx, conn, stmt, false);
    // The limit holds for a measured text as well; nothing longer than the library's
    // 32-bit length can carry goes on at all.
    const size_t cb = cbSqlText > 0 ? static_cast<size_t>(cbSqlText) : std::strlen(vcSqlText);
    // The option bit switches the limit off; with the bit clear, texts longer than kSmonSqlTextMax
    // are refused.
    const bool fNoLimit = (ctx->fSmonOpt & SMON_OPT_CHKLEN) != 0;
    // The second test holds with either setting, so the casts of cb to int32_t below cannot
    // overflow.
    if ((!fNoLimit && cb > static_cast<size_t>(kSmonSqlTextMax)) || cb >= static_cast<size_t>(INT32_MAX)) {
        SmonSetConnStatus(conn, SMON_CONN_SQL_TOO_LONG);
        return SMON_ERROR;
    }
    char* copy = nullptr;
    int32_t cbCopy = 0;
    if (SmonCopySqlText(ctx, vcSqlText, static_cast<int32_t>(cb), &copy, &cbCopy) != SMON_SUCCESS) return SMON_ERROR;
    // From here the record owns the copy, and each later failure releases it through
    // SmonResetStmt.
    stmt->vcSqlText = copy;
    stmt->cbSqlText = cbCopy;
    SQLHSTMT h = nullptr;
    if (SmonCall(SmonLib().SQLAllocStmt, conn->hDbc, &h) != SQL_SUCCESS) {
        SmonGetDbmsError(ctx);
        SmonResetStmt(stmt);
        return SMON_ERROR;
    }
    stmt->hstmt = h;
    if (SmonCall(SmonLib().SQLPrepare, h, reinterpret_cast<SQLCHAR*>(copy), SQLINTEGER{cbCopy}) != SQL_SUCCESS) {
        // The error is fetched before the reset, because the reset drops the handle it is read
        // from.
        SmonGetDbmsError(ctx);
        SmonResetStmt(stmt);
        return SMON_ERROR;
    }
    SmonChkSelect(stmt);
    // Needs the text copy in the record, so it can run only after the copy was stored.
    SmonChkNoResult(stmt);
    *piSqlId = stmt->iSqlId;
    return SMON_SUCCESS;
}

int16_t _SqxExecute(SMONREQHEAD head)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    return Result(SmonExecute(ctx, head));
}

// Fetches the next row, or up to cArraySize rows, and moves them to the bound variables. The
// statement must have been executed, since that describes the columns used here.
int16_t _SqxDynFetch(SMONREQHEAD head)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SMONHANDLE* conn = nullptr;
    SMONSTMT* stmt = nullptr;
    if (SmonHeadFind(ctx, head, &conn, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    // Keeps the rows word, unlike the other statement calls that start a new count.
    ResetStatuses(ctx, conn, stmt, true);
    // 0 means single-row fetching, and the array checks below then let everything pass.
    const int32_t n = stmt->cArraySize;
    if (stmt->fTypeErr != 0 && stmt->fSqlType == kSmonSqlTypeQuery && n > 0) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_ARRAY_MISMATCH);
        return SMON_ERROR;
    }
    if (n > 0 && stmt->cUnboundCols > 0) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_ARRAY_UNBOUND);
        return SMON_ERROR;
    }
    // Every fetch, not only the first: arrays may be switched on after it, and n rows are
    // moved into each variable and indicator.
    for (SMONBIND* c = stmt->pColHead; c != nullptr && c->iNo <= stmt->cResultCols; c = c->pNext) {
        // Nodes beyond cResultCols may remain from an earlier, wider result, so the loop ends at
        // the current columns.
        if (ShortArray(c, n)) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_ARRAY_SHORT);
            return SMON_ERROR;
        }
    }
    // A zero means that no rows were moved yet, so the columns are bound to the library before the
    // first fetch and not before each one.
    if (stmt->cRowsMoved == 0) {
        for (SMONBIND* c = stmt->pColHead; c != nullptr && c->iNo <= stmt->cResultCols; c = c->pNext)
            if (SmonBindColumn(ctx, stmt, c, c->fHostType, c->cbHost, c->pHost) != SMON_SUCCESS) return SMON_ERROR;
    }
    // Saved before the fetch overwrites the buffers; the failure path at the end puts it back.
    if (n > 0) SmonSaveStraight(stmt);
    SQLRETURN rc;
    {
        // The lock covers both the fetch and the copy of its count, so they stay together.
        SmonSection s;
        rc = SmonLib().SQLFetch(stmt->hstmt);
        if (stmt->pRowsProcessed != nullptr) *stmt->pRowsProcessed = static_cast<int32_t>(*SmonRowsWord(stmt));
    }
    const auto counted = static_cast<int32_t>(*SmonRowsWord(stmt));
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        if (SmonMoveOutVars(ctx, conn, stmt) != SMON_SUCCESS) {
            // The rows were fetched although moving them failed, so they are still recorded.
            stmt->cRowsMoved = counted;
            return SMON_ERROR;
        }
        // With an array size of 10 and four rows left this becomes 4; a single-row fetch counts as
        // 1.
        stmt->cRowsMoved = n > 0 ? counted : 1;
        return SMON_SUCCESS;
    }
    if (rc == SQL_NO_DATA_FOUND) {
        // With arrays the move also runs at the end of the data, and the caller still gets
        // SMON_NO_DATA afterwards.
        if (n > 0) {
            const int mrc = SmonMoveOutVars(ctx, conn, stmt);
            stmt->cRowsMoved = counted;
            if (mrc != SMON_SUCCESS) return SMON_ERROR;
        } else {
            // Not zero although no row came, so a further fetch does not bind the columns again.
            stmt->cRowsMoved = 1;
        }
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_DATA);
        return SMON_NO_DATA;
    }
    if (n > 0) SmonRestoreStraight(stmt, 0);
    return Result(DbmsError(ctx));
}

int16_t _SqxUnBind(SMONREQHEAD head, int16_t fOption)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    return Result(SmonUnBind(ctx, head, fOption));
}

// Answers the rows of one statement, or with id 0 those of the last direct execution that was not
// a query.
int16_t _SqxRowCount(SMONREQHEAD head, int32_t* pcRow)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SMONHANDLE* conn = nullptr;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    if (head.iSqlId < 0 || pcRow == nullptr) {
        SmonSetConnStatus(conn, head.iSqlId < 0 ? SMON_CONN_NEGATIVE_SQLID : SMON_CONN_NO_COUNT_AREA);
        return SMON_ERROR;
    }
    // Answered before any status reset, straight from the connection's own word.
    if (head.iSqlId == 0) {
        *pcRow = static_cast<int32_t>(*SmonConnRowsWord(conn));
        return SMON_SUCCESS;
    }
    SMONSTMT* stmt = nullptr;
    if (SmonHeadFind(ctx, head, &conn, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    ResetStatuses(ctx, conn, stmt, false);
    SQLINTEGER count = 0;
    if (SmonCall(SmonLib().SQLRowCount, stmt->hstmt, &count) != SQL_SUCCESS) return Result(DbmsError(ctx));
    *pcRow = count;
    return SMON_SUCCESS;
}

// Sets the array size for the parameters of a statement or the rows of a query, and where the
// count goes. The size is kept in the record and in the library, and both must agree.
int32_t _SqxParamOptions(SMONDAT* pSmonDat, int32_t iSqlId, int32_t cArraySize, int32_t* pcRowsProcessed)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SMONHANDLE* conn = nullptr;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonFindStmtById(conn, iSqlId) != SMON_SUCCESS) return SMON_ERROR;
    SMONSTMT* stmt = conn->pStmtList;
    ResetStatuses(ctx, conn, stmt, true);
    // Sizes from 1 to kSmonArrayMax are accepted; a refused size leaves the earlier setting in
    // force.
    if (cArraySize < 1) {
        SmonSetCtxStatus(ctx, SMON_CTX_BAD_ARGUMENT);
        return SMON_ERROR;
    }
    if (cArraySize > kSmonArrayMax) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_ARRAY_TOO_BIG);
        return SMON_ERROR;
    }
    stmt->cArraySize = cArraySize;
    // The address is kept and written by later executions and fetches, so it must stay valid until
    // the statement is released or another address is set.
    stmt->pRowsProcessed = pcRowsProcessed;
    SmonParamsChanged(stmt);
    SQLHSTMT h = nullptr;
    if (SmonGetStmtHandle(conn, stmt, &h) != SMON_SUCCESS) return SMON_ERROR;
    const SQLINTEGER sizeAttr = SizeAttr(stmt);
    // What the library holds already is not set again. A driver that refuses arrays must
    // not leave the monitor binding and reporting them.
    SQLRETURN rc = SQL_SUCCESS;
    if (stmt->cLibArraySize != cArraySize) {
        rc = SmonCall(SmonLib().SQLSetStmtAttr, h, sizeAttr,
                      reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(cArraySize)), kIsInteger);
        if (rc == SQL_SUCCESS) stmt->cLibArraySize = cArraySize;
    }
    // The library writes into the monitor's own word, and SmonExecute and _SqxDynFetch copy it to
    // the caller's address.
    void* rows = SmonRowsWord(stmt);
    if (rc == SQL_SUCCESS && pcRowsProcessed != nullptr && stmt->pLibRows != rows) {
        rc = SmonCall(SmonLib().SQLSetStmtAttr, h, RowsAttr(stmt), static_cast<SQLPOINTER>(rows), kIsPointer);
        if (rc == SQL_SUCCESS) stmt->pLibRows = rows;
    }
    if (rc != SQL_SUCCESS) {
        // Read first, because the library calls in ResetLibArrays would replace the error on the
        // same handle.
        SmonGetDbmsError(ctx);
        stmt->cArraySize = 0;
        stmt->pRowsProcessed = nullptr;
        // Back to one row, so the driver never fills arrays into single buffers.
        ResetLibArrays(stmt);
        return SMON_ERROR;
    }
    // Columns bound under the old size must be bound again for the new one; nodes without a
    // caller's variable are passed over.
    for (SMONBIND* c = stmt->pColHead; c != nullptr; c = c->pNext) {
        if (c->fUse != 1) continue;
        if (SmonBindColumn(ctx, stmt, c, c->fHostType, c->cbHost, c->pHost) != SMON_SUCCESS) return SMON_ERROR;
    }
    return SMON_SUCCESS;
}

int16_t _SqxDirectExec(SMONREQ* pReq)
{
    // Tested first, because the context is looked up through the request itself.
    if (pReq == nullptr) return SMON_NO_CONTEXT;
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pReq->pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    return Result(SmonDirectExec(ctx, pReq));
}

}  // extern "C"
