// Statuses of contexts, connections and statements, the capture of DBMS error rows from
// the database library, and _SqxError, which turns the status that fits a request into
// an id, a code and a message.
#include <algorithm>
#include <cstring>
#include <string>

#include "smon.h"

namespace {

constexpr SQLSMALLINT kCaptureSize = 1024;     // the library's messages are at most 515 bytes
constexpr SQLSMALLINT kNegativeLength = 512;   // what a negative message length counts as
constexpr size_t kDbmsMsgMax = 515;

void SetState(SMONERR* err, const char* id)
{
    std::memset(err->vcSqlState, 0, SMON_STATE_SIZE);
    std::memcpy(err->vcSqlState, id, strnlen(id, SMON_STATE_SIZE - 1));
}

void GiveCtxRow(SMONERR* err, int32_t code)
{
    const SMONMSG* row = SmonFindMsg(kSmonCtxMsgs, code);
    err->fNativeError = 0;
    SetState(err, row->vcId);
    SmonCopyMsg(err, row->vcText, true);
}

void GiveConnRow(SMONERR* err, int32_t code)
{
    const SMONMSG* row = SmonFindMsg(kSmonConnMsgs, code);
    err->fNativeError = std::strcmp(row->vcId, kSmonStateNoData) == 0 ? kSmonNativeNoData : 0;
    SetState(err, row->vcId);
    SmonCopyMsg(err, row->vcText, true);
}

// A held DBMS row; its message is read only as far as the text really goes.
void GiveDbmsRow(SMONERR* err, const char* state, int32_t native, const char* msg, size_t cbMax)
{
    err->fNativeError = native;
    char id[SMON_STATE_SIZE] = {};
    std::memcpy(id, state, strnlen(state, SMON_STATE_SIZE - 1));
    SetState(err, id);
    const std::string text = msg != nullptr ? std::string(msg, strnlen(msg, cbMax)) : std::string();
    SmonCopyMsg(err, text.c_str(), false);
}

void GiveStatusOf(SMONERR* err, int32_t lStatus, const SMONERR& held)
{
    if (lStatus == SMON_CONN_DBMS_ROW)
        GiveDbmsRow(err, held.vcSqlState, held.fNativeError, held.pErrorMsg,
                    held.cbErrorMsg > 0 ? static_cast<size_t>(held.cbErrorMsg) : 0);
    else
        GiveConnRow(err, lStatus);
}

void ResetErr(SMONERR* err)
{
    err->fNativeError = 0;
    err->cbErrorMsg = 0;
    if (err->pErrorMsg != nullptr) {
        appplt_free(err->pErrorMsg);
        err->pErrorMsg = nullptr;
    }
    static_assert(sizeof kSmonStateOk == SMON_STATE_SIZE);
    std::memcpy(err->vcSqlState, kSmonStateOk, SMON_STATE_SIZE);
    std::memset(err->dwInfo, 0, sizeof err->dwInfo);
}

// The row SQLError gives for a handle, read into a temporary pool. -1 with the status
// left on the context when it cannot be read.
struct Captured {
    char state[SMON_STATE_SIZE] = {};
    SQLINTEGER native = 0;
    std::string msg;
};

int Capture(SMONDAT* ctx, SMONHANDLE* conn, SQLHSTMT hstmt, bool fNoDataIsRow, Captured* out)
{
    SMONPOOLNODE* tmp = nullptr;
    void* block = nullptr;
    if (SmonNewPool(ctx, &tmp) != SMON_SUCCESS) return SMON_ERROR;
    if (appplt_alloc(tmp->hPool, kCaptureSize, &block) != 0) {
        SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
        SmonFreePoolChain(tmp);
        return SMON_ERROR;
    }
    auto* buf = static_cast<char*>(block);
    std::memset(buf, 0, kCaptureSize);
    SQLSMALLINT cb = 0;
    const SQLRETURN rc = SmonCall(SmonLib().SQLError, SmonProc().henv, conn->hDbc, hstmt,
                                  reinterpret_cast<SQLCHAR*>(out->state), &out->native,
                                  reinterpret_cast<SQLCHAR*>(buf), kCaptureSize, &cb);
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE || (rc == SQL_NO_DATA_FOUND && !fNoDataIsRow)) {
        SmonSetCtxStatus(ctx, SMON_CTX_DBMS_LOST);
        SmonFreePoolChain(tmp);
        return SMON_ERROR;
    }
    if (cb < 0) cb = kNegativeLength;
    out->state[SMON_STATE_SIZE - 1] = '\0';
    out->msg.assign(buf, std::min(static_cast<size_t>(cb), strnlen(buf, kCaptureSize - 1)));
    SmonFreePoolChain(tmp);
    return SMON_SUCCESS;
}

// A copy of the message in the connection's pools into a status record.
int Keep(SMONDAT* ctx, SMONHANDLE* conn, SMONERR* err, const Captured& row, int32_t cbWord)
{
    void* block = nullptr;
    if (SmonPoolAlloc(ctx, conn, static_cast<uint32_t>(row.msg.size() + 1), &block) != SMON_SUCCESS)
        return SMON_ERROR;
    std::memcpy(block, row.msg.c_str(), row.msg.size() + 1);
    SetState(err, row.state);
    err->fNativeError = row.native;
    err->cbErrorMsg = cbWord;
    err->pErrorMsg = static_cast<char*>(block);
    return SMON_SUCCESS;
}

int GetDbmsError(SMONDAT* ctx, SQLHSTMT hstmt, bool fUseFirstStmt)
{
    SMONHANDLE* conn = ctx->pConnList;
    if (conn == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_FATAL);
        return SMON_ERROR;
    }
    SMONSTMT* stmt = fUseFirstStmt ? conn->pStmtList : nullptr;
    if (fUseFirstStmt) hstmt = stmt != nullptr ? stmt->hstmt : nullptr;
    Captured row;
    // SQLError's 100 means nothing was pending: that is no row to report either.
    if (Capture(ctx, conn, hstmt, false, &row) != SMON_SUCCESS) return SMON_ERROR;
    const auto cb = static_cast<int32_t>(row.msg.size());
    if (Keep(ctx, conn, &conn->err, row, cb + 1) != SMON_SUCCESS) return SMON_ERROR;
    conn->lStatus = SMON_CONN_DBMS_ROW;
    if (stmt != nullptr) {
        if (Keep(ctx, conn, &stmt->err, row, cb) != SMON_SUCCESS) return SMON_ERROR;
        stmt->lStatus = SMON_CONN_DBMS_ROW;
    }
    return SMON_SUCCESS;
}

}  // namespace

void SmonSetConnStatus(SMONHANDLE* conn, int32_t code)
{
    if (conn != nullptr) conn->lStatus = code;
}

void SmonResetConnStatus(SMONHANDLE* conn)
{
    conn->lStatus = SMON_CONN_OK;
    ResetErr(&conn->err);
}

void SmonResetStmtStatus(SMONSTMT* stmt)
{
    stmt->lStatus = SMON_CONN_OK;
    ResetErr(&stmt->err);
}

int SmonGetDbmsError(SMONDAT* ctx) { return GetDbmsError(ctx, nullptr, true); }

int SmonGetStmtDbmsError(SMONDAT* ctx, SQLHSTMT hstmt) { return GetDbmsError(ctx, hstmt, false); }

int SmonFindStmtById(SMONHANDLE* conn, int32_t iSqlId)
{
    if (iSqlId <= 0) {
        SmonSetConnStatus(conn, SMON_CONN_BAD_SQLID);
        return SMON_ERROR;
    }
    SMONSTMT* prev = nullptr;
    for (SMONSTMT* s = conn->pStmtList; s != nullptr; prev = s, s = s->pNextStmt) {
        if (s->iSqlId != iSqlId) continue;
        if (prev != nullptr) {  // move to the front: the head is the statement found last
            prev->pNextStmt = s->pNextStmt;
            s->pNextStmt = conn->pStmtList;
            conn->pStmtList = s;
        }
        return SMON_SUCCESS;
    }
    SmonSetConnStatus(conn, SMON_CONN_NO_STATEMENT);
    return SMON_ERROR;
}

extern "C" {

int16_t _SqxError(SMONREQ* pReq, SMONERR* pErr)
{
    if (pReq == nullptr || pErr == nullptr) return SMON_NO_CONTEXT;
    pErr->fNativeError = 0;
    std::fill(std::begin(pErr->dwInfo), std::end(pErr->dwInfo), 0u);
    SMONDAT* ctx = nullptr;
    // sqlmon_m without a registry answers -99; a context not handed out reads as none.
    if (SmonFindCtxFor(pReq->pSmonDat, &ctx) != SMON_SUCCESS && SmonIsMulti()) return SMON_NO_CONTEXT;
    if (ctx == nullptr) {
        GiveCtxRow(pErr, SMON_CTX_NO_CONNECTION);
    } else if (pReq->iSqlId < 0) {
        GiveConnRow(pErr, SMON_CONN_BAD_SQLID);
    } else if (ctx->sStatus == SMON_CTX_DBMS_ROW) {
        GiveDbmsRow(pErr, ctx->vcSqlState, ctx->fNativeError, ctx->vcErrorMsg, SMON_MSG_SIZE - 1);
    } else if (ctx->sStatus != SMON_CTX_OK) {
        GiveCtxRow(pErr, ctx->sStatus);
    } else if (SMONHANDLE* conn = ctx->pConnList; conn == nullptr) {
        GiveCtxRow(pErr, SMON_CTX_NO_CONNECTION);
    } else if (pReq->iSqlId == 0) {
        GiveStatusOf(pErr, conn->lStatus, conn->err);
    } else if (SmonFindStmtById(conn, pReq->iSqlId) != SMON_SUCCESS || conn->pStmtList->hstmt == nullptr) {
        GiveConnRow(pErr, SMON_CONN_NO_SQLID);
    } else {
        GiveStatusOf(pErr, conn->pStmtList->lStatus, conn->pStmtList->err);
    }
    return SMON_SUCCESS;
}

}  // extern "C"
