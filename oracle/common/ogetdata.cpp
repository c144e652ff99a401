// Fetched values into application buffers: SQLGetData, and the one conversion routine
// that knows every pair of row-buffer type and buffer type (also used by the delivery
// of bound columns and by the catalogue results).
#include <cfloat>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "clilog.h"
#include "clidiag.h"
#include "obind.h"
#include "ogetdata.h"
#include "oracli.h"  // ORAGetData is an export
#include "orart.h"

static const char kMod[] = "ogetdata";

// The catalogue modules serve their values when they are linked in; until then the
// references stay null and ORAGetData refuses those results.
#pragma weak ORAGetTablesData
#pragma weak ORAGetColumnsData

namespace {

constexpr double kFloatMax = 3.4028234663852886e+38;

// Integers up to 2^53 and the powers of ten up to 1e22 are exact in a double.
constexpr uint64_t kExactMax = uint64_t{1} << 53;
constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCharBuffer(int16_t fType) { return fType == SQL_C_CHAR || fType == SQL_C_VARCHAR; }
bool IsNumberBuffer(int16_t fType)
{
    return fType == SQL_C_LONG || fType == SQL_C_SHORT || fType == SQL_C_FLOAT || fType == SQL_C_SQLFLOAT ||
           fType == SQL_C_DOUBLE;
}
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Writes a length word of the element's width (2 or 4 bytes); nothing without one.
void PutLength(const CLIDescItem* pApp, int32_t cb)
{
    if (pApp->pcbValue == nullptr) return;
    if (pApp->cbLenWidth == 2) {
        const auto v = static_cast<int16_t>(cb);
        std::memcpy(pApp->pcbValue, &v, sizeof v);
    } else if (pApp->cbLenWidth == 4) {
        std::memcpy(pApp->pcbValue, &cb, sizeof cb);
    }
}

template <typename T>
void Store(void* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Characters of the value up to the first terminator, at most cb.
int32_t TextLength(const char* p, int32_t cb)
{
    const void* z = std::memchr(p, '\0', static_cast<size_t>(cb));
    return z == nullptr ? cb : static_cast<int32_t>(static_cast<const char*>(z) - p);
}

// The longest leading part of the text that forms a decimal number (blanks, a sign,
// digits with a point, an exponent), read without the locale; 0 without one.
double ReadNumber(const char* p, int32_t cb)
{
    int32_t i = 0;
    while (i < cb && IsBlank(p[i])) ++i;
    bool fNeg = false;
    if (i < cb && (p[i] == '+' || p[i] == '-')) fNeg = p[i++] == '-';
    const int32_t iStart = i;
    int32_t cDigits = 0;
    int32_t cIntSig = 0;     // integer digits from the first non-zero one
    int32_t cFracZeros = 0;  // zeros after the point before the first non-zero digit
    bool fNonZero = false;
    // The digits as one integer while it stays exact in a double, and how many of them
    // stand after the point.
    uint64_t uMant = 0;
    bool fExact = true;
    int32_t cFracTaken = 0;
    auto take = [&](char c, bool fFrac) {
        if (!fExact) return;
        if (uMant > (kExactMax - 9) / 10) {
            fExact = false;
            return;
        }
        uMant = uMant * 10 + static_cast<uint64_t>(c - '0');
        if (fFrac) ++cFracTaken;
    };
    for (; i < cb && IsDigit(p[i]); ++i, ++cDigits) {
        if (p[i] != '0') fNonZero = true;
        if (fNonZero) ++cIntSig;
        take(p[i], false);
    }
    if (i < cb && p[i] == '.') {
        for (++i; i < cb && IsDigit(p[i]); ++i, ++cDigits) {
            if (p[i] != '0') fNonZero = true;
            if (!fNonZero) ++cFracZeros;
            take(p[i], true);
        }
    }
    if (cDigits == 0) return 0;
    int32_t iEnd = i;
    long lExp = 0;
    if (i < cb && (p[i] == 'e' || p[i] == 'E')) {
        int32_t j = i + 1;
        bool fExpNeg = false;
        if (j < cb && (p[j] == '+' || p[j] == '-')) fExpNeg = p[j++] == '-';
        if (j < cb && IsDigit(p[j])) {
            for (; j < cb && IsDigit(p[j]); ++j)
                if (lExp < 100000) lExp = lExp * 10 + (p[j] - '0');
            if (fExpNeg) lExp = -lExp;
            iEnd = j;
        }
    }
    // An exact integer and an exact power of ten give the correctly rounded value in one
    // operation, the same value the full reading gives.
    const long lPow = lExp - cFracTaken;
    if (fExact && lPow >= -22 && lPow <= 22) {
        const double m = static_cast<double>(uMant);
        const double d = lPow >= 0 ? m * kPow10[lPow] : m / kPow10[-lPow];
        return fNeg ? -d : d;
    }
    double d = 0;
    const auto res = std::from_chars(p + iStart, p + iEnd, d, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the double range: the side is told by the decimal exponent.
        const long lMag = (cIntSig > 0 ? cIntSig - 1 : -(cFracZeros + 1)) + lExp;
        d = lMag > 0 ? HUGE_VAL : 0.0;
    } else if (res.ec != std::errc()) {
        d = 0;
    }
    return fNeg ? -d : d;
}

// Fixed-width text into a character buffer: the value fills the element width unless a
// terminator ends it earlier.
int TextIntoChar(const ORowData* pRow, const char* pValue, CLIDescItem* pApp)
{
    char* out = static_cast<char*>(pApp->rgbValue);
    const int32_t room = pApp->cbOctedLen;
    const int32_t cbWidth = pRow->cbLen;
    int rc;
    int32_t iStart = 0;
    if (cbWidth <= room) {
        std::memcpy(out, pValue, static_cast<size_t>(cbWidth));
        out[cbWidth] = '\0';
        rc = 0;
    } else if (pRow->fOraType == ORART_NUMBER) {
        // A number keeps its digits: blanks in front go only as far as the room needs.
        while (iStart < cbWidth && cbWidth - iStart > room && pValue[iStart] == ' ') ++iStart;
        if (room >= 0) {
            std::memcpy(out, pValue + iStart, static_cast<size_t>(room));
            out[room] = '\0';
        }
        if (cbWidth - iStart == room)
            rc = 0;
        else
            rc = TextLength(pValue + iStart, cbWidth - iStart) > room ? -1 : 0;
    } else {
        if (room >= 0) {
            std::memcpy(out, pValue, static_cast<size_t>(room));
            out[room] = '\0';
        }
        rc = 1;
    }
    PutLength(pApp, TextLength(pValue + iStart, cbWidth - iStart));
    return rc;
}

// The rest of a VARCHAR or VARRAW value (16-bit length of what is left, then the
// bytes) into a character buffer, as much as the room takes. Bytes are copied as they
// are; a cut value keeps its place for the next call.
int PiecesIntoChar(ORowData* pRow, char* pValue, CLIDescItem* pApp)
{
    char* out = static_cast<char*>(pApp->rgbValue);
    const int32_t room = pApp->cbOctedLen;
    uint16_t cbLeft16 = 0;
    std::memcpy(&cbLeft16, pValue, sizeof cbLeft16);
    // Never past the element, whatever the length word says.
    int32_t iPos = pRow->iDataPos;
    const int32_t cbMax = pRow->cbLen - 2;
    if (iPos < 0 || iPos > cbMax) iPos = cbMax < 0 ? 0 : cbMax;
    int32_t cbLeft = cbLeft16;
    if (cbLeft > cbMax - iPos) cbLeft = cbMax - iPos < 0 ? 0 : cbMax - iPos;
    const char* pRest = pValue + 2 + iPos;

    int rc;
    if (cbLeft <= room) {
        std::memcpy(out, pRest, static_cast<size_t>(cbLeft));
        out[cbLeft] = '\0';
        pRow->iDataPos = 0;
        rc = 0;
    } else {
        // A buffer without room for even the terminator receives nothing.
        const int32_t cbTake = room < 0 ? 0 : room;
        if (room >= 0) {
            std::memcpy(out, pRest, static_cast<size_t>(cbTake));
            out[cbTake] = '\0';
        }
        const auto cbNowLeft = static_cast<uint16_t>(cbLeft - cbTake);
        std::memcpy(pValue, &cbNowLeft, sizeof cbNowLeft);
        pRow->iDataPos = iPos + cbTake;
        rc = 1;
    }
    PutLength(pApp, cbLeft);
    return rc;
}

// A number read from text into an integer buffer of type T; 0 and -1 outside its range.
template <typename T>
int NumberIntoInteger(double d, const ORowData* pRow, void* out)
{
    const int rc = ORAIntegerFit<T>(d, pRow->fChkFrac);
    // Inside the range the conversion truncates as trunc does, without a call.
    Store<T>(out, rc < 0 ? T{0} : static_cast<T>(static_cast<int64_t>(d)));
    return rc;
}

// A number read from a NUMBER item into a numeric buffer.
int NumberIntoBuffer(double d, const ORowData* pRow, CLIDescItem* pApp)
{
    void* out = pApp->rgbValue;
    int rc = 0;
    switch (pApp->fType) {
    case SQL_C_LONG:
        rc = NumberIntoInteger<int32_t>(d, pRow, out);
        break;
    case SQL_C_SHORT:
        rc = NumberIntoInteger<int16_t>(d, pRow, out);
        break;
    case SQL_C_FLOAT:
        if (std::fabs(d) > kFloatMax) return -1;
        Store<float>(out, static_cast<float>(d));
        break;
    default:  // SQL_C_SQLFLOAT and SQL_C_DOUBLE
        Store<double>(out, d);
        break;
    }
    PutLength(pApp, pApp->cbOctedLen);
    return rc;
}

int TextIntoNumber(const ORowData* pRow, const char* pValue, CLIDescItem* pApp)
{
    return NumberIntoBuffer(ReadNumber(pValue, pRow->cbLen), pRow, pApp);
}

// ---- a NUMBER item fetched as doubles ---------------------------------------------------
// The text a number gets in a character item of the run time: an integral value as an
// integer, else the fewest decimals that give the value back, else 15 or 17 significant
// digits with Oracle's exponent form; no zero before the point.
size_t RunTimeNumberText(double d, char* out, size_t cb)
{
    if (std::isnan(d) || std::isinf(d))
        return static_cast<size_t>(std::snprintf(out, cb, "%s", !std::isnan(d) && d < 0 ? "-~" : "~"));
    if (d == std::floor(d) && std::fabs(d) < 1e38) {
        if (std::fabs(d) < 9.2e18) {
            const auto r = std::to_chars(out, out + cb - 1, static_cast<int64_t>(d));
            *r.ptr = '\0';
            return static_cast<size_t>(r.ptr - out);
        }
        return static_cast<size_t>(std::snprintf(out, cb, "%.0f", d));
    }
    const double ad = std::fabs(d);
    if (ad >= 1e-6 && ad < 1e15) {
        for (int k = 1; k <= 15 && ad * kPow10[k] < 9e15; ++k) {
            const double m = std::nearbyint(d * kPow10[k]);
            if (m / kPow10[k] != d) continue;
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(std::fabs(m)));
            const auto n = static_cast<size_t>(r.ptr - digits);
            const auto uk = static_cast<size_t>(k);
            size_t o = 0;
            if (d < 0) out[o++] = '-';
            if (n <= uk) {
                out[o++] = '.';
                for (size_t z = n; z < uk; ++z) out[o++] = '0';
                std::memcpy(out + o, digits, n);
                o += n;
            } else {
                std::memcpy(out + o, digits, n - uk);
                o += n - uk;
                out[o++] = '.';
                std::memcpy(out + o, digits + n - uk, uk);
                o += uk;
            }
            out[o] = '\0';
            return o;
        }
    }
    std::snprintf(out, cb, "%.15g", d);
    if (std::strtod(out, nullptr) != d) std::snprintf(out, cb, "%.17g", d);
    if (char* e = std::strchr(out, 'e')) {
        const int ex = std::atoi(e + 1);
        *e = '\0';
        char mant[40];
        std::snprintf(mant, sizeof mant, "%s", out);
        std::snprintf(out, cb, "%sE%c%02d", mant, ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
    } else {
        char* p = out + (*out == '-' ? 1 : 0);
        if (p[0] == '0' && p[1] == '.') std::memmove(p, p + 1, std::strlen(p + 1) + 1);
    }
    return std::strlen(out);
}

// That text in room bytes as the run time writes it: too long, fewer decimals when the
// integer part fits, else the room filled with '#'.
void RunTimeNumberItem(double d, char* out, size_t room)
{
    char text[64];
    const size_t n = RunTimeNumberText(d, text, sizeof text);
    if (n <= room) {
        std::memcpy(out, text, n);
        return;
    }
    const char* dot = static_cast<const char*>(std::memchr(text, '.', n));
    const bool fExp = std::memchr(text, 'E', n) != nullptr;
    const size_t intLen = dot != nullptr ? static_cast<size_t>(dot - text) : n;
    char buf[96];
    if (!fExp && dot != nullptr && intLen + 1 < room) {
        std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(room - intLen - 1), d);
        char* p = buf + (*buf == '-' ? 1 : 0);
        if (p[0] == '0' && p[1] == '.') std::memmove(p, p + 1, std::strlen(p + 1) + 1);
        if (std::strlen(buf) <= room) {
            std::memcpy(out, buf, std::strlen(buf));
            return;
        }
    }
    if (!fExp && dot != nullptr && intLen <= room && intLen > 0) {
        std::snprintf(buf, sizeof buf, "%.0f", d);
        if (std::strlen(buf) <= room) {
            std::memcpy(out, buf, std::strlen(buf));
            return;
        }
    }
    std::memset(out, '#', room);
}

// Digits of the integer part of x (1 <= x < 1e22).
int32_t IntDigits(double x)
{
    int32_t n = 1;
    while (n < 23 && x >= kPow10[n]) ++n;
    return n;
}

// d == floor(d); inside the int64 range through a conversion, cheaper than floor
// without SSE4.1 (ad: |d|).
inline bool IsIntegral(double d, double ad)
{
    if (ad < 9.2e18) return static_cast<double>(static_cast<int64_t>(d)) == d;
    return d == std::floor(d);
}

// True when the run time's text of d takes at most room characters, told without
// making it; false also when it cannot be told so cheaply.
bool TextFits(double d, int32_t room)
{
    if (room >= 39) return true;  // the longest text: a 38-digit integer and its sign
    const double ad = std::fabs(d);
    const int32_t cSign = d < 0 ? 1 : 0;
    if (IsIntegral(d, ad)) return room - cSign >= 1 && room - cSign <= 22 && ad < kPow10[room - cSign];
    if (ad < 1e-6 || ad >= 1e15) return false;
    // The fewest decimals that give d back are at most K when K decimals do.
    int32_t k = room - cSign - (ad < 1 ? 0 : IntDigits(ad)) - 1;
    k = std::min<int32_t>(k, 15);
    while (k >= 1 && ad * kPow10[k] >= 9e15) --k;
    if (k < 1) return false;
    return std::nearbyint(d * kPow10[k]) / kPow10[k] == d;
}

// Row iRow of a NUMBER item whose batch came as doubles: a numeric buffer gets the value
// its text would have given, a character buffer that text.
int TypedNumberInto(const ORowData* pRow, int32_t iRow, CLIDescItem* pApp, bool fChar, bool fNumber)
{
    double d = 0;
    std::memcpy(&d, static_cast<const char*>(pRow->pData) + static_cast<size_t>(iRow) * sizeof d, sizeof d);
    if (fNumber) {
        if (!ORATypedNumberAsIs(&d, pRow->cbLen)) {
            std::string text(static_cast<size_t>(pRow->cbLen), '\0');
            RunTimeNumberItem(d, text.data(), text.size());
            d = ReadNumber(text.data(), pRow->cbLen);
        }
        return NumberIntoBuffer(d, pRow, pApp);
    }
    if (!fChar || pRow->cbLen < 0) return 0;
    // The binding changed within the batch: the text the item would have held.
    std::string text(static_cast<size_t>(pRow->cbLen), '\0');
    RunTimeNumberItem(d, text.data(), text.size());
    ORowData asText = *pRow;
    asText.fNumTyped = 0;
    return TextIntoChar(&asText, text.data(), pApp);
}

int FloatIntoBuffer(const ORowData* pRow, const char* pValue, CLIDescItem* pApp)
{
    const bool fSingle = pRow->cbLen == 4;
    float f = 0;
    double d = 0;
    if (fSingle) {
        std::memcpy(&f, pValue, sizeof f);
        d = f;
    } else {
        std::memcpy(&d, pValue, sizeof d);
    }
    void* out = pApp->rgbValue;
    int rc = 0;
    switch (pApp->fType) {
    case SQL_C_CHAR:
    case SQL_C_VARCHAR: {
        int32_t cbText = 0;
        rc = ORADoubleToStr(d, static_cast<char*>(out), pApp->cbOctedLen, &cbText);
        PutLength(pApp, cbText);
        return rc;
    }
    case SQL_C_LONG: {
        int32_t l = 0;
        rc = ORADoubleToLong(d, &l);
        if (rc < 0) return rc;  // nothing stored
        Store(out, l);
        break;
    }
    case SQL_C_SHORT: {
        int16_t s = 0;
        rc = ORADoubleToShort(d, &s);
        if (rc < 0) return rc;
        Store(out, s);
        break;
    }
    case SQL_C_FLOAT:
        if (fSingle) {
            Store(out, f);
        } else {
            // Both signs: a double beyond the float range does not fit and is not stored.
            if (std::fabs(d) > kFloatMax) return -1;
            Store(out, static_cast<float>(d));
        }
        break;
    default:  // SQL_C_SQLFLOAT and SQL_C_DOUBLE
        Store(out, d);
        break;
    }
    PutLength(pApp, pApp->cbOctedLen);
    return rc;
}

// Removes what ORAGetData put into the column's element for the call.
void ClearCallBinding(CLIDescItem* pApp)
{
    pApp->fType = 0;
    pApp->rgbValue = nullptr;
    pApp->pcbValue = nullptr;
    pApp->pIndicator = nullptr;
    pApp->cbOctedLen = 0;
    pApp->cbIndWidth = 0;
    pApp->cbLenWidth = 0;
}

int16_t InUse(const CLIDesc& d)
{
    if (d.pDescItem == nullptr || d.cDesc <= 0) return 0;
    return d.cDesc < d.cDescMax ? d.cDesc : d.cDescMax;
}

}  // namespace

extern "C" {

void ORAClearForNull(CLIDescItem* pApp)
{
    void* out = pApp->rgbValue;
    switch (pApp->fType) {
    case SQL_C_CHAR:
    case SQL_C_VARCHAR:
        if (pApp->cbOctedLen > 0) static_cast<char*>(out)[0] = '\0';
        break;
    case SQL_C_SHORT:
        Store<int16_t>(out, 0);
        break;
    case SQL_C_LONG:
    case SQL_C_FLOAT:
        Store<int32_t>(out, 0);
        break;
    case SQL_C_SQLFLOAT:
    case SQL_C_DOUBLE:
        Store<int64_t>(out, 0);
        break;
    default:
        break;
    }
}


bool ORATypedNumberAsIs(double* pd, int32_t cbLen)
{
    // "~" and "-0" read as 0; a text that had to be shortened reads as the shorter one.
    if (!std::isfinite(*pd) || *pd == 0) {
        *pd = 0;
        return true;
    }
    return cbLen <= 0 || TextFits(*pd, cbLen);
}

int ORADoubleToLong(double d, int32_t* pl)
{
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) return -1;
    const double t = std::trunc(d);
    *pl = static_cast<int32_t>(t);
    return t != d ? 1 : 0;
}

int ORADoubleToShort(double d, int16_t* ps)
{
    if (!(d >= -32768.0 && d <= 32767.0)) return -1;
    const double t = std::trunc(d);
    *ps = static_cast<int16_t>(t);
    return t != d ? 1 : 0;
}

void ORASetNullData(CLIDescItem* pApp)
{
    if (pApp == nullptr || pApp->rgbValue == nullptr || pApp->pIndicator == nullptr) return;
    if (pApp->cbIndWidth == 2)
        Store<int16_t>(pApp->pIndicator, -1);
    else if (pApp->cbIndWidth == 4)
        Store<int32_t>(pApp->pIndicator, -1);
}

void ORASetAppTarget(CLIDescItem* pApp, int16_t fType, void* rgbValue, int32_t cbRoom, SQLINTEGER* pcbValue)
{
    pApp->fType = fType;
    pApp->rgbValue = rgbValue;
    pApp->cbOctedLen = cbRoom;
    pApp->pcbValue = pcbValue;
    pApp->pIndicator = pcbValue;
    pApp->cbIndWidth = sizeof(SQLINTEGER);   // both words are the caller's SQLINTEGER
    pApp->cbLenWidth = sizeof(SQLINTEGER);
}

int ORAConvertData(CLIStmtRec* pStmt, ORowData* pRow, CLIDescItem* pApp)
{
    if (pApp == nullptr || pApp->rgbValue == nullptr) return 0;
    if (pStmt == nullptr || ORAStmtOf(pStmt) == nullptr || pRow == nullptr || pRow->pData == nullptr)
        return 0;
    const ORowBuf& v = ORAStmtOf(pStmt)->vRow;
    const int32_t iRow = v.iSelPos;
    // A row outside the buffer is never read (no current row, or a stale position).
    if (iRow < 0 || iRow >= (v.cSelDim > 1 ? v.cSelDim : 1)) return -1;

    if (pRow->pInd != nullptr && pRow->pInd[iRow] == -1) {
        ORAClearForNull(pApp);
        PutLength(pApp, SQL_NULL_DATA);
        return 0;
    }
    char* pValue = static_cast<char*>(pRow->pData) + static_cast<ptrdiff_t>(iRow) * pRow->cbLen;
    const int16_t fType = pApp->fType;
    const bool fChar = IsCharBuffer(fType);
    const bool fNumber = IsNumberBuffer(fType);
    if (pRow->fNumTyped != 0) return TypedNumberInto(pRow, iRow, pApp, fChar, fNumber);

    switch (pRow->fBuffType) {
    case ORART_VARCHAR:
    case ORART_VARRAW:
        if (pRow->cbLen < 2) return 0;  // not even the length word
        // A binary column asked for with the default type is delivered as its bytes.
        if (fChar || (fType == SQL_C_DEFAULT && pRow->fBuffType == ORART_VARRAW))
            return PiecesIntoChar(pRow, pValue, pApp);
        return 0;
    case ORART_VARCHAR2:
    case ORART_RAW:
    case ORART_CHAR:
        if (fChar) return TextIntoChar(pRow, pValue, pApp);
        if (fNumber) return TextIntoNumber(pRow, pValue, pApp);
        return 0;
    case ORART_FLOAT:
        if (pRow->cbLen != 4 && pRow->cbLen < 8) return 0;  // neither a float nor a double
        if (fChar || fNumber) return FloatIntoBuffer(pRow, pValue, pApp);
        return 0;
    default:
        return 0;
    }
}

uint8_t ORAConvertKind(const ORowData* pRow, uint8_t fNumTyped, int16_t fAppType)
{
    const bool fChar = IsCharBuffer(fAppType);
    if (fNumTyped != 0)
        return IsNumberBuffer(fAppType) ? ORA_CONVERT_TYPED_NUMBER : ORA_CONVERT_ANY;
    switch (pRow->fBuffType) {
    case ORART_VARCHAR:
    case ORART_VARRAW:
        return fChar && pRow->cbLen >= 2 ? ORA_CONVERT_PIECES : ORA_CONVERT_ANY;
    case ORART_VARCHAR2:
    case ORART_RAW:
    case ORART_CHAR:
        return fChar ? ORA_CONVERT_TEXT : ORA_CONVERT_ANY;
    default:
        return ORA_CONVERT_ANY;
    }
}

int ORAConvertKnown(uint8_t fKind, ORowData* pRow, int32_t iRow, CLIDescItem* pApp)
{
    if (pRow->pInd != nullptr && pRow->pInd[iRow] == -1) {
        ORAClearForNull(pApp);
        PutLength(pApp, SQL_NULL_DATA);
        return 0;
    }
    char* pValue = static_cast<char*>(pRow->pData) + static_cast<ptrdiff_t>(iRow) * pRow->cbLen;
    switch (fKind) {
    case ORA_CONVERT_PIECES: return PiecesIntoChar(pRow, pValue, pApp);
    case ORA_CONVERT_TEXT: return TextIntoChar(pRow, pValue, pApp);
    case ORA_CONVERT_TYPED_NUMBER: return TypedNumberInto(pRow, iRow, pApp, false, true);
    default: return 0;
    }
}

int ORAColBindMatrix(int16_t fSqlType, int16_t fBufType, int32_t cbValueMax, int16_t* pfBufType,
                     int32_t* pcbRoom)
{
    // One matrix serves binding and reading columns.
    return ORAColBindType(fSqlType, fBufType, cbValueMax, pfBufType, pcbRoom);
}

int ChkParamOfGetData(CLIStmtRec* pStmt, SQLSMALLINT* piCol, SQLSMALLINT* pfBufType, SQLPOINTER rgbValue,
                      SQLINTEGER* pcbValueMax)
{
    CLI_CALLED(kMod, "ChkParamOfGetData");
    CLI_TRACE_L(kMod, "*piCol", *piCol);
    CLI_TRACE_L(kMod, "*pfBufType", *pfBufType);
    CLI_TRACE_L(kMod, "*pcbValueMax", *pcbValueMax);
    CLI_TRACE_L(kMod, "pStmt->impRow.cDesc", pStmt->impRow.cDesc);
    CLI_TRACE_L(kMod, "pStmt->kind", pStmt->kind);
    CLI_TRACE_L(kMod, "pStmt->curstate", pStmt->curstate);

    const SQLSMALLINT iCol = *piCol;
    if (iCol > pStmt->impRow.cDesc) return cli::Fail(pStmt, cli::ERR_COLUMN_RANGE);
    if (iCol < 1) return cli::Fail(pStmt, cli::ERR_COLUMN_NUMBER);
    if (rgbValue == nullptr) return cli::Fail(pStmt, cli::ERR_NULL_POINTER);
    if (*pfBufType == SQL_C_CHAR && *pcbValueMax <= 0) return cli::Fail(pStmt, cli::ERR_BUFFER_LENGTH);
    if (pStmt->kind != CLI_KIND_SELECT && pStmt->kind != CLI_KIND_TABLES && pStmt->kind != CLI_KIND_COLUMNS)
        return cli::Fail(pStmt, cli::ERR_NOT_SELECT);
    // Besides a fetch that delivered a row, a current row inside the buffer: after the
    // end of the result there is none, and the row before the buffer is never read.
    const ORAStmt* pOStmt = ORAStmtOf(pStmt);
    if (pStmt->curstate != CLI_CUR_FETCHING || pOStmt == nullptr || pOStmt->vRow.iFetPos < 0 ||
        pOStmt->vRow.iFetPos >= (pOStmt->vRow.cSelDim > 1 ? pOStmt->vRow.cSelDim : 1)) {
        return cli::Fail(pStmt, cli::ERR_NO_CURRENT_ROW);
    }
    if (iCol > InUse(pStmt->impRow)) {  // a count above the elements held
        return cli::Fail(pStmt, cli::ERR_COLUMN_RANGE);
    }
    const CLIDescItem& imp = pStmt->impRow.pDescItem[iCol - 1];
    const int16_t fSqlType = imp.fType == SQL_DATETIME ? imp.fDateType : imp.fType;
    int16_t fBufType = 0;
    int32_t cbRoom = 0;
    if (const int row = ORAColBindMatrix(fSqlType, *pfBufType, *pcbValueMax, &fBufType, &cbRoom); row != cli::ERR_NONE)
        return cli::Fail(pStmt, row);
    *piCol = static_cast<SQLSMALLINT>(iCol - 1);
    *pfBufType = fBufType;
    *pcbValueMax = cbRoom;
    CLI_TRACE_L(kMod, "*piCol", *piCol);
    CLI_TRACE_L(kMod, "*pfBufType", *pfBufType);
    CLI_TRACE_L(kMod, "*pcbValueMax", *pcbValueMax);
    return 0;
}

SQLRETURN ORAGetData(CLIStmt* pHead, SQLSMALLINT iCol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                     SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    CLI_ENTRY(kMod, "ORAGetData");
    if (pHead == nullptr) return SQL_ERROR;
    CLIStmtRec* pStmt = StmtRec(pHead);
    const SQLSMALLINT iColAsked = iCol;
    if (ChkParamOfGetData(pStmt, &iCol, &fCType, rgbValue, &cbValueMax) != 0) return SQL_ERROR;

    CLIDesc& appRow = pStmt->appRow;
    if (appRow.pDescItem == nullptr || iCol >= appRow.cDescMax)
        return cli::Fail(pStmt, cli::ERR_COLUMN_RANGE);
    CLIDescItem* pApp = &appRow.pDescItem[iCol];
    if (pApp->rgbValue != nullptr) return cli::Fail(pStmt, cli::ERR_BOUND_COLUMN);

    ORASetAppTarget(pApp, fCType, rgbValue, cbValueMax, pcbValue);

    int rc = SQL_NO_DATA_FOUND;
    if (pApp->cbColName != 0) {
        ORowBuf& v = ORAStmtOf(pStmt)->vRow;
        const int16_t iSelPos = v.iSelPos;
        v.iSelPos = v.iFetPos;
        bool fRaised = false;
        switch (pStmt->kind) {
        case CLI_KIND_SELECT: {
            ORowData* pRow = iCol < v.cDa && iCol < v.cDaMax && v.pORowData != nullptr ? &v.pORowData[iCol] : nullptr;
            if (pRow == nullptr || pRow->fFree == ORA_ROW_FREE || pRow->pData == nullptr) {
                // LONG and LONG RAW values reach bound columns only; there is no
                // buffer to read them from here.
                CLISetErrorMsg(pStmt, cli::ERR_BUFFER_ATTR, nullptr);
                fRaised = true;
                rc = SQL_ERROR;
            } else {
                rc = ORAConvertData(pStmt, pRow, pApp);
                if (rc != 1) pApp->cbColName = 0;
            }
            break;
        }
        case CLI_KIND_TABLES:
        case CLI_KIND_COLUMNS: {
            auto* pfn = pStmt->kind == CLI_KIND_TABLES ? &ORAGetTablesData : &ORAGetColumnsData;
            if (pfn == nullptr) {
                CLISetErrorMsg(pStmt, cli::ERR_NOT_IMPLEMENTED, nullptr);
                fRaised = true;
                rc = SQL_ERROR;
            } else {
                rc = pfn(pStmt, iCol);
                pApp->cbColName = 0;
            }
            break;
        }
        default:
            break;
        }
        v.iSelPos = iSelPos;
        if (!fRaised && rc == -1) {
            char vcCol[8];
            *std::to_chars(vcCol, vcCol + sizeof vcCol - 1, static_cast<int>(iColAsked)).ptr = '\0';
            CLISetErrorMsg(pStmt, cli::ERR_OVERFLOW, vcCol);
        } else if (!fRaised && rc == 1) {
            CLISetErrorMsg(pStmt, cli::ERR_TRUNCATED, nullptr);
        }
    }
    ClearCallBinding(pApp);
    return static_cast<SQLRETURN>(rc);
}

}  // extern "C"

bool ORATypedNumberAsIsQuick(double* pd, int32_t cbLen)
{
    return ORAQuickWhole(*pd, cbLen) || ORATypedNumberAsIs(pd, cbLen);
}
