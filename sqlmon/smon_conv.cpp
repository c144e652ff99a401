// Host-variable values: the input conversion before an execution (lengths, counted text,
// decimals, array rebinding, null flags) and the output move after a fetch.
#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string>

#include "smon.h"

namespace {

constexpr int32_t kDecimalTextExtra = 4;  // sign, point, a leading digit and spare
constexpr char kZeroText[] = "0";
constexpr int32_t kNullItem = -1;
// What the run time's decimal descriptor can carry: 8 bits each for digits and scale.
constexpr int32_t kDecimalFieldMax = 255;
constexpr int32_t kNegativeScaleMin = -84;  // Oracle's smallest scale
// Text lengths whose derived sizes (a count in front, a terminator, spare) fit 32 bits.
constexpr int32_t kTextLengthMax = INT32_MAX - 8;
constexpr int32_t kText16Max = UINT16_MAX;  // a 16-bit count cannot say more

// The 16- or 32-bit count of a counted text, within 0..L.
int32_t CountOf(const void* elem, int16_t h, int32_t L)
{
    int64_t count = 0;
    if (h == SMON_HOST_TEXT16) {
        uint16_t c16 = 0;
        std::memcpy(&c16, elem, sizeof c16);
        count = c16;
    } else {
        int32_t c32 = 0;
        std::memcpy(&c32, elem, sizeof c32);
        count = c32;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, std::max(L, 0)));
}

void SetCount(void* elem, int16_t h, int32_t count)
{
    if (h == SMON_HOST_TEXT16) {
        const auto c16 = static_cast<uint16_t>(count);
        std::memcpy(elem, &c16, sizeof c16);
    } else {
        std::memcpy(elem, &count, sizeof count);
    }
}

int32_t Prefix(int16_t h) { return h == SMON_HOST_TEXT16 ? 2 : h == SMON_HOST_TEXT32 ? 4 : 0; }

// An indicator item of a row, read by its type; 0 for an unknown type.
int32_t IndItem(const SMONBIND* b, int32_t r)
{
    const char* p = static_cast<const char*>(b->pInd);
    switch (b->fIndType) {
    case SMON_IND_SHORT: {
        int16_t v = 0;
        std::memcpy(&v, p + 2 * r, sizeof v);
        return v;
    }
    case SMON_IND_LONG: {
        int32_t v = 0;
        std::memcpy(&v, p + 4 * r, sizeof v);
        return v;
    }
    case SMON_IND_BYTE: return static_cast<signed char>(p[r]);
    default: return 0;
    }
}

bool KnownInd(int16_t t) { return t == SMON_IND_SHORT || t == SMON_IND_LONG || t == SMON_IND_BYTE; }

void PutLongInd(SMONBIND* c, int32_t r, int32_t v)
{
    if (c->fIndType != SMON_IND_LONG || c->pInd == nullptr) return;
    std::memcpy(static_cast<char*>(c->pInd) + 4 * int64_t{r}, &v, sizeof v);
}

// A NULL fetched into a host element: the indicator, and with ZEBSQLNULL the element
// cleared as the text route clears it.
void MoveNull(SMONBIND* c, int32_t r, char* elem, const SmonDecimal& dec, bool fNullOpt)
{
    PutLongInd(c, r, kNullItem);
    if (!fNullOpt) return;
    const int32_t L = c->cbHost;
    switch (c->fHostType) {
    case SMON_HOST_SHORT: apprt_text_to_short(1, 1, kZeroText, reinterpret_cast<int16_t*>(elem)); break;
    case SMON_HOST_LONG: std::memset(elem, 0, sizeof(int32_t)); break;
    case SMON_HOST_DECIMAL: apprt_text_to_decimal(APPRT_FIXED_TEXT(1), kZeroText, dec.dDec, elem); break;
    case SMON_HOST_FIXED_TEXT: std::memset(elem, ' ', static_cast<size_t>(std::max(L, 0))); break;
    case SMON_HOST_TEXT: elem[0] = '\0'; break;
    case SMON_HOST_TEXT16:
    case SMON_HOST_TEXT32: SetCount(elem, c->fHostType, 0); break;
    default: break;
    }
}

// A number fetched as a double into an integer element: what the text route's parse
// takes (a whole number within the type) is stored, anything else fails as it does.
template <class Int>
bool NumberInto(double d, char* elem)
{
    if (!(d >= std::numeric_limits<Int>::min() && d <= std::numeric_limits<Int>::max())) return false;
    const auto v = static_cast<Int>(d);
    if (static_cast<double>(v) != d) return false;  // a fraction
    std::memcpy(elem, &v, sizeof v);
    return true;
}

// The delivered rows of a column on the number route, in row order as MoveRow would.
int MoveNumbers(SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* c, int32_t rows, bool fNullOpt)
{
    const bool fShort = c->fHostType == SMON_HOST_SHORT;
    const bool fLongInd = c->fIndType == SMON_IND_LONG && c->pInd != nullptr;
    const int64_t elemSize = fShort ? sizeof(int16_t) : sizeof(int32_t);
    const auto* values = static_cast<const double*>(c->pValue);
    const int32_t* words = c->pcbValues;
    char* host = static_cast<char*>(c->pHost);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t w = words[r];
        char* elem = host + elemSize * r;
        if (w < 0) {
            if (w == SQL_NULL_DATA) MoveNull(c, r, elem, SmonDecimal{}, fNullOpt);
            continue;
        }
        if (!(fShort ? NumberInto<int16_t>(values[r], elem) : NumberInto<int32_t>(values[r], elem))) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_CONVERT_FAILED);
            return SMON_ERROR;
        }
        if (fLongInd) PutLongInd(c, r, 0);
    }
    return SMON_SUCCESS;
}


// One fetched row of one column into its host element.
int MoveRow(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* c, int32_t r, bool fNullOpt)
{
    const int32_t n = stmt->cArraySize;
    const int32_t w = n > 0 ? c->pcbValues[r] : c->cbValue;
    const int16_t h = c->fHostType;
    const int32_t L = c->cbHost;
    SmonDecimal dec{};
    if (h == SMON_HOST_DECIMAL && !SmonDecimalOf(L, c->iScale, &dec)) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_CONVERSION);
        return SMON_ERROR;
    }
    const int64_t elemSize = SmonHostElemSize(h, L, c->iScale);
    char* elem = static_cast<char*>(c->pHost) + elemSize * r;
    const char* text = c->pValue != nullptr ? static_cast<const char*>(c->pValue) + int64_t{c->cbColDef} * r : nullptr;
    if (w == SQL_NULL_DATA) {
        MoveNull(c, r, elem, dec, fNullOpt);
        return SMON_SUCCESS;
    }
    if (w < 0) return SMON_SUCCESS;
    // The text the library really left: never more than the element holds.
    const int32_t e = c->fColType == SMON_SQL_BINARY ? 0 : 1;
    const int32_t inBuf = text != nullptr ? std::min(w, std::max(c->cbColDef - e, 0)) : 0;
    if (h == SMON_HOST_SHORT || h == SMON_HOST_LONG || h == SMON_HOST_DECIMAL) {
        int32_t rc = -1;
        if (text != nullptr) {
            if (h == SMON_HOST_SHORT) rc = apprt_text_to_short(1, inBuf, text, reinterpret_cast<int16_t*>(elem));
            else if (h == SMON_HOST_LONG) rc = apprt_text_to_long(1, inBuf, text, reinterpret_cast<int32_t*>(elem));
            else rc = SmonDecimalFromText(text, static_cast<size_t>(inBuf), dec, elem);
        }
        if (rc != 0) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_CONVERT_FAILED);
            return SMON_ERROR;
        }
        PutLongInd(c, r, 0);
        return SMON_SUCCESS;
    }
    if (h < SMON_HOST_FIXED_TEXT || h > SMON_HOST_TEXT32) return SMON_SUCCESS;
    (void)ctx;
    char* part = elem + Prefix(h);
    const int32_t cap = std::max(L, 0);
    int32_t k = 0, copied = 0;
    if (c->fDirect == 1) {
        copied = std::min(w, cap);
    } else {
        if (c->fColType == SMON_SQL_NUMERIC)
            while (k < inBuf && text[k] == ' ') ++k;
        copied = std::min(inBuf - k, cap);
        if (copied > 0) std::memmove(part, text + k, static_cast<size_t>(copied));
    }
    const int32_t v = w - k;
    if (h == SMON_HOST_FIXED_TEXT) {
        if (c->fColType != SMON_SQL_BINARY && copied < cap)
            std::memset(part + copied, ' ', static_cast<size_t>(cap - copied));
    } else if (h == SMON_HOST_TEXT) {
        part[copied] = '\0';
    } else {
        SetCount(elem, h, copied);
    }
    PutLongInd(c, r, v > copied ? v : 0);
    return SMON_SUCCESS;
}

}  // namespace

bool SmonDecimalOf(int32_t L, int32_t S, SmonDecimal* out)
{
    if (L < 0 || L > kDecimalFieldMax || S < kNegativeScaleMin || S > kDecimalFieldMax || L + std::max(S, 0) < 1)
        return false;
    const int32_t digitsScale = std::max(S, 0);
    out->dDec = APPRT_DECIMAL(L, digitsScale);
    out->dText = APPRT_TEXT(L + digitsScale + kDecimalTextExtra);
    out->cZeros = std::max(-S, 0);
    out->cbText = L + digitsScale + kDecimalTextExtra + out->cZeros + 1;
    out->cbElem = APPRT_DECIMAL_BYTES(int64_t{L}, int64_t{digitsScale});
    return true;
}

std::string SmonShiftPoint(const char* text, size_t cb, int32_t cZeros)
{
    const std::string whole(text, strnlen(text, cb));
    size_t i = whole.find_first_not_of(' ');
    const size_t end = whole.find_last_not_of(' ');
    if (i == std::string::npos) return whole;
    std::string sign;
    if (whole[i] == '+' || whole[i] == '-') sign = whole[i++];
    std::string digits, frac;
    bool fPoint = false;
    for (; i <= end; ++i) {
        const char ch = whole[i];
        if (ch == '.' && !fPoint)
            fPoint = true;
        else if (ch >= '0' && ch <= '9')
            (fPoint ? frac : digits) += ch;
        else
            return whole;  // not a plain number: the run time judges it as it is
    }
    if (digits.size() < static_cast<size_t>(cZeros)) digits.insert(0, cZeros - digits.size(), '0');
    const size_t cut = digits.size() - static_cast<size_t>(cZeros);
    return sign + (cut == 0 ? "0" : digits.substr(0, cut)) + "." + digits.substr(cut) + frac;
}

int32_t SmonDecimalFromText(const char* text, size_t cb, const SmonDecimal& dec, void* elem)
{
    if (dec.cZeros == 0)
        return cb <= UINT16_MAX ? apprt_text_to_decimal(APPRT_FIXED_TEXT(cb), text, dec.dDec, elem) : -1;
    const std::string shifted = SmonShiftPoint(text, cb, dec.cZeros);
    if (shifted.size() > UINT16_MAX) return -1;
    return apprt_text_to_decimal(APPRT_FIXED_TEXT(shifted.size()), shifted.c_str(), dec.dDec, elem);
}

bool SmonHostShapeOk(int16_t h, int32_t L, int32_t S)
{
    SmonDecimal dec{};
    switch (h) {
    case SMON_HOST_FIXED_TEXT:
    case SMON_HOST_TEXT:
    case SMON_HOST_TEXT32: return L >= 0 && L <= kTextLengthMax;
    case SMON_HOST_TEXT16: return L >= 0 && L <= kText16Max;
    case SMON_HOST_DECIMAL: return SmonDecimalOf(L, S, &dec);
    default: return true;
    }
}

void SmonConvDesc(int16_t fKind, int32_t cbHost, int32_t iScale, uint32_t* pDesc)
{
    SmonDecimal dec{};
    if (!SmonDecimalOf(cbHost, iScale, &dec)) return;
    if (fKind == SMON_HOST_FIXED_TEXT || fKind == SMON_HOST_TEXT || fKind == SMON_HOST_TEXT16)
        *pDesc = dec.dText;
    else if (fKind == SMON_HOST_DECIMAL)
        *pDesc = dec.dDec;
}

namespace {

// Counted text of n rows into terminated texts of the work buffer (L + 1 bytes a row).
int CountedArray(SMONHANDLE* conn, SMONBIND* b, int32_t n)
{
    SMONDAT* ctx = conn->pSmonDat;
    const int32_t L = b->cbHost;
    const int16_t h = b->fHostType;
    const int64_t stride = int64_t{L} + 1, elemSize = SmonHostElemSize(h, L, 0);
    void* work = nullptr;
    if (SmonPoolAlloc64(ctx, conn, static_cast<uint64_t>(stride) * uint64_t(n), &work) != SMON_SUCCESS)
        return SMON_ERROR;
    SmonPoolFree(&b->pWork);
    b->pWork = work;
    for (int32_t i = 0; i < n && b->pHost != nullptr; ++i) {
        const char* src = static_cast<const char*>(b->pHost) + elemSize * i;
        char* dst = static_cast<char*>(work) + stride * i;
        const int32_t cnt = CountOf(src, h, L);
        std::memcpy(dst, src + Prefix(h), static_cast<size_t>(cnt));
        dst[cnt] = '\0';
    }
    b->cbValue = SQL_NTS;
    // Without a variable the library is handed no value, and refuses it as for any type.
    b->pValue = b->pHost != nullptr ? work : nullptr;
    b->cbColDef = L + 1;
    return SMON_SUCCESS;
}

// Decimals of n rows (one without arrays) into their texts.
int DecimalTexts(SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* b, int32_t n)
{
    SMONDAT* ctx = conn->pSmonDat;
    SmonDecimal dec{};
    if (!SmonDecimalOf(b->cbHost, b->iScale, &dec) || b->pHost == nullptr) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_CONVERT_FAILED);
        return SMON_ERROR;
    }
    const int64_t stride = dec.cbText;
    // The work buffer is the binding's text buffer; a leftover of an earlier binding goes.
    if (b->pWork != b->pValue) {
        SmonPoolFree(&b->pWork);
        b->pWork = b->pValue;
    }
    if (n > 1) {
        void* work = nullptr;
        if (SmonPoolAlloc64(ctx, conn, static_cast<uint64_t>(stride) * uint64_t(n), &work) != SMON_SUCCESS)
            return SMON_ERROR;
        SmonPoolFree(&b->pWork);
        b->pWork = b->pValue = work;
    }
    for (int32_t i = 0; i < std::max(n, 1); ++i) {
        const char* src = static_cast<const char*>(b->pHost) + dec.cbElem * i;
        char* dst = static_cast<char*>(b->pWork) + stride * i;
        if (b->pWork == nullptr || apprt_decimal_to_text(dec.dDec, src, dec.dText, dst) != 0) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_CONVERT_FAILED);
            return SMON_ERROR;
        }
        // A negative scale: the decimal holds the value without its last zeros.
        if (dec.cZeros > 0 && std::strcmp(dst, kZeroText) != 0) {
            const size_t len = std::strlen(dst);
            std::memset(dst + len, '0', static_cast<size_t>(dec.cZeros));
            dst[len + static_cast<size_t>(dec.cZeros)] = '\0';
        }
    }
    b->cbValue = SQL_NTS;
    b->pValue = b->pWork;
    b->cbColDef = static_cast<int32_t>(stride);
    return SMON_SUCCESS;
}

// A parameter the library holds as an array goes back to its single binding: the value
// address and length word of the host-variable table.
int SingleParam(SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* b)
{
    SmonPoolFree(reinterpret_cast<void**>(&b->pcbValues));
    b->cArrayRows = 0;
    const int16_t h = b->fHostType;
    if (h == SMON_HOST_TEXT16 || h == SMON_HOST_TEXT32) {
        b->pValue = b->pHost != nullptr ? static_cast<char*>(b->pHost) + Prefix(h) : nullptr;
        b->cbColDef = b->cbHost;
    }
    SQLHSTMT hs = nullptr;
    if (SmonGetStmtHandle(conn, stmt, &hs) != SMON_SUCCESS) return SMON_ERROR;
    const SQLRETURN rc = SmonCall(SmonLib().SQLBindParam, hs, b->iNo, b->fBufType, b->fSQLType,
                                  static_cast<SQLUINTEGER>(b->cbColDef), SQLSMALLINT{0}, b->pValue, &b->cbValue);
    if (rc == SQL_SUCCESS) return SMON_SUCCESS;
    SmonGetDbmsError(conn->pSmonDat);
    return SMON_ERROR;
}

}  // namespace

int SmonConvInVars(SMONHANDLE* conn, SMONSTMT* stmt, SMONBIND* b)
{
    SMONDAT* ctx = conn->pSmonDat;
    const int32_t L = b->cbHost, n = stmt->cArraySize;
    const int16_t h = b->fHostType;
    // After arrays, single values are read through the binding of the host-variable table
    // again (the decimal's below, once its text is made).
    if (n <= 0 && b->cArrayRows > 0 && h != SMON_HOST_DECIMAL && SingleParam(conn, stmt, b) != SMON_SUCCESS)
        return SMON_ERROR;
    // Single values the library reads from the variable itself: only the length word.
    if (n <= 0 && h == SMON_HOST_LONG) {
        b->cbValue = sizeof(int32_t);
        return SMON_SUCCESS;
    }
    if (n <= 0 && h == SMON_HOST_TEXT && L >= 0) {
        b->cbValue = SQL_NTS;
        return SMON_SUCCESS;
    }
    if (!SmonHostShapeOk(h, L, b->iScale)) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_CONVERSION);
        return SMON_ERROR;
    }
    switch (h) {
    case SMON_HOST_SHORT: b->cbValue = 2; break;
    case SMON_HOST_LONG: b->cbValue = 4; break;
    case SMON_HOST_FIXED_TEXT: b->cbValue = L; break;
    case SMON_HOST_TEXT: b->cbValue = n > 0 ? L + 1 : SQL_NTS; break;
    case SMON_HOST_TEXT16:
    case SMON_HOST_TEXT32:
        if (n > 0) {
            if (CountedArray(conn, b, n) != SMON_SUCCESS) return SMON_ERROR;
        } else {
            // Without a variable there is no count: the library refuses the value as any type's.
            b->cbValue = b->pHost != nullptr ? CountOf(b->pHost, h, L) : SQL_NTS;
        }
        break;
    case SMON_HOST_DECIMAL:
        if (DecimalTexts(conn, stmt, b, n) != SMON_SUCCESS) return SMON_ERROR;
        if (n <= 0 && b->cArrayRows > 0 && SingleParam(conn, stmt, b) != SMON_SUCCESS) return SMON_ERROR;
        break;
    default:
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_CONVERSION);
        return SMON_ERROR;
    }
    if (n <= 0) return SMON_SUCCESS;
    // The length words of an earlier execution serve again when they hold n rows.
    if (b->pcbValues == nullptr || b->cArrayRows < n) {
        void* words = nullptr;
        if (SmonPoolAlloc64(ctx, conn, sizeof(int32_t) * uint64_t(n), &words) != SMON_SUCCESS) return SMON_ERROR;
        SmonPoolFree(reinterpret_cast<void**>(&b->pcbValues));
        b->pcbValues = static_cast<int32_t*>(words);
        b->cArrayRows = n;
    }
    std::fill_n(b->pcbValues, n, b->cbValue);
    SQLHSTMT hs = nullptr;
    if (SmonGetStmtHandle(conn, stmt, &hs) != SMON_SUCCESS) return SMON_ERROR;
    const SQLRETURN rc = SmonCall(SmonLib().SQLBindParam, hs, b->iNo, b->fBufType, b->fSQLType,
                                  static_cast<SQLUINTEGER>(b->cbColDef), SQLSMALLINT{0}, b->pValue, b->pcbValues);
    if (rc == SQL_SUCCESS) return SMON_SUCCESS;
    SmonGetDbmsError(ctx);
    return SMON_ERROR;
}

// The length word of a single value the library reads from the variable itself; false
// for a type that needs its conversion.
inline bool SingleLength(SMONBIND* b)
{
    switch (b->fHostType) {
    case SMON_HOST_SHORT: b->cbValue = sizeof(int16_t); return true;
    case SMON_HOST_LONG: b->cbValue = sizeof(int32_t); return true;
    case SMON_HOST_TEXT: b->cbValue = SQL_NTS; return b->cbHost >= 0;
    case SMON_HOST_FIXED_TEXT: b->cbValue = b->cbHost; return b->cbHost >= 0;
    default: return false;
    }
}

int SmonPrepareParams(SMONHANDLE* conn, SMONSTMT* stmt)
{
    const int32_t n = stmt->cArraySize;
    // Length words the last execution set still hold: nothing to convert or apply.
    if (stmt->fPlainParams != 0 && n <= 0) return SMON_SUCCESS;
    bool fPlain = n <= 0;
    for (SMONBIND* b = stmt->pParamHead; b != nullptr && b->fUse == 1; b = b->pNext) {
        // Flags exist for ordinals 1 to 4096 only.
        const bool fNull = b->iNo >= 1 && b->iNo <= SMON_NULL_FLAGS && stmt->fNullFlag[b->iNo - 1] == 1;
        if (n <= 0 && b->cArrayRows == 0 && SingleLength(b)) {
            if (fNull) b->cbValue = SQL_NULL_DATA;
            fPlain = fPlain && !fNull;
            continue;
        }
        fPlain = false;
        // Checked before anything reads n elements of the variable or its indicator.
        if (n > 0 && ((b->cHostDim >= 1 && b->cHostDim < n) || (fNull && b->cIndDim >= 1 && b->cIndDim < n))) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_ARRAY_SHORT);
            return SMON_ERROR;
        }
        if (n > 0 && fNull && (!KnownInd(b->fIndType) || b->pInd == nullptr)) {
            SmonSetBothStatus(conn, stmt, SMON_CONN_BAD_NULL);
            return SMON_ERROR;
        }
        if (SmonConvInVars(conn, stmt, b) != SMON_SUCCESS) return SMON_ERROR;
        if (!fNull) continue;
        if (n <= 0) {
            b->cbValue = SQL_NULL_DATA;
            continue;
        }
        for (int32_t i = 0; i < n; ++i)
            if (IndItem(b, i) == kNullItem) b->pcbValues[i] = SQL_NULL_DATA;
    }
    stmt->fPlainParams = fPlain ? 1 : 0;
    return SMON_SUCCESS;
}

int SmonMoveOutVars(SMONDAT* ctx, SMONHANDLE* conn, SMONSTMT* stmt)
{
    const int32_t n = stmt->cArraySize;
    int64_t rows = 1;
    if (n > 0) {
        rows = int64_t{static_cast<int32_t>(stmt->err.dwInfo[2])} - stmt->cRowsMoved;
        rows = std::clamp<int64_t>(rows, 0, n);  // the buffers hold n rows
    }
    const bool fNullOpt = (ctx->fSmonOpt & SMON_OPT_NULL) != 0;
    // The columns the library wrote into the host arrays come first, whatever the move
    // of the others answers: each row as the text route leaves it, the others as before.
    if (n > 0) {
        for (SMONBIND* c = stmt->pColHead; c != nullptr && c->fUse == 1; c = c->pNext)
            if (c->fRoute == SMON_ROUTE_TEXT_HOST) SmonFinishTextHost(c, static_cast<int32_t>(rows), fNullOpt);
        SmonRestoreStraight(stmt, static_cast<int32_t>(rows));
    }
    if (rows <= 0) return SMON_SUCCESS;
    if (stmt->pColHead == nullptr || stmt->pColHead->fUse != 1) {
        SmonSetBothStatus(conn, stmt, SMON_CONN_NO_OUT_VAR);
        return SMON_ERROR;
    }
    for (SMONBIND* c = stmt->pColHead; c != nullptr && c->fUse == 1; c = c->pNext) {
        if (c->pHost == nullptr || (n > 0 && c->pcbValues == nullptr) || (n > 0 && c->fRoute == SMON_ROUTE_TEXT_HOST))
            continue;
        if (n > 0 && c->fRoute == SMON_ROUTE_NUMBER) {
            if (MoveNumbers(conn, stmt, c, static_cast<int32_t>(rows), fNullOpt) != SMON_SUCCESS) return SMON_ERROR;
            continue;
        }
        for (int32_t r = 0; r < rows; ++r)
            if (MoveRow(ctx, conn, stmt, c, r, fNullOpt) != SMON_SUCCESS) return SMON_ERROR;
    }
    return SMON_SUCCESS;
}
