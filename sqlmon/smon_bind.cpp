// Binding records of a statement: the parameter and column lists with their buckets,
// input binding (_SqxIBind, SmonBindInVars) and result columns (describe, _SqxOBind,
// adapting a column to its host variable).
#include <algorithm>
#include <cstring>
#include <new>

#include "smon.h"

namespace {

// Keeps two numbered lists of binding records for a statement, telling the database library where
// parameters are read and where result columns land. A parameter record is set up from a host
// variable, given its buffer and SQL type by SmonHostVarType, and bound to the library at once. A
// column goes in steps: SmonDescribeBindCol makes a buffer from the describe, _SqxOBind only notes
// the host variable, and SmonBindColumn then fits the library's binding to it. The cursors
// pParamCur and pColCur carry the position from one call to the next. The library is handed
// addresses inside the records, so a record must stay where it is while its binding is in force.
constexpr SQLSMALLINT kColNameSize = 260;
constexpr int32_t kVarcharShrinkAt = 65100;  // from this size on the element stays fixed
constexpr int32_t kVarcharFixedElem = 65103;

// Element bytes of a column buffer of an array, by the variable's host type.
constexpr int32_t kArrayElemShort = 7;
// Twelve bytes hold the longest 32-bit value, -2147483648 (11 characters), with its terminator;
// the seven of a short hold -32768 in the same way.
constexpr int32_t kArrayElemLong = 12;
constexpr int32_t kArrayElemTextExtra = 4;

// A range test, so it relies on the four text host types having consecutive values from
// SMON_HOST_FIXED_TEXT to SMON_HOST_TEXT32.
bool IsTextHost(int16_t h) { return h >= SMON_HOST_FIXED_TEXT && h <= SMON_HOST_TEXT32; }
bool IsPlainText(int16_t h) { return h == SMON_HOST_FIXED_TEXT || h == SMON_HOST_TEXT; }

// A column that takes only host types 11 and 12: binary, or a varchar described as 0, 0.
bool TextOnlyColumn(const SMONBIND* c)
{
    return c->fColType == SMON_SQL_BINARY ||
           (c->fColType == SMON_SQL_VARCHAR && c->cbColSize == 0 && c->iColScale == 0);
}

// Head, Tail and Cur return the address of the statement's own pointer, so that callers can assign
// through it. Any selector other than kSmonListColumns means the parameter list; the callers here
// pass 0.
SMONBIND** Head(SMONSTMT* s, int16_t fList) { return fList == kSmonListColumns ? &s->pColHead : &s->pParamHead; }
SMONBIND** Tail(SMONSTMT* s, int16_t fList) { return fList == kSmonListColumns ? &s->pColTail : &s->pParamTail; }
SMONBIND** Cur(SMONSTMT* s, int16_t fList) { return fList == kSmonListColumns ? &s->pColCur : &s->pParamCur; }

// A new record appended at the tail, filed, made tail and cursor.
int AppendBind(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* s, int16_t fList, SMONBIND** out)
{
    void* block = nullptr;
    if (SmonPoolAlloc(ctx, conn, sizeof(SMONBIND), &block) != SMON_SUCCESS) return SMON_ERROR;
    std::memset(block, 0, sizeof(SMONBIND));
    auto* b = new (block) SMONBIND{};
    SMONBIND*& tail = *Tail(s, fList);
    // Ordinals follow the tail: 1 for an empty list, then one more for each record. They double as
    // the parameter or column number given to the library, so the list must stay in order and
    // without gaps.
    b->iNo = static_cast<int16_t>(tail != nullptr ? tail->iNo + 1 : 1);
    b->cbValue = SQL_NTS;
    if (tail != nullptr)
        tail->pNext = b;
    else
        *Head(s, fList) = b;
    tail = b;
    *Cur(s, fList) = b;
    // Filing comes after numbering because the bucket is worked out from iNo.
    SmonFileBind(s, b, fList);
    *out = b;
    return SMON_SUCCESS;
}

// Step 5 of _SqxIBind: the record set up for a host variable.
void SetUpParam(SMONBIND* b, int16_t h, int16_t dim, int16_t dim2, int32_t cb, int32_t scale, void* host)
{
    // Marks the record as in use; SmonFindBind passes over records whose fUse is not 1.
    b->fUse = 1;
    b->fSQLType = b->fBufType = 0;
    b->cbColDef = 0;
    b->pValue = nullptr;
    b->cbValue = SQL_NTS;
    b->fHostType = h;
    b->cHostDim = dim;
    b->cHostDim2 = dim2;
    b->cbHost = cb;
    b->iScale = scale;
    b->pHost = host;
    // A reused record may still carry the indicator of its previous variable. It is cleared here,
    // and SmonBindInVars copies a new one in afterwards.
    b->fIndType = b->cIndDim = b->wIndRsv = 0;
    b->dwIndRsv1 = b->dwIndRsv2 = 0;
    b->pInd = nullptr;
    b->vcColName = nullptr;
    b->cbColSize = b->iColScale = 0;
    // Type 99 lets SmonHostVarType choose the SQL type from the host type. _SqxIBind overwrites it
    // with the caller's request, while SmonBindInVars leaves it as it is.
    b->fColType = kSmonSqlTypeNone;
}

bool AcceptedSqlType(int16_t t)
{
    // Takes 1 to 9, 12, 20, 21, 91 to 93 and 99. Binary is requested as 21: the library's own code
    // 22 is refused here, and SmonParamSqlType turns 21 into it.
    return (t >= SMON_SQL_CHAR && t <= SMON_SQL_DATETIME_REQ) || t == SMON_SQL_VARCHAR ||
           t == SMON_SQL_BIGINT_REQ || t == SMON_SQL_BINARY_REQ || t == SMON_SQL_DATE || t == SMON_SQL_TIME ||
           t == SMON_SQL_TIMESTAMP || t == kSmonSqlTypeNone;
}

int BindParamToLib(SMONDAT* ctx, SQLHSTMT h, SMONBIND* b)
{
    // The library gets the addresses of the value and of cbValue, not copies, and reads them at
    // execution. That is why SmonBindInVars can still convert the value or set cbValue to
    // SQL_NULL_DATA after this call.
    const SQLRETURN rc = SmonCall(SmonLib().SQLBindParam, h, b->iNo, b->fBufType, b->fSQLType,
                                  static_cast<SQLUINTEGER>(b->cbColDef), SQLSMALLINT{0}, b->pValue, &b->cbValue);
    if (rc == SQL_SUCCESS) return SMON_SUCCESS;
    SmonGetDbmsError(ctx);
    return SMON_ERROR;
}

// Bytes of one element of a column buffer from the describe; 0: no buffer; -1: no rule.
int64_t DescribeElem(int16_t t, uint32_t size)
{
    // Sizes are for the value as text, since these buffers are bound as SMON_C_CHAR. The sums are
    // done in 64 bits because a described size near the 32-bit limit doubles past it; callers
    // check the result against INT32_MAX. A CHAR column of size 10 gives 21 bytes, a DECIMAL of
    // size 15 gives 19.
    switch (t) {
    case SMON_SQL_CHAR: return 2 * int64_t{size} + 1;
    case SMON_SQL_NUMERIC:
    case SMON_SQL_DECIMAL: return int64_t{size} + 4;
    case SMON_SQL_INTEGER: return 12;
    case SMON_SQL_SMALLINT: return 7;
    case SMON_SQL_FLOAT:
    case SMON_SQL_DOUBLE: return 23;
    case SMON_SQL_REAL: return 14;
    case SMON_SQL_VARCHAR:
        // No size is known at describe time: the buffer has to wait until SmonBindColumn knows the
        // host variable's length.
        if (size == 0) return 0;
        // The element grows with the size only up to the limit: 65099 gives 130201 bytes, 65100
        // and above give 65103.
        return size < kVarcharShrinkAt ? 2 * int64_t{size} + 3 : kVarcharFixedElem;
    case SMON_SQL_BIGINT_REQ: return int64_t{size} + 1;
    case SMON_SQL_BINARY: return 1;
    case SMON_SQL_DATE: return 11;
    case SMON_SQL_TIME: return 9;
    case SMON_SQL_TIMESTAMP: return 25;
    default: return -1;
    }
}

int BindColToLib(SMONDAT* ctx, SQLHSTMT h, SMONBIND* c, void* buf, int64_t cb, SQLINTEGER* pcb)
{
    const SQLRETURN rc = SmonCall(SmonLib().SQLBindCol, h, c->iNo, SQLSMALLINT{SMON_C_CHAR}, buf,
                                  static_cast<SQLINTEGER>(cb), pcb);
    if (rc == SQL_SUCCESS) return SMON_SUCCESS;
    SmonGetDbmsError(ctx);
    return SMON_ERROR;
}

// A zeroed-tail buffer of cb + 1 bytes from the connection's pools.
int TakeBuffer(SMONDAT* ctx, SMONHANDLE* conn, int64_t cb, void** out)
{
    // One byte more than the library is told of, set to zero here, so that the buffer ends in a
    // terminator even when the library fills all cb bytes. The other bytes stay as the pool gave
    // them.
    if (SmonPoolAlloc64(ctx, conn, static_cast<uint64_t>(cb) + 1, out) != SMON_SUCCESS) return SMON_ERROR;
    static_cast<char*>(*out)[cb] = '\0';
    return SMON_SUCCESS;
}

}  // namespace

void SmonFileBind(SMONSTMT* stmt, SMONBIND* bind, int16_t fList)
{
    // Only the first record of each group of eight is filed: ordinals 1, 9, 17 and so on to 249 go
    // into buckets 0 to 31. Ordinal 257 would need bucket 32 and is left out; SmonFindBind reaches
    // it by walking on from bucket 31.
    if ((bind->iNo - 1) % kSmonBindsPerBucket != 0) return;
    const int32_t k = (bind->iNo - 1) / kSmonBindsPerBucket;
    if (k < 0 || k >= kSmonBucketsUsed) return;
    (fList == kSmonListColumns ? stmt->pColBucket : stmt->pParamBucket)[k] = bind;
}

SMONBIND* SmonFindBind(SMONSTMT* stmt, int32_t iNo, int16_t fList)
{
    if (iNo <= 0) return nullptr;
    // Ordinal 12 starts at bucket 1, which holds record 9, and takes three steps. Ordinal 300
    // works out as bucket 37, is held to 31 and is walked to from record 249. An empty bucket
    // means that the list is too short, and the answer is null.
    const int32_t k = std::min((iNo - 1) / kSmonBindsPerBucket, kSmonBucketsUsed - 1);
    for (SMONBIND* b = (fList == kSmonListColumns ? stmt->pColBucket : stmt->pParamBucket)[k]; b != nullptr;
         b = b->pNext)
        if (b->iNo == iNo && b->fUse == 1) return b;
    return nullptr;
}

int64_t SmonHostElemSize(int16_t h, int32_t L, int32_t S)
{
    // Gives the stride of a host array, so padding counts. A TEXT16 of length 5 has a 2-byte
    // length word and a terminator, 8 bytes in all; length 4 makes 7, but the sum is cut to a
    // multiple of 2 and gives 6. TEXT32 rounds to 4: length 5 gives 12. An unknown type or a
    // decimal that cannot be described gives 0.
    switch (h) {
    case SMON_HOST_SHORT: return 2;
    case SMON_HOST_LONG: return 4;
    case SMON_HOST_FIXED_TEXT: return L;
    case SMON_HOST_TEXT: return int64_t{L} + 1;
    case SMON_HOST_TEXT16: return (int64_t{L} + 2 + 1) / 2 * 2;
    case SMON_HOST_TEXT32: return (int64_t{L} + 4 + 3) / 4 * 4;
    case SMON_HOST_DECIMAL: {
        SmonDecimal dec{};
        return SmonDecimalOf(L, S, &dec) ? dec.cbElem : 0;
    }
    default: return 0;
    }
}

void SmonParamSqlType(SMONBIND* b)
{
    // Two request codes are translated: 9 becomes 93 (timestamp) and 21 becomes 22 (binary). The
    // others pass through, and a code not listed leaves fSQLType untouched.
    switch (b->fColType) {
    case SMON_SQL_DATETIME_REQ: b->fSQLType = SMON_SQL_TIMESTAMP; break;
    case SMON_SQL_BINARY_REQ: b->fSQLType = SMON_SQL_BINARY; break;
    case SMON_SQL_CHAR: case SMON_SQL_NUMERIC: case SMON_SQL_DECIMAL: case SMON_SQL_INTEGER:
    case SMON_SQL_SMALLINT: case SMON_SQL_FLOAT: case SMON_SQL_REAL: case SMON_SQL_DOUBLE:
    case SMON_SQL_VARCHAR: case SMON_SQL_BIGINT_REQ: case SMON_SQL_DATE: case SMON_SQL_TIME:
    case SMON_SQL_TIMESTAMP: b->fSQLType = b->fColType; break;
    default: break;
    }
}

int SmonHostVarType(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* b)
{
    const int32_t L = b->cbHost;
    // Lengths and scales whose buffers or descriptors could not be sized are refused.
    if (!SmonHostShapeOk(b->fHostType, L, b->iScale)) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_CONVERSION);
        return SMON_ERROR;
    }
    // A type requested by the caller wins; the default of the host type applies only for 99.
    auto sqlType = [b](int16_t dflt) {
        if (b->fColType == kSmonSqlTypeNone)
            b->fSQLType = dflt;
        else
            SmonParamSqlType(b);
    };
    // Numbers and texts are bound in place: pValue points into the caller's variable, which must
    // stay valid until the statement has run. Only a decimal gets a buffer of its own, as the
    // library is given its text.
    switch (b->fHostType) {
    case SMON_HOST_SHORT:
        b->fBufType = SMON_C_SHORT, b->cbColDef = 2, b->pValue = b->pHost, sqlType(SMON_SQL_SMALLINT);
        return SMON_SUCCESS;
    case SMON_HOST_LONG:
        b->fBufType = SMON_C_LONG, b->cbColDef = 4, b->pValue = b->pHost, sqlType(SMON_SQL_INTEGER);
        return SMON_SUCCESS;
    case SMON_HOST_FIXED_TEXT:
        b->fBufType = SMON_C_CHAR, b->cbColDef = L, b->pValue = b->pHost, sqlType(SMON_SQL_CHAR);
        return SMON_SUCCESS;
    case SMON_HOST_TEXT:
        if (b->fColType == SMON_SQL_BINARY_REQ) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_BINARY_TEXT);
            return SMON_ERROR;
        }
        b->fBufType = SMON_C_CHAR, b->cbColDef = L + 1, b->pValue = b->pHost, sqlType(SMON_SQL_VARCHAR);
        return SMON_SUCCESS;
    case SMON_HOST_TEXT16:
    case SMON_HOST_TEXT32: {
        const int prefix = b->fHostType == SMON_HOST_TEXT16 ? 2 : 4;
        b->fBufType = SMON_C_CHAR, b->cbColDef = L, sqlType(SMON_SQL_VARCHAR);
        // The value starts behind the length prefix of 2 or 4 bytes. A null host address stays
        // null instead of becoming a small offset.
        b->pValue = b->pHost != nullptr ? static_cast<char*>(b->pHost) + prefix : nullptr;
        return SMON_SUCCESS;
    }
    case SMON_HOST_DECIMAL: {
        SmonDecimal dec{};
        SmonDecimalOf(L, b->iScale, &dec);
        b->fBufType = SMON_C_CHAR, sqlType(SMON_SQL_VARCHAR);
        // The text with its terminator (and the zeros of a negative scale).
        void* buf = nullptr;
        // cbText already counts the terminator and TakeBuffer adds a byte for its own, so one is
        // taken off: exactly cbText bytes are allocated. The text itself is put in later by the
        // conversion step.
        if (TakeBuffer(ctx, conn, dec.cbText - 1, &buf) != SMON_SUCCESS) return SMON_ERROR;
        b->pValue = buf;
        b->cbColDef = dec.cbText - 1;
        return SMON_SUCCESS;
    }
    default:
        return SMON_SUCCESS;
    }
}

void SmonReleaseParamBind(SMONBIND* b)
{
    // Dropped without being freed, because for numbers and texts it points into the caller's
    // variable and not into a pool.
    b->pValue = nullptr;
    b->pInd = nullptr;
    SmonPoolFree(reinterpret_cast<void**>(&b->vcColName));
    SmonPoolFree(reinterpret_cast<void**>(&b->pcbValues));
    SmonPoolFree(&b->pWork);
    b->cArrayRows = b->cbArrayElem = 0;
    // The record stays in the list with its ordinal and is taken again by a later binding; until
    // then SmonFindBind does not see it.
    b->fUse = 0;
    b->pHost = nullptr;
    b->fColType = 0;
}

int SmonBindInVars(SMONREQ* req, SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt)
{
    SmonParamsChanged(stmt);
    // Binding starts again at parameter 1 and reuses existing records; AppendBind is called only
    // once the list runs out. Records beyond the last variable of the request are not touched.
    stmt->pParamCur = stmt->pParamHead;
    for (const SMONHOSTVAR* v = req->pInVar; v != nullptr; v = v->pNext) {
        SMONBIND* b = stmt->pParamCur;
        if (b == nullptr && AppendBind(ctx, conn, stmt, 0, &b) != SMON_SUCCESS) return SMON_ERROR;
        SetUpParam(b, v->fHostType, v->cHostDim, v->cHostDim2, v->cbHost, v->iScale, v->pHost);
        if (const SMONINDICATOR* ind = v->pIndicator; ind != nullptr) {
            b->fIndType = ind->fIndType;
            b->cIndDim = ind->cIndDim;
            b->wIndRsv = ind->wIndRsv;
            b->dwIndRsv1 = ind->dwIndRsv1;
            b->dwIndRsv2 = ind->dwIndRsv2;
            b->pInd = ind->pInd;
        }
        // The order matters: SmonHostVarType picks the buffer, types and lengths that
        // BindParamToLib passes on, and the conversion needs the buffer to exist. The first
        // failure ends the loop, with the earlier parameters already bound.
        if (SmonHostVarType(ctx, conn, stmt, b) != SMON_SUCCESS) return SMON_ERROR;
        if (BindParamToLib(ctx, stmt->hstmt, b) != SMON_SUCCESS) return SMON_ERROR;
        if (SmonConvInVars(conn, stmt, b) != SMON_SUCCESS) return SMON_ERROR;
        if (b->fIndType == SMON_IND_LONG && b->pInd != nullptr) {
            const auto first = static_cast<signed char>(*static_cast<const char*>(b->pInd));
            if (first == -1)
                b->cbValue = SQL_NULL_DATA;
            else if (first < 0)
                SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_INDICATOR);
        }
        // Here the cursor names the next record to use, and null makes the next round append. In
        // _SqxIBind it names the record bound last.
        stmt->pParamCur = b->pNext;
    }
    return SMON_SUCCESS;
}

// ---- result columns -------------------------------------------------------------------------------

void SmonResetColBind(SMONBIND* c)
{
    // The pool blocks are given back before the record is cleared, or their addresses would be
    // lost. pValue of a column is the monitor's own buffer even when the library writes straight
    // into the host variable, so freeing it does not touch the caller's memory.
    SmonPoolFree(&c->pValue);
    SmonPoolFree(reinterpret_cast<void**>(&c->pSave));
    SmonPoolFree(reinterpret_cast<void**>(&c->pcbValues));
    SmonPoolFree(reinterpret_cast<void**>(&c->vcColName));
    SMONBIND* next = c->pNext;
    const int16_t iNo = c->iNo, fDirect = c->fDirect;
    void* work = c->pWork;
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    // These four values survive the clearing: the link and ordinal keep the list whole, and
    // fDirect and pWork are carried over for the code that follows.
    c->pNext = next;
    c->iNo = iNo;
    c->fDirect = fDirect;
    c->pWork = work;
    c->cbValue = SQL_NTS;
}

int SmonDescribeBindCol(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt, SQLHSTMT h)
{
    // Works on the column under the cursor and does not move the cursor on; a null cursor adds a
    // column at the end of the list.
    SMONBIND* c = stmt->pColCur;
    if (c == nullptr && AppendBind(ctx, conn, stmt, kSmonListColumns, &c) != SMON_SUCCESS) return SMON_ERROR;
    SmonResetColBind(c);
    SQLCHAR name[kColNameSize] = {};
    SQLSMALLINT cbName = 0, fType = 0, scale = 0, nullable = 0;
    SQLUINTEGER size = 0;
    if (SmonCall(SmonLib().SQLDescribeCol, h, c->iNo, name, kColNameSize, &cbName, &fType, &size, &scale,
                 &nullable) != SQL_SUCCESS) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_DESCRIBE);
        return SMON_ERROR;
    }
    c->fColType = fType;
    c->cbColSize = static_cast<int32_t>(size);
    c->iColScale = scale;
    // The scan stops at 259 bytes, which leaves room for the terminator in a name area of 260 and
    // bounds a name that fills it.
    const size_t cbCopy = strnlen(reinterpret_cast<char*>(name), kColNameSize - 1);
    void* copy = nullptr;
    if (SmonPoolAlloc(ctx, conn, static_cast<uint32_t>(cbCopy + 1), &copy) != SMON_SUCCESS) return SMON_ERROR;
    std::memcpy(copy, name, cbCopy);
    static_cast<char*>(copy)[cbCopy] = '\0';
    c->vcColName = static_cast<char*>(copy);
    c->fBufType = SMON_C_CHAR;
    const int64_t elem = DescribeElem(fType, size);
    if (elem < 0) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_DESCRIBE);
        return SMON_ERROR;
    }
    // Success without a buffer or binding: a varchar of size 0 gets both in SmonBindColumn.
    if (elem == 0) return SMON_SUCCESS;
    void* buf = nullptr;
    if (elem > INT32_MAX || TakeBuffer(ctx, conn, elem, &buf) != SMON_SUCCESS) {
        if (elem > INT32_MAX) SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
        return SMON_ERROR;
    }
    // cbColDef is the length the library was told, without the extra byte of TakeBuffer.
    // SmonBindColumn compares it with the host length.
    c->cbColDef = static_cast<int32_t>(elem);
    c->pValue = buf;
    c->fDirect = 0;
    return BindColToLib(ctx, h, c, buf, elem, &c->cbValue);
}

namespace {

// The column buffer and length words of an array binding, made anew only when the rows
// or the element grow; the kept first bytes for a column bound straight into its host.
int ArrayBuffers(SMONDAT* ctx, SMONHANDLE* conn, SMONBIND* c, int32_t n, int16_t route, int64_t elem)
{
    // Row capacity only grows. Going from 100 rows to 50 keeps the blocks; going to 200 replaces
    // the length words and sets cbArrayElem to 0, which forces a new value buffer below, on a
    // later call too if this one fails midway.
    if (c->cArrayRows < n) {
        SmonPoolFree(reinterpret_cast<void**>(&c->pcbValues));
        SmonPoolFree(reinterpret_cast<void**>(&c->pSave));
        c->cbArrayElem = 0;
        void* words = nullptr;
        if (SmonPoolAlloc64(ctx, conn, sizeof(int32_t) * uint64_t(n), &words) != SMON_SUCCESS) return SMON_ERROR;
        c->pcbValues = static_cast<int32_t*>(words);
        c->cArrayRows = n;
    }
    if (route == SMON_ROUTE_TEXT_HOST && c->pSave == nullptr) {
        void* save = nullptr;
        // One byte per row of capacity, not of the current array size, so the block also serves
        // later calls with fewer rows.
        if (SmonPoolAlloc(ctx, conn, static_cast<uint32_t>(c->cArrayRows), &save) != SMON_SUCCESS) return SMON_ERROR;
        c->pSave = static_cast<unsigned char*>(save);
    }
    // A different element size, smaller as well as larger, makes a new buffer. The text-host route
    // skips this, as the rows go into the host array itself.
    if (route != SMON_ROUTE_TEXT_HOST && (c->cbArrayElem != elem || c->pValue == nullptr)) {
        void* buf = nullptr;
        if (elem <= 0 || elem > INT32_MAX) {
            SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
            return SMON_ERROR;
        }
        // The new buffer is taken before the old one is freed, so a failed allocation leaves the
        // column with a buffer. Seven bytes by 100 rows make 700, plus the closing zero.
        if (TakeBuffer(ctx, conn, elem * c->cArrayRows, &buf) != SMON_SUCCESS) return SMON_ERROR;
        SmonPoolFree(&c->pValue);
        c->pValue = buf;
        c->cbArrayElem = static_cast<int32_t>(elem);
    }
    return SMON_SUCCESS;
}

// Step 5: the column rebound as an array of the statement's array size, on the route
// chosen for its host variable.
int BindArrayColumn(SMONDAT* ctx, SMONSTMT* stmt, SMONBIND* c, int16_t h, int32_t L, void* A)
{
    const int32_t n = stmt->cArraySize;
    // The route settles the element size, the target and the buffer type together. A text of
    // length 20 on the text-host route has elements of 21 bytes in the caller's array; on the text
    // route they are 24 bytes in the column buffer.
    const int16_t route = SmonChooseRoute(stmt, c, h, L, A);
    int64_t elem = c->cbColDef;
    if (route == SMON_ROUTE_TEXT_HOST)
        elem = int64_t{L} + 1;
    else if (route == SMON_ROUTE_NUMBER)
        elem = sizeof(double);
    else if (h == SMON_HOST_SHORT)
        elem = kArrayElemShort;
    else if (h == SMON_HOST_LONG)
        elem = kArrayElemLong;
    else if (IsTextHost(h))
        elem = int64_t{L} + kArrayElemTextExtra;
    if (ArrayBuffers(ctx, stmt->pConn, c, n, route, elem) != SMON_SUCCESS) return SMON_ERROR;
    // Clears the length words of the rows in use, so that none from an earlier fetch is left
    // behind.
    std::fill_n(c->pcbValues, n, 0);
    c->fRoute = route;
    c->fDirect = 0;
    c->cbColDef = static_cast<int32_t>(elem);
    SQLSMALLINT fCType = SMON_C_CHAR;
    void* target = c->pValue;
    if (route == SMON_ROUTE_TEXT_HOST)
        target = A;
    else if (route == SMON_ROUTE_NUMBER)
        fCType = SQL_C_DOUBLE;
    const SQLRETURN rc = SmonCall(SmonLib().SQLBindCol, stmt->hstmt, c->iNo, fCType, target,
                                  static_cast<SQLINTEGER>(elem), c->pcbValues);
    if (rc == SQL_SUCCESS) return SMON_SUCCESS;
    // Back to the text route, so that a refused binding is not later handled as if the library had
    // filled the host array or doubles.
    c->fRoute = SMON_ROUTE_TEXT;
    SmonGetDbmsError(ctx);
    return SMON_ERROR;
}

// A column the library holds as an array goes back to a buffer of its describe, read
// one row at a time through its own length word.
int BindSingleColumn(SMONDAT* ctx, SMONSTMT* stmt, SMONBIND* c)
{
    SmonPoolFree(reinterpret_cast<void**>(&c->pcbValues));
    SmonPoolFree(reinterpret_cast<void**>(&c->pSave));
    c->cArrayRows = c->cbArrayElem = 0;
    c->fRoute = SMON_ROUTE_TEXT;
    // cbColDef was overwritten by the array binding, so the size is worked out again from the
    // described type and size.
    const int64_t elem = DescribeElem(c->fColType, static_cast<uint32_t>(c->cbColSize));
    if (elem <= 0) return SMON_SUCCESS;  // a varchar of size 0 takes its buffer below
    void* buf = nullptr;
    if (elem > INT32_MAX || TakeBuffer(ctx, stmt->pConn, elem, &buf) != SMON_SUCCESS) return SMON_ERROR;
    SmonPoolFree(&c->pValue);
    c->pValue = buf;
    c->cbColDef = static_cast<int32_t>(elem);
    c->fDirect = 0;
    return BindColToLib(ctx, stmt->hstmt, c, buf, elem, &c->cbValue);
}

}  // namespace

int SmonBindColumn(SMONDAT* ctx, SMONSTMT* stmt, SMONBIND* c, int16_t h, int32_t L, void* A)
{
    SMONHANDLE* conn = stmt->pConn;
    SQLHSTMT hs = stmt->hstmt;
    // Every buffer length below is derived from L: one that 32 bits cannot carry is refused.
    if (IsTextHost(h) && !SmonHostShapeOk(h, L, 0)) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_CONVERSION);
        return SMON_ERROR;
    }
    // The statement no longer fetches arrays but the column is still set up for them. This must
    // come first, because the steps below use the single-row buffer and its cbColDef.
    if (stmt->cArraySize <= 0 && c->cArrayRows > 0 && BindSingleColumn(ctx, stmt, c) != SMON_SUCCESS)
        return SMON_ERROR;
    const int32_t e = c->fColType == SMON_SQL_BINARY ? 0 : 1;
    if (c->fColType == SMON_SQL_VARCHAR && c->cbColSize == 0) {
        void* buf = nullptr;
        SmonPoolFree(&c->pValue);
        // Marks the array blocks as gone, so that ArrayBuffers builds new ones if the column is
        // then bound as an array.
        c->cArrayRows = c->cbArrayElem = 0;
        SmonPoolFree(reinterpret_cast<void**>(&c->pcbValues));
        SmonPoolFree(reinterpret_cast<void**>(&c->pSave));
        if (L < 0 || TakeBuffer(ctx, conn, int64_t{L} + 1, &buf) != SMON_SUCCESS) {
            if (L < 0) SmonSetCtxStatus(ctx, SMON_CTX_POOL_ALLOC);
            return SMON_ERROR;
        }
        // Made anew on each call, since its size comes from the host length and not from the
        // column, and the next variable may be longer.
        c->pValue = buf;
        c->cbColDef = L + 1;
        c->fDirect = 0;
    }
    // Tells the library the host's length so that it cuts longer values itself: a CHAR(10) column
    // with its 21-byte buffer, read into a text of length 5, is bound with 6 bytes. For a varchar
    // of size 0 this is the first binding of the buffer just made, as its cbColDef is L + 1.
    if (c->cbColDef > L && (c->fColType == SMON_SQL_CHAR || c->fColType == SMON_SQL_VARCHAR) && IsTextHost(h))
        SmonCall(SmonLib().SQLBindCol, hs, c->iNo, c->fBufType, c->pValue, static_cast<SQLINTEGER>(L + e),
                 &c->cbValue);
    // A mismatch is reported through fTypeErr while the call itself succeeds, so a caller has to
    // look at the flag as well as the return value.
    if (TextOnlyColumn(c) && !IsPlainText(h)) {
        stmt->fTypeErr = 1;
        return SMON_SUCCESS;
    }
    if (stmt->cArraySize > 0) return BindArrayColumn(ctx, stmt, c, h, L, A);
    const bool fNullOpt = (ctx->fSmonOpt & SMON_OPT_NULL) != 0;
    // Without the null option, columns other than binary stay on the column buffer, and the value
    // is moved to the host variable after the fetch.
    if (!fNullOpt && c->fColType != SMON_SQL_BINARY) return SMON_SUCCESS;
    // Straight into the variable, never with a buffer length past its size: a type 12
    // variable takes L + 1 bytes with its terminator; a type 11 variable has no room for
    // one and stays on the column buffer unless the column is binary.
    const bool fCharCol = c->fColType == SMON_SQL_CHAR || c->fColType == SMON_SQL_VARCHAR;
    void* addr = nullptr;
    int64_t cb = 0;
    if (h == SMON_HOST_FIXED_TEXT && c->fColType == SMON_SQL_BINARY)
        addr = A, cb = L;
    else if (h == SMON_HOST_TEXT && (fCharCol || c->fColType == SMON_SQL_BINARY))
        addr = A, cb = int64_t{L} + 1;
    else if (h == SMON_HOST_TEXT16 && c->fColType == SMON_SQL_BINARY)
        addr = static_cast<char*>(A) + 2, cb = L;
    else if (h == SMON_HOST_TEXT32 && c->fColType == SMON_SQL_BINARY)
        addr = static_cast<char*>(A) + 4, cb = L;
    // No combination matched, or there is no usable address or length: the binding to the column
    // buffer stays in force.
    if (addr == nullptr || A == nullptr || L < 0) return SMON_SUCCESS;
    if (BindColToLib(ctx, hs, c, addr, cb, &c->cbValue) != SMON_SUCCESS) return SMON_ERROR;
    // Set only after the library has accepted the host address, so the flag never stands for a
    // binding that failed here.
    c->fDirect = 1;
    return SMON_SUCCESS;
}

extern "C" {

int16_t _SqxIBind(SMONREQHEAD head, int16_t fHostType, int16_t cHostDim, int16_t cHostDim2, int32_t cbHost,
                  int32_t iScale, void* pHost, int16_t fSqlType)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SMONHANDLE* conn = nullptr;
    SMONSTMT* stmt = nullptr;
    if (SmonHeadStmt(ctx, head, &conn, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    // Done before any later check can fail, so even a refused call makes the next execution go
    // through every parameter again.
    SmonParamsChanged(stmt);
    SMONBIND* b = stmt->pParamCur;
    // Each call binds the next parameter. With three records and a null cursor, the calls take
    // records 1, 2 and 3, and the fourth finds the cursor on the tail and appends record 4.
    if (stmt->pParamHead == nullptr || (b != nullptr && b == stmt->pParamTail)) {
        if (AppendBind(ctx, conn, stmt, 0, &b) != SMON_SUCCESS) return SMON_ERROR;
    } else {
        b = b == nullptr ? stmt->pParamHead : b->pNext;
        stmt->pParamCur = b;
    }
    SetUpParam(b, fHostType, cHostDim, cHostDim2, cbHost, iScale, pHost);
    // The cursor has already moved, so after a refusal the next call goes on to the following
    // ordinal and does not repeat this one.
    if (!AcceptedSqlType(fSqlType)) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_SQL_TYPE);
        return SMON_ERROR;
    }
    b->fColType = fSqlType;
    if (SmonHostVarType(ctx, conn, stmt, b) != SMON_SUCCESS) return SMON_ERROR;
    return BindParamToLib(ctx, stmt->hstmt, b) == SMON_SUCCESS ? SMON_SUCCESS : SMON_ERROR;
}

int16_t _SqxOBind(SMONREQHEAD head, int16_t fHostType, int16_t cHostDim, int16_t cHostDim2, int32_t cbHost,
                  int32_t iScale, void* pHost)
{
    SMONDAT* ctx = nullptr;
    if (SmonFindCtxFor(head.pSmonDat, &ctx) != SMON_SUCCESS || ctx == nullptr) return SMON_NO_CONTEXT;
    SMONHANDLE* conn = nullptr;
    SMONSTMT* stmt = nullptr;
    if (SmonHeadStmt(ctx, head, &conn, &stmt) != SMON_SUCCESS) return SMON_ERROR;
    // Columns must have been described before variables can be attached; with no column list at
    // all the status differs from the one for running out of columns.
    if (stmt->pColHead == nullptr) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_COLUMN);
        return SMON_ERROR;
    }
    SMONBIND* c = stmt->pColCur;
    // A type of 0 marks a record that was reset and not described again, left from a statement
    // with more columns; it counts as the end of the list.
    if (c == nullptr || c->fColType == 0) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_COLUMN_LEFT);
        return SMON_ERROR;
    }
    stmt->fTypeErr = 0;
    if (TextOnlyColumn(c) && !IsPlainText(fHostType)) {
        // Returns before the cursor moves, so a corrected call meets the same column again. The
        // status tells array fetches from single-row ones.
        SmonSetBothStatus(conn, stmt, stmt->cArraySize > 0 ? SMON_CONN_ARRAY_MISMATCH : SMON_CONN_TYPE_MISMATCH);
        return SMON_ERROR;
    }
    // Only notes the variable; nothing is bound to the library here. SmonBindColumn does that from
    // the host type, length and address.
    c->fUse = 1;
    c->fHostType = fHostType;
    c->cHostDim = cHostDim;
    c->cHostDim2 = cHostDim2;
    c->cbHost = cbHost;
    c->iScale = iScale;
    c->pHost = pHost;
    stmt->pColCur = c->pNext;
    // One column fewer is waiting for a variable; the count goes down only when a column was
    // really taken.
    --stmt->cUnboundCols;
    return SMON_SUCCESS;
}

}  // extern "C"
