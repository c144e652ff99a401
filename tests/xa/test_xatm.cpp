// The transaction manager's stand-in: sessions per (transaction, resource) reached
// through the default context's AT names, real commit and rollback, joined threads,
// the service's calls with their failure switches and counters, and the run time's
// service-context and login-check calls.
#include <cstdio>
#include <string>
#include <thread>

#include "orart/orart_test_util.h"
#include "xatm.h"

using namespace orart_test;

namespace {

class Xatm : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        xatm_reset();
        ASSERT_EQ(xatm_resource_add("RM1", nullptr, "scott", "tiger"), XATM_OK);
        Connect(nullptr, "PEEK");
        Ok("create table t (n number)", nullptr, "PEEK");
    }
    void TearDown() override
    {
        if (xatm_current() != 0) xatm_rollback();
        Release(nullptr, "PEEK");
        xatm_resource_remove("RM1");
        xatm_resource_remove("BAD");
        OraTest::TearDown();
    }
    // Rows of t as another session sees them.
    std::string Count(const char* peek = "PEEK")
    {
        Desc sel;
        if (Query(sel, "select count(*) from t", nullptr, nullptr, peek) != 0) return Msg(ca);
        orart_fetch(nullptr, &ca, peek, 0, 1, sel.da);
        std::string n = sel.Varchar(0);
        orart_close(nullptr, &ca, peek, 0);
        return n;
    }
};

TEST_F(Xatm, OutsideATransactionThereIsNoServiceContext)
{
    EXPECT_EQ(xatm_current(), 0);
    EXPECT_EQ(xaoSvcCtx("RM1"), nullptr);
    EXPECT_EQ(xaoEnv("RM1"), nullptr);
    EXPECT_EQ(xatm_commit(), XATM_E_NO_TXN);
    EXPECT_EQ(xatm_join(12345), XATM_E_NO_TXN);
    // The default context's AT name reaches no transaction session.
    EXPECT_EQ(Exec("insert into t values (1)", nullptr, "RM1"), -1012);
}

TEST_F(Xatm, CommitAndRollbackAreReal)
{
    for (bool fCommit : {false, true}) {
        ASSERT_GT(xatm_begin(), 0);
        EXPECT_EQ(xatm_begin(), XATM_E_IN_TXN);
        void* svc = xaoSvcCtx("rm1");  // names compare without case
        ASSERT_NE(svc, nullptr);
        EXPECT_EQ(xaoSvcCtx("RM1"), svc);
        EXPECT_NE(xaoEnv("RM1"), nullptr);
        Ok("insert into t values (1)", nullptr, "RM1");
        EXPECT_EQ(Count(), "0");  // not visible before the end
        EXPECT_EQ(fCommit ? xatm_commit() : xatm_rollback(), XATM_OK);
        EXPECT_EQ(xatm_current(), 0);
        EXPECT_EQ(xaoSvcCtx("RM1"), nullptr);
        EXPECT_EQ(Count(), fCommit ? "1" : "0");
    }
}

TEST_F(Xatm, JoinedThreadsShareTheTransactionSession)
{
    const int64_t id = xatm_begin();
    ASSERT_GT(id, 0);
    void* svc = xaoSvcCtx("RM1");
    char name[64];
    ASSERT_EQ(xatm_current_name(name, sizeof name), XATM_OK);
    void* svcThere = nullptr;
    char nameThere[64] = {};
    int32_t code = 1;
    std::thread th([&] {
        EXPECT_EQ(xaoSvcCtx("RM1"), nullptr);  // not yet in it
        ASSERT_EQ(xatm_join(id), XATM_OK);
        svcThere = xaoSvcCtx("RM1");
        xatm_current_name(nameThere, sizeof nameThere);
        sqlca c{};
        orart_execute_immediate(nullptr, &c, "RM1", "insert into t values (2)");
        code = c.sqlcode;
        xatm_leave();
    });
    th.join();
    EXPECT_EQ(svcThere, svc);
    EXPECT_STREQ(nameThere, name);
    EXPECT_EQ(code, 0);
    Ok("insert into t values (1)", nullptr, "RM1");
    EXPECT_EQ(xatm_commit(), XATM_OK);
    EXPECT_EQ(Count(), "2");
}

TEST_F(Xatm, ResourcesThatCannotBeOpenedGiveNoContext)
{
    ASSERT_EQ(xatm_resource_add("BAD", nullptr, "scott", "wrong"), XATM_OK);
    EXPECT_EQ(xatm_resource_add("", nullptr, "", "x"), XATM_E_ARGUMENT);
    ASSERT_GT(xatm_begin(), 0);
    EXPECT_EQ(xaoSvcCtx("BAD"), nullptr);
    EXPECT_EQ(xatm_last_sqlcode(), -1017);
    EXPECT_EQ(xaoSvcCtx("NOSUCH"), nullptr);
    EXPECT_NE(xaoSvcCtx("RM1"), nullptr);
}

TEST_F(Xatm, LoginCheckAndTextsOfTheServiceContext)
{
    ASSERT_GT(xatm_begin(), 0);
    auto svc = static_cast<sql_context>(xaoSvcCtx("RM1"));
    ASSERT_NE(svc, nullptr);
    struct Case {
        const char* user;
        const char* pw;
        int32_t code;
    } cases[] = {{"scott", "TIGER", 0}, {"SCOTT", "tiger", 0}, {"SCOTT", "lion", -1017},
                 {"ADAMS", "tiger", -1017}, {"", "", -1017}, {nullptr, nullptr, -1017}};
    for (const Case& c : cases) {
        sqlca k{};
        orart_check_login(svc, &k, "RM1", c.user, c.pw);
        EXPECT_EQ(k.sqlcode, c.code) << (c.user ? c.user : "(null)");
    }
    sqlca k{};
    orart_check_login(svc, &k, "NOSUCH", "scott", "tiger");
    EXPECT_EQ(k.sqlcode, -1017);
    orart_check_login(nullptr, &k, "RM1", "scott", "tiger");
    EXPECT_EQ(k.sqlcode, -1017);

    // A statement of the transaction's session fails in the default context; the
    // service context reads its texts there.
    EXPECT_EQ(Exec("insert into nosuch values (1)", nullptr, "RM1"), -942);
    char buf[512];
    size_t cb = sizeof buf, n = 0;
    orart_sqlglmt(svc, buf, &cb, &n);
    EXPECT_EQ(std::string(buf, n).rfind("ORA-00942", 0), 0u) << std::string(buf, n);
    size_t cbStmt = sizeof buf, fc = 0;
    EXPECT_EQ(orart_sqlglst(svc, buf, &cbStmt, &fc), 0);
    EXPECT_EQ(std::string(buf, cbStmt), "insert into nosuch values (1)");
    SQLDA* da = orart_sqlaldt(svc, 4, 128, 8);
    ASSERT_NE(da, nullptr);
    orart_sqlclut(svc, da);
}

TEST_F(Xatm, ServiceCallsSwitchesAndCounters)
{
    FerriganEnv env{};
    void* orb = nullptr;
    ASSERT_EQ(ferrigan_sv_orb(&orb), 0);
    ASSERT_NE(orb, nullptr);

    // Outside a transaction the Current gives no name.
    void* cur = ferrigan_trn_current_create(orb, &env);
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(ferrigan_trn_get_transaction_name(cur, &env), nullptr);
    EXPECT_STREQ(env.name, "CORBA::INTERNAL");
    ferrigan_trn_current_release(cur, &env);

    ASSERT_GT(xatm_begin(), 0);
    char name[64];
    ASSERT_EQ(xatm_current_name(name, sizeof name), XATM_OK);
    cur = ferrigan_trn_current_create(orb, &env);
    char* got = ferrigan_trn_get_transaction_name(cur, &env);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, name);
    ferrigan_rtp_free(got);
    xatm_name_override("");
    got = ferrigan_trn_get_transaction_name(cur, &env);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "");
    ferrigan_rtp_free(got);
    ferrigan_trn_current_release(cur, &env);

    xatm_fail_exception("CosTransactions::Unavailable", 17);
    struct Case {
        uint32_t fSwitch;
        bool fOrb, fCurrent, fName;
    } cases[] = {{XATM_FAIL_NO_ORB, false, false, false}, {XATM_FAIL_NO_CURRENT, true, false, false},
                 {XATM_FAIL_NO_NAME, true, true, false}, {XATM_FAIL_NO_BUFFER, true, true, false}};
    for (const Case& c : cases) {
        xatm_fail(c.fSwitch);
        FerriganEnv e{};
        void* o = nullptr;
        EXPECT_EQ(ferrigan_sv_orb(&o) == 0, c.fOrb);
        if (!c.fOrb) {
            EXPECT_EQ(o, nullptr);
            continue;
        }
        void* cu = ferrigan_trn_current_create(o, &e);
        EXPECT_EQ(cu != nullptr, c.fCurrent);
        if (cu == nullptr) {
            EXPECT_STREQ(e.name, "CosTransactions::Unavailable");
            EXPECT_EQ(e.minor, 17);
            continue;
        }
        EXPECT_EQ(ferrigan_trn_get_transaction_name(cu, &e), nullptr);
        ferrigan_trn_current_release(cu, &e);
    }
    EXPECT_EQ(ferrigan_rtp_alloc(10), nullptr);
    xatm_fail(0);
    XatmCounters k{};
    xatm_counters(&k);
    EXPECT_EQ(k.cCurrentCreated, 4);
    EXPECT_EQ(k.cCurrentReleased, 4);
    EXPECT_EQ(k.cBufferAllocated, 2);
    EXPECT_EQ(k.cBufferFreed, 2);
    xatm_reset();
    xatm_counters(&k);
    EXPECT_EQ(k.cCurrentCreated, 0);
}

// Automatic connections: a thread's record holds its context once the server connected
// it; the switch hides the record, the end frees the context and every session in it.
TEST_F(Xatm, AutomaticConnectionRecordsPerThread)
{
    EXPECT_EQ(ferrigan_auto_thread_record(), nullptr);
    EXPECT_EQ(xatm_auto_end(), XATM_E_NO_TXN);
    EXPECT_EQ(xatm_auto_connect(nullptr, nullptr, "scott", "tiger"), XATM_E_ARGUMENT);
    EXPECT_EQ(xatm_auto_connect("AUTO1", nullptr, "", "tiger"), XATM_E_ARGUMENT);
    EXPECT_EQ(xatm_auto_connect("AUTO1", nullptr, "scott", "wrong"), XATM_E_RUN_TIME);
    EXPECT_EQ(xatm_last_sqlcode(), -1017);

    const int64_t before = xatm_auto_calls();
    ASSERT_EQ(xatm_auto_connect("AUTO1", nullptr, "scott", "tiger"), XATM_OK);
    const FerriganAutoRecord* r = ferrigan_auto_thread_record();
    ASSERT_NE(r, nullptr);
    auto ctx = static_cast<sql_context>(r->context);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(xatm_auto_calls() - before, 1);
    Ok("insert into t values (1)", ctx, "AUTO1");
    EXPECT_EQ(Count(), "0");
    // Another thread has no record of its own.
    std::thread([] { EXPECT_EQ(ferrigan_auto_thread_record(), nullptr); }).join();
    xatm_auto_hide_record(1);
    EXPECT_EQ(ferrigan_auto_thread_record(), nullptr);
    xatm_auto_hide_record(0);
    EXPECT_EQ(ferrigan_auto_thread_record(), r);
    // A second server name in the same context.
    ASSERT_EQ(xatm_auto_connect("AUTO2", nullptr, "scott", "tiger"), XATM_OK);
    EXPECT_EQ(ferrigan_auto_thread_record()->context, ctx);
    EXPECT_EQ(xatm_auto_end(), XATM_OK);
    EXPECT_EQ(ferrigan_auto_thread_record(), nullptr);
    EXPECT_EQ(Count(), "0") << "ended without a commit";
}

// A second resource on a database of its own (connect text SECOND), seen by PEEK2.
class XatmTwo : public Xatm {
protected:
    void SetUp() override
    {
        Xatm::SetUp();
        WriteConf("[connect]\nSECOND = second.db\n");
        char msg[256];
        ASSERT_EQ(orart_create_database((dir + "/conf/second.db").c_str(), "scott", "tiger", 0, msg, sizeof msg), 0)
            << msg;
        ASSERT_EQ(xatm_resource_add("RM2", "SECOND", "scott", "tiger"), XATM_OK);
        Connect(nullptr, "PEEK2", "SCOTT", "TIGER", "SECOND");
        Ok("create table t (n number)", nullptr, "PEEK2");
    }
    void TearDown() override
    {
        if (xatm_current() != 0) xatm_rollback();
        Release(nullptr, "PEEK2");
        xatm_resource_remove("RM2");
        Xatm::TearDown();
    }
    void WriteConf(const std::string& text)
    {
        std::FILE* f = std::fopen((dir + "/conf/orart.conf").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
};

// A commit over two resources is all or nothing as far as a running process can make it:
// when one session cannot start its commit (gone from under the manager, or so switched),
// no resource keeps the transaction's rows, the answer is XATM_E_RUN_TIME with that
// session's sqlcode, and the transaction is over with every lock given back.
TEST_F(XatmTwo, CommitOverTwoResourcesIsAllOrNothing)
{
    const struct {
        const char* what;
        const char* noStart;  // the commit-start switch
        bool fGone;           // the second session rolled back and released behind the manager
        int rc;
        const char* rows1;
        const char* rows2;
    } cases[] = {
        {"both commit", nullptr, false, XATM_OK, "1", "1"},
        {"the second cannot start", "RM2", false, XATM_E_RUN_TIME, "0", "0"},
        {"the first cannot start", "rm1", false, XATM_E_RUN_TIME, "0", "0"},
        {"the second is gone", nullptr, true, XATM_E_RUN_TIME, "0", "0"},
        {"a resource outside the transaction", "NOSUCH", false, XATM_OK, "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xatm_fail_commit_start(c.noStart);
        ASSERT_GT(xatm_begin(), 0);
        void* svc = xaoSvcCtx("RM1");
        ASSERT_NE(svc, nullptr);
        ASSERT_EQ(xaoSvcCtx("RM2"), svc);
        Ok("insert into t values (1)", nullptr, "RM1");
        Ok("insert into t values (2)", nullptr, "RM2");
        if (c.fGone) {
            sqlca k{};
            orart_rollback(static_cast<sql_context>(svc), &k, "RM2", 1);
            ASSERT_EQ(k.sqlcode, 0) << Msg(k);
        }
        EXPECT_EQ(xatm_commit(), c.rc);
        if (c.rc != XATM_OK) {
            EXPECT_EQ(xatm_last_sqlcode(), -1012);
        }
        EXPECT_EQ(xatm_current(), 0);
        EXPECT_EQ(Count("PEEK"), c.rows1);
        EXPECT_EQ(Count("PEEK2"), c.rows2);
        // Both write locks are free again.
        for (const char* peek : {"PEEK", "PEEK2"}) {
            Ok("delete from t", nullptr, peek);
            orart_commit(nullptr, &ca, peek, 0);
            EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);
        }
    }
    xatm_fail_commit_start(nullptr);
}

}  // namespace
