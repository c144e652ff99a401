// Eight threads with contexts of their own connect, switch and end at once, in sqlmon_m
// (context per thread) and sqlmon_a (context per request). Also run under ThreadSanitizer.
#include <latch>
#include <thread>

#include "engine/engine_util.h"
#include "sqlmon_util.h"

namespace {

using smon::Req;

struct Outcome {
    std::string failure;
};

void Work(const smon::Api& api, bool fPerThread, std::latch* start, Outcome* out)
{
    SMONDAT* ctx = nullptr;
    auto arg = [&] { return fPerThread ? nullptr : ctx; };
    auto fail = [&](const std::string& what) { out->failure = what + ": " + smon::Show(smon::Error(api, arg())); };
    start->arrive_and_wait();
    for (int round = 0; round < 3; ++round) {
        for (const char* db : {"ORADB", "SALESDB"}) {
            Req req(db, SMON_KIND_SQLDAT, arg());
            if (api._SqxDbmsConnect(&req) != SMON_SUCCESS) return fail(std::string("connect ") + db);
            ctx = req.r.pSmonDat;
        }
        if (api._SqxChangeConnection(&Req("ORADB", SMON_KIND_SQLDAT, arg())) != SMON_SUCCESS) return fail("change");
        int16_t v = -1;
        if (api._SqxSetConnectOption(arg(), SMON_OPT_AUTOCOMMIT, 1) != SMON_SUCCESS ||
            api._SqxGetConnectOption(arg(), SMON_OPT_AUTOCOMMIT, &v) != SMON_SUCCESS || v != 1)
            return fail("autocommit");
        int32_t n = 0, cb = 0;
        if (api._SqxDBInformation(arg(), SMON_INFO_CONNECTIONS, 4, &n, &cb) != SMON_SUCCESS || n < 2)
            return fail("count " + std::to_string(n));
        if (api._SqxConnectFree(&Req("SALESDB", SMON_KIND_SQLDAT, arg())) != SMON_SUCCESS) return fail("free");
        Req term("", SMON_KIND_SQLDAT, arg());
        if (api._SqxTerm(&term) != SMON_SUCCESS) return fail("term");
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
    ASSERT_EQ(api._SqxCreateRM(0), SMON_SUCCESS);
    constexpr int kThreads = 8;
    std::vector<Outcome> outcomes(kThreads);
    std::latch start(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(Work, std::cref(api), fPerThread, &start, &outcomes[t]);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(outcomes[t].failure, "") << t;
    EXPECT_EQ(api._SqxDropRM(), SMON_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Builds, SqlmonThreads, ::testing::Values("sqlmon_m", "sqlmon_a"));

}  // namespace
