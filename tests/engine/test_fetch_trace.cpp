// The trace of a fetching session: how many FETCHes the engine runs for 25 rows in
// arrays of 10 and after the end, and the statements of the transactions and the
// cancel in the forms of the default and of a named connection.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_util.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace eng;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The entry and statement lines of the engine: "----- <entry>" and "*** EXEC SQL ... ***".
std::vector<std::string> StatementLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("| cliom:");
        if (at == std::string::npos || line.size() < at + 17 || line.compare(at + 14, 3, " | ") != 0) continue;
        const std::string s = line.substr(at + 17);
        if (s.rfind("----- ", 0) == 0 || (s.rfind("*** EXEC SQL ", 0) == 0 && s.size() > 17 && s.substr(s.size() - 4) == " ***"))
            out.push_back(s);
    }
    return out;
}

// Runs the helper in its folder with the test's environment; its output, or "".
std::string RunHelper(const std::string& helper, int* pExit)
{
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    const std::string out = fs::path(helper).parent_path().string() + "/stdout.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string path = helper;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return "";
    int status = 0;
    waitpid(pid, &status, 0);
    *pExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ReadAll(out);
}

void Add(std::vector<std::string>* v, std::initializer_list<const char*> lines)
{
    for (const char* l : lines) v->emplace_back(l);
}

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
    const std::string run = scene.dir() + "/run";
    fs::create_directories(run);
    fs::copy_file(ENGINE_FETCH_HELPER, run + "/helper");
    std::ofstream(run + "/CLI.log").flush();
    int exitCode = -1;
    const std::string out = RunHelper(run + "/helper", &exitCode);
    ASSERT_EQ(exitCode, 0) << out;

    std::string want;
    for (int i = 1; i <= 25; ++i) want += std::to_string(i) + "\n";
    want += "rc 100\nrc 100\ncancel -1\n5\nrc 100\ndone\n";
    EXPECT_EQ(out, want);

    std::string trace;
    for (const auto& e : fs::directory_iterator(run)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 7 && name.rfind("CLI", 0) == 0 && name.substr(name.size() - 4) == ".log") trace += ReadAll(e.path().string());
    }
    const std::vector<std::string> lines = StatementLines(trace);
    const auto open = std::find(lines.begin(), lines.end(), "*** EXEC SQL OPEN cur000; ***");
    ASSERT_NE(open, lines.end());
    const std::vector<std::string> got(open, lines.end());
    const std::vector<std::string> expected = ExpectedFetching();
    EXPECT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;
}

}  // namespace
