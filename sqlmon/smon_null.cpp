// Null flags and indicators of parameters, the null tests of result columns, and
// _SqxChangeInVar, which takes parameter values left by a procedure back into the host
// variables.
#include <algorithm>
#include <cstring>

#include "smon.h"

namespace {

// Marks parameters as null, reports which fetched columns are null, and copies parameter values
// back into host variables. The three setters go through SmonSetIndicator, which writes a flag per
// parameter number and, if given, attaches an indicator to the parameter's binding. The two tests
// share TestHead and read the length the library left for each column. The lookups leave the
// wanted statement at the head of the connection's list, so it is read from there straight
// afterwards.
constexpr int16_t kKindPrepared = 1;  // the kind _SqxPrepare records

// A size of 0 stands for an unknown indicator type, and both users refuse it.
int32_t ItemSize(int16_t t)
{
    switch (t) {
    case SMON_IND_SHORT: return 2;
    case SMON_IND_LONG: return 4;
    case SMON_IND_BYTE: return 1;
    default: return 0;
    }
}

// The head checks and the column ordinal shared by the two null tests.
int TestHead(SMONDAT* ctx, const SMONREQHEAD& head, int32_t iNo, const void* out, SMONHANDLE** pconn,
             SMONSTMT** pstmt)
{
    // Fills in the connection and the statement, so the refusals that follow can be noted on both.
    if (SmonHeadStmt(ctx, head, pconn, pstmt) != SMON_SUCCESS) return SMON_ERROR;
    if (out == nullptr) {
        SmonSetBothStatus(*pconn, *pstmt, SMON_CONN_NO_RESULT_AREA);
        return SMON_ERROR;
    }
    if (iNo <= 0) {
        SmonSetBothStatus(*pconn, *pstmt, SMON_CONN_BAD_COLUMN_NO);
        return SMON_ERROR;
    }
    return SMON_SUCCESS;
}

// A value that fills all L bytes needs no zero byte; a null pointer or a negative length counts as
// empty text.
size_t TextLen(const void* p, int32_t L) { return p != nullptr ? strnlen(static_cast<const char*>(p), std::max(L, 0)) : 0; }

// One parameter's value back into the first element of its host variable.
int TakeBack(SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* b)
{
    const int32_t L = b->cbHost;
    char* host = static_cast<char*>(b->pHost);
    if (host == nullptr || b->pValue == nullptr) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_CONVERSION);
        return SMON_ERROR;
    }
    if (b->fBufType == SMON_C_SHORT || b->fBufType == SMON_C_LONG) {
        // The buffer type decides the size, so the host variable must hold 2 or 4 bytes to match.
        // memmove also allows the buffer and the variable to overlap.
        std::memmove(host, b->pValue, b->fBufType == SMON_C_SHORT ? sizeof(int16_t) : sizeof(int32_t));
        return SMON_SUCCESS;
    }
    if (b->fBufType != SMON_C_CHAR) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_CONVERSION);
        return SMON_ERROR;
    }
    switch (b->fHostType) {
    // Padded with spaces and given no zero byte: "ab" with a length of 5 becomes "ab" and three
    // spaces.
    case SMON_HOST_FIXED_TEXT: {
        const size_t t = TextLen(b->pValue, L);
        std::memmove(host, b->pValue, t);
        std::memset(host + t, ' ', static_cast<size_t>(std::max(L, 0)) - t);
        return SMON_SUCCESS;
    }
    // The variable needs L + 1 bytes: with a length of 5, a five-character value puts its zero
    // byte at host[5].
    case SMON_HOST_TEXT: {
        const size_t t = TextLen(b->pValue, L);
        std::memmove(host, b->pValue, t);
        host[t] = '\0';
        return SMON_SUCCESS;
    }
    case SMON_HOST_TEXT16: {
        const size_t t = TextLen(b->pValue, L);
        // The text moves before the length is written, because the length would overwrite its
        // first two bytes if buffer and variable overlap. "abc" ends as a 16-bit 3 followed by the
        // text, so the variable needs L + 2 bytes.
        std::memmove(host + 2, b->pValue, t);
        const auto c16 = static_cast<uint16_t>(t);
        std::memcpy(host, &c16, sizeof c16);
        return SMON_SUCCESS;
    }
    case SMON_HOST_DECIMAL: {
        // Here L describes the decimal, together with the scale, and not the text; the text is
        // therefore bounded by cbColDef.
        const size_t t = strnlen(static_cast<const char*>(b->pValue), static_cast<size_t>(std::max(b->cbColDef, 0)));
        SmonDecimal dec{};
        if (!SmonDecimalOf(L, b->iScale, &dec) ||
            SmonDecimalFromText(static_cast<const char*>(b->pValue), t, dec, host) != 0) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_CONVERT_FAILED);
            return SMON_ERROR;
        }
        return SMON_SUCCESS;
    }
    default:
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_CONVERSION);
        return SMON_ERROR;
    }
}

}  // namespace

// An iNo of 0 means the current parameter, and a positive one names it, counted from 1.
// SMON_SUCCESS without an indicator means that only the flag was written.
int SmonSetIndicator(const void* pSqlIdent, int16_t sKind, SMONDAT* ctx, int32_t iSqlId, int32_t iNo, int16_t fFlag,
                     void* pInd, int16_t fIndType, int32_t cInd)
{
    SMONHANDLE* conn = ctx->pConnList;
    if (conn == nullptr) {
        SmonSetCtxStatus(ctx, SMON_CTX_NO_CONNECTION);
        return SMON_ERROR;
    }
    if (SmonFindStmtById(conn, iSqlId) != SMON_SUCCESS) return SMON_ERROR;
    SMONSTMT* stmt = conn->pStmtList;
    if (stmt->hstmt == nullptr) {
        SmonSetConnStatus(conn, SMON_CONN_NO_STATEMENT);
        return SMON_ERROR;
    }
    if (SmonChkStmtText(conn, stmt, pSqlIdent) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonChkStmtKind(conn, stmt, sKind) != SMON_SUCCESS) return SMON_ERROR;
    // Old statuses are cleared only once the statement has passed its checks, so a refusal above
    // keeps the status it was given.
    SmonResetCtxStatus(ctx);
    SmonResetConnStatus(conn);
    SmonResetStmtStatus(stmt);
    // Noted before the number is checked, so even a call refused below counts as a change to the
    // parameters.
    SmonParamsChanged(stmt);
    if (iNo < 0) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_PARAM_NO);
        return SMON_ERROR;
    }
    if (iNo == 0) {
        if (stmt->pParamCur == nullptr || stmt->pParamCur->iNo > SMON_NULL_FLAGS) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_NULL);
            return SMON_ERROR;
        }
        // The flags count from 0 and the parameters from 1: parameter 3 uses fNullFlag[2].
        stmt->fNullFlag[stmt->pParamCur->iNo - 1] = fFlag;
        return SMON_SUCCESS;
    }
    if (iNo > SMON_NULL_FLAGS) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_NULL);
        return SMON_ERROR;
    }
    // Written before the indicator is looked at, so the flag stays changed even if the indicator
    // is then refused.
    stmt->fNullFlag[iNo - 1] = fFlag;
    if (pInd == nullptr) return SMON_SUCCESS;
    // An unknown indicator type skips the lookup and shares the refusal of a parameter with no
    // binding.
    SMONBIND* b = ItemSize(fIndType) != 0 ? SmonFindBind(stmt, iNo, 0) : nullptr;
    if (b == nullptr) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_NULL);
        return SMON_ERROR;
    }
    b->fIndType = fIndType;
    // The field has 16 bits: a count of 40000 is kept as -1.
    b->cIndDim = static_cast<int16_t>(cInd <= INT16_MAX ? cInd : -1);
    b->pInd = pInd;
    return SMON_SUCCESS;
}

extern "C" {

int16_t _SqxSetNull(SMONREQHEAD head, int32_t iNo)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    return static_cast<int16_t>(SmonSetIndicator(head.pSqlIdent, head.sKind, ctx, head.iSqlId, iNo, 1, nullptr, 0, 0));
}

int16_t _SqxUnsetNull(SMONREQHEAD head, int32_t iNo)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    // Clears the flag alone. With a null pInd the binding is not reached, so an indicator attached
    // by _SqxSetNull2 remains.
    return static_cast<int16_t>(SmonSetIndicator(head.pSqlIdent, head.sKind, ctx, head.iSqlId, iNo, 0, nullptr, 0, 0));
}

int16_t _SqxSetNull2(SMONREQHEAD head, int32_t iNo, void* pInd, int16_t fIndType, int32_t cInd)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    return static_cast<int16_t>(
        SmonSetIndicator(head.pSqlIdent, head.sKind, ctx, head.iSqlId, iNo, 1, pInd, fIndType, cInd));
}

int16_t _SqxIsNull(SMONREQHEAD head, int32_t iNo, int32_t* pfNull)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SMONHANDLE* conn = nullptr;
    SMONSTMT* stmt = nullptr;
    if (TestHead(ctx, head, iNo, pfNull, &conn, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    // The list argument selects the columns here, where SmonSetIndicator passes 0 to search the
    // parameters.
    const SMONBIND* c = SmonFindBind(stmt, iNo, kSmonListColumns);
    if (c == nullptr) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_COLUMN_UNBOUND);
        return SMON_ERROR;
    }
    *pfNull = c->cbValue == SQL_NULL_DATA ? -1 : 0;
    return SMON_SUCCESS;
}

int16_t _SqxIsNull2(SMONREQHEAD head, int32_t iNo, void* pBuf, int16_t fIndType, int32_t cItem)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SMONHANDLE* conn = nullptr;
    SMONSTMT* stmt = nullptr;
    if (TestHead(ctx, head, iNo, pBuf, &conn, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    const int32_t n = stmt->cArraySize;
    // Tested only when both counts are positive. With cItem at 0 or less, the caller must itself
    // provide room for n items.
    if (n > 0 && cItem > 0 && n > cItem) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_ARRAY_SHORT);
        return SMON_ERROR;
    }
    const SMONBIND* c = SmonFindBind(stmt, iNo, kSmonListColumns);
    const int32_t size = ItemSize(fIndType);
    if (size == 0) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_NULL);
        return SMON_ERROR;
    }
    if (c == nullptr) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_COLUMN_UNBOUND);
        return SMON_ERROR;
    }
    auto* out = static_cast<unsigned char*>(pBuf);
    if (n <= 0) {
        // Filling every byte with 0xFF gives -1 at each of the three sizes, so one memset serves
        // them all.
        std::memset(out, c->cbValue == SQL_NULL_DATA ? 0xFF : 0, static_cast<size_t>(size));
        return SMON_SUCCESS;
    }
    for (int32_t i = 0; i < n; ++i) {
        // Without an array of lengths, every row is reported as not null.
        const bool fNull = c->pcbValues != nullptr && c->pcbValues[i] == SQL_NULL_DATA;
        // The offset is reckoned in 64 bits: 4 bytes times row 600000000 would not fit in 32.
        std::memset(out + int64_t{size} * i, fNull ? 0xFF : 0, static_cast<size_t>(size));
    }
    return SMON_SUCCESS;
}

int16_t _SqxChangeInVar(uint32_t, SMONDAT* pSmonDat, int32_t iSqlId)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SMONHANDLE* conn = nullptr;
    if (SmonGetCurConn(ctx, &conn) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonFindStmtById(conn, iSqlId) != SMON_SUCCESS) return SMON_ERROR;
    SMONSTMT* stmt = conn->pStmtList;
    if (SmonChkStmtText(conn, stmt, nullptr) != SMON_SUCCESS) return SMON_ERROR;
    if (SmonChkStmtKind(conn, stmt, kKindPrepared) != SMON_SUCCESS) return SMON_ERROR;
    SmonResetCtxStatus(ctx);
    SmonResetConnStatus(conn);
    SmonResetStmtStatus(stmt);
    if (stmt->pParamHead == nullptr) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_PARAM);
        return SMON_ERROR;
    }
    // Bindings in use stand at the front, so the first one with another fUse ends the walk. A
    // failure stops it too, and variables already written keep their new values.
    for (SMONBIND* b = stmt->pParamHead; b != nullptr && b->fUse == 1; b = b->pNext)
        if (TakeBack(conn, stmt, b) != SMON_SUCCESS) return SMON_ERROR;
    return SMON_SUCCESS;
}

}  // extern "C"
