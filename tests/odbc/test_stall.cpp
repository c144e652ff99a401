// A call into the driver manager that does not return (a source that never answers)
// stalls its own connection only: while any call of a connect or a disconnect through
// one library is held in the fake manager, the other library, which shares the driver,
// connects, runs a statement and disconnects in normal time. Run under ThreadSanitizer
// as well.
#include <chrono>
#include <future>
#include <thread>

#include "odbc_util.h"

using namespace odbct;

namespace {

using OdbcStall = FakeTest;

// Far above what a connect through the fake manager takes, far below a stalled source.
constexpr auto kBound = std::chrono::seconds(3);
constexpr int kHeldWaitMs = 10000;

// A connect, a statement and a disconnect through the other library, and the
// disconnect of a connection it made before; true when all answered as they should.
bool OtherLibraryWorks(SQLHENV henv, SQLHDBC hEarlier)
{
    const Cli& m = LibM();
    SQLHDBC h = nullptr;
    SQLHSTMT st = nullptr;
    bool ok = m.SQLAllocConnect(henv, &h) == SQL_SUCCESS &&
              m.SQLConnect(h, Sql("FAKE1"), SQL_NTS, nullptr, 0, nullptr, 0) == SQL_SUCCESS &&
              m.SQLAllocStmt(h, &st) == SQL_SUCCESS && m.SQLExecDirect(st, Sql("select 1"), SQL_NTS) == SQL_SUCCESS &&
              m.SQLDisconnect(h) == SQL_SUCCESS;
    if (h != nullptr) m.SQLFreeConnect(h);
    return m.SQLDisconnect(hEarlier) == SQL_SUCCESS && ok;
}

TEST_F(OdbcStall, HeldManagerCallStallsNoOtherConnect)
{
    const struct {
        const char* what;
        const char* entry;
        bool fDisconnect;  // the held call is made by the disconnect of a connection of the entry
        int cStmts;        // statements allocated before that disconnect
        const char* call;
        int nth;
        SQLRETURN want;  // the held connect's or disconnect's answer once released
    } cases[] = {
        {"environment", "FAKE1", false, 0, "SQLAllocEnv", 1, SQL_SUCCESS},
        {"connection handle", "FAKE1", false, 0, "SQLAllocConnect", 1, SQL_SUCCESS},
        {"connect", "FAKE1", false, 0, "SQLConnect", 1, SQL_SUCCESS},
        {"DBMS name", "FAKE1", false, 0, "SQLGetInfo", 1, SQL_SUCCESS},
        {"active statements", "FAKE1", false, 0, "SQLGetInfo", 2, SQL_SUCCESS},
        {"autocommit off", "FAKE1", false, 0, "SQLSetConnectOption", 1, SQL_SUCCESS},
        {"date format", "ORA1", false, 0, "SQLExecDirect", 1, SQL_SUCCESS},
        {"refused login's diagnostic", "BADPW", false, 0, "SQLError", 1, SQL_ERROR},
        {"refused login's release", "BADPW", false, 0, "SQLFreeConnect", 1, SQL_ERROR},
        {"commit at disconnect", "FAKE1", true, 0, "SQLTransact", 1, SQL_SUCCESS},
        {"statement drop at disconnect", "FAKE1", true, 1, "SQLFreeStmt", 1, SQL_SUCCESS},
        {"extra connection's disconnect", "OFF1", true, 2, "SQLDisconnect", 1, SQL_SUCCESS},
        {"disconnect", "FAKE1", true, 0, "SQLDisconnect", 1, SQL_SUCCESS},
        {"connection release", "FAKE1", true, 0, "SQLFreeConnect", 1, SQL_SUCCESS},
        {"environment release", "FAKE1", true, 0, "SQLFreeEnv", 1, SQL_SUCCESS},
    };
    ASSERT_NE(LibM().lib, nullptr);
    ASSERT_NE(dm.hold, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SQLHENV henvM = nullptr;
        ASSERT_EQ(LibM().SQLAllocEnv(&henvM), SQL_SUCCESS);
        SQLHDBC hEarlier = nullptr;
        ASSERT_EQ(LibM().SQLAllocConnect(henvM, &hEarlier), SQL_SUCCESS);
        ASSERT_EQ(LibM().SQLConnect(hEarlier, Sql("FAKE1"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
        {
            Session s;
            SQLHDBC h = c.fDisconnect ? s.Connect(c.entry) : s.NewDbc();
            for (int i = 0; i < c.cStmts; ++i) s.Stmt(h);
            dm.hold(c.call, c.nth);
            auto held = std::async(std::launch::async, [&] {
                return c.fDisconnect ? Lib().SQLDisconnect(h)
                                     : Lib().SQLConnect(h, Sql(c.entry), SQL_NTS, nullptr, 0, nullptr, 0);
            });
            ASSERT_EQ(dm.held(kHeldWaitMs), 1);
            auto other = std::async(std::launch::async, OtherLibraryWorks, henvM, hEarlier);
            const bool fInTime = other.wait_for(kBound) == std::future_status::ready;
            EXPECT_TRUE(fInTime) << "the other library waited for the held " << c.call;
            EXPECT_EQ(dm.held(0), 1) << "the held call went on meanwhile";
            // A connection half made is nobody's yet; one being released is still there.
            if (c.fDisconnect)
                EXPECT_NE(Entry(h), nullptr);
            else
                EXPECT_EQ(Info(h) != nullptr ? Info(h)->pEntry : nullptr, nullptr);
            dm.release();
            EXPECT_TRUE(other.get());
            EXPECT_EQ(held.get(), c.want) << Show(Diag(h));
            EXPECT_EQ(Dbc(h)->state, c.want == SQL_SUCCESS && !c.fDisconnect ? CLI_DBC_CONNECTED : CLI_DBC_UNCONNECTED);
        }
        LibM().SQLFreeConnect(hEarlier);
        LibM().SQLFreeEnv(henvM);
        EXPECT_EQ(dm.live(), 0);
    }
}

}  // namespace
