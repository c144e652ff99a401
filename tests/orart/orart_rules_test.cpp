// Oracle's column rules on created tables: the checks CREATE TABLE writes now and the
// texts three earlier versions wrote (still in existing files) answer every value the same,
// with the ORA number and the column, also through bound and array executes.
#include "orart_test_util.h"

#include <cmath>
#include <cstdint>

using namespace orart_test;

namespace {

// A table as an earlier version of the layer created it, with its check texts.
const char* const kEarlierTable =
    "create table old_t (name varchar2(5), amount number(4,2), created date, "
    "CONSTRAINT \"ORA$1401$NAME\" CHECK (length(CAST(name AS BLOB)) <= 5), "
    "CONSTRAINT \"ORA$1722$AMOUNT\" CHECK (typeof(amount) = 'integer' OR typeof(amount) = 'real' OR amount IS NULL), "
    "CONSTRAINT \"ORA$1438$AMOUNT\" CHECK (abs(amount) < 1e2), "
    "CONSTRAINT \"ORA$1861$CREATED\" CHECK (typeof(created) = 'null' OR (length(created) = 19 AND "
    "datetime(created, '+0 days') IS created) OR (length(created) = 10 AND date(created, '+0 days') IS created)))";

// The same table as the version before created it: the date rule counted characters.
const char* const kPreviousTable =
    "create table mid_t (name varchar2(5), amount number(4,2), created date, "
    "CONSTRAINT \"ORA$1401$NAME\" CHECK (length(CAST(name AS BLOB)) <= 5), "
    "CONSTRAINT \"ORA$1722$AMOUNT\" CHECK (amount <= 9e999), "
    "CONSTRAINT \"ORA$1438$AMOUNT\" CHECK (amount < 1e2 AND amount > -1e2), "
    "CONSTRAINT \"ORA$1861$CREATED\" CHECK (created IS NULL OR (length(created) = 19 AND "
    "datetime(julianday(created)) IS +created) OR (length(created) = 10 AND date(julianday(created)) IS +created)))";

// The same table as the last version created it: the date rule guarded by the length in
// bytes.
const char* const kLastTable =
    "create table last_t (name varchar2(5), amount number(4,2), created date, "
    "CONSTRAINT \"ORA$1401$NAME\" CHECK (length(CAST(name AS BLOB)) <= 5), "
    "CONSTRAINT \"ORA$1722$AMOUNT\" CHECK (amount <= 9e999), "
    "CONSTRAINT \"ORA$1438$AMOUNT\" CHECK (amount < 1e2 AND amount > -1e2), "
    "CONSTRAINT \"ORA$1861$CREATED\" CHECK (created IS NULL OR (length(CAST(created AS BLOB)) = 19 AND "
    "datetime(julianday(created)) IS +created) OR (length(CAST(created AS BLOB)) = 10 AND "
    "date(julianday(created)) IS +created)))";

// One bound value: its external type and bytes, or NULL by indicator.
struct Val {
    int16_t t;
    std::string bytes;
    bool fNull = false;
};

Val Text(const std::string& s) { return {ORART_VARCHAR2, s}; }
Val Int(int32_t v) { return {ORART_INTEGER, std::string(reinterpret_cast<const char*>(&v), 4)}; }
Val Dbl(double v) { return {ORART_FLOAT, std::string(reinterpret_cast<const char*>(&v), 8)}; }
Val Raw(const std::string& s) { return {ORART_RAW, s}; }
Val Null() { return {ORART_VARCHAR2, "x", true}; }

class OraRules : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        Connect();
        Ok("create table new_t (name varchar2(5), amount number(4,2), created date)");
        RawExec(kEarlierTable);
        RawExec(kPreviousTable);
        RawExec(kLastTable);
    }
    void TearDown() override
    {
        orart_rollback(nullptr, &ca, nullptr, 1);
        OraTest::TearDown();
    }
    // SQL on the database file past the layer, as another tool would run it.
    void RawExec(const char* sql)
    {
        sqlite3* db = nullptr;
        std::string path = dir + "/data/dbgate/orart.db";
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    // Inserts v into one column through a bound execute; the sqlcode, and the message in *pMsg.
    int Insert(const char* table, const char* col, const Val& v, std::string* pMsg)
    {
        std::string sql = std::string("insert into ") + table + " (" + col + ") values (:V)";
        orart_prepare(nullptr, &ca, nullptr, 1, sql.c_str());
        if (ca.sqlcode)
            return ca.sqlcode;
        Desc b;
        b.Set(0, v.t, static_cast<int32_t>(v.bytes.size()));
        memcpy(b.At(0), v.bytes.data(), v.bytes.size());
        b.inds[0][0] = v.fNull ? -1 : 0;
        orart_execute(nullptr, &ca, nullptr, 1, 1, b.da);
        *pMsg = ca.sqlcode < 0 ? FullMsg() : Msg(ca);
        return ca.sqlcode;
    }
    // The whole text of the last error (the sqlca holds its first 70 bytes).
    std::string FullMsg()
    {
        char buf[512];
        size_t cb = sizeof buf, n = 0;
        orart_sqlglmt(nullptr, buf, &cb, &n);
        return std::string(buf, n);
    }
};

}  // namespace

TEST_F(OraRules, NewAndEarlierChecksAnswerAlike)
{
    struct Case {
        const char* col;
        Val v;
        int code;
    } cases[] = {
        // dates: leap days, the ends of the range, and texts that only look like dates
        {"created", Text("2024-02-29 23:59:59"), 0},
        {"created", Text("2024-02-29"), 0},
        {"created", Text("2000-02-29 00:00:00"), 0},
        {"created", Text("0000-01-01 00:00:00"), 0},
        {"created", Text("9999-12-31 23:59:59"), 0},
        {"created", Text("9999-12-31"), 0},
        {"created", Text("2023-02-29 00:00:00"), -1861},
        {"created", Text("1900-02-29"), -1861},
        {"created", Text("2026-02-30"), -1861},
        {"created", Text("2026-04-31 12:00:00"), -1861},
        {"created", Text("2026-13-01"), -1861},
        {"created", Text("2026-00-10"), -1861},
        {"created", Text("2026-01-00"), -1861},
        {"created", Text("2026-01-01 24:00:00"), -1861},
        {"created", Text("2026-01-01 23:60:00"), -1861},
        {"created", Text("2026-01-01 23:59:60"), -1861},
        {"created", Text("2026-01-01T00:00:00"), -1861},
        {"created", Text("2026-01-01 00:00:00Z"), -1861},
        {"created", Text("2026-01-01Z"), -1861},
        {"created", Text("2026-01-01 00:00:00.5"), -1861},
        {"created", Text("2026-01-01 00:00:0.5"), -1861},
        {"created", Text(" 2026-01-01"), -1861},
        {"created", Text("2026-01-01 "), -1861},
        // characters and bytes counted apart: a zero byte inside, letters of two bytes
        {"created", Text(std::string("2026-01-01 00:00:00\0x", 21)), -1861},
        {"created", Text(std::string("2026-01-01\0abcdefgh", 19)), -1861},
        {"created", Text(std::string("2026-01-01\0", 11)), -1861},
        {"created", Text("2026-01-0\xC3\xA9"), -1861},
        {"created", Text("2026-01-01 00:00:\xC3\xA9"), -1861},
        {"created", Text("-2026-01-01"), -1861},
        {"created", Text("-2026-01-01 00:00:00"), -1861},
        {"created", Text("2026-1-01 0"), -1861},
        {"created", Text("abcdefghij"), -1861},
        {"created", Text("abcdefghijklmnopqrs"), -1861},
        {"created", Text("2026/01/01"), -1861},
        {"created", Int(1234567890), -1861},
        {"created", Dbl(2460000.25), -1861},
        {"created", Raw("2026-01-01"), -1861},
        {"created", Null(), 0},
        {"created", {ORART_DATE, std::string("\x78\x7C\x02\x1D\x18\x3C\x3C", 7)}, 0},   // 2024-02-29 23:59:59
        // numbers: digits before the point, text, bytes
        {"amount", Dbl(12.34), 0},
        {"amount", Dbl(-99.99), 0},
        {"amount", Int(99), 0},
        {"amount", Int(100), -1438},
        {"amount", Int(-100), -1438},
        {"amount", Dbl(123.4), -1438},
        {"amount", Dbl(-100.0), -1438},
        {"amount", Dbl(1e300), -1438},
        {"amount", Text("12.5"), 0},
        {"amount", Text("-12"), 0},
        {"amount", Text("12a"), -1722},
        {"amount", Text("abc"), -1722},
        {"amount", Text("1e999"), -1438},
        {"amount", Raw("\x01"), -1722},
        {"amount", Null(), 0},
        // text length in bytes
        {"name", Text("abcde"), 0},
        {"name", Text("abcdef"), -1401},
        {"name", Text("\xC3\xA9\xC3\xA9\xC3\xA9"), -1401},
        {"name", Raw("\x01\x02\x03\x04\x05"), 0},
        {"name", Raw("\x01\x02\x03\x04\x05\x06"), -1401},
        {"name", Int(123456), -1401},
        {"name", Null(), 0},
    };
    for (const Case& c : cases) {
        std::string col = c.col;
        for (auto& ch : col)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        std::string msgNew, msgOld, msgMid, msgLast;
        int rcNew = Insert("new_t", c.col, c.v, &msgNew);
        int rcOld = Insert("old_t", c.col, c.v, &msgOld);
        int rcMid = Insert("mid_t", c.col, c.v, &msgMid);
        int rcLast = Insert("last_t", c.col, c.v, &msgLast);
        std::string what = std::string(c.col) + " <- '" + c.v.bytes + "' type " + std::to_string(c.v.t);
        EXPECT_EQ(rcNew, c.code) << what << ": " << msgNew;
        EXPECT_EQ(rcOld, c.code) << what << ": " << msgOld;
        EXPECT_EQ(rcMid, c.code) << what << ": " << msgMid;
        EXPECT_EQ(rcLast, c.code) << what << ": " << msgLast;
        EXPECT_EQ(msgNew, msgOld) << what;
        EXPECT_EQ(msgNew, msgMid) << what;
        EXPECT_EQ(msgNew, msgLast) << what;
        if (c.code < 0) {
            EXPECT_NE(msgNew.find(col), std::string::npos) << what << ": " << msgNew;
        }
    }
    // both tables hold the same rows
    EXPECT_EQ(Select("select name || '|' || amount || '|' || created from new_t order by rowid"),
              Select("select name || '|' || amount || '|' || created from old_t order by rowid"));
    EXPECT_EQ(Select("select name || '|' || amount || '|' || created from new_t order by rowid"),
              Select("select name || '|' || amount || '|' || created from mid_t order by rowid"));
    EXPECT_EQ(Select("select name || '|' || amount || '|' || created from new_t order by rowid"),
              Select("select name || '|' || amount || '|' || created from last_t order by rowid"));
}

// Re-executing one prepared insert with changed values and arrays with a failing row:
// the rule that fails names its column, the rows before it stand, the bindings of one
// execute never leak into the next.
TEST_F(OraRules, BoundExecutesAndArraysKeepTheRules)
{
    for (const char* table : {"new_t", "old_t", "mid_t", "last_t"}) {
        SCOPED_TRACE(table);
        std::string sql = std::string("insert into ") + table + " values (:A, :B, :C)";
        orart_prepare(nullptr, &ca, nullptr, 2, sql.c_str());
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        const int n = 5;
        Desc b;
        b.Set(0, ORART_STRING, 8, n);
        b.Set(1, ORART_FLOAT, 8, n);
        b.Set(2, ORART_STRING, 20, n);
        auto row = [&](int i, const char* name, double amount, const char* created) {
            snprintf(b.At(0, i), 8, "%s", name);
            memcpy(b.At(1, i), &amount, 8);
            snprintf(b.At(2, i), 20, "%s", created);
        };
        struct Step {
            const char* name;
            double amount;
            const char* created;
            int code;
            const char* col;
        } steps[] = {
            {"a", 1.5, "2024-02-29 10:00:00", 0, nullptr},
            {"b", 1.5, "2023-02-29 10:00:00", -1861, "CREATED"},
            {"c", 100, "2024-02-29 10:00:00", -1438, "AMOUNT"},
            {"toolong", 1, "2024-02-29", -1401, "NAME"},
            {"d", -2.25, "2024-03-01", 0, nullptr},
        };
        // one row at a time through the same prepared statement
        for (const Step& s : steps) {
            row(0, s.name, s.amount, s.created);
            orart_execute(nullptr, &ca, nullptr, 2, 1, b.da);
            EXPECT_EQ(ca.sqlcode, s.code) << s.name << ": " << Msg(ca);
            if (s.col) {
                EXPECT_NE(FullMsg().find(s.col), std::string::npos) << FullMsg();
            }
        }
        // a NULL after values: the indicator of this execute counts
        b.inds[2][0] = -1;
        orart_execute(nullptr, &ca, nullptr, 2, 1, b.da);
        EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);
        b.inds[2][0] = 0;
        std::string q = std::string("select name || '|' || amount || '|' || nvl(created, '~') from ") + table +
                        " order by rowid";
        std::vector<std::string> want = {"a|1.5|2024-02-29 10:00:00", "d|-2.25|2024-03-01", "d|-2.25|~"};
        EXPECT_EQ(Select(q.c_str()), want);
        // an array whose fourth row breaks the date rule: three rows stand
        for (int i = 0; i < n; ++i)
            row(i, "arr", i, i == 3 ? "2026-02-30" : "2026-02-28");
        orart_execute(nullptr, &ca, nullptr, 2, n, b.da);
        EXPECT_EQ(ca.sqlcode, -1861) << Msg(ca);
        EXPECT_EQ(ca.sqlerrd[2], 3);
        EXPECT_NE(FullMsg().find("CREATED"), std::string::npos) << FullMsg();
        std::string cnt = std::string("select count(*) || '|' || sum(amount) from ") + table + " where name = 'arr'";
        EXPECT_EQ(One(cnt.c_str()), "3|3");
        // the same array mended runs whole
        row(3, "arr", 3, "2026-02-28");
        orart_execute(nullptr, &ca, nullptr, 2, n, b.da);
        EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);
        EXPECT_EQ(ca.sqlerrd[2], n);
        orart_rollback(nullptr, &ca, nullptr, 0);
    }
}

// The check texts use only SQLite's own functions: another tool can write the table.
TEST_F(OraRules, OtherToolsCanWriteTheTable)
{
    orart_commit(nullptr, &ca, nullptr, 0);
    RawExec("insert into new_t values ('abc', 12.5, '2024-02-29 01:02:03')");
    sqlite3* db = nullptr;
    std::string path = dir + "/data/dbgate/orart.db";
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "insert into new_t (created) values ('2023-02-29')", nullptr, nullptr, nullptr),
              SQLITE_CONSTRAINT);
    EXPECT_NE(std::string(sqlite3_errmsg(db)).find("ORA$1861$CREATED"), std::string::npos) << sqlite3_errmsg(db);
    sqlite3_close(db);
    EXPECT_EQ(One("select name || '|' || amount || '|' || created from new_t"), "abc|12.5|2024-02-29 01:02:03");
}

// The lowest 64-bit integer: the earlier rule took abs() of it, which overflows in SQLite
// (ORA-01426 for any value column); now it is a number like any other.
TEST_F(OraRules, LowestIntegerIsCheckedLikeAnyNumber)
{
    Ok("create table wide_t (n number(38), m number(10))");
    const int64_t lowest = INT64_MIN;
    const Val v{ORART_INTEGER, std::string(reinterpret_cast<const char*>(&lowest), 8)};
    std::string msg;
    EXPECT_EQ(Insert("wide_t", "n", v, &msg), 0) << msg;
    EXPECT_EQ(Insert("wide_t", "m", v, &msg), -1438) << msg;
    EXPECT_NE(msg.find("(M)"), std::string::npos) << msg;
    EXPECT_EQ(Insert("new_t", "amount", v, &msg), -1438) << msg;
    EXPECT_EQ(One("select count(*) from wide_t where n < -9223372036854775807"), "1");
}

// Values written past the layer into a temporary table of a connection of its own, then
// offered to pairs of tables with INSERT OR IGNORE (a rule that does not take a value
// leaves it out), as another tool would write them.
class OraRuleValues : public OraRules {
protected:
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;

    void SetUp() override
    {
        OraRules::SetUp();
        std::string path = dir + "/data/dbgate/orart.db";
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        ASSERT_EQ(sqlite3_exec(db, "create temp table vals (n integer primary key, v)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(db, "insert into vals (v) values (?1)", -1, &put, nullptr), SQLITE_OK);
    }
    void TearDown() override
    {
        sqlite3_finalize(put);
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        OraRules::TearDown();
    }
    template <class Bind>
    void Put(Bind bind)
    {
        bind(put);
        EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
        sqlite3_reset(put);
    }
    // Offers every value to the column c of both tables; the values one keeps and the
    // other does not (at most ten, quoted), and in *pKept how many the first keeps.
    std::vector<std::string> KeptOtherwise(const std::string& a, const std::string& b, int* pKept)
    {
        std::vector<std::string> seen;
        std::string fill = "insert or ignore into " + a + " (rowid, c) select n, v from vals; insert or ignore into " +
                           b + " (rowid, c) select n, v from vals";
        EXPECT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::string differ = "select quote(v) from vals where n in (select rowid from " + a + " except select rowid from " +
                             b + ") or n in (select rowid from " + b + " except select rowid from " + a + ")";
        sqlite3_stmt* q = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, differ.c_str(), -1, &q, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(q) == SQLITE_ROW && seen.size() < 10)
            seen.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        sqlite3_finalize(q);
        std::string count = "select count(*) from " + a;
        EXPECT_EQ(sqlite3_prepare_v2(db, count.c_str(), -1, &q, nullptr), SQLITE_OK);
        *pKept = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
        sqlite3_finalize(q);
        return seen;
    }
};

// The date rule against the last version's over generated values, on columns of every
// built-in collation: texts made of date and time pieces (impossible days, hour 24, 'T' and
// 't', fractions, zones, signs, spaces before and after, a zero byte, a two-byte letter),
// some of the same bytes as blobs, and numbers. Each table keeps exactly what the other keeps.
TEST_F(OraRuleValues, DateRuleKeepsWhatTheLastOneKeptOnEveryCollation)
{
    const char* const kLastRule =
        "c IS NULL OR (length(CAST(c AS BLOB)) = 19 AND datetime(julianday(c)) IS +c) OR "
        "(length(CAST(c AS BLOB)) = 10 AND date(julianday(c)) IS +c)";
    const char* const kCollations[] = {"binary", "nocase", "rtrim"};
    for (const char* coll : kCollations) {
        std::string table = std::string("gen_") + coll;
        Ok(("create table " + table + " (c date collate " + coll + ")").c_str());
        RawExec(("create table last_" + table + " (c date collate " + coll + ", CONSTRAINT \"ORA$1861$C\" CHECK (" +
                 kLastRule + "))")
                    .c_str());
    }
    const char* const years[] = {"0000", "0001", "1900", "2000", "2023", "2024", "9999"};
    const char* const months[] = {"00", "01", "02", "04", "12", "13"};
    const char* const days[] = {"00", "01", "28", "29", "30", "31", "1"};
    const char* const times[] = {"",          " 00:00:00", " 23:59:59", " 24:00:00", " 12:60:00",
                                 " 12:00:60", "T12:00:00", "t12:00:00", " 12:00",    " 12:00:00.5"};
    const std::string fronts[] = {"", " ", "-", "+"};
    const std::string ends[] = {"", " ", "  ", "z", std::string("\0x", 2), "\xC3\xA9"};
    ASSERT_EQ(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), SQLITE_OK);
    int n = 0;
    for (const char* y : years)
        for (const char* m : months)
            for (const char* d : days)
                for (const char* t : times)
                    for (const std::string& f : fronts)
                        for (const std::string& e : ends) {
                            std::string v = f + y + "-" + m + "-" + d + t + e;
                            Put([&](sqlite3_stmt* p) {
                                sqlite3_bind_text(p, 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                            });
                            if (++n % 7 == 0)
                                Put([&](sqlite3_stmt* p) {
                                    sqlite3_bind_blob(p, 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                                });
                        }
    for (double num : {0.0, 1.0, 2460000.5, 2460000.25, 20240229.0, 1e18, -1.0})
        Put([&](sqlite3_stmt* p) { sqlite3_bind_double(p, 1, num); });
    Put([&](sqlite3_stmt* p) { sqlite3_bind_int64(p, 1, 2024022912000000LL); });
    Put([&](sqlite3_stmt* p) { sqlite3_bind_null(p, 1); });
    for (const char* coll : kCollations) {
        SCOPED_TRACE(coll);
        std::string t = std::string("gen_") + coll;
        int kept = 0;
        std::vector<std::string> seen = KeptOtherwise(t, "last_" + t, &kept);
        EXPECT_TRUE(seen.empty()) << seen.size() << " values answered otherwise, first " << seen[0];
        EXPECT_GT(kept, 300);   // the valid dates and times, and the NULL
    }
}

// Bounds of whole-number columns against the last version's real bounds, over numbers at
// and around every bound, as integers, reals and texts, for precisions up to where the
// bound stops being a whole number and past it.
TEST_F(OraRuleValues, WholeBoundsKeepWhatRealBoundsKept)
{
    struct Col {
        const char* decl;   // through the layer
        const char* last;   // the last version's rule on c
    } cols[] = {
        {"number(1)", "c < 1e1 AND c > -1e1"},
        {"number(5)", "c < 1e5 AND c > -1e5"},
        {"number(10,0)", "c < 1e10 AND c > -1e10"},
        {"number(3,-2)", "c < 1e5 AND c > -1e5"},
        {"number(15)", "c < 1e15 AND c > -1e15"},
        {"number(16)", "c < 1e16 AND c > -1e16"},
        {"number(18)", "c < 1e18 AND c > -1e18"},
        {"number(19)", "c < 1e19 AND c > -1e19"},
        {"number(38)", "c < 1e38 AND c > -1e38"},
        {"integer", "c < 1e38 AND c > -1e38"},
    };
    const int nCols = static_cast<int>(sizeof cols / sizeof cols[0]);
    for (int i = 0; i < nCols; ++i) {
        std::string t = "whole_" + std::to_string(i);
        Ok(("create table " + t + " (c " + cols[i].decl + ")").c_str());
        RawExec(("create table last_" + t + " (c " + cols[i].decl + ", CONSTRAINT \"ORA$1722$C\" CHECK (c <= 9e999), " +
                 "CONSTRAINT \"ORA$1438$C\" CHECK (" + cols[i].last + "))")
                    .c_str());
    }
    ASSERT_EQ(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int e = 0; e <= 20; ++e) {
        double p = std::pow(10.0, e);
        for (double sign : {1.0, -1.0})
            for (double r : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), p - 1, p + 1, p - 0.5, p + 0.5}) {
                Put([&](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, sign * r); });
                if (std::fabs(r) < 9.2e18) {
                    int64_t w = static_cast<int64_t>(sign * r);
                    Put([&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, w); });
                }
                std::string text = std::to_string(sign * r);
                Put([&](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, text.c_str(), -1, SQLITE_TRANSIENT); });
            }
        int64_t w = 1;
        for (int k = 0; k < e && k < 18; ++k)
            w *= 10;
        for (int64_t d : {w, w - 1, w + 1, -w, -w + 1, -w - 1})
            Put([&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, d); });
    }
    for (int64_t d : {INT64_MAX, INT64_MIN, INT64_MAX - 1, INT64_MIN + 1, int64_t{0}})
        Put([&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, d); });
    for (double d : {1e300, -1e300, 0.5, -0.5})
        Put([&](sqlite3_stmt* s) { sqlite3_bind_double(s, 1, d); });
    for (const char* text : {"1e5", "100000", "99999", "-1e18", "1000000000000000000", "abc", ""})
        Put([&](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, text, -1, SQLITE_STATIC); });
    Put([&](sqlite3_stmt* s) { sqlite3_bind_blob(s, 1, "\x01", 1, SQLITE_STATIC); });
    Put([&](sqlite3_stmt* s) { sqlite3_bind_null(s, 1); });
    for (int i = 0; i < nCols; ++i) {
        SCOPED_TRACE(cols[i].decl);
        std::string t = "whole_" + std::to_string(i);
        int kept = 0;
        std::vector<std::string> seen = KeptOtherwise(t, "last_" + t, &kept);
        EXPECT_TRUE(seen.empty()) << seen.size() << " values answered otherwise, first " << seen[0];
        EXPECT_GT(kept, 10);
    }
}
