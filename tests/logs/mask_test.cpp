// Passwords in SQL text are masked before any trace, SQL-log or event-log line.
#include <gtest/gtest.h>

#include <string>

#include "clilog.h"

namespace {

// Tables of SQL text and expected text drive cli::MaskPasswords over three families of statements;
// the last test covers cli::SqlTraceText. Each table loop masks a text, compares the whole result,
// then masks that result again and expects no change. The second pass matters because the drivers'
// helper hands the SQL-log writer text that SqlTraceText has already masked, and the writer masks
// again. Rows with two equal texts pin down what must be left alone.
struct MaskCase {
    const char* sql;
    // The complete result, not a fragment: blanks, line ends, comments and the case of keywords
    // around the operand must come back unchanged.
    const char* masked;
};

TEST(MaskPasswords, OperandOfIdentifiedByIsMasked)
{
    // An operand is replaced whole, its quotes included, by eight asterisks whatever its length,
    // so the mask does not tell the password's size. The doubled quote in 'ti''ger' does not end
    // the operand. VALUES after BY is kept and what follows it is masked. Blanks and comments may
    // stand between the words and before the operand.
    const MaskCase cases[] = {
        {"CREATE USER scott IDENTIFIED BY tiger", "CREATE USER scott IDENTIFIED BY ********"},
        {"alter user scott identified by tiger;", "alter user scott identified by ********;"},
        {"ALTER USER x Identified\t\r\n  bY   tiger DEFAULT TABLESPACE users",
         "ALTER USER x Identified\t\r\n  bY   ******** DEFAULT TABLESPACE users"},
        {"ALTER USER x IDENTIFIED BY \"ti ger\" ACCOUNT UNLOCK",
         "ALTER USER x IDENTIFIED BY ******** ACCOUNT UNLOCK"},
        {"ALTER USER x IDENTIFIED BY\"tiger\"", "ALTER USER x IDENTIFIED BY********"},
        {"ALTER USER x IDENTIFIED BY 'ti''ger' x", "ALTER USER x IDENTIFIED BY ******** x"},
        // An unclosed quote hides everything after it.
        {"ALTER USER x IDENTIFIED BY \"tiger rest", "ALTER USER x IDENTIFIED BY ********"},
        {"ALTER USER x IDENTIFIED BY newpw REPLACE oldpw",
         "ALTER USER x IDENTIFIED BY ******** REPLACE ********"},
        {"ALTER USER x IDENTIFIED BY \"new\" replace\"old\"",
         "ALTER USER x IDENTIFIED BY ******** replace********"},
        {"CREATE USER x IDENTIFIED BY VALUES 'S:0A1B2C'",
         "CREATE USER x IDENTIFIED BY VALUES ********"},
        {"CREATE USER x IDENTIFIED BY VALUES S:0A1B2C", "CREATE USER x IDENTIFIED BY VALUES ********"},
        {"CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY pw USING 'db'",
         "CREATE DATABASE LINK l CONNECT TO u IDENTIFIED BY ******** USING 'db'"},
        {"IDENTIFIED/*c*/BY tiger", "IDENTIFIED/*c*/BY ********"},
        {"IDENTIFIED -- note\n BY\n--x\ntiger", "IDENTIFIED -- note\n BY\n--x\n********"},
        {"alter user a identified by p1; alter user b identified by p2",
         "alter user a identified by ********; alter user b identified by ********"},
        {"ALTER USER x IDENTIFIED BY \xe7\xa7\x98\xe5\xaf\x86 QUOTA",
         "ALTER USER x IDENTIFIED BY ******** QUOTA"},
        // Nothing to mask.
        {"CREATE USER x IDENTIFIED EXTERNALLY", "CREATE USER x IDENTIFIED EXTERNALLY"},
        {"SELECT identified_by FROM t", "SELECT identified_by FROM t"},
        {"SELECT identified bytes FROM t", "SELECT identified bytes FROM t"},
        {"SELECT identifiedby x FROM t", "SELECT identifiedby x FROM t"},
        {"ALTER USER x IDENTIFIED BY", "ALTER USER x IDENTIFIED BY"},
        {"ALTER USER x IDENTIFIED BY   ;", "ALTER USER x IDENTIFIED BY   ;"},
        {"ALTER USER x IDENTIFIED BY pw REPLACE", "ALTER USER x IDENTIFIED BY ******** REPLACE"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string once = cli::MaskPasswords(c.sql);
        // A failed EXPECT does not stop the loop, and all rows fail at the same source line, so
        // the SQL text is added to tell them apart.
        EXPECT_EQ(once, c.masked) << c.sql;
        EXPECT_EQ(cli::MaskPasswords(once), once) << c.sql;
    }
}

TEST(MaskPasswords, PasswordOfRoleStatementsIsMasked)
{
    // PASSWORD counts here when a quoted literal follows it in a CREATE or ALTER of a role or
    // user. In the SELECT, UPDATE and CREATE TABLE rows the same word is a column name, so the
    // UPDATE keeps its 'x'. With two statements in one text both literals are masked.
    const MaskCase cases[] = {
        {"CREATE ROLE r LOGIN PASSWORD 'se cret'", "CREATE ROLE r LOGIN PASSWORD ********"},
        {"alter user r with encrypted password 'x''y' valid until 'infinity'",
         "alter user r with encrypted password ******** valid until 'infinity'"},
        {"ALTER ROLE r PASSWORD\n'x';ALTER ROLE s PASSWORD 'y'", "ALTER ROLE r PASSWORD\n********;ALTER ROLE s PASSWORD ********"},
        {"CREATE USER u PASSWORD 'md5abc' CREATEDB", "CREATE USER u PASSWORD ******** CREATEDB"},
        {"/* c */ CREATE ROLE r PASSWORD 'x'", "/* c */ CREATE ROLE r PASSWORD ********"},
        // Nothing to mask.
        {"ALTER ROLE r PASSWORD NULL", "ALTER ROLE r PASSWORD NULL"},
        {"SELECT password FROM accounts", "SELECT password FROM accounts"},
        {"UPDATE t SET password = 'x'", "UPDATE t SET password = 'x'"},
        {"CREATE TABLE role (password text)", "CREATE TABLE role (password text)"},
    };
    for (const auto& c : cases) {
        std::string once = cli::MaskPasswords(c.sql);
        EXPECT_EQ(once, c.masked) << c.sql;
        EXPECT_EQ(cli::MaskPasswords(once), once) << c.sql;
    }
}

TEST(MaskPasswords, PasswordOfConnectIsMasked)
{
    const MaskCase cases[] = {
        {"connect demo/s3cret", "connect demo/********"},
        {"CONNECT demo/s3cret@salesdb AS SYSDBA", "CONNECT demo/******** AS SYSDBA"},
        {"Connect\tdemo / s3cret;", "Connect\tdemo / ********;"},
        {"connect /*c*/ demo/\"s3 cret\"@db x", "connect /*c*/ demo/******** x"},
        {"connect \"Demo\"/s3cret", "connect \"Demo\"/********"},
        {"connect demo/\xe7\xa7\x98\xe5\xaf\x86 x", "connect demo/******** x"},
        {"begin null; end; connect a/b; connect c/d", "begin null; end; connect a/********; connect c/********"},
        // Nothing to mask: no password, or not a CONNECT.
        {"CONNECT / AS SYSDBA", "CONNECT / AS SYSDBA"},
        {"connect demo", "connect demo"},
        {"connect demo/", "connect demo/"},
        {"select a from t start with a = 1 connect by prior a = b / 2",
         "select a from t start with a = 1 connect by prior a = b / 2"},
        {"GRANT CONNECT TO scott", "GRANT CONNECT TO scott"},
        {"select reconnect/2 from t", "select reconnect/2 from t"},
        {"select connected/2 from t", "select connected/2 from t"},
    };
    for (const auto& c : cases) {
        std::string once = cli::MaskPasswords(c.sql);
        EXPECT_EQ(once, c.masked) << c.sql;
        EXPECT_EQ(cli::MaskPasswords(once), once) << c.sql;
    }
}

TEST(MaskPasswords, SqlTraceTextSubstitutesNullAndEmpty)
{
    // Null and empty text stay distinguishable in a log: the second becomes a backslash and the
    // digit 0, two visible characters and not a zero byte.
    EXPECT_EQ(cli::SqlTraceText(nullptr), "<NULL>");
    EXPECT_EQ(cli::SqlTraceText(""), "\\0");
    EXPECT_EQ(cli::SqlTraceText("alter user u identified by pw"), "alter user u identified by ********");
    EXPECT_EQ(cli::SqlTraceText("SELECT 1 FROM dual"), "SELECT 1 FROM dual");
}

}  // namespace
