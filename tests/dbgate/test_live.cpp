// Handles that are not live: released, of another kind or made up. Through the shipped
// library and the test driver, whose statements are heap records it frees at a drop:
// every export answers -2 and reaches neither the record nor the driver, and the
// library goes on working. Also a release racing a use from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <latch>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "entries/drv_fixture.h"
#include "support/diag.h"

namespace {

const char kRcText[] = "SALES\ndbtype testdb\nusername sales01\npassword secret1\n&\n";

SQLCHAR kSql[] = "select 1 from dual";
SQLCHAR kServer[] = "SALES";
SQLCHAR kBuf[64];
SQLSMALLINT s16;
SQLUINTEGER u32;
SQLINTEGER i32;

struct Call {
    const char* name;
    std::function<SQLRETURN(void*)> call;
};

SQLRETURN Error(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt)
{
    SQLCHAR state[6];
    SQLCHAR msg[64];
    return SQLError(henv, hdbc, hstmt, state, &i32, msg, sizeof msg, &s16);
}

// Every export that takes a statement handle, with arguments that pass its checks.
const std::vector<Call> kStmtCalls = {
    {"SQLPrepare", [](void* h) { return SQLPrepare(h, kSql, SQL_NTS); }},
    {"SQLExecDirect", [](void* h) { return SQLExecDirect(h, kSql, SQL_NTS); }},
    {"SQLExecute", [](void* h) { return SQLExecute(h); }},
    {"SQLFetch", [](void* h) { return SQLFetch(h); }},
    {"SQLFetchScroll", [](void* h) { return SQLFetchScroll(h, 1, 0); }},
    {"SQLFreeStmtClose", [](void* h) { return SQLFreeStmt(h, SQL_CLOSE); }},
    {"SQLFreeStmtDrop", [](void* h) { return SQLFreeStmt(h, SQL_DROP); }},
    {"SQLCloseCursor", [](void* h) { return SQLCloseCursor(h); }},
    {"SQLError", [](void* h) { return Error(nullptr, nullptr, h); }},
    {"SQLNumResultCols", [](void* h) { return SQLNumResultCols(h, &s16); }},
    {"SQLDescribeCol", [](void* h) { return SQLDescribeCol(h, 1, kBuf, 64, &s16, &s16, &u32, &s16, &s16); }},
    {"SQLColAttribute", [](void* h) { return SQLColAttribute(h, 1, 2, nullptr, 0, nullptr, &i32); }},
    {"SQLBindCol", [](void* h) { return SQLBindCol(h, 1, SQL_C_CHAR, kBuf, 64, &i32); }},
    {"SQLBindParam", [](void* h) { return SQLBindParam(h, 1, SQL_C_CHAR, SQL_CHAR, 10, 0, kBuf, &i32); }},
    {"SQLGetData", [](void* h) { return SQLGetData(h, 1, SQL_C_CHAR, kBuf, 64, &i32); }},
    {"SQLRowCount", [](void* h) { return SQLRowCount(h, &i32); }},
    {"SQLSetCursorName", [](void* h) { return SQLSetCursorName(h, kBuf, 2); }},
    {"SQLGetCursorName", [](void* h) { return SQLGetCursorName(h, kBuf, 64, &s16); }},
    {"SQLSetStmtAttr", [](void* h) { return SQLSetStmtAttr(h, 1, kBuf, 0); }},
    {"SQLGetStmtOption", [](void* h) { return SQLGetStmtOption(h, 1, kBuf); }},
    {"SQLParamData", [](void* h) {
         SQLPOINTER p;
         return SQLParamData(h, &p);
     }},
    {"SQLPutData", [](void* h) { return SQLPutData(h, kBuf, 1); }},
    {"SQLTables", [](void* h) { return SQLTables(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }},
    {"SQLColumns", [](void* h) { return SQLColumns(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }},
    {"SQLStatistics", [](void* h) { return SQLStatistics(h, kBuf, 0, kBuf, 0, kBuf, 0, 0, 0); }},
    {"SQLGetTypeInfo", [](void* h) { return SQLGetTypeInfo(h, 0); }},
    {"SQLCancel", [](void* h) { return SQLCancel(h); }},
};

// Every export that takes a connection handle.
const std::vector<Call> kDbcCalls = {
    {"SQLConnect", [](void* h) { return SQLConnect(h, kServer, SQL_NTS, nullptr, 0, nullptr, 0); }},
    {"SQLDisconnect", [](void* h) { return SQLDisconnect(h); }},
    {"SQLFreeConnect", [](void* h) { return SQLFreeConnect(h); }},
    {"SQLAllocStmt", [](void* h) {
         SQLHSTMT s = nullptr;
         return SQLAllocStmt(h, &s);
     }},
    {"SQLGetInfo", [](void* h) { return SQLGetInfo(h, 1, kBuf, 64, &s16); }},
    {"SQLGetFunctions", [](void* h) {
         SQLUSMALLINT f;
         return SQLGetFunctions(h, 1, &f);
     }},
    {"SQLSetConnectOption201", [](void* h) { return SQLSetConnectOption(h, 201, kServer); }},
    {"SQLSetConnectOption", [](void* h) { return SQLSetConnectOption(h, 102, &i32); }},
    {"SQLGetConnectOption", [](void* h) { return SQLGetConnectOption(h, 102, &i32); }},
    {"SQLGetConnectAttr", [](void* h) { return SQLGetConnectAttr(h, 102, &i32, 4, &i32); }},
    {"SQLSetConnectAttr", [](void* h) { return SQLSetConnectAttr(h, 102, &i32, 4); }},
    {"SQLTransact", [](void* h) { return SQLTransact(nullptr, h, SQL_COMMIT); }},
    {"SQLError", [](void* h) { return Error(nullptr, h, nullptr); }},
};

// Every export that takes an environment handle. SQLGetEnvAttr and SQLSetEnvAttr are
// given a null value pointer: a live environment answers -1 there.
const std::vector<Call> kEnvCalls = {
    {"SQLAllocConnect", [](void* h) {
         SQLHDBC d = nullptr;
         return SQLAllocConnect(h, &d);
     }},
    {"SQLFreeEnv", [](void* h) { return SQLFreeEnv(h); }},
    {"SQLTransact", [](void* h) { return SQLTransact(h, nullptr, SQL_COMMIT); }},
    {"SQLError", [](void* h) { return Error(h, nullptr, nullptr); }},
    {"SQLGetEnvAttr", [](void* h) { return SQLGetEnvAttr(h, 1, nullptr, 0, nullptr); }},
    {"SQLSetEnvAttr", [](void* h) { return SQLSetEnvAttr(h, 1, nullptr, 0); }},
    {"ChkConnInfo", [](void* h) {
         SQLHDBC d = nullptr;
         char name[] = "SALES";
         return static_cast<SQLRETURN>(ChkConnInfo(h, &d, name, nullptr, nullptr));
     }},
};

// The information exports answer -1 for a connection that is not one.
void ExpectInfoRefused(void* h)
{
    char name[] = "SALES";
    int16_t kind16 = 0;
    int32_t kind = 0;
    EXPECT_EQ(getdbinfo(h, &kind, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(check_connection(h, name, &kind16), -1);
}

class Live : public DrvFixture {
protected:
    void SetUp() override
    {
        Start(kRcText);
        ASSERT_EQ(Conn(0, "SALES"), SQL_SUCCESS);
    }
    CLIDbc* dbc(int i) { return static_cast<CLIDbc*>(hdbc_[i]); }
    SQLHSTMT Stmt(int i = 0)
    {
        SQLHSTMT h = nullptr;
        EXPECT_EQ(SQLAllocStmt(hdbc_[i], &h), SQL_SUCCESS);
        return h;
    }
    std::vector<std::string> Log() { return ReadLines(logPath_); }
    // Each call answers -2; the driver hears of none of them.
    void ExpectRefused(const std::vector<Call>& calls, void* h)
    {
        const size_t cLines = Log().size();
        for (const Call& c : calls) EXPECT_EQ(c.call(h), SQL_INVALID_HANDLE) << c.name;
        EXPECT_EQ(Log().size(), cLines);
    }
    // The library still serves: a statement of a connection runs as before.
    void ExpectServing(int i)
    {
        SQLHSTMT h = Stmt(i);
        EXPECT_EQ(SQLPrepare(h, kSql, SQL_NTS), SQL_SUCCESS);
        EXPECT_EQ(SQLExecute(h), SQL_SUCCESS);
        EXPECT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
    }
};

TEST_F(Live, DroppedStatement)
{
    SQLHSTMT h = Stmt();
    ASSERT_EQ(SQLPrepare(h, kSql, SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
    ExpectRefused(kStmtCalls, h);
    ExpectServing(0);
}

// A drop the driver refuses leaves the statement, and its handle, as they were.
TEST_F(Live, RefusedDropKeepsTheStatement)
{
    SQLHSTMT h = Stmt();
    {
        ScopedEnv fail("TESTDRV_FAIL", "FreeStmt");
        EXPECT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_ERROR);
    }
    EXPECT_EQ(SQLPrepare(h, kSql, SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(h), SQL_INVALID_HANDLE);
}

TEST_F(Live, FreedConnection)
{
    SQLHDBC h = nullptr;
    ASSERT_EQ(SQLAllocConnect(henv_, &h), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
    ExpectRefused(kDbcCalls, h);
    ExpectInfoRefused(h);
    // The number it had is given again, and the new connection works.
    SQLHDBC again = nullptr;
    ASSERT_EQ(SQLAllocConnect(henv_, &again), SQL_SUCCESS);
    EXPECT_EQ(SQLConnect(again, kServer, SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(again), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(again), SQL_SUCCESS);
}

TEST_F(Live, FreedEnvironment)
{
    SQLHENV h = nullptr;
    ASSERT_EQ(SQLAllocEnv(&h), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeEnv(h), SQL_SUCCESS);
    ExpectRefused(kEnvCalls, h);
    ExpectServing(0);
}

// A live handle given where another kind is asked for is refused, and the record it
// names is left as it was: no row is written on it.
TEST_F(Live, HandleOfAnotherKind)
{
    SQLHSTMT hstmt = Stmt();
    ExpectRefused(kStmtCalls, hdbc_[1]);
    ExpectRefused(kStmtCalls, henv_);
    ExpectRefused(kDbcCalls, hstmt);
    ExpectRefused(kDbcCalls, henv_);
    ExpectRefused(kEnvCalls, hstmt);
    ExpectRefused(kEnvCalls, hdbc_[1]);
    ExpectInfoRefused(hstmt);
    ExpectInfoRefused(henv_);
    EXPECT_EQ(ReadDiag(henv_, nullptr, nullptr).state, "00000");
    EXPECT_EQ(ReadDiag(nullptr, hdbc_[1], nullptr).state, "00000");
    EXPECT_EQ(dbc(1)->state, CLI_DBC_UNCONNECTED);
    EXPECT_EQ(ReadDiag(nullptr, nullptr, hstmt).state, "00000");
    EXPECT_EQ(SQLPrepare(hstmt, kSql, SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_DROP), SQL_SUCCESS);
}

// Addresses that were never handles: a block of random bytes, memory never mapped,
// and a record's inner address.
TEST_F(Live, MadeUpHandles)
{
    std::vector<unsigned char> block(4096);
    std::mt19937 rng(20240611);
    for (unsigned char& b : block) b = static_cast<unsigned char>(rng());
    SQLHSTMT hstmt = Stmt();
    const std::vector<void*> handles = {
        block.data(), block.data() + 1024, reinterpret_cast<void*>(uintptr_t{0x10}),
        reinterpret_cast<void*>(~uintptr_t{0} << 12), static_cast<char*>(hstmt) + 8};
    for (void* h : handles) {
        ExpectRefused(kStmtCalls, h);
        ExpectRefused(kDbcCalls, h);
        ExpectRefused(kEnvCalls, h);
        ExpectInfoRefused(h);
    }
    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_DROP), SQL_SUCCESS);
}

// One thread uses a handle while another releases it: every answer is one the handle
// could give while live, then -2 for good; nothing reads the freed record.
void RaceReleaseAndUse(const std::function<SQLRETURN()>& release, const std::vector<std::function<SQLRETURN()>>& uses,
                       const std::set<SQLRETURN>& allowed)
{
    std::latch start(2);
    std::atomic<bool> released{false};
    std::vector<SQLRETURN> wrong;
    std::thread user([&] {
        start.arrive_and_wait();
        bool fGone = false;
        for (size_t i = 0; !released.load(); ++i) {
            const SQLRETURN rc = uses[i % uses.size()]();
            if (rc == SQL_INVALID_HANDLE)
                fGone = true;
            else if (fGone || allowed.count(rc) == 0)
                wrong.push_back(rc);
        }
        for (const auto& use : uses)
            if (const SQLRETURN rc = use(); rc != SQL_INVALID_HANDLE) wrong.push_back(rc);
    });
    start.arrive_and_wait();
    EXPECT_EQ(release(), SQL_SUCCESS);
    released = true;
    user.join();
    EXPECT_EQ(wrong, std::vector<SQLRETURN>{});
}

constexpr int kRounds = 200;

TEST_F(Live, DropWhileAnotherThreadUsesTheStatement)
{
    for (int r = 0; r < kRounds && !HasFailure(); ++r) {
        SQLHSTMT h = Stmt();
        ASSERT_EQ(SQLPrepare(h, kSql, SQL_NTS), SQL_SUCCESS);
        RaceReleaseAndUse([&] { return SQLFreeStmt(h, SQL_DROP); },
                          {[&] { return SQLExecute(h); }, [&] { return SQLFetch(h); },
                           [&] { return SQLNumResultCols(h, &s16); }, [&] { return SQLFreeStmt(h, SQL_CLOSE); },
                           [&] { return Error(nullptr, nullptr, h); }},
                          {SQL_SUCCESS, SQL_NO_DATA_FOUND});
    }
}

TEST_F(Live, FreeWhileAnotherThreadUsesTheConnection)
{
    for (int r = 0; r < kRounds && !HasFailure(); ++r) {
        SQLHDBC h = nullptr;
        ASSERT_EQ(SQLAllocConnect(henv_, &h), SQL_SUCCESS);
        RaceReleaseAndUse([&] { return SQLFreeConnect(h); },
                          {[&] { return SQLSetConnectOption(h, 201, kServer); },
                           [&] { return SQLGetInfo(h, 1, kBuf, 64, &s16); }, [&] { return Error(nullptr, h, nullptr); },
                           [&] { return SQLTransact(nullptr, h, SQL_COMMIT); }},
                          {SQL_SUCCESS, SQL_ERROR, SQL_NO_DATA_FOUND});
    }
}

TEST_F(Live, FreeWhileAnotherThreadUsesTheEnvironment)
{
    for (int r = 0; r < kRounds && !HasFailure(); ++r) {
        SQLHENV h = nullptr;
        ASSERT_EQ(SQLAllocEnv(&h), SQL_SUCCESS);
        RaceReleaseAndUse([&] { return SQLFreeEnv(h); },
                          {[&] { return Error(h, nullptr, nullptr); }, [&] { return SQLTransact(h, nullptr, SQL_COMMIT); },
                           [&] { return SQLGetEnvAttr(h, 1, nullptr, 0, nullptr); }},
                          {SQL_SUCCESS, SQL_ERROR, SQL_NO_DATA_FOUND});
    }
}

}  // namespace
