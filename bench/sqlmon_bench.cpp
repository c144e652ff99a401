// The SQL monitor beside the database library it drives, in one run, as an application
// reaches it: through the dispatcher libsqlmon_rt, which serves the calls with
// libsqlmon_s. Workloads:
//  - 1,000,000 rows fetched in arrays of 100 (_SqxDynFetch into host arrays: an integer
//    and three texts, against SQLFetch into column arrays of the same sizes);
//  - 100,000 executions of a prepared INSERT with an integer and two texts (_SqxExecute
//    against SQLExecute);
//  - 1,000,000 calls of _SqxRowCount through the dispatcher against the same calls made
//    on the implementation itself: the dispatcher's own cost per call.
// Each round runs each side of a workload twice, A B B A with the first side alternating
// from round to round, and keeps each side's quicker run, so that a run another process
// held up counts less; a round's ratio is taken within it, and the median and spread of
// the per-round ratios are printed, for real and for CPU time (aim: at most 1.05 for the
// first two). Also printed: the pool blocks the monitor takes per row and per execution
// once its statements have run once (aim: none).
// SQLMON_BENCH_ROUNDS (9) sets the rounds; SQLMON_BENCH_PROFILE=fetch or insert runs the
// monitor's side of that workload alone, lfetch or linsert the library's, for a profiler.
#include <dlfcn.h>
#include <time.h>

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
constexpr int kCalls = 1000000;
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
    // One pass over the query; the rows delivered.
    long Pass()
    {
        int32_t rows = 0;
        if (_SqxExecute(Head(m.ctx, id)) != SMON_SUCCESS) return -1;
        if (_SqxParamOptions(m.ctx, id, kArray, &rows) != SMON_SUCCESS) return -1;
        int16_t rc = SMON_SUCCESS;
        while ((rc = _SqxDynFetch(Head(m.ctx, id))) == SMON_SUCCESS) benchmark::DoNotOptimize(a.id[0]);
        _SqxUnBind(Head(m.ctx, id), SQL_CLOSE);
        return rc == SMON_NO_DATA ? rows : -1;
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
    bool Pass()
    {
        for (int i = 0; i < kInserts; ++i) {
            v.Set(i);
            if (_SqxExecute(Head(m.ctx, id)) != SMON_SUCCESS) return false;
        }
        SMONREQ rollback{};
        rollback.pSmonDat = m.ctx;
        rollback.fSqlType = 20;  // keeps the prepared statement
        return _SqxTransact(&rollback) == SMON_SUCCESS;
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
    long Pass()
    {
        SQLUINTEGER fetched = 0;
        if (SQLExecDirect(l.hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS) != SQL_SUCCESS)
            return -1;
        SQLSetStmtAttr(l.hstmt, kAttrRowArraySize, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(kArray)),
                       kIsInteger);
        SQLSetStmtAttr(l.hstmt, kAttrRowsFetched, &fetched, kIsPointer);
        SQLBindCol(l.hstmt, 1, SQL_C_LONG, a.id, 4, cb[0]);
        SQLBindCol(l.hstmt, 2, SQL_C_CHAR, a.name, kName + 1, cb[1]);
        SQLBindCol(l.hstmt, 3, SQL_C_CHAR, a.amount, kAmount + 1, cb[2]);
        SQLBindCol(l.hstmt, 4, SQL_C_CHAR, a.created, kCreated + 1, cb[3]);
        SQLRETURN rc = SQL_SUCCESS;
        while ((rc = SQLFetch(l.hstmt)) == SQL_SUCCESS) benchmark::DoNotOptimize(a.id[0]);
        SQLFreeStmt(l.hstmt, SQL_CLOSE);
        return rc == SQL_NO_DATA_FOUND ? static_cast<long>(fetched) : -1;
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
    bool Pass()
    {
        for (int i = 0; i < kInserts; ++i) {
            v.Set(i);
            if (SQLExecute(l.hstmt) != SQL_SUCCESS) return false;
        }
        return SQLTransact(nullptr, l.hdbc, SQL_ROLLBACK_KEEP) == SQL_SUCCESS;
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

bool Calls(RowCountFn fn, SMONDAT* ctx)
{
    int32_t rows = 0;
    for (int i = 0; i < kCalls; ++i)
        if (fn(Head(ctx, 0), &rows) != SMON_SUCCESS) return false;
    return true;
}

// ---- rounds -----------------------------------------------------------------------------------------

struct Times {
    double real, cpu;
};

double CpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double RealNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

Times Timed(const std::function<bool()>& pass, const char* what)
{
    const double r0 = RealNow(), c0 = CpuNow();
    if (!pass()) Fail(std::string(what) + " failed");
    return {RealNow() - r0, CpuNow() - c0};
}

Times Quicker(const Times& a, const Times& b) { return {std::min(a.real, b.real), std::min(a.cpu, b.cpu)}; }

struct Workload {
    std::string name, aim;
    std::function<bool()> monitor, other;
    std::vector<Times> tMon, tOther;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void Report(const Workload& w)
{
    std::vector<double> real, cpu;
    for (size_t r = 0; r < w.tMon.size(); ++r) {
        real.push_back(w.tMon[r].real / w.tOther[r].real);
        cpu.push_back(w.tMon[r].cpu / w.tOther[r].cpu);
    }
    std::vector<double> monReal, otherReal;
    for (size_t r = 0; r < w.tMon.size(); ++r) monReal.push_back(w.tMon[r].real), otherReal.push_back(w.tOther[r].real);
    printf("%s\n", w.name.c_str());
    printf("  medians: %.3f s against %.3f s\n", Median(monReal), Median(otherReal));
    for (const auto& [kind, v] : {std::pair<const char*, const std::vector<double>&>{"real", real}, {"CPU", cpu}}) {
        printf("  ratio (%s): median %.3f, spread %.3f-%.3f (aim: %s); rounds:", kind, Median(v),
               *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), w.aim.c_str());
        for (double x : v) printf(" %.3f", x);
        printf("\n");
    }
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
    const RowCountFn impl = ImplRowCount();
    std::vector<Workload> ws;
    ws.push_back({"array fetch: 1,000,000 rows in arrays of 100, monitor / library", "at most 1.05",
                  [&] { return mf.Pass() == kRows; }, [&] { return lf.Pass() == kRows; }, {}, {}});
    ws.push_back({"prepared INSERT: 100,000 executions, monitor / library", "at most 1.05", [&] { return mi.Pass(); },
                  [&] { return li.Pass(); }, {}, {}});
    ws.push_back({"1,000,000 _SqxRowCount calls, through the dispatcher / on the implementation", "near 1",
                  [&] { return Calls(&_SqxRowCount, mi.m.ctx); }, [&] { return Calls(impl, mi.m.ctx); }, {}, {}});
    for (int r = 0; r < rounds; ++r) {
        for (Workload& w : ws) {
            // A B B A, A alternating: neither side always runs on the other's warm caches.
            auto mon = [&] { return Timed(w.monitor, "the monitor's side"); };
            auto other = [&] { return Timed(w.other, "the other side"); };
            if (r % 2 == 0) {
                const Times m1 = mon(), o1 = other(), o2 = other(), m2 = mon();
                w.tMon.push_back(Quicker(m1, m2));
                w.tOther.push_back(Quicker(o1, o2));
            } else {
                const Times o1 = other(), m1 = mon(), m2 = mon(), o2 = other();
                w.tMon.push_back(Quicker(m1, m2));
                w.tOther.push_back(Quicker(o1, o2));
            }
        }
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
