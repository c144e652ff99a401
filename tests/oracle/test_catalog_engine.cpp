// ORAColumns and ORATables end to end: a connection made by the engine, the statement
// prepared (and written to the SQL log) and opened by the engine, the rows fetched and
// read back through ORAGetData.
#include "cat_fixture.h"
#include "cat_texts.h"
#include "support/logcapture.h"

#include <algorithm>
#include <set>

using namespace catfix;
using cattext::Fmt;

namespace {

// Casts away const only to fit the SQLCHAR* parameters. A null pointer stays null, which is how
// the tests leave a pattern out.
SQLCHAR* Text(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }

// Gives each test its own engine-made connection in dbc and one statement in p. Tests run several
// catalogue calls on that same p, so they close its cursor between successful calls.
class CatalogEngine : public SeededSchema {
protected:
    // The ASSERT macros leave SetUp at the first failure, yet gtest still runs TearDown, so p and
    // fConnected record how far the setup got.
    void SetUp() override
    {
        SeededSchema::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before dir and the schema are used.
        if (HasFatalFailure()) return;
        home_.emplace("XDG_CONFIG_HOME", (dir + "/home").c_str());  // no user registry
        ORATermDbcInfoHandle();
        ORAInitDbcInfoHandle();
        std::memset(&dbc, 0, sizeof dbc);
        dbc.state = CLI_DBC_UNCONNECTED;
        dbc.dbmsid = -1;
        char user[] = "scott", pw[] = "tiger";
        ASSERT_EQ(ORASetConnInfo(&dbc, nullptr, nullptr, user, SQL_NTS, pw, SQL_NTS, 1, 1), 0) << Message(&dbc);
        ASSERT_EQ(ORAConnect(&dbc, nullptr), 0) << Message(&dbc);
        fConnected = true;
        SQLHSTMT h = nullptr;
        ASSERT_EQ(ORAAllocStmt(&dbc, &h), 0);
        p = StmtRec(static_cast<CLIStmt*>(h));
        // Drops whatever connecting has logged, so that a test sees only its own statements;
        // RefusedCallsPrepareNothing depends on starting with an empty log.
        tsup::Clear(tsup::Log::kSqlLog);
    }
    // Undoes SetUp in reverse: the statement goes before its connection, and both go before the
    // base fixture is torn down.
    void TearDown() override
    {
        if (p != nullptr) {
            EXPECT_EQ(ORAFreeStmt(p, SQL_DROP), 0) << Message(p);
        }
        if (fConnected) {
            // Only SQL_ERROR counts as a failure here; a disconnect that succeeds with information
            // passes.
            EXPECT_NE(ORADisconnect(&dbc), SQL_ERROR) << Message(&dbc);
        }
        ORATermDbcInfoHandle();
        ORAInitDbcInfoHandle();
        SeededSchema::TearDown();
    }

    SQLRETURN Columns(const char* vcSchema, const char* vcTable, const char* vcColumn)
    {
        return ORAColumns(p, nullptr, 0, Text(vcSchema), SQL_NTS, Text(vcTable), SQL_NTS, Text(vcColumn), SQL_NTS);
    }
    SQLRETURN Tables(const char* vcSchema, const char* vcTable, const char* vcType)
    {
        return ORATables(p, nullptr, 0, Text(vcSchema), SQL_NTS, Text(vcTable), SQL_NTS, Text(vcType), SQL_NTS);
    }

    // The next row through the engine's fetch; false at the end.
    bool Next()
    {
        // A fetch error is recorded as a test failure and also returns false, so the loops over
        // Next end instead of spinning.
        const SQLRETURN rc = ORAFetch(p);
        EXPECT_NE(rc, SQL_ERROR) << Message(p);
        return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
    }
    // Reads from the current position to the end of the cursor, so a row already taken with Next
    // is not in the result.
    std::vector<std::string> ColumnRows()
    {
        std::vector<std::string> rows;
        while (Next()) rows.push_back(ColumnRow(p));
        return rows;
    }
    std::vector<std::string> TableRows()
    {
        std::vector<std::string> rows;
        while (Next()) rows.push_back(TableRow(p));
        return rows;
    }
    // Whether the SQL log holds the text as ORAPrepare writes it.
    static bool Logged(const std::string& sql)
    {
        // The comparison is for equality with a whole entry, prefix included; a longer statement
        // that merely contains the text does not count.
        const std::vector<std::string> lines = tsup::Lines(tsup::Log::kSqlLog);
        return std::find(lines.begin(), lines.end(), "| " + sql) != lines.end();
    }

    CLIDbc dbc;
    bool fConnected = false;
    CLIStmtRec* p = nullptr;
    ScopedEnv lang_{"LC_ALL", "C"};
    // Optional because its path is built from dir during SetUp, while lang_ is already set when
    // the fixture is constructed. Both last until the fixture is destroyed, which is after
    // TearDown.
    std::optional<ScopedEnv> home_;
};

TEST_F(CatalogEngine, ColumnsPrepareLogAndDeliver)
{
    ASSERT_EQ(Columns(nullptr, "account", nullptr), SQL_SUCCESS) << Message(p);
    // Without a schema the owner condition is the list of excluded owners. The lower-case pattern
    // is expected in upper case, and the same conditions fill all three places of the key
    // statement.
    const std::string w = std::string(cattext::kNotOwners) + " AND  O.TABLE_NAME IN('ACCOUNT')  AND ";
    EXPECT_TRUE(Logged(Fmt(cattext::kColumnsKey, {w, w, w})));
    // A column catalogue leaves kind at 4 and a table catalogue at 3; a refused call leaves it at
    // 1.
    EXPECT_EQ(p->kind, 4);
    EXPECT_EQ(ORAStmtOf(p)->vRow.cSelDim, 1);
    SQLSMALLINT cCol = 0;
    EXPECT_EQ(ORANumResultCols(p, &cCol), SQL_SUCCESS);
    EXPECT_EQ(cCol, 17);
    struct Described {
        SQLSMALLINT iCol;
        const char* vcName;
        SQLSMALLINT fType;
        SQLUINTEGER cbColDef;  // the size, or the precision of a number
        SQLSMALLINT fNullable;
    } described[] = {
        {1, "TABLE_CAT", 12, 128, 1}, {5, "DATA_TYPE", 5, 2, 0},  {7, "LENGTH_PRECISION", 4, 4, 1},
        {12, "REMARKS", 12, 254, 1},  {16, "ORDINAL_POSITION", 4, 4, 0}, {17, "IS_NULLABLE", 12, 254, 1},
    };
    for (const Described& d : described) {
        SQLCHAR name[32];
        // The scale, nullability and size start at values that no expectation uses, so an output
        // the call leaves untouched fails the checks below.
        SQLSMALLINT cbName = 0, fType = 0, ibScale = -1, fNullable = -1;
        SQLUINTEGER cbColDef = 99;
        ASSERT_EQ(ORADescribeCol(p, d.iCol, name, sizeof name, &cbName, &fType, &cbColDef, &ibScale, &fNullable), 0);
        EXPECT_STREQ(reinterpret_cast<char*>(name), d.vcName);
        EXPECT_EQ(fType, d.fType) << d.vcName;
        EXPECT_EQ(cbColDef, d.cbColDef) << d.vcName;
        EXPECT_EQ(ibScale, 0) << d.vcName;
        EXPECT_EQ(fNullable, d.fNullable) << d.vcName;
    }
    const std::vector<std::string> rows = ColumnRows();
    ASSERT_EQ(rows.size(), 9u);
    // A tilde is a null value. REMARKS itself contains a bar, so 17 columns print as 18 pieces:
    // here column 12 is "D|VARCHAR2" and column 16, the ordinal, is 1.
    EXPECT_EQ(rows[0], "~|SCOTT|ACCOUNT|ACCT|12|CHARACTER VARYING|~|30|~|~|0|D|VARCHAR2|~|~|30|1|NO");
    // The length of a decimal is its precision plus two: NUMBER with precision 10 gives 12.
    EXPECT_EQ(rows[1], "~|SCOTT|ACCOUNT|BALANCE|3|DECIMAL|10|12|2|10|1| |NUMBER|~|~|~|2|YES");
    EXPECT_EQ(rows[2], "~|SCOTT|ACCOUNT|OPENED|9|TIMESTAMP|0|19|~|~|1| |DATE|~|3|19|3|YES");
    EXPECT_EQ(rows[6], "~|SCOTT|ACCOUNT|SHORT_RATE|7|REAL|~|4|~|10|1| |FLOAT|~|~|~|7|YES");

    // A second call on the same statement starts over.
    ASSERT_EQ(ORAFreeStmt(p, SQL_CLOSE), SQL_SUCCESS) << Message(p);
    ASSERT_EQ(Columns("SCOTT", "CODES", "CODE"), SQL_SUCCESS) << Message(p);
    // The log has not been cleared since the first call, so this looks for the second statement
    // among the earlier entries. With all three patterns given, the owner list replaces the
    // excluded owners.
    EXPECT_TRUE(Logged(Fmt(cattext::kColumnsKey,
                           {" O.OWNER IN('SCOTT')  AND  O.TABLE_NAME IN('CODES')  AND  O.COLUMN_NAME IN('CODE') AND ",
                            " O.OWNER IN('SCOTT')  AND  O.TABLE_NAME IN('CODES')  AND  O.COLUMN_NAME IN('CODE') AND ",
                            " O.OWNER IN('SCOTT')  AND  O.TABLE_NAME IN('CODES')  AND  O.COLUMN_NAME IN('CODE') AND "})));
    EXPECT_EQ(ColumnRows(), std::vector<std::string>{
                                "~|SCOTT|CODES|CODE|12|CHARACTER VARYING|~|8|~|~|0|U|VARCHAR2|~|~|8|1|NO"});
}

TEST_F(CatalogEngine, TablesBothForms)
{
    ASSERT_EQ(Tables(nullptr, nullptr, nullptr), SQL_SUCCESS) << Message(p);
    const std::string n = cattext::kNotOwners;
    EXPECT_TRUE(Logged(Fmt(cattext::kTablesPriv, {" WHERE \n", n, n + " AND "})));
    EXPECT_EQ(p->kind, 3);
    // Compared unsorted, so the order of the rows is part of the expectation. The last field has a
    // fixed position for each privilege, with a dash where it is missing: S--I--- is SELECT and
    // INSERT.
    EXPECT_EQ(TableRows(), (std::vector<std::string>{
                               "~|ADAMS|BONUS|TABLE|S------", "~|ADAMS|HIDDEN|TABLE|~", "~|ADAMS|PRIV2|TABLE|S--I---",
                               "~|SCOTT|ACCOUNT|TABLE|SDUIRXA", "~|SCOTT|CODES|TABLE|SDUIRXA",
                               "~|SCOTT|DEPT|TABLE|SDUIRXA", "~|SCOTT|EMP|TABLE|SDUIRXA", "~|SCOTT|EMPV|VIEW|SDUIRXA"}));

    // Statement option 102 off: the plain form, synonyms, tables and views by default.
    ORAStmtOf(p)->fOpt &= ~ORA_STMT_OPT_PRIVILEGE;
    // The option was changed while the old cursor was open; closing it lets the next ORATables
    // call build the other form.
    ASSERT_EQ(ORAFreeStmt(p, SQL_CLOSE), SQL_SUCCESS) << Message(p);
    tsup::Clear(tsup::Log::kSqlLog);
    ASSERT_EQ(Tables(nullptr, nullptr, nullptr), SQL_SUCCESS) << Message(p);
    EXPECT_TRUE(Logged(Fmt(cattext::kTablesPlain, {" WHERE \n", n + " AND  O.OBJECT_TYPE IN('SYNONYM','TABLE','VIEW') "})));
    std::vector<std::string> rows = TableRows();
    // The plain form is compared without regard to order. Sorting whole strings puts EMPV before
    // EMP, because 'V' is less than the bar that follows EMP.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"~|ADAMS|BONUS|TABLE|~", "~|ADAMS|HIDDEN|TABLE|~", "~|ADAMS|PRIV2|TABLE|~",
                                              "~|SCOTT|ACCOUNT|TABLE|~", "~|SCOTT|CODES|TABLE|~", "~|SCOTT|DEPT|TABLE|~",
                                              "~|SCOTT|EMPV|VIEW|~", "~|SCOTT|EMP|TABLE|~"}));
}

TEST_F(CatalogEngine, ShortBufferCutsWith01004)
{
    ASSERT_EQ(Tables("SCOTT", "EMP", nullptr), SQL_SUCCESS) << Message(p);
    ASSERT_TRUE(Next());
    SQLRETURN rc = 0;
    // Five bytes hold four characters and the terminator, so SDUIRXA is cut to SDUI.
    EXPECT_EQ(GetText(p, 5, 5, &rc), "SDUI");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(State(p), "01004");
    ASSERT_EQ(ORAFreeStmt(p, SQL_CLOSE), SQL_SUCCESS) << Message(p);
    ASSERT_EQ(Columns("SCOTT", "ACCOUNT", "ACCT"), SQL_SUCCESS) << Message(p);
    ASSERT_TRUE(Next());
    // The full value is "D|VARCHAR2"; the bar counts as one of the four characters that fit.
    EXPECT_EQ(GetText(p, 12, 5, &rc), "D|VA");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(State(p), "01004");
}

// What cannot be built is refused with a diagnostic before anything is prepared.
TEST_F(CatalogEngine, RefusedCallsPrepareNothing)
{
    // One list of this length stays within 1023, so the last case passes that limit and fails on
    // the total: the column statement repeats its three lists three times, about 9000 characters.
    const std::string name(1000, 'N');
    struct Case {
        SQLSMALLINT cbSchema;
        std::string schema, table, third;
        const char* state;
    } cases[] = {
        {-7, "SCOTT", "", "", "HY090"},
        {SQL_NTS, "SCOTT", "EMP') OR 1=1 --", "", "HY092"},
        {SQL_NTS, name + "XXXXXXXXXXXXXXXXXXXXXXXXXXX", "", "", "HY090"},  // a list beyond 1023
        {SQL_NTS, name, name, name, "HY090"},                               // a statement beyond 4095
    };
    for (const Case& c : cases) {
        for (bool fColumns : {true, false}) {
            // Clears the diagnostic of the previous round, so the state read below must come from
            // this call.
            CLIClearError(p);
            const SQLRETURN rc =
                fColumns ? ORAColumns(p, nullptr, 0, Text(c.schema.c_str()), c.cbSchema, Text(c.table.c_str()), SQL_NTS,
                                      Text(c.third.c_str()), SQL_NTS)
                         : ORATables(p, nullptr, 0, Text(c.schema.c_str()), c.cbSchema, Text(c.table.c_str()), SQL_NTS,
                                     Text(c.third.c_str()), SQL_NTS);
            EXPECT_EQ(rc, SQL_ERROR) << c.state;
            EXPECT_EQ(State(p), c.state);
            // Kind and state are still 1 after a refusal, which also lets the next case reuse the
            // statement without closing it.
            EXPECT_EQ(p->kind, 1);
            EXPECT_EQ(p->state, 1);
        }
    }
    // Covers all eight calls at once, since nothing clears the log inside the loops.
    EXPECT_TRUE(tsup::Lines(tsup::Log::kSqlLog).empty());
}

// Patterns written to close the literal and add SQL reach the dictionary only as
// names: nothing, or the one table of exactly that name; ? and : stay inside names.
TEST_F(CatalogEngine, HostilePatternsOnlyEverNameATable)
{
    Ok("create table \"O'NEIL\" (X NUMBER)");
    Ok("create table \"A?B\" (Y NUMBER)");
    // Unlike the refused patterns above, these are all accepted, so the proof lies in the rows.
    // Inside quotes a doubled apostrophe is one character: 'O''NEIL' finds O'NEIL.
    struct Case {
        const char* vcPattern;
        std::vector<std::string> tables;
    } cases[] = {
        {"EMP') OR ('1'='1", {}},
        {"'EMP'') OR (''1''=''1'", {}},
        {"'EMP'')) UNION SELECT OWNER, TABLE_NAME, TABLE_TYPE FROM ALL_CATALOG --'", {}},
        {"');DROP TABLE EMP;--'", {}},
        {"'O''NEIL'", {"O'NEIL"}},
        {"'A?B'", {"A?B"}},
        {"'A:B' ':A0'", {}},
        {"EMP", {"EMP"}},
    };
    for (const Case& c : cases) {
        for (bool fColumns : {true, false}) {
            ASSERT_EQ(ORAFreeStmt(p, SQL_CLOSE), SQL_SUCCESS) << Message(p);
            const SQLRETURN rc = fColumns ? Columns(nullptr, c.vcPattern, nullptr) : Tables(nullptr, c.vcPattern, nullptr);
            ASSERT_EQ(rc, SQL_SUCCESS) << c.vcPattern << ": " << Message(p);
            // A set, because the column catalogue returns one row for each column and so repeats
            // the table name.
            std::set<std::string> tables;
            while (Next()) tables.insert(GetText(p, 3));
            EXPECT_EQ(tables, std::set<std::string>(c.tables.begin(), c.tables.end())) << c.vcPattern;
        }
    }
    // EMP must still exist after the pattern that spells out a DROP TABLE.
    EXPECT_EQ(One("select count(*) from all_objects where object_name = 'EMP'"), "1");
}

}  // namespace
