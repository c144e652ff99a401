// Statements and catalogues on the real sources: a SQLite file and the PostgreSQL server
// of this test run, through unixODBC.
#include <map>

#include "odbc_util.h"
#include "real_util.h"

using namespace odbct;

namespace {

// A role of the server that owns nothing, for privileges granted to PUBLIC.
constexpr char kReader[] = "dbgate_reader";
// Built once per process, so the entry that SetUp writes for PGREAD and the CREATE ROLE in the
// privilege test carry the same password. Without the static, a later call could see another
// second of the clock and the login would fail.
const std::string& ReaderPassword()
{
    static const std::string pw = "Rd" + std::to_string(::getpid()) + "x" + std::to_string(time(nullptr) % 100000);
    return pw;
}

// Writes the entries afresh for each test. LITE and PG appear twice, with and without "usesetparam
// no", so that one test can drive both ways of binding parameters against the same source.
class OdbcRealStmt : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test calls through function
        // pointers that were not loaded.
        ASSERT_NE(Lib().lib, nullptr);
        // BoolsAsChar=0 makes psqlODBC describe a boolean as a bit instead of as text. The CHAR(1)
        // expected of the flag column rests on it.
        RealSources(scene, "BoolsAsChar=0\n");
        // PGREAD names a role that need not exist yet: an entry is just text until something
        // connects with it, and the privilege test creates the role first.
        scene.Entries(OdbcEntry("LITE", "LITE", "", "") + OdbcEntry("LITESET", "LITE", "", "", "usesetparam no\n") +
                      OdbcEntry("PG", "PG", "dbgate", Pg().password) +
                      OdbcEntry("PGSET", "PG", "dbgate", Pg().password, "usesetparam no\n") +
                      OdbcEntry("PGREAD", "PG", kReader, ReaderPassword()));
    }
    Scene scene;
};

void Exec(SQLHDBC h, SQLHSTMT st, const std::string& sql)
{
    // The assertion leaves this helper, not the test that called it, so after a failure the caller
    // still runs on. Plain SQL_SUCCESS is demanded; a statement that may answer with a notice must
    // be run directly instead.
    ASSERT_EQ(Lib().SQLExecDirect(st, Sql(sql.c_str()), SQL_NTS), SQL_SUCCESS) << sql << ": " << Show(Diag(h, st));
    // Closing here lets the caller run one statement after another on the same handle.
    Lib().SQLFreeStmt(st, SQL_CLOSE);
}

// These connections run with autocommit off, so tables and rows made on one connection stay unseen
// by another until this is called.
void Commit(SQLHDBC h) { ASSERT_EQ(Lib().SQLTransact(nullptr, h, SQL_COMMIT), SQL_SUCCESS) << Show(Diag(h)); }

// The columns of the current row as texts through SQLGetData ("<null>" for null). A
// column catalogue hands out its numbers as they are, 16 or 32 bits.
std::vector<std::string> Row(SQLHSTMT st, int cCols, bool fColumnCatalogue = false)
{
    std::vector<std::string> out;
    // Columns count from 1 and the vector from 0: column 5 of the result is element 4 of the
    // returned row.
    for (int i = 1; i <= cCols; ++i) {
        char buf[300] = {};
        SQLINTEGER cb = 0;
        SQLRETURN rc = Lib().SQLGetData(st, static_cast<SQLSMALLINT>(i), SQL_C_CHAR, buf, sizeof buf, &cb);
        if (rc == SQL_SUCCESS && cb == SQL_NULL_DATA) {
            out.push_back("<null>");
        } else if (rc != SQL_SUCCESS) {
            // A failed or truncated read becomes a marker in the row instead of ending the test,
            // so it shows up in the caller's comparison beside the columns that did arrive.
            out.push_back("<rc>");
        } else if (fColumnCatalogue && (i == 5 || i == 11)) {
            // The buffer holds a binary number although SQL_C_CHAR was asked for. It is copied out
            // with memcpy because a char array need not be aligned for an integer.
            int16_t v;
            std::memcpy(&v, buf, sizeof v);
            out.push_back(std::to_string(v));
        } else if (fColumnCatalogue && ((i >= 7 && i <= 10) || (i >= 14 && i <= 16))) {
            int32_t v;
            std::memcpy(&v, buf, sizeof v);
            out.push_back(std::to_string(v));
        } else {
            out.push_back(buf);
        }
    }
    return out;
}

// What differs between the two sources in ParametersAndTypes: the entry for each way of binding,
// and the type names that go into CREATE TABLE.
struct Source {
    const char* entry;      // SQLSetParam
    const char* entrySet;   // SQLBindParameter
    const char* bitType;
    const char* textType;
    bool fPg;
};
const Source kLite{"LITE", "LITESET", "bit", "longvarchar", false};
const Source kPgSrc{"PG", "PGSET", "boolean", "text", true};

// Parameters through both binding calls (a null date bound as SQL_DATE among them),
// the rows read back, and the described types.
void ParametersAndTypes(const Source& src)
{
    // Creates the table on the first entry's connection, inserts ids 1 and 2 there and 3 and 4
    // through the second entry, reads the four rows back on the first, then describes the columns
    // that the inserts left out as well.
    Session s;
    SQLHDBC h = s.Connect(src.entry);
    SQLHSTMT st = s.Stmt(h);
    // Run directly and unchecked, since the table is normally not there and Exec would report the
    // failure.
    Lib().SQLExecDirect(st, Sql("DROP TABLE t16"), SQL_NTS);
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    // The inserts never fill big, flag and note; they exist for the SQLDescribeCol checks further
    // down.
    Exec(h, st,
         std::string("CREATE TABLE t16 (id integer primary key, name varchar(20), big bigint, flag ") + src.bitType +
             ", note " + src.textType + ", born date, seen timestamp)");
    // The second connection must find the table, and must not be blocked by a transaction still
    // open on this one.
    Commit(h);
    for (const char* entry : {src.entry, src.entrySet}) {
        // Comparing pointers is enough: the loop's values are copies of the two pointers in src.
        // The first pass reuses h, the second opens a connection of its own.
        SQLHDBC hx = entry == src.entry ? h : s.Connect(entry);
        SQLHSTMT sx = s.Stmt(hx);
        ASSERT_EQ(Lib().SQLPrepare(sx, Sql("INSERT INTO t16 (id, name, born, seen) VALUES (?, ?, ?, ?)"), SQL_NTS),
                  SQL_SUCCESS)
            << Show(Diag(hx, sx));
        // The length variables are bound by address and read at execution. SQL_NTS means the text
        // ends at its terminator, and SQL_NULL_DATA makes the fourth parameter null whatever its
        // buffer holds.
        SQLINTEGER id = 0, cbId = 4, cbName = SQL_NTS, cbBorn = SQL_NTS, cbSeen = SQL_NULL_DATA;
        char name[21] = {}, born[11] = "2024-02-29", seen[20] = {};
        ASSERT_EQ(Lib().SQLBindParam(sx, 1, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, &cbId), SQL_SUCCESS);
        ASSERT_EQ(Lib().SQLBindParam(sx, 2, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, &cbName), SQL_SUCCESS);
        ASSERT_EQ(Lib().SQLBindParam(sx, 3, SQL_C_CHAR, SQL_DATE, 10, 0, born, &cbBorn), SQL_SUCCESS);
        ASSERT_EQ(Lib().SQLBindParam(sx, 4, SQL_C_CHAR, SQL_TIMESTAMP, 19, 0, seen, &cbSeen), SQL_SUCCESS)
            << Show(Diag(hx, sx));
        for (int i = 0; i < 2; ++i) {
            // The parameters are bound once; each SQLExecute reads the buffers again, so changing
            // id and name is all a new row needs. For LITE this gives 1 with "LITE-0" and 2 with
            // "LITE-1"; LITESET continues at 3.
            id = (entry == src.entry ? 1 : 3) + i;
            std::snprintf(name, sizeof name, "%s-%d", entry, i);
            ASSERT_EQ(Lib().SQLExecute(sx), SQL_SUCCESS) << entry << ": " << Show(Diag(hx, sx));
            SQLINTEGER rows = -1;
            EXPECT_EQ(Lib().SQLRowCount(sx, &rows), SQL_SUCCESS);
            EXPECT_EQ(rows, 1);
        }
        // After an INSERT there is no result set.
        SQLSMALLINT n = -1;
        EXPECT_EQ(Lib().SQLNumResultCols(sx, &n), SQL_ERROR);
        EXPECT_EQ(Diag(hx, sx).state, "HYZZZ");
        // Makes the rows visible to the SELECT on h, and on SQLite ends the write transaction
        // before the other connection has to write.
        Commit(hx);
    }
    ASSERT_EQ(Lib().SQLExecDirect(st, Sql("SELECT id, name, born, seen FROM t16 ORDER BY id"), SQL_NTS), SQL_SUCCESS)
        << Show(Diag(h, st));
    SQLINTEGER id = 0, cbId = 0, cbName = 0, cbBorn = 0;
    char name[21] = {}, born[11] = {};
    // The first three columns are bound and filled by SQLFetch. The fourth is left unbound so that
    // the loop can read it with SQLGetData.
    ASSERT_EQ(Lib().SQLBindCol(st, 1, SQL_C_LONG, &id, 4, &cbId), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLBindCol(st, 2, SQL_C_CHAR, name, sizeof name, &cbName), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLBindCol(st, 3, SQL_C_CHAR, born, sizeof born, &cbBorn), SQL_SUCCESS);
    std::vector<std::string> got;
    SQLRETURN rc;
    while ((rc = Lib().SQLFetch(st)) == SQL_SUCCESS) {
        SQLINTEGER cbSeen = 0;
        char seen[32];
        ASSERT_EQ(Lib().SQLGetData(st, 4, SQL_C_CHAR, seen, sizeof seen, &cbSeen), SQL_SUCCESS);
        got.push_back(std::to_string(id) + " " + name + "/" + std::to_string(cbName) + " " + born + " " +
                      std::to_string(cbSeen));
    }
    // The loop stops at anything but plain success, so this tells the true end of the rows from an
    // error or a truncated column.
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << Show(Diag(h, st));
    const std::string e = src.entry, es = src.entrySet;
    // The number after the slash is the returned name length: "LITE-0" is the entry's 4 characters
    // plus 2, so the first row reads "1 LITE-0/6 2024-02-29 -1". The closing -1 is SQL_NULL_DATA
    // for the null timestamp.
    EXPECT_EQ(got, (std::vector<std::string>{"1 " + e + "-0/" + std::to_string(e.size() + 2) + " 2024-02-29 -1",
                                              "2 " + e + "-1/" + std::to_string(e.size() + 2) + " 2024-02-29 -1",
                                              "3 " + es + "-0/" + std::to_string(es.size() + 2) + " 2024-02-29 -1",
                                              "4 " + es + "-1/" + std::to_string(es.size() + 2) + " 2024-02-29 -1"}));
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    // SQL_CLOSE ends the cursor but keeps the column bindings, so they are dropped separately
    // before the handle serves a different SELECT.
    Lib().SQLFreeStmt(st, SQL_UNBIND);

    ASSERT_EQ(Lib().SQLPrepare(st, Sql("SELECT big, flag, note, born, seen FROM t16"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLExecute(st), SQL_SUCCESS);
    const struct {
        SQLSMALLINT type;
        // A bigint is described as CHAR(20) because its longest value, -9223372036854775808, takes
        // 19 digits and a sign.
        SQLUINTEGER coldef;  // 0: not looked at
    } expect[] = {{SQL_CHAR, 20}, {SQL_CHAR, 1}, {SQL_VARCHAR, 0}, {SQL_DATE, 0}, {SQL_TIMESTAMP, 0}};
    for (SQLSMALLINT i = 1; i <= 5; ++i) {
        SQLCHAR cname[32];
        SQLSMALLINT cb = 0, type = 0, scale = 0, nullable = 0;
        SQLUINTEGER coldef = 0;
        ASSERT_EQ(Lib().SQLDescribeCol(st, i, cname, sizeof cname, &cb, &type, &coldef, &scale, &nullable),
                  SQL_SUCCESS)
            << Show(Diag(h, st));
        EXPECT_EQ(type, expect[i - 1].type) << src.entry << " column " << i;
        if (expect[i - 1].coldef != 0) {
            EXPECT_EQ(coldef, expect[i - 1].coldef) << src.entry << " column " << i;
        }
    }
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    Exec(h, st, "DROP TABLE t16");
    Commit(h);
}

TEST_F(OdbcRealStmt, SqliteParametersAndTypes) { ParametersAndTypes(kLite); }

TEST_F(OdbcRealStmt, PostgresqlParametersAndTypes)
{
    // Checked before any connect, so that a server that did not start is reported as such and not
    // as a refused login.
    ASSERT_TRUE(Pg().ready);
    ParametersAndTypes(kPgSrc);
}

TEST_F(OdbcRealStmt, PostgresqlErrorsRewritten)
{
    ASSERT_TRUE(Pg().ready);
    Session s;
    SQLHDBC h = s.Connect("PG");
    SQLHSTMT st = s.Stmt(h);
    EXPECT_EQ(Lib().SQLExecDirect(st, Sql("SELECT * FROM no_such_table"), SQL_NTS), SQL_ERROR);
    DiagRow d = Diag(h, st);
    EXPECT_EQ(d.state, "42P01");
    EXPECT_NE(d.message.find("no_such_table"), std::string::npos);
    // Diag takes the row it returns, so the second call finding nothing proves that the error left
    // exactly one row.
    EXPECT_EQ(Diag(h, st).rc, SQL_NO_DATA_FOUND);
    // PostgreSQL refuses further work in a transaction after an error, so it is rolled back before
    // the session ends.
    Lib().SQLTransact(nullptr, h, SQL_ROLLBACK);
}

// Disconnecting commits; a commit that breaks a deferred constraint keeps the connection.
TEST_F(OdbcRealStmt, PostgresqlDeferredConstraintAtDisconnect)
{
    ASSERT_TRUE(Pg().ready);
    Session s;
    SQLHDBC h = s.Connect("PG");
    SQLHSTMT st = s.Stmt(h);
    Lib().SQLExecDirect(st, Sql("DROP TABLE IF EXISTS t16d"), SQL_NTS);
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    // Initially deferred means that uniqueness is checked at commit. Both inserts of 1 below
    // therefore succeed, and the duplicate first surfaces in the commit made by the disconnect.
    Exec(h, st, "CREATE TABLE t16d (k integer, CONSTRAINT t16d_k UNIQUE (k) DEFERRABLE INITIALLY DEFERRED)");
    Commit(h);
    Exec(h, st, "INSERT INTO t16d VALUES (1)");
    Exec(h, st, "INSERT INTO t16d VALUES (1)");
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_ERROR);
    // 23505 is PostgreSQL's unique violation. It is read from the connection, since the failing
    // commit belongs to no statement.
    EXPECT_EQ(Diag(h).state, "23505");
    EXPECT_EQ(Dbc(h)->state, CLI_DBC_CONNECTED);
    // Discards the duplicate rows; otherwise the next commit would have the same violation to
    // answer for.
    EXPECT_EQ(Lib().SQLTransact(nullptr, h, SQL_ROLLBACK), SQL_SUCCESS) << Show(Diag(h));
    // Cleaning up on a new statement also shows that the connection kept after the refused
    // disconnect is still usable.
    SQLHSTMT st2 = s.Stmt(h);
    Exec(h, st2, "DROP TABLE t16d");
    Commit(h);
    EXPECT_EQ(Lib().SQLDisconnect(h), SQL_SUCCESS) << Show(Diag(h));
}

// ---- catalogues ------------------------------------------------------------------------

std::vector<std::vector<std::string>> Fetched(SQLHDBC h, SQLHSTMT st, int cCols)
{
    // A count of 17 stands for the column catalogue and makes Row decode its binary numbers; the 5
    // columns of the table catalogue are read as text. The cursor is left open at its end, so the
    // caller closes it before reusing the statement.
    std::vector<std::vector<std::string>> rows;
    SQLRETURN rc;
    while ((rc = Lib().SQLFetch(st)) == SQL_SUCCESS) rows.push_back(Row(st, cCols, cCols == 17));
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << Show(Diag(h, st));
    return rows;
}

TEST_F(OdbcRealStmt, SqliteTables)
{
    Session s;
    SQLHDBC h = s.Connect("LITE");
    SQLHSTMT st = s.Stmt(h);
    Exec(h, st, "CREATE TABLE EMPLOYEES (ID integer primary key, NAME varchar(30) not null, HIRED date, "
                "SEEN timestamp, PHOTO blob)");
    Commit(h);
    ASSERT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("EMPLOYEES"), SQL_NTS, nullptr, 0), SQL_SUCCESS)
        << Show(Diag(h, st));
    // The handle is the driver's own statement record, so the test can look at the kind that the
    // catalogue call set on it.
    EXPECT_EQ(static_cast<CLIStmt*>(st)->kind, CLI_KIND_TABLES);
    SQLSMALLINT n = 0;
    EXPECT_EQ(Lib().SQLNumResultCols(st, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 5);
    SQLCHAR cname[64];
    SQLSMALLINT cb = 0, type = 0, scale = 0, nullable = 0;
    SQLUINTEGER coldef = 0;
    EXPECT_EQ(Lib().SQLDescribeCol(st, 5, cname, sizeof cname, &cb, &type, &coldef, &scale, &nullable), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(cname), "TABLE_REMARKS");
    // The reported length is that of the whole name without terminator, 13 for TABLE_REMARKS. It
    // stays 13 below, where a buffer of 9 holds 8 characters and the terminator.
    EXPECT_EQ(cb, 13);
    EXPECT_EQ(coldef, 254u);
    // A cut name keeps its terminator.
    EXPECT_EQ(Lib().SQLDescribeCol(st, 5, cname, 9, &cb, &type, &coldef, &scale, &nullable), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(reinterpret_cast<char*>(cname), "TABLE_RE");
    EXPECT_EQ(cb, 13);
    EXPECT_EQ(Diag(h, st).state, "01004");

    ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS) << Show(Diag(h, st));
    char buf[64];
    SQLINTEGER cbv = 0;
    // Five bytes hold "EMPL" and the terminator, while cbv still reports the full 9, from which a
    // caller can size its next buffer.
    EXPECT_EQ(Lib().SQLGetData(st, 3, SQL_C_CHAR, buf, 5, &cbv), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(buf, "EMPL");
    EXPECT_EQ(cbv, 9);
    EXPECT_EQ(Diag(h, st).state, "01004");
    // The driver's copy stays whole.
    EXPECT_EQ(Lib().SQLGetData(st, 3, SQL_C_CHAR, buf, sizeof buf, &cbv), SQL_SUCCESS);
    EXPECT_STREQ(buf, "EMPLOYEES");
    EXPECT_EQ(cbv, 9);
    // Seven fixed positions, one letter for each privilege held and '-' for one that is not. This
    // reads column 3 once more too, so repeated reads of an unbound catalogue column are allowed.
    EXPECT_EQ(Row(st, 5)[4], "SDUIR--");
    EXPECT_EQ(Lib().SQLFetch(st), SQL_NO_DATA_FOUND);

    // Option 102 at 0: no privilege column.
    uint16_t off = 0;
    // Set while the previous catalogue is still open; the effect is looked for in the next
    // SQLTables, after the close.
    ASSERT_EQ(Lib().SQLSetStmtOption(st, 102, &off), SQL_SUCCESS);
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    ASSERT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("EMPLOYEES"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
    auto rows = Fetched(h, st, 5);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], "EMPLOYEES");
    // The result keeps its five columns whatever the option says; only the value becomes null.
    EXPECT_EQ(rows[0][4], "<null>");

    // A bound privilege column too small: cut with a terminator, whole length, 01004.
    uint16_t on = 1;
    ASSERT_EQ(Lib().SQLSetStmtOption(st, 102, &on), SQL_SUCCESS);
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    ASSERT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("EMPLOYEES"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
    char name[16] = {}, priv[4] = {};
    SQLINTEGER cbName = 0, cbPriv = 0;
    // Bound as SQL_C_LONG on purpose: the name still arrives as text with length 9, so the C type
    // asked for does not convert this catalogue column.
    ASSERT_EQ(Lib().SQLBindCol(st, 3, SQL_C_LONG, name, sizeof name, &cbName), SQL_SUCCESS);
    ASSERT_EQ(Lib().SQLBindCol(st, 5, SQL_C_CHAR, priv, sizeof priv, &cbPriv), SQL_SUCCESS);
    // One cut column is enough to turn the whole fetch into success with info, although the name
    // beside it fits.
    EXPECT_EQ(Lib().SQLFetch(st), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(name, "EMPLOYEES");
    EXPECT_EQ(cbName, 9);
    // Four bytes take three letters and the terminator; cbPriv reports the full seven.
    EXPECT_STREQ(priv, "SDU");
    EXPECT_EQ(cbPriv, 7);
    EXPECT_EQ(Diag(h, st).state, "01004");
    // Column 3 is bound now, so SQLGetData refuses it with 07008. The same call succeeded earlier,
    // while the column was unbound.
    EXPECT_EQ(Lib().SQLGetData(st, 3, SQL_C_CHAR, buf, sizeof buf, &cbv), SQL_ERROR);
    EXPECT_EQ(Diag(h, st).state, "07008");
    EXPECT_EQ(Lib().SQLFetch(st), SQL_NO_DATA_FOUND);
}

// The column rows of a table with a primary key and the types of the table.
void CheckColumns(SQLHDBC h, SQLHSTMT st, const char* table, const std::vector<std::vector<std::string>>& expect)
{
    // The table name is a pattern, so a caller must escape an underscore that is meant literally.
    // The catalogue is left open on st when this returns.
    ASSERT_EQ(Lib().SQLColumns(st, nullptr, 0, nullptr, 0, Sql(table), SQL_NTS, nullptr, 0), SQL_SUCCESS)
        << Show(Diag(h, st));
    SQLSMALLINT n = 0;
    EXPECT_EQ(Lib().SQLNumResultCols(st, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 17);
    SQLCHAR cname[64];
    SQLSMALLINT cb = 0, type = 0, scale = 0, nullable = 0;
    SQLUINTEGER coldef = 0;
    EXPECT_EQ(Lib().SQLDescribeCol(st, 16, cname, sizeof cname, &cb, &type, &coldef, &scale, &nullable), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(cname), "ORDINAL_POSITION");
    EXPECT_EQ(type, SQL_INTEGER);
    EXPECT_EQ(coldef, 10u);
    EXPECT_EQ(nullable, 0);
    SQLINTEGER attr = 0;
    // Attribute 1 answers the number of columns in the result, the same 17 as above, whichever
    // column is named.
    EXPECT_EQ(Lib().SQLColAttribute(st, 1, 1, nullptr, 0, nullptr, &attr), SQL_SUCCESS);
    EXPECT_EQ(attr, 17);
    // Column 12 is the remarks column, element 11 of a fetched row; its 254 equals the size
    // described for TABLE_REMARKS.
    EXPECT_EQ(Lib().SQLColAttribute(st, 12, 3, nullptr, 0, nullptr, &attr), SQL_SUCCESS);
    EXPECT_EQ(attr, 254);
    std::vector<std::vector<std::string>> got;
    for (auto& r : Fetched(h, st, 17)) {
        // COLUMN_NAME, DATA_TYPE, TYPE_NAME, REMARKS, COLUMN_DEF, DATETIME_CODE,
        // ORDINAL_POSITION, IS_NULLABLE; CHAR_OCTET_LENGTH is BUFFER_LENGTH.
        EXPECT_EQ(r[14], r[7]) << r[3];
        got.push_back({r[3], r[4], r[5], r[11], r[12], r[13], r[15], r[16]});
    }
    // Whole rows are compared in the order fetched, so a missing, extra or misplaced column fails
    // too.
    EXPECT_EQ(got, expect);
}

TEST_F(OdbcRealStmt, SqliteColumns)
{
    Session s;
    SQLHDBC h = s.Connect("LITE");
    SQLHSTMT st = s.Stmt(h);
    Exec(h, st, "CREATE TABLE EMPLOYEES (ID integer primary key, NAME varchar(30) not null, HIRED date, "
                "SEEN timestamp, FLAG bit, BIG bigint)");
    Commit(h);
    // Remarks are a flag, a bar and the source's own type name, with D on the primary key column.
    // HIRED and SEEN share type 9 and are told apart by the datetime code, 1 for a date and 3 for
    // a timestamp. The bit and bigint columns come out as CHARACTER, in line with the described
    // types in ParametersAndTypes.
    CheckColumns(h, st, "EMPLOYEES",
                 {{"ID", "4", "INTEGER", "D|INTEGER", "<null>", "0", "1", "YES"},
                  {"NAME", "12", "CHARACTER VARYING", " |varchar(30)", "<null>", "0", "2", "YES"},
                  {"HIRED", "9", "DATE", " |date", "<null>", "1", "3", "YES"},
                  {"SEEN", "9", "TIMESTAMP", " |timestamp", "<null>", "3", "4", "YES"},
                  {"FLAG", "1", "CHARACTER", " |bit", "<null>", "0", "5", "YES"},
                  {"BIG", "1", "CHARACTER", " |bigint", "<null>", "0", "6", "YES"}});
}

TEST_F(OdbcRealStmt, PostgresqlColumnsAndPrivileges)
{
    ASSERT_TRUE(Pg().ready);
    Session s;
    SQLHDBC h = s.Connect("PG");
    SQLHSTMT st = s.Stmt(h);
    // Clears what an earlier run may have left, the role included, since the end of this test
    // drops the tables but not the role. The results go unchecked because IF EXISTS may answer
    // with a notice.
    for (const char* sql : {"DROP TABLE IF EXISTS emp_2024", "DROP TABLE IF EXISTS empx2024",
                            "DROP ROLE IF EXISTS dbgate_reader"}) {
        Lib().SQLExecDirect(st, Sql(sql), SQL_NTS);
        Lib().SQLFreeStmt(st, SQL_CLOSE);
    }
    Exec(h, st, "CREATE TABLE emp_2024 (id integer primary key, name varchar(30), hired date, flag boolean)");
    // Differs from emp_2024 just where that name has its underscore, so the unescaped pattern
    // matches both tables.
    Exec(h, st, "CREATE TABLE empx2024 (id integer)");
    Exec(h, st, "GRANT SELECT ON emp_2024 TO PUBLIC");
    Exec(h, st, "GRANT INSERT, UPDATE ON empx2024 TO PUBLIC");
    // Must use the same password that SetUp wrote into the PGREAD entry.
    Exec(h, st, std::string("CREATE ROLE ") + kReader + " LOGIN PASSWORD '" + ReaderPassword() + "'");
    // The reader logs in on another connection and can do so only once the role and the grants are
    // committed.
    Commit(h);
    // The literal reaches the driver as emp\_2024. The escaped underscore matches itself alone,
    // which keeps empx2024's id column out of the expected rows.
    CheckColumns(h, st, "emp\\_2024",
                 {{"id", "4", "INTEGER", "D|int4", "<null>", "0", "1", "YES"},
                  {"name", "12", "CHARACTER VARYING", " |varchar", "<null>", "0", "2", "YES"},
                  {"hired", "9", "DATE", " |date", "<null>", "1", "3", "YES"},
                  {"flag", "1", "CHARACTER", " |bool", "<null>", "0", "4", "YES"}});
    // The owner holds everything. The reader holds what PUBLIC was granted, on the exact
    // table only: "_" matches any character in a pattern, so unescaped "emp_2024" would
    // take empx2024's UPDATE. (psqlODBC lists PUBLIC's grants under each role, with some
    // rows of its own besides, so only the letters that tell are compared.)
    auto privileges = [&](SQLHDBC hc, SQLHSTMT sc, const char* table) {
        // The lambda is called again on the same statement, whose previous catalogue is still open
        // after Fetched.
        Lib().SQLFreeStmt(sc, SQL_CLOSE);
        EXPECT_EQ(Lib().SQLTables(sc, nullptr, 0, Sql("public"), SQL_NTS, Sql(table), SQL_NTS, nullptr, 0), SQL_SUCCESS)
            << Show(Diag(hc, sc));
        std::map<std::string, std::string> got;
        // Maps the table name, column 3, to its privilege letters, column 5.
        for (auto& r : Fetched(hc, sc, 5)) got[r[2]] = r[4];
        return got;
    };
    auto owner = privileges(h, st, "emp_2024");
    EXPECT_EQ(owner["emp_2024"], "SDUIR--");
    EXPECT_EQ(owner["empx2024"], "SDUIR--");
    SQLHDBC hr = s.Connect("PGREAD");
    SQLHSTMT sr = s.Stmt(hr);
    auto reader = privileges(hr, sr, "emp_2024");
    // Comes before the lookups because operator[] would add a missing table with an empty string,
    // which the indexing below could not read.
    ASSERT_EQ(reader.size(), 2u);
    EXPECT_EQ(reader["emp_2024"][0], 'S') << reader["emp_2024"];
    // Position 2 is the update letter. It would be U here if empx2024's grant had leaked into
    // emp_2024 through the pattern.
    EXPECT_EQ(reader["emp_2024"][2], '-') << reader["emp_2024"];
    EXPECT_EQ(reader["empx2024"][0], '-') << reader["empx2024"];
    // Positions 2 and 3 are update and insert, the two privileges granted to PUBLIC on this table.
    EXPECT_EQ(reader["empx2024"].substr(2, 2), "UI") << reader["empx2024"];
    // Asked for by a name without wildcards, the table must show the same letters as when it was
    // listed beside emp_2024.
    EXPECT_EQ(privileges(hr, sr, "empx2024"), (std::map<std::string, std::string>{{"empx2024", reader["empx2024"]}}));
    // Ends the reader's transaction first, so that no lock it may hold can keep the drops below
    // waiting.
    Lib().SQLTransact(nullptr, hr, SQL_COMMIT);
    Lib().SQLFreeStmt(st, SQL_CLOSE);
    for (const char* sql : {"DROP TABLE emp_2024", "DROP TABLE empx2024"}) Exec(h, st, sql);
    Commit(h);
}

// A catalogue, then a SELECT on the same statement: nothing may write into the freed
// catalogue record (under AddressSanitizer this reads as a heap fault).
TEST_F(OdbcRealStmt, CatalogueThenSelectOnOneStatement)
{
    Session s;
    SQLHDBC h = s.Connect("LITE");
    SQLHSTMT st = s.Stmt(h);
    Exec(h, st, "CREATE TABLE T1 (A integer, B varchar(10), C varchar(10), D integer, E integer, F integer, "
                "G integer, H integer, I integer, J integer, K integer, L integer, M integer, N integer, O integer)");
    // The values in the row all differ, so a value taken from the wrong column would be noticed.
    Exec(h, st, "INSERT INTO T1 VALUES (1, 'bee', 'sea', 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)");
    Commit(h);
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 0)
            ASSERT_EQ(Lib().SQLTables(st, nullptr, 0, nullptr, 0, Sql("T1"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
        else
            ASSERT_EQ(Lib().SQLColumns(st, nullptr, 0, nullptr, 0, Sql("T1"), SQL_NTS, nullptr, 0), SQL_SUCCESS);
        char cat[16];
        SQLINTEGER cbCat = 0;
        // This binding outlives the SQL_CLOSE below, so the SELECT starts with column 2 still
        // bound to cat. That carried-over state is what the test is after.
        ASSERT_EQ(Lib().SQLBindCol(st, 2, SQL_C_CHAR, cat, sizeof cat, &cbCat), SQL_SUCCESS);
        ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS) << Show(Diag(h, st));
        Lib().SQLFreeStmt(st, SQL_CLOSE);
        ASSERT_EQ(Lib().SQLExecDirect(st, Sql("SELECT * FROM T1"), SQL_NTS), SQL_SUCCESS) << Show(Diag(h, st));
        // The kind must go back to ordinary, or the fetches that follow would be handled as
        // catalogue rows.
        EXPECT_EQ(static_cast<CLIStmt*>(st)->kind, CLI_KIND_ORDINARY);
        char b[16] = {};
        SQLINTEGER cbB = 0;
        ASSERT_EQ(Lib().SQLBindCol(st, 3, SQL_C_CHAR, b, sizeof b, &cbB), SQL_SUCCESS);
        ASSERT_EQ(Lib().SQLFetch(st), SQL_SUCCESS) << Show(Diag(h, st));
        EXPECT_STREQ(b, "sea");
        EXPECT_EQ(cbB, 3);
        // Column 1 was never bound, so it can be read with SQLGetData after the fetch has filled
        // the bound ones.
        EXPECT_EQ(Row(st, 1)[0], "1");
        Lib().SQLFreeStmt(st, SQL_CLOSE);
        // cat, b and their lengths end with this pass of the loop. Left bound, they would be
        // written to by the next pass's fetch after their lifetime.
        Lib().SQLFreeStmt(st, SQL_UNBIND);
    }
}

}  // namespace
