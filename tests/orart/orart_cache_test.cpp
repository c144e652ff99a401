// What the run time keeps between calls for speed: prepared statements by their text,
// descriptions, and successful logins; none of it may change an answer.
#include "orart_test_util.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

using namespace orart_test;

namespace {

int Columns(sqlca* ca, Desc& sel, int slot)
{
    sel.da->N = 32;
    orart_describe_select(nullptr, ca, nullptr, slot, sel.da);
    return sel.da->F;
}

// What DESCRIBE gives: the count, then each item's type, length and name.
std::string Described(sqlca* ca, Desc& sel, int slot)
{
    const int n = Columns(ca, sel, slot);
    std::string r = std::to_string(n);
    for (int i = 0; i < n; ++i)
        r += " " + std::to_string(sel.da->T[i]) + "/" + std::to_string(sel.da->L[i]) + "/" +
             std::string(sel.da->S[i], static_cast<size_t>(sel.da->C[i]));
    return r;
}

// OPEN of slot 0 that asks whether the select list is as last described: the answer, or
// -1 when the open failed.
int OpenSame(sqlca* ca, int slot = 0)
{
    int fSame = 7;
    orart_open_described(nullptr, ca, nullptr, slot, nullptr, &fSame);
    if (ca->sqlcode != 0)
        return fSame == 0 ? -1 : -2;
    return fSame;
}

}  // namespace

// OPEN says "the same select list" only when DESCRIBE could not answer otherwise: after
// anything that may change the columns (DDL of this session, another session or another
// process, a view made again, a new prepare, a statement taken back from the kept ones,
// a failed open) it says no.
TEST_F(OraTest, OpenTellsWhetherTheSelectListIsAsDescribed)
{
    const char* kTable = "create table t (a number(5), b varchar2(10))";
    const char* kQuery = "select * from t";
    auto other = [&](std::vector<const char*> sqls) {
        sql_context c = nullptr;
        orart_context_allocate(&ca, &c);
        Connect(c);
        for (const char* q : sqls)
            Ok(q, c);
        Release(c);
        orart_context_free(&ca, &c);
    };
    struct Case {
        const char* name;
        const char* query;
        std::function<void()> change;  // between two described OPENs of the query in slot 0
        int fSame;                     // what the second OPEN answers (-1: it fails)
        bool fOther;                   // DESCRIBE then gives other columns
    } cases[] = {
        {"nothing", kQuery, [] {}, 1, false},
        {"rows fetched, other rows added", kQuery,
         [&] {
             Ok("insert into t values (2, 'two')");
             Ok("commit");
         },
         1, false},
        {"the table made narrower", kQuery,
         [&] {
             Ok("drop table t");
             Ok("create table t (a number(5), b varchar2(4))");
         },
         0, true},
        {"the table made with other types", kQuery,
         [&] {
             Ok("drop table t");
             Ok("create table t (a varchar2(5), b number)");
         },
         0, true},
        {"a column added", kQuery, [&] { Ok("alter table t add c number"); }, 0, true},
        {"the same table made again by another session", kQuery,
         [&] { other({"drop table t", kTable}); }, 0, false},
        {"a column added by another session", kQuery, [&] { other({"alter table t add c date"}); }, 0, true},
        {"a column added by another process", kQuery,
         [&] {
             const std::string db = dir + "/data/dbgate/orart.db";
             pid_t pid = fork();
             ASSERT_GE(pid, 0);
             if (pid == 0) {
                 sqlite3* raw = nullptr;
                 int rc = sqlite3_open(db.c_str(), &raw) == SQLITE_OK &&
                                  sqlite3_exec(raw, "alter table t add column c varchar2(3)", nullptr, nullptr,
                                               nullptr) == SQLITE_OK
                              ? 0
                              : 1;
                 sqlite3_close(raw);
                 _exit(rc);
             }
             int status = 0;
             ASSERT_EQ(waitpid(pid, &status, 0), pid);
             ASSERT_TRUE(WIFEXITED(status));
             ASSERT_EQ(WEXITSTATUS(status), 0);
         },
         0, true},
        {"a view made again by another session", "select * from vt",
         [&] { other({"drop view vt", "create view vt as select b, a from t"}); }, 0, true},
        {"the same text prepared again", kQuery, [&] { orart_prepare(nullptr, &ca, nullptr, 0, kQuery); }, 0, false},
        {"taken back from the kept statements", kQuery,
         [&] {
             orart_prepare(nullptr, &ca, nullptr, 0, "select b from t");
             orart_prepare(nullptr, &ca, nullptr, 0, kQuery);
         },
         0, false},
        {"a new session on the same database handle", kQuery,
         [&] {
             Release();
             Connect();
             orart_prepare(nullptr, &ca, nullptr, 0, kQuery);
         },
         0, false},
        {"the table dropped: the open fails", kQuery, [&] { Ok("drop table t"); }, -1, false},
        {"an expression column, typed by its expression", "select a, nvl(b, 'x') from t", [] {}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect();
        Ok(kTable);
        Ok("insert into t values (1, 'one')");
        Ok("create view vt as select a, b from t");
        Ok("commit");
        Desc sel;
        orart_prepare(nullptr, &ca, nullptr, 0, c.query);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        EXPECT_EQ(OpenSame(&ca), 0) << "never described";
        const std::string before = Described(&ca, sel, 0);
        // Described once: the next OPEN of the unchanged statement knows it.
        const int fAgain = OpenSame(&ca);
        EXPECT_EQ(fAgain, 1);
        EXPECT_EQ(Described(&ca, sel, 0), before);
        orart_close(nullptr, &ca, nullptr, 0);
        c.change();
        const int fSame = OpenSame(&ca);
        EXPECT_EQ(fSame, c.fSame);
        if (fSame >= 0) {
            EXPECT_EQ(Described(&ca, sel, 0) != before, c.fOther);
        }
        orart_close(nullptr, &ca, nullptr, 0);
        Ok("drop view vt");
        Exec("drop table t");
        Release();
    }
}

TEST_F(OraTest, StatementsComeBackByTextUntilTheSchemaChanges)
{
    Connect();
    Ok("create table t (a number(5), b varchar2(10))");
    Ok("insert into t values (1, 'one')");
    Desc sel;
    ASSERT_EQ(Query(sel, "select * from t"), 0) << Msg(ca);
    EXPECT_EQ(sel.da->F, 2);
    EXPECT_EQ(Rows(sel), (std::vector<std::string>{"1|one"}));

    // The same text again in the same slot loses the cursor, as a new statement would.
    ASSERT_EQ(Query(sel, "select * from t"), 0) << Msg(ca);
    orart_prepare(nullptr, &ca, nullptr, 0, "select * from t");
    ASSERT_EQ(ca.sqlcode, 0);
    orart_fetch(nullptr, &ca, nullptr, 0, 1, sel.da);
    EXPECT_EQ(ca.sqlcode, -1001);

    // A text that fails leaves the slot's statement as it was.
    orart_prepare(nullptr, &ca, nullptr, 0, "select * from nosuch");
    EXPECT_EQ(ca.sqlcode, -942);
    orart_open(nullptr, &ca, nullptr, 0, nullptr);
    EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);

    // Parked when its slot takes another text, and taken back by another slot.
    orart_prepare(nullptr, &ca, nullptr, 0, "select a from t");
    ASSERT_EQ(Query(sel, "select * from t", nullptr, nullptr, nullptr, 1), 0) << Msg(ca);
    EXPECT_EQ(Rows(sel, nullptr, nullptr, 1), (std::vector<std::string>{"1|one"}));

    // This session's DDL: the same text names another table now.
    orart_prepare(nullptr, &ca, nullptr, 1, "select a from t");
    Ok("drop table t");
    Ok("create table t (x varchar2(5))");
    Ok("insert into t values ('new')");
    ASSERT_EQ(Query(sel, "select * from t"), 0) << Msg(ca);
    EXPECT_EQ(sel.da->F, 1);
    EXPECT_EQ(std::string(sel.da->S[0], sel.da->C[0]), "X");
    EXPECT_EQ(Rows(sel), (std::vector<std::string>{"new"}));

    // Another session's DDL between DESCRIBE and OPEN: OPEN describes the new table.
    orart_prepare(nullptr, &ca, nullptr, 0, "select * from t");
    EXPECT_EQ(Columns(&ca, sel, 0), 1);
    Ok("commit");
    sql_context other = nullptr;
    orart_context_allocate(&ca, &other);
    Connect(other);
    Ok("drop table t", other);
    Ok("create table t (p number(3), q varchar2(3), r date)", other);
    Ok("insert into t values (7, 'abc', null)", other);
    Release(other);
    orart_context_free(&ca, &other);
    orart_open(nullptr, &ca, nullptr, 0, nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    ASSERT_EQ(Columns(&ca, sel, 0), 3);
    sel.da->N = 3;
    for (int i = 0; i < 3; ++i)
        sel.Set(i, ORART_VARCHAR, 202);
    EXPECT_EQ(Rows(sel), (std::vector<std::string>{"7|abc|~"}));
    Release();
}

TEST_F(OraTest, ExpressionColumnsAreTypedByTheirExpression)
{
    // The same before OPEN and after, whatever the first row holds: a NULL, or a text
    // that looks like a date.
    Connect();
    Ok("create table v (a number(5), b varchar2(20))");
    Ok("insert into v values (null, '2001-02-03 04:05:06')");
    Desc sel;
    const char* q = "select a * 2, nvl(b, 'x') from v";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        orart_prepare(nullptr, &ca, nullptr, 0, q);
        for (bool fOpen : {false, true}) {
            if (fOpen)
                orart_open(nullptr, &ca, nullptr, 0, nullptr);
            ASSERT_EQ(Columns(&ca, sel, 0), 2);
            EXPECT_EQ(sel.da->T[0] & 0x7FFF, ORART_NUMBER);
            EXPECT_EQ(sel.da->T[1] & 0x7FFF, ORART_VARCHAR2);
            EXPECT_EQ(sel.da->L[1], 20);
        }
    }
    Release();
}

TEST_F(OraTest, RepeatedLoginsStillCheckEveryPassword)
{
    struct Case {
        const char* user;
        const char* pw;
        int code;
    } cases[] = {
        {"SCOTT", "TIGER", 0}, {"SCOTT", "TIGER", 0}, {"SCOTT", "LION", -1017}, {"scott", "tiger", 0},
        {"SCOTT", "TIGER ", -1017}, {"SCOTT", "TIGE", -1017}, {"SCOTT", "TIGER", 0},
    };
    for (const Case& c : cases) {
        orart_connect(nullptr, &ca, c.user, c.pw, nullptr, nullptr);
        EXPECT_EQ(ca.sqlcode, c.code) << c.user << "/" << c.pw << " " << Msg(ca);
        if (ca.sqlcode == 0)
            Release();
    }
    // The same file made again with another password: the earlier login counts for nothing.
    char path[4096];
    ASSERT_EQ(orart_database_path(nullptr, path, sizeof path), 0);
    std::filesystem::remove(path);
    char msg[256];
    ASSERT_EQ(orart_create_database(nullptr, "scott", "lion", 0, msg, sizeof msg), 0) << msg;
    orart_connect(nullptr, &ca, "SCOTT", "TIGER", nullptr, nullptr);
    EXPECT_EQ(ca.sqlcode, -1017);
    orart_connect(nullptr, &ca, "SCOTT", "LION", nullptr, nullptr);
    EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);
    Release();
}

TEST_F(OraTest, AFreedContextIsRefusedAfterItWasUsed)
{
    // The handle was checked on this thread before; freeing it, here or on another
    // thread, must make the next call answer ORA-02134 all the same.
    for (bool fOtherThread : {false, true}) {
        sql_context ctx = nullptr;
        orart_context_allocate(&ca, &ctx);
        ASSERT_NE(ctx, nullptr);
        Connect(ctx);
        EXPECT_EQ(One("select 1 from dual", ctx), "1");
        sql_context gone = ctx;
        if (fOtherThread) {
            std::thread([&] {
                sqlca ca2{};
                orart_context_free(&ca2, &ctx);
                EXPECT_EQ(ca2.sqlcode, 0);
            }).join();
        } else {
            orart_context_free(&ca, &ctx);
            ASSERT_EQ(ca.sqlcode, 0);
        }
        orart_prepare(gone, &ca, nullptr, 0, "select 1 from dual");
        EXPECT_EQ(ca.sqlcode, -2134) << fOtherThread;
    }
}

// A statement run to its end within the call reads its bound texts where they are; a
// cursor keeps copies, since it reads them after OPEN returns.
TEST_F(OraTest, BoundTextsAreReadWithinTheCallOrCopied)
{
    Connect();
    Ok("create table bt (k number(3), v varchar2(8))");
    const char* const words[][3] = {{"one", "two", "three"}, {"four", "five", "six"}};
    orart_prepare(nullptr, &ca, nullptr, 0, "insert into bt values (:k, :v)");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    for (int pass = 0; pass < 2; ++pass) {
        // A descriptor of its own each time: the first one's buffers are gone by the second.
        auto bind = std::make_unique<Desc>(2);
        bind->Set(0, ORART_INTEGER, 4, 3);
        bind->Set(1, ORART_STRING, 8, 3);
        bind->da->N = 2;
        for (int r = 0; r < 3; ++r) {
            const int32_t k = pass * 3 + r;
            std::memcpy(bind->bufs[0].data() + 4 * r, &k, 4);
            std::memcpy(bind->bufs[1].data() + 8 * r, words[pass][r], std::strlen(words[pass][r]));
        }
        orart_execute(nullptr, &ca, nullptr, 0, 3, bind->da);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        EXPECT_EQ(ca.sqlerrd[2], 3);
    }
    EXPECT_EQ(Select("select v from bt order by k"),
              (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));

    Desc bind(1);
    bind.Set(0, ORART_STRING, 8);
    bind.da->N = 1;
    std::memcpy(bind.bufs[0].data(), "five", 5);
    Desc sel;
    ASSERT_EQ(Query(sel, "select k from bt where v = :v", bind.da), 0) << Msg(ca);
    std::memcpy(bind.bufs[0].data(), "zzz", 4);   // after OPEN: the cursor has its copy
    EXPECT_EQ(Rows(sel), (std::vector<std::string>{"4"}));
    Release();
}

// Each thread's last statement text of each context: a thread remembers where its text
// lives, which must follow a switch of context and a context freed and allocated again.
// (EXECUTE of a query notes its text and runs nothing: no session waits on another.)
TEST_F(OraTest, LastStatementTextsFollowThreadAndContext)
{
    auto lastText = [](sql_context ctx) {
        char buf[256];
        size_t cb = sizeof buf, fc = 0;
        if (orart_sqlglst(ctx, buf, &cb, &fc) != 0)
            return std::string("<none>");
        return std::string(buf, cb);
    };
    auto run = [&](sql_context ctx, int slot, const char* sql) {
        orart_prepare(ctx, &ca, nullptr, slot, sql);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        orart_execute(ctx, &ca, nullptr, slot, 1, nullptr);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    };
    sql_context c1 = nullptr, c2 = nullptr;
    orart_context_allocate(&ca, &c1);
    orart_context_allocate(&ca, &c2);
    Connect(c1);
    Connect(c2);
    orart_execute_immediate(c1, &ca, nullptr, "create table lt (k number(3))");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    for (int i = 0; i < 3; ++i) {
        run(c1, 1, "select k from lt where k = 1");
        run(c2, 1, "select k from lt where k = 2");
        EXPECT_EQ(lastText(c1), "select k from lt where k = 1");
        EXPECT_EQ(lastText(c2), "select k from lt where k = 2");
        run(c1, 2, "select k from lt where k = 4");
        EXPECT_EQ(lastText(c1), "select k from lt where k = 4");
        EXPECT_EQ(lastText(c2), "select k from lt where k = 2");
    }
    Release(c1);
    orart_context_free(&ca, &c1);
    // A new context (often at the freed one's address) starts with no text of this thread.
    sql_context c3 = nullptr;
    orart_context_allocate(&ca, &c3);
    EXPECT_EQ(lastText(c3), "<none>");
    Connect(c3);
    run(c3, 1, "select k from lt where k = 5");
    EXPECT_EQ(lastText(c3), "select k from lt where k = 5");
    EXPECT_EQ(lastText(c2), "select k from lt where k = 2");
    // Threads on one context each read their own text.
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            sqlca tca{};
            std::string sql = "select k from lt where k = " + std::to_string(10 + t);
            for (int i = 0; i < 50; ++i) {
                orart_prepare(c2, &tca, nullptr, 10 + t, sql.c_str());
                orart_execute(c2, &tca, nullptr, 10 + t, 1, nullptr);
                char buf[256];
                size_t cb = sizeof buf, fc = 0;
                if (orart_sqlglst(c2, buf, &cb, &fc) != 0 || std::string(buf, cb) != sql)
                    ++mismatches[t];
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    EXPECT_EQ(lastText(c2), "select k from lt where k = 2");
    Release(c2);
    Release(c3);
    orart_context_free(&ca, &c2);
    orart_context_free(&ca, &c3);
}

// The session stamp moves with every change of any context's sessions (connect, release,
// a failed connect leaves it, a context freed) and with nothing a statement does; it is 0
// for the default context while a transaction manager is registered.
TEST_F(OraTest, SessionStampMovesWithSessionsOnly)
{
    sql_context c = nullptr;
    orart_context_allocate(&ca, &c);
    Connect(c);
    Connect(nullptr, "DB2");
    struct Step {
        const char* what;
        std::function<void()> run;
        bool fMoves;
    };
    const Step steps[] = {
        {"statements", [&] { Ok("create table ts (n number)", c); Ok("insert into ts values (1)", c); Ok("commit", c); },
         false},
        {"a query opened, fetched and closed",
         [&] {
             Desc sel(4);
             ASSERT_EQ(Query(sel, "select n from ts", nullptr, c), 0) << Msg(ca);
             Rows(sel, c);
             orart_close(c, &ca, nullptr, 0);
         },
         false},
        {"a failed connect", [&] { orart_connect(c, &ca, "SCOTT", "wrong", "DB3", nullptr); }, false},
        {"a connect", [&] { Connect(c, "DB4"); }, true},
        {"a release", [&] { Release(c, "DB4"); }, true},
        {"a named session of the default context released", [&] { Release(nullptr, "DB2"); }, true},
        {"another context allocated and freed", [&] {
             sql_context d = nullptr;
             orart_context_allocate(&ca, &d);
             orart_context_free(&ca, &d);
         },
         true},
        {"the context freed with its session", [&] { orart_context_free(&ca, &c); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const uint64_t before = orart_session_stamp(c);
        EXPECT_NE(before, 0u);
        s.run();
        EXPECT_EQ(orart_session_stamp(c) != before, s.fMoves);
    }
    orart_set_thread_transaction([]() -> sql_context { return nullptr; });
    EXPECT_EQ(orart_session_stamp(nullptr), 0u) << "calls in the default context go by the thread's transaction";
    EXPECT_NE(orart_session_stamp(reinterpret_cast<sql_context>(&ca)), 0u);
    orart_set_thread_transaction(nullptr);
    EXPECT_NE(orart_session_stamp(nullptr), 0u);
}
