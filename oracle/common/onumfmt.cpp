// The driver's own text of a floating-point value. Digits come from the binary value by
// plain double arithmetic, at most 16 of them, with one rounding step; no library
// formatting is involved, so neither the locale nor the C library can change a digit.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "ogetdata.h"

// Each digit is the integer part of a running double: any excess precision or fused
// multiply-add would change digits.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not carry excess precision");
#ifdef __FAST_MATH__
#error "number text must not be compiled with fast-math"
#endif

namespace {

constexpr double kDblMin = 2.2250738585072014e-308;  // smallest normal double
constexpr double kDblMax = 1.7976931348623157e+308;
constexpr double kNearOne = 0.9999999999999998;
constexpr int kMaxDigits = 16;  // digits taken from the value; later places are "0"
constexpr int kMaxFixed = 19;   // characters kept of the fixed form

struct FmtConv {
    bool fPlus;
    int cDec;
    char cConv;  // 'E', 'e' or 'f'
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "%", then in any order at most one flag ('+' or '-'), width digits (ignored) and
// ".decimals", then an optional 'l' and the conversion letter.
bool ReadFormat(const char* fmt, FmtConv* pConv)
{
    const char* s = std::strchr(fmt, '%');
    if (s == nullptr) return false;
    bool fFlag = false;
    bool fDot = false;
    pConv->fPlus = false;
    pConv->cDec = 6;
    for (++s;; ++s) {
        const char c = *s;
        if (c == '+' || c == '-') {
            if (fFlag) return false;
            fFlag = true;
            pConv->fPlus = c == '+';
        } else if (c == '.') {
            if (fDot) return false;
            fDot = true;
            int n = 0;
            while (IsDigit(s[1])) {
                n = n * 10 + (s[1] - '0');
                if (n > ORA_FMT_MAX_DECIMALS) return false;
                ++s;
            }
            pConv->cDec = n;
        } else if (!IsDigit(c)) {
            break;
        }
    }
    if (*s == 'l') ++s;
    if (*s != 'E' && *s != 'e' && *s != 'f') return false;
    pConv->cConv = *s;
    return true;
}

// Writes the text of one value, digit place by digit place. The rounding step runs
// once, at the first place that no longer comes from the value (before anything of
// that place, its point included, is written) or after the last place.
struct DigitWriter {
    char* out;
    int32_t n;       // characters written
    int32_t iFirst;  // index of the first digit
    double r;        // the value scaled to one digit before the point
    int32_t k;       // decimal exponent
    bool fSmall;
    char cForm;      // 'e' or 'f'
    int cMade = 0;
    bool fRounded = false;
    bool fFailed = false;

    void RoundOnce()
    {
        if (fRounded) return;
        fRounded = true;
        if (r > 5 && ORARoundUpDigits(out, cForm, iFirst, &n, &k, fSmall ? 1 : 0) == 0) fFailed = true;
    }
    // One digit place, preceded by the point when fPoint.
    void Place(bool fPoint)
    {
        if (cMade >= kMaxDigits) RoundOnce();
        if (fPoint) out[n++] = '.';
        if (cMade < kMaxDigits) {
            int d = static_cast<int>(r);
            // r stays below 10 in exact arithmetic; a rounded 10 gives 9 and the rest
            // of the places then carry the value up through the rounding step.
            if (d > 9) d = 9;
            if (d < 0) d = 0;
            r = (r - d) * 10;
            out[n++] = static_cast<char>('0' + d);
            ++cMade;
        } else {
            out[n++] = '0';
        }
    }
};

// "1", then "$", "#J", "#IO" or "#INF" padded with zeros, as many as the decimals.
int32_t WriteInfinite(char* out, int32_t n, int cDec)
{
    out[n++] = '1';
    if (cDec == 0) return n;
    out[n++] = '.';
    static const char* const kTail[] = {"", "$", "#J", "#IO"};
    const char* tail = cDec < 4 ? kTail[cDec] : "#INF";
    for (const char* p = tail; *p; ++p) out[n++] = *p;
    for (int i = 4; i < cDec; ++i) out[n++] = '0';
    return n;
}

int32_t WriteExponent(char* out, int32_t n, char cConv, bool fNegative, int32_t k)
{
    out[n++] = cConv;
    out[n++] = fNegative ? '-' : '+';
    if (k < 0) k = 0;
    if (k > 999) k = 999;
    out[n++] = static_cast<char>('0' + k / 100);
    out[n++] = static_cast<char>('0' + k / 10 % 10);
    out[n++] = static_cast<char>('0' + k % 10);
    return n;
}

}  // namespace

extern "C" {

int ORARoundUpDigits(char* text, char cForm, int32_t iFirst, int32_t* pcbText, int32_t* piExp,
                     int32_t fSmall)
{
    if (text == nullptr || pcbText == nullptr || iFirst < 0) return 0;
    int32_t iPoint = -1;
    for (int32_t i = *pcbText - 1; i >= iFirst; --i) {
        const char c = text[i];
        if (c == '+' || c == '-') continue;
        if (c == '.') {
            iPoint = i;
            continue;
        }
        if (!IsDigit(c)) return 0;
        if (c < '9') {
            text[i] = static_cast<char>(c + 1);
            return 1;
        }
        if (i > iFirst) {
            text[i] = '0';
            continue;
        }
        // Carry out of the first digit: 9..9 becomes 10..0.
        text[i] = '1';
        if (cForm == 'f') {
            int32_t n = *pcbText;
            if (iPoint >= 0 && iPoint + 1 < n) {
                text[iPoint] = '0';
                text[iPoint + 1] = '.';
                text[n++] = '0';
            } else if (iPoint >= 0) {  // the point ends the text: it moves to the new end
                text[iPoint] = '0';
                text[n++] = '.';
            } else {
                text[n++] = '0';
            }
            text[n] = '\0';
            *pcbText = n;
        } else if (piExp != nullptr) {
            *piExp += fSmall ? -1 : 1;
        }
        return 1;
    }
    return 0;
}

int ORAFormatDouble(char* out, const char* fmt, double d)
{
    if (out == nullptr) return -1;
    FmtConv conv;
    if (fmt == nullptr || !ReadFormat(fmt, &conv)) {
        out[0] = '\0';
        return -1;
    }
    const bool fExp = conv.cConv != 'f';
    int32_t n = 0;
    double v = d;
    if (d < 0) {
        out[n++] = '-';
        v = -d;
    } else if (conv.fPlus) {
        out[n++] = '+';
    }

    if (v > kDblMax) {
        n = WriteInfinite(out, n, conv.cDec);
        if (fExp) n = WriteExponent(out, n, conv.cConv, false, 0);
        out[n] = '\0';
        return n;
    }

    // Scale to one digit before the point, counting the decimal exponent.
    int32_t k = 0;
    bool fSmall = false;
    double r = 0;
    if (v >= 10) {
        k = 1;
        double div = 10;
        if (v * 0.1 >= 1e9) {
            while (v / div >= 1e9 && k < 308) {
                k += 9;
                div *= 1e9;
            }
        }
        while (v / div >= 10 && k < 308) {
            ++k;
            div *= 10;
        }
        r = v / div;
    } else if (v >= kDblMin && v < 1) {
        fSmall = true;
        double fac = 1;
        if (v < 1e-9) {
            while (v * fac < 1e-9 && k < 308) {
                k += 9;
                fac *= 1e9;
            }
        }
        do {
            ++k;
            fac *= 10;
        } while (!(v * fac > kNearOne) && k <= 307);
        r = v * fac;
    } else if (v >= 1) {
        r = v;
    }  // anything else (zero, denormals, not a number) is written as 0

    DigitWriter w{out, n, n, r, k, fSmall, fExp ? 'e' : 'f'};
    if (fExp) {
        w.Place(false);
        for (int i = 0; i < conv.cDec; ++i) w.Place(i == 0);
        w.RoundOnce();
    } else if (fSmall) {
        out[w.n++] = '0';
        const int cZeros = k - 1 < conv.cDec ? k - 1 : conv.cDec;
        if (conv.cDec > 0) out[w.n++] = '.';
        for (int i = 0; i < cZeros; ++i) out[w.n++] = '0';
        if (cZeros < conv.cDec) {
            for (int i = cZeros; i < conv.cDec; ++i) w.Place(false);
            w.RoundOnce();
        }
    } else {
        for (int32_t i = 0; i <= k; ++i) w.Place(false);
        for (int i = 0; i < conv.cDec; ++i) w.Place(i == 0);
        w.RoundOnce();
    }
    if (w.fFailed) {
        out[0] = '\0';
        return -1;
    }
    n = fExp ? WriteExponent(out, w.n, conv.cConv, fSmall, w.k) : w.n;
    out[n] = '\0';
    return n;
}

int ORADoubleToStr(double d, char* out, int32_t room, int32_t* pcbText)
{
    char text[ORA_FMT_DOUBLE_MAX];
    const double a = std::fabs(d);
    int32_t n;
    if (!(a > kDblMin)) {
        std::memcpy(text, "0", 2);
        n = 1;
    } else if (a > 1e16 || a < 1e-10) {
        n = ORAFormatDouble(text, "%0.14lE", d);
    } else {
        // About 16 significant digits: 15 decimals less the integer digits beyond one.
        const auto iLog = static_cast<int16_t>(static_cast<int>(std::log10(a)));
        char fmt[16] = "%0.";
        char* p = std::to_chars(fmt + 3, fmt + sizeof fmt - 4, 15 - iLog).ptr;
        std::memcpy(p, "lf", 3);
        n = ORAFormatDouble(text, fmt, d);
        if (n > 0 && std::memchr(text, '.', static_cast<size_t>(n)) != nullptr) {
            while (text[n - 1] == '0') --n;
            if (text[n - 1] == '.') --n;
        }
        if (n > kMaxFixed) n = kMaxFixed;
        if (n >= 0) text[n] = '\0';
    }
    if (n < 0) {  // cannot happen with the formats above; deliver nothing
        n = 0;
        text[0] = '\0';
    }
    if (pcbText != nullptr) *pcbText = n;
    if (n <= room) {
        if (out != nullptr) std::memcpy(out, text, static_cast<size_t>(n) + 1);
        return 0;
    }
    if (out != nullptr && room >= 0) {
        std::memcpy(out, text, static_cast<size_t>(room));
        out[room] = '\0';
    }
    return -1;
}

}  // extern "C"
