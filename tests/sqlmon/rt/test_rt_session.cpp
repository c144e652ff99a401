// A program linked to the dispatcher alone: requests on the embedded database through
// sqlmon_s, the switch to sqlmon_m and requests there, and back; and an exit while the
// multi-thread implementation is still loaded.
#include "rt_scene.h"
#include "rt_util.h"

namespace {

using smonrt::HostVar;
using smonrt::Req;

SMONDAT* Connect()
{
    Req conn("ORADB");
    const int16_t rc = _SqxDbmsConnect(&conn);
    EXPECT_EQ(rc, SMON_SUCCESS) << smonrt::Show(conn.r.pSmonDat);
    return rc == SMON_SUCCESS ? conn.r.pSmonDat : nullptr;
}

int16_t End(SMONDAT* ctx)
{
    Req term("", SMON_KIND_ANY, ctx);
    return _SqxTerm(&term);
}

TEST(SqlmonRtSession, SingleThenMultiThenSingle)
{
    smonrt::Scene scene;
    ASSERT_TRUE(scene.Ready());
    SMONDAT* ctx = Connect();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(smonrt::Direct(ctx, "create table rt_items (id number(5), name varchar2(20))"), SMON_SUCCESS)
        << smonrt::Show(ctx);
    int32_t id = 0;
    char name[21] = {};
    SMONHOSTVAR inId = HostVar(SMON_HOST_LONG, 4, &id), inName = HostVar(SMON_HOST_TEXT, 20, name);
    for (const char* n : {"lamp", "chair", "table"}) {
        ++id;
        std::snprintf(name, sizeof name, "%s", n);
        ASSERT_EQ(smonrt::Direct(ctx, "insert into rt_items values (?, ?)", 0, {&inId, &inName}), SMON_SUCCESS)
            << smonrt::Show(ctx);
    }
    EXPECT_EQ(smonrt::List(ctx, "select id, name from rt_items order by id"), "1=lamp;2=chair;3=table;");
    ASSERT_EQ(smonrt::Commit(ctx), SMON_SUCCESS) << smonrt::Show(ctx);
    ASSERT_EQ(End(ctx), SMON_SUCCESS);

    // sqlmon_m: the thread's context reads what sqlmon_s committed and changes it.
    ASSERT_EQ(_SqxCreateRM(1), SMON_SUCCESS);
    ctx = Connect();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(smonrt::Count(ctx, "select count(*) from rt_items"), 3) << smonrt::Show(ctx);
    ASSERT_EQ(smonrt::Direct(ctx, "update rt_items set name = 'shelf' where id >= 2"), SMON_SUCCESS)
        << smonrt::Show(ctx);
    int32_t changed = 0;
    EXPECT_EQ(_SqxRowCount(smonrt::Head(ctx), &changed), SMON_SUCCESS);
    EXPECT_EQ(changed, 2);
    ASSERT_EQ(smonrt::Commit(ctx), SMON_SUCCESS) << smonrt::Show(ctx);
    ASSERT_EQ(End(ctx), SMON_SUCCESS);
    EXPECT_EQ(_SqxDropRM(), SMON_SUCCESS);

    // Back in sqlmon_s.
    EXPECT_TRUE(smonrt::Loaded("sqlmon_s"));
    ctx = Connect();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(smonrt::List(ctx, "select id, name from rt_items order by id"), "1=lamp;2=shelf;3=shelf;");
    EXPECT_EQ(End(ctx), SMON_SUCCESS);
}

// The exit handler drops the multi-thread implementation before the libraries it loaded
// run their own exit handlers.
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
