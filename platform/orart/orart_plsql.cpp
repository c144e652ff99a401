// The PL/SQL subset: anonymous blocks of SQL statements, assignments, SELECT INTO,
// COMMIT/ROLLBACK and calls of stored procedures written in the same subset.
#include "orart_int.h"
#include "orart_sql.h"

#include <cstring>

namespace orart {

namespace {

// One SQLite value held outside any statement. Only the member that matches t is filled and the
// others keep their defaults; SameVal compares all of them and depends on that.
struct PlVal {
    int t = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string s;   // text or blob bytes
};

using Env = std::map<std::string, PlVal>;   // binds by "NAME", variables by "$NAME"

enum class PlKind { Assign, Null, Sql, SelectInto, Commit, Rollback, Call };

// One parsed statement, with its SQL already rewritten so that running it needs no further
// parsing. Which members count depends on kind. For a Call, vArgSql, vArgBinds and vArgTarget run
// in parallel: index k in each belongs to argument k, and vArgTarget[k] is empty when that
// argument is an expression.
struct PlStmt {
    PlKind kind = PlKind::Null;
    int iLine = 1;
    std::vector<std::string> vTargets;   // assignment / INTO targets (env keys)
    std::string vcSql;                   // as SQLite runs it
    std::vector<std::string> vBinds;     // env keys of ?1..?n
    bool fWrites = false;
    DmlTarget target;                    // Sql: what statement triggers see
    int iForUpdateWaitMs = kNotForUpdate;  // SelectInto: FOR UPDATE takes the write lock first
    std::string vcProc;                  // Call: procedure name
    std::vector<std::string> vArgSql;    // Call: "SELECT <arg>" per argument
    std::vector<std::vector<std::string>> vArgBinds;
    std::vector<std::string> vArgTarget; // Call: env key when the argument is a bind or variable
};

// The defaults are those of a parameter with no mode given, which is IN.
struct PlParam {
    std::string vcName;
    bool fIn = true, fOut = false;
};

}  // namespace

// The result of parsing, filled by ParseBody and read by the Run functions. Names must be in vVars
// before the statements that use them are parsed, since TargetKey and Rewrite look them up there.
// Running keeps its values in a separate Env, so a block can be run again without being parsed
// again.
struct PlBlock {
    std::vector<std::string> vVars;                      // declared variables (upper-case)
    std::vector<PlStmt> vInit;                           // their initial values
    std::vector<PlStmt> vStmts;
    std::vector<std::string> vBindNames;                 // distinct binds in text order
    bool fOthersNull = false;                            // EXCEPTION WHEN OTHERS THEN NULL
    std::vector<PlParam> vParams;                        // stored procedures
    sqlite3* dbParse = nullptr;     // while parsed: the database whose columns its writes round to
};

namespace {

// Counts the newlines in the tokens before i. This works because whitespace is kept as tokens of
// its own. The first line is 1.
int LineOf(const std::vector<Tok>& t, size_t i)
{
    int line = 1;
    for (size_t k = 0; k < i && k < t.size(); ++k)
        for (char c : t[k].s)
            if (c == '\n')
                ++line;
    return line;
}

// Returns false in all cases so that a parser can report and leave in one statement. An index at
// or past the end is allowed and reads as "end-of-file".
bool CompileError(const std::vector<Tok>& t, size_t i, const std::string& what, Diag* pd)
{
    std::string near = i < t.size() ? t[i].s : "end-of-file";
    *pd = MakeError(-6550, "line " + std::to_string(LineOf(t, i)) + ": PLS-00103: " + what + " near \"" +
                               near + "\"");
    return false;
}

std::string Text(const std::vector<Tok>& t, size_t b, size_t e)
{
    std::string r;
    for (size_t i = b; i < e; ++i)
        r += t[i].s;
    return r;
}

// Turns tokens [b, e) into SQL for SQLite, with binds[k] naming the env key for parameter ?k+1. On
// failure *sql and *binds keep their old contents.
bool Rewrite(const std::vector<Tok>& t, size_t b, size_t e, const std::vector<std::string>& vars,
             std::string* sql, std::vector<std::string>* binds, Diag* pd, sqlite3* db = nullptr)
{
    RwOut out;
    out.pVars = &vars;
    out.fByName = true;
    out.db = db;
    if (!RewriteSql(t, b, e, &out, pd))
        return false;
    *sql = out.sql;
    *binds = out.vBinds;
    return true;
}

bool IsVar(const std::vector<std::string>& vars, const std::string& up)
{
    for (const std::string& v : vars)
        if (v == up)
            return true;
    return false;
}

// The env key of a target token, or empty.
std::string TargetKey(const Tok& k, const std::vector<std::string>& vars)
{
    if (k.k == Tk::Bind)
        return k.up;
    if (k.k == Tk::Id && IsVar(vars, k.up))
        return "$" + k.up;
    return std::string();
}

// One statement in tokens [b, e) (without its ';').
bool ParseStatement(const std::vector<Tok>& t, size_t b, size_t e, PlBlock* blk, Diag* pd)
{
    // The kind is decided from the first significant tokens, and the order of the tests matters:
    // ':=' comes first, and the general name-or-call test comes last because COMMIT or NULL on its
    // own would otherwise have to be told apart from a procedure name.
    std::vector<size_t> s = Sig(t, b, e);
    if (s.empty())
        return CompileError(t, b, "empty statement", pd);
    PlStmt st;
    st.iLine = LineOf(t, s[0]);
    const Tok& k0 = t[s[0]];
    const std::vector<std::string>& vars = blk->vVars;
    if (s.size() >= 2 && IsOp(t[s[1]], ":=")) {
        std::string key = TargetKey(k0, vars);
        if (key.empty())
            return CompileError(t, s[0], "assignment target must be a bind or a declared variable", pd);
        if (s.size() < 3)
            return CompileError(t, e, "missing expression", pd);
        st.kind = PlKind::Assign;
        st.vTargets.push_back(key);
        // An expression is evaluated by letting SQLite select it: x := y + 1 runs as "SELECT y +
        // 1", whose single column goes to the one target.
        std::vector<Tok> q = Tokenize("SELECT " + Text(t, s[2], e));
        if (!Rewrite(q, 0, q.size(), vars, &st.vcSql, &st.vBinds, pd))
            return false;
    } else if (IsKw(k0, "NULL") && s.size() == 1) {
        st.kind = PlKind::Null;
    } else if ((IsKw(k0, "COMMIT") || IsKw(k0, "ROLLBACK")) &&
               (s.size() == 1 || (s.size() == 2 && IsKw(t[s[1]], "WORK")))) {
        st.kind = IsKw(k0, "COMMIT") ? PlKind::Commit : PlKind::Rollback;
    } else if (IsKw(k0, "SELECT")) {
        // SELECT list INTO targets FROM ...
        size_t iInto = 0, iFrom = 0;
        int depth = 0;
        // Only INTO and FROM outside parentheses count, so the FROM of a subquery in the select
        // list is passed over. Zero can mean "not found" because position 0 is SELECT itself.
        for (size_t n = 1; n < s.size(); ++n) {
            const Tok& x = t[s[n]];
            if (IsOp(x, "("))
                ++depth;
            else if (IsOp(x, ")"))
                --depth;
            else if (depth == 0 && IsKw(x, "INTO") && !iInto)
                iInto = n;
            else if (depth == 0 && IsKw(x, "FROM") && iInto && !iFrom)
                iFrom = n;
        }
        if (!iInto || !iFrom)
            return CompileError(t, s[0], "SELECT needs INTO ... FROM in a block", pd);
        st.kind = PlKind::SelectInto;
        for (size_t n = iInto + 1; n < iFrom; ++n) {
            if (IsOp(t[s[n]], ","))
                continue;
            std::string key = TargetKey(t[s[n]], vars);
            if (key.empty())
                return CompileError(t, s[n], "INTO target must be a bind or a declared variable", pd);
            st.vTargets.push_back(key);
        }
        // Joins the parts around the INTO clause: "SELECT a, b INTO x, :y FROM t" runs as a select
        // of a, b from t, and x and :y are kept as "$X" and "Y" in vTargets, in column order.
        std::string sql = Text(t, b, s[iInto]) + " " + Text(t, s[iFrom], e);
        std::vector<Tok> q = Tokenize(sql);
        if (!ForUpdateWait(q, &st.iForUpdateWaitMs, pd))
            return false;
        if (!Rewrite(q, 0, q.size(), vars, &st.vcSql, &st.vBinds, pd))
            return false;
    } else if (IsKw(k0, "INSERT") || IsKw(k0, "UPDATE") || IsKw(k0, "DELETE")) {
        st.kind = PlKind::Sql;
        st.fWrites = true;
        st.target = TargetOf(t, b, e);
        if (!Rewrite(t, b, e, vars, &st.vcSql, &st.vBinds, pd, blk->dbParse))
            return false;
    } else if (k0.k == Tk::Id && (s.size() == 1 || IsOp(t[s[1]], "("))) {
        st.kind = PlKind::Call;
        // What the procedure does is not known while parsing, so a call counts as a write and
        // RunBlock takes the write lock for it.
        st.fWrites = true;
        st.vcProc = k0.up;
        if (s.size() > 1) {
            size_t close = MatchParen(t, s[1], e);
            if (close >= e || NextSig(t, close + 1, e) != e)
                return CompileError(t, s[1], "bad argument list", pd);
            size_t a = s[1] + 1;
            int depth = 0;
            // Arguments end at a comma outside inner parentheses or at the closing one, which is
            // why i runs up to and including close. In p(a, f(b, c)) the comma inside f is at
            // depth 1, so there are two arguments. An empty argument is an error, except for the
            // lone empty list of p().
            for (size_t i = a; i <= close; ++i) {
                bool fEnd = i == close;
                if (!fEnd) {
                    if (IsOp(t[i], "("))
                        ++depth;
                    else if (IsOp(t[i], ")"))
                        --depth;
                    if (!(depth == 0 && IsOp(t[i], ",")))
                        continue;
                }
                std::vector<size_t> as = Sig(t, a, i);
                if (as.empty()) {
                    if (fEnd && st.vArgSql.empty())
                        break;   // no arguments: name()
                    return CompileError(t, i, "missing argument", pd);
                }
                // A lone bind or variable also gets its env key stored, because it could be passed
                // to an OUT parameter. Whether it is one shows only when CallProcedure has the
                // procedure's parameters.
                std::string key = as.size() == 1 ? TargetKey(t[as[0]], vars) : std::string();
                std::vector<Tok> q = Tokenize("SELECT " + Text(t, a, i));
                std::string sql;
                std::vector<std::string> binds;
                if (!Rewrite(q, 0, q.size(), vars, &sql, &binds, pd))
                    return false;
                st.vArgSql.push_back(sql);
                st.vArgBinds.push_back(binds);
                st.vArgTarget.push_back(key);
                a = i + 1;
            }
        }
    } else {
        return CompileError(t, s[0], "statement not in the supported subset", pd);
    }
    blk->vStmts.push_back(std::move(st));
    return true;
}

// DECLARE section items: name [CONSTANT] type [NOT NULL] [:= expr | DEFAULT expr];
bool ParseDecl(const std::vector<Tok>& t, size_t b, size_t e, PlBlock* blk, Diag* pd)
{
    std::vector<size_t> s = Sig(t, b, e);
    if (s.empty())
        return true;
    if (t[s[0]].k != Tk::Id || s.size() < 2)
        return CompileError(t, s[0], "bad declaration", pd);
    std::string name = t[s[0]].up;
    // Entered before the initial value is parsed, and in order, so an initial value can use the
    // variables declared above it.
    blk->vVars.push_back(name);
    size_t init = 0;
    for (size_t n = 1; n < s.size(); ++n)
        if (IsOp(t[s[n]], ":=") || IsKw(t[s[n]], "DEFAULT")) {
            init = n;
            break;
        }
    PlStmt st;
    st.kind = PlKind::Assign;
    st.vTargets.push_back("$" + name);
    // A variable without an initial value still gets an assignment, "SELECT NULL", so it is
    // present in the Env. The declared type is not recorded; a variable holds whatever type its
    // expression yields.
    std::string expr = init ? Text(t, s[init] + 1, e) : "NULL";
    if (init && init + 1 >= s.size())
        return CompileError(t, e, "missing expression", pd);
    std::vector<Tok> q = Tokenize("SELECT " + expr);
    if (!Rewrite(q, 0, q.size(), blk->vVars, &st.vcSql, &st.vBinds, pd))
        return false;
    blk->vInit.push_back(std::move(st));
    return true;
}

// [DECLARE decls] BEGIN stmts [EXCEPTION WHEN OTHERS THEN NULL;] END [name]; from token i.
bool ParseBody(const std::vector<Tok>& t, size_t i, PlBlock* blk, bool fDeclKeyword, Diag* pd)
{
    // Parses declarations, then statements, then the tail after END, filling blk as it goes. On
    // false blk may be partly filled and should be dropped. fDeclKeyword allows a leading DECLARE;
    // a procedure has its declarations directly after IS or AS.
    size_t n = t.size();
    i = NextSig(t, i, n);
    if (fDeclKeyword) {
        if (i < n && IsKw(t[i], "DECLARE"))
            i = NextSig(t, i + 1, n);
    }
    // declarations up to BEGIN
    while (i < n && !IsKw(t[i], "BEGIN")) {
        size_t j = i;
        while (j < n && !IsOp(t[j], ";"))
            ++j;
        if (j >= n)
            return CompileError(t, i, "missing BEGIN", pd);
        if (!ParseDecl(t, i, j, blk, pd))
            return false;
        i = NextSig(t, j + 1, n);
    }
    if (i >= n)
        return CompileError(t, i, "missing BEGIN", pd);
    i = NextSig(t, i + 1, n);
    bool fEnd = false;
    while (i < n) {
        if (IsKw(t[i], "END")) {
            fEnd = true;
            break;
        }
        if (IsKw(t[i], "EXCEPTION")) {
            // only WHEN OTHERS THEN NULL;
            std::vector<size_t> s;
            size_t j = i + 1;
            for (; j < n && !IsKw(t[j], "END"); ++j)
                if (t[j].k != Tk::Ws)
                    s.push_back(j);
            // The handler must be exactly these five tokens up to END. i then stands on END, so
            // the loop ends at its next turn.
            if (s.size() != 5 || !IsKw(t[s[0]], "WHEN") || !IsKw(t[s[1]], "OTHERS") || !IsKw(t[s[2]], "THEN") ||
                !IsKw(t[s[3]], "NULL") || !IsOp(t[s[4]], ";"))
                return CompileError(t, i, "only EXCEPTION WHEN OTHERS THEN NULL is supported", pd);
            blk->fOthersNull = true;
            i = j;
            continue;
        }
        // Refused before the search for ';', since these constructs hold semicolons of their own
        // and would be cut in the wrong place.
        if (IsKw(t[i], "BEGIN") || IsKw(t[i], "IF") || IsKw(t[i], "LOOP") || IsKw(t[i], "FOR") ||
            IsKw(t[i], "WHILE") || IsKw(t[i], "DECLARE"))
            return CompileError(t, i, "statement not in the supported subset", pd);
        // the statement ends at the next ';' outside parentheses
        size_t j = i;
        int depth = 0;
        for (; j < n; ++j) {
            if (IsOp(t[j], "("))
                ++depth;
            else if (IsOp(t[j], ")"))
                --depth;
            else if (depth == 0 && IsOp(t[j], ";"))
                break;
        }
        if (j >= n)
            return CompileError(t, j, "missing ';'", pd);
        if (!ParseStatement(t, i, j, blk, pd))
            return false;
        i = NextSig(t, j + 1, n);
    }
    if (!fEnd)
        return CompileError(t, i, "missing END", pd);
    i = NextSig(t, i + 1, n);
    // The name after END is skipped without being compared, and so is a closing '/' after the ';'.
    // Anything else left over is an error.
    if (i < n && t[i].k == Tk::Id)
        i = NextSig(t, i + 1, n);
    if (i >= n || !IsOp(t[i], ";"))
        return CompileError(t, i, "missing ';' after END", pd);
    i = NextSig(t, i + 1, n);
    if (i < n && IsOp(t[i], "/"))
        i = NextSig(t, i + 1, n);
    if (i < n)
        return CompileError(t, i, "text after END", pd);
    // Gathers the binds of the whole text, each name once and in order of first use: :B, :A, :B
    // gives B, A. RunBlock matches this list by position with the entries of the caller's
    // descriptor.
    for (const Tok& k : t)
        if (k.k == Tk::Bind) {
            bool fSeen = false;
            for (const std::string& b : blk->vBindNames)
                if (b == k.up)
                    fSeen = true;
            if (!fSeen)
                blk->vBindNames.push_back(k.up);
        }
    return true;
}

// CREATE [OR REPLACE] PROCEDURE name [(params)] IS|AS body
bool ParseProcedure(const std::string& text, std::string* pName, std::shared_ptr<PlBlock>* pp, Diag* pd,
                    sqlite3* db)
{
    // Used both to validate a procedure when it is created and to parse it again for each call.
    // *pName is set as soon as the name is read, *pp only when everything parsed.
    std::vector<Tok> t = Tokenize(text);
    size_t n = t.size();
    size_t i = NextSig(t, 0, n);   // CREATE
    i = NextSig(t, i + 1, n);
    if (i < n && IsKw(t[i], "OR"))
        i = NextSig(t, NextSig(t, i + 1, n) + 1, n);
    if (i >= n || !IsKw(t[i], "PROCEDURE"))
        return CompileError(t, i, "only procedures are supported", pd);
    i = NextSig(t, i + 1, n);
    if (i >= n || t[i].k != Tk::Id)
        return CompileError(t, i, "missing procedure name", pd);
    *pName = t[i].up;
    auto blk = std::make_shared<PlBlock>();
    i = NextSig(t, i + 1, n);
    if (i < n && IsOp(t[i], "(")) {
        size_t close = MatchParen(t, i, n);
        if (close >= n)
            return CompileError(t, i, "missing ')'", pd);
        size_t a = i + 1;
        for (size_t j = a; j <= close; ++j) {
            if (j < close && !IsOp(t[j], ","))
                continue;
            std::vector<size_t> s = Sig(t, a, j);
            if (s.size() < 2 || t[s[0]].k != Tk::Id)
                return CompileError(t, a, "bad parameter", pd);
            PlParam p;
            p.vcName = t[s[0]].up;
            // OUT alone clears fIn, IN OUT sets both flags, and IN or no mode keeps the defaults.
            if (IsKw(t[s[1]], "OUT")) {
                p.fIn = false;
                p.fOut = true;
            } else if (IsKw(t[s[1]], "IN")) {
                if (s.size() > 2 && IsKw(t[s[2]], "OUT"))
                    p.fOut = true;
            }
            blk->vParams.push_back(p);
            // Parameters join the variables, so the body can read and assign them by the key
            // "$NAME", under which CallProcedure stores the arguments.
            blk->vVars.push_back(p.vcName);
            a = j + 1;
        }
        i = NextSig(t, close + 1, n);
    }
    if (i >= n || !(IsKw(t[i], "IS") || IsKw(t[i], "AS")))
        return CompileError(t, i, "missing IS or AS", pd);
    blk->dbParse = db;
    if (!ParseBody(t, i + 1, blk.get(), false, pd))
        return false;
    blk->dbParse = nullptr;
    if (!blk->vBindNames.empty())
        return CompileError(t, i, "bind variables are not allowed in a stored procedure", pd);
    *pp = blk;
    return true;
}

// ---- running ---------------------------------------------------------------------------------
PlVal ValueOf(sqlite3_stmt* p, int i)
{
    // Copies the column, because SQLite's own pointer is valid only until the next step, reset or
    // finalize. The blob call returns null for a zero-length blob, hence the "" given to assign.
    PlVal v;
    v.t = sqlite3_column_type(p, i);
    switch (v.t) {
    case SQLITE_INTEGER:
        v.i = sqlite3_column_int64(p, i);
        break;
    case SQLITE_FLOAT:
        v.d = sqlite3_column_double(p, i);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* b = sqlite3_column_blob(p, i);
        v.s.assign(static_cast<const char*>(b ? b : ""), static_cast<size_t>(sqlite3_column_bytes(p, i)));
        break;
    }
    default:
        break;
    }
    return v;
}

// The same copy for the values a trigger receives, which belong to SQLite and not to a row of a
// statement.
PlVal ValueOf(sqlite3_value* x)
{
    PlVal v;
    v.t = sqlite3_value_type(x);
    switch (v.t) {
    case SQLITE_INTEGER:
        v.i = sqlite3_value_int64(x);
        break;
    case SQLITE_FLOAT:
        v.d = sqlite3_value_double(x);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const void* b = sqlite3_value_blob(x);
        v.s.assign(static_cast<const char*>(b ? b : ""), static_cast<size_t>(sqlite3_value_bytes(x)));
        break;
    }
    default:
        break;
    }
    return v;
}

bool SameVal(const PlVal& a, const PlVal& b)
{
    // NaN is not equal to itself, so the extra test makes two NaN values count as the same instead
    // of reporting a change.
    return a.t == b.t && a.i == b.i && (a.d == b.d || (a.d != a.d && b.d != b.d)) && a.s == b.s;
}

// Text and blobs are bound as SQLITE_TRANSIENT, so SQLite takes its own copy and v need not
// outlive the call. A type not listed is bound as NULL.
void BindVal(sqlite3_stmt* p, int k, const PlVal& v)
{
    switch (v.t) {
    case SQLITE_INTEGER:
        sqlite3_bind_int64(p, k, v.i);
        break;
    case SQLITE_FLOAT:
        sqlite3_bind_double(p, k, v.d);
        break;
    case SQLITE_TEXT:
        sqlite3_bind_text(p, k, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
    case SQLITE_BLOB:
        sqlite3_bind_blob(p, k, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(p, k);
    }
}

// Finalizes its statement on every way out of the enclosing scope, including early error returns.
// A null pointer is fine, as sqlite3_finalize ignores it.
struct Prepared {
    sqlite3_stmt* p = nullptr;
    ~Prepared() { sqlite3_finalize(p); }
};

bool Prepare(Session* ps, const std::string& sql, const std::vector<std::string>& binds, Env* env,
             Prepared* out, Diag* pd)
{
    int rc = sqlite3_prepare_v2(ps->db, sql.c_str(), -1, &out->p, nullptr);
    if (rc != SQLITE_OK) {
        *pd = SqliteError(ps, rc, nullptr);
        return false;
    }
    if (!OwnParamsOnly(out->p, static_cast<int>(binds.size()))) {
        *pd = MakeError(-911);
        return false;
    }
    // SQLite numbers parameters from 1, so binds[0] goes to ?1. A key not yet in the Env is
    // created by the lookup and binds as NULL.
    for (size_t k = 0; k < binds.size(); ++k)
        BindVal(out->p, static_cast<int>(k + 1), (*env)[binds[k]]);
    return true;
}

// Declared ahead because running is recursive: RunList calls RunOne, which calls CallProcedure,
// which calls RunList for the body. Without piLine the line of a failing statement is not
// reported.
bool RunList(Session* ps, const std::vector<PlStmt>& list, Env* env, int depth, Diag* pd, int* piLine = nullptr);

// The value of a call's argument k.
bool ArgValue(Session* ps, const PlStmt& st, size_t k, Env* env, PlVal* pv, Diag* pd)
{
    Prepared q;
    if (!Prepare(ps, st.vArgSql[k], st.vArgBinds[k], env, &q, pd))
        return false;
    int rc = sqlite3_step(q.p);
    if (rc != SQLITE_ROW) {
        *pd = SqliteError(ps, rc, nullptr);
        return false;
    }
    *pv = ValueOf(q.p, 0);
    return true;
}

// RAISE_APPLICATION_ERROR(number, message [, keep]): the caller's own error, -20000 to -20999.
bool RaiseApplicationError(Session* ps, const PlStmt& st, Env* env, Diag* pd)
{
    // Returns false in all cases: success here means that the caller's own error is now in *pd and
    // the block stops as for any other error.
    PlVal num, msg;
    if (st.vArgSql.size() < 2 || st.vArgSql.size() > 3) {
        *pd = MakeError(-6550, "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'");
        return false;
    }
    if (!ArgValue(ps, st, 0, env, &num, pd) || !ArgValue(ps, st, 1, env, &msg, pd))
        return false;
    // A number given as text or NULL becomes 0, which is out of range and so gives -21000. A
    // fraction is caught by converting back: -20001.5 is cut to -20001, which no longer equals the
    // original.
    sqlite3_int64 code = num.t == SQLITE_INTEGER ? num.i : num.t == SQLITE_FLOAT ? static_cast<sqlite3_int64>(num.d) : 0;
    if (code < -20999 || code > -20000 || (num.t == SQLITE_FLOAT && num.d != static_cast<double>(code))) {
        *pd = MakeError(-21000, num.t == SQLITE_NULL ? std::string() : std::to_string(code));
        return false;
    }
    std::string text = msg.t == SQLITE_INTEGER ? std::to_string(msg.i)
                       : msg.t == SQLITE_FLOAT ? DoubleText(msg.d)
                                               : msg.s;
    *pd = MakeError(static_cast<int32_t>(code), text);
    return false;
}

bool CallProcedure(Session* ps, const PlStmt& st, Env* env, int depth, Diag* pd)
{
    // A call made straight from a block has depth 0 and each procedure body adds 1, so 21 nested
    // calls are allowed and the next is refused. This stops endless recursion before the native
    // stack runs out.
    if (depth > 20) {
        *pd = MakeError(-6502, "call depth");
        return false;
    }
    if (st.vcProc == "RAISE_APPLICATION_ERROR")
        return RaiseApplicationError(ps, st, env, pd);
    std::string text;
    bool fFound = false, fValid = false;
    {
        // cInternal is raised while the run time reads its own catalog and must come down again on
        // every path, so no return stands between the two.
        ps->cInternal++;
        sqlite3_stmt* p = nullptr;
        if (sqlite3_prepare_v2(ps->db, "SELECT TEXT, STATUS FROM ORART$SOURCE WHERE NAME = ?1 AND TYPE = 'PROCEDURE'",
                               -1, &p, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(p, 1, st.vcProc.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(p) == SQLITE_ROW) {
                fFound = true;
                text = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
                fValid = strcmp(reinterpret_cast<const char*>(sqlite3_column_text(p, 1)), "VALID") == 0;
            }
        }
        sqlite3_finalize(p);
        ps->cInternal--;
    }
    if (!fFound) {
        *pd = MakeError(-6550, "PLS-00201: identifier '" + st.vcProc + "' must be declared");
        return false;
    }
    std::string name;
    std::shared_ptr<PlBlock> blk;
    // A procedure stored as INVALID is not parsed at all. If parsing fails here, its detailed
    // error is replaced by the one for an invalid object.
    if (!fValid || !ParseProcedure(text, &name, &blk, pd, ps->db)) {
        *pd = MakeError(-6550, "PLS-00905: object " + st.vcProc + " is invalid");
        return false;
    }
    if (blk->vParams.size() != st.vArgSql.size()) {
        *pd = MakeError(-6550, "PLS-00306: wrong number or types of arguments in call to '" + st.vcProc + "'");
        return false;
    }
    // The procedure sees only its own Env. IN arguments are evaluated in the caller's Env before
    // the body starts, and a pure OUT parameter begins as NULL whatever the caller's variable
    // holds.
    Env inner;
    for (size_t k = 0; k < blk->vParams.size(); ++k) {
        const PlParam& prm = blk->vParams[k];
        if (prm.fOut && st.vArgTarget[k].empty()) {
            *pd = MakeError(-6550, "PLS-00363: expression cannot be used as an assignment target");
            return false;
        }
        PlVal v;
        if (prm.fIn && !ArgValue(ps, st, k, env, &v, pd))
            return false;
        inner["$" + prm.vcName] = v;
    }
    if (!RunList(ps, blk->vInit, &inner, depth + 1, pd) || !RunList(ps, blk->vStmts, &inner, depth + 1, pd))
        return false;
    // Results are copied back only after the whole body succeeded, so a failed call leaves the
    // caller's variables as they were. If one variable is passed for two OUT parameters, the later
    // parameter wins.
    for (size_t k = 0; k < blk->vParams.size(); ++k)
        if (blk->vParams[k].fOut)
            (*env)[st.vArgTarget[k]] = inner["$" + blk->vParams[k].vcName];
    return true;
}

// An INSERT, UPDATE or DELETE of a block, with the statement triggers of its table.
bool RunSql(Session* ps, const PlStmt& st, Env* env, Diag* pd)
{
    if (ps->fReadOnlyTxn) {
        *pd = MakeError(-1456);
        return false;
    }
    // Prepared before the statement triggers are begun, so a statement that does not compile fires
    // none of them.
    Prepared q;
    if (!Prepare(ps, st.vcSql, st.vBinds, env, &q, pd))
        return false;
    bool fStmtTrg = false;
    if (MayHaveStmtTriggers(ps, st.target) && !BeginStmtTriggers(ps, st.target, &fStmtTrg, pd))
        return false;
    int rc;
    // Rows the statement might return are discarded; the change is complete only when SQLite
    // reports SQLITE_DONE.
    while ((rc = sqlite3_step(q.p)) == SQLITE_ROW) {
    }
    bool fOk = rc == SQLITE_DONE;
    if (!fOk)
        *pd = SqliteError(ps, rc, nullptr);
    // Called after a failed statement as well, with fOk telling which case it is, so that what
    // BeginStmtTriggers started is always ended.
    if (fStmtTrg)
        fOk = EndStmtTriggers(ps, st.target, fOk, true, pd);
    return fOk;
}

bool RunOne(Session* ps, const PlStmt& st, Env* env, int depth, Diag* pd)
{
    // fBeginPending is set by a COMMIT or ROLLBACK inside the block. The first write after it
    // starts the next transaction here, so reads and assignments in between take no lock.
    if (st.fWrites && ps->fBeginPending) {
        if (!BeginWrite(ps, pd))
            return false;
        ps->fBeginPending = false;
    }
    switch (st.kind) {
    case PlKind::Null:
        return true;
    case PlKind::Commit:
    case PlKind::Rollback: {
        // cFireDepth above zero means a trigger is running, and ending the transaction there would
        // end that of the statement which fired it.
        if (ps->cFireDepth > 0) {
            *pd = MakeError(-4092, st.kind == PlKind::Commit ? "COMMIT" : "ROLLBACK");
            return false;
        }
        // With no transaction open there is nothing to send to SQLite, which would report an
        // error, but the session flags are still cleared.
        if (!sqlite3_get_autocommit(ps->db)) {
            int rc = sqlite3_exec(ps->db, st.kind == PlKind::Commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr,
                                  nullptr);
            if (rc != SQLITE_OK) {
                *pd = SqliteError(ps, rc, nullptr);
                return false;
            }
        }
        ps->fInTxn = false;
        ps->fReadOnlyTxn = false;
        EndWrite(ps);
        // begun again only by a later write, so a block ending in COMMIT holds no lock
        ps->fBeginPending = true;
        return true;
    }
    case PlKind::Call:
        return CallProcedure(ps, st, env, depth, pd);
    case PlKind::Sql:
        return RunSql(ps, st, env, pd);
    default:
        break;
    }
    if (st.iForUpdateWaitMs != kNotForUpdate) {
        // the rows are locked until the transaction ends: here by the file's write lock
        ps->iLockWaitMs = st.iForUpdateWaitMs;
        bool fLocked = BeginWrite(ps, pd);
        ps->iLockWaitMs = -1;
        if (!fLocked)
            return false;
    }
    {
        // Assign and SelectInto share this path, as an assignment is a select of one row with no
        // FROM.
        Prepared q;
        if (!Prepare(ps, st.vcSql, st.vBinds, env, &q, pd))
            return false;
        int rc = sqlite3_step(q.p);
        if (rc == SQLITE_DONE) {
            *pd = MakeError(-1403);
            return false;
        }
        if (rc != SQLITE_ROW) {
            *pd = SqliteError(ps, rc, nullptr);
            return false;
        }
        int cols = sqlite3_column_count(q.p);
        // SELECT a, b INTO x has two columns for one target and gives -913; one column for two
        // targets gives -947.
        if (cols != static_cast<int>(st.vTargets.size())) {
            *pd = MakeError(cols > static_cast<int>(st.vTargets.size()) ? -913 : -947);
            return false;
        }
        // The values are copied before the next step, which would invalidate them. That step looks
        // for a second row and gives -1422 if there is one. Targets change only afterwards, so a
        // select that fails leaves the variables untouched.
        std::vector<PlVal> vals;
        for (int c = 0; c < cols; ++c)
            vals.push_back(ValueOf(q.p, c));
        if (st.kind == PlKind::SelectInto) {
            rc = sqlite3_step(q.p);
            if (rc == SQLITE_ROW) {
                *pd = MakeError(-1422);
                return false;
            }
        }
        for (int c = 0; c < cols; ++c)
            (*env)[st.vTargets[c]] = vals[c];
    }
    return true;
}

// Stops at the first statement that fails. CallProcedure passes no piLine, so an error inside a
// procedure is reported at the line of the call.
bool RunList(Session* ps, const std::vector<PlStmt>& list, Env* env, int depth, Diag* pd, int* piLine)
{
    for (const PlStmt& st : list)
        if (!RunOne(ps, st, env, depth, pd)) {
            if (piLine)
                *piLine = st.iLine;
            return false;
        }
    return true;
}

bool Writes(const PlBlock& b)
{
    // Looking at vStmts is enough, since vInit holds only assignments. A SELECT ... FOR UPDATE is
    // not counted; RunOne takes the lock when it reaches it.
    for (const PlStmt& s : b.vStmts)
        if (s.fWrites || s.kind == PlKind::Commit || s.kind == PlKind::Rollback)
            return true;
    return false;
}

// Binds that a block assigns (and so hands back).
void Assigned(const std::vector<PlStmt>& list, std::vector<std::string>* out)
{
    // The list may hold duplicates and "$" names; RunBlock compares it with bind names, which have
    // no "$". A bind passed to a call is listed even if the parameter turns out to be IN, as the
    // parameters are not known here.
    for (const PlStmt& s : list) {
        for (const std::string& k : s.vTargets)
            out->push_back(k);
        for (size_t a = 0; a < s.vArgTarget.size(); ++a)
            if (!s.vArgTarget[a].empty())
                out->push_back(s.vArgTarget[a]);
    }
}

}  // namespace

bool ParseBlock(Session* ps, const std::string& text, std::shared_ptr<PlBlock>* pp, Diag* pd)
{
    std::vector<Tok> t = Tokenize(text);
    auto blk = std::make_shared<PlBlock>();
    blk->dbParse = ps->db;
    if (!ParseBody(t, 0, blk.get(), true, pd))
        return false;
    // Cleared so that the block, which may be kept for later runs, does not hold on to the
    // connection it was parsed with.
    blk->dbParse = nullptr;
    *pp = blk;
    return true;
}

// Runs a parsed block in three stages: read the binds into an Env, run declarations and statements
// inside a savepoint if the block writes, then hand the assigned binds back. On false *pd is set
// and the caller's bind buffers have not been given to FetchRow unless that call itself failed.
bool RunBlock(Session* ps, Stmt* pst, SQLDA* bind, Diag* pd)
{
    PlBlock& blk = *pst->pBlock;
    size_t nb = blk.vBindNames.size();
    if (nb > 0 && (!bind || bind->F < static_cast<int32_t>(nb))) {
        *pd = MakeError(-1008);
        return false;
    }
    Env env;
    // Bind values come in through a SELECT of the binds, so they convert as any bind does.
    std::string sel = "SELECT ";
    // For three binds this gives "SELECT ?1,?2,?3". The same text serves again at the end to send
    // the results back.
    for (size_t k = 0; k < nb; ++k)
        sel += (k ? ",?" : "?") + std::to_string(k + 1);
    if (nb > 0) {
        Prepared q;
        if (sqlite3_prepare_v2(ps->db, sel.c_str(), -1, &q.p, nullptr) != SQLITE_OK) {
            *pd = SqliteError(ps, SQLITE_ERROR, nullptr);
            return false;
        }
        if (!BindRow(ps, q.p, static_cast<int>(nb), bind, 0, pd))
            return false;
        if (sqlite3_step(q.p) != SQLITE_ROW) {
            *pd = SqliteError(ps, SQLITE_ERROR, nullptr);
            return false;
        }
        for (size_t k = 0; k < nb; ++k)
            env[blk.vBindNames[k]] = ValueOf(q.p, static_cast<int>(k));
    }
    bool fWrites = Writes(blk);
    if (fWrites) {
        // a read-only transaction refuses the block's first write itself, when it comes to it
        if (!ps->fReadOnlyTxn && !BeginWrite(ps, pd))
            return false;
        // Set after BeginWrite, so that the savepoint lies inside a write transaction. Started on
        // its own it would open a deferred one, which takes no lock until the first write.
        sqlite3_exec(ps->db, "SAVEPOINT orart_block", nullptr, nullptr, nullptr);
    }
    ps->fBeginPending = false;
    bool fOk = RunList(ps, blk.vInit, &env, 0, pd) && RunList(ps, blk.vStmts, &env, 0, pd);
    ps->fBeginPending = false;
    if (!fOk && blk.fOthersNull) {
        fOk = true;
        *pd = Diag();
    }
    if (fWrites) {
        // An unhandled error undoes the whole block, as Oracle does.
        if (!fOk)
            sqlite3_exec(ps->db, "ROLLBACK TO orart_block", nullptr, nullptr, nullptr);
        // ROLLBACK TO undoes the changes but leaves the savepoint in place, so the release is
        // needed after an error too.
        sqlite3_exec(ps->db, "RELEASE orart_block", nullptr, nullptr, nullptr);
        if (sqlite3_get_autocommit(ps->db))
            ps->fInTxn = false;
    }
    if (!fOk) {
        pd->vcMsg += "\nORA-06512: at line 1";
        return false;
    }
    // Hand assigned binds back through the descriptor's own types.
    std::vector<std::string> assigned;
    Assigned(blk.vStmts, &assigned);
    if (nb == 0 || assigned.empty())
        return true;
    Prepared q;
    if (sqlite3_prepare_v2(ps->db, sel.c_str(), -1, &q.p, nullptr) != SQLITE_OK) {
        *pd = SqliteError(ps, SQLITE_ERROR, nullptr);
        return false;
    }
    for (size_t k = 0; k < nb; ++k)
        BindVal(q.p, static_cast<int>(k + 1), env[blk.vBindNames[k]]);
    if (sqlite3_step(q.p) != SQLITE_ROW) {
        *pd = SqliteError(ps, SQLITE_ERROR, nullptr);
        return false;
    }
    // A shallow copy of the caller's descriptor with its own N and V. A bind that the block did
    // not assign gets a null address, so its buffer is not passed on for writing. vals has to live
    // until FetchRow is done.
    SQLDA out = *bind;
    out.N = static_cast<int32_t>(nb);
    std::vector<char*> vals(nb, nullptr);
    for (size_t k = 0; k < nb; ++k) {
        bool fBack = false;
        for (const std::string& a : assigned)
            if (a == blk.vBindNames[k])
                fBack = true;
        vals[k] = fBack ? bind->V[k] : nullptr;
    }
    out.V = vals.data();
    Stmt tmp;
    // tmp only borrows the statement so that FetchRow can read from it. The pointer is cleared
    // again below, leaving q as its single owner.
    tmp.pStmt = q.p;
    tmp.vCols.assign(nb, ColDesc());
    bool fCut = false;
    bool fDone = FetchRow(ps, &tmp, &out, 0, &fCut, pd);
    tmp.pStmt = nullptr;
    return fDone;
}

// Differs from ParseBlock in leaving dbParse null, so the writes of a trigger body are rewritten
// without a database at hand.
bool ParseTriggerBody(const std::string& text, std::shared_ptr<PlBlock>* pp, Diag* pd)
{
    std::vector<Tok> t = Tokenize(text);
    auto blk = std::make_shared<PlBlock>();
    if (!ParseBody(t, 0, blk.get(), true, pd))
        return false;
    *pp = blk;
    return true;
}

bool AssignsBind(const PlBlock& blk)
{
    // Keys without a leading "$" are binds. This covers assignment and INTO targets; a bind passed
    // to an OUT parameter cannot be recognized from the parsed text and is caught by
    // RunTriggerBody after the run.
    for (const std::vector<PlStmt>* list : {&blk.vInit, &blk.vStmts})
        for (const PlStmt& s : *list)
            for (const std::string& k : s.vTargets)
                if (k.empty() || k[0] != '$')
                    return true;
    return false;
}

bool RunTriggerBody(Session* ps, const PlBlock& blk, std::map<std::string, sqlite3_value*>& binds, int* piLine,
                    Diag* pd)
{
    Env env;
    for (const auto& kv : binds)
        env[kv.first] = ValueOf(kv.second);
    // The values as they came in, kept to compare with the Env after the body has run.
    const Env given = env;
    if (!RunList(ps, blk.vInit, &env, 0, pd, piLine) || !RunList(ps, blk.vStmts, &env, 0, pd, piLine)) {
        if (!blk.fOthersNull)
            return false;
        *pd = Diag();   // EXCEPTION WHEN OTHERS THEN NULL: what ran before the error stays
    }
    // a procedure's OUT argument cannot change the row either
    for (const auto& kv : env) {
        if (kv.first.empty() || kv.first[0] == '$')
            continue;
        auto it = given.find(kv.first);
        // A bind missing from the given ones can only have been added by a lookup, as NULL, so it
        // is compared with a default PlVal and passes unless something was assigned to it. The
        // check also runs after an error that WHEN OTHERS swallowed.
        if (!SameVal(kv.second, it != given.end() ? it->second : PlVal())) {
            *pd = MakeError(-3001, "changing :NEW or :OLD values in a trigger");
            return false;
        }
    }
    return true;
}

// Handles CREATE, and passes DROP, ALTER and CREATE TRIGGER to the trigger functions. A unit that
// does not compile is still stored, with status INVALID: the call then returns true and *pfValid
// is false. Returning false means that nothing was stored.
bool CompileUnit(Session* ps, const std::string& text, bool* pfValid, Diag* pd)
{
    std::vector<Tok> t = Tokenize(text);
    size_t n = t.size();
    size_t i = NextSig(t, 0, n);
    *pfValid = true;
    if (i < n && IsKw(t[i], "DROP"))
        return DropTrigger(ps, text, pd);
    if (i < n && IsKw(t[i], "ALTER"))
        return AlterTrigger(ps, text, pd);
    i = NextSig(t, i + 1, n);
    bool fReplace = false;
    if (i < n && IsKw(t[i], "OR")) {
        fReplace = true;
        // The inner NextSig finds the word after OR and the outer one moves past it, to the type
        // of the unit.
        i = NextSig(t, NextSig(t, i + 1, n) + 1, n);
    }
    std::string type = i < n ? t[i].up : std::string();
    if (type == "TRIGGER")
        return CreateTrigger(ps, text, pfValid, pd);
    i = NextSig(t, i + 1, n);
    if (type == "PACKAGE" && i < n && IsKw(t[i], "BODY")) {
        type = "PACKAGE BODY";
        i = NextSig(t, i + 1, n);
    }
    if (i >= n || t[i].k != Tk::Id) {
        *pd = MakeError(-900);
        return false;
    }
    std::string name = t[i].up;
    std::string parsedName;
    std::shared_ptr<PlBlock> blk;
    // The reason a procedure does not parse is dropped here, as the outcome is reported through
    // *pfValid. Units of other types are not parsed at all and count as invalid. The name is taken
    // from the tokens above, because parsedName may be unset after a failure.
    Diag ignored;
    *pfValid = type == "PROCEDURE" && ParseProcedure(text, &parsedName, &blk, &ignored, ps->db);
    // The write lock is taken before the name is looked up, so no other connection can store a
    // unit of that name between the lookup and the insert.
    if (!BeginWrite(ps, pd))
        return false;
    ps->cInternal++;
    sqlite3_stmt* p = nullptr;
    // a unit replaces only one of its own type (triggers share the names)
    std::string had;
    if (sqlite3_prepare_v2(ps->db, "SELECT TYPE FROM ORART$SOURCE WHERE NAME = ?1", -1, &p, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(p, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(p) == SQLITE_ROW)
            had = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
    }
    sqlite3_finalize(p);
    p = nullptr;
    // This has to come before the insert: with OR REPLACE, creating a procedure would otherwise
    // silently overwrite a trigger of the same name. The early return lowers cInternal itself.
    if (!had.empty() && had != type) {
        ps->cInternal--;
        *pd = MakeError(-955);
        return false;
    }
    const char* sql = fReplace ? "INSERT OR REPLACE INTO ORART$SOURCE(NAME, TYPE, OWNER, TEXT, STATUS, CREATED) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, datetime('now','localtime'))"
                               : "INSERT INTO ORART$SOURCE(NAME, TYPE, OWNER, TEXT, STATUS, CREATED) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, datetime('now','localtime'))";
    int rc = sqlite3_prepare_v2(ps->db, sql, -1, &p, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(p, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 2, type.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 3, ps->vcUser.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 4, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 5, *pfValid ? "VALID" : "INVALID", -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(p);
    }
    sqlite3_finalize(p);
    ps->cInternal--;
    bool fOk = rc == SQLITE_DONE;
    // Without OR REPLACE an existing unit of the same name and type violates the primary key, and
    // that is reported as -955, the name being in use.
    if (!fOk)
        *pd = (rc & 0xFF) == SQLITE_CONSTRAINT ? MakeError(-955) : SqliteError(ps, rc, nullptr);
    return fOk;
}

}  // namespace orart
