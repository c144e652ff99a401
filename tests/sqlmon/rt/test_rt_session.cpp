// A program linked to the dispatcher alone: a session on the embedded database through
// sqlmon_s, the switch to sqlmon_m and a session there, and back; and an exit while the
// multi-thread implementation is still loaded.
#include "rt_scene.h"
#include "rt_util.h"

namespace {

using smonrt::Req;

TEST(SqlmonRtSession, SingleThenMultiThenSingle)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "sqlmon_s" : "sqlmon_m");
        Req conn("ORADB");
        ASSERT_EQ(_SqxDbmsConnect(&conn), SMON_SUCCESS) << smonrt::Show(conn.r.pSmonDat);
        SMONDAT* ctx = conn.r.pSmonDat;
        char dbms[64] = {};
        int32_t cb = 0;
        EXPECT_EQ(_SqxDBInformation(ctx, SMON_INFO_DBMS, sizeof dbms, dbms, &cb), SMON_SUCCESS) << smonrt::Show(ctx);
        Req term("", SMON_KIND_ANY, ctx);
        EXPECT_EQ(_SqxTerm(&term), SMON_SUCCESS);
        if (pass == 0) ASSERT_EQ(_SqxCreateRM(1), SMON_SUCCESS);
    }
    EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);
    EXPECT_TRUE(smonrt::Loaded("sqlmon_s"));
}

// The exit handler drops the multi-thread implementation before the loader finalises it.
TEST(SqlmonRtSession, ExitWhileMultiThreadIsLoaded)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    EXPECT_EXIT(
        {
            if (_SqxCreateRM(1) != SMON_SUCCESS) std::exit(2);
            Req conn("ORADB");
            if (_SqxDbmsConnect(&conn) != SMON_SUCCESS) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
