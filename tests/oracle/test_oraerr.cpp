// Oracle error translation: the code table and its search, the short and the full
// message by context number, and the event-log reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "clilog.h"
#include "oraerr.h"
#include "oracli.h"
#include "orart_test_util.h"
#include "seams.h"

namespace {

// Rows run from the most negative code up to -1, and the search depends on that order. The codes
// and states are checked row by row, so a failure prints the index of the row that broke the rule.
TEST(OraErrTable, HoldsOneHundredFortyRowsInAscendingOrderThenTheClosingRow)
{
    for (int i = 0; i < ORA_ERR_ROWS; ++i) {
        ASSERT_LT(OraErrStateTable[i].iCode, 0) << i;
        ASSERT_NE(OraErrStateTable[i].vcState, nullptr) << i;
        ASSERT_EQ(std::strlen(OraErrStateTable[i].vcState), 5u) << i;
        if (i > 0) {
            // Equal neighbours are allowed because one code is held twice; a strict comparison
            // would fail on that pair.
            ASSERT_LE(OraErrStateTable[i - 1].iCode, OraErrStateTable[i].iCode) << i;
        }
    }
    EXPECT_EQ(OraErrStateTable[0].iCode, -1797);
    EXPECT_EQ(OraErrStateTable[ORA_ERR_ROWS - 1].iCode, -1);
    // The closing row sits at index ORA_ERR_ROWS, so the array has one row more than the constant
    // says. Its zero code and null state set it apart from the real rows, whose codes are below
    // zero.
    EXPECT_EQ(OraErrStateTable[ORA_ERR_ROWS].iCode, 0);
    EXPECT_EQ(OraErrStateTable[ORA_ERR_ROWS].vcState, nullptr);
}

// The search finds every row it holds; the code held twice answers its first row.
TEST(OraErrTable, SearchFindsEveryRow)
{
    for (int i = 0; i < ORA_ERR_ROWS; ++i) {
        const OraErrState& r = OraErrStateTable[i];
        // Looks one row back only, which is enough for a code held twice but not for one held
        // three times.
        const bool fSecondOfTwo = i > 0 && OraErrStateTable[i - 1].iCode == r.iCode;
        EXPECT_STREQ(ORAGetErrState(r.iCode), fSecondOfTwo ? OraErrStateTable[i - 1].vcState : r.vcState)
            << r.iCode;
    }
}

TEST(OraErrTable, StatesOfChosenCodes)
{
    // The misses are chosen around the edges: -1798 lies just below the first row and -2 just
    // below the last, while the two INT32 limits try the extremes of the comparison. The sign
    // counts too: -1403 gives 02000 but 1403 gives HYZZZ.
    struct Case {
        int32_t iCode;
        const char* state;
    } cases[] = {
        {-1, "23000"},      {-942, "42S02"},  {-903, "42S02"},  {-955, "42S01"},  {-1403, "02000"},
        {-1454, "07006"},   {-1460, "07006"}, {-1012, "08003"}, {-1731, "21S02"}, {-1406, "22001"},
        {-1455, "22003"},   {-1476, "22012"}, {-953, "42S12"},  {-1418, "42S12"}, {-957, "42S21"},
        {-1430, "42S21"},   {-900, "42000"},  {-1797, "42000"}, {-1795, "23000"}, {-1400, "23000"},
        // not in the table
        {-1013, "HYZZZ"},   {-904, "HYZZZ"},  {-2, "HYZZZ"},    {-1798, "HYZZZ"}, {-20000, "HYZZZ"},
        {1403, "HYZZZ"},    {1, "HYZZZ"},     {INT32_MIN, "HYZZZ"}, {INT32_MAX, "HYZZZ"},
    };
    for (const Case& c : cases) EXPECT_STREQ(ORAGetErrState(c.iCode), c.state) << c.iCode;
}

// ---- ORASetErrorInfo without a context to ask ------------------------------------------------

struct sqlca ShortResult(int32_t code, const std::string& text)
{
    struct sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    ca.sqlcode = code;
    // Text longer than the field is cut to it. The copy adds no terminator, so a text that fills
    // the field can only be read by its length in sqlerrml.
    const size_t n = std::min(text.size(), sizeof ca.sqlerrm.sqlerrmc);
    std::memcpy(ca.sqlerrm.sqlerrmc, text.data(), n);
    ca.sqlerrm.sqlerrml = static_cast<uint16_t>(n);
    return ca;
}

// Both handles start zeroed, so whatever a test finds in their sqlca was put there by the test
// itself or by the call. The event-log switch is global and one test turns it off, hence the
// restore in TearDown.
class SetErrorInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seam::Reset();
        fEventLogOn = true;
        std::memset(&dbc, 0, sizeof dbc);
        std::memset(&stmt, 0, sizeof stmt);
    }
    void TearDown() override
    {
        fEventLogOn = true;
        seam::Reset();
    }
    CLIDbc dbc;
    CLIStmt stmt;
};

TEST_F(SetErrorInfoTest, ShortMessageForTheDefaultConnectionAndAfterTheContextIsGone)
{
    // 0 is the default connection and -1 is what ORAGetDbcId answers once a connection has no
    // record; neither leads to a context that could be asked for the full text.
    for (int32_t iContext : {0, -1}) {
        // Without a reset in each pass the second one would count the first one's event line as
        // well.
        seam::Reset();
        struct sqlca ca = ShortResult(-942, "ORA-00942: table or view does not exist");
        ORASetErrorInfo(&dbc, &stmt, iContext, &ca);
        EXPECT_EQ(stmt.sqlca.naterr.err_i, -942);
        EXPECT_STREQ(stmt.sqlca.sqlerr, "42S02");
        EXPECT_STREQ(stmt.sqlca.sqlerrm, "ORA-00942: table or view does not exist");
        EXPECT_EQ(ca.sqlcode, 0) << "the caller's sqlcode is cleared";
        ASSERT_EQ(tsup::Lines(tsup::Log::kEvent).size(), 1u) << iContext;
        EXPECT_EQ(tsup::Lines(tsup::Log::kEvent)[0], "ORA-00942: table or view does not exist");
    }
}

TEST_F(SetErrorInfoTest, EventLogOffReportsNothing)
{
    fEventLogOn = false;
    struct sqlca ca = ShortResult(-1, "ORA-00001: unique constraint violated");
    // The same handle serves as the connection and as the one that receives the error, so the
    // result is read from dbc.sqlca rather than from a statement.
    ORASetErrorInfo(&dbc, &dbc, 0, &ca);
    EXPECT_STREQ(dbc.sqlca.sqlerr, "23000");
    EXPECT_EQ(dbc.sqlca.naterr.err_i, -1);
    EXPECT_TRUE(tsup::Lines(tsup::Log::kEvent).empty());
}

TEST_F(SetErrorInfoTest, ShortMessageNeverReadsPastItsSeventyCharacters)
{
    struct sqlca ca = ShortResult(-1013, std::string(70, 'x'));
    ca.sqlerrm.sqlerrml = 9999;  // a length the field cannot hold
    // Filling the target with another letter makes a missing terminator visible: the string read
    // back would run on into the y's after the 70 x's.
    std::memset(stmt.sqlca.sqlerrm, 'y', sizeof stmt.sqlca.sqlerrm);
    ORASetErrorInfo(&dbc, &stmt, 0, &ca);
    EXPECT_EQ(std::string(stmt.sqlca.sqlerrm), std::string(70, 'x'));
    EXPECT_STREQ(stmt.sqlca.sqlerr, "HYZZZ");
}

TEST_F(SetErrorInfoTest, NoErrorCodeLeavesTheSqlStateAlone)
{
    // A warning state set beforehand must survive a call with code 0, while the native code and
    // the message are still overwritten.
    std::strcpy(stmt.sqlca.sqlerr, "01004");
    struct sqlca ca = ShortResult(0, "");
    ORASetErrorInfo(&dbc, &stmt, 0, &ca);
    EXPECT_STREQ(stmt.sqlca.sqlerr, "01004");
    EXPECT_EQ(stmt.sqlca.naterr.err_i, 0);
    EXPECT_STREQ(stmt.sqlca.sqlerrm, "");

    // A stale native code shows that the null sqlca is treated as a result with code 0 and not as
    // a reason to return early.
    stmt.sqlca.naterr.err_i = 55;
    ORASetErrorInfo(&dbc, &stmt, 0, nullptr);  // no sqlca: a cleared one
    EXPECT_EQ(stmt.sqlca.naterr.err_i, 0);
    EXPECT_STREQ(stmt.sqlca.sqlerr, "01004");
    ORASetErrorInfo(&dbc, nullptr, 0, nullptr);  // no handle: nothing to write
}

// ---- the full message of a named connection's context ----------------------------------------

class SetErrorInfoRunTime : public orart_test::OraTest {
protected:
    // The base class comes first because the context calls need its run time. The record and the
    // session both stand for connection 1, whose database name is TMB00001, and the tests pass 1
    // as the context number to reach this context.
    void SetUp() override
    {
        OraTest::SetUp();
        seam::Reset();
        fEventLogOn = true;
        std::memset(&dbc, 0, sizeof dbc);
        std::memset(&info, 0, sizeof info);
        std::memset(&stmt, 0, sizeof stmt);
        orart_context_allocate(&ca, &ctx);
        ASSERT_EQ(ca.sqlcode, 0);
        info.iConId = 1;
        info.context = ctx;
        dbc.dbcinfo = &info;
        Connect(ctx, "TMB00001");
    }
    // Undoes SetUp in reverse: the session is released while its context still exists, and the
    // base class goes last.
    void TearDown() override
    {
        Release(ctx, "TMB00001");
        orart_context_free(&ca, &ctx);
        seam::Reset();
        OraTest::TearDown();
    }
    sql_context ctx = nullptr;
    CLIDbc dbc;
    DbcInfo info;
    CLIStmt stmt;
};

// At 68 characters the name makes the full message 101 characters long, well over the 70 that
// sqlerrmc can hold, so the short and the full message cannot be mistaken for each other.
const char kLongColumn[] = "a_column_with_a_rather_long_name_that_does_not_exist_anywhere_at_all";

TEST_F(SetErrorInfoRunTime, NamedConnectionCarriesTheFullMessageAndTheStatement)
{
    const std::string sql = std::string("select ") + kLongColumn + " from dual";
    orart_prepare(ctx, &ca, "TMB00001", 3, sql.c_str());
    ASSERT_EQ(ca.sqlcode, -904);
    // The context number 1 selects the full message; the next test passes 0 for the same error and
    // gets the short one.
    ORASetErrorInfo(&dbc, &stmt, 1, &ca);
    const std::string full = "ORA-00904: \"A_COLUMN_WITH_A_RATHER_LONG_NAME_THAT_DOES_NOT_EXIST_ANYWHERE_AT_ALL\": "
                             "invalid identifier";
    EXPECT_EQ(std::string(stmt.sqlca.sqlerrm), full);
    EXPECT_EQ(stmt.sqlca.naterr.err_i, -904);
    EXPECT_STREQ(stmt.sqlca.sqlerr, "HYZZZ");
    EXPECT_EQ(ca.sqlcode, 0);
    // A named connection reports two events, first the message and then the text of the failing
    // statement.
    ASSERT_EQ(tsup::Lines(tsup::Log::kEvent).size(), 2u);
    EXPECT_EQ(tsup::Lines(tsup::Log::kEvent)[0], full);
    EXPECT_EQ(tsup::Lines(tsup::Log::kEvent)[1], sql);
}

TEST_F(SetErrorInfoRunTime, TheSameErrorOnTheDefaultConnectionCarriesTheShortMessage)
{
    const std::string sql = std::string("select ") + kLongColumn + " from dual";
    orart_prepare(ctx, &ca, "TMB00001", 3, sql.c_str());
    ASSERT_EQ(ca.sqlcode, -904);
    // Built from the length because a text of 70 characters fills the field and leaves no room for
    // a terminator.
    const std::string shortText(ca.sqlerrm.sqlerrmc, ca.sqlerrm.sqlerrml);
    ORASetErrorInfo(&dbc, &stmt, 0, &ca);
    EXPECT_EQ(std::string(stmt.sqlca.sqlerrm), shortText);
    EXPECT_EQ(shortText.size(), 70u);
    ASSERT_EQ(tsup::Lines(tsup::Log::kEvent).size(), 1u);
    EXPECT_EQ(tsup::Lines(tsup::Log::kEvent)[0], shortText);
}

TEST_F(SetErrorInfoRunTime, KnownCodesFromTheRunTime)
{
    // The table and its row have to exist first: the repeated insert then breaks the primary key
    // and the repeated create meets an existing table.
    Ok("create table t (id number(5) primary key)", ctx, "TMB00001");
    Ok("insert into t values (1)", ctx, "TMB00001");
    struct Case {
        const char* sql;
        int32_t code;
        const char* state;
    } cases[] = {
        {"insert into t values (1)", -1, "23000"},
        {"select * from no_such_table", -942, "42S02"},
        {"create table t (id number(5))", -955, "42S01"},
    };
    for (const Case& c : cases) {
        seam::Reset();
        orart_execute_immediate(ctx, &ca, "TMB00001", c.sql);
        ASSERT_EQ(ca.sqlcode, c.code) << c.sql;
        ORASetErrorInfo(&dbc, &stmt, 1, &ca);
        EXPECT_EQ(stmt.sqlca.naterr.err_i, c.code);
        EXPECT_STREQ(stmt.sqlca.sqlerr, c.state) << c.sql;
        // Rebuilds the 11-character prefix with the code padded to five digits: -1 gives four
        // zeros and \"ORA-00001: \", -942 gives two and \"ORA-00942: \".
        EXPECT_EQ(std::string(stmt.sqlca.sqlerrm, 11), "ORA-" + std::string(5 - std::to_string(-c.code).size(), '0') +
                                                           std::to_string(-c.code) + ": ");
        EXPECT_EQ(tsup::Lines(tsup::Log::kEvent).size(), 2u) << c.sql;
    }
}

}  // namespace
