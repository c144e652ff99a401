// The trace of a fetching session: how many FETCHes the engine runs for 25 rows in
// arrays of 10 and after the end, and the statements of the transactions and the
// cancel in the forms of the default and of a named connection.
#include "engine_util.h"
#include "support/run.h"
#include "trace_util.h"

using namespace eng;

namespace {

// From the query's open to the end of the session.
std::vector<std::string> ExpectedFetching()
{
    std::vector<std::string> v;
    Add(&v, {"*** EXEC SQL OPEN cur000; ***", "*** EXEC SQL DESCRIBE SELECT LIST FOR st000 INTO sdp; ***"});
    // 27 calls: a FETCH at the 1st, 11th and 21st; none after the end.
    for (int call = 1; call <= 27; ++call) {
        v.emplace_back("----- ORAFetch");
        if (call == 1 || call == 11 || call == 21) v.emplace_back("*** EXEC SQL FOR :cSelSiz FETCH cur000 USING DESCRIPTOR sdp; ***");
    }
    Add(&v, {"----- ORATransact", "*** EXEC SQL COMMIT WORK; ***", "----- ORACancel", "----- ORATransact",
             "*** EXEC SQL ROLLBACK WORK; ***", "*** EXEC SQL CLOSE cur000; ***"});
    Add(&v, {"----- ORAConnect", "*** EXEC SQL CONTEXT ALLOCATE :pCtx; ***",
             "*** EXEC SQL CONNECT :usr_pass AT :a_sb1PDbName USING :dbstring; ***",
             "*** EXEC SQL AT :a_sb1PDbName EXECUTE IMMEDIATE :alt_session; ***"});
    char buf[96];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "*** EXEC SQL DECLARE st1%02d STATEMENT; ***", i);
        v.emplace_back(buf);
        std::snprintf(buf, sizeof buf, "*** EXEC SQL DECLARE cur001%02d CURSOR FOR st1%02d; ***", i, i);
        v.emplace_back(buf);
    }
    Add(&v, {"----- ORAExecDirect", "----- ORAPrepare", "*** EXEC SQL PREPARE st100 FROM :sqlstr; ***", "----- ORAExecute",
             "*** EXEC SQL OPEN cur100; ***", "*** EXEC SQL DESCRIBE SELECT LIST FOR st100 INTO sdp; ***",
             "----- ORAFetch", "*** EXEC SQL FOR :cSelSiz FETCH cur100 USING DESCRIPTOR sdp; ***", "----- ORAFetch",
             "*** EXEC SQL CLOSE cur100; ***",
             "----- ORATransact", "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK; ***", "*** EXEC SQL CLOSE cur100; ***",
             "----- ORATransact", "*** EXEC SQL AT :a_sb1PDbName ROLLBACK WORK; ***",
             "----- ORADisconnect", "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK RELEASE; ***",
             "*** EXEC SQL CONTEXT FREE :pCtx; ***",
             "----- ORADisconnect", "*** EXEC SQL COMMIT WORK RELEASE; ***", "*** EXEC SQL CONTEXT FREE :pCtx; ***"});
    return v;
}

TEST(EngineFetchTrace, ThreeFetchesForTwentyFiveRowsAndNoneAfterTheEnd)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.DriverIni("SelectSize=10\n");
    tsup::HelperDir run(ENGINE_FETCH_HELPER);
    ASSERT_TRUE(run.Ready());
    run.Put("CLI.log");
    const tsup::Ran ran = run.Start();
    ASSERT_EQ(ran.exitCode, 0) << ran.out;
    const std::string& out = ran.out;

    std::string want;
    for (int i = 1; i <= 25; ++i) want += std::to_string(i) + "\n";
    want += "rc 100\nrc 100\ncancel -1\n5\nrc 100\ndone\n";
    EXPECT_EQ(out, want);

    const std::string trace = run.Logs("CLI");
    const std::vector<std::string> lines = StatementLines(trace);
    const auto open = std::find(lines.begin(), lines.end(), "*** EXEC SQL OPEN cur000; ***");
    ASSERT_NE(open, lines.end());
    const std::vector<std::string> got(open, lines.end());
    const std::vector<std::string> expected = ExpectedFetching();
    EXPECT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;
}

}  // namespace
