// The automatic-connection build's trace: its lines in their order under the engine's
// source name, and nothing that connects, makes or frees a context or releases.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine_util.h"
#include "engine/trace_util.h"
#include "support/run.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// The helper's session under the scene's configuration, which the caller keeps.
std::string RunSession()
{
    tsup::HelperDir run(AUTO_TRACE_HELPER);
    EXPECT_TRUE(run.Ready());
    run.Put("CLI.log");
    // The helper gets the password through its environment, and the test later checks that the
    // trace does not contain it.
    const tsup::Ran ran = run.Start({}, {std::string("AUTO_HELPER_PASSWORD=") + kPassword});
    // These checks are EXPECT because ASSERT cannot be used in a function that returns a value;
    // the trace is returned even when they fail.
    EXPECT_EQ(ran.exitCode, 0) << ran.out;
    EXPECT_EQ(ran.out, "done\n");
    return run.Logs("CLI");
}

TEST(AutoTrace, SessionLinesInTheirOrder)
{
    Scene scene{"oralink81_w"};
    ASSERT_TRUE(scene.Ready());
    WriteFile(scene.Cfg("DBGATE_M.INI"), "[ORACLE]\nCLIDRIVER=oralink81_w\n", 0644);
    scene.Entries("AUTO\ndbtype ORACLE\n&\n");
    const std::string trace = RunSession();
    const std::vector<std::string> lines = EngineLines(trace, "cliofrg");
    // These lines must appear in this order, but others may stand between them. The second prepare
    // ends in Oracle error 942, table or view does not exist, and the commit and rollback come
    // after it.
    const std::vector<std::string> want = {
        "----- ORAConnect",
        "sccsid=@(#) incl_con 02/03/19 [Frg]", "a_sbiDbId=1L", "a_sb1PDbName=FRG1",
        "*** EXEC SQL AT :a_sb1PDbName EXECUTE IMMEDIATE :alt_session; ***",
        "*** EXEC SQL DECLARE st1YY STATEMENT; ***",
        "*** EXEC SQL DECLARE cur001YY CURSOR FOR st1YY; ***",
        "Call. SQLSQLDAAlloc()",
        "----- ORAPrepare",
        "sccsid=@(#) incl_pre 02/12/12", "a_sbiDbId=1L", "a_sb1PDbName=FRG1",
        "*** EXEC SQL PREPARE st1YY FROM :sqlstr; ***",
        "----- ORAExecute",
        "sccsid=@(#) incl_ope 02/12/12", "pStmt->appParam.cDesc=0L", "*** EXEC SQL OPEN cur1YY; ***",
        "sccsid=@(#) incl_des 02/12/12", "*** EXEC SQL DESCRIBE SELECT LIST FOR st1YY INTO sdp; ***",
        "----- ORAFetch",
        "sccsid=@(#) incl_fet 02/12/12", "*** EXEC SQL FOR :cSelSiz FETCH cur1YY USING DESCRIPTOR sdp; ***",
        "Called. ORACloseCur",
        "sccsid=@(#) incl_clo 02/12/12", "*** EXEC SQL CLOSE cur1YY; ***",
        "----- ORAPrepare",
        "*** EXEC SQL PREPARE st1YY FROM :sqlstr; ***",
        "Called. ORASetErrorInfo", "iContext=1L", "pSqlCa->naterr.err_i=-942L",
        "----- ORATransact",
        "sccsid=@(#) incl_cw 01/09/24", "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK; ***",
        "----- ORATransact",
        "sccsid=@(#) incl_rw 01/09/24", "*** EXEC SQL AT :a_sb1PDbName ROLLBACK WORK; ***",
        "----- ORADisconnect",
        "sccsid=@(#) incl_ce 01/09/24", "Call. SQLSQLDAFree()",
    };
    std::vector<std::string> seen;
    auto it = lines.begin();
    for (const std::string& w : want) {
        // The search resumes at the last match, not after it, so neighbouring entries in want must
        // differ; a repeated entry such as ORAPrepare finds its later line because other matches
        // lie between.
        it = std::find(it, lines.end(), w);
        // Stopping at the first missing line leaves seen as the matched start of want, so the
        // comparison below shows where the order broke.
        if (it == lines.end()) break;
        seen.push_back(w);
    }
    EXPECT_EQ(seen, want) << trace;
    // The server's session and context are never the driver's to make or end.
    std::istringstream in(trace);
    std::string line;
    // This reads the whole trace, not just the lines picked out for the engine's source name.
    while (std::getline(in, line)) {
        // The search is case-sensitive, so the expected ORAConnect and ORADisconnect lines do not
        // count as a CONNECT statement.
        for (const char* text : {"CONNECT :", "CONTEXT", "RELEASE", "ENABLE THREADS", "load..."})
            EXPECT_EQ(line.find(text), std::string::npos) << line;
    }
    EXPECT_EQ(trace.find(kPassword), std::string::npos);
}

}  // namespace
