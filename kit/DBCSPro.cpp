// Double-byte protection of SQL text, and the growable text buffer it writes into.
#include "DBCSPro.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "clilog.h"
#include "pf.h"

static const char kMod[] = "DBCSPro";

namespace {

constexpr int32_t kStep = 256;        // allocation unit of a TextBuffer
constexpr int32_t kTraceTokenMax = 1024;
constexpr char kSeparators[] = "%&()*+,-./;<=>?[]|";

// A lead byte never separates: it and the byte after it belong to the token.
bool IsSeparator(unsigned char c, pf::CodeSet cs)
{
    if (pf::IsDBCSLeadByte(c, cs)) return false;
    return DBCSIsTokenChar(c) == 0;
}

// A protected token for the trace. A password written with double-byte characters is a
// token too: the text up to the token's end is masked as a whole, and a token that does
// not come through unchanged is shown as the mask.
std::string TokenTraceText(const char* vcText, int32_t iTokStart, int32_t iTokEnd)
{
    const std::string_view token(vcText + iTokStart, static_cast<size_t>(iTokEnd - iTokStart));
    const std::string masked = cli::MaskPasswords(std::string_view(vcText, static_cast<size_t>(iTokEnd)));
    if (masked.size() < token.size() || std::string_view(masked).substr(masked.size() - token.size()) != token)
        return cli::kPasswordMask;
    return std::string(token);
}

int NextToken(const char* vcText, int32_t iStart, int32_t* piTokStart, int32_t* piTokEnd, pf::CodeSet cs)
{
    int32_t i = iStart;
    while (vcText[i] != '\0' && IsSeparator(static_cast<unsigned char>(vcText[i]), cs)) ++i;
    *piTokStart = i;

    bool fInApos = false;   // inside '...'
    bool fInQuote = false;  // inside "..."
    bool fProtect = false;
    while (vcText[i] != '\0') {
        const auto c = static_cast<unsigned char>(vcText[i]);
        if (pf::IsDBCSLeadByte(c, cs)) {
            if (!fInApos && !fInQuote) fProtect = true;
            // Never past the terminator, also for a character cut at the end.
            i = static_cast<int32_t>(pf::CharNext(vcText + i, cs) - vcText);
            continue;
        }
        if (c == '\'' && !fInQuote)
            fInApos = !fInApos;
        else if (c == '"' && !fInApos)
            fInQuote = !fInQuote;
        else if (!fInApos && !fInQuote && IsSeparator(c, cs))
            break;
        ++i;
    }
    *piTokEnd = i;
    return fProtect ? 1 : 0;
}

}  // namespace

extern "C" {

TextBuffer* TextBuffer_New()
{
    auto* p = static_cast<TextBuffer*>(CLIGetMemory(sizeof(TextBuffer)));
    if (p == nullptr) return nullptr;
    p->ptr = static_cast<char*>(CLIGetMemory(kStep));
    if (p->ptr == nullptr) {
        CLIFreeMemory(p);
        return nullptr;
    }
    std::memset(p->ptr, 0, kStep);
    p->size = kStep;
    p->len = 0;
    return p;
}

int TextBuffer_Append(TextBuffer* pTxtbuf, const char* pBytes, int32_t cb)
{
    if (pTxtbuf == nullptr || cb < 0 || (cb > 0 && pBytes == nullptr)) return 0;
    // The need in 64 bits: a text that would pass the 32-bit size cannot be held.
    const int64_t need = static_cast<int64_t>(pTxtbuf->len) + cb + 1;
    if (need > pTxtbuf->size) {
        const int64_t cbNew = need / kStep * kStep + kStep;
        if (cbNew > INT32_MAX) return 0;
        auto* pNew = static_cast<char*>(CLIGetMemory(static_cast<size_t>(cbNew)));
        if (pNew == nullptr) return 0;
        std::memset(pNew, 0, static_cast<size_t>(cbNew));
        std::memcpy(pNew, pTxtbuf->ptr, static_cast<size_t>(pTxtbuf->len));
        CLIFreeMemory(pTxtbuf->ptr);
        pTxtbuf->ptr = pNew;
        pTxtbuf->size = static_cast<int32_t>(cbNew);
        CLI_TRACE(kMod, "TextBuffer_Append realloc");
        CLI_TRACE_L(kMod, "pTxtbuf->size", pTxtbuf->size);
        CLI_TRACE_L(kMod, "pTxtbuf->len", pTxtbuf->len);
        if (fTraceOn) CLI_TRACE_S(kMod, "pTxtbuf->ptr", cli::SqlTraceText(pTxtbuf->ptr).c_str());
    }
    if (cb > 0) std::memcpy(pTxtbuf->ptr + pTxtbuf->len, pBytes, static_cast<size_t>(cb));
    pTxtbuf->len += cb;
    pTxtbuf->ptr[pTxtbuf->len] = '\0';
    return 1;
}

int32_t TextBuffer_Length(const TextBuffer* pTxtbuf)
{
    return pTxtbuf != nullptr ? pTxtbuf->len : 0;
}

char* TextBuffer_Detach(TextBuffer* pTxtbuf)
{
    if (pTxtbuf == nullptr) return nullptr;
    char* p = pTxtbuf->ptr;
    CLIFreeMemory(pTxtbuf);
    return p;
}

void TextBuffer_Free(TextBuffer* pTxtbuf)
{
    if (pTxtbuf == nullptr) return;
    CLIFreeMemory(pTxtbuf->ptr);
    CLIFreeMemory(pTxtbuf);
}

int DBCSIsTokenChar(int c)
{
    const auto b = static_cast<unsigned char>(c);
    // strchr would find the terminator of the list for a NUL.
    const bool fSeparator = std::isspace(b) || (b != '\0' && std::strchr(kSeparators, b) != nullptr);
    return fSeparator ? 0 : 1;
}

int DBCSNextToken(const char* vcText, int32_t iStart, int32_t* piTokStart, int32_t* piTokEnd)
{
    if (vcText == nullptr || piTokStart == nullptr || piTokEnd == nullptr) return 0;
    const auto cbText = static_cast<int32_t>(strnlen(vcText, INT32_MAX));
    if (iStart < 0) iStart = 0;
    if (iStart > cbText) iStart = cbText;
    return NextToken(vcText, iStart, piTokStart, piTokEnd, pf::LocaleCodeSet());
}

int32_t ORASetDBCSProtect(const char* vcSqlStr, char** ppOut)
{
    CLI_CALLED(kMod, "ORASetDBCSProtect");
    if (ppOut == nullptr) return 0;
    *ppOut = nullptr;
    if (vcSqlStr == nullptr) return 0;
    // Positions are 32-bit: a longer text cannot be scanned.
    if (strnlen(vcSqlStr, INT32_MAX) == INT32_MAX) return 0;
    TextBuffer* pBuf = TextBuffer_New();
    if (pBuf == nullptr) return 0;

    const pf::CodeSet cs = pf::LocaleCodeSet();
    int32_t iPos = 0;
    bool fOk = true;
    for (;;) {
        int32_t iTokStart = 0, iTokEnd = 0;
        const int fProtect = NextToken(vcSqlStr, iPos, &iTokStart, &iTokEnd, cs);
        fOk = TextBuffer_Append(pBuf, vcSqlStr + iPos, iTokStart - iPos) != 0;
        if (!fOk || iTokStart == iTokEnd) break;
        const int32_t cbTok = iTokEnd - iTokStart;
        if (fProtect) {
            fOk = TextBuffer_Append(pBuf, "\"", 1) && TextBuffer_Append(pBuf, vcSqlStr + iTokStart, cbTok) &&
                  TextBuffer_Append(pBuf, "\"", 1);
            if (fTraceOn && cbTok < kTraceTokenMax)
                CLI_TRACE_S(kMod, "DBCStoken", TokenTraceText(vcSqlStr, iTokStart, iTokEnd).c_str());
        } else {
            fOk = TextBuffer_Append(pBuf, vcSqlStr + iTokStart, cbTok) != 0;
        }
        if (!fOk) break;
        iPos = iTokEnd;
    }
    if (!fOk) {
        TextBuffer_Free(pBuf);
        return 0;
    }
    const int32_t cbOut = TextBuffer_Length(pBuf);
    *ppOut = TextBuffer_Detach(pBuf);
    CLI_TRACE_L(kMod, "sqlLen", cbOut);
    if (fTraceOn) CLI_TRACE_S(kMod, "*pOut", cli::SqlTraceText(*ppOut).c_str());
    return cbOut;
}

}  // extern "C"
