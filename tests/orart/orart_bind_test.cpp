// A DML run's shortcuts against the long way: texts bound terminated (from the
// statement's own copies, or where a STRING item ends) rather than by their length
// alone, no reset before the first row, bindings of values and own copies kept between
// runs. One script of inserts runs both ways and the transcripts (codes, messages, row
// counts, the stored bytes) must be the same. A second script runs one statement whose
// texts come back to the binding it holds (same room, same length) between everything
// that binds, clears or prepares it again.
#include "orart_int.h"
#include "orart_test_util.h"

using namespace orart_test;

namespace {

class OraBind : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        Connect();
    }
    void TearDown() override
    {
        orart::SetBindLongWay(false);
        orart_rollback(nullptr, &ca, nullptr, 1);
        OraTest::TearDown();
    }

    std::vector<std::string> lines;
    void Note(const std::string& what)
    {
        std::string t = what + " " + std::to_string(ca.sqlcode) + " " + std::to_string(ca.sqlerrd[2]);
        if (ca.sqlcode != 0) t += " " + Msg(ca);
        lines.push_back(t);
    }

    // One item per column: a text of type t for the text columns, an integer id.
    struct Item {
        int16_t t;
        std::string bytes;
        int16_t ind = 0;
    };
    void Run(const char* what, int slot, const std::vector<Item>& items, uint32_t cRows = 1)
    {
        Desc b;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            const int32_t L = static_cast<int32_t>(it.bytes.size() / cRows);
            b.Set(static_cast<int>(i), it.t, L, static_cast<int>(cRows));
            std::memcpy(b.At(static_cast<int>(i)), it.bytes.data(), it.bytes.size());
            b.inds[i][0] = it.ind;
        }
        orart_execute(nullptr, &ca, nullptr, slot, cRows, b.da);
        Note(what);
    }

    std::vector<std::string> Script(bool fLong)
    {
        orart::SetBindLongWay(fLong);
        lines.clear();
        Ok("create table ti (id number(6), name varchar2(8), amount number(6,2), created date)");
        Ok("create table tj (id number(6), note varchar2(20))");
        orart_prepare(nullptr, &ca, nullptr, 1, "insert into ti values (:A0, :A1, :A2, :A3)");
        Note("prepare");
        orart_prepare(nullptr, &ca, nullptr, 2, "insert into tj values (:A0, :A1)");
        Note("prepare other");
        auto id = [](int32_t v) { return Item{ORART_INTEGER, std::string(reinterpret_cast<char*>(&v), 4)}; };
        auto chr = [](const std::string& s) { return Item{ORART_CHAR, s}; };
        // Texts of every kind into a checked table: the checks read them through SQL
        // functions (length, julianday, datetime).
        const struct {
            const char* what;
            Item name, amount, created;
        } rows[] = {
            {"plain", chr("abc"), chr("12.5"), chr("2024-02-29 10:11:12")},
            {"date only", chr("x"), chr("-0.25"), chr("2024-03-05")},
            {"trailing spaces", chr("ab  "), chr(" 7 "), chr("2024-03-05 ")},
            {"zero inside", chr(std::string("a\0b", 3)), chr("1"), chr("2024-03-05")},
            {"zero inside a date", chr("z"), chr("1"), chr(std::string("2024-03-05\0 10:00:00", 20))},
            {"zero at the end", chr(std::string("ab\0", 3)), chr(std::string("2\0", 2)), chr("2024-03-05")},
            {"empty is null", chr(""), chr(""), chr("")},
            {"indicator null", Item{ORART_CHAR, "zz", -1}, Item{ORART_CHAR, "1", -1}, Item{ORART_CHAR, "x", -1}},
            {"too long", chr("123456789"), chr("1"), chr("2024-03-05")},
            {"eight bytes", chr("12345678"), chr("1"), chr("2024-03-05")},
            {"number too big", chr("n"), chr("12345.5"), chr("2024-03-05")},
            {"not a number", chr("n"), chr("1x"), chr("2024-03-05")},
            {"bad day", chr("d"), chr("1"), chr("2024-02-30 00:00:00")},
            {"not iso", chr("d"), chr("1"), chr("05-MAR-24")},
            {"iso with T", chr("d"), chr("1"), chr("2024-03-05T10:00:00")},
            {"fractions", chr("d"), chr("1"), chr("2024-03-05 10:00:00.5")},
            {"string ends", Item{ORART_STRING, std::string("str\0zz", 6)}, Item{ORART_STRING, std::string("3\0", 2)},
             Item{ORART_STRING, std::string("2024-01-02 03:04:05\0", 20)}},
            {"string full", Item{ORART_STRING, "full"}, Item{ORART_STRING, "4"}, Item{ORART_STRING, "2024-01-02"}},
            {"string empty", Item{ORART_STRING, std::string("\0abc", 4)}, Item{ORART_STRING, "5"},
             Item{ORART_STRING, std::string("\0", 1)}},
            {"varchar", Item{ORART_VARCHAR, std::string("\3\0vcxzz", 7)}, Item{ORART_VARCHAR, std::string("\1\0" "6", 3)},
             Item{ORART_VARCHAR, std::string("\12\0" "2024-05-06", 12)}},
            {"varchar zero inside", Item{ORART_VARCHAR, std::string("\3\0v\0x", 5)}, chr("7"), chr("2024-05-06")},
            {"varchar2", Item{ORART_VARCHAR2, "v2"}, Item{ORART_VARCHAR2, "8.75"}, Item{ORART_VARCHAR2, "2024-05-06 07:08:09"}},
        };
        int32_t n = 0;
        for (const auto& r : rows) {
            Run(r.what, 1, {id(++n), r.name, r.amount, r.created});
            // Another statement of the connection in between, with a text of its own.
            if (n % 4 == 0) Run("other", 2, {id(n), chr("between " + std::to_string(n))});
        }
        // A run failing at its third item leaves the first two bound from this run; the
        // next run binds every item again.
        Run("bad type", 1, {id(70), chr("bt"), Item{106, "1"}, chr("2024-06-07")});
        Run("after bad type", 1, {id(71), Item{ORART_STRING, std::string("s\0", 2)}, chr("2"), chr("2024-06-08")});
        Run("too few items", 1, {id(72), chr("few")});
        Run("after too few", 1, {id(73), chr("af"), chr("3"), chr("2024-06-09")});
        // Other types and buffers for the same statement between executes.
        Run("rebound", 1, {chr("90"), Item{ORART_VARCHAR2, "rb"}, Item{ORART_FLOAT, std::string("\0\0\x20\x40", 4)},
                          Item{ORART_STRING, std::string("2024-07-08\0", 11)}});
        // Arrays: STRING and CHAR elements, a NULL in one row, a failing row in the middle.
        {
            Desc b;
            const int kRows = 5;
            b.Set(0, ORART_INTEGER, 4, kRows);
            b.Set(1, ORART_STRING, 9, kRows);
            b.Set(2, ORART_CHAR, 4, kRows);
            b.Set(3, ORART_STRING, 20, kRows);
            const char* names[kRows] = {"a1", "a22", "toolongname", "a4", "a5"};
            const char* dates[kRows] = {"2024-08-01", "2024-08-02 12:00:00", "2024-08-03", "2024-08-04", "2024-08-05"};
            for (int i = 0; i < kRows; ++i) {
                int32_t v = 100 + i;
                std::memcpy(b.At(0, i), &v, 4);
                std::strncpy(b.At(1, i), names[i], 9);   // the long one fills its element without a zero
                std::memcpy(b.At(2, i), "1.5 ", 4);
                std::strncpy(b.At(3, i), dates[i], 20);
            }
            b.inds[2][1] = -1;
            orart_execute(nullptr, &ca, nullptr, 1, kRows, b.da);
            Note("array");
            // The same array without its failing row's name.
            std::memcpy(b.At(1, 2), "a3\0", 3);
            orart_execute(nullptr, &ca, nullptr, 1, kRows, b.da);
            Note("array again");
        }
        orart_commit(nullptr, &ca, nullptr, 0);
        Note("commit");
        for (const char* q : {"select rowid || ':' || quote(id) || ':' || typeof(name) || ':' || hex(name) || ':' || "
                              "quote(amount) || ':' || typeof(created) || ':' || hex(created) from ti order by rowid",
                              "select rowid || ':' || id || ':' || quote(note) from tj order by rowid"})
            lines.push_back(Stored(q));
        Ok("drop table ti");
        Ok("drop table tj");
        return lines;
    }

    // Runs of one statement whose texts land in its own rooms at the same length as the
    // binding it holds, and everything that binds, clears or prepares in between.
    std::vector<std::string> HeldScript(bool fLong)
    {
        orart::SetBindLongWay(fLong);
        lines.clear();
        Ok("create table tm (id number(6), name varchar2(8), note varchar2(20))");
        const char* ins = "insert into tm (id, name, note) values (:A0, :A1, :A2)";
        orart_prepare(nullptr, &ca, nullptr, 1, ins);
        Note("prepare");
        int32_t n = 0;
        auto id = [&n]() {
            ++n;
            return Item{ORART_INTEGER, std::string(reinterpret_cast<char*>(&n), 4)};
        };
        auto chr = [](const std::string& s) { return Item{ORART_CHAR, s}; };
        auto run = [&](const char* what, Item name, Item note) { Run(what, 1, {id(), name, note}); };
        int32_t seven = 7;
        const unsigned char date[7] = {120, 124, 5, 6, 8, 9, 10};
        const unsigned char date2[7] = {119, 199, 12, 31, 24, 60, 60};
        const struct {
            const char* what;
            Item name, note;
        } rows[] = {
            {"first", chr("aaa"), chr("n1")},
            {"same again", chr("aaa"), chr("n1")},
            {"same length", chr("bbb"), chr("n2")},
            {"other length", chr("bbbb"), chr("n33")},
            {"back to three", chr("bbc"), chr("n3")},
            {"indicator null", Item{ORART_CHAR, "xyz", -1}, chr("n4")},
            {"after null", chr("ccc"), chr("n5")},
            {"a number", Item{ORART_INTEGER, std::string(reinterpret_cast<char*>(&seven), 4)}, chr("n6")},
            {"after number", chr("ddd"), chr("n7")},
            {"empty is null", chr(""), chr("n8")},
            {"after empty", chr("eee"), chr("n9")},
            {"a date", chr("eef"), Item{ORART_DATE, std::string(reinterpret_cast<const char*>(date), 7)}},
            {"another date", chr("eeg"), Item{ORART_DATE, std::string(reinterpret_cast<const char*>(date2), 7)}},
            {"text as long as a date", chr("eeh"), chr("2023-01-02 03:04:05")},
            {"date after text", chr("eei"), Item{ORART_DATE, std::string(reinterpret_cast<const char*>(date), 7)}},
            {"date null", chr("eej"), Item{ORART_DATE, std::string(reinterpret_cast<const char*>(date), 7), -1}},
            {"date after null", chr("eek"), Item{ORART_DATE, std::string(reinterpret_cast<const char*>(date2), 7)}},
            {"after date", chr("eeg"), chr("n0")},
            {"zero inside", chr(std::string("a\0b", 3)), chr("m1")},
            {"after zero", chr("fff"), chr("m2")},
            {"string ends", Item{ORART_STRING, std::string("fg\0", 3)}, chr("m3")},
            {"after string", chr("fgh"), chr("m4")},
            {"raw", Item{ORART_RAW, "rrr"}, chr("m5")},
            {"after raw", chr("fgi"), chr("m6")},
        };
        for (const auto& r : rows)
            run(r.what, r.name, r.note);
        // The same text prepared again in its slot: the statement is reset and cleared.
        orart_prepare(nullptr, &ca, nullptr, 1, ins);
        Note("prepare again");
        run("after prepare again", chr("ggg"), chr("m7"));
        // Another text in the slot parks this one; preparing it again brings it back.
        orart_prepare(nullptr, &ca, nullptr, 1, "insert into tm (id, note) values (:A0, :A1)");
        Note("prepare other");
        Run("other", 1, {id(), chr("m8")});
        orart_prepare(nullptr, &ca, nullptr, 1, ins);
        Note("prepare back");
        run("after back", chr("ggh"), chr("m9"));
        // The same text in another slot: its own statement, between two of this one.
        orart_prepare(nullptr, &ca, nullptr, 2, ins);
        Note("prepare twin");
        Run("twin", 2, {id(), chr("tw1"), chr("m9")});
        run("after twin", chr("ggi"), chr("m8"));
        // DDL in between: SQLite prepares the statement again on its next step.
        Ok("create index tm_name on tm (name)");
        run("after index", chr("hhh"), chr("p1"));
        Ok("alter table tm add extra number(3)");
        run("after alter", chr("hhi"), chr("p2"));
        // Arrays: same and other lengths, a NULL, then a failing row.
        for (const char* what : {"array", "array failing"}) {
            Desc b;
            const int kRows = 5;
            b.Set(0, ORART_INTEGER, 4, kRows);
            b.Set(1, ORART_STRING, 12, kRows);
            b.Set(2, ORART_CHAR, 3, kRows);
            const char* names[kRows] = {"k1x", "k2x", "k3x", "k4xx", "k5x"};
            for (int i = 0; i < kRows; ++i) {
                ++n;
                std::memcpy(b.At(0, i), &n, 4);
                std::strncpy(b.At(1, i), names[i], 12);
                std::memcpy(b.At(2, i), i % 2 ? "q-1" : "q-2", 3);
            }
            b.inds[1][2] = -1;
            if (std::strcmp(what, "array failing") == 0)
                std::memcpy(b.At(1, 3), "toolongname", 12);
            orart_execute(nullptr, &ca, nullptr, 1, kRows, b.da);
            Note(what);
            run("after array", chr("k5y"), chr("q-3"));
        }
        // A plan built from a bound value: a LIKE prefix on a case-blind index, which only
        // a plain SQLite connection makes (its schema change also prepares ours again).
        orart_commit(nullptr, &ca, nullptr, 0);
        Note("commit before index");
        {
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open_v2((dir + "/data/dbgate/orart.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "create index tm_nocase on tm (name collate nocase)", nullptr, nullptr, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_close(db);
        }
        orart_prepare(nullptr, &ca, nullptr, 3, "update tm set note = 'like' || :A0 where name like :A1");
        Note("prepare like");
        for (const char* pat : {"gg%", "hh%", "k5%"})
            Run(pat, 3, {chr("1"), chr(pat)});
        orart_commit(nullptr, &ca, nullptr, 0);
        Note("commit");
        lines.push_back(Stored("select rowid || ':' || quote(id) || ':' || quote(name) || ':' || quote(note) "
                               "from tm order by rowid"));
        Ok("drop table tm");
        return lines;
    }
};

}  // namespace

TEST_F(OraBind, TextsBoundEndedStoreWhatTheirLengthsSay)
{
    const std::vector<std::string> kept = Script(false);
    const std::vector<std::string> longWay = Script(true);
    EXPECT_EQ(kept, longWay);
    std::string all;
    for (const std::string& x : kept) all += x + "\n";
    // The script reached what it means to show: the checks' errors, inner zeros kept,
    // the array stopping at its failing row.
    EXPECT_NE(all.find("too long -1401 0"), std::string::npos) << all;
    EXPECT_NE(all.find("number too big -1438 0"), std::string::npos) << all;
    EXPECT_NE(all.find("not a number -1722 0"), std::string::npos) << all;
    EXPECT_NE(all.find("bad day -1861 0"), std::string::npos) << all;
    EXPECT_NE(all.find("array -1401 2"), std::string::npos) << all;
    EXPECT_NE(all.find("array again 0 5"), std::string::npos) << all;
    EXPECT_NE(all.find("bad type -1460 0"), std::string::npos) << all;
    EXPECT_NE(all.find("too few items -1008 0"), std::string::npos) << all;
    EXPECT_NE(all.find(":text:610062:"), std::string::npos) << "a zero inside a name stays\n" << all;
}

TEST_F(OraBind, TextsKeptBoundServeAsTheLongWay)
{
    const std::vector<std::string> kept = HeldScript(false);
    const std::vector<std::string> longWay = HeldScript(true);
    EXPECT_EQ(kept, longWay);
    std::string all;
    for (const std::string& x : kept) all += x + "\n";
    // The script reached its edges: the array stopped at its failing row, the LIKE
    // updates found their rows.
    EXPECT_NE(all.find("array failing -1401 3"), std::string::npos) << all;
    EXPECT_NE(all.find("'ggh':'like1'"), std::string::npos) << all;
    EXPECT_NE(all.find("'hhi':'like1'"), std::string::npos) << all;
    EXPECT_NE(all.find("'k5y':'like1'"), std::string::npos) << all;
    EXPECT_NE(all.find(":'ccc':'n5'"), std::string::npos) << all;
    EXPECT_NE(all.find(":'eek':'1999-12-31 23:59:59'"), std::string::npos) << all;
}
