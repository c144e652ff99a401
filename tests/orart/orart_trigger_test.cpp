// Oracle's DML triggers: created, fired (row and statement, BEFORE and AFTER, each event,
// UPDATE OF, :NEW and :OLD, WHEN, REFERENCING), replaced, dropped, gone with their table;
// what the dialect cannot do refused with nothing kept.
#include "orart_test_util.h"

using namespace orart_test;

namespace {

class OraTrigger : public OraTest {
protected:
    void SetUp() override
    {
        OraTest::SetUp();
        Connect();
        Ok("create table t9 (id number(6) primary key, v number, note varchar2(20))");
        Ok("create table log9 (what varchar2(40), n number)");
    }
    void TearDown() override
    {
        orart_rollback(nullptr, &ca, nullptr, 1);
        OraTest::TearDown();
    }
    // Creates a unit; answers the code and leaves sqlwarn as the call set it.
    int Create(const char* sql) { return Exec(sql); }

    std::vector<std::string> Log() { return Select("select what, n from log9 order by rowid"); }
    std::vector<std::string> Objects()
    {
        return Select("select object_name, object_type, status from all_objects where object_type = 'TRIGGER' "
                      "order by 1");
    }
};

TEST_F(OraTrigger, ValidTriggerCompilesAndIsListedValid)
{
    ASSERT_EQ(Create("CREATE TRIGGER trg1 BEFORE UPDATE ON t9 FOR EACH ROW BEGIN NULL; END;"), 0) << Msg(ca);
    EXPECT_EQ(ca.sqlwarn[0], 0);
    EXPECT_EQ(ca.sqlwarn[5], 0);
    EXPECT_EQ(Objects(), (std::vector<std::string>{"TRG1|TRIGGER|VALID"}));
    Ok("insert into t9 values (1, 1, 'a')");
    Ok("update t9 set v = 2");
    EXPECT_EQ(One("select v from t9"), "2");
}

// Row triggers see :NEW and :OLD per event; BEFORE and AFTER each fire once per row, in
// Oracle's order around the statement triggers.
TEST_F(OraTrigger, RowAndStatementTriggersFireInOrder)
{
    ASSERT_EQ(Create("CREATE TRIGGER s_before BEFORE INSERT OR UPDATE OR DELETE ON t9 "
                     "BEGIN INSERT INTO log9 VALUES ('before statement', NULL); END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE TRIGGER r_before BEFORE INSERT OR UPDATE OR DELETE ON t9 FOR EACH ROW "
                     "BEGIN INSERT INTO log9 VALUES ('before row', NVL(:NEW.v, -1) * 100 + NVL(:OLD.v, -1)); END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE TRIGGER r_after AFTER INSERT OR UPDATE OR DELETE ON t9 FOR EACH ROW "
                     "BEGIN INSERT INTO log9 VALUES ('after row', :new.id); END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE TRIGGER s_after AFTER INSERT OR UPDATE OR DELETE ON t9 "
                     "BEGIN INSERT INTO log9 VALUES ('after statement', NULL); END;"),
              0)
        << Msg(ca);
    Ok("insert into t9 values (1, 5, 'a')");
    EXPECT_EQ(Log(), (std::vector<std::string>{"before statement|~", "before row|499", "after row|1",
                                               "after statement|~"}));
    Ok("delete from log9");
    Ok("insert into t9 values (2, 6, 'b')");
    Ok("delete from log9");
    Ok("update t9 set v = v + 1");
    EXPECT_EQ(Log(), (std::vector<std::string>{"before statement|~", "before row|605", "after row|1",
                                               "before row|706", "after row|2", "after statement|~"}));
    Ok("delete from log9");
    // no row: the statement triggers still fire
    Ok("delete from t9 where id = 99");
    EXPECT_EQ(Log(), (std::vector<std::string>{"before statement|~", "after statement|~"}));
    Ok("delete from log9");
    Ok("delete from t9 where id = 1");
    EXPECT_EQ(Log(), (std::vector<std::string>{"before statement|~", "before row|-94", "after row|~",
                                               "after statement|~"}));
}

// UPDATE OF fires only when the SET list names one of the columns, as the row and as the
// statement trigger; WHEN filters rows on :NEW and :OLD values, also by REFERENCING names.
TEST_F(OraTrigger, UpdateOfAndWhenChooseWhatFires)
{
    Ok("insert into t9 values (1, 10, 'a')");
    Ok("insert into t9 values (2, 20, 'b')");
    ASSERT_EQ(Create("CREATE TRIGGER of_row AFTER UPDATE OF v ON t9 FOR EACH ROW "
                     "BEGIN INSERT INTO log9 VALUES ('of row', :new.v); END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE TRIGGER of_stmt BEFORE UPDATE OF note, v ON t9 "
                     "BEGIN INSERT INTO log9 VALUES ('of statement', NULL); END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE OR REPLACE TRIGGER grows BEFORE UPDATE ON t9 REFERENCING NEW AS n OLD AS o "
                     "FOR EACH ROW WHEN (n.v > o.v AND o.id <> 2) "
                     "BEGIN INSERT INTO log9 VALUES ('grows', :o.id); END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE TRIGGER big_new AFTER INSERT ON t9 FOR EACH ROW WHEN (new.v / 2 >= 50) "
                     "BEGIN INSERT INTO log9 VALUES ('big new', :new.id); END;"),
              0)
        << Msg(ca);
    Ok("update t9 set note = 'x'");   // not v: the statement trigger only
    EXPECT_EQ(Log(), (std::vector<std::string>{"of statement|~"}));
    Ok("delete from log9");
    Ok("update t9 set v = v + 1 where id = 1");
    EXPECT_EQ(Log(), (std::vector<std::string>{"of statement|~", "grows|1", "of row|11"}));
    Ok("delete from log9");
    Ok("update t9 set id = id + 0, v = v - 1");   // smaller: WHEN says no
    EXPECT_EQ(Log(), (std::vector<std::string>{"of statement|~", "of row|10", "of row|19"}));
    Ok("delete from log9");
    Ok("update t9 set v = v + 5 where id = 2");   // larger, but WHEN excludes id 2
    EXPECT_EQ(Log(), (std::vector<std::string>{"of statement|~", "of row|24"}));
    Ok("delete from log9");
    Ok("insert into t9 values (3, 99, 'c')");
    Ok("insert into t9 values (4, 100, 'd')");
    EXPECT_EQ(Log(), (std::vector<std::string>{"big new|4"}));
}

// A trigger's error fails the statement that fired it: nothing of that statement stays
// (its earlier rows, the triggers' own writes), the work before it does. The messages
// stack as Oracle's do.
TEST_F(OraTrigger, ErrorUndoesTheStatementOnly)
{
    Ok("insert into t9 values (1, 1, 'a')");
    Ok("insert into t9 values (2, 2, 'b')");
    Ok("insert into t9 values (3, 3, 'c')");
    Ok("commit");
    ASSERT_EQ(Create("CREATE TRIGGER guard BEFORE UPDATE ON t9 FOR EACH ROW\n"
                     "BEGIN\n"
                     "  INSERT INTO log9 VALUES ('seen', :old.id);\n"
                     "  IF_NOT_SUPPORTED_HERE := 1;\n"
                     "END;"),
              -3001);   // a variable never declared: outside the subset, refused
    ASSERT_EQ(Create("CREATE TRIGGER guard BEFORE UPDATE ON t9 FOR EACH ROW\n"
                     "DECLARE\n"
                     "  limit_v NUMBER := 25;\n"
                     "BEGIN\n"
                     "  INSERT INTO log9 VALUES ('seen', :old.id);\n"
                     "  SELECT COUNT(*) INTO limit_v FROM log9 WHERE n = :old.id AND :new.v > limit_v;\n"
                     "  check_it(limit_v);\n"
                     "END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE PROCEDURE check_it (p IN NUMBER) IS BEGIN "
                     "INSERT INTO log9 VALUES ('checked', p); END;"),
              0)
        << Msg(ca);
    Ok("insert into log9 values ('before', 0)");
    Ok("update t9 set v = v * 10 where id = 1");
    EXPECT_EQ(Log(), (std::vector<std::string>{"before|0", "seen|1", "checked|0"}));
    ASSERT_EQ(Create("CREATE OR REPLACE PROCEDURE check_it (p IN NUMBER) IS BEGIN "
                     "INSERT INTO log9 VALUES ('checked', p); "
                     "RAISE_APPLICATION_ERROR(-20001, 'value ' || p || ' too large'); END;"),
              0)
        << Msg(ca);
    Ok("insert into log9 values ('kept', 0)");
    // the second row's trigger fails: the first row's change and both rows' log go too
    EXPECT_EQ(Exec("update t9 set v = v + 1 where id in (2, 3)"), -20001);
    std::string msg = Msg(ca);
    EXPECT_EQ(msg.rfind("ORA-20001: value 0 too large", 0), 0u) << msg;
    const std::string all = FullMsg();
    EXPECT_NE(all.find("ORA-04088: error during execution of trigger 'SCOTT.GUARD'"), std::string::npos) << all;
    EXPECT_NE(all.find("ORA-06512: at \"SCOTT\".\"GUARD\", line 6"), std::string::npos) << all;
    EXPECT_EQ(Select("select v from t9 order by id"), (std::vector<std::string>{"10", "2", "3"}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"before|0", "seen|1", "checked|0", "kept|0"}));
    // a statement trigger's failure after the rows changed undoes them as well
    Ok("drop trigger guard");
    ASSERT_EQ(Create("CREATE TRIGGER after_all AFTER UPDATE ON t9 BEGIN "
                     "RAISE_APPLICATION_ERROR(-20002, 'no updates'); END;"),
              0)
        << Msg(ca);
    EXPECT_EQ(Exec("update t9 set v = 0"), -20002);
    EXPECT_EQ(ca.sqlerrd[2], 0);
    EXPECT_EQ(Select("select v from t9 order by id"), (std::vector<std::string>{"10", "2", "3"}));
    // out of range
    Ok("drop trigger after_all");
    ASSERT_EQ(Create("CREATE TRIGGER bad_no BEFORE DELETE ON t9 BEGIN "
                     "RAISE_APPLICATION_ERROR(-1, 'x'); END;"),
              0);
    EXPECT_EQ(Exec("delete from t9"), -21000);
    EXPECT_EQ(One("select count(*) from t9"), "3");
}

// DROP TRIGGER, DROP TABLE and CREATE OR REPLACE, as Oracle answers them.
TEST_F(OraTrigger, DropReplaceAndGoWithTheTable)
{
    const char* create = "CREATE TRIGGER trg1 BEFORE UPDATE ON t9 FOR EACH ROW BEGIN "
                         "INSERT INTO log9 VALUES ('one', :new.id); END;";
    ASSERT_EQ(Create(create), 0) << Msg(ca);
    EXPECT_EQ(Create(create), -4081);
    EXPECT_EQ(Msg(ca), "ORA-04081: trigger 'TRG1' already exists");
    EXPECT_EQ(Create("CREATE PROCEDURE trg1 IS BEGIN NULL; END;"), -955);
    ASSERT_EQ(Create("CREATE OR REPLACE TRIGGER trg1 AFTER INSERT ON t9 FOR EACH ROW BEGIN "
                     "INSERT INTO log9 VALUES ('two', :new.id); END;"),
              0)
        << Msg(ca);
    Ok("insert into t9 values (1, 1, 'a')");
    Ok("update t9 set v = 2");
    EXPECT_EQ(Log(), (std::vector<std::string>{"two|1"}));
    Ok("drop trigger trg1");
    EXPECT_EQ(Objects(), std::vector<std::string>{});
    Ok("insert into t9 values (2, 1, 'a')");
    EXPECT_EQ(Log(), (std::vector<std::string>{"two|1"}));
    EXPECT_EQ(Exec("drop trigger trg1"), -4080);
    EXPECT_EQ(Msg(ca), "ORA-04080: trigger 'TRG1' does not exist");
    EXPECT_EQ(Exec("drop trigger nosuch"), -4080);
    EXPECT_EQ(Exec("alter trigger nosuch compile"), -4080);
    // the trigger goes with its table, and a new table takes a trigger of the same name
    ASSERT_EQ(Create(create), 0) << Msg(ca);
    Ok("alter trigger trg1 compile");
    Ok("drop table t9");
    EXPECT_EQ(Objects(), std::vector<std::string>{});
    EXPECT_EQ(Exec("drop trigger trg1"), -4080);
    Ok("create table t9 (id number(6) primary key, v number, note varchar2(20))");
    ASSERT_EQ(Create(create), 0) << Msg(ca);
    EXPECT_EQ(Objects(), (std::vector<std::string>{"TRG1|TRIGGER|VALID"}));
    // renamed with its table
    Ok("alter table t9 rename to t10");
    Ok("insert into t10 values (7, 1, 'a')");
    Ok("update t10 set v = 3");
    EXPECT_EQ(Log(), (std::vector<std::string>{"two|1", "one|7"}));
    Ok("drop table t10");
    EXPECT_EQ(Objects(), std::vector<std::string>{});
}

// What the dialect cannot do is refused with ORA-03001 or Oracle's own error, and nothing
// is kept: the table takes its changes as before.
TEST_F(OraTrigger, UnsupportedFormsAreRefused)
{
    Ok("create view v9 as select * from t9");
    struct Case {
        const char* sql;
        int code;
        const char* text;   // a part of the message
    } cases[] = {
        {"CREATE TRIGGER x INSTEAD OF INSERT ON v9 FOR EACH ROW BEGIN NULL; END;", -3001, "INSTEAD OF"},
        {"CREATE TRIGGER x FOR UPDATE ON t9 COMPOUND TRIGGER BEFORE STATEMENT IS BEGIN NULL; END BEFORE STATEMENT; "
         "END x;",
         -3001, "compound"},
        {"CREATE TRIGGER x AFTER LOGON ON DATABASE BEGIN NULL; END;", -3001, "database or schema events"},
        {"CREATE TRIGGER x AFTER CREATE ON SCHEMA BEGIN NULL; END;", -3001, "database or schema events"},
        {"CREATE TRIGGER scott.x BEFORE INSERT ON t9 BEGIN NULL; END;", -3001, "schema-qualified"},
        {"CREATE TRIGGER x BEFORE INSERT ON scott.t9 BEGIN NULL; END;", -3001, "schema-qualified"},
        {"CREATE TRIGGER x BEFORE INSERT ON t9 FOR EACH ROW BEGIN :new.v := 1; END;", -3001, ":NEW"},
        {"CREATE TRIGGER x BEFORE INSERT ON t9 FOR EACH ROW BEGIN SELECT 1 INTO :new.v FROM dual; END;", -3001,
         ":NEW"},
        {"CREATE TRIGGER x BEFORE INSERT ON t9 FOR EACH ROW BEGIN IF :new.v > 1 THEN NULL; END IF; END;", -3001,
         "PL/SQL subset"},
        {"CREATE TRIGGER x BEFORE INSERT OR DELETE ON t9 FOR EACH ROW DECLARE k NUMBER; BEGIN "
         "k := CASE WHEN INSERTING THEN 1 ELSE 0 END; END;",
         -3001, "INSERTING"},
        {"CREATE TRIGGER x BEFORE INSERT ON t9 FOR EACH ROW DISABLE BEGIN NULL; END;", -3001, "disabled"},
        {"CREATE TRIGGER x BEFORE INSERT ON t9 FOR EACH ROW FOLLOWS y BEGIN NULL; END;", -3001, "FOLLOWS"},
        {"CREATE TRIGGER x BEFORE INSERT ON t9 REFERENCING PARENT AS p FOR EACH ROW BEGIN NULL; END;", -3001,
         "PARENT"},
        {"CREATE TRIGGER x BEFORE INSERT ON t9 BEGIN INSERT INTO log9 VALUES ('x', :new.v); END;", -4082, ""},
        {"CREATE TRIGGER x BEFORE INSERT ON t9 WHEN (new.v > 0) BEGIN NULL; END;", -4077, ""},
        {"CREATE TRIGGER x BEFORE INSERT ON v9 FOR EACH ROW BEGIN NULL; END;", -25001, ""},
        {"CREATE TRIGGER x BEFORE INSERT ON nosuch FOR EACH ROW BEGIN NULL; END;", -942, ""},
        {"CREATE TRIGGER x BEFORE INSERT ON orart$source FOR EACH ROW BEGIN NULL; END;", -1031, ""},
        {"CREATE TRIGGER x BEFORE UPDATE OF nosuch ON t9 FOR EACH ROW BEGIN NULL; END;", -904, "NOSUCH"},
        {"CREATE TRIGGER x INSERT ON t9 BEGIN NULL; END;", -4071, ""},
        {"ALTER TRIGGER x DISABLE", -3001, "ENABLE, DISABLE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Create(c.sql), c.code) << c.sql << ": " << Msg(ca);
        EXPECT_NE(FullMsg().find(c.text), std::string::npos) << c.sql << ": " << FullMsg();
    }
    EXPECT_EQ(Objects(), std::vector<std::string>{});
    EXPECT_EQ(Stored("select count(*) from sqlite_schema where type = 'trigger'"), "0\n");
    Ok("insert into t9 values (1, 1, 'a')");
    Ok("update t9 set v = 2");
}

// A trigger that does not compile (a column its body names is not there) is kept INVALID
// with a warning, as Oracle keeps it; the statements it would fire for then fail.
TEST_F(OraTrigger, InvalidTriggerFailsItsStatements)
{
    Ok("insert into t9 values (1, 1, 'a')");
    ASSERT_EQ(Create("CREATE TRIGGER broken BEFORE DELETE ON t9 FOR EACH ROW BEGIN "
                     "INSERT INTO log9 VALUES ('x', :old.nosuch); END;"),
              0)
        << Msg(ca);
    EXPECT_EQ(ca.sqlwarn[5], 'W');
    EXPECT_EQ(Objects(), (std::vector<std::string>{"BROKEN|TRIGGER|INVALID"}));
    EXPECT_EQ(Exec("delete from t9"), -4098);
    EXPECT_EQ(Msg(ca), "ORA-04098: trigger 'SCOTT.BROKEN' is invalid and failed re-validation");
    Ok("update t9 set v = 5");   // another event
    ASSERT_EQ(Create("CREATE TRIGGER broken2 AFTER INSERT ON t9 FOR EACH ROW WHEN (new.nosuch > 0) BEGIN "
                     "NULL; END;"),
              0)
        << Msg(ca);
    EXPECT_EQ(ca.sqlwarn[5], 'W');
    EXPECT_EQ(Exec("insert into t9 values (2, 1, 'b')"), -4098);
    ASSERT_EQ(Create("CREATE TRIGGER broken3 AFTER UPDATE ON t9 BEGIN INSERT INTO log9 VALUES (:x, 1); END;"), 0)
        << Msg(ca);
    EXPECT_EQ(ca.sqlwarn[5], 'W');
    EXPECT_EQ(Exec("update t9 set v = 6"), -4098);
    EXPECT_EQ(One("select v from t9"), "5");
    // TRUNCATE fires no trigger, an invalid one neither
    Ok("truncate table t9");
    EXPECT_EQ(One("select count(*) from t9"), "0");
}

// What a trigger may not do at run time: COMMIT (ORA-04092), or fire itself without end
// (ORA-00036, not a crash); a procedure's OUT argument cannot change :NEW.
TEST_F(OraTrigger, RunTimeLimits)
{
    ASSERT_EQ(Create("CREATE TRIGGER commits AFTER INSERT ON t9 FOR EACH ROW BEGIN COMMIT; END;"), 0) << Msg(ca);
    EXPECT_EQ(Exec("insert into t9 values (1, 1, 'a')"), -4092);
    EXPECT_EQ(Msg(ca).rfind("ORA-04092: cannot COMMIT in a trigger", 0), 0u) << Msg(ca);
    Ok("drop trigger commits");
    ASSERT_EQ(Create("CREATE TRIGGER again AFTER INSERT ON log9 FOR EACH ROW BEGIN "
                     "INSERT INTO log9 VALUES (:new.what, :new.n + 1); END;"),
              0)
        << Msg(ca);
    EXPECT_EQ(Exec("insert into log9 values ('loop', 0)"), -36);
    EXPECT_EQ(One("select count(*) from log9"), "0");
    Ok("drop trigger again");
    ASSERT_EQ(Create("CREATE PROCEDURE sets (p OUT NUMBER) IS BEGIN p := 42; END;"), 0) << Msg(ca);
    ASSERT_EQ(Create("CREATE TRIGGER via_out BEFORE INSERT ON t9 FOR EACH ROW BEGIN sets(:new.v); END;"), 0)
        << Msg(ca);
    EXPECT_EQ(Exec("insert into t9 values (2, 1, 'b')"), -3001);
    EXPECT_EQ(One("select count(*) from t9"), "0");
}

// A CALL as the body; an error the body handles keeps what ran before it.
TEST_F(OraTrigger, CallBodyAndHandledErrors)
{
    ASSERT_EQ(Create("CREATE PROCEDURE note_it (p IN NUMBER) IS BEGIN INSERT INTO log9 VALUES ('called', p); END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE TRIGGER by_call AFTER INSERT ON t9 FOR EACH ROW CALL note_it(:new.id)"), 0) << Msg(ca);
    Ok("insert into t9 values (4, 1, 'a')");
    EXPECT_EQ(Log(), (std::vector<std::string>{"called|4"}));
    ASSERT_EQ(Create("CREATE TRIGGER handled BEFORE DELETE ON t9 FOR EACH ROW BEGIN "
                     "INSERT INTO log9 VALUES ('deleting', :old.id); INSERT INTO nosuch VALUES (1); "
                     "EXCEPTION WHEN OTHERS THEN NULL; END;"),
              0)
        << Msg(ca);
    Ok("delete from t9");
    EXPECT_EQ(One("select count(*) from t9"), "0");
    EXPECT_EQ(Log(), (std::vector<std::string>{"called|4", "deleting|4"}));
}

// Statement triggers fire for the DML of blocks and of other triggers too, and a trigger
// made by another session fires for a statement this one prepared before.
TEST_F(OraTrigger, FiresForBlocksCascadesAndOtherSessions)
{
    ASSERT_EQ(Create("CREATE TRIGGER on_log AFTER INSERT ON log9 BEGIN "
                     "UPDATE t9 SET v = v + 1 WHERE id = 0; END;"),
              0)
        << Msg(ca);
    ASSERT_EQ(Create("CREATE TRIGGER on_t9 AFTER INSERT ON t9 FOR EACH ROW BEGIN "
                     "INSERT INTO log9 VALUES ('row', :new.id); END;"),
              0)
        << Msg(ca);
    Ok("insert into t9 values (0, 0, 'counter')");   // its row trigger logs: on_log counts 1
    Ok("BEGIN INSERT INTO t9 VALUES (1, 0, 'a'); INSERT INTO log9 VALUES ('block', 1); END;");
    EXPECT_EQ(One("select v from t9 where id = 0"), "3");
    // another session's new trigger, for a statement prepared here before it
    Connect(nullptr, "B");
    orart_prepare(nullptr, &ca, nullptr, 3, "insert into t9 values (5, 0, 'x')");
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    Ok("commit");
    Ok("CREATE TRIGGER from_b BEFORE INSERT ON t9 BEGIN INSERT INTO log9 VALUES ('from b', NULL); END;", nullptr,
       "B");
    orart_execute(nullptr, &ca, nullptr, 3, 1, nullptr);
    ASSERT_EQ(ca.sqlcode, 0) << Msg(ca);
    EXPECT_EQ(One("select count(*) from log9 where what = 'from b'"), "1");
    orart_rollback(nullptr, &ca, "B", 1);
}

}  // namespace
