// Catalogue rows against the run time on a seeded schema: the statements the driver
// builds run as they are, and every result value is read back through ORAGetData and
// through bound columns.
#include "cat_fixture.h"

#include <algorithm>
#include <set>

using namespace catfix;

namespace {

class CatalogRows : public CatalogRun {
protected:
    // Opens the column catalogue of the patterns (key statement, or the plain one).
    void OpenColumns(const char* vcSchema, const char* vcTable, const char* vcColumn, int fPlain = 0)
    {
        ORACatLists l = Lists(vcSchema, vcTable, vcColumn);
        ORASqlText t;
        ASSERT_EQ(ORAColumnsText(&l, fPlain, &t), 0);
        ASSERT_EQ(Open(t.vcText, 4), 0) << orart_test::Msg(ca);
    }
    void OpenTables(const char* vcSchema, const char* vcTable, const char* vcType, int iForm)
    {
        ORACatLists l = Lists(vcSchema, vcTable, vcType, iForm == ORA_TABLES_PLAIN ? "'SYNONYM', 'TABLE', 'VIEW'" : nullptr);
        ORASqlText t;
        ASSERT_EQ(ORATablesText(&l, iForm, &t), 0);
        ASSERT_EQ(Open(t.vcText, 3), 0) << orart_test::Msg(ca);
    }
    std::string GetLong(int16_t iCol) { return catfix::GetLong(p, iCol); }
    std::vector<std::string> ColumnRows()
    {
        std::vector<std::string> rows;
        while (Next()) rows.push_back(ColumnRow(p));
        return rows;
    }
};

TEST_F(CatalogRows, ColumnRowsAsTheTypeTableSays)
{
    OpenColumns("SCOTT", "ACCOUNT CODES", nullptr);
    const std::vector<std::string> want = {
        "~|SCOTT|ACCOUNT|ACCT|12|CHARACTER VARYING|~|30|~|~|0|D|VARCHAR2|~|~|30|1|NO",
        "~|SCOTT|ACCOUNT|BALANCE|3|DECIMAL|10|12|2|10|1| |NUMBER|~|~|~|2|YES",
        "~|SCOTT|ACCOUNT|OPENED|9|TIMESTAMP|0|19|~|~|1| |DATE|~|3|19|3|YES",
        "~|SCOTT|ACCOUNT|NOTE|12|CHARACTER VARYING|~|0|~|~|1| |LONG|~|~|0|4|YES",
        "~|SCOTT|ACCOUNT|TAG|22|BINARY|~|16|~|~|1| |RAW|~|~|16|5|YES",
        "~|SCOTT|ACCOUNT|RATE|6|FLOAT|~|8|~|10|1| |FLOAT|~|~|~|6|YES",
        "~|SCOTT|ACCOUNT|SHORT_RATE|7|REAL|~|4|~|10|1| |FLOAT|~|~|~|7|YES",  // FLOAT(63)
        "~|SCOTT|ACCOUNT|N|3|DECIMAL|38|40|~|10|1| |NUMBER|~|~|~|8|YES",
        "~|SCOTT|ACCOUNT|I|3|DECIMAL|38|40|0|10|1| |NUMBER|~|~|~|9|YES",
        // A primary-key column that is in a unique key too, another primary-key column.
        "~|SCOTT|CODES|CODE|12|CHARACTER VARYING|~|8|~|~|0|U|VARCHAR2|~|~|8|1|NO",
        "~|SCOTT|CODES|LANG|12|CHARACTER VARYING|~|2|~|~|0|D|VARCHAR2|~|~|2|2|NO",
        "~|SCOTT|CODES|NAME|12|CHARACTER VARYING|~|20|~|~|1| |VARCHAR2|~|~|20|3|YES",
    };
    EXPECT_EQ(ColumnRows(), want);

    OpenColumns("scott", "emp", "empno, code");
    EXPECT_EQ(ColumnRows(), (std::vector<std::string>{
                                "~|SCOTT|EMP|EMPNO|3|DECIMAL|4|6|0|10|0|U|NUMBER|~|~|~|1|NO",
                                "~|SCOTT|EMP|CODE|1|CHARACTER|~|3|~|~|0|D|CHAR|~|~|3|6|NO",
                            }));
}

// With NUMBER described as DOUBLE an unconstrained NUMBER is FLOAT of 8 bytes; the
// dictionary's own numbers then arrive as doubles.
TEST_F(CatalogRows, NumberOptionMakesUnconstrainedNumbersFloat)
{
    info.fOpt |= ORA_OPT_NUMBER_DOUBLE;
    OpenColumns("SCOTT", "ACCOUNT", "BALANCE N I RATE");
    EXPECT_EQ(ORAStmtOf(p)->vRow.pORowData[4].fBuffType, ORART_FLOAT);  // DATA_PRECISION
    EXPECT_EQ(ColumnRows(), (std::vector<std::string>{
                                "~|SCOTT|ACCOUNT|BALANCE|3|DECIMAL|10|12|2|10|1| |NUMBER|~|~|~|2|YES",
                                "~|SCOTT|ACCOUNT|RATE|6|FLOAT|~|8|~|10|1| |FLOAT|~|~|~|6|YES",
                                "~|SCOTT|ACCOUNT|N|6|FLOAT|~|8|~|10|1| |NUMBER|~|~|~|8|YES",
                                "~|SCOTT|ACCOUNT|I|6|FLOAT|~|8|0|10|1| |NUMBER|~|~|~|9|YES",
                            }));
}

TEST_F(CatalogRows, OwnerFilterAndPlainStatement)
{
    // No schema: every owner but the excluded ones, in owner, table, column order.
    OpenColumns(nullptr, nullptr, "ENAME");
    EXPECT_EQ(ColumnRows(), (std::vector<std::string>{
                                "~|ADAMS|BONUS|ENAME|12|CHARACTER VARYING|~|10|~|~|1| |VARCHAR2|~|~|10|1|YES",
                                "~|SCOTT|EMP|ENAME|12|CHARACTER VARYING|~|10|~|~|1| |VARCHAR2|~|~|10|2|YES",
                                "~|SCOTT|EMPV|ENAME|12|CHARACTER VARYING|~|10|~|~|1| |VARCHAR2|~|~|10|2|YES",
                            }));
    // The plain statement knows no keys: REMARKS begins with a blank and a bar.
    OpenColumns("SCOTT", "ACCOUNT", "ACCT", 1);
    EXPECT_EQ(ColumnRows(), (std::vector<std::string>{
                                "~|SCOTT|ACCOUNT|ACCT|12|CHARACTER VARYING|~|30|~|~|0| |VARCHAR2|~|~|30|1|NO"}));
}

TEST_F(CatalogRows, TableRowsWithPrivileges)
{
    const std::vector<std::string> want = {
        "~|ADAMS|BONUS|TABLE|S------",  // granted SELECT to PUBLIC
        "~|ADAMS|HIDDEN|TABLE|~",       // nothing granted
        "~|ADAMS|PRIV2|TABLE|S--I---",  // SELECT and INSERT granted to SCOTT
        "~|SCOTT|ACCOUNT|TABLE|SDUIRXA", "~|SCOTT|CODES|TABLE|SDUIRXA", "~|SCOTT|DEPT|TABLE|SDUIRXA",
        "~|SCOTT|EMP|TABLE|SDUIRXA",     "~|SCOTT|EMPV|VIEW|SDUIRXA",
    };
    OpenTables(nullptr, nullptr, nullptr, ORA_TABLES_PRIV);
    EXPECT_GT(ORAStmtOf(p)->vRow.cSelDim, 1);  // rows served from array fetches
    EXPECT_EQ(All(5), want);
    // The fallback has no ORDER BY.
    OpenTables(nullptr, nullptr, nullptr, ORA_TABLES_PRIV_FALLBACK);
    std::vector<std::string> rows = All(5);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> sorted = want;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(rows, sorted);
    OpenTables(nullptr, nullptr, "VIEW", ORA_TABLES_PRIV);
    EXPECT_EQ(All(5), std::vector<std::string>{"~|SCOTT|EMPV|VIEW|SDUIRXA"});
    // A grant to someone else is not the connected user's.
    std::strcpy(dbc.usrname, "BLAKE");
    OpenTables("ADAMS", nullptr, nullptr, ORA_TABLES_PRIV);
    EXPECT_EQ(All(5), (std::vector<std::string>{"~|ADAMS|BONUS|TABLE|S------", "~|ADAMS|HIDDEN|TABLE|~",
                                                "~|ADAMS|PRIV2|TABLE|~"}));
}

TEST_F(CatalogRows, PlainTableRowsHaveNoRemarks)
{
    OpenTables(nullptr, nullptr, nullptr, ORA_TABLES_PLAIN);
    EXPECT_EQ(ORAStmtOf(p)->vRow.cDa, 3);
    std::vector<std::string> rows = All(5);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"~|ADAMS|BONUS|TABLE|~", "~|ADAMS|HIDDEN|TABLE|~", "~|ADAMS|PRIV2|TABLE|~",
                                              "~|SCOTT|ACCOUNT|TABLE|~", "~|SCOTT|CODES|TABLE|~", "~|SCOTT|DEPT|TABLE|~",
                                              "~|SCOTT|EMPV|VIEW|~", "~|SCOTT|EMP|TABLE|~"}));
    OpenTables("scott", "emp empv", "view", ORA_TABLES_PLAIN);
    EXPECT_EQ(All(5), std::vector<std::string>{"~|SCOTT|EMPV|VIEW|~"});
}

// Values cut by a short buffer answer 1 with 01004; a number that does not fit its
// text answers -1 with 22003 naming the column.
TEST_F(CatalogRows, ShortBuffersCutWith01004)
{
    OpenTables("SCOTT", "EMP", nullptr, ORA_TABLES_PRIV);
    ASSERT_TRUE(Next());
    SQLRETURN rc = 0;
    EXPECT_EQ(Get(5, 5, &rc), "SDUI");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(State(p), "01004");
    EXPECT_EQ(Get(3, 3, &rc), "EM");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(Get(1, 3, &rc), "~");
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(Get(6, 3, &rc), "<error 07009>");  // beyond the five columns

    OpenColumns("SCOTT", "ACCOUNT", "ACCT");
    ASSERT_TRUE(Next());
    EXPECT_EQ(Get(12, 5, &rc), "D|VA");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(State(p), "01004");
    EXPECT_EQ(Get(6, 10, &rc), "CHARACTER");
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    // Numbers are right-aligned in 38 characters; blanks go only as far as the room needs.
    EXPECT_EQ(Get(5, 5, &rc), "  12");
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(Get(5, 40, &rc), std::string(36, ' ') + "12");
    EXPECT_EQ(Get(5, 2, &rc), "<error 22003>");
    EXPECT_EQ(Message(p), "[Column 5] Overflow has occured.");
    int16_t s = 0;
    SQLINTEGER cb = 0;
    p->appRow.pDescItem[10].cbColName = 1;
    EXPECT_EQ(ORAGetData(p, 11, SQL_C_DEFAULT, &s, 2, &cb), SQL_SUCCESS);  // NULLABLE as SMALLINT
    EXPECT_EQ(s, 0);
}

// Bound columns receive their values at each row; unbound ones are left alone, and
// the worst delivery of the row is the answer, as for queries.
TEST_F(CatalogRows, BoundColumnsAtEachRow)
{
    OpenColumns("SCOTT", "ACCOUNT", "ACCT BALANCE");
    char vcName[64], vcRemarks[5];
    int16_t fType = 0;
    int32_t lScale = -5;
    SQLINTEGER cbName = 0, cbType = 0, cbScale = 0, cbRemarks = 0;
    ASSERT_EQ(ORABindCol(p, 4, SQL_C_CHAR, vcName, sizeof vcName, &cbName), 0);
    ASSERT_EQ(ORABindCol(p, 5, SQL_C_SHORT, &fType, 2, &cbType), 0);
    ASSERT_EQ(ORABindCol(p, 9, SQL_C_LONG, &lScale, 4, &cbScale), 0);
    ASSERT_EQ(ORABindCol(p, 12, SQL_C_CHAR, vcRemarks, sizeof vcRemarks, &cbRemarks), 0);
    ASSERT_TRUE(Next());
    EXPECT_EQ(ORASetColumnsAppRow(p), 1);  // REMARKS cut
    EXPECT_EQ(State(p), "01004");
    EXPECT_STREQ(vcName, "ACCT");
    EXPECT_EQ(cbName, 4);
    EXPECT_EQ(fType, 12);
    EXPECT_EQ(cbScale, SQL_NULL_DATA);
    EXPECT_STREQ(vcRemarks, "D|VA");
    EXPECT_EQ(cbRemarks, 10);
    ASSERT_TRUE(Next());
    CLIClearError(p);
    EXPECT_EQ(ORASetColumnsAppRow(p), 1);  // " |NUMBER" is cut too
    EXPECT_STREQ(vcName, "BALANCE");
    EXPECT_EQ(fType, 3);
    EXPECT_EQ(lScale, 2);
    EXPECT_EQ(ORAGetData(p, 4, SQL_C_CHAR, vcName, sizeof vcName, &cbName), SQL_ERROR);  // bound
    EXPECT_EQ(State(p), "07008");
    EXPECT_EQ(GetLong(16), "2");  // an unbound column is read as before

    OpenTables("SCOTT", "EMP", nullptr, ORA_TABLES_PRIV);
    char vcTable[4];
    SQLINTEGER cbTable = 0;
    ASSERT_EQ(ORABindCol(p, 3, SQL_C_CHAR, vcTable, sizeof vcTable, &cbTable), 0);
    ASSERT_EQ(ORABindCol(p, 5, SQL_C_CHAR, vcRemarks, sizeof vcRemarks, &cbRemarks), 0);
    ASSERT_TRUE(Next());
    EXPECT_EQ(ORASetTablesAppRow(p), 1);
    EXPECT_STREQ(vcTable, "EMP");
    EXPECT_STREQ(vcRemarks, "SDUI");
    EXPECT_EQ(cbRemarks, 7);
}

// Patterns written to close the literal and add SQL select nothing, or only the
// table of exactly that name.
TEST_F(CatalogRows, HostilePatternsOnlyEverNameATable)
{
    Ok("create table \"O'NEIL\" (X NUMBER)");
    Ok("insert into emp (empno, code) values (1, 'A')");
    Ok("commit");
    const char* const patterns[] = {
        "EMP') OR ('1'='1",
        "'EMP'' OR ''1''=''1'",
        "'EMP'') OR (''1''=''1'",
        "x' OR 'a'='a",
        "EMP') UNION SELECT 1 FROM DUAL --'",
        "'EMP'')) OR 1=1 --'",
        "');DELETE FROM EMP;--'",
        "'a?b' ':c' '%s'",
        "'O''NEIL'",
        "O'NEIL",
        "EMP'--",
        "'EMPV'",
    };
    for (const char* vcPattern : patterns) {
        for (int iForm : {0, 1, 2}) {  // columns, tables with privileges, plain tables
            const int kind = iForm == 0 ? 4 : 3;
            ORACatLists l;
            auto P = [](const char* s) { return reinterpret_cast<const SQLCHAR*>(s); };
            if (ORACatMakeLists(p, SQL_NTS, nullptr, SQL_NTS, P(vcPattern), SQL_NTS, nullptr, SQL_NTS, nullptr, &l) != 0)
                continue;  // refused: nothing runs
            ORASqlText t;
            ASSERT_EQ(iForm == 0 ? ORAColumnsText(&l, 0, &t)
                                 : ORATablesText(&l, iForm == 1 ? ORA_TABLES_PRIV : ORA_TABLES_PLAIN, &t),
                      0);
            if (Open(t.vcText, kind) != 0) {
                ADD_FAILURE() << vcPattern << ": " << orart_test::Msg(ca);
                continue;
            }
            std::set<std::string> tables;
            while (Next()) tables.insert(Get(3));
            // The one name the pattern spells, if it spells exactly one.
            std::string only = l.vcTable;
            const bool fOne = only.size() >= 2 && only.find("','") == std::string::npos;
            std::string name;
            for (size_t i = 1; fOne && i + 1 < only.size(); ++i) {
                name += only[i];
                if (only[i] == '\'') ++i;
            }
            for (const std::string& tab : tables) EXPECT_EQ(tab, name) << vcPattern << " / " << iForm;
        }
    }
    EXPECT_EQ(One("select count(*) from emp"), "1");  // nothing ran besides the query
    // The exact names, apostrophe included, are found.
    ORACatLists l = Lists(nullptr, "'O''NEIL'", nullptr);
    ORASqlText t;
    ASSERT_EQ(ORATablesText(&l, ORA_TABLES_PRIV, &t), 0);
    ASSERT_EQ(Open(t.vcText, 3), 0) << orart_test::Msg(ca);
    EXPECT_EQ(All(5), std::vector<std::string>{"~|SCOTT|O'NEIL|TABLE|SDUIRXA"});
}

}  // namespace
