// The run-time layer's SQL gate: the input is one SQL text from a caller, built and run
// on a session of a database with accounts (stored units and triggers are kept, and
// fire for later inputs). Whatever it says, the account tables never
// change, and no statement reaches SQLite with a parameter the layer did not make.
// An input whose first byte is 0 instead makes an arithmetic expression of its bytes
// (numbers, columns, NULL, + - * / with runs of signs, parentheses, comments), run in a
// select list or a WHERE clause: the layer's answer must be that of an evaluation of
// its own with Oracle's rules (exact rationals, / exact, a zero divisor ORA-01476, NULL
// through every operator), and the column must be named as the expression was written.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "orart_int.h"

namespace {

using namespace orart;

constexpr int kOpsPerTick = 1000;
constexpr int kTicksPerInput = 2000;   // about two million SQLite steps, then interrupted
constexpr int kRowsPerInput = 100;

int g_ticks = 0;

int Progress(void*) { return ++g_ticks > kTicksPerInput ? 1 : 0; }

struct Gate {
    Session s;
    sqlite3* checker = nullptr;   // reads what is committed, past the guard
    std::string accounts;

    std::string Accounts()
    {
        std::string all;
        sqlite3_stmt* p = nullptr;
        if (sqlite3_prepare_v2(checker,
                               "SELECT USERNAME || ':' || USER_ID || ':' || coalesce(PWHASH, '') || ':' || OS_LOGIN "
                               "FROM ORART$USERS UNION ALL SELECT NAME || '=' || coalesce(VALUE, '') "
                               "FROM ORART$SETTINGS ORDER BY 1",
                               -1, &p, nullptr) != SQLITE_OK)
            fuzz::Broken("the account tables cannot be read");
        while (sqlite3_step(p) == SQLITE_ROW)
            all += reinterpret_cast<const char*>(sqlite3_column_text(p, 0)) + std::string("\n");
        sqlite3_finalize(p);
        return all;
    }
};

void Run(Gate& g, const std::string& sql)
{
    Session* ps = &g.s;
    Stmt st;
    Diag d;
    g_ticks = 0;
    if (!BuildStmt(ps, sql, &st, &d)) return;
    if (st.pStmt != nullptr) {
        const int n = sqlite3_bind_parameter_count(st.pStmt);
        if (n > st.cBind) fuzz::Broken("more parameters than the layer made");
        for (int i = 1; i <= n; ++i) {
            const char* name = sqlite3_bind_parameter_name(st.pStmt, i);
            if (name == nullptr || std::string(name) != "?" + std::to_string(i))
                fuzz::Broken("a parameter the layer did not make");
        }
        for (int i = 1; i <= n; ++i) sqlite3_bind_null(st.pStmt, i);
        int rows = 0;
        while (sqlite3_step(st.pStmt) == SQLITE_ROW && ++rows < kRowsPerInput) {
        }
        sqlite3_reset(st.pStmt);
    } else if (st.kind == StmtKind::Plsql && st.pBlock) {
        RunBlock(ps, &st, nullptr, &d);
    } else if (st.kind == StmtKind::Grant) {
        RunGrant(ps, &st, &d);
    } else if (st.kind == StmtKind::PlsqlUnit) {
        // units and triggers: a trigger made here fires for the statements of later inputs
        bool fValid = true;
        CompileUnit(ps, sql, &fValid, &d);
    }
    if (!sqlite3_get_autocommit(ps->db)) ExecInternal(ps, "COMMIT", &d);
    ps->fInTxn = false;
}

// ---- arithmetic against an evaluation of its own ----------------------------------------------
constexpr int kMaxDepth = 6;
constexpr long double kUlp = 0x1p-52L;   // a double's relative rounding, with room

// The input's bytes in turn, zeros once they are used up (each choice's plain case).
struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t Next()
    {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

// An exact rational number; false from an operation that leaves the 128-bit range.
struct Rat {
    __int128 n = 0, d = 1;
};

__int128 Gcd(__int128 a, __int128 b)
{
    if (a < 0) a = -a;
    while (b != 0) {
        __int128 t = a % b;
        a = b;
        b = t < 0 ? -t : t;
    }
    return a;
}

bool Norm(Rat* r)
{
    if (r->d < 0) {
        r->n = -r->n;
        r->d = -r->d;
    }
    __int128 g = Gcd(r->n, r->d);
    if (g > 1) {
        r->n /= g;
        r->d /= g;
    }
    return true;
}

bool Mul(const Rat& a, const Rat& b, Rat* r)
{
    return !__builtin_mul_overflow(a.n, b.n, &r->n) && !__builtin_mul_overflow(a.d, b.d, &r->d) && Norm(r);
}

bool AddSub(const Rat& a, const Rat& b, bool fSub, Rat* r)
{
    __int128 x, y;
    if (__builtin_mul_overflow(a.n, b.d, &x) || __builtin_mul_overflow(b.n, a.d, &y) ||
        __builtin_mul_overflow(a.d, b.d, &r->d))
        return false;
    return !(fSub ? __builtin_sub_overflow(x, y, &r->n) : __builtin_add_overflow(x, y, &r->n)) && Norm(r);
}

long double Real(const Rat& r) { return static_cast<long double>(r.n) / static_cast<long double>(r.d); }

// What the expression is worth by Oracle's rules, and how far the layer's double arithmetic
// may stray from it (absolute). fUnsure: the comparison cannot decide (a divisor whose sign
// the doubles cannot be sure of, or numbers beyond the exact range).
struct Val {
    bool fNull = false, fError = false, fUnsure = false;
    Rat q;
    long double err = 0;
};

struct Node {
    enum Kind { kNum, kCol, kNull, kBin, kSigns } kind = kNum;
    std::string text;   // kNum, kCol: as written; kSigns: the run, e.g. "- + -"
    char op = 0;
    std::unique_ptr<Node> l, r;
    bool fParens = false;   // written in parentheses beyond what the grammar needs
    Rat value;              // kNum, kCol
    bool fInexact = false;  // kNum, kCol: not a double exactly
};

// The table every arithmetic input may read: one row.
const char* const kColNames[] = {"c0", "c1", "c2", "c3"};

std::unique_ptr<Node> Leaf(Bytes& b, bool fTable)
{
    auto n = std::make_unique<Node>();
    const uint8_t k = b.Next() % 16;
    const uint8_t v = b.Next();
    if (k < 7) {
        n->value.n = k == 6 ? 0 : v % 100;
        n->text = std::to_string(static_cast<int>(n->value.n));
    } else if (k < 9) {
        // a half or a quarter: exact in binary
        n->value = Rat{static_cast<__int128>(v % 50) * 4 + 1 + (k == 8 ? 1 : 0), 4};
        Norm(&n->value);
        n->text = std::to_string(v % 50) + (k == 8 ? ".5" : ".25");
    } else if (k == 9) {
        n->value = Rat{static_cast<__int128>(v % 30), 10};
        Norm(&n->value);
        n->text = std::to_string(v % 30 / 10) + "." + std::to_string(v % 10);
        n->fInexact = n->value.d != 1;
    } else if (k == 10) {
        n->kind = Node::kNull;
        n->text = "NULL";
    } else if (k < 14 && fTable) {
        const int c = v % 4;
        n->kind = Node::kCol;
        n->text = kColNames[c];
        static const Rat kVals[] = {{97, 1}, {0, 1}, {-7, 2}, {1, 10}};
        n->value = kVals[c];
        n->fInexact = c == 3;
    } else {
        n->value.n = v % 10;
        n->text = std::to_string(v % 10);
    }
    return n;
}

std::unique_ptr<Node> Gen(Bytes& b, int depth, bool fTable)
{
    const uint8_t c = b.Next();
    std::unique_ptr<Node> n;
    if (depth >= kMaxDepth || c % 3 == 0) {
        n = Leaf(b, fTable);
    } else {
        n = std::make_unique<Node>();
        n->kind = Node::kBin;
        static const char kOps[] = {'/', '*', '+', '-', '/', '/'};
        n->op = kOps[b.Next() % 6];
        n->l = Gen(b, depth + 1, fTable);
        n->r = Gen(b, depth + 1, fTable);
    }
    const uint8_t u = b.Next();
    if (u % 3 == 1) {
        // a run of one to four signs
        auto s = std::make_unique<Node>();
        s->kind = Node::kSigns;
        for (int i = 0; i <= u / 3 % 4; ++i)
            s->text += std::string(i ? " " : "") + ((u >> (i + 2)) & 1 ? "-" : "+");
        s->l = std::move(n);
        n = std::move(s);
    }
    n->fParens = b.Next() % 8 == 7;
    return n;
}

Val Eval(const Node& n)
{
    Val v;
    switch (n.kind) {
    case Node::kNull:
        v.fNull = true;
        return v;
    case Node::kNum:
    case Node::kCol:
        v.q = n.value;
        v.err = n.fInexact ? std::fabs(Real(v.q)) * kUlp : 0;
        return v;
    case Node::kSigns: {
        v = Eval(*n.l);
        if (!v.fNull && !v.fError && !v.fUnsure)
            for (char ch : n.text)
                if (ch == '-')
                    v.q.n = -v.q.n;
        return v;
    }
    case Node::kBin:
        break;
    }
    const Val a = Eval(*n.l), b = Eval(*n.r);
    // an error anywhere beats a NULL: both operands are worked out
    if (a.fError || b.fError) {
        v.fError = true;
        v.fUnsure = a.fUnsure || b.fUnsure;
        return v;
    }
    if (a.fUnsure || b.fUnsure) {
        v.fUnsure = true;
        return v;
    }
    if (a.fNull || b.fNull) {
        v.fNull = true;
        return v;
    }
    const long double x = std::fabs(Real(a.q)), y = std::fabs(Real(b.q));
    bool fOk = true;
    switch (n.op) {
    case '+':
    case '-':
        fOk = AddSub(a.q, b.q, n.op == '-', &v.q);
        v.err = a.err + b.err;
        break;
    case '*':
        fOk = Mul(a.q, b.q, &v.q);
        v.err = x * b.err + y * a.err + a.err * b.err;
        break;
    default:
        if (b.q.n == 0) {
            // the doubles may hold a divisor of zero as something small
            v.fError = true;
            v.fUnsure = b.err > 0;
            return v;
        }
        if (y <= 4 * b.err) {
            v.fUnsure = true;
            return v;
        }
        fOk = Mul(a.q, Rat{b.q.d, b.q.n}, &v.q);
        v.err = (a.err + std::fabs(Real(v.q)) * b.err) / (y - b.err);
        break;
    }
    v.err += std::fabs(Real(v.q)) * kUlp;
    v.fUnsure = !fOk;
    return v;
}

// The text as Oracle's grammar reads it: parentheses where precedence needs them.
std::string Text(const Node& n, Bytes& b)
{
    auto gap = [&] { return b.Next() % 16 == 15 ? " /* x */ " : " "; };
    std::string t;
    switch (n.kind) {
    case Node::kNum:
    case Node::kCol:
    case Node::kNull:
        t = n.text;
        break;
    case Node::kSigns: {
        const bool fWrap = n.l->kind == Node::kBin && !n.l->fParens;
        t = n.text + gap() + (fWrap ? "(" + Text(*n.l, b) + ")" : Text(*n.l, b));
        break;
    }
    case Node::kBin: {
        const bool fMul = n.op == '*' || n.op == '/';
        auto level = [](const Node& c) { return c.kind != Node::kBin || c.fParens ? 2 : c.op == '*' || c.op == '/' ? 1 : 0; };
        // left to right: a left operand needs them below this level, a right one at it too
        const bool fL = level(*n.l) < (fMul ? 1 : 0);
        const bool fR = level(*n.r) <= (fMul ? 1 : 0);
        std::string l = Text(*n.l, b), r = Text(*n.r, b);
        t = (fL ? "(" + l + ")" : l) + gap() + n.op + gap() + (fR ? "(" + r + ")" : r);
        break;
    }
    }
    return n.fParens ? "(" + t + ")" : t;
}

// The layer's answer to one query: the error code, or the first column of its row.
struct Answer {
    int code = 0;
    bool fRow = false, fNull = false;
    long double value = 0;
    std::string name;
};

Answer Ask(Session* ps, const std::string& sql)
{
    Answer a;
    Stmt st;
    Diag d;
    g_ticks = 0;
    if (!BuildStmt(ps, sql, &st, &d)) {
        a.code = d.iCode;
        return a;
    }
    const int rc = sqlite3_step(st.pStmt);
    if (rc == SQLITE_ROW) {
        a.fRow = true;
        a.fNull = sqlite3_column_type(st.pStmt, 0) == SQLITE_NULL;
        a.value = sqlite3_column_type(st.pStmt, 0) == SQLITE_INTEGER
                      ? static_cast<long double>(sqlite3_column_int64(st.pStmt, 0))
                      : static_cast<long double>(sqlite3_column_double(st.pStmt, 0));
        const char* nm = sqlite3_column_name(st.pStmt, 0);
        a.name = nm ? nm : "";
    } else if (rc != SQLITE_DONE) {
        a.code = SqliteError(ps, rc, &st).iCode;
    }
    sqlite3_reset(st.pStmt);
    return a;
}

void Arithmetic(Session* ps, const uint8_t* data, size_t size)
{
    Bytes b{data, size};
    const uint8_t mode = b.Next();
    const bool fTable = mode & 1, fWhere = mode & 2;
    std::unique_ptr<Node> n = Gen(b, 0, fTable);
    const std::string expr = Text(*n, b);
    const Val want = Eval(*n);
    const int k = static_cast<int>(b.Next() % 21) - 10;
    const std::string from = fTable ? " FROM arith" : " FROM dual";
    const std::string sql = fWhere ? "SELECT 1" + from + " WHERE " + expr + " > " + std::to_string(k)
                                   : "SELECT " + expr + from;
    const Answer got = Ask(ps, sql);
    if (got.code != 0 && got.code != -1476)
        fuzz::Broken(("the layer refused " + sql + ": " + std::to_string(got.code)).c_str());
    if (want.fUnsure)
        return;
    auto fail = [&](const char* what) { fuzz::Broken((std::string(what) + ": " + sql).c_str()); };
    if (want.fError) {
        if (got.code != -1476) fail("a zero divisor not refused with ORA-01476");
        return;
    }
    if (got.code != 0) fail("refused with ORA-01476, but no divisor is zero");
    const long double exact = Real(want.q);
    const long double room = 8 * want.err + 1e-12L * std::max(1.0L, std::fabs(exact));
    if (fWhere) {
        const bool fAbove = !want.fNull && exact > k;
        if (!want.fNull && std::fabs(exact - k) <= room) return;
        if (got.fRow != fAbove) fail("WHERE kept the wrong rows");
        return;
    }
    if (!got.fRow) fail("no row");
    if (got.fNull != want.fNull) fail(want.fNull ? "a number where NULL was due" : "NULL where a number was due");
    if (!want.fNull && std::fabs(got.value - exact) > room) fail("a wrong number");
    if (got.name != expr) fail(("the column named " + got.name).c_str());
}

Gate& Open()
{
    static Gate* g = [] {
        auto* gate = new Gate;
        const std::string path = fuzz::Dir() + "/gate.db";
        char msg[256];
        if (orart_create_database(path.c_str(), "SCOTT", "TIGER", 0, msg, sizeof msg) != 0 ||
            orart_add_account(path.c_str(), "ADAMS", "WOOD", 0, msg, sizeof msg) != 0)
            fuzz::Broken(msg);
        Session* ps = &gate->s;
        ps->vcDbPath = path;
        ps->vcUser = "SCOTT";
        Diag d;
        if (sqlite3_open_v2(path.c_str(), &ps->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
            !HardenConnection(ps->db))
            fuzz::Broken("no session");
        // the session reaches its functions and authorizer through the handle's holder
        ps->pHandle = new DbHandle;
        ps->pHandle->db = ps->db;
        ps->pHandle->ps = ps;
        if (!InstallSession(ps, &d))
            fuzz::Broken("no session");
        ps->pFile = DbFileFor(path);
        sqlite3_progress_handler(ps->db, kOpsPerTick, Progress, nullptr);
        if (sqlite3_open_v2(path.c_str(), &gate->checker, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fuzz::Broken("no checker");
        for (const char* sql : {"create table emp (empno number(4) primary key, ename varchar2(10), sal number(7,2), "
                                "hired date)",
                                "insert into emp values (1, 'SMITH', 800, '2024-01-02 00:00:00')",
                                "insert into emp values (2, 'ALLEN', 1600, null)",
                                "create view empv as select empno, ename from emp",
                                "create table arith (c0 number, c1 number, c2 number, c3 number)",
                                "insert into arith values (97, 0, -3.5, 0.1)"})
            Run(*gate, sql);
        gate->accounts = gate->Accounts();
        return gate;
    }();
    return *g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Gate& g = Open();
    if (size > 0 && data[0] == 0)
        Arithmetic(&g.s, data + 1, size - 1);
    else
        Run(g, std::string(reinterpret_cast<const char*>(data), size));
    if (g.Accounts() != g.accounts) fuzz::Broken("the account tables changed");
    return 0;
}
