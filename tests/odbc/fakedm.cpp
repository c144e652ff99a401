// The fake ODBC driver manager: the entry points of the loader's table over records of
// its own, scripted through the control calls of fakedm.h.
#include "fakedm.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "odbcdm.h"

using namespace odbcdm;

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr Ret kOk = 0;
constexpr Ret kInfo = 1;
constexpr Ret kErr = -1;
constexpr Ret kInvalid = -2;
constexpr Ret kNoData = 100;

struct SourceDef {
    std::string dbms, driver, password;
    int activeStatements = 0, commitBehaviour = 1, rollbackBehaviour = 1;
};

struct Diag {
    std::string state, message;
};

enum class Kind { Env, Dbc, Stmt };

struct Obj {
    Kind kind = Kind::Env;
    std::string name;
    Obj* parent = nullptr;
    bool connected = false;
    SourceDef src;
    std::map<int, unsigned long> options;
    std::vector<Diag> diags;
};

struct Rule {
    std::string call;
    int countdown;
    Ret rc;
    std::string state, message;
    bool fHasState;
};

std::mutex gLock;
std::map<std::string, SourceDef> gSources;
std::vector<Rule> gRules;
std::string gLog;
int gNext[3] = {0, 0, 0};
int gLive = 0;

const char* kPrefix[] = {"env", "dbc", "stmt"};

Obj* New(Kind k, Obj* parent)
{
    auto* o = new Obj();
    o->kind = k;
    o->name = kPrefix[static_cast<int>(k)] + std::to_string(++gNext[static_cast<int>(k)]);
    o->parent = parent;
    ++gLive;
    return o;
}

void Free(Obj* o)
{
    delete o;
    --gLive;
}

void Log(const std::string& line) { gLog += line + "\n"; }

std::string NameOf(void* h) { return h != nullptr ? static_cast<Obj*>(h)->name : "null"; }

// A scripted answer for this call, when one is due.
bool Scripted(const char* call, void* handle, Ret* rc)
{
    for (size_t i = 0; i < gRules.size(); ++i) {
        Rule& r = gRules[i];
        if (r.call != call || --r.countdown > 0) continue;
        *rc = r.rc;
        if (handle != nullptr && r.fHasState) static_cast<Obj*>(handle)->diags.push_back({r.state, r.message});
        gRules.erase(gRules.begin() + static_cast<long>(i));
        return true;
    }
    return false;
}

Ret Done(const std::string& line, Ret rc)
{
    Log(line + (rc != kOk ? " = " + std::to_string(rc) : ""));
    return rc;
}

std::string Str(const Char* s, SmallInt cb)
{
    if (s == nullptr) return "<null>";
    const char* p = reinterpret_cast<const char*>(s);
    return cb == -3 ? std::string(p) : std::string(p, static_cast<size_t>(cb < 0 ? 0 : cb));
}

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

// ---- control ------------------------------------------------------------------------------

FAKE_API void fakedm_reset(void)
{
    std::lock_guard<std::mutex> g(gLock);
    gSources.clear();
    gRules.clear();
    gLog.clear();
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
    return static_cast<int>(gLog.size());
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
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    if (Scripted("SQLAllocEnv", nullptr, &rc)) return Done("SQLAllocEnv", rc);
    *ph = New(Kind::Env, nullptr);
    return Done("SQLAllocEnv -> " + NameOf(*ph), kOk);
}

ENTRY(SQLAllocConnect, (Handle env, Handle* ph))
{
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    if (Scripted("SQLAllocConnect", env, &rc)) return Done("SQLAllocConnect " + NameOf(env), rc);
    *ph = New(Kind::Dbc, static_cast<Obj*>(env));
    return Done("SQLAllocConnect " + NameOf(env) + " -> " + NameOf(*ph), kOk);
}

ENTRY(SQLConnect, (Handle h, Char* dsn, SmallInt cbDsn, Char* user, SmallInt cbUser, Char* pw, SmallInt cbPw))
{
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(h);
    const std::string line = "SQLConnect " + o->name + " " + Str(dsn, cbDsn) + " " + Str(user, cbUser);
    Ret rc = kOk;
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
    o->options[102] = 1;
    return Done(line, rc);
}

ENTRY(SQLDisconnect, (Handle h))
{
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    if (Scripted("SQLDisconnect", h, &rc) && rc != kInfo) return Done("SQLDisconnect " + NameOf(h), rc);
    static_cast<Obj*>(h)->connected = false;
    return Done("SQLDisconnect " + NameOf(h), rc);
}

ENTRY(SQLFreeConnect, (Handle h))
{
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    const std::string line = "SQLFreeConnect " + NameOf(h);
    if (Scripted("SQLFreeConnect", h, &rc)) return Done(line, rc);
    Free(static_cast<Obj*>(h));
    return Done(line, kOk);
}

ENTRY(SQLFreeEnv, (Handle h))
{
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    const std::string line = "SQLFreeEnv " + NameOf(h);
    if (Scripted("SQLFreeEnv", h, &rc)) return Done(line, rc);
    Free(static_cast<Obj*>(h));
    return Done(line, kOk);
}

ENTRY(SQLGetInfo, (Handle h, USmallInt type, Ptr out, SmallInt cbMax, SmallInt* pcb))
{
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(h);
    const std::string line = "SQLGetInfo " + o->name + " " + std::to_string(type) + " " + std::to_string(cbMax);
    Ret rc = kOk;
    if (Scripted("SQLGetInfo", h, &rc)) return Done(line, rc);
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
    default:
        o->diags.push_back({"S1096", "[fake] Information type out of range"});
        return Done(line, kErr);
    }
}

ENTRY(SQLSetConnectOption, (Handle h, USmallInt opt, ULen value))
{
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(h);
    const std::string line =
        "SQLSetConnectOption " + o->name + " " + std::to_string(opt) + " " + std::to_string(static_cast<long>(value));
    Ret rc = kOk;
    if (Scripted("SQLSetConnectOption", h, &rc)) return Done(line, rc);
    o->options[opt] = value;
    return Done(line, kOk);
}

ENTRY(SQLGetConnectOption, (Handle h, USmallInt opt, Ptr out))
{
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(h);
    const std::string line = "SQLGetConnectOption " + o->name + " " + std::to_string(opt);
    Ret rc = kOk;
    if (Scripted("SQLGetConnectOption", h, &rc)) return Done(line, rc);
    if (opt == 109) {
        std::strcpy(static_cast<char*>(out), "fakecatalog");
        return Done(line, kOk);
    }
    // A whole 64-bit word, as the manager's integer options are.
    const ULen v = o->options.count(opt) != 0 ? o->options[opt] : 0x7777777777777777UL;
    std::memcpy(out, &v, sizeof v);
    return Done(line, kOk);
}

ENTRY(SQLTransact, (Handle env, Handle dbc, USmallInt type))
{
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLTransact " + NameOf(env) + " " + NameOf(dbc) + " " + std::to_string(type);
    Ret rc = kOk;
    if (Scripted("SQLTransact", dbc, &rc)) return Done(line, rc);
    return Done(line, kOk);
}

ENTRY(SQLError, (Handle env, Handle dbc, Handle stmt, Char* state, Integer* native, Char* msg, SmallInt cbMax,
                 SmallInt* pcb))
{
    std::lock_guard<std::mutex> g(gLock);
    auto* o = static_cast<Obj*>(stmt != nullptr ? stmt : dbc != nullptr ? dbc : env);
    if (o == nullptr) return kInvalid;
    if (o->diags.empty()) {
        std::memcpy(state, "00000", 6);
        *native = 0;
        if (cbMax > 0) msg[0] = '\0';
        if (pcb != nullptr) *pcb = 0;
        return kNoData;
    }
    Diag d = o->diags.front();
    o->diags.erase(o->diags.begin());
    std::memcpy(state, d.state.c_str(), 6);
    *native = 4711;
    return PutText(d.message, msg, cbMax, pcb);
}

ENTRY(SQLAllocStmt, (Handle dbc, Handle* ph))
{
    std::lock_guard<std::mutex> g(gLock);
    Ret rc = kOk;
    const std::string line = "SQLAllocStmt " + NameOf(dbc);
    if (Scripted("SQLAllocStmt", dbc, &rc) && rc != kInfo) return Done(line, rc);
    *ph = New(Kind::Stmt, static_cast<Obj*>(dbc));
    return Done(line + " -> " + NameOf(*ph), rc);
}

ENTRY(SQLFreeStmt, (Handle h, USmallInt opt))
{
    std::lock_guard<std::mutex> g(gLock);
    const std::string line = "SQLFreeStmt " + NameOf(h) + " " + std::to_string(opt);
    Ret rc = kOk;
    if (Scripted("SQLFreeStmt", h, &rc) && rc != kInfo) return Done(line, rc);
    if (opt == 1) Free(static_cast<Obj*>(h));
    return Done(line, rc);
}

ENTRY(SQLExecDirect, (Handle h, Char* sql, Integer cb))
{
    std::lock_guard<std::mutex> g(gLock);
    return Done("SQLExecDirect " + NameOf(h) + " " + Str(sql, static_cast<SmallInt>(cb)), kOk);
}

// The statement calls the driver does not make yet: logged, answered with success.
#define QUIET(name, args)                              \
    ENTRY(name, args)                                  \
    {                                                  \
        std::lock_guard<std::mutex> g(gLock);          \
        return Done(#name, kOk);                       \
    }
QUIET(SQLPrepare, (Handle, Char*, Integer))
QUIET(SQLExecute, (Handle))
QUIET(SQLBindParameter, (Handle, USmallInt, SmallInt, SmallInt, SmallInt, ULen, SmallInt, Ptr, Len, Len*))
QUIET(SQLSetParam, (Handle, USmallInt, SmallInt, SmallInt, ULen, SmallInt, Ptr, Len*))
QUIET(SQLSetCursorName, (Handle, Char*, SmallInt))
QUIET(SQLGetCursorName, (Handle, Char*, SmallInt, SmallInt*))
QUIET(SQLNumResultCols, (Handle, SmallInt*))
QUIET(SQLDescribeCol, (Handle, USmallInt, Char*, SmallInt, SmallInt*, SmallInt*, ULen*, SmallInt*, SmallInt*))
QUIET(SQLColAttributes, (Handle, USmallInt, USmallInt, Ptr, SmallInt, SmallInt*, Len*))
QUIET(SQLBindCol, (Handle, USmallInt, SmallInt, Ptr, Len, Len*))
QUIET(SQLFetch, (Handle))
QUIET(SQLGetData, (Handle, USmallInt, SmallInt, Ptr, Len, Len*))
QUIET(SQLRowCount, (Handle, Len*))
QUIET(SQLCancel, (Handle))
QUIET(SQLTables, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt))
QUIET(SQLColumns, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt))
QUIET(SQLTablePrivileges, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt))
QUIET(SQLPrimaryKeys, (Handle, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt))
#ifndef FAKEDM_SHORT
// The short build lacks this one, for the loader's missing-entry case.
QUIET(SQLSpecialColumns, (Handle, USmallInt, Char*, SmallInt, Char*, SmallInt, Char*, SmallInt, USmallInt, USmallInt))
#endif
