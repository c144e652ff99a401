// Switch files, per-thread file names, line building and password masking shared by
// the trace, SQL-log and event-log writers of the library and the drivers.
#include "clilog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pf.h"

namespace cli {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Letters, digits, '_', '$', '#' and every byte of a multibyte character.
bool IsWordChar(char ch)
{
    auto c = static_cast<unsigned char>(ch);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c >= 0x80;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Position after the blanks and comments that start at i.
size_t SkipSeparators(std::string_view s, size_t i)
{
    for (;;) {
        if (i < s.size() && IsBlank(s[i])) {
            ++i;
        } else if (s.substr(i, 2) == "/*") {
            size_t e = s.find("*/", i + 2);
            i = e == std::string_view::npos ? s.size() : e + 2;
        } else if (s.substr(i, 2) == "--") {
            size_t e = s.find('\n', i + 2);
            i = e == std::string_view::npos ? s.size() : e + 1;
        } else {
            return i;
        }
    }
}

// True when the upper-case word stands at i (ASCII case ignored) and no word
// character follows it.
bool WordAt(std::string_view s, size_t i, std::string_view word)
{
    if (i > s.size() || s.size() - i < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (AsciiUpper(s[i + k]) != word[k]) return false;
    size_t e = i + word.size();
    return e == s.size() || !IsWordChar(s[e]);
}

// End of the operand at i: a quoted text runs to its closing quote (a doubled quote
// stays inside; an unclosed one runs to the end), anything else to the next blank
// or ';'. Masking too much is harmless, too little is not.
size_t OperandEnd(std::string_view s, size_t i)
{
    char q = s[i];
    if (!IsQuote(q)) {
        size_t j = i;
        while (j < s.size() && !IsBlank(s[j]) && s[j] != ';') ++j;
        return j;
    }
    size_t j = i + 1;
    while (j < s.size()) {
        if (s[j] == q) {
            if (j + 1 < s.size() && s[j + 1] == q) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

bool HasOperand(std::string_view s, size_t i) { return i < s.size() && s[i] != ';'; }

size_t SkipBlanks(std::string_view s, size_t i)
{
    while (i < s.size() && IsBlank(s[i])) ++i;
    return i;
}

// CONNECT user/password[@db] at i (the word CONNECT): the start of the password and, in
// *pEnd, its end (the @db part goes with it); npos when there is none, as for
// CONNECT / AS SYSDBA or CONNECT BY.
size_t ConnectPassword(std::string_view s, size_t i, size_t* pEnd)
{
    if (i > 0 && IsWordChar(s[i - 1])) return std::string_view::npos;
    size_t u = SkipSeparators(s, i + 7);
    size_t e = u;
    if (e < s.size() && IsQuote(s[e]))
        e = OperandEnd(s, e);
    else
        while (e < s.size() && !IsBlank(s[e]) && s[e] != ';' && s[e] != '/') ++e;
    size_t slash = SkipBlanks(s, e);
    if (e == u || slash >= s.size() || s[slash] != '/') return std::string_view::npos;
    size_t p = SkipBlanks(s, slash + 1);
    if (!HasOperand(s, p)) return std::string_view::npos;
    size_t end = OperandEnd(s, p);
    while (end < s.size() && !IsBlank(s[end]) && s[end] != ';') ++end;  // "pw"@db
    *pEnd = end;
    return p;
}

// True when the statement holding position i (from the last ';' before it) begins
// CREATE or ALTER, then ROLE or USER: the statements whose PASSWORD takes a secret.
bool InRoleStatement(std::string_view s, size_t i)
{
    size_t start = s.rfind(';', i == 0 ? 0 : i - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    size_t w = SkipSeparators(s, start);
    size_t len = WordAt(s, w, "CREATE") ? 6 : WordAt(s, w, "ALTER") ? 5 : 0;
    if (len == 0) return false;
    size_t k = SkipSeparators(s, w + len);
    return k > w + len && (WordAt(s, k, "ROLE") || WordAt(s, k, "USER"));
}

}  // namespace

std::string MaskPasswords(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t done = 0;  // s is copied up to here
    size_t i = 0;
    while (i < s.size()) {
        if (AsciiUpper(s[i]) == 'C' && WordAt(s, i, "CONNECT")) {
            size_t e = 0;
            size_t p = ConnectPassword(s, i, &e);
            if (p == std::string_view::npos) {
                i += 7;
                continue;
            }
            out.append(s.substr(done, p - done));
            out += kPasswordMask;
            i = done = e;
            continue;
        }
        if (AsciiUpper(s[i]) == 'P' && (i == 0 || !IsWordChar(s[i - 1])) && WordAt(s, i, "PASSWORD") &&
            InRoleStatement(s, i)) {
            // CREATE/ALTER ROLE or USER ... [ENCRYPTED] PASSWORD 'secret' (PostgreSQL);
            // PASSWORD NULL carries none.
            size_t p = SkipSeparators(s, i + 8);
            if (p == i + 8 || !HasOperand(s, p) || (!IsQuote(s[p]) && WordAt(s, p, "NULL"))) {
                i += 8;
                continue;
            }
            out.append(s.substr(done, p - done));
            out += kPasswordMask;
            i = done = OperandEnd(s, p);
            continue;
        }
        if (AsciiUpper(s[i]) != 'I' || !WordAt(s, i, "IDENTIFIED")) {
            ++i;
            continue;
        }
        size_t by = SkipSeparators(s, i + 10);
        if (by == i + 10 || !WordAt(s, by, "BY")) {
            i += 10;
            continue;
        }
        size_t p = SkipSeparators(s, by + 2);
        if (!HasOperand(s, p)) {
            i = p;
            continue;
        }
        size_t e = OperandEnd(s, p);
        if (!IsQuote(s[p]) && WordAt(s, p, "VALUES")) {
            // IDENTIFIED BY VALUES 'verifier': the verifier goes, the keyword (a
            // reserved word, never a password) stays.
            size_t v = SkipSeparators(s, p + 6);
            if (HasOperand(s, v) && (v > p + 6 || IsQuote(s[v]))) {
                p = v;
                e = OperandEnd(s, v);
            }
        }
        out.append(s.substr(done, p - done));
        out += kPasswordMask;
        done = e;
        // ALTER USER ... IDENTIFIED BY new REPLACE old: the old one goes too.
        size_t r = SkipSeparators(s, e);
        if (r > e && WordAt(s, r, "REPLACE")) {
            size_t o = SkipSeparators(s, r + 7);
            if (HasOperand(s, o) && (o > r + 7 || IsQuote(s[o]))) {
                out.append(s.substr(done, o - done));
                out += kPasswordMask;
                done = OperandEnd(s, o);
            }
        }
        i = done;
    }
    out.append(s.substr(done));
    return out;
}

std::string SqlTraceText(const char* sql)
{
    if (sql == nullptr) return "<NULL>";
    if (*sql == '\0') return "\\0";
    return MaskPasswords(sql);
}

std::string SqlTraceText(const char* sql, int32_t cb)
{
    if (sql == nullptr) return SqlTraceText(nullptr);
    const size_t n = cb == SQL_NTS ? std::strlen(sql) : cb > 0 ? strnlen(sql, static_cast<size_t>(cb)) : 0;
    return SqlTraceText(std::string(sql, n).c_str());
}

bool LogFolder(std::string* dir)
{
    // Large enough for any folder /proc/self/exe can name, so it is never cut short.
    char buf[4096];
    CLIGetModuleDir(buf, sizeof buf);
    if (buf[0] != '/') return false;
    *dir = buf;
    return true;
}

bool LogSwitchOn(const std::string& dir, const char* name)
{
    std::string path = pf::JoinPath(dir, name);
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::string LogFileName(const std::string& dir, const char* prefix)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%05d%05d.log", prefix, static_cast<int>(CLIGetProcessId()),
                  static_cast<int>(CLIGetThreadId()));
    return pf::JoinPath(dir, name);
}

std::string LogLine(const char* fmt, va_list ap)
{
    struct tm now {};
    pf::LocalTime(&now);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", now.tm_hour, now.tm_min, now.tm_sec);

    std::string text;
    if (fmt != nullptr) {
        va_list again;
        va_copy(again, ap);
        int n = std::vsnprintf(nullptr, 0, fmt, again);
        va_end(again);
        if (n > 0) {
            text.resize(static_cast<size_t>(n) + 1);
            std::vsnprintf(text.data(), text.size(), fmt, ap);
            text.resize(static_cast<size_t>(n));
        }
    }
    return stamp + MaskPasswords(text) + "\n";
}

bool LogWrite(int fd, const std::string& line)
{
    const char* p = line.data();
    size_t n = line.size();
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace cli
