// Transactions the dialect builds beyond SQLite's own: SET TRANSACTION READ ONLY (one
// snapshot, writes refused) and the forms of LOCK TABLE and SET TRANSACTION it refuses.
#include "orart_test_util.h"

using namespace orart_test;

namespace {

class OraTxn : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        Connect();
        Ok("create table t (n number)");
        Ok("insert into t values (1)");
        Ok("commit");
        Connect(nullptr, "B");
    }
    void TearDown() override
    {
        orart_rollback(nullptr, &ca, nullptr, 1);
        orart_rollback(nullptr, &ca, "B", 1);
        OraTest::TearDown();
    }
};

// After SET TRANSACTION READ ONLY every write answers ORA-01456 and changes nothing;
// queries see the database as it was then, whatever others commit, until COMMIT or
// ROLLBACK ends the transaction.
TEST_F(OraTxn, ReadOnlyTransaction)
{
    Ok("SET TRANSACTION READ ONLY");
    const char* writes[] = {
        "insert into t values (2)",
        "update t set n = 5",
        "delete from t",
        "BEGIN INSERT INTO t VALUES (3); END;",
    };
    for (const char* w : writes) {
        EXPECT_EQ(Exec(w), -1456) << w;
        EXPECT_EQ(FullMsg().rfind("ORA-01456: may not perform insert/delete/update operation inside a READ ONLY "
                                "transaction",
                                0),
                  0u)
            << FullMsg();
    }
    EXPECT_EQ(Exec("SET TRANSACTION READ ONLY"), -1453);
    EXPECT_EQ(Exec("LOCK TABLE t IN SHARE MODE"), -3001);
    Ok("savepoint s1");
    Ok("rollback to s1");
    Ok("BEGIN NULL; END;");
    Ok("insert into t values (10)", nullptr, "B");
    Ok("commit", nullptr, "B");
    EXPECT_EQ(One("select count(*) from t"), "1");
    Ok("commit");
    EXPECT_EQ(One("select count(*) from t"), "2");
    Ok("insert into t values (2)");
    Ok("commit");
    // ROLLBACK ends it too, and so does a block's COMMIT
    Ok("SET TRANSACTION READ ONLY");
    EXPECT_EQ(Exec("insert into t values (3)"), -1456);
    Ok("rollback");
    Ok("SET TRANSACTION READ ONLY");
    Desc sel;
    EXPECT_EQ(Query(sel, "select n from t for update"), -1456);
    EXPECT_EQ(Exec("DECLARE x NUMBER; BEGIN SELECT n INTO x FROM t WHERE n = 1 FOR UPDATE; END;"), -1456);
    Ok("BEGIN COMMIT; END;");
    Ok("insert into t values (3)");
    EXPECT_EQ(Exec("SET TRANSACTION READ ONLY"), -1453);   // work under way
    Ok("commit");
    // DDL commits first, which ends it
    Ok("SET TRANSACTION READ ONLY");
    Ok("create table u (x number)");
    Ok("insert into u values (1)");
    Ok("commit");
    EXPECT_EQ(One("select count(*) from t"), "4");
}

// The forms that are built, accepted because they change nothing here, or refused.
TEST_F(OraTxn, SetTransactionAndLockTableForms)
{
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"SET TRANSACTION READ WRITE", 0},
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED", 0},
        {"SET TRANSACTION NAME 'nightly'", 0},
        {"SET TRANSACTION READ WRITE NAME 'nightly'", 0},
        {"SET TRANSACTION USE ROLLBACK SEGMENT big_rbs", 0},
        {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", -3001},
        {"SET TRANSACTION", -905},
        {"SET TRANSACTION READ", -905},
        {"SET TRANSACTION READ ONLY NOW", -933},
        {"SET TRANSACTION READ ONLY;", -911},
        {"LOCK TABLE t IN EXCLUSIVE MODE", 0},
        {"LOCK TABLE t, t IN SHARE ROW EXCLUSIVE MODE NOWAIT", 0},
        {"LOCK TABLE t IN ROW SHARE MODE WAIT 5", 0},
        {"LOCK TABLE t IN SHARE UPDATE MODE", 0},
        {"LOCK TABLE nosuch IN EXCLUSIVE MODE", -942},
        {"LOCK TABLE orart$users IN EXCLUSIVE MODE", -1031},
        {"LOCK TABLE t PARTITION (p1) IN EXCLUSIVE MODE", -3001},
        {"LOCK TABLE t IN EXCLUSIVE", -905},
        {"LOCK TABLE t IN GREEDY MODE", -905},
        {"LOCK TABLE t EXCLUSIVE MODE", -905},
        {"LOCK TABLE IN EXCLUSIVE MODE", -903},
        {"LOCK TABLE t IN EXCLUSIVE MODE NOWAIT PLEASE", -933},
        {"DECLARE x NUMBER; BEGIN SELECT n INTO x FROM t WHERE n = 1 FOR UPDATE SKIP LOCKED; END;", -3001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exec(c.sql), c.code) << c.sql << ": " << Msg(ca);
        Ok("commit");   // each SET TRANSACTION must start its transaction
    }
    const struct {
        const char* sql;
        int code;
    } queries[] = {
        {"select n from t for update", 0},
        {"select n from t for update of n nowait", 0},
        {"select n from t where n in (select n from t) for update wait 3", 0},
        {"select n from t for update skip locked", -3001},
        {"select n from t for update nowait please", -933},
    };
    for (const auto& q : queries) {
        orart_prepare(nullptr, &ca, nullptr, 2, q.sql);
        EXPECT_EQ(ca.sqlcode, q.code) << q.sql << ": " << Msg(ca);
    }
    // a refused statement is refused at prepare too
    orart_prepare(nullptr, &ca, nullptr, 1, "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
    EXPECT_EQ(ca.sqlcode, -3001);
    orart_prepare(nullptr, &ca, nullptr, 1, "LOCK TABLE t IN SHARE MODE NOWAIT");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    orart_execute(nullptr, &ca, nullptr, 1, 1, nullptr);
    EXPECT_EQ(ca.sqlcode, 0) << Msg(ca);
    // held until the transaction ends: another session of this thread is refused at once
    EXPECT_EQ(Exec("insert into t values (9)", nullptr, "B"), -54);
    Ok("rollback");
    Ok("insert into t values (9)", nullptr, "B");
    Ok("commit", nullptr, "B");
}

}  // namespace
