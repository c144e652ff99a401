// Eight threads through the dispatcher, each with a context of its own, after the switch
// to sqlmon_m (the thread's context) or sqlmon_a (the context handed in); then back to
// sqlmon_s. Also run under ThreadSanitizer.
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "rt_scene.h"
#include "rt_util.h"

namespace {

using smonrt::Req;

// Runs on one thread and stops at the first failed step. The step's name and the context's state
// then go into the caller's string, which stays empty when all three rounds pass. The arguments
// are pointers because std::jthread copies what it is given, so the latch and the string must
// outlive the thread.
void Work(int t, bool fPerThread, std::latch* start, std::string* failure)
{
    SMONDAT* ctx = nullptr;
    // Evaluated anew at each call, since ctx changes during a round. With a context per thread the
    // monitor gets null and has to find the caller's context itself; otherwise it gets the one
    // from the last connect.
    auto arg = [&] { return fPerThread ? nullptr : ctx; };
    auto fail = [&](const std::string& what) { *failure = what + ": " + smonrt::Show(arg()); };
    // Holds the thread until all are running, so that the first connects overlap instead of
    // following one another.
    start->arrive_and_wait();
    for (int round = 0; round < 3; ++round) {
        for (const char* db : {"ORADB", "SALESDB"}) {
            Req req(db, SMON_KIND_SQLDAT, arg());
            if (_SqxDbmsConnect(&req) != SMON_SUCCESS) return fail(std::string("connect ") + db);
            // Kept in both modes: Direct, Commit and Count below take ctx itself, not arg(). In
            // the per-request mode it also carries the first connect's context into the second, so
            // both connections share one context.
            ctx = req.r.pSmonDat;
        }
        // SALESDB was connected last and is current; the table was created through ORADB, so that
        // connection has to be made current before the insert.
        if (_SqxChangeConnection(&Req("ORADB", SMON_KIND_SQLDAT, arg())) != SMON_SUCCESS) return fail("change");
        // Requests on the thread's own rows.
        int32_t key = t * 10 + round;
        // Ten keys are set aside for each thread and three are used, so no two threads meet:
        // thread 3 inserts 30, 31 and 32. The variable is bound by address and must live until the
        // insert has run.
        SMONHOSTVAR in = smonrt::HostVar(SMON_HOST_LONG, 4, &key);
        if (smonrt::Direct(ctx, "insert into rt_threads values (?)", 0, {&in}) != SMON_SUCCESS) return fail("insert");
        if (smonrt::Commit(ctx) != SMON_SUCCESS) return fail("commit");
        const std::string count = "select count(*) from rt_threads where id between " + std::to_string(t * 10) +
                                  " and " + std::to_string(t * 10 + 9);
        // Rows of earlier rounds were committed and outlive their context, so thread 3 counts 1, 2
        // and then 3 rows between 30 and 39.
        if (smonrt::Count(ctx, count.c_str()) != round + 1) return fail("count");
        int16_t v = -1;
        if (_SqxSetConnectOption(arg(), SMON_OPT_AUTOCOMMIT, 1) != SMON_SUCCESS ||
            _SqxGetConnectOption(arg(), SMON_OPT_AUTOCOMMIT, &v) != SMON_SUCCESS || v != 1)
            return fail("autocommit");
        int32_t n = 0, cb = 0;
        // Two is this context's ORADB and SALESDB. Connections of the other seven threads would
        // raise the number if contexts were mixed up.
        if (_SqxDBInformation(arg(), SMON_INFO_CONNECTIONS, 4, &n, &cb) != SMON_SUCCESS || n != 2)
            return fail("count " + std::to_string(n));
        if (_SqxConnectFree(&Req("SALESDB", SMON_KIND_SQLDAT, arg())) != SMON_SUCCESS) return fail("free");
        Req term("", SMON_KIND_SQLDAT, arg());
        if (_SqxTerm(&term) != SMON_SUCCESS) return fail("term");
        // _SqxTerm ended the context, so the next round must start from null and obtain a new one.
        ctx = nullptr;
    }
}

class SqlmonRtThreads : public ::testing::TestWithParam<int32_t> {};

TEST_P(SqlmonRtThreads, EightContextsAtOnce)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    const bool fPerThread = GetParam() == SMON_MTRMODE2_MULTI;
    {
        // The table is made and committed while the single-thread build is still active, so the
        // workers find it whichever mode follows.
        Req conn("ORADB");
        ASSERT_EQ(_SqxDbmsConnect(&conn), SMON_SUCCESS) << smonrt::Show(conn.r.pSmonDat);
        ASSERT_EQ(smonrt::Direct(conn.r.pSmonDat, "create table rt_threads (id number(5))"), SMON_SUCCESS)
            << smonrt::Show(conn.r.pSmonDat);
        ASSERT_EQ(smonrt::Commit(conn.r.pSmonDat), SMON_SUCCESS);
    }
    // The switch ends the single-thread context first.
    ASSERT_EQ(_SqxMTRMode2(GetParam()), SMON_SUCCESS);
    // Called once before any worker starts. The argument 2 is smaller than the eight threads that
    // follow, so the run also covers more contexts than were asked for here.
    ASSERT_EQ(_SqxCreateRM(2), SMON_SUCCESS);
    ASSERT_TRUE(smonrt::Loaded(fPerThread ? "sqlmon_m" : "sqlmon_a"));
    constexpr int kThreads = 8;
    // Sized before the threads start and not resized after, so the element addresses stay valid.
    // Each thread writes its own element, and they are read after the join, which is why no lock
    // is needed.
    std::vector<std::string> failures(kThreads);
    std::latch start(kThreads);
    {
        // The inner scope ends with the jthread destructors, which join; the checks and _SqxDropRM
        // below must not run before that.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(Work, t, fPerThread, &start, &failures[t]);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
    EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);
    EXPECT_TRUE(smonrt::Loaded("sqlmon_s"));
    EXPECT_FALSE(smonrt::Loaded("sqlmon_m"));
    EXPECT_FALSE(smonrt::Loaded("sqlmon_a"));
}

// Mode switches while other threads are inside monitor calls: each switch waits for the
// calls in flight and holds new ones back; every call answers as one of the two modes
// does, none reaches an unloaded implementation.
TEST(SqlmonRtSwitchUnderLoad, SwitchesWaitForCallsInFlight)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    constexpr int kThreads = 6, kSwitches = 20;
    std::atomic<bool> fDone{false};
    std::vector<std::string> failures(kThreads);
    std::vector<long> calls(kThreads);
    auto work = [&](int t) {
        while (!fDone.load()) {
            // Calls without a context: both modes answer them, neither keeps anything.
            Req req("", SMON_KIND_SQLDAT);
            SMONERR e{};
            char msg[64];
            e.cbErrorMsg = sizeof msg;
            e.pErrorMsg = msg;
            int32_t n = 0, cb = 0;
            void* value = nullptr;
            const int16_t err = _SqxError(&req, &e);
            const int16_t info = _SqxDBInformation(nullptr, SMON_INFO_CONNECTIONS, 4, &n, &cb);
            const int16_t exec = _SqxDirectExec(&req);
            const int16_t inf = _SqxGetConnectInf(nullptr, SMON_CONNINF_SERVER, &value);
            if ((err != SMON_SUCCESS && err != SMON_NO_CONTEXT) || info != SMON_NO_CONTEXT ||
                exec != SMON_NO_CONTEXT || inf != SMON_NO_CONTEXT) {
                // Only this thread stops; the others and the switching go on, and the recorded
                // answers are compared after the join.
                failures[t] = "answers " + std::to_string(err) + " " + std::to_string(info) + " " +
                              std::to_string(exec) + " " + std::to_string(inf);
                return;
            }
            // A plain long is enough: one thread writes the slot and the test reads it after the
            // join.
            ++calls[t];
        }
    };
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
        // Each pass switches there and back, so 20 passes make 40 switches and end on sqlmon_s.
        for (int i = 0; i < kSwitches; ++i) {
            EXPECT_EQ(_SqxCreateRM(2), SMON_SUCCESS) << i;
            EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS) << i;
        }
        // Must be set before the scope closes: the jthread destructors join but do not end the
        // loops, and would wait forever.
        fDone = true;
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], "") << "thread " << t;
        // A thread that never completed a pass would also leave its failure text empty, so the
        // count shows that calls were really made.
        EXPECT_GT(calls[t], 0) << "thread " << t;
    }
    EXPECT_TRUE(smonrt::Loaded("sqlmon_s"));
    EXPECT_FALSE(smonrt::Loaded("sqlmon_m"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SqlmonRtThreads, ::testing::Values(SMON_MTRMODE2_MULTI, SMON_MTRMODE2_PERREQ),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return std::string(i.param == SMON_MTRMODE2_MULTI ? "sqlmon_m" : "sqlmon_a");
                         });

}  // namespace
