/*
 * Fills a handle's diagnostic area from the message table and copies text into caller buffers.
 * CLISetErrorMsg picks the language through UseJapanese, converts the UTF-8 text to the locale's
 * code set, inserts the argument and has CutAtCharacter fit the result. CLIPutText reports a cut
 * text through the same setter.
 */
#include <cstring>
#include <string>

#include "clidiag.h"
#include "pf.h"

namespace cli {

bool UseJapanese()
{
    uint16_t lang = 0x411;
    if (!pf::UserLanguage(&lang)) lang = 0x411;
    return lang == 0x411;
}

}  // namespace cli

namespace {

// Largest length <= limit that does not end inside a multi-byte character.
size_t CutAtCharacter(const std::string& s, size_t limit, pf::CodeSet cs)
{
    if (s.size() <= limit) return s.size();
    const char* p = s.c_str();
    const char* last = p;
    while (*last) {
        const char* next = pf::CharNext(last, cs);
        // With a limit of 4 and two 3-byte characters, the second would end at 6, so the answer is
        // 3.
        if (static_cast<size_t>(next - p) > limit) break;
        last = next;
    }
    return static_cast<size_t>(last - p);
}

}  // namespace

void CLISetErrorMsg(void* handle, int32_t row, const char* arg)
{
    auto* ca = static_cast<CLISqlCa*>(handle);
    if (ca == nullptr) return;
    if (row < 0 || row >= cli::ERRMSG_ROWS) row = cli::ERRMSG_ROWS - 1;  // HYZZZ, never past the table
    const cli::ErrMsgRow& r = cli::ErrMsgTable[row];
    const pf::CodeSet cs = pf::LocaleCodeSet();
    std::string text = pf::ToLocale(cli::UseJapanese() ? r.vcJapanese : r.vcEnglish, cs);

    std::memset(&ca->naterr, 0, sizeof ca->naterr);
    if (arg != nullptr) {
        size_t at = text.find("%s");
        // The argument goes in after the conversion, so it must already be in the locale's code
        // set.
        if (at != std::string::npos) text.replace(at, 2, arg);
    }
    // The message area holds 515 characters and a terminator; a longer message is cut
    // at a character boundary rather than overrunning it.
    size_t n = CutAtCharacter(text, sizeof ca->sqlerrm - 1, cs);
    std::memcpy(ca->sqlerrm, text.data(), n);
    ca->sqlerrm[n] = '\0';
    std::memcpy(ca->sqlerr, r.vcState, 6);
}

SQLRETURN CLIPutText(void* handle, const char* vcText, size_t cb, SQLCHAR* vcOut, SQLSMALLINT cbOutMax,
                     SQLSMALLINT* pcbOut, int32_t cutRow)
{
    if (pcbOut != nullptr) *pcbOut = static_cast<SQLSMALLINT>(cb);
    char* out = reinterpret_cast<char*>(vcOut);
    // Strictly less, to leave room for the terminator: 5 bytes into a buffer of 5 are cut to 4.
    if (cb < static_cast<size_t>(cbOutMax)) {
        std::memcpy(out, vcText, cb);
        out[cb] = '\0';
        return SQL_SUCCESS;
    }
    const size_t cbCut = static_cast<size_t>(cbOutMax) - 1;
    std::memcpy(out, vcText, cbCut);
    out[cbCut] = '\0';
    CLISetErrorMsg(handle, cutRow, nullptr);
    return SQL_SUCCESS_WITH_INFO;
}
