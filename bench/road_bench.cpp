// The embedded road end to end: the database library, the Oracle driver and the run
// time over SQLite, beside SQLite's own C API on the same file and the ODBC route
// (unixODBC + the SQLite ODBC driver), for every workload the road is measured on. Each
// round runs the sides of a workload in a random order; the ratios of a round are taken
// within it and their medians printed with their spread, so a busy machine slows the
// sides alike. Also printed: the peak memory each side took above what the process held
// when it started (the largest of the rounds). SQLite's side inserts into a plain table
// and, in rows of their own, into one with the road's column rules; it connects plain
// and, in a row of its own, reading the schema as the road's connect does.
// Sizes: ROAD_ROWS (1000000), ROAD_INSERTS (100000), ROAD_SMALL (100000),
// ROAD_CONNECTS (1000), ROAD_ROUNDS (5), ROAD_THREAD_ROWS (ROAD_ROWS / 8); ROAD_ONLY runs
// the workloads whose names hold its text ("threads" for the threads alone); ROAD_PROFILE
// runs the road's side alone (no ratios), for a profiler; ROAD_PROFILE=sqlite runs SQLite's
// C API side alone the same way.
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "dbgate/sqlcli.h"
#include "odbc_route.h"
#include "row_values.h"

namespace {

std::string g_dir, g_conf, g_db, g_password;
int g_rows, g_inserts, g_small, g_connects, g_rounds, g_threadRows;
const int kArray = 100;
const int kThreads = 8;
const char kSmallSql[] = "select id from big where id = ?";

int EnvInt(const char* name, int dflt)
{
    const char* v = getenv(name);
    return v != nullptr && atoi(v) > 0 ? atoi(v) : dflt;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), 0600);
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "road bench: %s\n", what);
    exit(1);
}

// ---- the database library ------------------------------------------------------------------
struct Lib {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT st = nullptr;
};

SQLCHAR* Text(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }

// The driver reads SelectSize when a slot's first connection is made.
// entry: BENCH (oralink92_m) or BENCH81 (oralink81_m, the DBMS kind ORACLE81).
Lib LibConnect(int selectSize, const char* entry = "BENCH")
{
    const std::string size = "SelectSize=" + std::to_string(selectSize) + "\n";
    WriteText(g_conf + "/DBGATE_M.INI", "[ORACLE]\n" + size + "[ORACLE81]\n" + size);
    Lib l;
    SQLAllocEnv(&l.env);
    SQLAllocConnect(l.env, &l.dbc);
    if (SQLConnect(l.dbc, Text(entry), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS)
        Fail("cannot connect through the library");
    SQLAllocStmt(l.dbc, &l.st);
    return l;
}

void LibDisconnect(Lib& l)
{
    SQLFreeStmt(l.st, SQL_DROP);
    SQLDisconnect(l.dbc);
    SQLFreeConnect(l.dbc);
    SQLFreeEnv(l.env);
    l = Lib();
}

bool LibExec(Lib& l, const char* sql)
{
    SQLRETURN rc = SQLExecDirect(l.st, Text(sql), SQL_NTS);
    SQLFreeStmt(l.st, SQL_CLOSE);
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// One SQLFetch per row (cArray 1) or row sets of cArray rows; the rows delivered.
long LibFetch(Lib& l, const char* sql, int cArray)
{
    const size_t n = static_cast<size_t>(cArray);
    std::vector<int32_t> ids(n);
    std::vector<char> names(31 * n), created(20 * n);
    std::vector<double> amounts(n);
    std::vector<SQLINTEGER> l1(n), l2(n), l3(n), l4(n);
    SQLUINTEGER fetched = 0;
    if (cArray > 1) {
        SQLSetStmtAttr(l.st, 27, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(cArray)), 0);
        SQLSetStmtAttr(l.st, 26, &fetched, -4);
    }
    if (SQLExecDirect(l.st, Text(sql), SQL_NTS) != SQL_SUCCESS)
        return -1;
    SQLBindCol(l.st, 1, SQL_C_LONG, ids.data(), 4, l1.data());
    SQLBindCol(l.st, 2, SQL_C_CHAR, names.data(), 31, l2.data());
    SQLBindCol(l.st, 3, SQL_C_DOUBLE, amounts.data(), 8, l3.data());
    SQLBindCol(l.st, 4, SQL_C_CHAR, created.data(), 20, l4.data());
    long rows = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(l.st)) == SQL_SUCCESS)
        rows += cArray > 1 ? 0 : 1;
    if (cArray > 1)
        rows = static_cast<long>(fetched);
    SQLFreeStmt(l.st, SQL_CLOSE);
    SQLFreeStmt(l.st, SQL_UNBIND);
    if (cArray > 1) {
        SQLSetStmtAttr(l.st, 27, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(l.st, 26, nullptr, -4);
    }
    return rc == SQL_NO_DATA_FOUND ? rows : -1;
}

bool LibInsert(Lib& l, int cRows, int cArray)
{
    const size_t n = static_cast<size_t>(cArray);
    std::vector<int32_t> ids(n);
    std::vector<char> names(31 * n), created(20 * n);
    std::vector<double> amounts(n);
    std::vector<SQLINTEGER> lId(n, 0), lName(n, SQL_NTS), lAmount(n, 0), lCreated(n, SQL_NTS);
    SQLUINTEGER done = 0;
    int16_t fAuto = 0;   // read as a 16-bit value
    SQLSetConnectOption(l.dbc, 102, &fAuto);   // auto-commit off: one transaction
    bool fOk = SQLPrepare(l.st, Text("insert into ins_ora values (?, ?, ?, ?)"), SQL_NTS) == SQL_SUCCESS;
    if (cArray > 1) {
        SQLSetStmtAttr(l.st, 22, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(cArray)), 0);
        SQLSetStmtAttr(l.st, 21, &done, -4);
    }
    fOk = fOk && SQLBindParam(l.st, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, ids.data(), lId.data()) == SQL_SUCCESS;
    fOk = fOk && SQLBindParam(l.st, 2, SQL_C_CHAR, SQL_CHAR, 31, 0, names.data(), lName.data()) == SQL_SUCCESS;
    fOk = fOk && SQLBindParam(l.st, 3, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, amounts.data(), lAmount.data()) == SQL_SUCCESS;
    fOk = fOk && SQLBindParam(l.st, 4, SQL_C_CHAR, SQL_CHAR, 20, 0, created.data(), lCreated.data()) == SQL_SUCCESS;
    for (int i = 0; fOk && i < cRows; i += cArray) {
        bench::RowArrays(i, cArray, ids.data(), names.data(), amounts.data(), created.data());
        fOk = SQLExecute(l.st) == SQL_SUCCESS;
    }
    SQLFreeStmt(l.st, SQL_RESET_PARAMS);
    if (cArray > 1) {
        SQLSetStmtAttr(l.st, 22, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(l.st, 21, nullptr, -4);
    }
    fOk = SQLTransact(l.env, l.dbc, 0) == SQL_SUCCESS && fOk;
    fAuto = 1;
    SQLSetConnectOption(l.dbc, 102, &fAuto);
    return fOk;
}

long LibSmall(Lib& l, bool fPrepareOnce)
{
    int32_t key = 0, id = 0;
    SQLINTEGER lKey = 0, lId = 0;
    long sum = 0;
    auto prepare = [&] {
        return SQLPrepare(l.st, Text(kSmallSql), SQL_NTS) == SQL_SUCCESS &&
               SQLBindParam(l.st, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &key, &lKey) == SQL_SUCCESS;
    };
    if (fPrepareOnce && !prepare())
        return -1;
    for (int i = 0; i < g_small; ++i) {
        key = static_cast<int32_t>((i * 7919L) % g_rows);
        if (!fPrepareOnce && !prepare())
            return -1;
        if (SQLExecute(l.st) != SQL_SUCCESS)
            return -1;
        SQLBindCol(l.st, 1, SQL_C_LONG, &id, 4, &lId);
        if (SQLFetch(l.st) != SQL_SUCCESS)
            return -1;
        sum += id;
        SQLFreeStmt(l.st, SQL_CLOSE);
    }
    SQLFreeStmt(l.st, SQL_UNBIND);
    SQLFreeStmt(l.st, SQL_RESET_PARAMS);
    return sum;
}

// ---- peak memory ---------------------------------------------------------------------------
// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when it cannot be read.
long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return atol(line.c_str() + prefix.size());
    return 0;
}

// The peak a side reaches above the resident memory it starts with, in kB: the kernel's
// peak is set back to the current size first.
template <class F>
double WithPeak(F run, long* peakKb)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS");
    const double t = run();
    *peakKb = std::max(0L, StatusKb("VmHWM") - before);
    return t;
}

// ---- SQLite's own C API -------------------------------------------------------------------
sqlite3* SqlOpen()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_db.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        Fail("cannot open the file through SQLite");
    sqlite3_busy_timeout(db, 100000);
    return db;
}

// Every value read with its own accessor and copied into arrays of cArray rows.
long SqlFetch(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::vector<int32_t> ids(kArray);
    std::vector<double> amounts(kArray);
    std::vector<char> names(31 * kArray), dates(20 * kArray);
    long rows = 0;
    int k = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ids[k] = sqlite3_column_int(st, 0);
        const unsigned char* n = sqlite3_column_text(st, 1);
        memcpy(&names[31 * k], n, std::min<size_t>(30, static_cast<size_t>(sqlite3_column_bytes(st, 1))) + 1);
        amounts[k] = sqlite3_column_double(st, 2);
        const unsigned char* d = sqlite3_column_text(st, 3);
        memcpy(&dates[20 * k], d, std::min<size_t>(19, static_cast<size_t>(sqlite3_column_bytes(st, 3))) + 1);
        if (++k == kArray) {
            benchmark::DoNotOptimize(ids.data());
            k = 0;
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

bool SqlInsert(sqlite3* db, int cRows, const char* table = "ins_plain")
{
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    const std::string sql = std::string("insert into ") + table + " values (?, ?, ?, ?)";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &ins, nullptr);
    char name[31], date[20];
    bool fOk = true;
    for (int v = 0; v < cRows && fOk; ++v) {
        snprintf(name, sizeof name, "customer %d", v);
        bench::DateText(static_cast<unsigned>(v), date);
        sqlite3_bind_int(ins, 1, v);
        sqlite3_bind_text(ins, 2, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 3, (v % 100000) / 100.0);
        sqlite3_bind_text(ins, 4, date, -1, SQLITE_TRANSIENT);
        fOk = sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    return sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK && fOk;
}

long SqlSmall(sqlite3* db, bool fPrepareOnce)
{
    sqlite3_stmt* st = nullptr;
    long sum = 0;
    if (fPrepareOnce)
        sqlite3_prepare_v2(db, kSmallSql, -1, &st, nullptr);
    for (int i = 0; i < g_small; ++i) {
        if (!fPrepareOnce)
            sqlite3_prepare_v2(db, kSmallSql, -1, &st, nullptr);
        sqlite3_bind_int(st, 1, static_cast<int>((i * 7919L) % g_rows));
        if (sqlite3_step(st) != SQLITE_ROW)
            return -1;
        sum += sqlite3_column_int(st, 0);
        if (fPrepareOnce)
            sqlite3_reset(st);
        else
            sqlite3_finalize(st);
    }
    if (fPrepareOnce)
        sqlite3_finalize(st);
    return sum;
}

// ---- set-up -------------------------------------------------------------------------------
void Setup()
{
    char tmpl[] = "/tmp/road-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        Fail("mkdtemp");
    g_dir = tmpl;
    g_conf = g_dir + "/conf";
    std::filesystem::create_directories(g_conf);
    setenv("DBGATE_CONFIG_DIR", g_conf.c_str(), 1);
    setenv("XDG_DATA_HOME", (g_dir + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_dir + "/home").c_str(), 1);
    setenv("DBINITRC", (g_dir + "/DBINITRC").c_str(), 1);
    unsetenv("CLI_VARCHAR");
    std::random_device rd;
    char hex[9];
    for (int i = 0; i < 3; ++i) {
        snprintf(hex, sizeof hex, "%08x", rd());
        g_password += hex;
    }
    char msg[256];
    if (orart_create_database(nullptr, "BENCH", g_password.c_str(), 0, msg, sizeof msg) != 0)
        Fail(msg);
    char path[4096];
    orart_database_path(nullptr, path, sizeof path);
    g_db = path;
    // The table to read: g_rows rows of an int, a varchar(30), a number(10,2) and a date.
    sqlite3* db = SqlOpen();
    sqlite3_exec(db,
                 "create table big (id number(10) primary key, name varchar2(30), amount number(10,2), "
                 "created date); create table ins_plain (id integer, name text, amount real, created text); "
                 "create table ins_odbc (id integer, name text, amount real, created text); begin",
                 nullptr, nullptr, nullptr);
    bench::FillBig(db, g_rows);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    WriteText(g_conf + "/DBGATE_S.INI", "[ORACLE]\nCLIDRIVER=oralink92_m\n[ORACLE81]\nCLIDRIVER=oralink81_m\n");
    WriteText(g_dir + "/DBINITRC", "BENCH\ndbtype ORACLE\nusername bench\npassword " + g_password + "\n&\n" +
                                       "BENCH81\ndbtype ORACLE81\nusername bench\npassword " + g_password + "\n&\n");
    // The insert table through the road, with the column rules the run time gives it.
    Lib l = LibConnect(100);
    if (!LibExec(l, "create table ins_ora (id number(10), name varchar2(30), amount number(10,2), created date)"))
        Fail("cannot create the insert table");
    LibDisconnect(l);
    // The same table for SQLite's side: the statement the road stored, under another name.
    db = SqlOpen();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select name, sql from sqlite_master where lower(name) = 'ins_ora'", -1, &st, nullptr);
    if (sqlite3_step(st) != SQLITE_ROW)
        Fail("the insert table is not in the schema");
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    std::string ddl = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    const size_t at = ddl.find(name);
    if (at == std::string::npos)
        Fail("the insert table's statement does not name it");
    ddl.replace(at, name.size(), "ins_rules");
    if (sqlite3_exec(db, ddl.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("cannot create the table with the road's rules");
    sqlite3_close(db);
}

void EmptyInsertTables()
{
    sqlite3* db = SqlOpen();
    sqlite3_exec(db, "delete from ins_ora; delete from ins_plain; delete from ins_odbc; delete from ins_rules", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
}

// ---- rounds -------------------------------------------------------------------------------
struct Side {
    const char* name;
    std::function<double()> run;   // seconds (or CPU seconds); negative on failure
};

struct Workload {
    std::string name;
    std::vector<Side> sides;       // [0] the road, [1] SQLite, [2] the ODBC route (optional)
    std::vector<std::vector<double>> ratios;   // per other side, one per round
    std::vector<double> roadTimes;
    std::vector<long> peakKb;      // per side, the largest of the rounds
};

double Timed(const std::function<bool()>& f)
{
    double t0 = Now();
    bool fOk = f();
    double t = Now() - t0;
    return fOk ? t : -1;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// "median (lowest-highest)" of the rounds' ratios; "-" without any.
std::string Spread(const std::vector<double>& v)
{
    if (v.empty())
        return "-";
    char buf[64];
    snprintf(buf, sizeof buf, "%.2f (%.2f-%.2f)", Median(v), *std::min_element(v.begin(), v.end()),
             *std::max_element(v.begin(), v.end()));
    return buf;
}

// CPU time of kThreads threads, each on a connection of its own reading g_threadRows rows,
// divided by kThreads times the CPU time of one such thread alone. Every thread, the lone
// one too, starts on a fresh connection (cold page cache, as the others).
double ThreadsRatio(bool fRoad)
{
    std::string sql = "select id, name, amount, created from big where id < " + std::to_string(g_threadRows);
    const int n = kThreads + 1;
    std::vector<Lib> libs;
    std::vector<sqlite3*> dbs;
    for (int i = 0; i < n; ++i) {
        if (fRoad)
            libs.push_back(LibConnect(1));
        else
            dbs.push_back(SqlOpen());
    }
    std::vector<long> rows(n);
    auto work = [&](int i) { rows[i] = fRoad ? LibFetch(libs[i], sql.c_str(), 1) : SqlFetch(dbs[i], sql.c_str()); };
    double c0 = CpuNow();
    std::thread(work, 0).join();
    double one = CpuNow() - c0;
    c0 = CpuNow();
    std::vector<std::thread> ts;
    for (int i = 1; i < n; ++i)
        ts.emplace_back(work, i);
    for (auto& t : ts)
        t.join();
    double all = CpuNow() - c0;
    for (auto& l : libs)
        LibDisconnect(l);
    for (sqlite3* db : dbs)
        sqlite3_close(db);
    for (long r : rows)
        if (r != g_threadRows)
            return -1;
    return all / (kThreads * one);
}

}  // namespace

int main()
{
    g_rows = EnvInt("ROAD_ROWS", 1000000);
    g_inserts = EnvInt("ROAD_INSERTS", 100000) / kArray * kArray;
    g_small = EnvInt("ROAD_SMALL", 100000);
    g_connects = EnvInt("ROAD_CONNECTS", 1000);
    g_rounds = EnvInt("ROAD_ROUNDS", 5);
    g_threadRows = EnvInt("ROAD_THREAD_ROWS", g_rows / kThreads);
    Setup();
    const bool fOdbc = odbcroute::Load();
    // One ODBC connection is held as well, so that unixODBC keeps the driver loaded between
    // the route's connects. It is left to the process's end: unixODBC was seen to crash
    // freeing it after other connections of the driver had come and gone.
    if (fOdbc && odbcroute::Connect(g_db) == nullptr)
        Fail("the ODBC route cannot connect");
    // Held open for the whole run, as an application's other connections would be: no
    // side's close is the file's last one (which would checkpoint and remove the WAL).
    sqlite3* sdb = SqlOpen();
    sqlite3_exec(sdb, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    const char* q = bench::kQuery;
    const long rows = g_rows;

    auto libFetch = [&](int selectSize, int cArray, const char* entry = "BENCH") {
        return [=] {
            Lib l = LibConnect(selectSize, entry);
            double t = Timed([&] { return LibFetch(l, q, cArray) == rows; });
            LibDisconnect(l);
            return t;
        };
    };
    // Every side works on a connection made for the run, outside the timing, so each
    // starts from a cold page cache of its own as the road does.
    auto withSql = [&](std::function<bool(sqlite3*)> f) {
        return [=] {
            sqlite3* db = SqlOpen();
            double t = Timed([&] { return f(db); });
            sqlite3_close(db);
            return t;
        };
    };
    auto withOdbc = [&](std::function<bool(odbcroute::Conn*)> f) {
        return [=] {
            odbcroute::Conn* c = odbcroute::Connect(g_db);
            if (c == nullptr)
                return -1.0;
            double t = Timed([&] { return f(c); });
            odbcroute::Disconnect(c);
            return t;
        };
    };
    auto sqlFetch = withSql([=](sqlite3* db) { return SqlFetch(db, q) == rows; });
    auto odbcFetch = [&](int cArray) {
        return withOdbc([=](odbcroute::Conn* c) { return odbcroute::FetchAll(c, q, cArray) == rows; });
    };
    auto libInsert = [&](int cArray, const char* entry = "BENCH") {
        return [=] {
            Lib l = LibConnect(100, entry);
            double t = Timed([&] { return LibInsert(l, g_inserts, cArray); });
            LibDisconnect(l);
            return t;
        };
    };
    auto libSmall = [&](bool fOnce) {
        return [=] {
            Lib l = LibConnect(100);
            double t = Timed([&] { return LibSmall(l, fOnce) >= 0; });
            LibDisconnect(l);
            return t;
        };
    };
    auto libConnects = [&] {
        Lib warm = LibConnect(100);   // the first login of the process paid the hash in set-up
        LibDisconnect(warm);
        return Timed([&] {
            SQLHENV env = nullptr;
            SQLAllocEnv(&env);
            bool fOk = true;
            for (int i = 0; i < g_connects && fOk; ++i) {
                SQLHDBC dbc = nullptr;
                SQLAllocConnect(env, &dbc);
                fOk = SQLConnect(dbc, Text("BENCH"), SQL_NTS, nullptr, 0, nullptr, 0) == SQL_SUCCESS;
                SQLDisconnect(dbc);
                SQLFreeConnect(dbc);
            }
            SQLFreeEnv(env);
            return fOk;
        });
    };
    std::vector<Workload> ws;
    const char* only = getenv("ROAD_ONLY");   // a part of the workload names to run alone
    const char* profile = getenv("ROAD_PROFILE");   // one side alone, for a profiler
    const bool fSqlOnly = profile != nullptr && strcmp(profile, "sqlite") == 0;
    const bool fRoadOnly = profile != nullptr;
    auto add = [&](std::string name, Side road, Side sqlite, Side odbc) {
        if (only != nullptr && name.find(only) == std::string::npos)
            return;
        Workload w;
        w.name = std::move(name);
        w.sides = {fSqlOnly ? std::move(sqlite) : std::move(road)};
        if (!fRoadOnly)
            w.sides.push_back(std::move(sqlite));
        if (!fRoadOnly && fOdbc && odbc.run)
            w.sides.push_back(std::move(odbc));
        w.ratios.resize(2);
        ws.push_back(std::move(w));
    };
    add("fetch, SQLFetch per row, SelectSize 1", {"road", libFetch(1, 1)}, {"sqlite", sqlFetch},
        {"odbc", odbcFetch(1)});
    add("fetch, SelectSize 100", {"road", libFetch(100, 1)}, {"sqlite", sqlFetch}, {"odbc", odbcFetch(1)});
    add("fetch, row arrays of 100", {"road", libFetch(1, kArray)}, {"sqlite", sqlFetch},
        {"odbc", odbcFetch(kArray)});
    add("insert one by one, one transaction", {"road", libInsert(1)},
        {"sqlite", withSql([](sqlite3* db) { return SqlInsert(db, g_inserts); })},
        {"odbc", withOdbc([](odbcroute::Conn* c) { return odbcroute::Insert(c, "ins_odbc", g_inserts, 1); })});
    add("insert as arrays of 100", {"road", libInsert(kArray)},
        {"sqlite", withSql([](sqlite3* db) { return SqlInsert(db, g_inserts); })},
        {"odbc", withOdbc([](odbcroute::Conn* c) { return odbcroute::Insert(c, "ins_odbc", g_inserts, kArray); })});
    add("prepare + execute + fetch one row", {"road", libSmall(false)},
        {"sqlite", withSql([](sqlite3* db) { return SqlSmall(db, false) >= 0; })},
        {"odbc", withOdbc([](odbcroute::Conn* c) { return odbcroute::SmallQueries(c, kSmallSql, g_small, g_rows, false) >= 0; })});
    add("execute + fetch, prepared once", {"road", libSmall(true)},
        {"sqlite", withSql([](sqlite3* db) { return SqlSmall(db, true) >= 0; })},
        {"odbc", withOdbc([](odbcroute::Conn* c) { return odbcroute::SmallQueries(c, kSmallSql, g_small, g_rows, true) >= 0; })});
    add("connect + disconnect, same login",
        {"road", libConnects},
        {"sqlite",
         [&] {
             return Timed([&] {
                 for (int i = 0; i < g_connects; ++i)
                     sqlite3_close(SqlOpen());
                 return true;
             });
         }},
        {"odbc", [&] {
             return Timed([&] {
                 for (int i = 0; i < g_connects; ++i) {
                     odbcroute::Conn* c = odbcroute::Connect(g_db);
                     if (c == nullptr)
                         return false;
                     odbcroute::Disconnect(c);
                 }
                 return true;
             });
         }});

    // The Oracle 8.1 build beside the 9.2 one: the same engine under another profile.
    add("fetch, SelectSize 100, oralink81_m beside oralink92_m", {"road", libFetch(100, 1)},
        {"oralink81_m", libFetch(100, 1, "BENCH81")}, {});
    add("insert as arrays of 100, oralink81_m beside oralink92_m", {"road", libInsert(kArray)},
        {"oralink81_m", libInsert(kArray, "BENCH81")}, {});

    // Rows of their own, so the rows above keep their names and their sides.
    add("insert one by one, SQLite with the road's column rules", {"road", libInsert(1)},
        {"sqlite", withSql([](sqlite3* db) { return SqlInsert(db, g_inserts, "ins_rules"); })}, {});
    add("insert as arrays of 100, SQLite with the road's column rules", {"road", libInsert(kArray)},
        {"sqlite", withSql([](sqlite3* db) { return SqlInsert(db, g_inserts, "ins_rules"); })}, {});
    add("connect + disconnect, SQLite reading the schema",
        {"road", libConnects},
        {"sqlite",
         [&] {
             return Timed([&] {
                 for (int i = 0; i < g_connects; ++i) {
                     sqlite3* db = SqlOpen();
                     // The schema is read at the first statement that names a table.
                     sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
                     sqlite3_close(db);
                 }
                 return true;
             });
         }},
        {});

    std::mt19937 rng(12345);
    std::vector<double> threadRatios, sqliteThreadRatios;
    for (int r = 0; r < g_rounds; ++r) {
        for (Workload& w : ws) {
            EmptyInsertTables();
            std::vector<size_t> order(w.sides.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), rng);
            std::vector<double> t(w.sides.size());
            w.peakKb.resize(w.sides.size());
            for (size_t i : order) {
                long kb = 0;
                t[i] = WithPeak(w.sides[i].run, &kb);
                w.peakKb[i] = std::max(w.peakKb[i], kb);
            }
            for (size_t i = 0; i < t.size(); ++i)
                if (t[i] <= 0) {
                    fprintf(stderr, "road bench: %s failed on %s\n", w.name.c_str(), w.sides[i].name);
                    return 1;
                }
            w.roadTimes.push_back(t[0]);
            for (size_t i = 1; i < t.size(); ++i)
                w.ratios[i - 1].push_back(t[0] / t[i]);
        }
        if (only == nullptr || strstr("threads", only) != nullptr) {
            double tr = ThreadsRatio(true);
            double ts = fRoadOnly ? 1 : ThreadsRatio(false);
            if (tr <= 0 || ts <= 0)
                Fail("the threads did not read every row");
            threadRatios.push_back(tr);
            sqliteThreadRatios.push_back(ts);
        }
        fprintf(stderr, "round %d of %d done\n", r + 1, g_rounds);
    }
    double load[3] = {};
    getloadavg(load, 3);
    printf("rows %d, inserts %d, small queries %d, connects %d, rounds %d; load average %.1f %.1f %.1f\n", g_rows,
           g_inserts, g_small, g_connects, g_rounds, load[0], load[1], load[2]);
    printf("%-40s %10s %10s %10s\n", "workload (medians of per-round ratios)", "road s", "/ SQLite", "/ ODBC");
    for (const Workload& w : ws)
        printf("%-40s %10.3f %10.2f %10.2f\n", w.name.c_str(), Median(w.roadTimes), Median(w.ratios[0]),
               Median(w.ratios[1]));
    printf("\n%-62s %22s %22s\n", "workload: median (spread) of per-round ratios", "/ SQLite", "/ ODBC");
    for (const Workload& w : ws)
        printf("%-62s %22s %22s\n", w.name.c_str(), Spread(w.ratios[0]).c_str(), Spread(w.ratios[1]).c_str());
    printf("\n%-62s %10s %10s %10s\n", "peak memory above the side's start, MB (largest round)", "road", "SQLite",
           "ODBC");
    for (const Workload& w : ws) {
        printf("%-62s", w.name.c_str());
        for (size_t i = 0; i < 3; ++i) {
            if (i < w.peakKb.size())
                printf(" %10.1f", static_cast<double>(w.peakKb[i]) / 1024.0);
            else
                printf(" %10s", "-");
        }
        printf("\n");
    }
    printf("8 threads on 8 connections, SelectSize 1, CPU time / (8 x one thread alone): road %.2f, "
           "SQLite's own C API the same way %.2f\n",
           Median(threadRatios), Median(sqliteThreadRatios));
    sqlite3_close(sdb);
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
