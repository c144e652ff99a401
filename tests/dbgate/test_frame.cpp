// The call frame of the forwarding exports: argument and state checks in order, the
// unserved slot, and what reaches the driver.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "fake_driver.h"
#include "support/env.h"

namespace {

// Drives the forwarding exports against a fake driver table and compares the return code, the
// SQLSTATE left on the handle and the driver slots reached. Most statement checks are rows of one
// table fed to a parameterised test, which forces a statement into the row's state and makes a
// single call. The tests after it cover what a row cannot express: null handles, a closed cursor's
// name, a connection locked by another thread, and connection, environment and descriptor handles.
// The tests share file-level buffers and the fake::Calls() counters, so the counters must be
// cleared before the call being counted.
struct FrameCase {
    const char* name;
    // Written straight into the statement record, so a row can start anywhere without running the
    // calls that lead there. In the table, state 1 goes with a fresh statement, 2 with a prepared
    // one, 3 with an executed one and 4 with one that is fetching.
    int32_t state, kind, curstate;          // statement before the call
    std::function<SQLRETURN(CLIStmt*)> call;
    SQLRETURN rc;
    const char* sqlstate;                   // "" when nothing is pending afterwards
    const char* slot;                       // driver slot that must have been called, or null
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

SQLCHAR kSql[] = "select 1 from dual";
SQLCHAR kName18[] = "C23456789012345678";
// One character over the limit: the 18 characters of kName18 are accepted, while these 19 give
// SQL_ERROR with 01004.
SQLCHAR kName19[] = "C234567890123456789";
SQLCHAR kSqlName[] = "SQLcur";
// Shorter than the three-letter prefix that gets kSqlName refused with 34000, so this name must
// pass.
SQLCHAR kTwo[] = "SQ";
SQLCHAR kBuf[64];
SQLSMALLINT s16;
SQLUINTEGER u32;
SQLINTEGER i32;
// Two BindParam rows differ only in this indicator: buffer type 4 with SQL type 1 gives 07006 when
// i32 is passed, but reaches the driver when the indicator says the value is null.
SQLINTEGER nullInd = SQL_NULL_DATA;

// Some rows break two rules at once or sit beside a near twin, and those pin the order of the
// checks. GetCursorNameSizeFirst has neither a cursor name nor a usable buffer size and must
// answer HY090, not the HY015 of GetCursorNameNone. ColAttribute on column 0 passes for type 1 but
// gives 07008 for type 2. Keep such pairs together when changing a check.
const FrameCase kCases[] = {
    {"PrepareNullText", 1, 1, 2, [](CLIStmt* s) { return SQLPrepare(s, nullptr, SQL_NTS); }, -1, "HY009", nullptr},
    {"PrepareZeroLength", 1, 1, 2, [](CLIStmt* s) { return SQLPrepare(s, kSql, 0); }, -1, "HY090", nullptr},
    {"PrepareNts", 1, 1, 2, [](CLIStmt* s) { return SQLPrepare(s, kSql, SQL_NTS); }, 0, "", "Prepare"},
    {"PrepareCursorOpen", 4, 2, 0, [](CLIStmt* s) { return SQLPrepare(s, kSql, SQL_NTS); }, -1, "24000", nullptr},
    {"ExecDirectNegative", 1, 1, 2, [](CLIStmt* s) { return SQLExecDirect(s, kSql, -5); }, -1, "HY090", nullptr},
    {"ExecuteFresh", 1, 1, 2, [](CLIStmt* s) { return SQLExecute(s); }, -1, "HY010", nullptr},
    {"ExecuteTableCatalogue", 3, 3, 2, [](CLIStmt* s) { return SQLExecute(s); }, -1, "HY010", nullptr},
    {"ExecuteFetching", 4, 2, 0, [](CLIStmt* s) { return SQLExecute(s); }, -1, "24000", nullptr},
    {"ExecutePrepared", 2, 1, 2, [](CLIStmt* s) { return SQLExecute(s); }, 0, "", "Execute"},
    {"FetchPrepared", 2, 2, 2, [](CLIStmt* s) { return SQLFetch(s); }, -1, "HY010", nullptr},
    {"FetchExecuted", 3, 2, 0, [](CLIStmt* s) { return SQLFetch(s); }, 0, "", "Fetch"},
    {"FetchScrollNoCursor", 3, 1, 3, [](CLIStmt* s) { return SQLFetchScroll(s, 1, 0); }, -1, "24000", nullptr},
    {"FreeStmtBadOption", 1, 1, 2, [](CLIStmt* s) { return SQLFreeStmt(s, 4); }, -1, "HY092", nullptr},
    {"NumResultColsNull", 3, 2, 0, [](CLIStmt* s) { return SQLNumResultCols(s, nullptr); }, -1, "HY009", nullptr},
    {"DescribeColZero", 3, 2, 0,
     [](CLIStmt* s) { return SQLDescribeCol(s, 0, kBuf, 64, nullptr, &s16, &u32, &s16, &s16); }, -1, "07008", nullptr},
    {"DescribeColNoNameLength", 3, 2, 0,
     [](CLIStmt* s) { return SQLDescribeCol(s, 1, kBuf, 64, nullptr, &s16, &u32, &s16, &s16); }, 0, "", "DescribeCol"},
    {"DescribeColNameSize", 3, 2, 0,
     [](CLIStmt* s) { return SQLDescribeCol(s, 1, kBuf, 0, nullptr, &s16, &u32, &s16, &s16); }, -1, "HY090", nullptr},
    {"ColAttributeCountOfColumnZero", 3, 2, 0,
     [](CLIStmt* s) { return SQLColAttribute(s, 0, 1, nullptr, 0, nullptr, &i32); }, 0, "", "ColAttribute"},
    {"ColAttributeColumnZero", 3, 2, 0,
     [](CLIStmt* s) { return SQLColAttribute(s, 0, 2, nullptr, 0, nullptr, &i32); }, -1, "07008", nullptr},
    {"ColAttributeType9", 3, 2, 0,
     [](CLIStmt* s) { return SQLColAttribute(s, 1, 9, nullptr, 0, nullptr, &i32); }, -1, "HY090", nullptr},
    {"ColAttributeTextNull", 3, 2, 0,
     [](CLIStmt* s) { return SQLColAttribute(s, 1, 11, nullptr, 10, nullptr, nullptr); }, -1, "HY009", nullptr},
    {"BindColZero", 1, 1, 2, [](CLIStmt* s) { return SQLBindCol(s, 0, 1, kBuf, 64, &i32); }, -1, "07008", nullptr},
    {"GetDataNotFetching", 3, 2, 0, [](CLIStmt* s) { return SQLGetData(s, 1, 1, kBuf, 64, &i32); }, -1, "HY010", nullptr},
    {"RowCountFresh", 1, 1, 2, [](CLIStmt* s) { return SQLRowCount(s, &i32); }, -1, "HY010", nullptr},
    {"BindParamIntegerFromChar", 1, 1, 2,
     [](CLIStmt* s) { return SQLBindParam(s, 1, 1, 4, 10, 0, kBuf, &i32); }, 0, "", "BindParam"},
    {"BindParamCharFromLong", 1, 1, 2,
     [](CLIStmt* s) { return SQLBindParam(s, 1, 4, 1, 10, 0, kBuf, &i32); }, -1, "07006", nullptr},
    {"BindParamCharFromLongNull", 1, 1, 2,
     [](CLIStmt* s) { return SQLBindParam(s, 1, 4, 1, 10, 0, kBuf, &nullInd); }, 0, "", "BindParam"},
    {"BindParamUnknownBuffer", 1, 1, 2,
     [](CLIStmt* s) { return SQLBindParam(s, 1, 2, 4, 10, 0, kBuf, &i32); }, -1, "HY003", nullptr},
    {"BindParamUnknownSqlType", 1, 1, 2,
     [](CLIStmt* s) { return SQLBindParam(s, 1, 1, 0, 10, 0, kBuf, &i32); }, -1, "HY004", nullptr},
    {"BindParamNoIndicator", 1, 1, 2,
     [](CLIStmt* s) { return SQLBindParam(s, 1, 1, 1, 10, 0, kBuf, nullptr); }, -1, "HY009", nullptr},
    {"CursorName18", 1, 1, 2, [](CLIStmt* s) { return SQLSetCursorName(s, kName18, SQL_NTS); }, 0, "", "SetCursorName"},
    {"CursorName19", 1, 1, 2, [](CLIStmt* s) { return SQLSetCursorName(s, kName19, SQL_NTS); }, -1, "01004", nullptr},
    {"CursorNameSqlPrefix", 1, 1, 2, [](CLIStmt* s) { return SQLSetCursorName(s, kSqlName, SQL_NTS); }, -1, "34000", nullptr},
    {"CursorNameTwoChars", 1, 1, 2, [](CLIStmt* s) { return SQLSetCursorName(s, kTwo, 2); }, 0, "", "SetCursorName"},
    {"CursorNameWhileExecuted", 3, 1, 3, [](CLIStmt* s) { return SQLSetCursorName(s, kTwo, 2); }, -1, "HY010", nullptr},
    {"GetCursorNameNone", 1, 1, 2, [](CLIStmt* s) { return SQLGetCursorName(s, kBuf, 64, &s16); }, -1, "HY015", nullptr},
    {"GetCursorNameSizeFirst", 1, 1, 2, [](CLIStmt* s) { return SQLGetCursorName(s, kBuf, 0, &s16); }, -1, "HY090", nullptr},
    {"TablesWhileFetching", 4, 2, 0,
     [](CLIStmt* s) { return SQLTables(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }, -1, "24000", nullptr},
    {"StatisticsNullSchema", 1, 1, 2,
     [](CLIStmt* s) { return SQLStatistics(s, kBuf, 0, nullptr, 0, kBuf, 0, 0, 0); }, -1, "HY009", nullptr},
    {"GetStmtAttrNoLength", 1, 1, 2, [](CLIStmt* s) { return SQLGetStmtAttr(s, 1, kBuf, 4, nullptr); }, -1, "HY009", nullptr},
    {"ColumnsUnserved", 1, 1, 2,
     [](CLIStmt* s) { return SQLColumns(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }, -1, "HYC00", nullptr},
};

class Frame : public ::testing::TestWithParam<FrameCase> {
protected:
    // Declared before table_, so the locale is set before the table is built and this member is
    // destroyed last.
    ScopedEnv lang_{"LC_ALL", "en_US.UTF-8"};
    // The session in the test body holds this table's address; as a fixture member the table
    // outlives it.
    CLIFunc table_ = fake::FullTable();
};

TEST_P(Frame, ChecksInOrderThenForwards)
{
    const FrameCase& c = GetParam();
    fake::Session s(&table_);
    s.stmt.state = c.state;
    s.stmt.kind = c.kind;
    s.stmt.curstate = c.curstate;
    CLISetErrorMsg(&s.stmt, 0, nullptr);  // a stale row the frame must empty before the driver
    // The counters belong to no session or table, so counts from earlier rows or from building the
    // session would otherwise be added to this call's.
    fake::Calls().clear();
    EXPECT_EQ(c.call(&s.stmt), c.rc);
    // For the rows that expect success this is the empty string, so they fail if the row planted
    // above is still there after the call.
    EXPECT_STREQ(s.stmt.sqlca.sqlerr, c.sqlstate);
    int calls = 0;
    // Sums over all slots, so a call that lands in the wrong slot is noticed as well as a missing
    // one.
    for (auto& [slot, n] : fake::Calls()) calls += n;
    // One call in the named slot and one in total together prove that no other slot was touched. A
    // refused call must leave the total at 0.
    if (c.slot != nullptr) {
        EXPECT_EQ(fake::Calls()[c.slot], 1);
        EXPECT_EQ(calls, 1);
    } else {
        EXPECT_EQ(calls, 0);
    }
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Statement, Frame, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameHandles, NullHandlesAnswerInvalidHandle)
{
    EXPECT_EQ(SQLPrepare(nullptr, kSql, SQL_NTS), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLExecute(nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFetch(nullptr), SQL_INVALID_HANDLE);
    // The output pointer is null too, yet the answer is SQL_INVALID_HANDLE: the handle is checked
    // first. With a live, connected handle the same null pointer gives SQL_ERROR and HY009.
    EXPECT_EQ(SQLAllocStmt(nullptr, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLGetInfo(nullptr, 0, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLCopyDesc(nullptr, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLAllocHandle(1, nullptr, nullptr), SQL_INVALID_HANDLE);
}

TEST(FrameHandles, FreeStmtCloseEmptiesCursorName)
{
    CLIFunc table = fake::FullTable();
    fake::Session s(&table);
    // Set directly in the record, so the result depends only on what the close does and not on
    // SQLSetCursorName.
    std::strcpy(s.stmt.vcCurName, "C1");
    EXPECT_EQ(SQLFreeStmt(&s.stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLGetCursorName(&s.stmt, kBuf, 64, &s16), SQL_ERROR);
    EXPECT_STREQ(s.stmt.sqlca.sqlerr, "HY015");
}

// Even a call no driver serves looks at the statement only inside its connection's
// lock, where no release can free it: it answers once the thread inside has left.
TEST(FrameHandles, UnservedSlotAnswersOnceTheConnectionIsFree)
{
    // Every slot is null, so a SQLPrepare with valid arguments has no driver function to go to and
    // must end in HYC00.
    CLIFunc table{};
    fake::Session s(&table);
    // Must be declared outside the block. The destructor of a future from std::async waits for its
    // task, so inside the block it would wait, with the lock still held, for a thread that needs
    // that lock.
    std::future<SQLRETURN> answer;
    {
        pf::Lock lock(cli::ConnLock(s.dbc()));
        answer = std::async(std::launch::async, [&] { return SQLPrepare(&s.stmt, kSql, SQL_NTS); });
    }
    // get() also orders the threads: the other thread's write to sqlca is complete before it is
    // read below.
    EXPECT_EQ(answer.get(), SQL_ERROR);
    EXPECT_STREQ(s.stmt.sqlca.sqlerr, "HYC00");
}

TEST(FrameConnection, ChecksOfConnectionForwarders)
{
    ScopedEnv lang("LC_ALL", "en_US.UTF-8");
    CLIFunc table = fake::FullTable();
    fake::Session s(&table);
    SQLHSTMT h;
    s.dbc()->state = CLI_DBC_UNCONNECTED;
    EXPECT_EQ(SQLAllocStmt(s.hdbc, &h), SQL_ERROR);
    EXPECT_STREQ(s.dbc()->sqlca.sqlerr, "08003");
    EXPECT_EQ(SQLGetInfo(s.hdbc, 1, kBuf, 64, &s16), SQL_ERROR);
    EXPECT_STREQ(s.dbc()->sqlca.sqlerr, "08003");
    char server[] = "srv";
    EXPECT_EQ(SQLSetConnectOption(s.hdbc, 201, server), SQL_SUCCESS);  // no driver, any state
    int32_t v = 1;
    EXPECT_EQ(SQLSetConnectOption(s.hdbc, 101, &v), SQL_ERROR);
    EXPECT_STREQ(s.dbc()->sqlca.sqlerr, "08003");
    // The connection is still unconnected, so HY009 instead of 08003 shows that the null value is
    // checked before the state.
    EXPECT_EQ(SQLSetConnectOption(s.hdbc, 101, nullptr), SQL_ERROR);
    EXPECT_STREQ(s.dbc()->sqlca.sqlerr, "HY009");
    s.dbc()->state = CLI_DBC_CONNECTED;
    fake::Calls().clear();
    EXPECT_EQ(SQLAllocStmt(s.hdbc, nullptr), SQL_ERROR);
    EXPECT_STREQ(s.dbc()->sqlca.sqlerr, "HY009");
    EXPECT_EQ(SQLAllocStmt(s.hdbc, &h), SQL_SUCCESS);
    EXPECT_EQ(SQLSetConnectOption(s.hdbc, 101, &v), SQL_SUCCESS);
    // Two SQLAllocStmt calls were made since the counters were cleared, but the one with the null
    // output pointer was refused before the driver.
    EXPECT_EQ(fake::Calls()["AllocStmt"], 1);
    EXPECT_EQ(fake::Calls()["SetConnectOption"], 1);
    // Option 201 left an allocated text here, and the test releases it itself; clearing the
    // pointer prevents a second free.
    std::free(s.dbc()->vcServer);
    s.dbc()->vcServer = nullptr;
}

TEST(FrameEnvironment, EnvAttrAndCopyDesc)
{
    ScopedEnv lang("LC_ALL", "en_US.UTF-8");
    SQLHENV henv;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    SQLINTEGER v = 0, cb = 0;
    EXPECT_EQ(SQLGetEnvAttr(henv, 1, &v, 4, nullptr), SQL_ERROR);
    EXPECT_EQ(ReadDiag(henv, nullptr, nullptr).state, "HY009");
    // With all arguments valid, a live environment still answers SQL_INVALID_HANDLE and leaves no
    // diagnostic row, so here that code does not mean a bad handle.
    EXPECT_EQ(SQLGetEnvAttr(henv, 1, &v, 4, &cb), SQL_INVALID_HANDLE);
    EXPECT_EQ(ReadDiag(henv, nullptr, nullptr).rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(SQLSetEnvAttr(henv, 1, nullptr, 0), SQL_ERROR);

    CLIDescHead src{}, dst{};
    dst.fKind = 1;
    EXPECT_EQ(SQLCopyDesc(&src, &dst), SQL_ERROR);
    EXPECT_STREQ(src.sqlca.sqlerr, "HY016");
    // With both kinds 0 the answer changes to SQL_INVALID_HANDLE, and the HY016 row from the call
    // before must be gone from the source, which is where the error was written.
    dst.fKind = 0;
    EXPECT_EQ(SQLCopyDesc(&src, &dst), SQL_INVALID_HANDLE);
    EXPECT_STREQ(src.sqlca.sqlerr, "");
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
}

}  // namespace
