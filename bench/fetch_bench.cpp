// Fetching 1,000,000 rows of four columns three ways in one run: through the database
// library and the Oracle driver (one SQLFetch per row into bound columns, the driver
// fetching arrays of SelectSize rows), through the run time alone (arrays of 100 rows,
// the buffer types the driver uses), and through SQLite's own C API. Prints the cost of
// each layer as a ratio to SQLite's time; the aim for the library at SelectSize 100 is
// at most 2.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dbgate/sqlcli.h"
#include "orart.h"

namespace {

const int kRows = 1000000;
const int kArray = 100;
const char kQuery[] = "select id, name, amount, created from big";
std::string g_dir, g_conf, g_db, g_password;

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), 0600);
}

// A private configuration: the database with its account, the driver named for the
// library, and the DBINITRC entry BENCH. The password is drawn at random for the run.
void Setup()
{
    char tmpl[] = "/tmp/fetch-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        perror("mkdtemp");
        exit(1);
    }
    g_dir = tmpl;
    g_conf = g_dir + "/conf";
    std::filesystem::create_directories(g_conf);
    setenv("DBGATE_CONFIG_DIR", g_conf.c_str(), 1);
    setenv("XDG_DATA_HOME", (g_dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_dir + "/home").c_str(), 1);
    setenv("DBINITRC", (g_dir + "/DBINITRC").c_str(), 1);
    unsetenv("CLI_VARCHAR");

    std::ifstream rnd("/dev/urandom", std::ios::binary);
    unsigned char raw[12] = {};
    rnd.read(reinterpret_cast<char*>(raw), sizeof raw);
    char hex[3];
    for (unsigned char c : raw) {
        snprintf(hex, sizeof hex, "%02x", c);
        g_password += hex;
    }
    char msg[256];
    if (orart_create_database(nullptr, "BENCH", g_password.c_str(), 0, msg, sizeof msg) != 0) {
        fprintf(stderr, "%s\n", msg);
        exit(1);
    }
    char path[4096];
    orart_database_path(nullptr, path, sizeof path);
    g_db = path;
    WriteText(g_conf + "/DBGATE_S.INI", "[ORACLE]\nCLIDRIVER=oralink92_m\n");
    WriteText(g_dir + "/DBINITRC", "BENCH\ndbtype ORACLE\nusername bench\npassword " + g_password + "\n&\n");

    sqlite3* db = nullptr;
    sqlite3_open(g_db.c_str(), &db);
    sqlite3_exec(db,
                 "create table big (id number(10) primary key, name varchar2(30), amount number(12,2), "
                 "created date); begin",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "insert into big values (?, ?, ?, ?)", -1, &ins, nullptr);
    char name[32], date[32];
    for (int i = 0; i < kRows; ++i) {
        snprintf(name, sizeof name, "customer %d", i);
        snprintf(date, sizeof date, "20%02d-%02d-%02d %02d:%02d:%02d", i % 30, i % 12 + 1, i % 28 + 1, i % 24,
                 i % 60, (i * 7) % 60);
        sqlite3_bind_int(ins, 1, i);
        sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 3, (i % 100000) / 100.0);
        sqlite3_bind_text(ins, 4, date, -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Through the database library: SQLExecDirect, columns bound as a program binds them
// (integer, text, double, text), then SQLFetch until the end. The driver reads
// SelectSize when the connection is made.
void BM_DbgateFetch(benchmark::State& state)
{
    WriteText(g_conf + "/DBGATE_M.INI", "[ORACLE]\nSelectSize=" + std::to_string(state.range(0)) + "\n");
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT hstmt = nullptr;
    SQLAllocEnv(&henv);
    SQLAllocConnect(henv, &hdbc);
    if (SQLConnect(hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("BENCH")), SQL_NTS, nullptr, 0, nullptr, 0) !=
        SQL_SUCCESS) {
        state.SkipWithError("cannot connect through the library");
        return;
    }
    SQLAllocStmt(hdbc, &hstmt);
    int32_t id = 0;
    char name[31];
    double amount = 0;
    char created[20];
    SQLINTEGER cbId = 0, cbName = 0, cbAmount = 0, cbCreated = 0;
    long rows = 0;
    SQLRETURN rc = SQL_SUCCESS;
    for (auto _ : state) {
        rows = 0;
        if (SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS) != SQL_SUCCESS) {
            state.SkipWithError("the query failed");
            break;
        }
        SQLBindCol(hstmt, 1, SQL_C_LONG, &id, 4, &cbId);
        SQLBindCol(hstmt, 2, SQL_C_CHAR, name, sizeof name, &cbName);
        SQLBindCol(hstmt, 3, SQL_C_DOUBLE, &amount, 8, &cbAmount);
        SQLBindCol(hstmt, 4, SQL_C_CHAR, created, sizeof created, &cbCreated);
        while ((rc = SQLFetch(hstmt)) == SQL_SUCCESS) {
            benchmark::DoNotOptimize(id);
            ++rows;
        }
        SQLFreeStmt(hstmt, SQL_CLOSE);
    }
    if (rc != SQL_NO_DATA_FOUND || rows != kRows) state.SkipWithError("the library did not deliver every row");
    state.counters["rows"] = static_cast<double>(rows);
    SQLFreeStmt(hstmt, SQL_DROP);
    SQLDisconnect(hdbc);
    SQLFreeConnect(hdbc);
    SQLFreeEnv(henv);
}

// Through the run time alone: OPEN, DESCRIBE, then FOR 100 FETCH until 1403, with the
// driver's buffer types (NUMBER as text p+3 wide, VARCHAR2 and DATE as VARCHAR).
void BM_OrartFetch(benchmark::State& state)
{
    sqlca ca{};
    orart_connect(nullptr, &ca, "BENCH", g_password.c_str(), nullptr, nullptr);
    if (ca.sqlcode != 0) {
        state.SkipWithError("cannot connect through the run time");
        return;
    }
    orart_execute_immediate(nullptr, &ca, nullptr, "alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'");
    SQLDA* sdp = sqlaldt(nullptr, 4, 128, 0);
    std::vector<std::vector<char>> bufs(4);
    std::vector<std::vector<int16_t>> inds(4, std::vector<int16_t>(kArray));
    orart_prepare(nullptr, &ca, nullptr, 0, kQuery);
    long rows = 0;
    int code = 0;
    for (auto _ : state) {
        orart_open(nullptr, &ca, nullptr, 0, nullptr);
        sdp->N = 4;
        orart_describe_select(nullptr, &ca, nullptr, 0, sdp);
        for (int i = 0; i < 4; ++i) {
            int16_t t;
            int fNull;
            sqlnult(nullptr, &sdp->T[i], &t, &fNull);
            int p, s;
            if (t == ORART_NUMBER) {
                sqlpr2t(nullptr, &sdp->L[i], &p, &s);
                sdp->T[i] = ORART_VARCHAR2;
                sdp->L[i] = p + 3;
            } else if (t == ORART_DATE) {
                sdp->T[i] = ORART_VARCHAR;
                sdp->L[i] = 22;
            } else {
                sdp->T[i] = ORART_VARCHAR;
                sdp->L[i] += 2;
            }
            bufs[i].assign(static_cast<size_t>(sdp->L[i]) * kArray + 1, 0);
            sdp->V[i] = bufs[i].data();
            sdp->I[i] = inds[i].data();
        }
        for (;;) {
            for (int i = 0; i < 4; ++i)
                if (sdp->T[i] == ORART_VARCHAR2) memset(bufs[i].data(), 0, bufs[i].size());
            orart_fetch(nullptr, &ca, nullptr, 0, kArray, sdp);
            benchmark::DoNotOptimize(bufs[0].data());
            if (ca.sqlcode != 0) break;
        }
        rows = ca.sqlerrd[2];
        code = ca.sqlcode;
        orart_close(nullptr, &ca, nullptr, 0);
    }
    if (code != 1403 || rows != kRows) state.SkipWithError("the run time did not deliver every row");
    state.counters["rows"] = static_cast<double>(rows);
    sqlclut(nullptr, sdp);
    orart_commit(nullptr, &ca, nullptr, 1);
}

// The same query through SQLite: each value read with its own accessor and copied into
// row arrays of 100.
void BM_SqliteFetch(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_db.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr);
    std::vector<int64_t> ids(kArray);
    std::vector<double> amounts(kArray);
    std::vector<char> names(32 * kArray), dates(22 * kArray);
    long rows = 0;
    for (auto _ : state) {
        rows = 0;
        int k = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ids[k] = sqlite3_column_int64(st, 0);
            const unsigned char* n = sqlite3_column_text(st, 1);
            memcpy(&names[32 * k], n, static_cast<size_t>(sqlite3_column_bytes(st, 1)));
            amounts[k] = sqlite3_column_double(st, 2);
            const unsigned char* d = sqlite3_column_text(st, 3);
            memcpy(&dates[22 * k], d, static_cast<size_t>(sqlite3_column_bytes(st, 3)));
            if (++k == kArray) {
                benchmark::DoNotOptimize(ids.data());
                k = 0;
            }
            ++rows;
        }
        sqlite3_reset(st);
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Repetitions interleaved at random and compared by their medians, so that a busy
// machine slows every side alike.
BENCHMARK(BM_DbgateFetch)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OrartFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);

// Collects each benchmark's median time so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    Setup();
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double sqlite = rep.times.count("BM_SqliteFetch") != 0 ? rep.times["BM_SqliteFetch"] : 0;
    if (sqlite > 0) {
        for (const auto& [name, t] : rep.times) {
            if (name == "BM_SqliteFetch") continue;
            printf("ratio %s / SQLite: %.2f%s\n", name.c_str(), t / sqlite,
                   name == "BM_DbgateFetch/100" ? " (aim: at most 2.00)" : "");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    benchmark::Shutdown();
    return 0;
}
