// The engine's trace of a whole session: the helper runs it in a folder of its own
// with the switch files, and the statement lines must follow the session in order.
// No file of the session may hold a password.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_util.h"
#include "trace_util.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// Runs a helper program in a scratch folder and compares what the engine writes there with a
// session spelled out line by line. ExpectedSession builds the wanted list, with AddDeclares
// adding the block of declarations that follows a fresh logon; the test filters the statement
// lines from the trace and compares them in order. Other checks look for single value lines, for
// the SQL log, and for passwords in the files left behind. The second test runs the same helper on
// the 8.1 builds and checks mainly what must be absent.
constexpr char kUndecodable[] = "Secr3tXY!";

// Appends 32 lines, a statement and its cursor for each of 16 slots. Slot 3 gives st003 and cur003
// for the default connection, and st103 and cur00103 for a named one.
void AddDeclares(std::vector<std::string>* v, bool fNamed)
{
    char buf[96];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "*** EXEC SQL DECLARE st%d%02d STATEMENT; ***", fNamed ? 1 : 0, i);
        v->emplace_back(buf);
        if (fNamed)
            std::snprintf(buf, sizeof buf, "*** EXEC SQL DECLARE cur001%02d CURSOR FOR st1%02d; ***", i, i);
        else
            std::snprintf(buf, sizeof buf, "*** EXEC SQL DECLARE cur0%02d CURSOR FOR st0%02d; ***", i, i);
        v->emplace_back(buf);
    }
}

// The order of the blocks is the order of the helper's session, so a change to that session has to
// be matched here at the same place.
std::vector<std::string> ExpectedSession()
{
    std::vector<std::string> v;
    // ENABLE THREADS appears in this first connect alone; the later ones start with the context
    // allocation.
    Add(&v, {"----- ORAConnect", "*** EXEC SQL ENABLE THREADS; ***", "*** EXEC SQL CONTEXT ALLOCATE :pCtx; ***",
             "*** EXEC SQL CONNECT :usr_pass; ***", "*** EXEC SQL EXECUTE IMMEDIATE :alt_session; ***"});
    AddDeclares(&v, false);
    // Three statements share slot 0, so each prepare names st000 again. The second one executes
    // with a bind descriptor, and the third is a query, which is opened and described instead of
    // executed.
    Add(&v, {"----- ORAExecDirect", "----- ORAPrepare", "*** EXEC SQL PREPARE st000 FROM :sqlstr; ***",
             "----- ORAExecute", "*** EXEC SQL FOR :cExeSiz EXECUTE st000; ***",
             "----- ORAPrepare", "*** EXEC SQL PREPARE st000 FROM :sqlstr; ***",
             "----- ORAExecute", "*** EXEC SQL FOR :cExeSiz EXECUTE st000 USING DESCRIPTOR bdp; ***",
             "----- ORAExecDirect", "----- ORAPrepare", "*** EXEC SQL PREPARE st000 FROM :sqlstr; ***",
             "----- ORAExecute", "*** EXEC SQL OPEN cur000; ***",
             "*** EXEC SQL DESCRIBE SELECT LIST FOR st000 INTO sdp; ***",
             "*** EXEC SQL CLOSE cur000; ***"});
    // The named connection carries AT and USING in its logon, and its declarations use the st1 and
    // cur001 names.
    Add(&v, {"----- ORAConnect", "*** EXEC SQL CONTEXT ALLOCATE :pCtx; ***",
             "*** EXEC SQL CONNECT :usr_pass AT :a_sb1PDbName USING :dbstring; ***",
             "*** EXEC SQL AT :a_sb1PDbName EXECUTE IMMEDIATE :alt_session; ***"});
    AddDeclares(&v, true);
    // The named connection is released first and the default one last; each release is followed by
    // freeing its own context.
    Add(&v, {"----- ORAExecDirect", "----- ORAPrepare", "*** EXEC SQL PREPARE st100 FROM :sqlstr; ***",
             "----- ORAExecute", "*** EXEC SQL FOR :cExeSiz EXECUTE st100; ***",
             "----- ORADisconnect", "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK RELEASE; ***",
             "*** EXEC SQL CONTEXT FREE :pCtx; ***",
             "----- ORADisconnect", "*** EXEC SQL COMMIT WORK RELEASE; ***", "*** EXEC SQL CONTEXT FREE :pCtx; ***"});
    // The wrong password: logged on in vain, released, the context freed.
    Add(&v, {"----- ORAConnect", "*** EXEC SQL CONTEXT ALLOCATE :pCtx; ***", "*** EXEC SQL CONNECT :usr_pass; ***",
             "*** EXEC SQL COMMIT WORK RELEASE; ***", "*** EXEC SQL CONTEXT FREE :pCtx; ***"});
    // The password that cannot be decoded: nothing runs.
    Add(&v, {"----- ORAConnect"});
    // The pool: the second connection takes the session without a CONNECT.
    Add(&v, {"----- ORAConnect", "*** EXEC SQL CONTEXT ALLOCATE :pCtx; ***",
             "*** EXEC SQL CONNECT :usr_pass AT :a_sb1PDbName USING :dbstring; ***",
             "*** EXEC SQL AT :a_sb1PDbName EXECUTE IMMEDIATE :alt_session; ***"});
    AddDeclares(&v, true);
    // No declarations follow the second connect: the pooled session still has those of the first.
    // Its disconnects commit without RELEASE, which keeps the session logged on.
    Add(&v, {"----- ORADisconnect", "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK; ***",
             "----- ORAConnect",
             "----- ORADisconnect", "*** EXEC SQL AT :a_sb1PDbName COMMIT WORK; ***"});
    // At the process's end the pooled session goes without a commit or a release.
    Add(&v, {"*** EXEC SQL CONTEXT FREE :pCtx; ***"});
    return v;
}

TEST(EngineTrace, SessionTraceFollowsItsStatements)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    // This entry asks for its password to be decoded, which cannot be done, so the connect stops
    // after its opening trace line.
    scene.Entries(std::string("CODED\ndbtype ORACLE\nusername scott\npassword ") + kUndecodable +
                  "\npwinput decode\n&\n");
    const std::string run = scene.dir() + "/run";
    fs::create_directories(run);
    fs::copy_file(ENGINE_TRACE_HELPER, run + "/helper");
    // Creates the switch files empty; they have to be in the folder before the helper starts.
    for (const char* sw : {"CLI.log", "CLISQL.log", "CLI.err"}) std::ofstream(run + "/" + sw).flush();
    int exitCode = -1;
    // The event file is placed in the same folder, so the password search below covers it as well.
    const std::string out = RunHelper(run + "/helper", &exitCode, "DBGATE_EVENTLOG_FILE=" + run + "/events.txt");
    ASSERT_EQ(exitCode, 0) << out;
    ASSERT_EQ(out, "done\n");

    // The trace of the helper's one thread: every CLI*.log but the SQL log and the switch.
    std::string trace, sqlLog;
    for (const auto& e : fs::directory_iterator(run)) {
        const std::string name = e.path().filename().string();
        // "CLI.log" is seven characters long, so the length test leaves the switch file out of the
        // trace. The CLISQL names are tested first because they would match the CLI prefix too.
        if (name.size() > 7 && name.rfind("CLISQL", 0) == 0) sqlLog += ReadAll(e.path().string());
        else if (name.size() > 7 && name.rfind("CLI", 0) == 0 && name.substr(name.size() - 4) == ".log")
            trace += ReadAll(e.path().string());
    }
    const std::vector<std::string> lines = EngineLines(trace);
    std::vector<std::string> statements;
    for (const std::string& l : lines)
        if (IsStatementLine(l)) statements.push_back(l);
    const std::vector<std::string> want = ExpectedSession();
    EXPECT_EQ(statements.size(), want.size());
    // Stops at the first line that differs, since one missing line would shift every later one.
    // The size check before it does not stop the test, so both the counts and the place are
    // reported.
    for (size_t i = 0; i < std::min(statements.size(), want.size()); ++i)
        ASSERT_EQ(statements[i], want[i]) << "statement line " << i;

    // The connection identity and the connect texts, without the password.
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    for (const char* l : {"alt_session.arr=alter session set nls_date_format='yyyy-mm-dd hh24:mi:ss'",
                          "usrname.arr=SCOTT", "dbstring.arr=\\0", "dbstring.arr=SALES", "a_sbiDbId=0L",
                          "a_sb1PDbName=TMB00000", "a_sbiDbId=1L", "a_sb1PDbName=TMB00001",
                          "sqlstr=insert into tr values (:A0, :A1)", "pStmt->vcCurName=SQLCUR0", "sdp->F=2L"})
        EXPECT_TRUE(has(l)) << l;
    // The SQL log holds the text as rewritten, with :A0 and :A1 in place of the markers.
    EXPECT_NE(sqlLog.find("| insert into tr values (:A0, :A1)\n"), std::string::npos) << sqlLog;

    // No file of the session holds a password.
    for (const auto& e : fs::directory_iterator(run)) {
        // The helper is the program copied in above, not something the session wrote, so it is not
        // searched.
        if (!e.is_regular_file() || e.path().filename() == "helper") continue;
        const std::string text = ReadAll(e.path().string());
        for (const char* pw : {kPassword, "Wr0ngPass9", kUndecodable, "TIGER7WREN"})
            EXPECT_EQ(text.find(pw), std::string::npos) << pw << " in " << e.path();
    }
    EXPECT_TRUE(fs::exists(run + "/events.txt")) << "the wrong password's error is an event";
}

// The Oracle 8.1 builds: no load line, no prepared-text line, no SQL log at all (the
// switch file is there); the single-thread build names its connect "@(#) cliora 03/05/20".
TEST(EngineTrace, EightOneBuildsWriteNoSqlLog)
{
    for (const char* build : {"oralink81_m", "oralink81_s"}) {
        SCOPED_TRACE(build);
        Scene scene{build};
        ASSERT_TRUE(scene.Ready());
        const std::string run = scene.dir() + "/run";
        fs::create_directories(run);
        fs::copy_file(ENGINE_TRACE_HELPER, run + "/helper");
        for (const char* sw : {"CLI.log", "CLISQL.log", "CLI.err"}) std::ofstream(run + "/" + sw).flush();
        int exitCode = -1;
        const std::string out = RunHelper(run + "/helper", &exitCode, "DBGATE_EVENTLOG_FILE=" + run + "/events.txt");
        ASSERT_EQ(exitCode, 0) << out;
        std::string trace;
        for (const auto& e : fs::directory_iterator(run)) {
            const std::string name = e.path().filename().string();
            // The switch file itself is allowed, but no further file with that prefix may appear;
            // the check after the loop makes sure nothing was written into the switch file either.
            EXPECT_FALSE(name.rfind("CLISQL", 0) == 0 && name != "CLISQL.log") << name;
            if (name.size() > 7 && name.rfind("CLI", 0) == 0 && name.substr(name.size() - 4) == ".log")
                trace += ReadAll(e.path().string());
        }
        EXPECT_EQ(ReadAll(run + "/CLISQL.log"), "");
        // Shows that a trace was really collected; without it, the searches for absent lines below
        // would also pass on an empty text.
        EXPECT_NE(trace.find("sqlstr=insert into tr values (:A0, :A1)"), std::string::npos);
        EXPECT_EQ(trace.find("load..."), std::string::npos);
        EXPECT_EQ(trace.find("pStmt->vcSqlStmt=insert into tr"), std::string::npos) << "the prepare's text line";
        const bool fSingle = std::string(build).find("_s") != std::string::npos;
        // Compares two truth values, so the text must be present for the single-thread build and
        // absent for the other.
        EXPECT_EQ(trace.find("sccsid=@(#) cliora 03/05/20") != std::string::npos, fSingle);
    }
}

}  // namespace
