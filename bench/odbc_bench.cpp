// 1,000,000 rows of four bound columns from a SQLite data source: through the database
// library and the ODBC driver (libdbgate_s + libodbcdrv.so), and the same loop on
// unixODBC directly (odbc_route), in one run. Each round runs both sides, the side that
// goes first alternating from round to round; a round's ratio is taken within it, and
// every round's ratio is printed with their median and spread. ODBC_BENCH_ROWS and
// ODBC_BENCH_ROUNDS change the size and the rounds.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dbgate/sqlcli.h"
#include "odbc_route.h"
#include "row_values.h"

namespace {

const char kQuery[] = "select id, name, amount, created from big";
const char kDriverPath[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

int EnvInt(const char* name, int def)
{
    const char* v = std::getenv(name);
    return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : def;
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "odbc_bench: %s\n", why.c_str());
    std::exit(1);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    if (!out) Fail("cannot write " + path);
}

void Fill(const std::string& path, int rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("cannot open " + path);
    sqlite3_exec(db, "create table big (id integer primary key, name varchar(30), amount double, created varchar(19)); "
                     "begin", nullptr, nullptr, nullptr);
    bench::FillBig(db, rows);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The library's loop: one SQLFetch per row into four bound columns; the rows read.
long LibraryFetch(SQLHSTMT st)
{
    SQLINTEGER id = 0, l1 = 0, l2 = 0, l3 = 0, l4 = 0;
    char name[31], created[20];
    double amount = 0;
    if (SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS) != SQL_SUCCESS) return -1;
    SQLBindCol(st, 1, SQL_C_LONG, &id, 4, &l1);
    SQLBindCol(st, 2, SQL_C_CHAR, name, sizeof name, &l2);
    SQLBindCol(st, 3, SQL_C_DOUBLE, &amount, 8, &l3);
    SQLBindCol(st, 4, SQL_C_CHAR, created, sizeof created, &l4);
    long rows = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(st)) == SQL_SUCCESS) ++rows;
    SQLFreeStmt(st, SQL_CLOSE);
    SQLFreeStmt(st, SQL_UNBIND);
    return rc == SQL_NO_DATA_FOUND ? rows : -1;
}

template <class F>
double Seconds(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    const int cRows = EnvInt("ODBC_BENCH_ROWS", 1000000);
    const int cRounds = EnvInt("ODBC_BENCH_ROUNDS", 5);
    char tmpl[] = "/tmp/dbgate-odbcbench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) Fail("no folder");
    const std::string dir = tmpl, db = dir + "/bench.db";
    Fill(db, cRows);
    WriteText(dir + "/odbcinst.ini", std::string("[SQLite3]\nDriver=") + kDriverPath + "\n");
    WriteText(dir + "/odbc.ini", "[BENCHLITE]\nDriver=SQLite3\nDatabase=" + db + "\nTimeout=100000\n");
    WriteText(dir + "/DBINITRC", "BENCH\ndbtype ODBC\ndbname BENCHLITE\ntransaction off\n&\n");
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    setenv("DBINITRC", (dir + "/DBINITRC").c_str(), 1);
    setenv("DBGATE_CONFIG_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);

    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT st = nullptr;
    if (SQLAllocEnv(&henv) != SQL_SUCCESS || SQLAllocConnect(henv, &hdbc) != SQL_SUCCESS ||
        SQLConnect(hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("BENCH")), SQL_NTS, nullptr, 0, nullptr, 0) !=
            SQL_SUCCESS ||
        SQLAllocStmt(hdbc, &st) != SQL_SUCCESS)
        Fail("the library cannot connect to the SQLite source");
    if (!odbcroute::Load()) Fail("no unixODBC");
    odbcroute::Conn* c = odbcroute::Connect(db);
    if (c == nullptr) Fail("unixODBC cannot connect");

    std::vector<double> lib, direct, ratios;
    auto runLib = [&] {
        long n = 0;
        lib.push_back(Seconds([&] { n = LibraryFetch(st); }));
        if (n != cRows) Fail("the library read " + std::to_string(n) + " rows");
    };
    auto runDirect = [&] {
        long n = 0;
        direct.push_back(Seconds([&] { n = odbcroute::FetchAll(c, kQuery, 1); }));
        if (n != cRows) Fail("unixODBC read " + std::to_string(n) + " rows");
    };
    for (int r = 0; r < cRounds; ++r) {
        // Neither side always runs second, on the caches the other left.
        if (r % 2 == 0)
            runLib(), runDirect();
        else
            runDirect(), runLib();
        ratios.push_back(lib.back() / direct.back());
    }
    const double tLib = Median(lib), tDirect = Median(direct);
    std::printf("rows %d, rounds %d (medians)\n", cRows, cRounds);
    std::printf("libdbgate_s + odbcdrv  %8.3f s  %6.0f ns/row\n", tLib, tLib * 1e9 / cRows);
    std::printf("unixODBC directly      %8.3f s  %6.0f ns/row\n", tDirect, tDirect * 1e9 / cRows);
    std::printf("ratio, median of the rounds' ratios %8.3f, spread %.3f-%.3f (target at most 1.1)\n",
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("ratio of each round (first side: library in even rounds, unixODBC in odd ones):");
    for (double x : ratios) std::printf(" %.3f", x);
    std::printf("\n");

    SQLFreeStmt(st, SQL_DROP);
    SQLDisconnect(hdbc);
    SQLFreeConnect(hdbc);
    SQLFreeEnv(henv);
    // The route's connection stays to the process's end (unixODBC was seen to crash freeing
    // it after other connections of the driver had come and gone).
    std::remove(db.c_str());
    std::remove((dir + "/odbcinst.ini").c_str());
    std::remove((dir + "/odbc.ini").c_str());
    std::remove((dir + "/DBINITRC").c_str());
    rmdir(dir.c_str());
    return 0;
}
