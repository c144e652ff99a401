// Value conversion of the application run time: texts to integers and decimals and back.
// A decimal is a little-endian two's-complement integer of APPRT_DECIMAL_BYTES bytes
// holding the value times 10^scale; the arithmetic works on those bytes directly.
#include "apprt.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Text is parsed into a sign and two digit strings, from which comes either a range-checked
// integer or a decimal built up digit by digit. The way back takes the sign from the stored bytes,
// divides the magnitude down to digits and puts the point in. Each entry point writes its
// destination only after its last check, so a failed call leaves it as it was. Calls share no
// state.
constexpr int32_t kOk = 0;
constexpr int32_t kFail = -1;

// A number read from text: sign and the digits on each side of the point.
struct Number {
    bool fNegative = false;
    std::string intDigits;   // without leading zeros
    std::string fracDigits;
};

bool IsBlank(char c) { return c == ' '; }

bool Parse(const char* p, size_t cb, Number* out)
{
    size_t i = 0, end = cb;
    while (i < end && IsBlank(p[i])) ++i;
    while (end > i && IsBlank(p[end - 1])) --end;
    // One sign at most, directly before the number: "- 5" fails in the loop because a blank is
    // neither digit nor point.
    if (i < end && (p[i] == '+' || p[i] == '-')) out->fNegative = p[i++] == '-';
    bool fPoint = false, fDigit = false;
    for (; i < end; ++i) {
        const char c = p[i];
        if (c == '.' && !fPoint) {
            fPoint = true;
        } else if (c >= '0' && c <= '9') {
            fDigit = true;
            // Leading integer zeros are dropped, so "007" gives "7" and "0" gives an empty string;
            // fDigit remembers that a digit was there.
            if (fPoint)
                out->fracDigits.push_back(c);
            else if (!out->intDigits.empty() || c != '0')
                out->intDigits.push_back(c);
        } else {
            return false;
        }
    }
    // ".5" and "5." pass; an empty text, a lone sign or a lone point does not.
    return fDigit;
}

// The text of a source descriptor: fixed bytes, or terminated text within its size.
bool SourceText(uint32_t d, const char* p, size_t* pcb)
{
    if (p == nullptr) return false;
    const uint32_t kind = d & APPRT_KIND_MASK, cb = d & 0xFFFFu;
    if (kind == APPRT_KIND_FIXED_TEXT) {
        *pcb = cb;
        return true;
    }
    if (kind == APPRT_KIND_TEXT) {
        *pcb = strnlen(p, cb);
        return true;
    }
    return false;
}

bool DecimalShape(uint32_t d, int* pDigits, int* pScale)
{
    if ((d & APPRT_KIND_MASK) != APPRT_KIND_DECIMAL) return false;
    *pDigits = static_cast<int>((d >> 8) & 0xFFu);
    *pScale = static_cast<int>(d & 0xFFu);
    // A shape of 0 digits and 0 scale would take 0 bytes, and decimal_to_text reads the last byte
    // for the sign.
    return *pDigits + *pScale > 0;
}

// Digits into an integer of n bytes (magnitude only; the digit count keeps it in range).
void FromDigits(const std::string& digits, std::vector<uint8_t>* pBytes)
{
    std::vector<uint8_t>& b = *pBytes;
    for (char c : digits) {
        unsigned carry = static_cast<unsigned>(c - '0');
        // Multiplies the whole integer by 10 and adds the digit. The carry never exceeds 9 (255 *
        // 10 + 9 = 2559, shifted by 8). "300" ends as bytes 44, 1. A carry out of the last byte is
        // lost, so callers must check the digit count first.
        for (uint8_t& byte : b) {
            const unsigned v = byte * 10u + carry;
            byte = static_cast<uint8_t>(v);
            carry = v >> 8;
        }
    }
}

// Inverts and adds one from the low byte up. Zero stays zero, so "-0" is stored like "0".
void Negate(std::vector<uint8_t>* pBytes)
{
    unsigned carry = 1;
    for (uint8_t& byte : *pBytes) {
        const unsigned v = static_cast<uint8_t>(~byte) + carry;
        byte = static_cast<uint8_t>(v);
        carry = v >> 8;
    }
}

// The magnitude's decimal digits, most significant first ("0" for zero).
std::string ToDigits(std::vector<uint8_t> b)
{
    std::string out;
    for (;;) {
        bool fZero = true;
        unsigned rem = 0;
        // Long division by 10 from the high byte down; the remainder is the next digit from the
        // right. The bytes are used up, hence the copy taken by value.
        for (size_t i = b.size(); i-- > 0;) {
            const unsigned v = (rem << 8) | b[i];
            b[i] = static_cast<uint8_t>(v / 10);
            rem = v % 10;
            if (b[i] != 0) fZero = false;
        }
        out.insert(out.begin(), static_cast<char>('0' + rem));
        if (fZero) return out;
    }
}

template <class Int>
int32_t TextToInt(int32_t fOne, int32_t cbText, const char* vcText, Int* pValue, long long lo, long long hi)
{
    Number n;
    if (fOne != 1 || cbText < 0 || vcText == nullptr || pValue == nullptr) return kFail;
    if (!Parse(vcText, strnlen(vcText, static_cast<size_t>(cbText)), &n)) return kFail;
    if (n.fracDigits.find_first_not_of('0') != std::string::npos) return kFail;
    // Eighteen digits always fit a long long, so stoll cannot throw.
    if (n.intDigits.size() > 18) return kFail;
    long long v = n.intDigits.empty() ? 0 : std::stoll(n.intDigits);
    if (n.fNegative) v = -v;
    // Checked with the sign applied, so a short takes -32768 but refuses 32768.
    if (v < lo || v > hi) return kFail;
    *pValue = static_cast<Int>(v);
    return kOk;
}

}  // namespace

extern "C" {

int32_t apprt_text_to_long(int32_t fOne, int32_t cbText, const char* vcText, int32_t* pValue)
{
    return TextToInt(fOne, cbText, vcText, pValue, INT32_MIN, INT32_MAX);
}

int32_t apprt_text_to_short(int32_t fOne, int32_t cbText, const char* vcText, int16_t* pValue)
{
    return TextToInt(fOne, cbText, vcText, pValue, INT16_MIN, INT16_MAX);
}

int32_t apprt_text_to_decimal(uint32_t dSrc, const char* vcText, uint32_t dDst, void* pDecimal)
{
    size_t cb = 0;
    int digits = 0, scale = 0;
    Number n;
    if (pDecimal == nullptr || !SourceText(dSrc, vcText, &cb) || !DecimalShape(dDst, &digits, &scale)) return kFail;
    if (!Parse(vcText, cb, &n)) return kFail;
    std::string frac = n.fracDigits;
    // Only the first dropped digit decides, and the sign is applied later, so halves move away
    // from zero.
    const bool fRoundUp = frac.size() > static_cast<size_t>(scale) && frac[scale] >= '5';
    frac.resize(scale, '0');
    std::string all = n.intDigits + frac;
    if (fRoundUp) {
        // The carry runs through nines: "9.995" at scale 2 goes from "999" to "1000". With no
        // digits left, as for "0.5" at scale 0, the result is "1".
        size_t i = all.size();
        while (i > 0 && all[i - 1] == '9') all[--i] = '0';
        if (i == 0)
            all.insert(all.begin(), '1');
        else
            ++all[i - 1];
    }
    // Counted after rounding, since the carry can add a digit: "9.995" does not fit 1 digit with
    // scale 2.
    const size_t firstNonZero = all.find_first_not_of('0');
    if (firstNonZero != std::string::npos && all.size() - firstNonZero > static_cast<size_t>(digits + scale))
        return kFail;
    std::vector<uint8_t> bytes(APPRT_DECIMAL_BYTES(digits, scale), 0);
    FromDigits(all, &bytes);
    if (n.fNegative) Negate(&bytes);
    std::memcpy(pDecimal, bytes.data(), bytes.size());
    return kOk;
}

int32_t apprt_decimal_to_text(uint32_t dSrc, const void* pDecimal, uint32_t dDst, char* pText)
{
    int digits = 0, scale = 0;
    if (pDecimal == nullptr || pText == nullptr || !DecimalShape(dSrc, &digits, &scale)) return kFail;
    if ((dDst & APPRT_KIND_MASK) != APPRT_KIND_TEXT) return kFail;
    const size_t room = dDst & 0xFFFFu;
    std::vector<uint8_t> bytes(APPRT_DECIMAL_BYTES(digits, scale));
    std::memcpy(bytes.data(), pDecimal, bytes.size());
    const bool fNegative = (bytes.back() & 0x80) != 0;
    if (fNegative) Negate(&bytes);
    std::string all = ToDigits(bytes);
    if (all.size() > static_cast<size_t>(digits + scale) && all != "0") return kFail;  // not a decimal of this shape
    // Keeps at least one digit before the point: 5 at scale 2 becomes "005", then "0.05".
    if (all.size() < static_cast<size_t>(scale) + 1) all.insert(0, scale + 1 - all.size(), '0');
    std::string text = fNegative && all.find_first_not_of('0') != std::string::npos ? "-" : "";
    text += all.substr(0, all.size() - scale);
    if (scale > 0) text += "." + all.substr(all.size() - scale);
    if (text.size() + 1 > room) return kFail;
    std::memcpy(pText, text.c_str(), text.size() + 1);
    return kOk;
}

}  // extern "C"
