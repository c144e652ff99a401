// The SQL monitor beside the database library it drives, in one run, as an application
// reaches it: through the dispatcher libsqlmon_rt, which serves the calls with
// libsqlmon_s. Workloads:
//  - 1,000,000 rows fetched in arrays of 100 (_SqxDynFetch into host arrays: an integer
//    and three texts, against SQLFetch into column arrays of the same sizes);
//  - 100,000 executions of a prepared INSERT with an integer and two texts (_SqxExecute
//    against SQLExecute), rolled back every 1,000;
//  - 1,000,000 calls of _SqxRowCount through the dispatcher against the same calls made
//    on the implementation itself: the dispatcher's own cost per call.
// A round runs one whole pass of each side of a workload with the two sides taking turns
// step by step (a fetch of one array, 1,000 executions, 10,000 calls), the side that goes
// first alternating from step to step, so that whatever else the machine does at a moment
// falls on both alike; each step is timed, a round's ratio is the ratio of its sums, and
// the median and spread of the per-round ratios are printed (aim: at most 1.05 for the
// first two). Also printed: the pool blocks the monitor takes per row and per execution
// once its statements have run once (aim: none).
// SQLMON_BENCH_ROUNDS (9) sets the rounds; SQLMON_BENCH_PROFILE=fetch or insert runs the
// monitor's side of that workload alone, lfetch or linsert the library's, for a profiler.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appplt.h"
#include "bench_util.h"
#include "dbgate/sqlcli.h"
#include "sqlmon/sqlmon_rt.h"

namespace {

using bench::kArray;
using bench::kQuery;
using bench::kRows;
constexpr int kInserts = 100000;
constexpr int kStep = 1000;  // executions a step
constexpr int kCalls = 1000000;
constexpr int kCallStep = 10000;
constexpr char kInsert[] = "insert into ins values (?, ?, ?)";
constexpr char kIdent[] = "bench";
constexpr int16_t kKind = 1;
constexpr SQLINTEGER kAttrRowArraySize = 27;
constexpr SQLINTEGER kAttrRowsFetched = 26;
constexpr SQLINTEGER kIsInteger = -6;
constexpr SQLINTEGER kIsPointer = -4;
constexpr int kName = 30, kAmount = 16, kCreated = 19;  // host text lengths

std::string g_dir, g_password;

[[noreturn]] void Fail(const std::string& why)
{
    fprintf(stderr, "sqlmon_bench: %s\n", why.c_str());
    exit(1);
}

int EnvInt(const char* name, int dflt)
{
    const char* v = getenv(name);
    return v != nullptr && atoi(v) > 0 ? atoi(v) : dflt;
}

// The driver (oralink92_m, the multi-thread build) reads its limits from DBGATE_M.INI;
// the library finds the driver through DBGATE_S.INI.
void Setup()
{
    const bench::PrivateDirs d = bench::MakePrivateDirs("sqlmon-bench");
    g_dir = d.dir;
    const std::string& conf = d.conf;
    g_password = bench::RandomPassword();
    const std::string db = bench::CreateBenchDatabase(g_password.c_str());
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h, "create table ins (id number(10), name varchar2(30), note varchar2(30))", nullptr, nullptr,
                 nullptr);
    sqlite3_close(h);
    bench::WriteText(g_dir + "/DBINITRC", "BENCH\ndbtype ORACLE\nusername bench\npassword " + g_password + "\n&\n");
    const std::string select = "SelectSize=" + std::to_string(kArray) + "\n";
    bench::WriteText(conf + "/DBGATE_S.INI", "[ORACLE]\nCLIDRIVER=oralink92_m\n" + select);
    bench::WriteText(conf + "/DBGATE_M.INI", "[ORACLE]\n" + select);
}

SMONREQHEAD Head(SMONDAT* ctx, int32_t id) { return {kIdent, kKind, 0, ctx, id}; }

struct MonitorSession {
    SMONDAT* ctx = nullptr;
    bool Open()
    {
        char name[] = "BENCH";
        SMONREQ req{};
        req.sKind = 2;
        req.cbDbName = 5;
        req.vcDbName = name;
        if (_SqxDbmsConnect(&req) != SMON_SUCCESS) return false;
        ctx = req.pSmonDat;
        return true;
    }
    ~MonitorSession()
    {
        SMONREQ req{};
        req.sKind = 3;
        req.pSmonDat = ctx;
        if (ctx != nullptr) _SqxTerm(&req);
    }
};

struct LibrarySession {
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT hstmt = nullptr;
    bool Open()
    {
        SQLAllocEnv(&henv);
        SQLAllocConnect(henv, &hdbc);
        if (SQLConnect(hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("BENCH")), SQL_NTS, nullptr, 0, nullptr,
                       0) != SQL_SUCCESS)
            return false;
        return SQLAllocStmt(hdbc, &hstmt) == SQL_SUCCESS;
    }
    ~LibrarySession()
    {
        if (hstmt != nullptr) SQLFreeStmt(hstmt, SQL_DROP);
        if (hdbc != nullptr) SQLDisconnect(hdbc), SQLFreeConnect(hdbc);
        if (henv != nullptr) SQLFreeEnv(henv);
    }
};

// Host arrays of the fetch.
struct FetchArrays {
    int32_t id[kArray];
    char name[kArray][kName + 1];
    char amount[kArray][kAmount + 1];
    char created[kArray][kCreated + 1];
};

// ---- the monitor's side ---------------------------------------------------------------------

struct MonitorFetch {
    MonitorSession m;
    FetchArrays a{};
    int32_t id = 0;
    void Open()
    {
        if (!m.Open()) Fail("cannot connect through the monitor");
        char text[] = "select id, name, amount, created from big";
        if (_SqxPrepare(kIdent, kKind, 0, m.ctx, 0, text, &id) != SMON_SUCCESS ||
            _SqxExecute(Head(m.ctx, id)) != SMON_SUCCESS)
            Fail("cannot prepare the query");
        _SqxOBind(Head(m.ctx, id), SMON_HOST_LONG, kArray, 1, 4, 0, a.id);
        _SqxOBind(Head(m.ctx, id), SMON_HOST_TEXT, kArray, 1, kName, 0, a.name);
        _SqxOBind(Head(m.ctx, id), SMON_HOST_TEXT, kArray, 1, kAmount, 0, a.amount);
        _SqxOBind(Head(m.ctx, id), SMON_HOST_TEXT, kArray, 1, kCreated, 0, a.created);
        _SqxUnBind(Head(m.ctx, id), SQL_CLOSE);
    }
    int32_t rows = 0;
    int16_t rc = SMON_SUCCESS;
    bool Begin()
    {
        rows = 0;
        rc = SMON_SUCCESS;
        return _SqxExecute(Head(m.ctx, id)) == SMON_SUCCESS &&
               _SqxParamOptions(m.ctx, id, kArray, &rows) == SMON_SUCCESS;
    }
    // One array; false at the end.
    bool Step()
    {
        rc = _SqxDynFetch(Head(m.ctx, id));
        benchmark::DoNotOptimize(a.id[0]);
        return rc == SMON_SUCCESS;
    }
    bool End()
    {
        _SqxUnBind(Head(m.ctx, id), SQL_CLOSE);
        return rc == SMON_NO_DATA && rows == kRows;
    }
    // One pass over the query; the rows delivered.
    long Pass()
    {
        if (!Begin()) return -1;
        while (Step()) {
        }
        return End() ? rows : -1;
    }
};

// Host values of insert i.
struct InsertRow {
    int32_t id = 0;
    char name[kName + 1] = {};
    char note[kName + 1] = {};
    void Set(int i)
    {
        id = i;
        snprintf(name, sizeof name, "customer %d", i);
        snprintf(note, sizeof note, "note %d", i % 977);
    }
};

struct MonitorInsert {
    MonitorSession m;
    InsertRow v;
    int32_t id = 0;
    void Open()
    {
        if (!m.Open()) Fail("cannot connect through the monitor");
        char text[sizeof kInsert];
        memcpy(text, kInsert, sizeof kInsert);
        if (_SqxPrepare(kIdent, kKind, 0, m.ctx, 0, text, &id) != SMON_SUCCESS) Fail("cannot prepare the insert");
        _SqxIBind(Head(m.ctx, id), SMON_HOST_LONG, 1, 1, 4, 0, &v.id, 99);
        _SqxIBind(Head(m.ctx, id), SMON_HOST_TEXT, 1, 1, kName, 0, v.name, 99);
        _SqxIBind(Head(m.ctx, id), SMON_HOST_TEXT, 1, 1, kName, 0, v.note, 99);
    }
    int next = 0;
    bool fOk = true;
    bool Begin() { return next = 0, fOk = true; }
    // kStep executions in a transaction of their own, rolled back so that the other side
    // can write to the file; false once all are done.
    bool Step()
    {
        for (const int end = next + kStep; fOk && next < end; ++next) {
            v.Set(next);
            fOk = _SqxExecute(Head(m.ctx, id)) == SMON_SUCCESS;
        }
        SMONREQ rollback{};
        rollback.pSmonDat = m.ctx;
        rollback.fSqlType = 20;  // keeps the prepared statement
        fOk = _SqxTransact(&rollback) == SMON_SUCCESS && fOk;
        return fOk && next < kInserts;
    }
    bool End() const { return fOk; }
    bool Pass()
    {
        Begin();
        while (Step()) {
        }
        return End();
    }
};

// ---- the library's side -------------------------------------------------------------------------

struct LibraryFetch {
    LibrarySession l;
    FetchArrays a{};
    SQLINTEGER cb[4][kArray];
    void Open()
    {
        if (!l.Open()) Fail("cannot connect through the library");
    }
    SQLUINTEGER fetched = 0;
    SQLRETURN rc = SQL_SUCCESS;
    bool Begin()
    {
        fetched = 0;
        rc = SQL_SUCCESS;
        if (SQLExecDirect(l.hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS) != SQL_SUCCESS)
            return false;
        SQLSetStmtAttr(l.hstmt, kAttrRowArraySize, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(kArray)),
                       kIsInteger);
        SQLSetStmtAttr(l.hstmt, kAttrRowsFetched, &fetched, kIsPointer);
        SQLBindCol(l.hstmt, 1, SQL_C_LONG, a.id, 4, cb[0]);
        SQLBindCol(l.hstmt, 2, SQL_C_CHAR, a.name, kName + 1, cb[1]);
        SQLBindCol(l.hstmt, 3, SQL_C_CHAR, a.amount, kAmount + 1, cb[2]);
        SQLBindCol(l.hstmt, 4, SQL_C_CHAR, a.created, kCreated + 1, cb[3]);
        return true;
    }
    bool Step()
    {
        rc = SQLFetch(l.hstmt);
        benchmark::DoNotOptimize(a.id[0]);
        return rc == SQL_SUCCESS;
    }
    bool End()
    {
        SQLFreeStmt(l.hstmt, SQL_CLOSE);
        return rc == SQL_NO_DATA_FOUND && fetched == static_cast<SQLUINTEGER>(kRows);
    }
    long Pass()
    {
        if (!Begin()) return -1;
        while (Step()) {
        }
        return End() ? static_cast<long>(fetched) : -1;
    }
};

struct LibraryInsert {
    LibrarySession l;
    InsertRow v;
    SQLINTEGER cbId = 4, cbName = SQL_NTS, cbNote = SQL_NTS;
    void Open()
    {
        if (!l.Open()) Fail("cannot connect through the library");
        if (SQLPrepare(l.hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kInsert)), SQL_NTS) != SQL_SUCCESS)
            Fail("cannot prepare the insert");
        SQLBindParam(l.hstmt, 1, SQL_C_LONG, SQL_INTEGER, 4, 0, &v.id, &cbId);
        SQLBindParam(l.hstmt, 2, SQL_C_CHAR, SQL_VARCHAR, kName + 1, 0, v.name, &cbName);
        SQLBindParam(l.hstmt, 3, SQL_C_CHAR, SQL_VARCHAR, kName + 1, 0, v.note, &cbNote);
    }
    int next = 0;
    bool fOk = true;
    bool Begin() { return next = 0, fOk = true; }
    bool Step()
    {
        for (const int end = next + kStep; fOk && next < end; ++next) {
            v.Set(next);
            fOk = SQLExecute(l.hstmt) == SQL_SUCCESS;
        }
        fOk = SQLTransact(nullptr, l.hdbc, SQL_ROLLBACK_KEEP) == SQL_SUCCESS && fOk;
        return fOk && next < kInserts;
    }
    bool End() const { return fOk; }
    bool Pass()
    {
        Begin();
        while (Step()) {
        }
        return End();
    }
};

// ---- the dispatcher's own cost --------------------------------------------------------------------

// The implementation the dispatcher serves the calls with, loaded again by the same path:
// the same library, so both sides work on the same context.
using RowCountFn = decltype(&_SqxRowCount);
RowCountFn ImplRowCount()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&_SqxRowCount), &info) == 0 || info.dli_fname == nullptr)
        Fail("cannot find the dispatcher");
    const std::string lib = std::filesystem::path(info.dli_fname).parent_path() / "libsqlmon_s.so";
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (h == nullptr) Fail("the dispatcher has not loaded " + lib);
    auto fn = reinterpret_cast<RowCountFn>(dlsym(h, "_SqxRowCount"));
    if (fn == nullptr) Fail("no _SqxRowCount in " + lib);
    return fn;
}

struct Calls {
    RowCountFn fn;
    SMONDAT* ctx;
    int done = 0;
    bool fOk = true;
    bool Begin() { return done = 0, fOk = true; }
    bool Step()
    {
        int32_t rows = 0;
        for (int i = 0; fOk && i < kCallStep; ++i) fOk = fn(Head(ctx, 0), &rows) == SMON_SUCCESS;
        done += kCallStep;
        return fOk && done < kCalls;
    }
    bool End() const { return fOk; }
};

// ---- rounds -----------------------------------------------------------------------------------------

double RealNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// One side of a workload, run a step at a time.
struct Side {
    std::function<bool()> begin, step, end;
};

template <class T>
Side SideOf(T* t)
{
    return {[t] { return t->Begin(); }, [t] { return t->Step(); }, [t] { return t->End(); }};
}

struct Workload {
    std::string name, aim;
    Side monitor, other;
    std::vector<double> tMon, tOther;
};

// A round of a workload: both sides begun, then their steps in turn, each timed, until
// both have ended; the sums of the steps.
void Round(Workload& w, int r)
{
    if (!w.monitor.begin() || !w.other.begin()) Fail(w.name + ": a side cannot begin");
    double tMon = 0, tOther = 0;
    bool fMon = true, fOther = true;
    auto timed = [](Side& s, bool* fMore, double* t) {
        if (!*fMore) return;
        const double t0 = RealNow();
        *fMore = s.step();
        *t += RealNow() - t0;
    };
    for (int k = 0; fMon || fOther; ++k) {
        if ((k + r) % 2 == 0) {
            timed(w.monitor, &fMon, &tMon);
            timed(w.other, &fOther, &tOther);
        } else {
            timed(w.other, &fOther, &tOther);
            timed(w.monitor, &fMon, &tMon);
        }
    }
    if (!w.monitor.end() || !w.other.end()) Fail(w.name + ": a side did not finish its work");
    w.tMon.push_back(tMon);
    w.tOther.push_back(tOther);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void Report(const Workload& w)
{
    std::vector<double> ratios;
    for (size_t r = 0; r < w.tMon.size(); ++r) ratios.push_back(w.tMon[r] / w.tOther[r]);
    printf("%s\n", w.name.c_str());
    printf("  medians: %.3f s against %.3f s\n", Median(w.tMon), Median(w.tOther));
    printf("  ratio: median %.3f, spread %.3f-%.3f (aim: %s); rounds:", Median(ratios),
           *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
           w.aim.c_str());
    for (double x : ratios) printf(" %.3f", x);
    printf("\n");
}

}  // namespace

int main()
{
    const int rounds = EnvInt("SQLMON_BENCH_ROUNDS", 9);
    const char* profile = getenv("SQLMON_BENCH_PROFILE");
    Setup();
    MonitorFetch mf;
    LibraryFetch lf;
    MonitorInsert mi;
    LibraryInsert li;
    mf.Open();
    lf.Open();
    mi.Open();
    li.Open();
    if (profile != nullptr) {
        // One side alone, its first pass as well, for a profiler.
        const std::string p = profile;
        for (int r = 0; r <= rounds; ++r) {
            const bool fOk = p == "fetch"     ? mf.Pass() == kRows
                             : p == "insert"  ? mi.Pass()
                             : p == "lfetch"  ? lf.Pass() == kRows
                             : p == "linsert" ? li.Pass()
                                              : false;
            if (!fOk) Fail("a pass failed");
        }
        return 0;
    }
    // A first pass each, so that every statement has run once before the counts.
    if (mf.Pass() != kRows || lf.Pass() != kRows || !mi.Pass() || !li.Pass()) Fail("a first pass failed");
    const int64_t before = appplt_test_allocs();
    if (mf.Pass() != kRows) Fail("the monitor did not deliver every row");
    const int64_t afterFetch = appplt_test_allocs();
    if (!mi.Pass()) Fail("the monitor's inserts failed");
    const int64_t afterInsert = appplt_test_allocs();
    Calls viaDispatcher{&_SqxRowCount, mi.m.ctx}, onImplementation{ImplRowCount(), mi.m.ctx};
    std::vector<Workload> ws;
    ws.push_back({"array fetch: 1,000,000 rows in arrays of 100, monitor / library", "at most 1.05", SideOf(&mf),
                  SideOf(&lf), {}, {}});
    ws.push_back({"prepared INSERT: 100,000 executions, monitor / library", "at most 1.05", SideOf(&mi),
                  SideOf(&li), {}, {}});
    ws.push_back({"1,000,000 _SqxRowCount calls, through the dispatcher / on the implementation", "near 1",
                  SideOf(&viaDispatcher), SideOf(&onImplementation), {}, {}});
    for (int r = 0; r < rounds; ++r) {
        for (Workload& w : ws) Round(w, r);
        fprintf(stderr, "round %d of %d done\n", r + 1, rounds);
    }
    double load[3] = {};
    getloadavg(load, 3);
    printf("rounds %d, load average %.1f %.1f %.1f\n", rounds, load[0], load[1], load[2]);
    for (const Workload& w : ws) Report(w);
    printf("pool blocks the monitor takes once its statements have run: %.4f per row fetched, %.4f per "
           "execution (aim: none)\n",
           static_cast<double>(afterFetch - before) / kRows, static_cast<double>(afterInsert - afterFetch) / kInserts);
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
