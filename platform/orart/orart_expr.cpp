// Oracle's expression grammar over tokens. SQLite is given the caller's expressions in a
// shape that makes it answer as Oracle: every division exact, || at the level of + and -
// (SQLite binds it tighter than *), NULLs ordered as Oracle orders them, numbers cast to
// a type with a scale rounded to it.
#include "orart_sql.h"

#include <algorithm>
#include <string_view>

namespace orart {

namespace {

// Words that never begin an operand: Oracle's reserved words and the words around
// expressions (clauses, conditions, joins, ordering). Sorted.
constexpr std::string_view kStopWords[] = {
    "ALL",       "ALTER",    "AND",     "ANY",       "AS",        "ASC",        "BETWEEN",   "BY",
    "CHECK",     "CLUSTER",  "COLLATE", "COMPRESS",  "CONNECT",   "CONSTRAINT", "CREATE",    "CROSS",
    "DEFAULT",   "DELETE",   "DESC",    "DISTINCT",  "DROP",      "ELSE",       "END",       "ESCAPE",
    "EXCEPT",    "EXCLUSIVE", "EXISTS", "FOR",       "FROM",      "FULL",       "GLOB",      "GRANT",
    "GROUP",     "HAVING",   "IDENTIFIED", "IN",     "INDEX",     "INNER",      "INSERT",    "INTERSECT",
    "INTO",      "IS",       "ISNULL",  "JOIN",      "LEFT",      "LIKE",       "LIMIT",     "LOCK",
    "MATCH",     "MINUS",    "MODE",    "NATURAL",   "NOCOMPRESS", "NOT",       "NOTNULL",   "NOWAIT",
    "NULLS",     "OF",       "OFFSET",  "ON",        "OPTION",    "OR",         "ORDER",     "OUTER",
    "OVER",      "PCTFREE",  "PRIOR",   "PUBLIC",    "REGEXP",    "RENAME",     "RESOURCE",  "RETURN",
    "RETURNING", "REVOKE",   "RIGHT",   "SELECT",    "SET",       "SHARE",      "SIZE",      "START",
    "SYNONYM",   "TABLE",    "THEN",    "TO",        "TRIGGER",   "UNION",      "UNIQUE",    "UPDATE",
    "USING",     "VALUES",   "VIEW",    "WHEN",      "WHERE",     "WITH",
};

bool IsStopWord(const Tok& k)
{
    return k.k == Tk::Id && std::binary_search(std::begin(kStopWords), std::end(kStopWords), std::string_view(k.up));
}

// Words that end an ORDER BY term besides a comma and a closing parenthesis.
constexpr std::string_view kOrderEnds[] = {"EXCEPT", "FOR",   "GROUPS", "INTERSECT", "LIMIT",
                                           "MINUS",  "OFFSET", "RANGE", "ROWS",      "UNION"};

// Nesting beyond which SQLite's own parser gives up (its stack holds about 100 levels):
// deeper text is passed on as it is and refused there.
constexpr int kMaxNesting = 200;
// Operators in one expression beyond SQLite's expression depth (1000), the same way.
constexpr int kMaxChain = 1100;

enum NodeKind : uint8_t { kLeaf, kCall, kParen, kCase, kUnary, kBinary };

struct Node {
    NodeKind kind;
    char op;            // kBinary: '+', '-', '*', '/', '%', or '|' for ||
    int32_t l, r;       // children: kUnary l, kBinary l and r
    size_t b, e;        // tokens [b, e)
    int depth;
};

Tok Made(Tk k, const char* s)
{
    Tok t{k, s, std::string()};
    if (k == Tk::Id)
        t.up = UpperAscii(t.s);
    return t;
}

class Shaper {
public:
    Shaper(const std::vector<Tok>& t, std::vector<Tok>* out) : t_(t), out_(out)
    {
        // partners of ( ) and CASE ... END, found once: every later jump is O(1)
        partner_.assign(t.size(), kNone);
        std::vector<size_t> open;
        for (size_t i = 0; i < t.size(); ++i) {
            const Tok& k = t[i];
            if (IsOp(k, "(") || IsKw(k, "CASE")) {
                open.push_back(i);
            } else if (IsOp(k, ")") || IsKw(k, "END")) {
                if (open.empty())
                    continue;
                const bool fParen = IsOp(k, ")");
                if (fParen != IsOp(t[open.back()], "("))
                    continue;   // mismatched: left unpaired, SQLite refuses the text
                partner_[open.back()] = i;
                partner_[i] = open.back();
                open.pop_back();
            }
        }
    }

    void Region(size_t b, size_t e, int nesting)
    {
        if (nesting > kMaxNesting) {
            Copy(b, e);
            return;
        }
        size_t i = b;
        while (i < e) {
            const Tok& k = t_[i];
            if (k.k == Tk::Ws) {
                Put(i++);
                continue;
            }
            if (IsKw(k, "ORDER")) {
                size_t by = NextSig(t_, i + 1, e);
                if (by < e && IsKw(t_[by], "BY")) {
                    Copy(i, by + 1);
                    i = OrderBy(by + 1, e, nesting);
                    continue;
                }
            }
            const size_t base = nodes_.size();
            size_t next = i;
            int32_t n = ParseAdd(&next, e);
            if (n >= 0) {
                Emit(n, nesting);
                nodes_.resize(base);
                i = next;
                continue;
            }
            nodes_.resize(base);
            // no operand after these signs, nor after any later one of the run
            const bool fSigns = IsOp(k, "+") || IsOp(k, "-");
            do
                Put(i++);
            while (fSigns && i < e && (t_[i].k == Tk::Ws || IsOp(t_[i], "+") || IsOp(t_[i], "-")));
        }
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    void Put(size_t i) { out_->push_back(t_[i]); }
    void Copy(size_t b, size_t e)
    {
        for (size_t i = b; i < e; ++i)
            out_->push_back(t_[i]);
    }
    void Add(Tk k, const char* s) { out_->push_back(Made(k, s)); }

    // The partner of the opener at i when it closes before e.
    size_t Closer(size_t i, size_t e) const
    {
        size_t p = partner_[i];
        return p != kNone && p > i && p < e ? p : kNone;
    }

    int32_t NewNode(Node n)
    {
        nodes_.push_back(n);
        return static_cast<int32_t>(nodes_.size() - 1);
    }

    // additive level: + - and || (one level in Oracle, left to right)
    int32_t ParseAdd(size_t* pi, size_t e)
    {
        int32_t l = ParseMul(pi, e);
        while (l >= 0 && nodes_[static_cast<size_t>(l)].depth < kMaxChain) {
            size_t j = NextSig(t_, *pi, e);
            if (j >= e)
                break;
            char op = IsOp(t_[j], "+") ? '+' : IsOp(t_[j], "-") ? '-' : IsOp(t_[j], "||") ? '|' : 0;
            if (!op)
                break;
            size_t k = j + 1;
            int32_t r = ParseMul(&k, e);
            if (r < 0)
                break;
            l = Binary(op, l, r);
            *pi = k;
        }
        return l;
    }

    int32_t ParseMul(size_t* pi, size_t e)
    {
        int32_t l = ParseUnary(pi, e);
        while (l >= 0 && nodes_[static_cast<size_t>(l)].depth < kMaxChain) {
            size_t j = NextSig(t_, *pi, e);
            if (j >= e)
                break;
            char op = IsOp(t_[j], "*") ? '*' : IsOp(t_[j], "/") ? '/' : IsOp(t_[j], "%") ? '%' : 0;
            if (!op)
                break;
            size_t k = j + 1;
            int32_t r = ParseUnary(&k, e);
            if (r < 0)
                break;
            l = Binary(op, l, r);
            *pi = k;
        }
        return l;
    }

    int32_t Binary(char op, int32_t l, int32_t r)
    {
        const Node& a = nodes_[static_cast<size_t>(l)];
        const Node& c = nodes_[static_cast<size_t>(r)];
        return NewNode(Node{kBinary, op, l, r, a.b, c.e, std::max(a.depth, c.depth) + 1});
    }

    // signs bind tighter than any binary operator
    int32_t ParseUnary(size_t* pi, size_t e)
    {
        size_t first = NextSig(t_, *pi, e);
        size_t j = first;
        while (j < e && (IsOp(t_[j], "+") || IsOp(t_[j], "-")))
            j = NextSig(t_, j + 1, e);
        int32_t p = ParsePrimary(&j, e);
        if (p < 0)
            return -1;
        *pi = j;
        const Node& n = nodes_[static_cast<size_t>(p)];
        if (n.b == first)
            return p;
        return NewNode(Node{kUnary, 0, p, -1, first, n.e, n.depth + 1});
    }

    int32_t ParsePrimary(size_t* pi, size_t e)
    {
        const size_t i = *pi;
        if (i >= e)
            return -1;
        const Tok& k = t_[i];
        NodeKind kind = kLeaf;
        size_t end = i + 1;
        switch (k.k) {
        case Tk::Num:
        case Tk::Str:
        case Tk::Bind:
            break;
        case Tk::Op: {
            if (!IsOp(k, "("))
                return -1;
            size_t c = Closer(i, e);
            if (c == kNone)
                return -1;
            kind = kParen;
            end = c + 1;
            break;
        }
        case Tk::Id:
        case Tk::QId: {
            if (IsKw(k, "CASE")) {
                size_t c = Closer(i, e);
                if (c == kNone)
                    return -1;
                kind = kCase;
                end = c + 1;
                break;
            }
            if (IsStopWord(k))
                return -1;
            // name[.name[.name]] or name.*
            for (int q = 0; q < 2; ++q) {
                size_t dot = NextSig(t_, end, e);
                if (dot >= e || !IsOp(t_[dot], "."))
                    break;
                size_t nm = NextSig(t_, dot + 1, e);
                if (nm < e && IsOp(t_[nm], "*")) {
                    end = nm + 1;
                    break;
                }
                if (nm >= e || (t_[nm].k != Tk::Id && t_[nm].k != Tk::QId))
                    break;
                end = nm + 1;
            }
            // a call, an outer-join mark, an analytic call with its window
            size_t p = NextSig(t_, end, e);
            if (p < e && IsOp(t_[p], "(")) {
                size_t c = Closer(p, e);
                if (c == kNone)
                    return -1;
                kind = kCall;
                end = c + 1;
                size_t ov = NextSig(t_, end, e);
                size_t wp = ov < e && IsKw(t_[ov], "OVER") ? NextSig(t_, ov + 1, e) : e;
                if (wp < e && IsOp(t_[wp], "(")) {
                    size_t wc = Closer(wp, e);
                    if (wc != kNone)
                        end = wc + 1;
                }
            }
            break;
        }
        default:
            return -1;
        }
        *pi = end;
        return NewNode(Node{kind, 0, -1, -1, i, end, 1});
    }

    void Emit(int32_t id, int nesting)
    {
        const Node n = nodes_[static_cast<size_t>(id)];
        switch (n.kind) {
        case kLeaf:
            Copy(n.b, n.e);
            return;
        case kParen:
        case kCase:
            // the opener and closer kept, what is between them shaped in turn
            Put(n.b);
            Region(n.b + 1, n.e - 1, nesting + 1);
            Put(n.e - 1);
            return;
        case kCall:
            EmitCall(n, nesting);
            return;
        case kUnary: {
            Copy(n.b, nodes_[static_cast<size_t>(n.l)].b);
            Emit(n.l, nesting);
            return;
        }
        case kBinary:
            break;
        }
        // by value: shaping a child's inner text adds nodes, which may move the others
        const Node l = nodes_[static_cast<size_t>(n.l)];
        const Node r = nodes_[static_cast<size_t>(n.r)];
        if (n.op == '/') {
            // Oracle divides exactly and refuses a zero divisor; SQLite divides integers
            // as integers and answers NULL for a zero divisor
            Add(Tk::Id, "ora_div");
            Add(Tk::Op, "(");
            Emit(n.l, nesting);
            Add(Tk::Op, ",");
            Add(Tk::Ws, " ");
            Emit(n.r, nesting);
            Add(Tk::Op, ")");
            return;
        }
        // || shares a level with + and - in Oracle; SQLite binds it tighter than *:
        // arithmetic operands of || keep their grouping in parentheses
        const bool fWrapL = n.op == '|' && l.kind == kBinary && l.op != '/' && l.op != '|';
        const bool fWrapR = n.op == '|' && r.kind == kBinary && r.op != '/' && r.op != '|';
        if (fWrapL)
            Add(Tk::Op, "(");
        Emit(n.l, nesting);
        if (fWrapL)
            Add(Tk::Op, ")");
        Copy(l.e, r.b);
        if (fWrapR)
            Add(Tk::Op, "(");
        Emit(n.r, nesting);
        if (fWrapR)
            Add(Tk::Op, ")");
    }

    // name(args) [OVER (window)], CAST(x AS type) with a numeric type of a scale
    void EmitCall(const Node& n, int nesting)
    {
        size_t open = n.b;
        while (!IsOp(t_[open], "("))
            ++open;
        size_t close = partner_[open];
        if (IsKw(t_[n.b], "CAST") && open == NextSig(t_, n.b + 1, n.e) && EmitCast(n.b, open, close, nesting)) {
            Window(close + 1, n.e, nesting);
            return;
        }
        Copy(n.b, open + 1);
        Region(open + 1, close, nesting + 1);
        Put(close);
        Window(close + 1, n.e, nesting);
    }

    void Window(size_t b, size_t e, int nesting)
    {
        for (size_t i = b; i < e; ++i) {
            size_t c = IsOp(t_[i], "(") ? Closer(i, e) : kNone;
            Put(i);
            if (c != kNone) {
                Region(i + 1, c, nesting + 1);
                Put(c);
                i = c;
            }
        }
    }

    // CAST(x AS NUMBER(p,s)) and the integer types round half away from zero to the
    // scale, as Oracle does; SQLite's cast truncates. True when written that way.
    bool EmitCast(size_t name, size_t open, size_t close, int nesting)
    {
        size_t as = kNone;
        for (size_t i = open + 1; i < close; ++i) {
            size_t c = IsOp(t_[i], "(") || IsKw(t_[i], "CASE") ? Closer(i, close) : kNone;
            if (c != kNone) {
                i = c;
                continue;
            }
            if (IsKw(t_[i], "AS"))
                as = i;
        }
        if (as == kNone)
            return false;
        std::string decl;
        for (size_t i = as + 1; i < close; ++i)
            decl += t_[i].s;
        OraType ot = TypeFromDecl(decl.c_str());
        if (!HasScale(ot))
            return false;
        // the call stands where CAST ... ) stood: an item keeps the caller's text as its name
        Add(Tk::Id, "ora_cast_num");
        out_->back().iSrc = t_[name].iSrc;
        Add(Tk::Op, "(");
        Region(open + 1, as, nesting + 1);
        Add(Tk::Op, ",");
        out_->push_back(Tok{Tk::Num, " " + std::to_string(ot.iPrec), std::string()});
        Add(Tk::Op, ",");
        out_->push_back(Tok{Tk::Num, " " + std::to_string(ot.iScale), std::string()});
        Add(Tk::Op, ")");
        out_->back().iSrc = t_[close].iSrc;
        return true;
    }

    // Oracle puts NULLs last in an ascending order and first in a descending one; SQLite
    // the other way round. Each term without NULLS FIRST/LAST gets Oracle's. Answers the
    // index where the clause ended.
    size_t OrderBy(size_t i, size_t e, int nesting)
    {
        for (;;) {
            size_t te = TermEnd(i, e);
            std::vector<size_t> s = Sig(t_, i, te);
            if (s.empty())
                return i;
            const size_t last = s.back();
            const bool fNulls = s.size() >= 2 && IsKw(t_[s[s.size() - 2]], "NULLS") &&
                                (IsKw(t_[last], "FIRST") || IsKw(t_[last], "LAST"));
            const size_t dir = fNulls ? (s.size() >= 3 ? s[s.size() - 3] : kNone) : last;
            const bool fDesc = dir != kNone && IsKw(t_[dir], "DESC");
            Region(i, last + 1, nesting);
            if (!fNulls) {
                Add(Tk::Ws, " ");
                Add(Tk::Id, "NULLS");
                Add(Tk::Ws, " ");
                Add(Tk::Id, fDesc ? "FIRST" : "LAST");
            }
            Copy(last + 1, te);
            if (te >= e || !IsOp(t_[te], ","))
                return te;
            Put(te);
            i = te + 1;
        }
    }

    // The end of an ORDER BY term: a comma or the end of the clause, at its own depth.
    size_t TermEnd(size_t i, size_t e) const
    {
        for (; i < e; ++i) {
            const Tok& k = t_[i];
            if (IsOp(k, "(") || IsKw(k, "CASE")) {
                size_t c = Closer(i, e);
                if (c == kNone)
                    return i;
                i = c;
                continue;
            }
            if (IsOp(k, ",") || IsOp(k, ")") || IsOp(k, ";"))
                return i;
            if (k.k == Tk::Id &&
                std::find(std::begin(kOrderEnds), std::end(kOrderEnds), std::string_view(k.up)) != std::end(kOrderEnds))
                return i;
        }
        return e;
    }

    const std::vector<Tok>& t_;
    std::vector<Tok>* out_;
    std::vector<size_t> partner_;
    std::vector<Node> nodes_;
};

// ---- values written to NUMBER columns with a scale -------------------------------------------
// Oracle rounds a value to its column's scale as it stores it (NUMBER(p,s), NUMBER(p),
// INTEGER); SQLite keeps it as given. Each such value of an INSERT or UPDATE is written
// through ora_num(value, scale).
constexpr int kNoRound = kNoScale;

struct Target {
    std::string up;     // the column's name, upper-case
    int iScale;         // kNoRound: written as it is
};

// The columns of a table in their order, with their scales; false when there is no such table.
bool TableTargets(sqlite3* db, const std::string& table, std::vector<Target>* pv)
{
    const std::string sql = "SELECT * FROM " + table;
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &p, nullptr) != SQLITE_OK || !p) {
        sqlite3_finalize(p);
        return false;
    }
    const int n = sqlite3_column_count(p);
    bool fAny = false;
    for (int i = 0; i < n; ++i) {
        const char* decl = sqlite3_column_decltype(p, i);
        const char* name = sqlite3_column_name(p, i);
        const OraType ot = TypeFromDecl(decl);
        const bool fRound = decl && HasScale(ot);
        fAny = fAny || fRound;
        pv->push_back(Target{UpperAscii(name ? name : ""), fRound ? ot.iScale : kNoRound});
    }
    sqlite3_finalize(p);
    return fAny;
}

int ScaleOf(const std::vector<Target>& v, const Tok& col)
{
    const std::string up = col.k == Tk::QId ? UpperAscii(col.s.substr(1, col.s.size() - 2)) : col.up;
    for (const Target& c : v)
        if (c.up == up)
            return c.iScale;
    return kNoRound;
}

class Rounder {
public:
    // pBare: where a value that is a bind alone goes, (its place among the binds, scale),
    // for the binder to round; null: every value is rounded in the text.
    Rounder(const std::vector<Tok>& t, size_t b, std::vector<Tok>* out, std::vector<std::pair<size_t, int>>* pBare)
        : t_(t), b_(b), out_(out), pBare_(pBare)
    {
    }

    // The end (exclusive) of the expression that starts at i: a comma at its own depth,
    // a closing parenthesis of an outer one, a stop word at its own depth, or e.
    size_t ValueEnd(size_t i, size_t e, bool fStopWords) const
    {
        int depth = 0;
        for (; i < e; ++i) {
            const Tok& k = t_[i];
            if (IsOp(k, "(") || IsKw(k, "CASE")) {
                ++depth;
            } else if (IsOp(k, ")") || IsKw(k, "END")) {
                if (depth == 0)
                    return i;
                --depth;
            } else if (depth == 0 && (IsOp(k, ",") || (fStopWords && (IsKw(k, "WHERE") || IsKw(k, "RETURNING"))))) {
                return i;
            }
        }
        return e;
    }

    void Copy(size_t b, size_t e)
    {
        for (size_t i = b; i < e; ++i)
            out_->push_back(t_[i]);
    }
    void Add(Tk k, const std::string& s) { out_->push_back(Tok{k, s, k == Tk::Id ? UpperAscii(s) : std::string()}); }

    // value tokens [b, e) written to a column of the scale
    void Value(size_t b, size_t e, int iScale)
    {
        std::vector<size_t> s = Sig(t_, b, e);
        if (iScale == kNoRound || s.empty() || (s.size() == 1 && IsKw(t_[s[0]], "DEFAULT"))) {
            Copy(b, e);
            return;
        }
        if (pBare_ != nullptr && s.size() == 1 && t_[s[0]].k == Tk::Bind) {
            size_t place = 0;
            for (size_t i = b_; i < s[0]; ++i)
                place += t_[i].k == Tk::Bind;
            pBare_->push_back({place, iScale});
            Copy(b, e);
            return;
        }
        Copy(b, s[0]);
        Add(Tk::Id, "ora_num");
        Add(Tk::Op, "(");
        Copy(s[0], s.back() + 1);
        Add(Tk::Op, ",");
        Add(Tk::Num, " " + std::to_string(iScale));
        Add(Tk::Op, ")");
        Copy(s.back() + 1, e);
    }

    // A query whose columns go to targets: its rows pass through a named subquery whose
    // columns are rounded by position.
    void Query(size_t b, size_t e, const std::vector<int>& scales)
    {
        std::string cols, items;
        for (size_t k = 0; k < scales.size(); ++k) {
            const std::string c = "\"ora$c" + std::to_string(k + 1) + "\"";
            cols += (k ? ", " : "") + c;
            items += k ? ", " : "";
            items += scales[k] == kNoRound ? c : "ora_num(" + c + ", " + std::to_string(scales[k]) + ")";
        }
        std::vector<Tok> head = Tokenize("WITH \"ora$in\"(" + cols + ") AS (");
        std::vector<Tok> tail = Tokenize(") SELECT " + items + " FROM \"ora$in\"");
        for (Tok& k : head)
            out_->push_back(Tok{k.k, k.s, k.up});
        Copy(b, e);
        for (Tok& k : tail)
            out_->push_back(Tok{k.k, k.s, k.up});
    }

    // (v, ...) groups of VALUES from i; false when a group has not one value per target
    bool Values(size_t i, size_t e, const std::vector<int>& scales)
    {
        for (;;) {
            size_t open = NextSig(t_, i, e);
            if (open >= e || !IsOp(t_[open], "("))
                return false;
            size_t close = MatchParen(t_, open, e);
            if (close >= e)
                return false;
            Copy(i, open + 1);
            size_t v = open + 1;
            for (size_t k = 0; k < scales.size(); ++k) {
                size_t ve = ValueEnd(v, close, false);
                if ((k + 1 < scales.size()) != (ve < close && IsOp(t_[ve], ",")))
                    return false;
                Value(v, ve, scales[k]);
                if (ve < close)
                    out_->push_back(t_[ve]);
                v = ve + 1;
            }
            out_->push_back(t_[close]);
            size_t next = NextSig(t_, close + 1, e);
            if (next >= e || !IsOp(t_[next], ",")) {
                Copy(close + 1, e);
                return true;
            }
            Copy(close + 1, next + 1);
            i = next + 1;
        }
    }

private:
    const std::vector<Tok>& t_;
    size_t b_;
    std::vector<Tok>* out_;
    std::vector<std::pair<size_t, int>>* pBare_;
};

// The text of a table name at i (name or name.name); answers the index after it, or i.
size_t TableName(const std::vector<Tok>& t, size_t i, size_t e, std::string* name)
{
    size_t end = i;
    for (size_t k = i; k < e;) {
        if (t[k].k != Tk::Id && t[k].k != Tk::QId)
            break;
        if (t[k].k == Tk::Id && IsStopWord(t[k]))
            break;
        *name += t[k].s;
        end = k + 1;
        size_t dot = NextSig(t, end, e);
        if (dot >= e || !IsOp(t[dot], ".") || name->find('.') != std::string::npos)
            break;
        *name += ".";
        k = NextSig(t, dot + 1, e);
    }
    return end;
}

bool StartsQuery(const std::vector<Tok>& t, size_t i, size_t e)
{
    size_t j = NextSig(t, i, e);
    return j < e && (IsKw(t[j], "SELECT") || IsKw(t[j], "WITH"));
}

bool RoundInsert(sqlite3* db, const std::vector<Tok>& t, size_t b, size_t i, size_t e, std::vector<Tok>* out,
                 std::vector<std::pair<size_t, int>>* pBare)
{
    // INSERT INTO name [(columns)] VALUES (...)[, (...)] | query
    size_t into = NextSig(t, i + 1, e);
    if (into >= e || !IsKw(t[into], "INTO"))
        return false;
    std::string table;
    size_t at = TableName(t, NextSig(t, into + 1, e), e, &table);
    std::vector<Target> cols;
    if (table.empty() || !TableTargets(db, table, &cols))
        return false;
    std::vector<int> scales;
    size_t k = NextSig(t, at, e);
    if (k < e && IsOp(t[k], "(") && !StartsQuery(t, k + 1, e)) {
        size_t close = MatchParen(t, k, e);
        if (close >= e)
            return false;
        for (size_t c = k + 1; c < close; ++c) {
            if (t[c].k == Tk::Ws || IsOp(t[c], ","))
                continue;
            if (t[c].k != Tk::Id && t[c].k != Tk::QId)
                return false;
            scales.push_back(ScaleOf(cols, t[c]));
        }
        at = close + 1;
        k = NextSig(t, at, e);
    } else {
        for (const Target& c : cols)
            scales.push_back(c.iScale);
    }
    if (k >= e || scales.empty())
        return false;
    Rounder r(t, b, out, pBare);
    r.Copy(b, k);
    if (IsKw(t[k], "VALUES")) {
        out->push_back(t[k]);
        return r.Values(k + 1, e, scales);
    }
    r.Query(k, e, scales);
    return true;
}

bool RoundUpdate(sqlite3* db, const std::vector<Tok>& t, size_t b, size_t i, size_t e, std::vector<Tok>* out,
                 std::vector<std::pair<size_t, int>>* pBare)
{
    // UPDATE name [alias] SET col = v, (col, ...) = (query), ... [WHERE ...]
    std::string table;
    size_t at = TableName(t, NextSig(t, i + 1, e), e, &table);
    std::vector<Target> cols;
    if (table.empty() || !TableTargets(db, table, &cols))
        return false;
    size_t set = NextSig(t, at, e);
    if (set < e && t[set].k == Tk::Id && !IsKw(t[set], "SET"))
        set = NextSig(t, set + 1, e);   // an alias
    if (set >= e || !IsKw(t[set], "SET"))
        return false;
    Rounder r(t, b, out, pBare);
    r.Copy(b, set + 1);
    size_t a = set + 1;
    for (;;) {
        size_t eq = a;
        std::vector<int> scales;
        size_t lhs = NextSig(t, a, e);
        if (lhs < e && IsOp(t[lhs], "(")) {
            size_t close = MatchParen(t, lhs, e);
            if (close >= e)
                return false;
            for (size_t c = lhs + 1; c < close; ++c)
                if (t[c].k == Tk::Id || t[c].k == Tk::QId)
                    scales.push_back(ScaleOf(cols, t[c]));
            eq = NextSig(t, close + 1, e);
        } else {
            // col or alias.col
            size_t last = lhs;
            for (size_t c = lhs; c < e && !IsOp(t[c], "="); ++c)
                if (t[c].k == Tk::Id || t[c].k == Tk::QId)
                    last = c;
            if (last >= e)
                return false;
            scales.push_back(ScaleOf(cols, t[last]));
            eq = NextSig(t, last + 1, e);
        }
        if (eq >= e || !IsOp(t[eq], "="))
            return false;
        r.Copy(a, eq + 1);
        size_t ve = r.ValueEnd(eq + 1, e, true);
        if (scales.size() == 1) {
            r.Value(eq + 1, ve, scales[0]);
        } else {
            // (query) giving a row for the columns
            size_t open = NextSig(t, eq + 1, ve);
            size_t close = open < ve && IsOp(t[open], "(") ? MatchParen(t, open, ve) : ve;
            if (close >= ve || !StartsQuery(t, open + 1, close))
                return false;
            r.Copy(eq + 1, open + 1);
            r.Query(open + 1, close, scales);
            r.Copy(close, ve);
        }
        if (ve >= e || !IsOp(t[ve], ",")) {
            r.Copy(ve, e);
            return true;
        }
        out->push_back(t[ve]);
        a = ve + 1;
    }
}

}  // namespace

bool RoundWrites(sqlite3* db, const std::vector<Tok>& t, size_t b, size_t e, std::vector<Tok>* out,
                 std::vector<std::pair<size_t, int>>* pBare)
{
    size_t i = NextSig(t, b, e);
    if (!db || i >= e)
        return false;
    out->clear();
    bool fDone = IsKw(t[i], "INSERT") ? RoundInsert(db, t, b, i, e, out, pBare)
                 : IsKw(t[i], "UPDATE") ? RoundUpdate(db, t, b, i, e, out, pBare)
                                        : false;
    if (!fDone) {
        out->clear();
        if (pBare != nullptr)
            pBare->clear();
    }
    return fDone;
}

void ShapeExpressions(const std::vector<Tok>& t, size_t b, size_t e, std::vector<Tok>* out)
{
    out->clear();
    out->reserve(e - b + 8);
    Shaper s(t, out);
    s.Region(b, e, 0);
}

}  // namespace orart
