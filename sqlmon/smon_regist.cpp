// Registered requests (_SqxSqlRegist, _SqxSqlExec, _SqxFetch, _SqxSqlFree), requests
// with an appended search condition (_SqxDynamicExec), and the end of a transaction
// (_SqxTransact).
#include <algorithm>
#include <cstring>

#include "smon.h"

namespace {

// Runs statements on behalf of request records: registering prepares and executes one and binds
// its columns, fetching attaches the request's output variables and moves a row into them, and
// freeing releases it. A request has to be registered before it can be executed again or fetched.
// Each entry first resolves the context and current connection through CurrentConn, then hands
// over to a worker that notes refusals as statuses. A dynamic request only gets its condition
// appended and then takes the registering or the direct path. Ending a transaction without keeping
// cursors resets every statement of the connection.
constexpr char kWhere[] = " WHERE ";
// Must match kWhere without its zero byte: two spaces and five letters.
constexpr int32_t kWhereLen = 7;
// Has to stay at least kWhereLen, since the block's size counts the condition but not the word in
// front of it.
constexpr uint64_t kDynamicSpare = 10;  // bytes taken beyond the text and the condition

// Transaction ends: the request's statement type, the library's completion type, the
// cursor behaviour asked for (0: none).
struct TransactKind {
    int32_t fSqlType;
    SQLSMALLINT fCompletion;
    // Also marks the kinds that keep cursors: a value other than 0 makes Transact ask about
    // cursors first and leave the statements alone afterwards.
    SQLUSMALLINT fInfo;
};
constexpr SQLUSMALLINT kInfoCursorCommit = 23;
constexpr SQLUSMALLINT kInfoCursorRollback = 24;
constexpr int16_t kCursorPreserve = 2;
constexpr int16_t kCursorAnswerNone = -1;  // kept for an answer of 0 (closes cursors)
constexpr TransactKind kTransactKinds[] = {
    {15, SQL_COMMIT, 0},
    {16, SQL_ROLLBACK, 0},
    {19, SQL_COMMIT_KEEP, kInfoCursorCommit},
    {20, SQL_ROLLBACK_KEEP, kInfoCursorRollback},
};

int16_t Result(int rc) { return static_cast<int16_t>(rc); }

SMONREQHEAD HeadOf(const SMONREQ* req, int32_t iSqlId)
{
    return {req->pSqlIdent, req->sKind, req->dwReserved, req->pSmonDat, iSqlId};
}

int CurrentConn(SMONREQ* req, SMONDAT** pctx, SMONHANDLE** pconn)
{
    // The null test comes first because the lookup reads the request. On SMON_SUCCESS both the
    // context and the connection are set.
    if (req == nullptr || SmonFindCtxFor(req->pSmonDat, pctx) != SMON_SUCCESS || *pctx == nullptr)
        return SMON_NO_CONTEXT;
    return SmonGetCurConn(*pctx, pconn);
}

// The column was last bound narrowed or straight into a variable: its binding is
// taken back to the column's own buffer before a new variable is attached.
bool BindingChanged(const SMONBIND* c)
{
    if (c->fUse != 1 || c->pValue == nullptr) return false;
    if (c->fDirect == 1) return true;
    // A range test, which holds only while the text types have consecutive values between these
    // two.
    const bool fText = c->fHostType >= SMON_HOST_FIXED_TEXT && c->fHostType <= SMON_HOST_TEXT32;
    const bool fCharCol = c->fColType == SMON_SQL_CHAR || c->fColType == SMON_SQL_VARCHAR;
    // Narrowed means that the variable is shorter than the column: 8 bytes bound for a column of
    // 20 answers true.
    return fText && fCharCol && c->cbColDef > c->cbHost;
}

int Register(SMONDAT* ctx, SMONHANDLE* conn, SMONREQ* req)
{
    // A name the 32-byte field cannot hold with its zero byte is refused, never cut.
    if (req->cbStmtName < 0 || req->cbStmtName >= SMON_NAME_SIZE) {
        SmonSetCtxStatus(ctx, SMON_CTX_BAD_ARGUMENT);
        return SMON_ERROR;
    }
    // Only a record that holds a statement is registered: a released one may be taken again.
    if (SmonFindReqStmt(req, conn) == SMON_SUCCESS && conn->pStmtList->hstmt != nullptr) {
        SmonSetConnStatus(conn, SMON_CONN_REGISTERED);
        return SMON_ERROR;
    }
    SMONSTMT* stmt = nullptr;
    if (SmonNewStmt(ctx, conn, req->pSqlIdent, req->sKind, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    SmonResetCtxStatus(ctx);
    SmonResetConnStatus(conn);
    SmonResetStmtStatus(stmt);
    // Stored before the handle exists, so the request carries a statement number even when a later
    // step fails.
    req->iSqlId = stmt->iSqlId;
    SQLHSTMT h = nullptr;
    if (SmonCall(SmonLib().SQLAllocStmt, conn->hDbc, &h) != SQL_SUCCESS) {
        SmonGetDbmsError(ctx);
        return SMON_ERROR;
    }
    // Recorded at once, so that the reset in fail finds the handle in the record.
    stmt->hstmt = h;
    auto fail = [stmt](bool fDbms, SMONDAT* c) {
        // The error is fetched before the reset, while the statement it belongs to is still in
        // place.
        if (fDbms) SmonGetDbmsError(c);
        SmonResetStmt(stmt);
        return SMON_ERROR;
    };
    if (SmonCopySqlText(ctx, req->vcSqlText, req->cbSqlText, &stmt->vcSqlText, &stmt->cbSqlText) != SMON_SUCCESS)
        return fail(false, ctx);
    if (SmonCall(SmonLib().SQLPrepare, h, reinterpret_cast<SQLCHAR*>(stmt->vcSqlText), SQLINTEGER{stmt->cbSqlText}) !=
        SQL_SUCCESS)
        return fail(true, ctx);
    // The values must be bound before SQLExecute, which reads them.
    if (SmonBindInVars(req, ctx, conn, stmt) != SMON_SUCCESS) return fail(false, ctx);
    const SQLRETURN rc = SmonLib().SQLExecute(h);  // outside the lock
    // No data found is no failure here: an update that touches no row is registered all the same.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA_FOUND) return fail(true, ctx);
    SQLSMALLINT count = 0;
    // A failed count is treated as no result columns, so the request still registers but has no
    // columns to fetch into.
    if (SmonCall(SmonLib().SQLNumResultCols, h, &count) != SQL_SUCCESS) count = 0;
    stmt->fNoResultCols = count <= 0 ? 1 : 0;
    stmt->pColCur = stmt->pColHead;
    for (int32_t i = 1; i <= count; ++i) {
        if (SmonDescribeBindCol(ctx, conn, stmt, h) != SMON_SUCCESS) return fail(false, ctx);
        // SmonDescribeBindCol works on pColCur and must leave a record there, since the step to
        // the next one reads it.
        stmt->pColCur = stmt->pColCur->pNext;
    }
    if (req->cbStmtName > 0) {
        stmt->cbStmtName = req->cbStmtName;
        std::memcpy(stmt->vcStmtName, req->vcStmtName, static_cast<size_t>(req->cbStmtName));
        // The length check at the top limits the index to SMON_NAME_SIZE - 1, the last byte of the
        // field.
        stmt->vcStmtName[req->cbStmtName] = '\0';
    }
    return SMON_SUCCESS;
}

int Fetch(SMONDAT* ctx, SMONHANDLE* conn, SMONREQ* req)
{
    SmonResetCtxStatus(ctx);
    SmonResetConnStatus(conn);
    if (SmonFindReqStmt(req, conn) != SMON_SUCCESS) return SMON_ERROR;
    SMONSTMT* stmt = conn->pStmtList;
    SmonResetStmtStatus(stmt);
    if (SmonChkStmtText(conn, stmt, req->pSqlIdent) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonChkStmtKind(conn, stmt, req->sKind) != SMON_SUCCESS) return SMON_ERROR;
    // Cleared for each fetch, so that the test after the loop sees only mismatches from this
    // call's variables.
    stmt->fTypeErr = 0;
    stmt->pColCur = stmt->pColHead;
    for (const SMONHOSTVAR* node = req->pOutVar; node != nullptr; node = node->pNext) {
        SMONBIND* c = stmt->pColCur;
        // A column type of 0 marks a record that describes no column, so both cases mean that the
        // request has more output variables than the result has columns.
        if (c == nullptr || c->fColType == 0) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_TOO_MANY_OUT);
            return SMON_ERROR;
        }
        // The previous call may have left the library writing into its variable or
        // into a narrowed buffer: every such column goes back to its own buffer first.
        if (BindingChanged(c)) {
            SmonCall(SmonLib().SQLBindCol, stmt->hstmt, c->iNo, c->fBufType, c->pValue,
                     static_cast<SQLINTEGER>(c->cbColDef), &c->cbValue);
            // With the flag cleared, the column no longer counts as bound straight into a
            // variable, and SmonBindColumn starts from its own buffer.
            c->fDirect = 0;
        }
        if (SmonBindColumn(ctx, stmt, c, node->fHostType, node->cbHost, node->pHost) != SMON_SUCCESS)
            return SMON_ERROR;
        SmonAttachNode(c, node);
        stmt->pColCur = c->pNext;
    }
    // Judged after the loop, once all variables have been bound. The status is chosen from
    // cArraySize before the reset, and the reset means the request must be registered again.
    if (stmt->fTypeErr != 0) {
        SmonSetBothStatus(conn, stmt, stmt->cArraySize <= 0 ? SMON_CONN_TYPE_MISMATCH : SMON_CONN_ARRAY_MISMATCH);
        SmonResetStmt(stmt);
        return SMON_ERROR;
    }
    const bool fArrays = stmt->cArraySize > 0;
    // Saved because the library writes into the arrays during the fetch; a fetch that brings no
    // row puts the saved contents back below.
    if (fArrays) SmonSaveStraight(stmt);
    const SQLRETURN rc = SmonCall(SmonLib().SQLFetch, stmt->hstmt);
    // On success SmonMoveOutVars completes the row, and its result becomes the result of the
    // fetch.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return SmonMoveOutVars(ctx, conn, stmt);
    if (fArrays) SmonRestoreStraight(stmt, 0);
    if (rc == SQL_NO_DATA_FOUND) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_DATA);
        return SMON_NO_DATA;
    }
    SmonGetDbmsError(ctx);
    return SMON_ERROR;
}

int Transact(SMONDAT* ctx, SMONHANDLE* conn, int32_t fSqlType)
{
    SQLHENV henv = nullptr;
    {
        // The lock covers this read alone and is left before any library call is made.
        SmonSection s;
        henv = SmonProc().henv;
    }
    if (henv == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_FATAL);
        return SMON_ERROR;
    }
    const TransactKind* kind = nullptr;
    for (const TransactKind& k : kTransactKinds)
        if (k.fSqlType == fSqlType) kind = &k;
    if (kind == nullptr) {
        SmonSetConnStatus(conn, SMON_CONN_BAD_TRANSACT);
        return SMON_ERROR;
    }
    if (kind->fInfo != 0) {
        // A connection's cursor behaviour does not change: the library is asked once.
        int16_t& known = kind->fInfo == kInfoCursorCommit ? conn->fCursorCommit : conn->fCursorRollback;
        // The field holds 0 until the library has been asked. A first answer of 2 is stored and
        // lets later calls pass without asking; 1 is stored and refuses them.
        int16_t answer = known != 0 ? known : kCursorPreserve;
        SQLSMALLINT cb = 0;
        if (known == 0 && SmonCall(SmonLib().SQLGetInfo, conn->hDbc, kind->fInfo, static_cast<SQLPOINTER>(&answer),
                                   SQLSMALLINT{sizeof answer}, &cb) != SQL_SUCCESS) {
            SmonSetConnStatus(conn, SMON_CONN_CALL_FAILED);
            return SMON_ERROR;
        }
        // An answer of 0 would look like "not asked yet", so it is kept as -1. Later calls then
        // read -1, which is not kCursorPreserve, and are refused without another query.
        known = answer != 0 ? answer : kCursorAnswerNone;
        if (answer != kCursorPreserve) {
            SmonSetConnStatus(conn, SMON_CONN_NO_CURSOR_KEEP);
            return SMON_ERROR;
        }
    }
    if (SmonCall(SmonLib().SQLTransact, henv, conn->hDbc, kind->fCompletion) != SQL_SUCCESS) {
        SmonGetStmtDbmsError(ctx, nullptr);
        return SMON_ERROR;
    }
    // The kinds that keep cursors stop here, so registered statements can go on being fetched.
    if (kind->fInfo != 0) return SMON_SUCCESS;
    SmonResetConnStatus(conn);
    // A plain commit or rollback resets every statement, so requests have to be registered again
    // before their next use.
    for (SMONSTMT* s = conn->pStmtList; s != nullptr; s = s->pNextStmt) {
        SmonResetStmtStatus(s);
        SmonResetStmt(s);
    }
    return SMON_SUCCESS;
}

}  // namespace

extern "C" {

int16_t _SqxSqlRegist(SMONREQ* pReq)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    const int rc = CurrentConn(pReq, &ctx, &conn);
    if (rc != SMON_SUCCESS) return Result(rc);
    return Result(Register(ctx, conn, pReq));
}

int16_t _SqxSqlExec(SMONREQ* pReq)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    const int rc = CurrentConn(pReq, &ctx, &conn);
    if (rc != SMON_SUCCESS) return Result(rc);
    if (SmonFindReqStmt(pReq, conn) != SMON_SUCCESS) return SMON_ERROR;
    // The number is read from the request, where Register put it.
    return Result(SmonExecute(ctx, HeadOf(pReq, pReq->iSqlId)));
}

int16_t _SqxFetch(SMONREQ* pReq)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    const int rc = CurrentConn(pReq, &ctx, &conn);
    if (rc != SMON_SUCCESS) return Result(rc);
    return Result(Fetch(ctx, conn, pReq));
}

int16_t _SqxSqlFree(SMONREQ* pReq, int16_t fOption)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    const int rc = CurrentConn(pReq, &ctx, &conn);
    if (rc != SMON_SUCCESS) return Result(rc);
    SmonResetCtxStatus(ctx);
    SmonResetConnStatus(conn);
    if (SmonFindReqStmt(pReq, conn) != SMON_SUCCESS) {
        SmonResetConnStatus(conn);  // releasing what is not there succeeds
        return SMON_SUCCESS;
    }
    // The lookup has left the statement at the head of the list, and its number is taken from
    // there, not from the request.
    return Result(SmonUnBind(ctx, HeadOf(pReq, conn->pStmtList->iSqlId), fOption));
}

int16_t _SqxDynamicExec(SMONREQ* pReq, int32_t cbCond, char* vcCond)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    const int rc = CurrentConn(pReq, &ctx, &conn);
    if (rc != SMON_SUCCESS) return Result(rc);
    // A negative length would size the copy; a condition needs its text.
    if (pReq->cbSqlText < 0 || pReq->vcSqlText == nullptr || (cbCond > 0 && vcCond == nullptr)) {
        SmonSetCtxStatus(ctx, SMON_CTX_BAD_ARGUMENT);
        return SMON_ERROR;
    }
    // A length of 0 means that the text ends at its zero byte and has to be measured.
    const uint64_t cbText = pReq->cbSqlText > 0 ? static_cast<uint64_t>(pReq->cbSqlText) : std::strlen(pReq->vcSqlText);
    const uint64_t cbAdd = cbCond > 0 ? kWhereLen + static_cast<uint64_t>(cbCond) : 0;
    // The text travels with the library's 32-bit length.
    if (cbText + cbAdd >= static_cast<uint64_t>(INT32_MAX)) {
        SmonSetConnStatus(conn, SMON_CONN_SQL_TOO_LONG);
        return SMON_ERROR;
    }
    pReq->cbSqlText = static_cast<int32_t>(cbText);
    void* block = nullptr;
    // Text of 20 and a condition of 8 take 38 bytes, of which 35 are filled: 20, 7 for the word
    // and 8.
    if (SmonPoolAlloc64(ctx, conn, cbText + kDynamicSpare + (cbCond > 0 ? static_cast<uint64_t>(cbCond) : 0), &block) !=
        SMON_SUCCESS)
        return SMON_ERROR;
    auto* text = static_cast<char*>(block);
    std::memcpy(text, pReq->vcSqlText, cbText);
    if (cbCond > 0) {
        std::memcpy(text + cbText, kWhere, kWhereLen);
        std::memcpy(text + cbText + kWhereLen, vcCond, static_cast<size_t>(cbCond));
    }
    // The request borrows the joined text for one call, so the application's own pointer is kept
    // to be put back.
    char* own = pReq->vcSqlText;
    pReq->vcSqlText = text;
    pReq->cbSqlText = static_cast<int32_t>(cbText + cbAdd);
    // Both paths read the text from the request, so the block must live until they return;
    // Register makes a copy of its own for the statement.
    const int result = pReq->sKind == SMON_KIND_SQLDAT ? Register(ctx, conn, pReq) : SmonDirectExec(ctx, pReq);
    SmonPoolFree(&block);
    // Put back whether the call succeeded or not, as the request would otherwise point into the
    // freed block. The length returns as the measured one: "SELECT 1" passed with 0 comes back
    // with 8.
    pReq->vcSqlText = own;
    pReq->cbSqlText = static_cast<int32_t>(cbText);
    return Result(result);
}

int16_t _SqxTransact(SMONREQ* pReq)
{
    SMONDAT* ctx = nullptr;
    SMONHANDLE* conn = nullptr;
    const int rc = CurrentConn(pReq, &ctx, &conn);
    if (rc != SMON_SUCCESS) return Result(rc);
    // The kind of ending comes from the request's statement type, and the rest of the request
    // plays no part.
    return Result(Transact(ctx, conn, pReq->fSqlType));
}

}  // extern "C"
