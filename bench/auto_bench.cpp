// The automatic-connection driver beside the Oracle 8.1 multi-thread driver in one run,
// both through the multi-thread database library on one database: 1,000,000 rows fetched
// at SelectSize 100, one SQLFetch per row into four bound columns. The automatic
// connection runs in the calling thread's context, which the program (playing the
// application server) connected under a server name; every FETCH asks the server for it.
// Each round runs both sides, the side that goes first alternating from round to round;
// a round's ratio is taken within it, and every round's ratio is printed with their
// median and spread (aim: at most 1.10). AUTO_BENCH_ROUNDS changes the rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dbgate/sqlcli.h"
#include "xatm.h"

namespace {

constexpr char kServer[] = "BENCHW";

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "auto_bench: %s\n", what.c_str());
    std::exit(1);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 != 0 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <class F>
double Seconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every row of the query, bound as the fetch benchmarks bind it; the rows read.
long FetchAll(SQLHSTMT hstmt)
{
    int32_t id = 0;
    char name[31];
    double amount = 0;
    char created[20];
    SQLINTEGER cbId = 0, cbName = 0, cbAmount = 0, cbCreated = 0;
    if (SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(bench::kQuery)), SQL_NTS) != SQL_SUCCESS)
        return -1;
    SQLBindCol(hstmt, 1, SQL_C_LONG, &id, 4, &cbId);
    SQLBindCol(hstmt, 2, SQL_C_CHAR, name, sizeof name, &cbName);
    SQLBindCol(hstmt, 3, SQL_C_DOUBLE, &amount, 8, &cbAmount);
    SQLBindCol(hstmt, 4, SQL_C_CHAR, created, sizeof created, &cbCreated);
    long rows = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(hstmt)) == SQL_SUCCESS) {
        benchmark::DoNotOptimize(id);
        ++rows;
    }
    SQLFreeStmt(hstmt, SQL_CLOSE);
    return rc == SQL_NO_DATA_FOUND ? rows : -1;
}

struct Conn {
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT hstmt = nullptr;
    void Open(const char* entry, bool fAuto)
    {
        SQLAllocEnv(&henv);
        SQLAllocConnect(henv, &hdbc);
        char server[sizeof kServer];
        std::memcpy(server, kServer, sizeof kServer);
        if (fAuto) SQLSetConnectOption(hdbc, 201, server);
        if (SQLConnect(hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(entry)), SQL_NTS, nullptr, 0, nullptr, 0) !=
                SQL_SUCCESS ||
            SQLAllocStmt(hdbc, &hstmt) != SQL_SUCCESS)
            Fail(std::string("cannot connect ") + entry);
    }
    ~Conn()
    {
        SQLFreeStmt(hstmt, SQL_DROP);
        SQLDisconnect(hdbc);
        SQLFreeConnect(hdbc);
        SQLFreeEnv(henv);
    }
};

}  // namespace

int main()
{
    const char* vcRounds = std::getenv("AUTO_BENCH_ROUNDS");
    const int cRounds = vcRounds != nullptr && std::atoi(vcRounds) > 0 ? std::atoi(vcRounds) : 7;
    const bench::PrivateDirs d = bench::MakePrivateDirs("auto-bench");
    unsetenv("CLI_VARCHAR");
    const std::string password = bench::RandomPassword();
    bench::CreateBenchDatabase(password.c_str());
    bench::WriteText(d.dir + "/DBINITRC", "BENCH\ndbtype ORACLE\nusername bench\npassword " + password +
                                              "\n&\nBENCH_W\ndbtype ORACLE_W\n&\n");
    bench::WriteText(d.conf + "/DBGATE_M.INI", "[ORACLE]\nCLIDRIVER=oralink81_m\nSelectSize=100\n"
                                               "[ORACLE_W]\nCLIDRIVER=oralink81_w\nSelectSize=100\n");
    if (xatm_auto_connect(kServer, nullptr, "bench", password.c_str()) != XATM_OK) Fail("the server cannot connect");
    {
        Conn multi, autoConn;
        multi.Open("BENCH", false);
        autoConn.Open("BENCH_W", true);
        std::vector<double> tMulti, tAuto, ratios;
        auto run = [&](Conn& c, std::vector<double>& t, const char* side) {
            long n = 0;
            t.push_back(Seconds([&] { n = FetchAll(c.hstmt); }));
            if (n != bench::kRows) Fail(std::string(side) + " read " + std::to_string(n) + " rows");
        };
        for (int r = 0; r < cRounds; ++r) {
            // Neither side always runs second, on the caches the other left.
            if (r % 2 == 0)
                run(multi, tMulti, "oralink81_m"), run(autoConn, tAuto, "oralink81_w");
            else
                run(autoConn, tAuto, "oralink81_w"), run(multi, tMulti, "oralink81_m");
            ratios.push_back(tAuto.back() / tMulti.back());
        }
        const double m = Median(tMulti), a = Median(tAuto);
        std::printf("rows %d at SelectSize %d, rounds %d (medians)\n", bench::kRows, bench::kArray, cRounds);
        std::printf("oralink81_m  %8.3f s  %6.0f ns/row\n", m, m * 1e9 / bench::kRows);
        std::printf("oralink81_w  %8.3f s  %6.0f ns/row\n", a, a * 1e9 / bench::kRows);
        std::printf("ratio oralink81_w / oralink81_m, median of the rounds' ratios %.3f, spread %.3f-%.3f "
                    "(aim: at most 1.10)\n",
                    Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
        std::printf("ratio of each round (first side: oralink81_m in even rounds, oralink81_w in odd ones):");
        for (double x : ratios) std::printf(" %.3f", x);
        std::printf("\n");
    }
    xatm_auto_end();
    std::error_code ec;
    std::filesystem::remove_all(d.dir, ec);
    return 0;
}
