// Inserts through a prepared statement into a table with column checks: what each
// execute answers and the bytes stored, over terminated and counted texts, NULLs, values
// the checks refuse, rebinding between executes, another statement in between and
// arrays with a failing row.
#include <cstdio>

#include "engine_util.h"

using namespace eng;

namespace {

class EngineInsert : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        ASSERT_EQ(s.Connect("ORADB", &hdbc), SQL_SUCCESS) << Show(hdbc);
        h = s.Stmt(hdbc);
        other = s.Stmt(hdbc);
        AutoCommit(hdbc, false);
    }
    // The execute's answer: return code, then the row when there is one, then the count.
    std::string Run(SQLHSTMT hs)
    {
        const SQLRETURN rc = SQLExecute(hs);
        std::string t = std::to_string(rc);
        if (rc != SQL_SUCCESS) t += " " + RowOf(hs).state + " " + std::to_string(RowOf(hs).native);
        SQLINTEGER n = -1;
        if (rc != SQL_ERROR && SQLRowCount(hs, &n) == SQL_SUCCESS) t += " rows " + std::to_string(n);
        return t;
    }

    Scene scene{GetParam()};
    Session s;
    SQLHDBC hdbc = nullptr;
    SQLHSTMT h = nullptr, other = nullptr;
    Peek peek;
};

TEST_P(EngineInsert, StoresExactlyWhatWasBound)
{
    Exec(h, "create table ti (id number(6), name varchar2(8), amount number(6,2), created date)");
    Exec(h, "create table tj (id number(6), note varchar2(20))");
    ASSERT_EQ(SQLPrepare(h, Sql("insert into ti values (?, ?, ?, ?)"), SQL_NTS), SQL_SUCCESS) << Show(h);
    ASSERT_EQ(SQLPrepare(other, Sql("insert into tj values (?, ?)"), SQL_NTS), SQL_SUCCESS) << Show(other);
    int32_t id = 0;
    char name[40], created[40], note[21];
    double amount = 0;
    SQLINTEGER lId = 0, lName = SQL_NTS, lAmount = 0, lCreated = SQL_NTS, lNote = SQL_NTS;
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 6, 0, &id, &lId), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 2, SQL_C_CHAR, SQL_CHAR, 8, 0, name, &lName), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 3, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &amount, &lAmount), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 4, SQL_C_CHAR, SQL_CHAR, 19, 0, created, &lCreated), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(other, 1, SQL_C_LONG, SQL_INTEGER, 6, 0, &id, &lId), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(other, 2, SQL_C_CHAR, SQL_CHAR, 20, 0, note, &lNote), SQL_SUCCESS);

    const struct {
        const char* what;
        std::string name;
        SQLINTEGER lName;  // SQL_NTS, SQL_NULL_DATA or a length
        double amount;
        SQLINTEGER lAmount;
        std::string created;
        SQLINTEGER lCreated;
        const char* answer;
    } cases[] = {
        {"terminated", "abc", SQL_NTS, 12.5, 0, "2024-02-29 10:11:12", SQL_NTS, "0 rows 1"},
        {"date alone", "x", SQL_NTS, -0.25, 0, "2024-03-05", SQL_NTS, "0 rows 1"},
        {"counted, bytes after", "abcdef", 2, 1, 0, "2024-03-05 01:02:03 and more", 19, "0 rows 1"},
        {"zero inside", std::string("a\0b", 3), 3, 2, 0, "2024-03-06", 10, "0 rows 1"},
        {"null by length", "zz", SQL_NULL_DATA, 3, SQL_NULL_DATA, "2024-03-07", SQL_NULL_DATA, "0 rows 1"},
        {"empty is null", "", SQL_NTS, 4, 0, "", 0, "0 rows 1"},
        {"eight bytes", "12345678", SQL_NTS, 5, 0, "2024-03-08", SQL_NTS, "0 rows 1"},
        {"too long", "123456789", SQL_NTS, 6, 0, "2024-03-09", SQL_NTS, "-1 23000 -1401"},
        {"number too big", "n", SQL_NTS, 12345.5, 0, "2024-03-10", SQL_NTS, "-1 HYZZZ -1438"},
        {"bad day", "d", SQL_NTS, 7, 0, "2024-02-30 00:00:00", SQL_NTS, "-1 HYZZZ -1861"},
        {"not iso", "d", SQL_NTS, 8, 0, "05-MAR-24", SQL_NTS, "-1 HYZZZ -1861"},
        {"date with T", "d", SQL_NTS, 9, 0, "2024-03-05T10:00:00", SQL_NTS, "-1 HYZZZ -1861"},
        {"after errors", "last", SQL_NTS, 10, 0, "2024-12-31 23:59:59", SQL_NTS, "0 rows 1"},
    };
    std::vector<std::string> answers, want;
    for (const auto& c : cases) {
        ++id;
        std::memset(name, 'Q', sizeof name);
        std::memcpy(name, c.name.data(), c.name.size());
        name[c.name.size()] = '\0';
        std::memset(created, 'Q', sizeof created);
        std::snprintf(created, sizeof created, "%s", c.created.c_str());
        lName = c.lName;
        amount = c.amount;
        lAmount = c.lAmount;
        lCreated = c.lCreated;
        answers.push_back(std::string(c.what) + ": " + Run(h));
        want.push_back(std::string(c.what) + ": " + c.answer);
        // Another statement of the connection in between, binding a text of its own.
        if (id % 3 == 0) {
            std::snprintf(note, sizeof note, "between %d", id);
            answers.push_back("other: " + Run(other));
            want.push_back("other: 0 rows 1");
        }
    }
    EXPECT_EQ(answers, want);

    // Bound again to other buffers and types: a date of exactly ten bytes with no
    // terminator after it, an amount as text.
    char date10[10];
    std::memcpy(date10, "2025-01-02", 10);
    char amountText[8] = "12.25";
    SQLINTEGER lDate10 = 10, lAmountText = SQL_NTS;
    ASSERT_EQ(SQLBindParam(h, 3, SQL_C_CHAR, SQL_CHAR, 8, 0, amountText, &lAmountText), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 4, SQL_C_CHAR, SQL_CHAR, 10, 0, date10, &lDate10), SQL_SUCCESS);
    id = 50;
    std::snprintf(name, sizeof name, "rebound");
    lName = SQL_NTS;
    EXPECT_EQ(Run(h), "0 rows 1");
    std::snprintf(amountText, sizeof amountText, "1x");
    id = 51;
    EXPECT_EQ(Run(h), "-1 HYZZZ -1722");

    // Arrays: elements of the column size, a NULL amount, a name too long in the third row.
    constexpr int kRows = 4;
    int32_t ids[kRows] = {60, 61, 62, 63};
    char names[kRows][9] = {"a1", "a22", "", "a4"};
    std::memcpy(names[2], "toolongnm", 9);   // fills its element: no terminator
    char amounts[kRows][8] = {"1.5", "", "2.5", "3.5"};
    char dates[kRows][19] = {};
    for (int i = 0; i < kRows; ++i) std::snprintf(dates[i], sizeof dates[i], "2025-02-0%d", i + 1);
    SQLINTEGER idInd[kRows] = {}, nameLen[kRows] = {}, amountInd[kRows] = {0, SQL_NULL_DATA, 0, 0}, dateLen[kRows] = {};
    ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 6, 0, ids, idInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 2, SQL_C_CHAR, SQL_CHAR, 9, 0, names, nameLen), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 3, SQL_C_CHAR, SQL_CHAR, 8, 0, amounts, amountInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParam(h, 4, SQL_C_CHAR, SQL_CHAR, 19, 0, dates, dateLen), SQL_SUCCESS);
    SQLUINTEGER processed = 0;
    ParamSet(h, kRows, &processed);
    EXPECT_EQ(Run(h), "-1 23000 -1401");
    EXPECT_EQ(processed, 2u);
    std::memcpy(names[2], "a3\0", 3);
    EXPECT_EQ(Run(h), "0 rows 4");
    // One row again, after the arrays: lengths are read again.
    ParamSet(h, 1, &processed);
    ids[0] = 70;
    nameLen[0] = amountInd[0] = dateLen[0] = SQL_NTS;
    EXPECT_EQ(Run(h), "0 rows 1");
    Exec(h, "begin commit; end;");

    const std::string kNul(1, '\0');
    // The date as a text that does not look like a date (a date-like text column would be
    // typed DATE by its value and served in the session's format); SQLite's length()
    // counts to the first zero byte.
    EXPECT_EQ(peek.Rows("select id, name, length(name), amount, '#' || to_char(created, 'YYYY-MM-DD HH24:MI:SS') "
                        "from ti order by id, rowid"),
              (std::vector<std::string>{
                  "1|abc|3|12.5|#2024-02-29 10:11:12",
                  "2|x|1|-.25|#2024-03-05 00:00:00",
                  "3|ab|2|1|#2024-03-05 01:02:03",
                  "4|a" + kNul + "b|1|2|#2024-03-06 00:00:00",
                  "5|~|~|~|~",
                  "6|~|~|4|~",
                  "7|12345678|8|5|#2024-03-08 00:00:00",
                  "13|last|4|10|#2024-12-31 23:59:59",
                  "50|rebound|7|12.25|#2025-01-02 00:00:00",
                  "60|a1|2|1.5|#2025-02-01 00:00:00",
                  "60|a1|2|1.5|#2025-02-01 00:00:00",
                  "61|a22|3|~|#2025-02-02 00:00:00",
                  "61|a22|3|~|#2025-02-02 00:00:00",
                  "62|a3|2|2.5|#2025-02-03 00:00:00",
                  "63|a4|2|3.5|#2025-02-04 00:00:00",
                  "70|a1|2|1.5|#2025-02-01 00:00:00",
              }));
    EXPECT_EQ(peek.Rows("select id, note from tj order by id"),
              (std::vector<std::string>{"3|between 3", "6|between 6", "9|between 9", "12|between 12"}));
}

// Auto-commit on, and the parameters reset and bound again between executes: the texts
// of each execute are the ones bound for it, a refused row is not stored, and nothing
// of an earlier binding is stored again.
TEST_P(EngineInsert, ResetParamsAndAutoCommit)
{
    AutoCommit(hdbc, true);
    Exec(h, "create table tr (id number(6), name varchar2(8), created date)");
    ASSERT_EQ(SQLPrepare(h, Sql("insert into tr values (?, ?, ?)"), SQL_NTS), SQL_SUCCESS) << Show(h);
    int32_t id = 0;
    char name[16], created[24];
    char name2[4];
    SQLINTEGER lId = 0, lName = SQL_NTS, lCreated = SQL_NTS, lName2 = 0;
    auto bindAll = [&] {
        ASSERT_EQ(SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 6, 0, &id, &lId), SQL_SUCCESS);
        ASSERT_EQ(SQLBindParam(h, 2, SQL_C_CHAR, SQL_CHAR, 8, 0, name, &lName), SQL_SUCCESS);
        ASSERT_EQ(SQLBindParam(h, 3, SQL_C_CHAR, SQL_CHAR, 19, 0, created, &lCreated), SQL_SUCCESS);
    };
    bindAll();
    const struct {
        const char* what;
        const char* name;
        const char* created;
        bool fReset;   // SQL_RESET_PARAMS before this execute, and bound again after it
        const char* answer;
    } cases[] = {
        {"long name", "longname", "2024-01-02 03:04:05", false, "0 rows 1"},
        {"short name after it", "s", "2024-01-03", false, "0 rows 1"},
        {"refused date", "bad", "2024-02-30", false, "-1 HYZZZ -1861"},
        {"after the refusal", "ok", "2024-01-04", false, "0 rows 1"},
        {"reset, nothing bound", "zz", "2024-01-05", true, "-1 HYZZZ -1008"},
        {"bound again", "again", "2024-01-06 07:08:09", false, "0 rows 1"},
    };
    std::vector<std::string> answers, want;
    for (const auto& c : cases) {
        ++id;
        std::snprintf(name, sizeof name, "%s", c.name);
        std::snprintf(created, sizeof created, "%s", c.created);
        if (c.fReset) {
            ASSERT_EQ(SQLFreeStmt(h, SQL_RESET_PARAMS), SQL_SUCCESS);
        }
        answers.push_back(std::string(c.what) + ": " + Run(h));
        want.push_back(std::string(c.what) + ": " + c.answer);
        if (c.fReset) bindAll();
    }
    // The name from another buffer, counted, without a terminator after it.
    std::memcpy(name2, "abcd", 4);
    lName2 = 3;
    ASSERT_EQ(SQLBindParam(h, 2, SQL_C_CHAR, SQL_CHAR, 8, 0, name2, &lName2), SQL_SUCCESS);
    id = 20;
    answers.push_back("other buffer: " + Run(h));
    want.push_back("other buffer: 0 rows 1");
    EXPECT_EQ(answers, want);
    // Auto-commit: stored without a commit of this connection.
    EXPECT_EQ(peek.Rows("select id, name, '#' || to_char(created, 'YYYY-MM-DD HH24:MI:SS') from tr order by id"),
              (std::vector<std::string>{
                  "1|longname|#2024-01-02 03:04:05",
                  "2|s|#2024-01-03 00:00:00",
                  "4|ok|#2024-01-04 00:00:00",
                  "6|again|#2024-01-06 07:08:09",
                  "20|abc|#2024-01-06 07:08:09",
              }));
}

ENGINE_OVER_BUILDS(EngineInsert);

}  // namespace
