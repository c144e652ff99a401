// The XA driver beside the multi-thread driver in one run, both through the
// multi-thread database library on one database: 1,000,000 rows fetched at SelectSize
// 100 (one SQLFetch per row into bound columns), 10,000 cycles of allocate, prepare,
// execute and drop, and 10,000 executions of a prepared INSERT. The XA connection works
// in a global transaction of the transaction manager's stand-in, so each prepare asks the
// provider for the transaction's name and each statement fetches the service context;
// its inserts go into that transaction, the multi-thread driver's into one local
// transaction, both rolled back at the end. Prints each XA time as a ratio to the
// multi-thread driver's; the aims are at most 1.10 for the fetch, 1.25 for the cycles
// and 1.25 for the inserts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench_util.h"
#include "cli_fetch.h"
#include "dbgate/sqlcli.h"
#include "xatm.h"

namespace {

constexpr int kCycles = 10000;
constexpr int kInserts = 10000;
constexpr char kInsert[] = "insert into ins_xa values (?, ?)";
constexpr char kResource[] = "BENCHXA";
std::string g_dir, g_conf, g_password;

// A private configuration: the database with its account, the two drivers named for
// the library (ORACLE the multi-thread build, ORACLE_XA the XA one) and their entries;
// the transaction manager's resource on the same database. The password is drawn at
// random for the run.
void Setup()
{
    const bench::PrivateDirs d = bench::MakePrivateDirs("xa-bench");
    g_dir = d.dir;
    g_conf = d.conf;
    unsetenv("CLI_VARCHAR");
    g_password = bench::RandomPassword();
    const std::string db = bench::CreateBenchDatabase(g_password.c_str());
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h, "create table ins_xa (id number(10), name varchar2(30))", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    bench::WriteText(g_dir + "/DBINITRC", "BENCH\ndbtype ORACLE\nusername bench\npassword " + g_password +
                                              "\n&\nBENCH_XA\ndbtype ORACLE_XA\nconnection EXTEND\n&\n");
    bench::WriteText(g_conf + "/DBGATE_M.INI", "[ORACLE]\nCLIDRIVER=oralink92_m\nSelectSize=100\n"
                                               "[ORACLE_XA]\nCLIDRIVER=oralink92_xf\nSelectSize=100\n");
    if (xatm_resource_add(kResource, nullptr, "bench", g_password.c_str()) != XATM_OK) {
        fprintf(stderr, "cannot add the resource\n");
        exit(1);
    }
}

// One connection of the entry for the whole benchmark; an XA one in a transaction
// begun here and rolled back at the end.
struct Conn {
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    bool fXa = false;
    bool Open(const char* entry)
    {
        fXa = std::string(entry) == "BENCH_XA";
        if (fXa && xatm_begin() <= 0) return false;
        SQLAllocEnv(&henv);
        SQLAllocConnect(henv, &hdbc);
        char server[sizeof kResource];
        std::memcpy(server, kResource, sizeof kResource);
        if (fXa) SQLSetConnectOption(hdbc, 201, server);
        return SQLConnect(hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(entry)), SQL_NTS, nullptr, 0, nullptr,
                          0) == SQL_SUCCESS;
    }
    ~Conn()
    {
        SQLDisconnect(hdbc);
        SQLFreeConnect(hdbc);
        SQLFreeEnv(henv);
        if (fXa) xatm_rollback();
    }
};

void Fetch(benchmark::State& state, const char* entry)
{
    Conn c;
    if (!c.Open(entry)) {
        state.SkipWithError("cannot connect through the library");
        return;
    }
    SQLHSTMT hstmt = nullptr;
    SQLAllocStmt(c.hdbc, &hstmt);
    bench::BoundFetch(state, hstmt, "the driver did not deliver every row");
    SQLFreeStmt(hstmt, SQL_DROP);
}

void Cycles(benchmark::State& state, const char* entry)
{
    Conn c;
    if (!c.Open(entry)) {
        state.SkipWithError("cannot connect through the library");
        return;
    }
    static const char kOne[] = "select name, amount from big where id = 4711";
    for (auto _ : state) {
        for (int i = 0; i < kCycles; ++i) {
            SQLHSTMT h = nullptr;
            SQLAllocStmt(c.hdbc, &h);
            if (SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kOne)), SQL_NTS) != SQL_SUCCESS ||
                SQLExecute(h) != SQL_SUCCESS) {
                state.SkipWithError("a cycle failed");
                SQLFreeStmt(h, SQL_DROP);
                return;
            }
            SQLFreeStmt(h, SQL_DROP);
        }
    }
}

// Prepared once, executed kInserts times an iteration: the XA connection inside its
// global transaction, the multi-thread one inside a local transaction of its own.
void Inserts(benchmark::State& state, const char* entry)
{
    Conn c;
    if (!c.Open(entry)) {
        state.SkipWithError("cannot connect through the library");
        return;
    }
    int16_t fAuto = 0;
    if (!c.fXa) SQLSetConnectOption(c.hdbc, 102, &fAuto);
    SQLHSTMT h = nullptr;
    SQLAllocStmt(c.hdbc, &h);
    int32_t id = 0;
    char name[31] = {};
    SQLINTEGER cbId = 4, cbName = SQL_NTS;
    if (SQLPrepare(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kInsert)), SQL_NTS) != SQL_SUCCESS ||
        SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, &cbId) != SQL_SUCCESS ||
        SQLBindParam(h, 2, SQL_C_CHAR, SQL_VARCHAR, 31, 0, name, &cbName) != SQL_SUCCESS) {
        state.SkipWithError("cannot prepare the insert");
        SQLFreeStmt(h, SQL_DROP);
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kInserts; ++i) {
            id = i;
            snprintf(name, sizeof name, "customer %d", i);
            if (SQLExecute(h) != SQL_SUCCESS) {
                state.SkipWithError("an insert failed");
                break;
            }
        }
    }
    SQLFreeStmt(h, SQL_DROP);
    if (!c.fXa) SQLTransact(c.henv, c.hdbc, SQL_ROLLBACK);
}

// The medians' CPU times beside their real times: one thread that waits for nothing,
// so on a loaded machine its CPU time is the steadier measure.
class XaReporter : public bench::RatioReporter {
public:
    std::map<std::string, double> cpu;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
        RatioReporter::ReportRuns(runs);
    }
};

void BM_MultiFetch(benchmark::State& state) { Fetch(state, "BENCH"); }
void BM_XaFetch(benchmark::State& state) { Fetch(state, "BENCH_XA"); }
void BM_MultiCycles(benchmark::State& state) { Cycles(state, "BENCH"); }
void BM_XaCycles(benchmark::State& state) { Cycles(state, "BENCH_XA"); }
void BM_MultiInserts(benchmark::State& state) { Inserts(state, "BENCH"); }
void BM_XaInserts(benchmark::State& state) { Inserts(state, "BENCH_XA"); }

// Repetitions interleaved at random and compared by their medians, so that a busy
// machine slows every side alike.
BENCHMARK(BM_MultiFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_XaFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MultiCycles)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_XaCycles)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_MultiInserts)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_XaInserts)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    bench::InitInterleaved(argc, argv);
    Setup();
    XaReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const struct {
        const char *xa, *multi, *aim;
    } pairs[] = {{"BM_XaFetch", "BM_MultiFetch", "1.10"},
                 {"BM_XaCycles", "BM_MultiCycles", "1.25"},
                 {"BM_XaInserts", "BM_MultiInserts", "1.25"}};
    for (const auto& p : pairs) {
        if (rep.times.count(p.xa) != 0 && rep.times.count(p.multi) != 0 && rep.times[p.multi] > 0)
            printf("ratio %s / %s: %.2f real, %.2f CPU (aim: at most %s)\n", p.xa, p.multi,
                   rep.times[p.xa] / rep.times[p.multi], rep.cpu[p.xa] / rep.cpu[p.multi], p.aim);
    }
    xatm_resource_remove(kResource);
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    benchmark::Shutdown();
    return 0;
}
