// SQLError from a handle's own area and through a driver; environment-wide SQLTransact.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_driver.h"
#include "support/env.h"

namespace {

// Tests how diagnostics reach SQLError by three ways: a row planted in the environment's own area,
// a row supplied by a driver's Error slot, and a row left by SQLTransact over all connections of
// an environment. OwnArea writes rows directly with CLISetErrorMsg and reads them back through
// ReadDiag. The driver tests install captureless lambdas as slots, so what those see and return
// passes through globals. Both fixtures fix the locale to English, which the message comparisons
// depend on.
class OwnArea : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS); }
    void TearDown() override { SQLFreeEnv(henv_); }
    CLISqlCa* ca() { return &static_cast<SQLPENV>(henv_)->sqlca; }
    ScopedEnv lang_{"LC_ALL", "en_US.UTF-8"};
    SQLHENV henv_ = nullptr;
};

TEST_F(OwnArea, NothingPending)
{
    // The outputs are filled even when no row is pending: state "00000", native code 0 and an
    // empty message.
    DiagRow r = ReadDiag(henv_, nullptr, nullptr);
    EXPECT_EQ(r.rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(r.state, "00000");
    EXPECT_EQ(r.native, 0);
    EXPECT_EQ(r.message, "");
}

TEST_F(OwnArea, RowIsHandedOutOnce)
{
    CLISetErrorMsg(ca(), 69, nullptr);
    // Set after CLISetErrorMsg, which clears the native code.
    ca()->naterr.err_i = 1017;
    DiagRow r = ReadDiag(henv_, nullptr, nullptr);
    EXPECT_EQ(r.rc, SQL_SUCCESS);
    EXPECT_EQ(r.state, "HY001");
    EXPECT_EQ(r.native, 1017);
    EXPECT_EQ(r.message, "Failed to allocate memory.");
    // Reading a row consumes it, so the second read finds nothing.
    EXPECT_EQ(ReadDiag(henv_, nullptr, nullptr).rc, SQL_NO_DATA_FOUND);
}

// Row 87 has an empty text. The return code says no data, yet the state is still delivered.
TEST_F(OwnArea, EmptyMessageAnswersNoData)
{
    CLISetErrorMsg(ca(), 87, nullptr);
    DiagRow r = ReadDiag(henv_, nullptr, nullptr);
    EXPECT_EQ(r.rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(r.state, "HY016");
}

TEST_F(OwnArea, TruncationRaisesBufferLengthRow)
{
    CLISetErrorMsg(ca(), 0, nullptr);
    std::strcpy(ca()->sqlerrm, "0123456789012345678901234567890123456789");  // 40 characters
    SQLCHAR state[6], msg[10];
    SQLINTEGER native;
    SQLSMALLINT cb = 0;
    // A room of 10 takes nine characters and the terminator, while cb reports the full 40. The cut
    // itself then becomes the pending row, which the next read returns as HY090.
    EXPECT_EQ(SQLError(henv_, nullptr, nullptr, state, &native, msg, 10, &cb), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(reinterpret_cast<char*>(msg), "012345678");
    EXPECT_EQ(cb, 40);
    DiagRow r = ReadDiag(henv_, nullptr, nullptr);
    EXPECT_EQ(r.state, "HY090");
    EXPECT_EQ(r.message, "There is a mistake in the buffer length setting.");
}

TEST_F(OwnArea, BadOutputArguments)
{
    SQLCHAR state[6], msg[10];
    SQLINTEGER native;
    // Each refused call leaves a row of its own in the environment: HY009 for the null state
    // pointer, HY090 for a message room of 0. With no handle at all there is no area to hold a
    // row, so only the return code tells.
    EXPECT_EQ(SQLError(henv_, nullptr, nullptr, nullptr, &native, msg, 10, nullptr), SQL_ERROR);
    EXPECT_EQ(ReadDiag(henv_, nullptr, nullptr).state, "HY009");
    EXPECT_EQ(SQLError(henv_, nullptr, nullptr, state, &native, msg, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(ReadDiag(henv_, nullptr, nullptr).state, "HY090");
    EXPECT_EQ(SQLError(nullptr, nullptr, nullptr, state, &native, msg, 10, nullptr), SQL_INVALID_HANDLE);
}

// A driver's Error slot: the statement's row is asked for with a null connection.
CLIDbc* g_errDbc;
CLIStmt* g_errStmt;

TEST(DriverError, StatementRowsGoThroughTheDriver)
{
    CLIFunc table = fake::FullTable();
    // FullTable leaves this slot null. The lambda stores the handles it was given, so the test can
    // see which of them SQLError passed on.
    table.Error = [](void*, CLIDbc* dbc, CLIStmt* stmt, SQLCHAR* st, SQLINTEGER* nat, SQLCHAR* msg,
                     SQLSMALLINT, SQLSMALLINT*) -> SQLRETURN {
        g_errDbc = dbc;
        g_errStmt = stmt;
        std::strcpy(reinterpret_cast<char*>(st), "42000");
        *nat = 900;
        std::strcpy(reinterpret_cast<char*>(msg), "ORA-00900: invalid SQL statement");
        return SQL_SUCCESS;
    };
    fake::Session s(&table);
    DiagRow r = ReadDiag(s.henv, s.hdbc, &s.stmt);
    EXPECT_EQ(r.state, "42000");
    EXPECT_EQ(r.native, 900);
    EXPECT_EQ(g_errDbc, nullptr);
    EXPECT_EQ(g_errStmt, &s.stmt);
    // Without a statement the roles swap: the driver gets the connection and a null statement.
    r = ReadDiag(s.henv, s.hdbc, nullptr);
    EXPECT_EQ(g_errDbc, s.dbc());
    EXPECT_EQ(g_errStmt, nullptr);
}

// Environment-wide transactions over three connections.
std::vector<SQLRETURN> g_results;
// Ids of the connections whose Transact slot ran, in call order.
std::vector<int> g_called;

class EnvTransact : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_.Transact = [](CLIDbc* dbc, SQLSMALLINT) -> SQLRETURN {
            g_called.push_back(dbc->id);
            // The connection's id indexes g_results, so a test must supply a result for each
            // connection that may be reached; ids here run from 0 to 2.
            SQLRETURN rc = g_results[static_cast<size_t>(dbc->id)];
            // Errors are negative and use row 48, read back as state 25000; information is
            // positive and uses row 3, read back as 01004.
            if (rc != SQL_SUCCESS) CLISetErrorMsg(dbc, rc < 0 ? 48 : 3, nullptr);
            return rc;
        };
        ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
        for (auto& h : dbc_) {
            ASSERT_EQ(SQLAllocConnect(henv_, &h), SQL_SUCCESS);
            auto* d = static_cast<CLIDbc*>(h);
            // An id and a table are enough for SQLTransact to reach the slot; no connect call is
            // made.
            d->dbmsid = 3;
            d->pCliFunc = &table_;
        }
        // The list is global and would otherwise carry over from the test before.
        g_called.clear();
    }
    void TearDown() override
    {
        for (auto& h : dbc_) SQLFreeConnect(h);
        SQLFreeEnv(henv_);
    }
    ScopedEnv lang_{"LC_ALL", "en_US.UTF-8"};
    CLIFunc table_{};
    SQLHENV henv_ = nullptr;
    SQLHDBC dbc_[3] = {};
};

TEST_F(EnvTransact, ErrorStopsTheWalk)
{
    g_results = {SQL_SUCCESS, SQL_ERROR, SQL_SUCCESS};
    EXPECT_EQ(SQLTransact(henv_, nullptr, SQL_COMMIT), SQL_ERROR);
    // Connection 2 is never asked once connection 1 fails, and the failing connection's row can be
    // read from the environment.
    EXPECT_EQ(g_called, (std::vector<int>{0, 1}));
    EXPECT_EQ(ReadDiag(henv_, nullptr, nullptr).state, "25000");
}

TEST_F(EnvTransact, InformationDoesNotLeaveLaterConnectionsOpen)
{
    g_results = {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_SUCCESS};
    // The information result outlasts the later success of connection 2, and so does its row.
    EXPECT_EQ(SQLTransact(henv_, nullptr, SQL_ROLLBACK), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(g_called, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ReadDiag(henv_, nullptr, nullptr).state, "01004");
}

TEST_F(EnvTransact, CompletionTypeAndUnboundConnections)
{
    // 4 is neither SQL_COMMIT nor SQL_ROLLBACK, so it is refused before any connection is called.
    EXPECT_EQ(SQLTransact(henv_, nullptr, 4), SQL_ERROR);
    EXPECT_EQ(ReadDiag(henv_, nullptr, nullptr).state, "HY092");
    // A dbmsid of -1 marks a connection bound to no driver: committing it succeeds without a slot
    // call, as the empty g_called shows.
    static_cast<CLIDbc*>(dbc_[0])->dbmsid = -1;
    EXPECT_EQ(SQLTransact(nullptr, dbc_[0], SQL_COMMIT), SQL_SUCCESS);
    EXPECT_TRUE(g_called.empty());
    EXPECT_EQ(SQLTransact(nullptr, nullptr, SQL_COMMIT), SQL_INVALID_HANDLE);
}

}  // namespace
