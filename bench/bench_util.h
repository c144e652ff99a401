// What the fetch benchmarks share: the private configuration of a run, the seeded
// table, the run-time and SQLite fetch loops they compare, and the median reporter and
// start-up that print the ratios.
#pragma once

#include "orart.h"
#include "row_values.h"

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

namespace bench {

inline const int kRows = 1000000;
inline const int kArray = 100;
inline const char kQuery[] = "select id, name, amount, created from big";

// A configuration file of the run, readable by its owner alone (it may hold the password).
inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), 0600);
}

// The run's own folder /tmp/<prefix>-XXXXXX, with conf/ named by DBGATE_CONFIG_DIR and
// the data, home and DBINITRC paths pointed inside it, so that no user setting leaks in.
struct PrivateDirs {
    std::string dir, conf;
};

inline PrivateDirs MakePrivateDirs(const char* prefix)
{
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        perror("mkdtemp");
        exit(1);
    }
    PrivateDirs d{tmpl, tmpl + "/conf"};
    std::filesystem::create_directories(d.conf);
    setenv("DBGATE_CONFIG_DIR", d.conf.c_str(), 1);
    setenv("XDG_DATA_HOME", (d.dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (d.dir + "/home").c_str(), 1);
    setenv("DBINITRC", (d.dir + "/DBINITRC").c_str(), 1);
    return d;
}

// A password drawn at random for the run: 24 hex digits.
inline std::string RandomPassword()
{
    std::ifstream rnd("/dev/urandom", std::ios::binary);
    unsigned char raw[12] = {};
    rnd.read(reinterpret_cast<char*>(raw), sizeof raw);
    std::string password;
    char hex[3];
    for (unsigned char c : raw) {
        snprintf(hex, sizeof hex, "%02x", c);
        password += hex;
    }
    return password;
}

inline void SeedBig(const std::string& dbPath);

// Creates the database BENCH with the password in the configuration the environment
// names, filled by SeedBig; its file's path. A database that cannot be made ends the run.
inline std::string CreateBenchDatabase(const char* pszPassword)
{
    char msg[256];
    if (orart_create_database(nullptr, "BENCH", pszPassword, 0, msg, sizeof msg) != 0) {
        fprintf(stderr, "%s\n", msg);
        exit(1);
    }
    char path[4096];
    orart_database_path(nullptr, path, sizeof path);
    SeedBig(path);
    return path;
}

inline void SeedBig(const std::string& dbPath)
{
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.c_str(), &db);
    sqlite3_exec(db,
                 "create table big (id number(10) primary key, name varchar2(30), amount number(12,2), "
                 "created date); begin",
                 nullptr, nullptr, nullptr);
    FillBig(db, kRows);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Through the run time: OPEN, DESCRIBE, then FOR 100 FETCH until 1403, with the
// drivers' buffer types (NUMBER as text p+3 wide, VARCHAR2 and DATE as VARCHAR).
inline void OrartFetch(benchmark::State& state, const char* pszPassword)
{
    sqlca ca{};
    orart_connect(nullptr, &ca, "BENCH", pszPassword, nullptr, nullptr);
    if (ca.sqlcode != 0) {
        state.SkipWithError("cannot connect through the run time");
        return;
    }
    orart_execute_immediate(nullptr, &ca, nullptr, "alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'");
    SQLDA* sdp = orart_sqlaldt(nullptr, 4, 128, 0);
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
            orart_sqlnult(nullptr, &sdp->T[i], &t, &fNull);
            int p, s;
            if (t == ORART_NUMBER) {
                orart_sqlpr2t(nullptr, &sdp->L[i], &p, &s);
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
                if (sdp->T[i] == ORART_VARCHAR2) memset(bufs[i].data(), 0, bufs[i].size());  // as the engine does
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
    orart_sqlclut(nullptr, sdp);
    orart_commit(nullptr, &ca, nullptr, 1);
}

// The same query through SQLite: each value read with its own accessor and copied into
// row arrays of 100.
inline void SqliteFetch(benchmark::State& state, const std::string& dbPath)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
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

// Collects each benchmark's median time, keyed "name" or "name/args", so that main can
// print the ratios.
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

// Repetitions interleaved at random, so that a busy machine slows every side alike.
inline void InitInterleaved(int argc, char** argv)
{
    static std::vector<char*> args;   // the library may keep argv past this call
    args.assign(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
}

}  // namespace bench
