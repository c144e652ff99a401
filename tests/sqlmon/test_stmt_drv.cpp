// White-box through the database library and the test driver: the exact binding and
// describe calls that reach a driver, and fetched values of columns no embedded DBMS
// offers (NUMERIC text with leading blanks, binary, VARCHAR of size 0 and 65100).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "smon.h"
#include "stmt_util.h"
#include "support/config.h"

namespace {

// The monitor's library slots, bound to the library this program links.
void UseLinkedLibrary()
{
    // The macro is expanded once for each entry of SMON_DBGATE_FUNCS and stores the address of the
    // global function of the same name. The ordinal is not used here. The fixture needs the slots
    // filled before it calls anything of the monitor that goes through them.
    SmonLibFuncs& lib = SmonLibSlots();
#define SMON_TEST_LINKED(ord, name) lib.name = &::name;
    SMON_DBGATE_FUNCS(SMON_TEST_LINKED)
#undef SMON_TEST_LINKED
}

// Decimal text of an address, the form in which the addresses are looked up in the driver's log
// lines.
std::string Addr(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Builds the monitor's context and connection by hand around a connection opened directly through
// the library. Both sides share hstmt_, so a test can call SQLFetch itself and then let the
// monitor work on the same statement.
class DrvStmt : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseLinkedLibrary();
        // The MONDB entry names the type testdb, and the [TESTDB] section gives that type the
        // driver testdrv. Both must be in place before SQLConnect looks up MONDB.
        cfg_.Ini("DBGATE_S.INI", "[TESTDB]\nCLIDRIVER=testdrv\n");
        cfg_.Entries("MONDB\ndbtype testdb\nusername mon\n&\n");
        ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
        ASSERT_EQ(SQLConnect(hdbc_, reinterpret_cast<SQLCHAR*>(const_cast<char*>("MONDB")), SQL_NTS, nullptr, 0,
                             nullptr, 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocStmt(hdbc_, &hstmt_), SQL_SUCCESS);
        ctx_.pConnList = &conn_;
        conn_.pSmonDat = &ctx_;
        conn_.hDbc = hdbc_;
        SmonLiveAdd(SMON_LIVE_CONTEXT, &ctx_);  // handed out, as a connect would
        ASSERT_EQ(SmonNewPool(&ctx_, &conn_.pPoolChain), SMON_SUCCESS);
        ASSERT_EQ(SmonNewStmt(&ctx_, &conn_, nullptr, 1, &stmt_), SMON_SUCCESS);
        // The monitor's statement takes over the library handle allocated above, so bindings made
        // by the monitor and direct SQL calls meet on one handle.
        stmt_->hstmt = hstmt_;
    }
    void TearDown() override
    {
        // Handles go in the reverse order of their making: statement, connection, environment. The
        // context leaves the live list before the fixture, and ctx_ with it, is destroyed.
        SQLFreeStmt(hstmt_, SQL_DROP);
        SQLDisconnect(hdbc_);
        SQLFreeConnect(hdbc_);
        SQLFreeEnv(henv_);
        SmonLiveRemove(SMON_LIVE_CONTEXT, &ctx_);
        SmonFreePoolChain(conn_.pPoolChain);
    }
    // Reads stmt_ at the time of the call, so it is valid only after SetUp has made the statement.
    SMONREQHEAD Head() { return {nullptr, 1, 0, &ctx_, stmt_->iSqlId}; }
    // The tests count on each call giving only lines logged since the previous one: a single bind
    // after an earlier call must give a list of one.
    std::vector<std::string> Log(const std::string& prefix) { return TakeLines(log_, prefix); }
    // Prepare and execute through the library, then describe as an execution does.
    void ExecuteAndDescribe(int cols)
    {
        ASSERT_EQ(SQLPrepare(hstmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select * from t")), SQL_NTS),
                  SQL_SUCCESS);
        ASSERT_EQ(SmonPrepareParams(&conn_, stmt_), SMON_SUCCESS);
        ASSERT_EQ(SQLExecute(hstmt_), SQL_SUCCESS);
        // The column records exist only from here on, so Attach has to come after this call.
        smontest::DescribeColumns(&ctx_, &conn_, stmt_, hstmt_, cols);
    }
    int16_t Attach(int16_t h, int32_t L, void* host) { return smontest::AttachColumn(Head(), &ctx_, stmt_, h, L, host); }

    tsup::PrivateConfig cfg_;
    // Declaration order matters: log_ is built from cfg_, and logEnv_ is given the characters of
    // log_. Moving log_ below logEnv_ would use a string not yet constructed.
    std::string log_ = cfg_.Path("testdrv.log");
    ScopedEnv logEnv_{"TESTDRV_LOG", log_.c_str()};
    ScopedEnv cols_{"TESTDRV_COLS", nullptr};
    SQLHENV henv_ = nullptr;
    SQLHDBC hdbc_ = nullptr;
    SQLHSTMT hstmt_ = nullptr;
    SMONDAT ctx_{};
    SMONHANDLE conn_{};
    SMONSTMT* stmt_ = nullptr;
};

TEST_F(DrvStmt, InputBindingReachesTheDriver)
{
    // One bind and what the driver must be told. The offset skips the length in front of the text:
    // 2 bytes for TEXT16, 4 for TEXT32. The decimal is passed as text from the monitor's own
    // buffer, so its address is not compared with the variable.
    struct Case {
        int16_t host;
        int32_t L, S;
        int16_t req;
        const char* args;  // ctype, sqltype, coldef
        int offset;        // value address into the variable; -1: the monitor's buffer
    } cases[] = {
        {SMON_HOST_TEXT16, 10, 0, 99, "ctype=1 sqltype=12 coldef=10", 2},
        {SMON_HOST_TEXT32, 10, 0, 99, "ctype=1 sqltype=12 coldef=10", 4},
        {SMON_HOST_FIXED_TEXT, 6, 0, 9, "ctype=1 sqltype=93 coldef=6", 0},
        {SMON_HOST_FIXED_TEXT, 6, 0, 21, "ctype=1 sqltype=22 coldef=6", 0},
        {SMON_HOST_SHORT, 2, 0, 99, "ctype=5 sqltype=5 coldef=2", 0},
        {SMON_HOST_DECIMAL, 7, 2, 99, "ctype=1 sqltype=12 coldef=13", -1},
    };
    alignas(8) char vars[std::size(cases)][32] = {};
    // Drops what the setup logged, so that the count below covers just these binds.
    Log("");
    // No position is passed: each call takes the next one, so case i becomes parameter i + 1.
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_EQ(_SqxIBind(Head(), cases[i].host, 1, 1, cases[i].L, cases[i].S, vars[i], cases[i].req),
                  SMON_SUCCESS)
            << i;
    const std::vector<std::string> lines = Log("BindParam");
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(lines[i]);
        // The blank after the scale ends the match at a whole number. The scale is 0 for the
        // decimal too, although S is 2, because it goes to the driver as text.
        EXPECT_NE(lines[i].find("ipar=" + std::to_string(i + 1) + " " + cases[i].args + " scale=0 "),
                  std::string::npos);
        if (cases[i].offset >= 0) {
            EXPECT_NE(lines[i].find("value=" + Addr(vars[i] + cases[i].offset) + " "), std::string::npos);
        }
        // The driver keeps a pointer to cbValue inside the bind record, so a record must not move
        // once it is bound.
        EXPECT_NE(lines[i].find("pcb=" + Addr(&SmonFindBind(stmt_, static_cast<int32_t>(i + 1), 0)->cbValue)),
                  std::string::npos);
    }
    // A refused requested type binds nothing, and the next call binds the next position.
    EXPECT_EQ(_SqxIBind(Head(), SMON_HOST_LONG, 1, 1, 4, 0, vars[0], 10), SMON_ERROR);
    EXPECT_EQ(_SqxIBind(Head(), SMON_HOST_LONG, 1, 1, 4, 0, vars[0], 99), SMON_SUCCESS);
    const std::vector<std::string> more = Log("BindParam");
    ASSERT_EQ(more.size(), 1u);
    // The cases took positions 1 to 6 and the refused call used up 7, so this bind is parameter 8.
    // Searching with rfind from position 0 tests for a prefix.
    EXPECT_EQ(more[0].rfind("BindParam ipar=8 ", 0), 0u);
    // A host type without a row: the library refuses the pair, reported as a DBMS row.
    EXPECT_EQ(_SqxIBind(Head(), 5, 1, 1, 4, 0, vars[0], 99), SMON_ERROR);
    EXPECT_EQ(conn_.lStatus, SMON_CONN_DBMS_ROW);
}

TEST_F(DrvStmt, DescribedColumnsAndFetchedValues)
{
    // Columns are separated by semicolons, with the type first, the size second and the value
    // last. q*70000 stands for 70000 times q, and ~ for null.
    ScopedEnv cols{"TESTDRV_COLS", "2,5,0,   42;22,4,0,ab;12,0,0,hello;12,65100,0,q*70000;1,10,0,~"};
    ExecuteAndDescribe(5);
    const std::vector<std::string> describe = Log("BindCol");
    ASSERT_EQ(describe.size(), 4u);  // the VARCHAR of size 0 has no buffer yet
    EXPECT_NE(describe[0].find("cb=9 "), std::string::npos);
    EXPECT_NE(describe[1].find("cb=1 "), std::string::npos);
    // Index 2 is column 4, since column 3 logged no bind.
    EXPECT_NE(describe[2].find("icol=4 ctype=1 buf="), std::string::npos);
    EXPECT_NE(describe[2].find("cb=65103 "), std::string::npos);
    char fixed[4];
    alignas(2) char bin[8] = {};
    char text[31];
    // Room for 70000 characters and the terminator, then 16 bytes that must stay z.
    std::vector<char> big(70001 + 16, 'z');
    char nullText[6] = "keep";
    ASSERT_EQ(Attach(SMON_HOST_FIXED_TEXT, 4, fixed), SMON_SUCCESS);
    ASSERT_EQ(Attach(SMON_HOST_TEXT16, 4, bin), SMON_ERROR);  // binary takes 11 and 12 only
    EXPECT_EQ(conn_.lStatus, SMON_CONN_TYPE_MISMATCH);
    char binText[5];
    // The refused attach did not move on, so this call gets column 2 again.
    ASSERT_EQ(Attach(SMON_HOST_TEXT, 4, binText), SMON_SUCCESS);
    ASSERT_EQ(Attach(SMON_HOST_TEXT, 30, text), SMON_SUCCESS);
    ASSERT_EQ(Attach(SMON_HOST_TEXT, 70000, big.data()), SMON_SUCCESS);
    ASSERT_EQ(Attach(SMON_HOST_TEXT, 5, nullText), SMON_SUCCESS);
    const std::vector<std::string> attach = Log("BindCol");
    // Narrowed CHAR-like columns, the binary column straight into the variable, the
    // VARCHAR of size 0 into a buffer of 31.
    bool binDirect = false, zeroBuf = false;
    for (const std::string& l : attach) {
        if (l.find("icol=2 ") != std::string::npos && l.find("buf=" + Addr(binText) + " cb=5 ") != std::string::npos)
            binDirect = true;
        if (l.find("icol=3 ") != std::string::npos && l.find(" cb=31 ") != std::string::npos) zeroBuf = true;
    }
    EXPECT_TRUE(binDirect);
    EXPECT_TRUE(zeroBuf);
    // 9 is none of the expected results (0, 70000, -1), so an indicator that is not written shows
    // up.
    int32_t ind[5] = {9, 9, 9, 9, 9};
    for (int i = 0; i < 5; ++i) {
        SMONBIND* c = SmonFindBind(stmt_, i + 1, kSmonListColumns);
        ASSERT_NE(c, nullptr);
        c->fIndType = SMON_IND_LONG;
        c->pInd = &ind[i];
    }
    ASSERT_EQ(SQLFetch(hstmt_), SQL_SUCCESS);
    // SQLFetch fills only the buffers bound at the driver. This step converts them into the host
    // variables and sets the indicators.
    ASSERT_EQ(SmonMoveOutVars(&ctx_, &conn_, stmt_), SMON_SUCCESS);
    // The leading blanks of the fetched text are dropped and the value is padded on the right to
    // the 4 bytes, without a terminator.
    EXPECT_EQ(std::string(fixed, 4), "42  ");
    EXPECT_EQ(ind[0], 0);
    EXPECT_STREQ(binText, "ab");
    EXPECT_STREQ(text, "hello");
    // The column buffer has 65103 bytes: 65102 characters, the last at index 65101, and the
    // terminator at 65102. The indicator still reports the full length of 70000.
    EXPECT_EQ(big[65101], 'q');
    EXPECT_EQ(big[65102], '\0');
    EXPECT_EQ(big[70001], 'z');
    EXPECT_EQ(ind[3], 70000);
    // A null leaves the variable alone and shows only in the indicator and in _SqxIsNull.
    EXPECT_STREQ(nullText, "keep");
    EXPECT_EQ(ind[4], -1);
    int32_t isNull = 0;
    EXPECT_EQ(_SqxIsNull(Head(), 5, &isNull), SMON_SUCCESS);
    EXPECT_EQ(isNull, -1);
    EXPECT_EQ(SQLFetch(hstmt_), SQL_NO_DATA_FOUND);
}

}  // namespace
