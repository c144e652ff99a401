// The single-thread build driven from two threads in turn, each on a connection of its
// own: calls never overlap, and every query, fetch and commit of one thread comes
// between calls of the other. Also run under ThreadSanitizer.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine_util.h"

using namespace eng;

namespace {

// Drives two connections from two threads in strict alternation, to show that the single-thread
// build keeps their statements and cursors apart. Work is a small state machine: it waits for its
// turn, does one step, and passes the turn through the shared Baton, so that no two database calls
// overlap. Each thread writes its results to its own Outcome, which the test reads after both
// threads have been joined. Thread 0 must exist for anything to move, because the first turn is
// its own.
constexpr int kRows = 12;

// Whose turn it is; a thread that is done gives every later turn to the other.
class Baton {
public:
    // Blocks until the turn is me. The predicate is checked under the lock, so a turn passed
    // before the wait began is not missed.
    void Wait(int me)
    {
        std::unique_lock<std::mutex> lk(mx_);
        cv_.wait(lk, [&] { return turn_ == me; });
    }
    // Hands the turn to the other thread unless that one is done; then turn_ stays at me and the
    // next Wait returns at once. A thread must make its last call with fDone true, or the other
    // would hand it turns that nobody takes.
    void Pass(int me, bool fDone)
    {
        {
            std::lock_guard<std::mutex> lk(mx_);
            if (fDone) done_[me] = true;
            if (!done_[1 - me]) turn_ = 1 - me;
        }
        cv_.notify_all();
    }

private:
    std::mutex mx_;
    std::condition_variable cv_;
    int turn_ = 0;
    bool done_[2] = {false, false};
};

// Values holds the fetched rows in fetch order, those of the two queries interleaved; an empty
// failure means that no step failed.
struct Outcome {
    std::string failure;
    std::vector<int32_t> values;
};

// Thread th on its connection: a table of its own, rows inserted and committed, then
// two statements open on it fetched in turn, a row each per step.
void Work(SQLHDBC hdbc, const char* entry, int th, Baton* baton, Outcome* out)
{
    int step = 0;
    bool fDone = false;
    SQLHSTMT h = nullptr, a = nullptr, b = nullptr;
    int32_t va = 0, vb = 0, vIns = 0;
    SQLINTEGER cbV = 0, cbA = 0, cbB = 0;
    const std::string table = "tt" + std::to_string(th);
    // Setting fDone ends the loop, yet the code after the switch still runs and passes the turn on
    // as done, so a failure does not leave the other thread waiting.
    auto fail = [&](const std::string& what, void* handle) {
        out->failure = what + ": " + Show(handle);
        fDone = true;
    };
    int iRow = 0, cEnds = 0;
    while (!fDone) {
        baton->Wait(th);
        switch (step) {
        case 0:
            if (SQLConnect(hdbc, Sql(entry), SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) fail("connect", hdbc);
            else if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) fail("alloc", hdbc);
            break;
        case 1:
            if (SQLExecDirect(h, Sql(("create table " + table + " (v number(8))").c_str()), SQL_NTS) != SQL_SUCCESS)
                fail("create", h);
            else if (SQLPrepare(h, Sql(("insert into " + table + " values (?)").c_str()), SQL_NTS) != SQL_SUCCESS)
                fail("prepare", h);
            else
                SQLBindParam(h, 1, SQL_C_LONG, SQL_INTEGER, 8, 0, &vIns, &cbV);
            break;
        case 2:
            // The parameter is bound by address in the step before, so each execute picks up the
            // value stored here: 0 to 11 for thread 0, 1000 to 1011 for thread 1.
            vIns = th * 1000 + iRow;
            if (SQLExecute(h) != SQL_SUCCESS) {
                fail("insert", h);
                break;
            }
            if (++iRow < kRows) {
                // Passes the turn without advancing step, so each row is inserted in a turn of its
                // own. After the twelfth, the commit follows in the same turn.
                baton->Pass(th, false);
                continue;
            }
            if (SQLTransact(nullptr, hdbc, SQL_COMMIT) != SQL_SUCCESS) fail("commit", hdbc);
            break;
        case 3:
            if (SQLAllocStmt(hdbc, &a) != SQL_SUCCESS || SQLAllocStmt(hdbc, &b) != SQL_SUCCESS) {
                fail("alloc", hdbc);
                break;
            }
            if (SQLExecDirect(a, Sql(("select v from " + table + " order by v").c_str()), SQL_NTS) != SQL_SUCCESS)
                fail("query a", a);
            else if (SQLExecDirect(b, Sql(("select v from " + table + " order by v desc").c_str()), SQL_NTS) !=
                     SQL_SUCCESS)
                fail("query b", b);
            SQLBindCol(a, 1, SQL_C_LONG, &va, 4, &cbA);
            SQLBindCol(b, 1, SQL_C_LONG, &vb, 4, &cbB);
            break;
        case 4: {
            const SQLRETURN ra = SQLFetch(a), rb = SQLFetch(b);
            if (ra == SQL_SUCCESS) out->values.push_back(va);
            if (rb == SQL_SUCCESS) out->values.push_back(vb);
            // Both queries return the same number of rows and so must end on the same turn; one
            // ending alone is reported as a failure.
            if (ra == SQL_NO_DATA_FOUND && rb == SQL_NO_DATA_FOUND) {
                ++cEnds;
            } else if (ra != SQL_SUCCESS || rb != SQL_SUCCESS) {
                fail("fetch", ra != SQL_SUCCESS ? a : b);
                break;
            }
            if (cEnds == 0) {
                baton->Pass(th, false);
                continue;
            }
            break;
        }
        default:
            if (SQLDisconnect(hdbc) != SQL_SUCCESS) fail("disconnect", hdbc);
            fDone = true;
            break;
        }
        ++step;
        baton->Pass(th, fDone);
    }
}

TEST(SingleThreadTurns, TwoThreadsTakeTurnsOnTwoConnections)
{
    Scene scene("oralink92_s");
    ASSERT_TRUE(scene.Ready());
    // With arrays of 5, the 12 rows of a query take several array fetches, which fall between
    // calls of the other thread.
    scene.DriverIni("SelectSize=5\n");
    Session s;
    SQLHDBC h0 = nullptr, h1 = nullptr;
    ASSERT_EQ(SQLAllocConnect(s.henv, &h0), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(s.henv, &h1), SQL_SUCCESS);
    Baton baton;
    Outcome out[2];
    {
        std::jthread t0(Work, h0, "ORADB", 0, &baton, &out[0]);
        std::jthread t1(Work, h1, "SALESDB", 1, &baton, &out[1]);
    }
    for (int th = 0; th < 2; ++th) {
        EXPECT_EQ(out[th].failure, "") << "thread " << th;
        std::vector<int32_t> want;
        for (int i = 0; i < kRows; ++i) {
            want.push_back(th * 1000 + i);
            // One ascending and one descending row per step: thread 1 starts with 1000, 1011, then
            // 1001, 1010.
            want.push_back(th * 1000 + kRows - 1 - i);
        }
        EXPECT_EQ(out[th].values, want) << "thread " << th;
    }
    for (SQLHDBC h : {h0, h1}) {
        // A thread that failed early never reached its own disconnect step, so the connection is
        // closed here before it is freed.
        if (static_cast<CLIDbc*>(h)->state != 2) SQLDisconnect(h);
        EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
    }
}

}  // namespace
