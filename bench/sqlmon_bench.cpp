// The SQL monitor beside the database library it drives, in one run: 1,000,000 rows
// fetched in arrays of 100 (_SqxDynFetch into host arrays: an integer and three texts,
// against SQLFetch into column arrays of the same sizes), and 100,000 executions of a
// prepared INSERT with an integer and two texts (_SqxExecute against SQLExecute). Prints
// each ratio (aim: at most 1.25) and the pool blocks the monitor takes per row and per
// execution once its statements have run once (aim: none).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "appplt.h"
#include "bench_util.h"
#include "dbgate/sqlcli.h"
#include "sqlmon/sqlmon.h"

namespace {

using bench::kArray;
using bench::kQuery;
using bench::kRows;
constexpr int kInserts = 100000;
constexpr char kInsert[] = "insert into ins values (?, ?, ?)";
constexpr char kIdent[] = "bench";
constexpr int16_t kKind = 1;
constexpr SQLINTEGER kAttrRowArraySize = 27;
constexpr SQLINTEGER kAttrRowsFetched = 26;
constexpr SQLINTEGER kIsInteger = -6;
constexpr SQLINTEGER kIsPointer = -4;
constexpr int kName = 30, kAmount = 16, kCreated = 19;  // host text lengths

std::string g_dir, g_password;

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
    bench::WriteText(conf + "/DBGATE_S.INI", "[ORACLE]\nCLIDRIVER=oralink92_m\nSelectSize=" + std::to_string(kArray) + "\n");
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

// One pass over the query through the monitor; the rows delivered.
long MonitorFetchPass(SMONDAT* ctx, int32_t id, FetchArrays* a)
{
    int32_t rows = 0;
    if (_SqxExecute(Head(ctx, id)) != SMON_SUCCESS) return -1;
    if (_SqxParamOptions(ctx, id, kArray, &rows) != SMON_SUCCESS) return -1;
    int16_t rc = SMON_SUCCESS;
    while ((rc = _SqxDynFetch(Head(ctx, id))) == SMON_SUCCESS) benchmark::DoNotOptimize(a->id[0]);
    _SqxUnBind(Head(ctx, id), SQL_CLOSE);
    return rc == SMON_NO_DATA ? rows : -1;
}

void BM_MonitorFetch(benchmark::State& state)
{
    MonitorSession m;
    if (!m.Open()) return state.SkipWithError("cannot connect through the monitor");
    static FetchArrays a;
    char text[] = "select id, name, amount, created from big";
    int32_t id = 0;
    if (_SqxPrepare(kIdent, kKind, 0, m.ctx, 0, text, &id) != SMON_SUCCESS ||
        _SqxExecute(Head(m.ctx, id)) != SMON_SUCCESS)
        return state.SkipWithError("cannot prepare the query");
    _SqxOBind(Head(m.ctx, id), 2, kArray, 1, 4, 0, a.id);
    _SqxOBind(Head(m.ctx, id), 12, kArray, 1, kName, 0, a.name);
    _SqxOBind(Head(m.ctx, id), 12, kArray, 1, kAmount, 0, a.amount);
    _SqxOBind(Head(m.ctx, id), 12, kArray, 1, kCreated, 0, a.created);
    _SqxUnBind(Head(m.ctx, id), SQL_CLOSE);
    if (MonitorFetchPass(m.ctx, id, &a) != kRows) return state.SkipWithError("the monitor did not deliver every row");
    const int64_t before = appplt_test_allocs();
    long rows = 0, passes = 0;
    for (auto _ : state) {
        rows = MonitorFetchPass(m.ctx, id, &a);
        ++passes;
    }
    if (rows != kRows) state.SkipWithError("the monitor did not deliver every row");
    const double blocks = static_cast<double>(appplt_test_allocs() - before);
    state.counters["blocks_per_pass"] = blocks / static_cast<double>(passes);
    state.counters["blocks_per_row"] = blocks / static_cast<double>(passes * kRows);
}

// The same through the library: column arrays of 100 rows, the same buffer sizes.
void BM_LibraryFetch(benchmark::State& state)
{
    LibrarySession l;
    if (!l.Open()) return state.SkipWithError("cannot connect through the library");
    static FetchArrays a;
    static SQLINTEGER cb[4][kArray];
    SQLUINTEGER fetched = 0;
    long rows = 0;
    SQLRETURN rc = SQL_SUCCESS;
    for (auto _ : state) {
        if (SQLExecDirect(l.hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS) != SQL_SUCCESS)
            return state.SkipWithError("the query failed");
        SQLSetStmtAttr(l.hstmt, kAttrRowArraySize, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(kArray)),
                       kIsInteger);
        SQLSetStmtAttr(l.hstmt, kAttrRowsFetched, &fetched, kIsPointer);
        SQLBindCol(l.hstmt, 1, SQL_C_LONG, a.id, 4, cb[0]);
        SQLBindCol(l.hstmt, 2, SQL_C_CHAR, a.name, kName + 1, cb[1]);
        SQLBindCol(l.hstmt, 3, SQL_C_CHAR, a.amount, kAmount + 1, cb[2]);
        SQLBindCol(l.hstmt, 4, SQL_C_CHAR, a.created, kCreated + 1, cb[3]);
        while ((rc = SQLFetch(l.hstmt)) == SQL_SUCCESS) benchmark::DoNotOptimize(a.id[0]);
        rows = static_cast<long>(fetched);
        SQLFreeStmt(l.hstmt, SQL_CLOSE);
    }
    if (rc != SQL_NO_DATA_FOUND || rows != kRows) state.SkipWithError("the library did not deliver every row");
}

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

void BM_MonitorInsert(benchmark::State& state)
{
    MonitorSession m;
    if (!m.Open()) return state.SkipWithError("cannot connect through the monitor");
    InsertRow v;
    char text[sizeof kInsert];
    memcpy(text, kInsert, sizeof kInsert);
    int32_t id = 0;
    if (_SqxPrepare(kIdent, kKind, 0, m.ctx, 0, text, &id) != SMON_SUCCESS)
        return state.SkipWithError("cannot prepare the insert");
    _SqxIBind(Head(m.ctx, id), 2, 1, 1, 4, 0, &v.id, 99);
    _SqxIBind(Head(m.ctx, id), 12, 1, 1, kName, 0, v.name, 99);
    _SqxIBind(Head(m.ctx, id), 12, 1, 1, kName, 0, v.note, 99);
    SMONREQ rollback{};
    rollback.pSmonDat = m.ctx;
    rollback.fSqlType = 20;  // keeps the prepared statement
    v.Set(0);
    if (_SqxExecute(Head(m.ctx, id)) != SMON_SUCCESS) return state.SkipWithError("the insert failed");
    const int64_t before = appplt_test_allocs();
    long done = 0;
    for (auto _ : state) {
        for (int i = 0; i < kInserts; ++i) {
            v.Set(i);
            if (_SqxExecute(Head(m.ctx, id)) != SMON_SUCCESS) return state.SkipWithError("an insert failed");
            ++done;
        }
        _SqxTransact(&rollback);
    }
    state.counters["blocks_per_execution"] =
        static_cast<double>(appplt_test_allocs() - before) / static_cast<double>(done);
}

void BM_LibraryInsert(benchmark::State& state)
{
    LibrarySession l;
    if (!l.Open()) return state.SkipWithError("cannot connect through the library");
    InsertRow v;
    SQLINTEGER cbId = 4, cbName = SQL_NTS, cbNote = SQL_NTS;
    if (SQLPrepare(l.hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kInsert)), SQL_NTS) != SQL_SUCCESS)
        return state.SkipWithError("cannot prepare the insert");
    SQLBindParam(l.hstmt, 1, SQL_C_LONG, SQL_INTEGER, 4, 0, &v.id, &cbId);
    SQLBindParam(l.hstmt, 2, SQL_C_CHAR, SQL_VARCHAR, kName + 1, 0, v.name, &cbName);
    SQLBindParam(l.hstmt, 3, SQL_C_CHAR, SQL_VARCHAR, kName + 1, 0, v.note, &cbNote);
    for (auto _ : state) {
        for (int i = 0; i < kInserts; ++i) {
            v.Set(i);
            if (SQLExecute(l.hstmt) != SQL_SUCCESS) return state.SkipWithError("an insert failed");
        }
        SQLTransact(nullptr, l.hdbc, SQL_ROLLBACK_KEEP);
    }
}

BENCHMARK(BM_MonitorFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibraryFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MonitorInsert)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibraryInsert)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    bench::InitInterleaved(argc, argv);
    Setup();
    bench::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const char* work : {"Fetch", "Insert"}) {
        const std::string mon = std::string("BM_Monitor") + work, lib = std::string("BM_Library") + work;
        if (rep.times.count(mon) != 0 && rep.times.count(lib) != 0 && rep.times[lib] > 0)
            printf("ratio %s / %s: %.2f (aim: at most 1.25)\n", mon.c_str(), lib.c_str(), rep.times[mon] / rep.times[lib]);
    }
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    benchmark::Shutdown();
    return 0;
}
