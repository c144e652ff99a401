// The fake ODBC driver manager: the entry points of the loader's table over records of
// its own, scripted through the control calls of fakedm.h.
#include "fakedm.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "odbcdm.h"

using namespace odbcdm;

// C linkage and default visibility keep these names unmangled and exported, so that dlsym finds
// them by the plain strings that odbc_util.cpp passes.
#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr Ret kOk = 0;
constexpr Ret kInfo = 1;
constexpr Ret kErr = -1;
constexpr Ret kInvalid = -2;
constexpr Ret kNoData = 100;

// SQLConnect copies the definition into the connection, so redefining or resetting a source leaves
// connections already made as they were.
struct SourceDef {
    std::string dbms, driver, password;
    int activeStatements = 0, commitBehaviour = 1, rollbackBehaviour = 1;
};

struct Diag {
    std::string state, message;
};

enum class Kind { Env, Dbc, Stmt };

// The record behind a handle of any kind; the handle is simply its address, and the entry points
// cast it back without a check.
struct Obj {
    Kind kind = Kind::Env;
    std::string name;
    Obj* parent = nullptr;
    bool connected = false;
    SourceDef src;
    std::map<int, unsigned long> options;
    // Pending diagnostics, oldest first: calls push at the back and SQLError takes from the front.
    std::vector<Diag> diags;
};

// One scripted answer. The countdown falls with each matching call that reaches the rule, and the
// rule is erased once it has answered.
struct Rule {
    std::string call;
    int countdown;
    Ret rc;
    std::string state, message;
    // Tells a null state, which leaves no diagnostic, from a state that was given.
    bool fHasState;
};

// Guards all the manager's state except gHold. The helpers below take no lock themselves and rely
// on the entry point holding this one.
std::mutex gLock;
std::map<std::string, SourceDef> gSources;
std::vector<Rule> gRules;
std::string gLog;
// Last number given out, indexed by Kind. A reset sets these back to 0 but leaves gLive alone,
// because handles allocated earlier still exist.
int gNext[3] = {0, 0, 0};
int gLive = 0;

// The order must match Kind, whose value is the index.
const char* kPrefix[] = {"env", "dbc", "stmt"};

Obj* New(Kind k, Obj* parent)
{
    auto* o = new Obj();
    o->kind = k;
    // The increment comes first, so the first handles after a reset are "env1", "dbc1" and
    // "stmt1".
    o->name = kPrefix[static_cast<int>(k)] + std::to_string(++gNext[static_cast<int>(k)]);
    o->parent = parent;
    ++gLive;
    return o;
}

// Deletes this record only: children are not followed, and the StmtData of a statement has to be
// erased by the caller.
void Free(Obj* o)
{
    delete o;
    --gLive;
}

void Log(const std::string& line) { gLog += line + "\n"; }

// A call held on its way in (fakedm_hold), under a lock of its own: the manager's
// other calls go on meanwhile.
struct Hold {
    std::mutex mx;
    std::condition_variable cv;
    std::string call;  // empty: none armed
    int countdown = 0;
    // True from the moment a call is caught until it wakes again; fakedm_held waits for it.
    bool fWaiting = false;
    bool fReleased = false;
};
Hold gHold;

// Must run before gLock is taken, or the held call would stop every other call too. With a
// countdown of 2, the first matching call lowers it to 1 and passes, and the second lowers it to 0
// and waits.
void MaybeHold(const char* call)
{
    std::unique_lock<std::mutex> g(gHold.mx);
    if (gHold.call != call || --gHold.countdown > 0) return;
    // Disarms at once, so that further calls of the same name pass while this one waits.
    gHold.call.clear();
    gHold.fWaiting = true;
    gHold.cv.notify_all();
    // The wait gives up gHold.mx, which lets fakedm_held and fakedm_release in; the predicate
    // guards against spurious wakeups.
    gHold.cv.wait(g, [] { return gHold.fReleased; });
    // Both flags go back to false here, otherwise the next held call would find itself already
    // released.
    gHold.fWaiting = false;
    gHold.fReleased = false;
}

std::string NameOf(void* h) { return h != nullptr ? static_cast<Obj*>(h)->name : "null"; }

// A scripted answer for this call, when one is due.
bool Scripted(const char* call, void* handle, Ret* rc)
{
    // Two rules for the same call, each with a countdown of 1, answer two calls in turn: the first
    // one returns before the second is counted.
    for (size_t i = 0; i < gRules.size(); ++i) {
        Rule& r = gRules[i];
        if (r.call != call || --r.countdown > 0) continue;
        *rc = r.rc;
        // SQLAllocEnv passes a null handle, so its scripted answer can leave no diagnostic.
        if (handle != nullptr && r.fHasState) static_cast<Obj*>(handle)->diags.push_back({r.state, r.message});
        // Erasing ends the life of r, so its code, state and message have been copied out above.
        gRules.erase(gRules.begin() + static_cast<long>(i));
        return true;
    }
    return false;
}

// Logs the call and hands its code back, so an entry point can end in one expression. Success adds
// nothing to the line; a fetch at the end reads "SQLFetch stmt1 = 100".
Ret Done(const std::string& line, Ret rc)
{
    Log(line + (rc != kOk ? " = " + std::to_string(rc) : ""));
    return rc;
}

std::string Str(const Char* s, SmallInt cb)
{
    if (s == nullptr) return "<null>";
    const char* p = reinterpret_cast<const char*>(s);
    // A length of -3 means the text runs to its terminator; other negative lengths give an empty
    // string.
    return cb == -3 ? std::string(p) : std::string(p, static_cast<size_t>(cb < 0 ? 0 : cb));
}

// The length reported is that of the whole text, even when it is cut. "fakeserver" with cbMax 5
// leaves "fake" and a terminator, reports 10 and returns 1. With cbMax 0 or less nothing is
// written and out is not touched.
Ret PutText(const std::string& text, Ptr out, SmallInt cbMax, SmallInt* pcb)
{
    if (pcb != nullptr) *pcb = static_cast<SmallInt>(text.size());
    if (cbMax <= 0) return kInfo;
    const size_t n = std::min(text.size(), static_cast<size_t>(cbMax - 1));
    std::memcpy(out, text.data(), n);
    static_cast<char*>(out)[n] = '\0';
    return n < text.size() ? kInfo : kOk;
}

}  // namespace

namespace {

struct ColDef {
    std::string name;
    int type = 1;
    unsigned long size = 0;
};
struct Result {
    std::vector<ColDef> cols;
    std::vector<std::vector<std::string>> rows;  // "~" is null
};
// The caller's own addresses, written to by every later SQLFetch, so they must stay valid until
// the column is unbound or the statement freed.
struct Binding {
    SmallInt ctype;
    Ptr out;
    Len cbMax;
    Len* pcb;
};
// Only the length pointer is kept, since the value of a parameter is never read.
struct Param {
    Len* pcb;
};
struct StmtData {
    Result result;
    bool fOpen = false;
    // The row the cursor is on. It starts before the first row, because SQLFetch steps before it
    // reads.
    long row = -1;
    std::map<int, Binding> binds;
    std::map<int, Param> params;
    std::map<int, size_t> pieces;  // SQLGetData: bytes handed out of the column
    std::string cursor = "SQL_CUR_FAKE";
};
// Results by kind of call. Opening one copies it and leaves it here, so the same result serves
// later calls until it is replaced or a reset clears it.
std::map<std::string, Result> gResults;
// Keyed by statement handle and filled on first use. A reset does not clear it, so a statement
// that outlives one keeps its cursor and bindings.
std::map<void*, StmtData> gStmts;

// Keeps empty pieces: "a||b" gives three, and an empty string gives one empty piece, so the result
// is never empty.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
        size_t j = s.find(sep, i);
        out.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) return out;
        i = j + 1;
    }
}

// "NAME:type:size,..." on the first line, then rows of values split by '|'.
Result Parse(const char* text)
{
    Result r;
    std::vector<std::string> lines = Split(text, '\n');
    // "ID:4:10" gives type 4 and size 10; a bare "ID" gets type 1 and size 0. An empty first line
    // still makes one column, with an empty name. A type or size that does not start with a number
    // makes std::stoi or std::stoul throw.
    for (const std::string& c : Split(lines[0], ',')) {
        std::vector<std::string> f = Split(c, ':');
        r.cols.push_back({f[0], f.size() > 1 ? std::stoi(f[1]) : 1, f.size() > 2 ? std::stoul(f[2]) : 0});
    }
    // Blank lines are skipped, so a trailing newline adds no row, and a row holding just one empty
    // value cannot be written.
    for (size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty()) r.rows.push_back(Split(lines[i], '|'));
    return r;
}

// Creates an empty record when the handle has none. References stay good while other statements
// are added, as std::map does not move its elements.
StmtData& Data(void* h) { return gStmts[h]; }

void Open(void* h, const std::string& key)
{
    StmtData& d = Data(h);
    auto it = gResults.find(key);
    // A kind with no result set opens an empty one with no columns. The cursor still counts as
    // open, so a fetch answers 100 and not state 24000.
    d.result = it != gResults.end() ? it->second : Result{};
    d.fOpen = true;
    // Only the cursor starts again; column bindings and parameters carry over from one execution
    // to the next.
    d.row = -1;
    d.pieces.clear();
}

std::string ParamsRead(void* h)
{
    std::string out;
    // Reads the lengths through the bound pointers at the time of execution, so the log shows what
    // the caller holds then, for example " p1=5 p2=null". The pointers must still be valid at that
    // point.
    for (auto& [n, p] : Data(h).params)
        out += " p" + std::to_string(n) + "=" + (p.pcb != nullptr ? std::to_string(*p.pcb) : "null");
    return out;
}

// Null when the cursor is before the first row or past the last, or when the row has no such
// column. The row's own length is the limit, so a row may have fewer values than there are
// columns.
const std::string* Cell(StmtData& d, int col)
{
    if (d.row < 0 || d.row >= static_cast<long>(d.result.rows.size())) return nullptr;
    const auto& row = d.result.rows[static_cast<size_t>(d.row)];
    if (col < 1 || col > static_cast<int>(row.size())) return nullptr;
    return &row[static_cast<size_t>(col - 1)];
}

// One value in a buffer type; 1 when a text was cut.
Ret Put(const std::string& v, SmallInt ctype, Ptr out, Len cbMax, Len* pcb)
{
    // A null sets only the length, to -1, and leaves the buffer as it was.
    if (v == "~") {
        if (pcb != nullptr) *pcb = -1;
        return kOk;
    }
    // Types 5 and 4 write a short and an int of fixed width without looking at cbMax; any other
    // type is handed out as text.
    if (ctype == 5) {
        const short n = static_cast<short>(std::stoi(v));
        std::memcpy(out, &n, sizeof n);
        if (pcb != nullptr) *pcb = sizeof n;
        return kOk;
    }
    if (ctype == 4) {
        const int n = std::stoi(v);
        std::memcpy(out, &n, sizeof n);
        if (pcb != nullptr) *pcb = sizeof n;
        return kOk;
    }
    // The full length is set before the size check, so a call with cbMax 0 learns the length and
    // gets 1 with nothing written.
    if (pcb != nullptr) *pcb = static_cast<Len>(v.size());
    if (cbMax <= 0) return kInfo;
    const size_t n = std::min(v.size(), static_cast<size_t>(cbMax - 1));
    std::memcpy(out, v.data(), n);
    static_cast<char*>(out)[n] = '\0';
    return n < v.size() ? kInfo : kOk;
}

}  // namespace

// ---- control ------------------------------------------------------------------------------

FAKE_API void fakedm_reset(void)
{
    // Allocated handles, their count, their statement data and an armed hold all survive a reset.
    // As the numbering restarts, a new handle can bear the same name as an older one still alive.
    std::lock_guard<std::mutex> g(gLock);
    gSources.clear();
    gRules.clear();
    gLog.clear();
    gResults.clear();
    for (int& n : gNext) n = 0;
}

FAKE_API void fakedm_source(const char* dsn, const char* dbms, const char* driver, int activeStatements,
                            int commitBehaviour, int rollbackBehaviour, const char* password)
{
    std::lock_guard<std::mutex> g(gLock);
    gSources[dsn] = SourceDef{dbms, driver, password, activeStatements, commitBehaviour, rollbackBehaviour};
}

FAKE_API void fakedm_fail(const char* call, int nth, int rc, const char* state, const char* message)
{
    std::lock_guard<std::mutex> g(gLock);
    // All strings are copied, so the caller's may go away. An nth of 1, or anything lower, answers
    // the next matching call.
    gRules.push_back({call, nth, static_cast<Ret>(rc), state != nullptr ? state : "", message != nullptr ? message : "",
                      state != nullptr});
}

FAKE_API int fakedm_log(char* buf, int cbBuf)
{
    std::lock_guard<std::mutex> g(gLock);
    if (buf != nullptr && cbBuf > 0) {
        const size_t n = std::min(gLog.size(), static_cast<size_t>(cbBuf - 1));
        std::memcpy(buf, gLog.data(), n);
        buf[n] = '\0';
    }
    // The length leaves out the terminator and does not depend on the buffer, so a first call with
    // a null buffer tells the caller how much to allocate.
    return static_cast<int>(gLog.size());
}

FAKE_API void fakedm_hold(const char* call, int nth)
{
    // Takes the hold's own lock. There is room for one armed call: a new one replaces the last,
    // and a null name disarms it.
    std::lock_guard<std::mutex> g(gHold.mx);
    gHold.call = call != nullptr ? call : "";
    gHold.countdown = nth;
}

FAKE_API int fakedm_held(int ms)
{
    std::unique_lock<std::mutex> g(gHold.mx);
    // Returns at once when a call is already waiting, so it does not matter which of the two
    // threads comes first.
    return gHold.cv.wait_for(g, std::chrono::milliseconds(ms), [] { return gHold.fWaiting; }) ? 1 : 0;
}

FAKE_API void fakedm_release(void)
{
    std::lock_guard<std::mutex> g(gHold.mx);
    gHold.call.clear();
    // Set only when a call is really waiting. A flag left behind by a release with nothing held
    // would let the next held call straight through.
    gHold.fReleased = gHold.fWaiting;
    gHold.cv.notify_all();
}

FAKE_API int fakedm_live(void)
{
    std::lock_guard<std::mutex> g(gLock);
    return gLive;
}

// ---- the manager's entry points -----------------------------------------------------------

#define ENTRY(name, args) FAKE_API Ret name args

ENTRY(SQLAllocEnv, (Handle * ph))
{
    // Each entry point starts this way, with the hold before the lock. __func__ is the entry's own
    // name, which is what fakedm_hold is given.
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    // Any scripted answer, even 0, returns before a handle is made and leaves *ph unwritten.
    if (Scripted("SQLAllocEnv", nullptr, &rc)) return Done("SQLAllocEnv", rc);
    *ph = New(Kind::Env, nullptr);
    return Done("SQLAllocEnv -> " + NameOf(*ph), kOk);
}

ENTRY(SQLAllocConnect, (Handle env, Handle* ph))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    if (Scripted("SQLAllocConnect", env, &rc)) return Done("SQLAllocConnect " + NameOf(env), rc);
    *ph = New(Kind::Dbc, static_cast<Obj*>(env));
    return Done("SQLAllocConnect " + NameOf(env) + " -> " + NameOf(*ph), kOk);
}

ENTRY(SQLConnect, (Handle h, Char* dsn, SmallInt cbDsn, Char* user, SmallInt cbUser, Char* pw, SmallInt cbPw))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(h);
    // The user name goes into the log but is not checked, and the password is kept out of the
    // line.
    const std::string line = "SQLConnect " + o->name + " " + Str(dsn, cbDsn) + " " + Str(user, cbUser);
    Ret rc = kOk;
    // A scripted 1 does not end the call: the connection is made as usual and 1 is returned with
    // its diagnostic pending. Any other scripted code ends it here, unconnected.
    if (Scripted("SQLConnect", h, &rc) && rc != kInfo) return Done(line, rc);
    auto it = gSources.find(Str(dsn, cbDsn));
    if (it == gSources.end()) {
        o->diags.push_back({"IM002", "[fake] Data source name not found"});
        return Done(line, kErr);
    }
    if (Str(pw, cbPw) != it->second.password) {
        o->diags.push_back({"28000", "[fake] password authentication failed"});
        return Done(line, kErr);
    }
    o->connected = true;
    o->src = it->second;
    // Every connect sets option 102 to 1, replacing a value stored on the handle before.
    o->options[102] = 1;
    return Done(line, rc);
}

ENTRY(SQLDisconnect, (Handle h))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    if (Scripted("SQLDisconnect", h, &rc) && rc != kInfo) return Done("SQLDisconnect " + NameOf(h), rc);
    static_cast<Obj*>(h)->connected = false;
    return Done("SQLDisconnect " + NameOf(h), rc);
}

ENTRY(SQLFreeConnect, (Handle h))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    // The line is built first, because the name is gone once the record is freed.
    const std::string line = "SQLFreeConnect " + NameOf(h);
    if (Scripted("SQLFreeConnect", h, &rc)) return Done(line, rc);
    Free(static_cast<Obj*>(h));
    return Done(line, kOk);
}

ENTRY(SQLFreeEnv, (Handle h))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    const std::string line = "SQLFreeEnv " + NameOf(h);
    if (Scripted("SQLFreeEnv", h, &rc)) return Done(line, rc);
    Free(static_cast<Obj*>(h));
    return Done(line, kOk);
}

ENTRY(SQLGetInfo, (Handle h, USmallInt type, Ptr out, SmallInt cbMax, SmallInt* pcb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(h);
    const std::string line = "SQLGetInfo " + o->name + " " + std::to_string(type) + " " + std::to_string(cbMax);
    Ret rc = kOk;
    if (Scripted("SQLGetInfo", h, &rc)) return Done(line, rc);
    // Numeric answers are two bytes wide whatever cbMax says, and report a length of 2.
    auto put16 = [&](int v) {
        const auto w = static_cast<USmallInt>(v);
        std::memcpy(out, &w, sizeof w);
        if (pcb != nullptr) *pcb = sizeof w;
        return Done(line, kOk);
    };
    switch (type) {
    case 1:
        return put16(o->src.activeStatements);
    case 6:
        return Done(line, PutText(o->src.driver, out, cbMax, pcb));
    case 13:
        return Done(line, PutText("fakeserver", out, cbMax, pcb));
    case 17:
        return Done(line, PutText(o->src.dbms, out, cbMax, pcb));
    case 23:
        return put16(o->src.commitBehaviour);
    case 24:
        return put16(o->src.rollbackBehaviour);
    case 14:
        return Done(line, PutText("\\", out, cbMax, pcb));
    default:
        o->diags.push_back({"S1096", "[fake] Information type out of range"});
        return Done(line, kErr);
    }
}

ENTRY(SQLSetConnectOption, (Handle h, USmallInt opt, ULen value))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(h);
    const std::string line =
        "SQLSetConnectOption " + o->name + " " + std::to_string(opt) + " " + std::to_string(static_cast<long>(value));
    Ret rc = kOk;
    if (Scripted("SQLSetConnectOption", h, &rc)) return Done(line, rc);
    // Any option number is accepted and kept, with no need for a connection, and
    // SQLGetConnectOption reads it back.
    o->options[opt] = value;
    return Done(line, kOk);
}

ENTRY(SQLGetConnectOption, (Handle h, USmallInt opt, Ptr out))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(h);
    const std::string line = "SQLGetConnectOption " + o->name + " " + std::to_string(opt);
    Ret rc = kOk;
    if (Scripted("SQLGetConnectOption", h, &rc)) return Done(line, rc);
    if (opt == 109) {
        // The call carries no buffer size, so the caller must have room for 12 bytes, terminator
        // included.
        std::strcpy(static_cast<char*>(out), "fakecatalog");
        return Done(line, kOk);
    }
    // A whole 64-bit word, as the manager's integer options are.
    const ULen v = o->options.count(opt) != 0 ? o->options[opt] : 0x7777777777777777UL;
    // An option never set yields the 0x77 pattern, so a caller that takes the word for a real
    // setting shows up. The full width is written, whatever size the caller expected.
    std::memcpy(out, &v, sizeof v);
    return Done(line, kOk);
}

ENTRY(SQLTransact, (Handle env, Handle dbc, USmallInt type))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLTransact " + NameOf(env) + " " + NameOf(dbc) + " " + std::to_string(type);
    Ret rc = kOk;
    // Nothing is committed or rolled back here; the call is only logged or scripted, and a
    // scripted diagnostic goes to the connection, not the environment.
    if (Scripted("SQLTransact", dbc, &rc)) return Done(line, rc);
    return Done(line, kOk);
}

ENTRY(SQLError, (Handle env, Handle dbc, Handle stmt, Char* state, Integer* native, Char* msg, SmallInt cbMax,
                 SmallInt* pcb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    // The innermost handle given wins: statement, then connection, then environment. This call can
    // be held, but it is neither scripted nor logged.
    auto* o = static_cast<Obj*>(stmt != nullptr ? stmt : dbc != nullptr ? dbc : env);
    if (o == nullptr) return kInvalid;
    if (o->diags.empty()) {
        std::memcpy(state, "00000", 6);
        *native = 0;
        if (cbMax > 0) msg[0] = '\0';
        if (pcb != nullptr) *pcb = 0;
        return kNoData;
    }
    // Copied before the erase destroys it. Each call uses up one diagnostic, even when the message
    // is cut by a short buffer.
    Diag d = o->diags.front();
    o->diags.erase(o->diags.begin());
    // Six bytes are five characters and the terminator, so scripted states have to be five
    // characters long.
    std::memcpy(state, d.state.c_str(), 6);
    *native = 4711;
    return PutText(d.message, msg, cbMax, pcb);
}

ENTRY(SQLAllocStmt, (Handle dbc, Handle* ph))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    const std::string line = "SQLAllocStmt " + NameOf(dbc);
    // As in SQLConnect, a scripted 1 still does the work, so the caller gets a handle along with
    // the warning.
    if (Scripted("SQLAllocStmt", dbc, &rc) && rc != kInfo) return Done(line, rc);
    *ph = New(Kind::Stmt, static_cast<Obj*>(dbc));
    return Done(line + " -> " + NameOf(*ph), rc);
}

ENTRY(SQLFreeStmt, (Handle h, USmallInt opt))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLFreeStmt " + NameOf(h) + " " + std::to_string(opt);
    Ret rc = kOk;
    if (Scripted("SQLFreeStmt", h, &rc) && rc != kInfo) return Done(line, rc);
    // Closing keeps the result itself: the columns can still be described, but a fetch now gives
    // 24000.
    if (opt == 0) gStmts[h].fOpen = false;
    if (opt == 2) gStmts[h].binds.clear();
    if (opt == 3) gStmts[h].params.clear();
    if (opt == 1) {
        // The data must go with the handle, since a later allocation may get the same address and
        // would inherit the old bindings.
        gStmts.erase(h);
        Free(static_cast<Obj*>(h));
    }
    return Done(line, rc);
}

// ---- statements ---------------------------------------------------------------------------

// The result that the next call of the named kind opens ("exec" for SQLExecute and
// SQLExecDirect, else the catalogue call's name).
FAKE_API void fakedm_result(const char* call, const char* text)
{
    std::lock_guard<std::mutex> g(gLock);
    gResults[call] = Parse(text);
}

// Declares rc in the function that uses it, so it can stand there once. Any scripted answer, 1
// included, returns at this point; past it rc is 0.
#define STMT_SCRIPT(name, h, line)          \
    Ret rc = kOk;                           \
    if (Scripted(name, h, &rc)) return Done(line, rc);

ENTRY(SQLExecDirect, (Handle h, Char* sql, Integer cb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLExecDirect " + NameOf(h) + " " + Str(sql, static_cast<SmallInt>(cb)) + ParamsRead(h);
    // Opened before the script is asked, so an execution scripted to return 1 still has rows to
    // fetch.
    Open(h, "exec");
    STMT_SCRIPT("SQLExecDirect", h, line)
    return Done(line, rc);
}

ENTRY(SQLPrepare, (Handle h, Char* sql, Integer cb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    // Preparing opens no result, so a column count asked for before SQLExecute reflects whatever
    // the statement opened last, or 0.
    const std::string line = "SQLPrepare " + NameOf(h) + " " + Str(sql, static_cast<SmallInt>(cb));
    STMT_SCRIPT("SQLPrepare", h, line)
    return Done(line, rc);
}

ENTRY(SQLExecute, (Handle h))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLExecute " + NameOf(h) + ParamsRead(h);
    Open(h, "exec");
    STMT_SCRIPT("SQLExecute", h, line)
    return Done(line, kOk);
}

ENTRY(SQLBindParameter, (Handle h, USmallInt ipar, SmallInt io, SmallInt ctype, SmallInt sqltype, ULen coldef,
                         SmallInt scale, Ptr, Len cbMax, Len* pcb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    // The log line holds the numbers passed but none of the pointers, which keeps it the same from
    // run to run.
    const std::string line = "SQLBindParameter " + NameOf(h) + " " + std::to_string(ipar) + " io" +
                             std::to_string(io) + " c" + std::to_string(ctype) + " t" + std::to_string(sqltype) +
                             " " + std::to_string(coldef) + " " + std::to_string(scale) + " max" +
                             std::to_string(cbMax);
    STMT_SCRIPT("SQLBindParameter", h, line)
    Data(h).params[ipar] = Param{pcb};
    return Done(line, rc);
}

ENTRY(SQLSetParam, (Handle h, USmallInt ipar, SmallInt ctype, SmallInt sqltype, ULen coldef, SmallInt scale, Ptr,
                    Len* pcb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLSetParam " + NameOf(h) + " " + std::to_string(ipar) + " c" + std::to_string(ctype) +
                             " t" + std::to_string(sqltype) + " " + std::to_string(coldef) + " " +
                             std::to_string(scale);
    // Shares its map with SQLBindParameter, so the later of the two calls for a parameter number
    // wins; a scripted answer leaves the earlier binding in place.
    STMT_SCRIPT("SQLSetParam", h, line)
    Data(h).params[ipar] = Param{pcb};
    return Done(line, rc);
}

ENTRY(SQLSetCursorName, (Handle h, Char* name, SmallInt cb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLSetCursorName " + NameOf(h) + " " + Str(name, cb);
    STMT_SCRIPT("SQLSetCursorName", h, line)
    Data(h).cursor = Str(name, cb);
    return Done(line, rc);
}

ENTRY(SQLGetCursorName, (Handle h, Char* out, SmallInt cbMax, SmallInt* pcb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLGetCursorName " + NameOf(h);
    STMT_SCRIPT("SQLGetCursorName", h, line)
    return Done(line, PutText(Data(h).cursor, out, cbMax, pcb));
}

ENTRY(SQLNumResultCols, (Handle h, SmallInt* pn))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLNumResultCols " + NameOf(h);
    *pn = static_cast<SmallInt>(Data(h).result.cols.size());
    // The count is already written by now, so the caller gets it even with a scripted answer.
    STMT_SCRIPT("SQLNumResultCols", h, line)
    return Done(line, rc);
}

ENTRY(SQLDescribeCol, (Handle h, USmallInt icol, Char* name, SmallInt cbMax, SmallInt* pcbName, SmallInt* ptype,
                       ULen* pcoldef, SmallInt* pscale, SmallInt* pnull))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLDescribeCol " + NameOf(h) + " " + std::to_string(icol);
    STMT_SCRIPT("SQLDescribeCol", h, line)
    StmtData& d = Data(h);
    // Columns count from 1, so both 0 and anything past the last one are refused.
    if (icol < 1 || icol > d.result.cols.size()) {
        static_cast<Obj*>(h)->diags.push_back({"S1002", "[fake] Invalid column number"});
        return Done(line, kErr);
    }
    const ColDef& c = d.result.cols[icol - 1];
    *ptype = static_cast<SmallInt>(c.type);
    *pcoldef = c.size;  // all 64 bits
    *pscale = 0;
    *pnull = 1;
    return Done(line, PutText(c.name, name, cbMax, pcbName));
}

ENTRY(SQLColAttributes, (Handle h, USmallInt icol, USmallInt attr, Ptr out, SmallInt cbMax, SmallInt* pcb, Len* pn))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLColAttributes " + NameOf(h) + " " + std::to_string(icol) + " " + std::to_string(attr);
    STMT_SCRIPT("SQLColAttributes", h, line)
    StmtData& d = Data(h);
    // Asks about the whole result, so it is answered before the column number is checked.
    if (attr == 0) {
        *pn = static_cast<Len>(d.result.cols.size());
        return Done(line, kOk);
    }
    if (icol < 1 || icol > d.result.cols.size()) {
        static_cast<Obj*>(h)->diags.push_back({"S1002", "[fake] Invalid column number"});
        return Done(line, kErr);
    }
    const ColDef& c = d.result.cols[icol - 1];
    switch (attr) {
    case 1:
        return Done(line, PutText(c.name, out, cbMax, pcb));
    case 2:
        *pn = c.type;
        break;
    // Attribute 7 answers 1 and attribute 5 answers 0; all the others get the column size.
    default:
        *pn = attr == 5 || attr == 7 ? (attr == 7 ? 1 : 0) : static_cast<Len>(c.size);
        break;
    }
    return Done(line, kOk);
}

ENTRY(SQLBindCol, (Handle h, USmallInt icol, SmallInt ctype, Ptr out, Len cbMax, Len* pcb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLBindCol " + NameOf(h) + " " + std::to_string(icol) + " c" + std::to_string(ctype);
    // Below, a null buffer unbinds the column, and any other replaces the binding it had.
    STMT_SCRIPT("SQLBindCol", h, line)
    if (out == nullptr)
        Data(h).binds.erase(icol);
    else
        Data(h).binds[icol] = Binding{ctype, out, cbMax, pcb};
    return Done(line, rc);
}

ENTRY(SQLFetch, (Handle h))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLFetch " + NameOf(h);
    STMT_SCRIPT("SQLFetch", h, line)
    StmtData& d = Data(h);
    if (!d.fOpen) {
        static_cast<Obj*>(h)->diags.push_back({"24000", "[fake] Invalid cursor state"});
        return Done(line, kErr);
    }
    // With two rows the cursor goes from -1 to 0, 1 and then 2, which answers 100 and leaves the
    // bound buffers alone. Further fetches keep answering 100.
    if (++d.row >= static_cast<long>(d.result.rows.size())) return Done(line, kNoData);
    // The offsets of SQLGetData belong to the row just left.
    d.pieces.clear();
    Ret out = kOk;
    for (auto& [n, b] : d.binds) {
        const std::string* v = Cell(d, n);
        // A bound column that the row lacks is passed over and its buffer left as it was.
        if (v != nullptr && Put(*v, b.ctype, b.out, b.cbMax, b.pcb) == kInfo) out = kInfo;
    }
    // One diagnostic covers the row, however many of its columns were cut.
    if (out == kInfo) static_cast<Obj*>(h)->diags.push_back({"01004", "[fake] Data truncated"});
    return Done(line, out);
}

ENTRY(SQLGetData, (Handle h, USmallInt icol, SmallInt ctype, Ptr out, Len cbMax, Len* pcb))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLGetData " + NameOf(h) + " " + std::to_string(icol);
    STMT_SCRIPT("SQLGetData", h, line)
    StmtData& d = Data(h);
    const std::string* v = Cell(d, icol);
    if (v == nullptr) {
        static_cast<Obj*>(h)->diags.push_back({"S1002", "[fake] Invalid column number"});
        return Done(line, kErr);
    }
    // Nulls and values that are not of type 1 are handed out whole, and can be read again any
    // number of times.
    if (*v == "~" || ctype != 1) return Done(line, Put(*v, ctype, out, cbMax, pcb));
    size_t& done = d.pieces[icol];
    // The test for done > 0 lets an empty value through on its first read; without it, 0 >= 0
    // would answer 100 at once.
    if (done > 0 && done >= v->size()) return Done(line, kNoData);
    const std::string rest = v->substr(done);
    Ret r = Put(rest, ctype, out, cbMax, pcb);
    // One byte of each buffer goes to the terminator. "abcdef" read with cbMax 4 gives "abc" with
    // length 6 and code 1, then "def" with length 3 and code 0, then 100.
    done += r == kInfo ? static_cast<size_t>(std::max<Len>(cbMax - 1, 0)) : rest.size();
    if (done == 0) done = 1;  // an empty value is handed out once
    if (r == kInfo) static_cast<Obj*>(h)->diags.push_back({"01004", "[fake] Data truncated"});
    return Done(line, r);
}

ENTRY(SQLRowCount, (Handle h, Len* pn))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    // The count is a fixed 3, whatever was executed.
    const std::string line = "SQLRowCount " + NameOf(h);
    STMT_SCRIPT("SQLRowCount", h, line)
    *pn = 3;  // all 64 bits
    return Done(line, rc);
}

ENTRY(SQLCancel, (Handle h))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    // Leaves the cursor open and does not wake a held call. As a held call does not own gLock,
    // this one can run while another waits.
    const std::string line = "SQLCancel " + NameOf(h);
    STMT_SCRIPT("SQLCancel", h, line)
    return Done(line, rc);
}

// One name serves as rule, log text and result key. Unlike an execution, the script is asked
// before Open, so a scripted answer leaves the previous result in place. The search patterns are
// neither used nor logged.
#define CATALOGUE(name, args, hv)              \
    ENTRY(name, args)                          \
    {                                          \
        MaybeHold(__func__);                   \
        std::lock_guard<std::mutex> g(gLock);  \
        const std::string line = #name " " + NameOf(hv); \
        STMT_SCRIPT(#name, hv, line)           \
        Open(hv, #name);                       \
        return Done(line, rc);                 \
    }
CATALOGUE(SQLTables, (Handle h, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt), h)
CATALOGUE(SQLColumns, (Handle h, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt), h)
ENTRY(SQLTablePrivileges, (Handle h, Char*, SmallInt, Char* schema, SmallInt cbSchema, Char* table, SmallInt cbTable))
{
    MaybeHold(__func__);
    std::lock_guard<std::mutex> g(gLock);
    // Written out in full because, unlike the calls made by the macro, it logs the schema and
    // table it was given.
    const std::string line = "SQLTablePrivileges " + NameOf(h) + " " + Str(schema, cbSchema) + " " + Str(table, cbTable);
    STMT_SCRIPT("SQLTablePrivileges", h, line)
    Open(h, "SQLTablePrivileges");
    return Done(line, rc);
}
CATALOGUE(SQLPrimaryKeys, (Handle h, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt), h)
#ifndef FAKEDM_SHORT
// The short build lacks this one, for the loader's missing-entry case.
CATALOGUE(SQLSpecialColumns, (Handle h, USmallInt, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt, USmallInt, USmallInt), h)
#endif
