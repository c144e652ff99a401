// Array columns: every host type fetched from every kind of column both ways, through
// the routes that bind straight or as numbers and through text alone, must give the
// same host bytes, indicators, answers and statuses at every call; with and without
// ZEBSQLNULL, over NULLs, cut texts, numbers that do not fit, a fraction in a whole-number
// column and a last, partial array.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_util.h"
#include "smon.h"

namespace {

// Fetch is the common path: it sets the route switch and the null option, prepares a query on one
// column, attaches one host array, and records a Snapshot after each fetch. The first test runs it
// twice per combination, with straight routes allowed and with text alone, and compares the
// snapshots call by call. The second looks only at the route that was picked. The monitor's
// functions are called directly, so its library slots must be filled before the fixture connects.
constexpr char kIdent[] = "routes";
constexpr int16_t kKind = 1;
// 25 rows in arrays of ten give 10, 10 and 5, so the last call works on an array that is only
// partly filled.
constexpr int32_t kArray = 10;
constexpr int kGuard = 8;
// A filler other than zero, so that a stray terminator or zeroed element shows up in the buffers
// and the guards.
constexpr unsigned char kFill = 0x5A;

void UseLinkedLibrary()
{
    SmonLibFuncs& lib = SmonLibSlots();
#define SMON_TEST_LINKED(ord, name) lib.name = &::name;
    // The list macro expands to one assignment per function, pointing each slot at the linked
    // function of the same name. The ordinal is not needed here.
    SMON_DBGATE_FUNCS(SMON_TEST_LINKED)
#undef SMON_TEST_LINKED
}

// 25 rows: NULLs, limits of both integer types, values past them, a fraction where the
// column has no scale, texts longer than the variables, multi-byte text.
const char* const kRows[] = {
    "1, 1, 1, 1, 1.5, 'a', 'ab', to_date('2001-02-03', 'yyyy-mm-dd'), 100",
    "2, null, null, null, null, null, null, null, null",
    "3, 99999, 999999999, 2147483647, 12345678.91, 'abcdefghij', 'abcdef', to_date('1999-12-31', 'yyyy-mm-dd'), 1200",
    "4, -99999, -999999999, -2147483648, -0.5, 'x', 'x', to_date('2020-01-01', 'yyyy-mm-dd'), -9900",
    "5, 32767, 32767, 32767, 5, '日本語テキ', 'y', to_date('2020-06-30', 'yyyy-mm-dd'), 0",
    "6, -32768, -32768, 2147483648, 99999999.99, 'abcde', 'abcde', to_date('2021-07-14', 'yyyy-mm-dd'), 12300",
    "7, 0, 0, 0, 0, '', '', null, null",
    "8, 12, 2.5, 12, 12.5, 'twelve', 'twelve', to_date('2012-12-12', 'yyyy-mm-dd'), 500",
    "9, null, 17, null, 17, null, null, to_date('2009-09-09', 'yyyy-mm-dd'), null",
    "10, 10, 10, 10, 10, '0123456789012345', 'tenten', to_date('2010-10-10', 'yyyy-mm-dd'), 1000",
    "11, 11, 11, 11, 11.01, 'eleven', 'elf', to_date('2011-11-11', 'yyyy-mm-dd'), 1100",
    "12, 99, 99, 99, 0.99, ' lead', ' lead', to_date('2012-01-01', 'yyyy-mm-dd'), 9900",
    "13, 13, 13, 13, 13, 'trail ', 'tr ', to_date('2013-01-01', 'yyyy-mm-dd'), 1300",
    "14, 40000, 14, 3000000000, 14, 'fourteen', 'four', to_date('2014-01-01', 'yyyy-mm-dd'), 1400",
    "15, 15, 15, 15, 15, 'f', 'f', null, 1500",
    "16, null, null, null, null, null, null, null, null",
    "17, 17, 17, 17, 17, 'seventeen17', 'sev', to_date('2017-01-01', 'yyyy-mm-dd'), 1700",
    "18, 18, 18, 18, 18, 'e', 'e', to_date('2018-01-01', 'yyyy-mm-dd'), 1800",
    "19, 19, 19, 19, 19, 'n', 'n', to_date('2019-01-01', 'yyyy-mm-dd'), 1900",
    "20, 20, 20, 20, 20, 'twenty', 'twenty', to_date('2020-01-01', 'yyyy-mm-dd'), 2000",
    "21, 21, 21, 21, 21, 'twenty-one', 'tw', to_date('2021-01-01', 'yyyy-mm-dd'), 2100",
    "22, null, 22, 22, null, 'x', null, to_date('2022-01-01', 'yyyy-mm-dd'), null",
    "23, 23, 23, 23, 23, 'y', 'y', to_date('2023-01-01', 'yyyy-mm-dd'), 2300",
    "24, 24, 24, 24, 24, 'z', 'z', to_date('2024-01-01', 'yyyy-mm-dd'), 2400",
    "25, 25, 25, 25, 25, 'last', 'last', to_date('2025-01-01', 'yyyy-mm-dd'), 2500",
};
// k is left out: it only orders the rows, so that both runs see them in the same sequence.
const char* const kColumns[] = {"s5", "n9", "n10", "n12", "vc", "ch", "dt", "neg"};

struct HostCase {
    int16_t host;
    int32_t L, S;
};
// Text appears with two lengths on purpose: 5 cuts values such as 'abcdefghij', while 30 has room
// for them. The decimals cover a positive and a negative scale.
const HostCase kHosts[] = {
    {SMON_HOST_SHORT, 2, 0},  {SMON_HOST_LONG, 4, 0},   {SMON_HOST_FIXED_TEXT, 5, 0}, {SMON_HOST_TEXT, 5, 0},
    {SMON_HOST_TEXT, 30, 0},  {SMON_HOST_TEXT16, 5, 0}, {SMON_HOST_TEXT32, 5, 0},     {SMON_HOST_DECIMAL, 7, 2},
    {SMON_HOST_DECIMAL, 5, -2},
};

// What one call left: its answer, the status, the host array and indicators with guards.
struct Snapshot {
    int16_t rc;
    std::string state;
    // Both strings hold the whole buffer with its guard bytes, so a write outside the elements on
    // one route makes the snapshots differ.
    std::string host, ind;
    bool operator==(const Snapshot&) const = default;
};

class SmonRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
        // Must come before the connect, which already needs the slots.
        UseLinkedLibrary();
        char db[] = "ORADB";
        SMONREQ req{};
        req.sKind = 2;
        // The length of "ORADB" without its terminator.
        req.cbDbName = 5;
        req.vcDbName = db;
        ASSERT_EQ(_SqxDbmsConnect(&req), SMON_SUCCESS);
        ctx = req.pSmonDat;
        Run("create table rt (k number(3), s5 number(5), n9 number(9), n10 number(10), n12 number(12,2), "
            "vc varchar2(20), ch char(6), dt date, neg number(5,-2))");
        for (const char* row : kRows) Run(std::string("insert into rt values (") + row + ")");
    }
    void TearDown() override
    {
        // The switch is set without a context, so it would outlast this one. Fetch may have left
        // it off, and this restores it even when a test stopped early.
        SmonSetStraightRoutes(true);
        SMONREQ req{};
        req.sKind = 3;
        req.pSmonDat = ctx;
        EXPECT_EQ(_SqxTerm(&req), SMON_SUCCESS);
    }
    void Run(const std::string& sql)
    {
        // The request takes a writable pointer, so the constant text is copied first; the copy
        // lives until the call returns.
        std::string text = sql;
        SMONREQ req{};
        req.pSqlIdent = kIdent;
        req.sKind = kKind;
        req.pSmonDat = ctx;
        req.vcSqlText = text.data();
        req.cbSqlText = static_cast<int32_t>(text.size());
        ASSERT_EQ(_SqxDirectExec(&req), SMON_SUCCESS) << sql << ": " << State(0);
    }
    SMONREQHEAD Head(int32_t id) const { return {kIdent, kKind, 0, ctx, id}; }
    // Id 0 reads the error of the context, any other id that of the statement. The state is copied
    // into the returned string before the local record goes away.
    std::string State(int32_t id) const
    {
        SMONREQ req{};
        req.pSmonDat = ctx;
        req.iSqlId = id;
        SMONERR e{};
        _SqxError(&req, &e);
        return e.vcSqlState;
    }

    // Every call of one column into one host case, to the end of the rows.
    std::vector<Snapshot> Fetch(const char* col, const HostCase& hc, bool fStraight, bool fNullOpt, bool fInd,
                                int16_t* route)
    {
        // The switch and the option are set before the prepare, so they hold for the whole life of
        // the statement. The option is written into the context directly, so one connection serves
        // both settings.
        SmonSetStraightRoutes(fStraight);
        ctx->fSmonOpt = fNullOpt ? SMON_OPT_NULL : 0;
        const int64_t elem = SmonHostElemSize(hc.host, hc.L, hc.S);
        // Ten elements with 8 guard bytes at each end; a long, for instance, gives 4 * 10 + 16 =
        // 56 bytes. The monitor receives the address behind the first guard.
        std::vector<char> host(static_cast<size_t>(elem * kArray + 2 * kGuard), static_cast<char>(kFill));
        std::vector<char> ind(4 * kArray + 2 * kGuard, static_cast<char>(kFill));
        std::vector<Snapshot> calls;
        std::string sql = std::string("select ") + col + " from rt order by k";
        int32_t id = 0, rows = 0;
        EXPECT_EQ(_SqxPrepare(kIdent, kKind, 0, ctx, 0, sql.data(), &id), SMON_SUCCESS);
        EXPECT_EQ(_SqxExecute(Head(id)), SMON_SUCCESS);
        EXPECT_EQ(_SqxOBind(Head(id), hc.host, kArray, 1, hc.L, hc.S, host.data() + kGuard), SMON_SUCCESS);
        // Takes the statement just prepared to be the first record of the connection's list. Fetch
        // drops its statement before returning, so calls do not pile up open statements.
        SMONBIND* c = ctx->pConnList->pStmtList->pColHead;
        // _SqxOBind has no argument for indicators, so the column record is completed by hand,
        // before the first fetch uses it.
        if (fInd) {
            c->fIndType = SMON_IND_LONG;
            c->cIndDim = kArray;
            c->pInd = ind.data() + kGuard;
        }
        EXPECT_EQ(_SqxParamOptions(ctx, id, kArray, &rows), SMON_SUCCESS);
        // Three calls are enough for 25 rows. The limit of six lets the loop go on past calls that
        // answer an error, yet ends it if SMON_NO_DATA never comes.
        for (int call = 0; call < 6; ++call) {
            const int16_t rc = _SqxDynFetch(Head(id));
            *route = c->fRoute;
            // The buffers are not refilled between calls, so elements that a partial array leaves
            // alone still show earlier contents, and both routes must agree on those too.
            calls.push_back({rc, State(id), std::string(host.begin(), host.end()), std::string(ind.begin(), ind.end())});
            if (rc == SMON_NO_DATA) break;
        }
        EXPECT_EQ(_SqxUnBind(Head(id), SQL_DROP), SMON_SUCCESS);
        return calls;
    }

    eng::Scene scene;
    SMONDAT* ctx = nullptr;
};

// Eight columns, nine host shapes and four modes make 288 combinations, each fetched twice.
TEST_F(SmonRoutes, EveryHostTypeBothWaysAlike)
{
    // Counts how often each faster route was really taken. Without these totals the test would
    // also pass if both runs went through text.
    int straight = 0, numbers = 0;
    for (const char* col : kColumns) {
        for (const HostCase& hc : kHosts) {
            for (int mode = 0; mode < 4; ++mode) {
                // Bit 0 of mode sets the null option and bit 1 the indicators, so 0 to 3 cover
                // neither, one, the other and both.
                const bool fNullOpt = (mode & 1) != 0, fInd = (mode & 2) != 0;
                SCOPED_TRACE(std::string(col) + " into " + std::to_string(hc.host) + "/" + std::to_string(hc.L) +
                             (fNullOpt ? " with ZEBSQLNULL" : "") + (fInd ? " with an indicator" : ""));
                int16_t route = 0, textRoute = 0;
                const std::vector<Snapshot> fast = Fetch(col, hc, true, fNullOpt, fInd, &route);
                const std::vector<Snapshot> text = Fetch(col, hc, false, fNullOpt, fInd, &textRoute);
                // The second run is the reference, so it has to report the text route for every
                // combination.
                EXPECT_EQ(textRoute, SMON_ROUTE_TEXT);
                // Fatal, because the loop below uses one index for both vectors.
                ASSERT_EQ(fast.size(), text.size());
                for (size_t i = 0; i < fast.size(); ++i) {
                    SCOPED_TRACE("call " + std::to_string(i));
                    EXPECT_EQ(fast[i].rc, text[i].rc);
                    EXPECT_EQ(fast[i].state, text[i].state);
                    EXPECT_TRUE(fast[i].host == text[i].host);
                    EXPECT_TRUE(fast[i].ind == text[i].ind);
                }
                straight += route == SMON_ROUTE_TEXT_HOST;
                numbers += route == SMON_ROUTE_NUMBER;
            }
        }
    }
    // The comparison covers the routes themselves: texts, whole numbers, dates and
    // numbers whose text fits straight; integers from whole-number columns as numbers.
    EXPECT_GE(straight, 16);
    EXPECT_GE(numbers, 16);
}

// Pins the route for single shapes, which the comparison test cannot do: there a needlessly slow
// choice would still give equal results. For n12, number(12,2), the longest text has a sign, ten
// digits, a point and two decimals, 14 characters, so 30 is always enough and 5 is not.
TEST_F(SmonRoutes, ChosenOncePerShape)
{
    struct Want {
        const char* col;
        HostCase hc;
        int16_t route;
    } const wants[] = {
        {"vc", {SMON_HOST_TEXT, 30, 0}, SMON_ROUTE_TEXT_HOST},  // text of any length
        {"dt", {SMON_HOST_TEXT, 5, 0}, SMON_ROUTE_TEXT_HOST},
        {"n12", {SMON_HOST_TEXT, 30, 0}, SMON_ROUTE_TEXT_HOST},  // its text always fits
        {"n12", {SMON_HOST_TEXT, 5, 0}, SMON_ROUTE_TEXT},        // a number cut loses decimals
        {"n10", {SMON_HOST_LONG, 4, 0}, SMON_ROUTE_NUMBER},
        {"n10", {SMON_HOST_SHORT, 2, 0}, SMON_ROUTE_TEXT},       // its text may not fit the short's
        {"n12", {SMON_HOST_LONG, 4, 0}, SMON_ROUTE_TEXT},
        {"vc", {SMON_HOST_FIXED_TEXT, 5, 0}, SMON_ROUTE_TEXT},   // no room for the terminator
        {"vc", {SMON_HOST_TEXT16, 5, 0}, SMON_ROUTE_TEXT},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(std::string(w.col) + " into " + std::to_string(w.hc.host) + "/" + std::to_string(w.hc.L));
        int16_t route = -1;
        // The snapshots are ignored; only the route left by the last fetch matters. Indicators are
        // attached and the null option is off for all shapes.
        Fetch(w.col, w.hc, true, false, true, &route);
        EXPECT_EQ(route, w.route);
    }
}

}  // namespace
