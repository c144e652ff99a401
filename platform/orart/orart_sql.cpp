// Oracle SQL as SQLite runs it: tokens, statement kinds, the dialect rewrite and
// the mapping of SQLite errors to Oracle errors.
#include "orart_sql.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace orart {

// Changes just the bytes a to z, without the locale, so UTF-8 bytes of 0x80 and up and the length
// of the text stay as they were. Tokenize fills Tok::up with it, which is why keywords in the code
// below are written in capitals.
std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool EqNoCase(const std::string& a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    // The casts matter: toupper of a negative char is undefined, and UTF-8 bytes are negative
    // where char is signed.
    for (size_t i = 0; i < n; ++i)
        if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The quote character is doubled inside the text, so the result reads back as one token: a"b with
// q = '"' becomes "a""b".
std::string SqlQuote(const std::string& s, char q)
{
    std::string r(1, q);
    for (char c : s) {
        r += c;
        if (c == q)
            r += q;
    }
    return r + q;
}

// ---- tokens -------------------------------------------------------------------------------
static bool IdStart(unsigned char c) { return isalpha(c) || c == '_' || c >= 0x80; }
// A '$' or '#' may continue a name but not start one. At the start of a token it becomes an Op of
// its own, which Range refuses with -911.
static bool IdChar(unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

// The split loses nothing: comments are Ws tokens, and joining the s of the tokens gives the text
// back byte for byte. DdlText, WithColumnChecks and NameAsWritten rebuild text on that basis. A
// literal, quoted name or comment that is not closed runs to the end of the text instead of
// failing here.
std::vector<Tok> Tokenize(const std::string& text)
{
    std::vector<Tok> v;
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t b = i;
        Tk k;
        if (isspace(c)) {
            while (i < n && isspace(static_cast<unsigned char>(text[i])))
                ++i;
            k = Tk::Ws;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            while (i < n && text[i] != '\n')
                ++i;
            k = Tk::Ws;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t e = text.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
            k = Tk::Ws;
        } else if (c == '\'') {
            ++i;
            while (i < n) {
                if (text[i] == '\'') {
                    // A doubled quote stays inside the literal: 'it''s' is one Str token, quotes
                    // included. Code that wants the value has to strip the outer quotes itself.
                    if (i + 1 < n && text[i + 1] == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            k = Tk::Str;
        } else if (c == '"') {
            size_t e = text.find('"', i + 1);
            i = e == std::string::npos ? n : e + 1;
            k = Tk::QId;
        } else if (isdigit(c) || (c == '.' && i + 1 < n && isdigit(static_cast<unsigned char>(text[i + 1])))) {
            while (i < n && (isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
                ++i;
            if (i < n && (text[i] == 'e' || text[i] == 'E')) {
                size_t j = i + 1;
                if (j < n && (text[j] == '+' || text[j] == '-'))
                    ++j;
                // The exponent is taken just when a digit follows it, with or without a sign. So
                // 1e-5 is one number, while 1else gives the number 1 and then the word else,
                // because i still stands on the 'e'.
                if (j < n && isdigit(static_cast<unsigned char>(text[j]))) {
                    i = j;
                    while (i < n && isdigit(static_cast<unsigned char>(text[i])))
                        ++i;
                }
            }
            k = Tk::Num;
        } else if (IdStart(c)) {
            while (i < n && IdChar(static_cast<unsigned char>(text[i])))
                ++i;
            k = Tk::Id;
        } else if (c == ':' && i + 1 < n &&
                   (IdStart(static_cast<unsigned char>(text[i + 1])) ||
                    isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // A ':' gets here when a name character or a digit follows, so :1 and :name are both
            // binds. The ':' of := falls through to the operators below.
            ++i;
            while (i < n && IdChar(static_cast<unsigned char>(text[i])))
                ++i;
            k = Tk::Bind;
        } else {
            static const char* const kOps[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>", ".."};
            k = Tk::Op;
            i += 1;
            // Two-character operators are tried before the single character is accepted, so <=
            // does not fall apart into < and =. On the last byte of the text compare sees one
            // character and matches none of them.
            for (const char* op : kOps)
                if (text.compare(b, 2, op) == 0) {
                    i = b + 2;
                    break;
                }
        }
        // iSrc is the token's own index at this moment. Later passes may move or add tokens, and
        // iSrc then still leads back to the caller's spelling. The field up is filled for Id and
        // Bind alone, so a quoted name has an empty up and cannot be taken for a keyword.
        Tok t{k, text.substr(b, i - b), std::string(), static_cast<int32_t>(v.size())};
        if (k == Tk::Id)
            t.up = UpperAscii(t.s);
        else if (k == Tk::Bind)
            t.up = UpperAscii(t.s.substr(1));
        v.push_back(std::move(t));
    }
    return v;
}

// Gives n when nothing but white space is left, so callers must compare the result with n before
// they index.
size_t NextSig(const std::vector<Tok>& t, size_t i, size_t n)
{
    while (i < n && t[i].k == Tk::Ws)
        ++i;
    return i;
}

// The result holds indexes into t, not tokens, hence the t[s[k]] form used by the parsers below.
// Positions in s can be counted as words, while the indexes still allow copying the text with its
// white space.
std::vector<size_t> Sig(const std::vector<Tok>& t, size_t b, size_t e)
{
    std::vector<size_t> v;
    for (size_t i = b; i < e; ++i)
        if (t[i].k != Tk::Ws)
            v.push_back(i);
    return v;
}

// kw has to be given in capitals since it is compared with up. A quoted "SELECT" is a QId and does
// not match.
bool IsKw(const Tok& t, const char* kw) { return t.k == Tk::Id && t.up == kw; }
bool IsOp(const Tok& t, const char* op) { return t.k == Tk::Op && t.s == op; }

namespace {

// Nestings such as ( ... ) and CASE ... END: fIs tells an opening or closing token.
using TokIs = bool (*)(const Tok&, const char*);

// From the opening token at i forward to its closing token, or n when there is none.
size_t CloserOf(const std::vector<Tok>& t, size_t i, size_t n, TokIs fIs, const char* open, const char* close)
{
    // The opener at i itself raises the depth to 1, so i must stand on it. For (a(b)c) the depth
    // runs 1, 2, 1, 0 and the last parenthesis is the answer, not the first one met.
    int depth = 0;
    for (size_t j = i; j < n; ++j) {
        if (fIs(t[j], open))
            ++depth;
        else if (fIs(t[j], close) && --depth == 0)
            return j;
    }
    return n;
}

}  // namespace

size_t MatchParen(const std::vector<Tok>& t, size_t i, size_t n)
{
    return CloserOf(t, i, n, IsOp, "(", ")");
}

// ---- the rewrite --------------------------------------------------------------------------
namespace {

// One Rw goes through the whole recursion of Range, Query and Select. It holds references, so both
// token vectors must outlive it; RewriteSql keeps them on its stack for that time.
struct Rw {
    const std::vector<Tok>& t;
    const std::vector<Tok>& src;    // the caller's tokens, which t's iSrc index
    RwOut* out;
    Diag* pd;
    bool fFail = false;
};

bool Range(Rw& r, size_t b, size_t e, std::string* o);
bool Query(Rw& r, size_t b, size_t e, std::string* o, bool fTop);

// Returns false so that a caller can leave with "return Fail(...)". The first error is the one
// kept: later calls during the unwinding do not overwrite *pd.
bool Fail(Rw& r, int code, const std::string& detail = std::string())
{
    if (!r.fFail)
        *r.pd = MakeError(code, detail);
    r.fFail = true;
    return false;
}

// A "(+)" at i: answers the index after it, or 0.
size_t OuterMark(const std::vector<Tok>& t, size_t i, size_t e)
{
    if (i >= e || !IsOp(t[i], "("))
        return 0;
    size_t j = NextSig(t, i + 1, e);
    if (j >= e || !IsOp(t[j], "+"))
        return 0;
    j = NextSig(t, j + 1, e);
    if (j >= e || !IsOp(t[j], ")"))
        return 0;
    // At least three tokens were passed, so this index is above 0 and cannot be mistaken for the
    // answer "no mark".
    return j + 1;
}

bool IsQueryStart(const std::vector<Tok>& t, size_t i, size_t e)
{
    size_t j = NextSig(t, i, e);
    return j < e && (IsKw(t[j], "SELECT") || IsKw(t[j], "WITH"));
}

// Copies tokens with the token-level changes; parenthesised queries and bare SELECTs
// go through Query.
bool Range(Rw& r, size_t b, size_t e, std::string* o)
{
    const std::vector<Tok>& t = r.t;
    for (size_t i = b; i < e; ++i) {
        const Tok& k = t[i];
        if (IsOp(k, "(")) {
            // The closer is looked up within the range being copied, not the whole statement. The
            // inside is rewritten on its own without the two parentheses, and i then jumps to the
            // closer, so no token is written twice.
            size_t j = MatchParen(t, i, e);
            if (j >= e)
                return Fail(r, -907);
            *o += "(";
            if (IsQueryStart(t, i + 1, j)) {
                if (!Query(r, i + 1, j, o, false))
                    return false;
            } else if (!Range(r, i + 1, j, o)) {
                return false;
            }
            *o += ")";
            i = j;
            continue;
        }
        // Pairs are skipped as a whole above, so a closer met here has no opener in this range.
        if (IsOp(k, ")"))
            return Fail(r, -933);
        // A SELECT outside parentheses, as in INSERT INTO t SELECT ..., takes the rest of the
        // range, so there is nothing left to copy after Query returns.
        if (IsKw(k, "SELECT")) {
            return Query(r, i, e, o, false);
        }
        if (k.k == Tk::Bind) {
            std::vector<std::string>& names = r.out->vBinds;
            size_t idx = names.size();
            // By name, equal binds share a slot: ":a, :b, :a" gives ?1, ?2, ?1 and two names.
            // Otherwise the same text gives ?1, ?2, ?3 and the names hold A twice. The explicit
            // number ties a parameter to its entry in vBinds even when Select moves its text to
            // another clause.
            if (r.out->fByName) {
                idx = 0;
                while (idx < names.size() && names[idx] != k.up)
                    ++idx;
                if (idx == names.size())
                    names.push_back(k.up);
            } else {
                names.push_back(k.up);
            }
            *o += "?" + std::to_string(idx + 1);
            continue;
        }
        if (k.k == Tk::Id) {
            // The neighbours decide what a word is, with white space skipped on both sides.
            // t.user, user(1) and user.x keep their word; a lone USER or SYSDATE becomes a
            // function call, and a lone variable name becomes a parameter.
            size_t p = i;
            while (p > b && t[p - 1].k == Tk::Ws)
                --p;
            bool fAfterDot = p > b && IsOp(t[p - 1], ".");
            size_t nx = NextSig(t, i + 1, e);
            bool fCall = nx < e && IsOp(t[nx], "(");
            bool fDot = nx < e && IsOp(t[nx], ".");
            if (!fAfterDot && !fCall && !fDot) {
                if (k.up == "USER") {
                    *o += "ora_user()";
                    continue;
                }
                if (k.up == "SYSDATE") {
                    *o += "ora_sysdate()";
                    continue;
                }
                if (r.out->pVars) {
                    const auto& vars = *r.out->pVars;
                    bool fVar = false;
                    for (size_t q = 0; q < vars.size(); ++q)
                        if (vars[q] == k.up) {
                            fVar = true;
                            break;
                        }
                    if (fVar) {
                        // a PL/SQL variable: "$NAME" beside the binds' "NAME"
                        std::string key = "$" + k.up;
                        // A bind name cannot start with '$', so variable V and bind :V get
                        // separate slots. Repeated uses of one variable share a slot here whatever
                        // fByName says.
                        std::vector<std::string>& names = r.out->vBinds;
                        size_t idx = 0;
                        while (idx < names.size() && names[idx] != key)
                            ++idx;
                        if (idx == names.size())
                            names.push_back(key);
                        *o += "?" + std::to_string(idx + 1);
                        continue;
                    }
                }
            }
            // Query translates the set operators it splits at. This catches a MINUS that comes
            // through Range, as in INSERT INTO t (SELECT a FROM x) MINUS SELECT a FROM y.
            if (k.up == "MINUS") {
                *o += "EXCEPT";
                continue;
            }
        }
        if (k.k == Tk::Str && k.s == "''") {
            *o += "NULL";   // Oracle's empty text is NULL
            continue;
        }
        if (IsOp(k, "^=")) {
            *o += "<>";
            continue;
        }
        // ';' ends a statement in Oracle's text; the others would start a parameter of
        // SQLite's own, which nobody binds (and "?1" would alias one of ours).
        if (IsOp(k, ";") || IsOp(k, "?") || IsOp(k, "@") || IsOp(k, "$") || IsOp(k, "#"))
            return Fail(r, -911);
        *o += k.s;
    }
    return true;
}

// Depth-0 positions of a token range: parentheses and CASE ... END nest.
template <typename F>
void Scan0(const std::vector<Tok>& t, size_t b, size_t e, F f)
{
    // f sees neither the tokens that open and close a nesting nor what lies between them, and
    // white space is left out too. It returns false to end the scan early. Callers rely on this to
    // take a keyword in a subquery or CASE for no part of their own clause.
    int depth = 0;
    for (size_t i = b; i < e; ++i) {
        const Tok& k = t[i];
        if (IsOp(k, "(") || IsKw(k, "CASE")) {
            ++depth;
            continue;
        }
        if (IsOp(k, ")") || IsKw(k, "END")) {
            --depth;
            continue;
        }
        if (depth == 0 && k.k != Tk::Ws && !f(i))
            return;
    }
}

std::vector<std::pair<size_t, size_t>> SplitCommas(const std::vector<Tok>& t, size_t b, size_t e)
{
    // The pairs are half-open ranges that keep their white space. "a, f(b, c)" gives two of them,
    // since the inner comma is at depth 1. An empty range still gives one empty pair, so the
    // caller has to cope with an item without tokens.
    std::vector<std::pair<size_t, size_t>> v;
    size_t s = b;
    Scan0(t, b, e, [&](size_t i) {
        if (IsOp(t[i], ",")) {
            v.push_back({s, i});
            s = i + 1;
        }
        return true;
    });
    v.push_back({s, e});
    return v;
}

// Alias of a FROM item: its last identifier when it has more than one token,
// else the table name itself.
std::string ItemAlias(const std::vector<Tok>& t, size_t b, size_t e)
{
    // "emp e" gives E, "scott.emp" and "emp" both give EMP, and a subquery without an alias gives
    // an empty string. Select compares the result with the capitals of the name before a (+), so a
    // quoted alias, which keeps its case, matches when it is in capitals itself.
    std::vector<size_t> s = Sig(t, b, e);
    if (s.empty())
        return std::string();
    const Tok& last = t[s.back()];
    if (last.k == Tk::Id)
        return last.up;
    if (last.k == Tk::QId)
        return last.s.substr(1, last.s.size() > 2 ? last.s.size() - 2 : 0);
    return std::string();
}

}  // namespace

// Tells whether a select item ends in its own alias, judged by the token before the last one. "a
// b" and "count(*) n" do; "a + b" does not because an operator comes before b, and "t.a" does not
// because of the dot. A closing END is part of the CASE, not a name.
bool NamesItself(const std::vector<Tok>& t, const std::vector<size_t>& s)
{
    if (s.size() < 2)
        return false;
    const Tok& last = t[s.back()];
    const Tok& prev = t[s[s.size() - 2]];
    if (last.k == Tk::QId)
        return !IsOp(prev, ".");
    if (last.k != Tk::Id || IsKw(last, "END"))
        return false;
    if (IsKw(prev, "AS"))
        return true;
    return IsOp(prev, ")") || IsKw(prev, "END") || prev.k == Tk::Num || prev.k == Tk::Str ||
           prev.k == Tk::Bind || prev.k == Tk::QId || prev.k == Tk::Id;
}

namespace {

// A column read as it is: name[.name[.name]].
bool ColumnRef(const std::vector<Tok>& t, const std::vector<size_t>& s)
{
    // Names sit at even positions and dots at odd ones, so a reference has 1, 3 or 5 tokens: a.b.c
    // has 5. An even count would end in a dot or lack one.
    if (s.empty() || s.size() > 5 || s.size() % 2 == 0)
        return false;
    for (size_t k = 0; k < s.size(); ++k) {
        const Tok& x = t[s[k]];
        if (k % 2 ? !IsOp(x, ".") : x.k != Tk::Id && x.k != Tk::QId)
            return false;
    }
    return true;
}

// An expression item is named as the caller wrote it: SQLite would name it by the
// layer's text of it, or by a column it reduces to.
void NameAsWritten(Rw& r, size_t ib, size_t ie, std::string* o)
{
    // The earlier passes may have reordered or added tokens, so the lowest and highest source
    // index are searched for instead of taking the first and last token. Added tokens have a
    // negative iSrc and are passed over. For sal*2 the result is AS "sal*2", whatever the
    // rewritten text looks like.
    int32_t lo = -1, hi = -1;
    for (size_t i = ib; i < ie; ++i) {
        const Tok& k = r.t[i];
        if (k.k == Tk::Ws || k.iSrc < 0)
            continue;
        if (lo < 0 || k.iSrc < lo)
            lo = k.iSrc;
        if (k.iSrc > hi)
            hi = k.iSrc;
    }
    // Without a single token from the source there is no spelling to quote, and the item goes
    // without an alias.
    if (lo < 0 || static_cast<size_t>(hi) >= r.src.size())
        return;
    std::string written;
    for (int32_t i = lo; i <= hi; ++i)
        written += r.src[static_cast<size_t>(i)].s;
    *o += " AS " + SqlQuote(written, '"');
}

bool Select(Rw& r, size_t b, size_t e, std::string* o, bool fTop)
{
    const std::vector<Tok>& t = r.t;
    // A clause that is not found keeps e as its start. The scan works at depth 0, so the FROM of a
    // subquery in the select list is not taken for this one. t[b] must be the SELECT word itself,
    // which is why the scan begins one token later.
    size_t iFrom = e, iWhere = e, iTail = e, iForUpdate = e;
    Scan0(t, b + 1, e, [&](size_t i) {
        const Tok& k = t[i];
        if (k.k != Tk::Id)
            return true;
        if (iFrom == e && k.up == "FROM")
            iFrom = i;
        else if (iFrom != e && iWhere == e && iTail == e && k.up == "WHERE")
            iWhere = i;
        else if (iTail == e && (k.up == "GROUP" || k.up == "HAVING" || k.up == "ORDER"))
            iTail = i;
        else if (k.up == "FOR") {
            size_t j = NextSig(t, i + 1, e);
            if (j < e && IsKw(t[j], "UPDATE")) {
                iForUpdate = i;
                return false;
            }
        }
        return true;
    });
    // The starts are pulled back from right to left so that iFrom <= iWhere <= iTail <= iForUpdate
    // holds. In SELECT a FROM t ORDER BY a there is no WHERE, and iWhere moves from e to the
    // ORDER, which makes its range empty and ends the FROM range in the right place.
    if (iForUpdate < iTail)
        iTail = iForUpdate;
    if (iWhere > iTail)
        iWhere = iTail;
    if (iFrom > iWhere)
        iFrom = iWhere;

    // select list
    *o += t[b].s;
    size_t ls = b + 1;
    size_t j = NextSig(t, ls, iFrom);
    // This word belongs to the SELECT, not to the first item. Left in the range it would make
    // "DISTINCT a" look like an expression a of two words and spoil the naming below.
    if (j < iFrom && (IsKw(t[j], "DISTINCT") || IsKw(t[j], "ALL") || IsKw(t[j], "UNIQUE"))) {
        *o += " " + std::string(IsKw(t[j], "UNIQUE") ? "DISTINCT" : t[j].s);
        ls = j + 1;
    }
    auto items = SplitCommas(t, ls, iFrom);
    for (size_t n = 0; n < items.size(); ++n) {
        auto [ib, ie] = items[n];
        if (n)
            *o += ",";
        std::vector<size_t> s = Sig(t, ib, ie);
        // These words look like a plain column but stand for a value. They are kept out of fWord
        // so that NameAsWritten names the result column by the word the caller wrote.
        static const char* const kNoAlias[] = {"USER", "SYSDATE", "NULL", "CURRENT_DATE",
                                               "CURRENT_TIME", "CURRENT_TIMESTAMP", "TRUE", "FALSE"};
        bool fWord = s.size() == 1 && t[s[0]].k == Tk::Id;
        for (const char* w : kNoAlias)
            if (fWord && t[s[0]].up == w)
                fWord = false;
        // One word, or alias.col, counts as a bare column and gets its own last name as alias:
        // "e.ename" is written as "e.ename AS ename".
        bool fBare = fWord ||
                     (s.size() == 3 && t[s[0]].k == Tk::Id && IsOp(t[s[1]], ".") &&
                      t[s[2]].k == Tk::Id);
        if (!Range(r, ib, ie, o))
            return false;
        bool fStar = !s.empty() && IsOp(t[s.back()], "*");
        // The blank at the end is needed because the item's range already holds the white space
        // before the next token; without it the alias would run into FROM.
        if (fBare)
            *o += " AS " + t[s.back()].s + " ";   // ORDER BY names then reach the select list
        else if (!fStar && !s.empty() && !NamesItself(t, s) &&
                 !(ColumnRef(t, s) && (s.size() > 1 || t[s[0]].k == Tk::QId)))
            NameAsWritten(r, ib, ie, o);   // USER, SYSDATE, NULL too
        if (fTop && !r.out->fTopSelectSeen) {
            // vKeepCase has one entry per item of the first top-level select list, true when the
            // item ends in a quoted name. A star stands for an unknown number of columns, so
            // entries would no longer line up with result columns; BuildStmt then leaves the list
            // out.
            if (fStar)
                r.out->fKeepCaseValid = false;
            bool fKeep = !s.empty() && t[s.back()].k == Tk::QId;
            r.out->vKeepCase.push_back(fKeep);
        }
    }
    if (fTop)
        r.out->fTopSelectSeen = true;

    // FROM and WHERE, with Oracle's (+) joins made LEFT JOINs
    bool fOuter = false;
    // A look ahead for a mark at whatever depth. Without one, FROM and WHERE are copied in place
    // and in order, and the rebuilding below is not entered.
    if (iWhere < iTail) {
        for (size_t i = iWhere; i < iTail; ++i)
            if (OuterMark(t, i, iTail)) {
                fOuter = true;
                break;
            }
    }
    if (iFrom < iWhere) {
        if (!fOuter) {
            if (!Range(r, iFrom, iWhere, o))
                return false;
            if (iWhere < iTail && !Range(r, iWhere, iTail, o))
                return false;
        } else {
            // conjuncts of the WHERE clause
            std::vector<std::pair<size_t, size_t>> conj;
            // The WHERE clause is cut at its AND words, but the AND of a BETWEEN is part of the
            // condition: "a BETWEEN 1 AND 2 AND b = 3" gives two pieces, not three. fBetween is
            // set by the BETWEEN and used up by the next AND.
            size_t s = iWhere + 1;
            bool fBetween = false, fOr = false;
            Scan0(t, iWhere + 1, iTail, [&](size_t i) {
                if (IsKw(t[i], "BETWEEN"))
                    fBetween = true;
                else if (IsKw(t[i], "OR"))
                    fOr = true;
                else if (IsKw(t[i], "AND")) {
                    if (fBetween)
                        fBetween = false;
                    else {
                        conj.push_back({s, i});
                        s = i + 1;
                    }
                }
                return true;
            });
            conj.push_back({s, iTail});
            // Pieces cut at AND can be moved to an ON clause one by one just when no OR binds them
            // together at the same level. An OR within parentheses is not reported by Scan0 and
            // stays inside its piece.
            if (fOr)
                return Fail(r, -1719);
            auto from = SplitCommas(t, iFrom + 1, iWhere);
            std::vector<std::string> aliases;
            for (auto [fb, fe] : from)
                aliases.push_back(ItemAlias(t, fb, fe));
            // onText[k] gathers the conditions for FROM item k. An empty string means the item has
            // no (+) and is joined plainly; the two loops that write the FROM clause test exactly
            // that.
            std::vector<std::string> onText(from.size());
            std::string whereText;
            for (auto [cb, ce] : conj) {
                std::string alias;
                std::vector<std::pair<size_t, size_t>> marks;
                for (size_t i = cb; i < ce; ++i) {
                    size_t after = OuterMark(t, i, ce);
                    if (!after)
                        continue;
                    // the column before the mark: X.col
                    std::vector<size_t> sg = Sig(t, cb, i);
                    // The mark must follow X.col. A column without a qualifier cannot be tied to a
                    // FROM item here, so it is refused instead of guessed.
                    if (sg.size() < 3 || t[sg.back()].k != Tk::Id || !IsOp(t[sg[sg.size() - 2]], ".") ||
                        t[sg[sg.size() - 3]].k != Tk::Id)
                        return Fail(r, -904, "\"(+)\"");
                    std::string a = t[sg[sg.size() - 3]].up;
                    // One condition can belong to the ON clause of one table, so marks on two
                    // different tables in the same condition are refused. Several marks on the
                    // same table are fine.
                    if (!alias.empty() && alias != a)
                        return Fail(r, -1468);
                    alias = a;
                    marks.push_back({i, after});
                    i = after - 1;
                }
                std::string text;
                // The text between the marks is rewritten piece by piece, so the marks themselves
                // drop out: "d.id(+) = e.id" becomes "d.id = e.id". A condition without marks runs
                // through as a single piece.
                size_t p = cb;
                for (auto [mb, me] : marks) {
                    if (!Range(r, p, mb, &text))
                        return false;
                    p = me;
                }
                if (!Range(r, p, ce, &text))
                    return false;
                if (alias.empty()) {
                    if (!whereText.empty())
                        whereText += " AND";
                    whereText += text;
                    continue;
                }
                // The condition goes to the first FROM item whose alias matches. A qualifier that
                // names none of them is an error, since the condition would otherwise have nowhere
                // to go.
                size_t k = 0;
                while (k < aliases.size() && aliases[k] != alias)
                    ++k;
                if (k == aliases.size())
                    return Fail(r, -904, "\"" + alias + "\"");
                if (!onText[k].empty())
                    onText[k] += " AND";
                onText[k] += text;
            }
            *o += " FROM ";
            // Items without marks come first, then the LEFT JOINs in the order of the FROM list.
            // Leaving out white space, FROM emp e, dept d WHERE e.dno = d.dno(+) AND e.sal > 5
            // becomes FROM emp e LEFT JOIN dept d ON e.dno = d.dno WHERE e.sal > 5.
            bool fFirst = true;
            for (size_t k = 0; k < from.size(); ++k) {
                if (!onText[k].empty())
                    continue;
                if (!fFirst)
                    *o += ",";
                fFirst = false;
                if (!Range(r, from[k].first, from[k].second, o))
                    return false;
            }
            // When each item carries a mark, no table is left to start the join from.
            if (fFirst)
                return Fail(r, -1468);
            for (size_t k = 0; k < from.size(); ++k) {
                if (onText[k].empty())
                    continue;
                *o += " LEFT JOIN ";
                if (!Range(r, from[k].first, from[k].second, o))
                    return false;
                *o += " ON " + onText[k];
            }
            if (!whereText.empty())
                *o += " WHERE " + whereText;
            *o += " ";
        }
    }
    // Output stops before FOR UPDATE, so the clause does not reach SQLite. BuildStmt reads it from
    // the caller's tokens with ForUpdateWait.
    if (iTail < iForUpdate && !Range(r, iTail, iForUpdate, o))
        return false;
    return true;
}

// Rewrites a whole query: an optional WITH part, then the parts between set operators, each
// through Select or, when it starts with a parenthesis, through Range. fTop is true for the
// outermost query alone, and it is cleared after the first set operator, so later parts leave
// vKeepCase alone.
bool Query(Rw& r, size_t b, size_t e, std::string* o, bool fTop)
{
    const std::vector<Tok>& t = r.t;
    size_t i = NextSig(t, b, e);
    if (i > b)
        *o += std::string(" ");
    if (i < e && IsKw(t[i], "WITH")) {
        // WITH name AS (query), ... then the main query
        size_t m = e;
        // The named queries are in parentheses, so the first SELECT at depth 0 starts the main
        // query. Range copies what lies before it and sends the parenthesised queries back to
        // Query.
        Scan0(t, i + 1, e, [&](size_t k) {
            if (IsKw(t[k], "SELECT")) {
                m = k;
                return false;
            }
            return true;
        });
        if (!Range(r, i, m, o))
            return false;
        i = m;
    }
    // compound parts
    size_t s = i;
    bool fOk = true;
    Scan0(t, i, e, [&](size_t k) {
        const Tok& x = t[k];
        if (x.k == Tk::Id && (x.up == "UNION" || x.up == "INTERSECT" || x.up == "MINUS" || x.up == "EXCEPT")) {
            bool fPart = IsOp(t[s], "(") ? Range(r, s, k, o) : Select(r, s, k, o, fTop);
            if (!fPart) {
                fOk = false;
                return false;
            }
            *o += " ";
            *o += x.up == "MINUS" ? "EXCEPT" : x.up;
            size_t n = NextSig(t, k + 1, e);
            if (n < e && IsKw(t[n], "ALL")) {
                *o += " ALL";
                // k is the callback's own copy, so this moves the start of the next part behind
                // ALL but does not move the scan. The scan still visits ALL, which matches none of
                // the set operators.
                k = n;
            }
            *o += " ";
            s = NextSig(t, k + 1, e);
            fTop = false;
        }
        return true;
    });
    if (!fOk)
        return false;
    if (s < e && IsOp(t[s], "(")) {
        // a parenthesised query as the last part
        return Range(r, s, e, o);
    }
    // Reached with no SELECT when a set operator or a WITH list has no query after it.
    if (s >= e || !IsKw(t[s], "SELECT"))
        return Fail(r, -936);
    return Select(r, s, e, o, fTop);
}

}  // namespace

bool RewriteSql(const std::vector<Tok>& t0, size_t b, size_t e, RwOut* out, Diag* pd)
{
    // Works in three steps: RoundWrites may give a changed copy, ShapeExpressions makes t from
    // that copy or from the original, and the recursion then writes SQL text from t. The caller's
    // t0 remains the source for column names.
    std::vector<Tok> t, rounded;
    std::vector<std::pair<size_t, int>> bare;
    if (RoundWrites(out->db, t0, b, e, &rounded, out->fBindScales ? &bare : nullptr))
        ShapeExpressions(rounded, 0, rounded.size(), &t);
    else
        ShapeExpressions(t0, b, e, &t);
    // t holds just the wanted range, counted from 0, so the caller's b and e no longer apply.
    b = 0;
    e = t.size();
    Rw r{t, t0, out, pd};
    size_t i = NextSig(t, b, e);
    if (i < e && (IsKw(t[i], "SELECT") || IsKw(t[i], "WITH")))
        return Query(r, b, e, &out->sql, true);
    if (!Range(r, b, e, &out->sql))
        return false;
    // Each pair is a zero-based bind slot and its scale. Slots without a pair keep kNoScale. The
    // vector can be sized just now, because Range has to run first to fill vBinds. Queries have
    // returned above and get no scales.
    if (!bare.empty()) {
        out->vBindScale.assign(out->vBinds.size(), kNoScale);
        for (auto [place, scale] : bare)
            if (place < out->vBindScale.size())
                out->vBindScale[place] = static_cast<int16_t>(scale);
    }
    return true;
}

// ---- statements ---------------------------------------------------------------------------
namespace {

// Looks at the leading words and does not check the rest of the statement. NoOp is both the answer
// for an error and a proper kind for COMMENT and ANALYZE, so a caller must test the code in *pd
// and not the kind.
StmtKind Classify(const std::vector<Tok>& t, Diag* pd)
{
    size_t n = t.size();
    size_t i = NextSig(t, 0, n);
    if (i >= n)
        return (*pd = MakeError(-900), StmtKind::NoOp);
    const Tok& k = t[i];
    size_t j = NextSig(t, i + 1, n);
    auto next = [&](const char* kw) { return j < n && IsKw(t[j], kw); };
    if (IsOp(k, "("))
        return StmtKind::Query;
    if (k.k != Tk::Id)
        return (*pd = MakeError(-900), StmtKind::NoOp);
    const std::string& w = k.up;
    if (w == "SELECT" || w == "WITH")
        return StmtKind::Query;
    // SAVEPOINT counts as Dml and so goes through the rewrite and is prepared like an INSERT, as
    // does ROLLBACK TO below.
    if (w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "SAVEPOINT")
        return StmtKind::Dml;
    if (w == "BEGIN" || w == "DECLARE")
        return StmtKind::Plsql;
    if (w == "COMMIT")
        return StmtKind::Commit;
    if (w == "ROLLBACK") {
        // ROLLBACK TO a savepoint is a statement for SQLite to run, while a plain ROLLBACK has a
        // kind of its own. WORK may come between the words and is stepped over for the test.
        size_t m = j < n && IsKw(t[j], "WORK") ? NextSig(t, j + 1, n) : j;
        if (m < n && IsKw(t[m], "TO"))
            return StmtKind::Dml;
        return StmtKind::Rollback;
    }
    if (w == "ALTER" && next("SESSION"))
        return StmtKind::Session;
    if (w == "GRANT" || w == "REVOKE")
        return StmtKind::Grant;
    if (w == "CREATE") {
        // OR REPLACE is stepped over to find the kind of object: CREATE OR REPLACE PACKAGE is a
        // PlsqlUnit, CREATE OR REPLACE VIEW is a Ddl.
        size_t m = j;
        if (m < n && IsKw(t[m], "OR")) {
            m = NextSig(t, m + 1, n);
            if (m < n && IsKw(t[m], "REPLACE"))
                m = NextSig(t, m + 1, n);
        }
        if (m < n && t[m].k == Tk::Id &&
            (t[m].up == "PROCEDURE" || t[m].up == "FUNCTION" || t[m].up == "PACKAGE" ||
             t[m].up == "TRIGGER" || t[m].up == "TYPE"))
            return StmtKind::PlsqlUnit;
        return StmtKind::Ddl;
    }
    if ((w == "DROP" || w == "ALTER") && next("TRIGGER"))
        return StmtKind::PlsqlUnit;   // triggers are kept by the run time, not by SQLite
    if (w == "DROP" || w == "ALTER" || w == "TRUNCATE")
        return StmtKind::Ddl;
    if (w == "SET" && next("TRANSACTION"))
        return StmtKind::SetTxn;
    if (w == "LOCK" && next("TABLE"))
        return StmtKind::LockTable;
    if (w == "COMMENT" || w == "ANALYZE")
        return StmtKind::NoOp;
    *pd = MakeError(-900);
    return StmtKind::NoOp;
}

// ALTER SESSION SET name = value
bool ParseSession(const std::vector<Tok>& t, Stmt* pst, Diag* pd)
{
    // The significant tokens are counted: ALTER, SESSION, SET, name, '=' and value make six. A
    // seventh means a second setting or stray text and is refused after the value was stored.
    std::vector<size_t> s = Sig(t, 0, t.size());
    if (s.size() < 6 || !IsKw(t[s[2]], "SET") || t[s[3]].k != Tk::Id || !IsOp(t[s[4]], "=")) {
        *pd = MakeError(-2248);
        return false;
    }
    pst->vcSessName = t[s[3]].up;
    const Tok& v = t[s[5]];
    if (v.k == Tk::Str)
        pst->vcSessValue = v.s.substr(1, v.s.size() - 2);
    else
        pst->vcSessValue = v.s;
    if (s.size() > 6) {
        *pd = MakeError(-922);
        return false;
    }
    if (pst->vcSessName == "NLS_DATE_FORMAT") {
        // A sample date is formatted just to test the format at the time of parsing. An empty
        // result means FormatDate could not use it, and the session setting fails here instead of
        // at a later date conversion.
        int part[6] = {2000, 1, 31, 23, 59, 58};
        std::string probe = FormatDate(part, pst->vcSessValue);
        if (probe.empty()) {
            *pd = MakeError(-1821);
            return false;
        }
    }
    return true;
}

// Tokens of a statement that has no SQLite form, without white space; a trailing ';' is
// Oracle's "invalid character" here too.
bool SigOf(const std::string& text, std::vector<Tok>* pt, std::vector<size_t>* ps, Diag* pd)
{
    *pt = Tokenize(text);
    *ps = Sig(*pt, 0, pt->size());
    if (!ps->empty() && IsOp((*pt)[ps->back()], ";")) {
        *pd = MakeError(-911);
        return false;
    }
    return true;
}

const int kWholeBoundDigits = 18;   // 10^18 still fits a 64-bit integer

// CREATE TABLE gets Oracle's column rules as named checks, which the error mapping
// turns back into ORA numbers: ORA$1401$C (text or bytes too long), ORA$1438$C (more
// digits than the precision), ORA$1722$C (not a number), ORA$1861$C (not a date).
// Only SQLite's own functions are used, so other tools can still write the file.
std::string WithColumnChecks(const std::vector<Tok>& t, const std::vector<size_t>& s)
{
    std::string all;
    for (const Tok& k : t)
        all += k.s;
    size_t open = s.size() > 3 && IsOp(t[s[3]], "(") ? s[3] : std::string::npos;
    if (open == std::string::npos)
        return all;   // CREATE TABLE ... AS SELECT
    size_t close = MatchParen(t, open, t.size());
    if (close >= t.size())
        return all;
    std::string checks;
    for (auto [b, e] : SplitCommas(t, open + 1, close)) {
        std::vector<size_t> c = Sig(t, b, e);
        if (c.size() < 2 || (t[c[0]].k != Tk::Id && t[c[0]].k != Tk::QId))
            continue;
        const std::string& w = t[c[0]].up;
        // These words start a constraint of the table, not a column. A column with the quoted name
        // "CHECK" still counts as a column, because up is empty for a quoted token.
        if (w == "CONSTRAINT" || w == "PRIMARY" || w == "UNIQUE" || w == "CHECK" || w == "FOREIGN")
            continue;
        std::string col = t[c[0]].s;
        std::string name = t[c[0]].k == Tk::Id ? t[c[0]].up : col.substr(1, col.size() - 2);
        std::string decl;
        // Collects the type text up to the first word that starts a default, a constraint or a
        // collation: for "NUMBER(5,2) NOT NULL" it is "NUMBER(5,2) ". A column without a type
        // leaves nothing but white space and gets no check.
        for (size_t i = c[1]; i < e; ++i) {
            if (t[i].k == Tk::Id && (t[i].up == "NOT" || t[i].up == "NULL" || t[i].up == "DEFAULT" ||
                                     t[i].up == "PRIMARY" || t[i].up == "UNIQUE" || t[i].up == "CHECK" ||
                                     t[i].up == "REFERENCES" || t[i].up == "CONSTRAINT" || t[i].up == "COLLATE"))
                break;
            decl += t[i].s;
        }
        OraType ot = TypeFromDecl(decl.c_str());
        std::string up = UpperAscii(decl);
        bool fDeclared = up.find_first_not_of(" \t\r\n") != std::string::npos;
        if (!fDeclared)
            continue;
        // The checks are table constraints, so they can all be put behind the last item.
        // SqliteError takes the code and the column name out of the constraint name again, so the
        // form ORA$code$name must stay the same in both places.
        auto add = [&](int code, const std::string& cond) {
            checks += ", CONSTRAINT \"ORA$" + std::to_string(code) + "$" + name + "\" CHECK (" + cond + ")";
        };
        // length() counts characters in text but bytes in a blob, so the cast makes the limit one
        // of bytes: a two-byte UTF-8 letter uses up two of cbLen.
        if ((ot.fType == 1 || ot.fType == 96) && up.find("TEXT") == std::string::npos)
            add(1401, "length(CAST(" + col + " AS BLOB)) <= " + std::to_string(ot.cbLen));
        else if (ot.fType == 23)
            add(1401, "length(CAST(" + col + " AS BLOB)) <= " + std::to_string(ot.cbLen));
        else if (ot.fType == 2) {
            // SQLite orders every number below every text and blob, and a NULL passes a
            // check: one comparison says "a number or NULL" (9e999 reads as infinity).
            add(1722, col + " <= 9e999");
            // The number of digits before the decimal point. With iPrec 5 and iScale 2 it is 3 and
            // the bound is 1e3, so 999.99 passes and 1000 fails. With iPrec 5 and iScale 0 the
            // bound is 100000. A negative scale widens it: iPrec 3 and iScale -2 give 5 digits.
            const int digits = ot.iPrec - ot.iScale;
            if (!ot.fFloat && ot.iPrec > 0 && digits <= 38) {
                // Whole-number columns get whole bounds: SQLite compares two integers faster
                // than an integer with a real, and a power of ten up to 10^18 is exact either
                // way, so every value answers the same.
                std::string lim = ot.iScale <= 0 && digits <= kWholeBoundDigits ? "1" + std::string(digits, '0')
                                                                                : "1e" + std::to_string(digits);
                add(1438, col + " < " + lim + " AND " + col + " > -" + lim);
            }
        } else if (ot.fType == 12) {
            // julianday() and back carries an impossible day into the next month; IS, not
            // =, since a text julianday() cannot read gives NULL, which would pass a check;
            // +col has no affinity, so the date text is not tried as a number first.
            // COLLATE BINARY: only the very bytes of the round trip pass, also on a NOCASE or
            // RTRIM column; with a first byte from '0' up (no negative year) that is exactly
            // the 19 or 10 bytes of a date, without a length() call per row.
            const std::string same = ")) IS +" + col + " COLLATE BINARY";
            // One branch accepts a date with a time and the other a date alone, by comparing the
            // value with its own round trip. 2023-02-30 comes back as 2023-03-02 from date(),
            // differs, and fails.
            add(1861, col + " IS NULL OR (+" + col + " COLLATE BINARY >= '0' AND (datetime(julianday(" + col + same +
                          " OR date(julianday(" + col + same + "))");
        }
    }
    std::string r;
    // The text is copied up to the closing parenthesis of the column list, the checks go in there,
    // and the rest follows. Since raw tokens are joined, the caller's comments and white space
    // stay.
    for (size_t i = 0; i < close; ++i)
        r += t[i].s;
    r += checks;
    for (size_t i = close; i < t.size(); ++i)
        r += t[i].s;
    return r;
}

// NOWAIT or WAIT n at s[k]: the wait in ms in *piWaitMs (unchanged when neither), and the
// index after it.
size_t WaitOption(const std::vector<Tok>& t, const std::vector<size_t>& s, size_t k, int* piWaitMs)
{
    if (k < s.size() && IsKw(t[s[k]], "NOWAIT")) {
        *piWaitMs = 0;
        return k + 1;
    }
    if (k + 1 < s.size() && IsKw(t[s[k]], "WAIT") && t[s[k + 1]].k == Tk::Num &&
        t[s[k + 1]].s.find_first_not_of("0123456789") == std::string::npos) {
        // Up to six digits are converted: 999999 seconds are 999999000 ms, which fits a 32-bit
        // int. Longer numbers take a fixed wait, because stoi would throw and the product would
        // overflow.
        const std::string& n = t[s[k + 1]].s;
        *piWaitMs = n.size() > 6 ? 100000000 : std::stoi(n) * 1000;
        return k + 2;
    }
    return k;
}

// TRUNCATE TABLE t becomes DELETE; DROP TABLE t CASCADE CONSTRAINTS loses its tail.
std::string DdlText(const std::vector<Tok>& t)
{
    std::vector<size_t> s = Sig(t, 0, t.size());
    // From the table name on the text is kept as written. BuildStmt notes the TRUNCATE in
    // fTruncate from the caller's tokens, since the SQL that SQLite gets no longer shows it.
    if (s.size() >= 3 && IsKw(t[s[0]], "TRUNCATE") && IsKw(t[s[1]], "TABLE")) {
        std::string r = "DELETE FROM ";
        for (size_t i = s[2]; i < t.size(); ++i)
            r += t[i].s;
        return r;
    }
    if (s.size() >= 4 && IsKw(t[s[0]], "CREATE") && IsKw(t[s[1]], "TABLE"))
        return WithColumnChecks(t, s);
    std::string r;
    size_t end = t.size();
    if (s.size() >= 5 && IsKw(t[s[0]], "DROP") && IsKw(t[s[1]], "TABLE") &&
        IsKw(t[s[s.size() - 2]], "CASCADE") && IsKw(t[s.back()], "CONSTRAINTS"))
        end = s[s.size() - 2];
    for (size_t i = 0; i < end; ++i)
        r += t[i].s;
    return r;
}

// The new name of ALTER TABLE ... RENAME TO name, or "": SQLite's authorizer is told
// the old name only.
std::string RenameTarget(const std::vector<Tok>& t)
{
    std::vector<size_t> s = Sig(t, 0, t.size());
    if (s.size() < 3 || !IsKw(t[s[0]], "ALTER") || !IsKw(t[s[1]], "TABLE"))
        return std::string();
    // RENAME must be followed directly by TO, so ALTER TABLE t RENAME COLUMN a TO b gives an empty
    // string and not b.
    for (size_t k = 2; k + 2 < s.size(); ++k) {
        if (!IsKw(t[s[k]], "RENAME") || !IsKw(t[s[k + 1]], "TO"))
            continue;
        const Tok& n = t[s[k + 2]];
        if (n.k == Tk::QId)
            return n.s.substr(1, n.s.size() > 1 ? n.s.size() - 2 : 0);
        return n.s;
    }
    return std::string();
}

}  // namespace

// Accepts one mode, a NAME with a literal, or the mode and then the name. READ ONLY NAME 'x' moves
// k from 2 to 4 and then to 6, the end. Words left over are an error, and so is a statement with
// neither part. *pfReadOnly is true just for READ ONLY.
bool ParseSetTransaction(const std::string& text, bool* pfReadOnly, Diag* pd)
{
    std::vector<Tok> t;
    std::vector<size_t> s;
    if (!SigOf(text, &t, &s, pd))
        return false;
    *pfReadOnly = false;
    // Answers false beyond the last token, so the look-aheads below need no bounds test of their
    // own.
    auto kw = [&](size_t k, const char* w) { return k < s.size() && IsKw(t[s[k]], w); };
    size_t k = 2;   // after SET TRANSACTION
    bool fMode = false;
    if (kw(k, "READ") && (kw(k + 1, "ONLY") || kw(k + 1, "WRITE"))) {
        *pfReadOnly = kw(k + 1, "ONLY");
        k += 2;
        fMode = true;
    } else if (kw(k, "ISOLATION") && kw(k + 1, "LEVEL")) {
        if (kw(k + 2, "SERIALIZABLE")) {
            *pd = MakeError(-3001, "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
            return false;
        }
        if (!kw(k + 2, "READ") || !kw(k + 3, "COMMITTED")) {
            *pd = MakeError(-905);
            return false;
        }
        k += 4;   // what every transaction here is
        fMode = true;
    } else if (kw(k, "USE") && kw(k + 1, "ROLLBACK") && kw(k + 2, "SEGMENT") && k + 3 < s.size() &&
               t[s[k + 3]].k == Tk::Id) {
        k += 4;   // names storage this database does not have: nothing to choose
        fMode = true;
    }
    if (kw(k, "NAME") && k + 1 < s.size() && t[s[k + 1]].k == Tk::Str) {
        k += 2;   // a transaction's name shows nowhere here
    } else if (!fMode) {
        *pd = MakeError(-905);
        return false;
    }
    if (k < s.size()) {
        *pd = MakeError(-933);
        return false;
    }
    return true;
}

// Collects the table names, then checks the lock mode and reads the wait. Names are kept as
// written, with quotes and dots but without white space. On failure the vector may already hold
// some names, so callers should use it on success alone.
bool ParseLockTable(const std::string& text, std::vector<std::string>* pvTables, int* piWaitMs, Diag* pd)
{
    std::vector<Tok> t;
    std::vector<size_t> s;
    if (!SigOf(text, &t, &s, pd))
        return false;
    auto kw = [&](size_t k, const char* w) { return k < s.size() && IsKw(t[s[k]], w); };
    size_t k = 2;   // after LOCK TABLE
    pvTables->clear();
    std::string name;
    for (; k < s.size() && !kw(k, "IN"); ++k) {
        const Tok& x = t[s[k]];
        if (IsOp(x, ",")) {
            // A comma without a name before it leaves the loop with name still empty, and the test
            // behind the loop reports it. "a, IN" ends in the same test.
            if (name.empty())
                break;
            pvTables->push_back(name);
            name.clear();
            continue;
        }
        if (IsKw(x, "PARTITION") || IsKw(x, "SUBPARTITION") || IsOp(x, "@")) {
            *pd = MakeError(-3001, "LOCK TABLE of a partition or over a database link");
            return false;
        }
        if (x.k != Tk::Id && x.k != Tk::QId && !IsOp(x, ".")) {
            *pd = MakeError(-903);
            return false;
        }
        name += x.s;
    }
    if (name.empty()) {
        *pd = MakeError(-903);
        return false;
    }
    pvTables->push_back(name);
    if (!kw(k, "IN")) {
        *pd = MakeError(-905);
        return false;
    }
    // Steps over IN. Below, the longer modes are tried before the bare SHARE; taken first, SHARE
    // would leave UPDATE or ROW EXCLUSIVE standing where MODE must come.
    ++k;
    // ROW SHARE, ROW EXCLUSIVE, SHARE UPDATE, SHARE, SHARE ROW EXCLUSIVE, EXCLUSIVE: every
    // mode is the one write lock of the file here
    if (kw(k, "ROW") && (kw(k + 1, "SHARE") || kw(k + 1, "EXCLUSIVE")))
        k += 2;
    else if (kw(k, "SHARE") && kw(k + 1, "UPDATE"))
        k += 2;
    else if (kw(k, "SHARE") && kw(k + 1, "ROW") && kw(k + 2, "EXCLUSIVE"))
        k += 3;
    else if (kw(k, "SHARE") || kw(k, "EXCLUSIVE"))
        k += 1;
    else {
        *pd = MakeError(-905);
        return false;
    }
    if (!kw(k, "MODE")) {
        *pd = MakeError(-905);
        return false;
    }
    ++k;
    *piWaitMs = -1;
    // *piWaitMs was set to -1 just before and keeps that value when the statement has neither
    // NOWAIT nor WAIT.
    k = WaitOption(t, s, k, piWaitMs);
    if (k < s.size()) {
        *pd = MakeError(-933);
        return false;
    }
    return true;
}

// SELECT ... FOR UPDATE [OF col, ...] [NOWAIT | WAIT n]: the wait OPEN allows for the
// lock, kNotForUpdate without FOR UPDATE.
bool ForUpdateWait(const std::vector<Tok>& t, int* piWaitMs, Diag* pd)
{
    *piWaitMs = kNotForUpdate;
    std::vector<size_t> s = Sig(t, 0, t.size());
    int depth = 0;
    for (size_t k = 0; k + 1 < s.size(); ++k) {
        const Tok& x = t[s[k]];
        if (IsOp(x, "("))
            ++depth;
        else if (IsOp(x, ")"))
            --depth;
        // Just a FOR UPDATE outside parentheses counts. The clause ends the statement, so the loop
        // does not go on after the first one found.
        if (depth != 0 || !IsKw(x, "FOR") || !IsKw(t[s[k + 1]], "UPDATE"))
            continue;
        k += 2;
        // NOWAIT, WAIT and SKIP are Id tokens like column names, so the loop over the OF list has
        // to stop at them itself. For "OF a.b NOWAIT" it passes a, the dot and b, and WaitOption
        // then sees NOWAIT.
        if (k < s.size() && IsKw(t[s[k]], "OF"))
            for (++k; k < s.size() && (t[s[k]].k == Tk::Id || t[s[k]].k == Tk::QId || IsOp(t[s[k]], ".") ||
                                       IsOp(t[s[k]], ","));
                 ++k)
                if (IsKw(t[s[k]], "NOWAIT") || IsKw(t[s[k]], "WAIT") || IsKw(t[s[k]], "SKIP"))
                    break;
        *piWaitMs = -1;
        if (k < s.size() && IsKw(t[s[k]], "SKIP")) {
            *pd = MakeError(-3001, "FOR UPDATE SKIP LOCKED");
            return false;
        }
        k = WaitOption(t, s, k, piWaitMs);
        // Select leaves out the text from FOR UPDATE on, so this is the place where stray words
        // behind the clause are noticed. Without the test they would vanish without an error.
        if (k < s.size()) {
            *pd = MakeError(IsOp(t[s[k]], ";") ? -911 : -933);
            return false;
        }
        return true;
    }
    return true;
}

// Finds the table and the kind of change from the tokens alone. Whatever is not INSERT INTO,
// UPDATE or DELETE, or has no name where the table should be, gives a default DmlTarget. Names
// come back in capitals without quotes.
DmlTarget TargetOf(const std::vector<Tok>& t, size_t b, size_t e)
{
    DmlTarget tg;
    std::vector<size_t> s = Sig(t, b, e);
    if (s.empty())
        return tg;
    size_t k = 1;
    auto at = [&](size_t i, const char* w) { return i < s.size() && IsKw(t[s[i]], w); };
    char ev = kEventNone;
    if (IsKw(t[s[0]], "INSERT") && at(1, "INTO")) {
        ev = kEventInsert;
        k = 2;
    } else if (IsKw(t[s[0]], "UPDATE")) {
        ev = kEventUpdate;
    } else if (IsKw(t[s[0]], "DELETE")) {
        ev = kEventDelete;
        k = at(1, "FROM") ? 2 : 1;
    }
    if (ev == kEventNone || k >= s.size())
        return tg;
    const Tok& n = t[s[k]];
    if (n.k == Tk::Id)
        tg.vcTable = n.up;
    else if (n.k == Tk::QId && n.s.size() >= 2)
        tg.vcTable = UpperAscii(n.s.substr(1, n.s.size() - 2));
    else
        return tg;
    tg.cEvent = ev;
    if (ev != kEventUpdate)
        return tg;
    // the SET list: "col = ..." and "(col, ...) = (...)" items up to WHERE, at depth 0
    size_t i = k + 1;
    // Steps over a table alias. Without a SET, i ends at the size, and the loop below does not
    // run.
    while (i < s.size() && !IsKw(t[s[i]], "SET"))
        ++i;
    int depth = 0;
    // For SET a = b + 1, (c, d) = (SELECT x, y FROM z) the result is A, C, D. The '=' at depth 0
    // turns collecting off and the next comma at depth 0 turns it on again; commas within
    // parentheses change nothing, so c and d are both taken and x and y are not.
    bool fLeft = true;   // before the item's '='
    for (++i; i < s.size(); ++i) {
        const Tok& x = t[s[i]];
        if (IsOp(x, "("))
            ++depth;
        else if (IsOp(x, ")"))
            --depth;
        else if (depth == 0 && (IsKw(x, "WHERE") || IsKw(x, "RETURNING") || IsKw(x, "RETURN")))
            break;
        else if (depth == 0 && IsOp(x, ","))
            fLeft = true;
        else if (depth == 0 && IsOp(x, "="))
            fLeft = false;
        else if (fLeft && (x.k == Tk::Id || x.k == Tk::QId)) {
            // alias.col: the last name counts
            const bool fQualifier = i + 1 < s.size() && IsOp(t[s[i + 1]], ".");
            if (!fQualifier)
                tg.vSetCols.push_back(x.k == Tk::Id ? x.up : UpperAscii(x.s.substr(1, x.s.size() - 2)));
        }
    }
    return tg;
}

// SQLite's count is the highest parameter number, and a number that is not used in between has no
// name. Requiring the name "?i" at each index i therefore refuses gaps, bare ? parameters and
// named ones, so an index below the count stands for the matching entry in vBindNames.
bool OwnParamsOnly(sqlite3_stmt* p, int cMade)
{
    int n = sqlite3_bind_parameter_count(p);
    if (n > cMade)
        return false;
    for (int i = 1; i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(p, i);
        if (!name || name[0] != '?' || std::to_string(i) != name + 1)
            return false;
    }
    return true;
}

// Words of a statement whose plan SQLite may build from the values bound (the LIKE/GLOB
// prefix ranges, a partial index matched against a bound value) and mark to be prepared
// again when one is bound anew. Any of them anywhere in the text, even inside a literal,
// keeps every bind.
namespace {
constexpr const char* kPlanWords[] = {"WHERE", "SELECT", "LIKE", "GLOB", "REGEXP", "MATCH"};

// The answer goes into binds.fSteady. The search is for plain substrings, so a column called LIKES
// counts as a hit as well; that merely gives up the shortcut for the statement.
bool PlanIgnoresValues(const char* sql)
{
    for (const char* w : kPlanWords)
        if (strcasestr(sql, w) != nullptr)
            return false;
    return true;
}
}  // namespace

// ---- the step after a row ------------------------------------------------------------------
// A query gives its rows from OP_ResultRow, and the step after a row goes on at the next
// instruction. Where each ResultRow is followed by OP_Halt with SQLITE_OK, that step runs
// just the Halt: it closes the cursors and ends the statement's read as sqlite3_reset
// does. A fetch of several rows then ends such a run with the reset, not a step.
bool EndsAfterEveryRow(sqlite3* db, const std::string& sql)
{
    // EXPLAIN gives the program SQLite makes of the same text on the same schema
    const std::string text = "EXPLAIN " + sql;
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &p, nullptr) != SQLITE_OK || !p) {
        // p may be null here, which sqlite3_finalize accepts. A failed EXPLAIN counts as not
        // proven, so the caller steps as usual.
        sqlite3_finalize(p);
        return false;
    }
    enum { kAddr, kOpcode, kP1 };   // EXPLAIN's columns
    bool fRows = false;
    bool fOk = true;
    // Stays -1 while no ResultRow is waiting for its successor. A ResultRow at address 7 sets it
    // to 8, and the next line of the listing must then be address 8 with a Halt whose P1 is 0;
    // after that it is -1 again.
    sqlite3_int64 iAfterRow = -1;   // the address that must be the Halt
    int rc = SQLITE_OK;
    while (fOk && (rc = sqlite3_step(p)) == SQLITE_ROW) {
        const char* op = reinterpret_cast<const char*>(sqlite3_column_text(p, kOpcode));
        const sqlite3_int64 addr = sqlite3_column_int64(p, kAddr);
        if (!op) {
            fOk = false;
        } else if (iAfterRow >= 0) {
            fOk = addr == iAfterRow && strcmp(op, "Halt") == 0 && sqlite3_column_int(p, kP1) == SQLITE_OK;
            iAfterRow = -1;
        } else if (strcmp(op, "ResultRow") == 0) {
            fRows = true;
            iAfterRow = addr + 1;
        }
    }
    // The proof holds when the listing was read to its end without an error, contains at least one
    // ResultRow, and does not stop right behind one.
    fOk = fOk && rc == SQLITE_DONE && iAfterRow < 0 && fRows;
    sqlite3_finalize(p);
    return fOk;
}

namespace {
// A statement whose proof keeps failing at its next run (a plan SQLite makes from the
// values bound is prepared again on every bind) is not proven again.
constexpr uint8_t kRowEndProofsMax = 3;
}  // namespace

// Counted per thread, so the increment needs no atomic, and RowEndsWithoutStep answers for the
// calling thread alone. The initial-exec model reaches the variable at a fixed offset, which needs
// room in the static TLS block if the code is in a library loaded at run time.
[[gnu::tls_model("initial-exec")]] thread_local constinit uint64_t t_cRowEnds = 0;

// Moves a statement from fresh to unknown and from there to proven or not. The proof costs a
// prepare of its own, so it waits until the statement has been opened kRowEndOpensFirst times.
// Proven and not are left alone here; EndAfterRowAgain may set the state back to unknown.
void NoteRowEnd(Stmt* pst, sqlite3* db)
{
    if (pst->eRowEnd == kRowEndFresh) {
        if (++pst->cRowEndOpens < kRowEndOpensFirst)
            return;
        pst->eRowEnd = kRowEndUnknown;
    }
    if (pst->eRowEnd != kRowEndUnknown)
        return;
    // The number of proofs goes back to 0 when a run really ends by the short way. Reaching the
    // limit means that the proofs were wasted, and the statement steps normally until it is built
    // anew.
    if (pst->cRowEndProofs >= kRowEndProofsMax) {
        pst->eRowEnd = kRowEndNot;
        return;
    }
    pst->cRowEndProofs++;
    // the count before the step: a step that prepares the statement again moves it
    pst->cRowEndPrepares = sqlite3_stmt_status(pst->pStmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    // The read-only test comes first and saves the EXPLAIN for a statement that writes.
    pst->eRowEnd = sqlite3_stmt_readonly(pst->pStmt) && EndsAfterEveryRow(db, pst->vcSql) ? kRowEndProven : kRowEndNot;
}

// Meant for a statement in state proven that has just given a row. It returns what sqlite3_step
// would, so the caller sees SQLITE_DONE although no step ran.
int EndAfterRowAgain(Stmt* pst)
{
    if (g_fLongWay.load(std::memory_order_relaxed))
        return sqlite3_step(pst->pStmt);
    // A changed count means that SQLite has prepared the statement again since the proof, so the
    // program that was proven is not the one running. The ordinary step is then right for either
    // program. fRowEndSure skips this comparison.
    if (!pst->fRowEndSure && sqlite3_stmt_status(pst->pStmt, SQLITE_STMTSTATUS_REPREPARE, 0) != pst->cRowEndPrepares) {
        pst->eRowEnd = kRowEndUnknown;   // another program: proven again at the next OPEN
        return sqlite3_step(pst->pStmt);
    }
    pst->cRowEndProofs = 0;
    ++t_cRowEnds;
    int rc = sqlite3_reset(pst->pStmt);
    // Records that the reset has already taken place, since the return value looks the same as
    // that of a step.
    pst->fEndReset = true;
    return rc == SQLITE_OK ? SQLITE_DONE : rc;
}

uint64_t RowEndsWithoutStep() { return t_cRowEnds; }

[[gnu::cold]] void SetSqliteError(Session* ps, int rc, const Stmt* pst, Diag* pd)
{
    // a cursor read ahead reports what its read met, not the connection's last error
    if (pst && pst->pSpool && pst->pSpool->fFailed && pst->fDone) {
        *pd = pst->pSpool->dEnd;
        return;
    }
    *pd = SqliteError(ps, rc, pst);
}

// Turns one text into a Stmt. Kinds that SQLite does not run itself are checked or stored and
// return early without a pStmt. The others are rewritten, prepared and then checked against what
// SQLite made of them. After a failed check the prepared statement is finalized and pStmt is null.
bool BuildStmt(Session* ps, const std::string& text, Stmt* pst, Diag* pd)
{
    pst->vcText = text;
    pst->idText = NewTextId();
    std::vector<Tok> t = Tokenize(text);
    Diag d;
    // A local Diag is used because the kind alone does not show an error; *pd is written just when
    // there is one.
    StmtKind kind = Classify(t, &d);
    if (d.iCode) {
        *pd = d;
        return false;
    }
    pst->kind = kind;
    switch (kind) {
    case StmtKind::Session:
        return ParseSession(t, pst, pd);
    case StmtKind::SetTxn: {
        // Parsed here for its errors alone; the mode is dropped, as are the tables and the wait of
        // LOCK TABLE below.
        bool fReadOnly;
        return ParseSetTransaction(text, &fReadOnly, pd);
    }
    case StmtKind::LockTable: {
        std::vector<std::string> tables;
        int iWait;
        return ParseLockTable(text, &tables, &iWait, pd);
    }
    case StmtKind::Commit:
    case StmtKind::Rollback:
    case StmtKind::NoOp:
    case StmtKind::PlsqlUnit:
        return true;
    case StmtKind::Plsql:
        return ParseBlock(ps, text, &pst->pBlock, pd);
    case StmtKind::Grant:
        pst->vcAux = text;
        return true;
    default:
        break;
    }
    RwOut out;
    std::string src = text;
    std::vector<Tok> tt;
    if (kind == StmtKind::Ddl) {
        // The target name is tested on the caller's tokens before anything is prepared, so a table
        // cannot be renamed to one of the names that IsOwnTable knows.
        if (IsOwnTable(RenameTarget(t).c_str())) {
            *pd = MakeError(-1031);
            return false;
        }
        src = DdlText(t);
        // DdlText may have put in new text, so it is split again. t stays the caller's version and
        // is still needed for the ALTER and TRUNCATE tests further down.
        tt = Tokenize(src);
    }
    const std::vector<Tok>& use = kind == StmtKind::Ddl ? tt : t;
    if (kind == StmtKind::Dml) {
        out.db = ps->db;
        out.fBindScales = true;
    }
    // A trailing ';' is Oracle's "invalid character" too; Range reports it.
    if (!RewriteSql(use, 0, use.size(), &out, pd))
        return false;
    pst->vcSql = out.sql;
    pst->vBindNames = out.vBinds;
    pst->vBindScale = out.vBindScale;
    // As many slots as Range has numbered, which is also the highest parameter OwnParamsOnly
    // accepts.
    pst->cBind = static_cast<int>(out.vBinds.size());
    if (out.fKeepCaseValid)
        pst->vKeepCase = out.vKeepCase;
    if (kind == StmtKind::Query && !ForUpdateWait(t, &pst->iForUpdateWaitMs, pd))
        return false;
    // Set for the prepare call and cleared right after it, before the first return that follows.
    // Left in place, the pointer would let a later prepare on this session reach into this Stmt.
    // cAlter goes up and down around the same call.
    ps->pDdlSink = &pst->vDdl;
    std::vector<size_t> sig = Sig(t, 0, t.size());
    pst->fAlterTable =
        kind == StmtKind::Ddl && sig.size() > 1 && IsKw(t[sig[0]], "ALTER") && IsKw(t[sig[1]], "TABLE");
    pst->fTruncate = kind == StmtKind::Ddl && !sig.empty() && IsKw(t[sig[0]], "TRUNCATE");
    pst->target = kind == StmtKind::Dml ? TargetOf(t, 0, t.size()) : DmlTarget();
    ps->cAlter += pst->fAlterTable;
    const char* tail = nullptr;
    pst->binds = BindCopies{};   // a new statement may come at the address of a finalized one
    pst->eRowEnd = kRowEndFresh;
    pst->fEndReset = false;
    pst->cRowEndProofs = 0;
    pst->cRowEndOpens = 0;
    pst->binds.fSteady = PlanIgnoresValues(pst->vcSql.c_str());
    int rc = sqlite3_prepare_v3(ps->db, pst->vcSql.c_str(), static_cast<int>(pst->vcSql.size()),
                                SQLITE_PREPARE_PERSISTENT, &pst->pStmt, &tail);
    ps->cAlter -= pst->fAlterTable;
    ps->pDdlSink = nullptr;
    if (rc != SQLITE_OK) {
        *pd = SqliteError(ps, rc, pst);
        return false;
    }
    // SQLite reports success but gives no statement when the text holds nothing to run.
    if (!pst->pStmt) {
        *pd = MakeError(-900);
        return false;
    }
    if (!OwnParamsOnly(pst->pStmt, pst->cBind)) {
        sqlite3_finalize(pst->pStmt);
        pst->pStmt = nullptr;
        *pd = MakeError(-911);
        return false;
    }
    // SQLite prepares the first statement of a text and points tail at the rest. White space there
    // is harmless; any other character means more text than one statement.
    if (tail && *tail) {
        for (const char* p = tail; *p; ++p)
            if (!isspace(static_cast<unsigned char>(*p))) {
                sqlite3_finalize(pst->pStmt);
                pst->pStmt = nullptr;
                *pd = MakeError(-911);
                return false;
            }
    }
    // The first guess came from the leading word, and SQLite now knows better. WITH ... INSERT
    // starts like a query but has no result columns, so it becomes Dml. The next test goes the
    // other way. Both use the local kind, so the second cannot undo the first.
    if (kind == StmtKind::Query && sqlite3_column_count(pst->pStmt) == 0)
        pst->kind = StmtKind::Dml;
    if (kind == StmtKind::Dml && sqlite3_stmt_readonly(pst->pStmt) && sqlite3_column_count(pst->pStmt) > 0)
        pst->kind = StmtKind::Query;
    return true;
}

// ---- errors ------------------------------------------------------------------------------
namespace {

std::string After(const std::string& msg, const char* key)
{
    size_t p = msg.find(key);
    return p == std::string::npos ? std::string() : msg.substr(p + strlen(key));
}

std::string Quoted(const std::string& s) { return "\"" + UpperAscii(s) + "\""; }

// Splits the caller's text again, which is acceptable since it happens while an error is being
// reported. Without a statement the word is empty, and the callers take their general case.
std::string FirstWord(const Stmt* pst)
{
    if (!pst)
        return std::string();
    std::vector<Tok> t = Tokenize(pst->vcText);
    size_t i = NextSig(t, 0, t.size());
    return i < t.size() ? t[i].up : std::string();
}

}  // namespace

// Looks in three places in turn: an ORA number in the message itself, the primary result code, and
// at last the wording of the message. The message is read from the connection, so no other call on
// it may come between the failure and this function.
Diag SqliteError(Session* ps, int rc, const Stmt* pst)
{
    std::string msg = sqlite3_errmsg(ps->db);
    int ext = sqlite3_extended_errcode(ps->db);
    int prim = rc & 0xFF;
    // Errors our own SQL functions raise carry their ORA number.
    if (msg.compare(0, 4, "ORA-") == 0 && msg.size() > 10) {
        Diag d;
        // "ORA-01403: ..." gives -1403, as atoi reads a leading zero as decimal and stops at the
        // colon.
        d.iCode = -atoi(msg.c_str() + 4);
        d.vcMsg = msg;
        return d;
    }
    switch (prim) {
    case SQLITE_CONSTRAINT: {
        std::string what = After(msg, "failed: ");
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) {
            std::string owner;
            // The message ends in table.column, as in "UNIQUE constraint failed: emp.empno", with
            // further columns after a comma. The text before the first dot is the table whose
            // owner is looked up; the whole list goes into the error in capitals.
            size_t dot = what.find('.');
            std::string table = dot == std::string::npos ? what : what.substr(0, dot);
            owner = TableOwner(ps, table);
            std::string cols = UpperAscii(what);
            return MakeError(-1, owner + "." + cols);
        }
        if (ext == SQLITE_CONSTRAINT_NOTNULL) {
            size_t dot = what.find('.');
            std::string table = dot == std::string::npos ? what : what.substr(0, dot);
            std::string col = dot == std::string::npos ? std::string() : what.substr(dot + 1);
            std::string full = Quoted(TableOwner(ps, table)) + "." + Quoted(table) + "." + Quoted(col);
            // SQLite has one code for both cases, so the first word of the statement decides
            // between the number for an UPDATE and the one for other statements.
            return MakeError(FirstWord(pst) == "UPDATE" ? -1407 : -1400, full);
        }
        if (ext == SQLITE_CONSTRAINT_CHECK) {
            // Our own column checks are named ORA$<code>$<column>.
            if (what.compare(0, 4, "ORA$") == 0 || what.compare(0, 4, "ora$") == 0) {
                // For ORA$1401$ENAME atoi starts at index 4 and stops at the second '$', giving
                // 1401. The search from index 4 finds that '$' at index 8, and the text behind it
                // is the column.
                int code = atoi(what.c_str() + 4);
                return MakeError(-code, UpperAscii(what.substr(what.find('$', 4) + 1)));
            }
            return MakeError(-2290, UpperAscii(what));
        }
        if (ext == SQLITE_CONSTRAINT_FOREIGNKEY)
            return MakeError(FirstWord(pst) == "DELETE" ? -2292 : -2291, "FOREIGN KEY");
        return MakeError(-2290, msg);
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return MakeError(-54);
    case SQLITE_READONLY:
        return MakeError(-16000);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return MakeError(-1578);
    case SQLITE_NOMEM:
        return MakeError(-4030);
    case SQLITE_AUTH:
        return MakeError(-1031);
    case SQLITE_MISMATCH:
        return MakeError(-932);
    case SQLITE_RANGE:
        return MakeError(-1008);
    case SQLITE_TOOBIG:
        return MakeError(-1401);
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
        return MakeError(-600, msg);
    default:
        break;
    }
    // The general error code covers many causes, so from here on the wording decides. These tests
    // depend on SQLite's own message texts and have to be checked when the library changes. A
    // message that matches none of them ends as -600 with its text kept.
    if (msg.compare(0, 15, "no such table: ") == 0 || msg.compare(0, 14, "no such view: ") == 0)
        return MakeError(-942);
    if (msg.find("already exists") != std::string::npos ||
        msg.find("there is already") != std::string::npos)
        return MakeError(-955);
    if (msg.compare(0, 16, "no such column: ") == 0)
        return MakeError(-904, Quoted(msg.substr(16)));
    if (msg.compare(0, 18, "no such function: ") == 0)
        return MakeError(-904, Quoted(msg.substr(18)));
    if (msg.compare(0, 15, "no such index: ") == 0)
        return MakeError(-1418);
    if (msg.compare(0, 22, "ambiguous column name:") == 0)
        return MakeError(-918);
    if (msg.find("wrong number of arguments") != std::string::npos)
        return MakeError(-909);
    if (msg.find("incomplete input") != std::string::npos)
        return MakeError(-921);
    if (msg.find("unrecognized token") != std::string::npos)
        return MakeError(-911);
    if (msg.find("syntax error") != std::string::npos)
        return MakeError(-933);
    if (msg.find("do not have the same number of result columns") != std::string::npos)
        return MakeError(-1789);
    if (msg.find("columns - expected") != std::string::npos)
        return MakeError(-913);
    {
        // Two wordings carry the same two numbers in opposite order, hence the swapped arguments
        // of the second sscanf. "table t has 3 columns but 2 values were supplied" gives -947, and
        // with 4 values -913.
        int nCols = 0, nVals = 0;
        size_t at = msg.find(" has ");
        if (at != std::string::npos &&
            sscanf(msg.c_str() + at, " has %d columns but %d values were supplied", &nCols, &nVals) == 2)
            return MakeError(nVals > nCols ? -913 : -947);
        if (sscanf(msg.c_str(), "%d values for %d columns", &nVals, &nCols) == 2)
            return MakeError(nVals > nCols ? -913 : -947);
    }
    if (msg.find("not authorized") != std::string::npos)
        return MakeError(-1031);
    if (msg.find("integer overflow") != std::string::npos)
        return MakeError(-1426);
    return MakeError(-600, msg);
}

// Decides by the first two significant words, so comments in front do not matter. An empty text,
// or one that starts with a word not listed here, gives 0. The second word matters just for
// CREATE, DROP and ALTER.
int FunctionCode(const std::string& text)
{
    std::vector<Tok> t = Tokenize(text);
    std::vector<size_t> s = Sig(t, 0, t.size());
    if (s.empty())
        return 0;
    const std::string& w = t[s[0]].up;
    std::string w2 = s.size() > 1 ? t[s[1]].up : std::string();
    if (w == "CREATE" && w2 == "TABLE")
        return 1;
    if (w == "INSERT")
        return 3;
    if (w == "SELECT" || w == "WITH")
        return 4;
    if (w == "UPDATE")
        return 5;
    if (w == "DROP" && w2 == "VIEW")
        return 7;
    if (w == "DROP" && w2 == "TABLE")
        return 8;
    if (w == "DELETE")
        return 9;
    if (w == "CREATE" && w2 == "VIEW")
        return 10;
    if (w == "COMMIT")
        return 44;
    if (w == "ROLLBACK")
        return 45;
    if (w == "ALTER" && w2 == "SESSION")
        return 52;
    if (w == "BEGIN" || w == "DECLARE")
        return 47;
    return 0;
}

}  // namespace orart
