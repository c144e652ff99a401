// The run time's per-call shortcuts (a thread's remembered session, the quick column
// deliveries of a fetch) against the long way: one script run both ways must leave the
// same sqlca and the same buffer bytes after every call.
#include "orart_int.h"
#include "orart_test_util.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

using namespace orart_test;

namespace {

struct Item {
    int16_t t;
    int32_t L;
    bool fInd;
};
using Layout = std::vector<Item>;

const char kQuery[] = "select n, f, s, c, d, x from t order by k";

class OraShortcut : public OraTest {
protected:
    std::string log;

    void TearDown() override
    {
        orart::g_fLongWay = false;
        OraTest::TearDown();
    }

    // The transcripts of a script run the quick way, then the long way; the work is
    // committed after both.
    template <class Script>
    std::pair<std::string, std::string> BothWays(Script script)
    {
        std::string quick, slow;
        script();
        quick.swap(log);
        orart::g_fLongWay = true;
        script();
        slow.swap(log);
        Release();
        return {quick, slow};
    }

    // The sqlca after a call: code, message, warnings, rows, then every byte of it; it is
    // then filled with a pattern but for the code the scripts read, so bytes the next call
    // leaves unwritten show.
    void Note(const std::string& what)
    {
        char w[9] = {};
        for (int i = 0; i < 8; ++i) w[i] = ca.sqlwarn[i] ? ca.sqlwarn[i] : '.';
        log += what + ": " + std::to_string(ca.sqlcode) + " [" + Msg(ca) + "] " + w + " " +
               std::to_string(ca.sqlerrd[2]) + "\n  ca:";
        const auto* b = reinterpret_cast<const unsigned char*>(&ca);
        char hex[4];
        for (size_t i = 0; i < sizeof ca; ++i) {
            snprintf(hex, sizeof hex, "%02x", b[i]);
            log += hex;
        }
        log += "\n";
        const int32_t code = ca.sqlcode;
        memset(&ca, 0x5A, sizeof ca);
        ca.sqlcode = code;
    }
    // Every byte of every buffer and indicator of the descriptor.
    void NoteBuffers(const Desc& d)
    {
        for (int i = 0; i < d.da->N; ++i) {
            log += "  " + std::to_string(i) + ":";
            char hex[4];
            for (char b : d.bufs[i]) {
                snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(b));
                log += hex;
            }
            for (int16_t x : d.inds[i]) log += " " + std::to_string(x);
            log += "\n";
        }
    }
    void Lay(Desc& d, const Layout& lay, int rows)
    {
        d.da->N = static_cast<int32_t>(lay.size());
        for (size_t i = 0; i < lay.size(); ++i) {
            d.Set(static_cast<int>(i), lay[i].t, lay[i].L, rows, lay[i].fInd);
            memset(d.bufs[i].data(), 0x5A, d.bufs[i].size());   // bytes nobody wrote show
            for (int16_t& x : d.inds[i]) x = 77;
        }
    }
    void Open(const char* at, int slot, const char* sql, sql_context ctx = nullptr)
    {
        orart_prepare(ctx, &ca, at, slot, sql);
        Note("prepare");
        orart_open(ctx, &ca, at, slot, nullptr);
        Note("open");
    }
    // Fetches until an answer other than 0 (at most cMax calls), noting each.
    void FetchAll(Desc& d, int cFor, const char* at = nullptr, int slot = 0, int cMax = 8, sql_context ctx = nullptr)
    {
        for (int k = 0; k < cMax; ++k) {
            orart_fetch(ctx, &ca, at, slot, static_cast<uint32_t>(cFor), d.da);
            Note("fetch");
            NoteBuffers(d);
            if (ca.sqlcode == 1403 || ca.sqlcode == -1001 || ca.sqlcode == -1012 || ca.sqlcode == -2134)
                break;
        }
    }

    // Every column type and length a fetch delivers into, over NULLs, cuts, values out of
    // range, both date formats, row arrays, bindings changed between rows and another
    // statement in between.
    void FetchScript()
    {
        Ok("create table t (k number(3), n number(12), f number(12,2), s varchar2(14), c char(6), d date, x number)");
        Ok("insert into t values (1, 1, 1.5, 'one', 'ab', to_date('2001-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS'), 7)");
        Ok("insert into t values (2, null, null, null, null, null, null)");
        Ok("insert into t values (3, -2147483649, -0.25, 'fourteen chars', 'abcdef', "
           "to_date('1999-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS'), 3000000000)");
        Ok("insert into t values (4, 2147483647, 12345678.99, 'x', 'c', "
           "to_date('2020-01-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), -5)");
        Ok("insert into t values (5, 0, 0, '', 'vwxyz', null, 2.5)");
        const std::vector<Layout> layouts = {
            // texts everywhere, with room
            {{ORART_VARCHAR, 40, true}, {ORART_VARCHAR, 40, true}, {ORART_VARCHAR, 40, true},
             {ORART_VARCHAR, 40, true}, {ORART_VARCHAR, 40, true}, {ORART_VARCHAR, 40, true}},
            {{ORART_STRING, 40, true}, {ORART_STRING, 40, true}, {ORART_STRING, 15, true},
             {ORART_STRING, 7, true}, {ORART_STRING, 20, true}, {ORART_STRING, 40, true}},
            // the host types of a typical program
            {{ORART_INTEGER, 4, true}, {ORART_FLOAT, 8, true}, {ORART_VARCHAR, 16, true},
             {ORART_VARCHAR, 8, true}, {ORART_VARCHAR, 21, true}, {ORART_INTEGER, 8, true}},
            {{ORART_INTEGER, 8, true}, {ORART_FLOAT, 4, true}, {ORART_STRING, 15, true},
             {ORART_CHAR, 8, true}, {ORART_STRING, 20, true}, {ORART_FLOAT, 8, true}},
            {{ORART_INTEGER, 2, true}, {ORART_INTEGER, 4, true}, {ORART_VARCHAR2, 14, true},
             {ORART_VARCHAR2, 6, true}, {ORART_DATE, 7, true}, {ORART_NUMBER, 22, true}},
            // cut texts and numbers, with and without indicators
            {{ORART_VARCHAR, 4, true}, {ORART_VARCHAR, 5, true}, {ORART_VARCHAR, 5, true},
             {ORART_STRING, 3, true}, {ORART_STRING, 8, true}, {ORART_STRING, 2, true}},
            {{ORART_INTEGER, 4, false}, {ORART_FLOAT, 8, false}, {ORART_VARCHAR, 16, false},
             {ORART_VARCHAR, 8, false}, {ORART_VARCHAR, 21, false}, {ORART_INTEGER, 8, false}},
            {{ORART_VARCHAR, 40, true}, {ORART_VARCHAR, 40, true}, {ORART_VARCHAR, 6, false},
             {ORART_VARCHAR, 40, true}, {ORART_VARCHAR, 40, true}, {ORART_VARCHAR, 40, true}},
            // rooms at their edges: none, the length word alone, the terminator alone
            {{ORART_VARCHAR, 1, true}, {ORART_VARCHAR, 2, true}, {ORART_STRING, 1, true},
             {ORART_STRING, 0, true}, {ORART_VARCHAR, 2, true}, {ORART_FLOAT, 5, true}},
            // numbers read from texts and dates
            {{ORART_FLOAT, 8, true}, {ORART_INTEGER, 8, true}, {ORART_FLOAT, 8, true},
             {ORART_INTEGER, 4, true}, {ORART_FLOAT, 8, true}, {ORART_INTEGER, 1, true}},
        };
        for (const char* fmt : {"YYYY-MM-DD HH24:MI:SS", "DD-MON-RR"}) {
            Ok((std::string("alter session set nls_date_format = '") + fmt + "'").c_str());
            for (size_t li = 0; li < layouts.size(); ++li) {
                for (int cFor : {1, 3}) {
                    log += "layout " + std::to_string(li) + " for " + std::to_string(cFor) + " " + fmt + "\n";
                    Desc d;
                    Lay(d, layouts[li], cFor);
                    Open(nullptr, 0, kQuery);
                    FetchAll(d, cFor);
                }
            }
        }
        // The bindings change between rows, and another statement fetches in between.
        Desc d, other;
        Open(nullptr, 0, kQuery);
        Open(nullptr, 1, "select s, n from t where k > 2 order by k");
        for (size_t k = 0; k < 6; ++k) {
            Lay(d, layouts[(k * 3) % layouts.size()], 1);
            orart_fetch(nullptr, &ca, nullptr, 0, 1, d.da);
            Note("fetch 0");
            NoteBuffers(d);
            Lay(other, layouts[k % 3], 1);
            other.da->N = 2;
            orart_fetch(nullptr, &ca, nullptr, 1, 1, other.da);
            Note("fetch 1");
            NoteBuffers(other);
        }
        Ok("drop table t");
    }

    // AT names in any case, a name too long to remember, a name nobody connected,
    // disconnects and connects under the same name between calls, another context's
    // connects, and a context freed and another one allocated.
    void EntryScript()
    {
        Ok("create table e (a number(3), b varchar2(10))");
        Ok("insert into e values (1, 'one')");
        Ok("insert into e values (2, null)");
        Ok("commit");
        const std::string longName(40, 'L');
        const std::string longOther = std::string(39, 'L') + "M";
        Connect(nullptr, "Second");
        Connect(nullptr, longName.c_str());
        Layout lay = {{ORART_INTEGER, 4, true}, {ORART_VARCHAR, 12, true}};
        Desc d;
        Lay(d, lay, 1);
        Open("SECOND", 2, "select a, b from e order by a");
        for (const char* at : std::vector<const char*>{"second", "Second", "SECOND", "SECONDS", "", nullptr, "SECOND"}) {
            orart_fetch(nullptr, &ca, at, 2, 1, d.da);
            Note(std::string("fetch at ") + (at ? at : "(null)"));
            NoteBuffers(d);
        }
        Open(longName.c_str(), 2, "select a, b from e order by a desc");
        for (const std::string& at : {longName, longOther, longName}) {
            orart_fetch(nullptr, &ca, at.c_str(), 2, 1, d.da);
            Note("fetch at long " + at.substr(38));
            NoteBuffers(d);
        }
        // gone and back under the same name between two calls
        orart_commit(nullptr, &ca, "second", 1);
        Note("release second");
        FetchAll(d, 1, "SECOND", 2, 2);
        Connect(nullptr, "SECOND");
        FetchAll(d, 1, "Second", 2, 2);
        Open("second", 2, "select b, a from e order by a");
        lay = {{ORART_STRING, 12, true}, {ORART_FLOAT, 8, true}};
        Lay(d, lay, 1);
        FetchAll(d, 1, "SECOND", 2);
        // The slot a call found last, with other slots between: one never prepared, the
        // same slot prepared again (another text, the same, one that fails), then closed.
        Open("SECOND", 5, "select a from e order by a");
        Open("SECOND", 6, "select a from e order by a desc");
        lay = {{ORART_INTEGER, 4, true}};
        Lay(d, lay, 1);
        for (int slot : {5, 6, 5, 7, 6, 5}) {
            orart_fetch(nullptr, &ca, "SECOND", slot, 1, d.da);
            Note("fetch slot " + std::to_string(slot));
            NoteBuffers(d);
        }
        for (const char* sql : {"select a + 10 from e order by a", "select a + 10 from e order by a",
                                "select a from nowhere"}) {
            orart_prepare(nullptr, &ca, "SECOND", 5, sql);
            Note(std::string("prepare again ") + sql);
            orart_fetch(nullptr, &ca, "SECOND", 5, 1, d.da);
            Note("fetch before open");
            orart_open(nullptr, &ca, "SECOND", 5, nullptr);
            Note("open");
            FetchAll(d, 1, "SECOND", 5, 3);
        }
        orart_close(nullptr, &ca, "SECOND", 6);
        Note("close 6");
        FetchAll(d, 1, "SECOND", 6, 2);
        // another context connects and disconnects between two calls of this one
        sql_context other = nullptr;
        orart_context_allocate(&ca, &other);
        Open(longName.c_str(), 3, "select a, b from e order by a");
        lay = {{ORART_INTEGER, 4, true}, {ORART_VARCHAR, 12, true}};
        Lay(d, lay, 1);
        orart_fetch(nullptr, &ca, longName.c_str(), 3, 1, d.da);
        Note("fetch before");
        Connect(other, "SECOND");
        orart_fetch(nullptr, &ca, longName.c_str(), 3, 1, d.da);
        Note("fetch between");
        NoteBuffers(d);
        Release(other, "second");
        orart_fetch(nullptr, &ca, longName.c_str(), 3, 1, d.da);
        Note("fetch after");
        NoteBuffers(d);
        // a context freed, then one allocated: most allocators hand the freed block straight
        // back (a sanitizer's quarantine does not; the script means the same either way)
        Connect(other);
        Open(nullptr, 4, "select a from e order by a", other);
        lay = {{ORART_INTEGER, 4, true}};
        Lay(d, lay, 1);
        orart_fetch(other, &ca, nullptr, 4, 1, d.da);
        Note("fetch in other");
        NoteBuffers(d);
        orart_context_free(&ca, &other);
        Note("free");
        sql_context again = nullptr;
        orart_context_allocate(&ca, &again);
        FetchAll(d, 1, nullptr, 4, 2, again);
        Connect(again);
        FetchAll(d, 1, nullptr, 4, 2, again);
        Open(nullptr, 4, "select a from e order by a desc", again);
        FetchAll(d, 1, nullptr, 4, 4, again);
        orart_context_free(&ca, &again);
        Release(nullptr, "SECOND");
        Release(nullptr, longName.c_str());
        Ok("drop table e");
    }
};

TEST_F(OraShortcut, FetchDeliversAsTheLongWay)
{
    Connect();
    const auto [quick, slow] = BothWays([&] { FetchScript(); });
    EXPECT_EQ(quick, slow);
    // the script reaches what it is for
    for (const char* seen : {"ORA-01405", "ORA-01406", "ORA-01455", "ORA-01460", "ORA-01403", " WW...... "})
        EXPECT_NE(quick.find(seen), std::string::npos) << seen;
}

// More items than a FETCH sets up on the stack: the same bytes both ways.
TEST_F(OraShortcut, FetchOfManyItemsAsTheLongWay)
{
    constexpr int kCols = 40;
    Connect();
    std::string cols, vals;
    for (int i = 0; i < kCols; ++i) {
        cols += (i ? ", c" : "c") + std::to_string(i) + " number(9)";
        vals += (i ? ", " : "") + std::to_string(i * 1000 + 7);
    }
    Ok(("create table w (" + cols + ")").c_str());
    Ok(("insert into w values (" + vals + ")").c_str());
    Ok("insert into w (c0, c39) values (2, null)");
    Ok("commit");
    Layout lay;
    for (int i = 0; i < kCols; ++i)
        lay.push_back({i % 2 ? ORART_INTEGER : ORART_VARCHAR, i % 2 ? 4 : 12, i != 39});
    std::string quick;
    for (bool fLong : {false, true}) {
        orart::g_fLongWay = fLong;
        for (int cFor : {1, 3}) {
            Desc d(kCols);
            Lay(d, lay, cFor);
            Open(nullptr, 0, "select * from w order by c0");
            FetchAll(d, cFor);
        }
        if (!fLong)
            quick.swap(log);
    }
    EXPECT_EQ(quick, log);
    for (const char* seen : {"ORA-01405", "ORA-01403"})
        EXPECT_NE(quick.find(seen), std::string::npos) << seen;
    orart::g_fLongWay = false;
    Release();
}

// OPEN's binds against the long way's: integers and doubles of every width, NULL
// indicators over values that would match, the nullable bit, items of other types beside
// them, missing buffers and widths refused, the same statement opened again each time.
struct BindCase {
    struct Item {
        int16_t t;
        int32_t L;      // 0 with fNoBuf: no buffer at all
        double v;       // written as the item's type and width holds it
        int16_t ind;
        bool fNoBuf;
    };
    std::vector<Item> items;
    const char* what;
};

class OraOpenBinds : public OraShortcut {
protected:
    static void Put(Desc& b, int i, const BindCase::Item& it)
    {
        b.Set(i, it.t, it.L);
        b.inds[i][0] = it.ind;
        if (it.fNoBuf) {
            b.da->V[i] = nullptr;
            return;
        }
        char* p = b.At(i);
        switch (it.t & 0x7FFF) {
        case ORART_INTEGER: {
            const int64_t x = static_cast<int64_t>(it.v);
            if (it.L == 1) { int8_t y = static_cast<int8_t>(x); memcpy(p, &y, 1); }
            if (it.L == 2) { int16_t y = static_cast<int16_t>(x); memcpy(p, &y, 2); }
            if (it.L == 4 || it.L == 3) { int32_t y = static_cast<int32_t>(x); memcpy(p, &y, static_cast<size_t>(it.L)); }
            if (it.L == 8) memcpy(p, &x, 8);
            break;
        }
        case ORART_FLOAT:
            if (it.L == 4) { float y = static_cast<float>(it.v); memcpy(p, &y, 4); }
            if (it.L == 8) memcpy(p, &it.v, 8);
            break;
        default: {
            const std::string text = std::to_string(it.v).substr(0, static_cast<size_t>(it.L));
            memcpy(p, text.data(), text.size());
            b.da->L[i] = static_cast<int32_t>(text.size());
        }
        }
    }
    void Script()
    {
        Ok("create table b (k number(3), i number(20), f number(12,4))");
        Ok("insert into b values (1, 7, 2.5)");
        Ok("insert into b values (2, -3000000000, -0.25)");
        Ok("insert into b values (3, 0, 7)");
        Ok("insert into b values (4, null, null)");
        Ok("commit");
        const int16_t kNullable = static_cast<int16_t>(0x8000);
        const BindCase kCases[] = {
            {{{ORART_INTEGER, 4, 7, 0, false}, {ORART_FLOAT, 8, 2.5, 0, false}}, "int and double"},
            {{{ORART_INTEGER, 8, -3000000000.0, 0, false}, {ORART_FLOAT, 8, -0.25, 0, false}}, "wide int"},
            {{{ORART_INTEGER, 4, 7, -1, false}, {ORART_FLOAT, 8, 9, 0, false}}, "first NULL"},
            {{{ORART_INTEGER, 4, 7, 0, false}, {ORART_FLOAT, 8, 2.5, -1, false}}, "second NULL"},
            {{{ORART_INTEGER | kNullable, 4, 0, 0, false}, {ORART_FLOAT | kNullable, 8, 7, 0, false}}, "nullable bit"},
            {{{ORART_INTEGER, 2, 7, 0, false}, {ORART_FLOAT, 4, 2.5, 0, false}}, "narrow"},
            {{{ORART_INTEGER, 1, 0, 0, false}, {ORART_INTEGER, 4, 7, 0, false}}, "one byte"},
            {{{ORART_INTEGER, 8, 7, 0, false}, {ORART_VARCHAR2, 3, 2.5, 0, false}}, "a text after"},
            {{{ORART_VARCHAR2, 1, 7, 0, false}, {ORART_FLOAT, 8, -0.25, 0, false}}, "a text before"},
            {{{ORART_FLOAT, 8, 7, 0, false}, {ORART_INTEGER, 4, 2, 0, false}}, "swapped"},
            {{{ORART_FLOAT, 8, 0.5, 0, false}, {ORART_INTEGER, 8, 7, 0, false}}, "a fraction"},
            {{{ORART_INTEGER, 4, 7, 0, false}, {ORART_INTEGER, 0, 0, 0, true}}, "no buffer"},
            {{{ORART_INTEGER, 4, 7, 0, false}, {ORART_INTEGER, 4, 0, 0, true}}, "no buffer, a length"},
            {{{ORART_INTEGER, 3, 7, 0, false}, {ORART_FLOAT, 8, 2.5, 0, false}}, "a width refused"},
            {{{ORART_INTEGER, 4, 0, 0, false}}, "one item short"},
            {{{ORART_INTEGER, 4, 7, 0, false}, {ORART_FLOAT, 8, 7, 0, false}}, "again"},
        };
        Desc d;
        Lay(d, {{ORART_INTEGER, 4, true}}, 2);
        orart_prepare(nullptr, &ca, nullptr, 0, "select k from b where i = :a or f = :b order by k");
        Note("prepare");
        for (const BindCase& c : kCases) {
            log += std::string(c.what) + "\n";
            Desc b;
            for (size_t i = 0; i < c.items.size(); ++i)
                Put(b, static_cast<int>(i), c.items[i]);
            orart_open(nullptr, &ca, nullptr, 0, b.da);
            Note("open");
            FetchAll(d, 2, nullptr, 0, 4);
        }
        Ok("drop table b");
    }
};

TEST_F(OraOpenBinds, BindsAsTheLongWay)
{
    Connect();
    const auto [quick, slow] = BothWays([&] { Script(); });
    EXPECT_EQ(quick, slow);
    for (const char* seen : {"ORA-01008", "ORA-01460", "ORA-01403"})
        EXPECT_NE(quick.find(seen), std::string::npos) << seen;
}

// One row straight into a plan's buffers against FETCH into the items the long way
// points: the same rows, codes and values, text cut only at its room with its full
// length told, and a value the plan does not take declined with nothing written (the
// long way then fetches that very row).
struct IntoCol {
    int32_t kind;
    int32_t room;     // text
    int32_t cbItem;   // text
    bool fLen;
};

class OraFetchInto : public OraShortcut {
protected:
    // The row as the caller's buffers end, written the same for both ways: per column
    // NULL, a number's bytes, or a text's full length and the bytes within its room.
    std::string Row(const std::vector<IntoCol>& plan, const std::vector<std::string>& text, const std::vector<int64_t>& num,
                    const std::vector<int32_t>& full, const std::vector<bool>& fNull)
    {
        std::string r;
        char hex[20];
        for (size_t i = 0; i < plan.size(); ++i) {
            if (fNull[i]) {
                r += " NULL";
            } else if (plan[i].kind == ORART_INTO_TEXT) {
                r += " " + std::to_string(full[i]) + ":" + text[i];
            } else {
                snprintf(hex, sizeof hex, " %llx", static_cast<unsigned long long>(num[i]));
                r += hex;
            }
        }
        return r + "\n";
    }

    // Fetches every row of sql by the plan (fInto) or by FETCH into items, noting each.
    void Script(const std::vector<IntoCol>& plan, bool fInto, int* pcDelivered, int* pcDeclined,
                const char* sql = kQuery)
    {
        Open(nullptr, 0, sql);
        const size_t n = plan.size();
        for (int k = 0; k < 8; ++k) {
            std::vector<std::string> text(n);
            std::vector<int64_t> num(n, 0);
            std::vector<int32_t> full(n, 0);
            std::vector<bool> fNull(n, false);
            int got = ORART_INTO_DECLINED;
            if (fInto) {
                std::vector<orart_into> into(n);
                std::vector<std::vector<char>> bufs(n);
                std::vector<int32_t> words(n, 77), out(n, 55);
                for (size_t i = 0; i < n; ++i) {
                    bufs[i].assign(64, 'Z');
                    into[i] = orart_into{plan[i].kind, plan[i].room, plan[i].cbItem, 8, bufs[i].data(),
                                         plan[i].fLen ? &words[i] : nullptr};
                }
                got = orart_fetch_into(nullptr, &ca, nullptr, 0, into.data(), static_cast<int>(n), 0, out.data());
                if (got == ORART_INTO_DECLINED) {
                    for (size_t i = 0; i < n; ++i) {
                        EXPECT_EQ(bufs[i], std::vector<char>(64, 'Z')) << "a declined row writes nothing";
                        EXPECT_EQ(words[i], 77);
                    }
                    ++*pcDeclined;
                } else if (got == ORART_INTO_DELIVERED) {
                    ++*pcDelivered;
                    for (size_t i = 0; i < n; ++i) {
                        const char* b = bufs[i].data();
                        fNull[i] = out[i] == -1;
                        if (plan[i].fLen) {
                            EXPECT_EQ(words[i], fNull[i] ? -1 : plan[i].kind == ORART_INTO_TEXT ? out[i] : 8);
                        }
                        if (plan[i].kind == ORART_INTO_TEXT) {
                            const int32_t cp = fNull[i] ? 0 : std::min(out[i], plan[i].room);
                            full[i] = out[i];
                            text[i].assign(b, static_cast<size_t>(cp));
                            if (!fNull[i] || plan[i].room > 0) {
                                EXPECT_EQ(b[cp], 0);
                            }
                            if (plan[i].fLen && !fNull[i]) {
                                EXPECT_EQ(b[plan[i].room], 0);
                            }
                            EXPECT_EQ(b[plan[i].room + 1], 'Z') << "nothing past the room and its terminator";
                        } else {
                            const size_t cb = plan[i].kind == ORART_INTO_SHORT ? 2 : plan[i].kind == ORART_INTO_LONG ? 4 : 8;
                            memcpy(&num[i], b, cb);
                            EXPECT_EQ(b[cb], 'Z');
                        }
                    }
                }
            }
            if (got == ORART_INTO_DECLINED) {
                // the items the long way points: numbers as such, text as VARCHAR
                Desc d(static_cast<int>(n));
                d.da->N = static_cast<int32_t>(n);
                for (size_t i = 0; i < n; ++i) {
                    const int kind = plan[i].kind;
                    const int16_t t = kind == ORART_INTO_TEXT ? ORART_VARCHAR : kind == ORART_INTO_DOUBLE ? ORART_FLOAT
                                                                                                  : ORART_INTEGER;
                    const int32_t L = kind == ORART_INTO_TEXT ? plan[i].cbItem + 2 : kind == ORART_INTO_SHORT ? 2
                                                                          : kind == ORART_INTO_LONG ? 4 : 8;
                    d.Set(static_cast<int>(i), t, L, 1, kind == ORART_INTO_TEXT || plan[i].fLen);
                }
                orart_fetch(nullptr, &ca, nullptr, 0, 1, d.da);
                if (ca.sqlcode == 0) {
                    for (size_t i = 0; i < n; ++i) {
                        fNull[i] = d.inds[i][0] == -1;
                        if (plan[i].kind == ORART_INTO_TEXT) {
                            const std::string v = d.Varchar(static_cast<int>(i));
                            full[i] = static_cast<int32_t>(v.size());
                            text[i] = v.substr(0, static_cast<size_t>(plan[i].room));
                        } else {
                            memcpy(&num[i], d.At(static_cast<int>(i)), static_cast<size_t>(d.da->L[i]));
                        }
                    }
                }
            }
            Note("fetch");
            if (ca.sqlcode == 0) log += Row(plan, text, num, full, fNull);
            if (ca.sqlcode == 1403)
                break;
        }
    }
};

TEST_F(OraFetchInto, DeliversAsTheLongWay)
{
    Connect();
    Ok("create table t (k number(3), n number(12), f number(12,2), s varchar2(14), c char(6), d date, x number)");
    Ok("insert into t values (1, 1, 1.5, 'one', 'ab', to_date('2001-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS'), 7)");
    Ok("insert into t values (2, null, null, null, null, null, null)");
    Ok("insert into t values (3, -2147483649, -0.25, 'fourteen chars', 'abcdef', "
       "to_date('1999-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS'), 3000000000)");
    Ok("insert into t values (4, 32767, 12345678.99, 'x', 'c', to_date('2020-01-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), "
       "-5)");
    Ok("insert into t values (5, 0, 0, '', 'vwxyz', null, 2.5)");
    const int T = ORART_INTO_TEXT, L = ORART_INTO_LONG, S = ORART_INTO_SHORT, D = ORART_INTO_DOUBLE;
    const std::vector<std::vector<IntoCol>> plans = {
        // room for everything, with length words
        {{L, 0, 0, true}, {D, 0, 0, true}, {T, 14, 14, true}, {T, 6, 6, true}, {T, 21, 21, true}, {D, 0, 0, true}},
        // cut at the room, at its edges 0 and 1, without length words (NULL numbers decline)
        {{S, 0, 0, true}, {L, 0, 0, false}, {T, 3, 14, false}, {T, 1, 6, true}, {T, 0, 21, true}, {L, 0, 0, true}},
        // items shorter than the values: those rows go the long way, cut by FETCH
        {{D, 0, 0, true}, {S, 0, 0, true}, {T, 14, 5, true}, {T, 6, 4, true}, {T, 21, 9, true}, {L, 0, 0, true}},
        // a value of another type than text into text declines
        {{T, 12, 12, true}, {T, 12, 12, true}, {T, 14, 14, true}, {T, 6, 6, true}, {T, 21, 21, true}, {D, 0, 0, true}},
    };
    int cDelivered = 0, cDeclined = 0, cIgnored = 0;
    std::string into, items;
    for (const char* fmt : {"YYYY-MM-DD HH24:MI:SS", "DD-MON-RR"}) {
        Ok((std::string("alter session set nls_date_format = '") + fmt + "'").c_str());
        for (size_t p = 0; p < plans.size(); ++p) {
            log = "plan " + std::to_string(p) + " " + fmt + "\n";
            Script(plans[p], true, &cDelivered, &cDeclined);
            into += log;
            log = "plan " + std::to_string(p) + " " + fmt + "\n";
            Script(plans[p], false, &cIgnored, &cIgnored);
            items += log;
        }
    }
    Ok("drop table t");
    Release();
    EXPECT_EQ(into, items);
    EXPECT_GT(cDelivered, 10);
    EXPECT_GT(cDeclined, 10);
    for (const char* seen : {"ORA-01405", "ORA-01455", "ORA-01403", " WW...... ", "14:fourteen chars", "6:ab    ",
                             "03-FEB-01", "2001-02-03 04:05:06"})
        EXPECT_NE(into.find(seen), std::string::npos) << seen;
}

// SQLite failing on the way to a row (abs() of the smallest integer overflows on the third
// row): the plan answers the error as FETCH does, and the rows before it stand.
TEST_F(OraFetchInto, AnErrorOnTheWayToARowAnswersAsFetch)
{
    Connect();
    Ok("create table t (k number(3))");
    for (int k = 1; k <= 4; ++k) Ok(("insert into t values (" + std::to_string(k) + ")").c_str());
    const char* sql = "select k, abs(case when k = 3 then -9223372036854775807 - 1 else k end) from t";
    const std::vector<IntoCol> plan = {{ORART_INTO_LONG, 0, 0, true}, {ORART_INTO_DOUBLE, 0, 0, true}};
    int cDelivered = 0, cIgnored = 0;
    log.clear();
    Script(plan, true, &cDelivered, &cIgnored, sql);
    const std::string into = log;
    log.clear();
    Script(plan, false, &cIgnored, &cIgnored, sql);
    Ok("drop table t");
    Release();
    EXPECT_EQ(into, log);
    EXPECT_EQ(cDelivered, 2) << into;
    EXPECT_NE(into.find("overflow"), std::string::npos) << into;
}

TEST_F(OraShortcut, EntryReachesTheSessionsOfTheLongWay)
{
    Connect();
    const auto [quick, slow] = BothWays([&] { EntryScript(); });
    EXPECT_EQ(quick, slow);
    for (const char* seen : {"ORA-01012", "ORA-01001", "ORA-01403"})
        EXPECT_NE(quick.find(seen), std::string::npos) << seen;
}

// Threads on one context's sessions while another thread disconnects and connects one
// of them under the same name: every call reaches a live session or answers ORA-01012
// (or, on a new session, an empty slot), and every row fetched is right.
TEST_F(OraShortcut, ThreadsMeetSessionsComingAndGoing)
{
    Connect();
    Ok("create table w (a number(6))");
    for (int i = 1; i <= 20; ++i) Ok(("insert into w values (" + std::to_string(i) + ")").c_str());
    Ok("commit");
    Connect(nullptr, "FLIP");
    for (bool fLong : {false, true}) {
        orart::g_fLongWay = fLong;
        std::atomic<bool> fStop{false};
        std::atomic<int> cWrong{0}, cRows{0};
        std::thread flipper([&] {
            sqlca c{};
            // until the readers have met the flips for a while
            auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (int k = 0; (k < 30 || cRows < 300) && std::chrono::steady_clock::now() < tEnd; ++k) {
                orart_commit(nullptr, &c, "flip", 1);
                orart_connect(nullptr, &c, "SCOTT", "TIGER", "Flip", nullptr);
                if (c.sqlcode != 0)
                    cWrong++;
            }
            fStop = true;
        });
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r) {
            readers.emplace_back([&, r] {
                sqlca c{};
                sql_context own = nullptr;
                orart_context_allocate(&c, &own);
                orart_connect(own, &c, "SCOTT", "TIGER", nullptr, nullptr);
                Desc d(1);
                d.da->N = 1;
                d.Set(0, ORART_INTEGER, 4);
                const char* at = r == 0 ? "FLIP" : "flip";
                while (!fStop) {
                    for (sql_context ctx : {static_cast<sql_context>(nullptr), own}) {
                        const char* name = ctx ? nullptr : at;
                        orart_prepare(ctx, &c, name, r, "select a from w where a > 10 order by a");
                        orart_open(ctx, &c, name, r, nullptr);
                        for (int expect = 11;; ++expect) {
                            orart_fetch(ctx, &c, name, r, 1, d.da);
                            if (c.sqlcode != 0) {
                                bool fOk = c.sqlcode == 1403 ? expect == 21 : !ctx && (c.sqlcode == -1012 || c.sqlcode == -1001);
                                if (!fOk)
                                    cWrong++;
                                break;
                            }
                            if (d.Num<int32_t>(0) != expect)
                                cWrong++;
                            cRows++;
                        }
                    }
                }
                orart_commit(own, &c, nullptr, 1);
                orart_context_free(&c, &own);
            });
        }
        flipper.join();
        for (auto& t : readers) t.join();
        EXPECT_EQ(cWrong.load(), 0) << (fLong ? "long way" : "shortcuts");
        EXPECT_GT(cRows.load(), 0);
    }
    Release(nullptr, "FLIP");
    Ok("drop table w");
    Release();
}

// A statement run again does not copy its text into the thread's last-statement entry when
// that entry holds it already. Any other note in between (a prepare, COMMIT, a statement
// text, another statement, the other context) must make the next run write it again.
TEST_F(OraShortcut, LastStatementTextAsTheLongWay)
{
    auto script = [&](bool fLong) {
        orart::g_fLongWay = fLong;
        std::string out;
        sql_context c2 = nullptr;
        orart_context_allocate(&ca, &c2);
        Connect();
        Connect(c2);
        Ok("create table lt (k number(3))");
        auto text = [&](sql_context ctx) {
            char buf[256];
            size_t cb = sizeof buf, fc = 0;
            out += orart_sqlglst(ctx, buf, &cb, &fc) != 0 ? std::string("<none>") : std::string(buf, cb);
            out += " | ";
        };
        auto prepare = [&](sql_context ctx, int slot, const char* sql) {
            orart_prepare(ctx, &ca, nullptr, slot, sql);
            out += std::to_string(ca.sqlcode) + " ";
        };
        auto exec = [&](sql_context ctx, int slot) {
            orart_execute(ctx, &ca, nullptr, slot, 1, nullptr);
            out += std::to_string(ca.sqlcode) + " ";
            text(ctx);
        };
        auto open = [&](sql_context ctx, int slot) {
            orart_open(ctx, &ca, nullptr, slot, nullptr);
            out += std::to_string(ca.sqlcode) + " ";
            text(ctx);
        };
        prepare(nullptr, 1, "insert into lt values (1)");
        prepare(nullptr, 2, "select k from lt");
        exec(nullptr, 1);
        exec(nullptr, 1);
        orart_commit(nullptr, &ca, nullptr, 0);
        text(nullptr);
        exec(nullptr, 1);
        open(nullptr, 2);
        exec(nullptr, 1);
        open(nullptr, 2);
        open(nullptr, 2);
        prepare(nullptr, 3, "select k from lt where k = 1");
        text(nullptr);
        exec(nullptr, 1);
        orart_execute_immediate(nullptr, &ca, nullptr, "create table lt2 (k number(3))");
        text(nullptr);
        exec(nullptr, 1);
        exec(nullptr, 7);   // no statement in the slot: refused before any note
        exec(nullptr, 1);
        prepare(c2, 1, "select k from lt where k = 2");
        open(c2, 1);
        exec(nullptr, 1);
        open(c2, 1);
        prepare(nullptr, 1, "insert into lt values (2)");
        exec(nullptr, 1);
        prepare(nullptr, 1, "insert into lt values (1)");   // back to a text seen before
        exec(nullptr, 1);
        exec(nullptr, 1);
        orart_commit(nullptr, &ca, nullptr, 0);
        text(nullptr);
        open(nullptr, 2);
        orart_close(nullptr, &ca, nullptr, 2);
        orart_close(c2, &ca, nullptr, 1);
        Ok("drop table lt2");
        Ok("drop table lt");
        Release(c2);
        Release();
        orart_context_free(&ca, &c2);
        return out;
    };
    const std::string fast = script(false);
    const std::string slow = script(true);
    EXPECT_EQ(fast, slow);
    EXPECT_NE(fast.find("COMMIT | 0 insert into lt values (1) | "), std::string::npos) << fast;
}

// Which programs give nothing after a row but their end, read from SQLite itself.
TEST(RowEnd, ProofReadsTheProgram)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "create table r (k integer primary key, u text unique, v int, w int);"
                           "create index r_w on r (w); create view rv as select k, v from r;"
                           "create table s (a int, b int, primary key (a, b))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const struct {
        const char* sql;
        bool fEnds;
    } kCases[] = {
        {"select v from r where k = ?1", true},          // the row id
        {"select v from r where u = ?1", true},          // a unique index
        {"select v from r where u = ?1 and v > 3", true},
        {"select v from r where k = ?1 order by v", true},
        {"select count(*) from r", true},
        {"select max(v), min(w) from r where w > ?1", true},
        {"select 1", true},
        {"select v from rv where k = 2", true},
        {"select b from s where a = ?1 and b = ?2", true},  // the whole key
        {"select b from s where a = ?1", false},            // part of it
        {"select v from r where w = ?1", false},            // an index that is not unique
        {"select v from r", false},
        {"select v from r where k in (1, 2)", false},
        {"select v from r where k = 1 union all select v from r where k = 2", false},
        {"select v from r where k = 1 union select v from r where k = 2", false},
        {"select v from r limit 1", false},                // the limit counts down after the row
        {"select count(*) from r group by v", false},
        {"values (1), (2)", false},
        {"with c(x) as (select 1 union all select x + 1 from c where x < 3) select x from c", false},
        {"insert into r (v) values (1)", false},           // no rows at all
        {"select nothing from nowhere", false},            // not prepared
    };
    for (const auto& c : kCases)
        EXPECT_EQ(orart::EndsAfterEveryRow(db, c.sql), c.fEnds) << c.sql;
    sqlite3_close(db);
}

// A fetch of several rows ends a proven one-row run with SQLite's reset instead of its
// step: the same rows, codes and sqlca bytes as the long way, over statements proven and
// not, runs again, the schema changed in between (here and from another connection), a
// value the buffer refuses, and the read ended at the same call (another connection's
// checkpoint finds no reader left).
class OraRowEnd : public OraShortcut {
protected:
    uint64_t cEnds = 0;   // runs ended without a step

    void Plain(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((dir + "/data/dbgate/orart.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Whether another connection's checkpoint waited for a reader, noted.
    void NoteCheckpoint()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((dir + "/data/dbgate/orart.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "insert into rlog values (1)", nullptr, nullptr, nullptr), SQLITE_OK);
        int cLog = -1, cDone = -1;
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &cLog, &cDone);
        log += "checkpoint " + std::to_string(rc) + "\n";
        sqlite3_close(db);
    }
    void Runs(const char* sql, int cFor, int cRuns, SQLDA* bind = nullptr, int slot = 0)
    {
        log += std::string(sql) + " for " + std::to_string(cFor) + "\n";
        Desc d;
        Lay(d, {{ORART_INTEGER, 4, true}, {ORART_VARCHAR, 8, true}}, cFor);
        d.da->N = 1;
        orart_prepare(nullptr, &ca, nullptr, slot, sql);
        Note("prepare");
        // opened until a proof is made (a statement run a few times is not proven)
        for (int r = 1; r < orart::kRowEndOpensFirst; ++r)
            orart_open(nullptr, &ca, nullptr, slot, bind);
        Note("opened");
        for (int r = 0; r < cRuns; ++r) {
            orart_open(nullptr, &ca, nullptr, slot, bind);
            Note("open");
            FetchAll(d, cFor, nullptr, slot, 4);
        }
        // A row a call by a plan, as a driver fetching one row at a time, its run ended
        // there too; the long way declines every plan and fetches the row instead.
        if (cFor != 1)
            return;
        for (int r = 0; r < cRuns; ++r) {
            orart_open(nullptr, &ca, nullptr, slot, bind);
            Note("open for a plan");
            for (int k = 0; k < 4; ++k) {
                double v = -1;
                int32_t word = 77, out = -5;
                const orart_into plan = {ORART_INTO_DOUBLE, 0, 0, 8, &v, &word};
                int got = orart_fetch_into(nullptr, &ca, nullptr, slot, &plan, 1, k, &out);
                if (got == ORART_INTO_DECLINED) {
                    orart_fetch(nullptr, &ca, nullptr, slot, 1, d.da);
                    int32_t x = 0;
                    memcpy(&x, d.bufs[0].data(), sizeof x);
                    v = x;
                    got = ca.sqlcode == 0 ? ORART_INTO_DELIVERED : ORART_INTO_DONE;
                }
                Note(got == ORART_INTO_DELIVERED ? "row " + std::to_string(static_cast<long long>(v)) : "no row");
                if (got != ORART_INTO_DELIVERED)
                    break;
            }
        }
    }
    void Script()
    {
        const uint64_t cBefore = orart::RowEndsWithoutStep();
        Ok("create table r (k number(5) primary key, u varchar2(10), v number(12))");
        Ok("create table rlog (a number(3))");
        Ok("insert into r values (1, 'a', 10)");
        Ok("insert into r values (2, 'b', 20)");
        Ok("insert into r values (3, 'b', 30)");
        Ok("insert into r values (4, null, 99999999999)");
        Ok("commit");
        for (int cFor : {1, 3}) {
            for (const char* sql : {"select v from r where k = 2", "select v from r where k = 9",
                                    "select count(*) from r", "select max(v) from r where u = 'b'",
                                    "select 7 from dual", "select v from r where u = 'b'",
                                    "select v from r where k in (1, 3)",
                                    "select v from r where k = 1 union all select v from r where k = 3"})
                Runs(sql, cFor, 3);
        }
        // a value the buffer refuses: the row is spent all the same
        Runs("select v from r where k = 4", 3, 3);
        // bound values, the same and others
        Desc b;
        b.Int(0, 2);
        b.da->N = 1;
        Runs("select v from r where k = :n", 3, 2, b.da);
        b.Int(0, 3);
        Runs("select v from r where k = :n", 3, 2, b.da);
        // The reader is gone once the fetch met the end, cursor still open.
        Runs("select v from r where k = 1", 3, 3);
        NoteCheckpoint();
        // The statement of slot opened and fetched twice more (after an index went).
        auto reopenTwice = [&](int slot) {
            for (int r = 0; r < 2; ++r) {
                Desc d;
                Lay(d, {{ORART_INTEGER, 4, true}}, 3);
                orart_open(nullptr, &ca, nullptr, slot, nullptr);
                Note("open again");
                FetchAll(d, 3, nullptr, slot, 4);
            }
        };
        // A unique index proves the statement; dropped, the same statement gives two rows.
        Ok("create unique index r_u on r (v)");
        Ok("commit");
        Runs("select k from r where v = 10", 3, 2, nullptr, 1);
        Ok("drop index r_u");
        Ok("insert into r values (5, 'a', 10)");
        Ok("commit");
        reopenTwice(1);
        // the same from another connection: an index made and dropped there
        Ok("delete from r where k = 5");
        Ok("commit");
        Plain("create unique index r_u2 on r (v)");
        Runs("select k from r where v = 20", 3, 3, nullptr, 2);
        Plain("drop index r_u2; insert into r values (6, 'a', 20)");
        reopenTwice(2);
        orart_close(nullptr, &ca, nullptr, 0);
        orart_close(nullptr, &ca, nullptr, 1);
        orart_close(nullptr, &ca, nullptr, 2);
        Ok("drop table r");
        Ok("drop table rlog");
        cEnds = orart::RowEndsWithoutStep() - cBefore;
    }
};

TEST_F(OraRowEnd, RunsEndAsTheLongWay)
{
    Connect();
    std::vector<uint64_t> ends;   // resets in place of a step: the quick run's, the long run's
    const auto [quick, slow] = BothWays([&] {
        Script();
        ends.push_back(cEnds);
    });
    EXPECT_EQ(quick, slow);
    EXPECT_GT(ends.at(0), 20u);   // the script reaches the reset
    EXPECT_EQ(ends.at(1), 0u);
    for (const char* seen : {"checkpoint 0", "ORA-01455", "ORA-01403"})
        EXPECT_NE(quick.find(seen), std::string::npos) << seen;
}

}  // namespace
