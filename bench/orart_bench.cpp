// Fetching 1,000,000 rows of four columns through the Oracle run time in arrays of 100,
// with the buffer types the drivers use, beside the same query through SQLite's own
// C API. Prints the ratio of the two at the end; the aim is at most 1.5.
#include "bench_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string g_dir, g_db;

void Setup()
{
    g_dir = bench::MakePrivateDirs("orart-bench").dir;
    g_db = bench::CreateBenchDatabase("BENCH");
}

void BM_OrartFetch(benchmark::State& state)
{
    bench::OrartFetch(state, "BENCH");
}

void BM_SqliteFetch(benchmark::State& state)
{
    bench::SqliteFetch(state, g_db);
}

// Repetitions interleaved at random and compared by their medians, so that a busy
// machine slows both sides alike.
BENCHMARK(BM_OrartFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    bench::InitInterleaved(argc, argv);
    Setup();
    bench::RatioReporter rep;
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
