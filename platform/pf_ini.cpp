// INI profile files, read the way the Windows profile calls read them, and the line
// and name handling the registry reader shares.
#include "pf.h"

#include <climits>
#include <cstring>
#include <string_view>

namespace pf {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view NextLine(std::string_view* rest)
{
    size_t eol = rest->find('\n');
    std::string_view line = rest->substr(0, eol);
    rest->remove_prefix(eol == std::string_view::npos ? rest->size() : eol + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return TrimBlanks(line);
}

bool StartsNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldAscii(s[i]) != FoldAscii(prefix[i]))
            return false;
    return true;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsNoCase(a, b);
}

namespace {

// The value of the first matching key in the first matching section.
bool FindValue(const char* section, const char* key, const char* file, std::string* out,
               FileSnapshot* files)
{
    if (!section || !key || !file)
        return false;
    std::string scratch;
    const std::string* text = ReadConfigText(IniPath(file), files, &scratch);
    if (!text)
        return false;
    std::string_view wantSection = TrimBlanks(section), wantKey = TrimBlanks(key);
    bool fIn = false;   // lines now belong to the wanted section
    std::string_view rest = *text;
    while (!rest.empty()) {
        std::string_view line = NextLine(&rest);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (fIn)
                return false;   // the first matching section ends without the key
            size_t close = line.rfind(']');
            // A broken header starts a section nobody can ask for, so its keys
            // never land in the section before it.
            fIn = close != std::string_view::npos &&
                  EqualNoCase(TrimBlanks(line.substr(1, close - 1)), wantSection);
            continue;
        }
        if (!fIn)
            continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (EqualNoCase(TrimBlanks(line.substr(0, eq)), wantKey)) {
            *out = std::string(TrimBlanks(line.substr(eq + 1)));
            return true;
        }
    }
    return false;
}

}  // namespace

std::string IniPath(const char* file)
{
    if (!file || !*file)
        return std::string();
    if (std::strchr(file, '/'))
        return file;
    return JoinPath(ConfigDir(), file);
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def,
                                 char* buf, uint32_t size, const char* file, FileSnapshot* files)
{
    if (!buf || size == 0)
        return 0;
    std::string value;
    if (!FindValue(section, key, file, &value, files))
        value = def ? def : "";
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(buf, value.data(), n);
    buf[n] = '\0';
    return static_cast<uint32_t>(n);
}

int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t def,
                             const char* file, FileSnapshot* files)
{
    std::string value;
    if (!FindValue(section, key, file, &value, files))
        return def;
    const char* p = value.c_str();
    while (IsBlank(*p))
        ++p;
    bool fNeg = false;
    if (*p == '+' || *p == '-')
        fNeg = *p++ == '-';
    // Accumulate as a magnitude and clamp once it leaves the int32 range.
    int64_t mag = 0;
    const int64_t limit = fNeg ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    for (; *p >= '0' && *p <= '9'; ++p) {
        mag = mag * 10 + (*p - '0');
        if (mag > limit) {
            mag = limit;
            break;
        }
    }
    return static_cast<int32_t>(fNeg ? -mag : mag);
}

}  // namespace pf
