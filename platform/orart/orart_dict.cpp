// What each session gets on top of SQLite: Oracle's functions, the dictionary views,
// the guard around the run time's own tables, and GRANT/REVOKE bookkeeping.
#include "orart_int.h"
#include "orart_sql.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

namespace orart {

namespace {

// SQLite calls back into this code from three sides: scalar functions, virtual table modules for
// the dictionary views, and an authorizer, all registered once per handle by InstallSession. They
// receive the DbHandle as user data and read its ps at call time, so they follow whichever session
// holds the handle at that moment. A query on a dictionary view goes through DictFilter to a row
// builder, which reads the schema and the ORART$ tables with Each and leaves a vector of rows for
// the cursor to walk. Each raises the session's cInternal counter, and Authorizer lets statements
// through while it is above zero; caller SQL meets the checks with the counter at zero. RunGrant
// raises the same counter to write ORART$PRIVS.
Session* SessOf(sqlite3_context* c) { return static_cast<DbHandle*>(sqlite3_user_data(c))->ps; }

// ---- functions ----------------------------------------------------------------------------
void FnUser(sqlite3_context* c, int, sqlite3_value**)
{
    const std::string& u = SessOf(c)->vcUser;
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the result does not depend on the
    // session's string staying unchanged.
    sqlite3_result_text(c, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

// Gives local time as text in the layout that FnToDate also produces. It is registered as not
// deterministic, because a repeated call with the same (empty) arguments may answer differently.
void FnSysdate(sqlite3_context* c, int, sqlite3_value**)
{
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char buf[64];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour, tm.tm_min, tm.tm_sec);
    // With a four-digit year the layout has 19 characters: 10 for the date, 1 blank and 8 for the
    // time.
    sqlite3_result_text(c, buf, 19, SQLITE_TRANSIENT);
}

// Tests the storage class and not the content, so the text '12' is not a number here.
bool IsNum(sqlite3_value* v)
{
    int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// DECODE compares NULL equal to NULL, and numbers with numbers.
bool DecodeEqual(sqlite3_value* a, sqlite3_value* b)
{
    int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;
    if (IsNum(a) && IsNum(b))
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    if (IsNum(a) != IsNum(b)) {
        // A number against a text: the text must be a number from end to end. '1.0' equals 1,
        // while '1x' fails because strtod stops at the x, and a text with no digits fails because
        // end stays at s.
        sqlite3_value* t = IsNum(a) ? b : a;
        sqlite3_value* n = IsNum(a) ? a : b;
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(t));
        char* end = nullptr;
        double d = strtod(s, &end);
        return end != s && *end == 0 && d == sqlite3_value_double(n);
    }
    // Lengths are compared first, so memcmp reads no further than both values reach. There is no
    // blank padding: 'a' and 'a ' differ.
    int na = sqlite3_value_bytes(a), nb = sqlite3_value_bytes(b);
    return na == nb && memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), static_cast<size_t>(na)) == 0;
}

// Arguments are the value, then pairs of search and result, then an optional default. The first
// matching search wins, and its result is passed on with its type unchanged.
void FnDecode(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    // The function is registered for any number of arguments, so SQLite does not check the count
    // and it has to be done here.
    if (argc < 3) {
        sqlite3_result_error(c, "ORA-00938: not enough arguments for function", -1);
        return;
    }
    // i stands on a search value and i + 1 on its result. With 4 arguments the loop tests argv[1],
    // then stops at i = 3, which is the default. With 5 it tests argv[1] and argv[3], then stops
    // at i = 5, past the end, and the answer is NULL.
    int i = 1;
    for (; i + 1 < argc; i += 2)
        if (DecodeEqual(argv[0], argv[i])) {
            sqlite3_result_value(c, argv[i + 1]);
            return;
        }
    if (i < argc)
        sqlite3_result_value(c, argv[i]);
    else
        sqlite3_result_null(c);
}

// Registered with exactly two arguments, so argv[1] exists. The chosen value is returned as it is,
// without converting it to the type of the other.
void FnNvl(sqlite3_context* c, int, sqlite3_value** argv)
{
    sqlite3_result_value(c, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// The order is the reverse of what NVL suggests: the second argument answers for a value that is
// not NULL, the third for NULL.
void FnNvl2(sqlite3_context* c, int, sqlite3_value** argv)
{
    sqlite3_result_value(c, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[2] : argv[1]);
}

// Oracle's functions give NULL for any NULL argument: true when that answer is set.
bool AnyNull(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    // The result is set at the first NULL found, so a caller that gets true must return without
    // setting another.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(c);
            return true;
        }
    return false;
}

// GREATEST and LEAST in one body, chosen at compile time. The winning argument is returned
// unchanged, and because the comparisons are strict, the earlier of two equal arguments is kept.
template <bool Greatest>
void FnExtreme(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (AnyNull(c, argc, argv))
        return;
    sqlite3_value* best = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!best) {
            best = argv[i];
            continue;
        }
        bool fBetter;
        if (IsNum(best) && IsNum(argv[i]))
            fBetter = Greatest ? sqlite3_value_double(argv[i]) > sqlite3_value_double(best)
                               : sqlite3_value_double(argv[i]) < sqlite3_value_double(best);
        else {
            int r = strcmp(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                           reinterpret_cast<const char*>(sqlite3_value_text(best)));
            fBetter = Greatest ? r > 0 : r < 0;
        }
        if (fBetter)
            best = argv[i];
    }
    // best is still null here when the function was called with no arguments at all, which its
    // registration permits.
    if (best)
        sqlite3_result_value(c, best);
    else
        sqlite3_result_null(c);
}

// Fetches one or two numeric arguments. False means that an argument was NULL and the NULL result
// is already set, so the caller just returns.
bool Num2(sqlite3_context* c, sqlite3_value** argv, int argc, double* a, double* b)
{
    if (AnyNull(c, argc, argv))
        return false;
    *a = sqlite3_value_double(argv[0]);
    // With a single argument *b is left untouched, which is why FnRound1 gives its b a value
    // before the call.
    if (argc > 1)
        *b = sqlite3_value_double(argv[1]);
    return true;
}

// Returns a whole value as an SQLite integer, so that 6.0 reads as 6, and keeps any other as a
// double.
void ResultNumber(sqlite3_context* c, double d)
{
    // The bound of 9e18 lies below the largest 64-bit integer, about 9.22e18, so the cast cannot
    // overflow. Infinity and NaN both fail the test and take the double path.
    if (d == std::floor(d) && std::fabs(d) < 9e18)
        sqlite3_result_int64(c, static_cast<sqlite3_int64>(d));
    else
        sqlite3_result_double(c, d);
}

void FnMod(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    double a, b;
    if (!Num2(c, argv, 2, &a, &b))
        return;
    // Two integers are divided as integers, since a double would lose digits beyond 53 bits.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        sqlite3_int64 x = sqlite3_value_int64(argv[0]), y = sqlite3_value_int64(argv[1]);
        // A zero divisor returns the dividend, as Oracle's MOD does. -1 is answered without
        // dividing, because the smallest 64-bit integer % -1 overflows in C++. The sign follows
        // the dividend: -7 and 3 give -1.
        sqlite3_result_int64(c, y == 0 ? x : (y == -1 ? 0 : x % y));
        return;
    }
    ResultNumber(c, b == 0 ? a : std::fmod(a, b));
}

// An operand of arithmetic: a number, or a text that writes one (Oracle converts it);
// false with ORA-01722 set for any other text, ORA-00932 for bytes.
bool Operand(sqlite3_context* c, sqlite3_value* v, double* pd, sqlite3_int64* pi, bool* pfInt)
{
    // An integer fills both *pd and *pi, but a float leaves *pi alone, so callers may read *pi
    // only when *pfInt is true.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        *pi = sqlite3_value_int64(v);
        *pd = static_cast<double>(*pi);
        *pfInt = true;
        return true;
    case SQLITE_FLOAT:
        *pd = sqlite3_value_double(v);
        *pfInt = false;
        return true;
    case SQLITE_TEXT: {
        // A local int64_t is used because sqlite3_int64 may be a different type of the same width,
        // whose pointer could not be passed in its place.
        int64_t i = 0;
        if (NumberFromText(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), pd, &i,
                           pfInt)) {
            *pi = i;
            return true;
        }
        sqlite3_result_error(c, "ORA-01722: invalid number", -1);
        return false;
    }
    // NULL would land here as well as a blob, so callers must deal with NULL before they ask for
    // an operand.
    default:
        sqlite3_result_error(c, "ORA-00932: inconsistent datatypes: expected NUMBER got BINARY", -1);
        return false;
    }
}

void FnDiv(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (AnyNull(c, argc, argv))
        return;
    double a, b;
    sqlite3_int64 ia = 0, ib = 0;
    bool fIntA, fIntB;
    // The first operand that fails has already set its error, and the short circuit keeps the
    // second from replacing it.
    if (!Operand(c, argv[0], &a, &ia, &fIntA) || !Operand(c, argv[1], &b, &ib, &fIntB))
        return;
    // Must come before the remainder below, since an integer % 0 is undefined in C++.
    if (b == 0) {
        sqlite3_result_error(c, "ORA-01476: divisor is equal to zero", -1);
        return;
    }
    // whole numbers that divide evenly stay exact beyond a double's 53 bits
    if (fIntA && fIntB && ib != -1 && ia % ib == 0) {
        // A divisor of -1 is kept out of this branch, because the smallest 64-bit integer divided
        // by -1 does not fit in 64 bits.
        sqlite3_result_int64(c, ia / ib);
        return;
    }
    // 7 / 2 arrives here with a remainder and gives 3.5. 6 / -1 also arrives here, and
    // ResultNumber turns -6.0 back into the integer -6.
    ResultNumber(c, a / b);
}

// ora_num(x, scale): a value bound for a NUMBER column of that scale, rounded to it as
// Oracle stores it; a text that is no number is left for the column's check.
// ora_cast_num(x, precision, scale): CAST to such a type, which refuses a text that is
// no number and a value beyond the precision.
template <bool kCast>
void FnNum(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int vt = sqlite3_value_type(v);
    if (vt == SQLITE_NULL) {
        sqlite3_result_null(c);
        return;
    }
    // Scale is the last argument in both forms: argv[1] for ora_num and argv[2] for ora_cast_num,
    // where argv[1] is the precision.
    const int iScale = sqlite3_value_int(argv[argc - 1]);
    const int iPrec = kCast ? sqlite3_value_int(argv[1]) : 0;
    double d = 0;
    sqlite3_int64 i = 0;
    bool fInt = false;
    // Binding does not raise an error for text or bytes that are no number; the value goes on
    // unchanged. The cast form skips this branch, so Operand reports the error instead.
    if (!kCast && (vt == SQLITE_TEXT || vt == SQLITE_BLOB)) {
        int64_t w = 0;
        if (vt == SQLITE_BLOB ||
            !NumberFromText(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), &d, &w,
                            &fInt)) {
            sqlite3_result_value(c, v);
            return;
        }
        i = w;
    } else if (!Operand(c, v, &d, &i, &fInt)) {
        return;
    }
    int64_t whole = 0;
    // An integer is rounded as an integer to keep digits that a double would lose. If the value is
    // not an integer, or RoundWholeToScale returns false, the double is rounded instead.
    const bool fWhole = fInt && RoundWholeToScale(i, iScale, &whole);
    const double r = fWhole ? static_cast<double>(whole) : RoundToScale(d, iScale);
    // Precision minus scale is the number of digits allowed before the point. For precision 5 and
    // scale 2 the limit is 10^3, so 999.99 passes and 1000 is refused. The check uses the rounded
    // value, so 999.996 becomes 1000 and is refused too. A precision of 0 skips the check, as does
    // a difference above 38.
    if (kCast && iPrec > 0 && iPrec - iScale <= 38 && std::fabs(r) >= std::pow(10.0, iPrec - iScale)) {
        sqlite3_result_error(c, "ORA-01438: value larger than specified precision allowed for this column", -1);
        return;
    }
    if (fWhole)
        sqlite3_result_int64(c, whole);
    else
        ResultNumber(c, r);
}

// One body for CEIL (0), FLOOR (1), SIGN (2) and numeric TRUNC (any other Kind). NULL is answered
// by Num2, and whole results leave as integers through ResultNumber.
template <int Kind>
void FnRound1(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    double a, b = 0;
    if (!Num2(c, argv, argc, &a, &b))
        return;
    double r;
    if (Kind == 0)
        r = std::ceil(a);
    else if (Kind == 1)
        r = std::floor(a);
    else if (Kind == 2)
        r = a > 0 ? 1 : (a < 0 ? -1 : 0);
    else {
        // Shifts the wanted digits in front of the point, cuts, and shifts back. TRUNC(12.345, 1)
        // has p = 10: 123.45 becomes 123 and then 12.3. A negative count cuts before the point:
        // 1234 with -2 has p = 0.01 and gives 1200.
        double p = std::pow(10.0, argc > 1 ? std::trunc(b) : 0);
        r = std::trunc(a * p) / p;
    }
    ResultNumber(c, r);
}

// Dates are held as text, so the storage class decides which TRUNC is meant. Text that does not
// parse as a date goes on to the numeric version, and so does NULL, which Num2 answers there.
void FnTrunc(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    // TRUNC(date) keeps the day; TRUNC(number[, n]) drops digits.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        int part[6];
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        // The parsed hour, minute and second are dropped, and midnight is written in their place.
        if (ParseIsoDate(s, sqlite3_value_bytes(argv[0]), part)) {
            char buf[32];
            snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", part[0], part[1], part[2]);
            sqlite3_result_text(c, buf, -1, SQLITE_TRANSIENT);
            return;
        }
    }
    FnRound1<3>(c, argc, argv);
}

// Character positions of UTF-8 text.
size_t Utf8Len(const unsigned char* s, size_t n)
{
    size_t k = 0;
    // Bytes of the form 10xxxxxx continue a character, so counting the others counts characters: a
    // two-byte letter adds 1.
    for (size_t i = 0; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80)
            ++k;
    return k;
}

// Gives the byte offset just behind the first chars characters, or n if the text is shorter. For
// the bytes 61 C3 A9 62 and chars = 2 it steps over 61, then over C3 A9, and returns 3.
size_t Utf8Offset(const unsigned char* s, size_t n, size_t chars)
{
    size_t i = 0;
    while (i < n && chars > 0) {
        ++i;
        while (i < n && (s[i] & 0xC0) == 0x80)
            ++i;
        --chars;
    }
    return i;
}

void FnSubstr(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (AnyNull(c, argc, argv))
        return;
    // The text is fetched before its length, so that a number has been converted to UTF-8 text by
    // the time sqlite3_value_bytes measures it.
    const auto* s = sqlite3_value_text(argv[0]);
    size_t n = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
    size_t len = Utf8Len(s, n);
    long long pos = sqlite3_value_int64(argv[1]);
    if (pos == 0)
        pos = 1;   // Oracle counts position 0 as 1
    // A negative position counts from the end: with 5 characters, -2 becomes 4. One that reaches
    // before the start ends up below 1 and gives NULL in the next check.
    if (pos < 0)
        pos = static_cast<long long>(len) + pos + 1;
    if (pos < 1 || pos > static_cast<long long>(len)) {
        sqlite3_result_null(c);
        return;
    }
    // Without a count the whole length is used. That may be more than what remains, but Utf8Offset
    // stops at the end of the text.
    long long cnt = argc > 2 ? sqlite3_value_int64(argv[2]) : static_cast<long long>(len);
    if (cnt < 1) {
        sqlite3_result_null(c);
        return;
    }
    // b and e are byte offsets, while pos and cnt count characters. SUBSTR('abcde', 2, 3) has b =
    // 1 and e = 3 + 1 = 4, which copies 'bcd'.
    size_t b = Utf8Offset(s, n, static_cast<size_t>(pos - 1));
    size_t e = Utf8Offset(s + b, n - b, static_cast<size_t>(cnt)) + b;
    sqlite3_result_text(c, reinterpret_cast<const char*>(s) + b, static_cast<int>(e - b), SQLITE_TRANSIENT);
}

// Searches bytes but takes and returns character positions. A positive start searches forwards, a
// negative one backwards from the end, and 0 is the answer for no match.
void FnInstr(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (AnyNull(c, argc, argv))
        return;
    std::string s(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    std::string w(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    long long pos = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    long long occ = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    if (pos == 0 || occ < 1 || w.empty()) {
        sqlite3_result_int(c, 0);
        return;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(s.data());
    size_t hit = std::string::npos;
    if (pos > 0) {
        size_t at = Utf8Offset(u, s.size(), static_cast<size_t>(pos - 1));
        for (long long k = 0; k < occ; ++k) {
            hit = s.find(w, at);
            if (hit == std::string::npos)
                break;
            // Moving on by one byte lets matches overlap: the second 'aa' in 'aaaa' is found at
            // byte 1 and reported as position 2.
            at = hit + 1;
        }
    } else {
        size_t len = Utf8Len(u, s.size());
        // Turns a position counted from the end into one counted from 0: in 'abcabc', -1 gives 6 -
        // 1 = 5. rfind then takes the last match that starts at or before it, so 'b' is found at
        // byte 4 and reported as 5.
        long long start = static_cast<long long>(len) + pos;
        size_t at = start < 0 ? 0 : Utf8Offset(u, s.size(), static_cast<size_t>(start));
        for (long long k = 0; k < occ; ++k) {
            hit = s.rfind(w, at);
            // A match at byte 0 has nothing before it, and hit - 1 would wrap around. If more
            // occurrences were still wanted, the search has failed, so hit is set to npos.
            if (hit == std::string::npos || hit == 0) {
                if (k + 1 < occ)
                    hit = std::string::npos;
                break;
            }
            at = hit - 1;
        }
    }
    // hit is a byte offset; the characters in front of it plus one make the position that callers
    // expect.
    sqlite3_result_int64(c, hit == std::string::npos ? 0 : static_cast<sqlite3_int64>(Utf8Len(u, hit) + 1));
}

// LPAD and RPAD differ just in the side that receives the fill. The length is counted in
// characters, not bytes.
template <bool Left>
void FnPad(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (AnyNull(c, argc, argv))
        return;
    std::string s(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    long long n = sqlite3_value_int64(argv[1]);
    std::string pad = argc > 2 ? reinterpret_cast<const char*>(sqlite3_value_text(argv[2])) : " ";
    // An empty pad has to be refused here, since the fill loop below would never reach its length
    // with it.
    if (n < 1 || n > 32767 || pad.empty()) {
        sqlite3_result_null(c);
        return;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(s.data());
    size_t len = Utf8Len(u, s.size());
    // A text that is already long enough is cut to its first n characters, for LPAD as well as
    // RPAD.
    if (static_cast<long long>(len) >= n) {
        s.resize(Utf8Offset(u, s.size(), static_cast<size_t>(n)));
        sqlite3_result_text(c, s.c_str(), -1, SQLITE_TRANSIENT);
        return;
    }
    std::string fill;
    size_t need = static_cast<size_t>(n) - len;
    // Whole copies of the pad are added until there are enough characters, then the surplus is
    // cut. LPAD('ab', 7, 'xyz') needs 5: the fill grows to 'xyzxyz', is cut to 'xyzxy' and gives
    // 'xyzxyab'.
    while (Utf8Len(reinterpret_cast<const unsigned char*>(fill.data()), fill.size()) < need)
        fill += pad;
    fill.resize(Utf8Offset(reinterpret_cast<const unsigned char*>(fill.data()), fill.size(), need));
    std::string r = Left ? fill + s : s + fill;
    sqlite3_result_text(c, r.c_str(), -1, SQLITE_TRANSIENT);
}

void FnChr(sqlite3_context* c, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(c);
        return;
    }
    // Just the low 8 bits count, so 321 gives the same byte as 65. The length of 1 is passed
    // explicitly because a single char has no terminating zero.
    char ch = static_cast<char>(sqlite3_value_int(argv[0]) & 0xFF);
    sqlite3_result_text(c, &ch, 1, SQLITE_TRANSIENT);
}

// Returns the first byte as an unsigned number. For a character of several bytes that is its lead
// byte, not its code point.
void FnAscii(sqlite3_context* c, int, sqlite3_value** argv)
{
    const unsigned char* s = sqlite3_value_text(argv[0]);
    if (!s || !*s) {
        sqlite3_result_null(c);
        return;
    }
    sqlite3_result_int(c, s[0]);
}

// Tries a 64-bit integer first, so that long whole numbers stay exact, and falls back to a double.
// Blanks around the number are accepted; numbers and NULL are returned unchanged.
void FnToNumber(sqlite3_context* c, int, sqlite3_value** argv)
{
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL || t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_value(c, argv[0]);
        return;
    }
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    char* end = nullptr;
    while (isspace(static_cast<unsigned char>(*s)))
        ++s;
    // strtoll reports overflow through errno but does not clear it, so an old value would look
    // like a failure here.
    errno = 0;
    long long i = strtoll(s, &end, 10);
    const char* e = end;
    while (isspace(static_cast<unsigned char>(*e)))
        ++e;
    // The integer counts if nothing but blanks follows it. '1.5' stops at the point, and a number
    // too long for 64 bits sets errno; both go on to strtod.
    if (end != s && *e == 0 && errno == 0) {
        sqlite3_result_int64(c, i);
        return;
    }
    double d = strtod(s, &end);
    e = end;
    while (isspace(static_cast<unsigned char>(*e)))
        ++e;
    if (end == s || *e) {
        sqlite3_result_error(c, "ORA-01722: invalid number", -1);
        return;
    }
    sqlite3_result_double(c, d);
}

// Three cases by content: a number, with or without a number format; text that parses as a date,
// written in the given format or the session's; and other text, which is returned as it is.
void FnToChar(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) {
        sqlite3_result_null(c);
        return;
    }
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        std::string s = NumberText(argv[0]);
        if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
            // Number formats: digits 9 and 0, one decimal point, FM.
            std::string f = UpperAscii(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
            bool fFm = f.compare(0, 2, "FM") == 0;
            if (fFm)
                f = f.substr(2);
            size_t dot = f.find('.');
            // Digits after the point in the format decide the rounding done by snprintf: '990.00'
            // has size 6 and its point at 3, so dec is 2.
            int dec = dot == std::string::npos ? 0 : static_cast<int>(f.size() - dot - 1);
            char buf[128];
            snprintf(buf, sizeof buf, "%.*f", dec, sqlite3_value_double(argv[0]));
            std::string r = buf;
            size_t intWant = dot == std::string::npos ? f.size() : dot;
            // Counts the characters in front of the point. A minus sign is among them and is taken
            // off again below, because the format's digits do not include the sign.
            size_t intHave = r.find('.') == std::string::npos ? r.size() : r.find('.');
            bool fNeg = r[0] == '-';
            if (fNeg)
                --intHave;
            // A number with too many whole digits is shown as a row of '#', one wider than the
            // format to include the sign place: 1000 in '999' gives '####'.
            if (intHave > intWant) {
                r = std::string(f.size() + 1, '#');
            } else {
                std::string digits = fNeg ? r.substr(1) : r;
                size_t zeros = f.find('0');
                // The first 0 in the format fixes how many whole digits must appear. In '0999' it
                // is at 0, so 4 - 0 = 4 digits; in '990.00' it is at 2, so 3 - 2 = 1. Without a 0
                // in front of the point, 1 is used.
                size_t minInt = zeros == std::string::npos || zeros >= intWant ? 1 : intWant - zeros;
                if (digits.compare(0, 2, "0.") == 0 && minInt == 0)
                    digits = digits.substr(1);
                while ((digits.find('.') == std::string::npos ? digits.size() : digits.find('.')) < minInt)
                    digits = "0" + digits;
                r = (fNeg ? "-" : "") + digits;
                // Without FM the text is filled with blanks to the format's width plus one for the
                // sign: 1.5 in '990.00' is '1.50' and becomes 7 characters wide, and 5 in '0999'
                // becomes ' 0005'.
                if (!fFm)
                    r = std::string(f.size() + 1 > r.size() ? f.size() + 1 - r.size() : 0, ' ') + r;
            }
            sqlite3_result_text(c, r.c_str(), -1, SQLITE_TRANSIENT);
            return;
        }
        sqlite3_result_text(c, s.c_str(), -1, SQLITE_TRANSIENT);
        return;
    }
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int part[6];
    if (ParseIsoDate(s, sqlite3_value_bytes(argv[0]), part)) {
        // Without a text format the session's own date format applies. That is why to_char is not
        // registered as deterministic: the same argument can give another text after the format
        // changes.
        std::string fmt = argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT
                              ? reinterpret_cast<const char*>(sqlite3_value_text(argv[1]))
                              : SessOf(c)->vcDateFmt;
        std::string r = FormatDate(part, fmt);
        // FormatDate shows a format it cannot use by an empty result, which counts as an error
        // unless the format itself was empty.
        if (r.empty() && !fmt.empty()) {
            sqlite3_result_error(c, "ORA-01821: date format not recognized", -1);
            return;
        }
        sqlite3_result_text(c, r.c_str(), -1, SQLITE_TRANSIENT);
        return;
    }
    sqlite3_result_value(c, argv[0]);
}

// Turns text into the stored date layout, reading it by the given format or else by the session's.
void FnToDate(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(c);
        return;
    }
    std::string s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string fmt = argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT
                          ? reinterpret_cast<const char*>(sqlite3_value_text(argv[1]))
                          : SessOf(c)->vcDateFmt;
    int part[6];
    if (!ParseDateByFormat(s, fmt, part)) {
        // When ParseDateByFormat fails, part[0] carries the error number instead of a year, and
        // MakeError turns it into the message.
        Diag d = MakeError(part[0]);
        sqlite3_result_error(c, d.vcMsg.c_str(), -1);
        return;
    }
    char buf[64];
    // The year comes first and the fields have fixed widths, so stored dates compare as text in
    // the order of time.
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", part[0], part[1], part[2], part[3], part[4],
             part[5]);
    sqlite3_result_text(c, buf, 19, SQLITE_TRANSIENT);
}

// ---- the guard ------------------------------------------------------------------------------

// Whether caller SQL may call the function (after the function table below).
bool IsCallable(const char* name);

// What SQLite's ALTER TABLE runs on the schema text while the statement is prepared. The
// sqlite_ ones are internal: caller SQL cannot reach them even when they are allowed.
bool IsAlterMachinery(const char* name)
{
    static const char* const kAlter[] = {"sqlite_rename_table", "sqlite_rename_test", "sqlite_rename_column",
                                         "sqlite_rename_quotefix", "sqlite_drop_column", "printf", "glob",
                                         "substr", "length"};
    for (const char* f : kAlter)
        if (name && strcasecmp(name, f) == 0)
            return true;
    return false;
}

// SQLite calls this while it prepares a statement, once for each thing the statement would do, and
// a DENY makes the prepare fail. The meaning of a1 and a2 depends on the action; dbName is the
// database, and inner names the trigger or view that the access comes from. The order of the first
// tests matters: no session, then the run time's own statements, then the rules for callers.
int Authorizer(void* pv, int action, const char* a1, const char* a2, const char* dbName, const char* inner)
{
    auto* h = static_cast<DbHandle*>(pv);
    Session* ps = h->ps;
    if (!ps)
        return SQLITE_DENY;   // an idle handle runs nothing
    if (ps->cInternal > 0)
        return SQLITE_OK;
    // Records an object created or dropped, for whoever has set pDdlSink. Temporary objects are
    // left out. The note is taken at prepare time, so it tells what the statement would do, not
    // that it has succeeded.
    auto note = [&](bool fCreate, const char* type, const char* name, const char* table) {
        if (ps->pDdlSink && name && !(dbName && strcmp(dbName, "temp") == 0)) {
            DdlNote n;
            n.fCreate = fCreate;
            n.vcType = type;
            n.vcName = name;
            n.vcTable = table ? table : "";
            ps->pDdlSink->push_back(n);
        }
    };
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;   // a statement never reaches another file
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // ALTER TABLE ADD COLUMN checks the rows against a new CHECK (also the pragma below)
        if (ps->cAlter > 0 && action == SQLITE_READ && a1 && strcasecmp(a1, "pragma_quick_check") == 0)
            return SQLITE_OK;
        if (IsOwnTable(a1) || (a1 && strncasecmp(a1, "pragma_", 7) == 0))
            return SQLITE_DENY;
        return SQLITE_OK;
    // For this action the function's name is in a2.
    case SQLITE_FUNCTION:
        // the trigger function only from the native parts of triggers, which callers cannot name
        if (IsTriggerFunction(a2))
            return IsOwnTable(inner) ? SQLITE_OK : SQLITE_DENY;
        return IsCallable(a2) || (ps->cAlter > 0 && IsAlterMachinery(a2)) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return SQLITE_DENY;   // the dictionary views are eponymous; no module is for callers
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TRIGGER:
        // a temporary object of a reserved name would shadow the layer's own table
        if (IsOwnTable(a1) || IsOwnTable(a2))
            return SQLITE_DENY;
        h->fTemp = true;   // it lives as long as the handle: not kept for another session
        return SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER: {
        // SQLite passes the database name in a1 for ALTER TABLE and the table in a2, while the
        // other actions here have the object's own name in a1.
        const char* name = action == SQLITE_ALTER_TABLE ? a2 : a1;
        // a table dropped takes the native parts of its triggers (no caller's DROP TRIGGER
        // reaches SQLite)
        if (action == SQLITE_DROP_TRIGGER && IsTriggerPart(name) && !IsOwnTable(a2))
            return SQLITE_OK;
        // For indexes and triggers a2 is the table they belong to, so an index with an ordinary
        // name on one of the layer's tables is refused as well.
        if (IsOwnTable(name) || IsOwnTable(a2))
            return SQLITE_DENY;
        if (action == SQLITE_CREATE_TABLE)
            note(true, "TABLE", a1, nullptr);
        else if (action == SQLITE_CREATE_VIEW)
            note(true, "VIEW", a1, nullptr);
        else if (action == SQLITE_CREATE_INDEX)
            note(true, "INDEX", a1, a2);
        else if (action == SQLITE_DROP_TABLE)
            note(false, "TABLE", a1, nullptr);
        else if (action == SQLITE_DROP_VIEW)
            note(false, "VIEW", a1, nullptr);
        else if (action == SQLITE_DROP_INDEX)
            note(false, "INDEX", a1, a2);
        return SQLITE_OK;
    }
    case SQLITE_PRAGMA:
        return ps->cAlter > 0 && a1 && strcasecmp(a1, "quick_check") == 0 ? SQLITE_OK : SQLITE_DENY;
    // Actions without a case above, such as SQLITE_SELECT and SQLITE_TRANSACTION, are allowed, so
    // an action that must be refused needs a case of its own.
    default:
        return SQLITE_OK;
    }
}

// ---- dictionary views -------------------------------------------------------------------------
struct Val {
    // SQLite's type code decides which of the two fields below DictColumn reads: i for an integer,
    // s for a text. A Val made without arguments is NULL.
    int t = SQLITE_NULL;
    sqlite3_int64 i = 0;
    std::string s;
};
using Row = std::vector<Val>;

Val VNull() { return Val(); }
Val VInt(sqlite3_int64 x)
{
    Val v;
    v.t = SQLITE_INTEGER;
    v.i = x;
    return v;
}
// An empty string stays a text here. Row builders that want NULL for it choose VNull themselves.
Val VText(const std::string& s)
{
    Val v;
    v.t = SQLITE_TEXT;
    v.s = s;
    return v;
}

struct TableInfo {
    std::string vcName;       // upper-case
    std::string vcRealName;   // as SQLite keeps it
    std::string vcType;       // TABLE or VIEW
    std::string vcOwner;
    // Empty when ORART$OBJECTS has no row for the table.
    std::string vcCreated;
    // The page where the table's tree starts, used to number its constraints in SysName. Views
    // have none and keep 0.
    sqlite3_int64 iRoot = 0;
};

// The run time's own statements: prepared with the guard open.
struct Internal {
    Session* ps;
    // A counter and not a flag, so that one such scope may open inside another without closing the
    // outer one early. The destructor lowers it on each way out, so the session must outlive the
    // object.
    explicit Internal(Session* p) : ps(p) { ps->cInternal++; }
    ~Internal() { ps->cInternal--; }
};

// Runs a query as the run time's own and hands each row to f. With fArg set, arg is bound as ?1;
// the separate flag lets an empty arg be bound too. If the query cannot be prepared, f is not
// called and the caller keeps what it had before.
template <typename F>
void Each(Session* ps, const std::string& sql, F f, const std::string& arg = std::string(), bool fArg = false)
{
    // Stays raised through the stepping as well, because SQLite may prepare a statement again
    // inside sqlite3_step when the schema has changed, and that asks the authorizer once more.
    Internal in(ps);
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(ps->db, sql.c_str(), -1, &p, nullptr) != SQLITE_OK)
        return;
    if (fArg)
        sqlite3_bind_text(p, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(p) == SQLITE_ROW)
        f(p);
    sqlite3_finalize(p);
}

// NULL comes back as an empty string. Where the difference matters, callers look at
// sqlite3_column_type first, as Columns and RowsPrivileges do.
std::string Col(sqlite3_stmt* p, int i)
{
    const unsigned char* s = sqlite3_column_text(p, i);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Maps the upper-case object name to its owner and creation time. Lookups must use upper-case
// names too.
std::map<std::string, std::pair<std::string, std::string>> Owners(Session* ps)
{
    std::map<std::string, std::pair<std::string, std::string>> m;
    Each(ps, "SELECT OBJECT_NAME, OWNER, CREATED FROM ORART$OBJECTS", [&](sqlite3_stmt* p) {
        m[UpperAscii(Col(p, 0))] = {Col(p, 1), Col(p, 2)};
    });
    return m;
}

// Lists the tables and views of the main database, without SQLite's own and the layer's, so
// temporary objects do not appear. An object with no row in ORART$OBJECTS gets the session's
// default owner.
std::vector<TableInfo> Tables(Session* ps)
{
    std::vector<TableInfo> v;
    auto owners = Owners(ps);
    // The underscore in 'sqlite_' is escaped because LIKE would take it for any one character. A
    // user table named SQLITEX would still be listed.
    Each(ps,
         "SELECT name, type, rootpage FROM main.sqlite_schema WHERE type IN ('table','view') "
         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'ORART$%' ORDER BY name",
         [&](sqlite3_stmt* p) {
             TableInfo t;
             t.vcRealName = Col(p, 0);
             t.vcName = UpperAscii(t.vcRealName);
             t.vcType = Col(p, 1) == "view" ? "VIEW" : "TABLE";
             t.iRoot = sqlite3_column_int64(p, 2);
             auto it = owners.find(t.vcName);
             t.vcOwner = it != owners.end() ? it->second.first : ps->vcOwnerDefault;
             t.vcCreated = it != owners.end() ? it->second.second : std::string();
             v.push_back(t);
         });
    return v;
}

struct ColInfo {
    std::string vcName;
    std::string vcDecl;
    bool fNotNull = false;
    // Position within the primary key, counted from 1; 0 means that the column is not part of it.
    int iPk = 0;
    std::string vcDefault;
    // Set apart from vcDefault because Col turns a missing default into an empty string.
    bool fHasDefault = false;
};

std::vector<ColInfo> Columns(Session* ps, const TableInfo& t)
{
    std::vector<ColInfo> v;
    Each(ps, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)", [&](sqlite3_stmt* p) {
        ColInfo c;
        c.vcName = UpperAscii(Col(p, 0));
        c.vcDecl = Col(p, 1);
        c.fNotNull = sqlite3_column_int(p, 2) != 0;
        c.fHasDefault = sqlite3_column_type(p, 3) != SQLITE_NULL;
        c.vcDefault = Col(p, 3);
        c.iPk = sqlite3_column_int(p, 4);
        v.push_back(c);
    }, t.vcRealName, true);
    return v;
}

struct Constraint {
    // vcType is C for NOT NULL, P for a primary key, U for unique and R for a foreign key. vcCond
    // is filled for C, and vcROwner and vcRName for R; RowsConstraints shows the empty ones as
    // NULL.
    std::string vcOwner, vcName, vcTable, vcType, vcCond, vcROwner, vcRName;
    std::vector<std::string> vCols;
};

// Builds a constraint name from the table's root page and a number within the table: root 7 and k
// = 51 give SYS_C000751. Names are computed and not stored, so the same one comes back as long as
// the root page stays. Constraints divides k by kind: 0 for the primary key, from 1 for unique,
// from 30 for foreign keys and from 51 for NOT NULL. Names within a table stay distinct while each
// kind keeps to its range.
std::string SysName(sqlite3_int64 root, int k)
{
    char buf[32];
    snprintf(buf, sizeof buf, "SYS_C%04lld%02d", static_cast<long long>(root), k);
    return buf;
}

std::vector<Constraint> Constraints(Session* ps)
{
    std::vector<Constraint> v;
    std::vector<TableInfo> tabs = Tables(ps);
    std::map<std::string, std::string> pkName;   // table -> its primary key constraint
    // Names are prepared for the whole list first, because a foreign key may point to a table that
    // comes later in it.
    for (const TableInfo& t : tabs)
        if (t.vcType == "TABLE")
            pkName[t.vcName] = SysName(t.iRoot, 0);
    for (const TableInfo& t : tabs) {
        if (t.vcType != "TABLE")
            continue;
        std::vector<ColInfo> cols = Columns(ps, t);
        int k = 1;
        Constraint pk;
        std::vector<std::pair<int, std::string>> pkCols;
        for (const ColInfo& c : cols) {
            if (c.iPk > 0)
                pkCols.push_back({c.iPk, c.vcName});
            // A key column's NOT NULL is covered by the primary key, so it gets no entry of its
            // own.
            if (c.fNotNull && c.iPk == 0) {
                Constraint nn{t.vcOwner, SysName(t.iRoot, 50 + k++), t.vcName, "C",
                              SqlQuote(c.vcName, '"') + " IS NOT NULL", "", "", {c.vcName}};
                v.push_back(nn);
            }
        }
        if (!pkCols.empty()) {
            // Sorting by key position restores the order of the key: PRIMARY KEY(B, A) lists B
            // first even if A is the earlier column of the table.
            std::sort(pkCols.begin(), pkCols.end());
            pk = {t.vcOwner, pkName[t.vcName], t.vcName, "P", "", "", "", {}};
            for (auto& pc : pkCols)
                pk.vCols.push_back(pc.second);
            v.push_back(pk);
        }
        int u = 1;
        std::vector<std::string> uniq;
        // Origin 'u' selects indexes made by UNIQUE constraints. Those from CREATE INDEX and from
        // the primary key have other origins and do not belong here.
        Each(ps, "SELECT name FROM pragma_index_list(?1) WHERE origin = 'u' ORDER BY seq DESC",
             [&](sqlite3_stmt* p) { uniq.push_back(Col(p, 0)); }, t.vcRealName, true);
        for (const std::string& ix : uniq) {
            Constraint uc{t.vcOwner, SysName(t.iRoot, u++), t.vcName, "U", "", "", "", {}};
            Each(ps, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno",
                 [&](sqlite3_stmt* p) { uc.vCols.push_back(UpperAscii(Col(p, 0))); }, ix, true);
            v.push_back(uc);
        }
        std::map<int, Constraint> fks;
        // A key over several columns gives one row per column with the same id, so the rows are
        // gathered by id, and the order by seq keeps the columns in place.
        Each(ps, "SELECT id, \"table\", \"from\" FROM pragma_foreign_key_list(?1) ORDER BY id, seq",
             [&](sqlite3_stmt* p) {
                 int id = sqlite3_column_int(p, 0);
                 Constraint& fk = fks[id];
                 // The entry is new while its name is empty, so its head is filled once and later
                 // rows of the key just add a column. If the referenced table is not in the list,
                 // pkName yields an empty name, which the view shows as NULL.
                 if (fk.vcName.empty()) {
                     std::string ref = UpperAscii(Col(p, 1));
                     std::string refOwner = ps->vcOwnerDefault;
                     for (const TableInfo& r : tabs)
                         if (r.vcName == ref)
                             refOwner = r.vcOwner;
                     fk = {t.vcOwner, SysName(t.iRoot, 30 + id), t.vcName, "R", "", refOwner, pkName[ref], {}};
                 }
                 fk.vCols.push_back(UpperAscii(Col(p, 2)));
             }, t.vcRealName, true);
        for (auto& kv : fks)
            v.push_back(kv.second);
    }
    return v;
}

// One row per column of each table and view. Cells are pushed by position and must follow the
// column order declared for ALL_TAB_COLUMNS in kViews.
void RowsTabColumns(Session* ps, std::vector<Row>* out)
{
    for (const TableInfo& t : Tables(ps)) {
        int id = 0;
        for (const ColInfo& c : Columns(ps, t)) {
            OraType ot = TypeFromDecl(c.vcDecl.c_str());
            Row r;
            r.push_back(VText(t.vcOwner));
            r.push_back(VText(t.vcName));
            r.push_back(VText(c.vcName));
            r.push_back(VText(ot.pszName));
            r.push_back(VNull());   // DATA_TYPE_MOD
            r.push_back(VNull());   // DATA_TYPE_OWNER
            int len = ot.cbLen;
            if (ot.fType == 2)
                len = 22;
            r.push_back(VInt(len));
            if (ot.fType == 2 && !ot.fInteger && !(ot.iPrec == 0 && !ot.fFloat))
                r.push_back(VInt(ot.iPrec));
            else
                r.push_back(VNull());
            if (ot.fType == 2 && !ot.fFloat && !(ot.iPrec == 0 && ot.iScale == -127))
                r.push_back(VInt(ot.iScale));
            else
                r.push_back(VNull());
            // Key columns count as NOT NULL here even when SQLite does not flag them so.
            r.push_back(VText(c.fNotNull || c.iPk ? "N" : "Y"));
            r.push_back(VInt(++id));
            // DEFAULT_LENGTH is the byte length of the default's text, and both cells are NULL
            // when the column has no default.
            r.push_back(c.fHasDefault ? VInt(static_cast<sqlite3_int64>(c.vcDefault.size())) : VNull());
            r.push_back(c.fHasDefault ? VText(c.vcDefault) : VNull());
            r.push_back(VInt(ot.fType == 1 || ot.fType == 96 ? ot.cbLen : 0));
            r.push_back(ot.fType == 1 || ot.fType == 96 ? VText("B") : VNull());
            out->push_back(std::move(r));
        }
    }
}

void RowsConstraints(Session* ps, std::vector<Row>* out)
{
    for (const Constraint& c : Constraints(ps)) {
        // The cells follow the declaration of ALL_CONSTRAINTS. From the delete rule on they are
        // fixed texts, with the rule itself given just for foreign keys.
        Row r{VText(c.vcOwner), VText(c.vcName), VText(c.vcType), VText(c.vcTable),
              c.vcCond.empty() ? VNull() : VText(c.vcCond),
              c.vcROwner.empty() ? VNull() : VText(c.vcROwner),
              c.vcRName.empty() ? VNull() : VText(c.vcRName),
              c.vcType == "R" ? VText("NO ACTION") : VNull(),
              VText("ENABLED"), VText("NOT DEFERRABLE"), VText("IMMEDIATE"), VText("VALIDATED"),
              VText("GENERATED NAME")};
        out->push_back(std::move(r));
    }
}

void RowsConsColumns(Session* ps, std::vector<Row>* out)
{
    for (const Constraint& c : Constraints(ps)) {
        int pos = 0;
        for (const std::string& col : c.vCols) {
            ++pos;
            // Columns of a key are numbered from 1 in key order; a NOT NULL condition has no
            // position.
            Row r{VText(c.vcOwner), VText(c.vcName), VText(c.vcTable), VText(col),
                  c.vcType == "C" ? VNull() : VInt(pos)};
            out->push_back(std::move(r));
        }
    }
}

void RowsCatalog(Session* ps, std::vector<Row>* out)
{
    for (const TableInfo& t : Tables(ps))
        out->push_back(Row{VText(t.vcOwner), VText(t.vcName), VText(t.vcType)});
}

void RowsObjects(Session* ps, std::vector<Row>* out)
{
    auto owners = Owners(ps);
    // Ids are counted anew for each scan of the view, in the order in which rows are added, so an
    // object's id can move when others come or go.
    sqlite3_int64 id = 0;
    auto add = [&](const std::string& owner, const std::string& name, const std::string& type,
                   const std::string& created, const std::string& status) {
        // The timestamp cell is the creation time with a colon in place of the blank: '2001-02-03
        // 04:05:06' becomes '2001-02-03:04:05:06'.
        Row r{VText(owner), VText(name), VNull(), VInt(++id), VInt(id), VText(type),
              created.empty() ? VNull() : VText(created), created.empty() ? VNull() : VText(created),
              created.empty() ? VNull() : VText(created.substr(0, 10) + ":" + created.substr(11)),
              VText(status), VText("N"), VText("N"), VText("N")};
        out->push_back(std::move(r));
    };
    for (const TableInfo& t : Tables(ps))
        add(t.vcOwner, t.vcName, t.vcType, t.vcCreated, "VALID");
    // Indexes that SQLite makes by itself for keys and UNIQUE have no SQL text and are skipped. An
    // index takes its own recorded owner, else its table's, else the session's default.
    Each(ps,
         "SELECT name, tbl_name FROM main.sqlite_schema WHERE type = 'index' AND sql IS NOT NULL "
         "AND tbl_name NOT LIKE 'ORART$%' ORDER BY name",
         [&](sqlite3_stmt* p) {
             std::string name = UpperAscii(Col(p, 0));
             auto it = owners.find(name);
             auto tt = owners.find(UpperAscii(Col(p, 1)));
             std::string owner = it != owners.end() ? it->second.first
                                 : tt != owners.end() ? tt->second.first
                                                      : ps->vcOwnerDefault;
             add(owner, name, "INDEX", it != owners.end() ? it->second.second : std::string(), "VALID");
         });
    Each(ps, "SELECT NAME, TYPE, OWNER, CREATED, STATUS FROM ORART$SOURCE ORDER BY NAME",
         [&](sqlite3_stmt* p) { add(Col(p, 2), Col(p, 0), Col(p, 1), Col(p, 3), Col(p, 4)); });
}

void RowsPrivileges(Session* ps, std::vector<Row>* out)
{
    // A user sees grants made to him or to PUBLIC, grants on his own objects, and grants that he
    // made.
    Each(ps,
         "SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, SELECT_PRIV, INSERT_PRIV, DELETE_PRIV, UPDATE_PRIV, "
         "REFERENCES_PRIV, ALTER_PRIV, INDEX_PRIV, CREATED FROM ORART$PRIVS "
         "WHERE GRANTEE IN (?1, 'PUBLIC') OR OWNER = ?1 OR GRANTOR = ?1 ORDER BY OWNER, TABLE_NAME, GRANTEE",
         [&](sqlite3_stmt* p) {
             Row r;
             // 12 is the number of columns in the SELECT above, which are in the order declared
             // for TABLE_PRIVILEGES; the three must change together.
             for (int i = 0; i < 12; ++i)
                 r.push_back(sqlite3_column_type(p, i) == SQLITE_NULL ? VNull() : VText(Col(p, i)));
             out->push_back(std::move(r));
         },
         ps->vcUser, true);
}

void RowsDual(Session*, std::vector<Row>* out) { out->push_back(Row{VText("X")}); }

void RowsUsers(Session* ps, std::vector<Row>* out)
{
    Each(ps, "SELECT USERNAME, USER_ID, CREATED FROM ORART$USERS ORDER BY USERNAME", [&](sqlite3_stmt* p) {
        out->push_back(Row{VText(Col(p, 0)), VInt(sqlite3_column_int64(p, 1)), VText(Col(p, 2))});
    });
}

// Serves two views of different shape: for USER_TABLES the owner cell is left out and the rows are
// limited to the session's user. Two wrappers below fix the flag, because kViews takes a function
// of two arguments.
void RowsTables(Session* ps, std::vector<Row>* out, bool fUser)
{
    for (const TableInfo& t : Tables(ps)) {
        if (t.vcType != "TABLE" || (fUser && t.vcOwner != ps->vcUser))
            continue;
        Row r;
        if (!fUser)
            r.push_back(VText(t.vcOwner));
        r.push_back(VText(t.vcName));
        r.push_back(VText("USERS"));
        out->push_back(std::move(r));
    }
}

void RowsAllTables(Session* ps, std::vector<Row>* out) { RowsTables(ps, out, false); }
void RowsUserTables(Session* ps, std::vector<Row>* out) { RowsTables(ps, out, true); }

void RowsViews(Session* ps, std::vector<Row>* out)
{
    auto owners = Owners(ps);
    Each(ps, "SELECT name, sql FROM main.sqlite_schema WHERE type = 'view' ORDER BY name", [&](sqlite3_stmt* p) {
        std::string name = UpperAscii(Col(p, 0));
        std::string sql = Col(p, 1);
        // The view's query is taken as what follows the first ' AS ' in its CREATE statement:
        // 'CREATE VIEW V AS SELECT 1' gives 'SELECT 1'. The search runs on an upper-case copy, and
        // its offset is then used on the original. Without a match the whole statement is shown.
        size_t as = UpperAscii(sql).find(" AS ");
        std::string text = as == std::string::npos ? sql : sql.substr(as + 4);
        auto it = owners.find(name);
        out->push_back(Row{VText(it != owners.end() ? it->second.first : ps->vcOwnerDefault), VText(name),
                           VInt(static_cast<sqlite3_int64>(text.size())), VText(text)});
    });
}

// pszDecl tells SQLite the columns, whose table name x has no meaning, and pfnRows must push its
// cells in the same order.
struct DictView {
    const char* pszName;
    const char* pszDecl;
    void (*pfnRows)(Session*, std::vector<Row>*);
};

const DictView kViews[] = {
    {"ALL_TAB_COLUMNS",
     "CREATE TABLE x(OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, COLUMN_NAME VARCHAR2(30) "
     "NOT NULL, DATA_TYPE VARCHAR2(106), DATA_TYPE_MOD VARCHAR2(3), DATA_TYPE_OWNER VARCHAR2(30), DATA_LENGTH "
     "NUMBER NOT NULL, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, NULLABLE VARCHAR2(1), COLUMN_ID NUMBER NOT "
     "NULL, DEFAULT_LENGTH NUMBER, DATA_DEFAULT LONG, CHAR_LENGTH NUMBER, CHAR_USED VARCHAR2(1))",
     RowsTabColumns},
    {"ALL_CONSTRAINTS",
     "CREATE TABLE x(OWNER VARCHAR2(30) NOT NULL, CONSTRAINT_NAME VARCHAR2(30) NOT NULL, CONSTRAINT_TYPE "
     "VARCHAR2(1), TABLE_NAME VARCHAR2(30) NOT NULL, SEARCH_CONDITION LONG, R_OWNER VARCHAR2(30), "
     "R_CONSTRAINT_NAME VARCHAR2(30), DELETE_RULE VARCHAR2(9), STATUS VARCHAR2(8), \"DEFERRABLE\" VARCHAR2(14), "
     "DEFERRED VARCHAR2(9), VALIDATED VARCHAR2(13), GENERATED VARCHAR2(14))",
     RowsConstraints},
    {"ALL_CONS_COLUMNS",
     "CREATE TABLE x(OWNER VARCHAR2(30) NOT NULL, CONSTRAINT_NAME VARCHAR2(30) NOT NULL, TABLE_NAME "
     "VARCHAR2(30) NOT NULL, COLUMN_NAME VARCHAR2(4000), POSITION NUMBER)",
     RowsConsColumns},
    {"ALL_CATALOG",
     "CREATE TABLE x(OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, TABLE_TYPE VARCHAR2(11))",
     RowsCatalog},
    {"ALL_OBJECTS",
     "CREATE TABLE x(OWNER VARCHAR2(30) NOT NULL, OBJECT_NAME VARCHAR2(128) NOT NULL, SUBOBJECT_NAME "
     "VARCHAR2(30), OBJECT_ID NUMBER NOT NULL, DATA_OBJECT_ID NUMBER, OBJECT_TYPE VARCHAR2(18), CREATED DATE "
     "NOT NULL, LAST_DDL_TIME DATE NOT NULL, TIMESTAMP VARCHAR2(19), STATUS VARCHAR2(7), TEMPORARY "
     "VARCHAR2(1), GENERATED VARCHAR2(1), SECONDARY VARCHAR2(1))",
     RowsObjects},
    {"TABLE_PRIVILEGES",
     "CREATE TABLE x(GRANTEE VARCHAR2(30) NOT NULL, OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT "
     "NULL, GRANTOR VARCHAR2(30) NOT NULL, SELECT_PRIV VARCHAR2(1), INSERT_PRIV VARCHAR2(1), DELETE_PRIV "
     "VARCHAR2(1), UPDATE_PRIV VARCHAR2(1), REFERENCES_PRIV VARCHAR2(1), ALTER_PRIV VARCHAR2(1), INDEX_PRIV "
     "VARCHAR2(1), CREATED VARCHAR2(19))",
     RowsPrivileges},
    {"DUAL", "CREATE TABLE x(DUMMY VARCHAR2(1))", RowsDual},
    {"ALL_USERS", "CREATE TABLE x(USERNAME VARCHAR2(30) NOT NULL, USER_ID NUMBER NOT NULL, CREATED DATE NOT NULL)",
     RowsUsers},
    {"ALL_TABLES", "CREATE TABLE x(OWNER VARCHAR2(30) NOT NULL, TABLE_NAME VARCHAR2(30) NOT NULL, "
                   "TABLESPACE_NAME VARCHAR2(30))",
     RowsAllTables},
    {"USER_TABLES", "CREATE TABLE x(TABLE_NAME VARCHAR2(30) NOT NULL, TABLESPACE_NAME VARCHAR2(30))",
     RowsUserTables},
    {"ALL_VIEWS",
     "CREATE TABLE x(OWNER VARCHAR2(30) NOT NULL, VIEW_NAME VARCHAR2(30) NOT NULL, TEXT_LENGTH NUMBER, TEXT LONG)",
     RowsViews},
};

struct DictAux {
    // Points into kViews, which lives as long as the program, so it is not freed with the DictAux.
    const DictView* pView;
    DbHandle* pHandle;   // its session now
};

struct DictTab {
    // Must stay the first member: SQLite holds a pointer to it, and the callbacks cast that
    // pointer back to the whole struct. The same goes for base in DictCur.
    sqlite3_vtab base;
    DictAux* pAux;
};

struct DictCur {
    sqlite3_vtab_cursor base;
    // The complete result of the view, filled by DictFilter. i is the current row in it.
    std::vector<Row> rows;
    size_t i = 0;
};

int DictConnect(sqlite3* db, void* pAux, int, const char* const*, sqlite3_vtab** ppVtab, char**)
{
    auto* aux = static_cast<DictAux*>(pAux);
    int rc = sqlite3_declare_vtab(db, aux->pView->pszDecl);
    if (rc != SQLITE_OK)
        return rc;
    // read-only views of the dictionary: usable from views while the schema is not trusted
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    // nothrow turns a failed allocation into SQLITE_NOMEM instead of an exception passing through
    // SQLite's C code.
    auto* t = new (std::nothrow) DictTab();
    if (!t)
        return SQLITE_NOMEM;
    t->pAux = aux;
    *ppVtab = &t->base;
    return SQLITE_OK;
}

int DictDisconnect(sqlite3_vtab* p)
{
    delete reinterpret_cast<DictTab*>(p);
    return SQLITE_OK;
}

int DictBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    // No condition of the query is claimed, so SQLite scans the view in full and filters the rows
    // itself. The numbers are fixed estimates for its planner.
    info->estimatedCost = 10000;
    info->estimatedRows = 1000;
    return SQLITE_OK;
}

int DictOpen(sqlite3_vtab*, sqlite3_vtab_cursor** pp)
{
    auto* c = new (std::nothrow) DictCur();
    if (!c)
        return SQLITE_NOMEM;
    *pp = &c->base;
    return SQLITE_OK;
}

int DictClose(sqlite3_vtab_cursor* p)
{
    delete reinterpret_cast<DictCur*>(p);
    return SQLITE_OK;
}

// Starts a scan, and may be called again on the same cursor, as for the inner side of a join, so
// the old rows are cleared first. The rows are collected in one go and the scan then works on this
// copy.
int DictFilter(sqlite3_vtab_cursor* p, int, const char*, int, sqlite3_value**)
{
    auto* c = reinterpret_cast<DictCur*>(p);
    auto* t = reinterpret_cast<DictTab*>(p->pVtab);
    c->rows.clear();
    c->i = 0;
    // The session is read from the handle at this moment, because the module stays registered when
    // the handle passes to another session.
    t->pAux->pView->pfnRows(t->pAux->pHandle->ps, &c->rows);
    return SQLITE_OK;
}

int DictNext(sqlite3_vtab_cursor* p)
{
    reinterpret_cast<DictCur*>(p)->i++;
    return SQLITE_OK;
}

int DictEof(sqlite3_vtab_cursor* p)
{
    auto* c = reinterpret_cast<DictCur*>(p);
    return c->i >= c->rows.size();
}

int DictColumn(sqlite3_vtab_cursor* p, sqlite3_context* ctx, int i)
{
    auto* c = reinterpret_cast<DictCur*>(p);
    const Row& r = c->rows[c->i];
    // A row with fewer cells than declared columns reads as NULL in the rest.
    if (i < 0 || static_cast<size_t>(i) >= r.size()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const Val& v = r[i];
    if (v.t == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, v.i);
    else if (v.t == SQLITE_TEXT)
        sqlite3_result_text(ctx, v.s.c_str(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

// The rowid is the row's place in this scan, counted from 1, and says nothing about the object
// behind it.
int DictRowid(sqlite3_vtab_cursor* p, sqlite3_int64* pRowid)
{
    *pRowid = static_cast<sqlite3_int64>(reinterpret_cast<DictCur*>(p)->i + 1);
    return SQLITE_OK;
}

sqlite3_module MakeModule()
{
    sqlite3_module m;
    // Methods not set below must be null. Among them is xUpdate, and without it SQLite treats the
    // tables as read-only.
    memset(&m, 0, sizeof m);
    m.xConnect = DictConnect;   // no xCreate: eponymous-only tables
    m.xBestIndex = DictBestIndex;
    m.xDisconnect = DictDisconnect;
    m.xOpen = DictOpen;
    m.xClose = DictClose;
    m.xFilter = DictFilter;
    m.xNext = DictNext;
    m.xEof = DictEof;
    m.xColumn = DictColumn;
    m.xRowid = DictRowid;
    return m;
}

// SQLite keeps the pointer to the module, so it has to live as long as any handle that uses it.
const sqlite3_module kModule = MakeModule();

void FreeAux(void* p) { delete static_cast<DictAux*>(p); }

struct FnRow {
    const char* pszName;
    // -1 accepts any number of arguments, and the function then has to cope with too few by
    // itself. Rows of the same name with different counts are registered side by side.
    int nArg;
    void (*pfn)(sqlite3_context*, int, sqlite3_value**);
    // May be true just for functions whose result depends on nothing but their arguments, since
    // SQLite may then reuse a result. User, clock and session date format rule it out.
    bool fDeterministic;
};

const FnRow kFunctions[] = {
    {"ora_user", 0, FnUser, false},
    {"ora_sysdate", 0, FnSysdate, false},
    {"ora_div", 2, FnDiv, true},
    {"ora_num", 2, FnNum<false>, true},
    {"ora_cast_num", 3, FnNum<true>, true},
    {"decode", -1, FnDecode, true},
    {"nvl", 2, FnNvl, true},
    {"nvl2", 3, FnNvl2, true},
    {"greatest", -1, FnExtreme<true>, true},
    {"least", -1, FnExtreme<false>, true},
    {"mod", 2, FnMod, true},
    {"ceil", 1, FnRound1<0>, true},
    {"floor", 1, FnRound1<1>, true},
    {"sign", 1, FnRound1<2>, true},
    {"trunc", 1, FnTrunc, true},
    {"trunc", 2, FnTrunc, true},
    {"substr", 2, FnSubstr, true},
    {"substr", 3, FnSubstr, true},
    {"instr", 3, FnInstr, true},
    {"instr", 4, FnInstr, true},
    {"lpad", 2, FnPad<true>, true},
    {"lpad", 3, FnPad<true>, true},
    {"rpad", 2, FnPad<false>, true},
    {"rpad", 3, FnPad<false>, true},
    {"chr", 1, FnChr, true},
    {"ascii", 1, FnAscii, true},
    {"to_number", 1, FnToNumber, true},
    {"to_char", 1, FnToChar, false},
    {"to_char", 2, FnToChar, false},
    {"to_date", 1, FnToDate, false},
    {"to_date", 2, FnToDate, false},
};

// SQLite's own functions that caller SQL may call besides kFunctions: those that are
// also Oracle's ("like" is the LIKE operator) and those the column checks of CREATE TABLE
// use. Everything else (fts3_tokenizer, load_extension, ...) answers ORA-01031.
const char* const kSqliteCallable[] = {
    "upper", "lower", "length", "abs", "round", "replace", "trim", "ltrim", "rtrim", "coalesce", "nullif",
    "like", "count", "sum", "avg", "min", "max", "power", "sqrt", "exp", "ln", "log", "sin", "cos", "tan",
    "asin", "acos", "atan", "atan2", "sinh", "cosh", "tanh",
    "typeof", "datetime", "date", "julianday",
};

// Looks at the name alone, not the number of arguments. So instr with two arguments, which
// kFunctions does not define, is allowed and runs SQLite's built-in version.
bool IsCallable(const char* name)
{
    if (!name)
        return false;
    for (const FnRow& f : kFunctions)
        if (strcasecmp(name, f.pszName) == 0)
            return true;
    for (const char* f : kSqliteCallable)
        if (strcasecmp(name, f) == 0)
            return true;
    return false;
}

}  // namespace

// Recognizes the layer's own tables by their prefix in any letter case. Null gives false, which
// lets Authorizer pass arguments that SQLite left empty.
bool IsOwnTable(const char* name)
{
    return name && strncasecmp(name, "ORART$", 6) == 0;
}

// Fits out a handle once; a later session on the same handle finds fInstalled set and returns at
// once. The flag is set at the very end, so after a failure the handle still counts as not
// installed.
bool InstallSession(Session* ps, Diag* pd)
{
    DbHandle* h = ps->pHandle;
    if (h->fInstalled)
        return true;
    sqlite3* db = ps->db;
    for (const FnRow& f : kFunctions) {
        // innocuous: no side effects, so views and checks may use them in an untrusted schema
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.fDeterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.pszName, f.nArg, flags, h, f.pfn, nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            *pd = MakeError(-600, "function setup");
            return false;
        }
    }
    for (const DictView& v : kViews) {
        // SQLite takes over aux and calls FreeAux for it, also when the registration itself fails,
        // so it must not be deleted here.
        auto* aux = new (std::nothrow) DictAux{&v, h};
        if (!aux || sqlite3_create_module_v2(db, v.pszName, &kModule, aux, FreeAux) != SQLITE_OK) {
            *pd = MakeError(-600, "dictionary setup");
            return false;
        }
    }
    if (!InstallTriggerFunction(db, h)) {
        *pd = MakeError(-600, "function setup");
        return false;
    }
    if (!ExecInternal(ps, "PRAGMA foreign_keys = ON", pd))
        return false;
    sqlite3_set_authorizer(db, Authorizer, h);
    h->fInstalled = true;
    return true;
}

// Gives the recorded owner of a table, or the session's default owner when there is no row for it.
// The table's name may come in any ASCII letter case, since upper() is applied to it.
std::string TableOwner(Session* ps, const std::string& table)
{
    std::string owner = ps->vcOwnerDefault;
    Each(ps, "SELECT OWNER FROM ORART$OBJECTS WHERE OBJECT_NAME = upper(?1)",
         [&](sqlite3_stmt* p) { owner = Col(p, 0); }, table, true);
    return owner;
}

// GRANT privilege[, ...] ON table TO grantee[, ...] / REVOKE ... FROM ...
bool RunGrant(Session* ps, Stmt* pst, Diag* pd)
{
    std::vector<Tok> t = Tokenize(pst->vcAux);
    // s holds positions in t, so each token is read as t[s[k]], and k walks the statement.
    std::vector<size_t> s = Sig(t, 0, t.size());
    bool fGrant = IsKw(t[s[0]], "GRANT");
    static const char* const kPrivs[] = {"SELECT", "INSERT", "DELETE", "UPDATE", "REFERENCES", "ALTER", "INDEX"};
    // Runs parallel to kPrivs: want[p] is set when kPrivs[p] was named. The 7 in the loops below
    // is the length of both.
    bool want[7] = {};
    size_t k = 1;
    for (; k < s.size() && !IsKw(t[s[k]], "ON"); ++k) {
        const Tok& w = t[s[k]];
        if (IsOp(w, ","))
            continue;
        if (IsKw(w, "ALL")) {
            for (bool& b : want)
                b = true;
            if (k + 1 < s.size() && IsKw(t[s[k + 1]], "PRIVILEGES"))
                ++k;
            continue;
        }
        size_t p = 0;
        while (p < 7 && !IsKw(w, kPrivs[p]))
            ++p;
        if (p == 7) {
            *pd = MakeError(-990);
            return false;
        }
        want[p] = true;
    }
    // k stands on ON, and two more tokens must follow: the table and TO or FROM. The table has to
    // be an unquoted identifier, whose upper-case form is what Tables returns.
    if (k + 2 >= s.size() || t[s[k + 1]].k != Tk::Id) {
        *pd = MakeError(-903);
        return false;
    }
    std::string table = t[s[k + 1]].up;
    k += 2;
    if (k >= s.size() || !(IsKw(t[s[k]], fGrant ? "TO" : "FROM"))) {
        *pd = MakeError(-900);
        return false;
    }
    std::vector<std::string> grantees;
    bool fWithGrant = false;
    for (++k; k < s.size(); ++k) {
        const Tok& w = t[s[k]];
        if (IsOp(w, ","))
            continue;
        // WITH ends the list of grantees, and what follows it is not looked at.
        if (IsKw(w, "WITH")) {
            fWithGrant = true;
            break;
        }
        if (w.k != Tk::Id && w.k != Tk::QId) {
            *pd = MakeError(-900);
            return false;
        }
        // An unquoted name is taken in upper case; a quoted one keeps its case and loses just its
        // first and last character, the quotes.
        grantees.push_back(w.k == Tk::Id ? w.up : w.s.substr(1, w.s.size() - 2));
    }
    if (grantees.empty()) {
        *pd = MakeError(-900);
        return false;
    }
    bool fExists = false;
    std::string owner;
    // Views are found here as well as tables, since Tables returns both.
    for (const TableInfo& ti : Tables(ps))
        if (ti.vcName == table) {
            fExists = true;
            owner = ti.vcOwner;
        }
    if (!fExists) {
        *pd = MakeError(-942);
        return false;
    }
    // A table that does not exist is reported before a missing right, and the owner alone may
    // grant or revoke.
    if (owner != ps->vcUser) {
        *pd = MakeError(-1031);
        return false;
    }
    Diag d;
    // Comes after the checks, so a refused statement starts no write. There is no commit or
    // rollback in this function.
    if (!BeginWrite(ps, pd))
        return false;
    // Needed because the statements below write to an ORART$ table, which Authorizer refuses while
    // the counter is zero.
    Internal in(ps);
    bool fOk = true;
    for (const std::string& g : grantees) {
        for (int p = 0; p < 7 && fOk; ++p) {
            if (!want[p])
                continue;
            // The column name is put into the SQL as text because a column cannot be bound. It
            // comes from kPrivs and not from the statement; the names that do come from outside
            // are bound.
            std::string col = std::string(kPrivs[p]) + "_PRIV";
            std::string sql;
            if (fGrant) {
                // Two statements: the first adds a row of 'N' unless there is one for this
                // grantee, table and grantor, the second sets the one column. The order matters,
                // as the update needs a row to work on. Granting SELECT and INSERT to one user
                // thus ends in one row with two columns set, to 'G' with WITH and to 'Y' without.
                sql = "INSERT INTO ORART$PRIVS(GRANTEE, OWNER, TABLE_NAME, GRANTOR, SELECT_PRIV, INSERT_PRIV, "
                      "DELETE_PRIV, UPDATE_PRIV, REFERENCES_PRIV, ALTER_PRIV, INDEX_PRIV, CREATED) "
                      "SELECT ?1, ?2, ?3, ?4, 'N', 'N', 'N', 'N', 'N', 'N', 'N', datetime('now','localtime') "
                      "WHERE NOT EXISTS (SELECT 1 FROM "
                      "ORART$PRIVS WHERE GRANTEE = ?1 AND OWNER = ?2 AND TABLE_NAME = ?3 AND GRANTOR = ?4); "
                      "UPDATE ORART$PRIVS SET " + col + " = '" + (fWithGrant ? "G" : "Y") +
                      "' WHERE GRANTEE = ?1 AND OWNER = ?2 AND TABLE_NAME = ?3 AND GRANTOR = ?4";
            } else {
                // Revoking a privilege that was not granted matches no row or writes 'N' again,
                // and is no error.
                sql = "UPDATE ORART$PRIVS SET " + col +
                      " = 'N' WHERE GRANTEE = ?1 AND OWNER = ?2 AND TABLE_NAME = ?3 AND GRANTOR = ?4";
            }
            const char* z = sql.c_str();
            // sqlite3_prepare_v2 compiles one statement and reports where the next begins, so the
            // loop goes on from tail until the text is used up. Both statements number their
            // parameters alike and take the same four bindings.
            while (fOk && z && *z) {
                sqlite3_stmt* st = nullptr;
                const char* tail = nullptr;
                if (sqlite3_prepare_v2(ps->db, z, -1, &st, &tail) != SQLITE_OK) {
                    fOk = false;
                    break;
                }
                if (!st)
                    break;
                sqlite3_bind_text(st, 1, g.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, owner.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, table.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, ps->vcUser.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) != SQLITE_DONE)
                    fOk = false;
                sqlite3_finalize(st);
                z = tail;
            }
        }
    }
    // After a revoke a row may hold no privilege any more, and such rows are removed, with NULL
    // counted as 'N'. Its error goes to the local d and does not change the result of the
    // statement.
    if (fOk)
        ExecInternal(ps, "DELETE FROM ORART$PRIVS WHERE coalesce(SELECT_PRIV,'N') = 'N' AND "
                         "coalesce(INSERT_PRIV,'N') = 'N' AND coalesce(DELETE_PRIV,'N') = 'N' AND "
                         "coalesce(UPDATE_PRIV,'N') = 'N' AND coalesce(REFERENCES_PRIV,'N') = 'N' AND "
                         "coalesce(ALTER_PRIV,'N') = 'N' AND coalesce(INDEX_PRIV,'N') = 'N'",
                     &d);
    if (!fOk)
        *pd = SqliteError(ps, SQLITE_ERROR, nullptr);
    return fOk;
}

}  // namespace orart
