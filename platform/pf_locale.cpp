// Locale, code sets and double-byte character handling.
#include "pf.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pf {

namespace {

bool IsContinuation(uint8_t c) { return c >= 0x80 && c <= 0xBF; }

// A Shift-JIS trail byte is 0x40 or above and not 0x7F: a quote, a question mark, a blank
// or a comma after a lead byte stands for itself.
bool IsSjisTrail(uint8_t c) { return c >= 0x40 && c != 0x7F; }

}  // namespace

bool LocaleName(std::string* out)
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            if (out)
                *out = v;
            return true;
        }
    }
    return false;
}

bool UserLanguage(uint16_t* lang)
{
    std::string name;
    if (!lang || !LocaleName(&name))
        return false;
    *lang = name.compare(0, 2, "ja") == 0 ? 0x411 : 0x409;
    return true;
}

CodeSet LocaleCodeSet()
{
    std::string name;
    if (!LocaleName(&name))
        return CodeSet::Utf8;
    size_t dot = name.find('.');
    if (dot == std::string::npos)
        return CodeSet::Utf8;
    std::string set = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    for (const char* sjis : {"SJIS", "SHIFT_JIS", "SHIFT-JIS", "CP932", "WINDOWS-31J", "MS932",
                             "MS_KANJI"})
        if (EqualNoCase(set, sjis))
            return CodeSet::Cp932;
    return CodeSet::Utf8;
}

bool IsDBCSLeadByte(uint8_t c, CodeSet cs)
{
    if (cs == CodeSet::Cp932)
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return c >= 0xC2 && c <= 0xF4;
}

namespace {

// The next character at or before pEnd (null: up to the terminator); reads no byte at
// or past pEnd.
const char* Step(const char* p, const char* pEnd, CodeSet cs)
{
    if (!p || !*p || (pEnd && p >= pEnd))
        return p;
    auto more = [&](const char* q) { return (!pEnd || q < pEnd) && *q != '\0'; };
    uint8_t c = static_cast<uint8_t>(*p);
    if (cs == CodeSet::Cp932)
        return (IsDBCSLeadByte(c, cs) && more(p + 1) && IsSjisTrail(static_cast<uint8_t>(p[1]))) ? p + 2 : p + 1;
    int nTrail = c < 0xC2 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c <= 0xF4 ? 3 : 0;
    const char* q = p + 1;
    // A cut sequence ends at the first byte that cannot continue it (the terminator too).
    while (nTrail-- > 0 && more(q) && IsContinuation(static_cast<uint8_t>(*q)))
        ++q;
    return q;
}

}  // namespace

const char* CharNext(const char* p, CodeSet cs) { return Step(p, nullptr, cs); }

const char* CharNextIn(const char* p, const char* pEnd, CodeSet cs) { return Step(p, pEnd, cs); }

void CharUpper(char* s, CodeSet cs)
{
    for (char* p = s; p && *p; p = const_cast<char*>(CharNext(p, cs)))
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
}

void CharLower(char* s, CodeSet cs)
{
    for (char* p = s; p && *p; p = const_cast<char*>(CharNext(p, cs)))
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
}

std::string ToLocale(const char* utf8, CodeSet cs)
{
    if (!utf8)
        return std::string();
    if (cs == CodeSet::Utf8)
        return utf8;
    std::string out;
    // One converter per call: iconv_t holds state and must not be shared between threads.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter installed: keep ASCII, the rest cannot be shown.
        for (const char* p = utf8; *p; p = CharNext(p, CodeSet::Utf8))
            out.push_back(static_cast<uint8_t>(*p) < 0x80 ? *p : '?');
        return out;
    }
    char* in = const_cast<char*>(utf8);
    size_t inLeft = std::strlen(utf8);
    char buf[256];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<size_t>(o - buf));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ (no CP932 form, or broken UTF-8) or EINVAL (cut at the end):
        // one '?' for the character, then go on after it.
        out.push_back('?');
        const char* next = CharNext(in, CodeSet::Utf8);
        inLeft -= static_cast<size_t>(next - in);
        in = const_cast<char*>(next);
    }
    iconv_close(cd);
    return out;
}

}  // namespace pf
