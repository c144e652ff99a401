// Statement records of a connection: taking and finding them (move to the front), the
// checks of a request against its statement, and the statement's copy of its SQL text.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>

#include "smon.h"

namespace {

// Keeps a connection's statement records in a singly linked list and hands them over through its
// head: a search that succeeds moves its record to the front, and the caller reads
// conn->pStmtList. A record whose hstmt is null counts as free and is reused before the pool is
// asked for another. A request head is resolved by SmonHeadFind, first against the head record,
// then by id with the handle, the text identity and the kind checked in that order. Failures
// return SMON_ERROR, and most leave a status code in the context, the connection or the statement.
constexpr char kSelect[] = "SELECT";
constexpr int32_t kSelectLen = 6;

// Unlinks the record after prev and pushes it at the head of the list.
void MoveToFront(SMONHANDLE* conn, SMONSTMT* prev, SMONSTMT* s)
{
    // A null prev means s is already the head, so there is nothing to unlink.
    if (prev == nullptr) return;
    prev->pNextStmt = s->pNextStmt;
    s->pNextStmt = conn->pStmtList;
    conn->pStmtList = s;
}

}  // namespace

// stmt may be null; the code then goes to the connection alone.
void SmonSetBothStatus(SMONHANDLE* conn, SMONSTMT* stmt, int32_t code)
{
    SmonSetConnStatus(conn, code);
    if (stmt != nullptr) stmt->lStatus = code;
}

// The pool takes a 32-bit size, so the range is checked before the cast: 4294967297 bytes would
// otherwise become a request for 1.
int SmonPoolAlloc64(SMONDAT* ctx, SMONHANDLE* conn, uint64_t cb, void** out)
{
    if (cb > UINT32_MAX) {
        SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
        return SMON_ERROR;
    }
    return SmonPoolAlloc(ctx, conn, static_cast<uint32_t>(cb), out);
}

// Clearing the caller's pointer makes a second call on the same variable do nothing.
void SmonPoolFree(void** block)
{
    if (*block != nullptr) appplt_free(*block);
    *block = nullptr;
}

// Finding none sets no status, because SmonNewStmt takes that answer as the cue to allocate.
int SmonFindFreeStmt(SMONHANDLE* conn)
{
    SMONSTMT* prev = nullptr;
    for (SMONSTMT* s = conn->pStmtList; s != nullptr; prev = s, s = s->pNextStmt) {
        if (s->hstmt != nullptr) continue;
        MoveToFront(conn, prev, s);
        return SMON_SUCCESS;
    }
    return SMON_ERROR;
}

int SmonNewStmt(SMONDAT* ctx, SMONHANDLE* conn, const void* pSqlIdent, int16_t sKind, SMONSTMT** out)
{
    SMONSTMT* s = nullptr;
    if (SmonFindFreeStmt(conn) == SMON_SUCCESS) {
        s = conn->pStmtList;
        // A reused record keeps its id and its column list; the column cursor goes back to the
        // first column and the parameter cursor to none.
        s->pParamCur = nullptr;
        s->pColCur = s->pColHead;
    } else {
        // The count is 16-bit: a connection holds at most 32767 records.
        if (conn->cStmt == INT16_MAX) {
            SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
            return SMON_ERROR;
        }
        void* block = nullptr;
        if (SmonPoolAlloc(ctx, conn, sizeof(SMONSTMT), &block) != SMON_SUCCESS) return SMON_ERROR;
        std::memset(block, 0, sizeof(SMONSTMT));
        s = new (block) SMONSTMT{};
        ++conn->cStmt;
        // The id is the count after the increment, so the first record gets 1 and SmonHeadFind can
        // treat ids of 0 or less as no match.
        s->iSqlId = conn->cStmt;
        s->pConn = conn;
        std::memcpy(s->err.vcSqlState, kSmonStateOk, sizeof kSmonStateOk);
        s->pNextStmt = conn->pStmtList;
        conn->pStmtList = s;
    }
    // Both paths meet here to drop what an earlier use left. hstmt is not set, so until the caller
    // stores a handle the record still counts as free and could be handed out again.
    s->pSqlIdent = pSqlIdent;
    s->sKind = sKind;
    s->fSqlType = 0;
    s->pRowsProcessed = nullptr;
    s->err.dwInfo[2] = 0;
    s->cResultCols = s->cUnboundCols = s->cRowsMoved = 0;
    *out = s;
    return SMON_SUCCESS;
}

// Lengths are compared before bytes, so a name that is only a prefix of another does not match. A
// match writes the record's id into the request; a length outside 1 to 32 ends in the same status
// as an unknown name.
int SmonFindStmtByName(SMONREQ* req, SMONHANDLE* conn)
{
    if (conn->pStmtList == nullptr) {
        SmonSetConnStatus(conn, SMON_CONN_NO_STMT_NAME);
        return SMON_ERROR;
    }
    // A name never reaches past the 32-byte fields.
    const int32_t cb = req->cbStmtName;
    SMONSTMT* prev = nullptr;
    for (SMONSTMT* s = conn->pStmtList; cb > 0 && cb <= SMON_NAME_SIZE && s != nullptr; prev = s, s = s->pNextStmt) {
        if (s->cbStmtName != cb || std::memcmp(s->vcStmtName, req->vcStmtName, static_cast<size_t>(cb)) != 0)
            continue;
        MoveToFront(conn, prev, s);
        req->iSqlId = s->iSqlId;
        return SMON_SUCCESS;
    }
    SmonSetConnStatus(conn, SMON_CONN_NO_STMT_NAME);
    return SMON_ERROR;
}

int SmonGetStmtHandle(SMONHANDLE* conn, SMONSTMT* stmt, SQLHSTMT* out)
{
    if (stmt->hstmt == nullptr) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_STATEMENT);
        return SMON_ERROR;
    }
    *out = stmt->hstmt;
    return SMON_SUCCESS;
}

// Compares addresses, not characters: equal SQL text at another address is refused.
int SmonChkStmtText(SMONHANDLE* conn, SMONSTMT* stmt, const void* pSqlIdent)
{
    if (stmt->pSqlIdent == pSqlIdent) return SMON_SUCCESS;
    SmonSetConnStatus(conn, SMON_CONN_SQLID_USED);
    return SMON_ERROR;
}

int SmonChkStmtKind(SMONHANDLE* conn, SMONSTMT* stmt, int16_t sKind)
{
    if (stmt->sKind == sKind) return SMON_SUCCESS;
    SmonSetConnStatus(conn, SMON_CONN_SQLID_USED);
    return SMON_ERROR;
}

// A cb of 0 means terminated text, measured here. Leading blanks are skipped after the block is
// taken, so it may be larger than the copy: two blanks and "SELECT 1" give cb 10, a block of 11
// bytes, skip 2 and a reported length of 8.
int SmonCopySqlText(SMONDAT* ctx, const char* text, int32_t cb, char** out, int32_t* pcbOut)
{
    SMONHANDLE* conn = ctx->pConnList;
    if (conn == nullptr || text == nullptr || cb < 0) {
        SmonSetCtxStatus(ctx, SMON_CTX_BAD_ARGUMENT);
        return SMON_ERROR;
    }
    if (cb == 0) cb = static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX - 1));
    void* block = nullptr;
    if (SmonPoolAlloc64(ctx, conn, static_cast<uint64_t>(cb) + 1, &block) != SMON_SUCCESS) return SMON_ERROR;
    int32_t skip = 0;
    while (skip < cb && text[skip] == ' ') ++skip;
    auto* copy = static_cast<char*>(block);
    std::memcpy(copy, text + skip, static_cast<size_t>(cb - skip));
    copy[cb - skip] = '\0';
    *out = copy;
    *pcbOut = cb - skip;
    return SMON_SUCCESS;
}

// Matches the first six characters in either case, relying on leading blanks being gone, as
// SmonCopySqlText leaves them. Without a match fSqlType keeps its value, which SmonNewStmt set to
// 0.
void SmonChkSelect(SMONSTMT* stmt)
{
    const char* t = stmt->vcSqlText;
    if (t == nullptr) return;
    for (int32_t i = 0; i < kSelectLen; ++i)
        if (t[i] == '\0' || std::toupper(static_cast<unsigned char>(t[i])) != kSelect[i]) return;
    stmt->fSqlType = kSmonSqlTypeQuery;
}

int SmonHeadFind(SMONDAT* ctx, const SMONREQHEAD& head, SMONHANDLE** pconn, SMONSTMT** pstmt)
{
    // The statement of the last call, at the head of the list, passes every check.
    if (SMONHANDLE* c = ctx->pConnList; c != nullptr && c->hDbc != nullptr) {
        SMONSTMT* s = c->pStmtList;
        if (s != nullptr && head.iSqlId > 0 && s->iSqlId == head.iSqlId && s->hstmt != nullptr &&
            s->pSqlIdent == head.pSqlIdent && s->sKind == head.sKind) {
            *pconn = c;
            *pstmt = s;
            return SMON_SUCCESS;
        }
    }
    SMONHANDLE* conn = nullptr;
    SQLHSTMT h = nullptr;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonFindStmtById(conn, head.iSqlId) != SMON_SUCCESS) return SMON_ERROR;
    // The search by id returns only success, so the record is read from the head before anything
    // else can reorder the list.
    SMONSTMT* stmt = conn->pStmtList;
    if (SmonGetStmtHandle(conn, stmt, &h) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonChkStmtText(conn, stmt, head.pSqlIdent) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonChkStmtKind(conn, stmt, head.sKind) != SMON_SUCCESS) return SMON_ERROR;
    *pconn = conn;
    *pstmt = stmt;
    return SMON_SUCCESS;
}

int SmonHeadStmt(SMONDAT* ctx, const SMONREQHEAD& head, SMONHANDLE** pconn, SMONSTMT** pstmt)
{
    // The statuses are reset only after the lookup succeeds; resetting first would not matter, but
    // resetting after a failure would wipe the code that explains it.
    if (SmonHeadFind(ctx, head, pconn, pstmt) != SMON_SUCCESS) return SMON_ERROR;
    SmonResetCtxStatus(ctx);
    SmonResetConnStatus(*pconn);
    SmonResetStmtStatus(*pstmt);
    return SMON_SUCCESS;
}

int SmonFindReqStmt(SMONREQ* req, SMONHANDLE* conn)
{
    // A name takes precedence over an id, and finding it overwrites the request's iSqlId.
    if (req->cbStmtName > 0) return SmonFindStmtByName(req, conn);
    return SmonFindStmtById(conn, req->iSqlId);
}
