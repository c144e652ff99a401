// Read-only registry kept in regedit export files. The file is read on every query
// (it is small, and a change must show at the next query), or once for a task that
// keeps a snapshot of its configuration files.
#include "pf.h"

#include <cstring>
#include <string_view>

namespace pf {

namespace {

enum class Kind { None, Dword, String, Other };

struct RegValue {
    Kind kind = Kind::None;
    uint32_t dwData = 0;
    std::string vcData;
    bool fKey = false;   // the key itself exists
};

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view StripHive(std::string_view path)
{
    for (std::string_view hive : {"HKEY_CURRENT_USER\\", "HKEY_LOCAL_MACHINE\\"})
        if (StartsNoCase(path, hive))
            return path.substr(hive.size());
    return path;
}

// A quoted text with \\ and \" escapes starting at s[0] == '"'. Answers the
// position after the closing quote, or npos when it is not closed.
size_t ParseQuoted(std::string_view s, std::string* out)
{
    out->clear();
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"')
            return i + 1;
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"'))
            c = s[++i];
        out->push_back(c);
    }
    return std::string_view::npos;
}

// "dword:" and 1 to 8 hex digits.
bool ParseDword(std::string_view s, uint32_t* out)
{
    if (!StartsNoCase(s, "dword:"))
        return false;
    s = TrimBlanks(s.substr(6));
    if (s.empty() || s.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (FoldAscii(c) >= 'a' && FoldAscii(c) <= 'f')
            d = FoldAscii(c) - 'a' + 10;
        else
            return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
}

void PutUtf8(uint32_t cp, std::string* out)
{
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | cp >> 6));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | cp >> 12));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | cp >> 18));
        out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// regedit writes its exports in UTF-16LE with a byte-order mark; take those as UTF-8.
std::string FromUtf16Le(std::string_view s)
{
    std::string out;
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(s[i]) | static_cast<uint8_t>(s[i + 1]) << 8);
    };
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < s.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = '?';
        }
        PutUtf8(cp, &out);
    }
    return out;
}

// Replays the file as an import would: later lines replace earlier ones, "[-key]"
// and "name"=- delete.
RegValue Lookup(Hive hive, const char* keyPath, const char* valueName, FileSnapshot* files)
{
    RegValue found;
    if (!keyPath)
        return found;
    std::string scratch;
    const std::string* file = ReadConfigText(RegistryFile(hive), files, &scratch);
    if (!file)
        return found;
    std::string utf8;   // the text of a UTF-16 export
    std::string_view text = *file;
    if (text.size() >= 2 && text.compare(0, 2, "\xFF\xFE") == 0) {
        utf8 = FromUtf16Le(text.substr(2));
        text = utf8;
    } else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.remove_prefix(3);
    }

    std::string_view wantKey = keyPath, wantName = valueName ? valueName : "";
    bool fInKey = false;      // the lines now belong to the wanted key
    bool fContinue = false;   // the line goes on from a hex value's line ending in '\'
    std::string name, data;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string_view line = NextLine(&rest);
        if (fContinue) {
            fContinue = !line.empty() && line.back() == '\\';
            continue;
        }
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            fInKey = false;
            if (close == std::string_view::npos)
                continue;   // a broken key line: its values belong to no key
            std::string_view path = line.substr(1, close - 1);
            if (!path.empty() && path[0] == '-') {
                path = StripHive(path.substr(1));
                if (EqualNoCase(wantKey, path) ||
                    (StartsNoCase(wantKey, path) && wantKey.size() > path.size() &&
                     wantKey[path.size()] == '\\'))
                    found = RegValue();
                continue;
            }
            fInKey = EqualNoCase(StripHive(path), wantKey);
            if (fInKey)
                found.fKey = true;
            continue;
        }
        if (line[0] != '"' && line[0] != '@')
            continue;   // header lines and anything unknown
        std::string_view after;
        bool fNamed = line[0] == '"';
        if (fNamed) {
            size_t end = ParseQuoted(line, &name);
            if (end == std::string_view::npos)
                continue;
            after = TrimBlanks(line.substr(end));
        } else {
            after = TrimBlanks(line.substr(1));
        }
        if (after.empty() || after[0] != '=')
            continue;
        after = TrimBlanks(after.substr(1));
        if (!after.empty() && after[0] != '"' && after.back() == '\\')
            fContinue = true;
        if (!fInKey || !fNamed || !valueName || !EqualNoCase(name, wantName))
            continue;   // the default value "@" is not served
        if (after == "-") {
            found = RegValue();
            found.fKey = true;
        } else if (!after.empty() && after[0] == '"') {
            size_t end = ParseQuoted(after, &data);
            if (end == std::string_view::npos || end != after.size())
                continue;   // malformed: the line changes nothing
            found.kind = Kind::String;
            found.vcData = data;
        } else if (StartsNoCase(after, "dword:")) {
            uint32_t dw;
            if (!ParseDword(after, &dw))
                continue;
            found.kind = Kind::Dword;
            found.dwData = dw;
        } else if (StartsNoCase(after, "hex")) {
            found.kind = Kind::Other;   // binary, expandable or multi-string data
        }
    }
    return found;
}

}  // namespace

std::string RegistryFile(Hive hive)
{
    std::string dir = hive == Hive::CurrentUser ? UserConfigDir() : ConfigDir();
    return dir.empty() ? std::string() : JoinPath(dir, "registry.reg");
}

bool RegQueryDword(Hive hive, const char* keyPath, const char* valueName, uint32_t* out,
                   FileSnapshot* files)
{
    if (!out)
        return false;
    RegValue v = Lookup(hive, keyPath, valueName, files);
    if (v.kind != Kind::Dword)
        return false;
    *out = v.dwData;
    return true;
}

bool RegKeyExists(Hive hive, const char* keyPath, FileSnapshot* files)
{
    return Lookup(hive, keyPath, nullptr, files).fKey;
}

bool RegQueryString(Hive hive, const char* keyPath, const char* valueName, std::string* out,
                    FileSnapshot* files)
{
    if (!out)
        return false;
    RegValue v = Lookup(hive, keyPath, valueName, files);
    if (v.kind != Kind::String)
        return false;
    *out = v.vcData;
    return true;
}

}  // namespace pf
