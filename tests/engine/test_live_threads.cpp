// A connection released by one thread while another runs its statement: the user's
// calls answer as on a live statement until the disconnect, then -2 for good; none
// reads a record the driver freed. Also run under ThreadSanitizer.
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "engine_util.h"

using namespace eng;

namespace {

constexpr int kRounds = 40;

TEST(EngineLiveThreads, DisconnectWhileAnotherThreadUsesAStatement)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    Session s;
    SQLHDBC hdbc = nullptr;
    ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
    ASSERT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
    for (int r = 0; r < kRounds && !HasFailure(); ++r) {
        ASSERT_EQ(SQLConnect(hdbc, Sql("ORADB"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS) << Show(hdbc);
        SQLHSTMT h = s.Stmt(hdbc);
        ASSERT_EQ(SQLPrepare(h, Sql("select 7 from dual"), SQL_NTS), SQL_SUCCESS) << Show(h);
        int32_t v = 0;
        SQLINTEGER cb = 0;
        std::vector<SQLRETURN> wrong;
        std::atomic<bool> released{false};
        std::latch start(2);
        std::thread user([&] {
            start.arrive_and_wait();
            bool fGone = false;
            while (!released.load()) {
                SQLRETURN rc = SQLExecute(h);
                if (rc == SQL_SUCCESS) rc = SQLBindCol(h, 1, SQL_C_LONG, &v, 4, &cb);
                if (rc == SQL_SUCCESS) rc = SQLFetch(h);
                if (rc == SQL_SUCCESS) rc = SQLFreeStmt(h, SQL_CLOSE);
                if (rc == SQL_INVALID_HANDLE)
                    fGone = true;
                else if (fGone || rc != SQL_SUCCESS)
                    wrong.push_back(rc);
            }
            if (const SQLRETURN rc = SQLFetch(h); rc != SQL_INVALID_HANDLE) wrong.push_back(rc);
        });
        start.arrive_and_wait();
        EXPECT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS) << Show(hdbc);
        released = true;
        user.join();
        EXPECT_EQ(wrong, std::vector<SQLRETURN>{});
    }
}

}  // namespace
