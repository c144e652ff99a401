// The statement interface end to end through sqlmon_s and sqlmon_m on the embedded
// database: dynamic statements, arrays, release options, direct execution, row counts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "appplt.h"
#include "request_util.h"

namespace {

using smon::Err;
using smon::Request;

// Each test opens its own connection through the fixture and drives the monitor by SQL id: prepare
// a text, attach host variables, execute, fetch, release. Attaching stores addresses only, so
// values are read or written when the statement executes or fetches, and nums and texts can be
// filled after they are attached. An insert gets its array size before execution; a query gets it
// between execution and fetch, because executing with one already set is refused. Errors are read
// back through c.E(id) for a statement and c.E() for the context, the latter also where no
// statement exists any more.
constexpr char kMsgTooLong[] = "指定した SQL 文が長すぎます";

// The parameter names the build of the monitor to load and is already available while the members
// are constructed, which is why c can use GetParam() in its initializer.
class Requests : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Fatal checks in SetUp keep the test body from running, so no test has to cope with a
        // missing database or connection.
        ASSERT_TRUE(c.scene.Ready());
        ASSERT_EQ(c.Connect("ORADB"), SMON_SUCCESS) << smon::Show(c.E());
    }
    // A table of 25 rows: n 0..24, s "row<n>".
    void FillTable()
    {
        c.Run("create table t (n number(5), s varchar2(20))");
        const int32_t id = c.Prepare("insert into t values (?, ?)");
        // The call takes no marker position: the first one attaches to the first question mark,
        // the next to the second. Swapping these two lines would put the numbers into the text
        // column.
        ASSERT_EQ(c.api._SqxIBind(c.Head(id), SMON_HOST_SHORT, 25, 1, 2, 0, nums, 99), SMON_SUCCESS);
        ASSERT_EQ(c.api._SqxIBind(c.Head(id), SMON_HOST_TEXT, 25, 1, 10, 0, texts, 99), SMON_SUCCESS);
        // The arrays get their values only now, after they were attached; the execution below
        // reads them through the stored addresses.
        for (int i = 0; i < 25; ++i) {
            nums[i] = static_cast<int16_t>(i);
            std::snprintf(texts[i], sizeof texts[i], "row%d", i);
        }
        int32_t rows = -1;
        // Besides the array size this hands over the address of rows, which must stay valid
        // through the execution: the number of processed rows is written there, as the check for
        // 25 shows.
        ASSERT_EQ(c.api._SqxParamOptions(c.ctx, id, 25, &rows), SMON_SUCCESS) << smon::Show(c.E());
        ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
        EXPECT_EQ(rows, 25);
        int32_t count = -1;
        EXPECT_EQ(c.api._SqxRowCount(c.Head(id), &count), SMON_SUCCESS);
        EXPECT_EQ(count, 25);
        // Dropping the statement ends its hold on nums and texts, so a test can attach the same
        // arrays to a statement of its own. Their contents stay and several tests insert them
        // again.
        EXPECT_EQ(c.api._SqxUnBind(c.Head(id), SQL_DROP), SMON_SUCCESS);
    }

    smon::Connected c{GetParam()};
    int16_t nums[25] = {};
    // Ten characters and a terminator per element, matching the length 10 given when the array is
    // attached; the longest value, "row24", takes six bytes.
    char texts[25][11] = {};
};

// The limit is the same whether the length is passed or measured: 65535 bytes are accepted and
// 65536 refused. A negative length is refused with a state of its own, however short the text is.
TEST_P(Requests, PrepareLengths)
{
    struct Case {
        int32_t cb;       // argument; 0: the text is measured
        size_t size;      // bytes of the text
        int16_t rc;
        const char* state;
    } cases[] = {
        {65535, 65535, SMON_SUCCESS, "00000"},
        {65536, 65536, SMON_ERROR, "S1013"},
        {0, 65535, SMON_SUCCESS, "00000"},
        {0, 65536, SMON_ERROR, "S1013"},
        {-5, 30, SMON_ERROR, "M1017"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.cb) + " " + std::to_string(k.size));
        const std::string query = "select 1 from dual";
        // The blanks go in front so that the text has exactly the wanted size and still ends in a
        // valid query: the query has 18 characters, so 65535 bytes need 65517 blanks. The string's
        // own terminator is what ends the text when the length is 0.
        std::string text(k.size - query.size(), ' ');
        text += query;
        // Starts at -1 so that the 0 expected after a failure must have been written by the call
        // itself.
        int32_t id = -1;
        EXPECT_EQ(c.api._SqxPrepare(smon::kIdent, smon::kKind, 0, c.ctx, k.cb, text.data(), &id), k.rc);
        const Err e = c.E();
        EXPECT_EQ(e.state, k.state);
        if (k.rc == SMON_SUCCESS) {
            EXPECT_EQ(c.Stmt(id)->fSqlType, 9);  // blanks skipped, lower case: a query
            EXPECT_EQ(c.api._SqxUnBind(c.Head(id), SQL_DROP), SMON_SUCCESS);
        } else {
            EXPECT_EQ(id, 0);  // names no statement
            // Only the length error has a fixed message to compare; it says that the given SQL
            // text is too long.
            if (std::string(k.state) == "S1013") {
                EXPECT_EQ(e.msg, kMsgTooLong);
            }
        }
    }
}

// The same 65536 bytes that PrepareLengths sees refused are accepted once the variable is set.
TEST_P(Requests, NoLengthLimitWithZebsqlchklen)
{
    // The option is read when a context is made: a second context in a thread of its own.
    ScopedEnv chk("ZEBSQLCHKLEN", "1");
    // The fixture's context was made in SetUp, before the variable was set, so it cannot show the
    // option. The lambda borrows c by reference, and joining at once keeps both c and the
    // environment setting alive until the thread is done. A fatal check inside leaves only the
    // lambda.
    std::thread([&] {
        smon::Req req("ORADB", SMON_KIND_SQLDAT);
        ASSERT_EQ(c.api._SqxDbmsConnect(&req), SMON_SUCCESS);
        SMONDAT* ctx = req.r.pSmonDat;
        // 18 is the length of the query appended next, which brings the text to exactly 65536
        // bytes.
        std::string text(65536 - 18, ' ');
        text += "select 1 from dual";
        int32_t id = 0;
        EXPECT_EQ(c.api._SqxPrepare(smon::kIdent, smon::kKind, 0, ctx, 65536, text.data(), &id), SMON_SUCCESS)
            << smon::Show(smon::Error(c.api, ctx));
        // The second context is ended in the thread that made it, before that thread finishes.
        smon::Req term("", SMON_KIND_SQLDAT, ctx);
        EXPECT_EQ(c.api._SqxTerm(&term), SMON_SUCCESS);
    }).join();
}

// Fetches 25 rows in arrays of ten, then goes through the refusals that belong to array sizes. The
// last, partial array already answers SMON_NO_DATA although it delivered five rows, so a caller
// must look at the row count before discarding the buffers.
TEST_P(Requests, ArraysInAndOut)
{
    FillTable();
    const int32_t id = c.Prepare("select n, s from t order by n");
    ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
    int16_t n[10] = {};
    char s[10][11] = {};
    ASSERT_EQ(c.api._SqxOBind(c.Head(id), SMON_HOST_SHORT, 10, 1, 2, 0, n), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(id), SMON_HOST_TEXT, 10, 1, 10, 0, s), SMON_SUCCESS);
    int32_t rows = -1;
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, id, 10, &rows), SMON_SUCCESS);
    const int16_t want[] = {SMON_SUCCESS, SMON_SUCCESS, SMON_NO_DATA};
    // The counter is a running total over the fetches of one execution, not the size of the last
    // array: the last call moves 5 rows and leaves 25.
    const int32_t wantRows[] = {10, 20, 25};
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        // No row holds -7, so an element that still has it was not written by this fetch.
        std::fill(std::begin(n), std::end(n), int16_t{-7});
        ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), want[call]) << smon::Show(c.E(id));
        EXPECT_EQ(rows, wantRows[call]);
        const int moved = call < 2 ? 10 : 5;
        for (int r = 0; r < 10; ++r) {
            // On the last call elements 0 to 4 hold 20 to 24, and 5 to 9 must keep the filler.
            EXPECT_EQ(n[r], r < moved ? call * 10 + r : -7) << r;
            if (r < moved) {
                EXPECT_EQ(std::string(s[r]), "row" + std::to_string(call * 10 + r));
            }
        }
    }
    const Err e = c.E(id);
    EXPECT_EQ(e.state, "02000");
    EXPECT_EQ(e.native, 100);
    // Queries take arrays only when fetching.
    EXPECT_EQ(c.api._SqxUnBind(c.Head(id), SQL_CLOSE), SMON_SUCCESS);
    // The row counter is optional: a null address is accepted here. Setting the size succeeds, and
    // it is the execution of the query that refuses it.
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, id, 10, nullptr), SMON_SUCCESS);
    EXPECT_EQ(c.api._SqxExecute(c.Head(id)), SMON_ERROR);
    EXPECT_EQ(c.E(id).state, "M2034");
    // Array sizes.
    EXPECT_EQ(c.api._SqxParamOptions(c.ctx, id, 0, nullptr), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M1017");
    // One past the largest 16-bit signed value is refused, and the next call shows that the
    // largest value itself is accepted.
    EXPECT_EQ(c.api._SqxParamOptions(c.ctx, id, 32768, nullptr), SMON_ERROR);
    EXPECT_EQ(c.E(id).state, "M2043");
    EXPECT_EQ(c.api._SqxParamOptions(c.ctx, id, 32767, nullptr), SMON_SUCCESS) << smon::Show(c.E(id));
    // An input array shorter than the array size.
    const int32_t ins = c.Prepare("insert into t values (?, ?)");
    // Five numbers against an array size of 10: neither attaching nor setting the size objects,
    // and only the execution compares the two and refuses. The text array, with 25 elements, would
    // have been long enough.
    ASSERT_EQ(c.api._SqxIBind(c.Head(ins), SMON_HOST_SHORT, 5, 1, 2, 0, nums, 99), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxIBind(c.Head(ins), SMON_HOST_TEXT, 25, 1, 10, 0, texts, 99), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, ins, 10, nullptr), SMON_SUCCESS);
    EXPECT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_ERROR);
    EXPECT_EQ(c.E(ins).state, "M2042");
    // An array fetch needs a variable on every column.
    const int32_t two = c.Prepare("select n, s from t");
    ASSERT_EQ(c.api._SqxExecute(c.Head(two)), SMON_SUCCESS);
    // Only n gets a variable and s is left without one, so the array fetch answers M2040.
    ASSERT_EQ(c.api._SqxOBind(c.Head(two), SMON_HOST_SHORT, 10, 1, 2, 0, n), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, two, 10, nullptr), SMON_SUCCESS);
    EXPECT_EQ(c.api._SqxDynFetch(c.Head(two)), SMON_ERROR);
    EXPECT_EQ(c.E(two).state, "M2040");
}

// Without an array size each fetch moves one row. Here the end shows differently from an array
// fetch: the 25th row still answers SMON_SUCCESS, and only a 26th call, with no row left, answers
// SMON_NO_DATA.
TEST_P(Requests, SingleFetchesAndReExecution)
{
    FillTable();
    const int32_t id = c.Prepare("select n, s from t order by n");
    ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS);
    EXPECT_EQ(c.Stmt(id)->cResultCols, 2);
    int16_t n = -1;
    char s[11] = {};
    ASSERT_EQ(c.api._SqxOBind(c.Head(id), SMON_HOST_SHORT, 1, 1, 2, 0, &n), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(id), SMON_HOST_TEXT, 1, 1, 10, 0, s), SMON_SUCCESS);
    for (int r = 0; r < 25; ++r) {
        ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_SUCCESS) << r << ": " << smon::Show(c.E(id));
        EXPECT_EQ(n, r);
        EXPECT_EQ(std::string(s), "row" + std::to_string(r));
    }
    EXPECT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_NO_DATA);
    EXPECT_EQ(c.E(id).state, "02000");
    // The same end of data can be read from the context as well as from the statement.
    EXPECT_EQ(c.E().native, 100);
    // Closed and executed again: the attached variables stay, nothing is described again.
    SMONBIND* first = c.Stmt(id)->pColHead;
    // SQL_CLOSE ends the cursor but keeps the statement prepared, so it can be executed again
    // without a new prepare, and fetching starts over at row 0.
    ASSERT_EQ(c.api._SqxUnBind(c.Head(id), SQL_CLOSE), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
    EXPECT_EQ(first->fUse, 1);
    // The address of n is still attached, which is why the next fetch writes to it without another
    // _SqxOBind.
    EXPECT_EQ(first->pHost, &n);
    ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_SUCCESS);
    EXPECT_EQ(n, 0);
    // Unbound (option 2): described again, no variable attached.
    ASSERT_EQ(c.api._SqxUnBind(c.Head(id), SQL_UNBIND), SMON_SUCCESS);
    // The column records are reset in place: first still points at the same record, and the next
    // execution fills in its type again.
    EXPECT_EQ(first->fUse, 0);
    ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS);
    EXPECT_EQ(first->fColType, SQL_NUMERIC);
    EXPECT_EQ(c.Stmt(id)->cUnboundCols, 2);
}

// Unbinding ends the library's arrays with the monitor's: a fetch or an execution
// without a new array size works on single rows.
TEST_P(Requests, UnbindingEndsTheLibrarysArrays)
{
    FillTable();
    const int32_t id = c.Prepare("select n, s from t order by n");
    ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS);
    int16_t n[10] = {};
    char s[10][11] = {};
    ASSERT_EQ(c.api._SqxOBind(c.Head(id), SMON_HOST_SHORT, 10, 1, 2, 0, n), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(id), SMON_HOST_TEXT, 10, 1, 10, 0, s), SMON_SUCCESS);
    int32_t rows = 0;
    // Both options must end the array size while keeping the attached column variables, since
    // nothing is attached again before the single fetches.
    for (int16_t option : {SQL_CLOSE, SQL_RESET_PARAMS}) {
        SCOPED_TRACE(option);
        // The size is set after the query was executed, at the start of each round, because
        // executing a query with an array size set is refused.
        ASSERT_EQ(c.api._SqxParamOptions(c.ctx, id, 10, &rows), SMON_SUCCESS);
        ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
        // Shows that an array of ten really arrived before the release; otherwise the single-row
        // checks below would prove nothing.
        EXPECT_EQ(n[9], 9);
        ASSERT_EQ(c.api._SqxUnBind(c.Head(id), option), SMON_SUCCESS);
        ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
        std::fill(std::begin(n), std::end(n), int16_t{-7});
        for (int r = 0; r < 3; ++r) {
            ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
            EXPECT_EQ(n[0], r);
            EXPECT_EQ(std::string(s[0]), "row" + std::to_string(r));
            // Had the library kept its array of ten, the first fetch would have put 1 here. The
            // filler shows that just one element was written.
            EXPECT_EQ(n[1], -7);
        }
        // Three single fetches leave the cursor open in mid-result. Closing and executing again
        // gives the next option a query that starts at row 0.
        ASSERT_EQ(c.api._SqxUnBind(c.Head(id), SQL_CLOSE), SMON_SUCCESS);
        ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
    }
    // An insert of three rows, then single ones from the first elements, a null among them.
    c.Run("create table u (n number(5), s varchar2(20))");
    const int32_t ins = c.Prepare("insert into u values (?, ?)");
    ASSERT_EQ(c.api._SqxIBind(c.Head(ins), SMON_HOST_SHORT, 3, 1, 2, 0, nums, 99), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxIBind(c.Head(ins), SMON_HOST_TEXT, 3, 1, 10, 0, texts, 99), SMON_SUCCESS);
    // Overwrites the values that FillTable left, after the arrays were attached, so the rows
    // inserted below are recognizable by their sum.
    nums[0] = 100, nums[1] = 101, nums[2] = 102;
    std::strcpy(texts[0], "a"), std::strcpy(texts[1], "b"), std::strcpy(texts[2], "c");
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, ins, 3, &rows), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_SUCCESS) << smon::Show(c.E(ins));
    // Ends the array of three but keeps the attached variables. The next execution therefore
    // inserts one row, 100 and "a", from the first elements.
    ASSERT_EQ(c.api._SqxUnBind(c.Head(ins), SQL_CLOSE), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_SUCCESS) << smon::Show(c.E(ins));
    // Parameters are counted from 1, so this makes s null for the following execution, which
    // inserts 100 without a text.
    ASSERT_EQ(c.api._SqxSetNull(c.Head(ins), 2), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_SUCCESS) << smon::Show(c.E(ins));
    int32_t count = -1;
    ASSERT_EQ(c.api._SqxRowCount(c.Head(ins), &count), SMON_SUCCESS);
    // The count belongs to the last execution alone, not to the five rows inserted by all three.
    EXPECT_EQ(count, 1);
    const int32_t sel = c.Prepare("select count(*), count(s), sum(n) from u");
    int32_t all = 0, named = 0, sum = 0;
    ASSERT_EQ(c.api._SqxExecute(c.Head(sel)), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(sel), SMON_HOST_LONG, 1, 1, 4, 0, &all), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(sel), SMON_HOST_LONG, 1, 1, 4, 0, &named), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(sel), SMON_HOST_LONG, 1, 1, 4, 0, &sum), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxDynFetch(c.Head(sel)), SMON_SUCCESS) << smon::Show(c.E(sel));
    // Three rows from the array and one from each single execution. The null text is left out of
    // count(s), giving 4, and the numbers add up to 503.
    EXPECT_EQ(all, 5);
    EXPECT_EQ(named, 4);
    EXPECT_EQ(sum, 100 + 101 + 102 + 100 + 100);
}

// A prepare that fails leaves nothing armed under the caller's SQL id: an execution with
// it answers an error and runs no earlier statement.
TEST_P(Requests, FailedPrepareRunsNothing)
{
    c.Run("create table f (n number(5))");
    int32_t id = c.Prepare("insert into f values (1)");
    ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS) << smon::Show(c.E(id));
    // A misspelled keyword, a table that does not exist and an incomplete text, so that the
    // failure does not depend on one kind of error.
    for (const char* bad : {"insert into f valuez (2)", "insert into nosuch values (2)", "select * from"}) {
        SCOPED_TRACE(bad);
        std::string text = bad;
        // The variable passed for the new id still holds the id of the insert that ran before.
        // This is the case where a leftover statement could be executed by mistake.
        EXPECT_EQ(c.api._SqxPrepare(smon::kIdent, smon::kKind, 0, c.ctx, 0, text.data(), &id), SMON_ERROR);
        EXPECT_NE(c.E().state, "00000");
        // Both calls must fail: an execution that succeeded here would have run the earlier insert
        // again.
        EXPECT_EQ(c.api._SqxExecute(c.Head(id)), SMON_ERROR);
        EXPECT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_ERROR);
    }
    id = c.Prepare("select count(*) from f");
    int32_t count = -1;
    ASSERT_EQ(c.api._SqxExecute(c.Head(id)), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(id), SMON_HOST_LONG, 1, 1, 4, 0, &count), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxDynFetch(c.Head(id)), SMON_SUCCESS);
    // One row from the execution before the loop. An insert repeated in any round would raise the
    // count.
    EXPECT_EQ(count, 1);
}

// Host variables whose sizes the monitor cannot compute are refused before anything is
// read or written; decimals of a negative scale work; a missing counted text is refused
// as every type's is.
TEST_P(Requests, HostShapesChecked)
{
    c.Run("create table d (k number(3), v number(14))");
    const int32_t ins = c.Prepare("insert into d values (?, ?)");
    int16_t key = 1;
    // Length 5, scale -9: the decimal holds 12345 and stands for 12345000000000.
    struct Guarded {
        // The guards sit directly around the value, so an access that takes the decimal to be
        // wider than its four bytes changes one of them.
        unsigned char before[16];
        int32_t value;
        unsigned char after[16];
    } dec{};
    std::memset(&dec, 0xA5, sizeof dec);
    // Scale -9 makes the unit 1,000,000,000: 12345 units are 12345000000000, which has 14 digits
    // and just fills number(14).
    dec.value = 12345;
    ASSERT_EQ(c.api._SqxIBind(c.Head(ins), SMON_HOST_SHORT, 1, 1, 2, 0, &key, 99), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxIBind(c.Head(ins), SMON_HOST_DECIMAL, 1, 1, 5, -9, &dec.value, 99), SMON_SUCCESS)
        << smon::Show(c.E(ins));
    ASSERT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_SUCCESS) << smon::Show(c.E(ins));
    key = 2;
    // Changing the variables is enough for a second row; the statement keeps their addresses. The
    // row stores -7000000000.
    dec.value = -7;
    ASSERT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_SUCCESS) << smon::Show(c.E(ins));
    // The second column adds one less than half a unit, which tests rounding on both sides of
    // zero. The third returns the stored number as text, so the inserted value is checked apart
    // from the conversion back to a decimal.
    const int32_t sel = c.Prepare("select v, v + 499999999, to_char(v) from d order by k");
    Guarded out{};
    std::memset(&out, 0xA5, sizeof out);
    int32_t rounded = 0;
    char text[20] = {};
    ASSERT_EQ(c.api._SqxExecute(c.Head(sel)), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(sel), SMON_HOST_DECIMAL, 1, 1, 5, -9, &out.value), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(sel), SMON_HOST_DECIMAL, 1, 1, 5, -9, &rounded), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(sel), SMON_HOST_TEXT, 1, 1, 19, 0, text), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxDynFetch(c.Head(sel)), SMON_SUCCESS) << smon::Show(c.E(sel));
    EXPECT_EQ(std::string(text), "12345000000000");
    EXPECT_EQ(out.value, 12345);
    EXPECT_EQ(rounded, 12345);  // 12345499999999 rounds down
    ASSERT_EQ(c.api._SqxDynFetch(c.Head(sel)), SMON_SUCCESS) << smon::Show(c.E(sel));
    EXPECT_EQ(std::string(text), "-7000000000");
    EXPECT_EQ(out.value, -7);
    EXPECT_EQ(rounded, -7);  // -6.500000001e9: the nearest -7e9
    for (unsigned char b : dec.before) EXPECT_EQ(b, 0xA5);
    for (unsigned char b : dec.after) EXPECT_EQ(b, 0xA5);
    for (unsigned char b : out.before) EXPECT_EQ(b, 0xA5);
    for (unsigned char b : out.after) EXPECT_EQ(b, 0xA5);
    // Shapes the run time cannot describe, lengths whose sizes pass 32 bits: refused.
    const struct {
        int16_t host;
        int32_t L, S;
    } bad[] = {{SMON_HOST_DECIMAL, 5, -85}, {SMON_HOST_DECIMAL, 300, 0}, {SMON_HOST_DECIMAL, 5, 256},
               {SMON_HOST_DECIMAL, 0, 0},   {SMON_HOST_TEXT, INT32_MAX, 0}, {SMON_HOST_FIXED_TEXT, -1, 0},
               {SMON_HOST_TEXT16, 70000, 0}, {SMON_HOST_TEXT32, INT32_MAX, 0}};
    // The marker stands for v alone, so each shape below is tried on the same single parameter.
    const int32_t arr = c.Prepare("insert into d values (1, ?)");
    int32_t rows = 0;
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, arr, 4, &rows), SMON_SUCCESS);
    for (const auto& b : bad) {
        SCOPED_TRACE(std::to_string(b.host) + "/" + std::to_string(b.L) + "/" + std::to_string(b.S));
        // The refusal comes from attaching, not from a later execution. The address serves only as
        // a non-null pointer, since there is one value behind it and not the four elements
        // announced.
        EXPECT_EQ(c.api._SqxIBind(c.Head(arr), b.host, 4, 1, b.L, b.S, &out.value, 99), SMON_ERROR);
        EXPECT_EQ(c.E(arr).state, "M2017");
    }
    EXPECT_EQ(c.api._SqxOBind(c.Head(sel), SMON_HOST_TEXT, 1, 1, 19, 0, text), SMON_ERROR);  // all bound
    // Counted text without a variable: refused by the library as any type's.
    const int32_t nul = c.Prepare("insert into d values (3, ?)");
    for (int16_t host : {SMON_HOST_TEXT, SMON_HOST_TEXT16, SMON_HOST_TEXT32}) {
        SCOPED_TRACE(host);
        // Frees the marker that the previous host type may have taken, so each type starts with
        // nothing attached.
        ASSERT_EQ(c.api._SqxUnBind(c.Head(nul), SQL_RESET_PARAMS), SMON_SUCCESS);
        // The null address may be refused while attaching or only at execution; both are accepted
        // as long as the state ends up as HY009.
        if (c.api._SqxIBind(c.Head(nul), host, 1, 1, 8, 0, nullptr, 99) == SMON_SUCCESS) {
            EXPECT_EQ(c.api._SqxExecute(c.Head(nul)), SMON_ERROR);
        }
        EXPECT_EQ(c.E(nul).state, "HY009");
    }
}

// Follows statements through each release option and checks what is left of their records.
// Releasing a statement clears its handle, while the record stays in place for later use.
TEST_P(Requests, ReleaseOptions)
{
    const int32_t a = c.Prepare("select 1 from dual");
    const int32_t b = c.Prepare("select 2 from dual");
    // An unknown option is refused and leaves the statement as it was; the drop that follows still
    // finds it.
    EXPECT_EQ(c.api._SqxUnBind(c.Head(a), 7), SMON_ERROR);
    EXPECT_EQ(c.E(a).state, "M2003");
    EXPECT_EQ(c.api._SqxUnBind(c.Head(a), SQL_DROP), SMON_SUCCESS);
    EXPECT_EQ(c.api._SqxUnBind(c.Head(a), SQL_DROP), SMON_SUCCESS);  // already released
    // Only a repeated drop is tolerated. Closing a statement that is already released answers
    // M2004, read from the context because the statement is gone.
    EXPECT_EQ(c.api._SqxUnBind(c.Head(a), SQL_CLOSE), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2004");
    // Another text identity on the statement.
    SMONREQHEAD other = c.Head(b);
    // The id is valid, but the identity in the request head differs from the one the statement was
    // prepared with, so the call is refused and b stays prepared.
    other.pSqlIdent = "other";
    EXPECT_EQ(c.api._SqxUnBind(other, SQL_CLOSE), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2014");
    // 3 releases the parameters and null flags, 4 the columns as well.
    int16_t v = 1;
    const int32_t p = c.Prepare("select 4 from dual where 1 = ?");
    ASSERT_EQ(c.api._SqxIBind(c.Head(p), SMON_HOST_SHORT, 1, 1, 2, 0, &v, 99), SMON_SUCCESS);
    // Parameter 1 corresponds to element 0 of fNullFlag, which is checked after the release.
    ASSERT_EQ(c.api._SqxSetNull(c.Head(p), 1), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxExecute(c.Head(p)), SMON_SUCCESS) << smon::Show(c.E(p));
    ASSERT_EQ(c.api._SqxUnBind(c.Head(p), 3), SMON_SUCCESS);
    EXPECT_EQ(c.Stmt(p)->pParamHead->fUse, 0);
    EXPECT_EQ(c.Stmt(p)->fNullFlag[0], 0);
    EXPECT_NE(c.Stmt(p)->pColHead->fColType, 0);  // the columns stay
    // The parameter must be attached again before executing, because option 3 took it away; the
    // column descriptions were kept.
    ASSERT_EQ(c.api._SqxIBind(c.Head(p), SMON_HOST_SHORT, 1, 1, 2, 0, &v, 99), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxExecute(c.Head(p)), SMON_SUCCESS) << smon::Show(c.E(p));
    ASSERT_EQ(c.api._SqxUnBind(c.Head(p), 4), SMON_SUCCESS);
    EXPECT_EQ(c.Stmt(p)->pParamHead->fUse, 0);
    EXPECT_EQ(c.Stmt(p)->pColHead->fColType, 0);
    ASSERT_EQ(c.api._SqxUnBind(c.Head(p), SQL_DROP), SMON_SUCCESS);
    const int32_t d = c.Prepare("select 3 from dual");
    EXPECT_TRUE(d == a || d == p);  // a released record is taken again
    // With SQL id 0 the option is not aimed at one statement: b and d both lose their handles,
    // though neither is named.
    ASSERT_EQ(c.api._SqxUnBind(c.Head(0), 99), SMON_SUCCESS);
    for (int32_t id : {b, d}) {
        // The records can still be looked up after the release. Only the handle is gone, and
        // executing such an id answers M2038, whereas id 0 answers M2018.
        ASSERT_NE(c.Stmt(id), nullptr);
        EXPECT_EQ(c.Stmt(id)->hstmt, nullptr);
        EXPECT_EQ(c.api._SqxExecute(c.Head(id)), SMON_ERROR);
        EXPECT_EQ(c.E().state, "M2038");
    }
    EXPECT_EQ(c.api._SqxExecute(c.Head(0)), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2018");
}

TEST_P(Requests, RowCountsAndDirectExecution)
{
    FillTable();
    c.Run("update t set s = 'x' where n < 7");
    int32_t count = -1;
    // SQL id 0 asks for the count of the last directly executed text, here the update, which
    // touched n 0 to 6.
    ASSERT_EQ(c.api._SqxRowCount(c.Head(0), &count), SMON_SUCCESS);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(c.api._SqxRowCount(c.Head(-1), &count), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2009");
    EXPECT_EQ(c.api._SqxRowCount(c.Head(0), nullptr), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2010");
    // A query: only its first row, and the record is free again.
    int16_t n = -1;
    char s[11] = {};
    Request q(c.ctx, "select n, s from t order by n", 9);
    // Out variables attach to the columns in the order in which they are added, so n comes before
    // s, as in the select list.
    q.Out(SMON_HOST_SHORT, 2, &n).Out(SMON_HOST_TEXT, 10, s);
    ASSERT_EQ(c.api._SqxDirectExec(&q), SMON_SUCCESS) << smon::Show(c.E());
    EXPECT_EQ(n, 0);
    // Row 0 was changed by the update above, so its text is no longer "row0".
    EXPECT_STREQ(s, "x");
    // Direct execution uses a statement record of its own; a handle left in the list would mean it
    // had not been released.
    for (SMONSTMT* st = c.Conn()->pStmtList; st != nullptr; st = st->pNextStmt) EXPECT_EQ(st->hstmt, nullptr);
    // Two variables on one column.
    Request one(c.ctx, "select n from t", 9);
    one.Out(SMON_HOST_SHORT, 2, &n).Out(SMON_HOST_TEXT, 10, s);
    EXPECT_EQ(c.api._SqxDirectExec(&one), SMON_ERROR);
    EXPECT_EQ(c.E().state, "M2036");
    // No row, and a value through an input variable.
    int16_t key = 99;
    Request none(c.ctx, "select n from t where n = ?", 9);
    none.In(SMON_HOST_SHORT, 2, &key).Out(SMON_HOST_SHORT, 2, &n);
    EXPECT_EQ(c.api._SqxDirectExec(&none), SMON_NO_DATA);
    EXPECT_EQ(c.E().state, "02000");
    // A failing text leaves the DBMS row and a free record.
    Request bad(c.ctx, "select nothing from nowhere", 9);
    EXPECT_EQ(c.api._SqxDirectExec(&bad), SMON_ERROR);
    // The monitor's own refusals in this test have states starting with M, so another first letter
    // shows that the error came from the database.
    EXPECT_NE(c.E().state.substr(0, 1), "M");
    for (SMONSTMT* st = c.Conn()->pStmtList; st != nullptr; st = st->pNextStmt) EXPECT_EQ(st->hstmt, nullptr);
}

// The first insert and the first pass may take memory while the statements get their shape. After
// that the same work must leave the allocation counter unchanged.
TEST_P(Requests, NoPoolBlockPerExecutionOnceShaped)
{
    FillTable();
    const int32_t ins = c.Prepare("insert into t values (?, ?)");
    // FillTable left its 25 values in both arrays, so they can be inserted again as they are.
    ASSERT_EQ(c.api._SqxIBind(c.Head(ins), SMON_HOST_SHORT, 25, 1, 2, 0, nums, 99), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxIBind(c.Head(ins), SMON_HOST_TEXT, 25, 1, 10, 0, texts, 99), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxParamOptions(c.ctx, ins, 25, nullptr), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_SUCCESS);
    const int32_t q = c.Prepare("select n, s from t");
    ASSERT_EQ(c.api._SqxExecute(c.Head(q)), SMON_SUCCESS);
    int16_t n[10];
    char s[10][11];
    ASSERT_EQ(c.api._SqxOBind(c.Head(q), SMON_HOST_SHORT, 10, 1, 2, 0, n), SMON_SUCCESS);
    ASSERT_EQ(c.api._SqxOBind(c.Head(q), SMON_HOST_TEXT, 10, 1, 10, 0, s), SMON_SUCCESS);
    // One full round of the query. It must set the array size each time, because closing ends it,
    // and it finishes by executing again so that the next round finds an open cursor.
    auto pass = [&] {
        ASSERT_EQ(c.api._SqxParamOptions(c.ctx, q, 10, nullptr), SMON_SUCCESS);
        while (c.api._SqxDynFetch(c.Head(q)) == SMON_SUCCESS) {
        }
        ASSERT_EQ(c.api._SqxUnBind(c.Head(q), SQL_CLOSE), SMON_SUCCESS);
        ASSERT_EQ(c.api._SqxExecute(c.Head(q)), SMON_SUCCESS);
    };
    pass();
    // Read only after both statements have been through once, so that allocations made a single
    // time are not counted.
    const int64_t before = appplt_test_allocs();
    ASSERT_EQ(c.api._SqxExecute(c.Head(ins)), SMON_SUCCESS);
    pass();
    EXPECT_EQ(appplt_test_allocs(), before);
}

// Runs each test twice, once for each build, with the name handed to the fixture through
// GetParam().
INSTANTIATE_TEST_SUITE_P(Builds, Requests, ::testing::Values("sqlmon_s", "sqlmon_m"));

}  // namespace
