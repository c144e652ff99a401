// Several threads on one database file at once: own contexts, and named sessions of the
// shared default context. Nothing may be lost, and nobody may wait forever.
#include "orart_test_util.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace orart_test;

namespace {

const int kRowsPerBatch = 5;
const int kBatches = 30;

// Inserts kBatches batches of rows keyed by worker; answers the first failure text.
std::string Work(sql_context ctx, const char* at, int worker)
{
    sqlca ca{};
    orart_connect(ctx, &ca, "SCOTT", "TIGER", at, nullptr);
    if (ca.sqlcode)
        return "connect: " + Msg(ca);
    orart_prepare(ctx, &ca, at, 1, "insert into t (worker, seq, note) values (:A0, :A1, :A2)");
    if (ca.sqlcode)
        return "prepare: " + Msg(ca);
    orart_prepare(ctx, &ca, at, 2, "select count(*), max(seq) from t where worker = :A0");
    if (ca.sqlcode)
        return "prepare: " + Msg(ca);
    Desc b;
    b.Set(0, ORART_INTEGER, 4, kRowsPerBatch);
    b.Set(1, ORART_INTEGER, 4, kRowsPerBatch);
    b.Set(2, ORART_STRING, 16, kRowsPerBatch);
    for (int k = 0; k < kBatches; ++k) {
        for (int i = 0; i < kRowsPerBatch; ++i) {
            int32_t seq = k * kRowsPerBatch + i;
            memcpy(b.At(0, i), &worker, 4);
            memcpy(b.At(1, i), &seq, 4);
            snprintf(b.At(2, i), 16, "w%d-%d", worker, seq);
        }
        orart_execute(ctx, &ca, at, 1, kRowsPerBatch, b.da);
        if (ca.sqlcode || ca.sqlerrd[2] != kRowsPerBatch)
            return "insert: " + Msg(ca);
        orart_commit(ctx, &ca, at, 0);
        if (ca.sqlcode)
            return "commit: " + Msg(ca);
        Desc q;
        q.Int(0, worker);
        orart_open(ctx, &ca, at, 2, q.da);
        if (ca.sqlcode)
            return "open: " + Msg(ca);
        Desc sel;
        sel.da->N = 2;
        sel.Set(0, ORART_INTEGER, 4);
        sel.Set(1, ORART_INTEGER, 4);
        orart_fetch(ctx, &ca, at, 2, 1, sel.da);
        if (ca.sqlcode)
            return "fetch: " + Msg(ca);
        if (sel.Num<int32_t>(0) != (k + 1) * kRowsPerBatch || sel.Num<int32_t>(1) != (k + 1) * kRowsPerBatch - 1)
            return "count mismatch";
        orart_close(ctx, &ca, at, 2);
    }
    orart_commit(ctx, &ca, at, 1);
    return ca.sqlcode ? "release: " + Msg(ca) : std::string();
}

}  // namespace

TEST_F(OraTest, ThreadsWithOwnContextsAndSharedDefaultContext)
{
    Connect();
    Ok("create table t (worker number(4), seq number(6), note varchar2(16), primary key (worker, seq))");
    Release();
    const int kOwn = 5, kShared = 4;
    std::vector<std::string> errors(kOwn + kShared);
    std::vector<std::thread> threads;
    for (int w = 0; w < kOwn; ++w)
        threads.emplace_back([w, &errors] {
            sqlca ca{};
            orart_enable_threads(&ca);
            sql_context ctx = nullptr;
            orart_context_allocate(&ca, &ctx);
            errors[w] = Work(ctx, nullptr, w);
            orart_context_free(&ca, &ctx);
        });
    for (int w = kOwn; w < kOwn + kShared; ++w)
        threads.emplace_back([w, &errors] {
            std::string at = "TMB0000" + std::to_string(w);
            errors[w] = Work(nullptr, at.c_str(), w);
        });
    for (std::thread& t : threads)
        t.join();
    for (int w = 0; w < kOwn + kShared; ++w)
        EXPECT_EQ(errors[w], "") << "worker " << w;
    Connect();
    const int total = (kOwn + kShared) * kBatches * kRowsPerBatch;
    EXPECT_EQ(One("select count(*), count(distinct worker), sum(seq) from t"),
              std::to_string(total) + "|" + std::to_string(kOwn + kShared) + "|" +
                  std::to_string((kOwn + kShared) * (kBatches * kRowsPerBatch) * (kBatches * kRowsPerBatch - 1) / 2));
    Release();
}

// A writer that keeps its transaction open makes another thread's writer wait only
// as long as the configured limit, then fail with ORA-00054.
TEST_F(OraTest, OtherThreadsWaitBoundedTime)
{
    std::ofstream(dir + "/conf/orart.conf") << "[default]\nbusy_timeout_ms = 300\n";
    Connect();
    Ok("create table t (n number)");
    Ok("insert into t values (1)");   // holds the write lock
    std::string result;
    std::thread other([&result] {
        sqlca ca{};
        sql_context ctx = nullptr;
        orart_context_allocate(&ca, &ctx);
        orart_connect(ctx, &ca, "SCOTT", "TIGER", nullptr, nullptr);
        auto t0 = std::chrono::steady_clock::now();
        orart_execute_immediate(ctx, &ca, nullptr, "insert into t values (2)");
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        result = std::to_string(ca.sqlcode) + (ms.count() >= 250 && ms.count() < 5000 ? " bounded" : " unbounded");
        orart_rollback(ctx, &ca, nullptr, 1);
        orart_context_free(&ca, &ctx);
    });
    other.join();
    EXPECT_EQ(result, "-54 bounded");
    Release();
}

// The default context holds the default session and 16 named ones at once; each names
// its statements by (context, AT name, slot), so the same slot of two sessions holds
// two statements.
TEST_F(OraTest, DefaultContextHoldsSeventeenSessions)
{
    Connect();
    Ok("create table t (n number)");
    Ok("insert into t values (0)");
    Release();
    std::vector<std::string> names = {""};
    for (int i = 1; i <= 16; ++i) {
        char name[16];
        snprintf(name, sizeof name, "TMB%05d", i);
        names.push_back(name);
    }
    for (const std::string& at : names) Connect(nullptr, at.empty() ? nullptr : at.c_str());
    for (size_t i = 0; i < names.size(); ++i) {
        const char* at = names[i].empty() ? nullptr : names[i].c_str();
        const std::string sql = "select n + " + std::to_string(i) + " from t";
        orart_prepare(nullptr, &ca, at, 5, sql.c_str());
        ASSERT_EQ(ca.sqlcode, 0) << i << ": " << Msg(ca);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const char* at = names[i].empty() ? nullptr : names[i].c_str();
        Desc sel;
        orart_open(nullptr, &ca, at, 5, nullptr);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        sel.da->N = 1;
        sel.Set(0, ORART_INTEGER, 4);
        orart_fetch(nullptr, &ca, at, 5, 1, sel.da);
        ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
        EXPECT_EQ(sel.Num<int32_t>(0), static_cast<int32_t>(i)) << names[i];
        orart_close(nullptr, &ca, at, 5);
    }
    for (const std::string& at : names) Release(nullptr, at.empty() ? nullptr : at.c_str());
}

// In a context driven one call at a time, a write that would wait on another session
// of that context answers ORA-00054 at once, from either thread; other contexts wait.
TEST_F(OraTest, OneCallContextAnswersWriteConflictsAtOnce)
{
    std::ofstream(dir + "/conf/orart.conf") << "[default]\nbusy_timeout_ms = 600000\n";
    ASSERT_EQ(orart_context_one_call(nullptr, 1), 0);
    Connect();
    Ok("create table t (n number)");
    Connect(nullptr, "TMB00001");
    Connect(nullptr, "TMB00002");
    auto inThread = [](const char* at, int n) {
        std::string result;
        std::thread t([&] {
            sqlca c{};
            const std::string sql = "insert into t values (" + std::to_string(n) + ")";
            auto t0 = std::chrono::steady_clock::now();
            orart_execute_immediate(nullptr, &c, at, sql.c_str());
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
            result = std::to_string(c.sqlcode) + (ms.count() < 5000 ? " at once" : " waited");
        });
        t.join();
        return result;
    };
    EXPECT_EQ(inThread("TMB00001", 1), "0 at once");   // takes the write lock
    EXPECT_EQ(inThread("TMB00002", 2), "-54 at once");  // another thread, same context
    Release(nullptr, "TMB00001");
    EXPECT_EQ(inThread("TMB00002", 3), "0 at once");
    Release(nullptr, "TMB00002");
    Release();
    EXPECT_EQ(orart_context_one_call(reinterpret_cast<sql_context>(&ca), 1), -2134);
    ASSERT_EQ(orart_context_one_call(nullptr, 0), 0);
}

// LOCK TABLE against another thread's session: NOWAIT answers ORA-00054 at once with
// Oracle's text, WAIT n after about n seconds, no option as long as any write waits; the
// lock holds until its transaction ends, and keeps the other session's writes out.
TEST_F(OraTest, LockTableWaitsAsAsked)
{
    std::ofstream(dir + "/conf/orart.conf") << "[default]\nbusy_timeout_ms = 120000\n";
    Connect();
    Ok("create table t (n number)");
    Ok("insert into t values (1)");   // uncommitted: the other session's lock must wait
    struct Outcome {
        int code;
        long ms;
        std::string msg;
    };
    // each statement in its own thread and context, one after the other
    sql_context other = nullptr;
    orart_context_allocate(&ca, &other);
    auto run = [&](const char* sql) {
        Outcome o{};
        std::thread t([&] {
            sqlca c{};
            auto t0 = std::chrono::steady_clock::now();
            orart_execute_immediate(other, &c, nullptr, sql);
            o.ms = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
            o.code = c.sqlcode;
            o.msg = c.sqlcode ? FullMsg(other) : std::string();
        });
        t.join();
        return o;
    };
    std::thread([&] {
        sqlca c{};
        orart_connect(other, &c, "SCOTT", "TIGER", nullptr, nullptr);
        EXPECT_EQ(c.sqlcode, 0) << Msg(c);
    }).join();
    Outcome o = run("LOCK TABLE t IN EXCLUSIVE MODE NOWAIT");
    EXPECT_EQ(o.code, -54);
    EXPECT_EQ(o.msg, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    EXPECT_LT(o.ms, 2000);
    o = run("LOCK TABLE t IN SHARE MODE WAIT 1");
    EXPECT_EQ(o.code, -54);
    EXPECT_GE(o.ms, 900);
    EXPECT_LT(o.ms, 60000);   // a busy machine stretches the steps of the wait, not to the default's
    // without an option it waits until the holder commits
    Outcome waited{};
    std::atomic<bool> fCommitting{false};
    bool fAfterCommit = false;
    std::thread t([&] {
        waited = run("LOCK TABLE t IN ROW EXCLUSIVE MODE");
        fAfterCommit = fCommitting.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fCommitting = true;
    Ok("commit");
    t.join();
    EXPECT_EQ(waited.code, 0) << waited.msg;
    EXPECT_TRUE(fAfterCommit) << "the lock came before the holder's commit";
    // now the other session holds the lock, with no change made, until its commit
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Exec("LOCK TABLE t IN EXCLUSIVE MODE NOWAIT"), -54);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    o = run("commit");
    EXPECT_EQ(o.code, 0) << o.msg;
    Ok("LOCK TABLE t IN EXCLUSIVE MODE NOWAIT");
    Ok("insert into t values (2)");
    // SELECT ... FOR UPDATE takes the same lock at OPEN, and waits as asked
    o = run("DECLARE x NUMBER; BEGIN SELECT count(*) INTO x FROM t FOR UPDATE NOWAIT; END;");
    EXPECT_EQ(o.code, -54) << o.msg;
    Ok("commit");
    Desc sel;
    ASSERT_EQ(Query(sel, "select n from t order by n for update of n nowait"), 0) << Msg(ca);
    o = run("LOCK TABLE t IN SHARE MODE NOWAIT");
    EXPECT_EQ(o.code, -54);
    EXPECT_LT(o.ms, 2000);
    EXPECT_EQ(Rows(sel), (std::vector<std::string>{"1", "2"}));
    Ok("commit");
    o = run("LOCK TABLE t IN SHARE MODE NOWAIT");
    EXPECT_EQ(o.code, 0) << o.msg;
    o = run("rollback");
    EXPECT_EQ(One("select count(*) from t"), "2");
    std::thread([&] {
        sqlca c{};
        orart_context_free(&c, &other);
    }).join();
    Release();
}
