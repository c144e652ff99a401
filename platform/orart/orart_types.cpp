// The types DESCRIBE reports for the columns SQLite declares no type for: those made by
// an expression. Oracle types an expression by its parts: the declared type of a column
// it reads, the operators and the functions over them, never by a value. The query's
// SQLite text is read again; the declared type of each column an expression reads comes
// from SQLite, by preparing (never running) a statement that reads just that column
// through the same FROM clause; a column that is itself an expression of a view, a
// subquery or a named subquery is followed to that expression.
#include "orart_sql.h"

#include <deque>

namespace orart {

namespace {

constexpr int kMaxDepth = 16;       // queries, views and expressions followed into
constexpr int kMaxPrepares = 64;    // statements prepared for one DESCRIBE

using Toks = std::vector<Tok>;

// A type as far as an expression tells it.
struct Ty {
    OraType ot;
    bool fKnown = false;
    bool fNull = false;   // the NULL literal: what stands beside it gives the type
};

Ty Decl(const std::string& decl)
{
    Ty y;
    y.ot = TypeFromDecl(decl.c_str());
    y.fKnown = true;
    return y;
}

Ty NullLiteral()
{
    Ty y;
    y.fNull = true;
    return y;
}

// CHAR data through NVL, DECODE, CASE and the like comes back as VARCHAR2.
Ty Varying(Ty y)
{
    if (y.fKnown && y.ot.fType == ORART_CHAR) {
        y.ot.fType = ORART_VARCHAR2;
        y.ot.pszName = "VARCHAR2";
    }
    return y;
}

std::string Join(const Toks& t, size_t b, size_t e)
{
    std::string r;
    for (size_t i = b; i < e; ++i)
        r += t[i].k == Tk::Ws ? std::string(" ") : t[i].s;
    return r;
}

// A name as SQLite compares it: without its quotes, any case.
std::string Bare(const Tok& k)
{
    if (k.k != Tk::QId || k.s.size() < 2)
        return UpperAscii(k.s);
    std::string r;
    for (size_t i = 1; i + 1 < k.s.size(); ++i) {
        r += k.s[i];
        if (k.s[i] == '"' && k.s[i + 1] == '"')
            ++i;
    }
    return UpperAscii(r);
}

// The last name of a text such as a, "A b" or t.a, as SQLite compares it.
std::string BareText(const std::string& text)
{
    Toks t = Tokenize(text);
    for (size_t i = t.size(); i-- > 0;)
        if (t[i].k == Tk::Id || t[i].k == Tk::QId)
            return Bare(t[i]);
    return UpperAscii(text);
}

// The END or ) that closes the CASE or ( at i, or e.
size_t Closer(const Toks& t, size_t i, size_t e)
{
    int depth = 0;
    for (size_t j = i; j < e; ++j) {
        if (IsOp(t[j], "(") || IsKw(t[j], "CASE"))
            ++depth;
        else if ((IsOp(t[j], ")") || IsKw(t[j], "END")) && --depth == 0)
            return j;
    }
    return e;
}

// Index of the first token in [i, e) at depth 0 that is one of the words, or e.
size_t FindWord(const Toks& t, size_t i, size_t e, std::initializer_list<const char*> words)
{
    for (; i < e; ++i) {
        if (IsOp(t[i], "(") || IsKw(t[i], "CASE")) {
            i = Closer(t, i, e);
            continue;
        }
        for (const char* w : words)
            if (IsKw(t[i], w))
                return i;
    }
    return e;
}

// [b, e) cut at the commas of depth 0.
std::vector<std::pair<size_t, size_t>> Commas(const Toks& t, size_t b, size_t e)
{
    std::vector<std::pair<size_t, size_t>> v;
    size_t s = b;
    for (size_t i = b; i < e; ++i) {
        if (IsOp(t[i], "(") || IsKw(t[i], "CASE")) {
            i = Closer(t, i, e);
            continue;
        }
        if (IsOp(t[i], ",")) {
            v.push_back({s, i});
            s = i + 1;
        }
    }
    v.push_back({s, e});
    return v;
}

// One SELECT of a query: its select list and its FROM clause (FROM included).
struct Core {
    size_t listB = 0, listE = 0, fromB = 0, fromE = 0;
};

// A query's text: each SELECT of a compound query, and the WITH clause it sees.
struct Query {
    const Toks* t = nullptr;
    size_t b = 0, e = 0;    // the whole query, its own WITH clause included
    std::string with;       // "WITH ... " for statements read through its FROM clauses
    size_t withB = 0, withE = 0;   // its own WITH clause's tokens, when it has one
    std::vector<Core> cores;
};

bool ParseCore(const Toks& t, size_t b, size_t e, Core* c)
{
    size_t i = NextSig(t, b, e);
    while (i < e && IsOp(t[i], "(")) {   // a parenthesized part
        size_t close = Closer(t, i, e);
        if (close >= e || NextSig(t, close + 1, e) != e)
            return false;
        e = close;
        i = NextSig(t, i + 1, e);
    }
    if (i >= e || !IsKw(t[i], "SELECT"))
        return false;
    size_t ls = NextSig(t, i + 1, e);
    if (ls < e && (IsKw(t[ls], "DISTINCT") || IsKw(t[ls], "ALL")))
        ++ls;
    else
        ls = i + 1;
    c->listB = ls;
    c->fromB = FindWord(t, ls, e, {"FROM"});
    const size_t end = FindWord(t, ls, e, {"WHERE", "GROUP", "HAVING", "ORDER", "WINDOW", "LIMIT"});
    if (c->fromB > end)
        c->fromB = end;
    c->listE = c->fromB;
    c->fromE = c->fromB < end ? FindWord(t, c->fromB, end, {"WHERE", "GROUP", "HAVING", "ORDER", "WINDOW", "LIMIT"}) : end;
    return true;
}

bool ParseQuery(const Toks& t, size_t b, size_t e, const std::string& outerWith, Query* q)
{
    size_t i = NextSig(t, b, e);
    // (query) as a whole
    while (i < e && IsOp(t[i], "(")) {
        size_t close = Closer(t, i, e);
        if (close >= e || NextSig(t, close + 1, e) != e)
            break;
        b = i + 1;
        e = close;
        i = NextSig(t, b, e);
    }
    q->t = &t;
    q->b = b;
    q->e = e;
    q->with = outerWith;
    if (i < e && IsKw(t[i], "WITH")) {
        size_t main = FindWord(t, i + 1, e, {"SELECT"});
        if (main >= e)
            return false;
        q->withB = i;
        q->withE = main;
        q->with = Join(t, i, main) + " ";
        i = main;
    }
    size_t s = i;
    for (;;) {
        size_t k = FindWord(t, s, e, {"UNION", "INTERSECT", "EXCEPT"});
        Core c;
        if (ParseCore(t, s, k, &c))
            q->cores.push_back(c);
        if (k >= e)
            break;
        s = NextSig(t, k + 1, e);
        if (s < e && IsKw(t[s], "ALL"))
            ++s;
    }
    return !q->cores.empty();
}

// The place a column is looked for: a FROM clause, within those of the queries around it.
struct Scope {
    const Toks* t = nullptr;
    size_t fromB = 0, fromE = 0;
    std::string with;
    const Scope* parent = nullptr;
};

// An item of a FROM clause: a named table, view or named subquery, or a subquery.
struct FromItem {
    size_t nameB = 0, nameE = 0;    // the name's tokens, or the subquery's text
    bool fQuery = false;
    std::string alias;              // as SQLite compares it; else the name's last part
    std::string name;               // the name's last part, bare
};

std::vector<FromItem> FromItems(const Toks& t, size_t b, size_t e)
{
    std::vector<FromItem> v;
    size_t i = NextSig(t, b, e);
    while (i < e) {
        FromItem it;
        if (IsOp(t[i], "(")) {
            size_t close = Closer(t, i, e);
            if (close >= e)
                break;
            it.fQuery = true;
            it.nameB = i + 1;
            it.nameE = close;
            i = NextSig(t, close + 1, e);
        } else {
            it.nameB = i;
            while (i < e && (t[i].k == Tk::Id || t[i].k == Tk::QId)) {
                it.name = Bare(t[i]);
                it.nameE = i + 1;
                size_t dot = NextSig(t, i + 1, e);
                if (dot >= e || !IsOp(t[dot], "."))
                    break;
                i = NextSig(t, dot + 1, e);
            }
            i = NextSig(t, it.nameE, e);
        }
        if (i < e && IsKw(t[i], "AS"))
            i = NextSig(t, i + 1, e);
        static const char* const kNotAlias[] = {"ON", "USING", "JOIN", "LEFT", "RIGHT", "FULL", "INNER",
                                                "CROSS", "NATURAL", "OUTER", "WHERE", "GROUP", "ORDER"};
        bool fAlias = i < e && (t[i].k == Tk::Id || t[i].k == Tk::QId);
        for (const char* w : kNotAlias)
            fAlias = fAlias && !IsKw(t[i], w);
        if (fAlias) {
            it.alias = Bare(t[i]);
            i = NextSig(t, i + 1, e);
        } else {
            it.alias = it.name;
        }
        if (it.nameE > it.nameB)
            v.push_back(it);
        // on to the next item: after a comma or a JOIN, past ON and USING
        while (i < e && !IsOp(t[i], ",") && !IsKw(t[i], "JOIN")) {
            if (IsOp(t[i], "(") || IsKw(t[i], "CASE"))
                i = Closer(t, i, e);
            ++i;
        }
        i = i < e ? NextSig(t, i + 1, e) : e;
    }
    return v;
}

class Typer {
public:
    explicit Typer(Session* ps) : ps_(ps) {}

    std::vector<OraType> Top(const std::string& sql, sqlite3_stmt* p)
    {
        const int n = sqlite3_column_count(p);
        std::vector<OraType> out(static_cast<size_t>(n), TypeFromDecl("VARCHAR2(4000)"));
        texts_.push_back(Tokenize(sql));
        Query q;
        if (!ParseQuery(texts_.back(), 0, texts_.back().size(), std::string(), &q))
            return out;
        for (int j = 0; j < n; ++j)
            if (sqlite3_column_decltype(p, j) == nullptr)
                out[static_cast<size_t>(j)] = Final(Column(q, nullptr, j, p, 0));
        return out;
    }

private:
    static OraType Final(const Ty& y)
    {
        if (y.fKnown && !y.fNull)
            return y.ot;
        OraType ot = TypeFromDecl("VARCHAR2(4000)");
        if (y.fNull)
            ot.cbLen = 0;   // Oracle's NULL: a VARCHAR2 of no length
        return ot;
    }

    sqlite3_stmt* Prepare(const std::string& sql)
    {
        if (++cPrepares_ > kMaxPrepares)
            return nullptr;
        sqlite3_stmt* p = nullptr;
        if (sqlite3_prepare_v2(ps_->db, sql.c_str(), static_cast<int>(sql.size()), &p, nullptr) != SQLITE_OK) {
            sqlite3_finalize(p);
            return nullptr;
        }
        return p;
    }

    // Column j of a query (p: the query prepared, or null).
    Ty Column(const Query& q, const Scope* parent, int j, sqlite3_stmt* p, int depth)
    {
        if (depth > kMaxDepth)
            return Ty();
        const Toks& t = *q.t;
        sqlite3_stmt* own = nullptr;
        if (!p)
            p = own = Prepare((q.withB < q.withE ? std::string() : q.with) + Join(t, q.b, q.e));
        int cCols = -1;
        std::string name;
        if (p) {
            cCols = sqlite3_column_count(p);
            const char* decl = j < cCols ? sqlite3_column_decltype(p, j) : nullptr;
            const char* nm = j < cCols ? sqlite3_column_name(p, j) : nullptr;
            name = nm ? nm : "";
            if (decl) {
                std::string d = decl;
                sqlite3_finalize(own);
                return Decl(d);
            }
        }
        sqlite3_finalize(own);
        Ty y;
        for (const Core& c : q.cores) {
            Scope sc{q.t, c.fromB, c.fromE, q.with, parent};
            Ty part = Item(t, c, sc, j, cCols, name, depth);
            if (part.fKnown && !part.fNull)
                return part;
            if (part.fNull)
                y = part;
        }
        return y;
    }

    // The select-list item that makes column j of a SELECT (cCols columns in all, -1 unknown).
    Ty Item(const Toks& t, const Core& c, const Scope& sc, int j, int cCols, const std::string& name, int depth)
    {
        auto items = Commas(t, c.listB, c.listE);
        std::vector<size_t> stars;
        for (size_t k = 0; k < items.size(); ++k) {
            std::vector<size_t> s = Sig(t, items[k].first, items[k].second);
            if (!s.empty() && IsOp(t[s.back()], "*"))
                stars.push_back(k);
        }
        size_t k = static_cast<size_t>(j);
        if (!stars.empty() && k >= stars.front()) {
            const size_t after = items.size() - 1 - stars.back();   // items after the last star
            const size_t back = cCols >= 0 ? static_cast<size_t>(cCols - j) : 0;
            if (cCols < 0)
                return Ty();
            if (back > after) {
                // a column a star brings: looked up by its name where the star looked
                std::vector<size_t> s = Sig(t, items[stars.front()].first, items[stars.front()].second);
                std::string qual = stars.size() == 1 && s.size() >= 3 ? Join(t, s[0], s[s.size() - 2]) : "";
                return name.empty() ? Ty() : Ref(sc, qual, SqlQuote(name, '"'), depth + 1);
            }
            k = items.size() - back;
        }
        if (k >= items.size())
            return Ty();
        std::vector<size_t> s = Sig(t, items[k].first, items[k].second);
        if (s.empty())
            return Ty();
        size_t end = s.back() + 1;
        if (NamesItself(t, s))
            end = IsKw(t[s[s.size() - 2]], "AS") ? s[s.size() - 2] : s.back();
        return Expr(t, s[0], end, sc, depth + 1);
    }

    Ty Expr(const Toks& t, size_t b, size_t e, const Scope& sc, int depth)
    {
        std::vector<size_t> s = Sig(t, b, e);
        if (s.empty() || depth > kMaxDepth)
            return Ty();
        // The operator at the expression's own depth that applies last decides: the last
        // of + - || (one level, left to right), else * / or a sign; a condition is SQLite's
        // truth value (Oracle has no such column).
        enum { kNone, kArith, kConcat } last = kNone;
        bool fArith = false, fCond = false, fOperand = false;
        for (size_t i = b; i < e; ++i) {
            const Tok& k = t[i];
            if (k.k == Tk::Ws)
                continue;
            if (IsOp(k, "(") || IsKw(k, "CASE")) {
                i = Closer(t, i, e);
                fOperand = true;
                continue;
            }
            const bool fWasOperand = fOperand;
            fOperand = false;
            if (IsOp(k, "||")) {
                last = kConcat;
            } else if (IsOp(k, "+") || IsOp(k, "-")) {
                fArith = true;
                if (fWasOperand)
                    last = kArith;
            } else if (IsOp(k, "*") || IsOp(k, "/") || IsOp(k, "%")) {
                fArith = true;
            } else if (IsOp(k, "=") || IsOp(k, "==") || IsOp(k, "<") || IsOp(k, ">") || IsOp(k, "<=") ||
                       IsOp(k, ">=") || IsOp(k, "<>") || IsOp(k, "!=") || IsKw(k, "AND") || IsKw(k, "OR") ||
                       IsKw(k, "NOT") || IsKw(k, "IS") || IsKw(k, "IN") || IsKw(k, "LIKE") || IsKw(k, "BETWEEN") ||
                       IsKw(k, "EXISTS") || IsKw(k, "GLOB")) {
                fCond = true;
            } else {
                fOperand = !IsOp(k, ".") && !IsOp(k, "?");
            }
        }
        if (fCond)
            return Decl("NUMBER");
        if (last == kConcat)
            return Decl("VARCHAR2(4000)");
        if (fArith)
            return Decl("NUMBER");
        return Primary(t, s, sc, depth);
    }

    Ty Primary(const Toks& t, const std::vector<size_t>& s, const Scope& sc, int depth)
    {
        const Tok& f = t[s[0]];
        const size_t last = s.back();
        if (s.size() == 1) {
            if (f.k == Tk::Num)
                return Decl("NUMBER");
            if (f.k == Tk::Str) {
                size_t n = 0;
                for (size_t i = 1; i + 1 < f.s.size(); ++i, ++n)
                    if (f.s[i] == '\'')
                        ++i;
                return n > 0 ? Decl("CHAR(" + std::to_string(n) + ")") : NullLiteral();
            }
            if (IsKw(f, "NULL"))
                return NullLiteral();
        }
        if (s.size() == 2 && IsOp(f, "?") && t[last].k == Tk::Num)
            return Decl("VARCHAR2(4000)");   // a bind
        if (IsOp(f, "(") || IsKw(f, "CASE")) {
            const size_t close = Closer(t, s[0], last + 1);
            if (close != last)
                return Ty();
            if (IsKw(f, "CASE"))
                return Case(t, s[0], close, sc, depth);
            size_t in = NextSig(t, s[0] + 1, close);
            if (in < close && (IsKw(t[in], "SELECT") || IsKw(t[in], "WITH"))) {
                Query q;
                if (!ParseQuery(t, s[0] + 1, close, sc.with, &q))
                    return Ty();
                return Column(q, &sc, 0, nullptr, depth + 1);
            }
            return Expr(t, s[0] + 1, close, sc, depth + 1);
        }
        if (f.k != Tk::Id && f.k != Tk::QId)
            return Ty();
        // name[.name...] or name[.name](args) [OVER (window)]
        size_t k = 0;
        while (k + 2 < s.size() && IsOp(t[s[k + 1]], ".") && (t[s[k + 2]].k == Tk::Id || t[s[k + 2]].k == Tk::QId))
            k += 2;
        if (k + 1 < s.size() && IsOp(t[s[k + 1]], "(")) {
            const size_t close = Closer(t, s[k + 1], last + 1);
            if (close > last)
                return Ty();
            const size_t after = NextSig(t, close + 1, last + 1);
            if (after <= last && !IsKw(t[after], "OVER"))
                return Ty();
            return Call(t, UpperAscii(t[s[k]].s), s[k + 1], close, sc, depth);
        }
        if (k + 1 != s.size())
            return Ty();
        return Ref(sc, k > 0 ? Join(t, s[0], s[k - 2] + 1) : std::string(), t[s[k]].s, depth + 1);
    }

    Ty Case(const Toks& t, size_t b, size_t e, const Scope& sc, int depth)
    {
        // the values after THEN and ELSE, the first that tells a type
        Ty y;
        size_t i = NextSig(t, b + 1, e);
        while (i < e) {
            size_t w = FindWord(t, i, e, {"THEN", "ELSE"});
            if (w >= e)
                break;
            size_t v = w + 1;
            size_t ve = FindWord(t, v, e, {"WHEN", "ELSE"});
            Ty part = Expr(t, v, ve, sc, depth + 1);
            if (part.fKnown && !part.fNull)
                return Varying(part);
            if (part.fNull)
                y = part;
            i = ve;
        }
        return y;
    }

    // The first argument of those given that tells a type.
    Ty First(const Toks& t, const std::vector<std::pair<size_t, size_t>>& args, std::initializer_list<size_t> which,
             const Scope& sc, int depth)
    {
        Ty y;
        for (size_t a : which) {
            if (a >= args.size())
                continue;
            Ty part = Expr(t, args[a].first, args[a].second, sc, depth + 1);
            if (part.fKnown && !part.fNull)
                return part;
            if (part.fNull)
                y = part;
        }
        return y;
    }

    Ty Call(const Toks& t, const std::string& name, size_t open, size_t close, const Scope& sc, int depth)
    {
        auto args = Commas(t, open + 1, close);
        size_t a0 = NextSig(t, args[0].first, args[0].second);
        if (a0 < args[0].second && (IsKw(t[a0], "DISTINCT") || IsKw(t[a0], "ALL")))
            args[0].first = a0 + 1;
        auto arg = [&](size_t a) { return a < args.size() ? Expr(t, args[a].first, args[a].second, sc, depth + 1) : Ty(); };
        static const char* const kNumbers[] = {
            "LENGTH", "INSTR", "ASCII", "MOD", "CEIL", "FLOOR", "SIGN", "ABS", "POWER", "SQRT", "EXP", "LN", "LOG",
            "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN", "ATAN2", "SINH", "COSH", "TANH", "COUNT", "SUM", "AVG",
            "TO_NUMBER", "JULIANDAY", "ORA_DIV", "ORA_NUM"};
        for (const char* f : kNumbers)
            if (name == f)
                return Decl("NUMBER");
        static const char* const kTexts[] = {"TO_CHAR", "REPLACE", "LPAD", "RPAD", "TYPEOF", "DATE", "DATETIME"};
        for (const char* f : kTexts)
            if (name == f)
                return Decl("VARCHAR2(4000)");
        if (name == "CHR")
            return Decl("VARCHAR2(1)");
        if (name == "ORA_USER")
            return Decl("VARCHAR2(30)");
        if (name == "ORA_SYSDATE" || name == "TO_DATE")
            return Decl("DATE");
        if (name == "ORA_CAST_NUM" && args.size() == 3) {
            std::vector<size_t> p = Sig(t, args[1].first, args[1].second);
            std::vector<size_t> q = Sig(t, args[2].first, args[2].second);
            std::string prec = p.size() == 1 ? t[p[0]].s : "0", scale;
            for (size_t i : q)
                scale += t[i].s;
            return Decl("NUMBER(" + prec + "," + scale + ")");
        }
        if (name == "CAST") {
            size_t as = FindWord(t, open + 1, close, {"AS"});
            return as < close ? Decl(Join(t, as + 1, close)) : Ty();
        }
        if (name == "UPPER" || name == "LOWER" || name == "TRIM" || name == "LTRIM" || name == "RTRIM" ||
            name == "SUBSTR") {
            // text no longer than the text it comes from
            Ty y = arg(0);
            const bool fText = y.fKnown && !y.fNull && (y.ot.fType == ORART_VARCHAR2 || y.ot.fType == ORART_CHAR);
            if (!fText)
                return Decl("VARCHAR2(4000)");
            return name == "UPPER" || name == "LOWER" ? y : Varying(y);
        }
        if (name == "ROUND" || name == "TRUNC") {
            Ty y = arg(0);
            return y.fKnown && y.ot.fType == ORART_DATE ? y : Decl("NUMBER");
        }
        if (name == "MIN" || name == "MAX" || name == "NULLIF")
            return arg(0);
        if (name == "NVL" || name == "COALESCE" || name == "GREATEST" || name == "LEAST") {
            std::vector<size_t> all;
            for (size_t a = 0; a < args.size() && a < 64; ++a)
                all.push_back(a);
            Ty y;
            for (size_t a : all) {
                Ty part = arg(a);
                if (part.fKnown && !part.fNull)
                    return Varying(part);
                if (part.fNull)
                    y = part;
            }
            return y;
        }
        if (name == "NVL2")
            return Varying(First(t, args, {1, 2}, sc, depth));
        if (name == "DECODE") {
            // the results: every second argument from the third, and a default last
            Ty y;
            for (size_t a = 2; a < args.size() && a < 256; a += 2) {
                Ty part = arg(a);
                if (part.fKnown && !part.fNull)
                    return Varying(part);
                if (part.fNull)
                    y = part;
            }
            if (args.size() >= 4 && args.size() % 2 == 0) {
                Ty part = arg(args.size() - 1);
                if (part.fKnown && !part.fNull)
                    return Varying(part);
            }
            return y;
        }
        return Ty();
    }

    // A column read by an expression: its declared type, or the type of the expression
    // that makes it in a view or a subquery.
    Ty Ref(const Scope& sc, const std::string& qual, const std::string& name, int depth)
    {
        if (depth > kMaxDepth)
            return Ty();
        for (const Scope* s = &sc; s; s = s->parent) {
            const std::string from = s->fromB < s->fromE ? Join(*s->t, s->fromB, s->fromE) : std::string();
            sqlite3_stmt* p = Prepare(s->with + "SELECT " + (qual.empty() ? name : qual + "." + name) + " " + from);
            if (!p)
                continue;
            const char* decl = sqlite3_column_decltype(p, 0);
            std::string d = decl ? decl : "";
            sqlite3_finalize(p);
            if (decl)
                return Decl(d);
            return FromSource(*s, qual, name, depth + 1);
        }
        return Ty();
    }

    // The named column of the FROM item that gives it, typed in the query that makes it.
    Ty FromSource(const Scope& sc, const std::string& qual, const std::string& name, int depth)
    {
        const Toks& t = *sc.t;
        const std::string want = BareText(name);
        const std::string owner = qual.empty() ? std::string() : BareText(qual);
        for (const FromItem& it : FromItems(t, sc.fromB + 1, sc.fromE)) {
            if (!owner.empty() && it.alias != owner)
                continue;
            Query src;
            if (it.fQuery) {
                if (!ParseQuery(t, it.nameB, it.nameE, sc.with, &src))
                    continue;
            } else if (!Named(sc, it, &src)) {
                continue;
            }
            // which of its columns: by the names SQLite gives them
            sqlite3_stmt* p = Prepare(sc.with + "SELECT * FROM " + Join(t, it.nameB - (it.fQuery ? 1 : 0),
                                                                         it.nameE + (it.fQuery ? 1 : 0)));
            if (!p)
                continue;
            int j = -1;
            for (int c = 0; c < sqlite3_column_count(p) && j < 0; ++c) {
                const char* nm = sqlite3_column_name(p, c);
                if (nm && UpperAscii(nm) == want)
                    j = c;
            }
            sqlite3_finalize(p);
            if (j < 0)
                continue;
            return Column(src, nullptr, j, nullptr, depth + 1);
        }
        return Ty();
    }

    // The query behind a named FROM item: a named subquery of a WITH clause, or a view.
    bool Named(const Scope& sc, const FromItem& it, Query* src)
    {
        if (!sc.with.empty()) {
            texts_.push_back(Tokenize(sc.with));
            const Toks& w = texts_.back();
            // WITH [RECURSIVE] name [(columns)] AS (query), ...
            size_t i = NextSig(w, 0, w.size());
            i = NextSig(w, i + 1, w.size());
            if (i < w.size() && IsKw(w[i], "RECURSIVE"))
                i = NextSig(w, i + 1, w.size());
            for (const auto& [db, de] : Commas(w, i, w.size())) {
                size_t n = NextSig(w, db, de);
                if (n >= de || Bare(w[n]) != it.name)
                    continue;
                size_t as = FindWord(w, n + 1, de, {"AS"});
                size_t open = NextSig(w, as + 1, de);
                if (open >= de || !IsOp(w[open], "("))
                    return false;
                size_t close = Closer(w, open, de);
                return close < de && ParseQuery(w, open + 1, close, sc.with, src);
            }
        }
        const std::string sql = ViewText(it.name);
        if (sql.empty())
            return false;
        texts_.push_back(Tokenize(sql));
        const Toks& v = texts_.back();
        // CREATE [TEMP] VIEW [IF NOT EXISTS] name [(columns)] AS query
        size_t as = FindWord(v, 0, v.size(), {"AS"});
        return as < v.size() && ParseQuery(v, as + 1, v.size(), std::string(), src);
    }

    std::string ViewText(const std::string& name)
    {
        static const char kSql[] =
            "SELECT sql FROM temp.sqlite_schema WHERE type = 'view' AND upper(name) = ?1 "
            "UNION ALL SELECT sql FROM main.sqlite_schema WHERE type = 'view' AND upper(name) = ?1";
        std::string sql;
        ps_->cInternal++;
        sqlite3_stmt* p = nullptr;
        if (sqlite3_prepare_v2(ps_->db, kSql, -1, &p, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(p, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
            if (sqlite3_step(p) == SQLITE_ROW && sqlite3_column_text(p, 0))
                sql = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
        }
        sqlite3_finalize(p);
        ps_->cInternal--;
        return sql;
    }

    Session* ps_;
    int cPrepares_ = 0;
    std::deque<Toks> texts_;   // the texts read, where scopes point
};

}  // namespace

std::vector<OraType> ExpressionTypes(Session* ps, const std::string& sql, sqlite3_stmt* p)
{
    Typer typer(ps);
    return typer.Top(sql, p);
}

}  // namespace orart
