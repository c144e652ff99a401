// Values between the caller's descriptors and SQLite: binds in, DESCRIBE, fetch out,
// and the number and date forms Oracle uses.
#include "orart_int.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

namespace orart {

// ---- column types -----------------------------------------------------------------------
int32_t NumberLenWord(int iPrec, int iScale)
{
    return static_cast<int32_t>(((iPrec & 0xFF) << 8) | (static_cast<uint8_t>(static_cast<int8_t>(iScale))));
}

namespace {

// Reads "(a[,b])" after a type name; absent values stay -1; '*' gives -2.
void TypeArgs(const char* p, int* a, int* b)
{
    *a = *b = -1;
    while (*p == ' ')
        ++p;
    if (*p != '(')
        return;
    ++p;
    while (*p == ' ')
        ++p;
    if (*p == '*') {
        *a = -2;
        ++p;
    } else if (isdigit(static_cast<unsigned char>(*p))) {
        *a = atoi(p);
        while (isdigit(static_cast<unsigned char>(*p)))
            ++p;
    }
    while (*p && *p != ',' && *p != ')')
        ++p;
    if (*p == ',') {
        ++p;
        while (*p == ' ')
            ++p;
        *b = atoi(p);
    }
}

bool Starts(const std::string& s, const char* w, size_t* pn)
{
    size_t n = strlen(w);
    if (s.compare(0, n, w) != 0)
        return false;
    if (s.size() > n && (isalnum(static_cast<unsigned char>(s[n])) || s[n] == '_'))
        return false;
    *pn = n;
    return true;
}

}  // namespace

OraType TypeFromDecl(const char* pszDecl)
{
    OraType ot;
    if (!pszDecl)
        return ot;
    std::string s = UpperAscii(pszDecl);
    size_t b = s.find_first_not_of(' ');
    s = b == std::string::npos ? std::string() : s.substr(b);
    size_t n = 0;
    int a, c;
    if (Starts(s, "VARCHAR2", &n) || Starts(s, "NVARCHAR2", &n) || Starts(s, "VARCHAR", &n) ||
        Starts(s, "NVARCHAR", &n) || Starts(s, "CHARACTER VARYING", &n) || Starts(s, "CHAR VARYING", &n)) {
        TypeArgs(s.c_str() + n, &a, &c);
        ot.fType = 1;
        ot.cbLen = a > 0 ? a : 4000;
        ot.pszName = "VARCHAR2";
    } else if (Starts(s, "CHARACTER", &n) || Starts(s, "CHAR", &n) || Starts(s, "NCHAR", &n)) {
        TypeArgs(s.c_str() + n, &a, &c);
        ot.fType = 96;
        ot.cbLen = a > 0 ? a : 1;
        ot.pszName = "CHAR";
    } else if (Starts(s, "NUMBER", &n) || Starts(s, "NUMERIC", &n) || Starts(s, "DECIMAL", &n) ||
               Starts(s, "DEC", &n)) {
        TypeArgs(s.c_str() + n, &a, &c);
        ot.fType = 2;
        ot.pszName = "NUMBER";
        if (a == -1) {
            ot.iPrec = 0;
            ot.iScale = -127;
        } else {
            ot.iPrec = a == -2 ? 38 : a;
            ot.iScale = c == -1 ? 0 : c;
        }
        ot.cbLen = NumberLenWord(ot.iPrec, ot.iScale);
    } else if (Starts(s, "INTEGER", &n) || Starts(s, "INT", &n) || Starts(s, "SMALLINT", &n) ||
               Starts(s, "BIGINT", &n) || Starts(s, "TINYINT", &n) || Starts(s, "MEDIUMINT", &n)) {
        ot.fType = 2;
        ot.pszName = "NUMBER";
        ot.iPrec = 38;
        ot.iScale = 0;
        ot.fInteger = true;
        ot.cbLen = NumberLenWord(ot.iPrec, ot.iScale);
    } else if (Starts(s, "FLOAT", &n) || Starts(s, "REAL", &n) || Starts(s, "DOUBLE", &n)) {
        TypeArgs(s.c_str() + n, &a, &c);
        ot.fType = 2;
        ot.pszName = "FLOAT";
        ot.fFloat = true;
        ot.iPrec = s[0] == 'R' ? 63 : (s[0] == 'F' && a > 0 ? a : 126);
        ot.iScale = -127;
        ot.cbLen = NumberLenWord(ot.iPrec, ot.iScale);
    } else if (Starts(s, "DATE", &n) || Starts(s, "TIMESTAMP", &n) || Starts(s, "DATETIME", &n)) {
        ot.fType = 12;
        ot.cbLen = 7;
        ot.pszName = "DATE";
    } else if (Starts(s, "LONG", &n)) {
        bool fRaw = s.find("RAW", n) != std::string::npos;
        ot.fType = fRaw ? 24 : 8;
        ot.cbLen = 0;
        ot.pszName = fRaw ? "LONG RAW" : "LONG";
    } else if (Starts(s, "RAW", &n)) {
        TypeArgs(s.c_str() + n, &a, &c);
        ot.fType = 23;
        ot.cbLen = a > 0 ? a : 2000;
        ot.pszName = "RAW";
    } else if (Starts(s, "BLOB", &n)) {
        ot.fType = 24;
        ot.cbLen = 0;
        ot.pszName = "LONG RAW";
    } else if (Starts(s, "CLOB", &n)) {
        ot.fType = 8;
        ot.cbLen = 0;
        ot.pszName = "LONG";
    } else if (Starts(s, "ROWID", &n) || Starts(s, "UROWID", &n)) {
        ot.fType = 11;
        ot.cbLen = 18;
        ot.pszName = "ROWID";
    }
    return ot;
}

bool HasScale(const OraType& ot)
{
    return ot.fType == ORART_NUMBER && !ot.fFloat && ot.iScale != -127;   // -127: floating
}

// ---- numbers --------------------------------------------------------------------------------
namespace {

// Oracle writes no zero before the decimal point: ".5", "-.5".
void DropLeadingZero(char* s)
{
    char* p = s + (*s == '-' ? 1 : 0);
    if (p[0] == '0' && p[1] == '.')
        memmove(p, p + 1, strlen(p + 1) + 1);
}

size_t IntText(int64_t v, char* out)
{
    char tmp[24];
    size_t n = 0;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    size_t k = 0;
    if (v < 0)
        out[k++] = '-';
    while (n)
        out[k++] = tmp[--n];
    out[k] = 0;
    return k;
}

size_t DoubleTextBuf(double d, char* out, size_t cb)
{
    if (std::isnan(d) || std::isinf(d)) {
        snprintf(out, cb, "%s", std::isnan(d) ? "~" : (d > 0 ? "~" : "-~"));
        return strlen(out);
    }
    if (d == std::floor(d) && std::fabs(d) < 1e38) {
        if (std::fabs(d) < 9.2e18)
            return IntText(static_cast<int64_t>(d), out);
        snprintf(out, cb, "%.0f", d);
        return strlen(out);
    }
    // Most values have a short decimal form: the fewest decimals k for which
    // round(d * 10^k) / 10^k gives d back. Exact while the scaled value stays
    // below 2^53.
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double ad = std::fabs(d);
    if (ad >= 1e-6 && ad < 1e15) {
        for (int k = 1; k <= 15 && ad * kPow10[k] < 9e15; ++k) {
            double m = std::nearbyint(d * kPow10[k]);
            if (m / kPow10[k] != d)
                continue;
            char digits[24];
            size_t n = IntText(static_cast<int64_t>(std::fabs(m)), digits);
            size_t o = 0;
            if (d < 0)
                out[o++] = '-';
            if (n <= static_cast<size_t>(k)) {   // below one: no zero before the point
                out[o++] = '.';
                for (size_t z = n; z < static_cast<size_t>(k); ++z)
                    out[o++] = '0';
                memcpy(out + o, digits, n);
                o += n;
            } else {
                memcpy(out + o, digits, n - k);
                o += n - k;
                out[o++] = '.';
                memcpy(out + o, digits + n - k, k);
                o += k;
            }
            out[o] = 0;
            return o;
        }
    }
    snprintf(out, cb, "%.15g", d);
    if (strtod(out, nullptr) != d)
        snprintf(out, cb, "%.17g", d);
    char* e = strchr(out, 'e');
    if (e) {
        // Oracle's exponent form: 1.5E-20
        int ex = atoi(e + 1);
        *e = 0;
        char mant[40];
        snprintf(mant, sizeof mant, "%s", out);
        snprintf(out, cb, "%sE%c%02d", mant, ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
    } else {
        DropLeadingZero(out);
    }
    return strlen(out);
}

// Parses a decimal number; answers false when the text is not one.
bool ParseNumber(const char* p, int n, double* pd, int64_t* pi, bool* pfInt)
{
    char buf[128];
    while (n > 0 && isspace(static_cast<unsigned char>(*p))) {
        ++p;
        --n;
    }
    while (n > 0 && isspace(static_cast<unsigned char>(p[n - 1])))
        --n;
    if (n <= 0 || n >= static_cast<int>(sizeof buf))
        return false;
    memcpy(buf, p, n);
    buf[n] = 0;
    char* end = nullptr;
    bool fDigits = false;
    for (int i = 0; i < n; ++i)
        if (isdigit(static_cast<unsigned char>(buf[i])))
            fDigits = true;
    if (!fDigits)
        return false;
    errno = 0;
    long long v = strtoll(buf, &end, 10);
    if (*end == 0 && errno == 0) {
        *pi = v;
        *pd = static_cast<double>(v);
        *pfInt = true;
        return true;
    }
    double d = strtod(buf, &end);
    if (*end != 0)
        return false;
    *pd = d;
    *pfInt = false;
    return true;
}

// Oracle's internal NUMBER form from a decimal text.
int EncodeNumber(const char* text, unsigned char* out)
{
    bool fNeg = false;
    const char* p = text;
    if (*p == '-') {
        fNeg = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    std::string digits;
    int intDigits = 0;
    bool fPoint = false;
    int ex = 0;
    for (; *p; ++p) {
        if (isdigit(static_cast<unsigned char>(*p))) {
            digits += *p;
            if (!fPoint)
                ++intDigits;
        } else if (*p == '.') {
            fPoint = true;
        } else if (*p == 'e' || *p == 'E') {
            ex = atoi(p + 1);
            break;
        }
    }
    intDigits += ex;
    size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        out[0] = 0x80;
        return 1;
    }
    digits.erase(0, lead);
    intDigits -= static_cast<int>(lead);
    if (intDigits % 2 != 0) {
        digits.insert(0, "0");
        ++intDigits;
    }
    if (digits.size() % 2)
        digits += '0';
    while (digits.size() >= 2 && digits.compare(digits.size() - 2, 2, "00") == 0)
        digits.resize(digits.size() - 2);
    size_t pairs = digits.size() / 2;
    if (pairs > 20)
        pairs = 20;
    int e100 = intDigits / 2 - 1;
    if (e100 > 62 || e100 < -65)
        return -1;
    int k = 0;
    out[k++] = static_cast<unsigned char>(fNeg ? 62 - e100 : 193 + e100);
    for (size_t i = 0; i < pairs; ++i) {
        int dg = (digits[2 * i] - '0') * 10 + (digits[2 * i + 1] - '0');
        out[k++] = static_cast<unsigned char>(fNeg ? 101 - dg : dg + 1);
    }
    if (fNeg && pairs < 20)
        out[k++] = 102;
    return k;
}

// Decimal text of an internal NUMBER of n bytes; empty when it is not one.
std::string DecodeNumber(const unsigned char* b, int n)
{
    if (n < 1)
        return std::string();
    if (b[0] == 0x80)
        return "0";
    bool fNeg = b[0] < 0x80;
    int e100 = fNeg ? 62 - b[0] : b[0] - 193;
    std::string digits;
    for (int i = 1; i < n; ++i) {
        if (fNeg && b[i] == 102)
            break;
        int dg = fNeg ? 101 - b[i] : b[i] - 1;
        if (dg < 0 || dg > 99)
            return std::string();
        digits += static_cast<char>('0' + dg / 10);
        digits += static_cast<char>('0' + dg % 10);
    }
    if (digits.empty())
        return std::string();
    int intDigits = (e100 + 1) * 2;
    std::string r;
    if (intDigits <= 0) {
        r = "0." + std::string(-intDigits, '0') + digits;
    } else if (intDigits >= static_cast<int>(digits.size())) {
        r = digits + std::string(intDigits - digits.size(), '0');
    } else {
        r = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
    size_t lead = r.find_first_not_of('0');
    if (lead == std::string::npos)
        r = "0";
    else if (r[lead] == '.')
        r = r.substr(lead - (lead > 0 ? 1 : 0));
    else
        r = r.substr(lead);
    if (r.find('.') != std::string::npos) {
        while (r.back() == '0')
            r.pop_back();
        if (r.back() == '.')
            r.pop_back();
    }
    return fNeg ? "-" + r : r;
}

}  // namespace

// ---- Oracle's rounding ------------------------------------------------------------------------
double RoundToScale(double d, int iScale)
{
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (iScale >= 0 && iScale <= 22) {
        // No digit beyond the scale to drop: at 2^53 and above a double is whole (so are
        // infinity and NaN here), and a double that stands for a number of that scale
        // (0.29, whose 100-fold is 28.999999999999996) lies within a few units in the
        // last place of a whole number.
        const double x = d * kPow10[iScale];
        const double ax = std::fabs(x);
        if (!(ax < 0x1p53))
            return d;
        const double whole = static_cast<double>(static_cast<int64_t>(x + std::copysign(0.5, x)));
        if (std::fabs(x - whole) <= ax * 0x1p-50)
            return d;
    }
    if (!std::isfinite(d) || d == 0)
        return d;
    // The decimal digits the double stands for (its shortest form), rounded at the scale:
    // 2.675 is 2.67499999... as a double, and Oracle, holding 2.675, rounds it to 2.68.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(d), std::chars_format::scientific);
    if (res.ec != std::errc())
        return d;
    *res.ptr = 0;
    char digits[24];
    int n = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (isdigit(static_cast<unsigned char>(*p)) && n < static_cast<int>(sizeof digits))
            digits[n++] = *p;
    const int ex = *p == 'e' ? atoi(p + 1) : 0;   // place of the first digit: 10^ex
    const long keep = static_cast<long>(ex) + iScale + 1;   // digits at or above 10^-scale
    if (keep >= n)
        return d;
    unsigned long long whole = 0;
    for (long i = 0; i < keep; ++i)
        whole = whole * 10 + static_cast<unsigned>(digits[i] - '0');
    if (keep >= 0 && digits[keep] >= '5')
        ++whole;   // half away from zero: the magnitude rounds up
    if (whole == 0)
        return 0;
    char num[48];
    snprintf(num, sizeof num, "%llue%d", whole, -iScale);
    const double r = strtod(num, nullptr);
    return d < 0 ? -r : r;
}

bool RoundWholeToScale(int64_t v, int iScale, int64_t* pOut)
{
    if (iScale >= 0) {
        *pOut = v;
        return true;
    }
    if (iScale < -18) {
        *pOut = 0;   // |v| < 10^19 / 2
        return -iScale > 19 || (v > -5000000000000000000LL && v < 5000000000000000000LL);
    }
    int64_t step = 1;
    for (int i = 0; i < -iScale; ++i)
        step *= 10;
    int64_t q = v / step;
    const int64_t rem = v % step;
    if (rem >= step - rem)
        ++q;
    else if (-rem >= step + rem)
        --q;
    return !__builtin_mul_overflow(q, step, pOut);
}

bool NumberFromText(const char* p, int n, double* pd, int64_t* pi, bool* pfInt)
{
    // digits, one point, an exponent and signs only: no hexadecimal, infinity or NaN
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (!isdigit(static_cast<unsigned char>(c)) && !isspace(static_cast<unsigned char>(c)) && c != '.' &&
            c != '+' && c != '-' && c != 'e' && c != 'E')
            return false;
    }
    return ParseNumber(p, n, pd, pi, pfInt);
}

std::string DoubleText(double d)
{
    char buf[64];
    DoubleTextBuf(d, buf, sizeof buf);
    return buf;
}

std::string NumberText(sqlite3_value* v)
{
    char buf[64];
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        IntText(sqlite3_value_int64(v), buf);
        return buf;
    case SQLITE_FLOAT:
        DoubleTextBuf(sqlite3_value_double(v), buf, sizeof buf);
        return buf;
    default: {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return p ? p : "";
    }
    }
}

// ---- dates -----------------------------------------------------------------------------------
namespace {

const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                               "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

int DaysInMonth(int y, int m)
{
    static const int k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return k[(m - 1) % 12];
}

int Weekday(int y, int m, int d)
{
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

// Case of a name element follows the case of the format element: MON, Mon, mon.
std::string Cased(const std::string& name, const char* fmt)
{
    std::string r = name;
    bool fUp1 = isupper(static_cast<unsigned char>(fmt[0]));
    bool fUp2 = isupper(static_cast<unsigned char>(fmt[1]));
    for (size_t i = 0; i < r.size(); ++i) {
        bool up = i == 0 ? fUp1 : fUp2;
        r[i] = static_cast<char>(up ? toupper(static_cast<unsigned char>(r[i]))
                                    : tolower(static_cast<unsigned char>(r[i])));
    }
    return r;
}

bool StartsNoCase(const char* p, const char* w)
{
    for (; *w; ++p, ++w)
        if (toupper(static_cast<unsigned char>(*p)) != *w)
            return false;
    return true;
}

}  // namespace

bool ParseIsoDate(const char* p, int n, int part[6])
{
    auto num = [&](int at, int len, int* v) {
        if (at + len > n)
            return false;
        int r = 0;
        for (int i = 0; i < len; ++i) {
            char c = p[at + i];
            if (c < '0' || c > '9')
                return false;
            r = r * 10 + (c - '0');
        }
        *v = r;
        return true;
    };
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return false;
    if (!num(0, 4, &part[0]) || !num(5, 2, &part[1]) || !num(8, 2, &part[2]))
        return false;
    part[3] = part[4] = part[5] = 0;
    if (n > 10) {
        if (n < 19 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':')
            return false;
        if (!num(11, 2, &part[3]) || !num(14, 2, &part[4]) || !num(17, 2, &part[5]))
            return false;
        for (int i = 19; i < n; ++i)   // fractions of a second are dropped
            if (!(p[i] == '.' || (p[i] >= '0' && p[i] <= '9')))
                return false;
    }
    return part[1] >= 1 && part[1] <= 12 && part[2] >= 1 && part[2] <= DaysInMonth(part[0], part[1]) &&
           part[3] < 24 && part[4] < 60 && part[5] < 60;
}

std::string FormatDate(const int part[6], const std::string& fmt)
{
    std::string r;
    const char* f = fmt.c_str();
    bool fFm = false;
    char buf[32];
    auto num = [&](int v, int w) {
        if (fFm)
            snprintf(buf, sizeof buf, "%d", v);
        else
            snprintf(buf, sizeof buf, "%0*d", w, v);
        r += buf;
    };
    while (*f) {
        if (StartsNoCase(f, "FM")) {
            fFm = !fFm;
            f += 2;
        } else if (StartsNoCase(f, "YYYY") || StartsNoCase(f, "RRRR")) {
            num(part[0], 4);
            f += 4;
        } else if (StartsNoCase(f, "YY") || StartsNoCase(f, "RR")) {
            num(part[0] % 100, 2);
            f += 2;
        } else if (StartsNoCase(f, "MONTH")) {
            std::string m = Cased(kMonths[part[1] - 1], f);
            if (!fFm)
                m.resize(9, ' ');
            r += m;
            f += 5;
        } else if (StartsNoCase(f, "MON")) {
            r += Cased(std::string(kMonths[part[1] - 1]).substr(0, 3), f);
            f += 3;
        } else if (StartsNoCase(f, "MM")) {
            num(part[1], 2);
            f += 2;
        } else if (StartsNoCase(f, "MI")) {
            num(part[4], 2);
            f += 2;
        } else if (StartsNoCase(f, "DAY")) {
            std::string d = Cased(kDays[Weekday(part[0], part[1], part[2])], f);
            if (!fFm)
                d.resize(9, ' ');
            r += d;
            f += 3;
        } else if (StartsNoCase(f, "DY")) {
            r += Cased(std::string(kDays[Weekday(part[0], part[1], part[2])]).substr(0, 3), f);
            f += 2;
        } else if (StartsNoCase(f, "DD")) {
            num(part[2], 2);
            f += 2;
        } else if (StartsNoCase(f, "HH24")) {
            num(part[3], 2);
            f += 4;
        } else if (StartsNoCase(f, "HH12") || StartsNoCase(f, "HH")) {
            int h = part[3] % 12;
            num(h == 0 ? 12 : h, 2);
            f += StartsNoCase(f, "HH12") ? 4 : 2;
        } else if (StartsNoCase(f, "SS")) {
            num(part[5], 2);
            f += 2;
        } else if (StartsNoCase(f, "AM") || StartsNoCase(f, "PM")) {
            r += part[3] < 12 ? "AM" : "PM";
            f += 2;
        } else if (*f == '"') {
            const char* e = strchr(f + 1, '"');
            if (!e)
                return std::string();
            r.append(f + 1, e - f - 1);
            f = e + 1;
        } else if (strchr(" -/,.;:", *f)) {
            r += *f++;
        } else {
            return std::string();   // not a format element
        }
    }
    return r;
}

// Parses text by an Oracle date format; answers false and sets part[0] to the ORA
// number (negative) when it does not match.
bool ParseDateByFormat(const std::string& text, const std::string& fmt, int part[6])
{
    time_t now = time(nullptr);
    struct tm tmNow;
    localtime_r(&now, &tmNow);
    int y = tmNow.tm_year + 1900, mo = tmNow.tm_mon + 1, d = 1, h = 0, mi = 0, s = 0;
    bool fPm = false, f12 = false;
    const char* p = text.c_str();
    const char* f = fmt.c_str();
    auto fail = [&](int code) {
        part[0] = code;
        return false;
    };
    auto num = [&](int maxw, int* v) {
        while (*p == ' ')
            ++p;
        int n = 0, r = 0;
        while (n < maxw && isdigit(static_cast<unsigned char>(*p))) {
            r = r * 10 + (*p - '0');
            ++p;
            ++n;
        }
        *v = r;
        return n > 0;
    };
    while (*f) {
        if (StartsNoCase(f, "FM")) {
            f += 2;
        } else if (StartsNoCase(f, "YYYY") || StartsNoCase(f, "RRRR")) {
            if (!num(4, &y))
                return fail(-1841);
            f += 4;
        } else if (StartsNoCase(f, "YY") || StartsNoCase(f, "RR")) {
            int v;
            if (!num(2, &v))
                return fail(-1841);
            y = StartsNoCase(f, "RR") ? (v < 50 ? 2000 + v : 1900 + v) : (y / 100) * 100 + v;
            f += 2;
        } else if (StartsNoCase(f, "MONTH") || StartsNoCase(f, "MON")) {
            bool fLong = StartsNoCase(f, "MONTH");
            int k = 0;
            for (; k < 12; ++k) {
                std::string m = kMonths[k];
                if (fLong && StartsNoCase(p, m.c_str())) {
                    p += m.size();
                    break;
                }
                if (!fLong && StartsNoCase(p, m.substr(0, 3).c_str())) {
                    p += 3;
                    break;
                }
            }
            if (k == 12)
                return fail(-1843);
            mo = k + 1;
            f += fLong ? 5 : 3;
        } else if (StartsNoCase(f, "DAY") || StartsNoCase(f, "DY")) {
            while (isalpha(static_cast<unsigned char>(*p)))   // the weekday follows from the date
                ++p;
            f += StartsNoCase(f, "DAY") ? 3 : 2;
        } else if (StartsNoCase(f, "MM")) {
            if (!num(2, &mo))
                return fail(-1843);
            f += 2;
        } else if (StartsNoCase(f, "MI")) {
            if (!num(2, &mi))
                return fail(-1851);
            f += 2;
        } else if (StartsNoCase(f, "DD")) {
            if (!num(2, &d))
                return fail(-1847);
            f += 2;
        } else if (StartsNoCase(f, "HH24")) {
            if (!num(2, &h))
                return fail(-1850);
            f += 4;
        } else if (StartsNoCase(f, "HH12") || StartsNoCase(f, "HH")) {
            if (!num(2, &h))
                return fail(-1850);
            f12 = true;
            f += StartsNoCase(f, "HH12") ? 4 : 2;
        } else if (StartsNoCase(f, "SS")) {
            if (!num(2, &s))
                return fail(-1852);
            f += 2;
        } else if (StartsNoCase(f, "AM") || StartsNoCase(f, "PM")) {
            while (*p == ' ')
                ++p;
            if (StartsNoCase(p, "PM"))
                fPm = true;
            else if (!StartsNoCase(p, "AM"))
                return fail(-1861);
            p += 2;
            f += 2;
        } else if (*f == '"') {
            const char* e = strchr(f + 1, '"');
            if (!e)
                return fail(-1861);
            size_t n = e - f - 1;
            if (strncmp(p, f + 1, n) != 0)
                return fail(-1861);
            p += n;
            f = e + 1;
        } else if (strchr(" -/,.;:", *f)) {
            // punctuation in the format matches any punctuation or blank in the text
            if (*p && !isalnum(static_cast<unsigned char>(*p)))
                ++p;
            ++f;
        } else {
            return fail(-1821);
        }
    }
    while (*p == ' ')
        ++p;
    if (*p) {
        part[0] = -1830;
        return false;
    }
    if (f12) {
        if (h < 1 || h > 12)
            return fail(-1850);
        h = (h % 12) + (fPm ? 12 : 0);
    }
    if (y < 1 || y > 9999)
        return fail(-1841);
    if (mo < 1 || mo > 12)
        return fail(-1843);
    if (d < 1 || d > DaysInMonth(y, mo))
        return fail(-1847);
    if (h > 23)
        return fail(-1850);
    if (mi > 59)
        return fail(-1851);
    if (s > 59)
        return fail(-1852);
    part[0] = y;
    part[1] = mo;
    part[2] = d;
    part[3] = h;
    part[4] = mi;
    part[5] = s;
    return true;
}

// ---- binds ------------------------------------------------------------------------------------
namespace {

bool g_fBindLongWay = false;   // tests: the long way of a DML run (see SetBindLongWay)

bool BindText(sqlite3_stmt* p, int k, const char* s, size_t n, sqlite3_destructor_type how)
{
    if (n == 0)
        return sqlite3_bind_null(p, k) == SQLITE_OK;   // Oracle's empty text is NULL
    return sqlite3_bind_text(p, k, s, static_cast<int>(n), how) == SQLITE_OK;
}

// Text bound with its terminator known to SQLite: a text bound by length alone is copied
// and terminated afresh by every SQL function that reads it (the date and length checks
// of a created table), an allocation and a free each. s[n] is the text's first zero byte.
bool BindEnded(sqlite3_stmt* p, int k, const char* s, size_t n, sqlite3_destructor_type how)
{
    if (g_fBindLongWay || n == 0)
        return BindText(p, k, s, n, how);
    return sqlite3_bind_text(p, k, s, -1, how) == SQLITE_OK;
}

// A text of the caller's buffer, bound under SQLITE_STATIC from the statement's own
// terminated copy, which stays until the next run. A text with a zero byte inside is
// bound by its length, where it is (*pfOut). *pfRoom: the item is bound from its room.
bool BindCopied(sqlite3_stmt* p, int k, const char* s, size_t n, sqlite3_destructor_type how, BindCopies* pCopies,
                bool* pfOut, bool* pfRoom)
{
    if (pCopies == nullptr || how != SQLITE_STATIC || g_fBindLongWay || n == 0 || memchr(s, 0, n) != nullptr)
        return BindText(p, k, s, n, how);
    // The item's room only grows: the next rows copy into it without a call to resize.
    std::vector<char>& t = pCopies->vText[static_cast<size_t>(k - 1)];
    if (t.size() <= n)
        t.resize(n + 1);
    memcpy(t.data(), s, n);
    t[n] = '\0';
    *pfOut = false;
    *pfRoom = true;
    // The binding SQLite kept through the reset already reads this room at this length.
    BoundCopy& b = pCopies->vBound[static_cast<size_t>(k - 1)];
    if (b.p == t.data() && b.n == n)
        return true;
    b.p = nullptr;   // until the bind below has taken
    if (sqlite3_bind_text(p, k, t.data(), -1, how) != SQLITE_OK)
        return false;
    if (pCopies->fSteady)
        b = BoundCopy{t.data(), n};
    return true;
}

// A host value of type T when the item is exactly that wide; the buffer may be unaligned.
template <typename T, typename Wide>
bool HostValue(const char* e, int32_t L, Wide* px)
{
    if (L != static_cast<int32_t>(sizeof(T)))
        return false;
    T y;
    memcpy(&y, e, sizeof y);
    *px = y;
    return true;
}

// The value of a numeric item: an integer of 1, 2, 4 or 8 bytes, a float of 4 or 8
// bytes, or an Oracle NUMBER. False for any other width or a NUMBER that does not decode.
bool HostNumber(int16_t t, const char* e, int32_t L, double* pd, int64_t* pi, bool* pfInt)
{
    if (t == ORART_NUMBER) {
        std::string s = DecodeNumber(reinterpret_cast<const unsigned char*>(e), L > 22 ? 22 : L);
        return !s.empty() && ParseNumber(s.c_str(), static_cast<int>(s.size()), pd, pi, pfInt);
    }
    *pfInt = t == ORART_INTEGER;
    // by the width first: one test instead of a try of each type in turn
    switch (L) {
    case 1: return *pfInt && HostValue<int8_t>(e, L, pi);
    case 2: return *pfInt && HostValue<int16_t>(e, L, pi);
    case 4: return *pfInt ? HostValue<int32_t>(e, L, pi) : HostValue<float>(e, L, pd);
    case 8: return *pfInt ? HostValue<int64_t>(e, L, pi) : HostValue<double>(e, L, pd);
    default: return false;
    }
}

// A number bound for a NUMBER column of the scale: rounded as Oracle stores it.
void ScaleNumber(int iScale, double* pd, int64_t* pi, bool* pfInt)
{
    int64_t w = 0;
    if (*pfInt && RoundWholeToScale(*pi, iScale, &w)) {
        *pi = w;
        return;
    }
    *pd = RoundToScale(*pfInt ? static_cast<double>(*pi) : *pd, iScale);
    *pfInt = false;
}

// A text bound for a NUMBER column with a scale, when it writes a number: bound as that
// number rounded to the scale, as Oracle stores it. False for any other text, which is
// bound as it is for the column's check to answer.
[[gnu::cold]] bool BindTextRounded(sqlite3_stmt* pStmt, int pk, int16_t t, const char* e, int32_t L, int iScale,
                                   bool* pfOk)
{
    int32_t n = L;
    if (t == ORART_STRING) {
        const void* z = memchr(e, 0, static_cast<size_t>(L));
        n = z ? static_cast<int32_t>(static_cast<const char*>(z) - e) : L;
    } else if (t == ORART_VARCHAR) {
        uint16_t cb = 0;
        if (L < 2)
            return false;
        memcpy(&cb, e, 2);
        e += 2;
        n = cb > L - 2 ? L - 2 : cb;
    } else if (t != ORART_VARCHAR2 && t != ORART_CHAR && t != ORART_LONG) {
        return false;
    }
    double d = 0;
    int64_t i = 0;
    bool fInt = false;
    if (n <= 0 || !NumberFromText(e, n, &d, &i, &fInt))
        return false;
    ScaleNumber(iScale, &d, &i, &fInt);
    *pfOk = (fInt ? sqlite3_bind_int64(pStmt, pk, i) : sqlite3_bind_double(pStmt, pk, d)) == SQLITE_OK;
    return true;
}

}  // namespace

void SetBindLongWay(bool fOn)
{
    g_fBindLongWay = fOn;
}

bool BindLongWay()
{
    return g_fBindLongWay;
}

bool BindRow(Session* ps, sqlite3_stmt* pStmt, int cBind, const SQLDA* da, uint32_t iRow, Diag* pd, bool fCopy,
             BindCopies* pCopies, const int16_t* pScale)
{
    // Values are copied unless the statement is done with them before the call returns:
    // a cursor may read them later.
    sqlite3_destructor_type how = fCopy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    if (pCopies != nullptr) {
        if (pCopies->vText.size() < static_cast<size_t>(cBind))
            pCopies->vText.resize(static_cast<size_t>(cBind));   // before any text of the row points into it
        if (pCopies->pBound != pStmt || pCopies->vBound.size() < static_cast<size_t>(cBind)) {
            // Another statement, or one cleared or bound elsewhere: nothing held is known.
            pCopies->vBound.assign(static_cast<size_t>(cBind), BoundCopy{});
            pCopies->pBound = pStmt;
        }
    }
    // The item arrays once: the calls into SQLite below would make the compiler read them again.
    const int16_t* const pT = da->T;
    const int32_t* const pL = da->L;
    int16_t* const* const pI = da->I;
    char* const* const pV = da->V;
    for (int k = 0; k < cBind; ++k) {
        int pk = k + 1;
        int16_t t = pT ? static_cast<int16_t>(pT[k] & kTypeBits) : 0;
        int32_t L = pL ? pL[k] : 0;
        const int16_t* ind = pI ? pI[k] : nullptr;
        if (ind && ind[iRow] < 0) {
            sqlite3_bind_null(pStmt, pk);
            if (pCopies != nullptr)
                pCopies->vBound[static_cast<size_t>(k)].p = nullptr;
            continue;
        }
        const char* v = pV ? pV[k] : nullptr;
        if (!v) {
            if (L == 0) {
                sqlite3_bind_null(pStmt, pk);
                if (pCopies != nullptr)
                    pCopies->vBound[static_cast<size_t>(k)].p = nullptr;
                continue;
            }
            *pd = MakeError(-1008);
            return false;
        }
        if (L < 0) {
            *pd = MakeError(-1460);
            return false;
        }
        const char* e = v + static_cast<size_t>(L) * iRow;
        bool fOk = true;
        const int iScale = pScale != nullptr ? pScale[k] : kNoScale;
        if (iScale != kNoScale && t != ORART_INTEGER && t != ORART_FLOAT && t != ORART_NUMBER &&
            BindTextRounded(pStmt, pk, t, e, L, iScale, &fOk)) {
            if (pCopies != nullptr)
                pCopies->vBound[static_cast<size_t>(k)].p = nullptr;   // a number now
            if (!fOk) {
                *pd = SqliteError(ps, SQLITE_ERROR, nullptr);
                return false;
            }
            continue;
        }
        bool fOut = how == SQLITE_STATIC;   // bound where the caller's buffer holds it
        bool fRoom = false;                 // bound from the item's room
        switch (t) {
        case ORART_VARCHAR2:
        case ORART_LONG:
        case ORART_CHAR:
        case ORART_ROWID:
            fOk = BindCopied(pStmt, pk, e, static_cast<size_t>(L), how, pCopies, &fOut, &fRoom);
            break;
        case ORART_STRING: {
            const void* z = memchr(e, 0, static_cast<size_t>(L));
            if (z != nullptr) {
                fOk = BindEnded(pStmt, pk, e, static_cast<size_t>(static_cast<const char*>(z) - e), how);
                break;
            }
            fOk = BindCopied(pStmt, pk, e, static_cast<size_t>(L), how, pCopies, &fOut, &fRoom);
            break;
        }
        case ORART_VARCHAR:
        case ORART_VARRAW: {
            if (L < 2) {
                *pd = MakeError(-1460);
                return false;
            }
            uint16_t n;
            memcpy(&n, e, 2);
            if (n > L - 2)
                n = static_cast<uint16_t>(L - 2);
            if (t == ORART_VARCHAR)
                fOk = BindCopied(pStmt, pk, e + 2, n, how, pCopies, &fOut, &fRoom);
            else if (n == 0)
                fOk = sqlite3_bind_null(pStmt, pk) == SQLITE_OK;
            else
                fOk = sqlite3_bind_blob(pStmt, pk, e + 2, n, how) == SQLITE_OK;
            break;
        }
        case ORART_RAW:
        case ORART_LONGRAW:
            if (L == 0)
                fOk = sqlite3_bind_null(pStmt, pk) == SQLITE_OK;
            else
                fOk = sqlite3_bind_blob(pStmt, pk, e, L, how) == SQLITE_OK;
            break;
        case ORART_INTEGER:
        case ORART_FLOAT:
        case ORART_NUMBER: {
            double d;
            int64_t i;
            bool fInt;
            if (!HostNumber(t, e, L, &d, &i, &fInt)) {
                *pd = MakeError(-1460);
                return false;
            }
            if (iScale != kNoScale && !fInt)
                d = RoundToScale(d, iScale);
            else if (iScale != kNoScale && iScale < 0)   // a whole number has every scale from 0 up
                ScaleNumber(iScale, &d, &i, &fInt);
            fOk = (fInt ? sqlite3_bind_int64(pStmt, pk, i) : sqlite3_bind_double(pStmt, pk, d)) == SQLITE_OK;
            fOut = false;
            break;
        }
        case ORART_DATE: {
            const auto* b = reinterpret_cast<const unsigned char*>(e);
            if (L < 7 || b[0] < 100 || b[1] < 100) {
                *pd = MakeError(-1460);
                return false;
            }
            int part[6] = {(b[0] - 100) * 100 + (b[1] - 100), b[2], b[3], b[4] - 1, b[5] - 1, b[6] - 1};
            char buf[32];
            snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", part[0], part[1], part[2], part[3],
                     part[4], part[5]);
            int chk[6];
            if (!ParseIsoDate(buf, 19, chk)) {
                *pd = MakeError(-1847);
                return false;
            }
            // A DML run keeps the text in the item's room: the binding it holds then serves
            // the next dates too (always 19 bytes) without a copy made by SQLite. The long
            // way's fallback there would bind buf itself, gone once this returns.
            if (pCopies != nullptr && how == SQLITE_STATIC && !g_fBindLongWay)
                fOk = BindCopied(pStmt, pk, buf, 19, how, pCopies, &fOut, &fRoom);
            else
                fOk = BindEnded(pStmt, pk, buf, 19, SQLITE_TRANSIENT);
            fOut = false;
            break;
        }
        default:
            *pd = MakeError(-1460, "type " + std::to_string(t));
            return false;
        }
        if (pCopies != nullptr) {
            if (fOut)
                pCopies->fForeign = true;
            if (!fRoom)
                pCopies->vBound[static_cast<size_t>(k)].p = nullptr;   // another kind of binding now
        }
        if (!fOk) {
            *pd = SqliteError(ps, SQLITE_ERROR, nullptr);
            return false;
        }
    }
    return true;
}

// ---- describe -----------------------------------------------------------------------------------
void DescribeColumns(Session* ps, Stmt* pst)
{
    sqlite3_stmt* p = pst->pStmt;
    int n = sqlite3_column_count(p);
    pst->vCols.assign(static_cast<size_t>(n), ColDesc());
    pst->fDescHanded = false;
    std::vector<OraType> vExpr;   // the expression columns' types, worked out at the first
    pst->cDescPrepares = sqlite3_stmt_status(p, SQLITE_STMTSTATUS_REPREPARE, 0);
    for (int i = 0; i < n; ++i) {
        ColDesc& cd = pst->vCols[i];
        const char* decl = sqlite3_column_decltype(p, i);
        if (decl) {
            cd.ot = TypeFromDecl(decl);
            const char* tab = sqlite3_column_table_name(p, i);
            const char* col = sqlite3_column_origin_name(p, i);
            const char* dbn = sqlite3_column_database_name(p, i);
            int fNotNull = 0, fPk = 0;
            if (tab && col &&
                sqlite3_table_column_metadata(ps->db, dbn, tab, col, nullptr, nullptr, &fNotNull, &fPk,
                                              nullptr) == SQLITE_OK)
                cd.fNullable = !(fNotNull || fPk);
        } else {
            if (vExpr.empty())
                vExpr = ExpressionTypes(ps, pst->vcSql, p);
            cd.ot = static_cast<size_t>(i) < vExpr.size() ? vExpr[i] : TypeFromDecl("VARCHAR2(4000)");
        }
        cd.fDate = cd.ot.fType == 12;
        cd.cbCharPad = cd.ot.fType == 96 ? cd.ot.cbLen : 0;
        const char* name = sqlite3_column_name(p, i);
        cd.vcName = name ? name : "";
        bool fKeep = static_cast<size_t>(i) < pst->vKeepCase.size() && pst->vKeepCase[i];
        if (!fKeep)
            cd.vcName = UpperAscii(cd.vcName);
    }
    pst->fDescribed = true;
}

// ---- fetch ---------------------------------------------------------------------------------------
namespace {

struct Src {
    const char* p = nullptr;
    size_t n = 0;
    bool fNum = false;
};

const char kHex[] = "0123456789ABCDEF";

// Text of a column value for the character types.
void TextOf(Session* ps, sqlite3_value* v, const ColDesc& cd, int vt, char* buf, size_t cbBuf,
            std::string* big, Src* s)
{
    switch (vt) {
    case SQLITE_INTEGER:
        s->n = IntText(sqlite3_value_int64(v), buf);
        s->p = buf;
        s->fNum = true;
        return;
    case SQLITE_FLOAT:
        s->n = DoubleTextBuf(sqlite3_value_double(v), buf, cbBuf);
        s->p = buf;
        s->fNum = true;
        return;
    case SQLITE_BLOB: {
        const auto* b = static_cast<const unsigned char*>(sqlite3_value_blob(v));
        int n = sqlite3_value_bytes(v);
        big->resize(static_cast<size_t>(n) * 2);
        for (int k = 0; k < n; ++k) {
            (*big)[2 * k] = kHex[b[k] >> 4];
            (*big)[2 * k + 1] = kHex[b[k] & 15];
        }
        s->p = big->data();
        s->n = big->size();
        return;
    }
    default:
        break;
    }
    s->p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    s->n = static_cast<size_t>(sqlite3_value_bytes(v));
    if (cd.fDate) {
        if (s->n == 19 && ps->fIsoDateFmt)
            return;   // stored as the session shows it
        int part[6];
        if (ParseIsoDate(s->p, static_cast<int>(s->n), part)) {
            *big = FormatDate(part, ps->vcDateFmt);
            s->p = big->data();
            s->n = big->size();
        }
        return;
    }
    if (cd.cbCharPad > 0 && s->n < static_cast<size_t>(cd.cbCharPad)) {
        big->assign(s->p, s->n);
        big->resize(static_cast<size_t>(cd.cbCharPad), ' ');
        s->p = big->data();
        s->n = big->size();
    }
}

// A number too long for its room: fewer decimals when the integer part fits,
// else the room filled with '#'. Answers the new length.
size_t FitNumber(const Src& s, size_t room, char* out)
{
    const char* dot = static_cast<const char*>(memchr(s.p, '.', s.n));
    bool fExp = memchr(s.p, 'E', s.n) != nullptr;
    size_t intLen = dot ? static_cast<size_t>(dot - s.p) : s.n;
    if (!fExp && dot && intLen + 1 < room) {
        double d = strtod(std::string(s.p, s.n).c_str(), nullptr);
        char buf[96];
        int dec = static_cast<int>(room - intLen - 1);
        snprintf(buf, sizeof buf, "%.*f", dec, d);
        DropLeadingZero(buf);
        size_t n = strlen(buf);
        if (n <= room) {
            memcpy(out, buf, n);
            return n;
        }
    }
    if (!fExp && dot && intLen <= room && intLen > 0) {
        double d = strtod(std::string(s.p, s.n).c_str(), nullptr);
        char buf[96];
        snprintf(buf, sizeof buf, "%.0f", d);
        size_t n = strlen(buf);
        if (n <= room) {
            memcpy(out, buf, n);
            return n;
        }
    }
    memset(out, '#', room);
    return room;
}

bool SetCut(int16_t* ind, size_t full, bool* pfCut, Diag* pd)
{
    *pfCut = true;
    if (!ind) {
        *pd = MakeError(-1406);
        return false;
    }
    *ind = full > 32767 ? static_cast<int16_t>(-2) : static_cast<int16_t>(full);
    return true;
}

bool HexByte(char a, char b, unsigned char* out)
{
    auto v = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    int x = v(a), y = v(b);
    if (x < 0 || y < 0)
        return false;
    *out = static_cast<unsigned char>(x * 16 + y);
    return true;
}

bool NumberOf(sqlite3_value* v, int vt, const ColDesc& cd, double* pd, int64_t* pi, bool* pfInt)
{
    if (vt == SQLITE_INTEGER) {
        *pi = sqlite3_value_int64(v);
        *pd = static_cast<double>(*pi);
        *pfInt = true;
        return true;
    }
    if (vt == SQLITE_FLOAT) {
        *pd = sqlite3_value_double(v);
        *pfInt = false;
        return true;
    }
    if (vt == SQLITE_TEXT && !cd.fDate)
        return ParseNumber(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                           sqlite3_value_bytes(v), pd, pi, pfInt);
    return false;
}

// A text of n bytes that TextOf gives back as stored: not a date to format in another
// format, nor a CHAR value to pad.
inline bool TextAsStored(const Session* ps, const ColDesc& cd, size_t n)
{
    return cd.fDate ? n == 19 && ps->fIsoDateFmt : cd.cbCharPad <= 0 || n >= static_cast<size_t>(cd.cbCharPad);
}

// d cut toward zero into *px; false when it lies outside what an integer buffer takes.
inline bool TruncatedInteger(double d, int64_t* px)
{
    if (!(d > -9.3e18 && d < 9.3e18))
        return false;
    *px = static_cast<int64_t>(std::trunc(d));
    return true;
}

// The commonest deliveries, each exactly as FetchRow's general conversion makes it: a
// whole text into a VARCHAR or STRING buffer, an integer into a 4- or 8-byte INTEGER, a
// number into an 8-byte FLOAT. Answers false for anything else. quick: what the item's
// buffer allows (FetchItems).
inline bool QuickColumn(const Session* ps, const ColDesc& cd, sqlite3_value* v, int vt, uint8_t quick, int32_t L,
                        char* dst)
{
    switch (vt) {
    case SQLITE_TEXT: {
        if (quick != kQuickVarchar && quick != kQuickString)
            return false;
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
        if (!TextAsStored(ps, cd, n))
            return false;
        if (quick == kQuickVarchar) {
            if (n > static_cast<size_t>(L) - 2)
                return false;
            memcpy(dst + 2, p, n);
            uint16_t n16 = static_cast<uint16_t>(n);
            memcpy(dst, &n16, 2);
            return true;
        }
        if (n > static_cast<size_t>(L) - 1)
            return false;
        memcpy(dst, p, n);
        dst[n] = 0;
        return true;
    }
    case SQLITE_INTEGER: {
        // The kind first: only the value's buffer lives across the call.
        switch (quick) {
        case kQuickFloat8: {
            double d = static_cast<double>(sqlite3_value_int64(v));
            memcpy(dst, &d, 8);
            return true;
        }
        case kQuickInt8: {
            int64_t x = sqlite3_value_int64(v);
            memcpy(dst, &x, 8);
            return true;
        }
        case kQuickInt4: {
            int64_t x = sqlite3_value_int64(v);
            if (x < INT32_MIN || x > INT32_MAX)
                return false;
            int32_t y = static_cast<int32_t>(x);
            memcpy(dst, &y, 4);
            return true;
        }
        default:
            return false;
        }
    }
    case SQLITE_FLOAT: {
        if (quick != kQuickFloat8)
            return false;
        double d = sqlite3_value_double(v);
        memcpy(dst, &d, 8);
        return true;
    }
    default:
        return false;
    }
}

// The quick delivery an item's buffer allows, by its type and width. The drivers fetch
// numbers into 8-byte FLOATs: that one is asked first.
[[gnu::always_inline]] inline uint8_t QuickKind(int16_t t, int32_t L)
{
    if (t == ORART_FLOAT)
        return L == 8 ? kQuickFloat8 : kQuickNone;
    switch (t) {
    case ORART_VARCHAR: return L >= 2 ? kQuickVarchar : kQuickNone;
    case ORART_STRING: return L >= 1 ? kQuickString : kQuickNone;
    case ORART_INTEGER: return L == 8 ? kQuickInt8 : L == 4 ? kQuickInt4 : kQuickNone;
    default: return kQuickNone;
    }
}

}  // namespace

// The text TextOf makes of a value FetchInto cannot take as stored: its length, and where
// it is (*pp), or, for a text made for the row, its offset in *pMade (*pp null, *px).
// Out of line: most rows make none, and its locals would weigh on every row.
[[gnu::noinline]] static size_t MadeText(Session* ps, sqlite3_value* v, int vt, const ColDesc& cd,
                                         std::optional<std::string>* pMade, const char** pp, int64_t* px)
{
    Src s;
    std::string big;
    TextOf(ps, v, cd, vt, nullptr, 0, &big, &s);
    *pp = s.p;
    if (s.p == big.data()) {
        if (!*pMade)
            pMade->emplace();
        *pp = nullptr;
        *px = static_cast<int64_t>((*pMade)->size());
        (*pMade)->append(big);
    }
    return s.n;
}

// A value of FetchInto's row, settled before anything is written.
struct IntoCell {
    const char* p;   // text; null while a text made for the row is at x in made
    int64_t x;       // numbers: the integer, or the double's bits; 0 for NULL
    int32_t n;       // text: its length; numbers: 0; -1: NULL
};

// kSpooled: the row is one of a cursor's read-ahead copies (Stmt::pSpoolRow).
template <bool kSpooled>
static bool FetchIntoFrom(Session* ps, Stmt* pst, const orart_into* plan, int cItem, int32_t* out)
{
    // Everything that could send the row the long way is settled before a byte is
    // written: a declined row leaves the buffers as they were.
    using Cell = IntoCell;
    if (cItem <= 0 || cItem > ORART_INTO_MAX || g_fLongWay.load(std::memory_order_relaxed))
        return false;
    Cell cell[ORART_INTO_MAX];
    std::optional<std::string> made;   // texts made for the row: only rows that have one pay for it
    sqlite3_stmt* st = pst->pStmt;
    const ColDesc* const cols = pst->vCols.data();
    for (int i = 0; i < cItem; ++i) {
        const orart_into& e = plan[i];
        Cell& c = cell[i];
        sqlite3_value* v = kSpooled ? pst->pSpoolRow[i] : sqlite3_column_value(st, i);
        const int vt = sqlite3_value_type(v);
        c.x = 0;
        c.n = 0;
        if (vt == SQLITE_NULL) {
            if (e.kind != ORART_INTO_TEXT && !e.pLenInd)
                return false;   // ORA-01405
            c.n = -1;
            continue;
        }
        switch (e.kind) {
        case ORART_INTO_TEXT: {
            if (vt != SQLITE_TEXT)
                return false;
            c.p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
            // only a text TextOf would change is made
            if (!TextAsStored(ps, cols[i], n))
                n = MadeText(ps, v, vt, cols[i], &made, &c.p, &c.x);
            if (n > static_cast<size_t>(e.cbItem))
                return false;   // the item would cut it
            c.n = static_cast<int32_t>(n);
            continue;
        }
        case ORART_INTO_DOUBLE: {
            double d;
            if (vt == SQLITE_INTEGER)
                d = static_cast<double>(sqlite3_value_int64(v));
            else if (vt == SQLITE_FLOAT)
                d = sqlite3_value_double(v);
            else
                return false;
            std::memcpy(&c.x, &d, 8);
            continue;
        }
        case ORART_INTO_LONG:
        case ORART_INTO_SHORT: {
            if (vt == SQLITE_INTEGER)
                c.x = sqlite3_value_int64(v);
            else if (vt != SQLITE_FLOAT || !TruncatedInteger(sqlite3_value_double(v), &c.x))
                return false;   // ORA-01455, or not a number
            const bool fShort = e.kind == ORART_INTO_SHORT;
            if (c.x < (fShort ? INT16_MIN : INT32_MIN) || c.x > (fShort ? INT16_MAX : INT32_MAX))
                return false;   // ORA-01455
            continue;
        }
        default:
            return false;   // a kind the plan does not know
        }
    }
    if (made) {
        for (int i = 0; i < cItem; ++i)
            if (cell[i].n >= 0 && plan[i].kind == ORART_INTO_TEXT && !cell[i].p)
                cell[i].p = made->data() + cell[i].x;
    }
    for (int i = 0; i < cItem; ++i) {
        const orart_into& e = plan[i];
        const Cell& c = cell[i];
        char* dst = static_cast<char*>(e.pValue);
        int32_t word = c.n;   // what the length word gets: a text's length, or -1 for NULL
        if (e.kind == ORART_INTO_TEXT) {
            if (c.n >= 0) {
                const size_t cp = std::min(static_cast<size_t>(c.n), static_cast<size_t>(e.room));
                std::memcpy(dst, c.p, cp);
                dst[cp] = 0;
                // with a length word the terminator also stands at the end of the room
                if (e.pLenInd)
                    dst[e.room] = 0;
            } else if (e.room > 0) {
                dst[0] = 0;   // text gets an empty value
            }
        } else {
            // a number's buffer of a NULL gets zeros (it was cleared before the FETCH)
            if (e.kind == ORART_INTO_LONG) {
                const int32_t y = static_cast<int32_t>(c.x);
                std::memcpy(dst, &y, 4);
            } else if (e.kind == ORART_INTO_SHORT) {
                const int16_t y = static_cast<int16_t>(c.x);
                std::memcpy(dst, &y, 2);
            } else {
                std::memcpy(dst, &c.x, 8);
            }
            if (c.n == 0)
                word = e.cbWord;
        }
        if (e.pLenInd)
            *e.pLenInd = word;
        out[i] = c.n;
    }
    return true;
}

bool FetchInto(Session* ps, Stmt* pst, const orart_into* plan, int cItem, int32_t* out)
{
    if (pst->pSpoolRow) [[unlikely]]
        return FetchIntoFrom<true>(ps, pst, plan, cItem, out);
    return FetchIntoFrom<false>(ps, pst, plan, cItem, out);
}

namespace {

// FetchRow's general conversion of a value that is not NULL: false, with *pd set, when the
// row stops at it. Out of line, so its buffers stay off the quick deliveries' path.
[[gnu::noinline]] bool ConvertColumn(Session* ps, const ColDesc& cd, sqlite3_value* v, int vt, int16_t t, int32_t L,
                                     char* dst, int16_t* ind, bool* pfCut, Diag* pd)
{
    char buf[96];
    std::string big;
    bool fOk = true;
    switch (t) {
    case ORART_VARCHAR2:
    case ORART_LONG:
    case ORART_CHAR:
    case ORART_STRING:
    case ORART_VARCHAR:
    case ORART_ROWID: {
        Src s;
        TextOf(ps, v, cd, vt, buf, sizeof buf, &big, &s);
        size_t room = static_cast<size_t>(L);
        char* out = dst;
        if (t == ORART_STRING)
            room = L > 0 ? room - 1 : 0;
        else if (t == ORART_VARCHAR) {
            if (L < 2) {
                *pd = MakeError(-1460);
                return false;
            }
            room -= 2;
            out = dst + 2;
        }
        size_t len = s.n;
        if (len <= room) {
            memcpy(out, s.p, len);
        } else if (s.fNum) {
            len = FitNumber(s, room, out);
            if (!SetCut(ind, s.n, pfCut, pd))
                fOk = false;
        } else {
            memcpy(out, s.p, room);
            len = room;
            if (!SetCut(ind, s.n, pfCut, pd))
                fOk = false;
        }
        if (t == ORART_CHAR && len < room)
            memset(out + len, ' ', room - len);
        else if (t == ORART_STRING && L > 0)
            out[len] = 0;
        else if (t == ORART_VARCHAR) {
            uint16_t n16 = static_cast<uint16_t>(len);
            memcpy(dst, &n16, 2);
        }
        break;
    }
    case ORART_INTEGER:
    case ORART_FLOAT: {
        double d;
        int64_t x;
        bool fInt;
        if (!NumberOf(v, vt, cd, &d, &x, &fInt)) {
            *pd = MakeError(vt == SQLITE_TEXT && !cd.fDate ? -1454 : -1460);
            return false;
        }
        if (t == ORART_FLOAT) {
            if (L == 8) {
                memcpy(dst, &d, 8);
            } else if (L == 4) {
                if (std::fabs(d) > 3.4028234663852886e+38) {
                    *pd = MakeError(-1455);
                    return false;
                }
                float f = static_cast<float>(d);
                memcpy(dst, &f, 4);
            } else {
                *pd = MakeError(-1460);
                return false;
            }
            break;
        }
        if (!fInt && !TruncatedInteger(d, &x)) {
            *pd = MakeError(-1455);
            return false;
        }
        int64_t lo, hi;
        switch (L) {
        case 1: lo = INT8_MIN; hi = INT8_MAX; break;
        case 2: lo = INT16_MIN; hi = INT16_MAX; break;
        case 4: lo = INT32_MIN; hi = INT32_MAX; break;
        case 8: lo = INT64_MIN; hi = INT64_MAX; break;
        default:
            *pd = MakeError(-1460);
            return false;
        }
        if (x < lo || x > hi) {
            *pd = MakeError(-1455);
            return false;
        }
        if (L == 1) {
            int8_t y = static_cast<int8_t>(x);
            memcpy(dst, &y, 1);
        } else if (L == 2) {
            int16_t y = static_cast<int16_t>(x);
            memcpy(dst, &y, 2);
        } else if (L == 4) {
            int32_t y = static_cast<int32_t>(x);
            memcpy(dst, &y, 4);
        } else {
            memcpy(dst, &x, 8);
        }
        break;
    }
    case ORART_NUMBER: {
        double d;
        int64_t x;
        bool fInt;
        if (!NumberOf(v, vt, cd, &d, &x, &fInt)) {
            *pd = MakeError(vt == SQLITE_TEXT && !cd.fDate ? -1454 : -1460);
            return false;
        }
        char txt[64];
        if (fInt)
            IntText(x, txt);
        else
            DoubleTextBuf(d, txt, sizeof txt);
        unsigned char num[24];
        int k = EncodeNumber(txt, num);
        if (k < 0 || k > L) {
            *pd = MakeError(k < 0 ? -1455 : -1460);
            return false;
        }
        memcpy(dst, num, k);
        memset(dst + k, 0, L - k);
        break;
    }
    case ORART_DATE: {
        int part[6];
        if (vt != SQLITE_TEXT ||
            !ParseIsoDate(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                          sqlite3_value_bytes(v), part)) {
            *pd = MakeError(vt == SQLITE_TEXT ? -1861 : -932);
            return false;
        }
        if (L < 7) {
            *pd = MakeError(-1460);
            return false;
        }
        unsigned char b[7] = {static_cast<unsigned char>(part[0] / 100 + 100),
                              static_cast<unsigned char>(part[0] % 100 + 100),
                              static_cast<unsigned char>(part[1]), static_cast<unsigned char>(part[2]),
                              static_cast<unsigned char>(part[3] + 1), static_cast<unsigned char>(part[4] + 1),
                              static_cast<unsigned char>(part[5] + 1)};
        memcpy(dst, b, 7);
        break;
    }
    case ORART_RAW:
    case ORART_LONGRAW:
    case ORART_VARRAW: {
        const unsigned char* src;
        size_t len;
        std::string bytes;
        if (vt == SQLITE_BLOB) {
            src = static_cast<const unsigned char*>(sqlite3_value_blob(v));
            len = static_cast<size_t>(sqlite3_value_bytes(v));
        } else if (vt == SQLITE_TEXT) {
            // Text reaches a RAW buffer as hexadecimal digits, as Oracle converts it.
            const char* h = reinterpret_cast<const char*>(sqlite3_value_text(v));
            size_t hn = static_cast<size_t>(sqlite3_value_bytes(v));
            if (hn % 2) {
                *pd = MakeError(-1465);
                return false;
            }
            bytes.resize(hn / 2);
            for (size_t k = 0; k < hn / 2; ++k)
                if (!HexByte(h[2 * k], h[2 * k + 1], reinterpret_cast<unsigned char*>(&bytes[k]))) {
                    *pd = MakeError(-1465);
                    return false;
                }
            src = reinterpret_cast<const unsigned char*>(bytes.data());
            len = bytes.size();
        } else {
            *pd = MakeError(-932);
            return false;
        }
        size_t room = static_cast<size_t>(L);
        char* out = dst;
        if (t == ORART_VARRAW) {
            if (L < 2) {
                *pd = MakeError(-1460);
                return false;
            }
            room -= 2;
            out += 2;
        }
        size_t cp = len <= room ? len : room;
        if (cp)
            memcpy(out, src, cp);
        if (len > room && !SetCut(ind, len, pfCut, pd))
            fOk = false;
        if (t == ORART_VARRAW) {
            uint16_t n16 = static_cast<uint16_t>(cp);
            memcpy(dst, &n16, 2);
        }
        break;
    }
    default:
        *pd = MakeError(-1460, "type " + std::to_string(t));
        return false;
    }
    return fOk;
}

}  // namespace

// An error's text made off the way of the rows.
[[gnu::noinline, gnu::cold]] static void SetError(Diag* pd, int32_t iCode)
{
    *pd = MakeError(iCode);
}

// Inline in FetchRows, the loop of a FETCH.
[[gnu::always_inline]] static inline void FetchItems(const SQLDA* da, FetchItem* items)
{
    const bool fQuick = !g_fLongWay.load(std::memory_order_relaxed);
    for (int i = 0; i < da->N; ++i) {
        FetchItem& it = items[i];
        it.L = da->L[i];
        it.t = static_cast<int16_t>(da->T[i] & kTypeBits);
        // an item without a buffer is not fetched
        it.V = it.L >= 0 ? da->V[i] : nullptr;
        it.I = da->I ? da->I[i] : nullptr;
        it.quick = fQuick ? QuickKind(it.t, it.L) : kQuickNone;
    }
}

// One row's values into element iRow of the items (FetchItems). Inline in the loop of a
// FETCH: a call per row cost about as much as delivering a one-column row.
// kSpooled: the row is one of a cursor's read-ahead copies (Stmt::pSpoolRow).
template <bool kSpooled>
[[gnu::always_inline]] static inline bool DeliverRowFrom(Session* ps, Stmt* pst, const FetchItem* items, int n,
                                                         uint32_t iRow, bool* pfCut, Diag* pd)
{
    sqlite3_stmt* st = pst->pStmt;
    const ColDesc* const cols = pst->vCols.data();
    for (int i = 0; i < n; ++i) {
        const FetchItem& it = items[i];
        if (!it.V)
            continue;
        sqlite3_value* v = kSpooled ? pst->pSpoolRow[i] : sqlite3_column_value(st, i);   // one lookup per value
        int vt = sqlite3_value_type(v);
        // read from the item after the calls: less to keep across them
        const int32_t L = it.L;
        const int16_t t = it.t;
        char* dst = it.V + static_cast<size_t>(L) * iRow;
        int16_t* ind = it.I ? it.I + iRow : nullptr;
        const ColDesc& cd = cols[i];
        if (vt == SQLITE_NULL) {
            if (!ind) {
                SetError(pd, -1405);
                return false;
            }
            *ind = -1;
            continue;
        }
        if (ind)
            *ind = 0;
        if (it.quick != kQuickNone && QuickColumn(ps, cd, v, vt, it.quick, L, dst))
            continue;
        if (!ConvertColumn(ps, cd, v, vt, t, L, dst, ind, pfCut, pd))
            return false;
    }
    return true;
}

[[gnu::noinline]] static bool DeliverSpooledRow(Session* ps, Stmt* pst, const FetchItem* items, int n, uint32_t iRow,
                                                bool* pfCut, Diag* pd)
{
    return DeliverRowFrom<true>(ps, pst, items, n, iRow, pfCut, pd);
}

// One row's values into element iRow of the items, from SQLite's row or, for a cursor read
// ahead, from its copies (a test per row, off the way of the values).
[[gnu::always_inline]] static inline bool DeliverRow(Session* ps, Stmt* pst, const FetchItem* items, int n,
                                                     uint32_t iRow, bool* pfCut, Diag* pd)
{
    if (pst->pSpoolRow) [[unlikely]]
        return DeliverSpooledRow(ps, pst, items, n, iRow, pfCut, pd);
    return DeliverRowFrom<false>(ps, pst, items, n, iRow, pfCut, pd);
}

bool FetchRow(Session* ps, Stmt* pst, SQLDA* da, uint32_t iRow, bool* pfCut, Diag* pd)
{
    std::vector<FetchItem> items(static_cast<size_t>(std::max(da->N, 0)));
    FetchItems(da, items.data());
    return DeliverRow(ps, pst, items.data(), da->N, iRow, pfCut, pd);
}

// The rows of a FETCH into items set up once for all of them.
[[gnu::always_inline]] static inline uint32_t FetchRowsInto(Session* ps, Stmt* pst, const SQLDA* sel,
                                                            FetchItem* items, uint32_t forCount, bool* pfCut,
                                                            Diag* pd)
{
    FetchItems(sel, items);
    uint32_t j = 0;
    for (; j < forCount; ++j) {
        if (!ReadyRow(ps, pst, pd))
            break;
        pst->fRowReady = false;
        if (!DeliverRow(ps, pst, items, sel->N, j, pfCut, pd))
            break;   // the row is used up; the rows before it stand
        pst->cRows++;
    }
    return j;
}

namespace {
constexpr int kItemsOnStack = 32;
}  // namespace

// A FETCH of more items than the stack takes: their set-up on the heap.
[[gnu::noinline]] static uint32_t FetchRowsMany(Session* ps, Stmt* pst, const SQLDA* sel, uint32_t forCount,
                                                bool* pfCut, Diag* pd)
{
    std::unique_ptr<FetchItem[]> items = std::make_unique<FetchItem[]>(static_cast<size_t>(sel->N));
    return FetchRowsInto(ps, pst, sel, items.get(), forCount, pfCut, pd);
}

PF_HOT uint32_t FetchRows(Session* ps, Stmt* pst, const SQLDA* sel, uint32_t forCount, bool* pfCut, Diag* pd)
{
    if (sel->N > kItemsOnStack)
        return FetchRowsMany(ps, pst, sel, forCount, pfCut, pd);
    FetchItem items[kItemsOnStack];
    return FetchRowsInto(ps, pst, sel, items, forCount, pfCut, pd);
}

}  // namespace orart
