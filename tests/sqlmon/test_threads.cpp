// Eight threads with contexts of their own connect, switch and end at once, in sqlmon_m
// (context per thread) and sqlmon_a (context per request). Also run under ThreadSanitizer.
#include <cstdio>
#include <latch>
#include <thread>

#include "engine/engine_util.h"
#include "request_util.h"

namespace {

using smon::Req;

// Result of one thread; an empty text means success. Each thread writes only its own element, so
// no lock is needed.
struct Outcome {
    std::string failure;
};

constexpr int kThreads = 8;

// kThreads threads started together, thread t running work(t, &start, &its outcome);
// each failure reported with the thread's number.
template <class F>
void RunThreads(F work)
{
    // Sized before the threads start, so the pointers handed to them stay valid.
    std::vector<Outcome> outcomes(kThreads);
    // The count equals the number of threads, so work must arrive at the latch on every path, or
    // the others wait forever.
    std::latch start(kThreads);
    {
        // Leaving this block destroys the std::jthread objects, which joins them. The outcomes are
        // read only after that.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t, &start, &outcomes[t]);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(outcomes[t].failure, "") << t;
}

// Three rounds of connecting twice, switching, setting an option, counting, freeing one connection
// and ending the context. The first failure is stored and ends the thread's work.
void Work(const smon::Api& api, bool fPerThread, std::latch* start, Outcome* out)
{
    SMONDAT* ctx = nullptr;
    // Captures ctx by reference, so each call sees its present value. The per-thread build gets
    // null and finds the context by the calling thread.
    auto arg = [&] { return fPerThread ? nullptr : ctx; };
    auto fail = [&](const std::string& what) { out->failure = what + ": " + smon::Show(smon::Error(api, arg())); };
    start->arrive_and_wait();
    for (int round = 0; round < 3; ++round) {
        for (const char* db : {"ORADB", "SALESDB"}) {
            Req req(db, SMON_KIND_SQLDAT, arg());
            if (api._SqxDbmsConnect(&req) != SMON_SUCCESS) return fail(std::string("connect ") + db);
            // The first connect of a round passes null and hands back a context; the second passes
            // that context and adds SALESDB to it.
            ctx = req.r.pSmonDat;
        }
        // SALESDB was connected last, so this really changes the connection, and the one freed
        // below is then not the current one.
        if (api._SqxChangeConnection(&Req("ORADB", SMON_KIND_SQLDAT, arg())) != SMON_SUCCESS) return fail("change");
        int16_t v = -1;
        if (api._SqxSetConnectOption(arg(), SMON_OPT_AUTOCOMMIT, 1) != SMON_SUCCESS ||
            api._SqxGetConnectOption(arg(), SMON_OPT_AUTOCOMMIT, &v) != SMON_SUCCESS || v != 1)
            return fail("autocommit");
        int32_t n = 0, cb = 0;
        // Both of this thread's connections must be counted at this point.
        if (api._SqxDBInformation(arg(), SMON_INFO_CONNECTIONS, 4, &n, &cb) != SMON_SUCCESS || n < 2)
            return fail("count " + std::to_string(n));
        if (api._SqxConnectFree(&Req("SALESDB", SMON_KIND_SQLDAT, arg())) != SMON_SUCCESS) return fail("free");
        Req term("", SMON_KIND_SQLDAT, arg());
        if (api._SqxTerm(&term) != SMON_SUCCESS) return fail("term");
        // The context has just been ended, so the next round must begin without one.
        ctx = nullptr;
    }
}

class SqlmonThreads : public ::testing::TestWithParam<const char*> {};

TEST_P(SqlmonThreads, EightContextsAtOnce)
{
    eng::Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.DriverIni("CLIDRIVER=oralink92_m\n");
    const smon::Api& api = smon::Build(GetParam());
    const bool fPerThread = std::string(GetParam()) == "sqlmon_m";
    // Created once before any thread runs and dropped only after RunThreads has joined them all.
    ASSERT_EQ(api._SqxCreateRM(0), SMON_SUCCESS);
    RunThreads([&api, fPerThread](int, std::latch* start, Outcome* out) { Work(api, fPerThread, start, out); });
    EXPECT_EQ(api._SqxDropRM(), SMON_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Builds, SqlmonThreads, ::testing::Values("sqlmon_m", "sqlmon_a"));

constexpr int kRowsPerRound = 25;
constexpr int kRounds = 3;

// Each round: an array insert of 25 rows tagged with the thread, an array fetch of every
// row of the thread so far, a commit.
void WorkStatements(const smon::Api& api, bool fPerThread, int16_t t, std::latch* start, Outcome* out)
{
    SMONDAT* ctx = nullptr;
    auto arg = [&] { return fPerThread ? nullptr : ctx; };
    auto fail = [&](const std::string& what) { out->failure = what + ": " + smon::Show(smon::Error(api, arg())); };
    auto head = [&](int32_t id) { return SMONREQHEAD{smon::kIdent, smon::kKind, 0, arg(), id}; };
    start->arrive_and_wait();
    Req req("ORADB", SMON_KIND_SQLDAT, nullptr);
    if (api._SqxDbmsConnect(&req) != SMON_SUCCESS) return fail("connect");
    ctx = req.r.pSmonDat;
    int16_t th[kRowsPerRound], n[kRowsPerRound], gotN[10];
    // Ten characters and a terminator per element, matching the bound length of 10 and the
    // varchar2(10) column.
    char s[kRowsPerRound][11], gotS[10][11];
    for (int round = 0; round < kRounds; ++round) {
        for (int r = 0; r < kRowsPerRound; ++r) {
            th[r] = t;
            // Numbering continues over the rounds: 0 to 24, 25 to 49, 50 to 74. The n of a row is
            // thus its place in the ordered select.
            n[r] = static_cast<int16_t>(round * kRowsPerRound + r);
            const std::string v = std::to_string(t) + "-" + std::to_string(n[r]);
            std::snprintf(s[r], sizeof s[r], "%s", v.c_str());
        }
        char ins[] = "insert into tt values (?, ?, ?)";
        int32_t id = 0, rows = 0;
        if (api._SqxPrepare(smon::kIdent, smon::kKind, 0, arg(), 0, ins, &id) != SMON_SUCCESS) return fail("prepare");
        if (api._SqxIBind(head(id), SMON_HOST_SHORT, kRowsPerRound, 1, 2, 0, th, 99) != SMON_SUCCESS ||
            api._SqxIBind(head(id), SMON_HOST_SHORT, kRowsPerRound, 1, 2, 0, n, 99) != SMON_SUCCESS ||
            api._SqxIBind(head(id), SMON_HOST_TEXT, kRowsPerRound, 1, 10, 0, s, 99) != SMON_SUCCESS)
            return fail("bind");
        if (api._SqxParamOptions(arg(), id, kRowsPerRound, &rows) != SMON_SUCCESS) return fail("options");
        if (api._SqxExecute(head(id)) != SMON_SUCCESS || rows != kRowsPerRound) return fail("insert");
        // The select sees the rows inserted just before, although the commit comes later, because
        // both run in one transaction.
        char sel[] = "select n, s from tt where th = ? order by n";
        int32_t q = 0;
        if (api._SqxPrepare(smon::kIdent, smon::kKind, 0, arg(), 0, sel, &q) != SMON_SUCCESS) return fail("prepare q");
        if (api._SqxIBind(head(q), SMON_HOST_SHORT, 1, 1, 2, 0, &t, 99) != SMON_SUCCESS) return fail("bind q");
        if (api._SqxExecute(head(q)) != SMON_SUCCESS) return fail("open");
        if (api._SqxOBind(head(q), SMON_HOST_SHORT, 10, 1, 2, 0, gotN) != SMON_SUCCESS ||
            api._SqxOBind(head(q), SMON_HOST_TEXT, 10, 1, 10, 0, gotS) != SMON_SUCCESS ||
            api._SqxParamOptions(arg(), q, 10, &rows) != SMON_SUCCESS)
            return fail("bind out");
        int seen = 0;
        // A call that returns SMON_NO_DATA can still have delivered the last rows, so they are
        // compared before the loop ends.
        for (int16_t rc = SMON_SUCCESS; rc == SMON_SUCCESS;) {
            rc = api._SqxDynFetch(head(q));
            if (rc != SMON_SUCCESS && rc != SMON_NO_DATA) return fail("fetch");
            // rows is the running total and seen the number already compared, so the difference is
            // what this call brought. In the first round the total goes 10, 20, 25.
            for (int r = 0; seen < rows && r < 10; ++r, ++seen) {
                const std::string want = std::to_string(t) + "-" + std::to_string(seen);
                if (gotN[r] != seen || want != gotS[r]) return fail("row " + std::to_string(seen));
            }
        }
        // The select returns the rows of the earlier rounds too: 25, then 50, then 75.
        if (seen != (round + 1) * kRowsPerRound) return fail("rows " + std::to_string(seen));
        SMONREQ commit{};
        commit.pSmonDat = arg();
        commit.fSqlType = 15;
        if (api._SqxTransact(&commit) != SMON_SUCCESS) return fail("commit");
    }
    Req term("", SMON_KIND_SQLDAT, arg());
    if (api._SqxTerm(&term) != SMON_SUCCESS) return fail("term");
}

TEST_P(SqlmonThreads, EightContextsRunStatementsAtOnce)
{
    eng::Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.DriverIni("CLIDRIVER=oralink92_m\n");
    {
        // The table is created and committed in a session of its own, which is closed at the end
        // of the block before any thread starts.
        eng::Session own;
        SQLHDBC hdbc = nullptr;
        ASSERT_EQ(own.Connect("ORADB", &hdbc), SQL_SUCCESS);
        eng::Exec(own.Stmt(hdbc), "create table tt (th number(5), n number(5), s varchar2(10))");
        ASSERT_EQ(SQLTransact(nullptr, hdbc, SQL_COMMIT), SQL_SUCCESS);
    }
    const smon::Api& api = smon::Build(GetParam());
    const bool fPerThread = std::string(GetParam()) == "sqlmon_m";
    ASSERT_EQ(api._SqxCreateRM(0), SMON_SUCCESS);
    RunThreads([&api, fPerThread](int t, std::latch* start, Outcome* out) {
        WorkStatements(api, fPerThread, static_cast<int16_t>(t), start, out);
    });
    EXPECT_EQ(api._SqxDropRM(), SMON_SUCCESS);
    // 8 threads with 3 rounds of 25 rows make 600. The count of distinct s is the same, since
    // thread and number together are unique.
    EXPECT_EQ(eng::Peek().One("select count(*) from tt"), std::to_string(kThreads * kRounds * kRowsPerRound));
    EXPECT_EQ(eng::Peek().One("select count(distinct s) from tt"), std::to_string(kThreads * kRounds * kRowsPerRound));
}

}  // namespace
