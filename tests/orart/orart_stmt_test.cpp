// Statement sequences of the engines: array EXECUTE, OPEN/DESCRIBE/array FETCH,
// conversions both ways, errors, and transactions with open cursors.
#include "orart_test_util.h"

using namespace orart_test;

namespace {

// Fixture for the tests below. A test starts with an open session and a fixed date format, and the
// outcome of a runtime call is read from ca, which later calls overwrite, so checks must come
// before the next call.
class OraStmt : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        Connect();
        // Date columns are filled from plain text such as '2024-01-02 03:04:05', which has to
        // match the session format. Tests that switch the format insert their dates first.
        Ok("alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'");
    }
    void TearDown() override
    {
        // A last argument of 1 rolls back and also ends the session, so rows a test left
        // uncommitted are dropped before the base class cleans up.
        orart_rollback(nullptr, &ca, nullptr, 1);
        OraTest::TearDown();
    }
    // Inserts rows 1..n of (n, 'name n') through one array EXECUTE.
    void InsertRows(int n)
    {
        // The rows inserted here stay uncommitted. A test that needs them to outlive a later
        // rollback must commit after this call; the table itself remains after a rollback.
        Ok("create table r (id number(10) primary key, name varchar2(20))");
        orart_prepare(nullptr, &ca, nullptr, 1, "insert into r values (:A0, :A1)");
        ASSERT_EQ(ca.sqlcode, 0);
        Desc b;
        // Set takes the item, the external type, the width of one element and the number of
        // elements. The STRING width of 21 holds the 20 characters of the column plus the
        // terminating zero.
        b.Set(0, ORART_INTEGER, 4, n);
        b.Set(1, ORART_STRING, 21, n);
        for (int i = 0; i < n; ++i) {
            int32_t v = i + 1;
            memcpy(b.At(0, i), &v, 4);
            snprintf(b.At(1, i), 21, "name %d", i + 1);
        }
        // The count tells EXECUTE how many elements of the arrays to use, so it must not exceed
        // the n rows given to Set above.
        orart_execute(nullptr, &ca, nullptr, 1, static_cast<uint32_t>(n), b.da);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        ASSERT_EQ(ca.sqlerrd[2], n);
    }
};

}  // namespace

// A failure in the middle of an array EXECUTE keeps the rows already inserted, reports how many
// there were, and does not try the elements after it.
TEST_F(OraStmt, ArrayExecuteStopsAtTheFailingRow)
{
    // Takes keys 1 to 3, so that the 2 in the ids below collides with the primary key.
    InsertRows(3);
    orart_prepare(nullptr, &ca, nullptr, 2, "insert into r values (:A0, :A1)");
    Desc b;
    const int n = 6;
    b.Set(0, ORART_INTEGER, 4, n);
    b.Set(1, ORART_CHAR, 5, n);   // CHAR elements of the column size, as array binds send them
    int ids[n] = {10, 11, 12, 2, 13, 14};   // the fourth row repeats key 2
    for (int i = 0; i < n; ++i) {
        memcpy(b.At(0, i), &ids[i], 4);
        memcpy(b.At(1, i), "abcde", 5);
    }
    // Indicators are indexed by item and then by row, so this marks the name of id 11 as NULL
    // although its buffer holds "abcde".
    b.inds[1][1] = -1;   // row 2 sends NULL
    orart_execute(nullptr, &ca, nullptr, 2, n, b.da);
    EXPECT_EQ(ca.sqlcode, -1);
    // Ids 10, 11 and 12 went in before the duplicate 2, hence 3. In the query below count(*) gives
    // 3, while count(name) skips the NULL and gives 2.
    EXPECT_EQ(ca.sqlerrd[2], 3);
    EXPECT_EQ(Msg(ca).substr(0, 29), "ORA-00001: unique constraint ");
    // the rows before the failing one stand
    EXPECT_EQ(One("select count(*), count(name) from r where id >= 10"), "3|2");
    // With a last argument of 0 the session stays open, so the count can still be read.
    orart_rollback(nullptr, &ca, nullptr, 0);
    EXPECT_EQ(One("select count(*) from r"), "0");   // the table's own rows were never committed
}

// A FETCH that cannot fill its batch returns 1403 but still delivers the rows it found. The row
// count in sqlerrd[2] adds up over the fetches of one cursor.
TEST_F(OraStmt, ArrayFetchCountsAndTheShortLastBatch)
{
    InsertRows(25);
    orart_commit(nullptr, &ca, nullptr, 0);
    // Element k of both vectors belongs to the k-th FETCH. With 25 rows the batches hold 10, 10
    // and 5, so the third gives 1403. With 20 rows the second batch is exactly full and gives 0,
    // and it takes a third, empty one to reach 1403.
    struct Case {
        const char* where;
        std::vector<int> codes, totals;
    } cases[] = {
        {"", {0, 0, 1403, 1403}, {10, 20, 25, 25}},
        {"where id <= 20", {0, 0, 1403}, {10, 20, 20}},
        {"where id > 100", {1403}, {0}},
    };
    for (const Case& c : cases) {
        std::string sql = std::string("select id, name from r ") + c.where + " order by id";
        Desc sel;
        ASSERT_EQ(Query(sel, sql.c_str()), 0) << Msg(ca);
        sel.Set(0, ORART_INTEGER, 4, 10);
        // A VARCHAR element starts with a two-byte length, so 22 leaves room for the 20 characters
        // of the column.
        sel.Set(1, ORART_VARCHAR, 22, 10);
        int expectId = 1;
        for (size_t k = 0; k < c.codes.size(); ++k) {
            orart_fetch(nullptr, &ca, nullptr, 0, 10, sel.da);
            EXPECT_EQ(ca.sqlcode, c.codes[k]) << sql << " fetch " << k;
            EXPECT_EQ(ca.sqlerrd[2], c.totals[k]) << sql << " fetch " << k;
            // Turns the running total into the size of this batch: for 25 rows the third FETCH has
            // 25 - 20 = 5 and the fourth 25 - 25 = 0. Elements past that size are not compared.
            int got = c.totals[k] - (k ? c.totals[k - 1] : 0);
            for (int i = 0; i < got; ++i, ++expectId) {
                EXPECT_EQ(sel.Num<int32_t>(0, i), expectId);
                EXPECT_EQ(sel.Varchar(1, i), "name " + std::to_string(expectId));
            }
        }
        orart_close(nullptr, &ca, nullptr, 0);
        EXPECT_EQ(ca.sqlcode, 0);
    }
}

// Checks names, types, nullability and sizes for declared columns and for expressions. One row is
// inserted so that expressions have a value to be typed from.
TEST_F(OraStmt, DescribeLikeOracle)
{
    Ok("create table d (v varchar2(30), c char(10), n number(10,2), u number, f float, r real, i integer, "
       "dt date, rw raw(16), lg long, k number(5) not null, \"MixedCase\" varchar2(5))");
    Ok("insert into d values ('v', 'c', 1.5, 2, 3.5, 4.5, 6, '2024-01-01 00:00:00', x'01', 'l', 7, 'm')");
    Desc sel;
    orart_prepare(nullptr, &ca, nullptr, 0,
                  "select v, c, n, u, f, r, i, dt, rw, lg, k, count(*) over () cnt, 1.5 * n \"Prod\", "
                  "'2020-02-03 04:05:06' lit, \"MixedCase\" from d");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    orart_open(nullptr, &ca, nullptr, 0, nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    // N is the number of items the descriptor has room for. Five is too few for the 15 items of
    // the query, and the next call with N = 32 shows that a describe can simply be repeated.
    sel.da->N = 5;
    orart_describe_select(nullptr, &ca, nullptr, 0, sel.da);
    EXPECT_EQ(sel.da->F, -15);   // too small: the count found, negative
    sel.da->N = 32;
    orart_describe_select(nullptr, &ca, nullptr, 0, sel.da);
    ASSERT_EQ(sel.da->F, 15);
    // Expected description of one item. A len of -1 marks a NUMBER, whose L is split into
    // precision and scale instead of being compared as a length. NUMBER without a declared
    // precision is expected as 0 and -127; FLOAT and REAL have the binary precisions 126 and 63.
    struct Want {
        const char* name;
        int type;
        bool nullable;
        int len;     // non-NUMBER length
        int prec, scale;
    } want[] = {
        {"V", 1, true, 30, 0, 0},        {"C", 96, true, 10, 0, 0},      {"N", 2, true, -1, 10, 2},
        {"U", 2, true, -1, 0, -127},     {"F", 2, true, -1, 126, -127},  {"R", 2, true, -1, 63, -127},
        {"I", 2, true, -1, 38, 0},       {"DT", 12, true, 7, 0, 0},      {"RW", 23, true, 16, 0, 0},
        {"LG", 8, true, 0, 0, 0},        {"K", 2, false, -1, 5, 0},      {"CNT", 2, true, -1, 0, -127},
        {"Prod", 2, true, -1, 0, -127},  {"LIT", 96, true, 19, 0, 0},     {"MixedCase", 1, true, 5, 0, 0},
    };
    for (int i = 0; i < 15; ++i) {
        const Want& w = want[i];
        int16_t t = sel.da->T[i];
        int fNull = 0;
        // T carries the nullable flag together with the type code. The call writes the bare type
        // back into t, so the type can be compared only after it.
        orart_sqlnult(nullptr, &t, &t, &fNull);
        // The name is taken with its length from C, not read up to a terminating zero.
        EXPECT_EQ(std::string(sel.da->S[i], sel.da->C[i]), w.name) << i;
        EXPECT_EQ(t, w.type) << w.name;
        EXPECT_EQ(fNull != 0, w.nullable) << w.name;
        if (w.len >= 0) {
            EXPECT_EQ(sel.da->L[i], w.len) << w.name;
        } else {
            int p, s;
            // For a NUMBER item L packs both values: n number(10,2) must come apart as 10 and 2.
            orart_sqlpr2t(nullptr, &sel.da->L[i], &p, &s);
            EXPECT_EQ(p, w.prec) << w.name;
            EXPECT_EQ(s, w.scale) << w.name;
        }
    }
}

// A TO_CHAR item is text in the format it asked for, even when its value looks like a
// stored date; other expressions are still typed from their value.
TEST_F(OraStmt, ToCharItemsAreText)
{
    Ok("create table d (dt date)");
    Ok("insert into d values ('2024-01-02 03:04:05')");
    // Changed after the insert, which needs the fixture's format. From here a DATE item is fetched
    // as 02-JAN-24 while TO_CHAR keeps its own format, so the text shows which way an item was
    // treated.
    Ok("alter session set nls_date_format = 'DD-MON-RR'");
    struct Case {
        const char* item;
        int16_t type;
        const char* text;   // fetched as STRING
    } cases[] = {
        {"to_char(dt, 'YYYY-MM-DD HH24:MI:SS')", ORART_VARCHAR2, "2024-01-02 03:04:05"},
        {"to_char(dt, 'YYYY-MM-DD HH24:MI:SS') a", ORART_VARCHAR2, "2024-01-02 03:04:05"},
        {"TO_CHAR (dt, 'YYYY-MM-DD HH24:MI:SS') as \"A b\"", ORART_VARCHAR2, "2024-01-02 03:04:05"},
        {"max(dt)", ORART_DATE, "02-JAN-24"},
        {"to_char(dt, 'YYYY-MM-DD HH24:MI:SS') || ' '", ORART_VARCHAR2, "2024-01-02 03:04:05 "},
        {"dt", ORART_DATE, "02-JAN-24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        orart_prepare(nullptr, &ca, nullptr, 0, (std::string("select ") + c.item + " from d").c_str());
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        orart_open(nullptr, &ca, nullptr, 0, nullptr);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        Desc sel;
        sel.da->N = 4;
        orart_describe_select(nullptr, &ca, nullptr, 0, sel.da);
        ASSERT_EQ(sel.da->F, 1);
        int16_t t = sel.da->T[0];
        int fNull = 0;
        orart_sqlnult(nullptr, &t, &t, &fNull);
        EXPECT_EQ(t, c.type);
        // The describe ran with room for four items; the FETCH uses one, so N is lowered to match
        // the single buffer set below.
        sel.da->N = 1;
        sel.Set(0, ORART_STRING, 40);
        orart_fetch(nullptr, &ca, nullptr, 0, 1, sel.da);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        EXPECT_STREQ(sel.At(0), c.text);
        orart_close(nullptr, &ca, nullptr, 0);
    }
}

// One value of a column, fetched into one buffer type.
TEST_F(OraStmt, FetchConversions)
{
    // The rows are addressed by rowid in insert order: row 1 has a value in each column, row 2 a
    // NULL text and -0.5, row 3 text that is no number, and row 4 numeric text and a number too
    // large for four bytes.
    Ok("create table v (s varchar2(40), n number, d date, b raw(8), ch char(5))");
    Ok("insert into v values ('abcdef', 12345.5, '2024-03-05 10:20:30', x'DEADBEEF', 'ab')");
    Ok("insert into v values (null, -0.5, null, null, null)");
    Ok("insert into v values ('xyz', 123456, null, null, null)");
    Ok("insert into v values ('1.25', 1e10, null, null, null)");
    struct Case {
        const char* expr;
        int row;          // 1-based row of v
        // External type and width of the buffer decide the result. The number 12345.5 is rounded
        // to "12346" in five characters, while 123456 in three becomes "###". As INTEGER the
        // fraction is dropped, and 1e10 fits eight bytes but gives -1455 in four.
        int16_t t;
        int32_t L;
        // Whether the item has an indicator. With one, a cut value reports its full length and a
        // NULL reports -1, both with sqlcode 0. Without one, the same cases give -1406 and -1405.
        bool ind;
        int code;         // sqlcode of the FETCH
        // The whole buffer of L bytes. In NUMBER form 123456 is C3 0D 23 39: an exponent byte,
        // then the base-100 digits 12, 34 and 56 each stored plus one. In DATE form century and
        // year are stored plus 100, and hour, minute and second plus one, so 10:20:30 is 0B 15 1F.
        std::string bytes;
        int16_t indicator;
    } cases[] = {
        {"s", 1, ORART_VARCHAR2, 10, true, 0, std::string("abcdef\0\0\0\0", 10), 0},
        {"s", 1, ORART_CHAR, 8, true, 0, "abcdef  ", 0},
        {"s", 1, ORART_STRING, 8, true, 0, std::string("abcdef\0\0", 8), 0},
        {"s", 1, ORART_VARCHAR, 10, true, 0, std::string("\6\0abcdef\0\0", 10), 0},
        {"s", 1, ORART_VARCHAR2, 3, true, 0, "abc", 6},          // cut: the indicator has the length
        {"s", 1, ORART_STRING, 4, true, 0, std::string("abc\0", 4), 6},
        {"s", 1, ORART_VARCHAR2, 3, false, -1406, "abc", 0},
        {"s", 2, ORART_VARCHAR2, 4, true, 0, std::string("\0\0\0\0", 4), -1},
        {"s", 2, ORART_VARCHAR2, 4, false, -1405, std::string("\0\0\0\0", 4), 0},
        {"n", 1, ORART_VARCHAR2, 13, true, 0, std::string("12345.5\0\0\0\0\0\0", 13), 0},
        {"n", 2, ORART_STRING, 6, true, 0, std::string("-.5\0\0\0", 6), 0},
        {"n", 3, ORART_VARCHAR2, 3, true, 0, "###", 6},          // no room for the number
        {"n", 1, ORART_VARCHAR2, 5, true, 0, "12346", 7},        // the fraction gives way first
        {"n", 1, ORART_INTEGER, 4, true, 0, std::string("\x39\x30\0\0", 4), 0},   // 12345
        {"n", 4, ORART_INTEGER, 4, true, -1455, std::string(4, '\0'), 0},
        {"n", 4, ORART_INTEGER, 8, true, 0, std::string("\0\xE4\x0B\x54\x02\0\0\0", 8), 0},
        {"s", 3, ORART_INTEGER, 4, true, -1454, std::string(4, '\0'), 0},
        {"s", 4, ORART_FLOAT, 8, true, 0, std::string("\0\0\0\0\0\0\xF4\x3F", 8), 0},   // 1.25
        {"n", 2, ORART_FLOAT, 4, true, 0, std::string("\0\0\0\xBF", 4), 0},             // -0.5f
        {"n", 3, ORART_NUMBER, 22, true, 0, std::string("\xC3\x0D\x23\x39", 4) + std::string(18, '\0'), 0},
        {"n", 2, ORART_NUMBER, 4, true, 0, std::string("\x3F\x33\x66\0", 4), 0},
        {"0", 1, ORART_NUMBER, 2, true, 0, std::string("\x80\0", 2), 0},
        {"d", 1, ORART_VARCHAR, 22, true, 0, std::string("\x13\0", 2) + "2024-03-05 10:20:30" + std::string(1, '\0'), 0},
        {"d", 1, ORART_DATE, 7, true, 0, "\x78\x7C\x03\x05\x0B\x15\x1F", 0},
        {"b", 1, ORART_RAW, 6, true, 0, std::string("\xDE\xAD\xBE\xEF\0\0", 6), 0},
        {"b", 1, ORART_VARRAW, 6, true, 0, std::string("\4\0\xDE\xAD\xBE\xEF", 6), 0},
        {"b", 1, ORART_VARCHAR2, 8, true, 0, "DEADBEEF", 0},
        {"b", 1, ORART_RAW, 2, true, 0, "\xDE\xAD", 4},
        {"ch", 1, ORART_VARCHAR, 7, true, 0, std::string("\5\0ab   ", 7), 0},   // CHAR values come padded
        {"s", 1, 104, 4, true, -1460, std::string(4, '\0'), 0},
    };
    for (const Case& c : cases) {
        std::string sql = std::string("select ") + c.expr + " from v where rowid = " + std::to_string(c.row);
        Desc sel;
        ASSERT_EQ(Query(sel, sql.c_str()), 0) << sql << Msg(ca);
        sel.Set(0, c.t, c.L, 1, c.ind);
        // The comparison below covers the full width, so bytes that the FETCH leaves alone, as
        // after a conversion error, need a known value.
        memset(sel.At(0), 0, static_cast<size_t>(c.L));
        orart_fetch(nullptr, &ca, nullptr, 0, 1, sel.da);
        std::string what = sql + " T=" + std::to_string(c.t) + " L=" + std::to_string(c.L);
        EXPECT_EQ(ca.sqlcode, c.code) << what << " " << Msg(ca);
        EXPECT_EQ(sel.Str(0), c.bytes) << what;
        if (c.ind) {
            EXPECT_EQ(sel.inds[0][0], c.indicator) << what;
        }
        // A positive indicator means the value did not fit, and that must also raise the warning
        // flag. It covers the numbers that lost digits as well as cut text.
        if (c.indicator > 0) {
            EXPECT_EQ(ca.sqlwarn[1], 'W') << what;
        }
    }
}

// The session format drives both the text of a fetched DATE and the conversions that name no
// format.
TEST_F(OraStmt, DateFormatOfTheSession)
{
    Ok("create table dd (d date)");
    Ok("insert into dd values ('2024-03-05 14:20:30')");
    struct Case {
        const char* fmt;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd hh24:mi:ss", "2024-03-05 14:20:30"},
        {"DD-MON-RR", "05-MAR-24"},
        {"Dy DD.MM.YYYY HH:MI AM", "Tue 05.03.2024 02:20 PM"},
        {"fmMonth dd, yyyy", "March 5, 2024"},
    };
    for (const Case& c : cases) {
        std::string alter = std::string("alter session set nls_date_format = '") + c.fmt + "'";
        Ok(alter.c_str());
        EXPECT_EQ(One("select d from dd"), c.text) << c.fmt;
        // All three calls use the session format, so the text must survive the way to a date and
        // back. With DD-MON-RR the time of day is lost on the way, but the text stays 05-MAR-24.
        EXPECT_EQ(One("select to_char(to_date(to_char(d))) from dd"), c.text) << c.fmt;
    }
    EXPECT_EQ(Exec("alter session set nls_date_format = 'yyyy-qq'"), -1821);
    EXPECT_EQ(Exec("select to_date('2024-02-30', 'yyyy-mm-dd') from dual"), 0);   // a query runs on OPEN only
    Desc sel;
    // Here the OPEN is included, so the conversion error appears. February 30 is a bad day, -1847,
    // while month 13 below is a bad month, -1843.
    EXPECT_EQ(Query(sel, "select to_date('2024-02-30', 'yyyy-mm-dd') from dual"), -1847);
    EXPECT_EQ(Query(sel, "select to_date('2024-13-01', 'yyyy-mm-dd') from dual"), -1843);
}

// Binds of each external type, read back through the database.
TEST_F(OraStmt, BindConversions)
{
    // The column has no declared type, so the stored value keeps the form the bind gave it and
    // typeof can show it.
    Ok("create table b (x)");
    struct Case {
        int16_t t;
        // The raw buffer, whose size is also the declared width; that is how INTEGER is tried with
        // 1, 2, 4 and 8 bytes. The NUMBER bytes C2 02 18 2E hold the digits 1, 23 and 45 plus one
        // each, giving 123.45; in a negative number a digit is subtracted from 101, so 3E 64 66 is
        // -1.
        std::string bytes;
        int16_t ind;
        const char* back;   // typeof(x) || ':' || x
    } cases[] = {
        {ORART_VARCHAR2, "abc", 0, "text:abc"},
        {ORART_VARCHAR2, "", 0, "null:~"},             // Oracle's empty text is NULL
        {ORART_CHAR, "ab  ", 0, "text:ab  "},
        {ORART_STRING, std::string("abc\0zz", 6), 0, "text:abc"},
        {ORART_VARCHAR, std::string("\2\0abzz", 6), 0, "text:ab"},
        {ORART_INTEGER, std::string("\xFE", 1), 0, "integer:-2"},
        {ORART_INTEGER, std::string("\xFE\xFF", 2), 0, "integer:-2"},
        {ORART_INTEGER, std::string("\x40\x42\x0F\0", 4), 0, "integer:1000000"},
        {ORART_INTEGER, std::string("\0\0\0\0\1\0\0\0", 8), 0, "integer:4294967296"},
        {ORART_FLOAT, std::string("\0\0\x20\x40", 4), 0, "real:2.5"},
        {ORART_FLOAT, std::string("\0\0\0\0\0\0\x04\xC0", 8), 0, "real:-2.5"},
        {ORART_NUMBER, std::string("\xC2\x02\x18\x2E", 4), 0, "real:123.45"},
        {ORART_NUMBER, std::string("\x3E\x64\x66", 3), 0, "integer:-1"},
        {ORART_DATE, std::string("\x78\x7C\x03\x05\x0B\x15\x1F", 7), 0, "text:2024-03-05 10:20:30"},
        {ORART_RAW, std::string("\x01\xFF", 2), 0, "blob:01FF"},
        {ORART_VARRAW, std::string("\1\0\x7F\0", 4), 0, "blob:7F"},
        {ORART_VARCHAR2, "abc", -1, "null:~"},
    };
    for (const Case& c : cases) {
        // Leaves a single row per case, since the query below reads the whole table.
        Ok("delete from b");
        orart_prepare(nullptr, &ca, nullptr, 4, "insert into b values (:A0)");
        Desc bd;
        bd.Set(0, c.t, static_cast<int32_t>(c.bytes.size()));
        memcpy(bd.At(0), c.bytes.data(), c.bytes.size());
        bd.inds[0][0] = c.ind;
        orart_execute(nullptr, &ca, nullptr, 4, 1, bd.da);
        ASSERT_EQ(ca.sqlcode, 0) << c.t << " " << Msg(ca);
        orart_commit(nullptr, &ca, nullptr, 0);
        // hex() is not in the dialect: read past the guard
        EXPECT_EQ(Stored("select typeof(x) || ':' || coalesce(case when typeof(x) = 'blob' then hex(x) end, x, '~') "
                         "from b"),
                  c.back + std::string("\n"))
            << "type " << c.t;
    }
    // a type the run time does not know
    orart_prepare(nullptr, &ca, nullptr, 4, "insert into b values (:A0)");
    Desc bd;
    bd.Set(0, 106, 4);
    orart_execute(nullptr, &ca, nullptr, 4, 1, bd.da);
    EXPECT_EQ(ca.sqlcode, -1460);
    // The statement has a placeholder, so executing it without a descriptor must report the
    // missing bind. The failed call above leaves the prepared statement usable, and the loop below
    // relies on that too.
    orart_execute(nullptr, &ca, nullptr, 4, 1, nullptr);
    EXPECT_EQ(ca.sqlcode, -1008);
    // widths no host number has
    for (auto [t, L] : {std::pair<int16_t, int32_t>{ORART_INTEGER, 3}, {ORART_INTEGER, 16}, {ORART_FLOAT, 1},
                        {ORART_FLOAT, 2}, {ORART_FLOAT, 16}}) {
        Desc bad;
        bad.Set(0, t, L);
        orart_execute(nullptr, &ca, nullptr, 4, 1, bad.da);
        EXPECT_EQ(ca.sqlcode, -1460) << "type " << t << " L=" << L;
    }
}

// Checks that failures surface with Oracle's codes and message prefix. The statements with code 0
// sit next to failing ones to mark the limits, such as 'abcde' against 'abcdef' for varchar2(5).
TEST_F(OraStmt, OracleErrors)
{
    Ok("create table e (id number(4) primary key, nm varchar2(10) not null)");
    Ok("insert into e values (1, 'a')");
    // Small limits for the size checks: number(4,2) leaves two digits before the point, so 123.4
    // gives -1438, while the text '12.5' is converted and fits.
    Ok("create table lim (s varchar2(5), n number(4,2), d date, c char(2), r raw(2))");
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"select * from missing_table", -942},
        {"create table e (x number)", -955},
        {"insert into e values (1, 'b')", -1},
        {"insert into e values (2, null)", -1400},
        {"insert into e values (2, '')", -1400},
        {"update e set nm = null", -1407},
        {"selec * from e", -900},
        {"select * frm e", -933},
        {"select nosuch from e", -904},
        {"select * from e;", -911},
        {"select * from e where (id = 1", -907},
        {"select id from e where id = 1 or e.nm(+) = 'a'", -1719},
        {"select 1 / 0 from dual", -1476},
        {"select to_number('x1') from dual", -1722},
        {"insert into e values (3)", -947},
        {"select * from ORART$USERS", -1031},
        {"attach database '/tmp/x.db' as x", -900},
        {"pragma journal_mode = delete", -900},
        {"select * from pragma_table_info('e')", -1031},
        {"insert into lim (s) values ('abcdef')", -1401},
        {"insert into lim (s, c, r) values ('abcde', 'ab', x'0102')", 0},
        {"update lim set s = 'toolong'", -1401},
        {"insert into lim (c) values ('abc')", -1401},
        {"insert into lim (r) values (x'010203')", -1401},
        {"insert into lim (n) values (123.4)", -1438},
        {"insert into lim (n) values ('12a')", -1722},
        {"insert into lim (n) values ('12.5')", 0},
        {"insert into lim (d) values ('2024-02-30 00:00:00')", -1861},
        {"insert into lim (d) values ('2024-02-29 23:59:59')", 0},
        {"grant select on e to public", 0},
        {"grant frobnicate on e to public", -990},
    };
    for (const Case& c : cases) {
        Desc sel;
        // The steps run until one sets a code, so a case does not depend on whether PREPARE, OPEN,
        // describe or FETCH finds the error. Statements that are not queries go through OPEN here
        // as well.
        orart_prepare(nullptr, &ca, nullptr, 0, c.sql);
        if (ca.sqlcode == 0) {
            orart_open(nullptr, &ca, nullptr, 0, nullptr);
            if (ca.sqlcode == 0) {
                sel.da->N = 32;
                orart_describe_select(nullptr, &ca, nullptr, 0, sel.da);
                for (int i = 0; i < sel.da->F; ++i)
                    sel.Set(i, ORART_VARCHAR, 60);
                sel.da->N = sel.da->F;
                // Statements without a select list have nothing to fetch, and a FETCH would
                // replace the code being tested.
                if (sel.da->F > 0)
                    orart_fetch(nullptr, &ca, nullptr, 0, 1, sel.da);
            }
        }
        EXPECT_EQ(ca.sqlcode, c.code) << c.sql << ": " << Msg(ca);
        if (c.code < 0) {
            char want[32];
            // The code is padded to five digits, so -942 becomes "ORA-00942: ", which is the 11
            // characters compared below.
            snprintf(want, sizeof want, "ORA-%05d: ", -c.code);
            EXPECT_EQ(Msg(ca).substr(0, 11), want) << c.sql;
        }
    }
    // None of the rejected inserts into e may have left a row behind.
    EXPECT_EQ(One("select count(*) from e"), "1");
}

TEST_F(OraStmt, CursorsSurviveCommitAndRollback)
{
    InsertRows(30);
    // Committed so that the rollback further down undoes row 101 alone and not the rows being
    // fetched.
    orart_commit(nullptr, &ca, nullptr, 0);
    Desc sel;
    ASSERT_EQ(Query(sel, "select id from r order by id"), 0);
    sel.Set(0, ORART_INTEGER, 4, 10);
    orart_fetch(nullptr, &ca, nullptr, 0, 10, sel.da);
    ASSERT_EQ(ca.sqlcode, 0);
    Ok("insert into r values (100, 'x')");
    orart_commit(nullptr, &ca, nullptr, 0);
    ASSERT_EQ(ca.sqlcode, 0);
    orart_fetch(nullptr, &ca, nullptr, 0, 10, sel.da);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    // The commit did not close or rewind the cursor: the second batch continues at 11.
    EXPECT_EQ(sel.Num<int32_t>(0, 0), 11);
    Ok("insert into r values (101, 'y')");
    orart_rollback(nullptr, &ca, nullptr, 0);
    ASSERT_EQ(ca.sqlcode, 0);
    orart_fetch(nullptr, &ca, nullptr, 0, 10, sel.da);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    // After the rollback the third batch is 21 to 30. It is exactly full, so the code is still 0,
    // and the running total reaches 30.
    EXPECT_EQ(sel.Num<int32_t>(0, 9), 30);
    EXPECT_EQ(ca.sqlerrd[2], 30);
    // The 30 original rows plus the committed row 100; row 101 was rolled back.
    EXPECT_EQ(One("select count(*) from r"), "31");
    // a second statement slot works beside the open cursor
    EXPECT_EQ(One("select max(id) from r"), "100");
}

TEST_F(OraStmt, ReleaseEndsTheSessionAndRollsBackOnRollbackRelease)
{
    InsertRows(2);
    orart_commit(nullptr, &ca, nullptr, 0);
    Ok("insert into r values (3, 'c')");
    // Release with rollback: row 3 is lost and the session ends, so the next statement fails with
    // -1012 until Connect is called again.
    orart_rollback(nullptr, &ca, nullptr, 1);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(Exec("select 1 from dual"), -1012);
    Connect();
    EXPECT_EQ(One("select count(*) from r"), "2");
    // Key 3 is free again because the first insert was undone. This time the release goes with a
    // commit, so the row is there after the next Connect.
    Ok("insert into r values (3, 'c')");
    orart_commit(nullptr, &ca, nullptr, 1);
    Connect();
    EXPECT_EQ(One("select count(*) from r"), "3");
}

TEST_F(OraStmt, OpenUsesTheBindsOfItsTime)
{
    InsertRows(5);
    orart_prepare(nullptr, &ca, nullptr, 0, "select name from r where id = :A0 or name = :A1 order by id");
    Desc b;
    // Id 4 and "name 2" pick two different rows, so both binds have to arrive for the count of 2
    // below.
    b.Int(0, 4);
    b.Text(1, "name 2", ORART_CHAR);
    orart_open(nullptr, &ca, nullptr, 0, b.da);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    b.Int(0, 1);   // changing the buffers after OPEN changes nothing
    b.Text(1, "zzz");
    Desc sel;
    sel.da->N = 1;
    sel.Set(0, ORART_STRING, 20, 5);
    orart_fetch(nullptr, &ca, nullptr, 0, 5, sel.da);
    // Two rows were found for a batch of five, hence 1403 with both rows delivered. Had the FETCH
    // read the changed buffers, it would have returned "name 1" instead.
    EXPECT_EQ(ca.sqlcode, 1403);
    EXPECT_EQ(ca.sqlerrd[2], 2);
    EXPECT_STREQ(sel.At(0, 0), "name 2");
    EXPECT_STREQ(sel.At(0, 1), "name 4");
}
