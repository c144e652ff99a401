// Prepare through the database library: cursor slots, the marker limit, the text as
// prepared, double-byte protection and the statement kinds.
#include <regex>

#include "engine_util.h"

using namespace eng;

namespace {

// Checks what a prepare leaves in the statement record: cursor slot, parameter counts, rewritten
// text, kind and state. EnginePrepare takes a build name as its parameter; its set-up connects to
// ORADB, and the tests prepare through the public calls, then read the engine's records behind the
// handles. Several tests prepare one handle repeatedly, so the order of calls matters: later
// checks rest on the slot, buffer or state an earlier prepare left. A separate test selects the
// 256-slot build through an INI file.
std::string Markers(int n)
{
    std::string sql = "select ";
    // The first marker goes without a comma, so Markers(3) gives "select ?, ?, ? from dual".
    for (int i = 0; i < n; ++i) sql += i == 0 ? "?" : ", ?";
    return sql + " from dual";
}

class EnginePrepare : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can take hdbc as
        // connected.
        ASSERT_TRUE(scene.Ready());
        ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
    }
    SQLRETURN Prepare(SQLHSTMT h, const std::string& sql) { return SQLPrepare(h, Sql(sql.c_str()), SQL_NTS); }

    // Declared before the session, so the scene is built first and is still there when the session
    // is destroyed.
    Scene scene{GetParam()};
    Session s;
    SQLHDBC hdbc = nullptr;
};

TEST_P(EnginePrepare, SixteenCursorSlotsThenHY014)
{
    std::vector<SQLHSTMT> h;
    // Seventeen handles can exist at once; a slot is taken at prepare, not at allocation, so the
    // seventeenth is refused only there.
    for (int i = 0; i < 17; ++i) h.push_back(s.Stmt(hdbc));
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(Prepare(h[i], "select 1 from dual"), SQL_SUCCESS) << i << ": " << Show(h[i]);
        EXPECT_EQ(ORAStmtOf(Rec(h[i]))->iCurId, i);
    }
    EXPECT_EQ(Prepare(h[16], "select 1 from dual"), SQL_ERROR);
    EXPECT_EQ(RowOf(h[16]).state, "HY014");
    EXPECT_EQ(RowOf(h[16]).message, "Exceeded the number of usable cursor.");
    // The refused statement stays in state 1, where a successful prepare would leave 2, and can be
    // prepared again once a slot is free.
    EXPECT_EQ(Rec(h[16])->state, 1);

    // A statement prepared again keeps its slot; a dropped one gives its slot back.
    ASSERT_EQ(Prepare(h[5], "select 2 from dual"), SQL_SUCCESS) << Show(h[5]);
    EXPECT_EQ(ORAStmtOf(Rec(h[5]))->iCurId, 5);
    ASSERT_EQ(SQLFreeStmt(h[3], SQL_DROP), SQL_SUCCESS);
    ASSERT_EQ(Prepare(h[16], "select 3 from dual"), SQL_SUCCESS) << Show(h[16]);
    // Slot 3 is the one free slot of the sixteen, so the waiting statement must get it.
    EXPECT_EQ(ORAStmtOf(Rec(h[16]))->iCurId, 3);
    ASSERT_EQ(SQLExecute(h[16]), SQL_SUCCESS) << Show(h[16]);
    // The cursor name follows the slot, not the handle: the seventeenth handle, now in slot 3, is
    // SQLCUR3.
    EXPECT_STREQ(Rec(h[16])->vcCurName, "SQLCUR3");
}

TEST_P(EnginePrepare, MarkerLimitIsTheConnectionsParameterLimit)
{
    SQLHSTMT h = s.Stmt(hdbc);
    ASSERT_EQ(Prepare(h, Markers(256)), SQL_SUCCESS) << Show(h);
    // Both descriptors, the application's and the engine's, must count the same markers.
    EXPECT_EQ(Rec(h)->appParam.cDesc, 256);
    EXPECT_EQ(Rec(h)->impParam.cDesc, 256);
    // 256 markers pass and 257 fail; the handle stays usable, as the next prepare on it shows.
    EXPECT_EQ(Prepare(h, Markers(257)), SQL_ERROR);
    EXPECT_EQ(RowOf(h).state, "HY011");
    EXPECT_EQ(RowOf(h).message, "Too many parameter host variable. Must be less than 256.");
    // A ? inside a literal is text, not a marker.
    ASSERT_EQ(Prepare(h, "select '?' from dual"), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(Rec(h)->appParam.cDesc, 0);
}

TEST_P(EnginePrepare, TextIsRewrittenIntoAKeptBuffer)
{
    SQLHSTMT h = s.Stmt(hdbc);
    Exec(h, "create table pairs (a number, b varchar2(10))");
    ASSERT_EQ(Prepare(h, "insert into pairs values (?, '?')"), SQL_SUCCESS) << Show(h);
    // The marker becomes the named placeholder :A0, while the ? inside the quotes is left alone.
    EXPECT_STREQ(Rec(h)->vcSqlStmt, "insert into pairs values (:A0, '?')");
    EXPECT_EQ(Rec(h)->cbSqlStmt, 2049);
    const std::string longText = "select '" + std::string(3000, 'x') + "' from dual";
    ASSERT_EQ(Prepare(h, longText), SQL_SUCCESS) << Show(h);
    // The long text has 8 + 3000 + 11 = 3019 characters, more than the 2049 bytes held so far, so
    // the buffer grows to 3020 with the terminator.
    EXPECT_EQ(Rec(h)->cbSqlStmt, longText.size() + 1);
    char* const pKept = Rec(h)->vcSqlStmt;
    ASSERT_EQ(Prepare(h, "select 1 from dual"), SQL_SUCCESS) << Show(h);
    // A shorter text is written into the same buffer, which is neither shrunk nor moved.
    EXPECT_EQ(Rec(h)->vcSqlStmt, pKept);
    EXPECT_STREQ(pKept, "select 1 from dual");
    // A length shorter than the text takes that much of it.
    ASSERT_EQ(SQLPrepare(h, Sql("select 7 from dual; garbage"), 18), SQL_SUCCESS) << Show(h);
    // "select 7 from dual" is exactly 18 characters, so the cut falls just before the semicolon.
    EXPECT_STREQ(Rec(h)->vcSqlStmt, "select 7 from dual");
}

TEST_P(EnginePrepare, KindFromTheFirstWord)
{
    SQLHSTMT h = s.Stmt(hdbc);
    Exec(h, "create table k (n number)");
    // SELECT gives 2, BEGIN gives 5 and every other first word here gives 1. Leading white space
    // and letter case do not matter, but a leading comment is not skipped, and a query that starts
    // with WITH counts as 1.
    struct Case {
        const char* vcSql;
        int32_t kind;
    } cases[] = {
        {"select n from k", 2},
        {" \t\r\n\v\fSeLeCt n from k", 2},
        {"begin null; end;", 5},
        {"\n  BEGIN insert into k values (1); END;", 5},
        {"declare x number; begin x := 1; end;", 1},
        {"/* first */ select n from k", 1},
        {"with w as (select n from k) select n from w", 1},
        {"insert into k values (2)", 1},
        {"update k set n = 3", 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Prepare(h, c.vcSql), SQL_SUCCESS) << c.vcSql << ": " << Show(h);
        EXPECT_EQ(Rec(h)->kind, c.kind) << c.vcSql;
        EXPECT_EQ(Rec(h)->state, 2) << c.vcSql;
    }
}

TEST_P(EnginePrepare, OracleRefusalLeavesTheStatement)
{
    SQLHSTMT h = s.Stmt(hdbc);
    EXPECT_EQ(Prepare(h, "select * from no_such_table"), SQL_ERROR);
    Row r = RowOf(h);
    EXPECT_EQ(r.native, -942);
    EXPECT_EQ(r.state, "42S02");
    EXPECT_EQ(r.message.rfind("ORA-00942", 0), 0u) << r.message;
    EXPECT_EQ(Rec(h)->state, 1);
    // The kind is 1 although the text starts with SELECT: a refused prepare does not leave the
    // query kind behind.
    EXPECT_EQ(Rec(h)->kind, 1);
    // The slot taken stays with the statement for its next prepare.
    EXPECT_EQ(ORAStmtOf(Rec(h))->iCurId, 0);
    ASSERT_EQ(Prepare(h, "select 1 from dual"), SQL_SUCCESS) << Show(h);
    EXPECT_EQ(ORAStmtOf(Rec(h))->iCurId, 0);
}

TEST_P(EnginePrepare, DoubleByteWordsAreQuotedWhenTheEntryAsks)
{
    // Set before the connect and the prepares, since the statement texts below are UTF-8.
    ScopedEnv utf8("LC_ALL", "ja_JP.UTF-8");
    scene.Entries("DBCS\ndbtype ORACLE\nusername scott\npassword " + std::string(kPassword) +
                  "\nDBCSProtect ON\n&\n");
    SQLHDBC hProt;
    if (Is81(GetParam())) {
        // No double-byte protection in 8.1: the key is unknown, row 25, and the connect goes on.
        ASSERT_EQ(s.Connect("DBCS", &hProt), SQL_SUCCESS) << Show(hProt);
        EXPECT_TRUE(std::regex_search(RowOf(hProt).message, std::regex("^[0-9]+:"))) << Show(hProt);
    } else {
        ASSERT_EQ(s.Connect("DBCS", &hProt), SQL_SUCCESS) << Show(hProt);
    }
    SQLHSTMT h = s.Stmt(hProt);
    Exec(h, "create table 売上 (金額 number, memo varchar2(20))");
    if (Is81(GetParam())) {
        EXPECT_STREQ(Rec(h)->vcSqlStmt, "create table 売上 (金額 number, memo varchar2(20))");
    } else {
        // Only the double-byte words gain quotes; memo stays bare, and so does the same word
        // inside the string literal of the insert below.
        EXPECT_STREQ(Rec(h)->vcSqlStmt, "create table \"売上\" (\"金額\" number, memo varchar2(20))");
    }
    Exec(h, "insert into 売上 values (5, '売上')");
    if (Is81(GetParam())) {
        EXPECT_STREQ(Rec(h)->vcSqlStmt, "insert into 売上 values (5, '売上')");
        Exec(h, "select 金額 from 売上");  // the text reached the database unchanged
    } else {
        EXPECT_STREQ(Rec(h)->vcSqlStmt, "insert into \"売上\" values (5, '売上')");
    }
    // The plain connection sends the text as it is.
    SQLHSTMT hPlain = s.Stmt(hdbc);
    ASSERT_EQ(Prepare(hPlain, "select 1 from 売上"), SQL_SUCCESS) << Show(hPlain);
    // The protection belongs to the connection's entry, so a connection made without that key
    // leaves the same words unquoted.
    EXPECT_STREQ(Rec(hPlain)->vcSqlStmt, "select 1 from 売上");
}

ENGINE_OVER_BUILDS(EnginePrepare);

}  // namespace

namespace {

// The 256-slot build runs the same engine with 256 cursor slots per connection.
TEST(EngineVariant, TwoHundredFiftySixSlotBuild)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    // The INI file names the driver to load, so it has to be written before the connect.
    WriteFile(scene.Cfg("DBGATE_S.INI"), "[ORACLE]\nCLIDRIVER=oralink92_m256\n", 0644);
    Session s;
    SQLHDBC hdbc;
    ASSERT_EQ(s.Connect("SALESDB", &hdbc), SQL_SUCCESS) << Show(hdbc);
    std::vector<SQLHSTMT> h;
    for (int i = 0; i < 257; ++i) h.push_back(s.Stmt(hdbc));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(SQLPrepare(h[i], Sql("select 1 from dual"), SQL_NTS), SQL_SUCCESS) << i << ": " << Show(h[i]);
    EXPECT_EQ(SQLPrepare(h[256], Sql("select 1 from dual"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(RowOf(h[256]).state, "HY014");
    ASSERT_EQ(SQLExecute(h[255]), SQL_SUCCESS) << Show(h[255]);
    // Slot 255 is the highest one; executing there shows that the last slot works and that its
    // three-digit cursor name is kept whole.
    EXPECT_STREQ(Rec(h[255])->vcCurName, "SQLCUR255");
}

}  // namespace
