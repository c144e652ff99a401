// The multi-thread builds: contexts per thread (sqlmon_m) and per request (sqlmon_a),
// what _SqxCreateRM and _SqxDropRM prepare, handles without an environment, and the
// exports of all three builds. The program links libdbgate_s.so while sqlmon_m and
// sqlmon_a work through libdbgate_m.so: both libraries live side by side.
#include <barrier>
#include <fstream>
#include <thread>

#include "engine/engine_util.h"
#include "sqlmon_util.h"
#include "support/exports.h"

namespace {

using smon::Req;

// Compares three views of the interface: the export table file, the dynamic symbols of each built
// library, and the list in the header. A new or removed entry point has to be changed in all of
// them.
TEST(SqlmonExports, EachBuildExportsExactlyItsTable)
{
    const auto lines = ExportLines(SQLMON_EXPORTS);
    std::set<std::string> want;
    std::set<int> ordinals;
    for (const auto& [ord, name] : lines) {
        want.insert(name);
        ordinals.insert(ord);
    }
    // Ordinals 2 to 54 are 53 numbers, and leaving out 38 gives 52, one for each name. A fatal
    // check, so the sets are known to be filled before the first and last ordinal are read below.
    ASSERT_EQ(want.size(), 52u);
    EXPECT_EQ(ordinals.count(38), 0u);
    EXPECT_EQ(*ordinals.begin(), 2);
    EXPECT_EQ(*ordinals.rbegin(), 54);
    for (const char* build : {"sqlmon_s", "sqlmon_m", "sqlmon_a"}) {
        SCOPED_TRACE(build);
        // Set equality works both ways: a symbol exported by accident fails just as a missing one
        // does.
        EXPECT_EQ(DefinedDynamicSymbols(tsup::LibPath(build)), want);
    }
    // The header's list carries the same ordinals.
    std::set<std::pair<int, std::string>> header, table(lines.begin(), lines.end());
// Pairs are compared, so a name listed under another ordinal shows up although both name sets
// agree.
#define SMON_TEST_ROW(ord, name) header.emplace(ord, #name);
    SQLMON_ENTRIES(SMON_TEST_ROW)
#undef SMON_TEST_ROW
    EXPECT_EQ(header, table);
}

TEST(SqlmonExports, PlatformRunTimes)
{
    // apprt is held to exactly these names, while appplt below only has to contain the ones listed
    // and may export more.
    EXPECT_EQ(DefinedDynamicSymbols(tsup::LibPath("apprt")),
              (std::set<std::string>{"apprt_text_to_long", "apprt_text_to_decimal", "apprt_text_to_short",
                                     "apprt_decimal_to_text"}));
    const std::set<std::string> plt = DefinedDynamicSymbols(tsup::LibPath("appplt"));
    for (const char* n : {"appplt_pool_create", "appplt_pool_destroy", "appplt_alloc", "appplt_free"})
        EXPECT_EQ(plt.count(n), 1u) << n;
}

// Searches the process's own memory map for a file name. The leading slash ties the match to the
// start of the name, so a library whose name merely ends in the same text does not count.
bool Mapped(const std::string& lib)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/" + lib) != std::string::npos) return true;
    return false;
}

class SqlmonMulti : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        scene.DriverIni("CLIDRIVER=oralink92_m\n");
    }
    bool IsM() const { return std::string(GetParam()) == "sqlmon_m"; }
    eng::Scene scene;
    // Build loads a library once per process, so what one test leaves in it is seen by the next.
    // That is why the tests here undo _SqxCreateRM and _SqxSetHENV before they end.
    const smon::Api& api = smon::Build(GetParam());
};

TEST_P(SqlmonMulti, HandleWithoutEnvironment)
{
    SQLHENV none = nullptr;
    api._SqxSetHENV(&none);
    SMONHANDLE* h = nullptr;
    // The call fails but still hands out a handle, because the handle carries the error text. The
    // caller therefore has to destroy it after a failure too.
    EXPECT_EQ(api._SqxCreateHANDLE(&h), SMON_ERROR);
    ASSERT_NE(h, nullptr);
    char id[SMON_STATE_SIZE] = {}, msg[SMON_HANDLE_MSG_SIZE] = {};
    EXPECT_EQ(api._SqxGetErrorCode(h, id, msg), SMON_SUCCESS);
    EXPECT_STREQ(id, "M1012");
    EXPECT_STREQ(msg, smon::kMsgM1012);
    EXPECT_EQ(api._SqxDestroyHANDLE(h), SMON_SUCCESS);
}

TEST_P(SqlmonMulti, CreateAndDropRM)
{
    EXPECT_EQ(api._SqxCreateRM(-1), SMON_NO_CONTEXT);
    ASSERT_EQ(api._SqxCreateRM(0), SMON_SUCCESS);
    // The preparation made with 0 still stands, so a second call answers with a notice instead of
    // success.
    EXPECT_EQ(api._SqxCreateRM(3), SMON_NOTICE);
    // Connect and end through the library of the build, beside the test's own dbgate_s.
    eng::Session own;
    SQLHDBC hdbc = nullptr;
    ASSERT_EQ(own.Connect("SALESDB", &hdbc), SQL_SUCCESS) << eng::Show(hdbc);
    Req req("ORADB", SMON_KIND_SQLDAT);
    ASSERT_EQ(api._SqxDbmsConnect(&req), SMON_SUCCESS) << smon::Show(smon::Error(api, req.r.pSmonDat));
    EXPECT_TRUE(Mapped("libdbgate_m.so"));
    SMONDAT* ctx = req.r.pSmonDat;
    // sqlmon_m looks up the calling thread's context and ignores the null; sqlmon_a knows only the
    // context it is handed, so null finds nothing.
    EXPECT_EQ(api._SqxGet_SMONDAT(nullptr), IsM() ? ctx : nullptr);
    int16_t v = -1;
    EXPECT_EQ(api._SqxGetConnectOption(IsM() ? nullptr : ctx, SMON_OPT_AUTOCOMMIT, &v), SMON_SUCCESS);
    EXPECT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
    Req term("", SMON_KIND_SQLDAT, IsM() ? nullptr : ctx);
    EXPECT_EQ(api._SqxTerm(&term), SMON_SUCCESS);
    EXPECT_EQ(api._SqxDropRM(), SMON_SUCCESS);
    EXPECT_EQ(api._SqxGet_SMONDAT(nullptr), nullptr);
    // The environment went with _SqxDropRM.
    Req again("ORADB", SMON_KIND_SQLDAT);
    const int16_t rc = api._SqxDbmsConnect(&again);
    if (IsM()) {
        EXPECT_EQ(rc, SMON_NO_CONTEXT);  // no registry either
    } else {
        EXPECT_EQ(rc, SMON_ERROR);
        EXPECT_EQ(smon::Error(api, again.r.pSmonDat).state, "M1012");
        // In sqlmon_a even the refused connect made a context, which holds the M1012 just read and
        // has to be ended here.
        EXPECT_EQ(api._SqxTerm(&again), SMON_SUCCESS);
    }
}

TEST_P(SqlmonMulti, CreateRMAfterSetHENV)
{
    SQLHENV henv = nullptr;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);  // any handle: only kept and handed back
    api._SqxSetHENV(&henv);
    EXPECT_EQ(api._SqxCreateRM(2), SMON_NOTICE);
    SQLHENV none = nullptr;
    // Takes the handle back out of the build before it is freed, so that later tests do not find a
    // dead environment there.
    api._SqxSetHENV(&none);
    SQLFreeEnv(henv);
}

INSTANTIATE_TEST_SUITE_P(Builds, SqlmonMulti, ::testing::Values("sqlmon_m", "sqlmon_a"));

TEST(SqlmonM, BeforeCreateRMNothingHasAContext)
{
    const smon::Api& api = smon::Build("sqlmon_m");
    Req req("ORADB", SMON_KIND_SQLDAT);
    EXPECT_EQ(api._SqxDbmsConnect(&req), SMON_NO_CONTEXT);
    EXPECT_EQ(api._SqxChangeConnection(&req), SMON_NO_CONTEXT);
    EXPECT_EQ(api._SqxTerm(&req), SMON_NO_CONTEXT);
    // 0x10 is no real context. The answer is null because this thread has none, whatever address
    // is passed.
    EXPECT_EQ(api._SqxGet_SMONDAT(reinterpret_cast<SMONDAT*>(0x10)), nullptr);
    int32_t n = 0, cb = 0;
    EXPECT_EQ(api._SqxDBInformation(nullptr, SMON_INFO_CONNECTIONS, 4, &n, &cb), SMON_NO_CONTEXT);
    EXPECT_EQ(smon::Error(api, nullptr).rc, SMON_NO_CONTEXT);
}

// _SqxCreateRM(2), then three threads connect at once: each gets a context of its own,
// the third in a slot appended to the registry.
TEST(SqlmonM, ThreeThreadsFillThreeSlots)
{
    eng::Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.DriverIni("CLIDRIVER=oralink92_m\n");
    const smon::Api& api = smon::Build("sqlmon_m");
    ASSERT_EQ(api._SqxCreateRM(2), SMON_SUCCESS);
    constexpr int kThreads = 3;
    // Keeps every context alive until the last thread has connected. Without it an early thread
    // could end its context, and a later one might get the same address or slot, which would spoil
    // the comparison below.
    std::barrier sync(kThreads);
    SMONDAT* seen[kThreads] = {};
    int16_t rc[kThreads][3] = {};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop changes it while the threads run; the arrays
            // are shared by reference, with one index for each thread.
            threads.emplace_back([&, t] {
                // The context word is ignored: a stale one changes nothing.
                Req req(t == 1 ? "SALESDB" : "ORADB", SMON_KIND_SQLDAT, reinterpret_cast<SMONDAT*>(0x10));
                rc[t][0] = api._SqxDbmsConnect(&req);
                seen[t] = api._SqxGet_SMONDAT(nullptr);
                sync.arrive_and_wait();  // all three hold their contexts now
                Req term("", SMON_KIND_SQLDAT);
                rc[t][1] = api._SqxTerm(&term);
                rc[t][2] = api._SqxTerm(&term);  // none left: 0
            });
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(rc[t][0], SMON_SUCCESS) << t;
        EXPECT_EQ(rc[t][1], SMON_SUCCESS) << t;
        EXPECT_EQ(rc[t][2], SMON_SUCCESS) << t;
        ASSERT_NE(seen[t], nullptr);
        // Comparing with the earlier threads covers each pair once: 1 with 0, then 2 with 0 and 1.
        for (int u = 0; u < t; ++u) EXPECT_NE(seen[t], seen[u]);
    }
    EXPECT_EQ(api._SqxDropRM(), SMON_SUCCESS);
}

}  // namespace
