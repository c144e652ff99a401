// Password text coding: 3 bytes in 4 characters of a 64-character alphabet, so that a
// DBINITRC entry does not show its password at a glance. An encoding, not a protection:
// anyone holding the alphabet reads the password back.
#include "pwfunc.h"

#include <cstdint>
#include <cstring>

#include "cli_internal.h"

static const char kMod[] = "pwfunc";

namespace {

// Letters, digits, '-' and '_' in the order of URL-safe Base64. None of them is '#',
// '&', a quote or a blank, which the entry reader gives a meaning, nor a character a
// shell, an INI file or a URL treats specially.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr size_t kEncodeArea = 256;
constexpr size_t kDecodeArea = 128;
constexpr size_t kMaxClear = 127;                          // longest password either way
constexpr size_t kMaxEncoded = (kMaxClear + 2) / 3 * 4;    // 172 characters
constexpr uint8_t kNotInAlphabet = 255;

struct Inverse {
    uint8_t pos[128];
};

constexpr Inverse MakeInverse()
{
    Inverse t{};
    for (auto& p : t.pos) p = kNotInAlphabet;
    for (uint8_t k = 0; k < 64; ++k) t.pos[static_cast<unsigned char>(kAlphabet[k])] = k;
    return t;
}

constexpr Inverse kInverse = MakeInverse();

constexpr bool AlphabetIsSound()
{
    if (sizeof kAlphabet != 65) return false;
    for (size_t k = 0; k < 64; ++k) {
        auto c = static_cast<unsigned char>(kAlphabet[k]);
        if (c <= ' ' || c >= 0x7f || c == '#' || c == '&' || c == '\'' || c == '"') return false;
        if (kInverse.pos[c] != k) return false;  // a character twice
    }
    return true;
}
static_assert(AlphabetIsSound(), "64 distinct characters the entry reader takes as they are");

// Result areas, one set per thread so that two threads never share one; wiped before
// each use and when the thread ends.
struct PasswdAreas {
    char szEncoded[kEncodeArea];
    char szDecoded[kDecodeArea];
    char szEmpty[1];
    ~PasswdAreas() { pf::SecureZero(this, sizeof *this); }
};
thread_local PasswdAreas t_areas{};

}  // namespace

namespace cli {

void PasswdWipe()
{
    pf::SecureZero(&t_areas, sizeof t_areas);
}

}  // namespace cli

extern "C" {

// Neither the input nor the result is ever traced.
char* SQLPasswdEncode(char* text)
{
    CLI_ENTRY(kMod, "SQLPasswdEncode");
    char* out = t_areas.szEncoded;
    pf::SecureZero(out, kEncodeArea);
    if (text == nullptr) return out;
    size_t n = strnlen(text, kMaxClear + 1);
    if (n == 0 || n > kMaxClear) return out;
    size_t o = 0;
    for (size_t i = 0; i < n; i += 3) {
        // Bytes missing from the last group count as 0.
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << 16;
        if (i + 1 < n) group |= static_cast<uint32_t>(static_cast<unsigned char>(text[i + 1])) << 8;
        if (i + 2 < n) group |= static_cast<unsigned char>(text[i + 2]);
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = kAlphabet[(group >> 6) & 63];
        out[o++] = kAlphabet[group & 63];
        pf::SecureZero(&group, sizeof group);
    }
    out[o] = '\0';
    return out;
}

// Null for a text the encoder cannot have written: a character outside the alphabet,
// a length that is not a multiple of 4, a password longer than the result area holds,
// or a zero byte anywhere but the fill at the end of the last group.
char* DBrcPasswdDecode(char* text)
{
    CLI_ENTRY(kMod, "DBrcPasswdDecode");
    char* out = t_areas.szDecoded;
    pf::SecureZero(out, kDecodeArea);
    if (text == nullptr) return out;
    size_t n = strnlen(text, kMaxEncoded + 1);
    if (n == 0) return out;
    if (n % 4 != 0 || n > kMaxEncoded) {
        CLI_TRACE(kMod, "refused: not an encoded password");
        return nullptr;
    }

    unsigned char clear[kMaxEncoded / 4 * 3];
    size_t len = 0;
    bool ok = true;
    for (size_t i = 0; i < n && ok; i += 4) {
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            uint8_t p = c < 128 ? kInverse.pos[c] : kNotInAlphabet;
            if (p == kNotInAlphabet) ok = false;
            group = (group << 6) | (p & 63);
        }
        clear[len++] = static_cast<unsigned char>(group >> 16);
        clear[len++] = static_cast<unsigned char>(group >> 8);
        clear[len++] = static_cast<unsigned char>(group);
        pf::SecureZero(&group, sizeof group);
    }
    // The password ends at the first zero byte; only the fill of the last group may
    // follow it.
    size_t end = 0;
    while (end < len && clear[end] != 0) ++end;
    if (ok && (end + 2 < len || end > kMaxClear)) ok = false;
    for (size_t k = end; k < len && ok; ++k)
        if (clear[k] != 0) ok = false;
    if (!ok) {
        pf::SecureZero(clear, sizeof clear);
        CLI_TRACE(kMod, "refused: not an encoded password");
        return nullptr;
    }

    // A password stored in single quotes loses them; a lone quote leaves nothing.
    const unsigned char* from = clear;
    if (end >= 1 && clear[0] == '\'' && clear[end - 1] == '\'') {
        from = end >= 2 ? clear + 1 : clear;
        end = end >= 2 ? end - 2 : 0;
    }
    std::memcpy(out, from, end);
    out[end] = '\0';
    pf::SecureZero(clear, sizeof clear);
    return out;
}

char* DBrcPasswdNothing(char* text)
{
    CLI_ENTRY(kMod, "DBrcPasswdNothing");
    if (text != nullptr) return text;
    t_areas.szEmpty[0] = '\0';
    return t_areas.szEmpty;
}

CLIPasswdDecode SQLGetPasswdDecodeFunc(int32_t flag)
{
    CLI_ENTRY(kMod, "SQLGetPasswdDecodeFunc");
    CLI_TRACE_L(kMod, "flag", flag);
    return (flag & 0xff) != 0 ? DBrcPasswdNothing : DBrcPasswdDecode;
}

}  // extern "C"
