// Fetching 1,000,000 rows of four columns through the Oracle run time in arrays of 100,
// with the buffer types the drivers use, beside the same query through SQLite's own
// C API. Prints the ratio of the two at the end; the aim is at most 1.5.
#include "orart.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const int kRows = 1000000;
const int kArray = 100;
const char kQuery[] = "select id, name, amount, created from big";
std::string g_dir, g_db;

void Setup()
{
    char tmpl[] = "/tmp/orart-bench-XXXXXX";
    g_dir = mkdtemp(tmpl);
    std::filesystem::create_directories(g_dir + "/conf");
    setenv("DBGATE_CONFIG_DIR", (g_dir + "/conf").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_dir + "/data").c_str(), 1);
    char msg[256];
    if (orart_create_database(nullptr, "BENCH", "BENCH", 0, msg, sizeof msg) != 0) {
        fprintf(stderr, "%s\n", msg);
        exit(1);
    }
    char path[4096];
    orart_database_path(nullptr, path, sizeof path);
    g_db = path;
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

// Through the run time: OPEN, DESCRIBE, then FOR 100 FETCH until 1403, with the
// engine's buffer types (NUMBER as text p+3 wide, VARCHAR2 and DATE as VARCHAR).
void BM_OrartFetch(benchmark::State& state)
{
    sqlca ca{};
    orart_connect(nullptr, &ca, "BENCH", "BENCH", nullptr, nullptr);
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
                if (sdp->T[i] == ORART_VARCHAR2)
                    memset(bufs[i].data(), 0, bufs[i].size());   // as the engine zeroes text buffers
            orart_fetch(nullptr, &ca, nullptr, 0, kArray, sdp);
            benchmark::DoNotOptimize(bufs[0].data());
            if (ca.sqlcode != 0)
                break;
        }
        rows = ca.sqlerrd[2];
        code = ca.sqlcode;
        orart_close(nullptr, &ca, nullptr, 0);
    }
    if (code != 1403 || rows != kRows)
        state.SkipWithError("the run time did not deliver every row");
    state.counters["rows"] = static_cast<double>(rows);
    sqlclut(nullptr, sdp);
    orart_commit(nullptr, &ca, nullptr, 1);
}

// The same query through SQLite: each value read with its own accessor and copied
// into row arrays of 100.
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
// machine slows both sides alike.
BENCHMARK(BM_OrartFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(7)->ReportAggregatesOnly(true);

// Collects each benchmark's time so that main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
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
    double a = 0, b = 0;
    for (auto& kv : rep.times) {
        if (kv.first.rfind("BM_OrartFetch", 0) == 0)
            a = kv.second;
        if (kv.first.rfind("BM_SqliteFetch", 0) == 0)
            b = kv.second;
    }
    if (a > 0 && b > 0)
        printf("ratio run time / SQLite: %.2f (aim: at most 1.50)\n", a / b);
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    benchmark::Shutdown();
    return 0;
}
