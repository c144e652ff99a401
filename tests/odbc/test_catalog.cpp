// Catalogue results through the fake driver manager: the privilege rows that count,
// the pattern the manager gets, the auxiliary statement and its own connection, and
// the computed columns of column rows.
#include "odbc_util.h"

using namespace odbct;

namespace {

using OdbcCatalog = FakeTest;

// The first line names the columns and each further line is one row, its fields split by a bar.
// The fake manager hands these rows to the library when the named call runs.
constexpr char kTablesResult[] = "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,TABLE_TYPE,REMARKS\n~|~|T_1|TABLE|~\n";
constexpr char kPrivColumns[] = "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,GRANTOR,GRANTEE,PRIVILEGE,IS_GRANTABLE\n";

// Reads a column of the current row as text. Both buf and cb start zeroed, so a call that writes
// neither gives an empty string; only prc tells that from a column that is really empty.
std::string Text(SQLHSTMT st, SQLSMALLINT col, SQLRETURN* prc = nullptr)
{
    char buf[128] = {};
    SQLINTEGER cb = 0;
    SQLRETURN rc = Lib().SQLGetData(st, col, SQL_C_CHAR, buf, sizeof buf, &cb);
    if (prc != nullptr) *prc = rc;
    return cb == SQL_NULL_DATA ? "<null>" : buf;
}

// Column 5 of a tables row is a string of seven places in the order S, D, U, I, R, X, A, with a
// dash where no counting grant was found.
TEST_F(OdbcCatalog, PrivilegeRowsThatCount)
{
    dm.result("SQLTables", kTablesResult);
    // A longer name whose first nine characters are the user's, another table's grant
    // (the pattern matched it), the user's own grant and PUBLIC's.
    dm.result("SQLTablePrivileges", (std::string(kPrivColumns) +
                                        "~|~|T_1|dba|ninecharsplus|DELETE|NO\n"
                                        "~|~|TX1|dba|ninechars|UPDATE|NO\n"
                                        "~|~|T_1|dba|ninechars|SELECT|NO\n"
                                        "~|~|T_1|dba|PUBLIC|INSERT|NO\n"
                                        "~|~|T_1|dba|Public|REFERENCES|NO\n").c_str());
    Session s;
    SQLHDBC h = s.Connect("NINE");
    SQLHSTMT st = s.Stmt(h);
    ASSERT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("T_1"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS) << Show(Diag(h, st));
    // Of the five scripted grants two count: SELECT to ninechars fills place 1 and INSERT to
    // PUBLIC place 4. DELETE belongs to a longer grantee, UPDATE to table TX1, and REFERENCES to
    // "Public", which differs from PUBLIC in case.
    EXPECT_EQ(Text(st, 5), "S--I---");
    // The name as a pattern that matches only itself; the auxiliary statement dropped.
    EXPECT_EQ(dm.Lines("SQLTablePrivileges").back().substr(0, 18), "SQLTablePrivileges");
    // In a catalogue pattern a bare underscore matches any one character, so T_1 would match TX1
    // too. The log must therefore show it escaped, as T\_1.
    EXPECT_NE(dm.Log().find(" <null> T\\_1\n"), std::string::npos) << dm.Log();
    EXPECT_EQ(Lib().SQLFetch(st), SQL_NO_DATA_FOUND);

    // ALL sets every letter; a failed lookup reads "???????" and answers 1.
    dm.result("SQLTablePrivileges", (std::string(kPrivColumns) + "~|~|T_1|dba|ninechars|ALL|NO\n").c_str());
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    ASSERT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("T_1"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS);
    EXPECT_EQ(Text(st, 5), "SDUIRXA");
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    ASSERT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("T_1"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
    // Set after SQLTables has succeeded, so the failure can only strike during the fetch:
    // privileges are looked up when a row is fetched, not when the catalogue call runs.
    dm.fail("SQLTablePrivileges", 1, SQL_ERROR, "S1000", "no privileges");
    EXPECT_EQ(Lib().SQLFetch(st), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(Text(st, 5), "???????");
    // A tables call answered with information still makes the record.
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    dm.fail("SQLTables", 1, SQL_SUCCESS_WITH_INFO, "01S02", "changed");
    EXPECT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("T_1"), SQL_NTS, nullptr, 0), SQL_SUCCESS_WITH_INFO);
    EXPECT_NE(SEntry(st)->HSC, nullptr);
    // The manager's state 01S02 reaches the caller as 01000.
    EXPECT_EQ(Diag(h, st).state, "01000");
    // A failed one leaves the statement as it was.
    void* rec = SEntry(st)->HSC;
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    dm.fail("SQLColumns", 1, SQL_ERROR, "S1000", "broken");
    EXPECT_EQ(Lib().SQLColumns(st, nullptr, 0, nullptr, 0, Sql("T_1"), SQL_NTS, nullptr, 0), SQL_ERROR);
    // The pointer was taken before the close, so this shows the record surviving both SQL_CLOSE
    // and the failed SQLColumns.
    EXPECT_EQ(SEntry(st)->HSC, rec);
    EXPECT_EQ(static_cast<CLIStmt*>(st)->kind, CLI_KIND_TABLES);
}

// ON1 reaches a source that allows one active statement. The open tables result takes it, so the
// privilege lookup has to run on a second connection.
TEST_F(OdbcCatalog, OwnConnectionAtTheStatementLimit)
{
    dm.result("SQLTables", "A,B,TABLE_NAME,D,E\n~|~|T1|TABLE|~\n~|~|T2|TABLE|~\n");
    dm.result("SQLTablePrivileges", (std::string(kPrivColumns) + "~|~|T1|dba|scott|SELECT|NO\n").c_str());
    Session s;
    SQLHDBC h = s.Connect("ON1");
    SQLHSTMT st = s.Stmt(h);
    ASSERT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("T%"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS);
    EXPECT_EQ(Text(st, 5), "S------");
    void* ihc = SEntry(st)->ihc;
    ASSERT_NE(ihc, nullptr);
    // One connect is the session's own, the other the auxiliary connection kept in ihc.
    EXPECT_EQ(dm.Lines("SQLConnect").size(), 2u);
    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS);
    // The script grants only on T1, so T2 shows dashes alone. The unchanged ihc and connect count
    // show that the second lookup reused the auxiliary connection.
    EXPECT_EQ(Text(st, 5), "-------");
    EXPECT_EQ(SEntry(st)->ihc, ihc);
    EXPECT_EQ(dm.Lines("SQLConnect").size(), 2u);
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_CLOSE), SQL_SUCCESS);
    // Closing the result gives the auxiliary connection back; it does not wait for the statement
    // to be dropped.
    EXPECT_EQ(SEntry(st)->ihc, nullptr);
    EXPECT_EQ(Lib().SQLFreeStmt(st, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS);
    // Checked while the session still exists, so its destructor cannot hide a manager handle left
    // behind.
    EXPECT_EQ(dm.live(), 0);
}

TEST_F(OdbcCatalog, ColumnRows)
{
    // Twelve ODBC columns: ORDINAL_POSITION is null.
    dm.result("SQLColumns", "Q,O,TABLE_NAME,COLUMN_NAME,DATA_TYPE,TYPE_NAME,PRECISION,LENGTH,SCALE,RADIX,NULLABLE,"
                            "REMARKS\n"
                            "~|~|T1|ID|3|NUMBER|10|12|0|10|0|~\n"
                            "~|~|T1|NAME|12|VARCHAR2|30|30|~|~|1|~\n"
                            "~|~|T1|WHEN|93|DATE|19|16|~|~|1|~\n"
                            "~|~|T1|ODD|-99|SDO_GEOMETRY|0|0|~|~|1|~\n");
    // Both results name ID alone, and ID is the one row whose REMARKS starts with U; the others
    // start with a space.
    dm.result("SQLPrimaryKeys", "A,B,C,COLUMN_NAME\n~|~|T1|ID\n");
    dm.result("SQLSpecialColumns", "SCOPE,COLUMN_NAME\n0|ID\n");
    Session s;
    SQLHDBC h = s.Connect("FAKE1");
    SQLHSTMT st = s.Stmt(h);
    ASSERT_EQ(Lib().SQLColumns(st, nullptr, 0, nullptr, 0, Sql("T1"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
    char remarks[4] = {};
    SQLINTEGER cbRemarks = 0;
    int32_t ordinal = 77;
    SQLINTEGER cbOrdinal = 0;
    // Four bytes hold three characters and the terminator, so "U|NUMBER" arrives as "U|N".
    ASSERT_EQ(Lib().SQLBindCol(st, 12, SQL_C_CHAR, remarks, sizeof remarks, &cbRemarks), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLBindCol(st, 16, SQL_C_LONG, &ordinal, 4, &cbOrdinal), SQL_SUCCESS);
    struct Expect {
        const char* remarks;
        // The full length before the cut: "U|NUMBER" is 8, and " |VARCHAR2" is 1 + 1 + 8 = 10.
        SQLINTEGER cbRemarks;
        int16_t type;
        const char* typeName;
        // Expected in column 14: 3 for the timestamp, whose source type 93 is reported as
        // SQL_DATETIME, and 0 for the rest. The unknown type -99 keeps its number and name.
        int32_t datetime;
    } expect[] = {{"U|N", 8, SQL_DECIMAL, "DECIMAL", 0},
                  {" |V", 10, SQL_VARCHAR, "CHARACTER VARYING", 0},
                  {" |D", 6, SQL_DATETIME, "TIMESTAMP", 3},
                  {" |S", 14, -99, "SDO_GEOMETRY", 0}};
    for (const Expect& e : expect) {
        // Every REMARKS text is cut to the bound 4 bytes.
        ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS_WITH_INFO) << Show(Diag(h, st));
        EXPECT_STREQ(remarks, e.remarks);
        EXPECT_EQ(cbRemarks, e.cbRemarks);
        EXPECT_EQ(cbOrdinal, SQL_NULL_DATA);
        int16_t type = 0;
        SQLINTEGER cb = 0;
        ASSERT_EQ(Lib().SQLGetData(st, 5, SQL_C_SHORT, &type, 2, &cb), SQL_SUCCESS);
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(Text(st, 6), e.typeName);
        int32_t v = -1;
        ASSERT_EQ(Lib().SQLGetData(st, 14, SQL_C_LONG, &v, 4, &cb), SQL_SUCCESS);
        EXPECT_EQ(v, e.datetime);
        EXPECT_EQ(Text(st, 13), "<null>");
        EXPECT_EQ(Text(st, 17), "YES");
        int32_t octet = 0, length = 0;
        ASSERT_EQ(Lib().SQLGetData(st, 15, SQL_C_LONG, &octet, 4, &cb), SQL_SUCCESS);
        ASSERT_EQ(Lib().SQLGetData(st, 8, SQL_C_LONG, &length, 4, &cb), SQL_SUCCESS);
        EXPECT_EQ(octet, length);
        SQLRETURN rc = 0;
        // Column 12 is still bound here, so only the return code matters and the text is dropped.
        Text(st, 12, &rc);
        EXPECT_EQ(rc, SQL_ERROR);  // bound
        EXPECT_EQ(Diag(h, st).state, "07008");
    }
    EXPECT_EQ(Lib().SQLFetch(st), SQL_NO_DATA_FOUND);
    // After SQL_UNBIND the bound columns are read through SQLGetData again.
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    ASSERT_EQ(Lib().SQLColumns(st, nullptr, 0, nullptr, 0, Sql("T1"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLBindCol(st, 4, SQL_C_CHAR, remarks, sizeof remarks, &cbRemarks), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLFreeStmt(st, SQL_UNBIND), SQL_SUCCESS);
    // Plain success matters: a REMARKS binding still in force would cut the text and answer with
    // information, as in the loop above.
    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS);
    EXPECT_EQ(Text(st, 4), "ID");
    EXPECT_EQ(Text(st, 12), "U|NUMBER");
    // The manager's own columns are unbound before the record goes.
    const size_t cUnbind = dm.Lines("SQLFreeStmt").size();
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    ASSERT_EQ(Lib().SQLExecDirect(st, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS);
    // An ordinary statement on the same handle discards the catalogue record.
    EXPECT_EQ(SEntry(st)->HSC, nullptr);
    auto lines = dm.Lines("SQLFreeStmt");
    ASSERT_GT(lines.size(), cUnbind + 1);
    // The option logged last is 2, ODBC's SQL_UNBIND; a close would end in 0 and a drop in 1.
    EXPECT_EQ(lines.back().substr(lines.back().size() - 2), " 2");
}

}  // namespace
