// Fetching 1,000,000 rows of four columns in one run: through the database library and
// the multi-thread and the single-thread Oracle driver (one SQLFetch per row into bound
// columns, the driver fetching arrays of SelectSize rows), through the run time alone
// (arrays of 100 rows, the buffer types the driver uses), and through SQLite's own C
// API. Prints the cost of each layer as a ratio to SQLite's time; the aim for the
// library at SelectSize 100 is at most 2, and for the single-thread driver at most 1.1
// times the multi-thread one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "cli_fetch.h"
#include "dbgate/sqlcli.h"

namespace {

std::string g_dir, g_conf, g_db, g_password;

// A private configuration: the database with its account, the driver named for the
// library, and the DBINITRC entry BENCH. The password is drawn at random for the run.
void Setup()
{
    const bench::PrivateDirs d = bench::MakePrivateDirs("fetch-bench");
    g_dir = d.dir;
    g_conf = d.conf;
    unsetenv("CLI_VARCHAR");
    g_password = bench::RandomPassword();
    g_db = bench::CreateBenchDatabase(g_password.c_str());
    bench::WriteText(g_dir + "/DBINITRC", "BENCH\ndbtype ORACLE\nusername bench\npassword " + g_password +
                                              "\n&\nBENCH_S\ndbtype ORACLE_S\nusername bench\npassword " + g_password +
                                              "\n&\n");
}

// The drivers of the two DBMS kinds: ORACLE the multi-thread build, which reads its
// limits from DBGATE_M.INI, ORACLE_S the single-thread build, which reads them from
// DBGATE_S.INI.
void DriverIni(long cSelect)
{
    const std::string select = "SelectSize=" + std::to_string(cSelect) + "\n";
    bench::WriteText(g_conf + "/DBGATE_S.INI",
                     "[ORACLE]\nCLIDRIVER=oralink92_m\n[ORACLE_S]\nCLIDRIVER=oralink92_s\n" + select);
    bench::WriteText(g_conf + "/DBGATE_M.INI", "[ORACLE]\n" + select);
}

// Through the database library: SQLExecDirect, columns bound as a program binds them
// (integer, text, double, text), then SQLFetch until the end. The driver reads
// SelectSize when the connection is made.
void DbgateFetch(benchmark::State& state, const char* entry)
{
    DriverIni(state.range(0));
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT hstmt = nullptr;
    SQLAllocEnv(&henv);
    SQLAllocConnect(henv, &hdbc);
    if (SQLConnect(hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(entry)), SQL_NTS, nullptr, 0, nullptr, 0) !=
        SQL_SUCCESS) {
        state.SkipWithError("cannot connect through the library");
        return;
    }
    SQLAllocStmt(hdbc, &hstmt);
    state.counters["rows"] = static_cast<double>(bench::BoundFetch(state, hstmt, "the library did not deliver every row"));
    SQLFreeStmt(hstmt, SQL_DROP);
    SQLDisconnect(hdbc);
    SQLFreeConnect(hdbc);
    SQLFreeEnv(henv);
}

void BM_DbgateFetch(benchmark::State& state)
{
    DbgateFetch(state, "BENCH");
}

void BM_DbgateSingleFetch(benchmark::State& state)
{
    DbgateFetch(state, "BENCH_S");
}

// Through the run time alone, and through SQLite's own C API.
void BM_OrartFetch(benchmark::State& state)
{
    bench::OrartFetch(state, g_password.c_str());
}

void BM_SqliteFetch(benchmark::State& state)
{
    bench::SqliteFetch(state, g_db);
}

// Repetitions interleaved at random and compared by their medians, so that a busy
// machine slows every side alike.
BENCHMARK(BM_DbgateFetch)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DbgateSingleFetch)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OrartFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    bench::InitInterleaved(argc, argv);
    Setup();
    bench::RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double sqlite = rep.times.count("BM_SqliteFetch") != 0 ? rep.times["BM_SqliteFetch"] : 0;
    if (sqlite > 0) {
        for (const auto& [name, t] : rep.times) {
            if (name == "BM_SqliteFetch") continue;
            printf("ratio %s / SQLite: %.2f%s\n", name.c_str(), t / sqlite,
                   name == "BM_DbgateFetch/100" ? " (aim: at most 2.00)" : "");
        }
    }
    for (const char* arg : {"/100", "/10"}) {
        const std::string multi = std::string("BM_DbgateFetch") + arg, single = std::string("BM_DbgateSingleFetch") + arg;
        if (rep.times.count(multi) != 0 && rep.times.count(single) != 0 && rep.times[multi] > 0)
            printf("ratio %s / %s: %.2f (aim: at most 1.10)\n", single.c_str(), multi.c_str(),
                   rep.times[single] / rep.times[multi]);
    }
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    benchmark::Shutdown();
    return 0;
}
