// Database handles kept idle after a disconnect and handed to the next connect of the
// same file: they must be reused, and nothing of one session may reach the next.
#include "orart_int.h"
#include "orart_test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

using namespace orart_test;

namespace {

// Checks the pool of idle SQLite handles: a session that ends leaves its handle there, and a later
// connect to the same file may take it. IdleHandleCount and IdleHandleReuses cover the whole
// process, so the tests compare the reuse counter with a value read just before the connect. The
// pool is emptied before and after each test, which keeps one test's handles out of the next. Many
// tests also open the database file directly with SQLite, to act as another process or to see what
// really reached the file.
class OraReuse : public OraTest {
protected:
    // The default database file, which a connect without a database name opens. Tests use the path
    // to reach the file behind the run time's back.
    std::string db;
    void SetUp() override
    {
        orart::DropIdleHandles();
        OraTest::SetUp();
        db = dir + "/data/dbgate/orart.db";
        char msg[256];
        ASSERT_EQ(orart_add_account(nullptr, "adams", "apple", 0, msg, sizeof msg), 0) << msg;
    }
    void TearDown() override
    {
        orart::DropIdleHandles();
        OraTest::TearDown();
    }
    // Connects; answers whether an idle handle served it.
    bool Reused(const char* user = "SCOTT", const char* pw = "TIGER", sql_context ctx = nullptr)
    {
        uint64_t before = orart::IdleHandleReuses();
        orart_connect(ctx, &ca, user, pw, nullptr, nullptr);
        EXPECT_EQ(ca.sqlcode, 0) << user << ": " << Msg(ca);
        // Exactly one more reuse, so the answer holds only while no other thread is connecting.
        return orart::IdleHandleReuses() == before + 1;
    }
};

TEST_F(OraReuse, SettingDecidesWhetherHandlesAreKept)
{
    // The case with 2 shows the limit at work, since the third handle is closed and not kept.
    // Values out of range fall back to the default, which is large enough for all three.
    struct Case {
        const char* conf;   // [default] lines
        size_t cKept;       // idle handles after three sessions end at once
    } cases[] = {
        {"", 3},
        {"idle_handles = 0\n", 0},
        {"IDLE_HANDLES = 2\n", 2},
        {"idle_handles = 99\n", 3},   // out of range: the default
        {"idle_handles = -1\n", 3},
    };
    for (const Case& c : cases) {
        orart::DropIdleHandles();
        // The file is rewritten in each round of one process, so a changed setting must take
        // effect without a restart.
        std::ofstream(dir + "/conf/orart.conf") << "[default]\n" << c.conf;
        // All three sessions are open together, so none can take over another's handle. Run one
        // after the other, they would share a single handle and the count would never pass 1.
        for (const char* at : {"A", "B", "C"}) {
            orart_connect(nullptr, &ca, "SCOTT", "TIGER", at, nullptr);
            ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        }
        for (const char* at : {"A", "B", "C"})
            Release(nullptr, at);
        EXPECT_EQ(orart::IdleHandleCount(), c.cKept) << c.conf;
        EXPECT_EQ(Reused(), c.cKept > 0) << c.conf;
        EXPECT_EQ(One("select user from dual"), "SCOTT");
        Release();
    }
}

TEST_F(OraReuse, EachSessionOnAReusedHandleIsItsOwn)
{
    Connect();
    Ok("create table t (a number(3))");
    Ok("insert into t values (1)");
    Ok("grant select on t to adams");
    Ok("alter session set nls_date_format = 'YYYY'");
    // left in its slot: the next session's prepare of the same text takes it over
    orart_prepare(nullptr, &ca, nullptr, 3, "select user from dual");
    Release();
    // made outside the run time: owned by the first account, whoever looks
    {
        // A plain SQLite connection creates this table, so no owner is recorded for it.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "create table raw (x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }

    // ADAMS comes twice, the second time in lower case, with SCOTT in between. Each change of
    // account on the one handle must change what USER_TABLES shows.
    struct Case {
        const char* user;
        const char* pw;
        const char* tables;   // USER_TABLES (RAW: no account made it, so the first one owns it)
    } cases[] = {
        {"ADAMS", "APPLE", "U"},
        {"SCOTT", "TIGER", "RAW,T"},
        {"adams", "apple", "U"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Reused(c.user, c.pw)) << c.user;
        std::string up = orart::UpperAscii(c.user);
        EXPECT_EQ(One("select user from dual"), up);
        EXPECT_EQ(Select("select user from dual"), std::vector<std::string>{up});
        Desc sel;
        // Uses statement slot 3, where the first session left the same text prepared. A statement
        // carried over with its old session would answer SCOTT to ADAMS.
        ASSERT_EQ(Query(sel, "select user from dual", nullptr, nullptr, nullptr, 3), 0) << Msg(ca);
        EXPECT_EQ(Rows(sel, nullptr, nullptr, 3), std::vector<std::string>{up});
        // the session's own settings start afresh
        EXPECT_EQ(One("select to_char(to_date('2001-02-03', 'YYYY-MM-DD')) from dual"), "03-FEB-01");
        // Exec is used and its result ignored because the table exists on ADAMS's second turn.
        if (up == "ADAMS")
            Exec("create table u (b number(3))");   // the second time it is there already
        std::string tables;
        for (const std::string& r : Select("select table_name from user_tables order by 1"))
            tables += (tables.empty() ? "" : ",") + r;
        EXPECT_EQ(tables, c.tables) << up;
        EXPECT_EQ(One("select owner from all_tables where table_name = 'RAW'"), "SCOTT");
        EXPECT_EQ(One("select owner from all_tables where table_name = 'U'"), "ADAMS");
        // Filtering on the grantee keeps this to one row even after SCOTT's turn adds a grant to
        // PUBLIC.
        EXPECT_EQ(One("select grantee || ':' || owner from table_privileges where grantee = 'ADAMS'"), "ADAMS:SCOTT");
        // GRANT checks the table's owner against the session's account
        orart_execute_immediate(nullptr, &ca, nullptr, "grant select on t to public");
        EXPECT_EQ(ca.sqlcode, up == "SCOTT" ? 0 : -1031) << up << ": " << Msg(ca);
        Release();
    }
}

TEST_F(OraReuse, TheLoginIsCheckedOnAReusedHandle)
{
    struct Case {
        const char* user;
        const char* pw;
        int code;
    } cases[] = {
        {"SCOTT", "LION", -1017},
        {"NOBODY", "TIGER", -1017},
        {"ADAMS", "TIGER", -1017},   // another account's password
        {"SCOTT", "", -1017},
        {"", "", -1017},             // no operating-system account here
        {"ADAMS", "APPLE", 0},
    };
    for (const Case& c : cases) {
        // Each round first runs a good session, so exactly one idle handle is waiting for the
        // login under test.
        Connect();
        Release();
        ASSERT_EQ(orart::IdleHandleCount(), 1u);
        uint64_t before = orart::IdleHandleReuses();
        orart_connect(nullptr, &ca, c.user, c.pw, nullptr, nullptr);
        EXPECT_EQ(ca.sqlcode, c.code) << c.user << "/" << c.pw << ": " << Msg(ca);
        // The counter rises even when the login is refused: the handle is taken first and the
        // password is then checked through it.
        EXPECT_EQ(orart::IdleHandleReuses(), before + 1);
        if (c.code == 0) {
            EXPECT_EQ(One("select user from dual"), "ADAMS");
            Release();
        } else {
            // A refused login must leave no session behind, so the next statement reports that
            // nobody is logged on.
            orart_execute_immediate(nullptr, &ca, nullptr, "select 1 from dual");
            EXPECT_EQ(ca.sqlcode, -1012);
        }
    }
    // an account changed by another process: its new password only
    char msg[256];
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    // Removes the account through a separate connection, so that the next call can create it again
    // with another password. The kept handle must see this change: the old password fails and the
    // new one works.
    ASSERT_EQ(sqlite3_exec(raw, "delete from ORART$USERS where USERNAME = 'ADAMS'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    ASSERT_EQ(orart_add_account(nullptr, "adams", "pear", 0, msg, sizeof msg), 0) << msg;
    orart_connect(nullptr, &ca, "ADAMS", "APPLE", nullptr, nullptr);
    EXPECT_EQ(ca.sqlcode, -1017);
    EXPECT_TRUE(Reused("ADAMS", "PEAR"));
    Release();
}

// How a session ends with work open, and what the next session on the handle finds.
TEST_F(OraReuse, WorkOpenAtDisconnectEndsAsBefore)
{
    Connect();
    Ok("create table t (a number(3))");
    Release();
    enum class End { CommitRelease, RollbackRelease, ContextFree };
    // The three ways to end differ in what happens to the one uncommitted row: only a commit keeps
    // it. Freeing the context without a release rolls it back.
    struct Case {
        End end;
        bool fCursor;        // a query left open as well
        const char* stored;  // committed rows afterwards
    } cases[] = {
        {End::CommitRelease, false, "1\n"},
        {End::RollbackRelease, false, ""},
        {End::ContextFree, false, ""},
        {End::CommitRelease, true, "1\n"},
        {End::ContextFree, true, ""},
    };
    for (const Case& c : cases) {
        sql_context ctx = nullptr;
        orart_context_allocate(&ca, &ctx);
        Reused("SCOTT", "TIGER", ctx);
        // Empties the table and commits, so that each round starts from nothing. Only the insert
        // after it is still open when the session ends.
        Ok("delete from t", ctx);
        Ok("commit", ctx);
        Ok("insert into t values (1)", ctx);
        // A query opened and not closed leaves a statement in the middle of its read. It must be
        // finished before the handle goes idle, or its read would outlive the session.
        if (c.fCursor) {
            Desc sel;
            ASSERT_EQ(Query(sel, "select a from t", nullptr, ctx), 0) << Msg(ca);
        }
        if (c.end == End::CommitRelease)
            orart_commit(ctx, &ca, nullptr, 1);
        else if (c.end == End::RollbackRelease)
            orart_rollback(ctx, &ca, nullptr, 1);
        EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);
        // For ContextFree this call is what ends the session. In the other cases the release has
        // already done so.
        orart_context_free(&ca, &ctx);
        EXPECT_EQ(Stored("select a from t"), c.stored);
        // the file itself is up to date, as after closing the last connection
        std::filesystem::copy_file(db, dir + "/alone.db", std::filesystem::copy_options::overwrite_existing);
        {
            sqlite3* copy = nullptr;
            ASSERT_EQ(sqlite3_open((dir + "/alone.db").c_str(), &copy), SQLITE_OK);
            std::string rows;
            sqlite3_exec(copy, "select a from t", [](void* pv, int, char** v, char**) {
                *static_cast<std::string*>(pv) += std::string(v[0] ? v[0] : "~") + "\n";
                return 0;
            }, &rows, nullptr);
            sqlite3_close(copy);
            EXPECT_EQ(rows, c.stored);
        }
        // the handle kept holds no transaction and no read: another session writes at once
        EXPECT_EQ(orart::IdleHandleCount(), 1u);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        // This connection has no busy timeout, so a write lock left on the idle handle would make
        // it fail at once and not wait.
        EXPECT_EQ(sqlite3_exec(raw, "begin exclusive; rollback", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
}

TEST_F(OraReuse, TemporaryObjectsAreNeverHandedOn)
{
    Connect();
    orart_execute_immediate(nullptr, &ca, nullptr, "create temp table scratch (a number(3))");
    // The dialect may refuse temporary tables. The test is then skipped, after the session is
    // released.
    if (ca.sqlcode != 0) {
        Release();
        GTEST_SKIP() << "temporary tables are not in the dialect: " << Msg(ca);
    }
    Ok("insert into scratch values (1)");
    Release();
    // SQLite keeps temporary objects for as long as the connection lives, so such a handle is
    // closed and not kept.
    EXPECT_EQ(orart::IdleHandleCount(), 0u);
    EXPECT_FALSE(Reused());
    orart_execute_immediate(nullptr, &ca, nullptr, "select a from scratch");
    EXPECT_EQ(ca.sqlcode, -942) << Msg(ca);
    Release();
    // The session on the new handle made no temporary objects, so its handle is kept as usual.
    EXPECT_EQ(orart::IdleHandleCount(), 1u);
}

// A database file replaced or removed is never served by a handle of the old one.
TEST_F(OraReuse, OnlyTheSameFileIsServed)
{
    std::string other = dir + "/other.db";
    char msg[256];
    ASSERT_EQ(orart_create_database(other.c_str(), "ford", "car", 0, msg, sizeof msg), 0) << msg;
    struct Case {
        const char* what;
        bool fRemove;   // else replaced by another database
    } cases[] = {{"replaced", false}, {"removed", true}};
    for (const Case& c : cases) {
        Connect();
        Release();
        ASSERT_EQ(orart::IdleHandleCount(), 1u);
        uint64_t before = orart::IdleHandleReuses();
        if (c.fRemove) {
            // The idle handle still has the removed file open and could answer from it. The
            // connect must look at the path, find nothing and fail.
            ASSERT_EQ(std::remove(db.c_str()), 0);
            orart_connect(nullptr, &ca, "SCOTT", "TIGER", nullptr, nullptr);
            EXPECT_EQ(ca.sqlcode, -1034) << c.what;
        } else {
            // Copying to a new name and renaming puts a different file under the path. Copying
            // straight over it would write into the very file the idle handle has open.
            std::filesystem::copy_file(other, db + ".new");
            std::filesystem::rename(db + ".new", db);
            orart_connect(nullptr, &ca, "SCOTT", "TIGER", nullptr, nullptr);
            EXPECT_EQ(ca.sqlcode, -1017) << c.what;   // the new file has other accounts
            orart_connect(nullptr, &ca, "FORD", "CAR", nullptr, nullptr);
            ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
            EXPECT_EQ(One("select user from dual"), "FORD");
            Release();
            // Adds SCOTT to the replaced database, since the next round starts by connecting as
            // SCOTT.
            ASSERT_EQ(orart_create_database(nullptr, "scott", "tiger", 0, msg, sizeof msg), 0) << msg;
        }
        // Covers each connect since the counter was read. FORD's login must not count as a reuse
        // either, so the handle opened for the refused SCOTT login just before it was not kept.
        EXPECT_EQ(orart::IdleHandleReuses(), before) << c.what;
    }
}

// A forked child never uses its parent's handles.
TEST_F(OraReuse, AForkedChildOpensItsOwn)
{
    Connect();
    Release();
    ASSERT_EQ(orart::IdleHandleCount(), 1u);
    uint64_t before = orart::IdleHandleReuses();
    // An SQLite connection must not be carried across a fork, so the child has to see an empty
    // pool and open the file itself.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlca cc{};
        // The exit code tells the failures apart: 10 for a pool that is not empty, 1 for a failed
        // connect or a reuse, 11 for both.
        int rc = orart::IdleHandleCount() == 0 ? 0 : 10;
        orart_connect(nullptr, &cc, "SCOTT", "TIGER", "CHILD", nullptr);
        if (cc.sqlcode != 0 || orart::IdleHandleReuses() != before)
            rc += 1;
        // Leaves at once, without running the parent's exit handlers or the rest of the test in
        // the child.
        _exit(rc);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // What the child did must not have spoiled the parent's idle handle.
    EXPECT_TRUE(Reused());
    Release();
}

// Many threads connecting and disconnecting as two accounts: each session sees its own.
TEST_F(OraReuse, ManyThreadsConnectAtOnce)
{
    Connect();
    Ok("create table t (who varchar2(10), n number(5))");
    Release();
    const int kThreads = 8, kRounds = 25;
    std::atomic<int> cBad{0};
    std::mutex mx;
    std::string first;
    // Called from several threads, so the lock guards the text. Only the first failure is kept, as
    // later ones may just follow from it.
    auto bad = [&](const sqlca& tc, const char* what) {
        std::lock_guard<std::mutex> lk(mx);
        if (cBad++ == 0)
            first = std::string(what) + ": " + Msg(tc);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own context and sqlca, so the pool is what they share inside the
            // process.
            sql_context ctx = nullptr;
            sqlca tc{};
            orart_context_allocate(&tc, &ctx);
            for (int r = 0; r < kRounds; ++r) {
                // The account changes with each round, and neighbouring threads differ within a
                // round, so handles keep passing between the two accounts.
                bool fScott = (t + r) % 2 == 0;
                const char* user = fScott ? "SCOTT" : "ADAMS";
                orart_connect(ctx, &tc, user, fScott ? "TIGER" : "APPLE", nullptr, nullptr);
                if (tc.sqlcode != 0) {
                    bad(tc, "connect");
                    continue;
                }
                Desc sel;
                sel.da->N = 1;
                sel.Set(0, ORART_STRING, 16);
                orart_prepare(ctx, &tc, nullptr, 0, "select user from dual");
                orart_open(ctx, &tc, nullptr, 0, nullptr);
                orart_fetch(ctx, &tc, nullptr, 0, 1, sel.da);
                if (tc.sqlcode != 0 || std::string(sel.At(0)) != user)
                    bad(tc, "user");
                orart_close(ctx, &tc, nullptr, 0);
                // Rounds 0, 5, 10, 15 and 20 insert, which makes 5 rows per thread.
                if (r % 5 == 0) {
                    orart_execute_immediate(ctx, &tc, nullptr, "insert into t values (user, 1)");
                    if (tc.sqlcode != 0)
                        bad(tc, "insert");
                }
                // The last argument releases the session as well, so the handle goes back to the
                // pool before the next round connects.
                orart_commit(ctx, &tc, nullptr, 1);
                if (tc.sqlcode != 0)
                    bad(tc, "release");
            }
            orart_context_free(&tc, &ctx);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(cBad.load(), 0) << first;
    EXPECT_GT(orart::IdleHandleReuses(), 0u);
    // However many sessions ended together, the pool must not grow past its limit.
    EXPECT_LE(orart::IdleHandleCount(), static_cast<size_t>(orart::kIdleKeepDefault));
    // 8 threads times 25 rounds divided by 5 gives 40 rows. A lost insert or a wrong name in the
    // who column would lower the count.
    EXPECT_EQ(Stored("select count(*) from t where who in ('SCOTT', 'ADAMS')"),
              std::to_string(kThreads * kRounds / 5) + "\n");
}

}  // namespace
